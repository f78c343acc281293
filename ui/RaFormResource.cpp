/*
 * Keeps a record of the texts a form's construction code gives its controls, grouped by the class
 * whose constructor set them, and can write those texts back later. DeclareText sets a text and
 * records it under the running class. ReapplyFormTexts gathers the recorded levels from the form's
 * own class up to TRForm. It then applies them starting with the most distant ancestor. Each text
 * is read and written through a single mapping from the names Caption, Text, Hint and Items to Qt
 * properties or item lists.
 */
#include "ui/RaFormResource.h"

#include "base/RaWinVer.h"
#include "ui/RaForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const QString CrLf = QStringLiteral("\r\n");

bool Is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QString JoinItems(const QStringList& items)
{
    QString text;
    for (const QString& item : items)
        text += item + CrLf;
    return text;
}

// Reverses JoinItems: "a\r\nb\r\n" splits into a, b and a trailing empty string, and the empty
// string is dropped. An empty text gives no items.
QStringList SplitItems(const QString& text)
{
    QStringList items = text.split(CrLf);
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    return items;
}

// Counts only a property that holds a QString; a property the object lacks gives an invalid
// variant, so the result is false.
bool ReadStringProperty(QObject* component, const char* name, QString& value)
{
    const QVariant v = component->property(name);
    if (v.typeId() != QMetaType::QString)
        return false;
    value = v.toString();
    return true;
}

bool ReadItems(QObject* component, QString& value)
{
    QStringList items;
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    } else if (auto* list = qobject_cast<QListWidget*>(component)) {
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    } else {
        return false;
    }
    value = JoinItems(items);
    return true;
}

bool WriteItems(QObject* component, const QString& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        const int current = combo->currentIndex();
        combo->clear();
        combo->addItems(SplitItems(value));
        // Keeps the selection when it still fits. With item 3 selected and two new items, nothing
        // is selected; -1 stays -1.
        combo->setCurrentIndex(current < combo->count() ? current : -1);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(component)) {
        list->clear();
        list->addItems(SplitItems(value));
        return true;
    }
    return false;
}

// The property that holds a component's caption or text.
const char* TextPropertyName(QObject* component, const QString& property)
{
    auto* widget = qobject_cast<QWidget*>(component);
    // A top-level window keeps its caption in windowTitle and a group box in title; every other
    // component uses text.
    if (Is(property, "Caption")) {
        if (widget && widget->isWindow())
            return "windowTitle";
        if (qobject_cast<QGroupBox*>(component))
            return "title";
        return "text";
    }
    if (Is(property, "Text")) {
        if (qobject_cast<QComboBox*>(component))
            return "currentText";
        if (qobject_cast<QPlainTextEdit*>(component))
            return "plainText";
        return "text";
    }
    if (Is(property, "Hint"))
        return widget ? "toolTip" : nullptr;
    return nullptr;
}

// An empty name stands for the form itself. Otherwise the first descendant at any depth whose name
// matches, ignoring case, wins.
QObject* FindComponent(TRForm& form, const QString& name)
{
    if (name.isEmpty())
        return &form;
    const QList<QObject*> all = form.findChildren<QObject*>();
    for (QObject* o : all)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

void ApplyLevel(TRForm& form, const TFormResource& level)
{
    for (const TFormText& text : level.Texts) {
        QObject* component = FindComponent(form, text.Component);
        if (!component)
            continue; // a control that no longer exists
        QString current;
        if (!ReadFormText(component, text.Property, current))
            continue;
        // Only a same-length text that differs is written back, comparing the first 255
        // characters. A text whose length changed at run time is left as it is.
        if (SameLengthDiffers(current.left(255), text.Value.left(255)))
            WriteFormText(component, text.Property, text.Value);
    }
}

} // namespace

bool SameLengthDiffers(const QString& a, const QString& b)
{
    return a.size() == b.size() && a != b;
}

bool ReadFormText(QObject* component, const QString& property, QString& value)
{
    if (!component)
        return false;
    if (Is(property, "Items"))
        return ReadItems(component, value);
    const char* name = TextPropertyName(component, property);
    return name && ReadStringProperty(component, name, value);
}

bool WriteFormText(QObject* component, const QString& property, const QString& value)
{
    if (!component)
        return false;
    if (Is(property, "Items"))
        return WriteItems(component, value);
    if (auto* combo = qobject_cast<QComboBox*>(component); combo && Is(property, "Text")) {
        combo->setCurrentText(value);
        return true;
    }
    const char* name = TextPropertyName(component, property);
    // setProperty reports true only for a declared Qt property, so a component without the mapped
    // property yields false.
    return name && component->setProperty(name, value);
}

void DeclareText(TRForm& form, QObject* component, const QString& property, const QString& value)
{
    if (!component)
        component = &form;
    WriteFormText(component, property, value);
    // The class whose constructor runs now: the level the text belongs to.
    const QString className = QString::fromLatin1(form.metaObject()->className());
    QVector<TFormResource>& index = form.Resources().Index;
    int level = FindFormResource(form, className);
    if (level < 0) {
        index.append(TFormResource{className, {}});
        level = int(index.size()) - 1;
    }
    const QString name = component == &form ? QString() : component->objectName();
    // Declaring the same component and property twice in one level replaces the earlier value
    // instead of adding a second entry.
    for (TFormText& text : index[level].Texts) {
        if (text.Component.compare(name, Qt::CaseInsensitive) == 0 && Is(text.Property, property.toLatin1())) {
            text.Value = value;
            return;
        }
    }
    index[level].Texts.append(TFormText{name, property, value});
}

void DeclareItems(TRForm& form, QObject* component, const QStringList& items)
{
    DeclareText(form, component, QStringLiteral("Items"), JoinItems(items));
}

int FindFormResource(const TRForm& form, const QString& className)
{
    if (className.isEmpty())
        return -1;
    const QVector<TFormResource>& index = form.Resources().Index;
    for (int i = 0; i < index.size(); ++i)
        if (index[i].ClassName.compare(className, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool FormTextsNeedReapply()
{
    const int code = base::GetWindowsVersionCode();
    return code >= 22 && code <= 31;
}

void ReapplyFormTexts(TRForm& form)
{
    TFormResources& resources = form.Resources();
    resources.FormResourceTrees.clear();
    // The form's own class first, up to the base of all forms; a level that
    // declared nothing is passed over.
    for (const QMetaObject* mo = form.metaObject(); mo; mo = mo->superClass()) {
        const int level = FindFormResource(form, QString::fromLatin1(mo->className()));
        if (level >= 0)
            resources.FormResourceTrees.append(resources.Index[level]);
        if (mo == &TRForm::staticMetaObject)
            break;
    }
    // Walks the collected levels in reverse so ancestors apply first and a descendant's text for
    // the same control overrides them. A level that throws is abandoned, and the remaining levels
    // still run.
    for (auto it = resources.FormResourceTrees.crbegin(); it != resources.FormResourceTrees.crend(); ++it) {
        try {
            ApplyLevel(form, *it);
        } catch (...) {
        }
    }
}

} // namespace ui

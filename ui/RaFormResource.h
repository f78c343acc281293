// The texts a form's construction code gives its controls and caption are
// declared, class level by class level, into the form's resource index. On
// the Windows versions whose class library mangled such texts the form
// re-applies them at creation: wherever a control now holds a text of the
// same length that differs from the declared one.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ui {

class TRForm;

// One declared property text: Caption, Text, Hint or Items (the items each
// followed by CR LF).
struct TFormText {
    QString Component; // the control's name; empty for the form itself
    QString Property;
    QString Value;
};

// The declared texts of one class level of a form.
struct TFormResource {
    QString ClassName;
    QVector<TFormText> Texts;
};

struct TFormResources {
    // In declaration order: ancestors' levels before descendants'.
    QVector<TFormResource> Index;
    // The levels re-applied at creation, the form's own class first.
    QVector<TFormResource> FormResourceTrees;
};

// Sets a text of a control (or of the form) and declares it for the class
// level whose construction code is running.
void DeclareText(TRForm& form, QObject* component, const QString& property, const QString& value);
void DeclareItems(TRForm& form, QObject* component, const QStringList& items);

// The index of the class level's resource, or -1.
int FindFormResource(const TRForm& form, const QString& className);

bool SameLengthDiffers(const QString& a, const QString& b);

// A component's property text as the re-application reads and writes it;
// false when the component has no such property.
bool ReadFormText(QObject* component, const QString& property, QString& value);
bool WriteFormText(QObject* component, const QString& property, const QString& value);

// The Windows versions that need the re-application: codes 22 to 31.
bool FormTextsNeedReapply();

// Re-applies the declared texts, the most distant ancestor's first.
void ReapplyFormTexts(TRForm& form);

} // namespace ui

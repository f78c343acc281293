/*
 * Finds and shows the one-line help of a control. AssignHelpContext walks a form's widget tree and
 * hands every help control the help file, its key and the target widget. When a control gains the
 * focus or the mouse moves over it, the Show functions turn its help key into text, let the
 * control's handler change it and put it on the target. HelpLineSkipCount, shared by all controls,
 * lets a focus change suppress the next two hover requests. InstallHelpLines routes the forms'
 * active-control help to ShowFormControlHelp.
 */
#include "ui/RaHelpLines.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaKey.h"
#include "base/RaKeySearch.h"
#include "base/RaRecFile.h"
#include "ui/RaForm.h"
#include "ui/RaPanels.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QVariant>

namespace ui {

// Starting at 2 also skips the first two hover requests of the program.
qint32 HelpLineSkipCount = 2;

THelpControl* AsHelpControl(QWidget* widget)
{
    return dynamic_cast<THelpControl*>(widget);
}

namespace {

void AssignToChildren(QWidget* container, const THelpContext& context)
{
    // Only widget children are visited; other child objects are passed over.
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            AssignToChildren(child, context);
        if (THelpControl* help = AsHelpControl(child))
            help->HelpContext = context;
    }
}

// The record's text, trailing blanks included; empty when the key is not there.
QString LookUpHelpText(const QString& helpKey, base::TDataFile& file, base::TKeyedFile& key)
{
    // the program opens the file for reading only, so that an installation
    // the operator may not write still has its help lines
    if (!file.IsOpen() || !key.IsLoaded())
        return QString();
    // The key in code page 1250, padded with blanks or cut to three bytes: "AB" becomes "AB ".
    const QByteArray keyBytes = base::ToCp1250(helpKey).leftJustified(HelpKeyLength, ' ', true);
    quint16 record = 0, position = 0, segment = 0;
    // A zero result means the key was not found.
    if (base::FindKey16(record, key, keyBytes, position, segment) == 0)
        return QString();
    file.State.CodePage = 0; // the help lines are read as they are stored
    // The buffer holds at least one whole help record, or the file's record if that is longer, so
    // the read has room.
    QByteArray bytes(qMax<int>(HelpRecordLength, int(base::KeyRecordLength(file))), '\0');
    base::ReadRecord(file, record, bytes.data());
    // The three key bytes are skipped and the 80 text bytes taken; the CR LF stays out.
    return base::FromCp1250(bytes.mid(HelpKeyLength, HelpTextLength));
}

void ShowOnTarget(QWidget* target, const QString& text)
{
    if (auto* bar = qobject_cast<TRStatusBar*>(target)) {
        bar->ShowHelpText(text);
        return;
    }
    if (target->metaObject()->indexOfProperty("text") >= 0)
        target->setProperty("text", text);
}

} // namespace

void AssignHelpContext(QWidget* container, base::TDataFile* file, base::TKeyedFile* key, QWidget* target)
{
    if (!container || !key || !key->IsLoaded())
        return;
    THelpContext context;
    context.HelpFile = file;
    context.HelpKeyRef = key;
    context.HelpTarget = target;
    AssignToChildren(container, context);
}

QString HelpLineText(const QString& helpKey, const THelpContext& context)
{
    if (helpKey.size() > HelpKeyLength)
        return helpKey;
    if (!context.HelpFile || !context.HelpKeyRef)
        return QString();
    return LookUpHelpText(helpKey, *context.HelpFile, *context.HelpKeyRef);
}

void ShowHelpLine(QObject* control, const QString& helpKey, const THelpContext& context, bool processMessages,
                  const TOnShowHelpEvent& onShowHelp)
{
    // A short key without a file shows nothing; a long key is still shown, being its own text.
    if (helpKey.size() <= HelpKeyLength && (!context.HelpFile || !context.HelpKeyRef))
        return;
    QString text = HelpLineText(helpKey, context);
    // Without a target the text is looked up but shown nowhere.
    if (!context.HelpTarget)
        return;
    text = base::TypographyDashes(text);
    if (onShowHelp)
        onShowHelp(control, text);
    ShowOnTarget(context.HelpTarget, text);
    // the line is painted at once, but no input is taken here: a focus change
    // by a mouse press must not handle that click's release before the press
    if (processMessages)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowHelpLineIfAllowed(QObject* control, const QString& helpKey, const THelpContext& context,
                           const TOnShowHelpEvent& onShowHelp)
{
    if (HelpLineSkipCount > 0) {
        // Each skipped request counts down, so after a focus change two hover requests pass
        // without effect.
        --HelpLineSkipCount;
        return;
    }
    ShowHelpLine(control, helpKey, context, true, onShowHelp);
}

void ShowFocusHelpLine(THelpControl& control, QObject* sender)
{
    ShowHelpLine(sender, control.HelpKey, control.HelpContext, true, control.OnShowHelp);
    // Set after the focus line is shown, so the two hover requests that follow leave it in place.
    HelpLineSkipCount = 2;
}

void ShowHoverHelpLine(THelpControl& control, QObject* sender)
{
    ShowHelpLineIfAllowed(sender, control.HelpKey, control.HelpContext, control.OnShowHelp);
}

void ShowFormControlHelp(TRForm&, QWidget* control)
{
    // Widgets that carry no help are ignored, and no events are processed on this path.
    if (THelpControl* help = AsHelpControl(control))
        ShowHelpLine(control, help->HelpKey, help->HelpContext, false, help->OnShowHelp);
}

void InstallHelpLines()
{
    ControlHelpHook = ShowFormControlHelp;
}

} // namespace ui

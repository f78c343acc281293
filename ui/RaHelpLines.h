// Help lines: the one-line help of the focused control, shown in the status
// bar (or a panel) of its form. A help key of up to three characters is
// looked up in the help-lines file "MVQuelo.hlw" (85-byte records: the key
// blank-padded to three characters, 80 characters of text, CR LF); a longer
// help key is the text itself.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace base {
class TDataFile;
class TKeyedFile;
} // namespace base

namespace ui {

class TRForm;

// Length of the help text of one record, and of a whole record.
constexpr int HelpTextLength = 80;
constexpr int HelpRecordLength = 85;
constexpr int HelpKeyLength = 3;

// Where a control's help lines come from and where they are shown; all
// empty until the form assigns them.
struct THelpContext {
    base::TDataFile* HelpFile = nullptr;
    // The variable that holds the help-lines file's key; an unloaded key
    // means the file was not opened.
    base::TKeyedFile* HelpKeyRef = nullptr;
    // A status bar (its help panel, or its simple text) or any widget with a
    // "text" property (a panel's caption).
    QPointer<QWidget> HelpTarget;
};

// The handler may change the text before it is shown.
using TOnShowHelpEvent = std::function<void(QObject* sender, QString& help)>;

// What every control with a help line carries beside its Qt widget: the
// controls inherit it, and AssignHelpContext finds them through it.
class THelpControl
{
public:
    virtual ~THelpControl() = default;

    QString HelpKey;
    THelpContext HelpContext;
    TOnShowHelpEvent OnShowHelp;
};

// The help control a widget is, or null.
THelpControl* AsHelpControl(QWidget* widget);

// Positive: so many mouse-move requests are still skipped. Set to 2 after
// a control showed its help line on receiving the focus.
extern qint32 HelpLineSkipCount;

// Gives every help control inside the container (nested ones first) the
// file, key and target; nothing when the key is missing or not loaded.
void AssignHelpContext(QWidget* container, base::TDataFile* file, base::TKeyedFile* key, QWidget* target);

// The text of a help key: the key itself when longer than three
// characters, else the record's 80 characters (empty when the file is
// closed or the key unknown).
QString HelpLineText(const QString& helpKey, const THelpContext& context);

// Shows one help line on the context's target.
void ShowHelpLine(QObject* control, const QString& helpKey, const THelpContext& context, bool processMessages,
                  const TOnShowHelpEvent& onShowHelp);
// The mouse-move request: skipped while HelpLineSkipCount counts down.
void ShowHelpLineIfAllowed(QObject* control, const QString& helpKey, const THelpContext& context,
                           const TOnShowHelpEvent& onShowHelp);

// A control received the focus: its help line, then two mouse moves skipped.
void ShowFocusHelpLine(THelpControl& control, QObject* sender);
// The mouse moved over a control.
void ShowHoverHelpLine(THelpControl& control, QObject* sender);

// The help line of a form's active control (TRForm::ShowControlHelp).
void ShowFormControlHelp(TRForm& form, QWidget* control);
// Installs ShowFormControlHelp as the forms' ControlHelpHook.
void InstallHelpLines();

} // namespace ui

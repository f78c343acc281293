// The application object: exceptions never cross the event loop; every one
// that escapes an event handler goes to the global exception handler.
#pragma once

#include <QApplication>

#include <functional>

namespace ui {

class TRApplication : public QApplication
{
public:
    TRApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Delivers through deliver(); an exception on the way is handed to the
    // global exception handler and the delivery counts as not handled.
    static bool GuardedDelivery(QObject* receiver, const std::function<bool()>& deliver);
};

// The metric-compatible stand-ins of the Windows fonts the forms and reports name.
void InstallFontSubstitutions();

// The font the forms were laid out for, whatever the desktop's default is:
// the first of these families the machine has (the installation depends on
// both), at FormFontPoints.
extern const QStringList FormFontFamilies;
constexpr int FormFontPoints = 9;
// Makes the forms' font the application's, Qt's own dialogs included: the
// first of families that the machine has. False when it has none of them:
// the forms keep the desktop's font, and the error log says so.
bool InstallFormFont(const QStringList& families = FormFontFamilies);
// Qt's own dialogs (file chooser, print dialog, standard buttons) speak Czech
// when the Qt translations are installed; false when they are not.
bool InstallQtTranslation();

// The description of a sender for error reports: the names of its parents and
// itself joined by ".", with the text of panels, buttons, forms, group boxes,
// one-line edits and combo boxes.
QString ControlPathText(QObject* control);
// "M - name ("caption")" for each visible form: M main form, A active form.
QStringList VisibleFormLines();

} // namespace ui

// The message boxes of the system as its own forms, and the user-interface
// service made of them: boxes, wait panels, the progress box, waits with
// the event loop going on, beeps and the end of the program. The texts,
// captions and answer rules come from the data engine (base/RaCommon); the
// forms only show them.
#pragma once

#include "platform/RUiService.h"
#include "ui/RaForm.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace ui {

class TDGrmod;
class TPanInfMsg;

// A modal box: the icon and the buttons by the style bits, the default
// button by the style, Esc as Cancel. Check boxes edit copies of the
// values; the copies are taken back only when the box is not cancelled.
class TRaMsgDialog : public TRForm
{
    Q_OBJECT

public:
    TRaMsgDialog(QWidget* owner, const QString& caption, const QString& text, unsigned style,
                 const QStringList& checkCaptions, const QVector<bool>& checkValues);

    // Shows the box; the button pressed (platform::TMsgResult).
    int Execute();

    // The values as the check boxes stand.
    QVector<bool> CheckValues() const;
    QPushButton* Button(int result) const;
    int DefaultResult() const { return m_default; }
    // The icon bits of the style (0 without an icon).
    unsigned IconStyle() const { return m_iconStyle; }
    // The answer of Esc; 0 when Esc does nothing (Yes/No without Cancel).
    int EscResult() const { return m_escResult; }

public slots:
    void reject() override;

private:
    void WrapWithinScreen(const QWidget* near);
    void AddIcon(QGridLayout* grid, unsigned style);
    int AddCheckBoxes(QGridLayout* grid, const QStringList& captions);
    void AddButtons(QGridLayout* grid, int row, unsigned style);
    void HandleKey(TKeyRecord& key);

    QLabel* m_message = nullptr;
    QList<QCheckBox*> m_checks;
    std::map<int, QPushButton*> m_buttons;
    QVector<bool> m_values;
    int m_default = platform::IdOk;
    int m_escResult = platform::IdCancel;
    unsigned m_iconStyle = 0;
};

class TFormsUserInterface : public platform::TUserInterface
{
public:
    TFormsUserInterface();
    ~TFormsUserInterface() override;

    int MessageBox(const QString& caption, const QString& text, unsigned style, const QStringList& checkCaptions,
                   QVector<bool>& checkValues) override;
    int ShowPanel(const QString& line1, const QString& line2, bool bold, bool hourglass, bool patience) override;
    void ClosePanel(int id) override;
    bool SleepAndProcessMessages(int milliseconds) override;
    void ProcessMessages() override;
    void Beep(platform::TBeep kind) override;
    // Runs OnEndProgram; without one closes every window and ends the process.
    void EndProgram(int exitCode) override;
    int PromptString(const QString& prompt, QString& answer, int maxLength) override;
    int PromptDate(const QString& prompt, QString& date, int fieldLength) override;
    int PromptPassword(const QString& prompt, QString& answer, int maxLength, bool upperCase, int& lastKey) override;
    int ProgressStart(const QString& title, const QString& secondText, int total, int& redrawStep) override;
    void ProgressStep(int id, int position) override;
    void ProgressFinish(int id, const QString& text, bool report) override;

    // Replaces the end of the process (tests throw from it).
    std::function<void(int exitCode)> OnEndProgram;
    // Replace the value prompt forms (tests answer through them).
    std::function<int(const QString& prompt, QString& answer, int maxLength)> OnPromptString;
    std::function<int(const QString& prompt, QString& date, int fieldLength)> OnPromptDate;

    TPanInfMsg* Panel(int id) const;
    TDGrmod* ProgressBox(int id) const;
    bool Ending() const { return m_ending; }

private:
    std::map<int, QPointer<TPanInfMsg>> m_panels;
    std::map<int, QPointer<TDGrmod>> m_progress;
    int m_nextId = 0;
    bool m_ending = false;
    QObject m_context; // ends the connections with the service
};

// The service of the running program, installed once as the one the data
// engine talks to; every key pressed in the program feeds the key hook.
TFormsUserInterface& InstallFormsUi();

// Feeds every key press and release of the application into the key hook.
void InstallKeyHookFilter();

} // namespace ui

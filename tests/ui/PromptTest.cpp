/*
 * Tests the ask form's modal prompts and the application hooks by driving each dialog from inside
 * its own event loop. Each test gives OnModal a callback before it calls a prompt, because the
 * prompt call blocks until the dialog closes. The callback reads the shared form's widgets, sends
 * keys or clicks, and must leave the dialog closed. When the prompt returns, the test checks the
 * result code, the answer written back and globals such as base::PromptCancelled. Message boxes
 * raised by a prompt's checks go to the fixture's scripted UI, so a test can count them and read
 * their text.
 */
#include "ui/RaPrompt.h"

#include "base/RaCommon.h"
#include "base/RaSettings.h"
#include "base/RaUserFile.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaMsgForms.h"
#include "ui/RaWaitPanel.h"
#include "ModalHelper.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::IdCancel;
using platform::IdOk;
using testing_support::OnModal;

namespace {

class PromptTest : public ::testing::Test
{
protected:
    // PromptCancelled is a global that the prompts set, so it is cleared here. Otherwise a cancel
    // in an earlier test would carry into the next test's EXPECT_FALSE checks.
    PromptTest() { base::PromptCancelled = false; }

    // Every prompt in these tests shows the one form that ui::AskForm() returns, so callbacks read
    // its OznText question and AskText field directly.
    ui::TAskForm& form = ui::AskForm();
    testing_support::TScriptedUi boxes; // error boxes of the checks
};

// The x of the character at index i of the question.
int CharacterX(const ui::TAskForm& form, int i)
{
    const QFontMetrics metrics(form.OznText->font());
    const QString text = form.OznText->text();
    // This gives the centre of the glyph: the mean of the widths of the first i and the first i +
    // 1 characters. With advances of 40 and 48, the click lands at x 44, inside the character
    // rather than on its edge.
    return (metrics.horizontalAdvance(text.left(i)) + metrics.horizontalAdvance(text.left(i + 1))) / 2;
}

TEST_F(PromptTest, LetterPromptAnswersAtOnceWithAnAllowedLetterOnly)
{
    QString question;
    QString afterX;
    bool openAfterX = false;
    // X lies outside the allowed letters. It shows in the field but must neither close the dialog
    // nor raise a box; N then ends the prompt.
    OnModal([&](QWidget* dialog) {
        question = form.OznText->text();
        QTest::keyClick(form.AskText, Qt::Key_X);
        // Runs any events queued by the X key before the field text and the dialog's visibility
        // are read.
        QApplication::processEvents();
        afterX = form.AskText->Text();
        openAfterX = dialog->isVisible();
        QTest::keyClick(form.AskText, Qt::Key_N);
    });
    // Both the allowed letters and the start answer are lowercase. The question lists the letters
    // in uppercase, and the answer comes back as uppercase 'N'.
    QChar answer = QLatin1Char('a');
    EXPECT_EQ(ui::PromptChoiceLetters(QStringLiteral("Smazat?"), QStringLiteral("an"), answer), IdOk);
    EXPECT_EQ(question, QStringLiteral("Smazat? [A, N] "));
    EXPECT_EQ(afterX, QStringLiteral("X"));
    EXPECT_TRUE(openAfterX) << "a letter outside the list is refused quietly";
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(answer, QLatin1Char('N'));
    EXPECT_FALSE(base::PromptCancelled);
}

TEST_F(PromptTest, AClickOnALetterOfTheListSelectsItWithoutClosing)
{
    QString afterClick;
    bool openAfterClick = false;
    OnModal([&](QWidget* dialog) {
        // lastIndexOf finds the N inside "[A, N]" at the end of the question, which is the N the
        // click must hit.
        const int n = int(form.OznText->text().lastIndexOf(QLatin1Char('N')));
        QTest::mouseClick(form.OznText, Qt::LeftButton, {}, QPoint(CharacterX(form, n), form.OznText->height() / 2));
        afterClick = form.AskText->Text();
        openAfterClick = dialog->isVisible();
        // The click only put N into the field, so cancelling right after it shows that a click
        // commits nothing: the answer, PromptCancelled and LastPromptKey are checked below.
        QTest::keyClick(form.AskText, Qt::Key_Escape);
    });
    QChar answer = QLatin1Char('A');
    EXPECT_EQ(ui::PromptChoiceLetters(QStringLiteral("Smazat?"), QStringLiteral("AN"), answer), IdCancel);
    EXPECT_EQ(afterClick, QStringLiteral("N"));
    EXPECT_TRUE(openAfterClick);
    EXPECT_EQ(answer, QLatin1Char('A')) << "Esc keeps the answer";
    EXPECT_TRUE(base::PromptCancelled);
    EXPECT_EQ(ui::LastPromptKey, 0);
}

TEST_F(PromptTest, PasswordPromptEndsByKeysAndLeavesNoAnswerInTheField)
{
    // Each row gives an ending key, the result code and the value PromptPassword writes to
    // lastKey. The typed "tajne" comes back as "TAJNE" for every key except Esc, which leaves the
    // caller's "puvodni" untouched.
    struct TCase {
        const char* why;
        Qt::Key key;
        int result;
        int lastKey;
        const char* answer;
    } cases[] = {
        {"Enter confirms", Qt::Key_Return, IdOk, 1, "TAJNE"},
        {"F12 asks for the administrator", Qt::Key_F12, IdOk, 134, "TAJNE"},
        {"F11 changes the password", Qt::Key_F11, IdOk, 133, "TAJNE"},
        {"F10 changes the password", Qt::Key_F10, IdOk, 68, "TAJNE"},
        {"Esc cancels", Qt::Key_Escape, IdCancel, 0, "puvodni"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        // The echo mode is read while the dialog is open, to show that the field hides what is
        // typed. After the prompt returns, the same field must be empty and both mode flags must
        // be off.
        OnModal([&](QWidget*) {
            echo = form.AskText->lineEdit()->echoMode();
            QTest::keyClicks(form.AskText, QStringLiteral("tajne"));
            QTest::keyClick(form.AskText, c.key);
        });
        QString answer = QStringLiteral("puvodni");
        // Starts at -1, a value no row expects, so each check shows that the prompt wrote lastKey.
        int lastKey = -1;
        EXPECT_EQ(ui::PromptPassword(QStringLiteral("Zadejte heslo:"), answer, 30, true, lastKey), c.result);
        EXPECT_EQ(lastKey, c.lastKey);
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        EXPECT_EQ(echo, QLineEdit::Password);
        EXPECT_TRUE(form.AskText->Text().isEmpty()) << "the reused prompt keeps no password";
        EXPECT_FALSE(ui::AskPasswordMode);
        EXPECT_FALSE(ui::AskUpperCase);
    }

    // outside password mode F12 does not end the prompt
    OnModal([&](QWidget* dialog) {
        QTest::keyClick(form.AskText, Qt::Key_F12);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(form.AskText->lineEdit()->echoMode(), QLineEdit::Normal);
        // F12 left the plain string prompt open, so Escape is needed to end it.
        QTest::keyClick(form.AskText, Qt::Key_Escape);
    });
    QString answer;
    EXPECT_EQ(ui::PromptString(QStringLiteral("Text:"), answer, 10), IdCancel);
}

TEST_F(PromptTest, StringFieldIsWideEnoughForALongerAnswer)
{
    int fieldWidth = 0;
    int answerWidth = 0;
    QString caption;
    OnModal([&](QWidget* dialog) {
        // Both sizes are measured while the field shows the 20-character start answer, so the
        // width is compared with that text, not with the maximum length of 8 passed below.
        fieldWidth = form.AskText->width();
        answerWidth = form.AskText->fontMetrics().horizontalAdvance(form.AskText->Text());
        caption = dialog->windowTitle();
        QTest::keyClick(form.AskText, Qt::Key_Return);
    });
    QString answer = QStringLiteral("twenty characters ok");
    EXPECT_EQ(ui::PromptString(QStringLiteral("Název:"), answer, 8), IdOk);
    EXPECT_GE(fieldWidth, answerWidth + 10);
    EXPECT_EQ(caption, QStringLiteral("Zadání řetězce"));
}

TEST_F(PromptTest, DatePromptOnASixCharacterFieldShowsDotsAndGivesThemBack)
{
    QString shown;
    OnModal([&](QWidget*) {
        // The six stored digits are shown as dd.mm.yy, so "010224" appears as "01.02.24". The
        // typed "24.12.25" is handed back without dots, as "241225".
        shown = form.AskText->Text();
        // selectAll makes the typed keys replace the shown date instead of being inserted into it.
        form.AskText->lineEdit()->selectAll();
        QTest::keyClicks(form.AskText, QStringLiteral("24.12.25"));
        QTest::keyClick(form.AskText, Qt::Key_Return);
    });
    QString date = QStringLiteral("010224");
    EXPECT_EQ(ui::PromptDate(QStringLiteral("Datum:"), date, 6), IdOk);
    EXPECT_EQ(shown, QStringLiteral("01.02.24"));
    EXPECT_EQ(date, QStringLiteral("241225"));
}

TEST_F(PromptTest, DatePromptTakesTodayByF8AndTheCalendarByCtrlF8)
{
    QString afterF8;
    bool openAfterF8 = false;
    QString afterCalendar;
    OnModal([&](QWidget* dialog) {
        // F8 fills the field with today's date as base::TodayText() formats it, and the dialog
        // stays open.
        QTest::keyClick(form.AskText, Qt::Key_F8);
        afterF8 = form.AskText->Text();
        openAfterF8 = dialog->isVisible();
        // This is registered before Ctrl+F8 because the calendar opens as its own modal dialog and
        // the key press blocks until it closes. Right then Return moves one day from the field's
        // date and accepts it.
        OnModal([&](QWidget* calendar) {
            QTest::keyClick(testing_support::KeyTarget(calendar), Qt::Key_Right);
            QTest::keyClick(testing_support::KeyTarget(calendar), Qt::Key_Return);
        });
        // A fixed start date makes the calendar's result known: 28.02.24 plus one day is 29.02.24,
        // because 2024 is a leap year.
        form.AskText->SetText(QStringLiteral("28.02.24"));
        QTest::keyClick(form.AskText, Qt::Key_F8, Qt::ControlModifier);
        afterCalendar = form.AskText->Text();
        QTest::keyClick(form.AskText, Qt::Key_Return);
    });
    QString date = QStringLiteral("01.01.20");
    EXPECT_EQ(ui::PromptDate(QStringLiteral("Datum:"), date, 8), IdOk);
    EXPECT_EQ(afterF8, base::TodayText());
    EXPECT_TRUE(openAfterF8) << "F8 fills the date and the prompt stays";
    EXPECT_EQ(afterCalendar, QStringLiteral("29.02.24"));
    EXPECT_EQ(date, QStringLiteral("29.02.24"));
}

TEST_F(PromptTest, NumberPromptRefusesLettersWhileTypingAndValuesOutsideTheItemsOnce)
{
    QString typed;
    bool openAfterRefusal = false;
    bool listOpened = false;
    QString chosen;
    OnModal([&](QWidget* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        form.AskText->lineEdit()->selectAll();
        QTest::keyClicks(form.AskText, QStringLiteral("12ab"));
        typed = form.AskText->Text();
        // Return on "12" is refused, since 12 is neither 10 nor inside 20-30. One box appears, the
        // dialog stays open and the item list opens.
        QTest::keyClick(form.AskText, Qt::Key_Return);
        openAfterRefusal = dialog->isVisible();
        QApplication::processEvents(); // the refusal opens the list
        listOpened = form.AskText->view()->isVisible();
        // Down then Return in the opened list picks "10", which the field then shows.
        QTest::keyClick(form.AskText->view(), Qt::Key_Down);
        QTest::keyClick(form.AskText->view(), Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents(); // back to the simple style with the item
        chosen = form.AskText->Text();
        QTest::keyClick(form.AskText, Qt::Key_Return);
        if (dialog->isVisible())
            QTest::keyClick(form.AskText, Qt::Key_Escape); // never left hanging
    });
    // One range and one single value: 12 falls in neither of them, while 10 matches the second.
    const QStringList allowed{QStringLiteral("20-30"), QStringLiteral("10")};
    QString answer = QStringLiteral("5");
    EXPECT_EQ(ui::PromptValue(QStringLiteral("Počet:"), answer, ui::teDigits, false, &allowed, -1, 3), IdOk);
    EXPECT_EQ(typed, QStringLiteral("12")) << "letters never reach a digits prompt";
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(listOpened);
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the allowed values are checked once";
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Hodnota není v oblasti povolených hodnot"));
    EXPECT_EQ(chosen, QStringLiteral("10"));
    EXPECT_EQ(answer, QStringLiteral("10 ")) << "a number answer is filled to the field's width";
}

TEST_F(PromptTest, OkDoesNotPassARefusedAnswer)
{
    bool openAfterOk = false;
    OnModal([&](QWidget* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog)); // focus moves only in the active window
        form.AskText->lineEdit()->selectAll();
        // 31.02.25 is not a real date, so the first OK click is refused with one box and the
        // dialog stays open. The second click, with 12.03.25, closes it.
        QTest::keyClicks(form.AskText, QStringLiteral("31.02.25"));
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
        openAfterOk = dialog->isVisible();
        form.AskText->lineEdit()->selectAll();
        QTest::keyClicks(form.AskText, QStringLiteral("12.03.25"));
        QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    });
    QString date = QStringLiteral("01.01.20");
    EXPECT_EQ(ui::PromptDate(QStringLiteral("Datum:"), date, 8), IdOk);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(boxes.boxes.size(), 1u) << "one message for one click";
    EXPECT_EQ(date, QStringLiteral("12.03.25"));
}

TEST_F(PromptTest, SaveDialogStartsInAnExistingFolderAndRestoresTheCurrentFolder)
{
    // The temp folder and the TRestore guards put CfgReportDir and the SaveFileDialog hook back
    // when the test ends.
    testing_support::TTempDir dir(false);
    testing_support::TRestore<QString> report(base::CfgReportDir);
    testing_support::TRestore<decltype(ui::SaveFileDialog)> dialog(ui::SaveFileDialog);
    base::CfgReportDir = dir.Path();
    const QString current = QDir::currentPath();
    QString start;
    QString chosen;
    // The replacement dialog records the folder it starts in, moves the process's current folder
    // and returns chosen. The empty first value of chosen makes the prompt return IdCancel.
    ui::SaveFileDialog = [&](const QString&, const QString& from, const QString&, bool) {
        start = from;
        QDir::setCurrent(dir.Path());
        return chosen;
    };

    // The folder does not exist, so the dialog must start in CfgReportDir with the file name
    // Export.csv kept. Cancelling must leave the name as it was, set PromptCancelled and restore
    // the current folder that the hook changed.
    QString name = QStringLiteral("/no/such/folder/Export.csv");
    EXPECT_EQ(ui::PromptSaveFileName(QStringLiteral("Uložit"), name, 255, QString()), IdCancel);
    EXPECT_EQ(QDir::cleanPath(start), QDir::cleanPath(dir.File(QStringLiteral("Export.csv"))));
    EXPECT_EQ(name, QStringLiteral("/no/such/folder/Export.csv"));
    EXPECT_TRUE(base::PromptCancelled);
    EXPECT_EQ(QDir::currentPath(), current);

    // This name is much longer than the limit of 20 passed below, yet the path the dialog returns
    // is stored whole.
    chosen = dir.File(QStringLiteral("Dlouhý název exportu se mezerami a velkými Písmeny.csv"));
    EXPECT_EQ(ui::PromptSaveFileName(QStringLiteral("Uložit"), name, 20, QString()), IdOk);
    EXPECT_EQ(name, chosen) << "a chosen path is never cut";
    EXPECT_FALSE(base::PromptCancelled);
}

// The programs take "*" and "?" for a mask of names (the maintenance
// commands remove by masks) and read "\" as "/" between folders: the save
// dialog refuses a name that holds one with a message and stays open for
// it to be corrected; nothing is written.
TEST_F(PromptTest, TheSaveDialogRefusesANameWithAMaskAndStaysOpen)
{
    const struct {
        const char* typed; // keys, in one dialog; the last name is taken
        bool refused;
    } rows[] = {
        {"*.qle", true},
        {"novy?.qle", true},
        {"nov\\y.qle", true},
        {"novy\\", true},
        {"novy.qle", false},
    };
    testing_support::TTempDir dir(false);
    QStringList stillOpen;
    QStringList refused;
    OnModal([&](QWidget* dialog) {
        // The file name field is found by its object name so that keys can be typed into it; the
        // test stops if there is none.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        for (const auto& row : rows) {
            if (row.refused)
                refused << QString::fromLatin1(row.typed);
            name->setFocus();
            // Ctrl+A selects the previous name, so each row's text replaces it.
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QString::fromLatin1(row.typed));
            // Return tries to accept the name. A refused name shows a box and leaves the dialog
            // open, so stillOpen must end up equal to refused.
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                stillOpen << QString::fromLatin1(row.typed);
        }
        // Closes the dialog if it is still open, so RunSaveFileDialog returns. In the rows above,
        // the last name is accepted.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    });
    const QString chosen = ui::RunSaveFileDialog(QStringLiteral("Uložit jako"), dir.File(QStringLiteral("a.qle")),
                                                 QStringLiteral("Soubor s úmrtním oznámením (*.qle)"), true);
    EXPECT_EQ(chosen, dir.File(QStringLiteral("novy.qle")));
    EXPECT_EQ(stillOpen, refused);
    // One message for each refused name, four here, and each must start with the same text.
    ASSERT_EQ(boxes.boxes.size(), size_t(refused.size()));
    for (const auto& box : boxes.boxes)
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Název souboru nesmí obsahovat znaky *, ? a \\.")))
            << box.text.toStdString();
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList())
        << "nothing was written";
}

TEST_F(PromptTest, APromptOverWaitPanelsStacksBelowTheLastOne)
{
    ui::TRForm owner;
    owner.resize(600, 500);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    std::unique_ptr<ui::TPanInfMsg> first(ui::TPanInfMsg::CreateOn(&owner, false, false));
    // Two wait panels are shown on the owner. A prompt shown while they are up must sit so that
    // its top is one StackLineHeight above the bottom of the second panel.
    std::unique_ptr<ui::TPanInfMsg> second(ui::TPanInfMsg::CreateOn(&owner, false, false));
    first->ShowLines(QStringLiteral("Načítám"), QString(), false);
    second->ShowLines(QStringLiteral("Třídím"), QString(), false);
    int top = 0;
    OnModal([&](QWidget* dialog) {
        // Only the dialog's y is recorded. Escape closes it, and the prompt's result is not
        // checked.
        top = dialog->y();
        QTest::keyClick(form.AskText, Qt::Key_Escape);
    });
    QString answer;
    ui::PromptString(QStringLiteral("Text:"), answer, 10);
    const int secondBottom = second->mapToGlobal(QPoint(0, second->height())).y();
    EXPECT_EQ(top, secondBottom - second->StackLineHeight());
}

TEST_F(PromptTest, TheLoginAsksThroughTheFormsService)
{
    testing_support::TTempDir dir(false);
    testing_support::TRestore<QString> programDir(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    // A zero-filled user file three records long is written first. Then record 1 gets the header
    // holding that length, record 2 an entry with only the password SPRAVCE set, and record 3 the
    // user TISK with the password HESLO, each encoded against the header.
    dir.Write(QStringLiteral("mivo.sys"), QByteArray(3 * base::UserRecordLength, '\0'));
    QByteArray header(base::UserRecordLength, '\0');
    base::SetUserHeaderLength(header, 3 * base::UserRecordLength);
    base::WriteUserRecord(1, header);
    base::TUserRecord entry;
    entry.Password = "SPRAVCE";
    base::WriteUserRecord(2, entry.Encode(header));
    entry.Name = "TISK";
    entry.Password = "HESLO";
    base::WriteUserRecord(3, entry.Encode(header));

    // CheckPassword prompts through the UI service, so the forms service is installed for this
    // test and the scripted one is put back at the end.
    ui::TFormsUserInterface forms;
    platform::SetUi(&forms);
    QStringList questions;
    // In the first password prompt, F12 opens a second, nested prompt for the administrator.
    // Typing spravce there and pressing Return makes CheckPassword succeed for tisk with no
    // password given.
    OnModal([&](QWidget*) {
        questions << form.OznText->text();
        QTest::keyClick(form.AskText, Qt::Key_F12);
        OnModal([&](QWidget*) {
            questions << form.OznText->text();
            QTest::keyClicks(form.AskText, QStringLiteral("spravce"));
            QTest::keyClick(form.AskText, Qt::Key_Return);
        });
    });
    EXPECT_TRUE(base::CheckPassword(QStringLiteral("tisk"), QString(), 0, true, false));
    EXPECT_EQ(questions, QStringList({QStringLiteral("Zadejte heslo:"), QStringLiteral("Zadejte heslo správce:")}));
    platform::SetUi(&boxes);
}

class HooksTest : public ::testing::Test
{
protected:
    // Both filter globals are saved before the hooks are installed. The destructor removes the
    // hooks first; the members then put the saved filters back, because members are destroyed
    // after the destructor body runs.
    HooksTest()
        : m_keyboard(ui::KeyboardKeyFilter), m_message(ui::MessageKeyFilter)
    {
        ui::InstallApplicationHooks();
    }
    ~HooksTest() override { ui::RemoveApplicationHooks(); }

private:
    testing_support::TRestore<ui::TKeyFilterProc> m_keyboard;
    testing_support::TRestore<ui::TKeyFilterProc> m_message;
};

TEST_F(HooksTest, KeyFiltersSeePressesAndReleasesAndMaySwallowOrChangeKeys)
{
    QLineEdit edit;
    edit.show();
    QStringList seen;
    // The "up" and "down" marks show which filter sees releases and which sees presses:
    // KeyboardKeyFilter gets releases, MessageKeyFilter gets presses.
    ui::KeyboardKeyFilter = [&](int& key, Qt::KeyboardModifiers&, bool&) { seen << QStringLiteral("up %1").arg(key); };
    // Swallows X by setting handled, and turns A into B by rewriting key in place.
    ui::MessageKeyFilter = [&](int& key, Qt::KeyboardModifiers&, bool& handled) {
        seen << QStringLiteral("down %1").arg(key);
        if (key == 'X')
            handled = true;
        if (key == 'A')
            key = 'B';
    };
    QTest::keyClick(&edit, Qt::Key_C);
    QTest::keyClick(&edit, Qt::Key_X);
    QTest::keyClick(&edit, Qt::Key_A);
    // C is typed as "c", X never reaches the edit, and A arrives as "B". Both filters still record
    // each key by its original code (67, 88 and 65), including the release of the swallowed X.
    EXPECT_EQ(edit.text(), QStringLiteral("cB"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("down 67"), QStringLiteral("up 67"), QStringLiteral("down 88"),
                                 QStringLiteral("up 88"), QStringLiteral("down 65"), QStringLiteral("up 65")}));
}

TEST_F(HooksTest, MinimisingAModalFormMinimisesTheApplicationAndRestoringBringsItBack)
{
    ui::TRForm main;
    main.show();
    bool minimizedAll = false;
    bool restoredAll = false;
    OnModal([&](QWidget* dialog) {
        // Minimising the modal dialog must also minimise main and set ApplicationMinimized;
        // clearing the state must undo both.
        dialog->setWindowState(Qt::WindowMinimized);
        minimizedAll = ui::ApplicationMinimized() && main.isMinimized();
        dialog->setWindowState(Qt::WindowNoState);
        restoredAll = !ui::ApplicationMinimized() && !main.isMinimized();
        // done(0) ends modal.exec() below, so the test can carry on.
        static_cast<QDialog*>(dialog)->done(0);
    });
    ui::TRForm modal(&main);
    modal.exec();
    EXPECT_TRUE(minimizedAll);
    EXPECT_TRUE(restoredAll);
}

} // namespace

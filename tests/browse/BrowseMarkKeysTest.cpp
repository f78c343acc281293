// Keys of the browse that work through several steps: Ctrl+Insert (the
// mark, then the row moves as the grid's own Down), the string replacement
// through its prompts, the reversed key order, and the timed refresh.
#include "BrowseFixture.h"

#include "base/RaKey.h"
#include "ui/RaCombo.h"
#include "ui/RaPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TBrowseFixture;

namespace {

// Clicks a key on the grid, then runs pending events so that work the key queues is done before
// the next check.
void Key(TBrowForm& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&form.Grid(), Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

} // namespace

TEST(BrowseMarkKeys, CtrlInsertMarksAndTheGridMovesDownItself)
{
    // Row 3 is the label record "--"; ozn=true turns marking on.
    TBrowseFixture f({TBrowseFixture::Record("ADAM", "Praha"), TBrowseFixture::Record("EVA", "Brno"),
                      TBrowseFixture::Record("--", "Brno"), TBrowseFixture::Record("OTA", "Kolin")},
                     QStringLiteral("ozn=true lsp=15"));
    // Records starting with "--" are shown as "Pobočka" and the town field, bytes 10 to 17; other
    // records keep their text.
    f.header->Procs.RecordTextProc = [](const QByteArray& record, QString& text) {
        if (record.startsWith("--"))
            text = QStringLiteral("Pobočka ") + QString::fromLatin1(record.mid(10, 8)).trimmed();
    };
    std::vector<std::pair<qint32, int>> calls;
    // Expected: one call for each marked row, 2 and 4, both with reason 82; calls with reason 255
    // are not compared.
    f.header->Procs.MarksChangedProc = [&](TBrowseWork&, qint32 row, int reason) {
        if (reason != 255)
            calls.push_back({row, reason});
    };
    qint32 recordNo = 2;
    std::vector<int> rows;
    QString status;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_Insert, Qt::ControlModifier);
        rows.push_back(form.Grid().Row()); // the label row 3 is passed over
        Key(form, Qt::Key_Insert, Qt::ControlModifier);
        rows.push_back(form.Grid().Row()); // from the last row to the first
        status = form.StatusText(1);
        Key(form, Qt::Key_Escape);
    });
    // Row 2 is marked and the cursor skips the label to row 4; row 4 is marked and the cursor
    // wraps to row 1.
    EXPECT_EQ(rows, (std::vector<int>{4, 1}));
    EXPECT_EQ(calls, (std::vector<std::pair<qint32, int>>{{2, 82}, {4, 82}}));
    EXPECT_EQ(status, QStringLiteral("Označeno: 2"));
}

TEST(BrowseMarkKeys, CtrlInsertInEditModeMarksAndMovesDown)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    // Redefines column 2 with ed=true so that Shift+Insert opens the editor on it.
    BrowseColumnDefine(f.columns, 2, QStringLiteral("ed=true"), 11);
    qint32 recordNo = 1;
    int row = 0;
    bool editing = false;
    QString status;
    f.Run(recordNo, [&](TBrowForm& form) {
        Key(form, Qt::Key_Insert, Qt::ShiftModifier);
        // Ctrl+Insert goes to the editor, not the grid: row 1 is marked and the cursor moves to
        // row 2 while the editor stays open.
        QTest::keyClick(form.Editor(), Qt::Key_Insert, Qt::ControlModifier);
        row = form.Grid().Row();
        editing = form.EditMode() && form.Editor()->isVisible();
        status = form.StatusText(1);
        // The first Escape leaves the editor, the second ends the browse.
        QTest::keyClick(form.Editor(), Qt::Key_Escape);
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(editing);
    EXPECT_EQ(status, QStringLiteral("Označeno: 1"));
}

namespace {

// Answers the real letter prompt with the given letters, one per showing.
void AnswerLetterPrompts(const QList<Qt::Key>& letters, QStringList& questions)
{
    // Heap timer with no parent that deletes itself once every letter is used; it keeps ticking
    // every 5 ms while a modal prompt is open.
    auto* timer = new QTimer;
    // Shared so the remaining letters outlive this function and are used up across ticks.
    auto left = std::make_shared<QList<Qt::Key>>(letters);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, left, &questions] {
        ui::TAskForm& form = ui::AskForm();
        // The timer stops on the first tick after the last letter has been typed.
        if (left->isEmpty()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        // Ticks before the ask form is up, or while another modal window is active, do nothing, so
        // each letter goes into a shown ask form.
        if (QApplication::activeModalWidget() != &form || !form.isVisible())
            return;
        // Keeps the question shown so the test can check what was asked.
        questions << form.OznText->text();
        QTest::keyClick(form.AskText, left->takeFirst());
    });
    timer->start();
}

// Record n, counted from 1, read straight from the file so the test sees what was written.
QByteArray FileRecord(TBrowseFixture& f, int n)
{
    return f.dir.Read(QStringLiteral("data.dat")).mid((n - 1) * 20, 20);
}

} // namespace

TEST(BrowseMarkKeys, CtrlShiftAReplacesThroughItsPrompts)
{
    // Rows 1 and 2 start with AD; BEDRICH does not.
    TBrowseFixture f({TBrowseFixture::Record("ADAM", "Praha"), TBrowseFixture::Record("ADELA", "Brno"),
                      TBrowseFixture::Record("BEDRICH", "Tabor")});
    using testing_support::TPromptAnswer;
    // First round: a replacement equal to the text is asked again, then
    // "Provést?" is answered N, which goes back to the text, and that is
    // cancelled. Second round: done.
    f.ui.promptAnswers = {TPromptAnswer{platform::IdOk, QStringLiteral("ad")},
                          TPromptAnswer{platform::IdOk, QStringLiteral("AD")},
                          TPromptAnswer{platform::IdOk, QStringLiteral("OD")},
                          TPromptAnswer{platform::IdCancel, QString()}};
    // Letter prompts answered by the timer add their question here, one per round.
    QStringList questions;
    qint32 recordNo = 1;
    QStringList afterFirst, afterSecond;
    QString status;
    f.Run(recordNo, [&](TBrowForm& form) {
        // Started before the key so that it is already polling when the letter prompt opens.
        AnswerLetterPrompts({Qt::Key_N}, questions);
        Key(form, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        // The text prompts of the first round, kept before the list is cleared for the second.
        afterFirst = f.ui.promptsShown;
        f.ui.promptsShown.clear();
        // Second round: text AD, replacement OD, then the letter A from the timer.
        f.ui.promptAnswers = {TPromptAnswer{platform::IdOk, QStringLiteral("AD")},
                              TPromptAnswer{platform::IdOk, QStringLiteral("OD")}};
        AnswerLetterPrompts({Qt::Key_A}, questions);
        Key(form, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        afterSecond = f.ui.promptsShown;
        status = form.StatusText(1);
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(afterFirst, (QStringList{QStringLiteral("Vyhledání:"), QStringLiteral("Nahrazení:"),
                                       QStringLiteral("Nahrazení:"), QStringLiteral("Vyhledání:")}));
    EXPECT_EQ(afterSecond, (QStringList{QStringLiteral("Vyhledání:"), QStringLiteral("Nahrazení:")}));
    // One letter prompt per round, so N and A were both typed.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Provést?"))) << questions[0];
    ASSERT_GE(f.ui.panelsShown.size(), 2);
    // The first panel holds the text and its replacement, split by CR, and after '|' the column
    // and the rows it applies to.
    EXPECT_EQ(f.ui.panelsShown[0], QStringLiteral("Řetězec \"AD\"\rNahrazení \"OD\"|Platí od začátku sloupečku "
                                                  "\"Jméno\" pro všechny řádky"));
    EXPECT_EQ(f.ui.openPanels, 0) << "the panel closes after the question";
    // Both AD names changed at their start; BEDRICH is untouched.
    EXPECT_EQ(FileRecord(f, 1), TBrowseFixture::Record("ODAM", "Praha"));
    EXPECT_EQ(FileRecord(f, 2), TBrowseFixture::Record("ODELA", "Brno"));
    EXPECT_EQ(FileRecord(f, 3), TBrowseFixture::Record("BEDRICH", "Tabor"));
    ASSERT_FALSE(f.ui.boxes.empty());
    // Only the first line of the last box is compared: its text is cut at the first CR, then at
    // the first LF.
    EXPECT_EQ(f.ui.boxes.back().text.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Výměna řetězců byla provedena pro 2 vět"));
    EXPECT_EQ(status, QStringLiteral("Označeno: 2")) << "the replaced rows stay marked";
}

TEST(BrowseMarkKeys, TimedRefreshTakesAppendedRecordsUnlessRowsAreMarked)
{
    TBrowseFixture f(TBrowseFixture::FourNames());
    // Turns on the timed refresh of the browse source.
    f.source.AutoRefreshTime = 20;
    qint32 recordNo = 1;
    int before = 0, afterAppend = 0, afterMarkedAppend = 0;
    f.Run(recordNo, [&](TBrowForm& form) {
        // The grid has one row more than there are records, so four names give 4.
        before = form.Grid().RowCount() - 1;
        base::TDataFile other;
        quint32 count = 0;
        // A second handle on the same file appends records while the browse runs.
        base::OpenDataFile(other, f.dir.File(QStringLiteral("data.dat")), 20, count);
        base::WriteRecord(other, 5, TBrowseFixture::Record("EMIL", "Zlin").constData());
        // Waits up to 30 seconds for a refresh to take record 5.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.Grid().RowCount() - 1 != before; }, 30000));
        afterAppend = form.Grid().RowCount() - 1;
        Key(form, Qt::Key_Insert);
        base::WriteRecord(other, 6, TBrowseFixture::Record("FILIP", "Ostrava").constData());
        other.Close();
        // Gives the refresh many periods to run; the count must stay 5 although record 6 is on
        // file.
        QTest::qWait(200);
        afterMarkedAppend = form.Grid().RowCount() - 1;
        Key(form, Qt::Key_Escape);
    });
    EXPECT_EQ(before, 4);
    EXPECT_EQ(afterAppend, 5);
    EXPECT_EQ(afterMarkedAppend, 5) << "marks hold row numbers: no refresh while a row is marked";
}

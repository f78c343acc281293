/*
 * Tests the calendar date prompt, the calculator prompt and the calculator engine behind it. The
 * prompt functions block in a modal dialog, so each dialog test first queues keystrokes through
 * OnModal, which types them once the dialog is shown; then it calls the prompt and checks the text
 * returned. Engine tests press key names straight into a TCalcEngine, with no dialog.
 */
#include "ui/RaCalculator.h"
#include "ui/RaDatePrompt.h"

#include "ModalHelper.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTest>
#include <QTextCharFormat>

#include <gtest/gtest.h>

using testing_support::KeyTarget;
using testing_support::OnModal;

namespace {

struct TKeyStroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Types the keys into the dialog once it is shown.
void TypeIntoModal(const QString& text, const QList<TKeyStroke>& keys, QDate* shownDate = nullptr)
{
    // Must be called before the blocking prompt; the lambda only runs once the dialog appears.
    OnModal([=](QWidget* dialog) {
        // Read before any key is typed, so it holds the date the dialog opened on.
        if (shownDate)
            if (auto* date = qobject_cast<ui::TRaDateDialog*>(dialog))
                *shownDate = date->Date();
        if (!text.isEmpty())
            QTest::keyClicks(KeyTarget(dialog), text);
        for (const TKeyStroke& k : keys)
            QTest::keyClick(KeyTarget(dialog), k.key, k.modifiers);
    });
}

TEST(CalendarPromptTest, ReturnsTheDateChosenByKeys)
{
    struct TCase {
        const char* why;
        const char* start;
        QString typed;
        QList<TKeyStroke> keys;
        const char* result;
    } cases[] = {
        {"Right moves a day, into the leap day", "28.02.24", {}, {{Qt::Key_Right}, {Qt::Key_Return}}, "29.02.24"},
        {"Down moves a week, PgDn a month", "31.12.99", {}, {{Qt::Key_Down}, {Qt::Key_PageDown}, {Qt::Key_Return}},
         "07.02.00"},
        {"Ctrl+PgUp goes back a year", "15.06.25", {}, {{Qt::Key_PageUp, Qt::ControlModifier}, {Qt::Key_Return}},
         "15.06.24"},
        {"a date typed as digits and dots", "01.01.20", QStringLiteral("24.12.25"), {{Qt::Key_Return}}, "24.12.25"},
        {"a four-digit year typed", "01.01.20", QStringLiteral("3.4.1999"), {{Qt::Key_Return}}, "03.04.99"},
        {"Esc leaves the text as it was", "15.06.25", {}, {{Qt::Key_Right}, {Qt::Key_Escape}}, "15.06.25"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        TypeIntoModal(c.typed, c.keys);
        EXPECT_EQ(ui::CalendarPrompt(QString::fromLatin1(c.start)), QString::fromLatin1(c.result));
    }
}

TEST(CalendarPromptTest, StartsOnTodayForATextThatIsNoDate)
{
    QDate shown;
    TypeIntoModal(QString(), {{Qt::Key_Escape}}, &shown);
    // Read between the queueing and the prompt, and compared as either date, in case midnight
    // passes during the test.
    const QDate before = QDate::currentDate(); // midnight may pass meanwhile
    // A text that is no date comes back unchanged on Esc, while the dialog opened on today.
    EXPECT_EQ(ui::CalendarPrompt(QStringLiteral("  .  .  ")), QStringLiteral("  .  .  "));
    EXPECT_TRUE(shown == before || shown == QDate::currentDate()) << shown.toString().toStdString();
}

TEST(CalendarPromptTest, HasTheCzechCaptionAndRedWeekends)
{
    ui::TRaDateDialog dialog(nullptr, QDate(2024, 2, 28));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kalendář"));
    // Sundays are drawn red, and weeks start on Monday.
    EXPECT_EQ(dialog.Calendar()->weekdayTextFormat(Qt::Sunday).foreground().color(), QColor(Qt::red));
    EXPECT_EQ(dialog.Calendar()->firstDayOfWeek(), Qt::Monday);
}

TEST(CalcEngineTest, Arithmetic)
{
    struct TCase {
        const char* why;
        QStringList keys;
        long double value;
        const char* display;
    } cases[] = {
        {"a sum", {"1", "2", "+", "3", "0", "="}, 42, "42"},
        {"operations chain left to right", {"2", "*", "3", "+", "4", "="}, 10, "10"},
        {"a decimal comma", {"1", ",", "5", "*", "2", "="}, 3, "3"},
        {"the entry shows as typed", {"1", ",", "5", "0"}, 1.5L, "1,50"},
        {"a second operator replaces the first", {"8", "+", "-", "3", "="}, 5, "5"},
        {"percent of the accumulator", {"200", "+", "1", "0", "%", "="}, 220, "220"},
        {"backspace drops a digit", {"1", "2", "3", "BS", "="}, 12, "12"},
        {"sign change of the entry", {"7", "+/-", "+", "2", "="}, -5, "-5"},
        {"division by zero is an error", {"1", "/", "0", "="}, 0, "Chyba"},
        {"the next key clears an error", {"1", "/", "0", "=", "4"}, 4, "4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        ui::TCalcEngine calc;
        // Multi-character keys starting with a digit, such as "200", are pressed as single digits.
        // Others, like "+/-", "BS" or "MR", are pressed whole.
        for (const QString& key : c.keys)
            for (const QString& k : key.size() > 1 && key.at(0).isDigit() ? key.split(QString(), Qt::SkipEmptyParts)
                                                                          : QStringList{key})
                EXPECT_TRUE(calc.Press(k));
        EXPECT_DOUBLE_EQ(double(calc.Value()), double(c.value));
        EXPECT_EQ(calc.DisplayText(), QString::fromLatin1(c.display));
    }
}

TEST(CalcEngineTest, MemoryKeys)
{
    // Memory starts at 5. MR, *3, = gives 15, and M+ adds it to memory: 5 + 15 = 20.
    ui::TCalcEngine calc(0, 5);
    calc.Press(QStringLiteral("MR"));
    calc.Press(QStringLiteral("*"));
    calc.Press(QStringLiteral("3"));
    calc.Press(QStringLiteral("="));
    calc.Press(QStringLiteral("M+"));
    EXPECT_DOUBLE_EQ(double(calc.Memory()), 20);
    calc.Press(QStringLiteral("MC"));
    EXPECT_DOUBLE_EQ(double(calc.Memory()), 0);
}

TEST(CalculatorPromptTest, ResultIsFormattedForTheFieldAndChecked)
{
    struct TCase {
        const char* why;
        QString typed;
        QList<TKeyStroke> keys;
        int maxDec;
        int maxLength;
        bool checkPasses;
        const char* result;
        double memoryAfter;
    } cases[] = {
        {"Enter computes and confirms", QStringLiteral("+30"), {{Qt::Key_Return}}, 2, 8, true, "   42.00", 3},
        {"negative MaxDec writes ten decimals", QStringLiteral("/4"), {{Qt::Key_Return}}, -2, 0, true, "3.0000000000", 3},
        {"a failed field check keeps the text", QStringLiteral("+30"), {{Qt::Key_Return}}, 2, 8, false, " 12", 3},
        {"Esc keeps the text; the memory comes back", QStringLiteral("+30="),
         {{Qt::Key_M, Qt::ControlModifier}, {Qt::Key_Escape}}, 2, 8, true, " 12", 42},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        QString checked;
        // The check sees the formatted result. When it fails, the prompt returns the original
        // text.
        const ui::TFieldCheck check = [&](const QString& text) {
            checked = text;
            return c.checkPasses;
        };
        // Passed by reference: the Esc case shows the memory stored with Ctrl+M (42) is written
        // back even though the text is kept.
        double memory = 3;
        TypeIntoModal(c.typed, c.keys);
        EXPECT_EQ(ui::CalculatorPrompt(QStringLiteral(" 12"), check, memory, c.maxDec, c.maxLength),
                  QString::fromLatin1(c.result));
        EXPECT_EQ(memory, c.memoryAfter);
        if (!c.checkPasses) {
            EXPECT_EQ(checked, QStringLiteral("   42.00"));
        }
    }
}

TEST(CalculatorPromptTest, CaptionAndStartValue)
{
    ui::TRaCalcDialog dialog(nullptr, 12.5L, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kalkulačka"));
    // The start value 12.5 is displayed with a decimal comma.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Display"))->text(), QStringLiteral("12,5"));
}

} // namespace

/*
 * Tests message and error boxes, yes/no confirmation, check-box lists, the trace stack, dash
 * typography that depends on the Windows version code, small text and number helpers, and file
 * lookup without regard to case. TScriptedUi records each box shown and supplies scripted button
 * and check-box answers, and an end of the program reaches the test as TProgramEnded. The
 * version-code override is returned to 0 at the end of its test so it does not carry over into
 * other tests.
 */
#include "base/RaCommon.h"
#include "base/RaWinVer.h"

#include "platform/RUiService.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace base;
using testing_support::TProgramEnded;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

TEST(CommonTest, ErrorBoxWithTerminateEndsTheProgram)
{
    TScriptedUi ui;
    // With terminate set, the box joins both texts with a line break, adds the closing sentence
    // after a blank line, and then ends the program.
    EXPECT_THROW(ErrorBox(QStringLiteral("První"), QStringLiteral("Druhá"), true), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("První\nDruhá\n\nKončím program. "));
    // The 0xF0 mask keeps only the icon bits: an ending error gets the hand icon and any other
    // error gets the exclamation icon.
    EXPECT_EQ(ui.boxes[0].style & 0xF0, unsigned(platform::MbIconHand));

    EXPECT_EQ(ErrorBox(QStringLiteral("a\rb"), QString(), false), platform::IdOk);
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("a\nb")); // a lone CR breaks the line
    EXPECT_EQ(ui.boxes[1].style & 0xF0, unsigned(platform::MbIconExclamation));
}

TEST(CommonTest, ConfirmYesNoAnswers)
{
    struct Row {
        QChar given;
        int button;
        QChar expected;
        bool cancelled;
        bool noIsDefault;
    } rows[] = {
        {'A', platform::IdYes, 'A', false, false},
        {'A', platform::IdNo, 'N', false, false},
        {'N', platform::IdCancel, 'N', true, true},
        {'N', platform::IdYes, 'A', false, true},
    };
    for (const Row& r : rows) {
        TScriptedUi ui;
        ui.answers = {r.button};
        QChar answer = r.given;
        ConfirmYesNo(QStringLiteral("Smazat?"), QStringLiteral("NA"), answer);
        EXPECT_EQ(answer, r.expected);
        EXPECT_EQ(PromptCancelled, r.cancelled);
        EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Potvrzení"));
        EXPECT_EQ(bool(ui.boxes[0].style & platform::MbDefButton2), r.noIsDefault);
    }
}

TEST(CommonTest, ConfirmYesNoRefusesOtherLetterSets)
{
    TScriptedUi ui;
    QChar answer = 'A';
    // Only the letter set "NA" is handled; any other set ends the program with a message that
    // names the set.
    EXPECT_THROW(ConfirmYesNo(QStringLiteral("?"), QStringLiteral("AB"), answer), TProgramEnded);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Funkce Wnask pro parametr \"AB\" není implementována")));
}

TEST(CommonTest, CheckBoxListsMustMatch)
{
    TScriptedUi ui;
    QVector<bool> values{true};
    // The value list must match the label list in length; one value for two labels throws before
    // any box is shown.
    EXPECT_THROW(InfoBoxChecks(QStringLiteral("x"), QString(), {QStringLiteral("a"), QStringLiteral("b")}, &values),
                 std::invalid_argument);
    values = {true, false};
    ui.checkAnswers = {{false, true}};
    InfoBoxChecks(QStringLiteral("x"), QString(), {QStringLiteral("a"), QStringLiteral("b")}, &values);
    EXPECT_EQ(values, QVector<bool>({false, true}));
}

TEST(CommonTest, TraceLeaveRemovesTheLatestEntryWhateverItsCase)
{
    // The list may already hold entries from other tests, so only the part after this count is
    // compared.
    const int before = TraceList().size();
    TraceEnter(QStringLiteral("Findlkey"));
    TraceEnter(QStringLiteral("Other"));
    TraceEnter(QStringLiteral("Findlkey"));
    // Only the latest "Findlkey" goes, even though the name is given in capitals; an absent name
    // changes nothing.
    TraceLeave(QStringLiteral("FINDLKEY"));
    EXPECT_EQ(TraceList().mid(before), QStringList({"Findlkey", "Other"}));
    TraceLeave(QStringLiteral("absent"));
    TraceLeave(QStringLiteral("Other"));
    TraceLeave(QStringLiteral("Findlkey"));
    EXPECT_EQ(TraceList().size(), before);
}

TEST(CommonTest, TypographyFollowsTheVersionCode)
{
    SetWindowsVersionCodeOverride(33);
    // Code 33 turns a blank-dash-blank into an en dash while a double dash stays; code 11 leaves
    // the text alone.
    EXPECT_EQ(TypographyDashes(QStringLiteral("a - b -- c")), QStringLiteral("a \u2013 b -- c"));
    SetWindowsVersionCodeOverride(11);
    EXPECT_EQ(TypographyDashes(QStringLiteral("a - b")), QStringLiteral("a - b"));
    SetWindowsVersionCodeOverride(0);
}

TEST(CommonTest, SmallHelpers)
{
    // The start is 23:59:59.50 in hundredths of a second (8639950) and the end is 50, so the count
    // wraps past midnight: 8640000 − 8639950 + 50 = 100.
    EXPECT_EQ(ElapsedHundredths(23 * 360000 + 59 * 6000 + 59 * 100 + 50, 50), 100);
    EXPECT_EQ(UpCaseCz(char(0xF8)), char(0xD8)); // ř
    EXPECT_EQ(UpCaseCz(char(0xDF)), char(0xDF)); // sharp s stays
    EXPECT_EQ(UpCaseCz('q'), 'Q');
    // The cases fit bits numbered from 1 with the lowest bit of each byte first, so bit 9 is the
    // lowest bit of the second byte; bit 0 and bits past the buffer read as false.
    EXPECT_FALSE(TestBitNumber(QByteArray(1, char(0xFF)), 9));
    EXPECT_TRUE(TestBitNumber(QByteArray("\x00\x01", 2), 9));
    EXPECT_FALSE(TestBitNumber(QByteArray(1, char(0xFF)), 0));
    // The position counts from 1 and is that of the first match; a needle longer than the buffer
    // gives 0.
    EXPECT_EQ(FindInBuffer("cd", "abcdcd"), 3);
    EXPECT_EQ(FindInBuffer("abcdefg", "abc"), 0);
    EXPECT_EQ(FindInBufferNoCase("CD", "abcd"), 3);
    EXPECT_EQ(NumToTextDec(2, 3.14159L), QStringLiteral("3.14"));
    // A negative value that rounds to zero prints without a minus sign.
    EXPECT_EQ(NumToTextDec(0, -0.2L), QStringLiteral("0"));
    EXPECT_EQ(ZeroPad3(7), QStringLiteral("007"));
    EXPECT_EQ(CompactDateText(QStringLiteral("13.12.26")), QStringLiteral("131226"));
    EXPECT_EQ(TrimRightS(QStringLiteral(" a  ")), QStringLiteral(" a"));
}

TEST(CommonTest, FileExistsFindsFilesWhateverTheirCase)
{
    TTempDir dir;
    dir.Write(QStringLiteral("Config.txt"), "x");
    EXPECT_TRUE(FileExistsS(QStringLiteral("CONFIG.TXT")));
    // LastFindResult gives 0 after a match and 2 after a miss, and a folder never counts as a
    // file.
    EXPECT_EQ(LastFindResult(), 0);
    EXPECT_FALSE(FileExistsS(QStringLiteral("none.txt")));
    EXPECT_EQ(LastFindResult(), 2);
    EXPECT_FALSE(FileExistsS(dir.Path())); // a folder is no file
}

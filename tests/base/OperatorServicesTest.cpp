/*
 * Checks operator message boxes, today's date words and the empty-or-missing file checks against a
 * scripted UI that records each box in its boxes list and takes check answers from its
 * checkAnswers queue. Each test creates a TScriptedUi before any box is raised, and boxes are
 * compared in the order they were raised. The file checks run once under each of two platform
 * version codes, so both ways of judging emptiness meet the same rows.
 */
#include "base/RaCommon.h"
#include "base/RaTextFile.h"

#include "platform/RUiService.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/VersionGuard.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TProgramEnded;
using testing_support::TScriptedUi;
using testing_support::TTempDir;
using testing_support::TVersionGuard;

TEST(OperatorServicesTest, FullAndTimedBoxesKeepTheirCaptionsIconsAndChecks)
{
    TScriptedUi ui;
    QVector<bool> two{false, true};
    // The answers are queued before the box is raised; the box overwrites the caller's {false,
    // true} with {true, false}, as the next expectation checks.
    ui.checkAnswers.push_back({true, false});
    ErrorBoxFull(QStringLiteral("Chybný řádek"), QStringLiteral("druhý"), false,
                 {QStringLiteral("Znovu"), QStringLiteral("Vždy")}, &two);
    EXPECT_EQ(two, QVector<bool>({true, false}));
    ErrorBoxTimed(QStringLiteral("Jen text"), QString(), false);
    QVector<bool> one{false};
    ui.checkAnswers.push_back({true});
    InfoBoxFull(QStringLiteral("Hotovo"), QString(), {QStringLiteral("Nezobrazovat")}, &one);
    EXPECT_TRUE(one[0]);
    InfoBoxTimed(QStringLiteral("Uloženo"), QStringLiteral("soubor"));

    // Four boxes were raised: two error boxes, then two information boxes, each keeping its
    // caption whether or not it was given checks.
    ASSERT_EQ(ui.boxes.size(), 4u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(ui.boxes[0].checkCaptions.size(), 2);
    // Only the icon bits (mask 0xF0) of the style are compared, so button or other style bits may
    // differ.
    EXPECT_EQ(ui.boxes[0].style & 0xF0u, unsigned(platform::MbIconExclamation));
    EXPECT_EQ(ui.boxes[1].caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(ui.boxes[1].checkCaptions.isEmpty());
    EXPECT_EQ(ui.boxes[2].caption, QStringLiteral("Informace"));
    EXPECT_EQ(ui.boxes[2].checkCaptions, QStringList({QStringLiteral("Nezobrazovat")}));
    EXPECT_EQ(ui.boxes[3].caption, QStringLiteral("Informace"));
    EXPECT_EQ(ui.boxes[3].style & 0xF0u, unsigned(platform::MbIconAsterisk));
    // The timed box joins its text and its second line with a newline.
    EXPECT_EQ(ui.boxes[3].text, QStringLiteral("Uloženo\nsoubor"));
}

TEST(OperatorServicesTest, TimedErrorBoxWithTerminateEndsTheProgram)
{
    TScriptedUi ui;
    // With terminate set, the box is still recorded before the program ends. Under the scripted UI
    // the end arrives as a TProgramEnded exception, so the box's closing words can be checked
    // after the throw.
    EXPECT_THROW(ErrorBoxTimed(QStringLiteral("Konec"), QString(), true), TProgramEnded);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.endsWith(QStringLiteral("Končím program. ")));
}

TEST(OperatorServicesTest, TodaysWordsFollowTheDateTexts)
{
    QDate today;
    do { // again when midnight passed meanwhile
        today = QDate::currentDate();
        RefreshTodayStrings();
    } while (QDate::currentDate() != today);
    EXPECT_EQ(TodayDay(), today.day());
    EXPECT_EQ(TodayMonth(), today.month());
    // TodayYear2 is the year modulo 100. A year ending in 07 gives 7, the same value toInt yields
    // from TodayText's last two characters "07".
    EXPECT_EQ(TodayYear2(), today.year() % 100);
    EXPECT_EQ(TodayText().right(2).toInt(), TodayYear2());
}

TEST(OperatorServicesTest, EmptyOrMissingFiles)
{
    TTempDir dir;
    // A zero-byte file and a one-byte file; the rows also ask for them in another letter case and
    // for a missing file and a missing folder.
    dir.Write(QStringLiteral("Prazdny.txt"), "");
    dir.Write(QStringLiteral("Plny.txt"), "x");
    struct Row {
        const char* name;
        bool emptyOrMissing;
    } rows[] = {
        {"Prazdny.txt", true},
        {"PRAZDNY.TXT", true}, // found whatever its case
        {"plny.txt", false},
        {"chybi.txt", true},
        {"chybi/soubor.txt", true},
    };
    for (quint8 code : {quint8(8), quint8(33)}) { // Windows 2000 measures by opening, later ones by size
        TVersionGuard version(code);
        for (const Row& r : rows) {
            const QString path = dir.File(QString::fromUtf8(r.name));
            // Three entry points must agree on every row. The last one also assigns the given
            // TTextFile, whose name must be the path even when nothing was found.
            EXPECT_EQ(FileEmptyOrMissingChecked(path), r.emptyOrMissing) << r.name << " code " << int(code);
            EXPECT_EQ(FileIsEmptyByReset(path), r.emptyOrMissing) << r.name;
            TTextFile file;
            EXPECT_EQ(FileEmptyOrMissing(path, file), r.emptyOrMissing) << r.name;
            EXPECT_EQ(file.Name(), path);
        }
    }
    // a folder is no file: it counts as missing
    EXPECT_TRUE(FileEmptyOrMissingChecked(dir.Path()));
}

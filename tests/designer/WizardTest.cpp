// The new-template wizard: the lines of its four layouts, the move between
// its lists and its refusal to design nothing.
#include "designer/EditorEnvironment.h"
#include "designer/NovaSestava.h"
#include "support/ScriptedUi.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace designer;

namespace {

// Widths 10, 20 and 200 with s = 10, h = 20 and W = 726: columns 90, 160
// and the whole width (1420 cut to 726), which starts a second row.
QList<TWizardField> ThreeFields()
{
    // The widths 10, 20 and 200 come back as the column widths 90, 160 and 726 in ColumnBody, and
    // the last member (0, 1, 2) reappears as the third-from-last number of each field's caption
    // and value lines.
    return {{0, QStringLiteral("A"), QStringLiteral("Popis A"), 10, 0},
            {1, QStringLiteral("B"), QStringLiteral("Popis B"), 20, 1},
            {2, QStringLiteral("C"), QStringLiteral("Popis C"), 200, 2}};
}

// Only RowStyle and Detail vary between calls; the field list, environment and paper width 726
// stay fixed, so the four expected layouts differ only by those two options.
report::TPredloha Generated(bool rows, bool detail, int printableHeight = 1000)
{
    TEditorEnvironment env; // Arial 10, height 20, colour 0, style 0, script 1, raster 8 x 8
    TWizardOptions options;
    options.RowStyle = rows;
    options.Detail = detail;
    report::TPredloha lines;
    GenerateTemplate(lines, ThreeFields(), options, env, printableHeight, 726);
    return lines;
}

// The leading letter of a line names its section: Z lines carry the title and date here, and the
// detail layout moves its captions into Z lines too.
const QStringList TitleAndDate = {
    "Z,1,0,0,40,726,40,Arial,24,0,1,2,0,1,\"Nadpis sestavy\"",
    "Z,5,0,654,0,72,20,Arial,10,0,2,0,0,1",
    "Z,1,0,598,0,56,20,Arial,10,0,2,0,0,1,\"Datum:\"",
};
const QStringList PageNumber = {
    "P,1,0,582,8,96,20,Arial,10,0,2,1,0,1,\"Stránka číslo:\"",
    "P,5,3,678,8,32,20,Arial,10,0,2,1,0,1",
};

// Caption lines take the given section letter and value lines take T. The third field's full-width
// caption and value wrap to top 20, and the two 3-high rules sit at top 40 in T and top 48 in the
// caption section.
QStringList ColumnBody(const QString& captions)
{
    return {captions + ",3,0,0,0,90,20,Arial,10,0,0,0,0,1",    "T,2,0,0,0,90,20,Arial,10,0,0,0,0,1",
            captions + ",3,1,90,0,160,20,Arial,10,0,0,1,0,1",  "T,2,1,90,0,160,20,Arial,10,0,0,1,0,1",
            captions + ",3,2,0,20,726,20,Arial,10,0,0,2,0,1",  "T,2,2,0,20,726,20,Arial,10,0,0,2,0,1",
            "T,7,0,0,40,726,3,,1,0,0,8,15,0",                  captions + ",7,0,0,48,726,3,,1,0,0,8,15,0"};
}

// In row style each field takes its own 20-high row: the caption sits at x 0 (width 84) and the
// value at x 92. The last value stretches to 634, which is 726 - 92, and the rule at 68 lies 8
// below the last row's bottom of 60.
const QStringList RowBody = {
    "T,3,0,0,0,84,20,Arial,10,0,0,1,0,1",  "T,2,0,92,0,90,20,Arial,10,0,0,0,0,1",
    "T,3,1,0,20,84,20,Arial,10,0,0,1,0,1", "T,2,1,92,20,160,20,Arial,10,0,0,1,0,1",
    "T,3,2,0,40,84,20,Arial,10,0,0,1,0,1", "T,2,2,92,40,634,20,Arial,10,0,0,2,0,1",
    "T,7,0,0,68,726,3,,1,0,0,8,15,0",
};

QStringList Head(const QStringList& sections)
{
    return QStringList{"I,5,0", "I,6,0,8,8"} + sections;
}

} // namespace

TEST(WizardTest, TheFourLayoutsWriteTheseLines)
{
    EXPECT_EQ(Generated(false, false),
              Head({"I,3,0,1,96", "I,3,1,1,56", "I,3,2,1,48", "I,3,3,0,16", "I,3,4,1,32"}) + TitleAndDate
                  + ColumnBody("H") + PageNumber);
    EXPECT_EQ(Generated(true, false),
              Head({"I,3,0,1,96", "I,3,1,1,16", "I,3,2,1,76", "I,3,3,0,16", "I,3,4,1,32"}) + TitleAndDate
                  + QStringList{"H,7,0,0,5,726,3,,1,0,0,8,15,0"} + RowBody + PageNumber);
    // A detail drops the title, date and page number, and section 1's flag (third number) turns to
    // 0.
    EXPECT_EQ(Generated(false, true),
              Head({"I,3,0,1,56", "I,3,1,0,16", "I,3,2,1,48", "I,3,3,0,16", "I,3,4,0,16"}) + ColumnBody("Z"))
        << "a detail: no title, date or page number; captions in the report start";
    EXPECT_EQ(Generated(true, true),
              Head({"I,3,0,1,16", "I,3,1,0,16", "I,3,2,1,76", "I,3,3,0,16", "I,3,4,0,16"})
                  + QStringList{"Z,7,0,0,5,726,3,,1,0,0,8,15,0"} + RowBody);
}

TEST(WizardTest, RowsStopWhereTheNextWouldEndBelowThePage)
{
    QList<TWizardField> many;
    for (int i = 0; i < 60; ++i)
        many << TWizardField{i, QStringLiteral("F%1").arg(i), QString(), 10, 0};
    TEditorEnvironment env;
    TWizardOptions options;
    options.RowStyle = true;
    options.Captions = false;
    report::TPredloha lines;
    GenerateTemplate(lines, many, options, env, 1000, 726);
    int values = 0, lastTop = -1;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("T,2,"))) {
            ++values;
            // Comma field 4 holds an element's top and field 5 its width, as in the T,2,0,92,0,90
            // line of RowBody.
            lastTop = line.section(QLatin1Char(','), 4, 4).toInt();
        }
    EXPECT_EQ(lastTop, 820) << "its bottom 840 plus one more row would pass 856";
    // The rows start at top 0 and step by 20, so a last top of 820 gives 820 / 20 + 1 = 42 values.
    EXPECT_EQ(values, 42);
    EXPECT_TRUE(lines.contains(QStringLiteral("I,3,2,1,856")));

    // a paper too narrow for the caption column still gives values a width
    report::TPredloha narrow;
    // At width 50 not even the 84-wide caption column fits.
    GenerateTemplate(narrow, ThreeFields(), options, env, 1000, 50);
    for (const QString& line : narrow)
        if (line.startsWith(QStringLiteral("T,2,"))) {
            EXPECT_GE(line.section(QLatin1Char(','), 5, 5).toInt(), 3) << line.toStdString();
        }
}

TEST(WizardTest, ByNameOnlyWhereTheNameReadsBackAndCaptionsAreQuoted)
{
    QList<TWizardField> fields{{0, QStringLiteral("Jmeno"), QStringLiteral("Jméno, \"rodné\""), 10, 0},
                               {1, QStringLiteral("1rok"), QStringLiteral("Rok"), 10, 0}};
    TEditorEnvironment env;
    TWizardOptions options;
    options.ByName = true;
    options.CaptionsAsText = true;
    report::TPredloha lines;
    GenerateTemplate(lines, fields, options, env, 1000, 726);
    // In ByName mode the name Jmeno takes the place of the index 0.
    EXPECT_TRUE(lines.contains(QStringLiteral("T,2,Jmeno,0,0,90,20,Arial,10,0,0,0,0,1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("T,2,1,90,0,90,20,Arial,10,0,0,0,0,1")))
        << "a name that reads back as a number goes by number";
    // The caption is quoted, and each embedded quote is doubled.
    EXPECT_TRUE(lines.contains(QStringLiteral("H,1,0,0,0,90,20,Arial,10,0,0,0,0,1,\"Jméno, \"\"rodné\"\"\"")));
}

TEST(WizardTest, NamesMoveFromTheLastSelectedAndNothingChosenKeepsTheDialog)
{
    QStringList from{"A", "B", "C", "D"}, to;
    // Selected names are taken from the last one first, so to receives C, B, A. The result is 0
    // while a name remains in from and -1 once from is empty.
    EXPECT_EQ(MoveNames(from, to, {0, 1, 2}), 0);
    EXPECT_EQ(to, (QStringList{"C", "B", "A"}));
    EXPECT_EQ(from, QStringList{"D"});
    EXPECT_EQ(MoveNames(from, to, {0}), -1) << "nothing left to select";

    // ui.boxes is read below for the text of each message box the dialog raises.
    testing_support::TScriptedUi ui;
    TDlgNovaSestava wizard;
    wizard.SrcList->addItems({"A", "B"});
    wizard.show();
    // With nothing chosen, OK leaves the dialog open and raises exactly one box.
    wizard.OKBtn->click();
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.back().text, QStringLiteral("Nebyly vybrány žádné položky. Návrh nemůže být proveden!"));
    wizard.IncAllBtn->click();
    EXPECT_EQ(wizard.ChosenNames(), (QStringList{"A", "B"}));
    // Once IncAllBtn has emptied the source list, Include has nothing to move and is disabled,
    // while Exclude is enabled.
    EXPECT_FALSE(wizard.IncludeBtn->isEnabled());
    EXPECT_TRUE(wizard.ExcludeBtn->isEnabled());
    wizard.OKBtn->click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

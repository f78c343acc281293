// The palette's logic: tags, cursors, source texts, the lines of new
// elements, function removal and references by name.
#include "designer/DesignDocument.h"
#include "designer/DesignSurface.h"
#include "designer/DesignerFixture.h"
#include "designer/EditorEnvironment.h"
#include "designer/Palette.h"

#include <gtest/gtest.h>

using namespace designer;

namespace {

// Fields of display widths 10, 0 and 10000; the second aligns right with
// a high bit set the line must not carry.
struct TWidthReport : report::TSestava
{
    // Field widths 10, 0 and 10000 test the normal width, the lower limit of 3 and the upper limit
    // of half the printable width.
    int GetFieldWidth(int i) const override { return i == 0 ? 10 : i == 1 ? 0 : 10000; }
    // Field 0 reports alignment 0x81, and its new line (the section U row) carries 1 in that
    // place, without the high bit.
    int GetFieldAlignment(int i) const override { return i == 0 ? 0x81 : 0; }
};

void AddFunction(report::TTemplateModel& model, const QString& name, int type = report::fvNumber)
{
    // The constructor is given the next number in the list, and the description "popis " plus the
    // name shows up in the source text "Funkce Celkem - popis Celkem".
    auto function = std::make_unique<report::TRadekFunkce>(model.Funkce().Count() + 1);
    report::TFunctionDefinition d = function->GetDefinition();
    d.Name = name;
    d.Description = QStringLiteral("popis ") + name;
    d.ValueType = type;
    function->SetDefinition(d);
    model.Funkce().Add(std::move(function));
}

TEST(PaletteTest, TagsGiveKindSourceAndCursor)
{
    const struct {
        int tag, kind, source, cursor;
    } rows[] = {
        {0, 0, 0, 0},          {1, 1, 0, 13},         {2, 7, 0, 14},         {5, 10, 0, 17},
        {8, 13, 0, 20},        {9, 0, 0, 0},          {2000, 2, 0, 2},       {2002, 2, 2, 2},
        {4001, 3, 1, 3},       {6000, 4, 0, 4},       {8000, 5, 0, 6},       {8004, 5, 4, 10},
        {8005, 5, 5, 11},      {8006, 5, 6, 12},      {8009, 5, 9, 11},      {10000, 6, 0, 5},
        {12000, 15, 0, 21},    {14000, 0, 0, 0},      {-3, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        int kind = 0, source = 0; // an unknown tag leaves them
        PaletteTagToKind(row.tag, kind, source);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(source, row.source);
        EXPECT_EQ(PaletteCursor(row.tag), row.cursor);
    }
}

TEST(PaletteTest, SourceTextsNameTheSourceAndNeverLookPastAList)
{
    // The captions go on the report of TDesignReport, and the rows choose between them and the
    // field names with the captions flag.
    designer_test::TDesignReport r;
    r.Report.FieldCaptions = {QStringLiteral("Jméno"), QStringLiteral("Částka"), QStringLiteral("Datum")};
    report::TTemplateModel design;
    AddFunction(design, QStringLiteral("Celkem"));
    const struct {
        int kind, source;
        bool captions;
        const char* text;
    } rows[] = {
        {1, 0, false, "Grafický text"},
        {2, 1, false, "Položka Castka"},
        {2, 1, true, "Položka Částka"},
        {3, 0, false, "Popis položky Jmeno"},
        {2, 3, false, "Položka 3"},
        {3, -1, false, "Popis položky -1"},
        {4, 1, false, "Parametr 2: 12,5"},
        {4, 2, false, "Parametr 2"},
        {5, 0, false, "Datum tisku"},
        {5, 4, false, "Celkový počet stran"},
        {5, 5, false, "Číslo řádku ve skupině 1"},
        {5, 6, false, "Číslo skupiny 1"},
        {5, 8, false, "Číslo skupiny 2"},
        {6, 0, false, "Funkce Celkem - popis Celkem"},
        {6, 1, false, "Funkce 1"},
        {6, -1, false, "Funkce -1"},
        {9, 0, false, "Zaoblený rámeček"},
        {15, 0, false, "Detail 1: Položky"},
        {15, 1, false, "Detail 2"},
        {14, 0, false, "Neznamy"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ElementSourceText(&r.Report, design, row.kind, row.source, row.captions), QString::fromUtf8(row.text));
    }
}

TEST(PaletteTest, NewElementLinesTakeTheEnvironmentAndTheKindsDifferences)
{
    TWidthReport r;
    r.SetFieldNames({QStringLiteral("Jmeno"), QStringLiteral("Castka"), QStringLiteral("Datum")});
    report::TTemplateModel design;
    AddFunction(design, QStringLiteral("Celkem"));
    // A text function makes the new line carry 0 where a number function carries 1, as the kind 6
    // rows show.
    AddFunction(design, QStringLiteral("Text"), report::fvText);
    // "2 x" is a name that reads as a number, so a new element cannot follow it by name.
    AddFunction(design, QStringLiteral("2 x"));
    TEditorEnvironment env;
    const struct {
        int section, kind, source;
        bool byName;
        const char* line;
    } rows[] = {
        {2, 1, 0, false, "T,1,0,10,5,200,20,Arial,10,0,0,0,0,1"},
        {0, 7, 0, false, "Z,7,0,10,5,200,20,Arial,1,0,0,0,15,0"},
        {4, 10, 0, false, "P,10,0,10,5,200,20,Arial,1,0,0,0,15,0"},
        {3, 11, 0, false, "K,11,0,10,5,200,20,Arial,10,0,0,0,0,1"},
        {1, 12, 0, false, "H,12,0,10,5,200,20,Arial,10,0,0,0,0,1"},
        {1, 5, 0, false, "H,5,0,10,5,100,20,Arial,10,0,0,1,0,1"},
        {1, 5, 3, false, "H,5,3,10,5,60,20,Arial,10,0,0,1,0,1"},
        {5, 5, 7, false, "S,5,7,10,5,60,20,Arial,10,0,0,1,0,1"},
        {6, 2, 0, false, "U,2,0,10,5,75,20,Arial,10,0,0,1,0,1"},   // 10 characters of 10 points
        {2, 3, 1, false, "T,3,1,10,5,3,20,Arial,10,0,0,0,0,1"},    // no width: at least 3
        {2, 2, 2, false, "T,2,2,10,5,350,20,Arial,10,0,0,0,0,1"},  // at most half the printable width
        {2, 2, 7, false, "T,2,7,10,5,3,20,Arial,10,0,0,0,0,1"},    // no such field
        {2, 2, 1, true, "T,2,Castka,10,5,3,20,Arial,10,0,0,0,0,1"},
        {2, 6, 0, false, "T,6,0,10,5,200,20,Arial,10,0,0,1,0,1"},
        {2, 6, 1, true, "T,6,Text,10,5,200,20,Arial,10,0,0,0,0,1"},
        {2, 6, 2, true, "T,6,2,10,5,200,20,Arial,10,0,0,1,0,1"},   // a name that reads as a number
        {2, 15, 0, false, "T,15,0,0,5,700,20,Arial,10,0,0,0,0,1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        // SledPodle makes the line name the source, such as Castka, in place of its index, as long
        // as the name can be followed.
        env.SledPodle = row.byName;
        TNewElement e;
        e.SectionIndex = row.section;
        e.Kind = row.kind;
        e.Source = row.source;
        e.X = 10;
        e.Y = 5;
        // The printable width of 700 sets the cap of 350 on field 2's 10000-character width.
        e.PrintableWidth = 700;
        EXPECT_EQ(NewElementLine(e, env, &r, design), QString::fromLatin1(row.line));
    }
}

// Three functions, an element of each, a condition and a group on the third.
report::TPredloha ThreeFunctionLines(const QString& secondName)
{
    // In "@n" the functions are numbered from 1, so "@3" is Treti; the group, the third function's
    // expression and the second element's condition all point at other functions this way.
    return {
        QStringLiteral("I,0,\"Funkce\""),
        QStringLiteral("I,4,0,\"@3\",1,30,1,20,1"),
        QStringLiteral("F,0,\"Prvni\",\"\",0,\"0\",0,\"1\",2,15,2,2"),
        QStringLiteral("F,1,\"%1\",\"\",0,\"0\",0,\"2\",2,15,2,2").arg(secondName),
        QStringLiteral("F,2,\"Treti\",\"\",0,\"0\",0,\"@2+1\",2,15,2,2"),
        QStringLiteral("T,6,0,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,6,1,0,20,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"@3>0\",0,\"\""),
        QStringLiteral("T,6,2,0,40,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,2,1,0,60,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
    };
}

TEST(PaletteTest, DeletingTheFirstFunctionMovesTheOthersDown)
{
    designer_test::TDesignReport r;
    TDesignDocument doc;
    doc.SetReport(&r.Report);
    doc.LoadDesign(ThreeFunctionLines(QStringLiteral("Druha")));
    ReferByName(doc); // the first element follows "Prvni" by name
    // Deleting function 0 shifts every "@n" above it down by one, as in "@3" to "@2" and "@2+1" to
    // "@1+1", and moves the sources of the later function elements down in the same way.
    DeleteDesignFunction(doc, 0);
    report::TOddilSestavy* body = doc.Section(report::snBody);
    ASSERT_EQ(doc.Model().Funkce().Count(), 2);
    EXPECT_EQ(body->GetElement(0)->Source, -1) << "the removed function's element prints nothing";
    EXPECT_EQ(body->GetElement(1)->Source, 0);
    EXPECT_EQ(body->GetElement(2)->Source, 1);
    EXPECT_EQ(body->GetElement(1)->Condition, QStringLiteral("@2>0"));
    EXPECT_EQ(doc.Model().Funkce().GetFunkce(1)->Expression(), QStringLiteral("@1+1"));
    EXPECT_EQ(doc.Model().Skupiny().GetSkupina(0)->Expression, QStringLiteral("@2"));
    DeleteDesignFunction(doc, 5); // outside the list: nothing
    EXPECT_EQ(doc.Model().Funkce().Count(), 2);
}

TEST(PaletteTest, ReferencesByNameOnlyForDistinctFollowableNames)
{
    const struct {
        const char* second;
        bool distinct;
        bool functionsByName;
    } rows[] = {
        {"Druha", true, true},
        {"PRVNI", false, false}, // names are compared without case
        {"2 x", true, false},    // a name that reads as a number cannot be followed
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        designer_test::TDesignReport r;
        TDesignDocument doc;
        doc.SetReport(&r.Report);
        doc.LoadDesign(ThreeFunctionLines(QString::fromLatin1(row.second)));
        // ReferByName returns whether all function names differ when compared without case; with
        // "2 x" the names do differ, yet the first element still has no name to follow.
        EXPECT_EQ(ReferByName(doc), row.distinct);
        report::TOddilSestavy* body = doc.Section(report::snBody);
        EXPECT_EQ(body->GetElement(0)->GetSourceName(), row.functionsByName ? QStringLiteral("Prvni") : QString());
        // Referring by name leaves the index source as it was.
        EXPECT_EQ(body->GetElement(0)->Source, 0);
        EXPECT_EQ(body->GetElement(3)->GetSourceName(), QStringLiteral("Castka")) << "fields follow by name";
    }
}

} // namespace

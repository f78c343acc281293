// The design document: template lines read and written, lines that cannot
// be read, values bounded where they are read.
#include "designer/DesignDocument.h"
#include "designer/DesignerFixture.h"
#include "designer/EditorEnvironment.h"
#include "support/SourceDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace designer;
using designer_test::TDesignReport;

namespace {

// Writes the document's current design into a fresh list of template lines. The document is
// neither cleared nor reloaded.
report::TPredloha Written(TDesignDocument& doc)
{
    report::TPredloha lines;
    doc.WriteDesign(lines);
    return lines;
}

// Joins the lines with newlines so that a failing comparison prints the whole template readably.
std::string Text(const report::TPredloha& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// Encodes the lines as template file bytes and fails the test if encoding fails, so the
// comparisons also cover the file form and not only the line lists.
QByteArray Bytes(const report::TPredloha& lines)
{
    QByteArray bytes;
    EXPECT_TRUE(report::TemplateToBytes(lines, bytes));
    return bytes;
}

// Builds a text element line: the tag first, the colour in the tenth field and the text, quoted by
// QuotedTemplateField, in the fifteenth. All other fields are fixed.
QString TextLine(const QString& tag, const QString& text, int colour = 0)
{
    return QStringLiteral("%1,1,0,0,0,100,20,Arial,10,%2,0,0,0,238,%3,0,0,0,\"\",0,\"\"")
        .arg(tag)
        .arg(colour)
        .arg(report::QuotedTemplateField(text));
}

// Builds a field element line whose third field names the source, either by number or by name,
// with an empty text.
QString FieldLine(const QString& source)
{
    return QStringLiteral("T,2,%1,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"").arg(source);
}

TEST(DesignDocumentTest, EveryLineKindWritesTheGoldenBytesAndReadsBackTheSame)
{
    TDesignReport r;
    TDesignDocument doc;
    doc.SetReport(&r.Report);
    // EveryKindLines holds one line of each kind, and all of them must read without any being
    // skipped.
    doc.LoadDesign(designer_test::EveryKindLines());
    EXPECT_TRUE(doc.SkippedLines().isEmpty());

    report::TPredloha expected = designer_test::EveryKindLines();
    // groups are numbered by position; the detail's own lines follow
    expected.replace(8, QStringLiteral("I,4,0,\"#Jmeno\",1,30,1,20,1"));
    // The output differs from the input only where the writer renumbers: entries 19 and 20 get the
    // tags S0 and U0, the position-based number of their group.
    expected[19].replace(0, 2, QStringLiteral("S0"));
    expected[20].replace(0, 2, QStringLiteral("U0"));
    for (const QString& line : designer_test::DetailLines())
        expected << QStringLiteral("D0,") + line;
    const report::TPredloha first = Written(doc);
    EXPECT_EQ(Bytes(first), Bytes(expected));

    // Loading the written lines into a second document and writing again must give the same bytes,
    // so the design is stable after one round.
    TDesignDocument again;
    again.SetReport(&r.Report);
    again.LoadDesign(first);
    EXPECT_TRUE(again.SkippedLines().isEmpty()) << "its own D lines are no unread lines";
    EXPECT_EQ(Bytes(Written(again)), Bytes(expected));

    // what the document holds, read as written
    EXPECT_EQ(doc.Description, QStringLiteral("Parte \"Novák\", Brno"));
    EXPECT_EQ(doc.Unit(), 1);
    EXPECT_TRUE(doc.Paper().OrientationByUser);
    EXPECT_EQ(doc.Paper().Twelfth, 7) << "the twelfth paper value is kept";
    EXPECT_EQ(doc.Model().TemplateBackground.PictureName, QStringLiteral("pozadi, nove.bmp"));
    // A raster step of 8 under unit 1 is held as 8 / 2.54, the factor RasterStepInInch applies for
    // that unit.
    EXPECT_DOUBLE_EQ(doc.Raster.StepXInch, 8 / 2.54);
    EXPECT_FALSE(doc.Raster.Snap);
    ASSERT_EQ(doc.Model().Skupiny().Count(), 1);
    EXPECT_EQ(doc.Model().Skupiny().GetSkupina(0)->StartSection->GetCount(), 1);
    // The field named Jmeno is resolved to source number 0 of the fixture's report.
    EXPECT_EQ(doc.Section(report::snBody)->GetElement(0)->Source, 0) << "Jmeno by name";
}

TEST(DesignDocumentTest, TheReportIsNotTouchedByLoadingAndWriting)
{
    TDesignReport r;
    // The report has its own template and function list. The design is loaded, written and cleared
    // beside them, and none of this may change the report.
    const report::TPredloha before = {TextLine(QStringLiteral("T"), QStringLiteral("v sestavě"))};
    r.Report.SetPredloha(before);
    TDesignDocument doc;
    doc.SetReport(&r.Report);
    doc.LoadDesign(designer_test::EveryKindLines());
    Written(doc);
    doc.ClearDesign();
    EXPECT_EQ(r.Report.Predloha(), before);
    EXPECT_EQ(r.Report.Funkce().Count(), 0) << "the functions are the design's own";
    EXPECT_EQ(r.Report.Popis, QStringLiteral("Tisková úloha NERIX"));
}

TEST(DesignDocumentTest, KeepDescriptionAndTheDescriptionsLength)
{
    TDesignReport r;
    r.Report.Popis = QStringLiteral("Sestava");
    const QString longText(70, QLatin1Char('x'));
    // Without KeepDescription, the I,0 line's text is cut to 64 characters. With it, the report's
    // own description wins over the line.
    for (const bool keep : {false, true}) {
        TDesignDocument doc;
        doc.SetReport(&r.Report);
        doc.KeepDescription = keep;
        doc.LoadDesign({QStringLiteral("I,0,\"%1\"").arg(longText)});
        EXPECT_EQ(doc.Description, keep ? QStringLiteral("Sestava") : longText.left(64)) << keep;
    }
}

// Lines that do not read, or read with values out of bounds.
TEST(DesignDocumentTest, BadLinesAreSkippedOrBoundedAndWhatIsWrittenReadsBack)
{
    // Each case gives the lines to load, the 1-based numbers of the lines expected to be skipped,
    // and checks run on the loaded document.
    const struct {
        const char* name;
        report::TPredloha lines;
        QList<int> skipped;
        std::function<void(TDesignDocument&)> check;
    } cases[] = {
        {"font colour 17",
         {TextLine(QStringLiteral("T"), QStringLiteral("první")),
          TextLine(QStringLiteral("T"), QStringLiteral("barva"), 17),
          TextLine(QStringLiteral("T"), QStringLiteral("třetí"))},
         {2},
         [](TDesignDocument& d) {
             // The second line is skipped for its colour of 17; the first and third remain as
             // elements 0 and 1.
             ASSERT_EQ(d.Section(report::snBody)->GetCount(), 2);
             EXPECT_EQ(d.Section(report::snBody)->GetElement(1)->Text, QStringLiteral("třetí"));
         }},
        {"section height 2000000000",
         {QStringLiteral("I,3,2,1,2000000000,0"), QStringLiteral("I,4,0,\"1\",1,2000000000,1,-5,0")},
         {},
         [](TDesignDocument& d) {
             // Both heights of 2000000000 are cut to MaxDesignLength, and the group end's height
             // of -5 is raised to 0.
             EXPECT_EQ(d.Section(report::snBody)->Height, MaxDesignLength);
             EXPECT_EQ(d.Section(report::snFirstGroup)->Height, MaxDesignLength);
             EXPECT_EQ(d.Section(report::snFirstGroup + 1)->Height, 0);
         }},
        {"margins 500/500",
         {QStringLiteral("I,2,0,826,1169,500,500,600,600,1,0")},
         {},
         [](TDesignDocument& d) {
             // Margins of 500 on each side of 826 leave no room. The left margin stays and the
             // right one shrinks to 325 so that one unit remains, and the height of 1169 is
             // bounded the same way.
             EXPECT_EQ(d.PrintableWidth(), 1);
             EXPECT_EQ(d.Paper().Width - d.Paper().LeftMargin - d.Paper().RightMargin, 1);
             EXPECT_EQ(d.Paper().LeftMargin, 500);
             EXPECT_EQ(d.Paper().Height - d.Paper().TopMargin - d.Paper().BottomMargin, 1);
         }},
        {"raster 0",
         {QStringLiteral("I,6,0,0,-3,0,1,1,1")},
         {},
         [](TDesignDocument& d) {
             // Steps of 0 and -3 both fall back to 8, and under unit 0 the inch step equals the
             // step.
             EXPECT_EQ(d.Raster.StepX, 8);
             EXPECT_EQ(d.Raster.StepY, 8);
             EXPECT_DOUBLE_EQ(d.Raster.StepXInch, 8);
         }},
        {"unit 7", {QStringLiteral("I,5,7")}, {}, [](TDesignDocument& d) { EXPECT_EQ(d.Unit(), 0); }},
        {"description of 70 characters",
         {QStringLiteral("I,0,\"%1\"").arg(QString(70, QLatin1Char('a')))},
         {},
         [](TDesignDocument& d) { EXPECT_EQ(d.Description.size(), 64); }},
        {"description with a quote and a comma",
         {QStringLiteral("I,0,\"Řekl \"\"ano\"\", pak odešel\"")},
         {},
         [](TDesignDocument& d) { EXPECT_EQ(d.Description, QStringLiteral("Řekl \"ano\", pak odešel")); }},
        {"columns 0",
         {QStringLiteral("I,2,0,826,1169,50,50,70,70,0,-20")},
         {},
         [](TDesignDocument& d) {
             // Zero columns become one and a negative gap becomes zero.
             EXPECT_EQ(d.Paper().Columns, 1);
             EXPECT_EQ(d.Paper().ColumnGap, 0);
         }},
        {"paper 0",
         {QStringLiteral("I,2,0,0,0,50,50,70,70,1,0")},
         {},
         [](TDesignDocument& d) {
             EXPECT_EQ(d.Paper().Width, 826) << "the present paper stays";
             EXPECT_EQ(d.Paper().Height, 1169);
         }},
        {"field 99 of 3",
         {FieldLine(QStringLiteral("99"))},
         {},
         [](TDesignDocument& d) { EXPECT_EQ(d.Section(report::snBody)->GetElement(0)->Source, 0); }},
        {"groups 5 and 7 with their lines",
         {QStringLiteral("I,4,5,\"Jmeno\",1,20,1,20,0"), QStringLiteral("I,4,7,\"Datum\",1,30,1,30,1"),
          TextLine(QStringLiteral("S5"), QStringLiteral("s5")), TextLine(QStringLiteral("U5"), QStringLiteral("u5")),
          TextLine(QStringLiteral("S7"), QStringLiteral("s7")), TextLine(QStringLiteral("U7"), QStringLiteral("u7")),
          TextLine(QStringLiteral("S6"), QStringLiteral("no such group"))},
         {7},
         [](TDesignDocument& d) {
             // Groups 5 and 7 are renumbered 0 and 1 in the order read. The S6 line, the seventh,
             // names no group and is the only one skipped, and the written lines carry the new
             // numbers.
             const report::TListSkupin& groups = d.Model().Skupiny();
             ASSERT_EQ(groups.Count(), 2);
             EXPECT_EQ(groups.GetSkupina(1)->EndSection->GetElement(0)->Text, QStringLiteral("u7"));
             const report::TPredloha lines = Written(d);
             EXPECT_TRUE(lines.contains(QStringLiteral("I,4,1,\"#Datum\",1,30,1,30,1")));
             EXPECT_TRUE(lines.contains(TextLine(QStringLiteral("U1"), QStringLiteral("u7"))));
         }},
        {"a field followed by 1Cislo",
         {FieldLine(QStringLiteral("1Cislo"))},
         {},
         [](TDesignDocument& d) {
             // A name starting with a digit cannot be followed by name, so the source falls back
             // to number 0 and no name is kept.
             const report::TSiReportElement* e = d.Section(report::snBody)->GetElement(0);
             EXPECT_EQ(e->Source, 0);
             EXPECT_TRUE(e->SourceName.isEmpty());
         }},
        {"background of no size",
         {QStringLiteral("I,7,1,0,1,5,5,0,-4,obr.bmp")},
         {},
         [](TDesignDocument& d) {
             // A width of 0 and a height of -4 give way to the whole paper, 826 by 1169, at the
             // given position 5, 5.
             EXPECT_EQ(d.Model().TemplateBackground.Rect, QRect(5, 5, 826, 1169));
         }},
        {"lines of no kind, short lines and detail lines",
         {QStringLiteral("X,1,2"), QStringLiteral("T"), QString(), QStringLiteral("D0,T,1,0")},
         {1},
         [](TDesignDocument&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDesignReport r;
        TDesignDocument doc;
        doc.SetReport(&r.Report);
        doc.LoadDesign(c.lines);
        // In the last case only the X line is listed. The short, empty and D0 lines are passed
        // over without being counted as skipped.
        EXPECT_EQ(doc.SkippedLines(), c.skipped);
        c.check(doc);

        // Values bounded on reading are written in their bounded form, so a second load skips
        // nothing and writes the same text.
        const report::TPredloha first = Written(doc);
        TDesignDocument again;
        again.SetReport(&r.Report);
        again.LoadDesign(first);
        EXPECT_TRUE(again.SkippedLines().isEmpty());
        EXPECT_EQ(Text(Written(again)), Text(first));
    }
}

// A template file that once ended the program when it was read.
TEST(DesignDocumentTest, ATemplateThatBrokeTheReaderOpensBounded)
{
    // The file's fifth line cannot be read. Everything else is bounded: a printable width of at
    // least 1, a body of MaxDesignLength and one element pushed to MaxDesignLength.
    report::TPredloha lines;
    ASSERT_TRUE(report::LoadTemplateFile(testing_support::SourceDir() + QStringLiteral("tests/designer/data/unreadable.pts"),
                                         lines));
    TDesignDocument doc;
    doc.LoadDesign(lines);
    EXPECT_EQ(doc.SkippedLines(), QList<int>{5});
    EXPECT_EQ(doc.Description, QStringLiteral("Rozbitá předloha"));
    EXPECT_GE(doc.PrintableWidth(), 1);
    EXPECT_EQ(doc.Section(report::snBody)->Height, MaxDesignLength);
    EXPECT_EQ(doc.Raster.StepX, 8);
    ASSERT_EQ(doc.Section(report::snBody)->GetCount(), 1);
    EXPECT_EQ(doc.Section(report::snBody)->GetElement(0)->Left, MaxDesignLength);
}

TEST(DesignDocumentTest, ADetailsDesignUsesItsMastersPaperAndHasNoPageHeadOrFoot)
{
    TDesignReport r;
    // The master's paper line gives 1000 by 700 and orientation 1. The detail's own paper line
    // contributes only its columns and gap.
    r.Report.SetPredloha({QStringLiteral("I,2,1,1000,700,10,10,10,10,1,0")});
    TDesignDocument doc;
    doc.SetReport(&r.Detail);
    ASSERT_TRUE(doc.IsDetail());
    // The H line belongs to the page head, which a detail lacks. It is dropped without being
    // listed as skipped.
    doc.LoadDesign({QStringLiteral("I,2,0,826,1169,50,50,70,70,3,12"),
                    TextLine(QStringLiteral("H"), QStringLiteral("hlava")),
                    TextLine(QStringLiteral("T"), QStringLiteral("tělo"))});
    EXPECT_EQ(doc.Paper().Width, 1000);
    EXPECT_EQ(doc.Paper().Orientation, 1);
    EXPECT_EQ(doc.Paper().Columns, 3) << "columns and gap are the detail's";
    EXPECT_EQ(doc.Paper().ColumnGap, 12);
    EXPECT_EQ(doc.Section(report::snPageHead)->GetCount(), 0);
    EXPECT_FALSE(doc.SectionShown(report::snPageHead));
    EXPECT_TRUE(doc.SkippedLines().isEmpty());
    EXPECT_EQ(doc.Section(report::snBody)->GetCount(), 1);
}

TEST(DesignDocumentTest, RasterDefaultsComeFromTheEnvironmentAndTheCharacterRasterFromThePitch)
{
    // The environment is global, so a copy is kept and put back at the end. Only non-fatal EXPECT
    // checks come between, so a failed check does not skip the restore.
    TEditorEnvironment& env = EditorEnvironment();
    const TEditorEnvironment saved = env;
    env.RastrX = 12;
    env.RastrZobrazovat = false;
    TDesignDocument doc;
    // A raster line with nothing after its kind takes the step and the show flag from the
    // environment.
    doc.LoadDesign({QStringLiteral("I,6,0")});
    EXPECT_EQ(doc.Raster.StepX, 12);
    EXPECT_FALSE(doc.Raster.Show);
    // A character raster with pitch 2 means 17 characters per inch, 100 / 17 hundredths of an
    // inch, which becomes a step of 6.
    doc.LoadDesign({QStringLiteral("I,6,1,3,3,2,2,1,1")});
    EXPECT_DOUBLE_EQ(doc.Raster.StepXInch, 5.882353) << "17 characters per inch";
    EXPECT_EQ(doc.Raster.StepX, 6);
    EXPECT_DOUBLE_EQ(doc.Raster.StepYInch, 33.333333);
    env = saved;
}

TEST(DesignDocumentTest, ElementsAddedAtAnOffsetStayInBounds)
{
    TDesignDocument doc;
    report::TOddilSestavy& body = *doc.Section(report::snBody);
    // The offset of 15 and 2000000000 moves the element. The far offset is cut to MaxDesignLength.
    const report::TSiReportElement* e =
        doc.AddElementFromLineAt(body, TextLine(QStringLiteral("T"), QStringLiteral("a")), 15, 2000000000);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Left, 15);
    EXPECT_EQ(e->Top, MaxDesignLength);
    // A colour of -1 is out of range, so no element is made and the body keeps its one element.
    EXPECT_EQ(doc.AddElementFromLine(body, TextLine(QStringLiteral("T"), QStringLiteral("b"), -1)), nullptr);
    EXPECT_EQ(body.GetCount(), 1);
}

TEST(DesignDocumentTest, OnlyNamesThatReadBackMayBeFollowed)
{
    // The cases require a name of 1 to 64 characters that starts neither with a digit, nor with a
    // minus followed by a digit, nor with a space, and holds no line break. A comma inside is
    // allowed.
    const struct {
        QString name;
        bool may;
    } cases[] = {
        {QStringLiteral("Jmeno"), true},           {QStringLiteral("Částka, celkem"), true},
        {QStringLiteral("1Cislo"), false},         {QStringLiteral("-2x"), false},
        {QStringLiteral("-x"), true},              {QString(), false},
        {QString(64, QLatin1Char('a')), true},     {QString(65, QLatin1Char('a')), false},
        {QStringLiteral(" Jmeno"), false},         {QStringLiteral("a\nb"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanFollowByName(c.name), c.may) << c.name.toStdString();
}

} // namespace

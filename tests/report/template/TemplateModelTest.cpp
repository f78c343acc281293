// The template model: sections, groups, shift points, values, pictures,
// detail reports and the removal of user functions.
#include "base/RaSettings.h"
#include "report/template/SestModel.h"

#include "report/print/SestPapir.h"
#include "support/Restore.h"
#include "support/TempDir.h"
#include "support/TemplateLines.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace report;
using testing_support::TTempDir;

namespace {

// Builds a full element line through the support helper, setting only tag, text and condition; the
// tag decides which section the element goes to.
QString TextLine(const QString& tag, const QString& text, const QString& condition = QString())
{
    return testing_support::TemplateElementLine({.Tag = tag, .Text = text, .Condition = condition});
}

// Two group lines with indexes 0 and 1, then one start ("S") and one end ("U") element per group.
// The last line is a start element for group 3, which no I,4 line declares.
const TPredloha TwoGroups = {
    QStringLiteral("I,4,0,\"2\",1,30,1,40,0"),
    QStringLiteral("I,4,1,\"Mesto\",1,50,0,60,1"),
    TextLine(QStringLiteral("S0"), QStringLiteral("start 0")),
    TextLine(QStringLiteral("U0"), QStringLiteral("end 0")),
    TextLine(QStringLiteral("S1"), QStringLiteral("start 1")),
    TextLine(QStringLiteral("U1"), QStringLiteral("end 1")),
    TextLine(QStringLiteral("S3"), QStringLiteral("no such group")),
};

} // namespace

// The model has the fixed sections plus a start and an end section per group. That gives 9 with
// two groups, 7 with one and FixedSectionCount with none, so there are five fixed sections.
TEST(TemplateModelTest, GroupsComeAndGoWithTheirSections)
{
    TTemplateModel model;
    model.SetPredloha(TwoGroups);
    ASSERT_EQ(model.Skupiny().Count(), 2);
    EXPECT_EQ(model.Oddily().Count(), 9);
    const TPolSkup* g0 = model.Skupiny().GetSkupina(0);
    EXPECT_EQ(g0->Expression, QStringLiteral("#3")) << "a field number becomes a field reference";
    EXPECT_EQ(model.Skupiny().Name(1), QStringLiteral("Skupina 2"));
    EXPECT_EQ(g0->StartSection->Height, 30);
    EXPECT_EQ(g0->StartSection->GroupValue, 50);
    EXPECT_EQ(g0->StartSection->GetElement(0)->Text, QStringLiteral("start 0"));
    EXPECT_EQ(model.Skupiny().GetSkupina(1)->EndSection->GetElement(0)->Text, QStringLiteral("end 1"));
    EXPECT_TRUE(model.Skupiny().GetSkupina(1)->NewPage);
    EXPECT_FALSE(model.Skupiny().GetSkupina(1)->EndSection->Visible);
    // Group and section indexes outside the lists give nullptr rather than failing.
    EXPECT_EQ(model.Skupiny().GetSkupina(5), nullptr);
    EXPECT_EQ(model.Skupiny().GetSkupina(-1), nullptr);
    EXPECT_EQ(model.Oddily().GetOddil(9), nullptr);
    EXPECT_EQ(model.Oddily().GetOddil(-1), nullptr);

    // Deleting group 0: group 1's sections are found by identity.
    TOddilSestavy* start1 = model.Skupiny().GetSkupina(1)->StartSection;
    model.DeleteGroup(0);
    ASSERT_EQ(model.Skupiny().Count(), 1);
    EXPECT_EQ(model.Oddily().Count(), 7);
    EXPECT_EQ(model.Skupiny().GetSkupina(0)->StartSection, start1);
    EXPECT_EQ(model.Skupiny().GroupOfSection(start1), model.Skupiny().GetSkupina(0));
    // The tag comes from the group's current index, so the section is saved as S0 once group 0 is
    // removed.
    EXPECT_EQ(model.SectionTag(start1), QStringLiteral("S0")) << "written under its new position";
    EXPECT_EQ(start1->GetElement(0)->Text, QStringLiteral("start 1"));

    // Loading new lines replaces the whole model, so the earlier template's groups are gone.
    model.SetPredloha({QStringLiteral("I,0,\"\"")});
    EXPECT_EQ(model.Skupiny().Count(), 0);
    EXPECT_EQ(model.Oddily().Count(), FixedSectionCount);
}

// Group lines are taken in file order, whatever index they give. Index 2 becomes group 0, -1
// becomes group 1, and the repeated 2 becomes group 2.
TEST(TemplateModelTest, GroupIndexesWithGapsDuplicatesAndNegativesLoad)
{
    TTemplateModel model;
    model.SetPredloha({
        QStringLiteral("I,4,2,\"a\",1,10,1,10,0"),
        QStringLiteral("I,4,-1,\"b\",1,10,1,10,0"),
        QStringLiteral("I,4,2,\"c\",1,10,1,10,0"),
        TextLine(QStringLiteral("S2"), QStringLiteral("two")),
        TextLine(QStringLiteral("S-1"), QStringLiteral("minus one")),
    });
    ASSERT_EQ(model.Skupiny().Count(), 3);
    // The S2 line goes only to the first group read with index 2.
    EXPECT_EQ(model.Skupiny().GetSkupina(0)->StartSection->GetCount(), 1);
    EXPECT_EQ(model.Skupiny().GetSkupina(1)->StartSection->GetElement(0)->Text, QStringLiteral("minus one"));
    EXPECT_EQ(model.Skupiny().GetSkupina(2)->StartSection->GetCount(), 0) << "a repeated index gets no copies";
    for (int n = 0; n < 3; ++n)
        EXPECT_GE(model.Skupiny().GetSkupina(n)->StartSection->Number, snFirstGroup)
            << "group sections never take a fixed section's number";
    TPredloha written;
    model.WriteTemplate(written);
    // Writing numbers groups by position, so group "b", read with index -1, is written as index 1
    // with its expression as "#b".
    EXPECT_TRUE(written.contains(QStringLiteral("I,4,1,\"#b\",1,10,1,10,0")));
    EXPECT_TRUE(written.contains(TextLine(QStringLiteral("S1"), QStringLiteral("minus one"))));
}

// The detail is attached before the master reads its lines, so the lines prefixed "D0," go into
// the detail.
TEST(TemplateModelTest, WholeTemplateSurvivesWriteAndRead)
{
    TTemplateModel master;
    TTemplateModel detail;
    detail.SetMasterSestava(&master);
    TPredloha lines = TwoGroups;
    // Drops the S3 line, which belongs to no group.
    lines.removeLast();
    // Adds version and paper lines, two function lines, a body and a Z element, and detail lines:
    // a paper line and two elements, one of them for the page head.
    lines << QStringLiteral("I,1,10,52,4") << QStringLiteral("I,2,1,826,1169,11,12,13,14,3,7,9")
          << QStringLiteral("F,0,\"Celkem\",\"Součet\",0,\"0\",2,\"#2\",2,15,2,3")
          << QStringLiteral("F,5,\"Pocet\",\"\",0,\"0\",0,\"@1+1\",1,10,0,9")
          << TextLine(QStringLiteral("T"), QStringLiteral("tělo")) << TextLine(QStringLiteral("Z"), QStringLiteral("z"))
          << QStringLiteral("D0,I,2,0,1,2,3,4,5,6,4,8,0") << QStringLiteral("D0,") + TextLine(QStringLiteral("T"), QStringLiteral("v detailu"))
          << QStringLiteral("D0,") + TextLine(QStringLiteral("H"), QStringLiteral("no head in a detail"));
    master.SetPredloha(lines);
    ASSERT_EQ(master.Funkce().Count(), 2);
    // The second function's last field, 9, reads as 2.
    EXPECT_EQ(master.Funkce().GetFunkce(1)->GetDefinition().NumberFormat, 2) << "a format above 4 becomes 2";
    EXPECT_EQ(detail.Oddily().GetOddil(snBody)->GetElement(0)->Text, QStringLiteral("v detailu"));
    // The detail keeps no page-head element.
    EXPECT_EQ(detail.Oddily().GetOddil(snPageHead)->GetCount(), 0);
    EXPECT_EQ(detail.Paper.Columns, 4);
    EXPECT_EQ(detail.Paper.LeftMargin, 50) << "a detail report discards the paper values";
    EXPECT_EQ(master.Paper.Columns, 3);

    // Reading the master's paper line changed the global page settings, so they are reset before
    // writing.
    ResetPageSettings();
    TPredloha written;
    master.WriteTemplate(written);
    TTemplateModel master2;
    TTemplateModel detail2;
    detail2.SetMasterSestava(&master2);
    master2.SetPredloha(written);
    TPredloha again;
    master2.WriteTemplate(again);
    // A second write of the re-read template equals the first, so the written form is stable.
    EXPECT_EQ(again.join(QLatin1Char('\n')), written.join(QLatin1Char('\n')));
    EXPECT_EQ(written.first(), QStringLiteral("I,0,\"\""));
    // The function read with index 5 is written with index 1, its position, and with format 2.
    EXPECT_TRUE(written.contains(QStringLiteral("F,1,\"Pocet\",\"\",0,\"0\",0,\"@1+1\",1,10,0,2")));
    // Detail lines are written last.
    EXPECT_TRUE(written.last().startsWith(QStringLiteral("D0,T,1,")));
    // Detaching the detail removes it from the master's detail list.
    detail2.SetMasterSestava(nullptr);
    EXPECT_EQ(master2.Detaily().Count(), 0);
    ResetPageSettings();
}

TEST(TemplateModelTest, ShiftPoints)
{
    TSiReportElement a, b, c, d, e;
    // The 500 is the bottom of the last band: band 3 runs from 339 to 500.
    TPosuvy points(500);
    // A point holds the top and bottom of its growing element. A second element with the same top
    // widens the existing point to the larger bottom, 179.
    points.AddPoint(&a, 100, 149);
    points.AddPoint(&b, 100, 179);
    ASSERT_EQ(points.Count(), 1) << "same top: one point";
    EXPECT_EQ(points.Point(0).Bottom, 179);
    points.AddPoint(&c, 300, 339);
    ASSERT_EQ(points.Count(), 2);
    points.AddPoint(&d, 50, 59);
    ASSERT_EQ(points.Count(), 3);
    EXPECT_EQ(points.Point(0).Top, 50) << "inserted before the first point";

    struct TBand { int N; int Top; int Height; };
    // Each band runs from one point's bottom to the next: 0 to 59, 59 to 179, 179 to 339 and 339
    // to 500.
    const TBand bands[] = {{0, 0, 59}, {1, 59, 120}, {2, 179, 160}, {3, 339, 161}};
    for (const TBand& band : bands) {
        EXPECT_EQ(points.BandTop(band.N), band.Top) << band.N;
        EXPECT_EQ(points.BandHeight(band.N), band.Height) << band.N;
    }
    // e belongs to no point, so it is placed purely by its top.
    e.Top = 339;
    EXPECT_TRUE(points.IsInBand(e, 3)) << "top at the last bottom: last band";
    e.Top = 120;
    EXPECT_TRUE(points.IsInBand(e, 1));
    EXPECT_FALSE(points.IsInBand(e, 2));
    b.Top = 100;
    EXPECT_FALSE(points.IsInBand(b, 1)) << "a point's own growing element is in no band";
    e.Top = 10;
    EXPECT_TRUE(points.IsInBand(e, 0));
}

// CountRecord runs once per record, after each group's Changed flag is set. RowInGroup counts
// records within the current group, and GroupNumber counts groups.
TEST(TemplateModelTest, GroupCounters)
{
    TTemplateModel model;
    model.SetPredloha(TwoGroups);
    TListSkupin& groups = model.Skupiny();
    struct TStep { bool Outer; bool Inner; int OuterRow; int OuterNumber; int InnerRow; int InnerNumber; };
    const TStep steps[] = {
        {false, false, 2, 1, 2, 1},
        {false, true, 3, 1, 1, 2},
        {true, true, 1, 2, 1, 1}, // the inner number restarts with the outer group
        {false, false, 2, 2, 2, 1},
    };
    // In the second step only the inner group changes: its row restarts at 1 and its number rises
    // to 2, while the outer row goes on to 3. When the outer group changes, both rows restart at
    // 1.
    for (const TStep& s : steps) {
        groups.GetSkupina(0)->Changed = s.Outer;
        groups.GetSkupina(1)->Changed = s.Inner;
        groups.CountRecord();
        EXPECT_EQ(groups.GetSkupina(0)->RowInGroup, s.OuterRow);
        EXPECT_EQ(groups.GetSkupina(0)->GroupNumber, s.OuterNumber);
        EXPECT_EQ(groups.GetSkupina(1)->RowInGroup, s.InnerRow);
        EXPECT_EQ(groups.GetSkupina(1)->GroupNumber, s.InnerNumber);
    }
}

// Deleting function A shifts every later function down by one. C's reference @3 becomes @2 in B's
// expression, in the element condition and in the group expression, and element source 2 becomes
// 1.
TEST(TemplateModelTest, DeletingAFunctionRenumbersItsReferences)
{
    TTemplateModel model;
    model.SetPredloha({
        QStringLiteral("I,4,0,\"@3\",1,10,1,10,0"),
        QStringLiteral("F,0,\"A\",\"\",0,\"0\",0,\"1\",0,15,2,2"),
        QStringLiteral("F,1,\"B\",\"\",0,\"0\",0,\"@1+@3\",0,15,2,2"),
        QStringLiteral("F,2,\"C\",\"\",0,\"0\",0,\"2\",0,15,2,2"),
        QStringLiteral("T,6,2,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"@3>0\",0,\"\""),
        QStringLiteral("T,6,0,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,6,C,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        TextLine(QStringLiteral("T"), QStringLiteral("[@3] '@3'")),
    });
    model.DeleteFunction(0);
    const TOddilSestavy* body = model.Oddily().GetOddil(snBody);
    EXPECT_EQ(model.Funkce().Count(), 2);
    EXPECT_EQ(model.Funkce().GetFunkce(0)->Expression(), QStringLiteral("@1+@2"));
    EXPECT_EQ(body->GetElement(0)->Source, 1);
    EXPECT_EQ(body->GetElement(0)->Condition, QStringLiteral("@2>0"));
    EXPECT_EQ(body->GetElement(1)->GetValueText(), QString()) << "the removed function prints nothing";
    EXPECT_EQ(body->GetElement(2)->Source, 1) << "a name finds its function again";
    // Only the bracketed reference is renumbered; the one inside quotes stays @3.
    EXPECT_EQ(body->GetElement(3)->Text, QStringLiteral("[@2] '@3'"));
    EXPECT_EQ(model.Skupiny().GetSkupina(0)->Expression, QStringLiteral("@2"));
}

// Kind 4 elements show parameters by index: 1 gives the second parameter, and 2 lies past the two
// parameters and gives nothing.
TEST(TemplateModelTest, ValuesOfElements)
{
    TTemplateModel model;
    model.Parametry = QStringList{QStringLiteral("první"), QStringLiteral("druhý")};
    model.SetPredloha({
        QStringLiteral("F,0,\"Txt\",\"\",1,\"ahoj\",0,\"'ahoj'\",0,15,2,2"),
        QStringLiteral("T,4,1,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,4,2,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,5,0,0,0,1,1,Arial,10,0,0,0,0,238,\"dd.mm.yyyy\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,12,0,0,0,1,1,,6,0,3,112,15,0,\"12345,678\",0,0,0,\"\",0,\"\""),
    });
    const TOddilSestavy* body = model.Oddily().GetOddil(snBody);
    EXPECT_EQ(body->GetElement(0)->GetValueText(), QStringLiteral("druhý"));
    EXPECT_EQ(body->GetElement(1)->GetValueText(), QString());
    TSiReportElement* date = body->GetElement(2);
    date->Value.Number = 46004; // 13.12.2025
    EXPECT_EQ(date->GetValueText(), QStringLiteral("13.12.2025"));
    // The barcode data "12345,678" holds two comma-separated entries.
    EXPECT_EQ(body->GetElement(3)->GetValueText(), QStringLiteral("12345")) << "the barcode prints its first entry";
}

// The model reports field 1 as type 15 and field 0 as type 16. Each picture's width is the field
// number plus 4, so field 1 yields a width of 5.
TEST(TemplateModelTest, PictureFieldsCopyTheirPicture)
{
    class TPictureFields : public TTemplateModel
    {
    public:
        int FieldCount() const override { return 2; }
        int GetFieldType(int field) const override { return field == 1 ? 15 : 16; }
        bool GetFieldPicture(int field, TPicture& picture) override
        {
            picture.Image = QImage(field + 4, 3, QImage::Format_RGB32);
            return true;
        }
    } model;
    TSiReportElement photo(&model);
    // A kind 2 line with source 1 points the element at the picture field.
    photo.LoadFromLine(QStringLiteral("T,2,1,0,0,1,1,Arial,10,0,0,0,0,238"));
    photo.Value.Text = QStringLiteral("foto.jpg");
    EXPECT_TRUE(photo.IsPictureValue());
    // The value text stays the file name, while the picture itself comes from the model.
    EXPECT_EQ(photo.GetValueText(), QStringLiteral("foto.jpg"));
    ASSERT_TRUE(photo.Picture.has_value());
    EXPECT_EQ(photo.Picture->Image.width(), 5);
    TSiReportElement memo(&model);
    // Field 0 is a multi-line value, and reading it makes no picture.
    memo.LoadFromLine(QStringLiteral("T,2,0,0,0,1,1,Arial,10,0,0,0,0,238"));
    EXPECT_TRUE(memo.IsMultiLineValue());
    memo.GetValueText();
    EXPECT_FALSE(memo.Picture.has_value());
}

// LoadPicture takes comma-separated names and uses the first one found. The second name here
// differs in case from the file on disk.
TEST(TemplateModelTest, PicturesAreFoundThroughThePathLayer)
{
    TTempDir dir(false);
    // the template's folder lies in the installation
    testing_support::TRestore<QString> program(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.File(QStringLiteral("logo.bmp"))));
    TTemplateModel model;
    model.TemplateFolder = dir.Path();
    TSiReportElement e(&model);
    e.Kind = ekPicture;
    e.LoadPicture(QStringLiteral("missing.bmp,LOGO.BMP"));
    ASSERT_TRUE(e.Picture.has_value());
    // PictureFile keeps the spelling the template gave.
    EXPECT_EQ(e.PictureFile, dir.File(QStringLiteral("LOGO.BMP")))
        << "the second name, in the template's folder, case-insensitively";
    EXPECT_EQ(e.Picture->Image.size(), QSize(2, 2));

    e.LoadPicture(QStringLiteral("none.bmp"));
    EXPECT_FALSE(e.Picture.has_value());

    // A Linux path is written without its folder and found again beside the template.
    e.LoadPicture(dir.File(QStringLiteral("logo.bmp")));
    ASSERT_TRUE(e.Picture.has_value());
    // Writing keeps only the file name, and reading the line back finds the file beside the
    // template again.
    const QString line = e.SaveToLine(QStringLiteral("T"));
    EXPECT_TRUE(line.contains(QStringLiteral(",\"logo.bmp\","))) << line;
    TSiReportElement back(&model);
    back.LoadFromLine(line);
    ASSERT_TRUE(back.Picture.has_value());
    EXPECT_EQ(back.PictureFile, dir.File(QStringLiteral("logo.bmp")));
    // PictureNamesWithoutFolders strips drive and folder parts, with backslash or slash, from each
    // name, and leaves a bracketed field name as is.
    EXPECT_EQ(PictureNamesWithoutFolders(QStringLiteral("C:\\a\\x.bmp,/b/y.png,D:z.wmf,[#Foto]")),
              QStringLiteral("x.bmp,y.png,z.wmf,[#Foto]"));
}

// A picture loaded from a file is reused while the file is unchanged; equal cacheKey values show
// the same image data was handed back.
TEST(TemplateModelTest, APictureFileReadAgainIsTheSamePictureUntilTheFileChanges)
{
    TTempDir dir(false);
    // the template's folder lies in the installation
    testing_support::TRestore<QString> program(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    const QString path = dir.File(QStringLiteral("kriz.png"));
    const auto save = [&](QColor colour, const QString& to) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(to));
    };
    save(Qt::blue, path);
    TTemplateModel model;
    model.TemplateFolder = dir.Path();
    // Each call makes a new element, as a fresh read of the template for the next print would.
    const auto load = [&] {
        // a template read again for the next print makes its elements anew
        TSiReportElement e(&model);
        e.Kind = ekPicture;
        e.LoadPicture(QStringLiteral("kriz.png"));
        return e.Picture.has_value() ? e.Picture->Image : QImage();
    };
    const QImage first = load();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(load().cacheKey(), first.cacheKey()) << "an unchanged file gives the picture it gave";

    // Rewriting the file in place must give a new image with the new colour.
    save(Qt::red, path); // written over in place
    const QImage rewritten = load();
    EXPECT_NE(rewritten.cacheKey(), first.cacheKey());
    EXPECT_EQ(rewritten.pixelColor(0, 0), QColor(Qt::red));

    const QString other = dir.File(QStringLiteral("novy.png"));
    save(Qt::green, other);
    ASSERT_TRUE(QFile::remove(path));
    // The file is replaced by another one under the same name, and the new content must show.
    ASSERT_TRUE(QFile::rename(other, path)); // replaced by another file
    const QImage replaced = load();
    EXPECT_EQ(replaced.pixelColor(0, 0), QColor(Qt::green));

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(load().isNull()) << "a removed file is not given from memory";
}

// BackgroundWanted follows the template's I,7 switch, not the model's PrintBackground. The picture
// comes from the template's name, found despite the capitals, rather than from the model's
// Background.
TEST(TemplateModelTest, BackgroundFromTemplateOrComponent)
{
    TTempDir dir(false);
    // the template's folder lies in the installation
    testing_support::TRestore<QString> program(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(dir.File(QStringLiteral("pozadi.png"))));
    TTemplateModel model;
    model.Background = dir.File(QStringLiteral("none.png"));
    model.PrintBackground = false;
    model.SetPredloha({QStringLiteral("I,7,1,1,1,0,0,0,0,") + dir.File(QStringLiteral("POZADI.PNG"))});
    EXPECT_TRUE(model.BackgroundWanted()) << "the template's own switch";
    model.LoadBackgroundPicture();
    ASSERT_TRUE(model.BackgroundPicture.has_value());
    EXPECT_EQ(model.BackgroundPicture->Image.size(), QSize(3, 3));
    model.SetPredloha({QStringLiteral("I,7,0,1,0,0,0,0,0,x.png")});
    EXPECT_FALSE(model.BackgroundWanted()) << "the component's switch";
    model.Background.clear();
    // With no template name and Background cleared, nothing loads.
    model.LoadBackgroundPicture();
    EXPECT_FALSE(model.BackgroundPicture.has_value()) << "no name: no picture";
}

// DoPaintBox receives the element's size scaled to 300 dpi, so 100 by 50 becomes 300 by 150. The
// metafile bounds end one pixel short, at 299 and 149.
TEST(TemplateModelTest, PaintBoxIsRenderedIntoAMetafile)
{
    class TPainting : public TTemplateModel
    {
    public:
        void DoPaintBox(QPainter& canvas, int source, int width, int height) override
        {
            Calls << QStringLiteral("%1 %2 %3").arg(source).arg(width).arg(height);
            canvas.drawRect(0, 0, width / 2, height / 2);
        }
        QStringList Calls;
    } model;
    TSiReportElement e(&model);
    e.Kind = ekPaintBox;
    e.Source = 7;
    e.Width = 100;
    e.Height = 50;
    e.BrushStyle = 3;
    e.RenderToPicture();
    ASSERT_TRUE(e.Picture.has_value() && e.Picture->Metafile);
    EXPECT_EQ(model.Calls, QStringList{QStringLiteral("7 300 150")});
    EXPECT_EQ(e.Picture->Metafile->Bounds, QRect(0, 0, 299, 149));
    EXPECT_EQ(e.Picture->Metafile->Dpi, 300);
    EXPECT_FALSE(e.Picture->Metafile->IsEmpty());
}

// What the run would refuse is named line by line, the rest read as the run
// reads it, and the page settings stay as they were: the check a template
// gets before anything prints from it, and the designer's count of lines it
// cannot keep.
TEST(TemplateModelTest, ReadableLinesAreReadAndTheOthersNamedWithoutTouchingThePage)
{
    TPredloha lines = TwoGroups; // its 7th line is of no group
    lines << QStringLiteral("I,2,0,500,700,10,10,10,10,0,0")
          << QStringLiteral("T,1,0,0,0,100,20,Arial,10,17,0,0,0,238,\"barva\",0,0,0,\"\",0,\"\"") // no colour 17
          << TextLine(QStringLiteral("T"), QStringLiteral("tělo")) << QStringLiteral("X,1,2")
          << QStringLiteral("D0,T,1,0") << QStringLiteral("T");
    ResetPageSettings();
    // The sheet width is saved first to show that ReadReadableLines leaves global page settings
    // alone, while the model's own paper gets width 500.
    const int width = SheetWidth;
    TTemplateModel model;
    EXPECT_EQ(model.ReadReadableLines(lines), (QList<int>{7, 9, 11}));
    EXPECT_EQ(SheetWidth, width) << "the page settings stay";
    EXPECT_EQ(model.Paper.Width, 500);
    EXPECT_EQ(model.Skupiny().Count(), 2);
    ASSERT_EQ(model.Oddily().GetOddil(snBody)->GetCount(), 1);
    EXPECT_EQ(model.Oddily().GetOddil(snBody)->GetElement(0)->Text, QStringLiteral("tělo"));
    TTemplateModel run;
    // SetPredloha throws on the same lines.
    EXPECT_ANY_THROW(run.SetPredloha(lines)) << "the run refuses what the check names";
    // The first six lines of TwoGroups are all readable.
    EXPECT_TRUE(TTemplateModel().ReadReadableLines(TwoGroups.mid(0, 6)).isEmpty());
    ResetPageSettings();

    EXPECT_EQ(SkippedLinesText({7, 9, 11}), QStringLiteral("počet: 3; řádky 7, 9, 11"));
    QList<int> many;
    for (int n = 1; n <= 12; ++n)
        many << n;
    // After ten line numbers the list stops with "...", though the count still gives all 12.
    EXPECT_EQ(SkippedLinesText(many), QStringLiteral("počet: 12; řádky 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ..."));
}

// A file that ends inside its last line: the line is refused as one that
// cannot be read when it holds fewer fields than a line of its kind (or an
// open quote), wherever it was cut before its last field. With its line end
// the same short line is an ordinary one, as a file cut at a line end cannot
// be told from a shorter template.
TEST(TemplateModelTest, ALastLineCutBeforeItsLastFieldIsRefused)
{
    // lines as the writer writes them, one of each kind
    const QString whole[] = {
        QStringLiteral("I,0,\"Úmrtní oznámení\""),
        QStringLiteral("I,1,10,52,4"),
        QStringLiteral("I,3,2,1,1100,0"),
        QStringLiteral("I,4,0,\"#Jmeno\",1,30,0,40,1"),
        QStringLiteral("I,5,0"),
        QStringLiteral("I,6,0,8,8,0,0,1,1"),
        QStringLiteral("I,7,0,0,0,0,0,826,1169,"),
        QStringLiteral("F,0,\"Celkem\",\"Součet\",0,\"0\",0,\"1+1\",2,15,2,2"),
        QStringLiteral("T,1,0,48,536,684,20,Arial,10,0,0,2,0,1,\" \",0,0,0,\"\",1,\"mvqDodatek\""),
        QStringLiteral("T,11,0,45,313,690,728,,10,0,0,112,0,1,,,,,\"\",1,\"mvqPozadi\""),
        QStringLiteral("S0,8,8,25,16,730,16,,0,0,0,0,15,0,,,,,\"\",1,\"\""),
        QStringLiteral("T,15,0,10,20,300,40"),
        QStringLiteral("D0,T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"x\",0,0,0,\"\",0,\"\""),
    };
    // Three lines come before the cut line: a description, one group and a body element, so the
    // cut line is number 4.
    const TPredloha before = {QStringLiteral("I,0,\"Oznámení\""), QStringLiteral("I,4,0,\"#Jmeno\",1,30,0,40,1"),
                              TextLine(QStringLiteral("T"), QStringLiteral("tělo"))};
    for (const QString& line : whole) {
        TPredloha lines = before;
        lines << line;
        TTemplateModel complete;
        // LastLineEnded false means the file ended without a line end after its last line.
        complete.LastLineEnded = false;
        EXPECT_TRUE(complete.ReadReadableLines(lines).isEmpty()) << "whole without its line end: " << line;
        EXPECT_EQ(complete.CutLineNumber(), 0);
        // every cut before the last field's comma, and into a quoted last field
        const qsizetype lastComma = line.lastIndexOf(QLatin1Char(','));
        // quotedEnd is true when the last field is quoted and holds at least two characters. Cuts
        // then also run inside that field, up to one character short of the whole line.
        const bool quotedEnd = line.endsWith(QLatin1Char('"')) && line.size() - lastComma > 2;
        for (qsizetype length = 1; length < (quotedEnd ? line.size() : lastComma + 1); ++length) {
            // Cutting right after the last comma leaves an empty last field rather than a missing
            // one, so that length is skipped.
            if (length == lastComma + 1)
                continue; // an empty last field
            lines.last() = line.left(length);
            SCOPED_TRACE(lines.last().toStdString());
            TTemplateModel model;
            model.LastLineEnded = false;
            ASSERT_EQ(model.ReadReadableLines(lines), QList<int>{4});
            EXPECT_EQ(model.CutLineNumber(), 4);
            EXPECT_EQ(model.Oddily().GetOddil(snBody)->GetCount(), 1) << "the rest is read";
            EXPECT_EQ(model.Skupiny().Count(), 1);
            TTemplateModel run;
            run.LastLineEnded = false;
            // SetPredloha refuses the same cut line with ERangeError.
            EXPECT_THROW(run.SetPredloha(lines), ERangeError);
            TTemplateModel ended;
            // A model whose LastLineEnded is left unchanged reads the same short line without
            // refusing it.
            EXPECT_TRUE(ended.ReadReadableLines(lines).isEmpty()) << "with its line end it is a shorter line";
            EXPECT_NO_THROW(ended.SetPredloha(lines));
        }
    }
    // the paper line's length depends on the template's version: shorter
    // than the first versions' is cut
    TTemplateModel paper;
    paper.LastLineEnded = false;
    // A paper line with eight fields is cut; one with nine is whole.
    EXPECT_EQ(paper.ReadReadableLines({QStringLiteral("I,2,0,826,1169,23,23,23")}), QList<int>{1});
    EXPECT_TRUE(paper.ReadReadableLines({QStringLiteral("I,2,0,826,1169,23,23,23,23")}).isEmpty());
    // a line of no kind the reader knows is judged as before
    EXPECT_EQ(paper.ReadReadableLines({QStringLiteral("X,1")}), QList<int>{1});
    EXPECT_EQ(paper.CutLineNumber(), 0);

    // Given the cut line's number, SkippedLinesText adds a clause naming that line as cut.
    EXPECT_EQ(SkippedLinesText({2, 4}, 4),
              QStringLiteral("počet: 2; řádky 2, 4; řádek 4 je useknutý, soubor končí uprostřed něj"));
}

// Template lines: fields, element lines of every kind, version rules,
// range-safe reading and the bytes of a template file.
#include "base/RaSettings.h"
#include "report/template/SestModel.h"

#include "report/print/SestPapir.h"
#include "support/Restore.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>

using namespace report;
using testing_support::TTempDir;

namespace {

// A report with two named fields, one of them a picture field.
class TFieldModel : public TTemplateModel
{
public:
    // Three fields, matching the three names FieldIndex knows.
    int FieldCount() const override { return 3; }
    // The names map to positions 0, 1 and 2. An unknown name gives -1 from indexOf, and element
    // reading has to cope with that.
    int FieldIndex(const QString& name) const override
    {
        const QStringList names{QStringLiteral("Cislo"), QStringLiteral("Jmeno, prijmeni"), QStringLiteral("Foto")};
        return int(names.indexOf(name));
    }
    // The captions "Pole 0" to "Pole 2" let a test see, through GetValueText, which field an
    // element points to.
    QString GetFieldCaption(int field) const override { return QStringLiteral("Pole %1").arg(field); }
    // Field 2 reports type 15 and the others type 1, matching the class comment that one field is
    // a picture.
    int GetFieldType(int field) const override { return field == 2 ? 15 : 1; }
};

// The element is tied to the model, so the field and function names in the line resolve against
// it. The loaded element is returned by value.
TSiReportElement Read(TTemplateModel& model, const QString& line)
{
    TSiReportElement element(&model);
    element.LoadFromLine(line);
    return element;
}

} // namespace

// ReadTemplateField returns the first field and cuts it, together with its comma, off the front of
// the line.
TEST(TemplateFieldTest, ReadsFieldsAndLineBreaks)
{
    struct TCase { const char* Line; const char* Field; const char* Rest; const char* Why; };
    const TCase cases[] = {
        {"\"a\"#13#10\"b\",x", "a\r\nb", "x", "escaped line break between quoted parts"},
        {"\"a\"#10,x", "a\n", "x", "a text ending in a line break"},
        {"\"\"#13#10\"#13\",x", "\r\n#13", "x", "a quoted part may itself hold #13"},
        {"\"a\"#130,x", "a#130", "x", "another code stays literal as in old templates"},
        {"\"a\"#9,x", "a#9", "x", "only CR and LF are escapes"},
        {"\"a\"tail,x", "atail", "x", "characters after the closing quote are appended"},
        {"plain#13,x", "plain#13", "x", "an unquoted field never unescapes"},
    };
    for (const TCase& c : cases) {
        QString line = QString::fromUtf8(c.Line);
        EXPECT_EQ(ReadTemplateField(line), QString::fromUtf8(c.Field)) << c.Why;
        EXPECT_EQ(line, QString::fromUtf8(c.Rest)) << c.Why;
    }
    // The reverse direction: every text, including an empty one, one with a comma and one with a
    // literal "#13", must quote into a single line without CR or LF. It must read back unchanged
    // and leave only "next".
    const QString texts[] = {QStringLiteral("řádek 1\r\nřádek \"2\"\r\n"), QStringLiteral("\n"), QString(),
                             QStringLiteral("a,b"), QStringLiteral("#13\r#10")};
    for (const QString& text : texts) {
        QString line = QuotedTemplateField(text) + QStringLiteral(",next");
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')));
        EXPECT_EQ(ReadTemplateField(line), text);
        EXPECT_EQ(line, QStringLiteral("next"));
    }
}

// A text line in the shape notice templates use: kind 1, position 48,480, size 684x52, Arial 28,
// and a trailing print handler and identifier.
TEST(TemplateElementTest, ReadsTheNoticeNameLine)
{
    TTemplateModel model;
    const TSiReportElement e =
        Read(model, QStringLiteral("T,1,0,48,480,684,52,Arial,28,0,1,18,0,1,\" \",0,0,0,\"\",1,\"mvqJmeno\""));
    EXPECT_EQ(e.Kind, ekText);
    EXPECT_EQ(QRect(e.Left, e.Top, e.Width, e.Height), QRect(48, 480, 684, 52));
    EXPECT_EQ(e.Font.Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(e.Font.Font.pointSize(), 28);
    EXPECT_TRUE(e.Font.Font.bold());
    EXPECT_EQ(e.Alignment, 2);
    EXPECT_TRUE(e.GetMultiLine());
    EXPECT_EQ(e.Font.CharSet, 238) << "character set 1 reads as 238";
    EXPECT_EQ(e.Text, QStringLiteral(" "));
    EXPECT_EQ(e.PrintHandler, 1);
    EXPECT_EQ(e.Identifier, QStringLiteral("mvqJmeno"));
    // Writing changes only the character-set field, from 1 to 238; every other field is written as
    // read.
    EXPECT_EQ(e.SaveToLine(QStringLiteral("T")),
              QStringLiteral("T,1,0,48,480,684,52,Arial,28,0,1,18,0,238,\" \",0,0,0,\"\",1,\"mvqJmeno\""));
}

// Each line kind from 1 to 15 is read, written, read and written again, and the second write must
// equal the first.
TEST(TemplateElementTest, EveryKindSurvivesWriteAndRead)
{
    TTempDir dir(false);
    // the template's folder lies in the installation
    testing_support::TRestore<QString> program(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    // The kind 11 line names this file, so its picture must load from the template folder.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.File(QStringLiteral("logo.png"))));
    TFieldModel model;
    model.TemplateFolder = dir.Path();
    // Two functions are added, so the kind 6 line that names Funkce1 finds a function, at index 1.
    model.Funkce().Add(std::make_unique<TRadekFunkce>(0));
    model.Funkce().Add(std::make_unique<TRadekFunkce>(1));

    // The first line's text holds doubled quotes and an escaped line break. The last two lines
    // stop after the position fields.
    const QStringList lines = {
        QStringLiteral("T,1,0,10,20,300,40,Times New Roman,12,9,3,121,5,238,\"Text \"\"v\"\"\"#13#10\"řádek 2\",0,45,7,\"#1>0\",1,\"idText\""),
        QStringLiteral("T,2,Cislo,1,2,3,4,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,2,\"Jmeno, prijmeni\",1,2,3,4,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,3,2,1,2,3,4,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,4,1,1,2,3,4,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,5,3,1,2,3,4,Arial,10,0,0,0,0,238,\"Strana %d\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,6,Funkce1,1,2,3,4,Arial,10,0,0,0,0,238,\"\",25,0,0,\"\",0,\"\""),
        QStringLiteral("T,7,0,1,2,3,4,,2,9,0,112,15,0,\"\",,,,\"\",0,\"\""),
        QStringLiteral("T,8,8,1,2,3,4,,0,4,1,0,8388608,3,\"\",,,,\"\",0,\"\""),
        QStringLiteral("T,9,9,1,2,3,4,,1,0,2,0,16,1,\"\",,,25,\"\",0,\"\""),
        QStringLiteral("T,10,10,1,2,3,4,,1,0,0,0,15,7,\"\",,,,\"\",0,\"\""),
        QStringLiteral("T,11,0,1,2,3,4,,1,0,0,48,15,0,\"logo.png\",,,,\"\",0,\"\""),
        QStringLiteral("T,12,0,1,2,3,4,,6,0,3,112,15,0,\"http://x.cz/a\\\\b:c\",8,90,5,\"\",0,\"\""),
        QStringLiteral("T,13,4,1,2,3,4,,1,0,0,64,15,3,\"\",,,,\"\",0,\"\""),
        QStringLiteral("T,15,1,1,2,3,4"),
        QStringLiteral("T,14,0,1,2,3,4"),
    };
    // The first write may normalise a source line, so the stable written form is compared rather
    // than the source line itself.
    for (const QString& line : lines) {
        const TSiReportElement first = Read(model, line);
        const QString written = first.SaveToLine(QStringLiteral("T"));
        const TSiReportElement second = Read(model, written);
        EXPECT_EQ(second.SaveToLine(QStringLiteral("T")), written) << line;
        EXPECT_EQ(second.Kind, first.Kind);
        EXPECT_EQ(second.Source, first.Source) << line;
        EXPECT_EQ(second.SourceName, first.SourceName);
        EXPECT_EQ(second.Text, first.Text);
        EXPECT_EQ(second.Options, first.Options);
        EXPECT_EQ(second.PenColor, first.PenColor);
        EXPECT_EQ(second.BrushColor, first.BrushColor);
        EXPECT_EQ(second.Font.Color, first.Font.Color);
        EXPECT_EQ(second.Font.Font.pointSize(), first.Font.Font.pointSize());
        EXPECT_EQ(second.Condition, first.Condition);
        EXPECT_EQ(second.Identifier, first.Identifier);
        EXPECT_EQ(second.Picture.has_value(), first.Picture.has_value());
    }
    const TSiReportElement text = Read(model, lines[0]);
    EXPECT_EQ(text.Text, QStringLiteral("Text \"v\"\r\nřádek 2"));
    EXPECT_EQ(text.Alignment, 1);
    // The text-option field reads 121 but is kept as 120.
    EXPECT_EQ(text.TextOptions, 120) << "bit value 4 is dropped when read";
    EXPECT_EQ(text.Font.Color, Palette[9]);
    EXPECT_EQ(Read(model, lines[1]).Source, 0);
    // Field 7 lies past FieldCount 3, so the source falls back to 0 rather than pointing outside
    // the list.
    EXPECT_EQ(Read(model, QStringLiteral("T,2,7,1,2,3,4,Arial,10,0,0,0,0,238")).Source, 0)
        << "a field number beyond the field list is field 0";
    // Kind 3 with source 2 shows the caption of field 2.
    EXPECT_EQ(Read(model, QStringLiteral("T,3,2,1,2,3,4,Arial,10,0,0,0,0,238")).GetValueText(), QStringLiteral("Pole 2"));
    const TSiReportElement named = Read(model, lines[2]);
    EXPECT_EQ(named.Source, 1);
    EXPECT_TRUE(named.SaveToLine(QStringLiteral("T")).startsWith(QStringLiteral("T,2,\"Jmeno, prijmeni\",")))
        << "a name with a comma is quoted";
    EXPECT_EQ(Read(model, lines[6]).Source, 1) << "function found by name";
    EXPECT_EQ(Read(model, lines[6]).CharPitch, 25);
    EXPECT_EQ(Read(model, lines[7]).PenStyle, 0) << "a line wider than 1 is solid";
    EXPECT_EQ(Read(model, lines[8]).Source, 8) << "shapes take their kind as source";
    EXPECT_EQ(Read(model, lines[8]).BrushColor, 8388608);
    EXPECT_EQ(Read(model, lines[9]).CornerRounding(), 25);
    const TSiReportElement picture = Read(model, lines[11]);
    ASSERT_TRUE(picture.Picture.has_value());
    EXPECT_EQ(picture.PictureFile, dir.File(QStringLiteral("logo.png")));
    const TSiReportElement barcode = Read(model, lines[12]);
    // The backslashes and colon in the barcode data are kept as written.
    EXPECT_EQ(barcode.Text, QStringLiteral("http://x.cz/a\\\\b:c"));
    EXPECT_TRUE(barcode.SaveToLine(QStringLiteral("T")).contains(QStringLiteral("\"http://x.cz/a\\\\b:c\"")))
        << "barcode data is written whole";
    EXPECT_EQ(Read(model, lines[13]).BrushStyle, 3);
    // A kind 15 line with only the position fields is written back just as short.
    EXPECT_EQ(Read(model, lines[14]).SaveToLine(QStringLiteral("T")), QStringLiteral("T,15,1,1,2,3,4"));
}

// Colour indexes 17 and -1 are outside the palette and throw ERangeError. The other out-of-range
// numbers below are clamped while reading instead.
TEST(TemplateElementTest, ReadingIsRangeSafe)
{
    TTemplateModel model;
    EXPECT_THROW(Read(model, QStringLiteral("T,1,0,0,0,10,10,Arial,10,17,0,0,0,238,\"\",0,0,0,\"\",0,\"\"")),
                 ERangeError);
    EXPECT_THROW(Read(model, QStringLiteral("T,1,0,0,0,10,10,Arial,10,-1,0,0,0,238,\"\",0,0,0,\"\",0,\"\"")),
                 ERangeError);
    // Left, top, font size and character pitch carry 32-bit extremes. The element still loads,
    // with a positive point size and bounded coordinates and pitch.
    const TSiReportElement big =
        Read(model, QStringLiteral("T,1,0,-2147483648,2147483647,10,10,Arial,-2147483648,16,0,0,0,238,\"\",2147483647,0,0,\"\",0,\"\""));
    EXPECT_GT(big.Font.Font.pointSize(), 0);
    EXPECT_LE(big.Left, 0);
    EXPECT_LE(big.Top, 100000);
    EXPECT_LE(big.CharPitch, 10000);
    // A pen width of -5 is raised to 1, and at width 1 the pen style 2 is kept.
    EXPECT_EQ(Read(model, QStringLiteral("T,7,0,0,0,1,1,,-5,0,2,0,0,0")).PenWidth, 1);
    EXPECT_EQ(Read(model, QStringLiteral("T,7,0,0,0,1,1,,-5,0,2,0,0,0")).PenStyle, 2)
        << "width 1: the style stays";
    // The largest pen width is capped: at most 16 for kind 12 and at most 1000 for kind 8.
    EXPECT_LE(Read(model, QStringLiteral("T,12,0,0,0,1,1,,2147483647,0,0,0,0,0")).PenWidth, 16);
    EXPECT_LE(Read(model, QStringLiteral("T,8,0,0,0,1,1,,2147483647,0,0,0,0,0")).PenWidth, 1000);
    // Brush style 99 comes down to 6, and -3 goes up to 1.
    EXPECT_EQ(Read(model, QStringLiteral("T,13,0,0,0,1,1,,1,0,0,0,0,99")).BrushStyle, 6);
    EXPECT_EQ(Read(model, QStringLiteral("T,13,0,0,0,1,1,,1,0,0,0,0,-3")).BrushStyle, 1);
    // Negative colour values give pen colour 0.
    EXPECT_EQ(Read(model, QStringLiteral("T,8,0,0,0,1,1,,1,-7,0,0,-1,0")).PenColor, 0);

    // Sources outside their lists print nothing.
    for (const char* line : {"T,4,7,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"",
                             "T,5,99,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"",
                             "T,5,-2,0,0,1,1,Arial,10,0,0,0,0,238,\"%d\",0,0,0,\"\",0,\"\"",
                             "T,6,3,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"",
                             "T,6,-1,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""}) {
        // Value.Text is set, so an empty result shows that the source is out of range, not that no
        // value was there.
        TSiReportElement e = Read(model, QString::fromUtf8(line));
        e.Value.Text = QStringLiteral("x");
        EXPECT_EQ(e.GetValueText(), QString()) << line;
    }
}

// Writing must turn any font colour into a palette index, because reading accepts only indexes
// that exist in the palette.
TEST(TemplateElementTest, FontColourIsWrittenAsNearestPaletteEntry)
{
    struct TCase { TColor Color; int Index; const char* Why; };
    const TCase cases[] = {
        {Palette[9], 9, "a palette colour is its index"},
        {0x0000F0, 9, "almost red"},
        {0xD0D0D0, 16, "light grey is the designer's grey"},
        {0x7F7F7F, 7, "mid grey"},
        {0x010101, 0, "nearly black"},
    };
    TTemplateModel model;
    for (const TCase& c : cases) {
        TSiReportElement e(&model);
        e.Kind = ekText;
        e.Font.Color = c.Color;
        // Each colour maps to the given index, and the written line reads back as exactly that
        // palette colour.
        EXPECT_EQ(NearestPaletteIndex(c.Color), c.Index) << c.Why;
        const QString line = e.SaveToLine(QStringLiteral("T"));
        EXPECT_NO_THROW(Read(model, line)) << c.Why;
        EXPECT_EQ(Read(model, line).Font.Color, Palette[c.Index]) << c.Why;
    }
}

// The version line's numbers decide renumbering. Only "I,1,1,0,2" turns variable 4 into 5;
// variable 3, and every other version, keep the number read.
TEST(TemplateElementTest, VariablesOfOldTemplatesAreRenumbered)
{
    struct TCase { const char* Version; int Source; int Expected; };
    const TCase cases[] = {
        {"I,1,1,0,2", 4, 5}, {"I,1,1,0,2", 3, 3}, {"I,1,1,0,3", 4, 4}, {"I,1,10,52,4", 4, 4}, {"I,1,2,0,0", 4, 4},
    };
    for (const TCase& c : cases) {
        TTemplateModel model;
        // The version line comes first, then a kind 5 line in the body whose source is the
        // variable number under test.
        model.SetPredloha({QString::fromLatin1(c.Version),
                           QStringLiteral("T,5,%1,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"").arg(c.Source)});
        EXPECT_EQ(model.Oddily().GetOddil(snBody)->GetElement(0)->Source, c.Expected) << c.Version;
    }
    TTemplateModel none;
    none.SetPredloha({QStringLiteral("T,5,4,0,0,1,1,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"")});
    EXPECT_EQ(none.Oddily().GetOddil(snBody)->GetElement(0)->Source, 4) << "no I,1 means 10.0.4";
}

// FormatIntegerText handles width, left alignment, precision and a doubled percent sign. A format
// with no conversion is returned as is.
TEST(TemplateElementTest, VariableFormatsUseTheOwnInterpreter)
{
    struct TCase { const char* Format; qint64 Value; const char* Text; };
    const TCase cases[] = {
        {"Strana %d", 3, "Strana 3"}, {"%5d|", 42, "   42|"}, {"%-4d|", 7, "7   |"}, {"%.3d", 5, "005"},
        {"100%% %d", -2, "100% -2"},  {"bez čísla", 9, "bez čísla"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatIntegerText(QString::fromUtf8(c.Format), c.Value), QString::fromUtf8(c.Text)) << c.Format;
    TTemplateModel model;
    TSiReportElement e(&model);
    e.Kind = ekVariable;
    e.Source = rvPageNumber;
    // The page number 2.6 prints as 3, so the value is rounded before formatting.
    e.Value.Number = 2.6;
    e.Text = QStringLiteral("Strana %d");
    EXPECT_EQ(e.GetValueText(), QStringLiteral("Strana 3"));
    e.Text = QStringLiteral("%s %n");
    EXPECT_EQ(e.GetValueText(), QStringLiteral("????")) << "a format that does not fit the number";
}

TEST(TemplateModelReadTest, InfoLinesAndVersionRules)
{
    // Page settings are reset before and after, because reading the paper line also sets the
    // global page values checked below.
    ResetPageSettings();
    TTemplateModel model;
    // Lines of unknown kind, empty lines, "Q" lines and a bare "T" add nothing, while "T," alone
    // makes one element of kind 0.
    model.SetPredloha({
        QStringLiteral("I,1,0,0,0"),
        QStringLiteral("I,2,3,10,20,30,40,2,5"),
        QStringLiteral("I,0,\"Popis, sestavy\""),
        QStringLiteral("I,3,1,1,120,3"),
        QStringLiteral("I,3,9,1,120,3"),
        QStringLiteral("I,6,1,3,4,0,1,1"),
        QStringLiteral("I,7,1,1,0,5,6,0,0,pozadi.bmp"),
        QStringLiteral("I,9,whatever"),
        QStringLiteral("X"),
        QString(),
        QStringLiteral("Q,1,2"),
        QStringLiteral("T,"),
        QStringLiteral("T"),
    });
    ASSERT_EQ(model.Oddily().GetOddil(snBody)->GetCount(), 1) << "\"T,\" is an element of kind 0";
    EXPECT_EQ(model.Oddily().GetOddil(snBody)->GetElement(0)->Kind, ekNone);
    EXPECT_EQ(model.Oddily().GetOddil(snBody)->GetElement(0)->GetValueText(), QString());
    EXPECT_EQ(model.Popis, QStringLiteral("Popis, sestavy"));
    EXPECT_EQ(model.Paper.Orientation, 1);
    EXPECT_TRUE(model.Paper.OrientationByUser);
    EXPECT_EQ(model.Paper.LeftMargin, 10) << "major 0: the margins follow the orientation";
    EXPECT_EQ(model.Paper.BottomMargin, 40);
    EXPECT_EQ(model.Paper.Columns, 2);
    EXPECT_EQ(model.Paper.ColumnGap, 5);
    EXPECT_EQ(report::Orientation, 1);
    EXPECT_EQ(report::LeftMargin, 10);
    const TOddilSestavy* head = model.Oddily().GetOddil(snPageHead);
    EXPECT_EQ(head->Height, 120);
    EXPECT_EQ(head->Options, 3);
    EXPECT_EQ(head->Columns, 2);
    // The I,6 line switches on the character raster, with cell sizes near 8.333 and 16.667 and
    // raster steps 8 and 17.
    EXPECT_TRUE(model.IsCharacterRaster());
    EXPECT_NEAR(model.Raster.CellWidth, 8.3333, 1e-3);
    EXPECT_NEAR(model.Raster.CellHeight, 16.6667, 1e-3);
    EXPECT_EQ(model.Raster.RasterX, 8);
    EXPECT_EQ(model.Raster.RasterY, 17);
    EXPECT_TRUE(model.BackgroundWanted());
    // The I,7 line gives position 5,6 and zero size. Zero is replaced by the paper's size for
    // orientation 1, which is 1169 by 826.
    EXPECT_EQ(model.BackgroundRect(), QRect(5, 6, 1169, 826)) << "0 is the width and height of the paper as it lies";
    EXPECT_EQ(model.TemplateBackground.PictureName, QStringLiteral("pozadi.bmp"));

    // A negative orientation reads as 0, and the empty column field reads as 1.
    TTemplateModel negative;
    negative.SetPredloha({QStringLiteral("I,2,-4,826,1169,1,2,3,4,,")});
    EXPECT_EQ(negative.Paper.Orientation, 0);
    EXPECT_EQ(negative.Paper.Columns, 1) << "columns default to 1";
    ResetPageSettings();
}

TEST(TemplateFileTest, GoldenBytesWithCzechText)
{
    // The designer switches go back to their defaults, so the written bytes do not depend on an
    // earlier test.
    DesignerSwitches() = TDesignerSwitches();
    TTemplateModel model;
    model.Popis = QStringLiteral("Úmrtní oznámení");
    model.Oddily().GetOddil(snBody)->Height = 1000;
    auto element = std::make_unique<TSiReportElement>(&model);
    element->Kind = ekText;
    element->Text = QStringLiteral("Žluťoučký kůň\r\nčeská \"věta\"");
    element->Font.Font.setFamily(QStringLiteral("Arial"));
    element->Font.Font.setPointSize(12);
    element->Identifier = QStringLiteral("mvqText");
    element->Left = 10;
    element->Width = 300;
    element->Height = 40;
    model.Oddily().GetOddil(snBody)->AddElement(std::move(element));
    TPredloha lines;
    model.WriteTemplate(lines);
    QByteArray bytes;
    ASSERT_TRUE(TemplateToBytes(lines, bytes));
    // Every line ends in CR LF and the text uses a single-byte encoding. The element's line break
    // is written as #13#10 between two quoted parts, and each quote inside is doubled.
    const QByteArray expected =
        "I,0,\"\xDAmrtn\xED ozn\xE1men\xED\"\r\n"
        "I,1,10,52,4\r\n"
        "I,2,0,826,1169,50,50,70,70,1,0,0\r\n"
        "I,3,0,1,0,0\r\n"
        "I,3,1,1,0,0\r\n"
        "I,3,2,1,1000,0\r\n"
        "I,3,3,1,0,0\r\n"
        "I,3,4,1,0,0\r\n"
        "I,5,0\r\n"
        "I,6,0,8,8,0,1,0,0\r\n"
        "I,7,0,0,0,0,0,0,0,\r\n"
        "T,1,0,10,0,300,40,Arial,12,0,0,0,0,238,\"\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\"#13#10\"\xE8\x65sk\xE1 \"\"v\xECta\"\"\",0,0,0,\"\",0,\"mvqText\"\r\n";
    // Comparing hex strings makes a mismatch show exactly which byte differs.
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString()) << bytes;

    TTempDir dir;
    const QString file = dir.File(QStringLiteral("Zkouska.pts"));
    // Saving to a file must produce the same bytes as TemplateToBytes.
    ASSERT_TRUE(SaveTemplateFile(file, lines));
    EXPECT_EQ(dir.Read(QStringLiteral("Zkouska.pts")), expected);
    TPredloha back;
    // The name is given in capitals, yet the file is still found.
    ASSERT_TRUE(LoadTemplateFile(dir.File(QStringLiteral("ZKOUSKA.PTS")), back)) << "found through the path layer";
    EXPECT_EQ(back, lines);
    TTemplateModel reread;
    // Reading the loaded lines gives back the description and the Czech text with its line break.
    reread.SetPredloha(back);
    EXPECT_EQ(reread.Popis, model.Popis);
    EXPECT_EQ(reread.Oddily().GetOddil(snBody)->GetElement(0)->Text, QStringLiteral("Žluťoučký kůň\r\nčeská \"věta\""));

    // The euro sign fits the encoding but the snowman does not. The save therefore fails, fills
    // error, and leaves the earlier file in place.
    TPredloha unencodable{QStringLiteral("I,0,\"€ ok but ☃ not\"")};
    QString error;
    EXPECT_FALSE(SaveTemplateFile(file, unencodable, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.Read(QStringLiteral("Zkouska.pts")), expected) << "a refused save leaves the file as it was";
}

TEST(TemplateFileTest, ReadsAnyLineEnd)
{
    TPredloha lines;
    // The result reports whether the last line had a line end; the lines are filled either way.
    // CR, LF and CR LF all end a line, and an empty line between two LFs is kept.
    EXPECT_FALSE(TemplateFromBytes("a\r\nb\rc\nd\n\ne", lines)) << "the last line has no line end";
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(TemplateFromBytes("x\r\n", lines));
    EXPECT_EQ(lines, QStringList{"x"});
    // A single high byte decodes to "č" and has no line end.
    EXPECT_FALSE(TemplateFromBytes("\xE8", lines));
    EXPECT_EQ(lines, QStringList{QStringLiteral("č")});
    // A lone CR counts as a line end, and empty input gives no lines and counts as ended.
    EXPECT_TRUE(TemplateFromBytes("x\r", lines));
    EXPECT_TRUE(TemplateFromBytes("", lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST(TemplateFieldTest, CountsTheFieldsTheReaderTakes)
{
    // An empty line is one field and a trailing comma adds an empty one. A quote in the middle of
    // an unquoted field opens nothing, while an unfinished quoted field sets Unclosed.
    struct TCase { const char* Line; int Fields; bool Unclosed; };
    const TCase cases[] = {
        {"", 1, false},
        {"a", 1, false},
        {"a,", 2, false},
        {"a,,b", 3, false},
        {"\"a,b\",c", 2, false},
        {"\"a\"\"b\",", 2, false},
        {"\"a\"#13#10\"b\",x", 2, false},
        {"x,\"ab", 2, true},
        {"x,\"a,b", 2, true},
        {"x,\"a\"#13#10\"b", 2, true},
        {"x,\"a\"\"", 2, true},
        {"x,a\"b", 2, false},
    };
    for (const TCase& c : cases) {
        // The flag starts opposite to the expected value, so the check fails if TemplateFieldCount
        // does not set it.
        bool unclosed = !c.Unclosed;
        EXPECT_EQ(TemplateFieldCount(QString::fromUtf8(c.Line), &unclosed), c.Fields) << c.Line;
        EXPECT_EQ(unclosed, c.Unclosed) << c.Line;
    }
}

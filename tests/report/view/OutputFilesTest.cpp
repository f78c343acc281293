// The file forms of a report's output: page pictures, the spool stream and
// its reader, character text, HTML and RTF, and the component's exports.
#include "base/RaCodePage.h"
#include "platform/RMeasure.h"
#include "platform/RMetafileIo.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestViewApi.h"
#include "report/view/SestVystFiles.h"
#include "support/FakeReportServices.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

using namespace report;
using testing_support::TFakeServices;
using testing_support::TTempDir;

namespace {

// A file that cannot be opened reads as "<missing>", so prefix and content checks on it fail
// visibly instead of running on empty bytes.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives the four little-endian bytes of v, used to spell out spool headers and records by hand;
// for example, Le32(28) gives 1C 00 00 00.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Positions hold one entry per character boundary, 10 units apart, so "abc" gets 0, 10, 20 and 30.
TFragment Frag(const QString& text, const QString& font, int size, TColor color, bool bold = false,
              bool italic = false)
{
    TFragment f;
    f.Chars = text;
    for (int i = 0; i <= text.size(); ++i)
        f.Positions.push_back(i * 10);
    f.FontName = font;
    f.FontSize = size;
    f.Color = color;
    f.Bold = bold;
    f.Italic = italic;
    return f;
}

// Template elements and the lines of placed pieces, kept for the test's life.
struct TOutputFixture : ::testing::Test {
    // The page settings are shared, so each test starts from a reset 826 by 1169 sheet with fixed
    // margins. TearDown resets them again so that later tests see the defaults.
    void SetUp() override
    {
        ResetPageSettings();
        SheetWidth = 826;
        SheetHeight = 1169;
        LeftMargin = RightMargin = 50;
        TopMargin = BottomMargin = 60;
    }
    void TearDown() override { ResetPageSettings(); }

    // Each element lives on the heap and is owned by elements, so the reference returned and the
    // pointers kept by pieces stay valid as the vector grows.
    TSiReportElement& Element(int kind)
    {
        elements.push_back(std::make_unique<TSiReportElement>());
        TSiReportElement& e = *elements.back();
        e.Kind = kind;
        // Every element starts with 10-point Arial and charset 238, which the RTF golden shows as
        // \fcharset238.
        SetTemplateFont(e.Font, QStringLiteral("Arial"), 10, 0, 0, 238);
        return e;
    }

    // A text piece with one line per entry; each line 1440 units high.
    void AddText(TSestVystup& output, TSiReportElement& e, int page, QRect r, const std::vector<std::vector<TFragment>>& lines)
    {
        // All the lines go into one TRadky that the single piece then holds, so a two-entry list
        // makes one piece with two lines.
        TRadky radky;
        for (const auto& runs : lines) {
            const int i = radky.AddLine(0, 1440, 0, 0);
            radky.GetRadek(i)->Fragments = runs;
        }
        auto piece = std::make_unique<TVystPrvek>(&e, r.x(), r.y(), r.width(), r.height());
        piece->SetLines(radky);
        output.AddElement(std::move(piece), page);
    }

    void AddShape(TSestVystup& output, TSiReportElement& e, int page, QRect r)
    {
        output.AddElement(std::make_unique<TVystPrvek>(&e, r.x(), r.y(), r.width(), r.height()), page);
    }

    // Two pages: a framed rectangle and a line on the first, a text on each.
    void TwoPages(TSestVystup& output)
    {
        TSiReportElement& rect = Element(ekRectangle);
        rect.PenWidth = 2;
        AddShape(output, rect, 0, QRect(10, 10, 200, 100));
        TSiReportElement& text = Element(ekText);
        // The same text element serves both pages, and only the fragment text differs, so the
        // second page can be told apart by "Strana dvě".
        AddText(output, text, 0, QRect(20, 150, 400, 20), {{Frag(QStringLiteral("Strana jedna"), "Arial", 10, 0)}});
        AddText(output, text, 1, QRect(20, 150, 400, 20), {{Frag(QStringLiteral("Strana dvě"), "Arial", 10, 0)}});
    }

    // Owns every element made by Element for the life of the test.
    std::vector<std::unique_ptr<TSiReportElement>> elements;
};

// ---- spool

TEST_F(TOutputFixture, SpoolRoundTripKeepsPagesAndName)
{
    TSestVystup output;
    TwoPages(output);
    QBuffer spool;
    spool.open(QIODevice::WriteOnly);
    ASSERT_TRUE(SaveSpool(output, spool, false, QStringLiteral("Abc")));
    const QByteArray bytes = spool.data();
    // Three characters and the zero: N = 4, header 28, output name at 24.
    EXPECT_EQ(bytes.left(16), Le32(0x00010000) + Le32(28) + Le32(16) + Le32(24));
    // Bytes 16 to 27 hold "Abc" as UTF-16LE with its zero, followed by four zero bytes up to the
    // end of the 28-byte header.
    EXPECT_EQ(bytes.mid(16, 12), QByteArray("A\0b\0c\0\0\0\0\0\0\0", 12));
    // The first record after the header has type 12, the record type that holds a page picture.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 28), 12u);
    // The stream closes with a type-13 record that has no data and then a type-12 record of size
    // 0, which the reader takes as the end.
    EXPECT_EQ(bytes.right(16), Le32(13) + Le32(0) + Le32(12) + Le32(0));

    TSestVystup stored;
    spool.close();
    // Reopening the buffer read-only starts the reading from the first written byte.
    spool.open(QIODevice::ReadOnly);
    ASSERT_TRUE(LoadSpool(stored, spool));
    EXPECT_TRUE(stored.ShowingStored);
    EXPECT_EQ(stored.PageCount(), 2);
    EXPECT_EQ(stored.Title, QStringLiteral("Abc"));
    // Loading replaces the shared paper size with the stored one and zeroes all four margins.
    EXPECT_EQ(PaperWidth(), 826);
    EXPECT_EQ(PaperHeight(), 1169);
    EXPECT_EQ(LeftMargin + RightMargin + TopMargin + BottomMargin, 0);
    // Full-paper pages: the whole sheet at 600 units per inch.
    EXPECT_EQ(stored.StoredPages[0]->Bounds.size(), QSize(826 * 6, 1169 * 6));
    EXPECT_FALSE(stored.StoredPages[1]->IsEmpty());

    // A stored output is written again with its pages.
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    ASSERT_TRUE(SaveSpool(stored, again, false, QString()));
    // back reads the same byte array that again wrote into.
    QBuffer back(&again.buffer());
    back.open(QIODevice::ReadOnly);
    TSestVystup third;
    ASSERT_TRUE(LoadSpool(third, back));
    EXPECT_EQ(third.PageCount(), 2);
}

TEST_F(TOutputFixture, SpoolNameLengths)
{
    TSestVystup output;
    TwoPages(output);
    // Each expected size fits 16 plus 2 bytes per UTF-16 unit of name and zero, rounded up to a
    // multiple of 4, plus 4. An empty name gives 18, then 20, then 24, and "Abcd" gives 26, then
    // 28, then 32.
    for (auto [name, headerSize] : {std::pair{QString(), 24u}, std::pair{QStringLiteral("Abcd"), 32u}}) {
        QBuffer spool;
        spool.open(QIODevice::WriteOnly);
        ASSERT_TRUE(SaveSpool(output, spool, false, name));
        EXPECT_EQ(qFromLittleEndian<quint32>(spool.data().constData() + 4), headerSize) << name;
        // The field at offset 12 stays 4 below the header size in both cases.
        EXPECT_EQ(qFromLittleEndian<quint32>(spool.data().constData() + 12), headerSize - 4);
    }
    TSestVystup empty;
    QBuffer nothing;
    nothing.open(QIODevice::WriteOnly);
    // An output with no pages still succeeds, but it writes not even a header.
    EXPECT_TRUE(SaveSpool(empty, nothing, false, QStringLiteral("x")));
    EXPECT_TRUE(nothing.data().isEmpty());
}

TEST_F(TOutputFixture, MalformedSpoolStreams)
{
    TSestVystup source;
    TwoPages(source);
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    ASSERT_TRUE(SavePageMetafile(source, picture, 0, true, false, true));
    const QByteArray emf = picture.data();
    // A minimal 24-byte header with an empty 8-byte name area, a page record (type 12, byte
    // length, then page 0's real EMF), and an end record (type 12 with length 0).
    const QByteArray header = Le32(0x00010000) + Le32(24) + Le32(16) + Le32(20) + QByteArray(8, '\0');
    const QByteArray page = Le32(12) + Le32(quint32(emf.size())) + emf;
    const QByteArray end = Le32(12) + Le32(0);

    // ok is the result of LoadSpool, while pages and title are what the output holds afterwards,
    // even after a failure.
    struct TCase {
        const char* name;
        QByteArray bytes;
        bool ok;
        int pages;
        QString title;
    };
    // A stream shorter than a header, or one ending in a short record head, reads as success. A
    // size that runs past the stream fails, and so does a page that is no picture. A truncated
    // picture fails but keeps the page read before it. A name field at offset 8 pointing outside
    // the header gives no title, while a bad field at 12 still lets the name be read up to the
    // header's end.
    const std::vector<TCase> cases = {
        {"empty", QByteArray(), true, 0, {}},
        {"18 bytes", header.left(18), true, 0, {}},
        {"one page", header + page + end, true, 1, {}},
        {"end record stops the reading", header + page + end + page + QByteArray("junk"), true, 1, {}},
        {"other records skipped with their data", header + Le32(13) + Le32(5) + "abcde" + page + end, true, 1, {}},
        {"no end record", header + page, true, 1, {}},
        {"header larger than the stream", Le32(0x00010000) + Le32(4096) + Le32(16) + Le32(20) + QByteArray(8, '\0'),
         false, 0, {}},
        {"huge header size", Le32(0x00010000) + Le32(0xFFFFFFF0u) + Le32(16) + Le32(20) + QByteArray(8, '\0'), false,
         0, {}},
        {"record larger than the bytes left", header + Le32(12) + Le32(quint32(emf.size() + 1)) + emf, false, 0, {}},
        {"record size near 4 GB", header + Le32(13) + Le32(0xFFFFFFFFu) + "abc", false, 0, {}},
        {"page that is no picture", header + Le32(12) + Le32(8) + "garbage!" + end, false, 0, {}},
        {"truncated picture", header + page + Le32(12) + Le32(40) + emf.left(40) + end, false, 1, {}},
        {"name offsets beyond the header",
         Le32(0x00010000) + Le32(24) + Le32(16) + Le32(5000) + QByteArray("X\0Y\0Z\0W\0", 8) + page + end, true, 1,
         QStringLiteral("XYZW")},
        {"name offset outside the header", Le32(0x00010000) + Le32(24) + Le32(900) + Le32(1000) + QByteArray(8, 'a') + end,
         true, 0, {}},
        {"short record head at the end", header + page + QByteArray(7, '\0'), true, 1, {}},
    };
    // Every case reads into a fresh output, which reports ShowingStored whatever the result.
    for (const TCase& c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TSestVystup output;
        EXPECT_EQ(LoadSpool(output, stream), c.ok) << c.name;
        EXPECT_EQ(output.PageCount(), c.pages) << c.name;
        EXPECT_EQ(output.Title, c.title) << c.name;
        EXPECT_TRUE(output.ShowingStored) << c.name;
    }
}

// ---- HTML

TEST_F(TOutputFixture, GoldenHtml)
{
    TSestVystup output;
    TSiReportElement& rect = Element(ekRectangle);
    // Colors hold red in the low byte, so 0xFF0000 is written as #0000ff and 0x0000FF as #ff0000.
    rect.BrushColor = 0xFF0000; // blue
    rect.PenColor = 0x0000FF;   // red
    rect.PenWidth = 2;
    // Pen style 1 comes out as dashed borders, and style 2, on the line below, comes out as
    // dotted.
    rect.PenStyle = 1;
    AddShape(output, rect, 0, QRect(0, 0, 100, 50));
    TSiReportElement& line = Element(ekLine);
    line.PenStyle = 2;
    // The top and bottom frames draw both edges of the line, at the 1px width the expected text
    // shows.
    line.SetFrameTop(true);
    line.SetFrameBottom(true);
    AddShape(output, line, 0, QRect(5, 60, 300, 10));
    TSiReportElement& single = Element(ekText);
    single.Alignment = 2;
    // The quote in the font name is escaped as &quot; inside the style.
    SetTemplateFont(single.Font, QStringLiteral("Ar\"ial"), 10, 1, 1, 238);
    single.SetFrameTop(true);
    single.SetFrameLeft(true);
    // ž exists in code page 1250 and is written as its byte 0x9E, while the arrow does not and
    // becomes &#8594;.
    AddText(output, single, 0, QRect(10, 20, 500, 30), {{Frag(QStringLiteral("a<b & \"c\" ž → x"), "Arial", 10, 0)}});
    TSiReportElement& two = Element(ekText);
    two.TextOptions = 1;
    two.SetFrameRight(true);
    AddText(output, two, 0, QRect(10, 100, 300, 60),
            {{Frag(QStringLiteral("a b  c"), "Arial", 10, 0)}, {Frag(QStringLiteral("<d>"), "Arial", 10, 0)}});
    TSiReportElement& rtf = Element(ekText);
    // An RTF text element is left out of the HTML page, since "skryto" appears nowhere in the
    // expected text.
    rtf.SetRtf(true);
    AddText(output, rtf, 0, QRect(0, 0, 100, 20), {{Frag(QStringLiteral("skryto"), "Arial", 10, 0)}});

    QByteArray html;
    WriteHtmlHeader(html);
    ASSERT_TRUE(WriteHtmlPage(output, html, QString(), 0, QStringLiteral("p.bmp")));
    WriteHtmlFooter(html);
    const QByteArray expected =
        "<HTML> <HEAD> <TITLE> </TITLE>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">\n"
        "<META NAME=\"Creator\" CONTENT=\"NerixReportGenerator\">\n"
        "</HEAD> <BODY BGCOLOR = \"#FFFFFF\"><PRE>\n"
        "<DIV STYLE=\"font: 0pt; position: absolute; top: 60px; left: 5px; width: 300px; height: 10px;"
        " border-top: 1px dotted #000000; border-bottom: 1px dotted #000000;\"></DIV>\n"
        "<DIV STYLE=\"font: 0pt; background-color: #0000ff; position: absolute; top: 0px; left: 0px; width: 100px;"
        " height: 50px; border-top: 2px dashed #ff0000; border-right: 2px dashed #ff0000; border-bottom: 2px dashed"
        " #ff0000; border-Left: 2px dashed #ff0000;\"></DIV>\n"
        "<DIV STYLE=\"position: absolute; top: 20px; left: 10px; width: 500px; height: 30px; border-top: 1px solid"
        " #000000; border-Left: 1px solid #000000; font: 10pt Ar&quot;ial; color: #800000\"><p align=\"center\">"
        "<b>a&lt;b &amp; &quot;c&quot; \x9e &#8594; x</b></DIV>\n"
        "<DIV STYLE=\"position: absolute; top: 100px; left: 10px; width: 300px; height: 20px; font: 10pt Arial;"
        " color: #000000\">a b&nbsp;&nbsp;c</DIV>\n"
        "<DIV STYLE=\"position: absolute; top: 120px; left: 10px; width: 300px; height: 20px; font: 10pt Arial;"
        " color: #000000\">&lt;d&gt;</DIV>\n"
        "<DIV STYLE=\"position: absolute; top: 100px; left: 10px; width: 300px; height: 60px; border-right: 1px solid"
        " #000000; font: 0pt\"></DIV>\n"
        "</PRE></BODY> </HTML>\n";
    EXPECT_EQ(html, expected);
}

TEST_F(TOutputFixture, HtmlLineWiderThanItsElementIsCutFromTheEnd)
{
    TSestVystup output;
    TSiReportElement& text = Element(ekText);
    // Worked spacing: 10 × 11 is 110, 110 div 16 is 6, and 20 − 6 gives 14px.
    text.CharPitch = 20;
    const QString whole = QStringLiteral("Dlouhý text, který se do políčka nevejde");
    AddText(output, text, 0, QRect(0, 0, 60, 20), {{Frag(whole, "Arial", 10, 0)}});
    QByteArray html;
    ASSERT_TRUE(WriteHtmlPage(output, html, QString(), 0, QStringLiteral("p.bmp")));
    // Letter spacing: the pitch less 10 x 11 div 16.
    ASSERT_TRUE(html.contains(" letter-spacing: 14px; font: 10pt Arial; color: #000000\">")) << html;
    // The shown text starts after the 9 characters of `#000000">`, and the 7 characters of
    // `</DIV>` plus newline are chopped before the bytes are decoded from code page 1250.
    const QString shown = base::FromCp1250(html.mid(html.indexOf("#000000\">") + 9).chopped(7));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), whole.size());
    EXPECT_TRUE(whole.startsWith(shown)) << shown;
    // The kept prefix must fit the 60-unit width when measured with the element's own font.
    EXPECT_LE(platform::TMeasureMetrics(text.Font.Font).horizontalAdvance(shown), 60);
}

TEST_F(TOutputFixture, HtmlPicturesOfAllPagesHaveTheirOwnNames)
{
    TTempDir dir;
    TSiReportElement& picture = Element(ekPicture);
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    TSestavaTyp report;
    // Each of the 11 pages gets one picture, and the pages are numbered 1 to 11 in the file names.
    for (int page = 0; page < 11; ++page) {
        auto piece = std::make_unique<TVystPrvek>(&picture, 0, 0, 20, 20);
        piece->SetPicture(TPicture{image, nullptr});
        report.Vystup().AddElement(std::move(piece), page);
    }
    // Page 1 gets eleven pictures, so its 11th and page 11's first differ.
    for (int k = 1; k < 11; ++k) {
        auto piece = std::make_unique<TVystPrvek>(&picture, 0, 30 * k, 20, 20);
        piece->SetPicture(TPicture{image, nullptr});
        report.Vystup().AddElement(std::move(piece), 0);
    }
    // Page -1 writes every page, putting the page number before the extension of the name:
    // Zprava1.HTML to Zprava11.HTML.
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Html, dir.File("Zprava.HTML"), -1, false, false), 0);
    EXPECT_TRUE(QFile::exists(dir.File("Zprava1.HTML")));
    EXPECT_TRUE(QFile::exists(dir.File("Zprava11.HTML")));
    const QStringList bitmaps = QDir(dir.Path()).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    // The 11 first pictures plus the 10 extra on page 1 give 21 bitmaps.
    EXPECT_EQ(bitmaps.size(), 21);
    // Picture files are named by page, underscore and picture number, so Zprava1_11 and Zprava11_1
    // stay distinct.
    EXPECT_TRUE(ReadAll(dir.File("Zprava1.HTML")).contains("SRC=\"Zprava1_11.bmp\""));
    EXPECT_TRUE(ReadAll(dir.File("Zprava11.HTML")).contains("SRC=\"Zprava11_1.bmp\""));
    QImage saved(dir.File("Zprava11_1.bmp"));
    // The bitmap is saved at the piece's 20 by 20 size, not at the 4 by 4 size of the image.
    EXPECT_EQ(saved.size(), QSize(20, 20));
}

// ---- RTF

TEST_F(TOutputFixture, GoldenRtf)
{
    TSestVystup output;
    TSiReportElement& text = Element(ekText);
    // Alignment 1 gives \qr in the paragraph.
    text.Alignment = 1;
    text.SetFrameTop(true);
    AddText(output, text, 0, QRect(10, 20, 100, 30),
            {{Frag(QStringLiteral("x\\{}"), "Arial", 10, 0, true),
              Frag(QStringLiteral("č\tž→"), "Times New Roman", 12, 0x0000FF, false, true)}});
    TSiReportElement& line = Element(ekLine);
    // The color table lists black first, then red for 0x0000FF, then PenColor 2 as \red2, taken
    // from its low byte.
    line.PenColor = 2;
    line.PenStyle = 1;
    line.SetFrameTop(true);
    line.SetVariable(true);
    AddShape(output, line, 1, QRect(0, 0, 100, 50));
    TSiReportElement& round = Element(ekRoundRect);
    round.PenWidth = 0;
    // A pen width of 0 gives fLine 0, so the round rectangle has no outline.
    AddShape(output, round, 1, QRect(10, 10, 10, 10));

    QByteArray rtf;
    WriteRtf(output, rtf);
    // Units become twips at 14.4 per unit, and positions add the margins. Paper width 826 gives
    // 11894 and text width 100 gives \absw1440. For position, x 10 + 50 gives \posx864 and y 20 +
    // 60 gives \posy1152. The height is written negative, -432 for 30, and \fs20 is 10pt in
    // half-points.
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deftab720{\\fonttbl{\\f0\\fnil\\fcharset238 Arial;}"
        "{\\f1\\fnil\\fcharset238 Times New Roman;}}{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red2\\green0\\blue0;}"
        "{\\info{\\doccomm Produced by: NERIX Report Generator}}"
        "\\viewkind1\\paperw11894\\paperh16833\\margl720\\margr720\\margt691\\margb691\\headery0\\footery0\r\n"
        "{\\par\\pard\\brdrt\\brdrs\\brdrw20 \\pvpg\\phpg\\absw1440\\absh-432\\posy1152\\posx864"
        "\\f0\\cf0\\fs20 \\b\\qr x\\\\\\{\\}\\b0\\f1\\cf1\\fs24 \\i\\qr \\'e8\\'9e\\u8594?\\i0\\par\\page}"
        "{"
        "{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft864\\shptop1008\\shpright1008\\shpbottom1152\\shpwr3"
        "{\\sp{\\sn shapeType}{\\sv 2}}{\\sp{\\sn fillColor}{\\sv 16777215}}{\\sp{\\sn fLine}{\\sv 0}}"
        "{\\sp{\\sn fBehindDocument}{\\sv 1}}}}"
        "{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft720\\shptop864\\shpright2160\\shpbottom864"
        "{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn lineDashing}{\\sv 1}}{\\sp{\\sn lineColor}{\\sv 32768}}"
        "{\\sp{\\sn lineWidth}{\\sv 9144}}}}"
        "{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft720\\shptop864\\shpright2160\\shpbottom1584"
        "{\\sp{\\sn shapeType}{\\sv 3}}{\\sp{\\sn lineDashing}{\\sv 1}}{\\sp{\\sn fillOpacity}{\\sv 0}}}}"
        "\\par}}";
    EXPECT_EQ(rtf, expected);
}

// ---- the component's exports

struct TExportFixture : TOutputFixture {
    void SetUp() override
    {
        TOutputFixture::SetUp();
        // Every export test starts from the two-page output.
        TwoPages(report.Vystup());
    }
    TTempDir dir;
    TSestavaTyp report;
};

TEST_F(TExportFixture, UpperCaseWmfNameGivesWmf)
{
    // A .WMF name turns the EMF request into a placeable WMF, whose file starts with the key D7 CD
    // C6 9A.
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("X.WMF"), 0, false, false), 0);
    EXPECT_TRUE(ReadAll(dir.File("X.WMF")).startsWith(QByteArray::fromHex("d7cdc69a")));
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("Y.Emf"), 1, false, true), 0);
    // Pages count from 0, so page 1 is the second page, and " EMF" at offset 40 is the signature
    // in the EMF header.
    EXPECT_EQ(ReadAll(dir.File("Y.Emf")).mid(40, 4), QByteArray(" EMF"));
    // All pages keep the name's case and its own extension.
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("Strana.WMF"), -1, false, false), 0);
    EXPECT_TRUE(ReadAll(dir.File("Strana1.WMF")).startsWith(QByteArray::fromHex("d7cdc69a")));
    EXPECT_TRUE(ReadAll(dir.File("Strana2.WMF")).startsWith(QByteArray::fromHex("d7cdc69a")));
    // An extension other than WMF gives a .emf file for each page.
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("out.dat"), -1, false, false), 0);
    EXPECT_TRUE(QFile::exists(dir.File("out1.emf")));
    EXPECT_TRUE(QFile::exists(dir.File("out2.emf")));
}

TEST_F(TExportFixture, PageOutsideTheOutputGives9)
{
    // Page 2 of the two-page output lies outside it and gives 9, as does any export of an empty
    // output.
    EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("a.emf"), 2, false, false), 9);
    EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Html, dir.File("a.html"), 7, false, false), 9);
    EXPECT_FALSE(QFile::exists(dir.File("a.emf")));
    TSestavaTyp empty;
    EXPECT_EQ(WriteReportOutputFile(empty, TPageFileFormat::Emf, dir.File("a.emf"), -1, false, false), 9);

    // A stored output has pictures only: pictures and spool, but no texts.
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Spool, dir.File("a.spl"), -1, false, false), 0);
    QFile spool(dir.File("a.spl"));
    ASSERT_TRUE(spool.open(QIODevice::ReadOnly));
    // Loading the spool replaces the report's output with the stored page pictures.
    ASSERT_TRUE(LoadSpool(report.Vystup(), spool));
    for (TPageFileFormat format : {TPageFileFormat::Html, TPageFileFormat::Rtf, TPageFileFormat::Text})
        EXPECT_EQ(WriteReportOutputFile(report, format, dir.File("s.out"), -1, false, false), 9);
    EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("s.emf"), 1, false, false), 0);
    EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Spool, dir.File("s.spl"), -1, false, false), 0);
    // The stored output is written back as a spool that matches the one it was read from, byte for
    // byte.
    EXPECT_EQ(ReadAll(dir.File("s.spl")), ReadAll(dir.File("a.spl")));
}

TEST_F(TExportFixture, AllPagesIntoReadOnlyFolderGives6)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QDir().mkdir(dir.File("ro"));
    // With the folder read-only, no file can be created in it; the chmod at the end restores write
    // permission so the temporary folder can be removed.
    chmod(QFile::encodeName(dir.File("ro")).constData(), 0555);
    for (TPageFileFormat format : {TPageFileFormat::Emf, TPageFileFormat::Wmf, TPageFileFormat::Html})
        EXPECT_EQ(WriteReportOutputFile(report, format, dir.File("ro/a.x"), -1, false, false), 6);
    // No format leaves even a partial file in the folder.
    EXPECT_TRUE(QDir(dir.File("ro")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    chmod(QFile::encodeName(dir.File("ro")).constData(), 0755);
}

TEST_F(TExportFixture, FailedPageFileGives6AndLeavesNothingHalfWritten)
{
    // Page 2's file cannot be made: a folder stands in its place.
    QDir().mkdir(dir.File("a2.emf"));
    // Page 1 is written to a1.emf before page 2 fails.
    EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("a.emf"), -1, false, false), 6);
    EXPECT_EQ(ReadAll(dir.File("a1.emf")).mid(40, 4), QByteArray(" EMF"));
    const QStringList left = QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Only the finished first page and the blocking folder remain, with no partial file for page
    // 2.
    EXPECT_EQ(left, (QStringList{QStringLiteral("a1.emf"), QStringLiteral("a2.emf")}));
    // A missing folder: nothing written, 6.
    for (TPageFileFormat format : {TPageFileFormat::Spool, TPageFileFormat::Rtf, TPageFileFormat::Text,
                                   TPageFileFormat::Html, TPageFileFormat::Wmf})
        EXPECT_EQ(WriteReportOutputFile(report, format, dir.File("missing/x.out"), 0, false, false), 6);
}

TEST_F(TExportFixture, TextOutputCancelledOrWritten)
{
    // "old" shows whether a cancelled write touches the existing file.
    dir.Write("out.txt", "old");
    {
        // The fake services, with cancel set, exist only inside these braces, and the write made
        // there returns 3.
        TFakeServices services;
        services.cancel = true;
        EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Text, dir.File("out.txt"), -1, false, false), 3);
    }
    EXPECT_EQ(ReadAll(dir.File("out.txt")), QByteArray("old"));
    // Only out.txt remains in the folder, so the cancelled write leaves no other file behind.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // With code page 1250 chosen, the ě of "dvě" is written as the byte 0xEC.
    report.ExportLanguage = slCP1250;
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Text, dir.File("out.txt"), -1, false, false), 0);
    const QByteArray text = ReadAll(dir.File("out.txt"));
    EXPECT_TRUE(text.contains("Strana jedna")) << text;
    EXPECT_TRUE(text.contains("Strana dv\xec")) << text;
}

TEST_F(TExportFixture, TextOutputLeavesPicturesOut)
{
    TSiReportElement& field = Element(ekField);
    auto piece = std::make_unique<TVystPrvek>(&field, 20, 300, 400, 20);
    TRadky lines;
    lines.GetRadek(lines.AddLine(0, 1440, 0, 0))->Fragments = {Frag(QStringLiteral("obrazek"), "Arial", 10, 0)};
    piece->SetLines(lines);
    // The piece has a picture name, and it is left out of the text even though it also holds
    // lines.
    piece->SetPictureName(QStringLiteral("logo.bmp"));
    report.Vystup().AddElement(std::move(piece), 0);
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Text, dir.File("out.txt"), -1, false, false), 0);
    const QByteArray text = ReadAll(dir.File("out.txt"));
    EXPECT_TRUE(text.contains("Strana jedna"));
    EXPECT_FALSE(text.contains("obrazek"));
}

TEST_F(TExportFixture, BackgroundGoesIntoThePictureWhenAsked)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.File("pozadi.png")));
    report.Background = dir.File("pozadi.png");
    report.PrintBackground = true;
    // Counts the bitmap records in page 0's EMF, written with or without the background.
    auto bitmaps = [&](bool background) {
        EXPECT_EQ(WriteReportOutputFile(report, TPageFileFormat::Emf, dir.File("b.emf"), 0, background, false), 0);
        platform::TMetafile list;
        EXPECT_TRUE(platform::ReadMetafile(ReadAll(dir.File("b.emf")), list));
        return std::count_if(list.Records.begin(), list.Records.end(),
                             [](const platform::TMfRecord& r) { return std::holds_alternative<platform::mf::Bitmap>(r); });
    };
    // PrintBackground is set for both calls, yet the 8 by 8 background adds its bitmap only when
    // the export asks for it.
    EXPECT_EQ(bitmaps(true), 1);
    EXPECT_EQ(bitmaps(false), 0);
}

TEST_F(TExportFixture, SpoolAndRtfFiles)
{
    // The description becomes the title stored in the spool header.
    report.Popis = QStringLiteral("Sestava");
    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Spool, dir.File("Vse.SPL"), -1, false, false), 0);
    QFile spool(dir.File("Vse.SPL"));
    ASSERT_TRUE(spool.open(QIODevice::ReadOnly));
    TSestVystup stored;
    ASSERT_TRUE(LoadSpool(stored, spool));
    EXPECT_EQ(stored.PageCount(), 2);
    EXPECT_EQ(stored.Title, QStringLiteral("Sestava"));

    ASSERT_EQ(WriteReportOutputFile(report, TPageFileFormat::Rtf, dir.File("Vse.RTF"), -1, false, false), 0);
    const QByteArray rtf = ReadAll(dir.File("Vse.RTF"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250"));
    // The ě in "dvě" appears as the code page 1250 escape \'ec.
    EXPECT_TRUE(rtf.contains("Strana dv\\'ec"));
    EXPECT_TRUE(rtf.endsWith("\\par}}"));
}

} // namespace

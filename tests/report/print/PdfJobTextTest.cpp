#include "report/print/PdfJobText.h"
#include "report/print/RaPrnPdf.h"

#include "tests/support/PdfTools.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace report;
using testing_support::RunTool;

namespace {

// Where the glyphs of a page content land: every "Tj" and every glyph of a
// "TJ" array, with the font widths given, as (code, x, y) in text space.
struct TPlaced {
    unsigned Code;
    double X, Y;
    QByteArray Matrix; // the text matrix the place is in
};

std::vector<TPlaced> PlaceGlyphs(const QByteArray& content, const TPdfGlyphWidths& widths)
{
    std::vector<TPlaced> placed;
    double size = 0, lx = 0, ly = 0;
    QByteArray matrix;
    for (const QByteArray& line : content.split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() >= 3 && w[2] == "Tf") {
            size = w[1].toDouble();
            if (w.back() == "Tm") {
                lx = ly = 0;
                matrix = w.mid(3, 6).join(' ');
            }
        } else if (w.size() == 7 && w[6] == "Tm") {
            lx = ly = 0;
            matrix = w.mid(0, 6).join(' ');
        } else if (w.size() == 3 && w[2] == "Td") {
            lx += w[0].toDouble();
            ly += w[1].toDouble();
        } else if (w.size() == 5 && w[2] == "Td" && w[4] == "Tj") {
            lx += w[0].toDouble();
            ly += w[1].toDouble();
            placed.push_back({w[3].mid(1, 4).toUInt(nullptr, 16), lx, ly, matrix});
        } else if (line.endsWith("] TJ")) {
            const QByteArray array = line.mid(1, line.size() - 5);
            double pen = lx;
            static const QRegularExpression item(QStringLiteral(R"(<([0-9A-F]*)>|(-?\d+))"));
            for (auto it = item.globalMatch(QString::fromLatin1(array)); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (!m.captured(1).isNull()) {
                    const QString hex = m.captured(1);
                    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4) {
                        const unsigned code = hex.mid(i, 4).toUInt(nullptr, 16);
                        placed.push_back({code, pen, ly, matrix});
                        pen += widths.Width(code) * size / 1000;
                    }
                } else {
                    pen -= m.captured(2).toDouble() * size / 1000;
                }
            }
        }
    }
    return placed;
}

TPdfGlyphWidths Widths()
{
    return ReadPdfGlyphWidths("0 [500 600 700 250]", 1000);
}

QByteArray Compact(const QByteArray& content, bool& changed)
{
    const TPdfGlyphWidths widths = Widths();
    return CompactPageText(content, [&](QByteArrayView name) { return name == "F7" ? &widths : nullptr; },
                           changed);
}

TEST(PdfJobTextTest, GlyphWidthsReadBothFormsAndStopAtNonsense)
{
    const struct {
        const char* array;
        std::vector<double> expected; // codes 0..n-1; past them the default
    } rows[] = {
        {"0 [365 667 333]", {365, 667, 333}},
        {"2 4 500", {1000, 1000, 500, 500, 500}},
        {"0 [100] 1 2 250 3 [300.5]", {100, 250, 250, 300.5}},
        {"0 [100] 70000 [5]", {100}},  // a code past 65535 ends the reading
        {"0 [100] 3 1 250", {100}},    // a range backwards
        {"0 [100 x 300]", {100}},      // a width that is no number
        {"", {}},
    };
    for (const auto& row : rows) {
        const TPdfGlyphWidths w = ReadPdfGlyphWidths(row.array, 1000);
        for (size_t code = 0; code < row.expected.size(); ++code)
            EXPECT_DOUBLE_EQ(w.Width(unsigned(code)), row.expected[code]) << row.array << " code " << code;
        EXPECT_DOUBLE_EQ(w.Width(60000), 1000) << row.array;
    }
}

TEST(PdfJobTextTest, EveryGlyphKeepsItsPlaceInTheRuns)
{
    // three lines: one spaced exactly by the widths, one with a kerned pair
    // and a drift, one on another baseline after a new text matrix, and a
    // marked-content bracket
    const QByteArray content = "q\nBT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n"
                               "300 -300 Td <0000> Tj\n50 0 Td <0001> Tj\n60 0 Td <0002> Tj\n"
                               "70 0 Td <0003> Tj\n24.1 0 Td <0000> Tj\n50.2 0 Td <0001> Tj\n"
                               "/Span << /Lang (cs) >> BDC\n"
                               "-400 -120 Td <0002> Tj\n70 0 Td <0002> Tj\nEMC\nET\nQ\n";
    bool changed = false;
    const QByteArray out = Compact(content, changed);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(out.startsWith("q\nBT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n")) << out.constData();
    EXPECT_TRUE(out.endsWith("EMC\nET\nQ\n")) << out.constData();
    EXPECT_TRUE(out.contains("[<0000000100020003>")) << out.constData(); // the exact part is one string
    const std::vector<TPlaced> before = PlaceGlyphs(content, Widths());
    const std::vector<TPlaced> after = PlaceGlyphs(out, Widths());
    ASSERT_EQ(before.size(), after.size()) << out.constData();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].Code, before[i].Code) << i;
        EXPECT_NEAR(after[i].X, before[i].X, 0.25) << i << "\n" << out.constData();
        EXPECT_NEAR(after[i].Y, before[i].Y, 1e-9) << i;
    }
    EXPECT_LT(out.size(), content.size() * 3 / 4);
}

// A text as the engine writes it: the brush and pen outside, the text's
// colour inside its own "q ... Q".
QByteArray EngineText(const char* colour, const char* matrix, const char* glyphs, const char* between = "")
{
    return QByteArray("/CSp cs 1 1 1 scn\n/GSa gs\n0 0 0 SCN\n1 w 2 J 2 j []0  d\n") + between + "q\n/CSp cs "
           + colour + " scn\n/GSa gs\nBT\n/F7 100 Tf " + matrix + " Tm\n" + glyphs + "ET\nQ\n";
}

TEST(PdfJobTextTest, TextsDrawnInOneStateShareOneTextObject)
{
    const char* upright = "1 0 0 -1 0 0";
    const char* a = "300 -300 Td <0000> Tj\n50 0 Td <0001> Tj\n";
    const char* b = "900 -300 Td <0002> Tj\n70 0 Td <0003> Tj\n";
    const char* c = "300 -420 Td <0001> Tj\n";
    const struct {
        QByteArray content;
        int objects; // text objects afterwards
    } rows[] = {
        {EngineText("0 0 0", upright, a) + EngineText("0 0 0", upright, b) + EngineText("0 0 0", upright, c), 1},
        // another colour, a clip, a cell filled between them
        {EngineText("0 0 0", upright, a) + EngineText("1 0 0", upright, b), 2},
        {EngineText("0 0 0", upright, a) + EngineText("0 0 0", upright, b, "0 0 500 500 re W n\n"), 2},
        {EngineText("0 0 0", upright, a) + "0 0 500 500 re\nf\n" + EngineText("0 0 0", upright, b), 2},
        // a rotated text goes on in the object; its matrix stays and the next one's comes back
        {EngineText("0 0 0", upright, a) + EngineText("0 0 0", "0 -1 -1 0 0 0", b)
             + EngineText("0 0 0", upright, c),
         1},
        // a text the runs do not understand stays in its own object
        {EngineText("0 0 0", upright, a) + EngineText("0 0 0", upright, "5 Tc\n900 -300 Td <0002> Tj\n"), 2},
        // the state changed inside: two saves
        {EngineText("0 0 0", upright, a) + EngineText("0 0 0", upright, b, "q\n"), 2},
    };
    for (const auto& row : rows) {
        bool changed = false;
        const QByteArray out = Compact(row.content, changed);
        ASSERT_TRUE(changed);
        EXPECT_EQ(out.count("BT\n"), row.objects) << out.constData();
        EXPECT_EQ(out.count("BT\n"), out.count("ET\n"));
        EXPECT_EQ(out.count("q\n") - out.count("Q\n"), row.content.count("q\n") - row.content.count("Q\n"));
        // each text joined to the one before leaves out its brush and its colour
        const qsizetype joins = row.content.count("BT\n") - row.objects;
        EXPECT_EQ(out.count(" scn\n"), row.content.count(" scn\n") - 2 * joins) << out.constData();
        const std::vector<TPlaced> before = PlaceGlyphs(row.content, Widths());
        const std::vector<TPlaced> after = PlaceGlyphs(out, Widths());
        ASSERT_EQ(before.size(), after.size()) << out.constData();
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].Code, before[i].Code) << i;
            EXPECT_NEAR(after[i].X, before[i].X, 0.25) << i << "\n" << out.constData();
            EXPECT_NEAR(after[i].Y, before[i].Y, 1e-9) << i << "\n" << out.constData();
            EXPECT_EQ(after[i].Matrix, before[i].Matrix) << i << "\n" << out.constData();
        }
    }
}

// A face without a bold of its own is drawn bold by the engine twice, the
// second time a little aside in an empty text bracket that the conversion
// drops, so the PDF's text held the word twice. It is drawn once, filled
// and outlined in its colour as wide as the engine's offset.
TEST(PdfJobTextTest, AFakedBoldTextIsDrawnOnceWithAnOutline)
{
    const QByteArray first = "300 -300 Td <0000> Tj\n50 0 Td <0001> Tj\n60 0 Td <0002> Tj\n";
    const QByteArray second = "297.5 -300 Td <0000> Tj\n50 0 Td <0001> Tj\n60 0 Td <0002> Tj\n";
    const auto job = [&](const QByteArray& fill, const QByteArray& bold) {
        return "q\n" + fill + "\n/GSa gs\nBT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n" + first
               + "1 0 0 -1 0 0 Tm\n/Span << /ActualText <> >> BDC\n" + bold + "EMC\nET\nQ\n";
    };
    bool changed = false;
    const QByteArray content = job("/CSp cs 0.5 0 0 scn", second);
    const QByteArray out = Compact(content, changed);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(out.contains("q\n/CSp CS 0.5 0 0 SCN\n2.5 w 1 j 2 Tr\nBT\n")) << out.constData();
    EXPECT_FALSE(out.contains("ActualText")) << out.constData();
    EXPECT_EQ(out.count("BT\n"), 1);
    EXPECT_EQ(out.count("q\n") - out.count("Q\n"), 0) << "the outline's state is its own";
    const std::vector<TPlaced> after = PlaceGlyphs(out, Widths());
    ASSERT_EQ(after.size(), 3u) << "each glyph once";
    EXPECT_NEAR(after[2].X, 410, 0.25);

    // a second pass that is not the same glyphs aside, or no colour known:
    // the text object stays as the engine wrote it
    const QByteArray others[] = {
        job("/CSp cs 0.5 0 0 scn", "297.5 -300 Td <0000> Tj\n50 0 Td <0001> Tj\n"),
        job("/CSp cs 0.5 0 0 scn", "297.5 -300 Td <0000> Tj\n50 0 Td <0003> Tj\n60 0 Td <0002> Tj\n"),
        job("/CSp cs 0.5 0 0 scn", "297.5 -300 Td <0000> Tj\n51 0 Td <0001> Tj\n60 0 Td <0002> Tj\n"),
        job("0 0 0 scn", second),
        job("/CSp cs 0.5 0 0 scn\nQ", second),
    };
    for (const QByteArray& other : others) {
        const QByteArray kept = Compact(other, changed);
        EXPECT_TRUE(kept.contains("/Span << /ActualText <> >> BDC\n")) << kept.constData();
        EXPECT_FALSE(kept.contains(" Tr\n")) << kept.constData();
    }
}

TEST(PdfJobTextTest, TextObjectsItDoesNotUnderstandStayAsTheyAre)
{
    const QByteArray rows[] = {
        // an unknown font
        "BT\n/F9 100 Tf 1 0 0 -1 0 0 Tm\n300 -300 Td <0000> Tj\n50 0 Td <0001> Tj\nET\n",
        // a text operator the engine does not write
        "BT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n5 Tc\n300 -300 Td <0000> Tj\nET\n",
        // two glyphs in one string, a number in exponent form
        "BT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n300 -300 Td <00000001> Tj\nET\n",
        "BT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n3e2 -300 Td <0000> Tj\nET\n",
        // a size of 0, and a text object without its end
        "BT\n/F7 0 Tf 1 0 0 -1 0 0 Tm\n300 -300 Td <0000> Tj\nET\n",
        "BT\n/F7 100 Tf 1 0 0 -1 0 0 Tm\n300 -300 Td <0000> Tj\n",
    };
    for (const QByteArray& content : rows) {
        bool changed = true;
        EXPECT_EQ(Compact(content, changed), content);
        EXPECT_FALSE(changed) << content.constData();
    }
}

// A page of Czech text in the faces and styles the programs print with,
// drawn by Qt's PDF engine as a print job is.
QString DrawJob(const QString& folder)
{
    const QString path = folder + QStringLiteral("/job.pdf");
    QPdfWriter writer(path);
    writer.setResolution(600);
    QPainter p(&writer);
    int y = 300;
    for (const char* face : {"Liberation Serif", "Liberation Sans", "DejaVu Sans"}) {
        for (const int style : {0, 1, 2}) {
            QFont font(QString::fromLatin1(face));
            font.setPixelSize(style == 2 ? 140 : 90);
            font.setBold(style == 1);
            font.setItalic(style == 2);
            p.setFont(font);
            p.drawText(200, y, QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – Šťastná Řehoř Ďurčová"));
            y += 260;
        }
    }
    // text laid out at the places a report gives, not the font's advances
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(100);
    p.setFont(font);
    const QString word = QStringLiteral("Úmrtní oznámení");
    for (int i = 0; i < word.size(); ++i)
        p.drawText(200 + i * 61, y, word.mid(i, 1));
    // texts in other colours, a cell filled between two, a text turned and
    // an underlined one: what shares a text object and what does not
    p.setPen(QColor(210, 210, 210));
    p.drawText(200, y + 200, QStringLiteral("Červená"));
    p.drawText(1200, y + 200, QStringLiteral("Ještě červená"));
    p.setPen(Qt::black);
    p.drawText(2400, y + 200, QStringLiteral("Černá"));
    p.fillRect(QRect(200, y + 260, 1400, 160), Qt::lightGray);
    p.drawText(200, y + 380, QStringLiteral("Na šedém poli"));
    p.save();
    p.translate(3800, y + 1400);
    p.rotate(-90);
    p.drawText(0, 0, QStringLiteral("Svisle psaný řádek"));
    p.restore();
    p.drawText(200, y + 600, QStringLiteral("Za svislým"));
    font.setUnderline(true);
    p.setFont(font);
    p.drawText(200, y + 800, QStringLiteral("Podtržené jméno"));
    font.setUnderline(false);
    p.setFont(font);
    p.drawText(200, y + 1000, QStringLiteral("Poslední řádek"));
    p.end();
    return path;
}

QImage Rendered(const QString& pdf, const QString& prefix)
{
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".pgm"));
}

TEST(PdfJobTextTest, AJobDrawnByTheEngineReadsAndLooksTheSameAfterwards)
{
    testing_support::TTempDir dir;
    const QString folder = QDir::currentPath();
    const QString job = DrawJob(folder);
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray pdf = file.readAll();
    file.close();
    const QByteArray original = pdf;
    ASSERT_TRUE(CompactTextRuns(pdf));
    // 32 texts drawn; the ones in one state went on in one text object
    const qsizetype objects = pdf.count("\nBT\n");
    EXPECT_GT(objects, 3);
    EXPECT_LT(objects, 16);
    const QString compact = folder + QStringLiteral("/compact.pdf");
    QFile out(compact);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();

    EXPECT_EQ(testing_support::PdfInfoField(compact, QStringLiteral("Pages")), QStringLiteral("1"));
    const QString textBefore = RunTool(QStringLiteral("pdftotext"), {job, QStringLiteral("-")});
    const QString textAfter = RunTool(QStringLiteral("pdftotext"), {compact, QStringLiteral("-")});
    EXPECT_TRUE(textBefore.contains(QStringLiteral("žluťoučký")));
    EXPECT_EQ(textAfter, textBefore);
    // no error from poppler reading the rewritten file
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {compact});
    info.waitForFinished(30000);
    EXPECT_TRUE(info.readAllStandardError().isEmpty());

    const QImage a = Rendered(job, folder + QStringLiteral("/a"));
    const QImage b = Rendered(compact, folder + QStringLiteral("/b"));
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    qint64 differing = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int pa = qGray(a.pixel(x, y)), pb = qGray(b.pixel(x, y));
            inked += pa < 128;
            differing += std::abs(pa - pb) > 96;
        }
    EXPECT_GT(inked, 2000);
    EXPECT_LT(differing, inked / 200) << differing << " of " << inked;
    EXPECT_LT(pdf.size(), original.size() * 2); // the content is stored plain, and yet small
}

// One page drawing the same words in two faces of other widths, so that
// each face's glyph codes stand for the same letters.
QByteArray TwoFaceJob()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    QPainter p(&writer);
    int y = 400;
    for (const char* face : {"Liberation Sans", "Liberation Mono"}) {
        QFont font(QString::fromLatin1(face));
        font.setPixelSize(100);
        p.setFont(font);
        p.drawText(300, y, QStringLiteral("Jméno Příjmení Wolfgang Ďurčová"));
        y += 300;
    }
    p.end();
    return bytes;
}

// Every word of the text with its box, as poppler reads the file.
QString WordBoxes(const testing_support::TTempDir& dir, const QByteArray& pdf)
{
    const QString file = dir.Write(QStringLiteral("boxes.pdf"), pdf);
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
}

// The word boxes of two readings, each the same word within a hundredth of
// a point.
void ExpectSameBoxes(const QString& a, const QString& b)
{
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    std::vector<QRegularExpressionMatch> wa, wb;
    for (auto it = word.globalMatch(a); it.hasNext();)
        wa.push_back(it.next());
    for (auto it = word.globalMatch(b); it.hasNext();)
        wb.push_back(it.next());
    ASSERT_GT(wa.size(), 3u);
    ASSERT_EQ(wa.size(), wb.size()) << b.toStdString();
    for (size_t i = 0; i < wa.size(); ++i) {
        EXPECT_EQ(wa[i].captured(5), wb[i].captured(5));
        for (int c = 1; c <= 4; ++c)
            EXPECT_NEAR(wa[i].captured(c).toDouble(), wb[i].captured(c).toDouble(), 0.01)
                << wa[i].captured(5).toStdString();
    }
}

// The fonts are those the page's resources name, whatever their names: with
// two names given to each other's font, the text keeps its places.
TEST(PdfJobTextTest, FontsAreTheOnesThePageResourcesName)
{
    testing_support::TTempDir dir(false);
    QByteArray pdf = TwoFaceJob();
    static const QRegularExpression pair(QStringLiteral(R"(/F(\d+) (\d+) 0 R\n/F(\d+) (\d+) 0 R)"));
    const QRegularExpressionMatch m = pair.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    ASSERT_EQ(m.captured(2).size(), m.captured(4).size());
    const QByteArray swapped = QStringLiteral("/F%1 %2 0 R\n/F%3 %4 0 R")
                                   .arg(m.captured(1), m.captured(4), m.captured(3), m.captured(2))
                                   .toLatin1();
    pdf.replace(m.capturedStart(), m.capturedLength(), swapped);
    // each face now draws at the other's advances: the words fall apart,
    // and so they stay
    const QString before = WordBoxes(dir, pdf);
    ASSERT_TRUE(CompactTextRuns(pdf));
    ExpectSameBoxes(before, WordBoxes(dir, pdf));
}

// A file with an incremental update, or whose page content is not read,
// is left as it is: the passes move one table only.
TEST(PdfJobTextTest, AnUpdatedFileOrOneWithAnUnreadContentStaysAsItIs)
{
    QByteArray updated = TwoFaceJob();
    const qsizetype table = updated.lastIndexOf("\nxref\n") + 1;
    const qsizetype size = updated.mid(updated.indexOf("/Size ", table) + 6, 8).split('\n').first().toLongLong();
    const qsizetype object = updated.size();
    updated += "1 0 obj\n<< /Title (Parte) >>\nendobj\n";
    const qsizetype newTable = updated.size();
    updated += "xref\n1 1\n" + QByteArray::number(object).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size "
               + QByteArray::number(size) + " /Root 2 0 R /Info 1 0 R /Prev " + QByteArray::number(table)
               + " >>\nstartxref\n" + QByteArray::number(newTable) + "\n%%EOF\n";
    // a page content of a filter it does not read
    QByteArray filtered = TwoFaceJob();
    filtered.replace("/Filter /FlateDecode\n>>\nstream", "/Filter /LZWDecode\n>>\nstream");
    for (QByteArray pdf : {updated, filtered}) {
        const QByteArray before = pdf;
        EXPECT_FALSE(CompactTextRuns(pdf));
        EXPECT_EQ(pdf, before);
    }
    QByteArray maps = updated;
    EXPECT_FALSE(ExpandToUnicodeRanges(maps)) << "the text maps stay too";
    EXPECT_EQ(maps, updated);
    QByteArray edited = updated;
    EXPECT_FALSE(ApplyPdfEdits(edited, {{20, 1, "x"}}));
    EXPECT_EQ(edited, updated);
    EXPECT_EQ(PdfPageCount(updated), -1);
    EXPECT_EQ(PdfPageCount(TwoFaceJob()), 1);
}

TEST(PdfJobTextTest, AFileNotLaidOutAsExpectedStaysAsItIs)
{
    const QByteArray rows[] = {
        "",
        "%PDF-1.4\nno table here\n",
        "%PDF-1.4\n1 0 obj\n<<\n/Type /Page\n/Contents 2 0 R\n>>\nendobj\nstartxref\n5\n%%EOF\n",
    };
    for (QByteArray pdf : rows) {
        const QByteArray before = pdf;
        EXPECT_FALSE(CompactTextRuns(pdf));
        EXPECT_EQ(pdf, before);
    }
}

TEST(PdfJobTextTest, EditsMoveTheCrossReferenceTable)
{
    const QByteArray objects = "%PDF-1.4\n1 0 obj\n(abc)\nendobj\n2 0 obj\n(def)\nendobj\n";
    const auto row = [](qsizetype offset) {
        return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    };
    QByteArray pdf = objects + "xref\n0 3\n0000000000 65535 f \n" + row(objects.indexOf("1 0 obj"))
                     + row(objects.indexOf("2 0 obj")) + "trailer\n<< /Size 3 >>\nstartxref\n"
                     + QByteArray::number(objects.size()) + "\n%%EOF\n";
    ASSERT_TRUE(ApplyPdfEdits(pdf, {{pdf.indexOf("abc"), 3, "abcdefgh"}}));
    const qsizetype second = pdf.indexOf("2 0 obj");
    EXPECT_EQ(second, objects.indexOf("2 0 obj") + 5);
    EXPECT_TRUE(pdf.contains(row(second))) << pdf.constData();
    EXPECT_TRUE(pdf.contains(row(objects.indexOf("1 0 obj"))));
    EXPECT_TRUE(pdf.endsWith("startxref\n" + QByteArray::number(pdf.indexOf("xref\n0 3")) + "\n%%EOF\n"))
        << pdf.constData();
    // overlapping edits are refused
    const QByteArray before = pdf;
    EXPECT_FALSE(ApplyPdfEdits(pdf, {{10, 5, "x"}, {12, 1, "y"}}));
    EXPECT_EQ(pdf, before);
}

} // namespace

// Pictures of a PDF job drawn as stand-ins and put back once the job is
// written: the job must come out as Qt's engine writes it with the pictures
// drawn directly, checked with poppler's tools.
#include "report/print/PdfImageStandIns.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"

#include "support/PdfTools.h"
#include "support/TempDir.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

using namespace report;
using testing_support::PdfImageBytes;
using testing_support::PdfImageList;
using testing_support::PdfPages;
using testing_support::TTempDir;

namespace {

// A photograph-like picture: smooth colours with noise.
QImage Photo(int width, int height, quint32 seed, QImage::Format format = QImage::Format_RGB32)
{
    // The generator is seeded, so a seed always gives the same pixels; the channels wrap through &
    // 255.
    QImage image(width, height, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(32));
            // Opaque pictures get alpha 255; others ramp from 64 at the left edge, e.g. x = 39 of
            // width 40 gives 64 + 39*191/40 = 250.
            const int alpha = format == QImage::Format_RGB32 ? 255 : 64 + (x * 191 / width);
            image.setPixel(x, y, qRgba((x * 200 / width + n) & 255, (y * 180 / height + n) & 255, 120 + n, alpha));
        }
    return image;
}

// One picture placed on page 0 or 1 of a two-page job, in the writer's 600-dpi units.
struct TDrawn {
    int Page = 0;
    QImage Picture;
    QRectF At;
    QRectF Part; // empty: the whole picture
};

// A job of two pages with the pictures drawn, written to `file`: directly,
// or through stand-ins that are put back into the written file.
void WriteJob(const QString& file, const std::vector<TDrawn>& drawn, TPdfImageStandIns* standIns)
{
    {
        // The inner block destroys the painter and writer, finishing the file before it is read
        // back.
        QPdfWriter writer(file);
        writer.setResolution(600);
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 300), QStringLiteral("Strana 1"));
        for (int page = 0; page < 2; ++page) {
            if (page > 0)
                writer.newPage();
            for (const TDrawn& d : drawn) {
                if (d.Page != page)
                    continue;
                // An empty Part means the whole picture, so both ways of drawing get the same
                // source rectangle.
                const QRectF part = d.Part.isEmpty() ? QRectF(d.Picture.rect()) : d.Part;
                if (standIns)
                    standIns->Draw(painter, d.At, d.Picture, part);
                else
                    painter.drawImage(d.At, d.Picture, part);
            }
        }
    }
    // PutBack rewrites the PDF in memory; the file is then truncated and written again. An ASSERT
    // failure here only leaves WriteJob.
    if (standIns) {
        QFile job(file);
        ASSERT_TRUE(job.open(QIODevice::ReadOnly));
        QByteArray pdf = job.readAll();
        job.close();
        ASSERT_TRUE(standIns->PutBack(pdf));
        ASSERT_TRUE(job.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(job.write(pdf), pdf.size());
    }
}

void ExpectSameJob(const QString& direct, const QString& throughStandIns)
{
    // The two jobs must have the same image list, the same image stream bytes, and two pages that
    // render pixel for pixel alike.
    const QString list = PdfImageList(direct);
    EXPECT_FALSE(list.isEmpty());
    EXPECT_EQ(PdfImageList(throughStandIns), list);
    EXPECT_EQ(PdfImageBytes(throughStandIns), PdfImageBytes(direct));
    const std::vector<QImage> a = PdfPages(direct), b = PdfPages(throughStandIns);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == b[i]) << "page " << i + 1 << " looks different";
}

} // namespace

TEST(PdfImageStandInsTest, AJobThroughStandInsComesOutAsDrawnDirectly)
{
    const QImage photo = Photo(120, 80, 1);
    const QImage other = Photo(64, 96, 2);
    struct Row {
        const char* why;
        std::vector<TDrawn> drawn;
        bool standIns; // whether the job draws any stand-in
    } rows[] = {
        {"an opaque picture drawn whole is coded by the engine as JPEG", {{0, photo, QRectF(600, 600, 2400, 1600), {}}},
         true},
        {"a picture with transparency keeps its mask: drawn directly",
         {{0, Photo(40, 30, 3, QImage::Format_ARGB32), QRectF(600, 600, 800, 600), {}}}, false},
        {"a part of a picture is coded by the engine as a picture of its own",
         {{0, photo, QRectF(600, 600, 1000, 800), QRectF(10, 10, 50, 40)}}, false},
        {"one picture twice on a page and on the next page is written once",
         {{0, photo, QRectF(600, 600, 1200, 800), {}},
          {0, photo, QRectF(600, 2000, 2400, 1600), {}},
          {1, photo, QRectF(100, 100, 600, 400), {}}},
         true},
        {"two pictures and one drawn directly between them",
         {{0, photo, QRectF(600, 600, 1200, 800), {}},
          {0, Photo(40, 30, 4, QImage::Format_ARGB32), QRectF(600, 1600, 800, 600), {}},
          {1, other, QRectF(300, 300, 640, 960), {}}},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir(false);
        TPdfImageStandIns standIns;
        WriteJob(dir.File(QStringLiteral("primo.pdf")), row.drawn, nullptr);
        WriteJob(dir.File(QStringLiteral("zastupci.pdf")), row.drawn, &standIns);
        EXPECT_EQ(standIns.IsEmpty(), !row.standIns);
        ExpectSameJob(dir.File(QStringLiteral("primo.pdf")), dir.File(QStringLiteral("zastupci.pdf")));
    }
}

TEST(PdfImageStandInsTest, APictureChangedAfterPrintingIsCodedAnew)
{
    TTempDir dir(false);
    QImage photo = Photo(120, 80, 5);
    const QRectF at(600, 600, 2400, 1600);
    TPdfImageStandIns first;
    WriteJob(dir.File(QStringLiteral("prvni.pdf")), {{0, photo, at, {}}}, &first);
    for (int x = 0; x < 60; ++x)
        photo.setPixel(x, 40, qRgb(255, 255, 0));
    TPdfImageStandIns second;
    WriteJob(dir.File(QStringLiteral("druhy.pdf")), {{0, photo, at, {}}}, &second);
    WriteJob(dir.File(QStringLiteral("primo.pdf")), {{0, photo, at, {}}}, nullptr);
    ExpectSameJob(dir.File(QStringLiteral("primo.pdf")), dir.File(QStringLiteral("druhy.pdf")));
    EXPECT_NE(PdfImageBytes(dir.File(QStringLiteral("prvni.pdf"))), PdfImageBytes(dir.File(QStringLiteral("druhy.pdf"))));
}

TEST(PdfImageStandInsTest, AJobNotLaidOutAsExpectedIsRefusedUnchanged)
{
    TTempDir dir(false);
    const QString file = dir.File(QStringLiteral("uloha.pdf"));
    TPdfImageStandIns standIns;
    {
        QPdfWriter writer(file);
        QPainter painter(&writer);
        standIns.Draw(painter, QRectF(100, 100, 500, 400), Photo(50, 40, 6), QRectF(0, 0, 50, 40));
    }
    const QByteArray job = dir.Read(QStringLiteral("uloha.pdf"));
    ASSERT_TRUE(job.contains("/Width 8\n"));
    const qsizetype startxref = job.lastIndexOf("startxref");
    struct Row {
        const char* why;
        QByteArray from, to;
        qsizetype after = 0;
    } rows[] = {
        {"the table's start points elsewhere", "startxref\n", "startxref\n1", startxref},
        {"no cross-reference table", "\nxref\n", "\nxrex\n"},
        {"the stand-in's object has another size", "/Width 8\n", "/Width 9\n"},
        {"the stand-in's object has no image type", "/Subtype /Image", "/Subtype /Imagf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QByteArray damaged = job;
        // The first match after row.after is replaced; the startxref row searches from the last
        // startxref and puts a 1 in front of its offset.
        const qsizetype at = damaged.indexOf(row.from, row.after);
        ASSERT_GE(at, 0);
        damaged.replace(at, row.from.size(), row.to);
        const QByteArray before = damaged;
        // Each damaged job must be refused and left exactly as it was.
        EXPECT_FALSE(standIns.PutBack(damaged));
        EXPECT_EQ(damaged, before);
    }
    QByteArray whole = job;
    EXPECT_TRUE(standIns.PutBack(whole));
    EXPECT_FALSE(whole.contains("/Width 8\n"));
    EXPECT_TRUE(whole.contains("/Width 50\n/Height 40\n"));
}

// The printer's tidying of a finished job puts the pictures in, after the
// text passes; a job whose pictures cannot be put in does not go on.
TEST(PdfImageStandInsTest, TheJobsTidyingPutsThePicturesInOrStopsTheJob)
{
    TTempDir dir(false);
    const QImage photo = Photo(120, 80, 7);
    const std::vector<TDrawn> drawn = {{0, photo, QRectF(600, 600, 2400, 1600), {}}};
    TPdfImageStandIns standIns;
    WriteJob(dir.File(QStringLiteral("primo.pdf")), drawn, nullptr);
    {
        QPdfWriter writer(dir.File(QStringLiteral("uloha.pdf")));
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 300), QStringLiteral("Strana 1"));
        standIns.Draw(painter, drawn[0].At, photo, QRectF(photo.rect()));
    }
    ASSERT_FALSE(standIns.IsEmpty());
    // TidyDrawnJob puts the 120 x 80 picture in, coded with the same bytes as the direct job.
    ASSERT_NO_THROW(TidyDrawnJob(dir.File(QStringLiteral("uloha.pdf")), &standIns));
    EXPECT_TRUE(PdfImageList(dir.File(QStringLiteral("uloha.pdf"))).contains(QStringLiteral(" 120    80  rgb")));
    EXPECT_EQ(PdfImageBytes(dir.File(QStringLiteral("uloha.pdf"))), PdfImageBytes(dir.File(QStringLiteral("primo.pdf"))));

    // a job that is no PDF throws
    {
        QFile text(dir.File(QStringLiteral("text.pdf")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a job");
    }
    EXPECT_THROW(TidyDrawnJob(dir.File(QStringLiteral("text.pdf")), &standIns), EPrinter);
    {
        QPdfWriter writer(dir.File(QStringLiteral("jina.pdf")));
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 300), QStringLiteral("bez obrázku"));
    }
    EXPECT_NO_THROW(TidyDrawnJob(dir.File(QStringLiteral("jina.pdf")), nullptr));
}

// A listing: a report of N rows (five fields a row) as the
// operator runs it on a display.
//
// - The run with the progress window shown against the same run without
//   it (no services registered), side by side; on a display when DISPLAY
//   is set (the progress window's repaints are what is measured), else
//   offscreen.
// - 10,000 rows (197 pages) to PDF: the output written on the virtual PDF
//   printer and converted, against Ghostscript's library alone converting
//   the job file that the same road drew (kept as the conversion reads it)
//   with the conversion's arguments; and the page content of that job file
//   per page, uncompressed. Beside them, Ghostscript on the same pages
//   written with simple TrueType fonts: the fastest job it could be handed.
//
//   build/bench/bench_listing
//   DISPLAY=:95 build/bench/bench_listing
//   MVQUELO_BENCH_KEEP=job.pdf build/bench/bench_listing   # keeps the job file
#include "BenchSupport.h"
#include "GhostscriptFloor.h"
#include "SimpleFontPdf.h"
#include "base/RaSettings.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/run/Sestavy.h"
#include "report/view/SestViewApi.h"
#include "report/view/SestViewServices.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace report;

QTemporaryDir* g_dir = nullptr;

QString Folder()
{
    return g_dir->path() + QStringLiteral("/");
}

// A field element: field `field`, at `left`, `width` wide.
QString Field(int field, int left, int width, const char* font)
{
    return QStringLiteral("T,2,%1,%2,0,%3,18,%4,9,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"")
        .arg(field)
        .arg(left)
        .arg(width)
        .arg(QString::fromLatin1(font));
}

// The listing: a body of five fields a row.
void SetUpListing(TSestava& report, int rows, int& step)
{
    report.IsStored = true;
    report.SetFieldNames({QStringLiteral("Cislo"), QStringLiteral("Jmeno"), QStringLiteral("Datum"),
                          QStringLiteral("Misto"), QStringLiteral("Castka")});
    report.SetPredloha({
        QStringLiteral("I,3,2,1,20,0"),
        Field(0, 0, 60, "Arial"),
        Field(1, 70, 220, "Times New Roman"),
        Field(2, 300, 90, "Arial"),
        Field(3, 400, 250, "Times New Roman"),
        Field(4, 660, 100, "Courier New"),
    });
    report.OnGetData = [](TSestavaD&) {};
    report.OnStepData = [&step, rows](TSestavaD& r, TStepDir dir) {
        step = dir == sdFirst ? 1 : step + 1;
        r.FieldValues = QStringList{QString::number(step), QStringLiteral("Jaroslav Novák %1").arg(step % 97),
                                    QStringLiteral("%1.01.2026").arg(step % 28 + 1),
                                    QStringLiteral("Obřadní síň krematoria v Brně"),
                                    QStringLiteral("%1,00 Kč").arg(step * 37 % 10000)};
        return step <= rows ? (step == 1 ? srBof : srOK) : srEof;
    };
}

// The programs' services; none registered: no progress window.
TViewReportServices* g_services = nullptr;

void Run(benchmark::State& state, bool withProgress)
{
    RegisterReportServices(withProgress ? g_services : nullptr);
    TSestava report;
    int step = 0;
    SetUpListing(report, int(state.range(0)), step);
    for (auto _ : state)
        if (report.GenerateReport(true) != seOK)
            state.SkipWithError("the run failed");
    state.counters["pages"] = report.Vystup().PageCount();
    RegisterReportServices(nullptr);
}

void BM_RunWithProgressWindow(benchmark::State& state)
{
    Run(state, true);
}

void BM_RunWithoutProgressWindow(benchmark::State& state)
{
    Run(state, false);
}

constexpr int kPdfRows = 10000;

// The run's output to PDF, as the PDF command writes it after the run.
void BM_ListingPdfRoad(benchmark::State& state)
{
    RegisterReportServices(g_services);
    TSestava report;
    int step = 0;
    SetUpListing(report, kPdfRows, step);
    report.GenerateReport(true);
    const QString target = Folder() + QStringLiteral("seznam.pdf");
    for (auto _ : state) {
        QFile::remove(target);
        if (PrintReportOutputPdf(report, target, false) != seOK || !QFile::exists(target)) {
            state.SkipWithError("no PDF came out");
            break;
        }
    }
    state.counters["pages"] = report.Vystup().PageCount();
    RegisterReportServices(nullptr);
}

// The page content streams of a PDF (inflated when compressed): bytes per
// page.
double ContentBytesPerPage(const QString& path, int pages)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || pages <= 0)
        return 0;
    const QByteArray pdf = file.readAll();
    qint64 total = 0;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        const qsizetype start = at + 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        QByteArray out(4 << 20, '\0');
        uLongf size = uLongf(out.size());
        // a page content is stored plain or compressed
        const QByteArray plain =
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(pdf.constData() + start), uLong(end - start))
                    == Z_OK
                ? out.left(qsizetype(size))
                : pdf.mid(start, end - start);
        if (plain.contains(" Tf"))
            total += plain.size();
        at = end + 9; // past "endstream"
    }
    return double(total) / pages;
}

double g_contentPerPage = 0;

void BM_GhostscriptAlone(benchmark::State& state)
{
    RegisterReportServices(g_services);
    const QString job = Folder() + QStringLiteral("job.pdf");
    int pages = 0;
    {
        TSestava report;
        int step = 0;
        SetUpListing(report, kPdfRows, step);
        report.GenerateReport(true);
        pages = report.Vystup().PageCount();
        Printer().KeepJobFileAs = job;
        PrintReportOutputPdf(report, Folder() + QStringLiteral("cesta.pdf"), false);
        Printer().KeepJobFileAs.clear();
    }
    RegisterReportServices(nullptr);
    if (!QFile::exists(job)) {
        state.SkipWithError("the road kept no job file");
        return;
    }
    g_contentPerPage = ContentBytesPerPage(job, pages);
    if (qEnvironmentVariableIsSet("MVQUELO_BENCH_KEEP"))
        QFile::copy(job, qEnvironmentVariable("MVQUELO_BENCH_KEEP"));
    bench_support::TimeGhostscriptAlone(state, QStringLiteral("Tisková sestava"), job,
                                        Folder() + QStringLiteral("samotny.pdf"));
    state.counters["content_kb_per_page"] = g_contentPerPage / 1024.0;
}

// Ghostscript on the same pages written with simple TrueType fonts (one byte
// a character): the distance between the road's job, whose fonts Qt writes
// as composite fonts, and the fastest job Ghostscript could be handed.
void BM_GhostscriptSimpleFonts(benchmark::State& state)
{
    TSestava report;
    int step = 0;
    SetUpListing(report, kPdfRows, step);
    report.GenerateReport(true);
    TSestVystup& output = report.Vystup();
    bench_support::TSimpleFontPdf pdf;
    for (int page = 0; page < output.PageCount(); ++page) {
        output.DrawPage(page, false);
        if (!pdf.AddPage(output.PageMetafile)) {
            state.SkipWithError("no Liberation font files");
            return;
        }
    }
    const QString job = Folder() + QStringLiteral("jednoduche.pdf");
    if (!pdf.Write(job)) {
        state.SkipWithError("the simple job cannot be written");
        return;
    }
    bench_support::TimeGhostscriptAlone(state, QStringLiteral("Tisková sestava"), job,
                                        Folder() + QStringLiteral("jednoduche-vystup.pdf"));
    state.counters["pages"] = output.PageCount();
}

} // namespace

BENCHMARK(BM_RunWithProgressWindow)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RunWithoutProgressWindow)->Arg(1)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ListingPdfRoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_GhostscriptAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_GhostscriptSimpleFonts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    base::CfgProgramDir = Folder();
    base::CfgDataDir = Folder();
    base::CfgWorkDir = Folder();
    TViewReportServices services;
    g_services = &services;
    bench_support::InitializeInterleaved(argc, argv);
    bench_support::TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nplatform: %s; load: ", qPrintable(QGuiApplication::platformName()));
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("%s", line);
        std::fclose(load);
    }
    for (const char* rows : {"1000", "10000", "100000"}) {
        const double with = reporter.Time(std::string("BM_RunWithProgressWindow/") + rows);
        const double without = reporter.Time(std::string("BM_RunWithoutProgressWindow/") + rows);
        if (with > 0 && without > 0)
            std::printf("run of %s rows: with the progress window %.1f ms, without %.1f ms: x%.2f (aim: 1.2 or less)\n",
                        rows, with, without, with / without);
    }
    const double road = reporter.Time("BM_ListingPdfRoad");
    const double alone = reporter.Time("BM_GhostscriptAlone");
    if (road > 0 && alone > 0)
        std::printf("%d-row listing to PDF %.0f ms, Ghostscript alone on its job file %.0f ms: x%.2f (aim: 1.3 or "
                    "less); page content %.1f KB a page (aim: under 30 KB)\n",
                    kPdfRows, road, alone, road / alone, g_contentPerPage / 1024.0);
    if (const double simple = reporter.Time("BM_GhostscriptSimpleFonts"); road > 0 && simple > 0)
        std::printf("Ghostscript on the same pages with simple TrueType fonts (Windows-1250) %.0f ms: the road is "
                    "x%.1f of it, Ghostscript alone on the road's job x%.1f\n",
                    simple, road / simple, alone / simple);
    return 0;
}

// Opening a browse of 500,000 records and paging down through all of it in
// the browse window, with the peak memory of the process; a typed search
// character that moves from the first row to row 900,000 of 1,000,000
// records, timed to the window painted with the rows around the found one,
// beside a plain scan of the file in blocks for the same text. On the
// display named by DISPLAY, else offscreen.
#include "BenchSupport.h"
#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaDgBrow.h"
#include "browse/RaLnkUtl.h"

#include "base/RaRecFile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRows = 500000;
constexpr int kLength = 40;

QString MakeFile(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.path() + QStringLiteral("/browse.dat");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 1; i <= rows; ++i) {
        QByteArray rec = QByteArray::number(i).rightJustified(10, '0') + " JMENO " + QByteArray::number(i % 977);
        block += rec.leftJustified(kLength - 2, ' ') + "\r\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return path;
}

using bench_support::PeakMegabytes;

struct TBrowseBench {
    QTemporaryDir dir;
    base::TDataFile file;
    std::unique_ptr<browse::TBrowseHeader> header;
    std::vector<browse::TBrowseColumn> columns;
    browse::TBrowSource source;
    QByteArray record;

    explicit TBrowseBench(int rows = kRows)
    {
        quint32 count = 0;
        base::OpenDataFile(file, MakeFile(dir, rows), kLength, count);
        browse::BrowseSettingsFolder = [this] { return dir.path() + QLatin1Char('/'); };
        source.SavIni = false;
        browse::BrowseHeaderInit(header, &record, QStringLiteral("ozn=true vyh=1"), QString(), QString(), nullptr,
                                 &file, {});
        browse::BrowseColumnsAlloc(columns, 3);
        browse::BrowseColumnDefine(columns, 1, QStringLiteral("ns=\"Číslo\" ln=10"), 1);
        browse::BrowseColumnDefine(columns, 2, QStringLiteral("ns=\"Text\" ln=6"), 12);
        browse::BrowseColumnDefine(columns, 3, QStringLiteral("ns=\"Kód\" ln=8"), 18);
    }
    ~TBrowseBench() { file.Close(); }
};

// Prepares the browse and shows its window.
std::unique_ptr<browse::TBrowForm> Open(TBrowseBench& b)
{
    browse::PrepareBrowse(*b.header, b.columns, 3, 1);
    auto form = std::make_unique<browse::TBrowForm>(&b.source);
    b.source.SetCurrentWindow(form.get());
    form->Prepare(*b.header, nullptr, QStringLiteral("Bench"), QString(), QString(), true);
    form->resize(800, 700);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void BM_BrowseOpen(benchmark::State& state)
{
    TBrowseBench b;
    for (auto _ : state) {
        auto form = Open(b);
        state.PauseTiming();
        form->close();
        form.reset();
        browse::CloseBrowse(*b.header);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = PeakMegabytes();
}

void BM_BrowsePageDownThrough(benchmark::State& state)
{
    TBrowseBench b;
    auto form = Open(b);
    browse::TBStringGrid& grid = form->Grid();
    qint64 pages = 0;
    for (auto _ : state) {
        grid.SetRow(1);
        while (grid.Row() < grid.RowCount() - 1) {
            // As a key press would: the key, then the event loop paints.
            grid.HandleKey(Qt::Key_PageDown, Qt::NoModifier, QString());
            grid.viewport()->repaint();
            QCoreApplication::processEvents();
            ++pages;
        }
    }
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["peak_MiB"] = PeakMegabytes();
    form->close();
    form.reset();
    browse::CloseBrowse(*b.header);
}

constexpr int kSearchRows = 1000000;
constexpr int kFarRow = 900000;

// A typed character that moves from row 1 to row 900,000: "0000" pending on
// the first row and "9" typed, whose first match is the record 0000900000;
// timed until the key is handled and the window painted, the rows it shows
// loaded.
void BM_TypedSearchFar(benchmark::State& state)
{
    TBrowseBench b(kSearchRows);
    auto form = Open(b);
    browse::TBStringGrid& grid = form->Grid();
    int row = 0;
    QString shown;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetRow(1);
        base::BrowseSearchSettings.FindText = "0000";
        base::BrowseSearchSettings.HitOffset = 0;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        grid.HandleKey(Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
        grid.viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        row = grid.Row();
        // the row the window painted on the found row's line
        shown = browse::CellText(*form->State(), grid.TopRow(), row, 0);
        state.ResumeTiming();
    }
    if (row != kFarRow)
        state.SkipWithError("the search did not end on row 900,000");
    else if (shown != QStringLiteral("0000900000"))
        state.SkipWithError("the window does not show the found record");
    form->close();
    form.reset();
    browse::CloseBrowse(*b.header);
}

// The floor: the file read in blocks of 64 KB from its start, each record's
// first ten bytes compared with the text, up to the first match.
void BM_TypedSearchFarFloor(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, kSearchRows);
    const QByteArray text = "00009";
    qint64 found = 0;
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray block(65535 / kLength * kLength, Qt::Uninitialized);
        qint64 record = 0;
        found = 0;
        while (found == 0) {
            const qint64 n = f.read(block.data(), block.size());
            if (n < kLength)
                break;
            for (qint64 at = 0; at + kLength <= n; at += kLength) {
                ++record;
                if (std::memcmp(block.constData() + at, text.constData(), size_t(text.size())) == 0) {
                    found = record;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != kFarRow)
        state.SkipWithError("the floor did not find row 900,000");
}

} // namespace

BENCHMARK(BM_TypedSearchFar)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TypedSearchFarFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BrowseOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BrowsePageDownThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nplatform: %s; load: %s\n", qPrintable(QGuiApplication::platformName()),
                qPrintable(bench_support::LoadAverage()));
    return 0;
}

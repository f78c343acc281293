// Opening a browse of 500,000 records and paging down through all of it in
// the browse window (offscreen), with the peak memory of the process.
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

namespace {

constexpr int kRows = 500000;
constexpr int kLength = 40;

QString MakeFile(const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/browse.dat");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block;
    for (int i = 1; i <= kRows; ++i) {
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

    TBrowseBench()
    {
        quint32 count = 0;
        base::OpenDataFile(file, MakeFile(dir), kLength, count);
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

} // namespace

BENCHMARK(BM_BrowseOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BrowsePageDownThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return bench_support::RunOffscreenBenchmarks(argc, argv);
}

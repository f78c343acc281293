// The text viewer on a listing of 100,000 lines (offscreen): opening it
// (reading, the descriptor check, the line index, the first paint), paging
// through it, and a search from its top to a text on its last line.
#include "BenchSupport.h"
#include "browse/FrmView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// Each listing line is one record, and a form feed follows every 60th line, so the text holds 1666
// page breaks before its closing line.
constexpr int kLines = 100000;

QString MakeListing(const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/velka.lst");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray text;
    for (int i = 1; i <= kLines; ++i) {
        text += QByteArray::number(i).rightJustified(8, ' ') + "  Novák Jan            Praha 4      "
                + QByteArray::number(i * 37 % 100000).rightJustified(10, ' ') + ",00\r\n";
        if (i % 60 == 0)
            text += '\f';
    }
    text += "KONEC SESTAVY\r\n";
    f.write(text);
    return path;
}

using bench_support::PeakMegabytes;

struct TViewerBench {
    QTemporaryDir dir;
    // Members initialise in declaration order, so dir exists before MakeListing writes into it,
    // and the listing goes away with dir.
    QString path = MakeListing(dir);
    browse::TViewForm form;
    TViewerBench()
    {
        form.resize(1000, 800);
        form.show();
        // Processing events lets the shown form lay itself out before any timing starts.
        QCoreApplication::processEvents();
    }
    void Load()
    {
        form.LoadFile(path, QStringLiteral("Bench"));
        form.FViewView->viewport()->repaint();
        QCoreApplication::processEvents();
    }
};

void BM_ViewerOpen(benchmark::State& state)
{
    TViewerBench b;
    // Each iteration reloads the same file, so the time covers reading, export-record detection,
    // SetText and a synchronous repaint.
    for (auto _ : state)
        b.Load();
    state.counters["lines"] = b.form.FViewView->LineCount();
    state.counters["peak_MiB"] = PeakMegabytes();
}

void BM_ViewerPageDownThrough(benchmark::State& state)
{
    TViewerBench b;
    b.Load();
    qint64 pages = 0;
    for (auto _ : state) {
        b.form.FViewView->SetCaret(0, 0);
        // Both the scroll bar and the caret advance by VisibleRows per step, and each step
        // repaints at once, until the caret reaches the last line.
        while (b.form.FViewView->CaretLine() < b.form.FViewView->LineCount() - 1) {
            b.form.FViewView->verticalScrollBar()->setValue(b.form.FViewView->verticalScrollBar()->value()
                                                           + b.form.FViewView->VisibleRows());
            b.form.FViewView->SetCaret(b.form.FViewView->CaretLine() + b.form.FViewView->VisibleRows(), 0);
            b.form.FViewView->viewport()->repaint();
            ++pages;
        }
    }
    // Reports pages per iteration, not the total over all iterations.
    state.counters["pages"] = double(pages) / double(state.iterations());
}

void BM_ViewerSearchToTheEnd(benchmark::State& state)
{
    TViewerBench b;
    b.Load();
    browse::TFindOptions options;
    for (auto _ : state) {
        // Resetting the caret makes every forward search scan from offset 0. SearchBuffer is built
        // on the first call and reused by later ones.
        b.form.FViewView->SetCaret(0, 0);
        benchmark::DoNotOptimize(b.form.FindInView(QStringLiteral("konec sestavy"), options));
    }
}

} // namespace

BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerPageDownThrough)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ViewerSearchToTheEnd)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_support::RunOffscreenBenchmarks(argc, argv);
}

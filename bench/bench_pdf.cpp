// PDF output: a job of text pages drawn on the virtual PDF printer and
// converted into the encrypted PDF by the Ghostscript library.
#include "base/RaSettings.h"
#include "report/print/RPrinter.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_PdfJob(benchmark::State& state)
{
    QTemporaryDir dir;
    // The global work directory is pointed into the temporary directory, which QTemporaryDir
    // deletes when dir goes out of scope at the end of the benchmark.
    base::CfgWorkDir = dir.path() + QStringLiteral("/");
    const int pages = int(state.range(0));
    report::TPrinter& printer = report::Printer();
    // Each iteration is one whole print job, so its time covers the drawing and the conversion
    // done by EndDoc.
    for (auto _ : state) {
        printer.Title = QStringLiteral("Úmrtní oznámení");
        printer.PrintToFileActive = true;
        // An empty TargetFileName after EndDoc counts as a failed conversion, so the name is set
        // again before every BeginDoc.
        printer.TargetFileName = dir.path() + QStringLiteral("/out.pdf");
        printer.FixPageOrigin = false;
        printer.BeginDoc();
        for (int page = 0; page < pages; ++page) {
            // BeginDoc supplies the first page, so a 20-page job calls NewPage 19 times.
            if (page > 0)
                printer.NewPage();
            QPainter* canvas = printer.Canvas();
            canvas->setFont(QFont(QStringLiteral("Liberation Serif"), 12));
            // Sixty lines a page, 100 units apart: y runs from 300 to 6200.
            for (int line = 0; line < 60; ++line)
                canvas->drawText(300, 300 + line * 100, QStringLiteral("Řádek %1 strany %2: Jméno Příjmení").arg(line).arg(page));
        }
        printer.EndDoc();
        if (printer.TargetFileName.isEmpty())
            state.SkipWithError("the conversion failed");
    }
    // Items are pages, so Arg(1) and Arg(20) report comparable pages per second.
    state.SetItemsProcessed(state.iterations() * pages);
}

} // namespace

BENCHMARK(BM_PdfJob)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // This must be set before QGuiApplication is constructed for the run to need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

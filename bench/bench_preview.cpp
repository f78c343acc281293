// The preview's page change: a notice-sized page (texts in several sizes
// over a full-page background picture) drawn into the display list and
// rendered at the zoom, and the repaint from the kept page image.
#include "BenchSupport.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/run/SestTyp.h"
#include "report/view/SestP.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace report;

// Builds one text-element template line: top fills %1, twice the size %2, the size %3 and the
// quoted text %4, so Text(40, 12, s) gives "...,50,40,600,24,Times New Roman,12,...".
QString Text(int top, int size, const QString& text)
{
    return QStringLiteral("T,1,0,50,%1,600,%2,Times New Roman,%3,0,0,0,0,238,%4,0,0,0,\"\",0,\"\"")
        .arg(top)
        .arg(size * 2)
        .arg(size)
        .arg(QuotedTemplateField(text));
}

struct TNotice {
    TNotice()
    {
        // Page settings are reset first, so ones left by an earlier run do not change the page.
        ResetPageSettings();
        TPredloha lines = {QStringLiteral("I,3,2,1,1000,0")};
        const QStringList texts = {
            QStringLiteral("S bolestí v srdci oznamujeme všem příbuzným, přátelům a známým,"),
            QStringLiteral("že nás dne 12. prosince 2026 navždy opustil náš drahý"),
            QStringLiteral("Jan Novák"),
            QStringLiteral("ve věku 84 let."),
            QStringLiteral("Poslední rozloučení se zesnulým se koná v pátek 18. prosince 2026"),
            QStringLiteral("ve 13.00 hodin v obřadní síni krematoria."),
            QStringLiteral("Za tichou vzpomínku děkují"),
            QStringLiteral("manželka Marie, syn Petr s rodinou, dcera Jana s rodinou"),
        };
        int top = 40;
        int size = 10;
        // Twenty-four lines cycle through the eight texts. Index 2, 10 and 18 (the name) get size
        // 28, the rest 12, 14 or 16 by i % 3. Top advances three times the size: i=0 sits at 40
        // with size 12, i=1 at 76 with 14, i=2 at 118 with 28.
        for (int i = 0; i < 24; ++i) {
            size = (i % 8 == 2) ? 28 : 12 + (i % 3) * 2;
            lines << Text(top, size, texts[i % texts.size()]);
            top += size * 3;
        }
        report.SetPredloha(lines);
        // The report is generated once here, so the benchmarks time only the preview and not the
        // run.
        report.GenerateReport(true);
        background.Image = QImage(780, 1100, QImage::Format_RGB32);
        background.Image.fill(QColor(250, 248, 240));
        QPainter p(&background.Image);
        p.setPen(QPen(Qt::black, 6));
        p.drawRect(20, 20, 740, 1060);
        p.drawLine(390, 60, 390, 160);
        p.drawLine(350, 90, 430, 90);
        // The picture is passed by address and laid over the rectangle (0,0)–(826,1169), which
        // differs from its own 780 × 1100 pixels.
        report.Vystup().SetBackground(&background, QRect(QPoint(0, 0), QPoint(826, 1169)), true);
    }
    TSestavaTyp report;
    TPicture background;
};

// Each iteration shows page 0 again at zoom range(0), 6 or 10. PageImage goes to DoNotOptimize so
// the rendered result stays in use.
void BM_PreviewPageChange(benchmark::State& state)
{
    TNotice notice;
    TFormSestP form;
    form.SetOutput(&notice.report.Vystup());
    form.resize(1000, 900);
    form.SetZoom(int(state.range(0)));
    for (auto _ : state) {
        form.ShowPage(0);
        benchmark::DoNotOptimize(form.PageImage());
    }
}

// Setup, including zoom 6, happens once. The loop only copies a 1000 × 900 area of the kept page
// image onto a screen-sized image.
void BM_PreviewRepaint(benchmark::State& state)
{
    TNotice notice;
    TFormSestP form;
    form.SetOutput(&notice.report.Vystup());
    form.resize(1000, 900);
    form.SetZoom(6);
    QImage screen(1000, 900, QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter each iteration begins and ends painting on the screen image every time.
        QPainter painter(&screen);
        painter.drawImage(QPoint(0, 0), form.PageImage(), QRect(0, 0, 1000, 900));
    }
}

} // namespace

BENCHMARK(BM_PreviewPageChange)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench_support::RunOffscreenBenchmarks(argc, argv);
}

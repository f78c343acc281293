// The designer's template lines: LoadDesign then WriteDesign of a template
// of 2,000 elements in five sections, against the report engine's own
// reading and writing of the same lines (SetPredloha and the model's
// writer), timed in the same run; and one recorded change (RecordChange)
// on that template. Prints the figures and the ratio, then runs the
// registered benchmarks.
#include "designer/DesignDocument.h"
#include "report/template/SestModel.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kElements = 2000;

report::TPredloha MakeTemplate()
{
    report::TPredloha lines = {
        QStringLiteral("I,0,\"Velká předloha\""), QStringLiteral("I,1,10,52,4"),
        QStringLiteral("I,2,0,826,1169,50,50,70,70,1,0,0"), QStringLiteral("I,3,0,1,200,0"),
        QStringLiteral("I,3,1,1,200,0"), QStringLiteral("I,3,2,1,600,0"), QStringLiteral("I,3,3,1,200,0"),
        QStringLiteral("I,3,4,1,200,0"), QStringLiteral("I,5,0"), QStringLiteral("I,6,0,8,8,0,1,1,1"),
        QStringLiteral("I,7,0,0,0,0,0,826,1169,"),
    };
    const char* const tags[] = {"Z", "H", "T", "K", "P"};
    for (int i = 0; i < kElements; ++i) {
        const QString tag = QString::fromLatin1(tags[i % 5]);
        const int x = (i * 37) % 700, y = (i * 13) % 180;
        switch (i % 3) {
        case 0:
            lines << QStringLiteral("%1,1,0,%2,%3,120,20,Arial,10,0,0,0,0,238,\"Text číslo %4\",0,0,0,\"\",0,\"\"")
                         .arg(tag).arg(x).arg(y).arg(i);
            break;
        case 1:
            lines << QStringLiteral("%1,4,0,%2,%3,120,20,Arial,10,0,1,2,0,238,\"\",0,0,0,\"\",0,\"p%4\"")
                         .arg(tag).arg(x).arg(y).arg(i);
            break;
        default:
            lines << QStringLiteral("%1,8,8,%2,%3,100,30,,1,0,0,15,0,1,,,,,\"\",0,\"\"").arg(tag).arg(x).arg(y);
            break;
        }
    }
    return lines;
}

const report::TPredloha& Template()
{
    static const report::TPredloha lines = MakeTemplate();
    return lines;
}

void DesignerRound(designer::TDesignDocument& doc, report::TPredloha& out)
{
    doc.ClearDesign();
    doc.LoadDesign(Template());
    doc.WriteDesign(out);
}

void EngineRound(report::TTemplateModel& model, report::TPredloha& out)
{
    model.SetPredloha(Template());
    model.WriteTemplate(out);
}

template <class F> double MedianMs(F&& step, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_DesignerLoadWrite(benchmark::State& state)
{
    designer::TDesignDocument doc;
    report::TPredloha out;
    for (auto _ : state)
        DesignerRound(doc, out);
}
BENCHMARK(BM_DesignerLoadWrite)->Unit(benchmark::kMillisecond);

void BM_EngineLoadWrite(benchmark::State& state)
{
    report::TTemplateModel model;
    report::TPredloha out;
    for (auto _ : state)
        EngineRound(model, out);
}
BENCHMARK(BM_EngineLoadWrite)->Unit(benchmark::kMillisecond);

void BM_RecordChange(benchmark::State& state)
{
    designer::TDesignDocument doc;
    doc.LoadDesign(Template());
    for (auto _ : state)
        doc.RecordChange(designer::ckMove);
}
BENCHMARK(BM_RecordChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts need a display, any will do
    QGuiApplication app(argc, argv);
    designer::TDesignDocument doc;
    report::TTemplateModel model;
    report::TPredloha out;
    DesignerRound(doc, out); // warm both once
    EngineRound(model, out);
    // interleaved, so both see the same machine
    std::vector<double> designer, engine;
    for (int round = 0; round < 5; ++round) {
        designer.push_back(MedianMs([&] { DesignerRound(doc, out); }, 5));
        engine.push_back(MedianMs([&] { EngineRound(model, out); }, 5));
    }
    std::sort(designer.begin(), designer.end());
    std::sort(engine.begin(), engine.end());
    const double d = designer[designer.size() / 2], e = engine[engine.size() / 2];
    designer::TDesignDocument changes;
    changes.LoadDesign(Template());
    const double change = MedianMs([&] { changes.RecordChange(designer::ckMove); }, 21);
    std::printf("template of %d elements in five sections\n", kElements);
    std::printf("designer LoadDesign + WriteDesign: %.2f ms\n", d);
    std::printf("engine SetPredloha + writer:       %.2f ms\n", e);
    std::printf("ratio designer / engine:           %.2f (goal: at most 1.50)\n", d / e);
    std::printf("one RecordChange:                  %.2f ms (goal: under 20 ms)\n", change);
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

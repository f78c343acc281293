// The designer's template lines: LoadDesign then WriteDesign of a template
// of 2,000 elements in five sections, against the report engine's own
// reading and writing of the same lines (SetPredloha and the model's
// writer), timed in the same run; and one recorded change (RecordChange)
// on that template. Prints the figures and the ratio, then runs the
// registered benchmarks.
#include "BenchSupport.h"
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

const report::TPredloha& Template()
{
    static const report::TPredloha lines = bench_support::DesignerTemplate(kElements);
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
        designer.push_back(bench_support::MedianMs([&] { DesignerRound(doc, out); }, 5));
        engine.push_back(bench_support::MedianMs([&] { EngineRound(model, out); }, 5));
    }
    std::sort(designer.begin(), designer.end());
    std::sort(engine.begin(), engine.end());
    const double d = designer[designer.size() / 2], e = engine[engine.size() / 2];
    designer::TDesignDocument changes;
    changes.LoadDesign(Template());
    const double change = bench_support::MedianMs([&] { changes.RecordChange(designer::ckMove); }, 21);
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

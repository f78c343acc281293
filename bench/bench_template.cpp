// Reading a template of about 65 KB, from its bytes to the model the run
// uses, for templates of different make-up: many groups, many elements, many
// functions, a single long text line. Each should read in well under 50 ms;
// the time grows with the file's size, never with the square of a count.
#include "BenchSupport.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestTyp.h"
#include "report/template/SestModel.h"

#include "base/RaCodePage.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace report;

// 65 × 1024 = 66560 characters. Fill stops after the first line that reaches this size, so each
// template slightly overshoots it.
constexpr qsizetype TargetSize = 65 * 1024;

// Two fixed header lines come first, then line(i) plus CR LF until the target is reached. The
// result is converted to code page 1250 bytes, the form TemplateFromBytes reads.
QByteArray Fill(const std::function<QString(int)>& line)
{
    QString text = QStringLiteral("I,1,10,0,4\r\nI,2,0,826,1169,50,50,70,70,1,0,0\r\n");
    for (int i = 0; text.size() < TargetSize; ++i)
        text += line(i) + QStringLiteral("\r\n");
    return base::ToCp1250(text);
}

QString Element(const QString& tag, int i)
{
    // The tag leads the line. The second and third numbers cycle through i % 500 and i % 700, so
    // they stay bounded while "Text i" stays unique.
    return QStringLiteral("%1,1,0,%2,%3,300,20,Arial,10,0,0,0,0,238,\"Text %4\",0,0,0,\"\",0,\"\"")
        .arg(tag)
        .arg(i % 500)
        .arg(i % 700)
        .arg(i);
}

QByteArray ManyGroups()
{
    // The quoted name cycles through seven values, so it repeats across groups.
    return Fill([](int i) { return QStringLiteral("I,4,%1,\"Pole%2\",1,20,1,20,0").arg(i).arg(i % 7); });
}

QByteArray GroupsWithElements()
{
    return Fill([](int i) {
        // Every three lines form one unit: a group line numbered g, then S- and U-tagged elements
        // carrying the same g. For example, i=7 gives g=2 and an S2 element.
        const int g = i / 3;
        switch (i % 3) {
        case 0: return QStringLiteral("I,4,%1,\"Pole\",1,20,1,20,0").arg(g);
        case 1: return Element(QStringLiteral("S%1").arg(g), i);
        default: return Element(QStringLiteral("U%1").arg(g), i);
        }
    });
}

QByteArray ManyElements()
{
    return Fill([](int i) { return Element(QStringLiteral("T"), i); });
}

QByteArray ManyFunctions()
{
    // %1 appears twice, so line i both numbers and names function f<i>.
    return Fill([](int i) { return QStringLiteral("F,%1,\"f%1\",\"\",1,\"0\",0,\"Pole+1\",1,15,2,2").arg(i); });
}

QByteArray OneLongLine()
{
    QString text;
    // The loop stops 200 characters short to leave room for the header and closing fields. The
    // chunk puts doubled quotes and commas inside the single quoted field of one long line.
    while (text.size() < TargetSize - 200)
        text += QStringLiteral("Řádek textu, s čárkou a \"\"uvozovkami\"\"\"#13#10\"");
    return base::ToCp1250(QStringLiteral("I,1,10,0,4\r\nT,1,0,0,0,300,20,Arial,10,0,0,0,0,238,\"") + text
                          + QStringLiteral("\",0,0,0,\"\",0,\"\"\r\n"));
}

// Each iteration parses the bytes into a fresh TPredloha and hands it to the same report. The
// section count goes to DoNotOptimize so the work cannot be dropped.
void Read(benchmark::State& state, const QByteArray& bytes)
{
    TSestavaTyp report;
    for (auto _ : state) {
        TPredloha lines;
        TemplateFromBytes(bytes, lines);
        report.SetPredloha(lines);
        benchmark::DoNotOptimize(report.Oddily().Count());
    }
    // The counter reports the input size, e.g. 66560 bytes shows as 65.0.
    state.counters["KB"] = double(bytes.size()) / 1024.0;
}

void BM_ManyGroups(benchmark::State& state) { Read(state, ManyGroups()); }
void BM_GroupsWithElements(benchmark::State& state) { Read(state, GroupsWithElements()); }
void BM_ManyElements(benchmark::State& state) { Read(state, ManyElements()); }
void BM_ManyFunctions(benchmark::State& state) { Read(state, ManyFunctions()); }
void BM_OneLongLine(benchmark::State& state) { Read(state, OneLongLine()); }

BENCHMARK(BM_ManyGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupsWithElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyFunctions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunOffscreenBenchmarks(argc, argv);
}

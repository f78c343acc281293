// What the widget benchmarks share: the peak memory of the process and the
// machine's load, a main that runs the registered benchmarks on the
// offscreen platform, the reporter that keeps the times for the summaries
// and the designer's large template.
#pragma once

#include "report/template/SestModel.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

// The system's load averages (1, 5 and 15 minutes), as /proc/loadavg
// begins.
inline QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A template of the given number of elements spread over the five base
// sections: texts, parameters and rectangles in turn.
// The median time of runs calls of step, in milliseconds.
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

inline report::TPredloha DesignerTemplate(int elements)
{
    report::TPredloha lines = {
        QStringLiteral("I,0,\"Velká předloha\""), QStringLiteral("I,1,10,52,4"),
        QStringLiteral("I,2,0,826,1169,50,50,70,70,1,0,0"), QStringLiteral("I,3,0,1,200,0"),
        QStringLiteral("I,3,1,1,200,0"), QStringLiteral("I,3,2,1,600,0"), QStringLiteral("I,3,3,1,200,0"),
        QStringLiteral("I,3,4,1,200,0"), QStringLiteral("I,5,0"), QStringLiteral("I,6,0,8,8,0,1,1,1"),
        QStringLiteral("I,7,0,0,0,0,0,826,1169,"),
    };
    const char* const tags[] = {"Z", "H", "T", "K", "P"};
    for (int i = 0; i < elements; ++i) {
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

// Initializes the library with the repetitions of all benchmarks run in a
// random interleaved order, unless the command line says otherwise: a
// figure and its floor then see the same machine, however its speed drifts
// during the run.
inline void InitializeInterleaved(int& argc, char** argv)
{
    static std::vector<char*> args;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    });
    if (!given)
        args.push_back(interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    argc = count;
}

inline int RunOffscreenBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Keeps each benchmark's time for a summary: its median row when it ran
// with repetitions (the other aggregate rows, mean, deviation and
// variation, are not times of a run), else the median of its runs. Names
// are the function name, with "/" and the arguments when it has any.
class TMedianReporter : public benchmark::ConsoleReporter
{
public:
    double Time(const std::string& name) const
    {
        if (const auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        const auto it = m_runs.find(name);
        if (it == m_runs.end() || it->second.empty())
            return 0;
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_medians[name] = run.GetAdjustedRealTime();
            } else if (run.iterations > 0 && !run.error_occurred) {
                m_runs[name].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, double> m_medians;
    std::map<std::string, std::vector<double>> m_runs;
};

} // namespace bench_support

// What the widget benchmarks share: the peak memory of the process, a main
// that runs the registered benchmarks on the offscreen platform, and the
// reporter that keeps the times for the summaries.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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

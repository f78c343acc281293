// What the widget benchmarks share: the peak memory of the process and a
// main that runs the registered benchmarks on the offscreen platform.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

} // namespace bench_support

// The floor of the PDF roads: Ghostscript's library converting a job file
// with the argument list of the program's own conversion, and nothing of ours
// around it (no wait panel, no job rewriting, no mark file per run).
#pragma once

#include "base/RaTempFiles.h"
#include "report/print/RaPrnPdf.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace bench_support {

// Times conversions of `job` into `output`, each as the program's conversion
// runs Ghostscript: a new instance, the same arguments, exit, delete.
inline void TimeGhostscriptAlone(benchmark::State& state, const QString& title, const QString& job,
                                 const QString& output)
{
    if (!report::LoadGhostscript()) {
        state.SkipWithError("no Ghostscript library");
        return;
    }
    base::TPrivateFolder folder;
    const QString mark = report::MakeJobFolder(folder) ? report::WritePdfMarkFile(folder, title) : QString();
    if (mark.isEmpty()) {
        state.SkipWithError("no document information file");
        return;
    }
    for (auto _ : state) {
        if (!report::RunGhostscriptOnce(report::ConversionArguments(job, output, mark))) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}

} // namespace bench_support

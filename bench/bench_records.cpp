// Reading a record file record by record, directly and through the
// read-ahead window.
#include "base/RaRecFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The file holds 100000 records of 100 bytes, 10,000,000 bytes in all.
constexpr int kRecords = 100000;
constexpr int kLength = 100;

QString MakeFile(const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/bench.dat");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Each record is 98 'x' bytes plus CR LF, exactly kLength bytes.
    QByteArray rec(kLength - 2, 'x');
    rec += "\r\n";
    for (int i = 0; i < kRecords; ++i)
        f.write(rec);
    return path;
}

// Reads every record of a fresh file with the given reader, once per iteration.
template <typename Reader>
void ReadAll(benchmark::State& state, Reader read)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir);
    base::TDataFile f;
    quint32 count = 0;
    // OpenDataFile returns the record count. Records are numbered from 1, so the loop runs 1 to
    // count.
    base::OpenDataFile(f, path, kLength, count);
    char buf[kLength];
    for (auto _ : state)
        for (quint32 r = 1; r <= count; ++r)
            read(f, r, buf);
    // Items use kRecords rather than count. The two agree only when opening finds all 100000
    // records.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ReadRecord(benchmark::State& state)
{
    ReadAll(state, [](base::TDataFile& f, quint32 r, char* buf) { base::ReadRecord(f, r, buf); });
}

void BM_ReadRecordCached(benchmark::State& state)
{
    // The window is allocated once for kLength-byte records and captured by reference, so it
    // persists across every read and iteration.
    base::TReadAhead window;
    base::AllocReadAhead(window, kLength);
    ReadAll(state, [&](base::TDataFile& f, quint32 r, char* buf) { base::ReadRecordCached(f, r, buf, window); });
}

} // namespace

BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordCached)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

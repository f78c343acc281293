// Keys over large record files: building, searching and walking a key over
// 1,000,000 records of 100 bytes with a 20-byte key of random text, and,
// when MVQUELO_BENCH_KEYS_5M is set, over 5,000,000 records, which passes the
// engine's memory budget so segments are swapped.
//
// MVQUELO_BENCH_KEYS_FILE names a record file to use instead of generating
// one (the comparison script hands over the file it sorted). With
// "--generate <file> <records>" the program writes such a file and ends.
#include "base/RaKey.h"
#include "base/RaKeyRefresh.h"
#include "base/RaKeySearch.h"
#include "base/RaMemory.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLength = 100;
constexpr int kKeyLength = 20;
constexpr int kSearches = 100000;

// Record n of the generated file: 20 random capitals, a blank, filler, CR LF.
void MakeRecord(quint64& seed, char* record)
{
    for (int i = 0; i < kKeyLength; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        record[i] = char('A' + (seed >> 33) % 26);
    }
    record[kKeyLength] = ' ';
    std::memset(record + kKeyLength + 1, 'x', kLength - kKeyLength - 3);
    record[kLength - 2] = '\r';
    record[kLength - 1] = '\n';
}

bool Generate(const QString& path, qint64 records)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    quint64 seed = 20240601;
    QByteArray block(kLength * 10000, '\0');
    for (qint64 done = 0; done < records;) {
        const qint64 n = std::min<qint64>(10000, records - done);
        for (qint64 i = 0; i < n; ++i)
            MakeRecord(seed, block.data() + i * kLength);
        file.write(block.constData(), n * kLength);
        done += n;
    }
    return true;
}

double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The record file of one size: the one named by the environment when it has
// that many records, else one generated into a temporary folder.
class TBenchFile
{
public:
    explicit TBenchFile(qint64 records)
    {
        const QString given = qEnvironmentVariable("MVQUELO_BENCH_KEYS_FILE");
        if (!given.isEmpty() && QFile(given).size() == records * kLength) {
            path = given;
        } else {
            path = m_dir.path() + QStringLiteral("/keys.dat");
            Generate(path, records);
        }
        base::EngineSwapDir = m_dir.path() + QLatin1Char('/');
    }

    QString path;

private:
    QTemporaryDir m_dir;
};

struct TOpenKey {
    base::TDataFile file;
    base::TKeyedFile key;

    explicit TOpenKey(const QString& path)
    {
        quint32 count = 0;
        base::OpenDataFile(file, path, kLength, count);
        base::LoadKey(file, key, 1, kKeyLength, 0, 0);
    }
};

void Report(benchmark::State& state, qint64 items)
{
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BuildKey(benchmark::State& state, qint64 records)
{
    TBenchFile bench(records);
    base::TDataFile file;
    quint32 count = 0;
    base::OpenDataFile(file, bench.path, kLength, count);
    int swapped = 0;
    for (auto _ : state) {
        base::TKeyedFile key;
        base::LoadKey(file, key, 1, kKeyLength, 0, 0);
        swapped = base::CountSwappedSegments(key);
        benchmark::DoNotOptimize(key.EntryCount);
    }
    Report(state, records);
    state.counters["swapped_segments"] = swapped;
}

// The search values: keys of records spread over the file, or, with missing,
// the same keys with their last letter made lower case, which no record has.
std::vector<QByteArray> SearchValues(base::TDataFile& file, qint64 records, int searches, bool missing)
{
    std::vector<QByteArray> values;
    QByteArray record(kLength, '\0');
    for (int i = 0; i < searches; ++i) {
        base::ReadRecord(file, quint32(qint64(i) * 7919 % records + 1), record.data());
        QByteArray value = record.left(kKeyLength);
        if (missing)
            value[kKeyLength - 1] = char(value[kKeyLength - 1] | 0x20);
        values.push_back(value);
    }
    return values;
}

// Searches with the automatic refresh on, as the program runs.
void FindKeys(benchmark::State& state, qint64 records, int searches, bool missing = false)
{
    TBenchFile bench(records);
    TOpenKey open(bench.path);
    base::AutoRefreshKeys = true;
    const std::vector<QByteArray> values = SearchValues(open.file, records, searches, missing);
    qint64 found = 0;
    for (auto _ : state) {
        for (const QByteArray& value : values) {
            quint32 number = 0, position = 0, segment = 0;
            found += base::Findlkey(number, open.key, value, position, segment) != 0;
        }
    }
    if (found != (missing ? 0 : qint64(state.iterations()) * searches))
        state.SkipWithError("a search gave the wrong answer");
    Report(state, searches);
}

// The floor: the same entries (key bytes and a 3-byte record number) sorted
// in one array in memory and searched with std::lower_bound.
void FindFloor(benchmark::State& state, qint64 records, int searches, bool missing = false)
{
    constexpr int e = kKeyLength + 3;
    TBenchFile bench(records);
    base::TDataFile file;
    quint32 count = 0;
    base::OpenDataFile(file, bench.path, kLength, count);
    std::vector<std::array<char, e>> entries(static_cast<size_t>(records));
    QByteArray record(kLength, '\0');
    for (qint64 r = 0; r < records; ++r) {
        base::ReadRecord(file, quint32(r + 1), record.data());
        std::memcpy(entries[size_t(r)].data(), record.constData(), kKeyLength);
        base::EncodeRecordNumber(3, quint32(r + 1), entries[size_t(r)].data() + kKeyLength);
    }
    std::sort(entries.begin(), entries.end());
    const std::vector<QByteArray> values = SearchValues(file, records, searches, missing);
    qint64 found = 0;
    for (auto _ : state) {
        for (const QByteArray& value : values) {
            const auto it = std::lower_bound(entries.begin(), entries.end(), value,
                                             [](const std::array<char, e>& entry, const QByteArray& v) {
                                                 return std::memcmp(entry.data(), v.constData(), kKeyLength) < 0;
                                             });
            found += it != entries.end() && std::memcmp(it->data(), value.constData(), kKeyLength) == 0;
        }
    }
    if (found != (missing ? 0 : qint64(state.iterations()) * searches))
        state.SkipWithError("a search gave the wrong answer");
    Report(state, searches);
}

void WalkKey(benchmark::State& state, qint64 records)
{
    TBenchFile bench(records);
    TOpenKey open(bench.path);
    base::AutoRefreshKeys = true;
    char buffer[kKeyLength];
    for (auto _ : state) {
        quint32 sum = 0;
        for (quint32 p = 1; p <= open.key.EntryCount; ++p)
            sum += base::ReadKeyAt(open.key, p, buffer);
        benchmark::DoNotOptimize(sum);
    }
    Report(state, records);
}

void BM_BuildKey1M(benchmark::State& state) { BuildKey(state, 1000000); }
void BM_FindKey1M(benchmark::State& state) { FindKeys(state, 1000000, kSearches); }
void BM_FindMissingKey1M(benchmark::State& state) { FindKeys(state, 1000000, kSearches, true); }
void BM_FindFloor1M(benchmark::State& state) { FindFloor(state, 1000000, kSearches); }
void BM_FindMissingFloor1M(benchmark::State& state) { FindFloor(state, 1000000, kSearches, true); }
void BM_WalkKey1M(benchmark::State& state) { WalkKey(state, 1000000); }
void BM_BuildKey5MSwapped(benchmark::State& state) { BuildKey(state, 5000000); }
void BM_FindKey5MSwapped(benchmark::State& state) { FindKeys(state, 5000000, kSearches); }
void BM_WalkKey5MSwapped(benchmark::State& state) { WalkKey(state, 5000000); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
        return Generate(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3])) ? 0 : 1;

    BENCHMARK(BM_BuildKey1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    BENCHMARK(BM_FindKey1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    BENCHMARK(BM_FindMissingKey1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    BENCHMARK(BM_FindFloor1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    BENCHMARK(BM_FindMissingFloor1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    BENCHMARK(BM_WalkKey1M)->Unit(benchmark::kMillisecond)->Iterations(3);
    if (!qEnvironmentVariableIsEmpty("MVQUELO_BENCH_KEYS_5M")) {
        BENCHMARK(BM_BuildKey5MSwapped)->Unit(benchmark::kMillisecond)->Iterations(1);
        BENCHMARK(BM_FindKey5MSwapped)->Unit(benchmark::kMillisecond)->Iterations(1);
        BENCHMARK(BM_WalkKey5MSwapped)->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

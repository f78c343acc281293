// Keys over large record files against the floor and a peer: building,
// searching and walking a key over 1,000,000 records of 100 bytes with a
// 20-byte key, and, when MVQUELO_BENCH_KEYS_5M is set, over 5,000,000
// records, which passes the engine's memory budget so segments are swapped.
// Two kinds of keys: random capitals, and keys that look like names (a
// surname and a first name out of short lists, so many entries share long
// prefixes). The floor is the same entries sorted in one array with
// std::sort and searched with std::lower_bound; the peer is SQLite through its
// C library (CREATE INDEX, and lookups in one transaction with its default
// cache). Appends picked up by a refresh of a key with swapped segments are
// timed against the same appends without swapping.
//
// Each benchmark runs as several repetitions in one process; the comparison
// script reads their medians, and times the builds in fresh processes too,
// where the memory of the entries comes new from the system for every build.
// "--generate <file> <records> [names]" writes a record
// file and ends; MVQUELO_BENCH_KEYS_DIR keeps the generated files there.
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
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLength = 100;
constexpr int kKeyLength = 20;
constexpr int kSearches = 100000;
constexpr int kRepetitions = 5;

enum class TKind { Random, Names };

quint64 Next(quint64& seed)
{
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
}

// A record: the key, a blank, filler, CR LF. A name key is a surname (10),
// a first name (7) and three letters, blank-padded.
void MakeRecord(quint64& seed, TKind kind, char* record)
{
    static const char* const surnames[] = {"NOVAK",    "SVOBODA", "NOVOTNY", "DVORAK",  "CERNY",   "PROCHAZKA",
                                           "KUCERA",   "VESELY",  "HORAK",   "NEMEC",   "MAREK",   "POSPISIL",
                                           "POKORNY",  "HAJEK",   "KRAL",    "JELINEK", "RUZICKA", "BENES",
                                           "FIALA",    "SEDLACEK", "DOLEZAL", "ZEMAN",  "KOLAR",   "NAVRATIL",
                                           "CERMAK",   "VANEK",   "URBAN",   "BLAHA",   "KRIZ",    "KOVAR"};
    static const char* const names[] = {"JAN",   "JIRI",  "PETR",   "JOSEF", "PAVEL", "MARTIN",
                                        "TOMAS", "JAROSLAV", "MIROSLAV", "MARIE", "JANA", "EVA",
                                        "HANA",  "ANNA",  "LENKA",  "KATERINA", "VERA", "LUCIE"};
    std::memset(record, ' ', kKeyLength);
    if (kind == TKind::Random) {
        for (int i = 0; i < kKeyLength; ++i)
            record[i] = char('A' + Next(seed) % 26);
    } else {
        const char* surname = surnames[Next(seed) % std::size(surnames)];
        const char* name = names[Next(seed) % std::size(names)];
        std::memcpy(record, surname, std::min<size_t>(std::strlen(surname), 10));
        std::memcpy(record + 10, name, std::min<size_t>(std::strlen(name), 7));
        for (int i = 17; i < kKeyLength; ++i)
            record[i] = char('A' + Next(seed) % 26);
    }
    record[kKeyLength] = ' ';
    std::memset(record + kKeyLength + 1, 'x', kLength - kKeyLength - 3);
    record[kLength - 2] = '\r';
    record[kLength - 1] = '\n';
}

bool Generate(const QString& path, qint64 records, TKind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    quint64 seed = 20240601;
    QByteArray block(kLength * 10000, '\0');
    for (qint64 done = 0; done < records;) {
        const qint64 n = std::min<qint64>(10000, records - done);
        for (qint64 i = 0; i < n; ++i)
            MakeRecord(seed, kind, block.data() + i * kLength);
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

// The folder of the generated files and the swap files: the one named by
// the environment, else a temporary one for the whole run.
QString WorkDir()
{
    static QTemporaryDir temporary;
    static const QString dir = [] {
        const QString given = qEnvironmentVariable("MVQUELO_BENCH_KEYS_DIR");
        return given.isEmpty() ? temporary.path() : given;
    }();
    return dir;
}

// The record file of one size and kind, generated once.
QString BenchFile(qint64 records, TKind kind)
{
    const QString path =
        WorkDir()
        + QStringLiteral("/keys-%1-%2.dat")
              .arg(records)
              .arg(kind == TKind::Random ? QStringLiteral("random") : QStringLiteral("names"));
    if (QFile(path).size() != records * kLength)
        Generate(path, records, kind);
    base::EngineSwapDir = WorkDir() + QLatin1Char('/');
    return path;
}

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

void BuildKey(benchmark::State& state, qint64 records, TKind kind)
{
    const QString path = BenchFile(records, kind);
    base::TDataFile file;
    quint32 count = 0;
    base::OpenDataFile(file, path, kLength, count);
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

using TFloorEntry = std::array<char, kKeyLength + 3>;

// The same entries as a key's (key bytes and a 3-byte record number) in one
// array, read from the file in blocks as a build reads it.
void ReadEntries(const QString& path, qint64 records, std::vector<TFloorEntry>& entries)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    entries.resize(size_t(records));
    QByteArray block(65535 / kLength * kLength, '\0');
    qint64 r = 0;
    while (r < records) {
        const qint64 got = file.read(block.data(), block.size()) / kLength;
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i, ++r) {
            std::memcpy(entries[size_t(r)].data(), block.constData() + i * kLength, kKeyLength);
            base::EncodeRecordNumber(3, quint32(r + 1), entries[size_t(r)].data() + kKeyLength);
        }
    }
}

// The floor of a build: read, extract, std::sort.
void BuildFloor(benchmark::State& state, qint64 records, TKind kind)
{
    const QString path = BenchFile(records, kind);
    for (auto _ : state) {
        std::vector<TFloorEntry> entries;
        ReadEntries(path, records, entries);
        std::sort(entries.begin(), entries.end());
        benchmark::DoNotOptimize(entries.data());
    }
    Report(state, records);
}

// The search values: keys of records spread over the file, or, with missing,
// the same keys with their last letter made lower case, which no record has.
std::vector<QByteArray> SearchValues(const QString& path, qint64 records, bool missing)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    std::vector<QByteArray> values;
    for (int i = 0; i < kSearches; ++i) {
        file.seek(qint64(i) * 7919 % records * kLength);
        QByteArray value = file.read(kKeyLength);
        if (missing)
            value[kKeyLength - 1] = char(value[kKeyLength - 1] | 0x20);
        values.push_back(value);
    }
    return values;
}

void CheckFound(benchmark::State& state, qint64 found, bool missing)
{
    if (found != (missing ? 0 : qint64(state.iterations()) * kSearches))
        state.SkipWithError("a search gave the wrong answer");
    Report(state, kSearches);
}

// Searches with the automatic refresh on, as the program runs.
void FindKeys(benchmark::State& state, qint64 records, TKind kind, bool missing)
{
    const QString path = BenchFile(records, kind);
    TOpenKey open(path);
    base::AutoRefreshKeys = true;
    const std::vector<QByteArray> values = SearchValues(path, records, missing);
    qint64 found = 0;
    for (auto _ : state) {
        for (const QByteArray& value : values) {
            quint32 number = 0, position = 0, segment = 0;
            found += base::Findlkey(number, open.key, value, position, segment) != 0;
        }
    }
    CheckFound(state, found, missing);
}

// The floor of a search: std::lower_bound over the sorted entries; with
// `statFile`, also the one fstat of the data file that a search of the
// program makes to see whether another station changed the file, as the
// key's automatic refresh requires.
void FindFloor(benchmark::State& state, qint64 records, TKind kind, bool missing, bool statFile)
{
    const QString path = BenchFile(records, kind);
    std::vector<TFloorEntry> entries;
    ReadEntries(path, records, entries);
    std::sort(entries.begin(), entries.end());
    const std::vector<QByteArray> values = SearchValues(path, records, missing);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    qint64 found = 0;
    for (auto _ : state) {
        for (const QByteArray& value : values) {
            if (statFile) {
                struct stat st {};
                ::fstat(fd, &st);
                benchmark::DoNotOptimize(st.st_mtim);
            }
            const auto it = std::lower_bound(entries.begin(), entries.end(), value,
                                             [](const TFloorEntry& entry, const QByteArray& v) {
                                                 return std::memcmp(entry.data(), v.constData(), kKeyLength) < 0;
                                             });
            found += it != entries.end() && std::memcmp(it->data(), value.constData(), kKeyLength) == 0;
        }
    }
    ::close(fd);
    CheckFound(state, found, missing);
}

// --- SQLite ----------------------------------------------------------------

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        sqlite3_free(error);
        std::abort();
    }
}

// A database beside the records with one table of the keys, filled once:
// the table, not the index, is what the peer starts from.
QString SqliteTable(qint64 records, TKind kind)
{
    const QString path = BenchFile(records, kind);
    const QString dbPath = path + QStringLiteral(".sqlite");
    if (QFile::exists(dbPath))
        return dbPath;
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.toLocal8Bit().constData(), &db);
    Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE t(k BLOB); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(k) VALUES(?)", -1, &insert, nullptr);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    for (qint64 r = 0; r < records; ++r) {
        const QByteArray record = file.read(kLength);
        sqlite3_bind_blob(insert, 1, record.constData(), kKeyLength, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return dbPath;
}

void SqliteIndex(benchmark::State& state, qint64 records, TKind kind)
{
    const QString dbPath = SqliteTable(records, kind);
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.toLocal8Bit().constData(), &db);
    Exec(db, "PRAGMA synchronous=OFF; DROP INDEX IF EXISTS tk");
    for (auto _ : state) {
        Exec(db, "CREATE INDEX tk ON t(k)");
        state.PauseTiming();
        Exec(db, "DROP INDEX tk");
        state.ResumeTiming();
    }
    sqlite3_close(db);
    Report(state, records);
}

// Lookups in one transaction. Untuned: SQLite's defaults (a 2 MB page
// cache, every page read through a system call), cold. Tuned as a user
// would: the file mapped (PRAGMA mmap_size), a page cache that holds the
// index, and one pass over the values before timing, so the cache is warm.
void SqliteFind(benchmark::State& state, qint64 records, TKind kind, bool missing, bool tuned)
{
    const QString dbPath = SqliteTable(records, kind);
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.toLocal8Bit().constData(), &db);
    Exec(db, "PRAGMA synchronous=OFF; CREATE INDEX IF NOT EXISTS tk ON t(k)");
    if (tuned)
        Exec(db, "PRAGMA mmap_size=1073741824; PRAGMA cache_size=-262144");
    const std::vector<QByteArray> values = SearchValues(BenchFile(records, kind), records, missing);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k = ?", -1, &select, nullptr);
    const auto pass = [&] {
        qint64 n = 0;
        Exec(db, "BEGIN");
        for (const QByteArray& value : values) {
            sqlite3_bind_blob(select, 1, value.constData(), kKeyLength, SQLITE_STATIC);
            n += sqlite3_step(select) == SQLITE_ROW;
            sqlite3_reset(select);
        }
        Exec(db, "COMMIT");
        return n;
    };
    if (tuned)
        pass();
    qint64 found = 0;
    for (auto _ : state)
        found += pass();
    sqlite3_finalize(select);
    sqlite3_close(db);
    CheckFound(state, found, missing);
}

// --- walking and appending -------------------------------------------------

void WalkKey(benchmark::State& state, qint64 records)
{
    TOpenKey open(BenchFile(records, TKind::Random));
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

// 1,000 records that sort after all others appended to a file of 100,000 and
// taken into its key by a refresh; the budget decides how much is swapped.
void AppendKeys(benchmark::State& state, qint32 budget)
{
    constexpr qint64 records = 100000;
    constexpr int appended = 1000;
    const QString source = BenchFile(records, TKind::Random);
    const QString path = WorkDir() + QStringLiteral("/append.dat");
    QByteArray more(appended * kLength, '\0');
    quint64 seed = 77;
    for (int i = 0; i < appended; ++i) {
        MakeRecord(seed, TKind::Random, more.data() + i * kLength);
        more[i * kLength] = 'Z';
        more[i * kLength + 1] = 'Z';
    }
    const qint32 savedBudget = base::EngineBudget;
    int swapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(source, path);
        base::EngineBudget = budget;
        {
            TOpenKey open(path);
            swapped = base::CountSwappedSegments(open.key);
            QFile file(path);
            file.open(QIODevice::Append);
            file.write(more);
            file.close();
            state.ResumeTiming();
            quint32 count = 0;
            base::RefreshKey(open.key, count, false);
            state.PauseTiming();
            if (count != records + appended)
                state.SkipWithError("the appended records were not taken");
        }
        base::EngineBudget = savedBudget;
        state.ResumeTiming();
    }
    Report(state, appended);
    state.counters["swapped_segments"] = swapped;
}

// MVQUELO_BENCH_KEYS_REPETITIONS=1 runs each benchmark once, for the script's
// runs in fresh processes.
int Repetitions()
{
    const int given = qEnvironmentVariableIntValue("MVQUELO_BENCH_KEYS_REPETITIONS");
    return given > 0 ? given : kRepetitions;
}

template <class TFunc>
void Add(const std::string& name, TFunc func)
{
    benchmark::RegisterBenchmark(name.c_str(), func)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(Repetitions())
        ->ReportAggregatesOnly(Repetitions() > 1);
}

void Register(qint64 records, const std::string& tag)
{
    for (const TKind kind : {TKind::Random, TKind::Names}) {
        const std::string k = tag + (kind == TKind::Random ? "Random" : "Names");
        Add("BM_BuildKey" + k, [=](benchmark::State& s) { BuildKey(s, records, kind); });
        Add("BM_BuildFloor" + k, [=](benchmark::State& s) { BuildFloor(s, records, kind); });
        Add("BM_SqliteIndex" + k, [=](benchmark::State& s) { SqliteIndex(s, records, kind); });
        for (const bool missing : {false, true}) {
            const std::string m = (missing ? "Missing" : "") + k;
            Add("BM_FindKey" + m, [=](benchmark::State& s) { FindKeys(s, records, kind, missing); });
            Add("BM_FindFloor" + m, [=](benchmark::State& s) { FindFloor(s, records, kind, missing, false); });
            Add("BM_FindFloorFstat" + m,
                [=](benchmark::State& s) { FindFloor(s, records, kind, missing, true); });
            Add("BM_SqliteFind" + m, [=](benchmark::State& s) { SqliteFind(s, records, kind, missing, false); });
            Add("BM_SqliteTunedFind" + m,
                [=](benchmark::State& s) { SqliteFind(s, records, kind, missing, true); });
        }
    }
    Add("BM_WalkKey" + tag, [=](benchmark::State& s) { WalkKey(s, records); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--generate") == 0) {
        const TKind kind = argc == 5 && std::strcmp(argv[4], "names") == 0 ? TKind::Names : TKind::Random;
        return Generate(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]), kind) ? 0 : 1;
    }
    Register(1000000, "1M");
    Add("BM_AppendKeysSwapped", [](benchmark::State& s) { AppendKeys(s, 120000); });
    Add("BM_AppendKeysInMemory", [](benchmark::State& s) { AppendKeys(s, base::kEngineBudgetStart); });
    if (!qEnvironmentVariableIsEmpty("MVQUELO_BENCH_KEYS_5M"))
        Register(5000000, "5MSwapped");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Maintenance "H" over a folder of 50,000 listings: the run as the operator
// goes through it (the password, a listing chosen, the count of every
// listing shown and agreed to, each one removed as a cleaning removes it,
// the result), by the mask "lst" and by "*" (an extension of the character
// set, which the run takes as one mask a character), against the floor of
// unlinking the same files as `find -delete` does (the folder read once, each
// entry unlinked by its name in the folder's descriptor). The files are made
// anew before every run, outside the time.
//
//   build/bench/bench_cleanup
#include "BenchSupport.h"

#include "base/RaSettings.h"
#include "base/RaUserFile.h"
#include "notice/QlCleanup.h"
#include "platform/RUiService.h"
#include "support/AdminUserFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Listings = 50000;

QTemporaryDir* g_dir = nullptr;

QString WorkFolder()
{
    return g_dir->path() + QStringLiteral("/work/");
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The operator: the default password, every box and question answered by
// its default, nothing written.
class TOperator : public platform::THeadlessUserInterface
{
public:
    int MessageBox(const QString&, const QString&, unsigned style, const QStringList&, QVector<bool>&) override
    {
        return platform::DefaultButton(style);
    }
    int PromptPassword(const QString&, QString& answer, int, bool, int& lastKey) override
    {
        answer = base::UserDefaultPassword;
        lastKey = 1;
        return platform::IdOk;
    }
};

bool MakeListings()
{
    for (int i = 0; i < Listings; ++i) {
        const QByteArray name = QFile::encodeName(WorkFolder() + QStringLiteral("S%1.lst").arg(i, 7, 10, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
        // the group's to write, as the programs leave what they make for the day
        if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::write(fd, "listing\r\n", 9) != 9 || ::close(fd) != 0)
            return false;
    }
    return true;
}

int Left()
{
    return int(QDir(WorkFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size());
}

// The run of the maintenance by the mask.
void Cleanup(benchmark::State& state, const QString& mask)
{
    TOperator ui;
    platform::SetUi(&ui);
    notice::CleanupDialogs().choice = [](const QString&, const QString&, QChar&) { return 1; };
    notice::CleanupDialogs().chooseFile = [](const QString&, const QString&) { return QStringLiteral("S0000000.lst"); };
    for (auto _ : state) {
        if (!MakeListings()) {
            state.SkipWithError("the listings could not be made");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        notice::DeleteChosenFiles({WorkFolder(), mask}, 1, 2, QLatin1Char('S'));
        state.SetIterationTime(SecondsSince(start));
        if (Left() != 0) {
            state.SkipWithError("not every listing was removed");
            break;
        }
    }
    notice::CleanupDialogs() = notice::DefaultCleanupDialogs();
    platform::SetUi(nullptr);
}

void BM_CleanupListings(benchmark::State& state)
{
    Cleanup(state, QStringLiteral("lst"));
}

void BM_CleanupEveryExtension(benchmark::State& state)
{
    Cleanup(state, QStringLiteral("*"));
}

// What `find <folder> -type f -delete` does: the folder read once, each
// entry unlinked by its name in the folder.
void BM_UnlinkFloor(benchmark::State& state)
{
    for (auto _ : state) {
        if (!MakeListings()) {
            state.SkipWithError("the listings could not be made");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        DIR* folder = ::opendir(QFile::encodeName(WorkFolder()).constData());
        for (const dirent* entry; folder && (entry = ::readdir(folder));)
            if (entry->d_type == DT_REG)
                ::unlinkat(::dirfd(folder), entry->d_name, 0);
        if (folder)
            ::closedir(folder);
        state.SetIterationTime(SecondsSince(start));
        if (Left() != 0) {
            state.SkipWithError("not every listing was removed");
            break;
        }
    }
}

BENCHMARK(BM_CleanupListings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_CleanupEveryExtension)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_UnlinkFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    base::CfgProgramDir = dir.path() + QStringLiteral("/program/");
    if (!QDir().mkpath(base::CfgProgramDir) || !QDir().mkpath(WorkFolder())
        || !testing_support::WriteAdminUserFile()) {
        std::fprintf(stderr, "the folders or the user file could not be made in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("%d listings; load %s\n", Listings, qPrintable(bench_support::LoadAverage()));
    bench_support::InitializeInterleaved(argc, argv);
    bench_support::TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double floor = reporter.Time("BM_UnlinkFloor");
    for (const char* name : {"BM_CleanupListings", "BM_CleanupEveryExtension"})
        if (const double run = reporter.Time(name); run > 0 && floor > 0)
            std::printf("%s %.0f ms, unlinking the same files %.0f ms: ratio %.1f; load %s\n", name, run, floor,
                        run / floor, qPrintable(bench_support::LoadAverage()));
    return 0;
}

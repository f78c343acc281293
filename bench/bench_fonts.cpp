// The start's font step: the 200 fonts of a program folder's "FONTS" folder
// (the machine's DejaVu and Liberation faces of up to 512 kB, copied under
// 200 names), each read once by the link rule and registered from what was
// read, against Qt registering the same 200 files by their names (which
// reopens them by name: the road the programs must not take, here only the
// floor). Both are timed to the font database serving the fonts, which
// Qt fills again after fonts were added. Before every repetition of either, all application fonts are
// removed and the font database filled again with the system's fonts, so
// each starts from the same state and neither profits from the other; the
// files are in the page cache for both. Repetitions of the two are
// interleaved in a random order. Beside them, the step over 40 fonts that a
// member padded to 32 MB each behind their tables (holes of the files),
// with what the fonts then hold, and the step over 30 fonts while another
// process holds every one of them by a lease it never gives back (as a
// member may hold files of its own), beside the step over the same 30 fonts
// held by nobody.
#include "BenchSupport.h"

#include "base/RaConfig.h"
#include "base/RaFonts.h"
#include "base/RaSettings.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int FontCount = 200;
constexpr int PaddedCount = 40;
constexpr int HeldCount = 30;
QString g_programFolder;
QString g_paddedFolder;
QString g_heldFolder;
qint64 g_fontBytes = 0;

// The faces of the two packages that an office's fonts resemble.
QStringList MachineFonts()
{
    QStringList fonts;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/liberation/"})
        for (const QFileInfo& info : QDir(QString::fromLatin1(folder)).entryInfoList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name))
            if (info.size() <= 512 * 1024)
                fonts << info.filePath();
    return fonts;
}

// The program folder's "FONTS" with count copies of the machine's fonts,
// each padded to padTo bytes when that is more; the bytes copied are added
// to *bytes when given.
bool MakeFontsFolder(const QString& programFolder, int count, qint64 padTo, qint64* bytes = nullptr)
{
    const QStringList fonts = MachineFonts();
    if (fonts.isEmpty() || !QDir().mkpath(programFolder + QStringLiteral("FONTS")))
        return false;
    for (int i = 0; i < count; ++i) {
        QFile copy(programFolder + QStringLiteral("FONTS/pismo%1.ttf").arg(i, 3, 10, QLatin1Char('0')));
        if (!QFile::copy(fonts.at(i % fonts.size()), copy.fileName())
            || (copy.size() < padTo && !copy.resize(padTo)))
            return false;
        if (bytes)
            *bytes += copy.size();
    }
    return true;
}

// No application font, and the system's fonts in the database.
void FreshDatabase()
{
    base::ForgetRegisteredFonts();
    QFontDatabase::removeAllApplicationFonts();
    benchmark::DoNotOptimize(QFontDatabase::families().size());
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Another process that holds the fonts of the folder by write leases and
// ignores every request to give them back; it goes with the object.
class TLeaseHolder
{
public:
    explicit TLeaseHolder(const QString& folder)
    {
        // the names are made before the fork: the child only opens and leases
        std::vector<QByteArray> files;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            files.push_back(QFile::encodeName(folder + name));
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            std::signal(SIGIO, SIG_IGN);
            bool held = true;
            for (const QByteArray& file : files) {
                const int fd = ::open(file.constData(), O_RDONLY);
                held = held && fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            }
            const char answer = held ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        m_holds = m_child > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~TLeaseHolder()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    bool Holds() const { return m_holds; }

private:
    pid_t m_child = -1;
    bool m_holds = false;
};

// The font step of the start over the program folder's fonts; with held,
// while another process holds every one of them by a lease (a holder of its
// own for every run, as a lease once asked for stays refused until the
// system ends it).
void FontStep(benchmark::State& state, const QString& programFolder, bool held = false)
{
    for (auto _ : state) {
        FreshDatabase();
        std::unique_ptr<TLeaseHolder> holder;
        if (held && !(holder = std::make_unique<TLeaseHolder>(programFolder + QStringLiteral("FONTS/")))->Holds()) {
            state.SkipWithError("the fonts could not be held by leases");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        base::CfgProgramDir = programFolder;
        base::ResetFontsArchiveFlag();
        base::InstallFontsArchive();
        benchmark::DoNotOptimize(QFontDatabase::families().size());
        state.SetIterationTime(SecondsSince(start));
    }
    state.counters["held_MB"] = double(base::RegisteredFontBytes()) / (1024 * 1024);
}

void BM_FontStep(benchmark::State& state)
{
    FontStep(state, g_programFolder);
    if (base::RegisteredFontBytes() != g_fontBytes)
        state.SkipWithError("not every font was registered");
}

void BM_FontStepPadded(benchmark::State& state)
{
    FontStep(state, g_paddedFolder);
}

// The step over the 30 fonts, each held by another process (1) or by
// nobody (0).
void BM_FontStepOverHeldFonts(benchmark::State& state)
{
    FontStep(state, g_heldFolder, state.range(0) != 0);
}

void BM_QtRegistersByName(benchmark::State& state)
{
    int registered = 0;
    for (auto _ : state) {
        FreshDatabase();
        const auto start = std::chrono::steady_clock::now();
        const QString folder = g_programFolder + QStringLiteral("FONTS/");
        registered = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            registered += QFontDatabase::addApplicationFont(folder + name) >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(QFontDatabase::families().size());
        state.SetIterationTime(SecondsSince(start));
    }
    if (registered != FontCount)
        state.SkipWithError("Qt did not register every font");
}

BENCHMARK(BM_FontStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(7);
BENCHMARK(BM_QtRegistersByName)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(7);
BENCHMARK(BM_FontStepPadded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FontStepOverHeldFonts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_programFolder = dir.path() + QStringLiteral("/fonts/");
    g_paddedFolder = dir.path() + QStringLiteral("/padded/");
    g_heldFolder = dir.path() + QStringLiteral("/held/");
    if (!MakeFontsFolder(g_programFolder, FontCount, 0, &g_fontBytes)
        || !MakeFontsFolder(g_paddedFolder, PaddedCount, 32 * 1024 * 1024)
        || !MakeFontsFolder(g_heldFolder, HeldCount, 0)) {
        std::fprintf(stderr, "no DejaVu or Liberation fonts to copy (fonts-dejavu-core, fonts-liberation)\n");
        return 1;
    }
    std::printf("%d font files, %.1f MB; load %s\n", FontCount, double(g_fontBytes) / (1024 * 1024),
                qPrintable(bench_support::LoadAverage()));
    bench_support::InitializeInterleaved(argc, argv);
    bench_support::TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double step = reporter.Time("BM_FontStep");
    const double floor = reporter.Time("BM_QtRegistersByName");
    if (step > 0 && floor > 0)
        std::printf("font step %.1f ms, Qt registering the files by name %.1f ms: ratio %.2f (aim: 1.5 or less); "
                    "load %s\n",
                    step, floor, step / floor, qPrintable(bench_support::LoadAverage()));
    if (const double padded = reporter.Time("BM_FontStepPadded"); padded > 0)
        std::printf("%d fonts padded to 32 MB each: font step %.1f ms\n", PaddedCount, padded);
    const double free = reporter.Time("BM_FontStepOverHeldFonts/0");
    const double held = reporter.Time("BM_FontStepOverHeldFonts/1");
    if (free > 0 && held > 0)
        std::printf("%d fonts: font step %.1f ms, with every one held by another process's lease %.1f ms "
                    "(aim: one wait of about a second, not one a font)\n",
                    HeldCount, free, held);
    return 0;
}

// Temporaries named after their process: those of a killed program are
// removed at the next start or before the next write to the same target,
// those of a running process or of another machine stay.
#include "base/RaBrowseState.h"
#include "base/RaReplaceFile.h"
#include "base/RaTempFiles.h"
#include "base/RaUnzip.h"

#include "KeyFixture.h"

#include "support/ChildProcess.h"
#include "support/EnvGuard.h"
#include "support/SmallDisk.h"
#include "support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace base;
using namespace key_testing;
using testing_support::TTempDir;

namespace {

// Waits until the stop file appears (at most a minute).
int WaitForStopFile(const QString& stop)
{
    for (int i = 0; i < 6000 && !QFile::exists(stop); ++i)
        QThread::msleep(10);
    return 0;
}

const testing_support::TChildEntryRegistrar waiting("wait-for-stop-file", [](const QStringList& args) {
    return WaitForStopFile(args.value(0));
});

// Leaves a replacing file half written, then waits to be killed.
const testing_support::TChildEntryRegistrar halfSaved("replacing-file-half-written", [](const QStringList& args) {
    TReplacingFile out(args.value(0));
    if (!out.Open())
        return 2;
    out.Device().write("half of the new");
    out.Device().flush();
    QFile(args.value(1)).open(QIODevice::WriteOnly);
    return WaitForStopFile(args.value(2));
});

// Builds a key whose segments go to swap files, then waits to be killed.
const testing_support::TChildEntryRegistrar swappingBuild("key-build-swapping", [](const QStringList& args) {
    testing_support::TScriptedUi ui;
    EngineSwapDir = args.value(1);
    TDataFile f;
    OpenFile(f, args.value(0), 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    QFile(args.value(2)).open(QIODevice::WriteOnly);
    return WaitForStopFile(args.value(3));
});

// The id of a process that has ended.
qint64 EndedProcessId()
{
    auto child = testing_support::StartChild(QStringLiteral("wait-for-stop-file"), {QStringLiteral("/")});
    child->waitForStarted();
    const qint64 pid = child->processId();
    child->waitForFinished();
    return pid;
}

QString Tag(qint64 pid, const QString& machine)
{
    return QStringLiteral("~%1@%2").arg(pid).arg(machine);
}

void WaitForFile(const QString& path)
{
    for (int i = 0; i < 3000 && !QFile::exists(path); ++i)
        QThread::msleep(10);
}

} // namespace

TEST(TempFilesTest, TemporariesOfEndedProcessesGoThoseOfRunningOnesAndOtherFilesStay)
{
    TTempDir dir;
    const QString stop = dir.File(QStringLiteral("stop"));
    auto running = testing_support::StartChild(QStringLiteral("wait-for-stop-file"), {stop});
    ASSERT_TRUE(running->waitForStarted());
    const qint64 dead = EndedProcessId();
    const QString machine = TempOwnerTag().section(QLatin1Char('@'), 1);
    const QString otherMachine = machine == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");

    const struct {
        QString name;
        bool stays;
    } rows[] = {
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".ps.$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$01"), false},
        {QStringLiteral(".Přehled.xlsx-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".$$$"), false},
        {QStringLiteral("ABCDEFGH") + Tag(running->processId(), machine) + QStringLiteral(".$$$"), true},
        {QStringLiteral("ABCDEFGH") + Tag(dead, otherMachine) + QStringLiteral(".$$$"), true},
        {QStringLiteral("Novák") + Tag(dead, machine) + QStringLiteral(".qle"), true},
        {QStringLiteral("ABCDEFGH.$$$"), true},
        {QStringLiteral(".unzip-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".tmp"), false},
    };
    for (const auto& row : rows)
        dir.Write(row.name, "x");
    // the folder a killed conversion wrote its PDF in, with what it holds
    const QString folder = dir.File(QStringLiteral(".novak.pdf-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".pdf.$$$"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    dir.Write(QFileInfo(folder).fileName() + QStringLiteral("/novak.pdf"), "%PDF-1.4 half");
    RemoveStaleTemporaries(dir.Path());
    for (const auto& row : rows)
        EXPECT_EQ(QFile::exists(dir.File(row.name)), row.stays) << row.name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    dir.Write(QStringLiteral("stop"), "");
    running->waitForFinished();
}

// A restore killed while it unpacks leaves its member's temporary; the next
// unpacking into that folder removes it (and only a dead writer's).
TEST(TempFilesTest, TheTemporaryOfAKilledUnpackingGoesAtTheNextUnpackingIntoItsFolder)
{
    TTempDir dir;
    const qint64 dead = EndedProcessId();
    const QString machine = TempOwnerTag().section(QLatin1Char('@'), 1);
    QDir().mkpath(dir.File(QStringLiteral("data/sub")));
    const QString left = QStringLiteral("data/sub/.unzip-ABCDEFGH") + Tag(dead, machine) + QStringLiteral(".tmp");
    const QString own = QStringLiteral("data/sub/.unzip-ABCDEFGH") + TempOwnerTag() + QStringLiteral(".tmp");
    const QString other = QStringLiteral("data/sub/other") + Tag(dead, machine) + QStringLiteral(".tmp");
    for (const QString& name : {left, own, other})
        dir.Write(name, QByteArray(4096, 'x'));
    testing_support::WriteZip(dir.File(QStringLiteral("zaloha.zip")), {{"sub/a.dat", "restored"}});
    ASSERT_EQ(UnzipArchive(dir.File(QStringLiteral("zaloha.zip")), dir.File(QStringLiteral("data/")), QString()), 1);
    EXPECT_EQ(dir.Read(QStringLiteral("data/sub/a.dat")), "restored");
    EXPECT_FALSE(QFile::exists(dir.File(left)));
    EXPECT_TRUE(QFile::exists(dir.File(own))) << "a running writer's stays";
    EXPECT_TRUE(QFile::exists(dir.File(other))) << "only the unpacking's own temporaries are looked at";
}

TEST(TempFilesTest, HalfWrittenReplacementOfAKilledWriterGoesAtTheNextWriteToTheTarget)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("Sestava.pts"), "old");
    const QString ready = dir.File(QStringLiteral("ready"));
    auto writer = testing_support::StartChild(QStringLiteral("replacing-file-half-written"),
                                              {target, ready, dir.File(QStringLiteral("never"))});
    WaitForFile(ready);
    writer->kill();
    writer->waitForFinished();
    ASSERT_EQ(QDir(dir.Path()).entryList({QStringLiteral(".Sestava.pts-*")}, QDir::Files | QDir::Hidden).size(), 1);

    QString error;
    ASSERT_TRUE(WriteReplacing(target, [](QIODevice& d) { return d.write("new") == 3; }, &error))
        << error.toStdString();
    EXPECT_EQ(dir.Read(QStringLiteral("Sestava.pts")), "new");
    EXPECT_TRUE(QDir(dir.Path()).entryList({QStringLiteral(".Sestava.pts-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TempFilesTest, SwapFilesOfAKilledKeyBuildGoAtTheNextBuildInTheirFolder)
{
    TKeyEnvironment env;
    const QString data = env.WriteFile(QStringLiteral("a.dat"), Records(NumberedKeys(10000), 20));
    const QString ready = env.dir.File(QStringLiteral("ready"));
    auto build = testing_support::StartChild(QStringLiteral("key-build-swapping"),
                                             {data, env.SwapDir(), ready, env.dir.File(QStringLiteral("never"))});
    WaitForFile(ready);
    build->kill();
    build->waitForFinished();
    ASSERT_FALSE(env.SwapFiles().isEmpty());

    TDataFile f;
    OpenFile(f, data, 20);
    EngineBudget = 220000;
    TKeyedFile key;
    LoadKey(f, key, 1, 7, 0, 0);
    Delswap(key);
    EXPECT_EQ(env.SwapFiles(), QStringList());
}

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A stretch of a file's data at its offset.
struct TStretch {
    qint64 at;
    QByteArray bytes;
};

// A file of the size whose data are the stretches, the rest holes.
void WriteSparse(const QString& path, qint64 size, const std::vector<TStretch>& stretches)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    for (const TStretch& stretch : stretches)
        ASSERT_EQ(::pwrite(fd, stretch.bytes.constData(), size_t(stretch.bytes.size()), off_t(stretch.at)),
                  ssize_t(stretch.bytes.size()));
    ::close(fd);
}

// What the file takes on its disk.
qint64 AllocatedBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// The data of the file: the start and end of each stretch that is no hole.
std::vector<std::pair<off_t, off_t>> DataStretches(int fd, off_t size)
{
    std::vector<std::pair<off_t, off_t>> stretches;
    for (off_t at = 0; at < size;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        at = std::min(::lseek(fd, data, SEEK_HOLE), size);
        stretches.emplace_back(data, at);
    }
    return stretches;
}

// Whether the two files hold the same bytes: outside the data of both, each
// reads as zeros, so only their data are compared.
bool SameBytes(const QString& one, const QString& other)
{
    const int a = ::open(QFile::encodeName(one).constData(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_CLOEXEC);
    struct stat sa {}, sb {};
    bool same = a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_size == sb.st_size;
    QByteArray pa(1024 * 1024, Qt::Uninitialized), pb(1024 * 1024, Qt::Uninitialized);
    for (const int fd : {a, b}) {
        for (const auto& [from, to] : same ? DataStretches(fd, sa.st_size) : std::vector<std::pair<off_t, off_t>>()) {
            for (off_t at = from; same && at < to; at += pa.size()) {
                const size_t want = size_t(std::min<off_t>(to - at, pa.size()));
                same = ::pread(a, pa.data(), want, at) == ssize_t(want) && ::pread(b, pb.data(), want, at) == ssize_t(want)
                       && std::memcmp(pa.constData(), pb.constData(), want) == 0;
            }
        }
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

} // namespace

// A copy for another program costs no more than the file's data: a member's
// file of a gibibyte of holes is copied in an instant as the same bytes, its
// holes kept as holes. A copy of much data, or of very many stretches of
// data, shows its wait panel meanwhile.
TEST(TempFilesTest, TheCopyForAnotherProgramKeepsTheHolesOfTheFile)
{
    TTempDir dir(false);
    testing_support::TScriptedUi ui;
    const QByteArray block(64 * 1024, 'x');
    std::vector<TStretch> stretches;
    for (qint64 n = 0; n < HandOffPanelStretches; ++n)
        stretches.push_back({n * 64 * 1024, QByteArray::number(n)});
    const struct {
        const char* why;
        qint64 size;
        std::vector<TStretch> data;
        bool panel;
    } rows[] = {
        {"a gibibyte of holes around three stretches of data",
         1024 * MiB,
         {{0, "head"}, {512 * MiB, block}, {1024 * MiB - 4, "tail"}},
         false},
        {"a hole to the end", 256 * MiB, {{0, "only the start"}}, false},
        {"nothing but a hole", 64 * MiB, {}, false},
        {"an empty file", 0, {}, false},
        {"no hole at all", 3, {{0, "abc"}}, false},
        {"data enough for the wait panel", HandOffPanelBytes + 5, {{0, QByteArray(HandOffPanelBytes + 5, 'd')}}, true},
        {"very many stretches of data", HandOffPanelStretches * 64 * 1024, stretches, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const QString source = dir.File(QStringLiteral("clen.bin"));
        ASSERT_NO_FATAL_FAILURE(WriteSparse(source, row.size, row.data));
        ui.panelsShown.clear();
        const QString copy = HandOffCopy(source);
        ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
        EXPECT_EQ(QFileInfo(copy).size(), row.size);
        EXPECT_LE(AllocatedBytes(copy), AllocatedBytes(source) + 64 * 1024) << "only the data take room";
        EXPECT_TRUE(SameBytes(copy, source));
        EXPECT_EQ(ui.panelsShown,
                  row.panel ? QStringList{QStringLiteral("Probíhá kopírování souboru \"%1\"|pro program, který jej "
                                                         "otevře")
                                              .arg(source)}
                            : QStringList());
        EXPECT_EQ(ui.openPanels, 0);
        QDir(QFileInfo(copy).path()).removeRecursively();
    }
}

// Runs of zeros written as data (what a file system that tells no holes,
// such as a FUSE mount, reports of a file of holes) are left as holes in the
// copy, block by block, whatever their offsets; the copy holds the very
// bytes and the very size, trailing zeros included.
TEST(TempFilesTest, TheCopyLeavesRunsOfZerosInTheDataAsHoles)
{
    TTempDir dir(false);
    const QByteArray data(5000, 'x'); // over a block boundary wherever it stands
    const struct {
        const char* why;
        qint64 size;
        std::vector<TStretch> data; // written, zeros included
        qint64 allocated;           // what the copy may take at most
    } rows[] = {
        {"64 MiB of zeros written", 64 * MiB, {{0, QByteArray(64 * MiB, '\0')}}, 64 * 1024},
        {"data between runs of zeros at odd offsets",
         9 * MiB + 12345,
         {{0, QByteArray(9 * MiB + 12345, '\0')}, {0, "head"}, {4 * MiB + 100, data}, {9 * MiB + 12000, "tail"}},
         256 * 1024},
        {"trailing zeros written", MiB + 7, {{0, "abc" + QByteArray(MiB + 4, '\0')}}, 64 * 1024},
        {"zeros inside a block of data stay", 8192, {{0, "a" + QByteArray(8190, '\0') + "z"}}, 64 * 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const QString source = dir.File(QStringLiteral("nuly.bin"));
        ASSERT_NO_FATAL_FAILURE(WriteSparse(source, row.size, row.data));
        const QString copy = HandOffCopy(source);
        ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
        EXPECT_EQ(QFileInfo(copy).size(), row.size);
        EXPECT_LE(AllocatedBytes(copy), row.allocated);
        QFile a(source), b(copy);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << "the very bytes";
        QDir(QFileInfo(copy).path()).removeRecursively();
    }
}

// A file that does not tell its size (the system's own files: an empty size
// for /proc, a made-up 4,096 bytes for sysfs) is copied as what a read of it
// gives, never empty nor padded.
TEST(TempFilesTest, AFileOfUntoldSizeIsCopiedAsItReads)
{
    for (const char* path : {"/proc/version", "/sys/devices/system/cpu/online"}) {
        SCOPED_TRACE(path);
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue; // not on this system
        const QByteArray held = file.readAll();
        ASSERT_FALSE(held.isEmpty());
        ASSERT_NE(QFileInfo(file.fileName()).size(), held.size()) << "the size it tells";
        const QString copy = HandOffCopy(file.fileName());
        ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
        QFile copied(copy);
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), held);
        QDir(QFileInfo(copy).path()).removeRecursively();
    }
}

// A file of untold size that holds more than a copy takes is refused as too
// large, also one that refuses the read past the limit (pagemap takes only
// counts of whole entries).
TEST(TempFilesTest, AFileOfUntoldSizeLargerThanACopyTakesIsRefusedAsTooLarge)
{
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (!pagemap.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no pagemap here";
    THandOffRefusal refusal;
    errno = 0;
    EXPECT_TRUE(HandOffCopy(pagemap.fileName(), &refusal).isEmpty());
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(refusal.Untold);
    EXPECT_EQ(refusal.Text(QStringLiteral("pagemap")),
              QStringLiteral("Soubor \"pagemap\" neudává svou velikost (soubor systému, např. v /proc) a obsahuje "
                             "víc než 16777216 bajtů: kopie pro jiný program nebyla vytvořena."));
}

// Files that only wait for data are refused before anything is read from
// them: a pipe whose writer never writes, and the kernel's log (whose read
// would also take its lines from the system's logger).
TEST(TempFilesTest, AFileThatOnlyWaitsIsRefusedBeforeItIsRead)
{
    TTempDir dir(false);
    testing_support::TScriptedUi ui;
    const QString fifo = dir.File(QStringLiteral("roura"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // a writer that holds the pipe open and never writes
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    THandOffRefusal refusal;
    errno = 0;
    EXPECT_TRUE(HandOffCopy(fifo, &refusal).isEmpty());
    EXPECT_EQ(errno, EINVAL) << "no regular file";
    ::close(writer);

    QFile kmsg(QStringLiteral("/proc/kmsg"));
    if (::access("/proc/kmsg", R_OK) == 0) {
        errno = 0;
        EXPECT_TRUE(HandOffCopy(kmsg.fileName(), &refusal).isEmpty());
        EXPECT_EQ(errno, EAGAIN);
        EXPECT_TRUE(refusal.Waits);
        EXPECT_TRUE(refusal.Refused());
        EXPECT_EQ(refusal.Text(QStringLiteral("/proc/kmsg")),
                  QStringLiteral("Soubor \"/proc/kmsg\" jen čeká na data (soubor systému, např. /proc/kmsg): kopie "
                                 "pro jiný program nebyla vytvořena."));
    }
    EXPECT_EQ(ui.panelsShown, QStringList()) << "refused before any wait";
}

// The read of a file of untold size that may wait (a FUSE mount whose
// server does not answer; here a pipe stands in for its read) is waited for
// only under a wait panel on which Esc stops it, and at most its bound: the
// copy is then refused, the read going on aside until it ends. A read that
// answers in time gives its bytes.
TEST(TempFilesTest, AReadOfUntoldSizeThatDoesNotAnswerIsStoppedByEscOrItsBound)
{
    TTempDir dir(false);
    const QString source = dir.File(QStringLiteral("pomaly.txt"));
    ASSERT_NO_FATAL_FAILURE(WriteSparse(source, 0, {})); // its size says 0
    const QString panel = QStringLiteral("Čtu soubor \"%1\"|Přerušení – stisk <ESC>").arg(source);
    const struct {
        const char* why;
        bool answers; // the pipe holds the bytes and ends before the read
        bool esc;     // Esc pressed on the panel
        int error;
    } rows[] = {
        {"Esc on the wait panel", false, true, ECANCELED},
        {"no answer within the bound", false, false, ETIMEDOUT},
        {"an answer in time", true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        testing_support::TScriptedUi ui;
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        if (row.answers) {
            ASSERT_EQ(::write(pipe[1], "odpoved", 7), 7);
            ::close(pipe[1]);
            pipe[1] = -1;
        }
        std::promise<void> readEnded;
        SetHandOffUntoldReadHook(
            [&, reader = pipe[0]](int, qint64 limit, QByteArray& bytes) {
                QByteArray got(int(limit), Qt::Uninitialized);
                const ssize_t n = ::read(reader, got.data(), size_t(got.size()));
                bytes = got.left(int(std::max<ssize_t>(n, 0)));
                readEnded.set_value();
                return n < 0 ? errno : 0;
            },
            row.answers ? 0 : 600);
        if (row.esc)
            ui.onSleep = [&](int) { ui.PressKey(kKeyEscape); };
        THandOffRefusal refusal;
        errno = 0;
        const QString copy = HandOffCopy(source, &refusal);
        const int error = errno;
        if (pipe[1] >= 0)
            ::close(pipe[1]); // the stand-in's server answers at last
        readEnded.get_future().wait();
        SetHandOffUntoldReadHook({});
        ::close(pipe[0]);
        EXPECT_EQ(ui.openPanels, 0);
        if (row.error == 0) {
            ASSERT_FALSE(copy.isEmpty()) << std::strerror(error);
            QFile copied(copy);
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_EQ(copied.readAll(), QByteArray("odpoved"));
            QDir(QFileInfo(copy).path()).removeRecursively();
            continue;
        }
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(ui.panelsShown, QStringList{panel});
        EXPECT_EQ(refusal.Stopped, row.esc);
        EXPECT_EQ(refusal.Unanswered, !row.esc);
        EXPECT_EQ(refusal.Text(QStringLiteral("pomaly.txt")),
                  row.esc ? QStringLiteral("Čtení souboru \"pomaly.txt\" bylo přerušeno: kopie pro jiný program "
                                           "nebyla vytvořena.")
                          : QStringLiteral("Soubor \"pomaly.txt\" nebyl přečten do 5 s (soubor systému nebo "
                                           "připojeného disku, který neodpovídá): kopie pro jiný program nebyla "
                                           "vytvořena."));
    }
}

// A member's file of holes cut shorter while it is copied gives a copy that
// ends where the file now does, never one padded with zeros to its old size.
TEST(TempFilesTest, AFileCutShortWhileItIsCopiedGivesACopyEndingWhereItDoes)
{
    TTempDir dir(false);
    testing_support::TScriptedUi ui;
    const QString source = dir.File(QStringLiteral("clen.bin"));
    std::vector<TStretch> stretches;
    for (qint64 n = 0; n < HandOffPanelStretches + 10; ++n)
        stretches.push_back({n * 64 * 1024, QByteArray::number(n)});
    const qint64 size = (HandOffPanelStretches + 10) * 64 * 1024;
    ASSERT_NO_FATAL_FAILURE(WriteSparse(source, size, stretches));
    const qint64 cut = 100 * 64 * 1024 + 20; // inside a hole
    // the panel shows while the stretches are counted: the file is cut then
    ui.onPanel = [&](const QString&) { ASSERT_TRUE(QFile::resize(source, cut)); };
    const QString copy = HandOffCopy(source);
    ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
    EXPECT_EQ(ui.panelsShown.size(), 1);
    EXPECT_EQ(QFileInfo(copy).size(), cut);
    EXPECT_TRUE(SameBytes(copy, source));
    QDir(QFileInfo(copy).path()).removeRecursively();
}

// The bytes this process has read so far.
qint64 BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

// A copy whose data would not fit where copies are made is refused before
// anything is written there, the refusal saying where and how much; a file
// whose holes alone would not fit is copied. Its data are counted only
// until they pass the room, never read to their end.
TEST(TempFilesTest, ACopyThatWouldNotFitIsRefusedBeforeAnythingIsWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    TTempDir dir(false);
    const QString runtime = dir.File(QStringLiteral("beh"));
    const testing_support::TSmallDisk disk(runtime, "1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const testing_support::TEnvGuard runtimeGuard("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const struct {
        const char* why;
        qint64 size;
        std::vector<TStretch> data;
        bool fits;
    } rows[] = {
        {"more data than the disk has free", 2 * MiB, {{0, QByteArray(2 * MiB, 'd')}}, false},
        {"data just over what is free, in a hole", 64 * MiB, {{MiB, QByteArray(MiB + 4096, 'd')}}, false},
        {"a gibibyte of holes with a little data", 1024 * MiB, {{0, "head"}, {700 * MiB, "middle"}}, true},
        {"64 MiB of zeros written with a little data",
         64 * MiB,
         {{0, QByteArray(64 * MiB, '\0')}, {30 * MiB, "middle"}},
         true},
        {"zeros written and more data than is free",
         4 * MiB,
         {{0, QByteArray(4 * MiB, '\0')}, {MiB, QByteArray(2 * MiB, 'd')}},
         false},
        {"far more data than is free", 64 * MiB, {{0, QByteArray(64 * MiB, 'd')}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const QString source = dir.File(QStringLiteral("clen.bin"));
        ASSERT_NO_FATAL_FAILURE(WriteSparse(source, row.size, row.data));
        THandOffRefusal refusal;
        refusal.NoPlace = true; // told afresh
        errno = 0;
        const qint64 readBefore = BytesReadSoFar();
        const QString copy = HandOffCopy(source, &refusal);
        const qint64 read = BytesReadSoFar() - readBefore;
        if (row.fits) {
            ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
            EXPECT_TRUE(copy.startsWith(runtime + QLatin1Char('/'))) << copy.toStdString();
            EXPECT_FALSE(refusal.Refused());
            EXPECT_TRUE(SameBytes(copy, source));
            QDir(QFileInfo(copy).path()).removeRecursively();
            continue;
        }
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_TRUE(refusal.NoRoom);
        EXPECT_FALSE(refusal.NoPlace);
        EXPECT_EQ(refusal.Folder, runtime);
        EXPECT_GT(refusal.Needed, refusal.Free);
        EXPECT_GE(refusal.Needed, MiB);
        EXPECT_LE(read, refusal.Free + 3 * MiB) << "counted until past the room";
        EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << "nothing was made there";
        EXPECT_EQ(refusal.Text(QStringLiteral("clen.bin")),
                  QStringLiteral("Kopie souboru \"clen.bin\" pro jiný program se nevejde do složky \"%1\": jeho data "
                                 "zaberou %2%3 bajtů, volných je %4 bajtů. Nic nebylo zapsáno; uvolněte místo na "
                                 "disku.")
                      .arg(runtime, refusal.AtLeast ? QStringLiteral("nejméně ") : QString())
                      .arg(refusal.Needed)
                      .arg(refusal.Free));
    }
}

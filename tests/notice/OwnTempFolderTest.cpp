// With TMPDIR a folder the group writes in, what the programs' libraries make
// for themselves (libcups' copy of a queue's description, Ghostscript's
// scratch files, Qt's runtime folder) stands in a folder of the program's
// own, which goes when it ends; the programs it starts get the user's TMPDIR.
#include "base/RaTempFiles.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/NoPrivatePlace.h"
#include "support/PrivateCups.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <climits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The names made in a folder while it lives, new ones included as they come.
class TMadeIn
{
public:
    explicit TMadeIn(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~TMadeIn() { ::close(m_fd); }
    QStringList Names()
    {
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        for (ssize_t got; (got = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    m_names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return m_names;
    }

private:
    int m_fd;
    QStringList m_names;
};

// What the probe said: its values by name, "made" as a list.
struct TProbeRun {
    QMap<QString, QString> values;
    QStringList made;
    QString errors;
    int status = -1;
};

TProbeRun RunProbe(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProgram(QStringLiteral(MVQUELO_TEMP_PROBE));
    probe.setArguments(arguments);
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start();
    TProbeRun run;
    if (!probe.waitForFinished(120000))
        return run;
    run.status = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(probe.readAllStandardError());
    for (const QString& line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        const QString value = line.section(QLatin1Char('='), 1);
        if (name == QLatin1String("made"))
            run.made << value;
        else if (!name.isEmpty())
            run.values.insert(name, value);
    }
    return run;
}

// Runs the probe where no folder of the user's own can be had
// (LeavePrivatePlaces, args: the folder for /tmp, the file that gets what it
// says, and "root" to stay root).
const TChildEntryRegistrar probeWithoutPlace("probe-without-place", [](const QStringList& args) {
    const int said = ::open(QFile::encodeName(args.value(1)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (said < 0)
        return 101;
    // the probe is taken before /tmp is covered: the build may stand below it
    const int probe = ::open(MVQUELO_TEMP_PROBE, O_PATH | O_CLOEXEC);
    if (probe < 0)
        return 105;
    if (const int left = LeavePrivatePlaces(args.value(0), args.value(2) == QLatin1String("root")); left != 0)
        return left;
    if (::dup2(said, 1) < 0 || ::dup2(said, 2) < 0)
        return 102;
    const char* argv[] = {MVQUELO_TEMP_PROBE, "Laser", "/tmp", nullptr};
    const char* environment[] = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "TMPDIR=/tmp", "TEMP=/tmp",
                                 "QT_QPA_PLATFORM=offscreen", nullptr};
    ::fexecve(probe, const_cast<char**>(argv), const_cast<char**>(environment));
    return 106;
});

class OwnTempFolderTest : public TPrivateCupsSuite<OwnTempFolderTest>
{
public:
    static bool AddQueues(TPrivateCupsServer& s) { return s.AddQueue(QStringLiteral("Laser"), "Test Laser"); }
};

} // namespace

// The programs' start: the libraries work in the folder of the program's own
// in the user's runtime folder, or, without one, in "~/.cache/mvquelo",
// where Qt makes its runtime folder too; nothing comes into TMPDIR, TMP or
// TEMP as the user set them, and the programs started get those back. The
// folder goes with the program; a killed run's goes at the next start, a
// running session's stays. Without the start (the control run) the same
// work writes into TMPDIR.
TEST_F(OwnTempFolderTest, WhatTheLibrariesMakeStandsInTheProgramsOwnFolder)
{
    TTempDir dir(false);
    const QString shared = dir.File(QStringLiteral("Pracovni"));
    const QString own = dir.File(QStringLiteral("beh"));
    const QString out = dir.File(QStringLiteral("pdf"));
    for (const QString& folder : {shared, own, out})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (::geteuid() == 0) {
        ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
    }
    const QString tag = base::TempOwnerTag();
    const QString machine = tag.mid(tag.indexOf(QLatin1Char('@')));
    const QString killed = own + QStringLiteral("/abcdefgh~4999999") + machine + QStringLiteral(".temp.$$$");
    const QString running = own + QStringLiteral("/abcdefgh") + tag + QStringLiteral(".temp.$$$");
    const QString user = QFile::decodeName(::getpwuid(::geteuid())->pw_name);

    const struct {
        const char* why;
        bool start;
        bool runtime; // the user's own runtime folder is given
    } rows[] = {
        {"the user's own runtime folder", true, true},
        {"no runtime folder", true, false},
        {"without the start", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        for (const QString& folder : {killed + QStringLiteral("/x"), running + QStringLiteral("/x")})
            ASSERT_TRUE(QDir().mkpath(folder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), shared);
        environment.insert(QStringLiteral("TEMP"), shared);
        environment.remove(QStringLiteral("TMP"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (row.runtime)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), own);
        else
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        TMadeIn madeInShared(shared);
        QStringList arguments{QStringLiteral("Laser"), out};
        if (!row.start)
            arguments.prepend(QStringLiteral("--bez-slozky"));
        const TProbeRun run = RunProbe(environment, arguments);
        SCOPED_TRACE(run.errors.toStdString());
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.values.value(QStringLiteral("queue")), QStringLiteral("1"));
        EXPECT_EQ(run.values.value(QStringLiteral("pdf")), QStringLiteral("1"));
        EXPECT_EQ(run.values.value(QStringLiteral("pdfchoice")), QStringLiteral("1"));
        EXPECT_EQ(run.values.value(QStringLiteral("dialogprint")), QStringLiteral("1"));
        EXPECT_EQ(run.values.value(QStringLiteral("dialogwhy")), QString());
        EXPECT_TRUE(QFile::exists(out + QStringLiteral("/a.pdf")));
        QFile::remove(out + QStringLiteral("/a.pdf"));
        // what the libraries made: the queue's description and Ghostscript's scratch files
        EXPECT_TRUE(run.made.filter(QStringLiteral("gs_")).size() > 0) << run.made.join(' ').toStdString();
        EXPECT_TRUE(run.made.size() > run.made.filter(QStringLiteral("gs_")).size())
            << run.made.join(' ').toStdString();
        const QString tmpdir = run.values.value(QStringLiteral("tmpdir"));
        if (!row.start) {
            EXPECT_EQ(tmpdir, shared);
            EXPECT_EQ(madeInShared.Names(), run.made) << "the control run works in TMPDIR";
            continue;
        }

        EXPECT_EQ(madeInShared.Names(), QStringList()) << "nothing comes into TMPDIR";
        EXPECT_EQ(run.values.value(QStringLiteral("tmp")), tmpdir);
        EXPECT_EQ(run.values.value(QStringLiteral("temp")), tmpdir);
        EXPECT_TRUE(tmpdir.endsWith(QStringLiteral(".temp.$$$"))) << tmpdir.toStdString();
        if (row.runtime) {
            EXPECT_EQ(QFileInfo(tmpdir).path(), QFileInfo(own).canonicalFilePath());
            EXPECT_EQ(run.values.value(QStringLiteral("runtime")), own);
        } else {
            EXPECT_TRUE(tmpdir.endsWith(QStringLiteral("/.cache/mvquelo/") + QFileInfo(tmpdir).fileName()))
                << tmpdir.toStdString();
            EXPECT_EQ(run.values.value(QStringLiteral("runtime")), tmpdir + QStringLiteral("/runtime-") + user);
        }
        EXPECT_FALSE(QFileInfo::exists(tmpdir)) << "the folder goes with the program";
        EXPECT_EQ(run.values.value(QStringLiteral("child")), shared + QStringLiteral("|unset|") + shared)
            << "the program started gets the user's TMPDIR, TMP and TEMP";
        if (row.runtime) {
            EXPECT_FALSE(QFileInfo::exists(killed)) << "a killed run's folder goes at the next start";
            EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/x"))) << "a running session's stays";
        }
    }
}

// Without a place for the folder (no runtime folder, no home of the user's
// own, and /tmp one others may rename in) the program starts and says why;
// the variables name a file that is no folder, so neither Ghostscript nor Qt
// makes anything anywhere (root's Qt no runtime folder in "/" either), no
// printer is offered, since libcups would write in /tmp by itself (the print
// dialog says why, "Tisk" disabled), and PDF output chosen says the same
// reason, never that Ghostscript is missing.
TEST(OwnTempFolderWithoutPlaceTest, TheProgramSaysWhyAndNothingIsMade)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play a member and to put a folder at /tmp";
    const QString reason = QStringLiteral("Dočasné soubory programu a knihoven, které používá, není kam bezpečně "
                                          "zapsat: $XDG_RUNTIME_DIR není vaše vlastní složka (0700), "
                                          "~/.cache/mvquelo nelze použít a ve složce /tmp smějí přejmenovávat "
                                          "jiní. Tisk a výstup do PDF nejsou k dispozici.");
    const struct {
        const char* who;
        uid_t uid;
    } rows[] = {{"member", Member}, {"root", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.who);
        TTempDir dir(false);
        const QString shared = dir.File(QStringLiteral("Pracovni"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_NO_FATAL_FAILURE(Own(shared, 0, 02770));
        // the runtime folder Qt would make in "/" (TMPDIR naming a missing
        // folder gives it an empty temporary folder): one an earlier run
        // left goes first, and a new one is caught as it is made
        const QString runtime = QStringLiteral("/runtime-") + QFile::decodeName(::getpwuid(row.uid)->pw_name);
        if (QFileInfo::exists(runtime) || QFileInfo(runtime).isSymLink())
            ASSERT_TRUE(QDir().rmdir(runtime)) << "cannot clear " << runtime.toStdString();
        TMadeIn madeInShared(shared);
        TMadeIn madeInRoot(QStringLiteral("/"));
        const QString said = dir.File(QStringLiteral("said.txt"));
        QStringList arguments{shared, said};
        if (row.uid == 0)
            arguments << QStringLiteral("root");
        const int status = RunChild(QStringLiteral("probe-without-place"), arguments);
        if (status == NoMountNamespace)
            GTEST_SKIP() << "no mount namespace here";
        ASSERT_EQ(status, 0);
        QFile file(said);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(reason + QLatin1Char('\n'))) << "the start says why";
        EXPECT_TRUE(text.contains(QStringLiteral("[Chyba!] ") + reason)) << "the PDF choice says the same reason";
        EXPECT_FALSE(text.contains(QStringLiteral("Ghostscript"))) << "no library is blamed";
        const QString none = QString::fromLatin1(base::NoTemporaryFolder);
        const QStringList lines{QStringLiteral("tmpdir=") + none,   QStringLiteral("tmp=") + none,
                                QStringLiteral("temp=") + none,     QStringLiteral("printers=0"),
                                QStringLiteral("pdf=0"),            QStringLiteral("pdfchoice=0"),
                                QStringLiteral("dialogprint=0"),    QStringLiteral("dialogwhy=") + reason,
                                QStringLiteral("dialogfits=1"),
                                QStringLiteral("runtime="),         QStringLiteral("child=/tmp|unset|/tmp")};
        for (const QString& line : lines)
            EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("queue="))) << "the queue was never bound";
        EXPECT_EQ(madeInShared.Names(), QStringList());
        EXPECT_FALSE(madeInRoot.Names().contains(runtime.mid(1))) << "Qt made " << runtime.toStdString();
        EXPECT_FALSE(QFileInfo::exists(runtime));
        QDir().rmdir(runtime);
    }
}

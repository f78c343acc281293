/*
 * Sets up and runs a private cupsd for tests. Start builds a folder tree in a temporary directory,
 * writes the daemon's two configuration files and a shell backend, launches cupsd in the
 * foreground and polls until lpstat answers over the socket that CUPS_SERVER now names. Queues are
 * then added with lpadmin, each with a device URI naming its own job file, which the backend
 * appends to, and optionally with a generated PPD. Every client action goes through Run, which
 * executes a CUPS command-line tool under a time limit. The destructor stops the daemon and
 * restores CUPS_SERVER, and StartPrivateCups chains Start, the caller's queue setup and a reset of
 * the shared printer object.
 */
#include "PrivateCups.h"

#include "report/print/RCups.h"
#include "report/print/RPrinter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Creates or truncates the file and writes all the bytes; a failed open or a short write yields
// false. Permissions are set after close, so the file ends with exactly the given mode.
bool WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// Owner read and write, everyone else read: for the configuration and PPD files, which cupsd and a
// backend running as another user must read.
constexpr QFile::Permissions ReadAll = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
// ReadAll plus execute for all: needed on folders the backend's user must traverse and on the
// backend script itself.
constexpr QFile::Permissions ExecAll = ReadAll | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Appends the job (its file, or standard input) to the file of the device URI.
const QByteArray Backend = R"(#!/bin/sh
[ $# -eq 0 ] && { echo 'direct tofile "Unknown" "Job file"'; exit 0; }
out="${DEVICE_URI#tofile:}"
if [ $# -ge 6 ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
)";

// Builds a minimal A4-only PPD whose model name fills every name field and whose single cupsFilter
// line declares the MIME type in takes with cost 0 and program "-", so that type goes to the
// backend without a filter.
QByteArray Ppd(const QString& model, const QString& takes)
{
    // Latin-1 to match the *LanguageEncoding ISOLatin1 the file declares; characters outside
    // Latin-1 cannot be represented.
    QByteArray m = model.toLatin1();
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
           "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TEST.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"("
           + m + ")\"\n*ModelName: \"" + m + "\"\n*ShortNickName: \"" + m + "\"\n*NickName: \"" + m
           + "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
             "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
             "*TTRasterizer: Type42\n*cupsFilter: \""
           + takes.toLatin1() + " 0 -\"\n"
             "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
             "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
             "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
             "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
             "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
             "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n*DefaultResolution: 600dpi\n";
}

} // namespace

// Records whether CUPS_SERVER was set and its value before Start overrides it, so the destructor
// can restore either the old value or its absence; an empty value and an unset variable differ.
TPrivateCupsServer::TPrivateCupsServer()
{
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_oldServer = qgetenv("CUPS_SERVER");
}

// Stops the daemon with SIGTERM and up to 5 s of waiting, then SIGKILL and up to 2 s more, so
// cupsd does not keep running after its temporary folder is removed.
TPrivateCupsServer::~TPrivateCupsServer()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_oldServer);
    else
        qunsetenv("CUPS_SERVER");
    // Passed nullptr again after the environment is restored, as Start does after changing it.
    report::SetCupsService(nullptr);
}

QString TPrivateCupsServer::SocketPath() const
{
    return Folder() + QStringLiteral("/cups.sock");
}

QString TPrivateCupsServer::JobFile(const QString& name) const
{
    // For example, name "A" gives <folder>/jobs-A.out; AddQueue makes this the queue's device and
    // the backend appends its jobs here.
    return Folder() + QStringLiteral("/jobs-") + name + QStringLiteral(".out");
}

bool TPrivateCupsServer::Start()
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    // An invalid m_dir means the temporary folder could not be made; that case is reported with
    // the same message as a missing cupsd.
    if (!m_dir.isValid() || !QFileInfo::exists(cupsd)) {
        m_error = QStringLiteral("cupsd is not installed");
        return false;
    }
    const QString f = Folder();
    // the backend runs as another user: it must reach the folder and the job files
    QFile::setPermissions(f, ExecAll);
    // The layout that cups-files.conf names below: ServerRoot root, RequestRoot spool, TempDir
    // spool/tmp, CacheDir cache, StateDir state, and ServerBin bin with its backend and filter
    // folders.
    for (const char* sub : {"root/ppd", "spool/tmp", "cache", "state", "bin/backend", "bin/filter"})
        QDir().mkpath(f + QLatin1Char('/') + QLatin1String(sub));
    // ServerBin points at the private bin, so the system's daemon helpers are linked in under it.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), f + QStringLiteral("/bin/daemon"));
    // Lets the backend's user traverse from the folder down to bin/backend and into root.
    for (const char* sub : {"root", "bin", "bin/backend", "bin/filter"})
        QFile::setPermissions(f + QLatin1Char('/') + QLatin1String(sub), ExecAll);

    // As root, the configuration names lp for User and Group and root for SystemGroup; otherwise
    // all of them become the current user and group, or their numeric ids when no name is found.
    const bool root = ::geteuid() == 0;
    QByteArray user = "lp", groupName = "lp", systemGroup = "root";
    if (!root) {
        const passwd* pw = ::getpwuid(::geteuid());
        const struct group* gr = ::getgrgid(::getegid());
        user = pw ? QByteArray(pw->pw_name) : QByteArray::number(::geteuid());
        groupName = systemGroup = gr ? QByteArray(gr->gr_name) : QByteArray::number(::getegid());
    }
    const QByteArray fb = f.toUtf8();
    // Listens only on the socket in the folder, without a web interface, browsing or
    // authentication; the location allows all, and the default policy denies nothing, so tests
    // need no credentials.
    const QByteArray conf = "Listen " + fb + "/cups.sock\nLogLevel info\nWebInterface No\nBrowsing No\n"
                            "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Every writable location and the three logs go into the folder; only DataDir stays with the
    // system's /usr/share/cups.
    const QByteArray files = "ServerRoot " + fb + "/root\nRequestRoot " + fb + "/spool\nTempDir " + fb
                             + "/spool/tmp\nCacheDir " + fb + "/cache\nStateDir " + fb + "/state\nServerBin " + fb
                             + "/bin\nDataDir /usr/share/cups\nErrorLog " + fb + "/error_log\nAccessLog " + fb
                             + "/access_log\nPageLog " + fb + "/page_log\nFileDevice Yes\nUser " + user
                             + "\nGroup " + groupName + "\nSystemGroup " + systemGroup + "\nSandboxing Relaxed\n";
    // Any write failure stops startup before cupsd is launched.
    if (!WriteFile(f + QStringLiteral("/root/cupsd.conf"), conf, ReadAll)
        || !WriteFile(f + QStringLiteral("/root/cups-files.conf"), files, ReadAll)
        || !WriteFile(f + QStringLiteral("/bin/backend/tofile"), Backend, ExecAll)) {
        m_error = QStringLiteral("cannot write the server's files");
        return false;
    }
    // Merged, so that if cupsd ends early the readAll below returns its error messages as well as
    // its output.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as this QProcess's child, so the destructor can terminate
    // it; -c and -s name the two files written above.
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), f + QStringLiteral("/root/cupsd.conf"),
                          QStringLiteral("-s"), f + QStringLiteral("/root/cups-files.conf")});
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start");
        return false;
    }
    // From here on, CUPS clients in this process and the tools Run starts, which inherit the
    // environment, talk to the private socket.
    qputenv("CUPS_SERVER", SocketPath().toUtf8());
    report::SetCupsService(nullptr);
    // Polls every 100 ms for up to 15 s: the socket file must exist and lpstat -r must succeed; a
    // daemon that exits meanwhile fails at once with its output.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_cupsd.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_cupsd.readAll());
            return false;
        }
        if (QFileInfo::exists(SocketPath()) && Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}))
            return true;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("cupsd does not answer");
    return false;
}

// A program still running after 15 s is killed and counts as a failure, as does one that cannot
// start. Success means a normal exit with code 0; output, when asked for, holds standard output
// and errors merged, even on a nonzero code.
bool TPrivateCupsServer::Run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes the job file empty and writable by all, since the backend appends to it as another user,
// then adds an enabled queue (-E). For example, AddQueue("A") runs lpadmin -p A -E -v
// tofile:<folder>/jobs-A.out; the backend strips "tofile:" to find the file.
bool TPrivateCupsServer::AddQueue(const QString& name, const QString& driverModel, const QString& takes)
{
    const QString jobs = JobFile(name);
    if (!WriteFile(jobs, QByteArray(), ReadAll | QFile::WriteGroup | QFile::WriteOther))
        return false;
    QStringList arguments = {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("tofile:") + jobs};
    // With a driver model a PPD is written beside the job file and passed with -P; without one,
    // lpadmin gets no PPD.
    if (!driverModel.isEmpty()) {
        const QString ppd = Folder() + QStringLiteral("/") + name + QStringLiteral(".ppd");
        if (!WriteFile(ppd, Ppd(driverModel, takes), ReadAll))
            return false;
        arguments << QStringLiteral("-P") << ppd;
    }
    return Run(QStringLiteral("lpadmin"), arguments);
}

bool TPrivateCupsServer::AddRefusingQueues(const QString& driverModel)
{
    QString said;
    // Passes the result through; on failure it stores in m_error the step's name, the last tool
    // output and the last 2000 bytes of cupsd's error log. The || chains below stop at the first
    // failing step, so that step is the one reported.
    const auto step = [&](bool done, const QString& what) {
        if (!done) {
            QFile log(Folder() + QStringLiteral("/error_log"));
            m_error = what + QStringLiteral(": ") + said
                      + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000)) : QString());
        }
        return done;
    };
    // The user allowed on Cizi must differ from the caller: nobody when running as root, root
    // otherwise. If no such account exists, the first step fails before other is dereferenced.
    const passwd* other = ::getpwnam(::geteuid() == 0 ? "nobody" : "root");
    // -u allow:<name> lets only that user print on Cizi, so this process's jobs are refused.
    if (!step(other && AddQueue(QStringLiteral("Cizi"), driverModel), QStringLiteral("queue Cizi"))
        || !step(Run(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), QStringLiteral("Cizi"), QStringLiteral("-u"),
                      QStringLiteral("allow:") + QString::fromLocal8Bit(other->pw_name)},
                     &said),
                 QStringLiteral("allow another user on Cizi")))
        return false;
    // a quota of one kilobyte, which one job of this user's has used up: held
    // and cancelled, it counts without reaching the backend
    // (of a type the driver takes)
    const QString used = Folder() + QStringLiteral("/kvota.pdf");
    // job-k-limit=1 sets a quota of one kilobyte; the held job's file is 9 + 2048 bytes, above it.
    // WaitForJobs lets the cancellation finish before the queue is used.
    if (!step(AddQueue(QStringLiteral("Kvota"), driverModel), QStringLiteral("queue Kvota"))
        || !step(Run(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), QStringLiteral("Kvota"), QStringLiteral("-o"), QStringLiteral("job-k-limit=1")},
                     &said),
                 QStringLiteral("quota on Kvota"))
        || !step(WriteFile(used, "%PDF-1.4\n" + QByteArray(2048, 'x'), ReadAll), QStringLiteral("the quota's job file"))
        || !step(Run(QStringLiteral("lp"),
                     {QStringLiteral("-d"), QStringLiteral("Kvota"), QStringLiteral("-H"), QStringLiteral("hold"), used},
                     &said),
                 QStringLiteral("the job that uses the quota up"))
        || !step(Run(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Kvota")}, &said),
                 QStringLiteral("the job that uses the quota up is cancelled"))
        || !step(WaitForJobs(), QStringLiteral("the job that uses the quota up ends")))
        return false;
    // the server has no filters of its own: nothing makes what this driver takes
    return step(AddQueue(QStringLiteral("BezFiltru"), driverModel, QStringLiteral("application/vnd.cups-pdf")),
                QStringLiteral("queue BezFiltru"));
}

bool TPrivateCupsServer::SetDefault(const QString& name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

// cupsdisable stops the queue, so its jobs stay pending and WaitForJobs keeps waiting while they
// remain.
bool TPrivateCupsServer::Pause(const QString& name)
{
    return Run(QStringLiteral("cupsdisable"), {name});
}

bool TPrivateCupsServer::RemoveQueue(const QString& name)
{
    return Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// A missing or unreadable job file gives an empty array, the same as a queue that has received
// nothing.
QByteArray TPrivateCupsServer::Jobs(const QString& name) const
{
    QFile file(JobFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lpstat -o lists the jobs not yet completed; empty output means none are left. A failing lpstat
// counts as not done yet, so polling goes on every 100 ms until the deadline.
bool TPrivateCupsServer::WaitForJobs(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString output;
        if (Run(QStringLiteral("lpstat"), {QStringLiteral("-o")}, &output) && output.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Aborts any job in progress first, then restores the settings tests change, frees the printer
// list and reloads it from the printing system now in use.
void ResetPrinterObject()
{
    report::TPrinter& p = report::Printer();
    if (p.Printing())
        p.Abort();
    p.ClearPrintToFile(true);
    p.Title.clear();
    p.WordWrap = true;
    p.KeepSelection = true;
    p.UseSessionDefaultPrinter = true;
    p.FreePrinters();
    p.Refresh();
}

// Queues are added before the service and the printer object are reset, so the reloaded printer
// list includes them. On failure nothing is reset, and the server's Error tells why.
bool StartPrivateCups(TPrivateCupsServer& server, const std::function<bool(TPrivateCupsServer&)>& addQueues)
{
    if (!server.Start() || !addQueues(server))
        return false;
    report::SetCupsService(nullptr); // the real printing system, which now is the server
    ResetPrinterObject();
    return true;
}

} // namespace testing_support

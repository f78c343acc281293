#include "report/print/RaPrnPdf.h"

#include "base/RaCommon.h"
#include "base/RaFiles.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "base/RaWinVer.h"
#include "base/RaTempFiles.h"
#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RJudgedPath.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"
#include "platform/RLinkRule.h"
#include "report/print/PdfImageStandIns.h"
#include "report/print/PdfJobText.h"
#include "report/print/RPrinter.h"
#include "ui/RaProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace report {

namespace {

// The library's calls, taken with dlsym.
struct TGsRevision {
    const char* product;
    const char* copyright;
    long revision;
    long revisiondate;
};
using TGsNewInstance = int (*)(void** instance, void* callerHandle);
using TGsDeleteInstance = void (*)(void* instance);
using TGsInitWithArgs = int (*)(void* instance, int argc, char** argv);
using TGsExit = int (*)(void* instance);
using TGsStdin = int (*)(void* caller, char* buffer, int length);
using TGsStdout = int (*)(void* caller, const char* text, int length);
using TGsSetStdio = int (*)(void* instance, TGsStdin in, TGsStdout out, TGsStdout err);
using TGsRevisionCall = int (*)(TGsRevision* revision, int length);

constexpr int GsErrorQuit = -101;

struct TGhostscript {
    void* handle = nullptr;
    bool ready = false; // all entry points found
    QString path;
    long revision = 0;
    TGsNewInstance newInstance = nullptr;
    TGsDeleteInstance deleteInstance = nullptr;
    TGsInitWithArgs initWithArgs = nullptr;
    TGsExit exit = nullptr;
    TGsSetStdio setStdio = nullptr;
    TGsRevisionCall revisionCall = nullptr;
};

TGhostscript& Gs()
{
    static TGhostscript gs;
    return gs;
}

QStringList& CandidateOverride()
{
    static QStringList list;
    return list;
}

bool g_converting = false;
// The end of the library's output in the running conversion: what it says
// of a failure.
QString g_output;
constexpr qsizetype OutputKept = 8192;
QString g_statusLine1;

const QString ProgressStageTexts[] = {
    QStringLiteral("zpracování grafického popisu tisknutého dokumentu"),
    QStringLiteral("převod grafického popisu dokumentu do PDF souboru\rStav zpracování: [Zahájení zpracování]"),
    QStringLiteral("při tvorbě PDF souboru"),
};

QString QuotedTarget()
{
    return QStringLiteral("Výstupní soubor: \"%1\"").arg(Printer().TargetFileName);
}

int GhostscriptStdin(void*, char* buffer, int length)
{
    return 0; // nothing to read: the arguments name every input
}

int GhostscriptOutput(void*, const char* text, int length)
{
    if (length > 0)
        g_output = (g_output + QString::fromLocal8Bit(text, length)).right(OutputKept);
    if (PdfWaitPanel != 0 && length > 0) {
        // no wider than the panel's other lines (counted in characters)
        const QString target = QuotedTarget();
        const QString status = GhostscriptStatusText(QString::fromLocal8Bit(text, length))
                                   .left(std::max(g_statusLine1.size(), target.size()));
        base::ShowWaitPanel(PdfWaitPanel, g_statusLine1 + QLatin1Char('\r') + status, target);
    }
    return length;
}

// Flags the conversion as running for its lifetime.
class TBusyGuard
{
public:
    TBusyGuard() { g_converting = true; }
    ~TBusyGuard() { g_converting = false; }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
};

// What a conversion leaves behind is removed however it ends.
struct TConversionFiles {
    void* instance = nullptr;
    // the job, opened by the link rule and judged
    int job = -1;
    // the folder of this process's own beside the target, and the document
    // information and the new PDF in it
    base::TPrivateFolder folder;
    ~TConversionFiles()
    {
        if (instance)
            Gs().deleteInstance(instance);
        if (job >= 0)
            ::close(job);
    }
};

// The names in the conversion's own folder.
const QByteArray OutputName = "pdf.$$$";
const QString MarkName = QStringLiteral("info.mtd.$$$");

// A temporary this process made, opened for reading by the link rule: a
// regular file of this user with no other name; -1 with errno otherwise.
int OpenOwnTemporary(const QString& path)
{
    const int fd = platform::OpenRegularFileByRule(path);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || st.st_nlink != 1)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// A folder of this process's own beside the target in the folder of the
// place (0700, a fresh name of the conversion's temporaries): the library
// writes the new PDF there, where nobody else can put a link or change a
// name, and it is renamed into place from there. False with errno set.
bool MakePrivateFolder(TConversionFiles& files, const platform::TPlace& place, const QString& target)
{
    return files.folder.Make(place.Folder(), [&] {
        return QFile::encodeName(QFileInfo(base::SiblingTempName(target, QStringLiteral(".pdf.$$$"))).fileName());
    });
}

// The new PDF in the conversion's folder takes the place of the target as
// a saved file does: the mode and the group of a save given through its
// descriptor, then renamed over whatever stands at the name, at once.
// False with errno set.
bool PutOutputInPlace(const TConversionFiles& files, const platform::TPlace& place)
{
    struct stat old {};
    const bool replacing = ::fstatat(place.Folder(), place.Name().constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    const int made = ::openat(files.folder.Fd(), OutputName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = made >= 0 && platform::GiveSavedFileRule(made, place.Folder(), replacing ? &old : nullptr);
    if (made >= 0) {
        const int error = errno;
        ::close(made);
        errno = error;
    }
    return ok && ::renameat(files.folder.Fd(), OutputName.constData(), place.Folder(), place.Name().constData()) == 0;
}

} // namespace

int WriteFailureCode(const QFileDevice& file)
{
    const int saved = errno;
    // Qt tells a full disk itself; other failures only by the system's error
    if (file.error() == QFileDevice::ResourceError)
        return platform::ErrDiskFull;
    return saved != 0 ? platform::WinErrorFromErrno(saved) : int(platform::ErrGenFailure);
}

namespace {

// Whether a file is a whole PDF: it ends with its end-of-file mark (a PDF
// cut short by a full disk does not).
bool CompletePdf(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 || file.read(5) != "%PDF-")
        return false;
    file.seek(std::max<qint64>(0, file.size() - 64));
    return file.read(64).trimmed().endsWith("%%EOF");
}

// Why the library could not write its output file (the name in the
// folder): 112 when the disk of its folder has less room than a write of
// the library takes, else the result code of such a write into the file (the
// library does not name the system's error for every input); 0 when the
// write goes in.
int OutputWriteFailure(int folder, const QByteArray& name)
{
    struct statvfs disk {};
    if (::fstatvfs(folder, &disk) == 0 && qint64(disk.f_bavail) * qint64(disk.f_frsize) < 64 * 1024)
        return platform::ErrDiskFull;
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0)
        return platform::WinErrorFromErrno(errno);
    static const QByteArray block(64 * 1024, '\0');
    int failure = 0;
    for (qsizetype done = 0; done < block.size() && failure == 0;) {
        const ssize_t written = ::write(fd, block.constData() + done, size_t(block.size() - done));
        if (written > 0)
            done += written;
        else
            failure = written < 0 && errno != EINTR ? platform::WinErrorFromErrno(errno)
                      : written == 0              ? int(platform::ErrDiskFull)
                                                  : 0;
    }
    ::close(fd);
    return failure;
}

// The result code of the system's error that the library's output names
// ("Last OS error: No space left on device"), or 0.
int OsErrorOfOutput(const QString& output)
{
    static const QRegularExpression last(QStringLiteral("Last OS error: ([^\r\n]+)"));
    QRegularExpressionMatch found;
    for (auto it = last.globalMatch(output); it.hasNext();)
        found = it.next();
    if (!found.hasMatch())
        return 0;
    const QString text = found.captured(1).trimmed();
    for (int e = 1; e < 200; ++e)
        if (text == QString::fromLocal8Bit(std::strerror(e)))
            return platform::WinErrorFromErrno(e);
    return 0;
}

bool RunGhostscript(const QList<QByteArray>& arguments, void* instance)
{
    TGhostscript& gs = Gs();
    std::vector<QByteArray> owned(arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (gs.setStdio(instance, GhostscriptStdin, GhostscriptOutput, GhostscriptOutput) < 0)
        return false;
    const int code = gs.initWithArgs(instance, int(owned.size()), argv.data());
    // the interpreter is shut down after every initialisation, failed ones too
    const int exitCode = gs.exit(instance);
    return (code == 0 || code == GsErrorQuit) && exitCode >= 0;
}

// Whether the converted file holds the pages of the job: as many as were
// drawn when that is known, else at least one. A damaged job is converted
// into an empty page without an error.
bool HasJobPages(const QString& output, int jobPages)
{
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const int pages = PdfPageCount(file.readAll());
    return pages > 0 && (jobPages <= 0 || pages == jobPages);
}

bool IsPdfFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// Whether a drawn job was written to its end ("%%EOF" among its last bytes);
// a PostScript job passes.
bool IsWholeJob(const QString& fileName)
{
    return !IsPdfFile(fileName) || CompletePdf(fileName);
}

} // namespace

int PdfWaitPanel = 0;
bool GraphicPrinterUsable = true;

QList<QByteArray> ConversionArguments(const QString& job, const QString& output, const QString& markFile)
{
    QList<QByteArray> arguments = GhostscriptArguments(GhostscriptRevision(), QCoreApplication::applicationFilePath(),
                                                       NewOwnerPassword(), output, markFile, job);
    // a drawn job brings its own document information, which the
    // interpreter reads after the mark file: the mark file goes again at the
    // end (the job's literal UTF-16 strings are also not safe)
    if (IsPdfFile(job))
        arguments.append(markFile.toUtf8());
    return arguments;
}

bool RunGhostscriptOnce(const QList<QByteArray>& arguments)
{
    TGhostscript& gs = Gs();
    if (!LoadGhostscript())
        return false;
    void* instance = nullptr;
    if (gs.newInstance(&instance, nullptr) < 0 || !instance)
        return false;
    const bool ok = RunGhostscript(arguments, instance);
    gs.deleteInstance(instance);
    return ok;
}

// ---- The library ------------------------------------------------------------

QStringList GhostscriptLibraryCandidates()
{
    if (!CandidateOverride().isEmpty())
        return CandidateOverride();
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                                        : QString();
    QStringList list;
    for (const char* name : {"libgs.so.10", "libgs.so"})
        if (!folder.isEmpty())
            list << folder + QLatin1String(name);
    list << QStringLiteral("libgs.so.10") << QStringLiteral("libgs.so");
    return list;
}

void SetGhostscriptLibraryCandidates(const QStringList& candidates)
{
    UnloadGhostscript();
    CandidateOverride() = candidates;
}

bool LoadGhostscript()
{
    TGhostscript& gs = Gs();
    if (gs.handle)
        return gs.ready;
    for (const QString& candidate : GhostscriptLibraryCandidates()) {
        // a name with a folder must exist there and belong with the programs
        // (the program folder takes the group's files), and the file judged
        // is the one loaded; a bare name is the system's library, judged
        // along its whole path where the loader would find it and loaded by
        // that path, which nobody else can change
        QString loaded;
        int judged = -1;
        if (candidate.contains(QLatin1Char('/'))) {
            if ((judged = platform::OpenProgramsFile(candidate)) < 0)
                continue;
            loaded = platform::DescriptorPath(judged);
        } else if ((loaded = platform::FindSystemLibrary(candidate)).isEmpty()) {
            continue;
        }
        gs.handle = ::dlopen(QFile::encodeName(loaded).constData(), RTLD_NOW | RTLD_LOCAL);
        if (judged >= 0)
            ::close(judged);
        if (gs.handle) {
            gs.path = candidate;
            break;
        }
    }
    if (!gs.handle)
        return false;
    gs.newInstance = reinterpret_cast<TGsNewInstance>(::dlsym(gs.handle, "gsapi_new_instance"));
    gs.deleteInstance = reinterpret_cast<TGsDeleteInstance>(::dlsym(gs.handle, "gsapi_delete_instance"));
    gs.initWithArgs = reinterpret_cast<TGsInitWithArgs>(::dlsym(gs.handle, "gsapi_init_with_args"));
    gs.exit = reinterpret_cast<TGsExit>(::dlsym(gs.handle, "gsapi_exit"));
    gs.setStdio = reinterpret_cast<TGsSetStdio>(::dlsym(gs.handle, "gsapi_set_stdio"));
    gs.revisionCall = reinterpret_cast<TGsRevisionCall>(::dlsym(gs.handle, "gsapi_revision"));
    gs.ready = gs.newInstance && gs.deleteInstance && gs.initWithArgs && gs.exit && gs.setStdio && gs.revisionCall;
    if (gs.ready) {
        TGsRevision revision{};
        gs.revision = gs.revisionCall(&revision, int(sizeof revision)) == 0 ? revision.revision : 0;
    }
    return gs.ready;
}

void UnloadGhostscript()
{
    TGhostscript& gs = Gs();
    if (gs.handle)
        ::dlclose(gs.handle);
    gs = TGhostscript();
}

void ResetGhostscript()
{
    Gs() = TGhostscript();
}

long GhostscriptRevision()
{
    return Gs().ready ? Gs().revision : 0;
}

QString GhostscriptLoadedPath()
{
    return Gs().path;
}

// ---- Availability -------------------------------------------------------------

int FindPdfPrinter()
{
    try {
        TPrinter& printer = Printer();
        const int index = printer.Printers().indexOf(PdfPrinterName, Qt::CaseInsensitive);
        if (index < 0)
            return -1;
        const TPrinterDevice& device = printer.Device(index);
        QString port = device.Port;
        if (port.compare(PdfPortNameAlt, Qt::CaseInsensitive) == 0)
            port = PdfPortName;
        if (device.Driver.compare(PdfPrinterName, Qt::CaseInsensitive) == 0
            && port.compare(PdfPortName, Qt::CaseInsensitive) == 0)
            return index;
    } catch (...) {
        return -1;
    }
    return -1;
}

bool PdfOutputAvailable()
{
    return FindPdfPrinter() >= 0 && LoadGhostscript();
}

bool CheckPdfOutput()
{
    if (PdfOutputAvailable())
        return true;
    if (base::OwnTemporaryFolderMissing()) {
        // Ghostscript is there but has nowhere to work: the PDF printer is not offered
        base::ErrorBox(base::NoOwnTemporaryFolderText(), QString(), false);
        return false;
    }
    const QString line1 = QStringLiteral("Nebyla nalezena požadovaná knihovna Ghostscript a/nebo PDF tiskárna\r\r"
                                         "Požadovaný název tiskárny: %1\rPožadovaný port tiskárny: %2 (nebo %3)")
                              .arg(PdfPrinterName, PdfPortName, PdfPortNameAlt);
    const QString line2 = QStringLiteral("Požadovaná knihovna: libgs.so.10 ve složce programu nebo systémová "
                                         "(nebo libgs.so)\r\rPro výstup do PDF je nutná instalace balíku "
                                         "libgs10 (Ghostscript).");
    base::ErrorBox(line1.left(255), line2.left(255), false);
    return false;
}

bool PdfOutputReady(bool showError)
{
    return showError ? CheckPdfOutput() : PdfOutputAvailable();
}

void CheckPrinterUsable()
{
    GraphicPrinterUsable = true;
    TPrinter& printer = Printer();
    if (base::GetWindowsVersionCode() >= 10 && !printer.Printers().isEmpty() && !printer.HandleAvailable())
        GraphicPrinterUsable = false;
}

// ---- Names and texts --------------------------------------------------------------

QString WorkFolder()
{
    QString folder = base::CfgWorkDir.isEmpty() ? QString() : platform::ResolvePath(base::CfgWorkDir);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool MakeJobFolder(base::TPrivateFolder& folder)
{
    return folder.Make(WorkFolder(), [] { return QFile::encodeName(base::TempName8() + QStringLiteral(".job.$$$")); });
}

bool DeleteFileAnsi(const QString& name)
{
    return base::DeleteFileIfExists(name);
}

QString PdfUnicodeText(const QString& text)
{
    QString result = QStringLiteral("<FEFF");
    for (const QChar c : text)
        result += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return result + QLatin1Char('>');
}

QString PdfDateText(const QDateTime& localTime, int biasMinutes)
{
    QString zone = QStringLiteral("Z");
    if (biasMinutes != 0) {
        const int bias = std::abs(biasMinutes);
        zone = QStringLiteral("%1%2'%3'")
                   .arg(biasMinutes > 0 ? QLatin1Char('-') : QLatin1Char('+'))
                   .arg(bias / 60, 2, 10, QLatin1Char('0'))
                   .arg(bias % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("(D:") + localTime.toString(QStringLiteral("yyyyMMddHHmmss")) + zone
           + QLatin1Char(')');
}

QString PdfDateText()
{
    const QDateTime now = QDateTime::currentDateTime();
    return PdfDateText(now, -now.offsetFromUtc() / 60);
}

QString PdfCreatorText()
{
    const ui::TMakerSettings maker = ui::ReadMakerSettings();
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("MVQuelo");
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        program += QLatin1Char(' ') + version;
    return program + QStringLiteral(", ") + maker.Company + QLatin1Char(' ') + maker.Web;
}

QByteArray PdfMarkText(const QString& title, const QString& author, const QString& creator,
                       const QString& creationDate, const QString& modDate)
{
    const QStringList lines = {
        QStringLiteral("/pdfmark where {pop} {userdict /pdfmark /cleartomark load put} ifelse"),
        QStringLiteral("["),
        QStringLiteral("/Title ") + PdfUnicodeText(title),
        QStringLiteral("/Author ") + PdfUnicodeText(author),
        QStringLiteral("/Subject ()"),
        QStringLiteral("/Keywords ()"),
        QStringLiteral("/CreationDate ") + creationDate,
        QStringLiteral("/ModDate ") + modDate,
        QStringLiteral("/Creator ") + PdfUnicodeText(creator),
        QStringLiteral("/DOCINFO pdfmark"),
        QStringLiteral("%%EOF"),
    };
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

QString WritePdfMarkFile(const base::TPrivateFolder& folder, const QString& title, int* code)
{
    const QString author = base::GetLoggedOnUserName() + QLatin1Char('@') + base::ResolveHostName(QString());
    const QString creation = PdfDateText();
    const QByteArray bytes = PdfMarkText(title, author, PdfCreatorText(), creation, PdfDateText());
    // it names the user and the computer: for this user's Ghostscript run only
    const QByteArray name = QFile::encodeName(MarkName);
    const int fd = folder.MakeFile(MarkName);
    int failure = fd < 0 ? platform::WinErrorFromErrno(errno) : 0;
    if (fd >= 0 && !platform::WriteAllAt(fd, bytes, failure))
        ::unlinkat(folder.Fd(), name.constData(), 0);
    if (fd >= 0)
        ::close(fd);
    if (code && failure != 0)
        *code = failure;
    return failure == 0 ? folder.Path(MarkName) : QString();
}

QString GhostscriptOutputFileArgument(const QString& outputFile)
{
    QString name = outputFile;
    name.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("-sOutputFile=") + name;
}

QList<QByteArray> GhostscriptArguments(long revision, const QString& programFile, const QString& ownerPassword,
                                       const QString& outputFile, const QString& markFile, const QString& jobFile)
{
    // file names are UTF-8 for every revision: that is what the file system holds
    return {
        programFile.toUtf8(),
        "-q",
        "-P-",
        "-dNOPAUSE",
        "-dBATCH",
        "-sDEVICE=pdfwrite",
        "-dPDFSETTINGS=/default",
        "-dCompatibilityLevel=1.4",
        "-dSAFER",
        "-dCompressPages=true",
        "-sOwnerPassword=" + ownerPassword.toLatin1(),
        "-dPermissions=" + QByteArray::number(PdfPermissions),
        "-dEncryptionR=3",
        "-dKeyLength=128",
        revision < 9550 ? QByteArray("-q") : QByteArray("-dNEWPDF"),
        // a page keeps the orientation it was drawn in: the drawn job carries
        // no orientation of its own, and the interpreter would otherwise turn
        // a page whose longest text runs upwards
        "-dAutoRotatePages=/None",
        GhostscriptOutputFileArgument(outputFile).toUtf8(),
        "-f",
        markFile.toUtf8(),
        jobFile.toUtf8(),
    };
}

QString NewOwnerPassword()
{
    return base::RandomText(PdfOwnerPasswordLength);
}

QString GhostscriptStatusText(const QString& output)
{
    QString t = output;
    t.replace(QStringLiteral("[ "), QStringLiteral("["));
    t.replace(QStringLiteral(" ]"), QStringLiteral("]"));
    const qsizetype start = t.indexOf(QStringLiteral("%%["));
    if (start >= 0)
        t.remove(0, start);
    const qsizetype end = t.indexOf(QStringLiteral("]%%"));
    if (end >= 0)
        t.truncate(end + 3);
    t.replace(QStringLiteral("[ProductName: "), QStringLiteral("[Knihovna: "));
    t.replace(QStringLiteral("[Page: "), QStringLiteral("[Strana: "));
    t.replace(QStringLiteral("[LastPage]"), QStringLiteral("[Poslední strana]"));
    t.remove(QStringLiteral("%%"));
    t = t.simplified();
    return QStringLiteral("Stav zpracování: ") + t;
}

// ---- Page origin -------------------------------------------------------------------

bool FixPostScriptPageOrigin(const QString& fileName)
{
    QByteArray content;
    if (platform::ReadWholeFile(fileName, content) != platform::TReadResult::Read)
        return false;
    if (content.startsWith("%PDF"))
        return false; // a drawn job: its pages are shifted while they are drawn
    QList<QByteArray> lines = content.split('\n');
    bool atZero = false;
    auto toInt = [](const QByteArray& word, bool& ok) { return word.toInt(&ok); };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        if (line.startsWith("%%PageBoundingBox:")) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() != 5)
                return false;
            bool ok[4];
            const int llx = toInt(words[1], ok[0]), lly = toInt(words[2], ok[1]);
            const int urx = toInt(words[3], ok[2]), ury = toInt(words[4], ok[3]);
            if (!(ok[0] && ok[1] && ok[2] && ok[3]))
                return false;
            if (llx != 0 || lly != 0 || urx == -llx || ury == -lly)
                return false;
            atZero = true;
            continue;
        }
        if (!line.startsWith("/mysetup ["))
            continue;
        if (!atZero)
            return false;
        QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 14 || words[4] != "V" || words[9] != "V")
            return false;
        bool ok[6];
        const int a = toInt(words[2], ok[0]), b = toInt(words[3], ok[1]);
        const int c = toInt(words[7], ok[2]), d = toInt(words[8], ok[3]);
        const double x = words[10].toDouble(&ok[4]), y = words[11].toDouble(&ok[5]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]))
            return false;
        if (a == 0 || b == 0 || c == 0 || d == 0)
            return false;
        words[10] = QByteArray::number(x + std::abs(a / 25.4 * 4), 'f', 5);
        words[11] = QByteArray::number(y - std::abs(c / 25.4 * 4), 'f', 5);
        lines[i] = words.join(' ') + (cr ? "\r" : "");
        return platform::SaveWholeFile(fileName, lines.join('\n'));
    }
    return false;
}

// ---- Text mapping of drawn jobs ------------------------------------------------------

namespace {

// The entries of one "beginbfrange" block as single-code entries: a listed
// range gives each code its listed target, a plain range each code its
// start target counted up (in its last UTF-16 unit). Empty when the block
// holds an entry it does not read.
QByteArray ExpandedRangeBlock(const QString& body)
{
    static const QRegularExpression entry(
        QStringLiteral(R"(<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(?:<([0-9A-Fa-f]+)>|\[([^\]]*)\]))"));
    static const QRegularExpression hex(QStringLiteral(R"(<([0-9A-Fa-f]+)>)"));
    // a two-byte code space holds at most this many codes
    constexpr uint MaxCodes = 0x10000;
    QList<QByteArray> singles;
    qsizetype read = 0; // how much of the block the entries cover
    for (auto it = entry.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!body.mid(read, m.capturedStart() - read).trimmed().isEmpty())
            return QByteArray();
        read = m.capturedEnd();
        const QString first = m.captured(1);
        bool okFirst = false, okLast = false;
        const uint start = first.toUInt(&okFirst, 16);
        const uint last = m.captured(2).toUInt(&okLast, 16);
        if (!okFirst || !okLast || first.size() > 4 || last < start || last >= MaxCodes
            || singles.size() + qsizetype(last - start) >= qsizetype(MaxCodes))
            return QByteArray();
        const auto single = [&](uint code, const QString& target) {
            singles.append(QStringLiteral("<%1> <%2>")
                               .arg(code, int(first.size()), 16, QLatin1Char('0'))
                               .arg(target)
                               .toUpper()
                               .toLatin1());
        };
        if (m.captured(4).isNull()) {
            // one target for the range, counted up
            const QString target = m.captured(3);
            if (target.size() % 4 != 0)
                return QByteArray();
            bool ok = false;
            const uint unit = target.right(4).toUInt(&ok, 16);
            if (!ok || unit + (last - start) > 0xFFFF)
                return QByteArray();
            for (uint code = start; code <= last; ++code)
                single(code, target.left(target.size() - 4)
                                 + QStringLiteral("%1").arg(unit + (code - start), 4, 16, QLatin1Char('0')));
            continue;
        }
        uint code = start;
        for (auto target = hex.globalMatch(m.captured(4)); target.hasNext() && code <= last; ++code)
            single(code, target.next().captured(1));
    }
    if (singles.isEmpty() || !body.mid(read).trimmed().isEmpty())
        return QByteArray();
    QByteArray out;
    // at most 100 entries to a block
    for (qsizetype i = 0; i < singles.size(); i += 100) {
        const QList<QByteArray> part = singles.mid(i, 100);
        out += QByteArray::number(part.size()) + " beginbfchar\n" + part.join('\n') + "\nendbfchar\n";
    }
    out.chop(1);
    return out;
}

} // namespace

void TidyDrawnJob(const QString& fileName, const TPdfImageStandIns* pictures)
{
    const bool standIns = pictures && !pictures->IsEmpty();
    // read and written back through one descriptor of the file judged by
    // the link rule, never through its name again; named in a message by
    // the path of the file opened (not the job folder's descriptor)
    QFile file;
    const int fd = platform::OpenRegularFileByRule(fileName, O_RDWR);
    const QByteArray opened = fd >= 0 ? platform::CurrentPathOf(fd) : QByteArray();
    const QString shown = opened.isEmpty() ? fileName : QFile::decodeName(opened);
    const auto fail = [&](const QString& what) {
        throw EPrinter(QStringLiteral("%1 \"%2\".").arg(what, shown));
    };
    if (fd < 0 || !file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        if (standIns)
            fail(QStringLiteral("Nelze číst dočasný soubor tiskové úlohy"));
        return;
    }
    QByteArray pdf = file.readAll();
    if (!pdf.startsWith("%PDF-")) {
        if (standIns)
            fail(QStringLiteral("Obrázky nelze vložit do dočasného souboru tiskové úlohy"));
        return;
    }
    const bool runs = CompactTextRuns(pdf);
    const bool maps = ExpandToUnicodeRanges(pdf);
    // the pictures last: the text passes read the job without them
    if (standIns && !pictures->PutBack(pdf))
        fail(QStringLiteral("Obrázky nelze vložit do dočasného souboru tiskové úlohy"));
    if (!runs && !maps && !standIns)
        return;
    // written in place: the job file keeps its owner-only rights
    errno = 0;
    if (!file.seek(0) || !file.resize(0) || file.write(pdf) != pdf.size() || !file.flush())
        throw EPrinter(QStringLiteral("Nelze zapsat dočasný soubor tiskové úlohy \"%1\".\r%2")
                           .arg(shown, platform::FileErrorReason(WriteFailureCode(file))));
}

bool ExpandToUnicodeRanges(QByteArray& pdf)
{
    const QString text = QString::fromLatin1(pdf);
    static const QRegularExpression block(QStringLiteral(R"((\d+)\s+beginbfrange(.*?)endbfrange)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression length(QStringLiteral(R"(/Length\s+(\d+)(\s+\d+\s+R)?)"));
    std::vector<TPdfEdit> edits;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray expanded = ExpandedRangeBlock(m.captured(2));
        if (expanded.isEmpty())
            continue;
        // the stream's length, given directly in its dictionary
        const qsizetype stream = text.lastIndexOf(QStringLiteral("stream"), m.capturedStart());
        const qsizetype dictionary = stream < 0 ? -1 : text.lastIndexOf(QStringLiteral("<<"), stream);
        if (dictionary < 0 || text.lastIndexOf(QStringLiteral("endstream"), m.capturedStart()) > stream)
            return false;
        const QRegularExpressionMatch l = length.match(QStringView(text).mid(dictionary, stream - dictionary));
        if (!l.hasMatch() || l.capturedLength(2) > 0)
            return false;
        const qsizetype delta = expanded.size() - m.capturedLength();
        edits.push_back({dictionary + l.capturedStart(1), l.capturedLength(1),
                         QByteArray::number(l.captured(1).toLongLong() + delta)});
        edits.push_back({m.capturedStart(), m.capturedLength(), expanded});
    }
    return ApplyPdfEdits(pdf, std::move(edits));
}

// ---- Conversion --------------------------------------------------------------------

void ShowPdfProgress(int* panel, int stage, const QString& reason)
{
    if (!Printer().Interactive || stage < 1 || stage > 3)
        return;
    const QString text = ProgressStageTexts[stage - 1];
    if (panel) {
        g_statusLine1 = QStringLiteral("Probíhá ") + text.section(QLatin1Char('\r'), 0, 0);
        base::ShowWaitPanel(*panel, QStringLiteral("Probíhá ") + text, QuotedTarget());
    } else {
        const QString line1 = QStringLiteral("Nastala chyba ") + text;
        base::ErrorBox(reason.isEmpty() ? line1 : line1 + QLatin1Char('\r') + reason, QuotedTarget(), false);
    }
}

void ClosePdfProgress(int& panel)
{
    if (panel != 0)
        base::CloseInfoPanel(panel);
}

bool ConvertPostScriptToPdf()
{
    if (g_converting)
        return false; // one conversion at a time, also from a callback
    TBusyGuard busy;
    TPrinter& printer = Printer();
    const QString target = printer.TargetFileName.isEmpty() ? QString() : platform::ResolvePath(printer.TargetFileName);
    const QString job = printer.TempFileName;
    bool ok = false;
    int failure = 0; // the result code of a file that could not be written
    g_output.clear();
    ShowPdfProgress(&PdfWaitPanel, 2);
    try {
        if (PdfOutputAvailable() && !job.isEmpty() && QFileInfo::exists(job) && !target.isEmpty()) {
            platform::TPlace place; // outlives the files, which are named through it
            TConversionFiles files;
            if (Gs().newInstance(&files.instance, nullptr) >= 0 && files.instance) {
                if (printer.FixPageOrigin)
                    FixPostScriptPageOrigin(job);
                base::RemoveStaleSiblings(target); // left by a conversion that was killed
                // the library reads the job through the descriptor of the
                // file judged here, and reads the document information and
                // writes the new PDF in a folder of this process's own beside
                // the target (its folder by the link rule, held open), from
                // where it is renamed into place: it follows no name that
                // another user could have put or changed
                files.job = OpenOwnTemporary(job);
                const bool placed = files.job >= 0 && place.Find(target) && place.FollowLink()
                                    && MakePrivateFolder(files, place, target);
                if (!placed)
                    failure = platform::WinErrorFromErrno(errno);
                const QString markPath = placed ? WritePdfMarkFile(files.folder, printer.Title, &failure) : QString();
                const QString jobPath = platform::DescriptorPath(files.job);
                const QString partial = files.folder.Path(QFile::decodeName(OutputName));
                // a job cut short converts into an empty page: it is not converted
                const bool ran = !markPath.isEmpty() && IsWholeJob(jobPath)
                                 && RunGhostscript(ConversionArguments(jobPath, partial, markPath), files.instance);
                if (ran && !CompletePdf(partial)) {
                    // the library does not see every write it makes fail
                    failure = OutputWriteFailure(files.folder.Fd(), OutputName);
                    if (failure == 0)
                        failure = platform::ErrGenFailure;
                } else if (ran && HasJobPages(partial, printer.TempFilePages)) {
                    // the new PDF replaces the old one at once, or not at all
                    ok = PutOutputInPlace(files, place);
                    if (!ok)
                        failure = platform::WinErrorFromErrno(errno);
                } else if (!markPath.isEmpty()) {
                    failure = OsErrorOfOutput(g_output);
                    if (failure == 0)
                        failure = OutputWriteFailure(files.folder.Fd(), OutputName);
                }
            }
            ok = ok && QFileInfo::exists(target);
        }
    } catch (...) {
        ok = false;
    }
    ClosePdfProgress(PdfWaitPanel);
    if (!ok) {
        ShowPdfProgress(nullptr, 3, failure != 0 ? platform::FileErrorReason(failure) : QString());
        UnloadGhostscript();
    }
    return ok;
}

} // namespace report

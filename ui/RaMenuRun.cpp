#include "ui/RaMenuRun.h"

#include "base/RaCmdLine.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExitLog.h"
#include "base/RaUserFile.h"
#include "base/RaTempFiles.h"
#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RJudgedPath.h"
#include "platform/RLinkRule.h"
#include "platform/ROwnFolder.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"
#include "ui/RaForm.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaKeys.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaShellLine.h"
#include "ui/RaWMenu.h"

#include <algorithm>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fnmatch.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

QString ShellOpenProgram = QStringLiteral("xdg-open");

namespace {

const QLatin1String KwMnu(".MNU");
const QLatin1String KwAdrm(".ADRM");
const QLatin1String KwAdrp(".ADRP");
const QLatin1String KwAsoc(".ASOC");
const QLatin1String KwTst(".TST");
const QLatin1String KwTstm(".TSTM");
const QLatin1String KwNmext(".NMEXT");
const QLatin1String KwIntMt(".INTMT");
const QLatin1String KwIntMf(".INTMF");
const QLatin1String KwIntBrow(".INTBROW");
constexpr int ShellOpened = 42;    // any result above 32 means success
constexpr int ErrNoAssociation = 31;
constexpr int ErrOpenerFailed = 27;
constexpr int ErrOpenerMissing = 32;

QString AfterFirstWord(const QString& line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank + 1);
}

QString KeywordOf(const QString& line)
{
    return MenuLineKeyword(line.toUpper());
}

// Lines that are never run: the tests and the folders.
bool IsNeverRunLine(const QString& keyword)
{
    return keyword == KwTst || keyword == KwTstm || keyword == KwNmext || keyword == KwAdrm || keyword == KwAdrp;
}

// A "file:" address (in any case), which names a file of this computer.
bool IsFileAddress(const QString& file)
{
    return file.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

// An address rather than a file's name: "<scheme>://" (a scheme of two
// characters at least, so a drive "C://" is a path; never "file:"),
// "mailto:" or "www.".
bool IsAddress(const QString& file)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return (!IsFileAddress(file) && scheme.match(file).hasMatch())
           || file.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
           || file.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// Of the addresses, those the desktop's opener gets by name: web and mail
// addresses. Others ("sftp://localhost/...", "smb://", "admin:///...") may
// name this computer's files through the desktop's opener, which would read
// them by name, unjudged.
bool IsWebOrMailAddress(const QString& address)
{
    for (const QLatin1String start : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("mailto:"),
                                      QLatin1String("www.")})
        if (address.startsWith(start, Qt::CaseInsensitive))
            return true;
    return false;
}

// An address of another scheme is handed on neither by its name nor as a
// copy: the box and the error log say so, naming it as shown.
void RefuseAddress(const QString& shown)
{
    const QString scheme = shown.left(shown.indexOf(QLatin1Char(':')));
    NameRefused(QStringLiteral("Adresu \"%1\" (%2) menu neotevírá: předat programu pro otevření lze jen webovou "
                               "(http, https, www.) nebo poštovní (mailto:) adresu.")
                    .arg(shown, scheme),
                QStringLiteral("Soubor tohoto počítače uveďte cestou nebo adresou ve tvaru file:///cesta/k/souboru."));
}

// The bytes of the local path a "file:" address names: "file:///x",
// "file://localhost/x" and "file:/x" name "/x", with the bytes of its
// escapes ("%20", "%FF"). Empty where it names no path of this computer for
// sure: another computer, a query or a fragment ("?", "#"), an escape that
// is not two hexadecimal digits or a NUL byte.
QByteArray FileAddressBytes(const QString& address)
{
    QString rest = address.mid(5);
    if (rest.startsWith(QLatin1String("//"))) {
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        if (slash < 0 || (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
            return QByteArray();
        rest = rest.mid(slash);
    }
    if (!rest.startsWith(QLatin1Char('/')) || rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#')))
        return QByteArray();
    const QByteArray written = rest.toUtf8();
    for (qsizetype at = written.indexOf('%'); at >= 0; at = written.indexOf('%', at + 1))
        if (at + 2 >= written.size() || !std::isxdigit(uchar(written.at(at + 1)))
            || !std::isxdigit(uchar(written.at(at + 2))))
            return QByteArray();
    const QByteArray bytes = QByteArray::fromPercentEncoding(written);
    return bytes.contains('\0') ? QByteArray() : bytes;
}

// The local path a "file:" address names (FileAddressBytes) as a path of
// the menus: a drive ("file:///C:/x") names "C:/x", mapped as a path of the
// menus is. Empty where it names no path of this computer for sure, and
// where its bytes are no text: *raw gets them then, the path of a file to
// be taken by its very bytes.
QString FileAddressPath(const QString& address, QByteArray* raw = nullptr)
{
    const QByteArray bytes = FileAddressBytes(address);
    QString path = QFile::decodeName(bytes);
    if (QFile::encodeName(path) != bytes) {
        if (raw)
            *raw = bytes;
        return QString();
    }
    static const QRegularExpression drive(QStringLiteral(R"(^/[A-Za-z]:[/\\])"));
    if (drive.match(path).hasMatch())
        path.remove(0, 1);
    return path;
}

// A "file:" address whose file cannot be told is opened neither by its
// name nor as a copy: the box and the error log say so, naming it as shown.
void RefuseFileAddress(const QString& shown)
{
    NameRefused(QStringLiteral("Dokument \"%1\" nebyl otevřen: z adresy nelze určit soubor tohoto počítače.").arg(shown),
                QStringLiteral("Uveďte cestu k souboru, nebo adresu ve tvaru file:///cesta/k/souboru (bez jména "
                               "jiného počítače, bez \"?\" a \"#\")."));
}

// The desktop's opener wants a scheme where the shell did without one.
QString AddressForOpener(const QString& address)
{
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + address;
    return address;
}

// The name a box shows for a file or address: a "mailto:" text as the
// operator would write it, not in its escaped form.
QString ShownFileName(const QString& file)
{
    if (!file.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return file;
    return QUrl::fromPercentEncoding(file.toUtf8());
}

// A start that failed, written in the error log (TellStartFailed; a
// document's opener not found, whoever shows its box).
void LogStartFailed(const QString& told)
{
    base::ExitLog(QString(), told);
}

QString StartFailure(const QProcess& process)
{
    return QStringLiteral("Selhání spuštění programu. ") + process.errorString();
}

// A folder judged (its descriptor) that a command could not enter when it
// started, and why.
EExecuteError NotEntered(int folder, const QString& why)
{
    // a folder removed is named by the name it had, without the system's mark
    QByteArray path = platform::CurrentPathOf(folder);
    struct stat st {};
    static const QByteArray removed = " (deleted)";
    if (::fstat(folder, &st) == 0 && st.st_nlink == 0 && path.endsWith(removed))
        path.chop(removed.size());
    return EExecuteError(QStringLiteral("Selhání spuštění programu. Do složky \"%1\", ve které má běžet, nelze "
                                        "vstoupit: %2")
                             .arg(QFile::decodeName(path), why));
}

// Why a folder judged was not entered when the command started: it was
// removed meanwhile (a member may remove the group's empty folder).
QString GoneText()
{
    return QStringLiteral("složka mezitím zmizela.");
}

// What the item's script leaves in its own folder when it cannot enter a
// folder judged: the folder's descriptor.
const QString NotEnteredEntry = QStringLiteral("nevstoupeno");

// The item's script enters every folder judged (".ADRM", a cd of a line) by
// its descriptor's entry with cd, which it makes a function of its own: a
// folder it cannot enter, or one removed meanwhile (entered all the same,
// where the shell cannot tell its path), ends the shell that entered it,
// leaving the descriptor in NotEnteredEntry beside the script; any other
// cd goes as the shell's. dash's chdir goes through it too.
QString EnteringFunction()
{
    return QStringLiteral("cd() { command cd \"$@\" && [ -n \"$(pwd -P 2>/dev/null)\" ] && return; "
                          "mvquelo_vysledek=$?; mvquelo_slozka=; for mvquelo_slozka; do :; done; "
                          "case $mvquelo_slozka in /proc/self/fd/[1-9]*) "
                          "echo \"${mvquelo_slozka##*/}\" > \"${0%/*}\"/%1; exit 1;; esac; "
                          "return $mvquelo_vysledek; }; chdir() { cd \"$@\"; }")
        .arg(NotEnteredEntry);
}

// The menu's window as a command found it: its state and whether it was
// shown. Put back after the command, also when something hid the window
// meanwhile; a window that was hidden before stays hidden.
class TKeptWindow
{
public:
    explicit TKeptWindow(QWidget* window) : m_window(window)
    {
        if (window) {
            m_state = window->windowState();
            m_shown = window->isVisible();
        }
    }

    Qt::WindowStates State() const { return m_state; }

    void PutBack() const
    {
        if (!m_window || !m_shown || base::ProgramEnding())
            return;
        if (m_window->windowState() != m_state)
            m_window->setWindowState(m_state);
        if (!m_window->isVisible())
            m_window->show();
    }

private:
    QPointer<QWidget> m_window;
    Qt::WindowStates m_state = Qt::WindowNoState;
    bool m_shown = false;
};


} // namespace

EExecuteError::EExecuteError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

// ---- Processes ----

namespace {

// The program a process is started with: a path as it is, a name looked up
// in the judged folders of PATH only; empty with the reason when not found.
QString ProgramToStart(const QString& program, QString* reason)
{
    return program.contains(QLatin1Char('/')) ? program : platform::FindProgramToRun(program, reason);
}

// A process of the program found, with the judged PATH, no input and the
// program's output where the programs' goes.
void PrepareProcess(QProcess& process, const QString& path, const QStringList& arguments)
{
    process.setProgram(path);
    process.setProcessEnvironment(platform::EnvironmentWithJudgedPath());
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
}

// Starts the program found (a path) in the folder as given (empty: the
// current one), or in the judged folders' start by its descriptor, with the
// descriptors of the judged folders; as RunProcessArgs.
int StartProcess(const QString& path, const QStringList& arguments, const QString& folder, bool wait,
                 const TJudgedFolders* judged = nullptr)
{
    QProcess process;
    PrepareProcess(process, path, arguments);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // a child that cannot enter its folder says why here, before it would run anything
    int notEntered[2] = {-1, -1};
    if (judged) {
        if (::pipe2(notEntered, O_CLOEXEC | O_NONBLOCK) != 0)
            throw EExecuteError(StartFailure(process) + QLatin1Char(' ')
                                + platform::SystemErrorText(platform::WinErrorFromErrno(errno)));
        // in the child before it runs the program: nothing but calls safe there
        process.setChildProcessModifier([fds = judged->Descriptors(), start = judged->Start, told = notEntered[1]] {
            for (const int fd : fds)
                ::fcntl(fd, F_SETFD, 0);
            if (start < 0)
                return;
            // a folder removed meanwhile is entered all the same, with no link left: nothing can be made there
            struct stat entered {};
            int error = ::fchdir(start) != 0 ? errno : ::fstat(start, &entered) != 0 ? errno : 0;
            if (error == 0 && entered.st_nlink == 0)
                error = ENOENT;
            if (error != 0) {
                [[maybe_unused]] const ssize_t written = ::write(told, &error, sizeof error);
                ::_exit(127);
            }
        });
    }
    const auto closeNotEntered = qScopeGuard([&notEntered] {
        for (const int fd : notEntered)
            if (fd >= 0)
                ::close(fd);
    });
    if (!wait) {
        if (!process.startDetached())
            throw EExecuteError(StartFailure(process));
        return 0;
    }
    process.start();
    if (!process.waitForStarted(-1))
        throw EExecuteError(StartFailure(process));
    while (process.state() != QProcess::NotRunning)
        if (!process.waitForFinished(100))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    int error = 0;
    if (notEntered[0] >= 0 && ::read(notEntered[0], &error, sizeof error) == ssize_t(sizeof error))
        throw NotEntered(judged->Start, error == ENOENT ? GoneText()
                                                        : platform::SystemErrorText(platform::WinErrorFromErrno(error)));
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int RunProcessArgs(const QString& program, const QStringList& arguments, const QString& workingFolder, bool wait)
{
    QString reason;
    const QString path = ProgramToStart(program, &reason);
    if (path.isEmpty())
        throw EExecuteError(QStringLiteral("Selhání spuštění programu. ") + reason);
    return StartProcess(path, arguments, workingFolder.isEmpty() ? QString() : platform::ResolvePath(workingFolder),
                        wait);
}

void RunItemScript(const TBatchScript& script, TExternalCommand& folders)
{
    folders.Program = QStringLiteral("/bin/sh");
    folders.Arguments = QStringList{script.FileName()};
    RunJudgedCommand(folders);
    // what the script told, bounded: a descriptor of the folders it was given, else nothing
    const int told = ::openat(script.Folder(), QFile::encodeName(NotEnteredEntry).constData(),
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (told < 0)
        return;
    char text[16] = {};
    const ssize_t length = ::read(told, text, sizeof text - 1);
    ::close(told);
    bool number = false;
    const int fd = QByteArray(text, std::max<ssize_t>(length, 0)).trimmed().toInt(&number);
    if (number && folders.Folders->Descriptors().contains(fd))
        throw NotEntered(fd, QStringLiteral("složka mezitím zmizela, nebo do ní uživatel %1, který menu spouští, "
                                            "již nesmí vstoupit.")
                                 .arg(platform::UserName(::geteuid())));
}

int RunJudgedCommand(const TExternalCommand& command)
{
    return StartProcess(command.Program, command.Arguments, QString(), true, command.Folders.get());
}

int RunProcess(const QString& commandLine, const QString& title, const QString& workingFolder, bool wait,
               bool minimised)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        throw EExecuteError(QStringLiteral("Selhání spuštění programu. ") + commandLine);
    const QString program = words.takeFirst();
    return RunProcessArgs(program, words, workingFolder, wait);
}

int RunProgram(const QString& commandLine, const QString& title, bool minimised, bool wait)
{
    return RunProcess(commandLine, title, QString(), wait, minimised);
}

namespace {

// The desktop tools that run, the application's while its loop runs. When
// the loop ends (or the application goes without one), a tool that still
// runs is let go: its end is told to no one, and its process object is
// never destroyed, since that would end the tool (and the browser or mail
// program it started) and tell its end to a program that is ending.
class TDesktopTools : public QObject
{
public:
    static TDesktopTools& Instance()
    {
        static QPointer<TDesktopTools> tools;
        if (!tools) {
            tools = new TDesktopTools(QCoreApplication::instance());
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, tools,
                             &TDesktopTools::LetGo);
        }
        return *tools;
    }

    ~TDesktopTools() override { LetGo(); }

    void LetGo()
    {
        // kept where they can be reached, never freed
        static auto* const letGo = new QList<QProcess*>;
        for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
            if (process->state() == QProcess::NotRunning)
                continue;
            QObject::disconnect(process, &QProcess::finished, nullptr, nullptr);
            process->setParent(nullptr);
            letGo->append(process);
        }
    }

private:
    using QObject::QObject;
};

} // namespace

bool StartDesktopTool(const QString& program, const QStringList& arguments, TDesktopToolEnded ended)
{
    const QString path = ProgramToStart(program, nullptr);
    if (path.isEmpty())
        return false;
    auto* process = new QProcess(&TDesktopTools::Instance());
    PrepareProcess(*process, path, arguments);
    process->start();
    if (!process->waitForStarted(-1)) {
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, process,
                     [process, ended = std::move(ended)](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (ended)
                             ended({status != QProcess::NormalExit, exitCode});
                     });
    return true;
}

QString ShellOpenErrorText(int code)
{
    switch (code) {
    case ErrNoAssociation: return QStringLiteral("K otevření souboru není přidružen žádný program.");
    case ErrOpenerFailed: return QStringLiteral("Program pro otevření souboru ohlásil chybu.");
    case ErrOpenerMissing:
        return QStringLiteral("Program pro otevření souboru (%1) nebyl nalezen v žádné složce PATH, do které smí "
                              "přidávat soubory jen root a uživatel, který program nainstaloval.")
            .arg(ShellOpenProgram);
    default: return platform::SystemErrorText(code);
    }
}

int ShellOpenFile(const QString& file, const QString& parameters, const TOpenFailed& failed)
{
    if (IsAddress(file) && !IsWebOrMailAddress(file)) {
        RefuseAddress(ShownFileName(file));
        return -1;
    }
    QString target = AddressForOpener(file);
    int error = 0;
    if (!IsAddress(file)) {
        const QString resolved = platform::ResolvePath(file);
        if (resolved.isEmpty() || !QFileInfo::exists(resolved))
            error = platform::ErrFileNotFound;
        else
            target = QFileInfo(resolved).absoluteFilePath();
    }
    if (error == 0) {
        QStringList arguments{target};
        arguments += QProcess::splitCommand(parameters);
        // xdg-open: 2 no such file, 3 no program for it, 1 and 4 failed
        const auto ended = [failed](const TDesktopToolEnd& end) {
            if (end.Succeeded() || !failed)
                return;
            if (!end.Crashed && end.ExitCode == 3)
                failed(ErrNoAssociation);
            else if (!end.Crashed && end.ExitCode == 2)
                failed(platform::ErrFileNotFound);
            else
                failed(ErrOpenerFailed);
        };
        if (StartDesktopTool(ShellOpenProgram, arguments, ended))
            return ShellOpened;
        error = ProgramToStart(ShellOpenProgram, nullptr).isEmpty() ? ErrOpenerMissing : ErrNoAssociation;
        if (error == ErrOpenerMissing)
            LogStartFailed(QStringLiteral("Soubor %1 nebyl otevřen: %2 - %3")
                               .arg(ShownFileName(file), QString::number(error), ShellOpenErrorText(error)));
    }
    if (failed)
        failed(error);
    return error;
}

namespace {

TOpenFailed ErrorBoxFor(const QString& file, bool showError)
{
    if (!showError)
        return nullptr;
    return [file](int error) {
        base::ErrorBox(QStringLiteral("Soubor ") + ShownFileName(file),
                       QString::number(error) + QStringLiteral(" - ") + ShellOpenErrorText(error), false);
    };
}

// The document a menu names as it is found, or nothing when a case variant
// another user owns stands for a missing name on its way (named in a box
// and in the error log): only the runner's, root's or the installer's
// variant stands in for it.
std::optional<QString> MenuDocument(const QString& document)
{
    if (IsAddress(document)) {
        if (IsWebOrMailAddress(document))
            return document;
        RefuseAddress(ShownFileName(document));
        return std::nullopt;
    }
    QByteArray raw;
    const QString local = IsFileAddress(document) ? FileAddressPath(document, &raw) : document;
    if (!raw.isEmpty())
        return document; // its file is taken by its very bytes (OpenCopy)
    if (local.isEmpty()) {
        RefuseFileAddress(document);
        return std::nullopt;
    }
    const QString resolved = platform::ResolvePath(local);
    const QStringList written = platform::MapDrive(local).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList found = resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = resolved.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i < found.size() && found.size() == written.size(); ++i) {
        path += found.at(i);
        struct stat st {};
        if (found.at(i) != written.at(i) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && st.st_uid != ::geteuid() && !platform::IsProgramsOwner(st.st_uid)) {
            NameRefused(QStringLiteral("Dokument \"%1\" z menu nebyl otevřen: chybí a místo něj je tu \"%2\" "
                                       "jiného uživatele (vlastník %3).")
                            .arg(document, QFileInfo(path).absoluteFilePath(), platform::UserName(st.st_uid)),
                        QStringLiteral("Dokument umístěte pod přesně tímto jménem jako uživatel %1, který program "
                                       "nainstaloval, nebo jméno opravte v menu.")
                            .arg(base::ProgramsOwnerName()));
            return std::nullopt;
        }
        path += QLatin1Char('/');
    }
    return resolved.isEmpty() ? local : resolved;
}

// The result of OpenCopy when the copy would not fit where copies are made,
// or the file is too large for a copy (told in its box): the next document
// may be copied.
constexpr int CopyRefused = -2;

// ShellOpenFile on a copy of the file (an address as it is; a "file:"
// address names the file: FileAddressPath). A copy that cannot be made for
// the file's sake is told to copyFailed with its code (2: no such file, or
// no regular file: a folder, a pipe), which it gives. A "file:" address whose
// file cannot be told, an address other than a web or mail one, or no
// place for copies, is told in a box naming the file as shown, and gives
// -1; a copy that would not fit there or of a file too large, also told so,
// gives CopyRefused.
int OpenCopy(const QString& file, const QString& shown, const TOpenFailed& failed, const TOpenFailed& copyFailed)
{
    if (IsAddress(file))
        return ShellOpenFile(file, QString(), failed);
    QByteArray raw;
    const QString local = IsFileAddress(file) ? FileAddressPath(file, &raw) : file;
    if (local.isEmpty() && raw.isEmpty()) {
        RefuseFileAddress(shown);
        return -1;
    }
    base::THandOffRefusal refusal;
    const QString copy = raw.isEmpty() ? base::HandOffCopy(local, &refusal) : base::HandOffCopy(raw, &refusal);
    if (!copy.isEmpty())
        return ShellOpenFile(copy, QString(), failed);
    if (refusal.Refused()) {
        base::ErrorBox(refusal.Text(shown), QString(), false);
        return refusal.NoPlace ? -1 : CopyRefused;
    }
    // what is no regular file is told as a missing document is
    const int code = errno == EISDIR || errno == EINVAL ? int(platform::ErrFileNotFound)
                                                        : platform::RegularFileErrorCode(errno);
    if (copyFailed)
        copyFailed(code);
    return code;
}

// Opens the first of the documents that goes to its opener, as a copy: a
// failure, told in its box, goes on with the next one, also when the opener
// ends with it later; a document refused counts as missing. Without a place
// for copies none is tried after the box. True when one went to its opener.
// When an opener ends with a failure after that and no later document goes
// to its opener, noneOpenedLater is called: the command has opened nothing.
bool OpenDocumentsInTurn(QStringList documents, const std::function<void()>& noneOpenedLater)
{
    while (!documents.isEmpty()) {
        const QString document = documents.takeFirst();
        const std::optional<QString> found = MenuDocument(document);
        if (!found)
            continue;
        const auto returned = std::make_shared<bool>(false);
        const TOpenFailed box = ErrorBoxFor(document, true);
        const TOpenFailed failed = [box, documents, returned, noneOpenedLater](int error) {
            box(error);
            if (*returned && !OpenDocumentsInTurn(documents, noneOpenedLater) && noneOpenedLater)
                noneOpenedLater();
        };
        const int result = OpenCopy(*found, ShownFileName(document), failed, failed);
        *returned = true;
        if (result > 32)
            return true;
        if (result < 0 && result != CopyRefused)
            return false;
    }
    return false;
}

} // namespace

int ShellOpenFile(const QString& file, const QString& parameters, bool showError)
{
    return ShellOpenFile(file, parameters, ErrorBoxFor(file, showError));
}

int ShellOpenCopy(const QString& file, const TOpenFailed& failed)
{
    bool notCopied = false;
    const int result = OpenCopy(file, file, failed, [file, &notCopied](int code) {
        notCopied = true;
        base::ErrorBox(QStringLiteral("Soubor \"") + file + QStringLiteral("\" se nepodařilo otevřít"),
                       platform::FileErrorReason(code), false);
    });
    return notCopied || result < 0 ? -1 : result;
}

int ShellOpenCopy(const QString& file, bool showError)
{
    return ShellOpenCopy(file, ErrorBoxFor(file, showError));
}

bool MenuItemAllowed(const QString& spec)
{
    if (spec.isEmpty())
        return true;
    return base::CheckPassword(spec.left(8), QString(), 0, true, false);
}

// ---- Lines ----

bool IsInternalLine(const QString& line)
{
    return line.startsWith(QLatin1String(".INT"), Qt::CaseInsensitive);
}

QString CommandProgramFile(const QString& line, const QString& adrProg)
{
    // a separator in the program's own word gives its folder; one in an
    // argument says nothing about the program
    const QFileInfo info(platform::ResolvePath(CommandFolder(line, adrProg) + CommandFileName(line)));
    return info.isFile() && info.isExecutable() ? PathAsWalked(QDir::currentPath(), info.filePath()) : QString();
}

bool NeedsBatchFile(const QString& line, const QString& adrProg)
{
    const QString keyword = KeywordOf(line);
    if (keyword == KwNmext || keyword == KwAdrm)
        return false;
    const QString word = MenuLineFirstWord(line);
    if (word.contains(QLatin1Char('.')))
        return !word.contains(QLatin1String(".EXE"), Qt::CaseInsensitive);
    return CommandProgramFile(line, adrProg).isEmpty();
}

TItemPlan PlanItemLines(const QStringList& lines, const QString& adrProg)
{
    TItemPlan plan;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const QString keyword = KeywordOf(line);
        if (keyword == KwTst || keyword == KwTstm)
            continue;
        if (!plan.Batch)
            plan.Batch = NeedsBatchFile(line, adrProg);
        if (keyword == KwMnu) {
            plan.Submenu = true;
            break;
        }
        if (keyword == KwAsoc) {
            plan.Association = true;
            break;
        }
        if (IsInternalLine(line)) {
            if (plan.FirstInternal == 0)
                plan.FirstInternal = i + 1;
        } else if (!IsNeverRunLine(keyword) && plan.FirstExternal == 0) {
            plan.FirstExternal = i + 1;
        }
    }
    return plan;
}

namespace {

// The verdict on a program the judge refused or could not judge (errno).
TJudgedProgram FailedVerdict(const QString& program, int error, const QString& reason, uid_t owner)
{
    TJudgedProgram judged;
    judged.Program = program;
    judged.Reason = reason.isEmpty() ? platform::SystemErrorText(platform::WinErrorFromErrno(error)) : reason;
    if (error == ELOOP || error == EPERM) {
        // whoever placed it, it is not run; its owner only names it
        judged.Verdict = TProgramVerdict::Refused;
        judged.Owner = owner != uid_t(-1) ? platform::UserName(owner) : platform::OwnerNameOf(program, false);
        judged.Placed = error == EPERM && owner != uid_t(-1) && platform::IsProgramsOwner(owner);
        return judged;
    }
    judged.Verdict = TProgramVerdict::Fails;
    judged.Missing = error == ENOENT || error == ENOTDIR;
    return judged;
}

// What a program the name runs tells: the path judged in the judged folders
// of PATH (FindProgramToRun), or why it does not run.
TJudgedProgram JudgeProgramName(const QString& name)
{
    QString reason;
    uid_t owner = uid_t(-1);
    const QString found = platform::FindProgramToRun(name, &reason, &owner);
    if (!found.isEmpty()) {
        TJudgedProgram judged;
        judged.Program = found;
        return judged;
    }
    return FailedVerdict(name, errno, reason, owner);
}

// A path that leads through /proc now (a link to /proc/self/cwd, /dev/stdin,
// /dev/fd/3) names another file for each process that takes it: it is
// never handed on; Runs for any other path.
TJudgedProgram ProcVerdict(const QString& text, const QString& path)
{
    TJudgedProgram judged;
    if (!platform::PathLeadsThroughProc(PathAsWalked(QDir::currentPath(), path)))
        return judged;
    judged.Verdict = TProgramVerdict::Fails;
    judged.Program = text;
    judged.Reason = QStringLiteral("Cesta \"%1\" vede do systému souborů /proc: jeho odkazy vedou podle procesu, "
                                   "který je čte, jinam, proto se taková cesta programu nepředává.")
                        .arg(text);
    return judged;
}

// Judges the words of a script's lines that run something, in the folder the
// script is in there; keeps the first verdict that stops the item.
struct TScriptJudge {
    QString Folder;
    QString AdrProg;
    TJudgedFolders& Entered; // the folders a cd of a line enters
    TJudgedProgram NotRun;
    bool ReadByShell = false; // what it gives stands in the item's script, else in a program's words

    std::optional<QString> operator()(const TShellCommandWord& word)
    {
        // where a cd may have left the script: an argument names a file in
        // each; a path that runs is written as judged in the first
        QStringList folders;
        for (const QString& folder : word.Folders)
            folders << (folder.isEmpty() ? Folder : PathAsWalked(Folder, folder));
        if (folders.isEmpty())
            folders << Folder;
        // a word handed on or a file the shell opens stays as written; what runs is written as judged
        const bool data = word.Use == TShellWordUse::Argument || word.Use == TShellWordUse::Output
                          || word.Use == TShellWordUse::Input;
        TJudgedProgram judged;
        if (word.Use == TShellWordUse::Folder) {
            int fd = -1;
            judged = JudgeWorkFolder(PathAsWalked(folders.first(), word.Text), Entered, &fd);
            if (judged.Verdict == TProgramVerdict::Runs) {
                if (word.Resolved)
                    *word.Resolved = judged.Program;
                const QString entry = ShellQuote(TJudgedFolders::EntryOf(fd));
                // a program that enters it (env -C) gets it only once the shell has entered it: a folder
                // it cannot enter, or one removed, is told by the script's cd, and the program gets no
                // folder (elsewhere, in another shell, it gets none alike), so its failure never passes
                // for the end of what it runs
                if (ReadByShell && word.ByProgram)
                    return QStringLiteral("\"$(cd -P -- %1 && [ -n \"$(pwd -P 2>/dev/null)\" ] && echo %1)\"")
                        .arg(entry);
                // run by itself, env's folder is out of its words: the command starts there by the descriptor
                // (the last one judged, env's innermost), so a folder gone or closed is a start that failed
                if (word.ByProgram)
                    Entered.Start = fd;
                return entry;
            }
        } else if (data) {
            for (const QString& folder : folders) {
                const QString path = PathAsWalked(folder, word.Text);
                judged = word.Use == TShellWordUse::Argument ? JudgeArgument(word.Text, word.Pattern, folder)
                         : word.Use == TShellWordUse::Output ? JudgeOutputFile(path)
                                                             : ProcVerdict(word.Text, path);
                if (judged.Verdict != TProgramVerdict::Runs)
                    break;
            }
        } else if (word.Use == TShellWordUse::Program && !word.Text.contains(QLatin1Char('/'))) {
            judged = JudgeProgramName(word.Text);
            // a name the menu would find in its folder as no program (a pipe, a folder) is told so
            const QString named = judged.Missing ? platform::ResolvePath(AdrProg + word.Text) : QString();
            struct stat st {};
            if (!named.isEmpty() && ::stat(QFile::encodeName(named).constData(), &st) == 0 && !S_ISREG(st.st_mode))
                judged = JudgeMenuProgram(named);
        } else {
            judged = JudgeMenuProgram(platform::ResolvePath(PathAsWalked(folders.first(), word.Text)),
                                      word.Use == TShellWordUse::Script ? platform::TRunUse::Script
                                                                        : platform::TRunUse::Program);
        }
        if (judged.Verdict != TProgramVerdict::Runs) {
            NotRun = judged;
            return std::nullopt;
        }
        if (!data && word.Resolved)
            *word.Resolved = judged.Program;
        return data ? word.Written : ShellQuote(judged.Program);
    }
};

// The shell command with every word that runs something judged in the
// folder and written as the path judged; a name PATH does not find is told
// when the program folder holds something else at it.
QString JudgedShellCommand(const QString& command, const QString& adrProg, const QString& folder,
                           TShellScriptState& state, TJudgedProgram& program, TJudgedFolders& entered)
{
    TScriptJudge judge{folder, adrProg, entered, TJudgedProgram(), true};
    QString why;
    const std::optional<QString> judged
        = RewriteShellLine(command, state, [&judge](const TShellCommandWord& word) { return judge(word); }, &why);
    program = judge.NotRun;
    if (!judged && program.Verdict == TProgramVerdict::Runs) {
        program.Verdict = TProgramVerdict::Untellable;
        program.Reason = why;
    }
    return judged.value_or(command);
}

// Whether a shell started in the folder (its physical path) names it by
// that path: it takes the PWD it is given when that names the same folder,
// else the path the system tells; a PWD through a link names it otherwise,
// and a logical ".." then goes up from that name.
bool ShellNamesFolderPhysically(const QString& folder)
{
    const QByteArray given = qgetenv("PWD");
    struct stat named {};
    struct stat actual {};
    if (::stat(QFile::encodeName(folder).constData(), &actual) != 0)
        return false;
    if (!given.startsWith('/') || ::stat(given.constData(), &named) != 0 || named.st_dev != actual.st_dev
        || named.st_ino != actual.st_ino)
        return true;
    return given == QFile::encodeName(folder);
}

} // namespace

QString PathAsWalked(const QString& folder, const QString& path)
{
    const QString whole = path.startsWith(QLatin1Char('/')) || folder.isEmpty()
                              ? path
                              : folder + QLatin1Char('/') + path;
    // "." and doubled separators lead nowhere else; ".." is kept, since after
    // a link it goes up from the link's target
    const QStringList parts = whole.split(QLatin1Char('/'));
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (!last && (parts.at(i).isEmpty() || parts.at(i) == QLatin1String(".")))
            continue;
        kept << parts.at(i);
    }
    const QString walked = kept.join(QLatin1Char('/'));
    return whole.startsWith(QLatin1Char('/')) ? QLatin1Char('/') + walked : walked;
}

TJudgedProgram JudgeMenuProgram(const QString& path, platform::TRunUse use)
{
    // named in full, and run by that very path
    const QString program = path.isEmpty() ? path : PathAsWalked(QDir::currentPath(), path);
    QString reason;
    uid_t owner = uid_t(-1);
    const int fd = program.isEmpty() ? (errno = ENOENT, -1)
                                     : platform::OpenProgramToRunByPath(program, use, &reason, &owner);
    if (fd >= 0) {
        ::close(fd);
        TJudgedProgram judged;
        judged.Program = program;
        return judged;
    }
    return FailedVerdict(program, errno, reason, owner);
}

namespace {

// An argument that names an executable regular file is judged as a program:
// the program it is handed to may run it.
TJudgedProgram JudgeArgumentFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || !(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)))
        return TJudgedProgram();
    return JudgeMenuProgram(path);
}

} // namespace

TJudgedProgram JudgeArgument(const QString& text, bool pattern, const QString& folder)
{
    if (text.isEmpty())
        return TJudgedProgram();
    // a path may stand in an option's value or a list too
    static const QRegularExpression separators(QStringLiteral("[=:,]"));
    QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
    if (text.size() > 2 && text.startsWith(QLatin1Char('-')) && text.at(1) != QLatin1Char('-'))
        pieces << text.mid(2).split(separators, Qt::SkipEmptyParts);
    pieces.prepend(text);
    for (const QString& piece : pieces) {
        const TJudgedProgram proc = ProcVerdict(text, PathAsWalked(folder, piece));
        if (proc.Verdict != TProgramVerdict::Runs)
            return proc;
    }
    const QString path = PathAsWalked(folder, text);
    TJudgedProgram judged = JudgeArgumentFile(path); // a pattern that matches nothing is handed on as written
    if (!pattern || judged.Verdict != TProgramVerdict::Runs)
        return judged;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString inFolder = path.left(slash + 1);
    const QString last = path.mid(slash + 1);
    static const QRegularExpression special(QStringLiteral("[*?\\[]"));
    if (text.left(text.lastIndexOf(QLatin1Char('/')) + 1).contains(special)) {
        judged.Verdict = TProgramVerdict::Untellable;
        judged.Program = text;
        judged.Reason = QStringLiteral("vzor ve složce argumentu \"%1\"").arg(text);
        return judged;
    }
    const QByteArray mask = QFile::encodeName(last);
    const QStringList names = QDir(inFolder.isEmpty() ? QStringLiteral("/") : inFolder)
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // as the shell matches: case-sensitive, a leading "." only when written
        if (::fnmatch(mask.constData(), QFile::encodeName(name).constData(), FNM_PERIOD) != 0)
            continue;
        judged = JudgeArgumentFile(inFolder + name);
        if (judged.Verdict != TProgramVerdict::Runs)
            return judged;
    }
    return TJudgedProgram();
}

TJudgedProgram JudgeOutputFile(const QString& path)
{
    TJudgedProgram judged = JudgeMenuProgram(path, platform::TRunUse::Output);
    judged.Output = judged.Verdict != TProgramVerdict::Runs;
    return judged;
}

QString ShellCommandLine(const QString& line, const QString& adrProg, const QString& folder, TShellScriptState& state,
                         TJudgedProgram& program, TJudgedFolders& folders)
{
    static const QLatin1String ifExist("IF EXIST ");
    const bool conditional = line.startsWith(ifExist, Qt::CaseInsensitive);
    const QString rest = conditional ? line.mid(ifExist.size()).trimmed() : QString();
    // only a condition: what runs is the command, judged as any line
    QString command
        = JudgedShellCommand(conditional ? AfterFirstWord(rest).trimmed() : line, adrProg, folder, state, program,
                             folders);
    if (program.Verdict == TProgramVerdict::Untellable)
        program.Program = line;
    if (program.Verdict != TProgramVerdict::Runs)
        program.Line = line;
    if (!conditional)
        return command;
    if (command.trimmed().isEmpty() || program.Missing) {
        program = TJudgedProgram(); // a program that is missing is not run, as when the check finds no file
        command = QStringLiteral(":");
    }
    const QString word = MenuLineFirstWord(rest);
    const QString file = platform::ResolvePath(CommandFolder(word, adrProg) + CommandFileName(word));
    return QStringLiteral("if [ -e ") + ShellQuote(file) + QStringLiteral(" ]; then ") + command
           + QStringLiteral("; fi");
}

QStringList BatchScriptLines(const QStringList& lines, const QString& adrProg, TJudgedProgram& notRun,
                             TJudgedFolders& folders)
{
    notRun = TJudgedProgram();
    // a name is looked up only where nobody else adds names, as the judge looked it up; a
    // relative cd goes where the line says, never along CDPATH
    const QString path = QFile::decodeName(platform::JudgedPathValue());
    QStringList script{QStringLiteral("PATH=") + ShellQuote(path)
                       + QStringLiteral("; export PATH; unset CDPATH"),
                       EnteringFunction()};
    QString folder = QDir::currentPath(); // where the script runs
    TShellScriptState state;
    state.Physical = ShellNamesFolderPhysically(folder);
    state.Values.insert(QStringLiteral("PATH"), path);
    state.Exported << QStringLiteral("PATH");
    state.Unset << QStringLiteral("CDPATH");
    for (const QString& line : lines) {
        const QString keyword = KeywordOf(line);
        if (keyword == KwAdrm) {
            int fd = -1;
            const TJudgedProgram entered = JudgeWorkFolder(TakeLineArgument(line), folders, &fd);
            if (entered.Verdict != TProgramVerdict::Runs) {
                notRun = entered;
                notRun.Line = line;
                break;
            }
            folder = entered.Program;
            // a folder it cannot enter when it runs is told (RunItemScript), never taken for its end
            script.append(QStringLiteral("cd -P -- ") + ShellQuote(TJudgedFolders::EntryOf(fd)));
            EnterJudgesFolder(state);
            continue;
        }
        if (IsInternalLine(line) || IsTableKeyword(keyword))
            continue;
        TJudgedProgram program;
        script.append(ShellCommandLine(line, adrProg, folder, state, program, folders));
        if (program.Verdict != TProgramVerdict::Runs) {
            notRun = program;
            break;
        }
    }
    return script;
}

TExternalCommand ExternalCommand(const QString& line, const QString& adrProg, const QString& workingFolder)
{
    TExternalCommand command;
    const QString folder = CommandFolder(line, adrProg);
    QString file = CommandProgramFile(line, adrProg);
    if (file.isEmpty() && !folder.isEmpty())
        file = platform::ResolvePath(folder + CommandFileName(line));
    // a name found nowhere is looked up as the shell would look it up
    static_cast<TJudgedProgram&>(command)
        = file.isEmpty() ? JudgeProgramName(CommandFileName(line)) : JudgeMenuProgram(file);
    command.Arguments = QProcess::splitCommand(AfterFirstWord(line));
    if (command.Verdict != TProgramVerdict::Runs)
        return command;
    // the words are read as the shell's road reads a line: they name files in the folder the program runs
    // in, judged first; it starts in that very folder
    QString working = QDir::currentPath();
    if (!workingFolder.isEmpty()) {
        const TJudgedProgram entered = JudgeWorkFolder(workingFolder, *command.Folders, &command.Folders->Start);
        if (entered.Verdict != TProgramVerdict::Runs) {
            static_cast<TJudgedProgram&>(command) = entered;
            command.Line = line;
            return command;
        }
        working = entered.Program;
    }
    TScriptJudge judge{working, adrProg, *command.Folders, TJudgedProgram()};
    TShellScriptState state;
    state.Physical = ShellNamesFolderPhysically(working);
    QString why;
    // every word that runs something is handed on as the path judged, never looked up again
    const std::optional<QStringList> words
        = ReadProgramWords(QStringList{command.Program} + command.Arguments, state,
                           [&judge](const TShellCommandWord& word) { return judge(word); }, &why);
    if (words && !words->isEmpty()) {
        command.Program = words->first();
        command.Arguments = words->mid(1);
        return command;
    }
    static_cast<TJudgedProgram&>(command) = judge.NotRun;
    if (command.Verdict == TProgramVerdict::Runs) {
        command.Verdict = TProgramVerdict::Untellable;
        command.Program = line;
        command.Reason = why;
    }
    command.Line = line;
    return command;
}

TJudgedFolders::~TJudgedFolders()
{
    for (const int fd : m_fds)
        ::close(fd);
}

void TJudgedFolders::Keep(int fd)
{
    m_fds << fd;
}

QString TJudgedFolders::EntryOf(int fd)
{
    // the command inherits it at the same number
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

TJudgedProgram JudgeWorkFolder(const QString& path, TJudgedFolders& folders, int* fd)
{
    const QString folder = path.isEmpty() ? path : PathAsWalked(QDir::currentPath(), platform::ResolvePath(path));
    QString reason;
    uid_t owner = uid_t(-1);
    const auto failed = [&](int error) {
        TJudgedProgram judged = FailedVerdict(folder.isEmpty() ? path : folder, error, reason, owner);
        judged.Folder = true;
        // refused, though root's, the installer's or the runner's: for where it stands
        judged.Placed = error == EPERM && (platform::IsProgramsOwner(owner) || owner == ::geteuid());
        return judged;
    };
    const int opened = folder.isEmpty()
                           ? (errno = ENOENT, -1)
                           : platform::OpenProgramToRunByPath(folder, platform::TRunUse::WorkFolder, &reason, &owner);
    if (opened < 0)
        return failed(errno);
    // the command enters it by its descriptor: one the runner may not enter is told now, before anything
    // of the item runs; it is kept at a number no redirection of a line can name (the reader leaves such
    // lines untold)
    const int kept = ::faccessat(opened, ".", X_OK, AT_EACCESS) == 0
                         ? ::fcntl(opened, F_DUPFD_CLOEXEC, FirstFolderDescriptor)
                         : -1;
    const int error = errno;
    ::close(opened);
    if (kept < 0) {
        if (error == EACCES)
            reason = QStringLiteral("Uživatel %1, který menu spouští, do ní nesmí vstoupit.")
                         .arg(platform::UserName(::geteuid()));
        return failed(error);
    }
    // the line's words are judged where it is, by its path, and the item's script enters it through /proc
    const QString entered = QFile::decodeName(platform::CurrentPathOf(kept));
    if (entered.isEmpty()) {
        ::close(kept);
        reason = QStringLiteral("Menu do složek vstupuje přes systém souborů /proc, který nelze číst: není připojen, "
                                "nebo je připojen s omezením.");
        return failed(EIO);
    }
    folders.Keep(kept);
    if (fd)
        *fd = kept;
    TJudgedProgram judged;
    judged.Program = entered;
    judged.Folder = true;
    return judged;
}

namespace {

const QString ScriptName = QStringLiteral("mvquelo.sh");

// Of the folders the scripts are made in: what their names end with.
const QString ScriptFolderEnd = QStringLiteral(".sh.$$$");

} // namespace

TBatchScript::TBatchScript(const QStringList& lines)
{
    const int parent = platform::OpenFolderForPrivateFolders();
    if (parent < 0) {
        m_failure = QStringLiteral("Skript položky menu není kam bezpečně zapsat: ")
                    + platform::NoPlaceForPrivateFoldersText() + QStringLiteral(" Položka nebyla spuštěna.");
        return;
    }
    base::RemoveStaleTemporariesAt(parent, QLatin1Char('*') + ScriptFolderEnd);
    auto folder = std::make_unique<base::TPrivateFolder>();
    const bool made = folder->Make(parent, [] { return QFile::encodeName(base::TempName8() + ScriptFolderEnd); });
    const int fd = made ? folder->MakeFile(ScriptName) : -1;
    int code = fd < 0 ? platform::WinErrorFromErrno(errno) : 0;
    const QString where = made ? folder->Shown() : QFile::decodeName(platform::CurrentPathOf(parent));
    ::close(parent);
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    bool written = fd >= 0 && platform::WriteAllAt(fd, bytes, code);
    if (fd >= 0 && ::close(fd) != 0 && written) {
        code = platform::WinErrorFromErrno(errno);
        written = false;
    }
    if (!written) {
        m_failure = QStringLiteral("Skript položky menu nelze zapsat do složky \"%1\": %2 - %3")
                        .arg(where, QString::number(code), platform::SystemErrorText(code));
        return; // the folder goes with what it holds
    }
    m_fileName = folder->Shown() + QLatin1Char('/') + ScriptName;
    m_folder = std::move(folder);
}

TBatchScript::~TBatchScript() = default;

bool TBatchScript::IsValid() const
{
    return m_folder != nullptr;
}

QString TBatchScript::FileName() const
{
    return m_fileName;
}

int TBatchScript::Folder() const
{
    return m_folder ? m_folder->Fd() : -1;
}

QString TBatchScript::Failure() const
{
    return m_failure;
}

// ---- The menu's routines ----

void TRMainMenu::ItemClick(TMenuNode* item)
{
    if (Busy || !item || !item->Obj)
        return;
    Navigator().CancelReopen(); // a new command: the last one's reopening is over
    QScopedValueRollback busy(Busy, true);
    bool levelChanged = false;
    if (MenuItemAllowed(item->Obj->PassSpec) && !RunItem(item, levelChanged))
        return;
    OpenMenuBar();
    if (levelChanged) {
        QString file = FileMnu, menuDir = AdrMen, progDir = AdrProg;
        DoAfLoadMenu(file, menuDir, progDir);
    }
}

bool TRMainMenu::RunItem(TMenuNode* item, bool& levelChanged)
{
    const TItemPlan plan = PlanItemLines(item->Obj->Lines, AdrProg);
    if (plan.Submenu) {
        levelChanged = OpenSubmenu(item);
    } else {
        const TKeptWindow kept(m_owner);
        bool opened = false;
        if (plan.Association)
            opened = RunInternalLines(item, true);
        else
            RunLinesInOrder(item, plan.FirstInternal, plan.FirstExternal);
        kept.PutBack();
        if (opened)
            return false; // a document was opened: the click ends here
    }
    BringToFront();
    return true;
}

void TRMainMenu::RunLinesInOrder(TMenuNode* item, int firstInternal, int firstExternal)
{
    if (firstInternal > 0 && (firstExternal == 0 || firstInternal < firstExternal)) {
        RunInternalLines(item, false);
        if (firstExternal > 0)
            RunExternalLines(item);
    } else if (firstExternal > 0) {
        RunExternalLines(item);
        if (firstInternal > 0)
            RunInternalLines(item, false);
    }
}

void TRMainMenu::BringToFront()
{
    RestoreApplication();
    if (m_owner) {
        m_owner->raise();
        m_owner->activateWindow();
    }
    QCoreApplication::processEvents();
}

void TRMainMenu::SetEndItemShortcut(bool esc)
{
    if (QAction* action = ActionOf(EndItem()))
        action->setShortcut(esc ? QKeySequence(Qt::Key_Escape) : QKeySequence());
}

bool TRMainMenu::RunInternalLines(TMenuNode* item, bool association)
{
    QAction* sender = ActionOf(item);
    const QStringList lines = item->Obj->Lines;
    if (association) {
        // in association mode only the documents go to the shell
        QStringList documents;
        for (const QString& line : lines)
            if (MenuLineFirstWord(line).left(10).toUpper() == KwAsoc)
                documents << TakeLineArgument(line);
        SetEndItemShortcut(false);
        // a document handed on leaves the menu closed; one whose opener fails
        // afterwards has opened nothing, and the menu is owed as after any command
        const QPointer<TRMainMenu> menu(this);
        const bool opened = OpenDocumentsInTurn(documents, [menu] {
            if (menu)
                menu->OpenMenuBar();
        });
        SetEndItemShortcut(true);
        return opened;
    }
    for (const QString& line : lines) {
        if (!(IsInternalLine(line) && OnCallInt))
            continue;
        const QString keyword = MenuLineFirstWord(line).left(10).toUpper();
        const QString command = AfterFirstWord(line).toUpper();
        bool minimise = keyword == KwIntMt;
        if (keyword != KwIntMt && keyword != KwIntMf && keyword != KwIntBrow)
            minimise = DoMinRun(command);
        const TKeptWindow kept(m_owner);
        if (minimise && m_owner) {
            m_owner->setWindowState(kept.State() | Qt::WindowMinimized);
            m_owner->hide();
        }
        SetEndItemShortcut(false);
        DoCallInt(sender, command);
        FlushKeyMessages();
        SetEndItemShortcut(true);
        kept.PutBack();
    }
    return false;
}

namespace {

// An external line of an item that runs by itself, and the working folder
// the ".ADRM" line before it gave.
struct TCommandLine {
    QString Line;
    QString Folder;
};

QList<TCommandLine> CommandLinesOf(const QStringList& lines)
{
    QList<TCommandLine> commands;
    QString workingFolder;
    for (const QString& line : lines) {
        const QString keyword = KeywordOf(line);
        if (keyword == KwAdrm)
            workingFolder = TakeLineArgument(line);
        else if (!IsInternalLine(line) && !IsNeverRunLine(keyword))
            commands.append({line, workingFolder});
    }
    return commands;
}

// A start that failed, told in the box of the item (title) and written in the
// error log.
void TellStartFailed(const QString& told, const QString& title)
{
    LogStartFailed(told);
    base::ErrorBox(told, title, false);
}

// Tells why a program of the item (title) is not run: a refusal, or a line
// whose programs cannot be told, with what the administrator does, also in
// the error log; a program that cannot be judged as a start that failed.
void TellProgramNotRun(const TJudgedProgram& judged, const QString& title)
{
    if (judged.Folder) {
        const QString line = judged.Line.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(judged.Line);
        if (judged.Verdict == TProgramVerdict::Fails) {
            const QString told = QStringLiteral("Řádek menu%1 nebyl spuštěn: složku \"%2\", ve které má běžet, "
                                                "nelze použít: %3")
                                     .arg(line, judged.Program, judged.Reason);
            TellStartFailed(told, title);
            return;
        }
        if (judged.Placed) {
            NameRefused(QStringLiteral("Řádek menu%1 nebyl spuštěn: složka \"%2\", ve které má běžet, stojí tam, "
                                       "kde ji mohli podstrčit jiní: %3")
                            .arg(line, judged.Program, judged.Reason),
                        QStringLiteral("Ve složce, do které smí zapisovat skupina (jako \"Data\"), uveďte jako "
                                       "složku, ve které řádek menu běží (.ADRM nebo cd), jen složku, do které smí "
                                       "skupina zapisovat, jak je nechává instalace, a ne odkaz; jinou složku nebo "
                                       "odkaz umístěte jako uživatel %1, který program nainstaloval, nebo root mimo "
                                       "takové složky.")
                            .arg(base::ProgramsOwnerName()));
            return;
        }
        NameRefused(QStringLiteral("Řádek menu%1 nebyl spuštěn: složka \"%2\", ve které má běžet, nepatří instalaci "
                                   "(vlastník %3): %4")
                        .arg(line, judged.Program, judged.Owner, judged.Reason),
                    QStringLiteral("Zkontrolujte ji. Složku, ve které řádek menu běží (.ADRM nebo cd), i složky a "
                                   "odkazy na cestě k ní vytvořte jako uživatel %1, který program nainstaloval, nebo "
                                   "root.")
                        .arg(base::ProgramsOwnerName()));
        return;
    }
    if (judged.Verdict == TProgramVerdict::Fails) {
        TellStartFailed(QStringLiteral("Selhání spuštění programu. ") + judged.Reason + QStringLiteral(" (")
                            + judged.Program + QLatin1Char(')'),
                        title);
        return;
    }
    if (judged.Verdict == TProgramVerdict::Untellable) {
        NameRefused(QStringLiteral("Řádek menu \"%1\" nebyl spuštěn: nelze předem určit, který program spustí (%2).")
                        .arg(judged.Program, judged.Reason),
                    QStringLiteral("Upravte jej jako uživatel %1, který program nainstaloval: program uveďte jeho "
                                   "jménem nebo cestou bez proměnných a vzorů, složku (cd) vypsanou nebo v proměnné "
                                   "známé předem, bez \"-\" a \"..\" (leda s cd -P, nebo na začátku složky po "
                                   ".ADRM či jiném cd) a ne za \"&&\" nebo \"||\" po jiném příkazu; co se má "
                                   "rozhodnout až za běhu, dejte do skriptu, který menu spustí.")
                        .arg(base::ProgramsOwnerName()));
        return;
    }
    if (judged.Output) {
        NameRefused(QStringLiteral("Řádek menu \"%1\" nebyl spuštěn: zapisuje do souboru \"%2\", který může "
                                   "změnit nebo podstrčit jiný uživatel: %3")
                        .arg(judged.Line, judged.Program, judged.Reason),
                    QStringLiteral("Upravte jej jako uživatel %1, který program nainstaloval: výstup řádku menu "
                                   "směrujte jen do souboru uživatele root, %1 nebo toho, kdo menu spouští, ve složce, "
                                   "která je i se všemi složkami nad ní jen jejich a do které nesmí zapisovat skupina "
                                   "ani ostatní; do složky programu jen do souboru, který tam již je.")
                        .arg(base::ProgramsOwnerName()));
        return;
    }
    // what failed is the installation's own: its owner is not the fault, the reason says what is
    const QString notRun = QStringLiteral("Program \"%1\" z menu nebyl spuštěn: ").arg(judged.Program);
    NameRefused(notRun
                    + (judged.Placed ? judged.Reason
                                     : QStringLiteral("nepatří instalaci (vlastník %1): %2").arg(judged.Owner, judged.Reason)),
                QStringLiteral("Zkontrolujte jej. Program, který menu spouští, umístěte jako uživatel %1, který "
                               "program nainstaloval: spustitelný, uzavřený zápisu skupiny a ostatních, do složky "
                               "programu (bez dalšího pevného odkazu) nebo do složky, která je i se všemi složkami "
                               "nad ní až ke kořeni uživatele root nebo %1 a do žádné z nich nesmí zapisovat skupina "
                               "ani ostatní.")
                    .arg(base::ProgramsOwnerName()));
}

} // namespace

void TRMainMenu::RunExternalLines(TMenuNode* item)
{
    const QStringList lines = item->Obj->Lines;
    const QString title = item->Hint;
    const bool hideApp = item->Obj->HideApp;
    // every program is judged before anything starts
    TJudgedProgram notRun;
    const bool batch = PlanItemLines(lines, AdrProg).Batch;
    TExternalCommand scriptRun; // the script by the shell, with the folders it enters
    const QStringList scriptLines
        = batch ? BatchScriptLines(lines, AdrProg, notRun, *scriptRun.Folders) : QStringList();
    for (const TCommandLine& command : batch ? QList<TCommandLine>() : CommandLinesOf(lines)) {
        notRun = ExternalCommand(command.Line, AdrProg, command.Folder);
        if (notRun.Verdict != TProgramVerdict::Runs)
            break;
    }
    if (notRun.Verdict != TProgramVerdict::Runs) {
        TellProgramNotRun(notRun, title);
        return;
    }
    std::unique_ptr<TBatchScript> script;
    if (batch) {
        script = std::make_unique<TBatchScript>(scriptLines);
        if (!script->IsValid()) {
            base::ErrorBox(script->Failure(), title, false);
            return;
        }
    }
    const QString batchName = script ? script->FileName() : QString();
    if (hideApp)
        MinimizeApplication();
    QString failure;
    try {
        DoCallBExt(batchName);
        if (script) {
            RunItemScript(*script, scriptRun);
            FlushKeyMessages();
        } else {
            RunLinesOneByOne(lines, title, notRun);
        }
        if (notRun.Verdict == TProgramVerdict::Runs)
            DoCallAExt(batchName);
    } catch (const EExecuteError& error) {
        failure = error.Message();
    } catch (const std::exception&) {
        // anything else ends the run quietly, as a failed program always did
    }
    if (hideApp)
        RestoreApplication();
    if (!failure.isEmpty())
        TellStartFailed(failure, title);
    else if (notRun.Verdict != TProgramVerdict::Runs)
        TellProgramNotRun(notRun, title);
}

void TRMainMenu::RunLinesOneByOne(const QStringList& lines, const QString& title, TJudgedProgram& notRun)
{
    for (const TCommandLine& line : CommandLinesOf(lines)) {
        QString commandLine = line.Line;
        DoExecExt(commandLine);
        // judged again as the hook left the line, right before it runs
        const TExternalCommand command = ExternalCommand(commandLine, AdrProg, line.Folder);
        if (command.Verdict != TProgramVerdict::Runs) {
            notRun = command;
            return;
        }
        try {
            RunJudgedCommand(command);
        } catch (const EExecuteError& error) {
            throw EExecuteError(error.Message() + QStringLiteral(" (") + command.Program + QLatin1Char(')'));
        }
        FlushKeyMessages();
    }
}

// ---- Levels ----

namespace {

// The main window's rebuilding state for the length of a level change.
class TRebuildGuard
{
public:
    TRebuildGuard(TRMainMenu& menu, QWidget* owner) : m_menu(menu), m_form(qobject_cast<TFrmMnu*>(owner))
    {
        m_menu.BeginMenuRebuild();
        if (m_form)
            m_form->SetRebuilding(true);
    }
    ~TRebuildGuard()
    {
        if (m_form)
            m_form->SetRebuilding(false);
        m_menu.EndMenuRebuild();
    }
    TRebuildGuard(const TRebuildGuard&) = delete;
    TRebuildGuard& operator=(const TRebuildGuard&) = delete;

private:
    TRMainMenu& m_menu;
    QPointer<TFrmMnu> m_form;
};

// Makes the folder current; a folder that cannot be entered is reported and
// leaves everything as it was.
bool EnterFolder(const QString& folder)
{
    try {
        ChangeCurrentFolder(folder);
        return true;
    } catch (const base::EInOutError& error) {
        base::ErrorBox(error.Message(), QString(), false);
        return false;
    }
}

} // namespace

void TRMainMenu::RebuildLevel(const QStringList* lines)
{
    TRebuildGuard guard(*this, m_owner);
    while (LevelCurDirs.size() <= Level)
        LevelCurDirs.append(QString());
    LevelCurDirs[Level] = QDir::currentPath();
    if (lines)
        BuildMenuFrom(false, *lines);
    else
        BuildMenu(false);
}

bool TRMainMenu::OpenSubmenu(TMenuNode* item)
{
    QString file = FileMnu, menuDir = AdrMen, progDir = AdrProg;
    for (const QString& line : item->Obj->Lines) {
        const QString keyword = KeywordOf(line);
        if (keyword == KwMnu)
            file = TakeLineArgument(line);
        else if (keyword == KwAdrm)
            menuDir = TakeLineArgument(line);
        else if (keyword == KwAdrp)
            progDir = TakeLineArgument(line);
    }
    if (!DoBfLoadMenu(file, menuDir, progDir))
        return false;
    menuDir = AbsoluteMenuFolder(menuDir);
    // the file is judged and read, and the new folder entered, before
    // anything changes
    const std::optional<QStringList> lines = ReadMenuFile(menuDir + file);
    if (!lines)
        return false;
    if (!menuDir.isEmpty() && !EnterFolder(menuDir))
        return false;
    const int opener = ComponentIndex(m_root, item);
    FileMnu = file;
    AdrMen = menuDir;
    AdrProg = progDir;
    ++Level;
    while (LevelFiles.size() <= Level) {
        LevelFiles.append(QString());
        LevelOpeners.append(-1);
        LevelMenuDirs.append(QString());
        LevelProgDirs.append(QString());
        LevelTitles.append(QString());
        LevelCurDirs.append(QString());
    }
    LevelFiles[Level] = file;
    LevelMenuDirs[Level] = menuDir;
    LevelProgDirs[Level] = progDir;
    LevelOpeners[Level - 1] = opener;
    SelectedItem = nullptr;
    RebuildLevel(&*lines);
    return true;
}

void TRMainMenu::GoBack()
{
    if (m_goingBack)
        return;
    QScopedValueRollback guard(m_goingBack, true);
    if (!DoExitMenu(exmNavrat))
        return;
    SetEndItemShortcut(false);
    QCoreApplication::processEvents();
    if (Level > 0) {
        if (!EnterFolder(LevelCurDirs.value(Level - 1))) {
            SetEndItemShortcut(true);
            return;
        }
        // the menu above is read before anything changes: one that cannot be
        // read now (in use, say; its box said why) leaves this level as it was
        const std::optional<QStringList> lines = ReadMenuFile(LevelMenuDirs.value(Level - 1) + LevelFiles.value(Level - 1));
        if (!lines) {
            EnterFolder(LevelCurDirs.value(Level));
            SetEndItemShortcut(true);
            OpenMenuBar();
            return;
        }
        --Level;
        FileMnu = LevelFiles.value(Level);
        AdrMen = LevelMenuDirs.value(Level);
        AdrProg = LevelProgDirs.value(Level);
        SelectedItem = nullptr;
        RebuildLevel(&*lines);
        SelectedItem = ComponentAt(m_root, LevelOpeners.value(Level));
    }
    OpenMenuBar();
}

void TRMainMenu::ExitProgram()
{
    if (DoExitMenu(exmKonec) && m_owner)
        m_owner->close();
}

} // namespace ui

#include "ui/RaMenuRun.h"

#include "base/RaCmdLine.h"
#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaUserFile.h"
#include "base/RaTempFiles.h"
#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"
#include "ui/RaForm.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaKeys.h"
#include "ui/RaMenuKeys.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaWMenu.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QProcess>
#include <QUrl>
#include <QTemporaryFile>
#include <QTextStream>

#include <cerrno>
#include <sys/stat.h>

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

QString ShellQuote(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool IsAddress(const QString& file)
{
    return file.contains(QLatin1String("://")) || file.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
           || file.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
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

QString StartFailure(const QProcess& process)
{
    return QStringLiteral("Selhání spuštění programu. ") + process.errorString();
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

int RunProcessArgs(const QString& program, const QStringList& arguments, const QString& workingFolder, bool wait)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(platform::ResolvePath(workingFolder));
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
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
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
    auto* process = new QProcess(&TDesktopTools::Instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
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
    default: return platform::SystemErrorText(code);
    }
}

int ShellOpenFile(const QString& file, const QString& parameters, const TOpenFailed& failed)
{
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
        error = ErrNoAssociation;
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

// Opens the first of the documents that goes to its opener: a failure,
// told in its box, goes on with the next one, also when the opener ends
// with it later. True when one went to its opener.
bool OpenDocumentsInTurn(QStringList documents)
{
    while (!documents.isEmpty()) {
        const QString document = documents.takeFirst();
        const auto returned = std::make_shared<bool>(false);
        const TOpenFailed box = ErrorBoxFor(document, true);
        const int result = ShellOpenFile(document, QString(), [box, documents, returned](int error) {
            box(error);
            if (*returned)
                OpenDocumentsInTurn(documents);
        });
        *returned = true;
        if (result > 32)
            return true;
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
    const QString copy = base::HandOffCopy(file);
    if (copy.isEmpty()) {
        base::ErrorBox(QStringLiteral("Soubor \"") + file + QStringLiteral("\" se nepodařilo otevřít"),
                       platform::FileErrorReason(platform::WinErrorFromErrno(errno)), false);
        return -1;
    }
    return ShellOpenFile(copy, QString(), failed);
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
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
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

// A word the shell takes as it stands: no quotes, escapes, expansions,
// patterns, redirections, assignments or separators.
bool IsPlainShellWord(const QString& word)
{
    static const QString syntax = QStringLiteral("\"'\\$`*?[]{}()<>|;&~=#");
    for (const QChar c : word)
        if (syntax.contains(c))
            return false;
    return true;
}

// The command with its first word judged when the shell would run it as a
// file (a plain word with a folder, taken in the folder the script is in)
// and written as the path of the file judged.
QString JudgedShellCommand(const QString& command, const QString& folder, TJudgedProgram& program)
{
    program = TJudgedProgram();
    const QString word = MenuLineFirstWord(command);
    program.Program = word;
    if (!word.contains(QLatin1Char('/')) || !IsPlainShellWord(word))
        return command;
    program = JudgeMenuProgram(platform::ResolvePath(QDir(folder).absoluteFilePath(word)));
    return ShellQuote(program.Program) + command.mid(word.size());
}

} // namespace

TJudgedProgram JudgeMenuProgram(const QString& path)
{
    TJudgedProgram judged;
    judged.Program = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath(); // named in full
    QString reason;
    const int fd = judged.Program.isEmpty() ? (errno = ENOENT, -1)
                                            : platform::OpenProgramToRunByPath(judged.Program, &reason);
    if (fd < 0) {
        const int error = errno;
        judged.Reason = reason.isEmpty() ? platform::SystemErrorText(platform::WinErrorFromErrno(error)) : reason;
        if (error != ELOOP && error != EINVAL && error != EPERM) {
            judged.Verdict = TProgramVerdict::Fails;
            return judged;
        }
        // whoever placed it, it is not run; its owner only names it
        judged.Verdict = TProgramVerdict::Refused;
        judged.Owner = platform::OwnerNameOf(judged.Program, error != ELOOP);
        return judged;
    }
    // run by its own path: in a folder only trusted users rename in, the name stays the judged file
    const QByteArray own = platform::CurrentPathOf(fd);
    struct stat opened {};
    struct stat there {};
    const bool same = !own.isEmpty() && ::fstat(fd, &opened) == 0 && ::lstat(own.constData(), &there) == 0
                      && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
    ::close(fd);
    if (!same) {
        judged.Verdict = TProgramVerdict::Fails;
        judged.Reason = platform::SystemErrorText(platform::ErrFileNotFound);
        return judged;
    }
    judged.Program = QFile::decodeName(own);
    return judged;
}

QString ShellCommandLine(const QString& line, const QString& adrProg, const QString& folder,
                         TJudgedProgram& program)
{
    static const QLatin1String ifExist("IF EXIST ");
    if (!line.startsWith(ifExist, Qt::CaseInsensitive))
        return JudgedShellCommand(line, folder, program);
    const QString rest = line.mid(ifExist.size()).trimmed();
    const QString word = MenuLineFirstWord(rest);
    QString command = AfterFirstWord(rest).trimmed();
    // only a condition: what runs is the command, judged as any line
    program = TJudgedProgram();
    if (!command.isEmpty())
        command = JudgedShellCommand(command, folder, program);
    if (command.isEmpty() || program.Verdict == TProgramVerdict::Fails) {
        program = TJudgedProgram(); // a program that is missing is not run, as when the check finds no file
        command = QStringLiteral(":");
    }
    const QString file = platform::ResolvePath(CommandFolder(word, adrProg) + CommandFileName(word));
    return QStringLiteral("if [ -e ") + ShellQuote(file) + QStringLiteral(" ]; then ") + command
           + QStringLiteral("; fi");
}

QStringList BatchScriptLines(const QStringList& lines, const QString& adrProg, TJudgedProgram& notRun)
{
    notRun = TJudgedProgram();
    QStringList script;
    QString folder = QDir::currentPath(); // where the script runs
    for (const QString& line : lines) {
        const QString keyword = KeywordOf(line);
        if (keyword == KwAdrm) {
            folder = QDir::current().absoluteFilePath(platform::ResolvePath(TakeLineArgument(line)));
            script.append(QStringLiteral("cd -- ") + ShellQuote(folder) + QStringLiteral(" || exit 1"));
            continue;
        }
        if (IsInternalLine(line) || IsTableKeyword(keyword))
            continue;
        TJudgedProgram program;
        script.append(ShellCommandLine(line, adrProg, folder, program));
        if (program.Verdict != TProgramVerdict::Runs) {
            notRun = program;
            break;
        }
    }
    return script;
}

TExternalCommand ExternalCommand(const QString& line, const QString& adrProg)
{
    TExternalCommand command;
    const QString folder = CommandFolder(line, adrProg);
    QString file = CommandProgramFile(line, adrProg);
    if (file.isEmpty() && !folder.isEmpty())
        file = platform::ResolvePath(folder + CommandFileName(line));
    // a file runs only as judged; a name found nowhere is left to PATH
    if (file.isEmpty())
        command.Program = CommandFileName(line);
    else
        static_cast<TJudgedProgram&>(command) = JudgeMenuProgram(file);
    command.Arguments = QProcess::splitCommand(AfterFirstWord(line));
    return command;
}

TBatchScript::TBatchScript(const QStringList& lines)
    : m_file(std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/mvquelo-XXXXXX")
                                              + base::TempOwnerTag() + QStringLiteral(".sh")))
{
    if (!m_file->open()) {
        m_file.reset();
        return;
    }
    // made 0600 at once (QTemporaryFile, O_EXCL): nobody else ever held it
    QTextStream out(m_file.get());
    out.setEncoding(QStringConverter::Utf8);
    for (const QString& line : lines)
        out << line << '\n';
    out.flush();
    m_file->close();
}

TBatchScript::~TBatchScript() = default;

bool TBatchScript::IsValid() const
{
    return m_file != nullptr;
}

QString TBatchScript::FileName() const
{
    return m_file ? m_file->fileName() : QString();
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
        const bool opened = OpenDocumentsInTurn(documents);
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

// Tells why a program of the item (title) is not run: a refusal with what
// the administrator does, also in the error log; a program that cannot be
// judged as a start that failed.
void TellProgramNotRun(const TJudgedProgram& judged, const QString& title)
{
    if (judged.Verdict == TProgramVerdict::Fails) {
        base::ErrorBox(QStringLiteral("Selhání spuštění programu. ") + judged.Reason + QStringLiteral(" (")
                           + judged.Program + QLatin1Char(')'),
                       title, false);
        return;
    }
    NameRefused(QStringLiteral("Program \"%1\" z menu nebyl spuštěn: nepatří instalaci (vlastník %2): %3")
                    .arg(judged.Program, judged.Owner, judged.Reason),
                QStringLiteral("Zkontrolujte jej. Program, který menu spouští, umístěte jako uživatel %1, který "
                               "program nainstaloval: spustitelný, uzavřený zápisu skupiny, bez dalších pevných "
                               "odkazů, do složky programu nebo do složky uzavřené zápisu skupiny.")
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
    const QStringList scriptLines = batch ? BatchScriptLines(lines, AdrProg, notRun) : QStringList();
    for (const TCommandLine& command : batch ? QList<TCommandLine>() : CommandLinesOf(lines)) {
        notRun = ExternalCommand(command.Line, AdrProg);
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
            base::ErrorBox(QStringLiteral("Selhání spuštění programu. "), QDir::tempPath(), false);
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
            RunProcessArgs(QStringLiteral("/bin/sh"), {batchName}, QString(), true);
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
        base::ErrorBox(failure, title, false);
    else if (notRun.Verdict != TProgramVerdict::Runs)
        TellProgramNotRun(notRun, title);
}

void TRMainMenu::RunLinesOneByOne(const QStringList& lines, const QString& title, TJudgedProgram& notRun)
{
    for (const TCommandLine& line : CommandLinesOf(lines)) {
        QString commandLine = line.Line;
        DoExecExt(commandLine);
        // judged again as the hook left the line, right before it runs
        const TExternalCommand command = ExternalCommand(commandLine, AdrProg);
        if (command.Verdict != TProgramVerdict::Runs) {
            notRun = command;
            return;
        }
        try {
            RunProcessArgs(command.Program, command.Arguments, line.Folder, true);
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
        --Level;
        FileMnu = LevelFiles.value(Level);
        AdrMen = LevelMenuDirs.value(Level);
        AdrProg = LevelProgDirs.value(Level);
        SelectedItem = nullptr;
        RebuildLevel();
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

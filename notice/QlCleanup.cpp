/*
 * Runs two cleanup operations over one folder: erasing files last changed before a cut-off day,
 * and erasing files the operator picks in a file chooser or by masks. Both start in BeginRun,
 * which checks the password, cuts the texts into nine slots, reads the leading switches and, with
 * "+N", holds config.txt exclusively until the run's Run returns. The first text after the
 * switches must be an absolute folder that MayCleanIn accepts. Each later text is read into one
 * TCleanupMasks, and the matching entries are listed sorted and erased through TEraseTally, whose
 * counts feed the closing report. The yes/no questions, the chooser, today's date and, when set,
 * the erasure go through CleanupDialogs().
 */
#include "notice/QlCleanup.h"

#include "base/RaCommon.h"
#include "base/RaInstallFolders.h"
#include "base/RaKeyRefresh.h"
#include "base/RaRecFile.h"
#include "base/RaSettings.h"
#include "base/RaShared.h"
#include "base/RaSysUtil.h"
#include "base/RaUserFile.h"

#include "platform/RFile.h"
#include "platform/RFolderAccess.h"
#include "platform/RPath.h"

#include "ui/RaFileChooser.h"
#include "ui/RaPrompt.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace notice {

namespace {

// The characters that a '*' at the front of an extension mask expands to in FilesToDelete, one
// mask per character in this order, 43 in all.
const QString ChosenExtensionChars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%&_");
const QString NotFinished = QStringLiteral("vymazání nebylo dokončeno!");
const QString AllOk = QStringLiteral("vše proběhlo OK!");
constexpr int MaxTexts = 9;
// The record length config.txt is opened with for the exclusive hold.
constexpr quint16 ConfigRecordLength = 383;

// A trimmed integer, 0 when the text is no number: " 12 " gives 12, while "1a" and "" give 0.
// Callers read 0 as an absent or "today's" part.
int ToWhole(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TYmd Today()
{
    // A replaced today function wins, so tests can fix the date; otherwise the system date is
    // used.
    const QDate d = CleanupDialogs().today ? CleanupDialogs().today() : QDate::currentDate();
    return {d.year(), d.month(), d.day()};
}

// Lets names be appended straight onto the folder; an empty text stays empty, and a trailing '\\'
// also counts as a separator.
QString WithSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The switches at the front of the list and the flags of one run.
struct TRunFlags {
    bool oneAtATime = false;
    bool repeat = false; // unattended in the deletion of old work files
    bool lockConfig = false;
};

// Reads the switches; the index of the first text that is none.
int ReadSwitches(const QStringList& args, int count, TRunFlags& flags)
{
    int i = 0;
    for (; i < count; ++i) {
        // Only the first two characters count, upper-cased, so "+s" and "-Nxyz" are switches. The
        // first text that is no switch ends the switches, even if switches follow it.
        const QString sw = args.at(i).trimmed().left(2).toUpper();
        if (sw == QLatin1String("-V") || sw == QLatin1String("+V"))
            flags.oneAtATime = sw.at(0) == QLatin1Char('+');
        else if (sw == QLatin1String("-S") || sw == QLatin1String("+S"))
            flags.repeat = sw.at(0) == QLatin1Char('+');
        else if (sw == QLatin1String("-N") || sw == QLatin1String("+N"))
            flags.lockConfig = sw.at(0) == QLatin1Char('+');
        else
            break;
    }
    // Repeating always works file by file, whatever "-V" said.
    if (flags.repeat)
        flags.oneAtATime = true;
    return i;
}

// The texts in nine args, each without surrounding blanks.
QStringList Args(const QStringList& texts, int count)
{
    QStringList args;
    for (int i = 0; i < MaxTexts; ++i)
        args << (i < count && i < texts.size() ? texts.at(i).left(255).trimmed() : QString());
    return args;
}

// "config.txt" held exclusively for the run; released on every way out.
class TConfigLock
{
public:
    bool Lock()
    {
        m_file.Assign(QStringLiteral("config.txt"));
        bool opened = false;
        // An exception from the open counts as a failed open, so the run shows the busy-files box
        // instead of unwinding.
        try {
            opened = base::OpenExclusive(m_file, ConfigRecordLength);
        } catch (...) {
            opened = false;
        }
        if (!opened) {
            base::ErrorBox(QStringLiteral("Soubory jsou používány "), QStringLiteral("spusťte zpracování znovu"), false);
            return false;
        }
        return true;
    }
    // The hold lasts as long as the object, which each Run keeps on its stack, so every return
    // from Run releases it.
    ~TConfigLock()
    {
        if (m_file.IsOpen())
            m_file.Close();
    }

private:
    base::TDataFile m_file;
};

struct TRunStart {
    QStringList args; // nine slots
    int count = 0;
    int first = 0; // the first text that is no switch
};
enum class TBegin { Go, Refused, Locked };

// The password of the operation's entry, the texts and switches and, with
// "+N", the configuration held. A refused password deletes nothing and
// never ends the program.
TBegin BeginRun(const QString& programId, const QStringList& texts, int count, TRunFlags& flags, TConfigLock& lock,
                TRunStart& start)
{
    // ProgramId is set before the check; a refused password returns before any text is read.
    base::ProgramId = programId;
    if (!base::CheckPassword(programId, QString(), 0, false, false))
        return TBegin::Refused;
    start.args = Args(texts, count);
    // At most nine texts count, matching the slots of Args.
    start.count = qMin(count, MaxTexts);
    start.first = ReadSwitches(start.args, start.count, flags);
    // Without "+N" no lock is tried, and a busy config file does not stop the run.
    if (flags.lockConfig && !lock.Lock())
        return TBegin::Locked;
    return TBegin::Go;
}

// Erases files and remembers what could not be erased, and of that how
// much was kept as the installation's own files.
struct TEraseTally {
    int erased = 0;
    int failed = 0;
    int kept = 0; // of those failed: files that belong with the programs
    QStringList keptOwners;
    QString firstFailed;

    bool Erase(const QString& path, const QString& name)
    {
        const auto& erase = CleanupDialogs().eraseFile;
        // -1 means no owner was reported. Only the base remover is handed the owner slot; an
        // injected eraser gets the path alone.
        uid_t owner = uid_t(-1);
        const int result = erase ? erase(path) : base::RemoveCleanedFile(path, &owner);
        return Count(result, name, owner);
    }
    // The entry of the folder judged once (its path, folder), by its name as
    // the system gives it.
    bool EraseIn(const base::TCleanedFolder& cleaned, const QString& folder, const QByteArray& entry)
    {
        // The decoded name serves only the report; the removal uses the raw bytes, so names that
        // are no valid text are still reached.
        const QString name = QFile::decodeName(entry);
        const auto& erase = CleanupDialogs().eraseFile;
        uid_t owner = uid_t(-1);
        const int result = erase ? erase(platform::ResolvePath(folder + name)) : cleaned.Remove(entry, &owner);
        return Count(result, name, owner);
    }
    // owner: the owner of a file kept as the installation's own, else -1.
    bool Count(int e, const QString& name, uid_t owner = uid_t(-1))
    {
        if (e == 0) {
            ++erased;
            return true;
        }
        // Post-increment: only the first failure's name is kept as the example.
        if (failed++ == 0)
            firstFailed = name;
        if (owner != uid_t(-1)) {
            ++kept;
            // Each owner is listed once, so three kept files of one user give kept 3 and one name.
            const QString user = platform::UserName(owner);
            if (!keptOwners.contains(user))
                keptOwners << user;
        }
        return false;
    }
    QString FailureLine() const
    {
        if (failed == 0)
            return QString();
        // With 3 failures, the first being "a.lst", and none kept, the line reads: Nelze vymazat
        // souborů: 3 (např. "a.lst").
        QString line = QStringLiteral("Nelze vymazat souborů: ") + QString::number(failed) + QStringLiteral(" (např. \"")
                       + firstFailed + QStringLiteral("\")");
        if (kept > 0)
            line += QStringLiteral(", z toho %1 souborů instalace (vlastník %2), které se nikdy nemažou")
                        .arg(QString::number(kept), keptOwners.join(QStringLiteral(", ")));
        return line;
    }
};

// The names of the folder's entries as the system gives them, sorted by
// their text regardless of case (ties by their bytes), as a listing shows them.
QList<QByteArray> SortedEntries(const base::TCleanedFolder& cleaned)
{
    QList<QByteArray> names;
    cleaned.List(names);
    std::vector<std::pair<QString, QByteArray>> shown;
    shown.reserve(size_t(names.size()));
    for (const QByteArray& name : names)
        shown.emplace_back(QFile::decodeName(name), name);
    // Names are ordered by their decoded text regardless of case. Names equal in that order, such
    // as "A.txt" and "a.txt", fall back to their bytes, so the order is fixed and "A.txt" comes
    // first.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (const auto& entry : shown)
        names << entry.second;
    return names;
}

// Whether the entry is a folder, or a link that leads to one.
bool IsFolderEntry(const base::TCleanedFolder& cleaned, const QByteArray& entry, struct stat& st)
{
    // The look with its true flag is tried first, and the plain one only when it fails. st keeps
    // the result of the look that succeeded, and DeleteOlderFiles reads the modification time from
    // it.
    return (cleaned.Look(entry, st, true) || cleaned.Look(entry, st)) && S_ISDIR(st.st_mode);
}

// A cleaning never works in a program folder nor in a folder that holds
// one; false with the message when the folder is such.
bool MayCleanIn(const QString& folder)
{
    if (!base::IsOrHoldsProgramFolder(folder))
        return true;
    base::ErrorBox(ProgramFolderRefusal(folder), QString(), false);
    return false;
}

int Choice(const QString& question, QChar& answer)
{
    // Cleared first, so the shared flag holds only this question's outcome; any result but 1
    // counts as cancelled.
    base::PromptCancelled = false;
    const int result = CleanupDialogs().choice(question, QStringLiteral("AN"), answer);
    if (result != 1)
        base::PromptCancelled = true;
    return result;
}

// ---- old work files --------------------------------------------------------

class TOldWorkRun
{
public:
    void Run(const QStringList& texts, int count);

private:
    bool AskDeletionDate();
    void DeleteOlderFiles(const QString& folder, const TCleanupMasks& masks);
    void Report();

    TRunFlags m_flags;
    bool m_started = false;
    TYmd m_cutOff;
    TEraseTally m_tally;
};

void TOldWorkRun::Run(const QStringList& texts, int count)
{
    TConfigLock lock;
    TRunStart start;
    // A refused password or a busy config file ends the run quietly, with no report.
    if (BeginRun(QStringLiteral("DelArchi"), texts, count, m_flags, lock, start) != TBegin::Go)
        return;
    const QStringList& args = start.args;
    const int n = start.count;
    const int first = start.first;
    // A folder and at least one more text are needed. Otherwise nothing starts, and the report
    // says the deletion was not finished, or, under "+S", that no files were found.
    if (n - first >= 2 && platform::IsAbsolutePath(args.at(first))) {
        const QString folder = WithSeparator(args.at(first));
        if (!MayCleanIn(folder))
            return;
        m_started = true;
        const TYmd today = Today();
        int next = first + 1;
        // The text after the folder is either a date spec (it holds ':') or already the first
        // mask, which is why next advances only for a spec.
        const QString spec = args.at(next);
        if (spec.contains(QLatin1Char(':'))) {
            // A relative date makes the run unattended even without "+S": with today 2024-03-10,
            // "0:-1:0" cuts off at 2024-02-10.
            m_flags.repeat = true;
            m_cutOff = ParseRelativeDate(spec, today);
            ++next;
        } else if (m_flags.repeat) {
            // Under "+S" with no date, the cut-off lies after every real day, so every matching
            // file goes.
            m_cutOff = {9999, 99, 99};
        } else if (!AskDeletionDate()) {
            // When asking failed or was cancelled, no mask is processed and the report says the
            // deletion was not finished.
            m_started = false;
        }
        TCleanupMasks masks;
        // One pass over the folder for each mask text, in the given order.
        for (int i = next; m_started && i < n; ++i) {
            masks.Read(args.at(i));
            DeleteOlderFiles(folder, masks);
        }
    }
    Report();
}

bool TOldWorkRun::AskDeletionDate()
{
    // A second password, asked only for the interactive date entry; unattended runs never reach
    // it.
    if (!base::CheckPassword(QStringLiteral("DELARCHI"), QString(), 0, false, false))
        return false;
    // The field starts at today's date and keeps what the operator typed across the re-asks below.
    QString field = base::TodayCompact();
    for (;;) {
        if (base::AskDateField(QStringLiteral("Zadejte datum, do kterého se ruší : "), field, 6) != 1)
            return false;
        QChar answer = QLatin1Char('A');
        if (Choice(QStringLiteral("Je datum zadáno správně?"), answer) != 1)
            return false;
        // A "no" asks whether to go on: going on asks for the date again, and anything else
        // abandons.
        if (answer == QLatin1Char('N')) {
            QChar goOn = QLatin1Char('A');
            if (Choice(QStringLiteral("Přejete si pokračovat?"), goOn) != 1 || goOn != QLatin1Char('A'))
                return false;
            continue;
        }
        const int day = ToWhole(field.mid(0, 2));
        const int month = ToWhole(field.mid(2, 2));
        const QString yy = field.mid(4, 2);
        // Two-digit years above 35 are read as 19yy and the rest as 20yy: "150324" gives
        // 15.03.2024, "010199" gives 01.01.1999.
        const int year = ToWhole((ToWhole(yy) > 35 ? QStringLiteral("19") : QStringLiteral("20")) + yy);
        // A zero or unreadable part asks again without a message.
        if (day == 0 || month == 0 || year == 0)
            continue;
        int panel = 0;
        base::ShowInfoPanel(panel, QStringLiteral("Budou zrušeny všechny soubory starší než"),
                            base::ZeroPad2(day) + QLatin1Char('.') + base::ZeroPad2(month) + QLatin1Char('.')
                                + QString::number(year));
        QChar agree = QLatin1Char('A');
        const int result = Choice(QStringLiteral("Souhlasíte se zadáním?"), agree);
        // The panel is closed before the result is checked, so a cancel leaves no panel open.
        base::CloseInfoPanel(panel);
        if (result != 1)
            return false;
        if (agree == QLatin1Char('N'))
            continue;
        m_cutOff = {year, month, day};
        return true;
    }
}

void TOldWorkRun::DeleteOlderFiles(const QString& folder, const TCleanupMasks& masks)
{
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá vymazání "), QString());
    // the folder judged once, its names as the system gives them
    const base::TCleanedFolder cleaned(folder);
    for (const QByteArray& entry : SortedEntries(cleaned)) {
        struct stat st {};
        // Non-matching names are skipped before the look, so st is filled only for matching
        // entries; folders are never erased.
        if (!platform::WildcardMatch(QFile::decodeName(entry), masks.Mask()) || IsFolderEntry(cleaned, entry, st))
            continue;
        // The day of the last change, in local time. A file changed on the cut-off day itself
        // stays, because DayBefore is strict.
        const QDate date = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).date();
        if (DayBefore({date.year(), date.month(), date.day()}, m_cutOff))
            m_tally.EraseIn(cleaned, folder, entry);
    }
    base::CloseInfoPanel(panel);
}

void TOldWorkRun::Report()
{
    // Complete only when a deletion was started and nothing failed; a run that matched no file
    // still counts as complete.
    const bool complete = m_started && m_tally.failed == 0;
    // Unattended runs report one of three outcomes in a box, without the triple beep.
    if (m_flags.repeat) {
        if (m_tally.failed > 0)
            base::ErrorBox(QStringLiteral("Výsledek vymazání souborů: ") + NotFinished, m_tally.FailureLine(), false);
        else if (m_tally.erased > 0)
            base::InfoBox(QStringLiteral("Výsledek vymazání souborů: ") + AllOk, QString());
        else
            base::ErrorBox(QStringLiteral("Nebyly nalezeny pracovní soubory k vymazání"), QString(), false);
        return;
    }
    base::BeepInfoThrice();
    base::InfoBox(QStringLiteral("Výsledek vymazání pracovních souborů: ") + (complete ? AllOk : NotFinished),
                  m_tally.FailureLine());
}

// ---- chosen files ------------------------------------------------------------

class TChosenRun
{
public:
    void Run(const QStringList& texts, int count);

private:
    // false when the operation ends (a cancel)
    bool Pass(const QString& folder, const TCleanupMasks& masks);
    bool ChooseInFolder(const QString& folder, const TCleanupMasks& masks);
    void DeleteChosenInFolder(const QString& folder, const TCleanupMasks& masks);
    // The files a deletion of every match takes: ordinary files only, by
    // their names as the system gives them.
    QList<QByteArray> FilesToDelete(const base::TCleanedFolder& cleaned, const TCleanupMasks& masks) const;

    TRunFlags m_flags;
    bool m_chosen = false;
    QString m_chosenName;
    TEraseTally m_tally;
    int m_erasedBefore = 0;
};

void TChosenRun::Run(const QStringList& texts, int count)
{
    base::PromptCancelled = false;
    TConfigLock lock;
    TRunStart start;
    const TBegin begin = BeginRun(QStringLiteral("QlDelse"), texts, count, m_flags, lock, start);
    // Only a refused password leaves the cancel flag set for the caller; a busy config file does
    // not.
    base::PromptCancelled = begin == TBegin::Refused;
    if (begin != TBegin::Go)
        return;
    const QStringList& args = start.args;
    const int n = start.count;
    const int first = start.first;
    // The folder must be the first text after the switches and must be absolute; anything else
    // shows the message that there is no diskette drive and asks for a folder.
    if (first >= n || !platform::IsAbsolutePath(args.at(first))) {
        // no diskette drives on this system
        base::ErrorBox(QStringLiteral("Tento počítač nemá disketovou mechaniku."),
                       QStringLiteral("Zadejte složku se soubory k vymazání."), false);
        return;
    }
    const QString folder = WithSeparator(args.at(first));
    if (!MayCleanIn(folder))
        return;
    TCleanupMasks masks;
    // With the folder alone, the mask is "*" with the default extension, that is "*.zip".
    if (n - first == 1) {
        masks.name = QStringLiteral("*");
        if (!Pass(folder, masks))
            return;
    }
    for (int i = first + 1; i < n; ++i) {
        masks.Read(args.at(i));
        // A cancel in any pass ends the whole operation, with no closing report.
        if (!Pass(folder, masks))
            return;
    }
    // Unattended runs already showed each outcome in Pass.
    if (m_flags.repeat)
        return;
    base::BeepInfoThrice();
    // Reports "not finished" when the last pass chose nothing or any erasure failed; m_chosen
    // holds only the choice of the last round.
    base::InfoBox(QStringLiteral("Výsledek vymazání souborů: ") + (m_chosen && m_tally.failed == 0 ? AllOk : NotFinished),
                  m_tally.FailureLine());
}

bool TChosenRun::Pass(const QString& folder, const TCleanupMasks& masks)
{
    for (;;) {
        m_chosen = false;
        // The count before this round tells whether this round erased anything, for the panel
        // below.
        m_erasedBefore = m_tally.erased;
        if (!ChooseInFolder(folder, masks))
            return false;
        if (m_chosen)
            DeleteChosenInFolder(folder, masks);
        // Without repetition, each mask gets one round.
        if (!m_flags.repeat)
            return true;
        int panel = 0;
        if (m_tally.erased > m_erasedBefore)
            base::ShowInfoPanel(panel, QStringLiteral("Byl vymazán soubor "), m_chosenName);
        else
            base::ShowInfoPanel(panel, QStringLiteral("Nebyl vymazán žádný soubor "), QString());
        QChar answer = QLatin1Char('A');
        // A cancel here is taken as "no": it ends this mask's rounds, not the operation, which is
        // why the flag is cleared below.
        if (Choice(QStringLiteral("Přejete si pokračovat v mazání?"), answer) != 1)
            answer = QLatin1Char('N');
        base::CloseInfoPanel(panel);
        base::PromptCancelled = false;
        if (answer == QLatin1Char('N'))
            return true;
    }
}

bool TChosenRun::ChooseInFolder(const QString& folder, const TCleanupMasks& masks)
{
    const QString pattern = folder + masks.Mask();
    const QString title = m_flags.oneAtATime ? QStringLiteral("Vyberte soubor k vymazání") : QString();
    int panel = 0;
    base::ShowInfoPanel(panel, QStringLiteral("Zobrazení nalezených souborů "), title);
    bool goOn = true;
    for (;;) {
        // The chooser is shown again after each refusal, for as long as the operator says to go
        // on.
        m_chosenName = CleanupDialogs().chooseFile(pattern, QStringLiteral("Nalezené soubory"));
        bool chosen = !m_chosenName.isEmpty();
        if (chosen) {
            QChar answer = QLatin1Char('A');
            int result = 0;
            if (m_flags.oneAtATime) {
                int named = 0;
                base::ShowInfoPanel(named, QStringLiteral("Byl vybrán soubor "), m_chosenName);
                result = Choice(QStringLiteral("Souhlasíte s jeho vymazáním "), answer);
                base::CloseInfoPanel(named);
            } else {
                // the chosen file only opened the question: every match goes
                int all = 0;
                // This count lists the folder now, and the deletion lists it again, so a folder
                // that changes in between can lose a number of files other than the one shown.
                base::ShowInfoPanel(all,
                                    QStringLiteral("Budou vymazány všechny soubory ") + masks.Mask()
                                        + QStringLiteral(" ze složky (celkem ")
                                        + QString::number(FilesToDelete(base::TCleanedFolder(folder), masks).size())
                                        + QLatin1Char(')'),
                                    folder);
                result = Choice(QStringLiteral("Souhlasíte s vymazáním souborů"), answer);
                base::CloseInfoPanel(all);
            }
            // A cancelled confirmation ends the operation; an 'N' drops the choice and falls
            // through to the question whether to go on.
            if (result != 1) {
                goOn = false;
                break;
            }
            if (answer != QLatin1Char('N')) {
                m_chosen = true;
                break;
            }
            chosen = false;
        }
        QChar again = QLatin1Char('A');
        if (Choice(QStringLiteral("Přejete si pokračovat?"), again) != 1) {
            goOn = false;
            break;
        }
        // Any answer but 'A' leaves with goOn true and m_chosen false, so this round deletes
        // nothing but the operation continues.
        if (again != QLatin1Char('A'))
            break;
    }
    base::CloseInfoPanel(panel);
    return goOn;
}

QList<QByteArray> TChosenRun::FilesToDelete(const base::TCleanedFolder& cleaned, const TCleanupMasks& masks) const
{
    // the masks in the order their files are taken: "***" stands for an
    // extension that begins with a character of the set
    QStringList wanted;
    // An extension that begins with '*' becomes 43 masks: name "*" with extension "***" gives
    // "*.A**", "*.B**" … "*._**", taken in that order.
    if (masks.extension.startsWith(QLatin1Char('*'))) {
        for (const QChar c : ChosenExtensionChars)
            wanted << masks.name + QLatin1Char('.') + c + masks.extension.mid(1);
    } else {
        wanted << masks.Mask();
    }
    // the folder is listed once: each name goes with the first mask it
    // matches (by its text, a byte that is none shown as such), and the
    // files of each mask follow those of the masks before it, each in the
    // order of the listing
    std::vector<QList<QByteArray>> taken(size_t(wanted.size()));
    for (const QByteArray& entry : SortedEntries(cleaned)) {
        if (entry.startsWith('.')) // hidden files stay
            continue;
        const QString name = QFile::decodeName(entry);
        // The first matching mask wins, so a name is taken at most once even when several masks
        // match it.
        const auto mask = std::find_if(wanted.cbegin(), wanted.cend(),
                                       [&](const QString& m) { return platform::WildcardMatch(name, m); });
        struct stat st {};
        if (mask != wanted.cend() && !IsFolderEntry(cleaned, entry, st))
            taken[size_t(mask - wanted.cbegin())] << entry;
    }
    QList<QByteArray> files;
    // The files are grouped by mask, in the order of the masks.
    for (const QList<QByteArray>& entries : taken)
        files << entries;
    return files;
}

void TChosenRun::DeleteChosenInFolder(const QString& folder, const TCleanupMasks& masks)
{
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá vymazání "), QString());
    if (m_flags.oneAtATime) {
        const QString path = platform::ResolvePath(folder + m_chosenName);
        const QFileInfo chosen(path);
        // A plain file is erased by its resolved path; a folder is neither erased nor counted.
        if (chosen.isFile()) {
            m_tally.Erase(path, m_chosenName);
        } else if (!chosen.isDir()) {
            // a name that is no text is found by how it shows; one that is
            // gone, or that shows as others do, is told as not erased
            const base::TCleanedFolder cleaned(folder);
            QList<QByteArray> names;
            cleaned.List(names);
            names.removeIf([&](const QByteArray& name) { return QFile::decodeName(name) != m_chosenName; });
            struct stat st {};
            // Zero entries, or several, showing the chosen name count as one failure, so nothing
            // is erased by a guess.
            if (names.size() != 1)
                m_tally.Count(platform::ErrFileNotFound, m_chosenName);
            else if (!IsFolderEntry(cleaned, names.first(), st))
                m_tally.EraseIn(cleaned, folder, names.first());
        }
    } else {
        // the folder as it is now: every file of the masks goes, as the
        // question said, the folder judged once for them all
        const base::TCleanedFolder cleaned(folder);
        for (const QByteArray& entry : FilesToDelete(cleaned, masks))
            m_tally.EraseIn(cleaned, folder, entry);
    }
    base::CloseInfoPanel(panel);
}

} // namespace

QString ProgramFolderRefusal(const QString& folder)
{
    return QStringLiteral("Složka \"") + folder
           + QStringLiteral("\" je složkou programu nebo ji obsahuje: soubory v ní se nemažou, programy a soubory "
                            "instalace zůstávají.");
}

TYmd ParseRelativeDate(const QString& text, const TYmd& today)
{
    // Missing parts read as 0, which means today's part.
    const QStringList parts = text.split(QLatin1Char(':'));
    const int y = ToWhole(parts.value(0));
    const int m = ToWhole(parts.value(1));
    // the day part runs to the end of the text
    const int d = ToWhole(parts.size() > 2 ? parts.mid(2).join(QLatin1Char(':')) : QString());
    TYmd r;
    // With today 2024-03-10, "0:-1:-15" gives year 2024, month 2 and day -5. That borrows a month:
    // month 1 and day -5 + 30 = 25, so the result is 2024-01-25.
    r.year = y == 0 ? today.year : (y < 0 ? today.year + y : y);
    // Positive parts are kept unchecked, so "0:13:40" yields month 13 and day 40.
    if (m > 0) {
        r.month = m;
    } else if (m == 0) {
        r.month = today.month;
    } else {
        // Months count back by at most 12, so at most one year is borrowed: -20 from March acts as
        // -12 and gives March of the year before.
        r.month = today.month + qMax(m, -12);
        if (r.month <= 0) {
            --r.year;
            r.month += 12;
        }
    }
    if (d > 0)
        r.day = d;
    else if (d == 0)
        r.day = today.day;
    else
        r.day = today.day + qMax(d, -31);
    if (r.day <= 0) {
        if (--r.month < 1) {
            r.month = 12;
            --r.year;
        }
        // The month stepped back to lends its days, 27 for February and 30 for any other. A day
        // that is still not positive becomes 1.
        r.day += r.month == 2 ? 27 : 30;
        if (r.day <= 0)
            r.day = 1;
    }
    return r;
}

bool DayBefore(const TYmd& day, const TYmd& cutOff)
{
    // Compared by year, then month, then day, so 9999/99/99 lies after every real day; an equal
    // day is not before.
    if (day.year != cutOff.year)
        return day.year < cutOff.year;
    if (day.month != cutOff.month)
        return day.month < cutOff.month;
    return day.day < cutOff.day;
}

void TCleanupMasks::Read(const QString& text)
{
    // The first three characters, padded with '*': "d" gives "d**" and "" gives "***".
    const auto filled = [](const QString& e) { return e.left(3).leftJustified(3, QLatin1Char('*')); };
    // Without a dot, the whole text is an extension and the name becomes "*"; the twelve-character
    // cut does not apply here.
    if (!text.contains(QLatin1Char('.'))) {
        name = QStringLiteral("*");
        extension = filled(text);
        return;
    }
    const QString cut = text.left(12);
    const qsizetype dot = cut.indexOf(QLatin1Char('.'));
    // The dot lay past the twelfth character, so only the name changes and the extension of the
    // previous mask (at first "zip") stays.
    if (dot < 0) {
        name = cut;
        return;
    }
    name = cut.left(dot);
    extension = filled(cut.mid(dot + 1));
}

// eraseFile stays empty, so erasures go through the base file layer.
TCleanupDialogs DefaultCleanupDialogs()
{
    TCleanupDialogs d;
    d.choice = [](const QString& question, const QString& letters, QChar& answer) {
        return ui::PromptChoiceEx(question, letters, answer);
    };
    d.chooseFile = [](const QString& pattern, const QString& title) {
        int count = 0;
        QStringList result;
        ui::ShowFileChooser(0, 0, pattern, nullptr, count, false, result, title);
        // The first chosen name, or empty when nothing was chosen.
        return result.value(0);
    };
    d.today = [] { return QDate::currentDate(); };
    return d;
}

TCleanupDialogs& CleanupDialogs()
{
    // Built on first use; changes made by a test persist for later runs in the same process.
    static TCleanupDialogs dialogs = DefaultCleanupDialogs();
    return dialogs;
}

void DeleteOldWorkFiles(const QStringList& texts, int, int count, QChar)
{
    // Keys refresh automatically during the run, and the old value returns when the call ends by
    // any path. highIndex and kind are unused, and each call starts a fresh run with zero counts.
    const QScopedValueRollback refresh(base::AutoRefreshKeys, true);
    TOldWorkRun().Run(texts, count);
}

void DeleteChosenFiles(const QStringList& texts, int, int count, QChar)
{
    const QScopedValueRollback refresh(base::AutoRefreshKeys, true);
    TChosenRun().Run(texts, count);
}

} // namespace notice

/*
 * Asks for the name of an export file, remembers settings per tag, format and station in an ini
 * file, and after an export offers to open the file or its folder or to mail the file.
 * AskExportFileName builds a proposal from the export folder or the remembered folder. It then
 * runs the save dialog in a loop until it gets a name that MayCreate or MayReplace accepts, or
 * until the dialog is left. TExportSettings opens the ini file anew for each read and write, so a
 * file that fails gives defaults on reads and is skipped on writes. OfferExportedFile reads two
 * remembered check boxes, shows them, stores what was ticked and acts on it. The format helpers
 * map a file's extension to an enum, a word or a filter label, and InstallExportHooks puts three
 * of these functions into the report engine's hook table.
 */
#include "browse/RaExport.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaIniFile.h"
#include "base/RaReplaceFile.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaWinVer.h"
#include "browse/HSendMail.h"
#include "platform/RFile.h"
#include "platform/RPath.h"
#include "platform/RUiService.h"
#include "ui/RaExportHooks.h"
#include "ui/RaMenuRun.h"
#include "ui/RaPrompt.h"

#include <QFileInfo>

#include <QVector>

#include <memory>
#include <utility>

namespace browse {

namespace {

const QString DefaultTitle = QStringLiteral("Tisková sestava");
const QString KeyFolder = QStringLiteral("FExpPath");
const QString StemFile = QStringLiteral("FOpenFile");
const QString StemFolder = QStringLiteral("FOpenDirectory");

// An empty folder stays empty instead of becoming "/", so callers can still tell that no folder
// was given.
QString WithSlash(QString folder)
{
    folder = platform::NormalizeSeparators(folder);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The folder part of a path with its closing "/", and the name part.
QString FolderPart(const QString& path)
{
    // lastIndexOf gives -1 when there is no "/", so left(0) gives an empty folder: "out/a.xls"
    // gives "out/" and "a.xls" gives "".
    const QString normal = platform::NormalizeSeparators(path);
    return normal.left(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

QString NamePart(const QString& path)
{
    // With no "/", mid(0) keeps the whole path. A path ending in "/" gives an empty name, which
    // AskExportFileName uses to tell a folder from a file.
    const QString normal = platform::NormalizeSeparators(path);
    return normal.mid(normal.lastIndexOf(QLatin1Char('/')) + 1);
}

bool HasExtension(const QString& path)
{
    // Only the name part is looked at, so a dot in a folder name does not count: "v1.2/report" has
    // no extension, but ".cfg" does.
    return NamePart(path).contains(QLatin1Char('.'));
}

QString WithoutExtension(const QString& name)
{
    // Cuts at the last dot only: "a.b.xls" gives "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QByteArray StationBytes(const QString& text)
{
    // Falls back to UTF-8 when a character has no code page 1250 form, so the hash always gets
    // bytes.
    bool ok = false;
    const QByteArray bytes = base::ToCp1250(text, &ok);
    return ok ? bytes : text.toUtf8();
}

// The remembered settings of one tag and format. Reads give the defaults
// when the file cannot be read; writes that fail are left, since the export
// they belong to is done or goes on.
class TExportSettings
{
public:
    // Only computes the section and the path; the file is first opened by a read or a write.
    TExportSettings(const QString& tag, const QString& ext) { LocateExportSettings(tag, ext, m_section, m_path); }

    // Both parts must be non-empty; otherwise every read gives its default and every write does
    // nothing.
    bool Known() const { return !m_section.isEmpty() && !m_path.isEmpty(); }

    QString ReadString(const QString& key, const QString& defaultValue) const
    {
        if (!Known())
            return defaultValue;
        try {
            return base::TRIniFile(m_path).ReadString(m_section, key, defaultValue);
        } catch (const base::EIniFileException&) {
            return defaultValue;
        }
    }

    // Older files hold the key without its digit: it moves to the key read.
    bool ReadBool(const QString& stem, int digit) const
    {
        if (!Known())
            return false;
        // For example, stem "FOpenFile" with digit 0 reads the key "FOpenFile0".
        const QString key = stem + QString::number(digit);
        try {
            base::TRIniFile ini(m_path);
            // The digitless key is renamed to whichever digit is read first, and OfferExportedFile
            // reads digit 0 first. So an old value lands on choice 0, and the read of digit 1 no
            // longer finds the stem.
            if (ini.ValueExists(m_section, stem))
                ini.RenameKey(m_section, stem, key);
            return ini.ReadBool(m_section, key, false);
        } catch (const base::EIniFileException&) {
            return false;
        }
    }

    void WriteBool(const QString& key, bool value)
    {
        Write([&](base::TRIniFile& ini) { ini.WriteBool(m_section, key, value); });
    }

    // A folder the file cannot hold (a line break, a character outside code
    // page 1250) is not stored, and the operator is told so.
    void WriteFolder(const QString& folder)
    {
        // The conversion is run only for its ok flag; the converted bytes are dropped.
        bool ok = false;
        base::ToCp1250(folder, &ok);
        if (!ok || folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r'))) {
            base::ErrorBox2(QStringLiteral("Složku \"") + folder + QStringLiteral("\" si nelze zapamatovat"),
                            QStringLiteral("Její název obsahuje znaky, které soubor nastavení neuloží."));
            return;
        }
        Write([&](base::TRIniFile& ini) { ini.WriteString(m_section, KeyFolder, folder); });
    }

private:
    // Every write makes the ini file's folder first, so the first write on a new station can
    // create the file; an ini error is swallowed.
    template <class TChange> void Write(TChange change)
    {
        if (!Known())
            return;
        try {
            platform::MakeFolder(FolderPart(m_path));
            base::TRIniFile ini(m_path);
            change(ini);
        } catch (const base::EIniFileException&) {
        }
    }

    QString m_section;
    QString m_path;
};

// True when the existing file named by the dialog may be replaced: the
// overwrite question (only for a name whose extension was appended) and the
// check that nobody holds the file.
bool MayReplace(const QString& name, bool appended, const QString& extUpper)
{
    // The full name, used by the messages after the overwrite question.
    const QString fullStem = QStringLiteral("Soubor \"") + name + QStringLiteral("\" ");
    // When the operator typed the extension, no question is asked here and only the replaceability
    // check runs.
    if (appended) {
        QString stem = fullStem;
        // For example, a 70-character stem is shortened to the name part alone, so the question
        // stays short.
        if (stem.size() >= 60)
            stem = QStringLiteral("Soubor \"") + NamePart(name) + QStringLiteral("\" ");
        QChar answer = QLatin1Char('N');
        // The question is asked when the name holds "." followed by the first three letters of the
        // format, in any case. For ext "XLSX" it looks for ".XLS", which "report.xlsx" holds.
        // Otherwise an error is shown and the answer stays 'N'.
        if (name.contains(QLatin1Char('.') + extUpper.left(3), Qt::CaseInsensitive)) {
            // A question left without an answer counts as 'N'; only 'A' lets the check go on.
            if (!base::ConfirmYesNoAnswered(stem + QStringLiteral("již existuje. Přepsat?"), QStringLiteral("AN"), answer))
                answer = QLatin1Char('N');
        } else {
            base::ErrorBox(stem + QStringLiteral("již existuje"), QStringLiteral("Nelze přepsat!"), false);
        }
        if (answer != QLatin1Char('A'))
            return false;
    }
    // Sharing and lock violations get an "in use" message; any other code is shown with its number
    // and the system's text.
    const int code = base::CheckReplaceable(name);
    if (code == platform::ErrOk)
        return true;
    if (code == platform::ErrSharingViolation || code == platform::ErrLockViolation)
        base::ErrorBox(fullStem + QStringLiteral("je používán"), QStringLiteral("Nelze přepsat!"), false);
    else
        base::ErrorBox(fullStem + QStringLiteral("nelze přepsat"),
                       QString::number(code) + QStringLiteral(" - ") + platform::SystemErrorText(code), false);
    return false;
}

// A new file: its folder must take it.
bool MayCreate(const QString& name)
{
    // The same check as for replacing, so a folder that cannot take the file is refused before the
    // export starts.
    const int code = base::CheckReplaceable(name);
    if (code == platform::ErrOk)
        return true;
    base::ErrorBox(QStringLiteral("Soubor \"") + name + QStringLiteral("\" nelze vytvořit"),
                   QString::number(code) + QStringLiteral(" - ") + platform::SystemErrorText(code), false);
    return false;
}

// The format word of the completion box: the file's own type.
QString OfferedFormatText(const QString& fileName, const QString& ext, bool isFolder)
{
    // A folder and a file without a suffix take the format name. xls, xlsx, rtf and htm* go
    // through ExportFormatText, so "page.htm" gives "HTML". Any other suffix is shown as is, so
    // "data.csv" gives "CSV".
    if (isFolder)
        return ext.toUpper();
    const QString own = QFileInfo(fileName).suffix().toLower();
    if (own.isEmpty())
        return ext.toUpper();
    if (own == QLatin1String("xls") || own == QLatin1String("xlsx") || own == QLatin1String("rtf")
        || own.startsWith(QLatin1String("htm")))
        return ExportFormatText(fileName);
    return own.toUpper();
}

void OpenExportedFolder(const QString& folder)
{
    // The folder is checked first; a failure of the opener comes later through the callback with
    // its error code.
    if (!platform::IsFolder(folder)) {
        base::ErrorBox(QStringLiteral("Výstupní složka nebyla nalezena"), QString(), false);
        return;
    }
    ui::ShellOpenFile(folder, QString(), [folder](int error) {
        base::ErrorBox(QStringLiteral("Výstupní složku \"") + folder + QStringLiteral("\" se nepodařilo otevřít"),
                       ui::ShellOpenErrorText(error), false);
    });
}

void OpenExportedFile(const QString& fileName)
{
    // the opener's failure is told whenever it ends with it
    ui::ShellOpenCopy(fileName, [fileName](int error) {
        // This one error code gets its own message without the file name; every other code shows
        // the name, the number and the opener's text.
        if (error == 31)
            base::ErrorBox(QStringLiteral("K otevření souboru není přidružen žádný program."),
                           QStringLiteral("Přidružení můžete vytvořit v nastavení výchozích aplikací."), false);
        else
            base::ErrorBox(QStringLiteral("Soubor \"") + fileName + QStringLiteral("\" se nepodařilo otevřít"),
                           QString::number(error) + QStringLiteral(" - ") + ui::ShellOpenErrorText(error), false);
    });
}

void MailExportedFile(const QString& fileName)
{
    try {
        // the name goes as one attachment: a "|" in it is part of the name
        const QFileInfo file(platform::ResolvePath(fileName));
        SendMailToClient(NamePart(fileName), QString(), QString(), QStringList(),
                         file.isFile() ? QStringList{file.absoluteFilePath()} : QStringList(), true, kMailTo);
    } catch (const std::exception&) {
        base::ErrorBox(QStringLiteral("Nastala chyba při přípravě nebo odesílání e-mailu"), QString(), false);
    }
}

} // namespace

QString ExportSettingsSection(const QString& tag, const QString& formatName, const QString& computer,
                              const QString& user, int maxLength)
{
    // Blanks are removed after joining, so blanks inside the tag go as well. A negative maxLength
    // gives an empty section through qMax.
    QString section = tag.trimmed() + QStringLiteral("Param") + formatName.trimmed() + QLatin1Char('-')
                      + base::Crc64Text(StationBytes(computer + QLatin1Char('-') + user), false);
    section.remove(QLatin1Char(' '));
    return section.left(qMax(0, maxLength));
}

void LocateExportSettings(const QString& tag, const QString& formatName, QString& section, QString& iniPath,
                          int maxLength)
{
    iniPath = WithSlash(base::PrinterConfigDir) + QStringLiteral("RZorvu.ini");
    section = ExportSettingsSection(tag, formatName, base::GetComputerNameText(), base::GetUserNameText(), maxLength);
}

bool AskExportFileName(QString& fileName, int maxLength, const QString& title, const QString& tag, const QString& ext,
                       bool useSettings)
{
    const QString extLower = ext.toLower();
    const QString extUpper = ext.toUpper();
    const QString trimmed = title.trimmed();
    const QString baseName = WithoutExtension(NamePart(trimmed.isEmpty() ? DefaultTitle : trimmed));
    const QString exportFolder = platform::NormalizeSeparators(base::CfgExportDir);
    // An export folder without a closing "/" names a file. It is proposed as it is, and no folder
    // is read or remembered.
    const bool folderIsFile = !NamePart(exportFolder).isEmpty();
    const bool remember = useSettings && !folderIsFile;
    TExportSettings settings(tag, ext);

    QString proposal = exportFolder;
    if (!folderIsFile) {
        proposal = exportFolder + baseName + QLatin1Char('.') + extLower;
        if (remember) {
            // The proposal's own folder is the default. A remembered folder is used only while it
            // still exists, and the proposed name is kept.
            const QString remembered = WithSlash(settings.ReadString(KeyFolder, FolderPart(proposal)));
            if (!remembered.isEmpty() && platform::IsFolder(remembered))
                proposal = remembered + NamePart(proposal);
        }
    }
    const QString filter = ExportFilterName(extUpper) + QStringLiteral(" (*.") + extLower
                           + QStringLiteral(");;Všechny soubory (*)");
    const QString caption = QStringLiteral("Jméno souboru pro export do ") + extUpper;

    QString name = proposal;
    for (;;) {
        // The loop ends with false on any result but OK, on the global cancel flag, or on an empty
        // name.
        if (ui::PromptSaveFileName(caption, name, maxLength, filter) != platform::IdOk || base::PromptCancelled
            || name.isEmpty())
            return false;
        const QString chosen = name;
        // Decided from the name as typed, before the extension is added.
        const bool appended = !HasExtension(chosen);
        if (appended)
            name += QLatin1Char('.') + extLower;
        // The folder is remembered on every attempt, also on one refused below by the length or
        // file checks.
        if (remember)
            settings.WriteFolder(FolderPart(name));
        // The length is checked after the extension is added. The dialog reopens with the longer
        // name.
        if (name.size() > maxLength) {
            base::ErrorBox(QStringLiteral("Jméno souboru je delší než %1 znaků").arg(maxLength), name, false);
            continue;
        }
        const QString resolved = platform::ResolvePath(name);
        // A name that does not resolve counts as new and goes through MayCreate.
        const bool exists = !resolved.isEmpty() && QFileInfo::exists(resolved);
        if (exists ? !MayReplace(name, appended, extUpper) : !MayCreate(name)) {
            // After a refusal the dialog reopens with the name as typed, without the added
            // extension.
            name = chosen;
            continue;
        }
        fileName = name;
        return true;
    }
}

void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext, bool isFolder)
{
    // Every std::exception from the settings, the box or the actions is swallowed, because the
    // export is already written.
    try {
        TExportSettings settings(tag, ext);
        const QString stem = isFolder ? StemFolder : StemFile;
        // Both choices are read even for a folder, so the second one can be written back unchanged
        // below.
        QVector<bool> choices{settings.ReadBool(stem, 0), settings.ReadBool(stem, 1)};
        const QString line1 = QStringLiteral("Export do ") + OfferedFormatText(fileName, ext, isFolder)
                              + QStringLiteral(" souboru byl ") + QStringLiteral("dokončen");
        const QString line2 = (isFolder ? QStringLiteral("Název výstupní složky: ")
                                        : QStringLiteral("Název výstupního souboru: "))
                              + QLatin1Char('"') + fileName + QLatin1Char('"');
        // a folder has no second choice: its value is kept as it was
        QStringList captions{isFolder ? QStringLiteral("Otevřít složku")
                                      : QStringLiteral("Otevřít soubor ve výchozím programu")};
        QVector<bool> shown{choices.at(0)};
        if (!isFolder) {
            captions << QStringLiteral("Přiložit soubor k novému e-mailu");
            shown << choices.at(1);
        }
        // When the box is not confirmed with OK, nothing is stored and nothing is opened.
        if (base::InfoBoxChecks(line1, line2, captions, &shown) != platform::IdOk)
            return;
        // Only the shown boxes are copied back: one for a folder, two for a file.
        for (int i = 0; i < shown.size(); ++i)
            choices[i] = shown.at(i);
        settings.WriteBool(stem + QLatin1Char('0'), choices.at(0));
        settings.WriteBool(stem + QLatin1Char('1'), choices.at(1));
        if (isFolder) {
            if (choices.at(0))
                OpenExportedFolder(fileName);
            return;
        }
        if (choices.at(0))
            OpenExportedFile(fileName);
        if (choices.at(1))
            MailExportedFile(fileName);
    } catch (const std::exception&) {
        // the export itself is done
    }
}

// Every other extension, an empty one included, counts as XLS.
TExportFormat ExportFormatOfFileName(const QString& fileName)
{
    const QString ext = QFileInfo(platform::NormalizeSeparators(fileName)).suffix().toLower();
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return efHtml;
    if (ext == QLatin1String("rtf"))
        return efRtf;
    if (ext == QLatin1String("xlsx"))
        return efXlsx;
    return efXls;
}

QString ExportFormatText(const QString& fileName)
{
    switch (ExportFormatOfFileName(fileName)) {
    case efHtml: return QStringLiteral("HTML");
    case efRtf: return QStringLiteral("RTF");
    case efXlsx: return QStringLiteral("XLSX");
    default: return QStringLiteral("XLS");
    }
}

// An unknown extension gets a generic label with ext as given, for example "dbf" is known but
// "csv" gives "Soubory csv".
QString ExportFilterName(const QString& ext)
{
    const QString lower = ext.toLower();
    if (lower == QLatin1String("htm") || lower == QLatin1String("html"))
        return QStringLiteral("Webová stránka");
    if (lower == QLatin1String("xls"))
        return QStringLiteral("Sešit Microsoft Excel 97-2003");
    if (lower == QLatin1String("xlsx"))
        return QStringLiteral("Sešit Microsoft Excel 2007 a vyšší");
    if (lower == QLatin1String("dbf"))
        return QStringLiteral("Databáze dBase III");
    return QStringLiteral("Soubory ") + ext;
}

QString XlsCaptionToXlsx(QString text)
{
    // For example, "Export do XLS" becomes "Export do XLSX" and "data.xls" becomes "data.xlsx".
    static const std::pair<QLatin1String, QLatin1String> replacements[] = {
        {QLatin1String(" XLS"), QLatin1String(" XLSX")}, {QLatin1String("XLS "), QLatin1String("XLSX ")},
        {QLatin1String(".XLS"), QLatin1String(".XLSX")}, {QLatin1String(" xls"), QLatin1String(" xlsx")},
        {QLatin1String("xls "), QLatin1String("xlsx ")}, {QLatin1String(".xls"), QLatin1String(".xlsx")},
    };
    for (const auto& [from, to] : replacements)
        text.replace(from, to); // case-sensitive: a mixed-case "Xls" stays
    return text;
}

void InstallExportHooks()
{
    // The settings hook is set through a lambda that passes all five arguments; the other two
    // functions are assigned as they are.
    ui::TExportHooks& hooks = ui::ExportHooks();
    hooks.LocateExportSettings = [](const QString& tag, const QString& formatName, QString& section, QString& iniPath,
                                    int maxLength) { LocateExportSettings(tag, formatName, section, iniPath, maxLength); };
    hooks.AskExportFileName = AskExportFileName;
    hooks.OfferExportedFile = OfferExportedFile;
}

} // namespace browse

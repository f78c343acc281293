/*
 * Shared helpers of the notice program, most built on the base file and configuration layer. It
 * reads the program version from the product file, raising an old version there when the user may
 * rewrite it. It opens the 85-character help-lines file, whose three-character keys give control
 * hints. It also prepares program forms: bold fonts off, labels centred beside their fields,
 * ampersands removed. The rest are small conversions for text, dates, years, numbers and file
 * names, the language list, disk and system queries, and building a mailto link.
 */
#include "notice/QlHelpers.h"

#include "ui/RaMenuRun.h"

#include "notice/QlNoticeFile.h"

#include "browse/FrmView.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaConfig.h"
#include "base/RaConfigFiles.h"
#include "base/RaDates.h"
#include "base/RaFields.h"
#include "base/RaFormat.h"
#include "base/RaIniFile.h"
#include "base/RaKey.h"
#include "base/RaKeySearch.h"
#include "base/RaNumbers.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaExitLog.h"
#include "base/RaRecFile.h"
#include "base/RaShared.h"
#include "base/RaSysUtil.h"
#include "base/RaVersionText.h"
#include "base/RaWinVer.h"

#include "platform/RLinkRule.h"
#include "platform/RPath.h"
#include "platform/RSharedFile.h"

#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaMemo.h"
#include "ui/RaPanels.h"
#include "ui/RaPrompt.h"
#include "ui/RaSmallComponents.h"

#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

namespace notice {

// Opened by OpenHelpLines; HintFromHelpKey looks hints up only while both are open and loaded.
base::TDataFile HelpLinesFile;
base::TKeyedFile HelpLinesKey;
// Gives the viewer form's view control, or null while no viewer form exists; PrepareProgramForm
// takes its bold font off.
std::function<QWidget*()> TextViewerControl = []() -> QWidget* {
    return browse::ViewerForm ? browse::ViewerForm->FViewView : nullptr;
};

namespace {

const QString& ProductFile = base::ProductFileName;
using base::ProductRecordLength;
constexpr int VersionOffset = base::PrVersion;

constexpr int HelpKeyLength = 3;
constexpr int HelpTextLength = 80;
constexpr int HelpRecordLength = 85;
const char* const HelpKeywordProperty = "HelpKeyword";

// Switches the file's code-page conversion off while it lives.
class TRawReadGuard
{
public:
    // The saved conversion comes back in the destructor, so it is restored when a read throws too.
    explicit TRawReadGuard(base::TDataFile& file) : m_file(file), m_saved(file.State.CodePage)
    {
        file.State.CodePage = 0;
    }
    ~TRawReadGuard() { m_file.State.CodePage = m_saved; }
    TRawReadGuard(const TRawReadGuard&) = delete;
    TRawReadGuard& operator=(const TRawReadGuard&) = delete;

private:
    base::TDataFile& m_file;
    base::TCodePageConversion m_saved;
};

// The controls whose hint comes from their help key.
bool TakesHelpKeyHint(QWidget* w)
{
    return dynamic_cast<ui::TRaEdit*>(w) || dynamic_cast<ui::TRComboBox*>(w) || dynamic_cast<ui::TRCheckBox*>(w)
           || dynamic_cast<ui::TRRadioButton*>(w) || dynamic_cast<ui::TRBitBtn*>(w)
           || dynamic_cast<ui::TRButton*>(w) || dynamic_cast<ui::TRSpeedButton*>(w)
           || dynamic_cast<ui::TRMemo*>(w);
}

// Labels lose hint and help key. Controls that have a help key get their hint from the help lines
// unless they already have a tooltip, and list boxes and grids use the help keyword property.
void SetUpHint(QWidget* w)
{
    if (auto* label = dynamic_cast<ui::TRLabel*>(w)) {
        label->setToolTip(QString());
        label->HelpKey.clear();
    } else if (TakesHelpKeyHint(w)) {
        w->setToolTip(HintFromHelpKey(w->toolTip(), ui::AsHelpControl(w)->HelpKey));
    } else if (dynamic_cast<ui::TRListBox*>(w) || dynamic_cast<ui::TRStringGrid*>(w)) {
        w->setToolTip(HintFromHelpKey(w->toolTip(), HelpKeyword(w)));
    }
}

// Any widget that is not an edit is cast as a combo box, so callers must pass only those two
// kinds.
QString FieldUserText(QWidget* w)
{
    if (auto* edit = dynamic_cast<ui::TRaEdit*>(w))
        return edit->UserStr;
    return static_cast<ui::TRComboBox*>(w)->UserStr;
}

// The labels beside one field: those level with its top or bottom are
// centred on it; every label of the parent loses hint and help key.
void PlaceLabelsBeside(QWidget* field)
{
    QWidget* parent = field->parentWidget();
    if (!parent)
        return;
    const int top = field->y();
    const int bottom = field->y() + field->height();
    for (QObject* object : parent->children()) {
        auto* label = dynamic_cast<ui::TRLabel*>(object);
        if (!label)
            continue;
        // Centres the label vertically on the field. For example, a field at y 10 with height 20
        // spans 10-30, and a 14-high label moves to 20 - 7 = 13.
        if (label->y() == top || label->y() + label->height() == bottom)
            label->move(label->x(), (top + bottom) / 2 - label->height() / 2);
        label->HelpKey.clear();
        label->setToolTip(QString());
    }
}

void RemoveAmpersands(QWidget* w)
{
    if (auto* button = dynamic_cast<ui::TRButton*>(w))
        button->setText(button->text().remove(QLatin1Char('&')));
    else if (auto* label = dynamic_cast<ui::TRLabel*>(w))
        label->setText(label->text().remove(QLatin1Char('&')));
}

void RemoveBold(QWidget* w)
{
    QFont font = w->font();
    font.setBold(false);
    w->setFont(font);
}

} // namespace

int StoredRecordLength(const QString& fileName, quint16 expected)
{
    try {
        const base::TFileModeGuard readOnly(base::FileModeFromNumber(base::FileModeSharedRead));
        base::TDataFile file;
        base::TDataFileInfo info;
        int mode = 0;
        // Set before opening so that an empty file reports the expected length.
        file.RecSize = expected; // what an empty file counts as
        base::TxOpenEx(file, fileName, info, mode);
        file.Close();
        // A mode of -1 from the open counts as unreadable, like the engine and input/output errors
        // below.
        return mode == -1 ? -1 : int(info.length);
    } catch (const base::ERalunError&) {
        return -1;
    } catch (const base::EInOutError&) {
        if (base::IsFileInUse(std::current_exception()))
            throw; // the caller tells it so
        return -1;
    }
}

namespace {

// The version of the product file read (raised in it when this user may
// and it is below the minimum).
long double VersionOfProductFile(const base::TConfigFile& file)
{
    QList<QByteArray> records;
    bool scrambled = false;
    // An unread file, undecodable records or no record at all give the minimum version.
    if (file.result != base::TConfigRead::Read
        || !base::RecordsOfBytes(file.bytes, ProductRecordLength, records, &scrambled) || records.isEmpty())
        return MinimumProgramVersion;
    QByteArray& record = records.first();
    const long double version = base::ParseVersionText(QString::fromLatin1(record.mid(VersionOffset, 5)), 3,
                                                       MinimumProgramVersion);
    // Version text from the first record's version offset, five characters, read with three
    // decimals.
    if (version > 0 && version >= MinimumProgramVersion)
        return version;
    // only whoever may write the file anew raises it; the others go on with
    // the minimum all the same, and nothing about it is logged
    if (!file.mayReplace)
        return MinimumProgramVersion;
    const QByteArray text = base::FormatVersionText(QStringLiteral("2011.017"), 3, MinimumProgramVersion).toLatin1();
    // The fixed version text is written over the first record's version field, and the records are
    // written back scrambled as they were read.
    record.replace(VersionOffset, text.size(), text);
    // Static, so a failed write is logged only once per run however often the version is read.
    static bool failureLogged = false;
    if (const int e = base::WriteConfigFile(ProductFile, base::BytesOfRecords(records, scrambled));
        e != 0 && !failureLogged) {
        failureLogged = true;
        base::ExitLog(QString(), QStringLiteral("Verzi v souboru ") + ProductFile + QStringLiteral(" nelze zvýšit: ")
                                     + platform::FileErrorReason(e));
    }
    return MinimumProgramVersion;
}

} // namespace

long double ProgramVersionNumber()
{
    // the installation's own file, read once by the configuration's reader;
    // in use just now, it is told once and the version read before serves
    static long double lastRead = MinimumProgramVersion;
    // Read on every call; only an in-use file falls back to the value remembered from the last
    // good read.
    const base::TConfigFile file = base::ReadConfigFile(ProductFile);
    if (file.InUse()) {
        base::TellRefusalOnce(base::FileInUseText(file.path),
                              QStringLiteral("Verze programu se bere z jeho posledního čtení."));
        return lastRead;
    }
    lastRead = VersionOfProductFile(file);
    return lastRead;
}

// True when there is nothing to lose. If the question is cancelled, false. The answer N leaves
// without saving, and any other answer leaves only if save succeeds.
bool MayLeaveUnsaved(bool modified, const QString& question, const std::function<bool()>& save)
{
    if (!modified)
        return true;
    QChar answer = QLatin1Char('A');
    if (!base::ConfirmYesNoAnswered(question, QStringLiteral("AN"), answer))
        return false;
    return answer == QLatin1Char('N') || save();
}

namespace {

const QString NoHelpLinesText = QStringLiteral("Program poběží bez nápovědy ve stavovém řádku.");

bool OpenHelpLinesFile(const QString& fileName)
{
    const bool exists = base::FileExistsS(fileName);
    // A missing file counts as having the right length and is then opened in shared mode rather
    // than shared read.
    const int length = exists ? StoredRecordLength(fileName, HelpRecordLength) : HelpRecordLength;
    QString reason;
    if (length < 0)
        reason = QStringLiteral("Soubor nelze přečíst.");
    else if (length != HelpRecordLength)
        reason = QStringLiteral("Délka věty je %1 znaků, očekává se %2.").arg(length).arg(HelpRecordLength);
    if (reason.isEmpty()) {
        try {
            base::OpenKeyedFile85(HelpLinesFile, HelpLinesKey, fileName,
                                  exists ? base::FileModeSharedRead : base::FileModeShared);
            return true;
        } catch (const base::ERalunError& e) {
            reason = e.Message();
        } catch (const base::EInOutError& e) {
            // An in-use file is closed and the exception passed on to OpenHelpLines' in-use
            // handling, with no error box here.
            if (base::IsFileInUse(std::current_exception())) {
                HelpLinesFile.Close();
                throw;
            }
            reason = e.Message();
        }
        HelpLinesFile.Close();
    }
    // Every other failure is shown once with the reason, and the program goes on without help
    // hints.
    base::ErrorBox(QStringLiteral("Soubor nápovědy \"") + fileName + QStringLiteral("\" nelze použít. ") + reason,
                   NoHelpLinesText, false);
    return false;
}

} // namespace

bool OpenHelpLines(const QString& fileName)
{
    // the programs' own file: in use it is told at once, never waited on
    // as a reserved data file
    const base::TInUseRaises inUse;
    const platform::TFileInUseAction action;
    bool opened = false;
    // If RunUnlessInUse does not run the open, opened stays false.
    base::RunUnlessInUse([&] { opened = OpenHelpLinesFile(fileName); }, NoHelpLinesText);
    return opened;
}

QString ProgramVersionText()
{
    return base::FormatVersionText(base::NumToTextDec(3, ProgramVersionNumber()), 3, MinimumProgramVersion);
}

long double VersionTextToNumber(const QString& text)
{
    // a positive version too small for three decimals is newer than any program
    const long double fine = base::ParseVersionText(text, 6, 0);
    // For example, a text that reads as 0.0004 with six decimals is positive but rounds to 0 at
    // three, so it returns the largest int, above every program version.
    if (fine > 0 && base::RoundDecimals(3, fine) == 0)
        return 2147483647.0L;
    return base::ParseVersionText(text, 3, MinimumProgramVersion);
}

QString DoubleAmpersands(const QString& text)
{
    // A zero or blank text, or one without an ampersand, comes back unchanged. Otherwise each
    // ampersand is doubled so that it shows literally.
    if (base::IsZeroOrBlank(text) || !text.contains(QLatin1Char('&')))
        return text;
    QString result = text;
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return result;
}

QString ReplaceFileNameChars(const QString& name)
{
    // Each of these characters becomes an underscore; every other character is kept.
    static const QString table = QStringLiteral("?[]/\\=+<>:;'*");
    QString result = name;
    for (QChar& c : result)
        if (table.contains(c))
            c = QLatin1Char('_');
    return result;
}

QString SlashesToLineBreaks(const QString& text)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('/')) {
            result += text.at(i);
            continue;
        }
        // Two or more slashes in a row lose one slash and make no line break. For example, "a//b"
        // gives "a/b" and "a///b" gives "a//b", while a single slash becomes CR LF.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('/')) {
            result += QLatin1Char('/');
            i += 2;
            while (i < text.size() && text.at(i) == QLatin1Char('/'))
                result += text.at(i++);
            // Steps back one so that the loop's increment lands on the first character after the
            // slash run.
            --i;
        } else {
            result += QStringLiteral("\r\n");
        }
    }
    return result;
}

QString TrimRightCopy(const QString& text)
{
    return base::TrimRightS(text);
}

QString TimeFormatForLength(int length)
{
    return length == 2 ? QStringLiteral("hh") : QStringLiteral("hh:nn");
}

QDateTime ParseDateTimeText(const QString& text, const QDateTime& defaultValue)
{
    base::TFormatSettings settings;
    base::SetShortFormatSettings(settings);
    QDateTime value;
    // The text is trimmed and read with the short format settings; the default is returned when it
    // does not read.
    return base::TryStrToDateTime(text.trimmed(), value, settings) ? value : defaultValue;
}

QString FourDigitYear(const QString& year2)
{
    // A blank year gives four spaces, so a fixed-width date keeps its width.
    if (base::IsBlank(year2))
        return QStringLiteral("    ");
    const int n = year2.trimmed().toInt();
    // Years above 34 go to the 1900s: "35" gives 1935 and "34" gives 2034.
    return QString::number(n > 34 ? 1900 + n : 2000 + n);
}

QString ExpandYear(const QString& date)
{
    // A six-character date is first formatted by FormatDate6. The first six characters are kept,
    // the two at positions 6-7 are expanded to four digits, and the result is cut to 10
    // characters.
    const QString d = date.size() == 6 ? base::FormatDate6(date) : date;
    return (d.left(6) + FourDigitYear(d.mid(6, 2))).left(10);
}

QString FormatThousandsDot(const QString& number)
{
    return base::InsertThousands(number, QLatin1Char('A'), QLatin1Char('.'));
}

QString FormatNumberDot(int width, int decimals, long double number)
{
    // The number is right-justified to the width before the thousands dots are inserted.
    return FormatThousandsDot(base::NumToTextDec(decimals, number).rightJustified(width, QLatin1Char(' ')));
}

void PrepareProgramForm(ui::TRForm& form, bool labelPass)
{
    SetUpControlHints(&form);
    RemoveBold(&form);
    if (labelPass)
        LayoutFieldLabels(&form);
    // a dialog that was not moved is centred over its parent when it shows
    form.setAttribute(Qt::WA_Moved, false);
    // The shared ask form and the text viewer lose bold too, each time any program form is
    // prepared.
    RemoveBold(&ui::AskForm());
    if (TextViewerControl)
        if (QWidget* viewer = TextViewerControl())
            RemoveBold(viewer);
}

void SetUpControlHints(QWidget* container)
{
    if (!container)
        return;
    for (QWidget* w : container->findChildren<QWidget*>())
        SetUpHint(w);
}

QString HintFromHelpKey(const QString& ownHint, const QString& helpKey)
{
    if (!ownHint.isEmpty())
        return ownHint;
    // An own tooltip always wins. A key longer than three characters, a blank key, or help lines
    // that are not open give no hint.
    if (helpKey.size() > HelpKeyLength || base::IsBlank(helpKey) || !HelpLinesKey.IsLoaded()
        || !HelpLinesFile.IsOpen())
        return QString();
    // Keys are stored in CP1250, padded with spaces to three bytes.
    const QByteArray key = base::ToCp1250(helpKey).leftJustified(HelpKeyLength, ' ');
    quint32 record = 0, position = 0, segment = 0;
    // A zero result means no record has that key.
    if (base::Findlkey(record, HelpLinesKey, key, position, segment) == 0)
        return QString();
    // At least one full help record is read, so the text slice below stays inside the buffer.
    QByteArray bytes(qMax<qsizetype>(HelpRecordLength, HelpLinesFile.RecSize), ' ');
    {
        // Read raw so that the bytes are decoded from CP1250 only once, below.
        const TRawReadGuard raw(HelpLinesFile);
        base::ReadRecord(HelpLinesFile, record, bytes.data());
    }
    // The hint is the 80 characters after the key, trimmed.
    return base::FromCp1250(bytes.mid(HelpKeyLength, HelpTextLength)).trimmed();
}

void LayoutFieldLabels(QWidget* container)
{
    if (!container)
        return;
    const QList<QWidget*> widgets = container->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const bool field = dynamic_cast<ui::TRaEdit*>(w) || dynamic_cast<ui::TRComboBox*>(w);
        // An edit or combo whose user string is "*" keeps its labels where they are.
        if (field && FieldUserText(w) != QLatin1String("*"))
            PlaceLabelsBeside(w);
    }
    // Ampersands are removed from buttons and labels only after every label has been placed.
    for (QWidget* w : widgets)
        RemoveAmpersands(w);
}

QString HelpKeyword(const QWidget* widget)
{
    return widget ? widget->property(HelpKeywordProperty).toString() : QString();
}

void SetHelpKeyword(QWidget* widget, const QString& keyword)
{
    widget->setProperty(HelpKeywordProperty, keyword);
}

void FillLanguageList(ui::TRComboBox& combo)
{
    // Czech always comes first. The list grows only when the language file exists and opens.
    QStringList items{QStringLiteral("Česky")};
    if (base::FileExistsS(LanguageFilePath())) {
        if (const std::unique_ptr<base::TRMemIniFile> ini = OpenGuardedLanguageFile()) {
            for (const QString& section : ini->ReadSections()) {
                // A section becomes a language when it is not Main (any case), has the "Zpracováno
                // systémem" key and is not listed yet.
                if (section.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0
                    && ini->ValueExists(section, QStringLiteral("Zpracováno systémem")) && !items.contains(section))
                    items.append(section);
            }
        }
    }
    combo.clear();
    combo.addItems(items);
}

QString FloppyDriveLetters()
{
    // Always empty.
    return QString(); // no floppy drives on this system
}

qint32 DiskFreeInt(QChar drive)
{
    const qint64 free = base::DiskFreeBytes(drive);
    if (free < 0)
        return -1;
    // Free space is capped at the largest qint32; a negative result from the query gives -1.
    return free > 2147483647 ? 2147483647 : qint32(free);
}

QString WindowsNameText()
{
    return base::GetWindowsName(true);
}

QString WindowsVersionText()
{
    return base::GetWindowsVersionTextNow();
}

bool IsImageEmpty(const ui::TStretchImage* image)
{
    return !image || image->Picture().isNull();
}

void CloseDataFileIfOpen(base::TDataFile& file)
{
    // Only a file open for read and write is closed; a read-only one stays open.
    if (file.IsOpen() && file.Handle().Access() == platform::TAccess::ReadWrite)
        file.Close();
}

QString MailToUrl(const QString& address, const QString& owner)
{
    // The subject carries the program version and, when an owner is given, the trimmed owner;
    // FullyEncoded escapes it for the URL.
    QString subject = QStringLiteral("Mivo QUELO, verze ") + ProgramVersionText();
    if (!base::IsBlank(owner))
        subject += QStringLiteral(", vlastník: ") + owner.trimmed();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void OpenMailTo(const QString& address, const QString& owner)
{
    ui::ShellOpenFile(MailToUrl(address, owner), QString(), true);
}

} // namespace notice

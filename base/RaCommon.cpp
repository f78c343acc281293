/*
 * Gathers the message boxes, panels and beeps that go through the platform UI service, along with
 * the key hook's state, a trace of entered routines, clock and date texts, file checks and byte
 * helpers. Every box passes its texts through TypographyDashes and MessageBoxEx. Error boxes add
 * beeps and, when fatal, end the program through TerminateApplication. Today's date texts are
 * built on first use and cached in file statics. FileExistsS records its result code for
 * LastFindResult, and the search helpers compare through a 256-entry upper-case table built at
 * compile time.
 */
#include "base/RaCommon.h"

#include "base/RaCmdLine.h"
#include "base/RaFormat.h"
#include "base/RaTextFile.h"
#include "base/RaWinVer.h"

#include "platform/RPath.h"
#include "platform/RFile.h"
#include "platform/RUiService.h"
#include "platform/RLinkRule.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTime>

#include <array>
#include <vector>

namespace base {

// Set by each ConfirmYesNo to whether its box was cancelled.
bool PromptCancelled = false;

bool TypographyEnabled()
{
    return GetWindowsVersionCode() >= 22;
}

QString TypographyDashes(const QString& text)
{
    if (!TypographyEnabled())
        return text;
    static const QChar enDash(0x2013);
    QString t = text;
    // Every "- " becomes an en dash and a space, then an en dash next to a hyphen turns back into
    // "--". A double hyphen therefore survives: "a -- b" becomes "a -– b" and then "a -- b" again.
    t.replace(QStringLiteral("- "), QString(enDash) + QLatin1Char(' '));
    t.replace(QString(enDash) + QLatin1Char('-'), QStringLiteral("--"));
    t.replace(QLatin1Char('-') + QString(enDash), QStringLiteral("--"));
    return t;
}

// A lone CR and CR LF both become a line break.
static QString NormalizeBreaks(const QString& text)
{
    QString t = text;
    // CR LF is replaced first so that it does not give two breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int MessageBoxEx(const QString& caption, const QString& line1, const QString& line2,
                 const QStringList& checkCaptions, QVector<bool>* checkValues, unsigned style, const QString& line3)
{
    QString text = TypographyDashes(line1);
    const QString l2 = TypographyDashes(line2);
    const QString l3 = TypographyDashes(line3);
    // Line two follows on the next line, and line three comes after a blank line.
    if (!l2.isEmpty())
        text += QStringLiteral("\n") + l2;
    if (!l3.isEmpty())
        text += QStringLiteral("\n\n") + l3;
    QStringList captions = checkCaptions;
    // A single empty caption means no check boxes.
    if (captions.size() == 1 && captions.first().isEmpty())
        captions.clear();
    QVector<bool> scratch;
    // Without checkValues an empty local list is used, so any captions then fail the count check
    // and throw std::invalid_argument.
    QVector<bool>& values = checkValues ? *checkValues : scratch;
    if (!captions.isEmpty() && captions.size() != values.size())
        throw std::invalid_argument("IdentsMessageDlg: neplatný počet parametrů");
    // Breaks are normalized after joining, so CRs in any of the lines count.
    return platform::Ui().MessageBox(TypographyDashes(caption), NormalizeBreaks(text), style, captions, values);
}

int ErrorBoxCore(const QString& line1, const QString& line2, bool terminate, const QStringList& checkCaptions,
                 QVector<bool>* checkValues, int exitCode)
{
    // a fatal error met while the program is already ending (a form woken by
    // the end's last events) needs no second box: the end goes on
    if (terminate && ProgramEnding())
        TerminateApplication(exitCode, true);
    // A fatal box gets the closing line and the hand icon; the others get the exclamation icon.
    const QString line3 = terminate ? QStringLiteral("Končím program. ") : QString();
    const unsigned style = terminate ? platform::MbIconHand : platform::MbIconExclamation;
    // A warning beep sounds before the box, an error beep before ending, and an info beep after a
    // box that returns.
    BeepWarning();
    const int result = MessageBoxEx(QStringLiteral("Chyba!"), line1, line2, checkCaptions, checkValues, style, line3);
    if (terminate) {
        BeepError();
        // This call never returns.
        TerminateApplication(exitCode, true);
    }
    platform::Ui().Beep(platform::TBeep::Info);
    return result;
}

int ErrorBox(const QString& line1, const QString& line2, bool terminate)
{
    return ErrorBoxCore(line1, line2, terminate, {}, nullptr);
}

void FatalErrorBox(const QString& line1, const QString& line2, int exitCode)
{
    ErrorBoxCore(line1, line2, true, {}, nullptr, exitCode);
    TerminateApplication(exitCode, true);
}

int ErrorBoxFull(const QString& line1, const QString& line2, bool terminate, const QStringList& checkCaptions,
                 QVector<bool>* checkValues)
{
    return ErrorBoxCore(line1, line2, terminate, checkCaptions, checkValues);
}

int ErrorBoxTimed(const QString& line1, const QString& line2, bool terminate)
{
    return ErrorBoxCore(line1, line2, terminate, {}, nullptr);
}

int ErrorBox2(const QString& line1, const QString& line2)
{
    return ErrorBoxCore(line1, line2, false, {}, nullptr);
}

int ErrorBox1(const QString& line1)
{
    return ErrorBoxCore(line1, QString(), false, {}, nullptr);
}

namespace {

// Keyed by line1 alone: a later refusal with the same first line but other detail is not shown.
QSet<QString> g_toldRefusals;

} // namespace

void TellRefusalOnce(const QString& line1, const QString& line2)
{
    if (!g_toldRefusals.contains(line1)) {
        g_toldRefusals.insert(line1);
        // The box never ends the program.
        ErrorBox(line1, line2, false);
    }
}

void ForgetToldRefusals()
{
    // Lets every refusal be shown once again.
    g_toldRefusals.clear();
}

int InfoBoxCaption(const QString& caption, const QString& line1, const QString& line2,
                   const QStringList& checkCaptions, QVector<bool>* checkValues)
{
    return MessageBoxEx(caption, line1, line2, checkCaptions, checkValues, platform::MbIconAsterisk);
}

int InfoBox(const QString& line1, const QString& line2)
{
    return InfoBoxCaption(QStringLiteral("Informace"), line1, line2);
}

int InfoBoxFull(const QString& line1, const QString& line2, const QStringList& checkCaptions,
                QVector<bool>* checkValues)
{
    return InfoBoxCaption(QStringLiteral("Informace"), line1, line2, checkCaptions, checkValues);
}

int InfoBoxTimed(const QString& line1, const QString& line2)
{
    return InfoBoxCaption(QStringLiteral("Informace"), line1, line2);
}

int InfoBoxChecks(const QString& line1, const QString& line2, const QStringList& checkCaptions,
                  QVector<bool>* checkValues)
{
    return InfoBoxCaption(QStringLiteral("Informace"), line1, line2, checkCaptions, checkValues);
}

void ConfirmYesNo(const QString& message, const QString& letters, QChar& answer)
{
    // Only the letters "AN" or "NA" are handled; anything else gives a fatal error box.
    if (letters != QLatin1String("AN") && letters != QLatin1String("NA")) {
        ErrorBox(QStringLiteral("Funkce Wnask pro parametr \"") + letters + QStringLiteral("\" není implementována"),
                 QString(), true);
        return;
    }
    const QChar remembered = answer;
    unsigned style = platform::MbYesNoCancel | platform::MbIconQuestion;
    // Any answer but 'A' makes the second button, No, the default.
    if (answer != QLatin1Char('A'))
        style |= platform::MbDefButton2;
    // The key hook runs in mode 2 while the box is up and returns to mode 1 afterwards.
    SetKeyHookMode(2);
    const int result = MessageBoxEx(QStringLiteral("Potvrzení"), message, QString(), {}, nullptr, style);
    ProcessMessages();
    PromptCancelled = result == platform::IdCancel;
    SetKeyHookMode(1);
    // Cancel, or any other result, leaves the answer as it came in.
    if (result == platform::IdYes)
        answer = QLatin1Char('A');
    else if (result == platform::IdNo)
        answer = QLatin1Char('N');
    else
        answer = remembered;
}

bool ConfirmYesNoAnswered(const QString& message, const QString& letters, QChar& answer)
{
    ConfirmYesNo(message, letters, answer);
    // False on cancel, and the answer is then unchanged.
    return !PromptCancelled;
}

static void ShowPanelCommon(int& panel, const QString& text1, const QString& text2, bool bold, bool hourglass,
                            bool patience)
{
    // A panel already open in the variable is closed first, which also removes the key hook and
    // processes messages, so reusing the variable replaces the panel.
    if (panel != 0)
        CloseInfoPanel(panel);
    panel = platform::Ui().ShowPanel(TypographyDashes(text1), TypographyDashes(text2), bold, hourglass, patience);
}

void ShowWaitPanel(int& panel, const QString& text1, const QString& text2, bool bold, bool hourglass)
{
    // Wait panels pass patience as true; info panels pass false.
    ShowPanelCommon(panel, text1, text2, bold, hourglass, true);
}

void ShowInfoPanel(int& panel, const QString& text1, const QString& text2, bool bold, bool hourglass)
{
    ShowPanelCommon(panel, text1, text2, bold, hourglass, false);
}

void CloseInfoPanel(int& panel)
{
    // 0 means no panel. The hook is removed and messages run even when no panel was open.
    if (panel != 0)
        platform::Ui().ClosePanel(panel);
    panel = 0;
    RemoveKeyHook();
    ProcessMessages();
}

void InstallKeyHook()
{
    platform::TKeyHookState& h = platform::KeyHook();
    // Installing clears the last key and the shift state but keeps the mode.
    h.lastKey = 0;
    h.shiftState = 0;
    h.installed = true;
}

void RemoveKeyHook()
{
    platform::TKeyHookState& h = platform::KeyHook();
    h.installed = false;
    h.lastKey = 0;
    h.shiftState = 0;
    // Removing also resets the mode to 0.
    h.mode = 0;
}

void ResetKeyHookState()
{
    platform::TKeyHookState& h = platform::KeyHook();
    h.lastKey = 0;
    h.shiftState = 0;
}

bool KeyHookPressed()
{
    const platform::TKeyHookState& h = platform::KeyHook();
    // A key counts only while the hook is installed.
    return h.installed && h.lastKey != 0;
}

void SetKeyHookMode(int mode)
{
    platform::KeyHook().mode = mode;
}

bool SleepAndProcessMessages(int milliseconds)
{
    return platform::Ui().SleepAndProcessMessages(milliseconds);
}

void ProcessMessages()
{
    platform::Ui().ProcessMessages();
}

void BeepWarning()
{
    platform::Ui().Beep(platform::TBeep::Warning);
}

void BeepInfoThrice()
{
    for (int i = 0; i < 3; ++i)
        platform::Ui().Beep(platform::TBeep::Info);
}

void BeepError()
{
    platform::Ui().Beep(platform::TBeep::Error);
}

namespace {

// A trace entry is a literal kept by its address, or a name of its own.
struct TTraceEntry {
    // A literal is kept by pointer, so it must stay valid while its entry is on the trace;
    // TraceLeaveLiteral matches it by address first.
    const char* literal = nullptr;
    QString name;

    // Literals are cut to 82 characters when read, names when entered.
    QString Text() const { return literal ? QString::fromLatin1(literal).left(82) : name; }
    bool Is(QStringView other) const
    {
        return literal ? QLatin1StringView(literal).compare(other, Qt::CaseInsensitive) == 0
                       : name.compare(other, Qt::CaseInsensitive) == 0;
    }
};

std::vector<TTraceEntry>& Trace()
{
    static std::vector<TTraceEntry> trace;
    return trace;
}

} // namespace

void TraceEnter(const QString& name)
{
    Trace().push_back({nullptr, name.left(82)});
}

void TraceLeave(const QString& name)
{
    auto& t = Trace();
    // The newest entry whose name matches without regard to case is removed. Entries above it
    // stay, and an unknown name changes nothing.
    for (auto i = t.rbegin(); i != t.rend(); ++i) {
        if (i->Is(name)) {
            // next(i).base() is the forward iterator to the element that i points at.
            t.erase(std::next(i).base());
            return;
        }
    }
}

void TraceEnterLiteral(const char* name)
{
    Trace().push_back({name, {}});
}

void TraceLeaveLiteral(const char* name)
{
    auto& t = Trace();
    if (!t.empty() && t.back().literal == name) {
        t.pop_back(); // guards nest, so this is the usual case
        return;
    }
    // Another pointer to the same text still matches through the case-blind name search.
    TraceLeave(QString::fromLatin1(name));
}

QStringList TraceList()
{
    QStringList list;
    for (const TTraceEntry& entry : Trace())
        list.append(entry.Text());
    return list;
}

void DecodeTimeNow(int& hours, int& minutes, int& seconds, int& hundredths)
{
    const QTime now = QTime::currentTime();
    hours = now.hour();
    minutes = now.minute();
    seconds = now.second();
    hundredths = now.msec() / 10;
}

void DecodeDateToday(int& year, int& month, int& day, int& dayOfWeek)
{
    const QDate today = QDate::currentDate();
    year = today.year();
    month = today.month();
    day = today.day();
    // Qt counts Monday as 1 through Sunday as 7, so Monday becomes 2 and Saturday 7.
    dayOfWeek = today.dayOfWeek() % 7 + 1; // Sunday is 1
}

qint32 TimeOfDayHundredths()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    // E.g. 13:05:30.25 gives 4680000 + 30000 + 3000 + 25 = 4713025.
    return h * 360000 + m * 6000 + s * 100 + c;
}

qint32 ElapsedHundredths(qint32 start, qint32 now)
{
    // A day has 8640000 hundredths, which are added back past midnight; e.g. start 8639900 and now
    // 100 give 200.
    return now < start ? now + 8640000 - start : now - start;
}

static QString g_todayText;
static QString g_todayCompact;
static int g_todayYear2 = 0;
static int g_todayMonth = 0;
static int g_todayDay = 0;

static QString TwoDigitYear(int year)
{
    // Years 1900–1999 lose 1900 and all others lose 2000, then the result is padded to at least
    // two digits.
    return ZeroPad2(year >= 1900 && year <= 1999 ? year - 1900 : year - 2000);
}

void RefreshTodayStrings()
{
    int y, m, d, w;
    DecodeDateToday(y, m, d, w);
    // The text has the form "dd.mm.yy" in eight characters; the compact form drops the dots.
    g_todayText = ZeroPad2(d) + QLatin1Char('.') + ZeroPad2(m) + QLatin1Char('.') + TwoDigitYear(y);
    g_todayCompact = CompactDateText(g_todayText);
    // Gives the same number as TwoDigitYear for years 1900–2099.
    g_todayYear2 = y - 1900 - (y >= 2000 ? 100 : 0);
    g_todayMonth = m;
    g_todayDay = d;
}

// The texts and words are made at their first use.
static void EnsureTodayStrings()
{
    // An empty text means the texts are not built yet. Once built, they stay until
    // RefreshTodayStrings is called again, even past midnight.
    if (g_todayText.isEmpty())
        RefreshTodayStrings();
}

QString TodayText()
{
    EnsureTodayStrings();
    return g_todayText;
}

QString TodayCompact()
{
    EnsureTodayStrings();
    return g_todayCompact;
}

int TodayYear2()
{
    EnsureTodayStrings();
    return g_todayYear2;
}

int TodayMonth()
{
    EnsureTodayStrings();
    return g_todayMonth;
}

int TodayDay()
{
    EnsureTodayStrings();
    return g_todayDay;
}

QString NumToTextDec(int decimals, long double value)
{
    // The text is cut to 30 characters.
    return FormatFixedDigits(value, decimals).left(30);
}

QString NumToText(long double value)
{
    return NumToTextDec(0, value);
}

QString ZeroPadInt(qint64 value, int width)
{
    QString t = QString::number(value);
    // Only pads; a longer number is kept whole.
    if (t.size() < width)
        t = QString(width - t.size(), QLatin1Char('0')) + t;
    return t;
}

QString ZeroPad2(qint64 value)
{
    return ZeroPadInt(value, 2);
}

QString ZeroPad3(qint64 value)
{
    return ZeroPadInt(value, 3);
}

QString CompactDateText(const QString& date8)
{
    // Padding to eight characters keeps short input from failing the cuts. Characters 0–1, 3–4 and
    // 6–7 are kept, so "ab.cd.ef" gives "abcdef".
    const QString d = date8.leftJustified(8, QLatin1Char(' '));
    return d.mid(0, 2) + d.mid(3, 2) + d.mid(6, 2);
}

static int g_lastFindResult = 0;
static int g_lastExistsIoResult = 0;

bool FileExistsS(const QString& path)
{
    const QString normalized = platform::NormalizeSeparators(path);
    // A path that ends in a separator has no name part and never counts as existing.
    const QString namePart = normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
    const QString resolved = platform::ResolvePath(path);
    g_lastExistsIoResult = 0;
    // A path that cannot be resolved counts as path-not-found.
    if (resolved.isEmpty()) {
        g_lastFindResult = platform::ErrPathNotFound;
        return false;
    }
    const QFileInfo info(resolved);
    // A directory or a missing file gives file-not-found when its folder exists, else
    // path-not-found.
    if (info.exists() && !info.isDir())
        g_lastFindResult = 0;
    else
        g_lastFindResult = QFileInfo::exists(info.absolutePath()) ? platform::ErrFileNotFound : platform::ErrPathNotFound;
    return g_lastFindResult == 0 && g_lastExistsIoResult == 0 && !namePart.isEmpty();
}

bool FileIsEmptyByReset(const QString& path)
{
    const QString resolved = platform::ResolvePath(path);
    // A file that is missing, unresolvable or not a regular file counts as empty.
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile())
        return true;
    QFile file(resolved);
    if (!platform::OpenQFileByRule(file, QIODevice::ReadOnly))
        return false; // it exists, but cannot be measured: not taken for empty
    return file.size() == 0;
}

bool FileEmptyOrMissingChecked(const QString& path)
{
    // For version codes up to 10, the open-and-measure check decides.
    if (GetWindowsVersionCode() <= 10)
        return FileIsEmptyByReset(path);
    const QString resolved = platform::ResolvePath(path);
    if (resolved.isEmpty())
        return true;
    const QFileInfo info(resolved);
    if (info.isFile())
        return info.size() == 0;
    if (!info.exists())
        return true;
    // the size could not be read: the folder's listing decides
    const QFileInfoList found = QDir(info.absolutePath()).entryInfoList({info.fileName()}, QDir::Files | QDir::Hidden);
    // No listed file counts as empty.
    return found.isEmpty() || found.first().size() == 0;
}

bool FileEmptyOrMissing(const QString& path, TTextFile& file)
{
    // The file is only named here; the answer comes from the path.
    file.Assign(path);
    return FileEmptyOrMissingChecked(path);
}

int LastFindResult()
{
    return g_lastFindResult;
}

int LastExistsIoResult()
{
    return g_lastExistsIoResult;
}

QString TrimRightS(const QString& text)
{
    int n = text.size();
    // Only spaces are trimmed, not tabs.
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

QByteArray TrimRightS(const QByteArray& text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1) == ' ')
        --n;
    return text.left(n);
}

bool TestBitNumber(const QByteArray& bytes, int n)
{
    // Bits count from 1 at the lowest bit of the first byte; e.g. n 10 is bit 1 of byte 1, value
    // 2.
    if (n <= 0 || n > bytes.size() * 8)
        return false;
    const int bit = n - 1;
    return (quint8(bytes.at(bit / 8)) >> (bit % 8)) & 1;
}

namespace {

// The upper case of every byte of code page 1250, made at compile time:
// searches compare through it for every byte of every record.
constexpr std::array<quint8, 256> MakeUpperCz()
{
    // The two tables pair by index: each byte in lower maps to the byte at the same place in
    // upper.
    constexpr quint8 lower[] = {0xE1, 0xE4, 0xE8, 0xEF, 0xE9, 0xEC, 0xED, 0xE5, 0xBE, 0xF2, 0xF3,
                                0xF4, 0xF6, 0xE0, 0xF8, 0x9A, 0x9D, 0xFA, 0xF9, 0xFC, 0xFD, 0x9E};
    constexpr quint8 upper[] = {0xC1, 0xC4, 0xC8, 0xCF, 0xC9, 0xCC, 0xCD, 0xC5, 0xBC, 0xD2, 0xD3,
                                0xD4, 0xD6, 0xC0, 0xD8, 0x8A, 0x8D, 0xDA, 0xD9, 0xDC, 0xDD, 0x8E};
    std::array<quint8, 256> of{};
    // ASCII a–z move down by 32, and other bytes map to themselves before the paired bytes are
    // set.
    for (int b = 0; b < 256; ++b)
        of[size_t(b)] = quint8(b >= 'a' && b <= 'z' ? b - 32 : b);
    for (size_t i = 0; i < sizeof lower; ++i)
        of[lower[i]] = upper[i];
    return of;
}

constexpr std::array<quint8, 256> UpperCz = MakeUpperCz();

} // namespace

char UpCaseCz(char c)
{
    return char(UpperCz[quint8(c)]);
}

static int FindIn(const QByteArray& pattern, const QByteArray& buffer, bool noCase)
{
    // An empty pattern, or one longer than the buffer, gives 0.
    if (pattern.isEmpty() || pattern.size() > buffer.size())
        return 0;
    for (int i = 0; i + pattern.size() <= buffer.size(); ++i) {
        int k = 0;
        // Only buffer bytes are upper-cased, so a case-blind pattern must already be in upper
        // case.
        while (k < pattern.size()
               && (noCase ? UpCaseCz(buffer.at(i + k)) : buffer.at(i + k)) == pattern.at(k))
            ++k;
        // The position is 1-based, so "BC" in "ABC" gives 2; 0 means not found.
        if (k == pattern.size())
            return i + 1;
    }
    return 0;
}

int FindInBuffer(const QByteArray& pattern, const QByteArray& buffer)
{
    return FindIn(pattern, buffer, false);
}

int FindInBufferNoCase(const QByteArray& pattern, const QByteArray& buffer)
{
    return FindIn(pattern, buffer, true);
}

} // namespace base

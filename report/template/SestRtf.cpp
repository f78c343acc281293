/*
 * Reads RTF text and hands its characters and formatting to a TRtfSink. ParseRtf walks the text
 * one character at a time. A backslash goes through ParseKeyword and TranslateKeyword, then to
 * ApplyProperty or PutDocumentChar. Braces push and pop a TState on a bounded stack. \bin raw
 * bytes and \' hex pairs are decoded through the current character set. The colour and font tables
 * are collected into m_colors and m_fonts, which later \cf and \f words look up. Reset prepares
 * the state a document starts from; ParseRtf itself resets only the remembered document status.
 */
#include "report/template/SestRtf.h"

#include "base/RaCodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace report {

namespace {

// The largest length of a paragraph or font property, in twips.
constexpr qint32 MaxRtfLength = 100000;
// The largest font size, in half points.
constexpr qint32 MaxRtfHalfPoints = 3276;

// kwChar hands a fixed character to the sink. kwDest opens a table, numbered text or a skipped
// group. kwProp sets a value through ApplyProperty. kwSpec covers \bin, \' and \*.
enum TKeywordKind { kwChar, kwDest, kwProp, kwSpec };

// Default is the value used when the word has no parameter or ForceDefault is set. For example,
// \qr7 still applies 1.
struct TKeyword
{
    const char* Word;
    TKeywordKind Kind;
    qint32 Default;
    bool ForceDefault;
    char16_t Char; // kwChar: the character handed on
};

// Properties recognised without an effect share the index kind kwProp and
// are told apart by name in ApplyProperty.
const TKeyword Keywords[] = {
    {"b", kwProp, 1, false, 0},
    {"i", kwProp, 1, false, 0},
    {"ul", kwProp, 1, false, 0},
    {"ulnone", kwProp, 1, false, 0},
    {"strike", kwProp, 1, false, 0},
    {"f", kwProp, 0, false, 0},
    {"fcharset", kwProp, 0, false, 0},
    {"fs", kwProp, 12, false, 0},
    {"cf", kwProp, 0, false, 0},
    {"li", kwProp, 0, false, 0},
    {"ri", kwProp, 0, false, 0},
    {"fi", kwProp, 0, false, 0},
    {"pnindent", kwProp, 0, false, 0},
    {"sl", kwProp, 0, false, 0},
    {"deftab", kwProp, 512, false, 0},
    {"ql", kwProp, 0, true, 0},
    {"qr", kwProp, 1, true, 0},
    {"qc", kwProp, 2, true, 0},
    {"qj", kwProp, 3, true, 0},
    {"pard", kwProp, 0, false, 0},
    {"plain", kwProp, 0, false, 0},
    {"red", kwProp, 0, false, 0},
    {"green", kwProp, 0, false, 0},
    {"blue", kwProp, 0, false, 0},
    {"cols", kwProp, 1, false, 0},
    {"sbknone", kwProp, 0, true, 0},
    {"sbkcol", kwProp, 0, true, 0},
    {"sbkeven", kwProp, 0, true, 0},
    {"sbkodd", kwProp, 0, true, 0},
    {"sbkpage", kwProp, 0, true, 0},
    {"pgnx", kwProp, 0, false, 0},
    {"pgny", kwProp, 0, false, 0},
    {"pgndec", kwProp, 0, true, 0},
    {"pgnucrm", kwProp, 0, true, 0},
    {"pgnlcrm", kwProp, 0, true, 0},
    {"pgnucltr", kwProp, 0, true, 0},
    {"pgnlcltr", kwProp, 0, true, 0},
    {"paperw", kwProp, 12240, false, 0},
    {"paperh", kwProp, 15480, false, 0},
    {"margl", kwProp, 1800, false, 0},
    {"margr", kwProp, 1800, false, 0},
    {"margt", kwProp, 1440, false, 0},
    {"margb", kwProp, 1440, false, 0},
    {"pgnstart", kwProp, 1, true, 0},
    {"facingp", kwProp, 1, true, 0},
    {"landscape", kwProp, 1, true, 0},
    {"par", kwChar, 0, false, u'\n'},
    {"\n", kwChar, 0, false, u'\n'},
    {"\r", kwChar, 0, false, u'\n'},
    {"row", kwChar, 0, false, u'\n'},
    {"tab", kwChar, 0, false, u'\t'},
    {"cell", kwChar, 0, false, u'\t'},
    {"ldblquote", kwChar, 0, false, u'\''},
    {"rdblquote", kwChar, 0, false, u'\''},
    {"{", kwChar, 0, false, u'{'},
    {"}", kwChar, 0, false, u'}'},
    {"\\", kwChar, 0, false, u'\\'},
    {"~", kwChar, 0, false, u' '},
    {"bin", kwSpec, 0, false, 0},
    {"'", kwSpec, 0, false, 0},
    {"*", kwSpec, 0, false, 0},
    {"colortbl", kwDest, 0, false, 0},
    {"fonttbl", kwDest, 0, false, 0},
    {"pntext", kwDest, 0, false, 0},
    {"author", kwDest, 0, false, 0},
    {"buptim", kwDest, 0, false, 0},
    {"comment", kwDest, 0, false, 0},
    {"creatim", kwDest, 0, false, 0},
    {"doccomm", kwDest, 0, false, 0},
    {"footer", kwDest, 0, false, 0},
    {"footerf", kwDest, 0, false, 0},
    {"footerl", kwDest, 0, false, 0},
    {"footerr", kwDest, 0, false, 0},
    {"footnote", kwDest, 0, false, 0},
    {"ftncn", kwDest, 0, false, 0},
    {"ftnsep", kwDest, 0, false, 0},
    {"ftnsepc", kwDest, 0, false, 0},
    {"header", kwDest, 0, false, 0},
    {"headerf", kwDest, 0, false, 0},
    {"headerl", kwDest, 0, false, 0},
    {"headerr", kwDest, 0, false, 0},
    {"info", kwDest, 0, false, 0},
    {"keywords", kwDest, 0, false, 0},
    {"operator", kwDest, 0, false, 0},
    {"pict", kwDest, 0, false, 0},
    {"printim", kwDest, 0, false, 0},
    {"private1", kwDest, 0, false, 0},
    {"revtim", kwDest, 0, false, 0},
    {"rxe", kwDest, 0, false, 0},
    {"stylesheet", kwDest, 0, false, 0},
    {"subject", kwDest, 0, false, 0},
    {"tc", kwDest, 0, false, 0},
    {"title", kwDest, 0, false, 0},
    {"txe", kwDest, 0, false, 0},
    {"xe", kwDest, 0, false, 0},
    {"fnil", kwDest, 0, false, 0},
    {"froman", kwDest, 0, false, 0},
    {"fswiss", kwDest, 0, false, 0},
    {"fmodern", kwDest, 0, false, 0},
    {"fscript", kwDest, 0, false, 0},
    {"fdecor", kwDest, 0, false, 0},
    {"ftech", kwDest, 0, false, 0},
};

// Linear, case-sensitive search on the whole word. Unknown words give nullptr, and
// TranslateKeyword ignores them unless \* came first.
const TKeyword* FindKeyword(const QString& word)
{
    for (const TKeyword& k : Keywords)
        if (word == QLatin1String(k.Word))
            return &k;
    return nullptr;
}

// Letters beyond the twentieth are read but dropped, so a longer word is looked up by its first
// twenty letters only.
constexpr int MaxKeywordLetters = 20;
// PushState refuses to save more than this many states and returns rsStackOverflow, which bounds
// the nesting of braces.
constexpr size_t MaxSavedStates = 10000;

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Returns -1 for anything that is not a hex digit; ParseRtf then stops with rsInvalidHex.
int HexDigit(QChar c)
{
    if (IsAsciiDigit(c))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Packs the channels with red in the low byte. Each channel is clamped to 0-255 first, so (300,
// 128, 0) gives 255 + 128 * 256 = 33023.
TColor RgbColor(int red, int green, int blue)
{
    return std::clamp(red, 0, 255) + 256 * std::clamp(green, 0, 255) + 65536 * std::clamp(blue, 0, 255);
}

// Only the listed charset numbers have a codec; every other number, 0 included, gives nullptr, and
// the caller falls back to Windows-1250.
const char* CharsetCodec(int charset)
{
    switch (charset) {
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    default: return nullptr;
    }
}

} // namespace

// Bytes below 0x80 are the ASCII character itself. Other bytes are decoded by the charset's codec
// when Qt knows it and the byte yields exactly one character; otherwise the Windows-1250 table of
// base::CodePageChar is used.
QChar CharsetByteToChar(quint8 byte, int charset)
{
    if (byte < 0x80)
        return QChar(byte);
    if (const char* codec = CharsetCodec(charset)) {
        QStringDecoder decoder(codec);
        if (decoder.isValid()) {
            const char raw = char(byte);
            const QString text = decoder.decode(QByteArrayView(&raw, 1));
            if (text.size() == 1)
                return text[0];
        }
    }
    return QChar(base::CodePageChar(base::TCodePage::Windows1250, byte));
}

TRtfReader::TRtfReader(TRtfSink& sink) : m_sink(sink) {}
TRtfReader::~TRtfReader() = default;

// The character format starts from the given one, but with FontNumber -1, so no table font is
// selected until an \f word. The stack, both tables, any pending \bin or hex pair and the status
// are all emptied.
void TRtfReader::Reset(const TCHP& initial)
{
    m_state = TState();
    m_state.Chp = initial;
    m_state.Chp.FontNumber = -1;
    m_stack.clear();
    m_depth = 0;
    m_fonts.clear();
    m_currentFont = -1;
    m_colors.clear();
    m_red = m_green = m_blue = 0;
    m_inColorTable = false;
    m_fontTableDepth = 0;
    m_skipIfUnknown = false;
    m_numberedText = false;
    m_numberedDepth = 0;
    m_numberedPosition = 0;
    m_rawBytesLeft = 0;
    m_hexValue = 0;
    m_hexDigits = 0;
    m_documentStatus = rsOk;
}

// Finds the entry of that number or appends one with an empty name and charset 0. A push_back can
// move the vector, so a returned reference is only good until the next entry is added.
TRadekFontu& TRtfReader::FontEntry(qint32 number)
{
    for (TRadekFontu& font : m_fonts)
        if (font.Number == number)
            return font;
    m_fonts.push_back(TRadekFontu{number, QString(), 0});
    return m_fonts.back();
}

// Inside a skipped destination (Destination 1) the character is dropped. A sink failure on a
// character from a control word or an escape is returned so that the parse stops there; a plain
// text character's failure is only remembered.
int TRtfReader::PutDocumentChar(QChar c, bool fromControl)
{
    if (m_state.Destination == 1)
        return rsOk;
    const int status = m_sink.PutChar(c);
    if (status == rsOk)
        return rsOk;
    if (fromControl)
        return status;
    m_documentStatus = status; // remembered as the final status only
    return rsOk;
}

// Without RTF, each character goes straight to the sink, and the first failure ends the call
// before the closing QChar(0) is sent. In RTF mode the sink's text is ended with QChar(0) on
// normal completion and when a keyword fails.
int TRtfReader::ParseRtf(const QString& text, bool rtf)
{
    if (!rtf) {
        for (const QChar c : text) {
            const int status = m_sink.PutChar(c);
            if (status != rsOk)
                return status;
        }
        m_sink.PutChar(QChar(0));
        return rsOk;
    }
    m_documentStatus = rsOk;
    qsizetype i = 0;
    while (i < text.size()) {
        if (m_depth < 0)
            return rsStackUnderflow;
        const QChar c = text[i++];
        // Checked before backslash and braces, so while bytes of \bin remain, even '\\', '{' and
        // '}' are taken as data.
        if (m_state.Internal == 1) {
            // A raw byte of \bin: the text's character as a byte of the
            // current character set.
            bool ok = true;
            // The character is turned back into its Windows-1250 byte and decoded in the current
            // charset. A character with no such byte is handed on as it is.
            const QByteArray byte = base::ToCp1250(QString(c), &ok);
            const QChar decoded = ok ? CharsetByteToChar(quint8(byte.at(0)), m_state.Chp.Charset) : c;
            if (--m_rawBytesLeft <= 0)
                m_state.Internal = 0;
            const int status = PutDocumentChar(decoded, true);
            if (status != rsOk)
                return status;
            continue;
        }
        // ParseKeyword is given the index just past the backslash and advances it past the whole
        // control word.
        if (c == QLatin1Char('\\')) {
            const int status = ParseKeyword(text, i);
            if (status != rsOk) {
                m_sink.PutChar(QChar(0));
                return status;
            }
            continue;
        }
        if (c == QLatin1Char('{')) {
            const int status = PushState();
            if (status != rsOk)
                return status;
            continue;
        }
        if (c == QLatin1Char('}')) {
            const int status = PopState();
            if (status != rsOk)
                return status;
            continue;
        }
        // Bare NUL, CR and LF in the text are ignored. Line ends reach the sink only from \par,
        // \row, or a backslash followed by a line end.
        if (c == QChar(0) || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        // Set by \'; two hex digits form one byte. For example, \'e9 gives 14 * 16 + 9 = 233,
        // which is then decoded in the current charset.
        if (m_state.Internal == 2) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return rsInvalidHex;
            m_hexValue = m_hexValue * 16 + digit;
            if (++m_hexDigits == 2) {
                m_state.Internal = 0;
                const QChar decoded = CharsetByteToChar(quint8(m_hexValue), m_state.Chp.Charset);
                m_hexValue = m_hexDigits = 0;
                const int status = PutDocumentChar(decoded, true);
                if (status != rsOk)
                    return status;
            }
            continue;
        }
        // A ';' closes one colour entry with the components gathered so far and zeroes them. For
        // example, \red255\green0\blue0; appends 255, and a lone ';' appends 0.
        if (m_inColorTable) {
            if (c == QLatin1Char(';')) {
                m_colors.push_back(RgbColor(m_red, m_green, m_blue));
                m_red = m_green = m_blue = 0;
            }
            continue;
        }
        if (m_fontTableDepth > 0) {
            // Names are collected in the table itself and in its entries'
            // braces, never in groups nested deeper (alternative names,
            // panose numbers).
            if (c != QLatin1Char(';') && m_fontTableDepth <= 2 && m_currentFont >= 0)
                m_fonts[size_t(m_currentFont)].Name += c;
            continue;
        }
        const int status = PutDocumentChar(c, false);
        if (status != rsOk)
            return status;
    }
    // An unmatched brace outranks a remembered sink failure. A well-formed text returns the status
    // of the first text character the sink refused, or rsOk.
    m_sink.PutChar(QChar(0));
    if (m_depth > 0)
        return rsUnmatchedBrace;
    if (m_depth < 0)
        return rsStackUnderflow;
    return m_documentStatus;
}

// The new group starts with Internal 0, so a pending hex pair does not continue inside it. Inside
// the font table the depth counts nesting: the table is 1, each entry's braces 2, and anything
// deeper 3 or more.
int TRtfReader::PushState()
{
    if (m_stack.size() >= MaxSavedStates)
        return rsStackOverflow;
    m_stack.push_back(m_state);
    m_state.Internal = 0;
    ++m_depth;
    if (m_fontTableDepth > 0)
        ++m_fontTableDepth;
    return rsOk;
}

// The closing group's NumberingIndent survives the restore, so a \pnindent given inside a
// numbering group lasts beyond it. Closing any group ends colour table collection.
int TRtfReader::PopState()
{
    if (m_stack.empty())
        return rsStackUnderflow;
    const qint32 numberingIndent = m_state.Pap.NumberingIndent;
    // Compared before the restore so that the sink hears of a character format change only when
    // the group actually changed it.
    const bool fontChanged = !(m_stack.back().Chp == m_state.Chp);
    m_state = m_stack.back();
    m_state.Pap.NumberingIndent = numberingIndent;
    m_stack.pop_back();
    --m_depth;
    m_inColorTable = false;
    if (m_fontTableDepth > 0)
        --m_fontTableDepth;
    if (m_numberedText && m_depth < m_numberedDepth) {
        // The number stands in the hanging indent; the text goes on where
        // the paragraph began.
        m_numberedText = false;
        m_sink.SetPositionTwips(m_numberedPosition);
    }
    if (fontChanged)
        m_sink.FormatChanged(true);
    return rsOk;
}

// A non-letter after the backslash is a one-character control symbol such as \{ or \'. Otherwise
// letters, an optional '-' and digits follow. For example, "\fs24 Hi" gives fs with 24 and
// consumes the space, while "\b0x" gives b with 0 and reads 'x' again as text.
int TRtfReader::ParseKeyword(const QString& text, qsizetype& i)
{
    if (i >= text.size())
        return rsEndOfFile;
    QChar c = text[i++];
    if (!IsAsciiLetter(c))
        return TranslateKeyword(QString(c), false, 0);
    QString word;
    while (IsAsciiLetter(c)) {
        if (word.size() < MaxKeywordLetters)
            word += c;
        if (i >= text.size()) {
            c = QChar(0);
            break;
        }
        c = text[i++];
    }
    bool negative = false;
    bool hasParam = false;
    qint64 param = 0;
    if (c == QLatin1Char('-')) {
        negative = true;
        if (i >= text.size())
            return rsEndOfFile;
        c = text[i++];
    }
    if (IsAsciiDigit(c)) {
        hasParam = true;
        while (IsAsciiDigit(c)) {
            // Saturates at 32 bits.
            param = std::min<qint64>(param * 10 + c.unicode() - '0', qint64(std::numeric_limits<qint32>::max()) + 1);
            if (i >= text.size()) {
                c = QChar(0);
                break;
            }
            c = text[i++];
        }
        if (negative)
            param = -param;
        param = std::clamp<qint64>(param, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    }
    if (c != QChar(0) && c != QLatin1Char(' '))
        --i; // read again as text
    return TranslateKeyword(word, hasParam, qint32(param));
}

// After \* an unknown word turns its group into a skipped destination; any word clears that flag.
// The skipping lives in m_state, so it ends when the group's brace restores the saved state.
int TRtfReader::TranslateKeyword(const QString& word, bool hasParam, qint32 param)
{
    const TKeyword* keyword = FindKeyword(word);
    if (!keyword) {
        if (m_skipIfUnknown)
            m_state.Destination = 1;
        m_skipIfUnknown = false;
        return rsOk;
    }
    m_skipIfUnknown = false;
    switch (keyword->Kind) {
    case kwProp:
        return ApplyProperty(word, keyword->ForceDefault || !hasParam ? keyword->Default : param);
    case kwChar:
        return PutDocumentChar(QChar(keyword->Char), true);
    case kwDest:
        if (m_state.Destination == 1)
            return rsOk;
        if (word == QLatin1String("colortbl")) {
            m_colors.clear();
            m_inColorTable = true;
            m_red = m_green = m_blue = 0;
        } else if (word == QLatin1String("fonttbl")) {
            m_fonts.clear();
            m_currentFont = -1;
            m_fontTableDepth = 1;
        } else if (word == QLatin1String("pntext")) {
            // Remembers the depth and the sink position where the numbered text began. PopState
            // moves the sink back there when that group closes.
            m_numberedText = true;
            m_numberedDepth = m_depth;
            m_numberedPosition = m_sink.PositionTwips();
        } else {
            m_state.Destination = 1;
        }
        return rsOk;
    case kwSpec:
        // \bin enters raw mode even inside a skipped group, so that its bytes are consumed rather
        // than parsed; PutDocumentChar then drops them.
        if (word == QLatin1String("bin")) {
            if (param > 0) {
                m_state.Internal = 1;
                m_rawBytesLeft = param;
            }
        } else if (m_state.Destination != 1) {
            // In a skipped group \' starts no hex pair; its two digits fall through as text and
            // are dropped there.
            if (word == QLatin1String("'")) {
                m_state.Internal = 2;
                m_hexValue = m_hexDigits = 0;
            } else {
                m_skipIfUnknown = true;
            }
        }
        return rsOk;
    }
    return rsOk;
}

// Character properties report FormatChanged(true) and paragraph properties FormatChanged(false).
// Words that are recognised but have no effect report nothing.
int TRtfReader::ApplyProperty(const QString& word, qint32 value)
{
    TCHP& chp = m_state.Chp;
    TParaFormat& pap = m_state.Pap;
    const bool inFontTable = m_fontTableDepth > 0;
    // The font table's own words are read even in its skipped family groups.
    if (inFontTable && (word == QLatin1String("f") || word == QLatin1String("fcharset"))) {
        if (word == QLatin1String("f")) {
            // Creates the entry if needed and makes it current, so the name characters and the
            // \fcharset that follow go to it.
            FontEntry(value);
            for (size_t k = 0; k < m_fonts.size(); ++k)
                if (m_fonts[k].Number == value)
                    m_currentFont = int(k);
        } else if (m_currentFont >= 0) {
            m_fonts[size_t(m_currentFont)].Charset = quint8(value);
        }
        return rsOk;
    }
    if (m_state.Destination == 1)
        return rsOk;
    if (m_inColorTable) {
        if (word == QLatin1String("red"))
            m_red = value;
        else if (word == QLatin1String("green"))
            m_green = value;
        else if (word == QLatin1String("blue"))
            m_blue = value;
        return rsOk;
    }
    bool font = true;
    if (word == QLatin1String("b"))
        chp.Bold = value > 0;
    else if (word == QLatin1String("i"))
        chp.Italic = value > 0;
    else if (word == QLatin1String("ul"))
        chp.Underline = value > 0;
    else if (word == QLatin1String("ulnone"))
        chp.Underline = false;
    else if (word == QLatin1String("strike"))
        chp.StrikeOut = value > 0;
    else if (word == QLatin1String("f")) {
        // A number not in the table adds an empty entry and gives charset 0. A blank table name
        // keeps the current font name.
        const TRadekFontu& entry = FontEntry(value);
        chp.FontNumber = value;
        if (!entry.Name.trimmed().isEmpty())
            chp.FontName = entry.Name.trimmed();
        chp.Charset = entry.Charset;
    } else if (word == QLatin1String("fcharset"))
        chp.Charset = quint8(value);
    else if (word == QLatin1String("fs"))
        chp.HalfPoints = std::clamp(value, 0, MaxRtfHalfPoints);
    else if (word == QLatin1String("cf"))
        chp.Color = value >= 0 && size_t(value) < m_colors.size() ? m_colors[size_t(value)] : 0;
    else {
        font = false;
        // lengths in twips, bounded where they are read (about 1.7 m either
        // way), so that the layout never computes outside 32 bits
        const int length = std::clamp(value, -MaxRtfLength, MaxRtfLength);
        if (word == QLatin1String("li"))
            pap.LeftIndent = length;
        else if (word == QLatin1String("ri"))
            pap.RightIndent = length;
        else if (word == QLatin1String("fi"))
            pap.FirstIndent = length;
        else if (word == QLatin1String("pnindent"))
            pap.NumberingIndent = length == 0 ? 200 : length;
        else if (word == QLatin1String("sl"))
            pap.LineSpacing = length;
        else if (word == QLatin1String("deftab"))
            m_state.TabWidth = length;
        else if (word == QLatin1String("ql") || word == QLatin1String("qr") || word == QLatin1String("qc")
                 || word == QLatin1String("qj"))
            pap.Alignment = quint8(value);
        else if (word == QLatin1String("pard")) {
            // Also ends numbered text and resets the sink's position to the paragraph start.
            pap = TParaFormat();
            m_numberedText = false;
            m_sink.ResetPosition();
        } else if (word == QLatin1String("plain")) {
            // Clears the styles and the colour but keeps the font, charset and size.
            chp.Bold = chp.Underline = chp.Italic = chp.StrikeOut = false;
            chp.Color = 0;
            font = true;
        } else {
            return rsOk; // recognised, no effect
        }
    }
    m_sink.FormatChanged(font);
    return rsOk;
}

} // namespace report

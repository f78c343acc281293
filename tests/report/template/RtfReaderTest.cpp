// The RTF reader: what reaches the character step, in which format, and
// the statuses of malformed texts.
#include "report/template/SestRtf.h"

#include <gtest/gtest.h>

using namespace report;

namespace {

// Records every character as "c" plus its format: b, i, u, s, font name,
// charset, half-points and colour when they differ from the start.
class TRecorder : public TRtfSink
{
public:
    // Parse sets this right after building the reader, because the reader is constructed from this
    // recorder. PutChar reads the current character format through it, so it must not be null once
    // parsing starts.
    TRtfReader* Reader = nullptr;
    QString Text;
    QStringList Formats; // one per run of equal format
    // Counts the NUL characters the reader hands over. The cases expect exactly one when the text
    // was read to its end, and none when reading stopped early.
    int Ends = 0;
    int FullAfter = -1; // report a full line after this many characters

    // A NUL is an end marker, not text: it is counted and answered with rsOk, and Text and Formats
    // are left alone.
    int PutChar(QChar c) override
    {
        if (c == QChar(0)) {
            ++Ends;
            return rsOk;
        }
        Text += c;
        const TCHP& chp = Reader->Chp();
        // The key is the switched-on flags followed by font/charset/half-points/colour. Bold Arial
        // in set 238 at 20 half-points in colour 0 gives "b Arial/238/20/0".
        QString format = QStringLiteral("%1%2%3%4 %5/%6/%7/%8")
                             .arg(chp.Bold ? "b" : "")
                             .arg(chp.Italic ? "i" : "")
                             .arg(chp.Underline ? "u" : "")
                             .arg(chp.StrikeOut ? "s" : "")
                             .arg(chp.FontName)
                             .arg(chp.Charset)
                             .arg(chp.HalfPoints)
                             .arg(chp.Color);
        // The colon stops one key from matching the start of a longer one. " Arial/238/20/0" is a
        // prefix of " Arial/238/20/05", but " Arial/238/20/0:" is not, so colour 5 after colour 0
        // still opens a new run.
        if (Formats.isEmpty() || !Formats.last().startsWith(format + QLatin1Char(':')))
            Formats << format + QLatin1Char(':');
        Formats.last() += c;
        // The check comes after the append, so with FullAfter 2 the second character and every
        // later one return rsLineFull; -1 never does.
        if (FullAfter >= 0 && Text.size() >= FullAfter)
            return rsLineFull;
        return rsOk;
    }
};

// Copies what the recorder gathered, because the recorder lives only inside Parse.
struct TResult
{
    int Status;
    QString Text;
    QStringList Formats;
    int Ends;
};

// Each call builds a fresh recorder and reader, so no format or status carries over from one case
// to the next. fullAfter goes straight to the recorder.
TResult Parse(const QString& rtf, bool isRtf = true, int fullAfter = -1)
{
    TRecorder recorder;
    recorder.FullAfter = fullAfter;
    TRtfReader reader(recorder);
    recorder.Reader = &reader;
    TCHP start;
    start.FontName = QStringLiteral("Arial");
    start.HalfPoints = 20;
    // Reset sets the starting format that every expected format string is measured against. With
    // Arial at 20 half-points, the cases show charset 238 and colour 0 as the other start values.
    reader.Reset(start);
    const int status = reader.ParseRtf(rtf, isRtf);
    return {status, recorder.Text, recorder.Formats, recorder.Ends};
}

} // namespace

TEST(RtfReaderTest, CharactersAndFormats)
{
    struct TCase { const char* Rtf; const char* Text; const char* Formats; const char* Why; };
    // Formats lists the runs joined by "|", each written as key, colon and that run's characters.
    // For example, "Hello |b ...:world" appears when \b switches bold on between the words.
    const TCase cases[] = {
        {"{\\rtf1 Hello \\b world\\b0 }", "Hello world", " Arial/238/20/0:Hello |b Arial/238/20/0:world",
         "bold switched on and off"},
        {"{\\rtf1 \\'e8\\'ed}", "čí", " Arial/238/20/0:čí", "hex bytes in code page 1250"},
        {"{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0\\'e8}", "č", " Times/0/20/0:č", "charset 0 reads as 1250"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset204 Cyr;}}\\f1\\'e0}", "а", " Cyr/204/20/0:а", "a Cyrillic byte"},
        {"{\\rtf1 a{\\*\\zzz hidden}b}", "ab", " Arial/238/20/0:ab", "unknown destination after \\*"},
        {"{\\rtf1 a{\\zzz shown}b}", "ashownb", " Arial/238/20/0:ashownb", "unknown word alone is ignored"},
        {"{\\rtf1 \\ldblquote x\\rdblquote}", "'x'", " Arial/238/20/0:'x'", "typographic quotes as apostrophes"},
        {"{\\rtf1 a\\par b\\tab c\\~d\\{\\}\\\\}", "a\nb\tc d{}\\", " Arial/238/20/0:a\nb\tc d{}\\", "character words"},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 r\\cf5 k\\cf0 z}", "rkz",
         " Arial/238/20/255:r| Arial/238/20/0:kz", "colour table: 0 black, 1 red, beyond: black"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman Times New Roman;}}\\f1 x\\f0 y}", "xy",
         " Times New Roman/0/20/0:x| Arial/238/20/0:y", "font table keyed by number, families skipped"},
        {"{\\rtf1{\\fonttbl\\f3\\fnil Courier New;\\f7 Verdana;}\\f7 v\\f3 c}", "vc",
         " Verdana/0/20/0:v| Courier New/0/20/0:c", "a table without per-entry braces keeps its names"},
        {"{\\rtf1{\\fonttbl{\\f9 Tahoma{\\*\\panose 020b}{\\*\\falt Alt};}}\\f9 t}", "t", " Tahoma/0/20/0:t",
         "nested groups of an entry add nothing to its name"},
        {"{\\rtf1 \\fs32\\i\\ul\\strike a\\plain b\\ulnone}", "ab", "ius Arial/238/32/0:a| Arial/238/32/0:b",
         "plain keeps font and size"},
        {"{\\rtf1 {\\b a}b}", "ab", "b Arial/238/20/0:a| Arial/238/20/0:b", "a group restores the format"},
        {"{\\rtf1 \\b99999999999999999999 a\\fs-99999999999999 b}", "ab",
         "b Arial/238/20/0:a|b Arial/238/0/0:b", "parameters saturate at 32 bits; a font size is bounded"},
        {"{\\rtf1 \\bin3 {\\'x}", "{\\'x", " Arial/238/20/0:{\\'x", "raw bytes are text"},
        {"{\\rtf1 \\bin1 č}", "č", " Arial/238/20/0:č", "a raw byte by the character set"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset204 Cyr;}}\\f1\\bin1 č}", "и", " Cyr/204/20/0:и",
         "the same byte in the Cyrillic set"},
        {"{\\rtf1{\\info{\\title T}}{\\header H}x}", "x", " Arial/238/20/0:x", "skipped destinations"},
    };
    for (const TCase& c : cases) {
        const TResult r = Parse(QString::fromUtf8(c.Rtf));
        EXPECT_EQ(r.Status, rsOk) << c.Why;
        EXPECT_EQ(r.Text, c.Text) << c.Why;
        EXPECT_EQ(r.Formats.join(QLatin1Char('|')), c.Formats) << c.Why;
        // Every case is well formed, so each parse must reach the end and send one end marker.
        EXPECT_EQ(r.Ends, 1) << c.Why;
    }
}

// Text holds only what reached PutChar before reading stopped. Ends shows whether the end marker
// was still sent: it is sent for the unclosed group and the truncated control words, but not for
// the stray brace or the bad hex digit.
TEST(RtfReaderTest, Statuses)
{
    struct TCase { const char* Rtf; int Status; const char* Text; int Ends; const char* Why; };
    const TCase cases[] = {
        {"{\\rtf1 a}}b", rsStackUnderflow, "a", 0, "a } without its {"},
        {"}a", rsStackUnderflow, "", 0, "a } at the start"},
        {"{\\rtf1 a", rsUnmatchedBrace, "a", 1, "a { without its }"},
        {"{\\rtf1 a\\'g0b}", rsInvalidHex, "a", 0, "a bad hex digit stops reading"},
        {"{\\rtf1 a\\", rsEndOfFile, "a", 1, "the text ends inside a control word"},
        {"{\\rtf1 a\\fs-", rsEndOfFile, "a", 1, "the text ends after the minus"},
        {"{\\rtf1 a\\b}", rsOk, "a", 1, "a word at the end is complete"},
    };
    for (const TCase& c : cases) {
        const TResult r = Parse(QString::fromUtf8(c.Rtf));
        EXPECT_EQ(r.Status, c.Status) << c.Why;
        EXPECT_EQ(r.Text, c.Text) << c.Why;
        EXPECT_EQ(r.Ends, c.Ends) << c.Why;
    }
}

TEST(RtfReaderTest, FullLines)
{
    // Without RTF every character goes to the step, which stops the text.
    TResult plain = Parse(QStringLiteral("ab\\cd"), false, 3);
    EXPECT_EQ(plain.Status, rsLineFull);
    EXPECT_EQ(plain.Text, QStringLiteral("ab\\"));
    // A full line from document text is only remembered ...
    TResult text = Parse(QStringLiteral("{\\rtf1 abcd}"), true, 2);
    EXPECT_EQ(text.Status, rsLineFull);
    EXPECT_EQ(text.Text, QStringLiteral("abcd"));
    // ... but one from a control word stops reading.
    TResult word = Parse(QStringLiteral("{\\rtf1 a\\tab b}"), true, 2);
    // Once "a" and the tab reach the limit, "b" is never delivered.
    EXPECT_EQ(word.Status, rsLineFull);
    EXPECT_EQ(word.Text, QStringLiteral("a\t"));
}

// One reader parses two texts in turn. The first leaves its group open and its status unchecked,
// and the second continues from the paragraph state the first left behind.
TEST(RtfReaderTest, ParagraphProperties)
{
    TRecorder recorder;
    TRtfReader reader(recorder);
    recorder.Reader = &reader;
    reader.Reset(TCHP());
    // Each control word sets the paragraph field checked below; \qc gives alignment 2.
    reader.ParseRtf(QStringLiteral("{\\rtf1\\li100\\ri200\\fi-50\\sl300\\qc\\deftab360\\pnindent0 x"));
    EXPECT_EQ(reader.Pap().LeftIndent, 100);
    EXPECT_EQ(reader.Pap().RightIndent, 200);
    EXPECT_EQ(reader.Pap().FirstIndent, -50);
    EXPECT_EQ(reader.Pap().LineSpacing, 300);
    EXPECT_EQ(reader.Pap().Alignment, 2);
    EXPECT_EQ(reader.Pap().NumberingIndent, 200) << "pnindent0 counts as 200";
    EXPECT_EQ(reader.TabWidth(), 360);
    // \pard after \qr5 returns both alignment and left indent to 0, so the reset overrides the
    // earlier word.
    reader.ParseRtf(QStringLiteral("\\qr5\\pard y}"));
    EXPECT_EQ(reader.Pap().Alignment, 0);
    EXPECT_EQ(reader.Pap().LeftIndent, 0);
    // The converter can also be called on its own: a byte plus a character set gives one QChar.
    EXPECT_EQ(CharsetByteToChar(0xE8, 1), QChar(0x010D));
    EXPECT_EQ(CharsetByteToChar(0x8A, 238), QChar(0x0160));
}

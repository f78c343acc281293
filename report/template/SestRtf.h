// The small RTF reader of report texts: a table of control words, a stack
// of saved states for the groups in braces, the font and colour tables, and
// a character step (TRtfSink) that receives every character of the
// document text. It keeps only what a report prints: character format,
// paragraph indents, alignment, line spacing, tab width and the text of
// numbered paragraphs; everything else is read over.
//
// Malformed RTF never throws: reading stops at the first fault with a
// status, and what the sink received so far stands.
#pragma once

#include "report/draw/SestUtil.h"

#include <QString>

#include <memory>
#include <vector>

namespace report {

enum TRtfStatus : qint32 {
    rsOk = 0,
    rsStackUnderflow = 1, // a "}" without its "{"
    rsStackOverflow = 2,  // no room for a saved state
    rsUnmatchedBrace = 3, // a "{" without its "}" at the end
    rsInvalidHex = 4,     // a bad hexadecimal digit
    rsBadTable = 5,
    rsAssertion = 6,
    rsEndOfFile = 7,      // the text ends inside a control word
    rsLineFull = 9,       // the sink's line is full and word wrap is off
};

// Character format.
struct TCHP
{
    bool Bold = false;
    bool Underline = false;
    bool Italic = false;
    bool StrikeOut = false;
    qint32 FontNumber = -1; // none chosen
    qint32 HalfPoints = 24;
    TColor Color = 0;       // RGB as a Windows colour value
    QString FontName;
    quint8 Charset = 238;

    bool operator==(const TCHP&) const = default;
};

// Paragraph format (twips).
struct TParaFormat
{
    qint32 LeftIndent = 0;
    qint32 RightIndent = 0;
    qint32 FirstIndent = 0;
    qint32 NumberingIndent = 0;
    quint8 Alignment = 0; // 0 left, 1 right, 2 centre, 3 justified
    qint32 LineSpacing = 0;
};

struct TRadekFontu
{
    qint32 Number = 0;
    QString Name;
    quint8 Charset = 0;
};

// The receiver of the reader: the layout's character step.
class TRtfSink
{
public:
    virtual ~TRtfSink() = default;
    // One character of the document text: 0 the end signal, '\n' a
    // paragraph end, '\t' a tab, '\r' ignored. Returns rsOk or rsLineFull.
    virtual int PutChar(QChar c) = 0;
    // A property changed: the current run of equally formatted characters
    // ends; `font` when the character format changed.
    virtual void FormatChanged(bool font) { (void)font; }
    // \pard: the position returns to the line start.
    virtual void ResetPosition() {}
    // The position in twips (saved at \pntext and restored after it).
    virtual qint64 PositionTwips() const { return 0; }
    virtual void SetPositionTwips(qint64 twips) { (void)twips; }
};

// The character a byte stands for in a Windows character set: 0, 1 and
// 238 (and any set without its own table) as Windows-1250.
QChar CharsetByteToChar(quint8 byte, int charset);

class TRtfReader
{
public:
    explicit TRtfReader(TRtfSink& sink);
    ~TRtfReader();
    TRtfReader(const TRtfReader&) = delete;
    TRtfReader& operator=(const TRtfReader&) = delete;

    // Empty tables, no groups, tab width 720, the character format from
    // the element's font and zero indents.
    void Reset(const TCHP& initial);
    // RTF on: reads the text as RTF; off: hands every character to the
    // sink and stops at the first rsLineFull.
    int ParseRtf(const QString& text, bool rtf = true);

    const TCHP& Chp() const { return m_state.Chp; }
    const TParaFormat& Pap() const { return m_state.Pap; }
    qint32 TabWidth() const { return m_state.TabWidth; }
    bool Skipping() const { return m_state.Destination == 1; }
    bool InNumberedText() const { return m_numberedText; }
    const std::vector<TRadekFontu>& Fonts() const { return m_fonts; }
    const std::vector<TColor>& Colors() const { return m_colors; }

private:
    struct TState
    {
        TCHP Chp;
        TParaFormat Pap;
        qint32 TabWidth = 720;
        quint8 Destination = 0; // 0 normal, 1 skip
        quint8 Internal = 0;    // 0 normal, 1 raw bytes, 2 hexadecimal
    };

    int ParseKeyword(const QString& text, qsizetype& i);
    int TranslateKeyword(const QString& word, bool hasParam, qint32 param);
    int ApplyProperty(const QString& word, qint32 value);
    int PushState();
    int PopState();
    int PutDocumentChar(QChar c, bool fromControl);
    TRadekFontu& FontEntry(qint32 number);

    TRtfSink& m_sink;
    TState m_state;
    std::vector<TState> m_stack;
    qint32 m_depth = 0;
    std::vector<TRadekFontu> m_fonts;
    int m_currentFont = -1;
    std::vector<TColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_inColorTable = false;
    qint32 m_fontTableDepth = 0;
    bool m_skipIfUnknown = false;
    bool m_numberedText = false;
    qint32 m_numberedDepth = 0;
    qint64 m_numberedPosition = 0;
    qint64 m_rawBytesLeft = 0;
    int m_hexValue = 0;
    int m_hexDigits = 0;
    int m_documentStatus = rsOk;
};

} // namespace report

/*
 * Lays out RTF or plain text into lines of formatted fragments, measures them, and draws them.
 * TLayout is the TRtfSink handed to a TRtfReader. Each document character reaches PutChar, which
 * measures it with a TTextMeasure, appends it to the current fragment of the current line and
 * records break points. When a line overflows, it is split at its last break (word wrap), or
 * reading stops with rsLineFull. Positions are fine units (canvas units times LayoutScale, 15
 * twips per canvas unit), kept in TRadky lines whose heights LinesThatFit and TotalHeight sum and
 * DrawLines turns into device points.
 */
#include "report/template/SestRtfLayout.h"

#include "platform/RMeasure.h"
#include "platform/RTextRun.h"
#include "report/draw/SestCanm.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// Saturates instead of wrapping, so any 64-bit fine-unit result can be stored in the 32-bit line
// and fragment fields.
qint32 Clamp32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Twips to fine units (15 twips per canvas unit), in 64 bits.
qint64 TwipsToFine(qint64 twips)
{
    // Multiplying before dividing keeps precision: 1440 twips become 96 canvas units, i.e. 96 *
    // LayoutScale fine units; negative values truncate toward zero.
    return twips * LayoutScale / 15;
}

QFont FragmentFont(const QString& name, double points, bool bold, bool italic, bool underline, bool strikeOut)
{
    QFont font(name);
    // Sizes below half a point are raised to 0.5 so the font always gets a positive point size.
    font.setPointSizeF(std::max(points, 0.5));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

// The layout's character step: receives the reader's characters and
// builds the lines.
class TLayout : public TRtfSink
{
public:
    // The rectangle's edges become fine units. A fixed line height or character width of zero
    // means none. Justification follows the alignment given here, not the paragraph's \q value.
    TLayout(TTextMeasure& canvas, const QRect& rect, TRadky& lines, bool wordWrap, double fixedLineHeight,
            double fixedCharWidth, int alignment)
        : m_canvas(canvas), m_lines(lines), m_wordWrap(wordWrap), m_alignment(alignment), m_reader(*this)
    {
        m_left = qint64(rect.left()) * LayoutScale;
        m_right = (qint64(rect.left()) + rect.width()) * LayoutScale;
        m_fixedLineHeight = Clamp32(std::llround(fixedLineHeight * LayoutScale));
        m_fixedCharWidth = Clamp32(std::llround(fixedCharWidth * LayoutScale));
        m_justify = alignment == 3;
    }

    int Run(const QString& text, const TCHP& initial, bool rtf)
    {
        // The reader is reset before the lines are cleared, and a first line two canvas units high
        // is opened, so the sink always has a current line before the first character arrives.
        m_reader.Reset(initial);
        m_lines.Clear();
        m_current = m_lines.AddLine(0, 2 * LayoutScale, 0, 0);
        if (m_fixedLineHeight != 0)
            m_lines.RaiseHeight(m_current, m_fixedLineHeight);
        m_x = 0;
        m_chars = 0;
        m_paragraphStart = true;
        // Forces SyncFormat to set the measuring format on the first character.
        m_formatDirty = true;
        return m_reader.ParseRtf(text, rtf);
    }

    int PutChar(QChar c) override;
    void FormatChanged(bool font) override
    {
        // Dropping the current fragment makes the next Place open a new one with the new format.
        // Only font changes force a new measuring format.
        Line().CurrentFragment = -1;
        if (font)
            m_formatDirty = true;
    }
    void ResetPosition() override { m_x = 0; }
    // Inverse of TwipsToFine with truncation; the reader saves this around numbered paragraph text
    // and restores it afterwards.
    qint64 PositionTwips() const override { return m_x * 15 / LayoutScale; }
    void SetPositionTwips(qint64 twips) override { m_x = TwipsToFine(twips); }

private:
    TRadek& Line() { return *m_lines.GetRadek(m_current); }
    const TParaFormat& Pap() const { return m_reader.Pap(); }
    qint64 AvailableWidth() const;
    qint32 LeftOffset(qint64 width) const;
    void SyncFormat();
    void MarkBreak();
    void EndFullLine();
    // Ends the full line; with word wrap the next one starts and the full
    // one is justified, without it the step reports rsLineFull.
    int LineIsFull();
    void StartNextLine();
    void Justify(int index);
    void FinishLine();
    void Place(QChar c, qint64 at, qint64 rightEdge);

    TTextMeasure& m_canvas;
    TRadky& m_lines;
    bool m_wordWrap;
    int m_alignment;
    TRtfReader m_reader;
    qint64 m_left = 0;
    qint64 m_right = 0;
    qint32 m_fixedLineHeight = 0;
    qint32 m_fixedCharWidth = 0;
    bool m_justify = false;
    int m_current = 0;
    qint64 m_x = 0;
    int m_chars = 0;
    bool m_paragraphStart = true;
    bool m_formatDirty = true;
};

qint64 TLayout::AvailableWidth() const
{
    // The room from the line start to the right edge: rectangle width less both indents and a
    // one-unit margin. For example, a 100-unit rectangle with zero indents gives 99 * LayoutScale.
    // The first line of a paragraph also loses its first-line indent.
    qint64 w = m_right - (m_left + TwipsToFine(qint64(Pap().LeftIndent) + Pap().RightIndent) + LayoutScale);
    if (m_paragraphStart)
        w -= TwipsToFine(Pap().FirstIndent);
    return w;
}

// Where a line of the given width starts, relative to the rectangle's left edge. Right alignment
// uses the right indent, centring splits the spare room, and left and justified lines start after
// the indents plus one unit. Unknown alignments start at one unit.
qint32 TLayout::LeftOffset(qint64 width) const
{
    const TParaFormat& pap = Pap();
    switch (m_alignment) {
    case 1:
        return Clamp32(m_right - m_left - width - TwipsToFine(pap.RightIndent) - LayoutScale);
    case 2:
        return Clamp32((m_right - (m_left + width + TwipsToFine(qint64(pap.LeftIndent) + pap.RightIndent))) / 2
                       + TwipsToFine(qint64(pap.LeftIndent) + pap.NumberingIndent));
    case 0:
    case 3: {
        qint64 indent = pap.LeftIndent;
        if (m_paragraphStart)
            indent += qint64(pap.FirstIndent) + pap.NumberingIndent;
        return Clamp32(TwipsToFine(indent) + LayoutScale);
    }
    default:
        return LayoutScale;
    }
}

void TLayout::SyncFormat()
{
    // Setting the format rebuilds fonts and metrics, so this happens only once after each font
    // change.
    if (!m_formatDirty)
        return;
    m_canvas.SetFormat(m_reader.Chp());
    m_formatDirty = false;
}

// Records the current x and character count as the place where the line may be cut. Inside a
// fragment, SplitAt keeps every character placed so far. Outside one, the break index equals the
// fragment count, so all existing fragments stay on the line.
void TLayout::MarkBreak()
{
    TRadek& line = Line();
    line.BreakX = Clamp32(m_x);
    line.BreakCount = m_chars;
    line.HasBreak = true;
    if (line.CurrentFragment >= 0) {
        line.BreakFragment = line.CurrentFragment;
        TFragment& fragment = line.Fragments[size_t(line.CurrentFragment)];
        fragment.SplitAt = fragment.Count();
    } else {
        line.BreakFragment = line.FragmentCount(); // between fragments
    }
}

void TLayout::EndFullLine()
{
    TRadek& line = Line();
    // What is left of x is the width carried past the break onto the next line.
    m_x -= line.BreakX;
    // Without word wrap the line is not split, so its character count stays.
    if (m_wordWrap)
        m_chars -= line.BreakCount;
    // The offset is computed while the paragraph-start flag still holds, so the first line keeps
    // its first-line indent. Clearing the flag afterwards drops that indent for the paragraph's
    // later lines.
    line.LeftOffset = LeftOffset(line.BreakX);
    line.Finished = true;
    line.ParagraphStart = m_paragraphStart;
    m_paragraphStart = false;
}

void TLayout::StartNextLine()
{
    const int previous = m_current;
    // The new line starts at the fixed height or two canvas units, raised to the paragraph's line
    // spacing.
    qint32 height = m_fixedLineHeight != 0 ? m_fixedLineHeight : 2 * LayoutScale;
    m_current = m_lines.AddLine(0, height, 0, 0);
    if (Pap().LineSpacing != 0)
        m_lines.RaiseHeight(m_current, Clamp32(TwipsToFine(Pap().LineSpacing)));
    TRadek& old = *m_lines.GetRadek(previous);
    TRadek& line = *m_lines.GetRadek(m_current);
    const int oldCurrent = old.CurrentFragment;
    std::vector<TFragment> kept;
    // Fragments before the break fragment stay whole. The break fragment is cut at SplitAt, where
    // zero moves all of it, and later fragments move whole. Moved positions are shifted left by
    // BreakX so the new line starts at zero.
    for (int i = 0; i < old.FragmentCount(); ++i) {
        TFragment& fragment = old.Fragments[size_t(i)];
        if (i < old.BreakFragment) {
            kept.push_back(std::move(fragment));
            continue;
        }
        // Worked example: "ab cd" with SplitAt 3 gives from 3. The old line keeps "ab " with four
        // positions, and the new line gets "cd" with positions 3 to 5 minus BreakX.
        const int from = i == old.BreakFragment && fragment.SplitAt > 0 ? std::min(fragment.SplitAt, fragment.Count()) : 0;
        TFragment moved = fragment;
        moved.Chars = fragment.Chars.mid(from);
        moved.Positions.assign(fragment.Positions.begin() + from, fragment.Positions.end());
        for (qint32& p : moved.Positions)
            p -= old.BreakX;
        moved.SplitAt = 0;
        fragment.Chars.truncate(from);
        // Keeps the rule that a fragment has one more position than characters, its last position
        // being the right edge of its last character.
        fragment.Positions.resize(size_t(from) + 1);
        if (fragment.Count() > 0)
            kept.push_back(std::move(fragment));
        if (moved.Count() > 0) {
            line.Fragments.push_back(std::move(moved));
            // If the fragment being filled moved, it stays current on the new line, so further
            // characters continue it.
            if (i == oldCurrent)
                line.CurrentFragment = line.FragmentCount() - 1;
        }
    }
    old.Fragments = std::move(kept);
    old.CurrentFragment = -1;
}

void TLayout::Justify(int index)
{
    // Only for alignment 3. Lines with no break width are left as they are, which also avoids
    // dividing by zero.
    if (!m_justify)
        return;
    TRadek& line = *m_lines.GetRadek(index);
    if (line.BreakX == 0)
        return;
    const TParaFormat& pap = Pap();
    qint64 start = qint64(pap.LeftIndent) + pap.NumberingIndent;
    if (line.ParagraphStart)
        start += pap.FirstIndent;
    start = TwipsToFine(start) + LayoutScale;
    const qint64 end = m_right - m_left - TwipsToFine(pap.RightIndent);
    // Stretches every position by target width over BreakX. For example, start 100, end 1000 and
    // BreakX 800 give 1.125, so 400 becomes 450. Lines ended by a paragraph end or the end signal
    // never come here and stay unstretched.
    const float factor = float(end - start) / float(line.BreakX);
    for (TFragment& fragment : line.Fragments)
        for (qint32& p : fragment.Positions)
            p = Clamp32(qint64(float(p) * factor));
}

// Closes the line at its current position for a paragraph end or the end signal, so nothing is
// carried over. An empty line still gets the height of "X" in the current format and at least the
// fixed height.
void TLayout::FinishLine()
{
    MarkBreak();
    SyncFormat();
    TRadek& line = Line();
    m_lines.RaiseHeight(m_current, m_canvas.CharHeight(QLatin1Char('X')));
    m_lines.RaiseHeight(m_current, m_fixedLineHeight);
    line.LeftOffset = LeftOffset(line.BreakX);
    line.ParagraphStart = m_paragraphStart;
}

void TLayout::Place(QChar c, qint64 at, qint64 rightEdge)
{
    TRadek& line = Line();
    // A new fragment takes the reader's current format. FontSize is whole points, so 21
    // half-points become 10.
    if (line.CurrentFragment < 0) {
        const TCHP& chp = m_reader.Chp();
        TFragment fragment;
        fragment.FontName = chp.FontName;
        fragment.FontSize = chp.HalfPoints / 2;
        fragment.Color = chp.Color;
        fragment.Charset = chp.Charset;
        fragment.Bold = chp.Bold;
        fragment.Underline = chp.Underline;
        fragment.Italic = chp.Italic;
        fragment.StrikeOut = chp.StrikeOut;
        fragment.Positions.push_back(Clamp32(at));
        line.Fragments.push_back(std::move(fragment));
        line.CurrentFragment = line.FragmentCount() - 1;
    }
    TFragment& fragment = line.Fragments[size_t(line.CurrentFragment)];
    fragment.Chars += c;
    // The previous right edge is overwritten by this character's left edge. A tab's jump is
    // therefore folded into the advance of the character before it.
    fragment.Positions.back() = Clamp32(at);
    fragment.Positions.push_back(Clamp32(rightEdge));
    ++m_chars;
}

int TLayout::PutChar(QChar c)
{
    // Characters of a skipped destination reach no line.
    if (m_reader.Skipping())
        return rsOk;
    if (c == QChar(0)) {
        FinishLine();
        return rsOk;
    }
    if (c == QLatin1Char('\r'))
        return rsOk;
    if (c == QLatin1Char('\n')) {
        FinishLine();
        // Without word wrap the first paragraph end stops reading, so only one line is laid out.
        if (!m_wordWrap)
            return rsLineFull;
        qint32 height = m_fixedLineHeight != 0 ? m_fixedLineHeight : 2 * LayoutScale;
        m_current = m_lines.AddLine(0, height, 0, 0);
        if (Pap().LineSpacing != 0)
            m_lines.RaiseHeight(m_current, Clamp32(TwipsToFine(Pap().LineSpacing)));
        m_x = 0;
        m_chars = 0;
        m_paragraphStart = true;
        return rsOk;
    }
    if (!m_wordWrap && Line().Finished)
        return rsLineFull; // a full line takes nothing more, never drawing over itself
    if (c == QLatin1Char('\t')) {
        // The next tab stop is the next multiple of the tab width past x. For example, x 1000
        // twips and tab 720 give 1440. The left indent is used instead when it lies between x and
        // that stop: x 100 and indent 500 give 500.
        const qint64 tab = m_reader.TabWidth() > 0 ? m_reader.TabWidth() : 720;
        const qint64 p = m_x * 15 / LayoutScale;
        const qint64 next = (p + tab) / tab * tab;
        const qint64 left = Pap().LeftIndent;
        m_x = TwipsToFine(p < left && left < next ? left : next);
        // A tab is always a break point.
        MarkBreak();
        return m_x > AvailableWidth() ? LineIsFull() : rsOk;
    }
    SyncFormat();
    const qint64 w = m_canvas.CharWidth(c);
    if (m_reader.InNumberedText()) {
        // Numbered paragraph text is drawn shifted left by the numbering indent, or by a fixed 960
        // fine units when that indent is not positive.
        const qint64 indent = Pap().NumberingIndent > 0 ? TwipsToFine(Pap().NumberingIndent) : 960;
        const qint64 at = m_x - indent;
        Place(c, at, at + w);
        m_x += w;
    } else {
        const qint64 at = m_x;
        if (m_fixedCharWidth > 0) {
            const qint64 d = m_fixedCharWidth;
            // With d 100: x 0 and x 40 both give 100, and x 60 gives 200.
            m_x = (m_x + d + d / 2) / d * d; // the raster step nearest to x + d
        } else {
            m_x += w;
        }
        Place(c, at, m_x);
    }
    m_lines.RaiseHeight(m_current, m_canvas.CharHeight(c));
    // Spaces are break points. Without word wrap every character is one, so a cut falls right
    // after the last character placed.
    if (c == QLatin1Char(' ') || !m_wordWrap)
        MarkBreak();
    // The test assumes the next character is as wide as this one, plus a margin of 2 fine units.
    if (m_x + w + 2 > AvailableWidth()) {
        if (!Line().HasBreak)
            MarkBreak(); // a word longer than the line is cut here
        return LineIsFull();
    }
    return rsOk;
}

int TLayout::LineIsFull()
{
    // The index is taken before StartNextLine moves m_current. Justifying after the split
    // stretches only what stayed on the finished line.
    const int finished = m_current;
    EndFullLine();
    if (!m_wordWrap)
        return rsLineFull;
    StartNextLine();
    Justify(finished);
    return rsOk;
}

} // namespace

// ---- measuring

struct TDeviceMeasure::TPrivate
{
    QFont Font;
    // Null until the first SetFormat, and both measure calls return 0 meanwhile.
    std::unique_ptr<platform::TMeasureMetrics> Metrics;
};

TDeviceMeasure::TDeviceMeasure() : d(std::make_unique<TPrivate>()) {}
TDeviceMeasure::~TDeviceMeasure() = default;

void TDeviceMeasure::SetFormat(const TCHP& format)
{
    // Half points are kept here (21 gives 10.5), unlike the whole points stored in fragments.
    d->Font = FragmentFont(format.FontName, format.HalfPoints / 2.0, format.Bold, format.Italic, format.Underline,
                           format.StrikeOut);
    d->Metrics = std::make_unique<platform::TMeasureMetrics>(d->Font);
}

qint32 TDeviceMeasure::CharWidth(QChar c)
{
    if (!d->Metrics)
        return 0;
    return Clamp32(std::llround(d->Metrics->horizontalAdvance(c) * LayoutScale));
}

qint32 TDeviceMeasure::CharHeight(QChar)
{
    if (!d->Metrics)
        return 0;
    // Every character gets the font's full line height.
    return Clamp32(std::llround(d->Metrics->height() * LayoutScale));
}

// ---- lines

const TFragment* TRadek::GetFragment(int i) const
{
    return i >= 0 && i < FragmentCount() ? &Fragments[size_t(i)] : nullptr;
}

QString TRadek::GetText() const
{
    QString text;
    for (const TFragment& fragment : Fragments)
        text += fragment.Chars;
    return text;
}

QString TRadek::GetFragmentText(int i) const
{
    const TFragment* fragment = GetFragment(i);
    return fragment ? fragment->Chars : QString();
}

TRadek* TRadky::GetRadek(int i)
{
    if (m_lines.empty())
        return nullptr;
    return &m_lines[size_t(i >= 0 && i < Count() ? i : 0)];
}

const TRadek* TRadky::GetRadek(int i) const
{
    return const_cast<TRadky*>(this)->GetRadek(i);
}

int TRadky::AddLine(qint32 breakX, qint32 height, qint32 leftOffset, qint32 breakCount)
{
    TRadek line;
    line.BreakX = breakX;
    line.Height = height;
    line.LeftOffset = leftOffset;
    line.BreakCount = breakCount;
    m_lines.push_back(std::move(line));
    return Count() - 1;
}

void TRadky::RaiseHeight(int i, qint32 height)
{
    // Heights only grow. Out-of-range indexes and smaller values change nothing.
    if (i >= 0 && i < Count() && height > m_lines[size_t(i)].Height)
        m_lines[size_t(i)].Height = height;
}

void TRadky::CopyRange(const TRadky& source, int first, int last)
{
    // The range is clamped to the source and appended. If first is past last, nothing is added.
    first = std::max(first, 0);
    last = std::min(last, source.Count() - 1);
    for (int i = first; i <= last; ++i)
        m_lines.push_back(source.m_lines[size_t(i)]);
}

void TRadky::CopyAll(const TRadky& source)
{
    CopyRange(source, 0, source.Count() - 1);
}

int TRadky::TotalHeight(double fixedLineHeight) const
{
    // No lines, or one line with nothing placed, count as zero height.
    if (m_lines.empty() || (Count() == 1 && m_lines[0].BreakX == 0))
        return 0;
    // One unit of margin plus each line's height, or the fixed height for every line when one is
    // given. For example, three 12-unit lines give 37.
    qint64 sum = LayoutScale;
    const qint64 fixed = std::llround(fixedLineHeight * LayoutScale);
    for (const TRadek& line : m_lines)
        sum += fixedLineHeight != 0 ? fixed : line.Height;
    return Clamp32(sum / LayoutScale);
}

// Takes lines from first while the one-unit margin plus their heights fit in available canvas
// units. forceOne takes the first line even when it is too tall. For example, available 30 with
// 12-unit lines gives sums 13 and 25, then stops, so last is first+1 and used is 25. Returns true
// when every remaining line fit.
bool TRadky::LinesThatFit(int first, int available, int& used, int& last, bool forceOne) const
{
    qint64 sum = LayoutScale;
    if (first < 0)
        first = 0;
    // Past the end: no lines, only the margin used, and last just before first.
    if (first >= Count()) {
        used = LayoutScale;
        last = first - 1;
        return true;
    }
    const qint64 room = qint64(LayoutScale) * available;
    int i = first;
    while (i < Count() && (room >= sum + m_lines[size_t(i)].Height || (forceOne && i == first))) {
        sum += m_lines[size_t(i)].Height;
        ++i;
    }
    last = i - 1;
    used = Clamp32(sum / LayoutScale);
    return i == Count();
}

void TRadky::ListFormats(QStringList& list) const
{
    // One entry per fragment in order, duplicates kept: charset, bold, underline, italic, font
    // name.
    for (const TRadek& line : m_lines)
        for (const TFragment& f : line.Fragments)
            list << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(f.Charset)
                        .arg(f.Bold ? 1 : 0)
                        .arg(f.Underline ? 1 : 0)
                        .arg(f.Italic ? 1 : 0)
                        .arg(f.FontName);
}

void TRadky::ListColors(QStringList& list) const
{
    // One decimal colour value per fragment, in the same order as ListFormats.
    for (const TRadek& line : m_lines)
        for (const TFragment& f : line.Fragments)
            list << QString::number(f.Color);
}

// ---- layout and drawing

int LayoutRtf(TTextMeasure& canvas, const QRect& rect, const QString& text, TRadky& lines, bool wordWrap,
              double fixedLineHeight, double fixedCharWidth, int alignment, const TTemplateFont& font, bool rtf)
{
    TCHP initial;
    initial.FontName = font.Font.family();
    initial.Charset = quint8(font.CharSet);
    // QFont reports -1 for pixel-sized fonts; the floor of 1 point keeps the size at two
    // half-points or more.
    initial.HalfPoints = std::max(font.Font.pointSize(), 1) * 2;
    initial.Color = font.Color;
    initial.Bold = font.Font.bold();
    initial.Italic = font.Font.italic();
    initial.Underline = font.Font.underline();
    initial.StrikeOut = font.Font.strikeOut();
    TLayout layout(canvas, rect, lines, wordWrap, fixedLineHeight, fixedCharWidth, alignment);
    // Returns the reader's status; the lines hold whatever was laid out before any stop.
    return layout.Run(text, initial, rtf);
}

namespace {

using TFontSetter = void (*)(QPainter&, const QFont&);
// Used for ordinary painters.
void SetPainterFont(QPainter& canvas, const QFont& font) { canvas.setFont(font); }
// The drawing canvas sizes every font at its own resolution.
void SetCanvasFont(QPainter& canvas, const QFont& font) { static_cast<TNerixCanvas&>(canvas).SetFont(font); }

// Draws lines first to last, clamped to the list. Each line's y is the running sum of heights up
// to and including it. Fragments without a right-edge position are skipped.
void DrawLinesWith(QPainter& canvas, TFontSetter setFont, const QRect& rect, int first, int last,
                   const TRadky& lines, double fontScale, double horizontalScale, double verticalScale,
                   double leftScale, double topScale)
{
    if (lines.Count() == 0)
        return;
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    auto device = [&](qint32 p) { return (qint64(p * horizontalScale) + LayoutScale) / LayoutScale; };
    qint64 running = 0;
    for (int i = std::max(first, 0); i <= last && i < lines.Count(); ++i) {
        const TRadek& line = *lines.GetRadek(i);
        running += line.Height;
        for (const TFragment& f : line.Fragments) {
            if (f.Count() == 0 || f.Positions.size() <= size_t(f.Count()))
                continue;
            // The font size is scaled, then truncated to whole points.
            const QFont font = FragmentFont(f.FontName, std::trunc(f.FontSize * fontScale), f.Bold, f.Italic,
                                            f.Underline, f.StrikeOut);
            setFont(canvas, font);
            canvas.setPen(ToQColor(f.Color));
            const qint64 x = qint64(rect.left() * leftScale)
                             + qint64(double((qint64(line.LeftOffset) + f.Positions[0] + LayoutScale) / LayoutScale)
                                      * horizontalScale);
            const qint64 y = qint64(rect.top() * topScale) + qint64(double(running / LayoutScale) * verticalScale);
            // the fragment is one text output, its characters at the layout's places
            QVector<double> advances(f.Count());
            for (int k = 0; k < f.Count(); ++k)
                advances[k] = double(device(f.Positions[size_t(k) + 1]) - device(f.Positions[size_t(k)]));
            platform::DrawTextAt(canvas, QPointF(double(x), double(y)), f.Chars, advances);
        }
    }
    canvas.restore();
}

void DrawRotatedTextWith(QPainter& canvas, TFontSetter setFont, const QRect& rect, const QString& text, int angle,
                         double fontScale, double advanceScale, int alignment, const TTemplateFont& font);

} // namespace

void DrawLines(QPainter& canvas, const QRect& rect, int first, int last, const TRadky& lines, double fontScale,
               double horizontalScale, double verticalScale, double leftScale, double topScale)
{
    // The plain painter sets fonts directly.
    DrawLinesWith(canvas, SetPainterFont, rect, first, last, lines, fontScale, horizontalScale, verticalScale,
                  leftScale, topScale);
}

void DrawLines(TNerixCanvas& canvas, const QRect& rect, int first, int last, const TRadky& lines, double fontScale,
               double horizontalScale, double verticalScale, double leftScale, double topScale)
{
    // The drawing canvas gets fonts through its own SetFont, which the static_cast in
    // SetCanvasFont relies on.
    DrawLinesWith(canvas, SetCanvasFont, rect, first, last, lines, fontScale, horizontalScale, verticalScale,
                  leftScale, topScale);
}

void DrawRotatedText(QPainter& canvas, const QRect& rect, const QString& text, int angle, double fontScale,
                     double advanceScale, int alignment, const TTemplateFont& font)
{
    DrawRotatedTextWith(canvas, SetPainterFont, rect, text, angle, fontScale, advanceScale, alignment, font);
}

void DrawRotatedText(TNerixCanvas& canvas, const QRect& rect, const QString& text, int angle, double fontScale,
                     double advanceScale, int alignment, const TTemplateFont& font)
{
    DrawRotatedTextWith(canvas, SetCanvasFont, rect, text, angle, fontScale, advanceScale, alignment, font);
}

void DrawRtfText(QPainter& canvas, const QRect& rect, const QString& text, double fixedLineHeight,
                 double fixedCharWidth, bool wordWrap, int alignment, const TTemplateFont& font, bool rtf)
{
    // Measures with device metrics, then draws unscaled.
    TDeviceMeasure measure;
    TRadky lines;
    LayoutRtf(measure, rect, text, lines, wordWrap, fixedLineHeight, fixedCharWidth, alignment, font, rtf);
    int used = 0;
    int last = 0;
    lines.LinesThatFit(0, rect.height(), used, last);
    // When not even the first line fits, the first two lines are drawn anyway, or the first alone
    // if there is only one.
    if (last < 0)
        last = std::min(1, lines.Count() - 1);
    DrawLines(canvas, rect, 0, last, lines, 1, 1, 1, 1, 1);
}

namespace {

// Draws at most 256 characters on one rotated line. Advances come from the unscaled template font
// and are summed in fine units. Each cumulative edge is scaled and rounded, so the advances add up
// to the rounded total.
void DrawRotatedTextWith(QPainter& canvas, TFontSetter setFont, const QRect& rect, const QString& text, int angle,
                         double fontScale, double advanceScale, int alignment, const TTemplateFont& font)
{
    const QString chars = text.left(256);
    const platform::TMeasureMetrics metrics(font.Font);
    std::vector<double> offsets{0};
    qint64 sum = 0;
    qint64 previous = 0;
    for (const QChar c : chars) {
        sum += std::llround(metrics.horizontalAdvance(c) * LayoutScale);
        const qint64 end = std::llround(double(sum) * advanceScale / LayoutScale);
        offsets.push_back(offsets.back() + double(end - previous));
        previous = end;
    }
    const double total = offsets.back();
    // Clips to the rectangle less one unit on each side.
    const QRect area = rect.adjusted(1, 1, -1, -1);
    QFont drawn = font.Font;
    // The scaled size is truncated, with at least 1 point.
    drawn.setPointSizeF(std::max(1.0, std::trunc(font.Font.pointSizeF() * fontScale)));
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setClipRect(area);
    setFont(canvas, drawn);
    canvas.setPen(ToQColor(font.Color));
    const double a = angle * M_PI / 180.0;
    const int cx = area.left() + area.width() / 2;
    const int cy = area.top() + area.height() / 2;
    QPointF anchor(cx, cy);
    double start = -total / 2;
    // Other alignments centre the text on the area's centre. Alignment 0 starts at the edge behind
    // the centre along the angle, and alignment 1 ends at the edge ahead. At angle 0 with width
    // 100 and centre x 50, these anchors are x 0 and x 100; at 90 degrees, alignment 0 starts at
    // the bottom centre and runs upward.
    if (alignment == 0) {
        anchor = QPointF(std::round(cx - std::cos(a) * area.width() / 2), std::round(cy + std::sin(a) * area.height() / 2));
        start = 0;
    } else if (alignment == 1) {
        anchor = QPointF(std::round(cx + std::cos(a) * area.width() / 2), std::round(cy - std::sin(a) * area.height() / 2));
        start = -total;
    }
    canvas.translate(anchor);
    canvas.rotate(-angle); // counter-clockwise, as an escapement
    QVector<double> advances(chars.size());
    for (qsizetype k = 0; k < chars.size(); ++k)
        advances[k] = offsets[size_t(k) + 1] - offsets[size_t(k)];
    platform::DrawTextAt(canvas, QPointF(start, 0), chars, advances);
    canvas.restore();
}

} // namespace

} // namespace report

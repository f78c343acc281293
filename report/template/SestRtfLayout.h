// Layout of report texts (plain or RTF) into lines of equally formatted
// runs with the position of every character, and the drawing of laid-out
// lines and of rotated one-line texts.
//
// The layout works in fine units: 72 times the canvas unit (1/100 inch on
// the 100-dpi measuring device), so positions, line widths and heights are
// whole numbers without loss; indents, tab stops and line spacing arrive
// from RTF in twips (15 twips per canvas unit).
//
//     TRadky lines;
//     TDeviceMeasure measure;
//     LayoutRtf(measure, QRect(0, 0, 300, 200), text, lines, true, 0, 0, 0, font, false);
//     int used, last;
//     lines.LinesThatFit(0, 200, used, last);
#pragma once

#include "report/template/SestRtf.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPainter;

namespace report {

// Fine units per canvas unit.
constexpr int LayoutScale = 72;

// Measures characters for the layout, in fine units.
class TTextMeasure
{
public:
    virtual ~TTextMeasure() = default;
    virtual void SetFormat(const TCHP& format) = 0;
    virtual qint32 CharWidth(QChar c) = 0;
    // The height of a character: the font's line height.
    virtual qint32 CharHeight(QChar c) = 0;
};

// Measures in pixels of the 100-dpi measuring device, the font sized as it
// prints, hinting off.
class TDeviceMeasure : public TTextMeasure
{
public:
    TDeviceMeasure();
    ~TDeviceMeasure() override;
    void SetFormat(const TCHP& format) override;
    qint32 CharWidth(QChar c) override;
    qint32 CharHeight(QChar c) override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};

// A run of characters with one format.
struct TFragment
{
    int Count() const { return int(Chars.size()); }

    QString Chars;
    // Count + 1 positions: the left edge of every character relative to
    // the line start, then the right edge of the last one.
    std::vector<qint32> Positions;
    qint32 SplitAt = 0; // characters before the line's break point
    QString FontName;
    qint32 FontSize = 10; // points (whole)
    TColor Color = 0;
    quint8 Charset = 238;
    bool Bold = false;
    bool Underline = false;
    bool Italic = false;
    bool StrikeOut = false;
};

struct TRadek
{
    int FragmentCount() const { return int(Fragments.size()); }
    // None outside the list.
    const TFragment* GetFragment(int i) const;
    QString GetText() const;
    QString GetFragmentText(int i) const;

    std::vector<TFragment> Fragments;
    qint32 CurrentFragment = -1;
    qint32 BreakX = 0;
    qint32 BreakCount = 0;
    qint32 BreakFragment = -1;
    qint32 Height = 0;
    qint32 LeftOffset = 0;
    bool Finished = false;
    bool ParagraphStart = false;
    bool HasBreak = false; // a break point was marked
};

class TRadky
{
public:
    int Count() const { return int(m_lines.size()); }
    // Line i; line 0 for an index outside the list; none when it is empty.
    TRadek* GetRadek(int i);
    const TRadek* GetRadek(int i) const;
    int AddLine(qint32 breakX, qint32 height, qint32 leftOffset, qint32 breakCount);
    void RaiseHeight(int i, qint32 height);
    void CopyRange(const TRadky& source, int first, int last);
    void CopyAll(const TRadky& source);
    void Clear() { m_lines.clear(); }

    // Canvas units: 0 for a list whose only line has the break position 0.
    int TotalHeight(double fixedLineHeight = 0) const;
    // Adds line heights from line `first` while they fit the available
    // height (canvas units); `last` is the last line that fits (first - 1
    // when none does) and `used` the height they take. True when every line
    // from `first` on fits. With forceOne the first line is taken even when
    // it is taller than the room, so a caller that starts a new page always
    // makes progress.
    bool LinesThatFit(int first, int available, int& used, int& last, bool forceOne = false) const;
    // "charset bold underline italic name" of every fragment.
    void ListFormats(QStringList& list) const;
    // Every fragment's colour in decimal.
    void ListColors(QStringList& list) const;

private:
    std::vector<TRadek> m_lines;
};

// Lays the text out into the (empty) line list for the rectangle (canvas
// units). Fixed line height and character width in canvas units, 0 for
// natural; alignment 0 left, 1 right, 2 centre, 3 justified. Returns the
// reader's status (never reported to the user; the lines laid out stand).
int LayoutRtf(TTextMeasure& canvas, const QRect& rect, const QString& text, TRadky& lines, bool wordWrap,
              double fixedLineHeight, double fixedCharWidth, int alignment, const TTemplateFont& font, bool rtf);

class TNerixCanvas;

// Draws lines first..last; every line's baseline lies at its bottom. On the
// drawing canvas fonts are sized at the canvas's own resolution.
void DrawLines(TNerixCanvas& canvas, const QRect& rect, int first, int last, const TRadky& lines, double fontScale,
               double horizontalScale, double verticalScale, double leftScale, double topScale);
void DrawLines(QPainter& canvas, const QRect& rect, int first, int last, const TRadky& lines, double fontScale,
               double horizontalScale, double verticalScale, double leftScale, double topScale);

// Lays the text out on the measuring device and draws the lines that fit
// the rectangle (at least the first).
void DrawRtfText(QPainter& canvas, const QRect& rect, const QString& text, double fixedLineHeight,
                 double fixedCharWidth, bool wordWrap, int alignment, const TTemplateFont& font, bool rtf);

// One line of plain text turned by the angle (degrees) about the centre of
// the rectangle; alignment 0 left, 1 right, other centre.
void DrawRotatedText(TNerixCanvas& canvas, const QRect& rect, const QString& text, int angle, double fontScale,
                     double advanceScale, int alignment, const TTemplateFont& font);
void DrawRotatedText(QPainter& canvas, const QRect& rect, const QString& text, int angle, double fontScale,
                     double advanceScale, int alignment, const TTemplateFont& font);

} // namespace report

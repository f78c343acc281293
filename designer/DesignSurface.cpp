/*
 * Provides the report designer surface. A paper widget stacks section panels from top to bottom in
 * print order. Each panel paints its ground, raster dots, column shading and caption bar, and then
 * the faces of its element controls. The element controls are hidden widgets whose geometry
 * mirrors their element's design rectangle scaled by the zoom. A section takes every mouse event
 * and hands it to the topmost control under the pointer, in that control's coordinates, or handles
 * it itself: caption-bar height drags, placing the active tool, rubber-band selection. Controls
 * and sections report to the paper's SendCommand and SendNotice callbacks, and a shared byte
 * budget limits the element face images kept between paints.
 */
#include "designer/DesignSurface.h"

#include "designer/DesignUnits.h"
#include "designer/EditorEnvironment.h"
#include "report/draw/SestCanm.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestVyst.h"
#include "report/template/SestModel.h"
#include "report/template/SestRtfLayout.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <list>

namespace designer {

namespace {

// Height in screen pixels of the caption bar at the bottom of every section panel; it is not
// zoomed, and the vertical ruler leaves the same gap between its segments.
constexpr int CaptionBar = 16;
// Side in pixels of a selection handle square, used both for drawing the handles and for
// hit-testing them.
constexpr int MarkSize = 5;
// Smallest width or height, in design units, that an element keeps after a drag or resize.
constexpr int MinSize = 3;
// Lower limit for a section height while its caption bar is dragged.
constexpr int MinSectionHeight = 14;
// Doubles are clamped to this before they are turned into integers, so the conversion stays inside
// the int range.
constexpr double Bound = 1e9;

// NaN and infinities give 0. Other values are clamped to plus or minus Bound and then rounded in
// the current rounding mode, which by default sends halves to the even neighbour: 2.5 becomes 2
// and 3.5 becomes 4.
int RoundBounded(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -Bound, Bound)));
}

bool Ctrl(Qt::KeyboardModifiers m)
{
    return m & Qt::ControlModifier;
}

bool Shift(Qt::KeyboardModifiers m)
{
    return m & Qt::ShiftModifier;
}

// Runs a paint or mouse handler so that nothing leaves it.
template <class F> void Guard(F&& f)
{
    try {
        f();
    } catch (...) {
        // the next event tries again
    }
}

// Builds an 8 by 8 tile of the given colour with a light-gray point wherever x and y have the same
// parity. The result is a fine checkerboard that tiles seamlessly when used as a brush.
QPixmap DotPattern(const QColor& back)
{
    QPixmap pattern(8, 8);
    pattern.fill(back);
    QPainter p(&pattern);
    p.setPen(Qt::lightGray);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((x & 1) == (y & 1))
                p.drawPoint(x, y);
    return pattern;
}

} // namespace

// ---- arithmetic

int ZoomMul(double length, double zoom)
{
    // Design length to screen pixels: 250 units at zoom 1.5 give 375.
    return RoundBounded(length * zoom);
}

// Screen pixels to design length: 375 pixels at zoom 1.5 give 250. A zoom that is zero, negative
// or NaN is treated as 1, so the pixels are only rounded.
int ZoomDiv(double pixels, double zoom)
{
    if (!(zoom > 0))
        return RoundBounded(pixels);
    return RoundBounded(pixels / zoom);
}

// Tags 1 to 8 pick a fixed element kind with source 0, and index 0 of the table is never read.
// Tags 2000 to 13999 fall into six bands of 2000: the band gives the kind and the offset into the
// band gives the source, so tag 4005 yields ekFieldCaption with source 5. Any other tag leaves
// kind and source unchanged, so callers should preset them.
void PaletteTagToKind(int tag, int& kind, int& source)
{
    static const int fixed[9] = {0, report::ekText, report::ekLine, report::ekRectangle, report::ekRoundRect,
                                 report::ekEllipse, report::ekPicture, report::ekBarcode, report::ekPaintBox};
    if (tag >= 1 && tag <= 8) {
        kind = fixed[tag];
        source = 0;
        return;
    }
    static const struct {
        int from;
        int kind;
    } ranges[] = {{2000, report::ekField},    {4000, report::ekFieldCaption}, {6000, report::ekParameter},
                  {8000, report::ekVariable}, {10000, report::ekFunction},    {12000, report::ekDetail}};
    for (const auto& r : ranges)
        if (tag >= r.from && tag < r.from + 2000) {
            kind = r.kind;
            source = tag - r.from;
            return;
        }
}

// Kind k returns entry k-1 of the table, so the table order has to follow the kind numbering from
// 1 to 13; any other kind gets the fallback name.
QString ElementKindName(int kind)
{
    static const char* const names[] = {"Grafický text", "Položka tabulky", "Popis položky", "Parametr",
                                        "Proměnná",      "Funkce",          "Úsečka",        "Rámeček",
                                        "Zaoblený rámeček", "Elipsa",       "Obrázek",       "Čárový kód",
                                        "Kreslicí plocha"};
    if (kind >= 1 && kind <= 13)
        return QString::fromUtf8(names[kind - 1]);
    return QStringLiteral("Neznámý");
}

// Returns 1 to 8 for the handle squares, in the order top-left, top-middle, top-right,
// middle-left, middle-right, bottom-left, bottom-middle, bottom-right, and 0 anywhere else.
// DragStep and the cursor table read these numbers as drag modes. A QRect built from two points
// includes both corners, so the strict less-than tests drop its last row and column. For example,
// at width 40 the top-middle square spans 17 to 22 and hits x from 17 to 21.
int HandleAt(int w, int h, int x, int y)
{
    const QRect squares[8] = {
        QRect(QPoint(0, 0), QPoint(MarkSize, MarkSize)),
        QRect(QPoint((w - MarkSize) / 2, 0), QPoint((w + MarkSize) / 2, MarkSize)),
        QRect(QPoint(w - MarkSize, 0), QPoint(w, MarkSize)),
        QRect(QPoint(0, (h - MarkSize) / 2), QPoint(MarkSize, (h + MarkSize) / 2)),
        QRect(QPoint(w - MarkSize, (h - MarkSize) / 2), QPoint(w, (h + MarkSize) / 2)),
        QRect(QPoint(0, h - MarkSize), QPoint(MarkSize, h)),
        QRect(QPoint((w - MarkSize) / 2, h - MarkSize), QPoint((w + MarkSize) / 2, h)),
        QRect(QPoint(w - MarkSize, h - MarkSize), QPoint(w, h)),
    };
    // Searched from the last square down, so on a control too small for the squares to stay apart,
    // the bottom and right handles win.
    for (int i = 7; i >= 0; --i) {
        // the left and top edge belong to a square, the right and bottom do not
        const QRect& s = squares[i];
        if (x >= s.left() && x < s.right() && y >= s.top() && y < s.bottom())
            return i + 1;
    }
    return 0;
}

// Computes the rectangle for one step of a mouse drag in the mode HandleAt returned. dx and dy are
// the pointer's offset from the press point in the control's own coordinates. Edges that travel
// with the control (the left and top edges, or the whole control in mode 0) therefore add them to
// the current position. Sizes are derived from the start rectangle, so the opposite edge stays
// put. Example: mode 4 with L0 = 100, W0 = 50 and dx = -20 gives L = 80 and W = 50 + 100 - 80 =
// 70, keeping the right edge at 150.
TElementRect DragStep(int mode, const TElementRect& current, const TElementRect& start, int dx, int dy,
                      double stepX, double stepY, int sectionWidth, int sectionHeight, bool moveOutside, int* dxOut,
                      int* dyOut)
{
    // Offsets are snapped before use, and the snapped values are the ones handed back through
    // dxOut and dyOut.
    if (stepX > 0)
        dx = SnapToRaster(dx, stepX);
    if (stepY > 0)
        dy = SnapToRaster(dy, stepY);
    if (dxOut)
        *dxOut = dx;
    if (dyOut)
        *dyOut = dy;
    // Kept in 64 bits so the sums below cannot overflow before the final clamp.
    qint64 L = current.L, T = current.T, W = current.W, H = current.H;
    const qint64 L0 = start.L, T0 = start.T, W0 = start.W, H0 = start.H;
    // Mode 0 moves the whole element; 1 to 8 are the handles in HandleAt order.
    switch (mode) {
    case 0: L += dx; T += dy; break;
    case 1: L += dx; T += dy; W = W0 + L0 - L; H = H0 + T0 - T; break;
    case 2: T += dy; H = H0 + T0 - T; break;
    case 3: T += dy; W = W0 + dx; H = H0 + T0 - T; break;
    case 4: L += dx; W = W0 + L0 - L; break;
    case 5: W = W0 + dx; break;
    case 6: L += dx; W = W0 + L0 - L; H = H0 + dy; break;
    case 7: H = H0 + dy; break;
    case 8: W = W0 + dx; H = H0 + dy; break;
    default: return current;
    }
    // A plain move is pushed back inside the section unless moving outside is allowed. The
    // far-edge checks run last, so they take precedence over the zero limit.
    if (mode == 0 && !moveOutside) {
        L = std::max<qint64>(L, 0);
        T = std::max<qint64>(T, 0);
        if (L + W > sectionWidth)
            L = sectionWidth - W;
        if (T + H > sectionHeight)
            T = sectionHeight - H;
    }
    // Left-edge handles: a width under MinSize moves L so that the right edge stays fixed and the
    // width is MinSize. An edge dragged past 0 is cut back to 0 when the width left over is still
    // at least MinSize.
    if (mode == 1 || mode == 4 || mode == 6) {
        if (W < MinSize) {
            L = L + W - MinSize;
            W = MinSize;
        }
        if (L < 0 && W + L >= MinSize) {
            W += L;
            L = 0;
        }
    }
    // Right-edge handles: the width is at least MinSize. Past the section's right edge it is cut
    // to reach exactly that edge when this leaves MinSize; otherwise it keeps the smaller of the
    // new and the current width, so it cannot grow further out.
    if (mode == 3 || mode == 5 || mode == 8) {
        W = std::max<qint64>(W, MinSize);
        if (L + W > sectionWidth)
            W = sectionWidth - L >= MinSize ? sectionWidth - L : std::min<qint64>(W, current.W);
    }
    // Top-edge handles follow the same rules as the left-edge ones, vertically.
    if (mode == 1 || mode == 2 || mode == 3) {
        if (H < MinSize) {
            T = T + H - MinSize;
            H = MinSize;
        }
        if (T < 0 && H + T >= MinSize) {
            H += T;
            T = 0;
        }
    }
    // Bottom-edge handles follow the same rules as the right-edge ones, against the section
    // height.
    if (mode == 6 || mode == 7 || mode == 8) {
        H = std::max<qint64>(H, MinSize);
        if (T + H > sectionHeight)
            H = sectionHeight - T >= MinSize ? sectionHeight - T : std::min<qint64>(H, current.H);
    }
    // The result is clamped to plus or minus MaxDesignLength before narrowing back to int.
    auto bounded = [](qint64 v) { return int(std::clamp<qint64>(v, -MaxDesignLength, MaxDesignLength)); };
    return {bounded(L), bounded(T), bounded(W), bounded(H)};
}

// Moves by a fractional delta truncated toward zero, so 1.9 moves by 1 and -1.9 by -1. Unless
// moving outside is allowed, the element is kept inside the section, and an element larger than
// the section is placed at 0. The size never changes.
TElementRect MovedBy(const TElementRect& r, double dx, double dy, int sectionWidth, int sectionHeight,
                     bool moveOutside)
{
    qint64 L = r.L + qint64(std::trunc(std::clamp(dx, -Bound, Bound)));
    qint64 T = r.T + qint64(std::trunc(std::clamp(dy, -Bound, Bound)));
    if (!moveOutside) {
        L = std::max<qint64>(L, 0);
        T = std::max<qint64>(T, 0);
        if (L + r.W > sectionWidth)
            L = std::max<qint64>(sectionWidth - r.W, 0);
        if (T + r.H > sectionHeight)
            T = std::max<qint64>(sectionHeight - r.H, 0);
    }
    return {int(std::clamp<qint64>(L, -MaxDesignLength, MaxDesignLength)),
            int(std::clamp<qint64>(T, -MaxDesignLength, MaxDesignLength)), r.W, r.H};
}

TElementRect ResizedBy(const TElementRect& r, double dw, double dh, int sectionWidth, int sectionHeight)
{
    // Applied to each axis: the new size is old plus the truncated delta, at least MinSize. If
    // that passes the limit, it is cut to end at the limit when this leaves MinSize. Example: pos
    // 90, old 5, delta 20, limit 100 gives 25, then 115 > 100, so it becomes 10.
    auto size = [](int pos, int old, double delta, int limit) {
        qint64 v = std::max<qint64>(old + qint64(std::trunc(std::clamp(delta, -Bound, Bound))), MinSize);
        if (pos + v > limit)
            v = limit - pos >= MinSize ? limit - pos : std::min<qint64>(v, std::max(old, MinSize));
        return int(std::min<qint64>(v, MaxDesignLength));
    };
    return {r.L, r.T, size(r.L, r.W, dw, sectionWidth), size(r.T, r.H, dh, sectionHeight)};
}

// The left and right edges are snapped separately and the width is taken from their difference, so
// both edges land on the raster; width and height never drop below MinSize.
TElementRect SnappedToRaster(const TElementRect& r, double stepX, double stepY)
{
    TElementRect s = r;
    s.L = SnapToRaster(r.L, stepX);
    s.W = std::max(SnapToRaster(double(r.L) + r.W, stepX) - s.L, MinSize);
    s.T = SnapToRaster(r.T, stepY);
    s.H = std::max(SnapToRaster(double(r.T) + r.H, stepY) - s.T, MinSize);
    return s;
}

// Distance between the starts of neighbouring columns, using integer division. A width of 1000
// with gap 20 and 3 columns gives 1020 / 3 = 340: three columns of 320 with two gaps of 20 fill
// exactly 1000.
int ColumnPitch(int width, int columns, int gap)
{
    if (columns <= 1)
        return width;
    return int((qint64(width) + gap) / columns);
}

// The pixel offset from the press is turned into design units and added to the height at press
// time. Example: height 200, 30 pixels down at zoom 1.5 gives 220. The result is then clamped
// between MinSectionHeight and MaxDesignLength, and optionally snapped.
int DraggedSectionHeight(int heightAtPress, int pixelDelta, double zoom, bool snap, double stepY)
{
    qint64 height = qint64(ZoomDiv(pixelDelta, zoom)) + heightAtPress;
    height = std::clamp<qint64>(height, MinSectionHeight, MaxDesignLength);
    if (snap && stepY > 0)
        return std::clamp(SnapToRaster(double(height), stepY), 0, MaxDesignLength);
    return int(height);
}

// Returns, in ascending pixel order, the raster dot positions along one axis. Position 0 is left
// out, because j starts at `every`. PaintRaster binary-searches this list, so the order matters.
// Example: step 10 at zoom 0.1 is 1 pixel per step, so every = 2 and a length of 100 yields 2, 4,
// 6, 8, 10.
QList<int> RasterPositions(int length, double step, double zoom)
{
    QList<int> positions;
    if (!(step > 0) || !(zoom > 0) || length <= 0)
        return positions;
    const double count = std::floor(double(length) / step);
    // never two dots closer than 2 pixels
    const double every = std::max(1.0, std::ceil(2.0 / (step * zoom)));
    int last = 0;
    bool first = true;
    for (double j = every; j <= count; j += every) {
        const int x = ZoomMul(j * step, zoom);
        // Rounding can still bring two dots within 2 pixels of each other; the later one is
        // skipped.
        if (!first && x - last < 2)
            continue;
        first = false;
        positions << x;
        last = x;
    }
    return positions;
}

// Ruler marks for one unit code, where every, longEvery and divisor count in that unit's own
// values. The default gives a mark every 20 with a labelled long mark every 100 showing v / 100.
// Code 2, for instance, marks every 10 with long marks every 60 labelled 6, 12 and so on. Each
// value is converted by UnitToInch and compared with length.
QList<TRulerTick> RulerTicks(int unit, int length)
{
    int every = 20, longEvery = 100, divisor = 100;
    switch (unit) {
    case 1: every = 50; longEvery = 100; divisor = 100; break;
    case 2: every = 10; longEvery = 60; divisor = 10; break;
    case 3: every = 10; longEvery = 100; divisor = 1; break;
    default: break;
    }
    QList<TRulerTick> ticks;
    // The 100000-mark cap ends the loop even if the converted positions never pass the length.
    for (int v = 0; ticks.size() < 100000; v += every) {
        const int position = report::UnitToInch(v, unit);
        if (position > length)
            break;
        TRulerTick tick;
        tick.Position = position;
        tick.Long = v % longEvery == 0;
        if (tick.Long)
            tick.Number = QString::number(v / divisor);
        ticks << tick;
    }
    return ticks;
}

// ---- the element control

// The controls whose faces are kept as images, the least recently painted
// first; past the budget the oldest images go and are painted anew when
// shown again.
struct TElementImages
{
    // Total bytes of kept face images across all controls; past it, the least recently used images
    // are dropped.
    static constexpr qint64 Budget = 64ll << 20;
    // A single face larger than this is never kept; PaintShown draws it directly every time.
    static constexpr qint64 MaxImageBytes = 8ll << 20;

    // One list shared by all controls, oldest first. Each kept control stores its own iterator in
    // m_order, so removing it or moving it to the back takes constant time; splice leaves list
    // iterators valid.
    static std::list<TSesPrvek*>& Order()
    {
        static std::list<TSesPrvek*> order;
        return order;
    }
    // Running sum of m_keptBytes over every control that is in the list.
    static qint64& Bytes()
    {
        static qint64 bytes = 0;
        return bytes;
    }
    // Four bytes per device pixel: a 200 by 100 pixmap counts as 80000.
    static qint64 SizeOf(const QPixmap& image) { return qint64(image.width()) * image.height() * 4; }

    // Also works on a control that was never kept: then only its image and the key it was painted
    // from are cleared, so the next paint redraws it.
    static void Drop(TSesPrvek* control)
    {
        if (control->m_kept) {
            Order().erase(control->m_order);
            Bytes() -= control->m_keptBytes;
        }
        control->m_kept = false;
        control->m_keptBytes = 0;
        control->m_image = QPixmap();
        control->m_imageSource.reset();
    }
    // control's image was painted or shown now
    static void Used(TSesPrvek* control)
    {
        // The old size is taken off before the new one is added, because the image may have been
        // repainted at another size.
        if (control->m_kept) {
            Bytes() -= control->m_keptBytes;
            Order().splice(Order().end(), Order(), control->m_order);
        } else {
            control->m_order = Order().insert(Order().end(), control);
        }
        control->m_kept = true;
        control->m_keptBytes = SizeOf(control->m_image);
        Bytes() += control->m_keptBytes;
        // Evicts from the oldest end until within budget, but stops at the control just used, so
        // it always keeps its own image.
        while (Bytes() > Budget && Order().front() != control)
            Drop(Order().front());
    }
};

TSesPrvek::TSesPrvek(QWidget* parent) : QWidget(parent)
{
    // The face covers the whole control, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // the section draws the face and gives the mouse events on
    setVisible(false);
}

TSesPrvek::~TSesPrvek()
{
    // Takes the control out of the shared list so that the list never points to a destroyed
    // control.
    TElementImages::Drop(this);
}

TElementRect TSesPrvek::Rect() const
{
    // Without an element the rectangle is default-initialized.
    if (!Element)
        return {};
    return {Element->Left, Element->Top, Element->Width, Element->Height};
}

// Writes straight into the element without touching the widget; callers follow it with SetZoom to
// update the geometry, as MoveBy does.
void TSesPrvek::SetRect(const TElementRect& r)
{
    if (!Element)
        return;
    Element->Left = r.L;
    Element->Top = r.T;
    Element->Width = r.W;
    Element->Height = r.H;
}

int TSesPrvek::GetKind() const
{
    return Element ? Element->Kind : 0;
}

// The geometry is the element rectangle scaled, at least 1 by 1 pixel. The section repaints the
// union of the old and new places, so the old face is erased too.
void TSesPrvek::SetZoom(float zoom)
{
    m_zoom = zoom;
    const TElementRect r = Rect();
    const QRect before = geometry();
    setGeometry(ZoomMul(r.L, zoom), ZoomMul(r.T, zoom), std::max(ZoomMul(r.W, zoom), 1),
                std::max(ZoomMul(r.H, zoom), 1));
    if (TOddil* section = Section())
        section->UpdateArea(before.united(geometry()));
}

void TSesPrvek::UpdateFace()
{
    // The control itself is never shown, so the repaint is asked of the section that draws the
    // face.
    if (TOddil* section = Section())
        section->UpdateArea(geometry());
}

TOddil* TSesPrvek::Section() const
{
    // Null when the parent is not a section.
    return dynamic_cast<TOddil*>(parentWidget());
}

TPapir* TSesPrvek::Paper() const
{
    TOddil* section = Section();
    return section ? section->Paper() : nullptr;
}

// Sends the command to the paper's callback with this control as sender; returns 0 when there is
// no paper or no callback, and Notice below does the same.
qintptr TSesPrvek::Command(int code)
{
    TPapir* paper = Paper();
    return paper && paper->SendCommand ? paper->SendCommand(code, this) : 0;
}

int TSesPrvek::Notice(int code, int a, int b)
{
    TPapir* paper = Paper();
    return paper && paper->SendNotice ? paper->SendNotice(code, a, b) : 0;
}

// Outside a section the limits are MaxDesignLength. EditorEnvironment().PosunMimo decides whether
// the element may leave the section, and SetZoom then brings the widget geometry in line.
void TSesPrvek::MoveBy(double dx, double dy)
{
    TOddil* section = Section();
    const int w = section ? section->SectionWidth : MaxDesignLength;
    const int h = section ? section->SectionHeight() : MaxDesignLength;
    SetRect(MovedBy(Rect(), dx, dy, w, h, EditorEnvironment().PosunMimo));
    SetZoom(m_zoom);
}

void TSesPrvek::ResizeBy(double dw, double dh)
{
    TOddil* section = Section();
    const int w = section ? section->SectionWidth : MaxDesignLength;
    const int h = section ? section->SectionHeight() : MaxDesignLength;
    SetRect(ResizedBy(Rect(), dw, dh, w, h));
    SetZoom(m_zoom);
}

// dcSelectionChanging is sent first in every case. Ctrl toggles this control in the selection;
// Shift only adds it; a plain click switches to the selection tool and focuses this control alone.
void TSesPrvek::Select(Qt::KeyboardModifiers shift)
{
    Command(dcSelectionChanging);
    if (Ctrl(shift)) {
        Command(Focused || InMulti ? dcDeselect : dcSelect);
    } else if (Shift(shift)) {
        if (!(Focused || InMulti))
            Command(dcSelect);
    } else {
        Command(dcSelectionTool);
        Command(dcFocus);
    }
    UpdateFace();
}

int TSesPrvek::HitTest(const QPoint& p) const
{
    // A member of a multi-selection shows no handles, so every point counts as a move.
    if (InMulti)
        return 0;
    return HandleAt(width(), height(), p.x(), p.y());
}

void TSesPrvek::UpdateCursor(const QPoint& p)
{
    // the control is not shown: the cursor is its section's
    TOddil* section = Section();
    if (!section)
        return;
    QCursor wanted(Qt::ArrowCursor);
    // Tool in use: the paper's cursor. Multi-selection: size-all. Focused: the shape for the
    // handle under the pointer, indexed by HitTest's 0 to 8. Anything else: the arrow.
    if (Command(dcToolInUse) != 0) {
        const TPapir* paper = Paper();
        wanted = paper ? paper->PaperCursor : section->cursor();
    } else if (InMulti) {
        wanted = QCursor(Qt::SizeAllCursor);
    } else if (Focused) {
        static const Qt::CursorShape shapes[9] = {Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor,  Qt::SizeHorCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeVerCursor,  Qt::SizeFDiagCursor};
        wanted = QCursor(shapes[HitTest(p)]);
    }
    // The cursor is set only when its shape changes. Bitmap cursors are always set again, because
    // their shape alone cannot tell two of them apart.
    if (wanted.shape() == Qt::BitmapCursor || section->cursor().shape() != wanted.shape())
        section->setCursor(wanted);
}

// Gathers every element property that shapes the face, plus the zoom, into one comparable value
// that keys both the display list and the kept image. Paint boxes and fields showing a picture
// return nothing, so they are redrawn on every paint. Text kinds and barcodes include their
// resolved value text, so a changed value also changes the key.
std::optional<TSesPrvek::TFaceSource> TSesPrvek::FaceSource() const
{
    if (!Element)
        return std::nullopt;
    report::TSiReportElement& e = *Element;
    if (e.Kind == report::ekPaintBox || (e.Kind == report::ekField && e.Picture))
        return std::nullopt;
    TFaceSource s;
    s.Kind = e.Kind;
    s.Source = e.Source;
    s.Width = e.Width;
    s.Height = e.Height;
    s.SourceName = e.SourceName;
    s.Text = e.Text;
    if (report::IsTextKind(e.Kind) || e.Kind == report::ekBarcode)
        s.Shown = e.GetValueText();
    s.Condition = e.Condition;
    s.Alignment = e.Alignment;
    s.TextOptions = e.TextOptions;
    s.Options = e.Options;
    s.PenColor = e.PenColor;
    s.PenStyle = e.PenStyle;
    s.PenWidth = e.PenWidth;
    s.BrushColor = e.BrushColor;
    s.BrushStyle = e.BrushStyle;
    s.Angle = e.Angle;
    s.ThirdValue = e.ThirdValue;
    s.PrintHandler = e.PrintHandler;
    s.CharPitch = e.CharPitch;
    s.Font = e.Font.Font;
    s.FontColor = e.Font.Color;
    s.CharSet = e.Font.CharSet;
    s.Zoom = m_zoom;
    return s;
}

void TSesPrvek::DrawElement(QPainter& painter, const QRect& target)
{
    if (!Element)
        return;
    std::optional<TFaceSource> source = FaceSource();
    // The list is rebuilt when the key changed or when there is no key; otherwise the recorded
    // list is only replayed, scaled to the target.
    if (!source || source != m_listSource || !m_list) {
        m_list = std::make_shared<platform::TMetafile>(DisplayList());
        m_listSource = std::move(source);
    }
    m_list->Play(painter, QRectF(target));
}

// Records the face into a 100 dpi metafile whose bounds are the element size in design units, at
// least 1 by 1, so playback can scale it to any zoom. The canvas lives in its own block so it ends
// before the list is returned.
platform::TMetafile TSesPrvek::DisplayList()
{
    platform::TMetafile list;
    if (!Element)
        return list;
    report::TSiReportElement& e = *Element;
    const int w = std::max(e.Width, 1), h = std::max(e.Height, 1);
    list.Dpi = 100;
    list.Bounds = QRect(0, 0, w, h);
    {
        report::TNerixCanvas canvas(list, 100);
        const QRect all(0, 0, w, h);
        const int kind = e.Kind;
        // Fits a picture into a rectangle one unit larger than the element, following the
        // element's stretch and keep-aspect flags. Fields take their alignment from Alignment,
        // other kinds from TextOptions.
        auto picture = [&](const report::TPicture& pic) {
            QRect fitted(0, 0, w + 1, h + 1);
            const int alignment = kind == report::ekField ? e.Alignment : e.TextOptions;
            report::FitPictureRect(fitted, e.GetStretch(), e.GetKeepAspect(), 1, 1, alignment, pic.Size());
            report::TNerixCanvas::DrawPicture(canvas, fitted, pic);
        };
        // Text kinds draw their value text unless the element is a field with a non-empty picture,
        // which goes to the picture branch instead. The font is swapped for the text-printer font,
        // while character width and line height come from the original family.
        if (report::IsTextKind(kind) && !(kind == report::ekField && e.Picture && !e.Picture->IsEmpty())) {
            report::TTemplateFont font = e.Font;
            const QString family = e.Font.Font.family();
            report::ReplaceTextPrinterFont(font);
            const double charWidth = report::TextPrinterCharWidth(family, e.CharPitch);
            const double lineHeight = report::TextPrinterLineHeight(family, 0);
            canvas.setBrush(Qt::white);
            const QString text = e.GetValueText();
            if (e.Angle != 0)
                report::DrawRotatedText(canvas, all, text, e.Angle, 1, 1, e.GetAlignment(), font);
            else
                report::DrawRtfText(canvas, all, text, lineHeight, charWidth, e.GetMultiLine(), e.GetAlignment(),
                                    font, e.GetRtf());
        } else if (kind == report::ekField) {
            picture(*e.Picture);
        } else if (kind >= report::ekLine && kind <= report::ekEllipse) {
            report::DrawShapeElement(canvas, e, all, m_zoom, m_zoom);
        } else if (kind == report::ekPicture) {
            if (e.Picture && !e.Picture->IsEmpty())
                picture(*e.Picture);
        } else if (kind == report::ekBarcode) {
            // A barcode is recorded at six times the element size into its own metafile and then
            // placed as a picture over the element, so the bars are drawn at a finer scale than
            // the face.
            auto bars = std::make_shared<platform::TMetafile>();
            bars->Dpi = 100;
            bars->Bounds = QRect(0, 0, 6 * w, 6 * h);
            {
                report::TNerixCanvas barCanvas(*bars, 100);
                report::DrawBarcodeElement(barCanvas, bars->Bounds, e.PenStyle, 6, e.GetStretch(), e.GetKeepAspect(),
                                           e.GetVariable(), e.PenWidth, e.Angle, e.GetValueText());
            }
            report::TNerixCanvas::DrawPicture(canvas, QRect(0, 0, w + 1, h + 1), report::TPicture{QImage(), bars});
        } else if (kind == report::ekPaintBox) {
            // This sets stretch on the element itself before rendering the paint box into its
            // picture.
            e.SetStretch(true);
            e.RenderToPicture();
            if (e.Picture && !e.Picture->IsEmpty())
                picture(*e.Picture);
        } else if (kind == report::ekDetail) {
            canvas.setPen(Qt::NoPen);
            canvas.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
            canvas.drawRect(all);
        }
    }
    return list;
}

// Two separately guarded stages, so a failure while drawing the element still leaves the hatching,
// frame and handles. A condition adds backward-diagonal hatching and a print handler adds
// forward-diagonal hatching. In a multi-selection the four corner squares are filled only for the
// focused control. A focused control alone gets all eight handles, at the positions HandleAt
// tests.
void TSesPrvek::PaintFace(QPainter& p, const QRect& client)
{
    Guard([&] {
        p.fillRect(client, Qt::white);
        p.save();
        DrawElement(p, client);
        p.restore();
    });
    Guard([&] {
        p.setPen(Qt::NoPen);
        if (Element && !Element->Condition.isEmpty())
            p.fillRect(client, QBrush(Qt::lightGray, Qt::BDiagPattern));
        if (Element && Element->PrintHandler)
            p.fillRect(client, QBrush(Qt::lightGray, Qt::FDiagPattern));
        const int r = client.width(), b = client.height();
        auto square = [&](int x, int y, bool filled) {
            p.setPen(Qt::gray);
            p.setBrush(filled ? QBrush(Qt::gray) : QBrush(Qt::NoBrush));
            p.drawRect(x, y, MarkSize - 1, MarkSize - 1);
        };
        p.setBrush(Qt::NoBrush);
        if (InMulti) {
            p.setPen(Qt::gray);
            p.drawRect(client.adjusted(0, 0, -1, -1));
            for (const QPoint& c : {QPoint(0, 0), QPoint(r - MarkSize, 0), QPoint(0, b - MarkSize),
                                    QPoint(r - MarkSize, b - MarkSize)})
                square(c.x(), c.y(), Focused);
        } else if (Focused) {
            p.setPen(Qt::gray);
            p.drawRect(client.adjusted(0, 0, -1, -1));
            const int mx = (r - MarkSize) / 2, my = (b - MarkSize) / 2;
            for (const QPoint& c : {QPoint(0, 0), QPoint(mx, 0), QPoint(r - MarkSize, 0), QPoint(0, my),
                                    QPoint(r - MarkSize, my), QPoint(0, b - MarkSize), QPoint(mx, b - MarkSize),
                                    QPoint(r - MarkSize, b - MarkSize)})
                square(c.x(), c.y(), true);
        } else {
            p.setPen(Qt::lightGray);
            p.drawRect(client.adjusted(0, 0, -1, -1));
        }
    });
}

void TSesPrvek::paintEvent(QPaintEvent*)
{
    // what grab() shows; on screen the section draws the face
    if (m_painting)
        return;
    // m_painting stops a nested paint event from re-entering while this one runs.
    m_painting = true;
    QPainter p(this);
    PaintShown(p, QPoint(0, 0));
    m_painting = false;
}

// Draws the face with its top-left at `at` on the caller's painter. Image bytes are counted in
// device pixels: 300 by 200 at ratio 2 is 600 * 400 * 4 = 960000 bytes. Faces without a key, or
// above MaxImageBytes, are painted directly and clipped to the control. Others are painted once
// into a pixmap that is reused until the key or the selection state changes.
void TSesPrvek::PaintShown(QPainter& p, const QPoint& at)
{
    const QRect client(QPoint(0, 0), size());
    std::optional<TFaceSource> source;
    Guard([&] { source = FaceSource(); });
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const qint64 bytes = qint64(std::ceil(client.width() * ratio)) * qint64(std::ceil(client.height() * ratio)) * 4;
    if (!source || bytes > TElementImages::MaxImageBytes) {
        // drawn anew every time, or too large to keep
        TElementImages::Drop(this);
        p.save();
        p.translate(at);
        p.setClipRect(client, Qt::IntersectClip);
        PaintFace(p, client);
        p.restore();
    } else {
        // Besides the face key, the image depends on size, pixel ratio, selection state and the
        // two hatchings, so all of these are compared.
        const TFaceState state{client.size(), ratio, Focused, InMulti, !Element->Condition.isEmpty(),
                               bool(Element->PrintHandler)};
        if (m_image.isNull() || source != m_imageSource || !(state == m_imageState)) {
            QPixmap image(client.size() * ratio);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            {
                QPainter ip(&image);
                PaintFace(ip, client);
            }
            m_image = image;
            m_imageSource = std::move(source);
            m_imageState = state;
        }
        // Called on every paint of a kept face, including reuse, so the image counts as recently
        // shown.
        TElementImages::Used(this);
        p.drawPixmap(at, m_image);
    }
}

void TSesPrvek::Press(QMouseEvent* e, bool dbl)
{
    TOddil* section = Section();
    // A press with a tool in use, or with Shift, goes to the section, with the point mapped back
    // into section coordinates.
    if (section && (Command(dcToolInUse) != 0 || Shift(e->modifiers()))) {
        // the press belongs to the section
        section->Press(e, e->position().toPoint() + pos(), dbl);
        return;
    }
    Select(e->modifiers());
    // A drag starts only on a plain single left press that is not already dragging. It records the
    // press point, the start rectangle and the handle, then grabs the mouse so moves keep
    // arriving.
    if (m_dragging || dbl || Ctrl(e->modifiers()) || e->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_down = e->position().toPoint();
    m_start = Rect();
    m_mode = HitTest(m_down);
    grabMouse();
    UpdateCursor(m_down);
}

void TSesPrvek::mousePressEvent(QMouseEvent* e)
{
    Guard([&] { Press(e, false); });
}

// Reports the section under the mouse. When not dragging, it reports the pointer in design units:
// 30 pixels at zoom 1.5 on an element at L = 100 gives 120.
void TSesPrvek::Move(const QPoint& p)
{
    TOddil* section = Section();
    Notice(dnSectionUnderMouse, section ? section->IndexOdd : -1, 0);
    if (!m_dragging) {
        UpdateCursor(p);
        const TElementRect r = Rect();
        Notice(dnMousePosition, ZoomDiv(p.x(), m_zoom) + r.L, ZoomDiv(p.y(), m_zoom) + r.T);
        return;
    }
    const bool snap = section && section->SnapRaster;
    const double stepX = snap ? section->RasterX : 0, stepY = snap ? section->RasterY : 0;
    const int w = section ? section->SectionWidth : MaxDesignLength;
    const int h = section ? section->SectionHeight() : MaxDesignLength;
    int dx = 0, dy = 0;
    const TElementRect now = Rect();
    const TElementRect next = DragStep(m_mode, now, m_start, ZoomDiv(p.x() - m_down.x(), m_zoom),
                                       ZoomDiv(p.y() - m_down.y(), m_zoom), stepX, stepY, w, h,
                                       EditorEnvironment().PosunMimo, &dx, &dy);
    if (!(next == now)) {
        SetRect(next);
        SetZoom(m_zoom);
        // In a multi-selection the other members are told the same move in design units.
        if (InMulti)
            Notice(dnMoveOthers, next.L - now.L, next.T - now.T);
        // Position is reported for the modes that can move the left or top edge (move, handles 1
        // to 4 and 6), and size for every handle.
        if (m_mode <= 4 || m_mode == 6)
            Notice(dnPosition, next.L, next.T);
        if (m_mode >= 1)
            Notice(dnSize, next.W, next.H);
    }
    Notice(dnMousePosition, -1, -1);
}

void TSesPrvek::mouseMoveEvent(QMouseEvent* e)
{
    Guard([&] { Move(e->position().toPoint()); });
}

void TSesPrvek::mouseReleaseEvent(QMouseEvent* e)
{
    Guard([&] {
        // Ending the drag releases the grab; a change is recorded only when the rectangle differs
        // from the one at press time.
        if (!m_dragging)
            return;
        m_dragging = false;
        releaseMouse();
        UpdateCursor(e->position().toPoint());
        if (!(Rect() == m_start))
            Notice(dnRecordChange, ckMove, 0);
    });
}

void TSesPrvek::mouseDoubleClickEvent(QMouseEvent* e)
{
    Guard([&] {
        TOddil* section = Section();
        // While a tool is in use the double click goes to the section; otherwise any drag is
        // cancelled and the element is opened for editing.
        if (section && Command(dcToolInUse) != 0) {
            section->Press(e, e->position().toPoint() + pos(), true);
            return;
        }
        if (m_dragging) {
            m_dragging = false;
            releaseMouse();
        }
        Command(dcEditElement);
    });
}

// ---- a section panel

TOddil::TOddil(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking lets moves without a button update the cursor and the reported mouse position.
    setMouseTracking(true);
}

TOddil::~TOddil() = default;

TPapir* TOddil::Paper() const
{
    return dynamic_cast<TPapir*>(parentWidget());
}

int TOddil::SectionHeight() const
{
    // In design units; 0 when the section has no data.
    return Data ? Data->Height : 0;
}

void TOddil::SetSectionHeight(int height)
{
    // The height is clamped to 0..MaxDesignLength, then SetZoom resizes the panel to match.
    if (Data)
        Data->Height = std::clamp(height, 0, MaxDesignLength);
    SetZoom(m_zoom);
}

void TOddil::SetZoom(float zoom)
{
    m_zoom = zoom;
    // Panel height is the scaled section height plus the unzoomed caption bar; the width is left
    // to the paper.
    resize(width(), ZoomMul(SectionHeight(), zoom) + CaptionBar);
    update();
}

void TOddil::SetDisplayOptions(double rasterX, double rasterY, bool show, bool snap)
{
    RasterX = rasterX;
    RasterY = rasterY;
    ShowRaster = show;
    SnapRaster = snap;
    update();
}

void TOddil::AddPrvek(TSesPrvek* control)
{
    // Duplicates are ignored. The list order is the stacking order: the last control is painted
    // last and hit first.
    if (!Prvky.contains(control)) {
        Prvky << control;
        UpdateArea(control->geometry());
    }
}

void TOddil::RemovePrvek(TSesPrvek* control)
{
    if (Prvky.removeAll(control) > 0)
        UpdateArea(control->geometry());
}

TSesPrvek* TOddil::ControlAt(const QPoint& p) const
{
    // Searched from the end so the topmost control wins.
    for (auto it = Prvky.crbegin(); it != Prvky.crend(); ++it)
        if ((*it)->geometry().contains(p))
            return *it;
    return nullptr;
}

void TOddil::UpdateArea(const QRect& r)
{
    // Empty rectangles are ignored. The pending area only grows until paintEvent resets it, so
    // repeated calls repaint one bounding rectangle.
    if (r.isEmpty())
        return;
    // one rectangle: a region of many makes every painter clip slow
    m_pendingArea |= r;
    update(m_pendingArea);
}

// The front is the end of the list. The section's data moves the element the same way, so model
// order and on-screen order stay in step.
void TOddil::SetZOrder(TSesPrvek* control, bool toFront)
{
    if (!Prvky.contains(control))
        return;
    Prvky.removeAll(control);
    if (toFront)
        Prvky.append(control);
    else
        Prvky.prepend(control);
    UpdateArea(control->geometry());
    if (Data && control->Element)
        Data->MoveElement(control->Element, toFront);
}

void TOddil::SelectInRect(const QRect& r, Qt::KeyboardModifiers shift)
{
    // Works on a copy, so changes that Select's commands make to Prvky do not disturb the loop. r
    // is in design units; Ctrl toggles each control that meets it, otherwise it is added.
    const QList<TSesPrvek*> controls = Prvky;
    for (TSesPrvek* c : controls) {
        const TElementRect e = c->Rect();
        // open intersection: touching edges do not meet
        const bool meets = std::max(e.L, r.x()) < std::min(e.L + e.W, r.x() + r.width())
                           && std::max(e.T, r.y()) < std::min(e.T + e.H, r.y() + r.height());
        if (meets)
            c->Select(Ctrl(shift) ? Qt::ControlModifier : Qt::ShiftModifier);
    }
}

qintptr TOddil::Command(int code)
{
    TPapir* paper = Paper();
    return paper && paper->SendCommand ? paper->SendCommand(code, this) : 0;
}

int TOddil::Notice(int code, int a, int b)
{
    TPapir* paper = Paper();
    return paper && paper->SendNotice ? paper->SendNotice(code, a, b) : 0;
}

void TOddil::PaintRaster(QPainter& p, const QRect& exposed, int w, int h)
{
    // The dot positions are recomputed only when the size, the raster steps or the zoom change.
    const QString key =
        QStringLiteral("%1,%2,%3,%4,%5").arg(w).arg(h).arg(RasterX).arg(RasterY).arg(double(m_zoom));
    if (key != m_rasterKey) {
        m_rasterKey = key;
        m_rasterX = RasterPositions(w, RasterX, m_zoom);
        m_rasterY = RasterPositions(h, RasterY, m_zoom);
    }
    // Both lists are ascending, so lower_bound finds the first dot at or after the exposed edge,
    // and each loop stops past the far edge, inclusive.
    const auto from = [](const QList<int>& positions, int low) {
        return std::lower_bound(positions.begin(), positions.end(), low);
    };
    QPolygon dots;
    for (auto y = from(m_rasterY, exposed.top()); y != m_rasterY.end() && *y <= exposed.bottom(); ++y)
        for (auto x = from(m_rasterX, exposed.left()); x != m_rasterX.end() && *x <= exposed.right(); ++x)
            dots << QPoint(*x, *y);
    p.setPen(CaptionColor);
    p.drawPoints(dots);
}

// Paints the ground, the background picture, column shading, raster dots and the caption bar in
// widget pixels, where H - CaptionBar is the top of the bar. The background picture is placed at
// its design rectangle plus offset, scaled.
void TOddil::PaintSection(QPainter& p, const QRect& exposed)
{
    const int W = width(), H = height();
    p.fillRect(rect(), Qt::white);
    if (!Background.isNull() && !BackgroundRect.isEmpty()) {
        const QRect r(QPoint(ZoomMul(BackgroundRect.left() + BackgroundOffset.x(), m_zoom),
                             ZoomMul(BackgroundRect.top() + BackgroundOffset.y(), m_zoom)),
                      QPoint(ZoomMul(BackgroundRect.right() + BackgroundOffset.x(), m_zoom),
                             ZoomMul(BackgroundRect.bottom() + BackgroundOffset.y(), m_zoom)));
        p.drawPixmap(r, Background);
    }
    const bool multiColumn = IndexOdd == report::snBody && Columns > 1;
    const int pitch = Pitch();
    // For a multi-column body, white-dotted shading starts where the first column's content ends
    // (pitch minus the gap), and gray-dotted shading starts at the next column, so only the first
    // column is left plain.
    if (multiColumn) {
        static const QPixmap white = DotPattern(Qt::white);
        static const QPixmap gray = DotPattern(Qt::gray);
        const int x1 = ZoomMul(pitch - ColumnGap, m_zoom), x2 = ZoomMul(pitch, m_zoom);
        p.fillRect(QRect(QPoint(x1, 0), QPoint(W, H - CaptionBar)), QBrush(white));
        p.fillRect(QRect(QPoint(x2, 0), QPoint(W - 3, H - CaptionBar)), QBrush(gray));
    }
    // With several columns the raster covers only the first column's pitch.
    if (ShowRaster)
        PaintRaster(p, exposed & QRect(0, 0, W, H - CaptionBar), multiColumn ? pitch : SectionWidth,
                    SectionHeight());
    // the caption bar
    const int top = H - CaptionBar;
    p.setPen(Qt::black);
    p.setBrush(Qt::lightGray);
    p.drawRect(QRect(0, top, W - 1, CaptionBar - 1));
    p.setPen(Qt::black);
    p.drawLine(0, H - 16, W, H - 16);
    p.setPen(Qt::white);
    p.drawLine(0, H - 15, W, H - 15);
    p.setPen(Qt::gray);
    p.drawLine(0, H - 2, W, H - 2);
    p.setPen(Qt::black);
    p.drawLine(0, H - 1, W, H - 1);
    // A bevelled mark in the caption bar shows where the second column starts.
    if (multiColumn) {
        const int x = ZoomMul(pitch, m_zoom);
        p.setPen(Qt::gray);
        p.drawLine(x - 1, H - 15, x - 1, H - 2);
        p.setPen(Qt::black);
        p.drawLine(x, H - 15, x, H - 2);
        p.setPen(Qt::white);
        p.drawLine(x + 1, H - 15, x + 1, H - 2);
    }
    p.setPen(CaptionColor);
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(5, H - 15, std::max(W - 10, 1), 13), Qt::AlignLeft | Qt::AlignVCenter, Caption);
}

void TOddil::paintEvent(QPaintEvent* e)
{
    if (m_painting)
        return;
    m_painting = true;
    // The next UpdateArea after this paint starts a fresh rectangle.
    m_pendingArea = QRect();
    QPainter p(this);
    const QRect exposed = e->rect();
    Guard([&] { PaintSection(p, exposed); });
    // the faces in stacking order, over the ground and the caption bar
    for (TSesPrvek* control : Prvky) {
        const QRect place = control->geometry();
        // Only faces that meet the exposed rectangle are painted, each inside its own guard.
        if (place.intersects(exposed))
            Guard([&] { control->PaintShown(p, place.topLeft()); });
    }
    m_painting = false;
}

bool TOddil::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    // the hint of the element under the mouse
    const auto* help = static_cast<QHelpEvent*>(e);
    // Shows the topmost control's tooltip, tied to its geometry so it hides when the pointer
    // leaves that control; the event is always consumed.
    const TSesPrvek* control = ControlAt(help->pos());
    if (control && !control->toolTip().isEmpty())
        QToolTip::showText(help->globalPos(), control->toolTip(), this, control->geometry());
    else
        QToolTip::hideText();
    return true;
}

TSesPrvek* TOddil::MouseTarget(QMouseEvent* e) const
{
    // A dragging control keeps receiving events even after the pointer leaves its geometry.
    if (m_pressed && m_pressed->m_dragging)
        return m_pressed;
    return ControlAt(e->position().toPoint());
}

// Makes a copy of the event with the position made relative to the control and calls its handlers
// directly, since controls are never shown. A press remembers the control, so later moves and the
// release reach the one that is dragging.
void TOddil::ForwardMouse(TSesPrvek* control, QMouseEvent* e)
{
    QMouseEvent mapped(e->type(), e->position() - QPointF(control->pos()), e->scenePosition(), e->globalPosition(),
                       e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
    mapped.setTimestamp(e->timestamp());
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = control;
        control->mousePressEvent(&mapped);
        break;
    case QEvent::MouseButtonDblClick: control->mouseDoubleClickEvent(&mapped); break;
    case QEvent::MouseMove: control->mouseMoveEvent(&mapped); break;
    case QEvent::MouseButtonRelease: control->mouseReleaseEvent(&mapped); break;
    default: break;
    }
}

void TOddil::Press(QMouseEvent* e, const QPoint& pt, bool dbl)
{
    // A double click on the section's own area asks for the section settings.
    if (dbl) {
        Notice(dnSectionSettings, IndexOdd, 0);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // A press on the caption bar starts a height drag, remembering the height and the pointer row
    // at the press.
    if (pt.y() >= height() - CaptionBar) {
        Command(dcSelectionTool);
        m_heightDrag = true;
        m_pressHeight = SectionHeight();
        m_pressY = pt.y();
        grabMouse();
        return;
    }
    const qintptr pending = Command(dcToolInUse);
    // With a tool in use, the element is created at the pressed point in design units, snapped
    // when snapping is on. Ctrl moves on to the next source; otherwise the selection tool returns.
    if (pending != 0) {
        int x = ZoomDiv(pt.x(), m_zoom), y = ZoomDiv(pt.y(), m_zoom);
        if (SnapRaster) {
            x = SnapToRaster(x, RasterX);
            y = SnapToRaster(y, RasterY);
        }
        Notice(CreateElementNotice(IndexOdd), x, y);
        Command(Ctrl(e->modifiers()) ? dcNextSource : dcSelectionTool);
        return;
    }
    Command(dcSelectionChanging);
    if (!Shift(e->modifiers()) && !Ctrl(e->modifiers()))
        Notice(CreateElementNotice(IndexOdd), 0, 0);
    // Otherwise a rubber band starts at the pressed point, created on first use and reused after.
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_bandStart = pt;
    m_band->setGeometry(QRect(pt, QSize()));
    m_band->show();
    grabMouse();
}

void TOddil::mousePressEvent(QMouseEvent* e)
{
    Guard([&] {
        // A press picks the control under the pointer directly, since no drag is under way yet.
        if (TSesPrvek* control = ControlAt(e->position().toPoint()))
            ForwardMouse(control, e);
        else
            Press(e, e->position().toPoint(), false);
    });
}

void TOddil::mouseDoubleClickEvent(QMouseEvent* e)
{
    Guard([&] {
        if (TSesPrvek* control = MouseTarget(e))
            ForwardMouse(control, e);
        else
            Press(e, e->position().toPoint(), true);
    });
}

void TOddil::mouseMoveEvent(QMouseEvent* e)
{
    Guard([&] {
        const QPoint pt = e->position().toPoint();
        // Moves go to a control only while the section is neither resizing nor drawing a band.
        if (!m_heightDrag && !(m_band && m_band->isVisible()))
            if (TSesPrvek* control = MouseTarget(e)) {
                ForwardMouse(control, e);
                return;
            }
        Notice(dnSectionUnderMouse, IndexOdd, 0);
        if (m_heightDrag) {
            // The new height is recomputed from the press values on every move, and the paper
            // restacks so the sections below follow.
            const int height = DraggedSectionHeight(m_pressHeight, pt.y() - m_pressY, m_zoom, SnapRaster, RasterY);
            if (height != SectionHeight()) {
                SetSectionHeight(height);
                if (TPapir* paper = Paper())
                    paper->StackSections();
            }
            return;
        }
        if (m_band && m_band->isVisible()) {
            m_band->setGeometry(QRect(m_bandStart, pt).normalized());
            return;
        }
        // Cursor feedback: a split cursor over the caption bar, a forbidden cursor beyond the
        // first column of a multi-column body, and otherwise the paper's cursor along with the
        // pointer in design units.
        if (pt.y() > height() - CaptionBar) {
            setCursor(Qt::SplitVCursor);
            Notice(dnMousePosition, -1, -1);
        } else if (IndexOdd == report::snBody && Columns > 1 && pt.x() > ZoomMul(Pitch(), m_zoom)) {
            setCursor(Qt::ForbiddenCursor);
        } else {
            TPapir* paper = Paper();
            setCursor(paper ? paper->PaperCursor : QCursor(Qt::ArrowCursor));
            Notice(dnMousePosition, ZoomDiv(pt.x(), m_zoom), ZoomDiv(pt.y(), m_zoom));
        }
    });
}

void TOddil::mouseReleaseEvent(QMouseEvent* e)
{
    Guard([&] {
        if (m_heightDrag) {
            m_heightDrag = false;
            releaseMouse();
            // The height change is reported only if the final height differs from the height at
            // press time.
            if (SectionHeight() != m_pressHeight)
                Notice(dnSectionHeight, IndexOdd, SectionHeight());
            return;
        }
        if (m_pressed && m_pressed->m_dragging) {
            ForwardMouse(m_pressed, e);
            return;
        }
        if (m_band && m_band->isVisible()) {
            m_band->hide();
            releaseMouse();
            const QPoint end = e->position().toPoint();
            // Both band corners are converted to design units and ordered, so a band dragged up or
            // left selects the same area.
            const QRect r(QPoint(std::min(ZoomDiv(m_bandStart.x(), m_zoom), ZoomDiv(end.x(), m_zoom)),
                                 std::min(ZoomDiv(m_bandStart.y(), m_zoom), ZoomDiv(end.y(), m_zoom))),
                          QPoint(std::max(ZoomDiv(m_bandStart.x(), m_zoom), ZoomDiv(end.x(), m_zoom)),
                                 std::max(ZoomDiv(m_bandStart.y(), m_zoom), ZoomDiv(end.y(), m_zoom))));
            // right and bottom as coordinates, not as the last pixel inside
            SelectInRect(QRect(r.left(), r.top(), r.right() - r.left(), r.bottom() - r.top()), e->modifiers());
        }
    });
}

// ---- the paper

TPapir::TPapir(QWidget* parent) : QWidget(parent), PaperCursor(Qt::ArrowCursor)
{
    // The white window colour fills whatever the section panels do not cover.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Indexes 0 to 4 are the fixed sections, each with its own caption and colour. Any other index is
// a group section whose caption gives start or end and the group number counted from 1; such
// panels keep the default caption colour. The panel is appended to Oddily and shown.
TOddil* TPapir::CreateSection(int index)
{
    static const struct {
        const char* caption;
        Qt::GlobalColor colour;
    } base[5] = {{"Začátek sestavy", Qt::blue},
                 {"Hlava stránky", Qt::magenta},
                 {"Tělo sestavy", Qt::red},
                 {"Konec sestavy", Qt::blue},
                 {"Pata stránky", Qt::magenta}};
    auto* panel = new TOddil(this);
    panel->IndexOdd = index;
    if (index >= 0 && index < 5) {
        panel->Caption = QString::fromUtf8(base[index].caption);
        panel->CaptionColor = base[index].colour;
    } else {
        bool start = false;
        const int g = GroupOfSection(index, &start);
        panel->Caption = (start ? QStringLiteral("Začátek skupiny ") : QStringLiteral("Konec skupiny "))
                         + QString::number(g + 1);
    }
    panel->show();
    Oddily << panel;
    return panel;
}

TOddil* TPapir::GetOddil(int position) const
{
    // Null for a position outside the list.
    return position >= 0 && position < Oddily.size() ? Oddily.at(position) : nullptr;
}

TOddil* TPapir::FindSection(const TSesPrvek* control) const
{
    for (TOddil* panel : Oddily)
        if (panel->Prvky.contains(const_cast<TSesPrvek*>(control)))
            return panel;
    return nullptr;
}

void TPapir::AddPrvek(TOddil* panel, TSesPrvek* control)
{
    // Ignored for a panel that does not belong to this paper; otherwise the control joins both the
    // paper-wide list and the panel.
    if (!Oddily.contains(panel))
        return;
    Prvky << control;
    panel->AddPrvek(control);
}

void TPapir::RemovePrvek(TSesPrvek* control)
{
    // Taken out of every panel, since only the panel lists say where a control sits.
    Prvky.removeAll(control);
    for (TOddil* panel : Oddily)
        panel->RemovePrvek(control);
}

void TPapir::Clear()
{
    // the old panels may be in one of their own handlers (a double click
    // that rebuilt the design): they let go of the design, hide and go later
    for (TSesPrvek* control : Prvky)
        control->Element = nullptr;
    for (TOddil* panel : Oddily) {
        panel->Data = nullptr;
        panel->Prvky.clear();
        panel->hide();
        panel->deleteLater();
    }
    Prvky.clear();
    Skupiny.Clear();
    Oddily.clear();
}

void TPapir::SetPrintableWidth(int w)
{
    // At least 1, so the paper and its panels never get a zero or negative width.
    m_printableWidth = std::max(w, 1);
    SetZoom(m_zoom);
}

void TPapir::SetZoom(float zoom)
{
    m_zoom = zoom;
    // Panels are one pixel narrower than the paper and take its printable width in design units;
    // the restack then fixes their vertical places.
    const int w = ZoomMul(m_printableWidth, zoom);
    if (width() != w)
        resize(w, height());
    for (TOddil* panel : Oddily) {
        panel->SectionWidth = m_printableWidth;
        panel->setGeometry(0, panel->y(), std::max(w - 1, 1), panel->height());
        panel->SetZoom(zoom);
    }
    StackSections();
}

QList<int> TPapir::PrintOrder() const
{
    // The group count is (panels - snFirstGroup) / 2, never below 0.
    return SectionPrintOrder(std::max(int(Oddily.size()) - report::snFirstGroup, 0) / 2);
}

// Places visible panels top to bottom in print order and makes the paper one pixel taller than
// their total. Heights 50 and 80 give tops 0 and 50 and a paper height of 131. Positions with no
// panel, or a hidden one, are skipped.
void TPapir::StackSections()
{
    int y = 0;
    for (const int position : PrintOrder()) {
        TOddil* panel = GetOddil(position);
        if (!panel || panel->isHidden())
            continue;
        if (panel->y() != y)
            panel->move(panel->x(), y);
        y += panel->height();
    }
    if (height() != y + 1)
        resize(width(), y + 1);
}

void TPapir::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The parent gets the paper's size plus the same margin on the far sides as the paper's
    // offset: a 500 by 300 paper at (10, 10) makes it 520 by 320.
    if (QWidget* content = parentWidget())
        content->resize(width() + 2 * x(), height() + 2 * y());
}

// A group adds two panels, start and end, at snFirstGroup + 2g and the next index; SetZoom then
// sizes and stacks them.
TPolSkupE TPapir::AddGroupSections(int g)
{
    TPolSkupE group;
    group.Index = g;
    group.StartPanel = CreateSection(report::snFirstGroup + 2 * g);
    group.EndPanel = CreateSection(report::snFirstGroup + 2 * g + 1);
    Skupiny.Add(group);
    SetZoom(m_zoom);
    return group;
}

void TPapir::RemoveGroupSections(const TPolSkupE& group)
{
    // Controls are removed first, through a copy since RemovePrvek edits panel->Prvky; then each
    // panel is deleted at once, unlike in Clear.
    for (TOddil* panel : {group.StartPanel, group.EndPanel}) {
        if (!panel)
            continue;
        for (TSesPrvek* control : QList<TSesPrvek*>(panel->Prvky))
            RemovePrvek(control);
        Oddily.removeAll(panel);
        delete panel;
    }
    SetZoom(m_zoom);
}

void TPapir::SetPaperCursor(const QCursor& cursor)
{
    // The paper keeps the cursor for UpdateCursor and the sections' own moves, and each panel
    // shows it right away.
    PaperCursor = cursor;
    for (TOddil* panel : Oddily)
        panel->setCursor(cursor);
}

// ---- a ruler

TPravitko::TPravitko(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), Orientation(orientation)
{
    // The ruler's thickness is 16 pixels, matching the tick drawing in paintEvent.
    if (orientation == Qt::Horizontal)
        setFixedHeight(16);
    else
        setFixedWidth(16);
}

// Segment tops follow the panel stack: starting at 2, each segment takes its scaled height plus
// the caption bar. Heights 100 and 50 at zoom 1 give tops 2 and 118.
void TPravitko::SetZoom(float zoom)
{
    m_zoom = zoom;
    m_nextTop = 2;
    for (TSegment& s : Segments) {
        s.Top = m_nextTop;
        m_nextTop += ZoomMul(s.Height, zoom) + CaptionBar;
    }
    update();
}

void TPravitko::ClearSegments()
{
    Segments.clear();
    m_nextTop = 2;
    update();
}

void TPravitko::AddSegment(int section, int height)
{
    // A new segment goes below the last one, using the current zoom.
    Segments << TSegment{section, height, m_nextTop};
    m_nextTop += ZoomMul(height, m_zoom) + CaptionBar;
    update();
}

void TPravitko::SetScroll(int offset)
{
    Scroll = offset;
    update();
}

void TPravitko::SetMarker(int section, int x, int y)
{
    // Repaints only when something changed, since this is called on every mouse move.
    if (section == MarkerSection && x == MarkerX && y == MarkerY)
        return;
    MarkerSection = section;
    MarkerX = x;
    MarkerY = y;
    update();
}

// Horizontal: marks across the paper width shifted by origin and scroll, skipping those more than
// 50 pixels off-widget, with long marks at both edges and a centred label. Vertical: each visible
// segment gets its own scale from 0, with labels above the mark. A negative marker coordinate
// draws no marker, and the vertical marker appears only in its section's segment.
void TPravitko::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Guard([&] {
        p.fillRect(rect(), palette().color(QPalette::Button));
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(7);
        p.setFont(font);
        const QFontMetrics metrics(font);
        if (Orientation == Qt::Horizontal) {
            const int x0 = Origin - Scroll;
            p.fillRect(QRect(QPoint(x0, 3), QPoint(x0 + ZoomMul(PaperWidth, m_zoom), height() - 4)), Qt::white);
            p.setPen(Qt::black);
            for (const TRulerTick& t : RulerTicks(Unit, PaperWidth)) {
                const int x = x0 + ZoomMul(t.Position, m_zoom);
                if (x < -50 || x > width() + 50)
                    continue;
                if (t.Long) {
                    p.drawLine(x, 0, x, 4);
                    p.drawLine(x, 12, x, 16);
                    p.drawText(x - metrics.horizontalAdvance(t.Number) / 2, 3 + metrics.ascent(), t.Number);
                } else {
                    p.drawLine(x, 6, x, 10);
                }
            }
            if (MarkerX >= 0) {
                p.setPen(Qt::red);
                const int x = x0 + ZoomMul(MarkerX, m_zoom);
                p.drawLine(x, 0, x, height());
            }
            return;
        }
        for (const TSegment& s : Segments) {
            const int y0 = s.Top - Scroll;
            const int h = ZoomMul(s.Height, m_zoom);
            if (y0 > height() || y0 + h < 0)
                continue;
            p.fillRect(QRect(QPoint(3, y0), QPoint(width() - 4, y0 + h)), Qt::white);
            p.setPen(Qt::black);
            for (const TRulerTick& t : RulerTicks(Unit, s.Height)) {
                const int y = y0 + ZoomMul(t.Position, m_zoom);
                if (t.Long) {
                    p.drawLine(0, y, 4, y);
                    p.drawLine(12, y, 16, y);
                    p.drawText(QRect(0, y - 4 - metrics.height(), 16, metrics.height()), Qt::AlignHCenter, t.Number);
                } else {
                    p.drawLine(6, y, 10, y);
                }
            }
            if (s.Section == MarkerSection && MarkerY >= 0) {
                p.setPen(Qt::red);
                const int y = y0 + ZoomMul(MarkerY, m_zoom);
                p.drawLine(0, y, width(), y);
            }
        }
    });
}

// ---- the scroll box

TScrollBoxNerix::TScrollBoxNerix(QWidget* parent) : QScrollArea(parent)
{
    // Not resizable, so the paper's own size sets the scroll range.
    setWidgetResizable(false);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (OnScrollH)
            OnScrollH(v);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (OnScrollV)
            OnScrollV(v);
    });
}

// With tracking off, a scroll bar reports its value only when the slider is released, not while it
// is dragged.
void TScrollBoxNerix::SetTracking(bool horizontal, bool vertical)
{
    horizontalScrollBar()->setTracking(horizontal);
    verticalScrollBar()->setTracking(vertical);
}

} // namespace designer

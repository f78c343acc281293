// The design surface: the paper with one panel per report section, the
// element controls on the panels, the rulers and the scroll box around
// them. Geometry lives in the design document's elements and sections
// (1/100 inch); the controls derive their pixel bounds from it by the zoom.
// What the designer window must learn or decide goes through two numbered
// entries (commands and notices, DesignerCodes.h) that the paper passes on:
//
//     TPapir paper;
//     paper.SendCommand = [&](int code, QObject* control) { return window.DesignerCommand(code, control); };
//     paper.SendNotice = [&](int code, int a, int b) { return window.DesignerNotice(code, a, b); };
//
// No exception leaves a paint or mouse handler of these widgets.
#pragma once

#include "designer/DesignDocument.h"
#include "designer/DesignerCodes.h"

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class QRubberBand;

namespace platform {
class TMetafile;
}

namespace report {
class TOddilSestavy;
class TSiReportElement;
} // namespace report

namespace designer {

class TOddil;
class TPapir;

// ---- the arithmetic of the surface, apart from any widget

// A length times the zoom and a pixel distance by it, rounded halves to
// even; bounded to +-1e9 instead of failing.
int ZoomMul(double length, double zoom);
int ZoomDiv(double pixels, double zoom);

// The engine kind and source of a palette tag; any other tag leaves both.
void PaletteTagToKind(int tag, int& kind, int& source);
// "Grafický text", ..., "Neznámý".
QString ElementKindName(int kind);

// The handle at (x, y) of a control w x h pixels: 1 top-left, 2 top,
// 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right;
// the highest wins where they overlap; 0 elsewhere.
int HandleAt(int w, int h, int x, int y);

struct TElementRect
{
    int L = 0, T = 0, W = 0, H = 0;
    bool operator==(const TElementRect&) const = default;
};

// One drag step of an element by mode (0 move, 1-8 the handles): current
// is the element now, start at the press; dx, dy the pixel delta turned
// into units and snapped to the raster (when step > 0), then the table and
// the clamping to the section (w x h). A bound that leaves less than 3
// keeps the current size. Gives the snapped delta through dxOut, dyOut.
TElementRect DragStep(int mode, const TElementRect& current, const TElementRect& start, int dx, int dy,
                      double stepX, double stepY, int sectionWidth, int sectionHeight, bool moveOutside,
                      int* dxOut = nullptr, int* dyOut = nullptr);
// Moved by dx, dy (truncated) and kept in the section unless moving out is
// allowed.
TElementRect MovedBy(const TElementRect& r, double dx, double dy, int sectionWidth, int sectionHeight,
                     bool moveOutside);
// Sized by dw, dh (truncated): at least 3 x 3 and within the section; a
// bound that leaves less than 3 keeps the size.
TElementRect ResizedBy(const TElementRect& r, double dw, double dh, int sectionWidth, int sectionHeight);
// On the raster: left and top snapped, right and bottom snapped, sizes at
// least 3.
TElementRect SnappedToRaster(const TElementRect& r, double stepX, double stepY);

// A multi-column body's column pitch: the width with one column (a count
// below 1 counts as 1), else (width + gap) div columns.
int ColumnPitch(int width, int columns, int gap);
// The dragged caption bar: the height at the press plus the delta, at
// least 14, then snapped (step > 0).
int DraggedSectionHeight(int heightAtPress, int pixelDelta, double zoom, bool snap, double stepY);
// The pixel positions of the raster along one axis of `pixels` pixels:
// the multiples of step (units) from 1 to count; columns closer than 2
// pixels are thinned out; none for a step <= 0.
QList<int> RasterPositions(int length, double step, double zoom);

struct TRulerTick
{
    int Position = 0; // 1/100 inch
    bool Long = false;
    QString Number;   // on long ticks
};
// The ticks of a ruler over length (1/100 inch) in the unit.
QList<TRulerTick> RulerTicks(int unit, int length);

// ---- the element control

// An element control keeps its element's pixel bounds, selection and mouse
// logic, but stays hidden: its section draws the faces in stacking order
// with one painter and hands mouse events to the topmost control under the
// mouse, so that moving many controls invalidates one rectangle of the
// section instead of a region of many.
class TSesPrvek : public QWidget
{
    friend class TOddil;

public:
    explicit TSesPrvek(QWidget* parent = nullptr);
    ~TSesPrvek() override;

    report::TSiReportElement* Element = nullptr;
    bool Focused = false;
    bool InMulti = false;

    TElementRect Rect() const;
    void SetRect(const TElementRect& r);
    int GetKind() const;
    // Pixel bounds from the element by the zoom.
    void SetZoom(float zoom);
    float Zoom() const { return m_zoom; }
    void MoveBy(double dx, double dy);
    void ResizeBy(double dw, double dh);
    // A click with these modifiers.
    void Select(Qt::KeyboardModifiers shift);
    int HitTest(const QPoint& p) const;
    void UpdateCursor(const QPoint& p);
    // The face changed: its place on the section is drawn again.
    void UpdateFace();
    TOddil* Section() const;
    TPapir* Paper() const;
    // The element drawn into a display list at 100 pixels per inch, in
    // 1/100 inch (at least 1 x 1).
    platform::TMetafile DisplayList();
    // The display list played into target.
    void DrawElement(QPainter& painter, const QRect& target);
    // What the display list is drawn from: every drawn property of the
    // element (not its place), the text it shows and the zoom; compared
    // field by field, so that checking a kept face costs no formatting.
    struct TFaceSource
    {
        qint32 Kind = 0, Source = 0, Width = 0, Height = 0;
        QString SourceName, Text, Shown, Condition;
        quint8 Alignment = 0;
        qint32 TextOptions = 0, Options = 0, PenColor = 0, PenStyle = 0, PenWidth = 0, BrushColor = 0,
               BrushStyle = 0, Angle = 0, ThirdValue = 0, PrintHandler = 0, CharPitch = 0;
        QFont Font;
        qint32 FontColor = 0, CharSet = 0;
        float Zoom = 0;
        bool operator==(const TFaceSource&) const = default;
    };
    // None for what draws anew every time (paint boxes, pictures from the
    // data).
    std::optional<TFaceSource> FaceSource() const;
    // Whether the control's face is kept as an image (tests).
    bool HasCachedImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend struct TElementImages;
    qintptr Command(int code);
    int Notice(int code, int a, int b);
    void Press(QMouseEvent* e, bool dbl);
    void Move(const QPoint& p);
    // The face: white ground, the element, the hatches of a condition or
    // a print handler, the frame and the selection marks.
    void PaintFace(QPainter& p, const QRect& client);
    // The face with its top-left corner at `at`, from the kept image while
    // it still shows what the element is.
    void PaintShown(QPainter& p, const QPoint& at);

    // the last display list and what it was drawn from
    std::shared_ptr<platform::TMetafile> m_list;
    std::optional<TFaceSource> m_listSource;
    // the face as last painted and what it was painted from; a repaint
    // with the same key copies it instead of playing the list again
    struct TFaceState
    {
        QSize Size;
        qreal Ratio = 0;
        bool Focused = false, InMulti = false, Condition = false, Handler = false;
        bool operator==(const TFaceState&) const = default;
    };
    QPixmap m_image;
    std::optional<TFaceSource> m_imageSource;
    TFaceState m_imageState;
    std::list<TSesPrvek*>::iterator m_order;
    bool m_kept = false;
    qint64 m_keptBytes = 0;

    bool m_dragging = false;
    QPoint m_down;
    TElementRect m_start;
    int m_mode = 0;
    float m_zoom = 1.0f;
    bool m_painting = false;
};

// ---- a section panel

class TOddil : public QWidget
{
public:
    explicit TOddil(QWidget* parent = nullptr);
    ~TOddil() override;

    int IndexOdd = 0;
    report::TOddilSestavy* Data = nullptr; // the document's section
    QString Caption;
    QColor CaptionColor = Qt::darkGreen;
    int SectionWidth = 1;
    int Columns = 1;
    int ColumnGap = 0;
    double RasterX = 8, RasterY = 8;
    bool ShowRaster = true, SnapRaster = true;
    QPixmap Background;
    QRect BackgroundRect;
    QPoint BackgroundOffset;

    int SectionHeight() const;
    void SetSectionHeight(int height);
    float Zoom() const { return m_zoom; }
    void SetZoom(float zoom);
    void SetDisplayOptions(double rasterX, double rasterY, bool show, bool snap);
    int Pitch() const { return ColumnPitch(SectionWidth, Columns, ColumnGap); }

    QList<TSesPrvek*> Prvky;
    void AddPrvek(TSesPrvek* control);
    void RemovePrvek(TSesPrvek* control);
    // Front (end of the list) or back (start); the section's elements
    // follow, so the design writes them in that order.
    void SetZOrder(TSesPrvek* control, bool toFront);
    // Selects every control whose rectangle meets r (units) with a
    // non-empty intersection.
    void SelectInRect(const QRect& r, Qt::KeyboardModifiers shift);
    TPapir* Paper() const;

    // A press given on by an element control (panel pixels).
    void Press(QMouseEvent* e, const QPoint& p, bool dbl);
    // The topmost control at p (panel pixels), in the order the panel
    // draws them; none over the panel's own ground.
    TSesPrvek* ControlAt(const QPoint& p) const;
    // Draws r again; the areas asked for until the next paint are joined
    // into one rectangle.
    void UpdateArea(const QRect& r);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    qintptr Command(int code);
    int Notice(int code, int a, int b);
    void PaintSection(QPainter& p, const QRect& exposed);
    // The raster's dots within the exposed rectangle; the positions are
    // kept until the size, steps or zoom change.
    void PaintRaster(QPainter& p, const QRect& exposed, int w, int h);
    // The control a mouse event goes to: the one pressed while it drags,
    // else the topmost under the mouse; none for the panel itself.
    TSesPrvek* MouseTarget(QMouseEvent* e) const;
    // e in control's coordinates, to its handler.
    void ForwardMouse(TSesPrvek* control, QMouseEvent* e);

    float m_zoom = 1.0f;
    QRect m_pendingArea;
    QPointer<TSesPrvek> m_pressed;
    bool m_painting = false;
    bool m_heightDrag = false;
    int m_pressHeight = 0;
    int m_pressY = 0;
    QRubberBand* m_band = nullptr;
    QPoint m_bandStart;
    QList<int> m_rasterX, m_rasterY;
    QString m_rasterKey;
};

// ---- the designer's groups

struct TPolSkupE
{
    int Index = 0;
    TOddil* StartPanel = nullptr;
    TOddil* EndPanel = nullptr;
};

// The groups in group order, linked to their panels.
class TListSkupinE
{
public:
    int Count() const { return int(m_groups.size()); }
    // None for a negative index and none past the end.
    TPolSkupE* GetSkupina(int i) { return i >= 0 && i < Count() ? &m_groups[i] : nullptr; }
    void Add(const TPolSkupE& group) { m_groups << group; }
    void Clear() { m_groups.clear(); }

private:
    QList<TPolSkupE> m_groups;
};

// ---- the paper

class TPapir : public QWidget
{
public:
    explicit TPapir(QWidget* parent = nullptr);

    std::function<qintptr(int, QObject*)> SendCommand;
    std::function<int(int, int, int)> SendNotice;
    // The cursor of the section area: the arrow, or the insertion cursor.
    QCursor PaperCursor;

    QList<TOddil*> Oddily;   // 0-4, then 5 + 2g and 6 + 2g
    QList<TSesPrvek*> Prvky; // every control

    TOddil* CreateSection(int index);
    TOddil* GetOddil(int position) const;
    TOddil* FindSection(const TSesPrvek* control) const;
    void AddPrvek(TOddil* panel, TSesPrvek* control);
    void RemovePrvek(TSesPrvek* control);
    void Clear();
    void SetPrintableWidth(int w);
    int PrintableWidth() const { return m_printableWidth; }
    void SetZoom(float zoom);
    float Zoom() const { return m_zoom; }
    void StackSections();
    // The panel positions in print order.
    QList<int> PrintOrder() const;
    void SetPaperCursor(const QCursor& cursor);
    // Adds group g's start and end panel (positions 5 + 2g, 6 + 2g), or
    // removes the last group's.
    TPolSkupE AddGroupSections(int g);
    void RemoveGroupSections(const TPolSkupE& group);
    TListSkupinE Skupiny;

protected:
    // the scroll box's content follows the paper's size
    void resizeEvent(QResizeEvent* e) override;

private:
    int m_printableWidth = 1;
    float m_zoom = 1.0f;
};

// ---- a ruler

class TPravitko : public QWidget
{
public:
    explicit TPravitko(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation Orientation;
    int Unit = 0;
    int Origin = 2;
    int Scroll = 0;
    int PaperWidth = 0;
    int MarkerSection = -1, MarkerX = -1, MarkerY = -1;
    struct TSegment
    {
        int Section = 0, Height = 0, Top = 0;
    };
    QList<TSegment> Segments;

    void SetZoom(float zoom);
    void ClearSegments();
    void AddSegment(int section, int height);
    void SetScroll(int offset);
    void SetMarker(int section, int x, int y);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float m_zoom = 1.0f;
    int m_nextTop = 2;
};

// ---- the scroll box

class TScrollBoxNerix : public QScrollArea
{
public:
    explicit TScrollBoxNerix(QWidget* parent = nullptr);
    std::function<void(int)> OnScrollH;
    std::function<void(int)> OnScrollV;
    void SetTracking(bool horizontal, bool vertical);
};

} // namespace designer

// The display list: what the system draws into instead of a Windows
// metafile. Pages, elements and pictures are recorded once (usually at
// 1/600 inch) and replayed onto any QPainter: screen, image, printer or PDF.
//
// Coordinates are integers in the list's own units (`Dpi` per inch).
// Rectangles are QRect(x, y, width, height): the Windows right and bottom
// edges are x + width and y + height. Colours are QRgb without alpha.
//
// Recording: draw with a QPainter on a TMetafileDevice (RMetafileDevice.h),
// or append records directly. Replay: Play(painter, target). Files: REmf.h
// and RWmf.h.
#pragma once

#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVector>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QFont;
class QPainter;

namespace platform {

class TMetafile;

// The values of the Windows pen and brush styles, so files keep them.
enum class TMfPenStyle : quint8 { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
enum class TMfBrushStyle : quint8 {
    Solid,
    Null,
    Horizontal,
    Vertical,
    FDiagonal, // "\\\\"
    BDiagonal, // "////"
    Cross,
    DiagCross,
};

// Text alignment bits (the Windows TA_ values).
enum TMfTextAlign : quint32 {
    TaLeft = 0,
    TaRight = 2,
    TaCenter = 6,
    TaTop = 0,
    TaBottom = 8,
    TaBaseline = 24,
    TaHorizontalMask = 6,
    TaVerticalMask = 24,
};

constexpr int CharSetCentralEurope = 238;

struct TMfFont
{
    QString Face = QStringLiteral("Arial");
    int Height = -13;     // pixels of the list: below 0 the character height, above 0 the cell height
    int Weight = 400;     // 100..900, 400 normal, 700 bold
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Escapement = 0;   // tenths of a degree, counter-clockwise
    int CharSet = CharSetCentralEurope;
    bool operator==(const TMfFont&) const = default;
};

struct TMfPen
{
    TMfPenStyle Style = TMfPenStyle::Solid;
    int Width = 0; // 0: one device pixel whatever the scale
    QRgb Color = 0xff000000;
    bool operator==(const TMfPen&) const = default;
};

struct TMfBrush
{
    TMfBrushStyle Style = TMfBrushStyle::Solid;
    QRgb Color = 0xffffffff;
    bool operator==(const TMfBrush&) const = default;
};

namespace mf {
struct Font { TMfFont Value; };
struct Pen { TMfPen Value; };
struct Brush { TMfBrush Value; };
struct TextColor { QRgb Color; };
struct BkColor { QRgb Color; };
struct BkMode { bool Opaque; };          // opaque: text cells and hatch gaps get the background colour
struct TextAlign { quint32 Flags; };
// Text at Pos by the alignment; Advances (one per UTF-16 unit, may be empty)
// place the characters; Clip clips it when Clipped; Opaque fills Clip with
// the background colour first.
struct Text {
    QPoint Pos;
    QString Chars;
    QVector<int> Advances;
    QRect Clip;
    bool Clipped = false;
    bool Opaque = false;
};
struct MoveTo { QPoint Pos; };
struct LineTo { QPoint Pos; };
struct Rectangle { QRect Rect; };
struct RoundRect { QRect Rect; QSize Corner; }; // corner ellipse width and height
struct Ellipse { QRect Rect; };
struct Polygon { QPolygon Points; };
struct Polyline { QPolygon Points; };
// Image's Source part stretched into Dest (copy mode); indexed and
// monochrome images keep their palette.
struct Bitmap { QRect Dest; QRect Source; QImage Image; };
// Another list played stretched into Dest.
struct Picture { QRect Dest; std::shared_ptr<const TMetafile> List; };
struct ClipRect { QRect Rect; };          // intersects the clip region
struct ResetClip {};
struct Save {};
struct Restore {};
// Maps the coordinates of the following records into the list's units
// (absolute; identity is the default). Kept by Save and Restore.
struct Transform { QTransform Matrix; };
} // namespace mf

using TMfRecord = std::variant<mf::Font, mf::Pen, mf::Brush, mf::TextColor, mf::BkColor, mf::BkMode,
                               mf::TextAlign, mf::Text, mf::MoveTo, mf::LineTo, mf::Rectangle,
                               mf::RoundRect, mf::Ellipse, mf::Polygon, mf::Polyline, mf::Bitmap,
                               mf::Picture, mf::ClipRect, mf::ResetClip, mf::Save, mf::Restore,
                               mf::Transform>;

// Nested pictures deeper than this are not played (a list may hold itself
// through a file that names itself).
constexpr int MaxPictureDepth = 8;

// How a list's pictures reach the painter: the target, the picture and the
// part of it drawn. Without one, QPainter::drawImage.
using TImageDraw = std::function<void(QPainter&, const QRectF&, const QImage&, const QRectF&)>;

class TMetafile
{
public:
    // The picture's frame in list units: what Play maps onto its target.
    QRect Bounds;
    int Dpi = 600;
    std::vector<TMfRecord> Records;

    bool IsEmpty() const { return Records.empty(); }
    void Clear() { Records.clear(); }
    template <class R> void Add(R record) { Records.emplace_back(std::move(record)); }

    // Size in pixels at the given resolution.
    QSize SizeAt(double dpi) const;

    // Replays the list onto the painter, Bounds stretched into target (in the
    // painter's current coordinates). The painter's state is restored after.
    // Pictures go through drawImage when one is given.
    void Play(QPainter& painter, const QRectF& target, const TImageDraw& drawImage = {}) const;

    // The same list with every Picture played into it and every Transform
    // applied to the coordinates, so formats without nesting or world
    // transforms can hold it. Rotated or sheared rectangles and ellipses
    // become polygons.
    TMetafile Flattened() const;

    // The list drawn into an image of the given size (white background).
    QImage Render(QSize size) const;
};

// The Qt font that draws a list font: pixel sized, hinting off.
QFont ToQFont(const TMfFont& font);

} // namespace platform

/*
 * Draws the designer's small pictures in code, one 16 x 16 pixmap per index, and wraps each in an
 * icon. DesignerImage checks the index, sets up a transparent antialiased painter and hands it to
 * Draw. Draw's switch picks the figure, and several cases call the shared pieces Letters, Page and
 * Arrow. The helpers and cases set pen, brush and font on that one painter and leave them set. So
 * a case that calls a helper and then draws more inherits what the helper chose unless it sets its
 * own.
 */
#include "designer/DesignerImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace designer {

namespace {

// Dark blue shared by page outlines, both arrows, most command pictures and some letter pictures.
const QColor Ink(0, 0, 96);

// Writes short text centred in the whole 16 x 16 square, bold, at the given pixel size. It leaves
// that font and colour on the painter, so anything drawn after it in the same case uses them.
void Letters(QPainter& p, const QString& text, const QColor& colour, int pixels = 8)
{
    QFont f = p.font();
    f.setPixelSize(pixels);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

// Draws an upright page with the given fill, spanning x 2.5 to 13.5 and y 0.5 to 15.5. The
// half-pixel edges put the 1-pixel pen on whole pixel columns and rows, so with antialiasing the
// border stays sharp instead of spreading over two pixels. It leaves the Ink pen and the fill
// brush set.
void Page(QPainter& p, const QColor& fill = Qt::white)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(fill);
    p.drawRect(QRectF(2.5, 0.5, 11, 15));
}

// Draws a curved arrow with a filled head, back for undo and forward for redo. The two shapes
// mirror each other about x = 8: back runs from x 13 to x 4, forward from x 3 to x 12.
void Arrow(QPainter& p, bool back)
{
    p.setPen(QPen(Ink, 2));
    // No brush while stroking the curve, or the path's enclosed area would be filled.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (back) {
        path.moveTo(13, 12);
        path.cubicTo(13, 4, 6, 4, 4, 8);
    } else {
        path.moveTo(3, 12);
        path.cubicTo(3, 4, 10, 4, 12, 8);
    }
    p.drawPath(path);
    p.setBrush(Ink);
    // The head sits at the curve's end. For back, x = 4 gives the triangle (1,6), (7,6), (4,11),
    // whose point lies below the curve's end at (4,8).
    const double x = back ? 4 : 12;
    p.drawPolygon(QPolygonF({QPointF(x - 3, 6), QPointF(x + 3, 6), QPointF(x, 11)}));
}

// Draws picture number index on a painter covering a 16 x 16 square, with coordinates in its
// pixels. Every index from 0 to 42 has a case, and any other index draws nothing.
void Draw(QPainter& p, int index)
{
    // Letter pictures 1-4 use data, 5-11 use variable, and the shapes 12-19 use graphic. The
    // commands that remove something use red.
    const QColor data(0, 96, 0), variable(128, 64, 0), graphic(0, 0, 160), red(176, 0, 0);
    switch (index) {
    case 0: // the selection arrow
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(4, 1), QPointF(4, 14), QPointF(7, 11), QPointF(10, 15), QPointF(12, 14),
                                 QPointF(9, 10), QPointF(13, 10)}));
        break;
    case 1: Letters(p, QStringLiteral("DB"), data); break;
    case 2: Letters(p, QStringLiteral("Lb"), data); break;
    case 3: Letters(p, QStringLiteral("P"), data, 11); break;
    case 4: Letters(p, QStringLiteral("f(x)"), data, 7); break;
    case 5: Letters(p, QStringLiteral("Dt"), variable); break;
    case 6: Letters(p, QStringLiteral("Čs"), variable); break;
    case 7: Letters(p, QStringLiteral("#ř"), variable); break;
    case 8: Letters(p, QStringLiteral("#s"), variable); break;
    case 9: Letters(p, QStringLiteral("Σs"), variable); break;
    case 10: Letters(p, QStringLiteral("řS"), variable); break;
    case 11: Letters(p, QStringLiteral("#S"), variable); break;
    case 12: Letters(p, QStringLiteral("A"), graphic, 13); break;
    case 13:
        p.setPen(QPen(graphic, 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
        break;
    case 14:
        p.setPen(QPen(graphic, 1.5));
        p.drawRect(QRectF(2, 3, 12, 10));
        break;
    case 15:
        p.setPen(QPen(graphic, 1.5));
        p.drawRoundedRect(QRectF(2, 3, 12, 10), 3, 3);
        break;
    case 16:
        p.setPen(QPen(graphic, 1.5));
        p.drawEllipse(QRectF(2, 3, 12, 10));
        break;
    case 17: // a picture: a hill under the sun
        p.setPen(QPen(graphic, 1));
        p.setBrush(QColor(200, 230, 255));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(0, 140, 0));
        p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(11, 13)}));
        p.setBrush(QColor(240, 200, 0));
        p.drawEllipse(QRectF(10, 4, 3, 3));
        break;
    case 18: // a barcode
        // No pen, so each bar is exactly its filled rect with no outline widening it.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int x : {2, 4, 5, 8, 10, 11, 13})
            p.drawRect(QRectF(x, 3, x % 3 ? 1 : 1.5, 10));
        break;
    case 19: // a paint box: a brush stroke on a frame
        p.setPen(QPen(graphic, 1, Qt::DotLine));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(red, 2));
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // so 270 * 16 strokes three quarters of a circle.
        p.drawArc(QRectF(4, 4, 8, 8), 0, 270 * 16);
        break;
    case 20: // a detail: a page in a page
        // Page leaves the 1-pixel Ink pen set, so the inner rectangle gets the same outline with
        // its own fill.
        Page(p);
        p.setBrush(QColor(220, 220, 255));
        p.drawRect(QRectF(4.5, 6.5, 7, 5));
        break;
    case 21: // ActionNew
        Page(p);
        p.setPen(QPen(QColor(240, 180, 0), 2));
        p.drawLine(QPointF(11, 1), QPointF(15, 5));
        p.drawLine(QPointF(15, 1), QPointF(11, 5));
        break;
    case 22: // ActionDel
        p.setPen(QPen(red, 2.5));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 23: Arrow(p, true); break;  // ActionUndo
    case 24: // ActionPreview: a magnifier
        p.setPen(QPen(Ink, 1.5));
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.setPen(QPen(Ink, 2.5));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case 25: // ActionCut: scissors
        p.setPen(QPen(Ink, 1.5));
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        p.drawLine(QPointF(5, 10), QPointF(11, 2));
        p.drawLine(QPointF(11, 10), QPointF(5, 2));
        break;
    case 26: // ActionCopy: two pages
        p.setPen(QPen(Ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        p.drawRect(QRectF(6.5, 4.5, 8, 10));
        break;
    case 27: // ActionPaste: a board with a page
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(190, 140, 60));
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 6.5, 8, 9));
        break;
    case 28: // ActionSave: a diskette
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(60, 60, 140));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case 29: // ActionKonfPrv: a pencil on a frame
        p.setPen(QPen(Ink, 1, Qt::DashLine));
        p.drawRect(QRectF(1.5, 4.5, 10, 10));
        p.setPen(QPen(red, 2.5));
        p.drawLine(QPointF(6, 10), QPointF(14, 2));
        break;
    case 30: Arrow(p, false); break; // ActionRedo
    case 31: // ActionPrint: a printer with a sheet coming out
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(90, 90, 110));
        p.drawRoundedRect(QRectF(0.5, 5.5, 15, 7), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(4, 1), QPointF(12, 1), QPointF(12, 6), QPointF(4, 6)}));
        p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(13, 10), QPointF(14, 15), QPointF(2, 15)}));
        p.setPen(QPen(QColor(0, 200, 0), 1.5));
        p.drawPoint(QPointF(13, 8));
        break;
    case 32: // ActionKonfSest: a page with lines
        Page(p);
        p.setPen(QPen(Ink, 1));
        // Four lines at y 4.5, 7.5, 10.5 and 13.5, on pixel centres like Page's edges, so each
        // stays one pixel thick.
        for (int y : {4, 7, 10, 13})
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
        break;
    case 33: // ActionKonfig: a wheel
        p.setPen(QPen(Ink, 3, Qt::DotLine));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setPen(QPen(Ink, 1.5));
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    case 34: // ActionClose: a door
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(160, 100, 40));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRectF(9, 8, 2, 2));
        break;
    case 35: Letters(p, QStringLiteral("f+"), data, 9); break;
    case 36: Letters(p, QStringLiteral("f−"), red, 9); break;
    case 37: Letters(p, QStringLiteral("f…"), Ink, 9); break;
    case 38: // report start and end: a page with bands top and bottom
        Page(p, QColor(255, 250, 220));
        break;
    case 39: // page head and foot
        Page(p);
        // Bands are filled with no pen, so they don't add an outline over Page's border.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 200));
        p.drawRect(QRectF(3, 1, 10, 3));
        p.drawRect(QRectF(3, 12, 10, 3));
        break;
    case 40: // the body
        Page(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 200, 120));
        p.drawRect(QRectF(3, 5, 10, 6));
        break;
    case 41: // a group panel
        Page(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 140, 60));
        p.drawRect(QRectF(3, 6, 10, 3));
        break;
    case 42: // the report
        Page(p, QColor(230, 230, 255));
        // Letters replaces the pen and font Page left, and writes the letter over the filled page.
        Letters(p, QStringLiteral("S"), Ink, 9);
        break;
    default: break;
    }
}

} // namespace

// Builds a new icon on each call; nothing is kept between calls.
QIcon DesignerImage(int index)
{
    // Out-of-range indices give an empty icon rather than a blank pixmap.
    if (index < 0 || index >= DesignerImageCount)
        return QIcon();
    QPixmap pixmap(16, 16);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, index);
    // The painter must be finished before the pixmap is copied into the icon, since the pixmap is
    // still being painted on until then.
    p.end();
    return QIcon(pixmap);
}

} // namespace designer

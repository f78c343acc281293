/*
 * Wraps a QPainter that records onto a metafile and converts every point-sized font to pixels at a
 * chosen font resolution. Painting begins on construction and ends on destruction. DrawPicture
 * draws a picture's image when it has one, otherwise plays its metafile, and leaves the area empty
 * on any exception.
 */
#include "report/draw/SestCanm.h"

#include <cmath>

namespace report {

QSize TPicture::Size() const
{
    if (!Image.isNull())
        return Image.size();
    return Metafile ? Metafile->SizeAt(96) : QSize();
}

TNerixCanvas::TNerixCanvas(platform::TMetafile& list, int fontResolution)
    : FontResolution(fontResolution), m_device(list)
{
    begin(&m_device);
    SyncFontResolution();
}

TNerixCanvas::~TNerixCanvas()
{
    if (isActive())
        end();
}

std::unique_ptr<TNerixCanvas> TNerixCanvas::CreateTextPrinter(platform::TMetafile& list, int fontResolution)
{
    return std::make_unique<TNerixCanvas>(list, fontResolution);
}

void TNerixCanvas::SyncFontResolution()
{
    QFont f = font();
    if (f.pointSizeF() <= 0)
        return; // sized in pixels already
    const double points = f.pointSizeF();
    // 10 points at a resolution of 300 give 41.67, rounded to 42 pixels; max keeps at least 1.
    const int pixels = std::max(1, int(std::lround(points * FontResolution / 72.0)));
    f.setPixelSize(pixels);
    f.setHintingPreference(QFont::PreferNoHinting);
    QPainter::setFont(f);
}

void TNerixCanvas::setFont(const QFont& font)
{
    // The base font is set first so that SyncFontResolution reads it back and can replace its
    // point size with pixels.
    QPainter::setFont(font);
    SyncFontResolution();
}

void TNerixCanvas::DrawPicture(QPainter& canvas, const QRect& rect, const TPicture& picture,
                               const platform::TImageDraw& drawImage)
{
    try {
        if (!picture.Image.isNull())
            StretchBitmapDIB(canvas, rect, picture.Image, drawImage);
        else if (picture.Metafile)
            picture.Metafile->Play(canvas, QRectF(rect), drawImage);
    } catch (...) {
        // a picture that cannot be drawn leaves its place empty
    }
}

void StretchBitmapDIB(QPainter& canvas, const QRect& rect, const QImage& bitmap, const platform::TImageDraw& drawImage)
{
    if (bitmap.isNull() || rect.isEmpty())
        return;
    canvas.save();
    // Smooth scaling is switched off here and the save and restore undo it, leaving the caller's
    // painter settings unchanged.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (drawImage)
        drawImage(canvas, QRectF(rect), bitmap, QRectF(bitmap.rect()));
    else
        canvas.drawImage(rect, bitmap);
    canvas.restore();
}

} // namespace report

// The drawing canvas of reports: a painter that records into a display list
// and keeps its font sized for a chosen resolution (100 pixels per inch
// for report units of 1/100 inch), whatever the list's own resolution.
//
// Text is measured in pixels of the platform's 100-dpi measuring device,
// the font sized as the display list prints it, hinting off, so no printer
// is needed as a reference and creating a canvas never touches the printer
// selection.
#pragma once

#include "platform/RMetafile.h"
#include "platform/RMetafileDevice.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace report {

// A picture of a template: a bitmap or a metafile.
struct TPicture
{
    QImage Image;
    std::shared_ptr<const platform::TMetafile> Metafile;

    bool IsEmpty() const { return Image.isNull() && (!Metafile || Metafile->IsEmpty()); }
    // Size in pixels: a bitmap's own, a metafile's at 96 pixels per inch.
    QSize Size() const;
};

class TNerixCanvas : public QPainter
{
public:
    // A canvas on the list (records are appended to it).
    TNerixCanvas(platform::TMetafile& list, int fontResolution);
    ~TNerixCanvas();
    // The canvas the text-only printer's layouts are drawn on: the same
    // measuring device serves it.
    static std::unique_ptr<TNerixCanvas> CreateTextPrinter(platform::TMetafile& list, int fontResolution);

    // Pixels per inch the font's size is taken at.
    int FontResolution;

    // The font's pixel height becomes its point size at FontResolution
    // (10 points at 100 give 14, recorded as the height -14).
    void SyncFontResolution();
    // Every font set through the canvas is synchronised at once.
    void setFont(const QFont& font);
    void SetFont(const QFont& font) { setFont(font); }

    // The picture stretched into rect (copy mode); errors are ignored. Its
    // bitmaps go through drawImage when one is given.
    static void DrawPicture(QPainter& canvas, const QRect& rect, const TPicture& picture,
                            const platform::TImageDraw& drawImage = {});

private:
    platform::TMetafileDevice m_device;
};

// The bitmap with its palette stretched into rect, without smoothing.
void StretchBitmapDIB(QPainter& canvas, const QRect& rect, const QImage& bitmap,
                      const platform::TImageDraw& drawImage = {});

} // namespace report

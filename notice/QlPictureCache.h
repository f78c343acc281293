// The notice's pictures as they are printed: lightened and fitted into
// their boxes. Making one costs tens of milliseconds and an image of up to
// 30 MB, and the same picture in the same box at the same brightness gives
// the same result on every print and preview, so the editor keeps them: one
// per box, made again when the picture, the box or the brightness changes.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <map>

namespace notice {

class TNoticePictureCache
{
public:
    // The prepared picture of the box named `box`: the kept one when it was
    // made from the same picture (the same image data), with the same box
    // size, fitting and lightening; otherwise made by `make` and kept.
    QImage Prepared(const QString& box, const QImage& source, QSize boxSize, bool fit, int lighten,
                    const std::function<QImage()>& make);

private:
    struct TEntry {
        qint64 Source = 0; // the source's cache key: a changed picture has another
        QSize Box;
        bool Fit = false;
        int Lighten = 0;
        QImage Result;
    };
    std::map<QString, TEntry> m_boxes;
};

} // namespace notice

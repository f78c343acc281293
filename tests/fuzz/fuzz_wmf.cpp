// A Windows metafile (placeable or not): read, played onto an image and
// written again.
#include "FuzzEntry.h"

#include "platform/RMetafileIo.h"

#include <QImage>
#include <QPainter>

MVQUELO_FUZZ_ENTRY(wmf)
{
    platform::TMetafile list;
    if (!platform::ReadWmf(data, list))
        return;
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    list.Play(painter, QRectF(image.rect()));
    painter.end();
    QByteArray written;
    if (platform::WriteWmf(list, written)) {
        platform::TMetafile again;
        platform::ReadWmf(written, again);
    }
}

// An enhanced metafile: read, played onto an image and written again.
#include "FuzzEntry.h"

#include "platform/RMetafileIo.h"

#include <QImage>
#include <QPainter>

MVQUELO_FUZZ_ENTRY(emf)
{
    platform::TMetafile list;
    if (!platform::ReadEmf(data, list))
        return;
    QImage image(64, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    list.Play(painter, QRectF(image.rect()));
    painter.end();
    platform::TMetafile again;
    platform::ReadEmf(platform::WriteEmf(list), again);
}

// A packed device-independent bitmap (header, palette, bits), as metafiles
// and pictures bring them, with and without palette indices.
#include "FuzzEntry.h"

#include "platform/RDib.h"

MVQUELO_FUZZ_ENTRY(dib)
{
    const QImage image = platform::ReadPackedDib(data, 0, data.size());
    platform::ReadPackedDib(data, 0, data.size(), true);
    if (!image.isNull()) {
        QByteArray info, bits;
        platform::WriteDib(image, info, bits);
    }
}

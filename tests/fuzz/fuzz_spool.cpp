// A spool file of stored pages: read as the output and its pages drawn.
#include "FuzzEntry.h"

#include "report/run/SestVyst.h"
#include "report/view/SestVystFiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

MVQUELO_FUZZ_ENTRY(spool)
{
    QBuffer stream;
    stream.setData(data);
    stream.open(QIODevice::ReadOnly);
    report::TSestVystup output;
    report::LoadSpool(output, stream);
    QImage image(50, 70, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < std::min(output.PageCount(), 3); ++i) {
        output.DrawPage(i, true);
        output.PaintTo(painter, image.rect());
    }
}

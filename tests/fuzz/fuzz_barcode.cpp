// A barcode element: the first byte chooses the type and the switches, the
// rest is the data, drawn upright and turned.
#include "FuzzEntry.h"

#include "base/RaCodePage.h"
#include "report/draw/SestBarc.h"

#include <QImage>
#include <QPainter>

MVQUELO_FUZZ_ENTRY(barcode)
{
    if (data.isEmpty())
        return;
    const quint8 choice = quint8(data.at(0));
    const int type = choice % report::BarcodeTypeCount;
    const QString text = base::FromCp1250(data.mid(1));
    report::EncodeBarcode(type, text, choice & 0x80);
    QImage image(300, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    report::DrawBarcode(painter, QRect(5, 5, 290, 110), type, text, choice & 0x40, choice & 0x20, choice & 0x80,
                        (choice & 0x10) ? 90 : 0, 1 + (choice >> 5));
}

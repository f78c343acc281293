// RTF text of a template element: read, laid out and drawn.
#include "FuzzEntry.h"

#include "base/RaCodePage.h"
#include "report/draw/SestUtil.h"
#include "report/template/SestRtfLayout.h"

#include <QImage>
#include <QPainter>

MVQUELO_FUZZ_ENTRY(rtf)
{
    report::TTemplateFont font;
    report::SetTemplateFont(font, QStringLiteral("Arial"), 10, 0, 0, 238);
    QImage image(200, 200, QImage::Format_RGB32);
    QPainter painter(&image);
    report::DrawRtfText(painter, QRect(0, 0, 200, 200), base::FromCp1250(data), 0, 0, true, 0, font, true);
}

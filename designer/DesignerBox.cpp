#include "designer/DesignerBox.h"

#include "platform/RUiService.h"

namespace designer {

int DesignerBox(const QString& caption, const QString& text, unsigned style)
{
    QVector<bool> none;
    return platform::Ui().MessageBox(caption, text, style, {}, none);
}

} // namespace designer

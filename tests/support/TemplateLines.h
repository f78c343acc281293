// Template lines for the report tests: one element line built from the
// fields that the tests vary.
#pragma once

#include "report/draw/SestUtil.h"

#include <QString>

namespace testing_support {

// An element of a template section; the fields not named keep these values.
struct TElementLine {
    QString Tag = QStringLiteral("T");
    int Kind = 1;
    QString Source = QStringLiteral("0");
    int Left = 0;
    int Top = 0;
    int Width = 10;
    int Height = 10;
    QString Font = QStringLiteral("Arial");
    int Size = 10;
    int TextOptions = 0;
    QString Text;
    QString Condition;
};

// The line as a template holds it (text and condition quoted).
inline QString TemplateElementLine(const TElementLine& e)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,0,0,%10,0,238,%11,0,0,0,%12,0,\"\"")
        .arg(e.Tag)
        .arg(e.Kind)
        .arg(e.Source)
        .arg(e.Left)
        .arg(e.Top)
        .arg(e.Width)
        .arg(e.Height)
        .arg(e.Font)
        .arg(e.Size)
        .arg(e.TextOptions)
        .arg(report::QuotedTemplateField(e.Text), report::QuotedTemplateField(e.Condition));
}

} // namespace testing_support

#include "report/template/TemplatePaper.h"

#include "report/draw/SestUtil.h"

#include <algorithm>

namespace report {

namespace {

// Margins of one direction of the sheet that leave at least 1 to print; the
// far one gives way first.
void FitMargins(int size, qint32& nearMargin, qint32& farMargin)
{
    nearMargin = std::clamp(nearMargin, 0, MaxPaperLength);
    farMargin = std::clamp(farMargin, 0, MaxPaperLength);
    nearMargin = std::min(nearMargin, size - 1);
    farMargin = std::min(farMargin, size - 1 - nearMargin);
}

} // namespace

void TTemplatePaper::Fit()
{
    Orientation = Orientation == 1 ? 1 : 0;
    Width = std::clamp(Width, 1, MaxPaperLength);
    Height = std::clamp(Height, 1, MaxPaperLength);
    FitMargins(PaperWidth(), LeftMargin, RightMargin);
    FitMargins(PaperHeight(), TopMargin, BottomMargin);
    Columns = std::clamp(Columns, 1, MaxPaperColumns);
    // the gaps leave the columns a width of 0 or more: the last one ends at the right margin
    const int gapLimit = Columns > 1 ? PrintableWidth() / (Columns - 1) : MaxPaperLength;
    ColumnGap = std::clamp(ColumnGap, 0, gapLimit);
}

void ReadTemplatePaper(QStringView rest, bool withSize, TTemplatePaper& paper)
{
    const QStringView fields = rest;
    bool sized = false;
    const int orientation = std::max(ReadTemplateInt(rest, 0), 0);
    paper.Orientation = orientation & 1;
    paper.OrientationByUser = orientation & 2;
    if (withSize) {
        // a paper without size keeps the present one, so nothing divides by it
        const int width = ReadTemplateInt(rest, 0);
        const int height = ReadTemplateInt(rest, 0);
        if (width > 0)
            paper.Width = width;
        if (height > 0)
            paper.Height = height;
        sized = width > 0 && height > 0;
    }
    paper.LeftMargin = ReadTemplateInt(rest, 0);
    paper.RightMargin = ReadTemplateInt(rest, 0);
    paper.TopMargin = ReadTemplateInt(rest, 0);
    paper.BottomMargin = ReadTemplateInt(rest, 0);
    paper.Columns = ReadTemplateInt(rest, 1);
    paper.ColumnGap = ReadTemplateInt(rest, 0);
    paper.Twelfth = ReadTemplateInt(rest, 0);
    paper.Fit();
    // only a line that gives the whole sheet reads alone as this paper
    paper.ReadFields = sized ? fields.toString() : QString();
}

QString TemplatePaperLine(const TTemplatePaper& p)
{
    if (!p.ReadFields.isEmpty()) {
        TTemplatePaper read;
        ReadTemplatePaper(p.ReadFields, true, read);
        if (read == p)
            return QStringLiteral("I,2,") + p.ReadFields;
    }
    return QStringLiteral("I,2,%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
        .arg(p.Orientation + (p.OrientationByUser ? 2 : 0))
        .arg(p.Width)
        .arg(p.Height)
        .arg(p.LeftMargin)
        .arg(p.RightMargin)
        .arg(p.TopMargin)
        .arg(p.BottomMargin)
        .arg(p.Columns)
        .arg(p.ColumnGap)
        .arg(p.Twelfth);
}

} // namespace report

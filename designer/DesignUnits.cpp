/*
 * Unit, raster, zoom, group and section arithmetic for the designer, kept apart from any window,
 * plus the copy of report settings between the document and the settings dialog's value struct.
 * ReportSettingsOf fills a TReportSettingsValues from the document, and ApplyReportSettings writes
 * an edited copy back, bounding each value. Typed texts go through TypedOr, so a text that is not
 * a whole number keeps the old value. RulerSegments and SectionPrintOrder list sections in print
 * order. BackgroundSlices walks the sections in list order and gives each shown one its offset
 * into the background.
 */
#include "designer/DesignUnits.h"

#include "base/RaFormat.h"
#include "designer/DesignDocument.h"
#include "report/draw/SestUtil.h"
#include "report/expr/ZoomSteps.h"
#include "report/view/SestLogo.h"

#include <algorithm>
#include <cmath>

namespace designer {

namespace {

// A whole number typed into an edit, or the old value.
int TypedOr(const QString& text, int old)
{
    // The text is trimmed first, so " 12 " gives 12, while "abc" or an empty text returns old.
    int value = 0;
    return base::TryStrToInt(text.trimmed(), value) ? value : old;
}

QString Fixed(double value, int decimals)
{
    // Formats with the Czech settings, then pads on the left to at least five characters; a longer
    // text stays whole. For example, 2.5 with 2 decimals gives " 2,50".
    return base::FloatToStrF(value, base::ffFixed, 18, decimals, base::CzechFormatSettings())
        .rightJustified(5, QLatin1Char(' '));
}

} // namespace

double RasterStepInInch(int steps, int unit)
{
    // A factor of 0 or less returns the steps unchanged as 1/100 inch, so an unknown unit never
    // divides by zero.
    const double factor = report::UnitFactor(unit);
    return factor > 0 ? steps / factor : double(steps);
}

double CharRasterStepX(int charPitch)
{
    switch (charPitch) {
    case 1: return 8.333333;
    case 2: return 5.882353;
    default: return 10;
    }
}

double CharRasterStepY(int linePitch)
{
    switch (linePitch) {
    case 1: return 25;
    case 2: return 33.333333;
    default: return 16.666666;
    }
}

int SnapToRaster(double length, double step)
{
    // A NaN or infinite length becomes 0, and anything else is clamped to the 32-bit range before
    // rounding, so the int conversions below stay defined.
    const double bounded = std::isfinite(length) ? std::clamp(length, -2147483648.0, 2147483647.0) : 0.0;
    // The negated test also catches a NaN step, which fails every comparison.
    if (!(step > 0))
        return int(std::nearbyint(bounded));
    try {
        return report::RoundToRaster(bounded, step);
    } catch (...) {
        return int(std::nearbyint(bounded));
    }
}

float ZoomFactor(int index)
{
    // The index is clamped into the table. For example, -3 reads the first factor, and any index
    // past the end reads the last.
    return report::ZoomSteps()[size_t(std::clamp(index, 0, report::kZoomStepCount - 1))];
}

bool ZoomChanges(int index, bool forced, float present)
{
    return forced || ZoomFactor(index) != present;
}

int ZoomPercent(float factor)
{
    // Rounds half away from zero, so 1.25 gives 125 and 0.005 gives 1.
    return int(std::lround(double(factor) * 100));
}

QString GroupName(int g)
{
    // Widening to 64 bits keeps g + 1 from overflowing at the int maximum; g = 0 gives "Skupina
    // 1".
    return QStringLiteral("Skupina %1").arg(qint64(g) + 1);
}

int GroupOfSection(int index, bool* start)
{
    if (index < report::snFirstGroup)
        return -1;
    // start is written only for a group section and only when the caller passed a pointer.
    if (start)
        *start = index % 2 == 1;
    // Each group takes two consecutive indices from snFirstGroup, so both of a group's sections
    // map to the same group number.
    return (index - report::snFirstGroup) / 2;
}

bool SectionHeightChanged(TDesignDocument& doc, int index, int height)
{
    report::TOddilSestavy* section = doc.Section(index);
    // An index the document has no section for changes nothing and reports false.
    if (!section)
        return false;
    // a group's heights live in its two sections, so the group and its
    // next template line carry the dragged height
    section->Height = std::clamp(height, 0, MaxDesignLength);
    return true;
}

QList<int> SectionPrintOrder(int groups)
{
    // With groups = 2, the result is start, head, group 0 start, group 1 start, body, group 1 end,
    // group 0 end, report end, page foot. The ends nest inside out.
    QList<int> order = {report::snReportStart, report::snPageHead};
    for (int g = 0; g < groups; ++g)
        order << report::snFirstGroup + 2 * g;
    order << report::snBody;
    for (int g = groups - 1; g >= 0; --g)
        order << report::snFirstGroup + 2 * g + 1;
    order << report::snReportEnd << report::snPageFoot;
    return order;
}

QList<TRulerSegment> RulerSegments(const TDesignDocument& doc)
{
    const report::TListSkupin& groups = doc.Model().Skupiny();
    QList<int> order = {report::snReportStart, report::snPageHead};
    for (int g = 0; g < groups.Count(); ++g)
        order << doc.Model().Oddily().IndexOf(groups.GetSkupina(g)->StartSection);
    order << report::snBody;
    for (int g = groups.Count() - 1; g >= 0; --g)
        order << doc.Model().Oddily().IndexOf(groups.GetSkupina(g)->EndSection);
    order << report::snReportEnd << report::snPageFoot;
    QList<TRulerSegment> segments;
    // Hidden sections drop out, so the ruler only spans what the surface shows.
    for (const int index : std::as_const(order))
        if (doc.SectionShown(index))
            segments << TRulerSegment{index, doc.Section(index)->Height};
    return segments;
}

QRect BackgroundPlacement(const TDesignDocument& doc)
{
    const report::TTemplateBackground& b = doc.Model().TemplateBackground;
    // When Partial is off, the background covers the whole paper from the origin.
    return b.Partial ? b.Rect : QRect(0, 0, doc.Paper().PaperWidth(), doc.Paper().PaperHeight());
}

QList<TBackgroundSlice> BackgroundSlices(const TDesignDocument& doc)
{
    const report::TTemplatePaper& p = doc.Paper();
    // Offsets are negative: the background's origin lies up and left of each section's top left,
    // by the margins plus the heights stacked above it.
    const int x0 = -p.LeftMargin;
    int y = -p.TopMargin;
    QList<TBackgroundSlice> slices;
    const int count = doc.Model().Oddily().Count();
    for (int index = 0; index < count; ++index) {
        if (!doc.SectionShown(index))
            continue;
        const int height = doc.Section(index)->Height;
        if (index == report::snPageFoot) {
            // The page foot is measured up from the paper's bottom edge. With height 80, bottom
            // margin 50 and paper height 1100, the offset is 80 + 50 - 1100 = -970.
            slices << TBackgroundSlice{index, QPoint(x0, height + p.BottomMargin - p.PaperHeight())};
            continue;
        }
        slices << TBackgroundSlice{index, QPoint(x0, y)};
        // Only sections that stack move y. With top margin 50 and a first section 100 high, the
        // next section's slice starts at -150.
        y -= height;
    }
    return slices;
}

report::TTemplatePaper TReportSettingsValues::Paper() const
{
    report::TTemplatePaper p;
    // Any orientation value is reduced to 0 or 1: -1 gives 0 and 3 gives 1.
    p.Orientation = std::max(Orientation, 0) & 1;
    p.OrientationByUser = OrientationChangeable;
    p.Width = PaperWidth;
    p.Height = PaperHeight;
    p.LeftMargin = LeftMargin;
    p.RightMargin = RightMargin;
    p.TopMargin = TopMargin;
    p.BottomMargin = BottomMargin;
    p.Columns = Columns;
    p.ColumnGap = ColumnGap;
    return p;
}

TReportSettingsValues ReportSettingsOf(const TDesignDocument& doc)
{
    TReportSettingsValues v;
    const report::TTemplatePaper& p = doc.Paper();
    v.Orientation = p.Orientation;
    v.OrientationChangeable = p.OrientationByUser;
    v.PaperWidth = p.Width;
    v.PaperHeight = p.Height;
    v.LeftMargin = p.LeftMargin;
    v.RightMargin = p.RightMargin;
    v.TopMargin = p.TopMargin;
    v.BottomMargin = p.BottomMargin;
    v.Columns = p.Columns;
    v.ColumnGap = p.ColumnGap;
    v.CharRaster = doc.Raster.CharRaster;
    v.CharPitch = doc.Raster.CharPitch;
    v.ShowRaster = doc.Raster.Show;
    v.SnapRaster = doc.Raster.Snap;
    v.RasterX = QString::number(doc.Raster.StepX);
    v.RasterY = QString::number(doc.Raster.StepY);
    const report::TTemplateBackground& b = doc.Model().TemplateBackground;
    v.DefaultBackground = !b.Own;
    v.PrintBackground = b.Print;
    v.BackgroundFile = b.PictureName;
    v.WholePaper = !b.Partial;
    v.BackgroundRect = b.Rect;
    v.Description = doc.Description;
    for (int s = 0; s < report::FixedSectionCount; ++s) {
        const report::TOddilSestavy* section = doc.Section(s);
        v.SectionVisible[s] = section->Visible;
        v.SectionHeight[s] = QString::number(section->Height);
        v.SectionOptions[s] = section->Options;
    }
    // A negative document unit is shown as unit 0.
    v.Unit = std::max(doc.Unit(), 0);
    return v;
}

void ApplyReportSettings(TDesignDocument& doc, const TReportSettingsValues& v)
{
    // Units are set before anything else.
    doc.SetUnits(v.Unit);
    // the paper takes the template reader's bounds
    report::TTemplatePaper& p = doc.Paper();
    report::TTemplatePaper given = v.Paper();
    // A width or height of 0 or less keeps the paper's present one.
    given.Width = v.PaperWidth > 0 ? v.PaperWidth : p.Width;
    given.Height = v.PaperHeight > 0 ? v.PaperHeight : p.Height;
    given.Twelfth = p.Twelfth;
    given.ReadFields = p.ReadFields; // an unchanged paper keeps its line
    // Fit runs on the assembled paper before it replaces the document's, so the document never
    // holds unfitted bounds.
    given.Fit();
    p = given;
    doc.Raster.CharRaster = v.CharRaster;
    doc.Raster.CharPitch = v.CharPitch;
    doc.Raster.Show = v.ShowRaster;
    doc.Raster.Snap = v.SnapRaster;
    if (v.CharRaster) {
        doc.Raster.StepXInch = CharRasterStepX(v.CharPitch);
        // The vertical step uses the document's own line pitch, which these values do not carry.
        doc.Raster.StepYInch = CharRasterStepY(doc.Raster.LinePitch);
        // The whole step is rounded from the inch step. For example, a step of 8.333333 is stored
        // as 8.
        doc.Raster.StepX = int(std::lround(doc.Raster.StepXInch));
        doc.Raster.StepY = int(std::lround(doc.Raster.StepYInch));
    } else {
        // A typed step of 0 or less keeps the old step, and a larger one is capped at
        // MaxDesignLength. So "0" leaves the step as it was.
        auto step = [](int value, int old) { return value > 0 ? std::min(value, MaxDesignLength) : old; };
        doc.Raster.StepX = step(TypedOr(v.RasterX, doc.Raster.StepX), doc.Raster.StepX);
        doc.Raster.StepY = step(TypedOr(v.RasterY, doc.Raster.StepY), doc.Raster.StepY);
        // Only typed steps refresh the raster's unit values here; the character raster sets its
        // inch steps directly above.
        doc.UpdateRasterUnits();
    }
    report::TTemplateBackground& b = doc.Background();
    b.Own = !v.DefaultBackground;
    b.Print = v.PrintBackground;
    b.PictureName = v.BackgroundFile;
    b.Partial = !v.WholePaper;
    const QRect& r = v.BackgroundRect;
    // The left and top edges may be negative, but the width and height are kept from 0 to
    // MaxDesignLength.
    b.Rect = QRect(std::clamp(r.left(), -MaxDesignLength, MaxDesignLength),
                   std::clamp(r.top(), -MaxDesignLength, MaxDesignLength), std::clamp(r.width(), 0, MaxDesignLength),
                   std::clamp(r.height(), 0, MaxDesignLength));
    doc.Description = v.Description.left(MaxDescriptionLength);
    for (int s = 0; s < report::FixedSectionCount; ++s) {
        report::TOddilSestavy& section = *doc.Section(s);
        section.Visible = v.SectionVisible[s];
        // A height text that is not a number keeps the section's height, and a number is clamped
        // to 0 through MaxDesignLength.
        section.Height = std::clamp(TypedOr(v.SectionHeight[s], section.Height), 0, MaxDesignLength);
        section.Options = v.SectionOptions[s];
    }
    // the body takes the report's columns
    doc.Section(report::snBody)->Columns = p.Columns;
    // These are read from the paper after Fit, so the body gets the fitted values rather than the
    // typed ones.
    doc.Section(report::snBody)->ColumnGap = p.ColumnGap;
}

QString MousePositionText(int x, int y, int unit)
{
    // -1 in either coordinate means the mouse is off the surface.
    if (x == -1 || y == -1)
        return QString();
    const double ux = report::InchToUnit(std::clamp(x, -MaxDesignLength, MaxDesignLength), unit);
    const double uy = report::InchToUnit(std::clamp(y, -MaxDesignLength, MaxDesignLength), unit);
    auto pair = [](double a, double b, int decimals, const QString& name) {
        return QStringLiteral("[%1;%2] %3").arg(Fixed(a, decimals), Fixed(b, decimals), name);
    };
    switch (unit) {
    // The unit number picks both the divisor and the decimals. Units without their own case, 0
    // among them, show inches.
    case 1: return pair(ux / 100, uy / 100, 2, QStringLiteral("cm"));
    case 2: return pair(ux / 10, uy / 10, 1, QStringLiteral("pica"));
    case 3: return pair(ux, uy, 0, QStringLiteral("point"));
    case 4: return pair(ux * 10, uy * 10, 0, QStringLiteral("twip"));
    default: return pair(ux / 100, uy / 100, 2, QStringLiteral("inch"));
    }
}

} // namespace designer

// The designer's arithmetic of units, raster, zoom, groups, section heights
// and the report settings, apart from any window: the settings dialog, the
// surface and the rulers show what these give.
#pragma once

#include "report/template/TemplatePaper.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace designer {

class TDesignDocument;

// ---- units and raster

// A raster step of whole units in 1/100 inch: / 2.54 (0,1 mm), / 0.6
// (0,1 pica), / 0.72 (point), / 1.44 (10 twips); unchanged for 0,01 inch.
double RasterStepInInch(int steps, int unit);
// The character raster across by the pitch choice: 1 -> 8.333333 (12 per
// inch), 2 -> 5.882353 (17 per inch), else 10.
double CharRasterStepX(int charPitch);
// Down by the line pitch choice: 1 -> 25, 2 -> 33.333333, else 16.666666.
double CharRasterStepY(int linePitch);
// The length on the raster (halves to even); a step of 0 or less, or a
// length that would leave 32 bits, gives the length rounded as it is.
int SnapToRaster(double length, double step);

// ---- zoom

// The factor of zoom step index (clamped to the table).
float ZoomFactor(int index);
// Whether SetZoom(index, forced) changes anything at the present factor.
bool ZoomChanges(int index, bool forced, float present);
// The designer zoom as a percentage for the preview.
int ZoomPercent(float factor);

// ---- groups and sections

// "Skupina " + (g + 1).
QString GroupName(int g);
// The group of a section index above 4 ((index - 5) div 2), -1 for the
// base sections; start is true for its start section.
int GroupOfSection(int index, bool* start = nullptr);
// A section's height was dragged: it takes the height (bounded); a group's
// section keeps it as the group's start or end height. False for an index
// outside the design.
bool SectionHeightChanged(TDesignDocument& doc, int index, int height);

// One ruler segment: a shown section and its height.
struct TRulerSegment
{
    int Section = 0;
    int Height = 0;
};
// The section positions in print order for a report with the given number
// of groups: report start, page head, the groups' starts, body, the groups'
// ends from the innermost, report end, page foot.
QList<int> SectionPrintOrder(int groups);

// The shown sections in print order: report start, page head, the groups'
// starts, body, the groups' ends from the innermost, report end, page foot.
QList<TRulerSegment> RulerSegments(const TDesignDocument& doc);

// Where a shown section's slice of the background starts: the offset of
// the background's origin from the section's top left (1/100 inch).
struct TBackgroundSlice
{
    int Section = 0;
    QPoint Offset;
};
// The background rectangle: the paper unless it is placed in a rectangle.
QRect BackgroundPlacement(const TDesignDocument& doc);
// The slices in the paper's list order (base sections, then each group's
// start and end); the sections stack from the top margin down, the page
// foot sits on the bottom margin.
QList<TBackgroundSlice> BackgroundSlices(const TDesignDocument& doc);

// ---- the report settings dialog's values

struct TReportSettingsValues
{
    int Orientation = 0;
    bool OrientationChangeable = false;
    int PaperWidth = 0, PaperHeight = 0;
    int LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    int Columns = 1, ColumnGap = 0;
    bool CharRaster = false;
    int CharPitch = 1;
    bool ShowRaster = true, SnapRaster = true;
    // The integer steps as typed; a text that is no whole number keeps the old step.
    QString RasterX, RasterY;
    bool DefaultBackground = true; // not the template's own background
    bool PrintBackground = false;
    QString BackgroundFile;
    bool WholePaper = true;
    QRect BackgroundRect;
    QString Description;
    bool SectionVisible[5] = {true, true, true, true, true};
    // The heights as typed; a text that is no whole number keeps the old height.
    QString SectionHeight[5];
    int SectionOptions[5] = {0, 0, 0, 0, 0};
    int Unit = 0;

    // The paper the values describe, as given (not yet fitted).
    report::TTemplatePaper Paper() const;
};

// The dialog's values for the design (lengths in 1/100 inch).
TReportSettingsValues ReportSettingsOf(const TDesignDocument& doc);
// Takes the values of a dialog closed with OK, each bounded as when read
// from a template. Records no change; the caller records kind 4.
void ApplyReportSettings(TDesignDocument& doc, const TReportSettingsValues& values);

// ---- the mouse position in the property strip

// x, y (1/100 inch) in the unit: "[ 2,54;  1,00] cm", "[%5.1f;%5.1f] pica",
// "[%5.0f;%5.0f] point", "[%5.0f;%5.0f] twip", "[%5.2f;%5.2f] inch", with
// the decimal comma; empty when either is -1.
QString MousePositionText(int x, int y, int unit);

} // namespace designer

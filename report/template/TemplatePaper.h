// What a template's paper means: the sheet of its I,2 line as set for
// portrait, its orientation, the four margins and the label columns, all
// in 1/100 inch. The engine's template reader, the designer and the notice
// take the paper's sizes from here. A landscape sheet lies turned: the
// width across the page is the sheet's height.
//
//     TTemplatePaper paper;
//     QStringView rest(u"1,826,1169,23,23,23,23,1,0");
//     ReadTemplatePaper(rest, true, paper);
//     paper.PrintableWidth();  // 1169 - 23 - 23 = 1123
//     paper.PrintableHeight(); // 826 - 23 - 23 = 780
#pragma once

#include "report/print/SestPapir.h"

#include <QString>
#include <QStringView>

#include <tuple>

namespace report {

// The largest paper size, margin or column gap of a template, in 1/100 inch
// (as the element positions are bounded).
constexpr int MaxPaperLength = MaxPaperSize;
// The most label columns of a template.
constexpr int MaxPaperColumns = 1000;

struct TTemplatePaper
{
    qint32 Orientation = 0; // 0 portrait, 1 landscape
    bool OrientationByUser = false; // the print dialog's orientation is kept
    qint32 Width = 826;     // the sheet as set for portrait
    qint32 Height = 1169;
    qint32 LeftMargin = 50;
    qint32 RightMargin = 50;
    qint32 TopMargin = 70;
    qint32 BottomMargin = 70;
    qint32 Columns = 1;
    qint32 ColumnGap = 0;
    qint32 Twelfth = 0; // kept with the report, no effect on printing
    // The fields of the I,2 line as read (after its number), when they
    // carried the sheet's size: a paper that still reads so from them is
    // written as it was read. Not part of the paper's value.
    QString ReadFields = {};

    // The sheet as it lies: across the page, and down it.
    int PaperWidth() const { return Orientation == 1 ? Height : Width; }
    int PaperHeight() const { return Orientation == 1 ? Width : Height; }
    // What lies between the margins.
    int PrintableWidth() const { return PaperWidth() - LeftMargin - RightMargin; }
    int PrintableHeight() const { return PaperHeight() - TopMargin - BottomMargin; }

    // Bounds the paper as the template reader does: sizes 1 to
    // MaxPaperLength; margins 0 to MaxPaperLength that leave at least 1/100
    // inch to print across and down the sheet as it lies (the right and the
    // bottom margin give way first); 1 to MaxPaperColumns columns; a column
    // gap that leaves the columns a width of 0 or more. A paper that is
    // bounded already stays as it is.
    void Fit();

    // The values that make the paper (what was read aside).
    auto Values() const
    {
        return std::tie(Orientation, OrientationByUser, Width, Height, LeftMargin, RightMargin, TopMargin,
                        BottomMargin, Columns, ColumnGap, Twelfth);
    }
};

inline bool operator==(const TTemplatePaper& a, const TTemplatePaper& b)
{
    return a.Values() == b.Values();
}

// Reads the fields of an I,2 line after its number into the paper and fits
// it. The sheet's size is there only when withSize is set (the template's
// major version is above 0); a size of 0 or less keeps the paper's own.
void ReadTemplatePaper(QStringView rest, bool withSize, TTemplatePaper& paper);
// The I,2 line as the writers emit it: as it was read while the paper did
// not change, else with all ten values.
QString TemplatePaperLine(const TTemplatePaper& paper);

} // namespace report

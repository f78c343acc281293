// The spreadsheet export of a fixed-width text listing: the export record
// says where each column stands in a line and which lines are data rows or
// merged caption rows; the writer builds one formatted sheet (title,
// captions, data, footer and notes) and saves it as an Office Open XML
// workbook (.xlsx, through libxlsxwriter), an HTML page, an RTF document or,
// for any other extension, an Excel 97-2003 workbook (.xls, our own writer),
// chosen by the file's extension. The file is written aside and renamed over
// the target.
#pragma once

#include "RaExport.h"
#include "RvColumns.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace browse {

// The listing: the lines of a text control and whether it wraps them.
struct TRvListing {
    QStringList Lines;
    bool WordWrap = false;
};

// The sheet the writer builds, before it is saved in one of the formats.
struct TRvSheet {
    struct TColumnStyle {
        QString NumberFormat = QStringLiteral("General");
        int HAlign = 0; // 0 general, else TRvColumnAlign
    };
    struct TBorders {
        quint8 Top = 0, Bottom = 0, Left = 0, Right = 0; // 0 none, 1 thin, 2 double
    };
    struct TMerge {
        int Row1, Column1, Row2, Column2;
    };
    struct TComment {
        QString Text;
        int Width = 0, Height = 0; // pixels
    };
    using TPos = std::pair<int, int>; // sheet row and column, from 1

    QString Name;
    bool Landscape = false;
    QString PageHeader;
    std::map<TPos, TRvCell> Cells;
    std::map<TPos, TBorders> Borders;
    std::map<TPos, TComment> Comments;
    std::map<int, TColumnStyle> ColumnStyles;
    std::map<int, double> ColumnWidths; // characters of the standard font
    std::map<int, double> RowHeights;   // points
    std::map<int, bool> CentredRows;    // rows aligned to the middle
    std::vector<TMerge> Merges;
    int FreezeRow = 0;                  // rows above the split
    int GroupFirst = 0, GroupLast = 0;  // rows grouped one level
    int SelectRow = 0, SelectColumn = 0;

    TRvCell& Cell(int row, int column) { return Cells[{row, column}]; }
    // Merges a range; a range starting at the same cell is replaced.
    void Merge(int row1, int column1, int row2, int column2);
    int LastRow() const;
    int LastColumn() const; // the used range's last column (0 when empty)
    // What a cell shows as its format: its own, else its column's.
    QString EffectiveFormat(int row, int column) const;
    int EffectiveAlign(int row, int column) const;
};

// The standard row height in points and the width units of the sheet.
constexpr double kRvStandardRowHeight = 15.0;
double PixelsToColumnWidth(double pixels);

bool CheckExportRowLimit(const TRvRows& rows, const QString& fileName);
// A text's length as a workbook of the format counts it against the most a
// cell holds (32,767): UTF-16 units in an .xls; characters in an .xlsx, a
// surrogate pair as one, as its writer counts the characters of UTF-8.
qint64 WorkbookTextLength(const QString& text, TExportFormat format);
// Why a workbook of the format cannot hold the sheet: its first cell (in
// row order) whose text is longer than a cell holds, named by its row and
// column. Empty when every cell fits, and for the formats without a limit.
QString OverlongCellText(const TRvSheet& sheet, TExportFormat format);
// Refuses such a sheet with a box before anything is written, as
// CheckExportRowLimit refuses too many rows.
bool CheckExportCellLength(const TRvSheet& sheet, const QString& fileName);
void NormalizeSheetNames(const QString& defaultTitle, QString& title, QString& sheetName);
QString ColumnNumberFormat(const TRvColumn& column, bool grouping);
void TextToCellValue(const QString& text, const TRvColumn& column, QChar thousandsKind, TRvCell& cell,
                     QString& measureText, QChar separator);
// Column letters of a sheet column counted from 1 (1 "A", 27 "AA").
QString SheetColumnLetters(int column);
void FillFormulaTemplate(const QString& text, int row, int column, TRvCell& cell, QString& measureText,
                         int digitCount);
void FrameHeaderRow(TRvSheet& sheet, int headerRow, int lastRow);
void WriteSheetFooter(TRvSheet& sheet, int& row, const QString& footerText);

// Builds the sheet of a listing (the steps of the export without the file
// dialog, the checks and the saving). titleWidth gets the width the title
// needs; lastRow the last sheet row of the data.
void BuildListingSheet(TRvSheet& sheet, const QString& fileName, const QString& title, const TRvListing& listing,
                       TRvExcelFile& record, const TRvCellHook& cellHook, int& lastRow);

// The file writers; false with a Czech reason. The target is replaced only
// when the whole file was written. A workbook refuses a sheet with a cell
// longer than it holds (OverlongCellText) before it writes anything; every
// failure of the writer is a failure, never a cell left out.
bool SaveSheetXlsx(const TRvSheet& sheet, const QString& fileName, QString& error);
// An Excel 97-2003 workbook: the sheet as the xlsx writer writes it, without
// the captions' comments; a formula the format cannot hold stays as its text.
bool SaveSheetXls(const TRvSheet& sheet, const QString& fileName, QString& error);
QByteArray SheetToXls(const TRvSheet& sheet);
bool SaveSheetHtml(const TRvSheet& sheet, const QString& title, const QString& fileName, QString& error);
QByteArray SheetToHtml(const TRvSheet& sheet, const QString& title);
bool SaveSheetRtf(const TRvSheet& sheet, const QString& fileName, QString& error);
QByteArray SheetToRtf(const TRvSheet& sheet);

// The export. An empty file name is asked for. True when the file was saved.
// A refusal (no columns, a wrapping listing) gives false without a box; too
// many rows, a cell longer than the workbook holds or a failed save give
// false after a box that says why.
bool RvExportFile(QString fileName, const QString& title, const TRvListing* listing, TRvExcelFile& record,
                  const TRvCellHook& cellHook, bool offer);

} // namespace browse

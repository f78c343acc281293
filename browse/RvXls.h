// A writer of one-sheet Excel 97-2003 workbooks (BIFF8 in a compound file),
// limited to what the spreadsheet export puts into a sheet: texts, numbers
// (dates and times as day numbers), formulas, blanks carrying a format,
// cell formats (font, number format, alignment, borders), column widths,
// row heights and outline levels, merged ranges, frozen rows, the selected
// cell and the page setup.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace browse {

class TXlsBook
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    // The most characters (UTF-16 units) a text cell holds.
    static constexpr int MaxTextLength = 32767;

    // Line kinds of a cell edge.
    enum TLine : quint8 { lnNone, lnThin, lnDouble };
    // Horizontal alignment.
    enum TAlign : quint8 { alGeneral, alLeft, alCenter, alRight };

    struct TStyle {
        QString FontName = QStringLiteral("Arial");
        double FontSize = 10; // points
        bool Bold = false;
        QString NumberFormat = QStringLiteral("General");
        TAlign HAlign = alGeneral;
        bool VCenter = false;
        TLine Top = lnNone, Bottom = lnNone, Left = lnNone, Right = lnNone;
        bool operator<(const TStyle& o) const;
    };

    QString SheetName;
    bool Landscape = false;
    int PaperSize = 9; // A4
    double MarginLeft = 0.75, MarginRight = 0.75, MarginTop = 1, MarginBottom = 1; // inches
    double MarginHeader = 0.5, MarginFooter = 0.5;
    bool PrintGridLines = false;
    QString PageHeader, PageFooter; // at most 255 characters each
    int FrozenRows = 0;
    int SelectedRow = 0, SelectedColumn = 0;

    // The cell format's index (the same style gives the same index); beyond
    // 4000 formats it throws std::length_error.
    int Style(const TStyle& style);

    // Cells by row and column counted from 0; a later call replaces the cell.
    // Out of the sheet's bounds a call throws std::out_of_range, a text
    // longer than MaxTextLength std::length_error (it is never cut).
    void SetText(int row, int column, const QString& text, int style);
    void SetNumber(int row, int column, double value, int style);
    void SetBlank(int row, int column, int style);
    // A formula without its "="; false (and no cell) when it uses what the
    // writer cannot encode.
    bool SetFormula(int row, int column, const QString& formula, int style);

    // Width in characters of the standard font's digits (at most 255), as
    // readers show it.
    void SetColumnWidth(int column, double characters);
    // Height in points (0: the default), outline level 0-7.
    void SetRow(int row, double height, int outlineLevel);
    void Merge(int row1, int column1, int row2, int column2);

    // The whole file.
    QByteArray FileBytes() const;
    // The workbook stream alone.
    QByteArray WorkbookStream() const;

private:
    struct TCell {
        enum TKind { ckBlank, ckText, ckNumber, ckFormula } Kind = ckBlank;
        int Style = 0;
        double Number = 0;
        int StringIndex = 0;
        QByteArray Tokens;
    };
    struct TRowInfo {
        double Height = 0;
        int Level = 0;
    };
    struct TMerge {
        int Row1, Column1, Row2, Column2;
    };

    // The workbook globals (fonts, formats, the sheet's entry, the strings),
    // followed by the sheet.
    QByteArray GlobalsStream() const;
    QByteArray SheetStream() const;
    void WriteCellTable(QByteArray& sheet) const;
    TCell& Cell(int row, int column);
    int StringIndex(const QString& text);

    std::vector<TStyle> m_styles;
    std::map<TStyle, int> m_styleIndex;
    std::vector<QString> m_strings;
    std::map<QString, int> m_stringIndex;
    std::map<std::pair<int, int>, TCell> m_cells;
    std::map<int, double> m_widths;
    std::map<int, TRowInfo> m_rows;
    std::vector<TMerge> m_merges;
};

// A column width in characters as the column record stores it: 1/256 of
// a digit's width, the cell's padding included (8.43 characters are 2341).
int ColumnWidthUnits(double characters);

// A compound file (version 3, 512-byte sectors) holding one stream.
QByteArray CompoundFileOfStream(const QString& streamName, const QByteArray& stream);

// The tokens of a formula (a leading "=" is skipped): numbers, texts,
// TRUE and FALSE, cell references and ranges, operators, parentheses and
// the common functions; empty when the formula uses anything else.
QByteArray XlsFormulaTokens(const QString& formula);

} // namespace browse

// The column model of text listings that the spreadsheet export reads: the
// column table (where each column stands in a fixed-width line, its kind,
// alignment and caption), the row flags that mark data rows and merged
// caption rows, and the export record handed to the spreadsheet writer.
// A column record has a fixed 340-byte form, written field by field.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace browse {

enum TRvColumnFormat : quint8 { rvcfString = 0, rvcfDate = 1, rvcfTime = 2, rvcfNumber = 3 };
enum TRvColumnAlign : quint8 { rvcaNone = 0, rvcaLeft = 1, rvcaRight = 2, rvcaCenter = 3 };

constexpr int kRvColumnRecordSize = 340;
constexpr int kRvNameMax = 50;
constexpr int kRvCommentMax = 255;

struct TRvColumn {
    QString Name;            // at most 50 characters
    qint32 Offset = 0;       // first character in the line, from 1
    qint32 Size = 0;         // characters in the line
    quint8 Format = rvcfString;
    quint8 Decimals = 0;     // numbers: decimals; dates and times: the text length
    quint8 Align = rvcaNone;
    bool NewRow = false;     // starts a further sheet row of the same record
    qint32 Width = 0;        // characters; 0 (or negative) fits the content
    QString Comment;         // at most 255 characters
    qint32 FormulaLength = 0;
    QByteArray Reserved = QByteArray(12, '\0');
};
using TRvColumns = std::vector<TRvColumn>;

// The 340-byte record: lengths prefixed, Windows-1250 text, little-endian numbers.
QByteArray SerializeRvColumn(const TRvColumn& column);
// Reads a record back; lengths beyond the fields are cut to them.
TRvColumn DeserializeRvColumn(QByteArrayView bytes);

class TRvColumnsObj
{
public:
    explicit TRvColumnsObj(qint32 start) : Offset(start) {}
    void SetCount(int n) { Columns.resize(size_t(qMax(0, n))); }
    void AddColumn(const QString& name, qint32 size, quint8 format, quint8 decimals, quint8 align, qint32 skip,
                   qint32 gap, bool newRow, qint32 width, const QString& comment, qint32 formulaLength);
    // The column table as text (the viewer's debugging information); with a
    // record, its title and sheet name first. False when the file cannot be written.
    bool WriteDescription(const QString& fileName, bool detailed, const struct TRvExcelFile* record) const;

    TRvColumns Columns;
    qint32 Offset;
};

// Row flags: entry i covers lines 8i+1..8i+8; byte 0 the export rows, byte 1 the merged rows.
using TRvRows = std::vector<quint16>;
void SetRowFlag(TRvRows& rows, qint32 line, int set, bool on);
bool TestRowFlag(const TRvRows& rows, qint32 line, int set);
inline void SetExportLineFlag(TRvRows& rows, qint32 line, bool on) { SetRowFlag(rows, line, 0, on); }
inline bool IsExportLine(const TRvRows& rows, qint32 line) { return TestRowFlag(rows, line, 0); }
inline void SetMergeLineFlag(TRvRows& rows, qint32 line, bool on) { SetRowFlag(rows, line, 1, on); }
inline bool IsMergeLine(const TRvRows& rows, qint32 line) { return TestRowFlag(rows, line, 1); }

struct TRvExcelFile {
    QString Title;      // at most 150 characters
    QString SheetName;  // at most 30
    qint32 ColumnCount = 0;
    qint32 RowEntryCount = 0;
    qint32 LineCount = 0;
    TRvColumns Columns;
    TRvRows Rows;
    QChar ThousandsKind;
    QChar Separator;
    qint32 LinesPerRecord = 0;
    QString Notes;      // at most 255
    QString Footer;     // at most 255; empty: the default footer
    quint8 Landscape = 0;
    qint32 MaxRows = 0;
    qint64 TextSize = 0;
};
void ClearExcelFile(TRvExcelFile& record);

// One cell of the sheet the spreadsheet writer builds, as a cell hook sees it.
struct TRvCell {
    enum TKind { ckEmpty, ckText, ckNumber, ckDate, ckTime, ckFormula };
    TKind Kind = ckEmpty;
    QString Text;        // text, or the formula without "="
    double Number = 0;
    QDate Date;
    QTime Time;
    // What the cell shows apart from its column: a number format of its own
    // (empty: the column's), bold, a type size (0: the sheet's) and the
    // horizontal alignment (-1 the column's, 0 general, else TRvColumnAlign).
    QString NumberFormat;
    bool Bold = false;
    double Size = 0;
    int HAlign = -1;

    void SetText(const QString& text) { Kind = text.isEmpty() ? ckEmpty : ckText; Text = text; }
    // The value as text, as the measuring of widths reads it.
    QString ValueText() const;
};
// Called for every caption cell (row 0) and data cell (row = sheet row - 3)
// with the sheet column counted from 1.
using TRvCellHook = std::function<void(TRvCell& cell, int row, int column)>;

} // namespace browse

// The character page of text output: a grid of rows and columns on which
// each text line of an output page takes the row and column its position
// gives at the chosen pitch and line spacing; written to a stream line by
// line or drawn on a printer canvas. The export code pages convert the
// report's Windows-1250 texts on the way out.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;
class QPainter;

namespace report {

// Export code pages of text output (the report's ExportLanguage).
enum TSestLanguage : int { slUndefined = 0, slASCII = 1, slCP867 = 2, slCP852 = 3, slCP1250 = 4, slISO88592 = 5 };

constexpr int ExportTableRows = 44;
// The 44 letters in the order of the Kamenický page (row r holds 0x80 + r - 1).
const QString& ExportTableLetters();
// The byte of row (1-44) in column (1-5).
quint8 ExportTableByte(int row, int column);

quint8 ConvertExportChar(int from, int to, quint8 ch);
QByteArray ConvertExportText(int from, int to, const QByteArray& text);

// One row of a character page: 24 cells, index = pitch * 8 + layer.
class TZnakovyRadek
{
public:
    static constexpr int CellCount = 24;
    QByteArray Cells[CellCount];
};

class TZnakovePole
{
public:
    TZnakovePole() = default;
    ~TZnakovePole();
    TZnakovePole(const TZnakovePole&) = delete;
    TZnakovePole& operator=(const TZnakovePole&) = delete;

    void Setup(int pageHeight, int lineSpacing);
    void ClearPage();
    void SetStream(QIODevice* stream);
    void ReleaseStream();
    // One text line (1250 bytes) of an element at the rectangle (1/100 inch).
    void PutText(int left, int top, int right, const QByteArray& text, int alignment, int layer, int fontSize,
                 int rowOffset);
    void WritePage(int language, bool lastPage);
    void DrawToCanvas(QPainter& canvas, int language, bool lastPage);

    int RowCount() const { return int(m_rows.size()); }
    int UsedRows() const { return m_usedRows; }
    int LinesPerInch() const;

    static int PitchIndex(int fontSize);
    int RowOf(int y) const;
    static int ColumnOf(int x, int pitch);
    QByteArray GetCell(int row, int pitch, int layer) const;
    void SetCell(int row, int pitch, int layer, const QByteArray& text);
    static QByteArray OverlayText(const QByteArray& base, const QByteArray& over);

private:
    QList<TZnakovyRadek*> m_rows;
    QIODevice* m_stream = nullptr;
    int m_pageHeight = 0;
    int m_lineSpacing = -1;
    int m_usedRows = 0;
};

} // namespace report

// The output of a report run: pages of placed elements. Every placed
// element points back at the template element it was made from and keeps
// its own rectangle (1/100 inch, relative to the printable area), its own
// copy of the laid-out lines of its piece and its own picture. A page is
// drawn into the page display list at 600 units per inch only when it is
// shown, printed or exported.
#pragma once

#include "report/template/SestElement.h"
#include "report/template/SestRtfLayout.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace report {

class TZnakovePole;

class TVystPrvek
{
public:
    TVystPrvek(const TSiReportElement* element, int left, int top, int width, int height);

    void SetLines(const TRadky& lines);
    void SetLineRange(const TRadky& lines, int first, int last);
    void SetPicture(const TPicture& picture);
    void SetPictureName(const QString& name);
    QString GetPlainText() const;

    int GetKind() const { return Element ? Element->Kind : 0; }
    int GetRawAlignment() const { return Element ? Element->Alignment : 0; }
    int GetTextFlags() const { return Element ? Element->TextOptions : 0; }

    // Draws the element; offsets in 1/100 inch, scales to device units.
    // prepare is called with a picture and the size it is drawn at.
    void Draw(TNerixCanvas& canvas, double offsetX, double offsetY, double scaleX, double scaleY, double zoom,
              const std::function<void(TPicture&, int, int)>& prepare = {}) const;
    // Puts the element's laid-out lines on a character page (text kinds
    // only; a field shown as a picture is left out). Offsets in 1/100 inch.
    void WriteToCharPage(TZnakovePole& page, int offsetX, int offsetY) const;

    std::optional<TRadky> Lines;
    qint32 FirstLine = 0;
    qint32 LastLine = 0;
    QString Text;
    std::optional<TPicture> Picture;
    QString PictureName;
    bool HasPicture = false;
    const TSiReportElement* Element = nullptr; // not owned
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Width = 0;
    qint32 Height = 0;
};

class TStranaPrvku
{
public:
    void Clear() { m_items.clear(); }
    int GetCount() const { return int(m_items.size()); }
    TVystPrvek* GetPrvek(int index) const;
    // Graphics before texts, texts by ascending text flags; a new element
    // goes before earlier equal ones.
    void AddOrdered(std::unique_ptr<TVystPrvek> element);

private:
    std::vector<std::unique_ptr<TVystPrvek>> m_items;
};

class TSestVystup
{
public:
    TSestVystup();

    void Clear();
    // Appends empty pages until pageIndex exists; takes ownership.
    void AddElement(std::unique_ptr<TVystPrvek> element, int pageIndex);
    void DeletePage(int index);
    TStranaPrvku* GetStrana(int index) const;
    int PageCount() const;
    void SetPageSize(int width, int height) { PageWidth = width; PageHeight = height; }
    int RemainingHeight(int y, int height) const { return UsableHeight - height - y; }
    bool SetBackground(const TPicture* picture, const QRect& rect, bool requested);
    void SetCurrentPage(int index);
    void DrawCurrentPage(int index, bool withBackground);
    void DrawPage(int index, bool withBackground);
    void PaintTo(QPainter& canvas, const QRect& destRect) const;
    void SetPageRange(int startPage, int endPage, const QString& title, int language, int copies);
    void SetLineSpacing(int code) { LineSpacing = code; }
    // Stored output read back from a spool: pages as finished pictures.
    void SetStoredPages(std::vector<std::shared_ptr<platform::TMetafile>> pages);

    std::vector<std::unique_ptr<TStranaPrvku>> Pages;
    std::vector<std::shared_ptr<platform::TMetafile>> StoredPages;
    bool ShowingStored = false;
    bool FullPaper = false;
    platform::TMetafile PageMetafile;
    const TPicture* Background = nullptr; // not owned
    QRect BackgroundRect;                 // left, top, right, bottom on the paper
    bool DrawBackground = false;
    qint32 CurrentPage = 0;
    qint32 StartPage = 1;
    qint32 EndPage = 9999;
    qint32 Copies = 1;
    qint32 LineSpacing = -1;
    qint32 ExportLanguage = 0;
    QString Title;
    // The run cursor, kept for the run loop.
    qint32 CursorY = 0;
    qint32 CursorPage = 0;
    qint32 ColumnLeft = 0;
    qint32 ColumnNo = 1;
    qint32 UsableHeight = 0;
    qint32 PageBase = 0;
    qint32 PageWidth = 0;
    qint32 PageHeight = 0;
    // Called with every picture before it is drawn (the report's picture
    // preparation).
    std::function<void(TPicture&, int, int)> PreparePicture;
};

// One line per placed element: "kind left,top widthxheight text", pages
// headed "page n"; the textual form tests compare.
QString DumpOutput(const TSestVystup& output);

// A line figure, rectangle, rounded rectangle or ellipse into device (the
// element's rectangle); pen widths above 1 grow by penScale, the rounding
// of the corners by cornerScale.
void DrawShapeElement(QPainter& canvas, const TSiReportElement& e, const QRect& device, double penScale,
                      double cornerScale);

} // namespace report

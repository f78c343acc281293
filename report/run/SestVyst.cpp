/*
 * Holds a report run's output as pages of placed elements and renders one page into PageMetafile
 * at six device units per 1/100 inch. TSestVystup owns the pages, and AddElement creates them on
 * demand. Each TStranaPrvku keeps its elements in paint order through AddOrdered. DrawPage or
 * DrawCurrentPage must run before PaintTo, which only replays PageMetafile; in stored mode the
 * metafile is copied from a spooled page instead of being drawn. Each TVystPrvek draws itself by
 * kind (text lines, shapes, pictures, barcodes) or writes its lines to a character page, and
 * DumpOutput lists the computed pages as text.
 */
#include "report/run/SestVyst.h"

#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/print/SestZnakPole.h"
#include "report/run/SestEvents.h"

#include "base/RaCodePage.h"
#include "platform/RMeasure.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace report {

namespace {

int R(double x)
{
    return int(std::nearbyint(x)); // halves to the even neighbour
}

// Collapses a difference to -1, 0 or 1, so AddOrdered's comparison only has to test its sign.
int Sign(int x)
{
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// The switched-on frame sides along the rectangle.
void DrawFrameSides(QPainter& canvas, const TSiReportElement& e, const QRect& r)
{
    // right and bottom are left+width and top+height, one past QRect::right() and bottom(): a rect
    // at 10,10 sized 20x5 gets its right side at x=30, not 29. Each side is drawn only if its
    // frame flag is set, with whatever pen the caller set.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    if (e.GetFrameLeft())
        canvas.drawLine(left, top, left, bottom);
    if (e.GetFrameTop())
        canvas.drawLine(left, top, right, top);
    if (e.GetFrameRight())
        canvas.drawLine(right, top, right, bottom);
    if (e.GetFrameBottom())
        canvas.drawLine(left, bottom, right, bottom);
}

} // namespace

TVystPrvek::TVystPrvek(const TSiReportElement* element, int left, int top, int width, int height)
    : Element(element), Left(left), Top(top), Width(width), Height(height)
{
}

void TVystPrvek::SetLines(const TRadky& lines)
{
    // emplace discards any earlier copy, so calling SetLines again replaces the lines instead of
    // appending. An empty copy gives the range 0..0, which WriteToCharPage's Count check turns
    // into no output.
    Lines.emplace();
    Lines->CopyAll(lines);
    FirstLine = 0;
    LastLine = std::max(Lines->Count() - 1, 0);
}

void TVystPrvek::SetLineRange(const TRadky& lines, int first, int last)
{
    Lines.emplace();
    Lines->CopyRange(lines, first, last);
    FirstLine = 0;
    LastLine = std::max(Lines->Count() - 1, 0);
}

void TVystPrvek::SetPicture(const TPicture& picture)
{
    // A picture and a picture name exclude each other; either one sets HasPicture, which makes a
    // field draw as a picture instead of text.
    Picture = picture;
    PictureName.clear();
    HasPicture = true;
}

void TVystPrvek::SetPictureName(const QString& name)
{
    // The own picture is dropped so that Draw falls back to the template element's picture for a
    // named one.
    Picture.reset();
    PictureName = name;
    HasPicture = true;
}

QString TVystPrvek::GetPlainText() const
{
    // Rotated elements are drawn from Text; the others yield only their first laid-out line.
    if (Element && Element->Angle != 0)
        return Text;
    if (!Lines || Lines->Count() == 0)
        return QString();
    const TRadek* line = Lines->GetRadek(0);
    return line ? line->GetText() : QString();
}

void DrawShapeElement(QPainter& canvas, const TSiReportElement& e, const QRect& device, double penScale,
                      double cornerScale)
{
    const int kind = e.Kind;
    const int w = e.PenWidth;
    const QRect n = Narrowed(QRect(device.left(), device.top(), device.width() + 1, device.height() + 1), w);
    // For a line figure, each frame flag draws one side, and the stretch, keep-aspect and variable
    // flags draw the rising diagonal, the falling diagonal and an inscribed ellipse; several can
    // combine.
    if (kind == ekLine) {
        canvas.setBrush(Qt::NoBrush);
        // Pen width 1 stays one unit at any scale and wider pens grow: w=3 with penScale 6 gives
        // R(12)+1=13.
        canvas.setPen(QPen(ToQColor(e.PenColor), R((w - 1) * penScale) + 1, ToPenStyle(e.PenStyle)));
        if (e.GetFrameLeft())
            canvas.drawLine(n.topLeft(), n.bottomLeft());
        if (e.GetFrameTop())
            canvas.drawLine(n.topLeft(), n.topRight());
        if (e.GetFrameRight())
            canvas.drawLine(n.topRight(), n.bottomRight());
        if (e.GetFrameBottom())
            canvas.drawLine(n.bottomLeft(), n.bottomRight());
        if (e.GetStretch())
            canvas.drawLine(n.bottomLeft(), n.topRight());
        if (e.GetKeepAspect())
            canvas.drawLine(n.topLeft(), n.bottomRight());
        if (e.GetVariable())
            canvas.drawEllipse(n);
        return;
    }
    // Any other kind draws nothing here.
    if (kind != ekRectangle && kind != ekRoundRect && kind != ekEllipse)
        return;
    canvas.setBrush(QBrush(ToQColor(e.BrushColor), ToBrushStyle(e.BrushStyle)));
    // A pen width of 0 or less fills the shape with no outline. Outlines of filled shapes are
    // solid, while line figures use the element's pen style.
    if (w > 0)
        canvas.setPen(QPen(ToQColor(e.PenColor), R((w - 1) * penScale) + 1, Qt::SolidLine));
    else
        canvas.setPen(Qt::NoPen);
    if (kind == ekRectangle) {
        canvas.drawRect(n);
    } else if (kind == ekEllipse) {
        canvas.drawEllipse(n);
    } else {
        // The corner radius is capped at half the height: rounding 10 at scale 6 gives 60, but a
        // rect 40 units high caps it at 20.
        const int corner = std::min(R(e.CornerRounding() * cornerScale), n.height() / 2);
        canvas.drawRoundedRect(n, corner, corner);
    }
}

void TVystPrvek::Draw(TNerixCanvas& canvas, double offsetX, double offsetY, double scaleX, double scaleY, double zoom,
                      const std::function<void(TPicture&, int, int)>& prepare) const
{
    if (!Element)
        return;
    const TSiReportElement& e = *Element;
    // The element's position in 1/100 inch plus the offsets is scaled to device units: Left 100,
    // offsetX 0 and scaleX 6 give x=600.
    const QRect device(R((Left + offsetX) * scaleX), R((Top + offsetY) * scaleY), R(Width * scaleX),
                       R(Height * scaleY));
    const int kind = e.Kind;
    // Text kinds draw as text unless a field carries a picture; such a field falls through to the
    // picture branch below.
    if (IsTextKind(kind) && !(kind == ekField && HasPicture)) {
        TTemplateFont font = e.Font;
        ReplaceTextPrinterFont(font);
        // Rotated text uses the single plain text; unrotated text draws the kept line range.
        if (e.Angle != 0)
            DrawRotatedText(canvas, device, GetPlainText(), e.Angle, zoom, scaleX, e.GetAlignment(), font);
        else if (Lines)
            DrawLines(canvas, device, FirstLine, LastLine, *Lines, zoom, scaleX, scaleY, 1, 1);
        // Frames around text use a black cosmetic pen (width 0) on the unfitted device rectangle.
        canvas.setPen(QPen(Qt::black, 0, Qt::SolidLine));
        DrawFrameSides(canvas, e, device);
        return;
    }
    switch (kind) {
    case ekLine:
    case ekRectangle:
    case ekRoundRect:
    case ekEllipse:
        // Pen widths scale with the horizontal scale and corner rounding with the vertical one.
        DrawShapeElement(canvas, e, device, scaleX, scaleY);
        return;
    case ekPicture:
    case ekPaintBox:
    case ekField: {
        std::optional<TPicture> copy;
        // The element's own picture wins. A name alone draws a copy of the template element's
        // picture, and with neither nothing is drawn.
        const TPicture* picture = Picture ? &*Picture : nullptr;
        if (!picture && !PictureName.isEmpty() && e.Picture) {
            copy = *e.Picture;
            picture = &*copy;
            ProcessEventsOnBudget();
        }
        if (!picture || picture->IsEmpty())
            return;
        // The picture is drawn from a copy, so prepare can alter it without changing the stored
        // picture or the template's.
        TPicture drawn = *picture;
        QRect fitted = device;
        // Fields align their picture by Alignment; pictures and paint boxes align by TextOptions.
        const int alignment = kind == ekField ? e.Alignment : e.TextOptions;
        FitPictureRect(fitted, e.GetStretch(), e.GetKeepAspect(), scaleX, scaleY, alignment, drawn.Size());
        // prepare gets the full element size in device units, not the fitted rectangle.
        if (prepare)
            prepare(drawn, device.width(), device.height());
        TNerixCanvas::DrawPicture(canvas, fitted, drawn);
        if (kind == ekField) {
            canvas.setPen(QPen(ToQColor(e.PenColor), 1, Qt::SolidLine));
            // A field's frame follows the fitted picture rather than the element rectangle.
            DrawFrameSides(canvas, e, fitted);
        }
        ProcessEventsOnBudget();
        return;
    }
    case ekBarcode:
        // Barcode content is the plain text, or the template's value text when the element has
        // none.
        DrawBarcodeElement(canvas, device, e.PenStyle, scaleX, e.GetStretch(), e.GetKeepAspect(), e.GetVariable(),
                           e.PenWidth, e.Angle, GetPlainText().isEmpty() ? e.Value.Text : GetPlainText());
        return;
    default:
        return;
    }
}

TVystPrvek* TStranaPrvku::GetPrvek(int index) const
{
    // An out-of-range index gives nullptr instead of throwing.
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
}

void TVystPrvek::WriteToCharPage(TZnakovePole& page, int offsetX, int offsetY) const
{
    if (!Element || !IsTextKind(Element->Kind) || (Element->Kind == ekField && HasPicture) || !Lines)
        return;
    const QFont& font = Element->Font.Font;
    // Font styles become a bit mask of bold 1, italic 2 and underline 4, so bold underlined text
    // is layer 5.
    const int layer = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0);
    const int size = TextPrinterFontSize(font);
    const int left = Left + offsetX, top = Top + offsetY;
    // The i < Count bound stops the loop on an empty copy, where LastLine is still 0. Each line
    // gets its index relative to FirstLine, and its text is converted to code page 1250.
    for (int i = FirstLine; i <= LastLine && i < Lines->Count(); ++i) {
        const TRadek* line = Lines->GetRadek(i);
        if (line)
            page.PutText(left, top, left + Width, base::ToCp1250(line->GetText()), GetRawAlignment(), layer, size,
                         i - FirstLine);
    }
}

void TStranaPrvku::AddOrdered(std::unique_ptr<TVystPrvek> element)
{
    const int n = element->GetKind();
    // A result >= 0 means the new element goes before existing. Two text kinds order by text
    // flags. Two kinds in the ekLine..ekBarcode range tie, so a new graphic goes before the first
    // graphic met. Any other pair stops at an existing element whose kind number is not above the
    // new one's.
    auto compare = [&](const TVystPrvek& existing) {
        const int e = existing.GetKind();
        if (IsTextKind(e) && IsTextKind(n))
            return Sign(existing.GetTextFlags() - element->GetTextFlags());
        if (e >= ekLine && e <= ekBarcode && n >= ekLine && n <= ekBarcode)
            return 0;
        return Sign(n - e);
    };
    // A linear scan puts the new element in front of the first existing one that compares >= 0; if
    // none does, it goes last.
    auto it = m_items.begin();
    for (; it != m_items.end(); ++it)
        if (compare(**it) >= 0)
            break;
    m_items.insert(it, std::move(element));
}

TSestVystup::TSestVystup()
{
    // Pages start at the printable area's size. SetCurrentPage(0) then draws nothing while there
    // are no pages.
    PageWidth = PrintableWidth();
    PageHeight = PrintableHeight();
    SetCurrentPage(0);
}

void TSestVystup::Clear()
{
    // Returns to computed-page mode; Background and CurrentPage keep their values.
    PageWidth = PrintableWidth();
    PageHeight = PrintableHeight();
    Pages.clear();
    StoredPages.clear();
    ShowingStored = false;
    PageMetafile.Clear();
}

void TSestVystup::AddElement(std::unique_ptr<TVystPrvek> element, int pageIndex)
{
    // A negative index lands on page 0; index 2 on an empty output appends three pages.
    if (pageIndex < 0)
        pageIndex = 0;
    while (int(Pages.size()) <= pageIndex)
        Pages.push_back(std::make_unique<TStranaPrvku>());
    Pages[size_t(pageIndex)]->AddOrdered(std::move(element));
}

void TSestVystup::DeletePage(int index)
{
    // The page size is reset even when index is out of range; the pages after a removed one move
    // down by one.
    PageWidth = PrintableWidth();
    PageHeight = PrintableHeight();
    if (index >= 0 && index < int(Pages.size()))
        Pages.erase(Pages.begin() + index);
}

TStranaPrvku* TSestVystup::GetStrana(int index) const
{
    return index >= 0 && index < int(Pages.size()) ? Pages[size_t(index)].get() : nullptr;
}

int TSestVystup::PageCount() const
{
    // Counts whichever set of pages is being shown.
    return ShowingStored ? int(StoredPages.size()) : int(Pages.size());
}

bool TSestVystup::SetBackground(const TPicture* picture, const QRect& rect, bool requested)
{
    // The pointer is kept even when drawing is off. The flag is true only for a requested,
    // non-empty picture, and the result tells the caller whether it will be drawn.
    Background = picture;
    BackgroundRect = rect;
    DrawBackground = requested && picture && !picture->IsEmpty();
    return DrawBackground;
}

void TSestVystup::SetCurrentPage(int index)
{
    CurrentPage = index;
    DrawCurrentPage(index, DrawBackground);
}

void TSestVystup::DrawCurrentPage(int index, bool withBackground)
{
    if (!ShowingStored) {
        DrawPage(index, withBackground);
        return;
    }
    // In stored mode the spooled page is copied into PageMetafile; an out-of-range index or a null
    // entry leaves the previous page in place.
    if (index >= 0 && index < int(StoredPages.size()) && StoredPages[size_t(index)])
        PageMetafile = *StoredPages[size_t(index)];
}

void TSestVystup::DrawPage(int index, bool withBackground)
{
    // An out-of-range index keeps the previous page in PageMetafile.
    if (index < 0 || index >= int(Pages.size()))
        return;
    PageMetafile.Clear();
    // six list units per 1/100 inch: the resolution text is measured for
    static_assert(platform::PrintedFontDpi == 600);
    PageMetafile.Dpi = platform::PrintedFontDpi;
    const int w = FullPaper ? PaperWidth() : PageWidth;
    const int h = FullPaper ? PaperHeight() : PageHeight;
    // Bounds are in 600-dpi units: a printable area of 800x1100 hundredths gives 4800x6600. Full
    // paper uses the paper size and shifts the elements by the margins.
    PageMetafile.Bounds = QRect(0, 0, w * 6, h * 6);
    const double offsetX = FullPaper ? LeftMargin : 0;
    const double offsetY = FullPaper ? TopMargin : 0;
    auto canvas = TNerixCanvas::CreateTextPrinter(PageMetafile, 100);
    canvas->SyncFontResolution();
    if (Background && withBackground && !Background->IsEmpty()) {
        // BackgroundRect is on the paper, so the margins are subtracted before scaling, and the +1
        // makes right and bottom inclusive. Left 50 with LeftMargin 20 starts the picture at 180;
        // full paper shifts it by 120 to 300.
        QRect r(QPoint(R((BackgroundRect.left() - LeftMargin) * 6.0), R((BackgroundRect.top() - TopMargin) * 6.0)),
                QPoint(R((BackgroundRect.right() - LeftMargin) * 6.0) + 1,
                       R((BackgroundRect.bottom() - TopMargin) * 6.0) + 1));
        if (FullPaper)
            r.translate(R(LeftMargin * 6.0), R(TopMargin * 6.0));
        TNerixCanvas::DrawPicture(*canvas, r, *Background);
    }
    // The page is taken by value of its elements: nothing that runs while
    // pictures are drawn can free them under the loop.
    const TStranaPrvku& page = *Pages[size_t(index)];
    // Elements draw in list order, so AddOrdered's order decides what paints over what. The
    // picture preparation hook is passed to each element.
    for (int i = 0; i < page.GetCount(); ++i)
        page.GetPrvek(i)->Draw(*canvas, offsetX, offsetY, 6.0, 6.0, 6.0, PreparePicture);
}

void TSestVystup::PaintTo(QPainter& canvas, const QRect& destRect) const
{
    // Replays the last drawn page, with destRect widened by one unit so that its right and bottom
    // edges are covered.
    PageMetafile.Play(canvas, QRectF(destRect.adjusted(0, 0, 1, 1)));
}

void TSestVystup::SetPageRange(int startPage, int endPage, const QString& title, int language, int copies)
{
    ExportLanguage = language;
    StartPage = startPage;
    // EndPage is capped at the page count, and computed pages past max(EndPage,0) are dropped: 10
    // pages with endPage 4 keep pages 1..4.
    EndPage = std::min(endPage, PageCount());
    // Only computed pages are trimmed; a stored output keeps its pages.
    if (!ShowingStored)
        while (int(Pages.size()) > std::max(EndPage, 0))
            Pages.pop_back();
    // startPage is one-based, so CurrentPage becomes its zero-based index. An empty title keeps
    // the previous one.
    CurrentPage = startPage - 1;
    Copies = copies;
    if (!title.isEmpty())
        Title = title;
}

void TSestVystup::SetStoredPages(std::vector<std::shared_ptr<platform::TMetafile>> pages)
{
    // Clear runs first, so computed pages and the last drawn page never mix with the stored ones.
    Clear();
    StoredPages = std::move(pages);
    ShowingStored = true;
}

QString DumpOutput(const TSestVystup& output)
{
    QString out;
    // Lists only computed pages, numbered from 1; stored pages are not included.
    for (int p = 0; p < int(output.Pages.size()); ++p) {
        out += QStringLiteral("page %1\n").arg(p + 1);
        const TStranaPrvku& page = *output.Pages[size_t(p)];
        std::vector<const TVystPrvek*> items;
        for (int i = 0; i < page.GetCount(); ++i)
            items.push_back(page.GetPrvek(i));
        // Read from the top down, left to right.
        std::stable_sort(items.begin(), items.end(), [](const TVystPrvek* a, const TVystPrvek* b) {
            return std::tie(a->Top, a->Left) < std::tie(b->Top, b->Left);
        });
        for (const TVystPrvek* e : items) {
            QString text = e->GetPlainText();
            // A line count is added only for elements with more than one line, and a picture
            // marker for any element with HasPicture set.
            if (e->Lines && e->Lines->Count() > 1)
                text += QStringLiteral(" [%1 lines]").arg(e->Lines->Count());
            if (e->HasPicture)
                text += QStringLiteral(" [picture %1]").arg(e->PictureName);
            // trimmed() drops the trailing space left by empty text, and the leading spaces too,
            // so two spaces are put back: kind 3 at 10,20 sized 100x50 with text ab gives '  3
            // 10,20 100x50 ab'.
            out += QStringLiteral("  %1 %2,%3 %4x%5 %6")
                       .arg(e->GetKind())
                       .arg(e->Left)
                       .arg(e->Top)
                       .arg(e->Width)
                       .arg(e->Height)
                       .arg(text)
                       .trimmed()
                       .prepend(QStringLiteral("  "))
                + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace report

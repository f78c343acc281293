// HTML and RTF forms of the output pages.
#include "report/view/SestVystFiles.h"

#include "base/RaCodePage.h"
#include "base/RaReplaceFile.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace report {

namespace {

// Where the RTF document comment names the generator; empty: no address.
const QString RtfGeneratorAddress;

// Turns a Latin-1 format literal into a QString so that the D1, D2 and D4 templates below can take
// arg() calls.
QString Arg(const char* format)
{
    return QString::fromLatin1(format);
}

// A colour keeps red in its low byte, green in the next and blue in the third, so 0x0080FF splits
// into red 255, green 128 and blue 0.
int Red(TColor c) { return c & 0xFF; }
int Green(TColor c) { return (c >> 8) & 0xFF; }
int Blue(TColor c) { return (c >> 16) & 0xFF; }

// A field that carries a picture counts as a picture element and not as text, so each element
// takes exactly one of the HTML branches.
bool IsPictureElement(const TVystPrvek& element)
{
    const int kind = element.GetKind();
    return kind == ekPicture || kind == ekPaintBox || (kind == ekField && element.HasPicture);
}

bool IsTextElement(const TVystPrvek& element)
{
    const int kind = element.GetKind();
    return IsTextKind(kind) && !(kind == ekField && element.HasPicture);
}

// An empty folder stays empty, so the picture name is then used just as it stands.
QString WithSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Passes WriteReplacing a writer that stores the image in BMP form on the device; the result is
// false when that save fails.
bool SaveBitmap(const QImage& image, const QString& fileName, QString* error)
{
    return base::WriteReplacing(
        fileName, [&image](QIODevice& device) { return image.save(&device, "BMP"); }, error);
}

// The switched-on sides of the element, each with its own style text.
QString HtmlSides(const TSiReportElement& e, const QString& style)
{
    // Each side gets the same style text, so a top and left frame with S1 gives " border-top: 1px
    // solid #000000; border-Left: 1px solid #000000;".
    QString out;
    if (e.GetFrameTop())
        out += QStringLiteral(" border-top") + style;
    if (e.GetFrameRight())
        out += QStringLiteral(" border-right") + style;
    if (e.GetFrameBottom())
        out += QStringLiteral(" border-bottom") + style;
    if (e.GetFrameLeft())
        out += QStringLiteral(" border-Left") + style;
    return out;
}

// Used when a multi-line text has one line DIV per row and its frame has to be drawn as a separate
// empty DIV.
bool HasSides(const TSiReportElement& e)
{
    return e.GetFrameTop() || e.GetFrameRight() || e.GetFrameBottom() || e.GetFrameLeft();
}

QString HtmlPenSide(const TSiReportElement& e)
{
    // With PenWidth 2, pen style 1 and colour 0x0000FF this gives ": 2px dashed #ff0000;".
    return QStringLiteral(": %1px %2 %3;").arg(e.PenWidth).arg(HtmlBorderStyle(e.PenStyle), HtmlColor(e.PenColor));
}

// The arguments fill %1 to %4 in the order top, left, width, height, which is the order every
// template below uses.
QString Position(const char* format, int top, int left, int width, int height)
{
    return Arg(format).arg(top).arg(left).arg(width).arg(height);
}

// D1 and D2 leave the STYLE attribute open so that later text can add more properties and then
// close it with a quote.
const char* const D1 = "<DIV STYLE=\"position: absolute; top: %1px; left: %2px; width: %3px; height: %4px;";
// The 0pt font keeps an empty DIV from taking the height of a text line.
const char* const D2 = "<DIV STYLE=\"font: 0pt; position: absolute; top: %1px; left: %2px; width: %3px; height: %4px;";
// D4 has no tag opening; it is appended to a DIV whose STYLE is already open.
const char* const D4 = " position: absolute; top: %1px; left: %2px; width: %3px; height: %4px;";
// The thin black border used for the frames of text elements.
const QString S1 = QStringLiteral(": 1px solid #000000;");

QByteArray ToBytes(const QString& html)
{
    // Everything outside Windows-1250 was written as a character reference.
    return base::ToCp1250(html);
}

} // namespace

// ---- HTML

QString HtmlColor(TColor color)
{
    // Each channel is written as two lowercase hex digits, so 0x0080FF gives "#ff8000".
    return QStringLiteral("#%1%2%3")
        .arg(Red(color), 2, 16, QLatin1Char('0'))
        .arg(Green(color), 2, 16, QLatin1Char('0'))
        .arg(Blue(color), 2, 16, QLatin1Char('0'));
}

QString HtmlBorderStyle(int penStyle)
{
    // Any other pen style gives an empty string, which leaves the border shorthand with no style.
    switch (penStyle) {
    case 0:
    case 5:
    case 6: return QStringLiteral("solid");
    case 1:
    case 3: return QStringLiteral("dashed");
    case 2:
    case 4: return QStringLiteral("dotted");
    default: return QString();
    }
}

QString HtmlEscape(const QString& text)
{
    // The four markup characters become entities first. Each remaining character stays as it is
    // when it is ASCII or when Windows-1250 can hold it. Any other character becomes a decimal
    // character reference.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); continue;
        case '<': out += QStringLiteral("&lt;"); continue;
        case '>': out += QStringLiteral("&gt;"); continue;
        case '"': out += QStringLiteral("&quot;"); continue;
        default: break;
        }
        if (c.unicode() < 0x80 || base::FirstUnencodable(QString(c), base::TCodePage::Windows1250) < 0) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        // A surrogate pair becomes one reference for the whole code point, so U+1F600 gives
        // "&#128512;" and not two references.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i]);
        out += QStringLiteral("&#%1;").arg(quint32(code));
    }
    return out;
}

void WriteHtmlHeader(QByteArray& out)
{
    out += "<HTML> <HEAD> <TITLE> </TITLE>\n";
    // The declared charset matches ToBytes, which writes the page in Windows-1250.
    out += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1250\">\n";
    out += "<META NAME=\"Creator\" CONTENT=\"NerixReportGenerator\">\n";
    out += "</HEAD> <BODY BGCOLOR = \"#FFFFFF\"><PRE>\n";
}

void WriteHtmlFooter(QByteArray& out)
{
    out += "</PRE></BODY> </HTML>\n";
}

// Returns false for a page index with no page and at the first element that fails. Fragments
// written before that stay in out.
bool WriteHtmlPage(const TSestVystup& output, QByteArray& out, const QString& pictureFolder, int pageIndex,
                   const QString& pictureBaseName, QString* error)
{
    const TStranaPrvku* page = output.GetStrana(pageIndex);
    if (!page)
        return false;
    for (int k = 1; k <= page->GetCount(); ++k) {
        // Each element gets its own picture name numbered from 1, so element 3 of a page with base
        // name "out" would write "out3.bmp".
        const QString pictureName = WithoutExtension(pictureBaseName) + QString::number(k) + QStringLiteral(".bmp");
        QByteArray fragment;
        if (!WriteHtmlFragment(*page->GetPrvek(k - 1), 0, 0, fragment, pictureName, pictureFolder, error))
            return false;
        out += fragment;
    }
    return true;
}

bool WriteHtmlFragment(const TVystPrvek& element, int offsetX, int offsetY, QByteArray& fragment,
                       const QString& pictureName, const QString& pictureFolder, QString* error)
{
    // Cleared first, so a return that writes no HTML leaves an empty fragment behind.
    fragment.clear();
    if (!element.Element)
        return true;
    const TSiReportElement& e = *element.Element;
    const int kind = e.Kind;
    const int top = element.Top + offsetY, left = element.Left + offsetX;
    const int width = element.Width, height = element.Height;
    QString html;
    try {
        if (IsTextElement(element)) {
            // A text that has lines and is marked as RTF gives no HTML at all.
            if (element.Lines && e.GetRtf())
                return true;
            TTemplateFont font = e.Font;
            ReplaceTextPrinterFont(font);
            const int size = font.Font.pointSize();
            QString textPart;
            // The spacing is the pitch less 11/16 of the point size; a pitch of 12 at 10 pt gives
            // 12 - 110/16 = 12 - 6 = 6px.
            if (e.CharPitch > 0)
                textPart += QStringLiteral(" letter-spacing: %1px;").arg(e.CharPitch - size * 11 / 16);
            const QString alignOpen = e.Alignment == 1   ? QStringLiteral("<p align=\"right\">")
                                      : e.Alignment == 2 ? QStringLiteral("<p align=\"center\">")
                                                         : QString();
            // This text ends the STYLE attribute with a quote and a bracket, so the alignment
            // paragraph and the text follow inside the DIV.
            textPart += QStringLiteral(" font: %1pt %2; color: %3\">%4")
                            .arg(size)
                            .arg(HtmlEscape(font.Font.family()), HtmlColor(font.Color), alignOpen);
            const QFont& f = font.Font;
            const QString open = QString(f.bold() ? QStringLiteral("<b>") : QString())
                                 + (f.underline() ? QStringLiteral("<u>") : QString())
                                 + (f.italic() ? QStringLiteral("<i>") : QString())
                                 + (f.strikeOut() ? QStringLiteral("<strike>") : QString());
            // The closing tags come in the reverse order of the opening ones, so the tags nest
            // properly.
            const QString close = QString(f.strikeOut() ? QStringLiteral("</strike>") : QString())
                                  + (f.italic() ? QStringLiteral("</i>") : QString())
                                  + (f.underline() ? QStringLiteral("</u>") : QString())
                                  + (f.bold() ? QStringLiteral("</b>") : QString());
            const int lineCount = element.Lines ? element.LastLine - element.FirstLine + 1 : 0;
            // A single DIV is used when there are no lines, when the element's line range or the
            // line list holds fewer than two lines. Its text is cut down to the element's width.
            if (!element.Lines || lineCount < 2 || element.Lines->Count() < 2) {
                const QString text = TrimTextToWidth(element.GetPlainText(), f, width);
                html += Position(D1, top, left, width, height) + HtmlSides(e, S1) + textPart + open
                        + HtmlEscape(text) + close + QStringLiteral("</DIV>\n");
            } else {
                int above = 0;
                // The line range is clamped to the lines that exist, so a LastLine past the end or
                // a negative FirstLine is not read.
                const int last = std::min(element.LastLine, element.Lines->Count() - 1);
                for (int i = std::max(element.FirstLine, 0); i <= last; ++i) {
                    const TRadek* line = element.Lines->GetRadek(i);
                    const QString plain = line->GetText();
                    // Blanks after the first one stay as blanks in the browser.
                    QString text;
                    // When there is no blank, firstBlank is -1 and the loop has no blanks to
                    // replace; in "a  b" the second blank becomes &nbsp;.
                    const qsizetype firstBlank = plain.indexOf(QLatin1Char(' '));
                    for (qsizetype c = 0; c < plain.size(); ++c) {
                        if (plain[c] == QLatin1Char(' ') && c > firstBlank)
                            text += QStringLiteral("&nbsp;");
                        else
                            text += HtmlEscape(QString(plain[c]));
                    }
                    // Line heights are added up and divided by 72 for each DIV, so two lines of
                    // height 720 are placed at top and at top + 10, each 10 high.
                    html += Position(D1, top + above / 72, left, width, line->Height / 72) + textPart + open + text
                            + close + QStringLiteral("</DIV>\n");
                    above += line->Height;
                }
                // The line DIVs carry no frame, so the frame is drawn as one empty DIV covering
                // the whole element.
                if (HasSides(e))
                    html += Position(D1, top, left, width, height) + HtmlSides(e, S1)
                            + QStringLiteral(" font: 0pt\"></DIV>\n");
            }
        } else if (kind == ekLine) {
            html += Position(D2, top, left, width, height) + HtmlSides(e, HtmlPenSide(e)) + QStringLiteral("\"></DIV>\n");
        } else if (kind == ekRectangle || kind == ekRoundRect || kind == ekEllipse) {
            // Rectangles, rounded rectangles and ellipses are all written as the same box, filled
            // with the brush colour.
            html += QStringLiteral("<DIV STYLE=\"font: 0pt; background-color: %1;").arg(HtmlColor(e.BrushColor))
                    + Position(D4, top, left, width, height);
            // A pen width of 0 leaves the box with no border.
            if (e.PenWidth > 0) {
                const QString side = HtmlPenSide(e);
                html += QStringLiteral(" border-top") + side + QStringLiteral(" border-right") + side
                        + QStringLiteral(" border-bottom") + side + QStringLiteral(" border-Left") + side;
            }
            html += QStringLiteral("\"></DIV>\n");
        } else if (IsPictureElement(element) || kind == ekBarcode) {
            // An element with no area writes no picture and no HTML, and this still counts as
            // success.
            if (width <= 0 || height <= 0)
                return true;
            QImage bitmap(width, height, QImage::Format_RGB32);
            if (bitmap.isNull())
                return true;
            bitmap.fill(Qt::white);
            if (kind == ekBarcode) {
                // Drawn at six times the size and scaled down, as on paper.
                int zoom = 6;
                // The zoom drops until the large image holds at most 2^25 pixels. For 2000 by 1000
                // the zooms 6 and 5 are too large, and 4 gives 8000 by 4000, which is 32,000,000
                // pixels.
                while (zoom > 1 && qint64(width) * zoom * height * zoom > (qint64(1) << 25))
                    --zoom;
                QImage large(width * zoom, height * zoom, QImage::Format_RGB32);
                if (large.isNull())
                    return true;
                large.fill(Qt::white);
                {
                    QPainter painter(&large);
                    // When the output carries no text, the template element's own value text is
                    // drawn instead.
                    const QString text = element.GetPlainText().isEmpty() ? e.Value.Text : element.GetPlainText();
                    DrawBarcodeElement(painter, large.rect(), e.PenStyle, zoom, e.GetStretch(), e.GetKeepAspect(),
                                       e.GetVariable(), e.PenWidth, e.Angle, text);
                }
                // The large image is scaled down with smooth transformation into the element-sized
                // bitmap.
                QPainter painter(&bitmap);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(bitmap.rect(), large);
            } else {
                // The output's own picture comes first; the template's picture is used only when
                // the output names a picture.
                const TPicture* picture = element.Picture ? &*element.Picture : nullptr;
                if (!picture && !element.PictureName.isEmpty() && e.Picture)
                    picture = &*e.Picture;
                if (!picture || picture->IsEmpty())
                    return true;
                QRect fitted(0, 0, width, height);
                // Fields take their placement from Alignment, other picture elements from
                // TextOptions.
                const int alignment = kind == ekField ? e.Alignment : e.TextOptions;
                // The scale of 1.0 on both axes fits the picture into element-sized pixels, with
                // no printer scaling.
                FitPictureRect(fitted, e.GetStretch(), e.GetKeepAspect(), 1.0, 1.0, alignment, picture->Size());
                QPainter painter(&bitmap);
                TNerixCanvas::DrawPicture(painter, fitted, *picture);
            }
            // A picture that cannot be saved fails the whole fragment and the page, while the
            // error text is handed back through error.
            if (!SaveBitmap(bitmap, WithSlash(pictureFolder) + pictureName, error))
                return false;
            html += Position(D2, top, left, width, height);
            if (kind == ekField)
                html += HtmlSides(e, HtmlPenSide(e));
            // The image reference holds only the picture name, so the HTML file and the picture
            // folder are expected to lie side by side.
            html += QStringLiteral("\"><IMG SRC=\"%1\" ALT=\"\"></DIV>\n").arg(HtmlEscape(pictureName));
        }
    } catch (const std::exception&) {
        // An element that cannot be formed is left out.
        return true;
    }
    fragment = ToBytes(html);
    return true;
}

// ---- RTF

int HundredthsToTwips(int value)
{
    // The value is scaled by 1440/100 in 64 bits, so 2100 becomes 3,024,000 / 100 = 30240 without
    // overflow on the way.
    return int(qint64(value) * 1440 / 100);
}

QByteArray RtfEscape(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Control characters below 32, including tabs and line breaks, are dropped.
        if (u < 32)
            continue;
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u < 128) {
            out += char(u);
        } else {
            bool ok = true;
            const QByteArray b = base::ToCp1250(QString(c), &ok);
            if (ok && b.size() == 1)
                out += "\\'" + QByteArray::number(quint8(b[0]), 16).rightJustified(2, '0');
            else
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

namespace {

QString FontEntry(const TFragment& run)
{
    // Each style flag is written as one digit, so "238 1 0 0 Arial" has its first blank and the
    // six characters " 1 0 0" removed. This leaves "238 Arial", and runs that differ only in bold,
    // underline or italic share one table entry.
    QString text = QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(run.Charset)
                       .arg(run.Bold ? 1 : 0)
                       .arg(run.Underline ? 1 : 0)
                       .arg(run.Italic ? 1 : 0)
                       .arg(QString::fromLatin1(RtfEscape(run.FontName)));
    text.remove(text.indexOf(QLatin1Char(' ')), 6);
    return QStringLiteral("\\fnil\\fcharset%1;").arg(text);
}

QString ColourEntry(TColor color)
{
    return QStringLiteral("\\red%1\\green%2\\blue%3;").arg(Red(color)).arg(Green(color)).arg(Blue(color));
}

template <class F> void ForRuns(const TVystPrvek& element, F step)
{
    if (!element.Lines)
        return;
    // The same clamped line range as the HTML lines, so the fonts and colours collected are the
    // ones the fragments later look up.
    const int last = std::min(element.LastLine, element.Lines->Count() - 1);
    for (int i = std::max(element.FirstLine, 0); i <= last; ++i)
        for (const TFragment& run : element.Lines->GetRadek(i)->Fragments)
            step(run);
}

int IndexOr0(const QStringList& list, const QString& entry)
{
    // An entry that is not in the table gives index 0, the first entry of the table.
    return std::max<int>(int(list.indexOf(entry)), 0);
}

void AddSorted(QStringList& list, const QString& entry)
{
    // Duplicates are found by exact comparison, while the order is case-insensitive; the table
    // index of an entry is its position in this sorted list.
    if (list.contains(entry))
        return;
    auto at = std::lower_bound(list.begin(), list.end(), entry,
                               [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list.insert(at, entry);
}

} // namespace

void AddRtfFonts(const TVystPrvek& element, QStringList& fontTable)
{
    ForRuns(element, [&](const TFragment& run) { AddSorted(fontTable, FontEntry(run)); });
}

void AddRtfColours(const TVystPrvek& element, QStringList& colourTable)
{
    // Kinds from ekLine to ekEllipse add only the pen colour; other elements add the colour of
    // each text run.
    const int kind = element.GetKind();
    if (kind >= ekLine && kind <= ekEllipse && element.Element)
        AddSorted(colourTable, ColourEntry(element.Element->PenColor));
    else
        ForRuns(element, [&](const TFragment& run) { AddSorted(colourTable, ColourEntry(run.Color)); });
}

void WriteRtfFragment(const TVystPrvek& element, const QStringList& fontTable, const QStringList& colourTable,
                      QByteArray& fragment, int offsetY, int offsetX)
{
    // An element with no template element, or a kind with no RTF form, leaves the fragment empty.
    fragment.clear();
    if (!element.Element)
        return;
    const TSiReportElement& e = *element.Element;
    const int kind = e.Kind;
    const int x1 = HundredthsToTwips(element.Left + offsetX), y1 = HundredthsToTwips(element.Top + offsetY);
    const int x2 = HundredthsToTwips(element.Left + offsetX + element.Width);
    const int y2 = HundredthsToTwips(element.Top + offsetY + element.Height);
    QString rtf;
    if (IsTextElement(element)) {
        // Rotated texts and texts without lines are left out of the RTF.
        if (!element.Lines || e.Angle != 0)
            return;
        QString frame = QStringLiteral("\\par\\pard");
        if (e.GetFrameTop())
            frame += QStringLiteral("\\brdrt\\brdrs\\brdrw20 ");
        if (e.GetFrameLeft())
            frame += QStringLiteral("\\brdrl\\brdrs\\brdrw20 ");
        if (e.GetFrameBottom())
            frame += QStringLiteral("\\brdrb\\brdrs\\brdrw20 ");
        if (e.GetFrameRight())
            frame += QStringLiteral("\\brdrr\\brdrs\\brdrw20 ");
        // The frame is placed relative to the page. The negative \absh makes the height exact
        // instead of a minimum.
        frame += QStringLiteral("\\pvpg\\phpg\\absw%1\\absh%2\\posy%3\\posx%4")
                     .arg(HundredthsToTwips(element.Width))
                     .arg(-HundredthsToTwips(element.Height))
                     .arg(y1)
                     .arg(x1);
        static const char* const align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
        const int a = e.GetAlignment();
        // Alignment values outside 0-3 fall back to the first code, left alignment.
        const QString alignCode = QString::fromLatin1(a >= 0 && a <= 3 ? align[a] : align[0]);
        const int last = std::min(element.LastLine, element.Lines->Count() - 1);
        // Every line repeats the frame paragraph, so each line becomes its own positioned
        // paragraph with the same frame.
        for (int i = std::max(element.FirstLine, 0); i <= last; ++i) {
            rtf += frame;
            for (const TFragment& run : element.Lines->GetRadek(i)->Fragments) {
                // Font and colour indexes are positions in the sorted tables written by WriteRtf.
                // The size is doubled because \fs counts half points, so 10 pt gives \fs20.
                rtf += QStringLiteral("\\f%1\\cf%2\\fs%3 ")
                           .arg(IndexOr0(fontTable, FontEntry(run)))
                           .arg(IndexOr0(colourTable, ColourEntry(run.Color)))
                           .arg(run.FontSize * 2);
                const QString open = QString(run.Bold ? QStringLiteral("\\b") : QString())
                                     + (run.Underline ? QStringLiteral("\\ul") : QString())
                                     + (run.Italic ? QStringLiteral("\\i") : QString()) + alignCode;
                const QString close = QString(run.Italic ? QStringLiteral("\\i0") : QString())
                                      + (run.Underline ? QStringLiteral("\\ul0") : QString())
                                      + (run.Bold ? QStringLiteral("\\b0") : QString());
                // The blank ends the last control word so it is not read as part of the text. The
                // close switches turn off, in reverse order, what open turned on.
                rtf += open + QLatin1Char(' ') + QString::fromLatin1(RtfEscape(run.Chars)) + close;
            }
        }
    } else if (kind == ekLine) {
        // Only pen styles 1-4 get a dashing property, and it takes the pen style as its value.
        const QString dashing = e.PenStyle >= 1 && e.PenStyle <= 4
                                    ? QStringLiteral("{\\sp{\\sn lineDashing}{\\sv %1}}").arg(e.PenStyle)
                                    : QString();
        const QString colour = QString::number(PaletteIndexToColor(e.PenColor));
        // Each unit of pen width becomes 9144 lineWidth units, so a width of 2 gives 18288.
        const QString width = QString::number(qint64(e.PenWidth) * 9144);
        auto opening = [](int l, int t, int r, int b) {
            return QStringLiteral("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4")
                .arg(l)
                .arg(t)
                .arg(r)
                .arg(b);
        };
        auto stroke = [&](int l, int t, int r, int b) {
            rtf += opening(l, t, r, b) + QStringLiteral("{\\sp{\\sn shapeType}{\\sv 20}}") + dashing
                   + QStringLiteral("{\\sp{\\sn lineColor}{\\sv %1}}{\\sp{\\sn lineWidth}{\\sv %2}}}}").arg(colour, width);
        };
        // Each frame flag draws its own stroke. The stretch and keep-aspect flags draw the two
        // diagonals, and the variable flag adds an unfilled shape over the whole box.
        if (e.GetFrameTop())
            stroke(x1, y1, x2, y1);
        if (e.GetFrameLeft())
            stroke(x1, y1, x1, y2);
        if (e.GetFrameBottom())
            stroke(x1, y2, x2, y2);
        if (e.GetFrameRight())
            stroke(x2, y1, x2, y2);
        if (e.GetStretch())
            stroke(x1, y2, x2, y1);
        if (e.GetKeepAspect())
            stroke(x1, y1, x2, y2);
        if (e.GetVariable())
            rtf += opening(x1, y1, x2, y2) + QStringLiteral("{\\sp{\\sn shapeType}{\\sv 3}}") + dashing
                   + QStringLiteral("{\\sp{\\sn fillOpacity}{\\sv 0}}}}");
    } else if (kind == ekRectangle || kind == ekRoundRect || kind == ekEllipse) {
        rtf += QStringLiteral("{\\shp{\\*\\shpinst\\shpbxpage\\shpbypage\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4")
                   .arg(x1)
                   .arg(y1)
                   .arg(x2)
                   .arg(y2);
        // The shape type counts from 1 at ekRectangle, so the three kinds take 1, 2 and 3 in their
        // enum order.
        rtf += QStringLiteral("\\shpwr3{\\sp{\\sn shapeType}{\\sv %1}}{\\sp{\\sn fillColor}{\\sv %2}}")
                   .arg(kind - ekRectangle + 1)
                   .arg(PaletteIndexToColor(e.BrushColor));
        const qint64 width = qint64(e.PenWidth) * 9144;
        // With no pen width, fLine 0 turns the outline off instead of writing a zero-width line.
        if (width > 0)
            rtf += QStringLiteral("{\\sp{\\sn lineColor}{\\sv %1}}{\\sp{\\sn lineWidth}{\\sv %2}}")
                       .arg(PaletteIndexToColor(e.PenColor))
                       .arg(width);
        else
            rtf += QStringLiteral("{\\sp{\\sn fLine}{\\sv 0}}");
        // fBehindDocument 1 puts the shape behind the text frames.
        rtf += QStringLiteral("{\\sp{\\sn fBehindDocument}{\\sv 1}}}}");
    }
    // Everything above is ASCII: the text went through RtfEscape.
    fragment = rtf.toLatin1();
}

void WriteRtf(const TSestVystup& output, QByteArray& out)
{
    // Fonts and colours of every page are collected before any fragment is written, because the
    // fragments refer to them by their final sorted positions.
    QStringList fonts, colours;
    for (const auto& page : output.Pages)
        for (int i = 0; i < page->GetCount(); ++i) {
            AddRtfFonts(*page->GetPrvek(i), fonts);
            AddRtfColours(*page->GetPrvek(i), colours);
        }
    // The ANSI code page 1250 matches the \' bytes that RtfEscape writes.
    out += "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deftab720{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1%2}").arg(i).arg(fonts[i]).toLatin1();
    out += "}{\\colortbl";
    for (const QString& c : colours)
        out += c.toLatin1();
    out += "}{\\info{\\doccomm Produced by: NERIX Report Generator";
    if (!RtfGeneratorAddress.isEmpty())
        out += " (" + RtfGeneratorAddress.toLatin1() + ")";
    out += "}}";
    // Top and bottom margins are written at 80 percent, so a top margin of 1000 becomes 800 and
    // then 11520 twips. Orientation 1 adds the landscape switch.
    out += QStringLiteral("\\viewkind1\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\\headery0\\footery0\r\n")
               .arg(HundredthsToTwips(PaperWidth()))
               .arg(HundredthsToTwips(PaperHeight()))
               .arg(HundredthsToTwips(LeftMargin))
               .arg(HundredthsToTwips(RightMargin))
               .arg(HundredthsToTwips(TopMargin * 80 / 100))
               .arg(HundredthsToTwips(BottomMargin * 80 / 100))
               .arg(Orientation == 1 ? QStringLiteral("\\lndscpsxn") : QString())
               .toLatin1();
    const int pages = int(output.Pages.size());
    for (int p = 0; p < pages; ++p) {
        const TStranaPrvku& page = *output.Pages[size_t(p)];
        out += "{";
        try {
            for (int i = 0; i < page.GetCount(); ++i) {
                QByteArray fragment;
                // Fragments are placed relative to the page, so the margins and print shifts are
                // added to each element's position.
                WriteRtfFragment(*page.GetPrvek(i), fonts, colours, fragment, TopMargin + VerticalPrintShift,
                                 LeftMargin + HorizontalPrintShift);
                out += fragment;
            }
        } catch (const std::exception&) {
            // When a page throws, its group is closed without a page break; what was written
            // before the throw stays, and the next page follows straight on.
            out += "\\par}";
            continue;
        }
        // Only pages before the last end with \page, so the document gets no empty page at its
        // end.
        out += p + 1 < pages ? "\\par\\page}" : "\\par}";
    }
    out += "}";
}

bool WriteRtfFile(const TSestVystup& output, const QString& fileName, QString* error)
{
    QByteArray document;
    WriteRtf(output, document);
    // The whole document is formed in memory first; the write succeeds only when every byte
    // reaches the device.
    return base::WriteReplacing(
        fileName, [&document](QIODevice& device) { return device.write(document) == document.size(); }, error);
}

} // namespace report

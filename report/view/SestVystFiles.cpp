/*
 * Writes a report's output to files and streams and reads stored output back. A page picture is
 * made by drawing the page into the output's page metafile, then saving it as EMF, or as WMF with
 * its text in Windows-1250. The spool writer puts a header holding the document name, then one EMF
 * record per page. The spool reader parses that layout back into stored pages and a title.
 * Character text goes element by element into a character page, which writes each finished page to
 * the stream over the page range and copies; WriteTextFile builds that text in memory before
 * replacing the file.
 */
#include "report/view/SestVystFiles.h"

#include "base/RaCodePage.h"
#include "base/RaReplaceFile.h"
#include "platform/RMetafileIo.h"
#include "report/draw/SestUtil.h"
#include "report/print/SestPapir.h"
#include "report/run/SestEvents.h"

#include <QBuffer>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace report {

namespace {

// Spool record identifiers.
constexpr quint32 SpoolPage = 12;
// Written as an empty record after each page record; the reader skips it by its length.
constexpr quint32 SpoolCompanion = 13;
// Records start at this byte when the header's size field is not larger than it.
constexpr int SpoolFixedHeader = 18;

bool WriteAll(QIODevice& stream, const QByteArray& bytes)
{
    return stream.write(bytes) == bytes.size();
}

QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

quint32 ReadLe32(const QByteArray& data, qint64 at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// Restores the full-paper flag however the drawing ends.
struct TFullPaperGuard
{
    TSestVystup& Output;
    // Sets FullPaper back to false rather than to its earlier value, also when drawing throws.
    ~TFullPaperGuard() { Output.FullPaper = false; }
};

} // namespace

// ---- page pictures

bool SavePageMetafile(TSestVystup& output, QIODevice& stream, int pageIndex, bool fullPaper, bool withBackground,
                      bool enhanced)
{
    // An index outside 0 to PageCount - 1 gives false before anything is drawn.
    if (pageIndex < 0 || pageIndex >= output.PageCount())
        return false;
    QByteArray bytes;
    try {
        TFullPaperGuard guard{output};
        output.FullPaper = fullPaper;
        output.DrawCurrentPage(pageIndex, withBackground);
        if (enhanced) {
            bytes = platform::WriteEmf(output.PageMetafile);
        } else {
            platform::TAnsiCodec codec{[](const QString& t) { return base::ToCp1250(t); },
                                       [](const QByteArray& b) { return base::FromCp1250(b); }};
            if (!platform::WriteWmf(output.PageMetafile, bytes, codec))
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return WriteAll(stream, bytes);
}

bool IsWmfFileName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive);
}

QString WithoutExtension(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    // A name with no suffix, or one that is only a dot and a suffix such as ".txt", is kept whole;
    // "a.b.pdf" gives "a.b".
    if (suffix.isEmpty() || info.fileName().size() == suffix.size() + 1)
        return fileName;
    return fileName.left(fileName.size() - suffix.size() - 1);
}

QString NumberedFileName(const QString& fileName, int number, const QStringList& extensions,
                         const QString& defaultExtension)
{
    const QString stem = WithoutExtension(fileName);
    const QString own = fileName.mid(stem.size());
    // The name's own extension, dot included, is kept when the list holds it, ignoring case:
    // "out.PNG" with 3 and a list holding ".png" gives "out3.PNG"; "out" gives "out3" followed by
    // the default.
    const QString extension = !own.isEmpty() && extensions.contains(own, Qt::CaseInsensitive) ? own : defaultExtension;
    return stem + QString::number(number) + extension;
}

// ---- spool streams

bool SaveSpool(TSestVystup& output, QIODevice& stream, bool withBackground, const QString& documentName)
{
    const int pages = output.PageCount();
    // With no pages nothing is written, not even the header, and the call succeeds.
    if (pages == 0)
        return true;
    // The name with its terminating zero, padded to an even number of units.
    QByteArray name;
    for (QChar c : documentName) {
        const char16_t unit = c.unicode();
        name.append(char(unit & 0xFF)).append(char(unit >> 8));
    }
    name.append(2, '\0');
    if ((name.size() / 2) % 2 != 0)
        name.append(2, '\0');
    // For "Ab": two units plus the zero make three, padded to four, so n is 4, the header size is
    // 28, the name sits at 16 and the offset 24 points at the closing four-byte zero.
    const quint32 n = quint32(name.size() / 2);
    QByteArray header;
    header += Le32(0x00010000);
    header += Le32(2 * n + 20);
    header += Le32(16);
    header += Le32(2 * n + 16);
    header += name;
    header += Le32(0);
    bool ok = WriteAll(stream, header);
    for (int page = 0; page < pages; ++page) {
        QBuffer picture;
        picture.open(QIODevice::WriteOnly);
        if (!SavePageMetafile(output, picture, page, true, withBackground, true)) {
            // A page that cannot be drawn is left out while the rest still go, but the result is
            // false.
            ok = false;
            continue;
        }
        const QByteArray& bytes = picture.data();
        ok = WriteAll(stream, Le32(SpoolPage) + Le32(quint32(bytes.size())) + bytes) && ok;
        ok = WriteAll(stream, Le32(SpoolCompanion) + Le32(0)) && ok;
    }
    // A page record of length zero marks the end; the reader stops there.
    ok = WriteAll(stream, Le32(SpoolPage) + Le32(0)) && ok;
    return ok;
}

bool LoadSpool(TSestVystup& output, QIODevice& stream)
{
    // The global sheet and margins, the stored pages and the title are reset before any check, so
    // a failed load leaves them reset.
    SheetWidth = 826;
    SheetHeight = 1169;
    LeftMargin = RightMargin = TopMargin = BottomMargin = 0;
    output.SetStoredPages({});
    output.Title.clear();

    // A stream with more than 16 metafile limits left in it is refused before it is read into
    // memory.
    if (stream.size() - stream.pos() > platform::MaxMetafileBytes * 16)
        return false;
    const QByteArray data = stream.readAll();
    const qint64 size = data.size();
    if (size <= SpoolFixedHeader)
        return true;
    qint64 at = SpoolFixedHeader;
    const quint32 headerSize = ReadLe32(data, 4);
    // A header size of 18 or less is ignored and records start at byte 18; a larger one must fit
    // in the data, and records start at its end.
    if (headerSize > quint32(SpoolFixedHeader)) {
        if (headerSize > quint64(size))
            return false;
        // The name is read only within the header: from its offset up to the
        // output name's offset, the header's end or the first zero unit.
        const quint32 nameOffset = ReadLe32(data, 8);
        const quint32 outputOffset = ReadLe32(data, 12);
        if (nameOffset < headerSize && outputOffset > nameOffset) {
            const qint64 end = std::min<qint64>(outputOffset, headerSize);
            QString title;
            for (qint64 i = nameOffset; i + 1 < end; i += 2) {
                const char16_t unit = qFromLittleEndian<quint16>(data.constData() + i);
                if (unit == 0)
                    break;
                title += QChar(unit);
            }
            // Kept as Windows-1250 can hold it, as the system's titles are.
            output.Title = base::FromCp1250(base::ToCp1250(title));
        }
        at = headerSize;
    }
    // Each record is an id and a length followed by that many bytes; records that are not pages
    // are skipped by their length, and a length running past the data fails the load.
    while (size - at >= 8) {
        const quint32 id = ReadLe32(data, at);
        const quint32 length = ReadLe32(data, at + 4);
        at += 8;
        if (id == SpoolPage && length == 0)
            break;
        if (quint64(length) > quint64(size - at))
            return false;
        if (id == SpoolPage) {
            TPicture picture;
            if (!LoadPictureBytes(data.mid(at, length), picture) || !picture.Metafile)
                return false;
            output.StoredPages.push_back(std::make_shared<platform::TMetafile>(*picture.Metafile));
        }
        at += length;
    }
    return true;
}

// ---- character text

void WriteToCharPage(const TVystPrvek& element, TZnakovePole& charPage, int offsetX, int offsetY)
{
    const int kind = element.GetKind();
    if (!element.Element || !IsTextKind(kind) || (kind == ekField && element.HasPicture) || !element.Lines)
        return;
    const QFont& font = element.Element->Font.Font;
    // Bold, italic and underline are bits 1, 2 and 4 of the layer, so bold italic gives 3.
    const int layer = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0);
    const int size = TextPrinterFontSize(font);
    const int left = element.Left + offsetX;
    const int top = element.Top + offsetY;
    // Only lines inside both the element's range and its text go out, each given its index counted
    // from FirstLine.
    const int last = std::min(element.LastLine, element.Lines->Count() - 1);
    for (int i = std::max(element.FirstLine, 0); i <= last; ++i) {
        const TRadek* line = element.Lines->GetRadek(i);
        if (!line)
            continue;
        charPage.PutText(left, top, left + element.Width, base::ToCp1250(line->GetText()), element.GetRawAlignment(),
                         layer, size, i - element.FirstLine);
    }
}

bool WriteText(TSestVystup& output, QIODevice& stream, int startPage, const std::function<bool()>& cancelled,
               int copies, int endPage)
{
    const int pages = int(output.Pages.size());
    if (pages == 0)
        return true;
    // The range is clamped to 1 through the page count; a start past the end writes nothing, and
    // copies below 1 count as one.
    startPage = std::max(startPage, 1);
    endPage = std::min(endPage, pages);
    auto isCancelled = [&] { return cancelled && cancelled(); };
    TZnakovePole charPage;
    charPage.Setup(PaperHeight(), output.LineSpacing);
    charPage.SetStream(&stream);
    bool done = true;
    for (int copy = 0; copy < std::max(copies, 1) && done; ++copy) {
        for (int page = startPage; page <= endPage; ++page) {
            const TStranaPrvku* strana = output.GetStrana(page - 1);
            for (int i = 0; strana && i < strana->GetCount() && !isCancelled(); ++i) {
                WriteToCharPage(*strana->GetPrvek(i), charPage, 0, 0);
                ProcessEventsOnBudget(); // a cancel is seen before the next element
            }
            // A cancel skips writing the half-filled page and also ends the copies, so the result
            // is false.
            if (isCancelled())
                break;
            charPage.WritePage(output.ExportLanguage, page == endPage);
            charPage.ClearPage();
        }
        if (isCancelled())
            done = false;
    }
    charPage.ReleaseStream();
    return done;
}

bool WriteTextFile(TSestVystup& output, const QString& fileName, QString* error)
{
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    // The whole output, one copy, is built in memory first, so the file is replaced only when all
    // of the text was made.
    if (!WriteText(output, text, 1, {}, 1, output.PageCount()))
        return false;
    return base::WriteReplacing(
        fileName, [&text](QIODevice& device) { return WriteAll(device, text.data()); }, error);
}

} // namespace report

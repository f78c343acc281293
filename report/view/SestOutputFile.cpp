// The report component's file exports of its output: page pictures, spool,
// HTML, RTF and character text, one page or all of them.
#include "report/run/SestTyp.h"
#include "report/view/SestViewApi.h"
#include "report/view/SestVystFiles.h"

#include "base/RaReplaceFile.h"

#include <QBuffer>

#include <algorithm>

namespace report {

namespace {

// Keeps the trailing slash, e.g. "out/rep.html" gives "out/"; a name without '/' gives an empty
// string, and only '/' counts as a separator.
QString FolderOf(const QString& fileName)
{
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QString NameOf(const QString& fileName)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

// Success needs both the replacing write and the drawing; the writer returns drawn to
// WriteReplacing, and drawn is checked again afterwards. The wmf flag is passed negated as
// SavePageMetafile's last argument.
bool WritePicture(TSestVystup& output, const QString& fileName, int page, bool wmf, bool background, bool fullPaper,
                  QString* reason)
{
    bool drawn = true;
    const bool written = base::WriteReplacing(
        fileName,
        [&](QIODevice& device) {
            drawn = SavePageMetafile(output, device, page, fullPaper, background, !wmf);
            return drawn;
        },
        reason);
    return written && drawn;
}

// One page as a whole HTML document; its pictures are named after
// pictureBase and written beside the document.
bool WriteHtmlFile(TSestVystup& output, const QString& fileName, int page, const QString& pictureBase,
                   QString* reason)
{
    // The document is built in memory first, so when WriteHtmlPage fails, nothing is written to
    // the file.
    QByteArray html;
    WriteHtmlHeader(html);
    if (!WriteHtmlPage(output, html, FolderOf(fileName), page, pictureBase))
        return false;
    WriteHtmlFooter(html);
    return base::WriteReplacing(
        fileName, [&html](QIODevice& device) { return device.write(html) == html.size(); }, reason);
}

// Configures the output from the report's page range, copies and line pitch, then writes the text
// into a memory buffer while a progress indicator runs. The file is written only after a complete,
// uncancelled run.
int WriteTextOutput(TSestavaTyp& report, const QString& fileName, QString* reason)
{
    TSestVystup& output = report.Vystup();
    output.SetPageRange(report.StartPage, report.EndPage, report.Popis, report.ExportLanguage, report.PrintCopies);
    output.SetLineSpacing(report.Raster.LinePitch);
    TReportServices* services = ReportServices();
    // Without services, progress is 0 and cancelled() stays false.
    const int progress = services ? services->ProgressStart(report.Popis) : 0;
    auto cancelled = [&] { return services && services->ProgressCancelled(progress); };
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    bool done = false;
    try {
        done = WriteText(output, text, report.StartPage, cancelled, report.PrintCopies, report.EndPage);
    } catch (const std::exception&) {
        if (services)
            services->ProgressEnd(progress);
        return seWriteFile;
    }
    // Cancellation is read again after WriteText, so a cancel returns sePreruseno even when
    // WriteText reported success.
    const bool wasCancelled = cancelled();
    if (services)
        services->ProgressEnd(progress);
    if (!done || wasCancelled)
        return wasCancelled ? sePreruseno : seWriteFile;
    return base::WriteReplacing(
               fileName, [&text](QIODevice& device) { return device.write(text.data()) == text.data().size(); },
               reason)
               ? seOK
               : seWriteFile;
}

} // namespace

int WriteReportOutputFile(TSestavaTyp& report, TPageFileFormat format, const QString& fileName, int page,
                          bool background, bool fullPaper, QString* reason)
{
    // A null reason is replaced by a local string, so the helpers can always write through the
    // pointer.
    QString ownReason;
    if (!reason)
        reason = &ownReason;
    reason->clear();
    TSestVystup& output = report.Vystup();
    const int pages = output.PageCount();
    // A page past the end, an empty output or an empty name returns seJina. A negative page means
    // every page for EMF, WMF and HTML and page 0 for HtmlBody; Spool, RTF and text ignore page.
    if (page >= pages || pages == 0 || fileName.isEmpty())
        return seJina;
    // A stored output holds finished pictures only: no texts to write.
    if (output.ShowingStored
        && (format == TPageFileFormat::Html || format == TPageFileFormat::HtmlBody || format == TPageFileFormat::Rtf
            || format == TPageFileFormat::Text))
        return seJina;
    report.ApplyOutputBackground();
    // Remembered so the final redraw returns to this page, whichever page the export drew last.
    const int shown = output.CurrentPage;
    int result = seOK;
    switch (format) {
    case TPageFileFormat::Emf:
    case TPageFileFormat::Wmf: {
        // A file name that IsWmfFileName accepts forces WMF even when Emf was requested; in the
        // all-pages loop each numbered name is tested again.
        const bool wmf = format == TPageFileFormat::Wmf || IsWmfFileName(fileName);
        if (page >= 0) {
            result = WritePicture(output, fileName, page, wmf, background, fullPaper, reason) ? seOK : seWriteFile;
            break;
        }
        const QStringList own{QStringLiteral(".emf"), QStringLiteral(".wmf")};
        const QString extension = wmf ? QStringLiteral(".wmf") : QStringLiteral(".emf");
        // The loop stops at the first failing page, and the pages already written stay on disk;
        // the numbers in file names start at 1.
        for (int i = 0; i < pages && result == seOK; ++i) {
            const QString name = NumberedFileName(fileName, i + 1, own, extension);
            if (!WritePicture(output, name, i, wmf || IsWmfFileName(name), background, fullPaper, reason))
                result = seWriteFile;
        }
        break;
    }
    case TPageFileFormat::Spool: {
        bool saved = true;
        const bool written = base::WriteReplacing(
            fileName,
            [&](QIODevice& device) {
                saved = SaveSpool(output, device, background, report.Popis);
                return saved;
            },
            reason);
        result = written && saved ? seOK : seWriteFile;
        break;
    }
    case TPageFileFormat::Html: {
        if (page >= 0) {
            result = WriteHtmlFile(output, fileName, page, WithoutExtension(NameOf(fileName)) + QStringLiteral(".bmp"),
                                   reason)
                         ? seOK
                         : seWriteFile;
            break;
        }
        // Every page's pictures take the page number and an underscore
        // before their own number, so no two pages share a picture name.
        const QStringList own{QStringLiteral(".html"), QStringLiteral(".htm")};
        const QString stem = WithoutExtension(NameOf(fileName));
        for (int i = 0; i < pages && result == seOK; ++i) {
            const QString name = NumberedFileName(fileName, i + 1, own, QStringLiteral(".html"));
            // E.g. stem "rep" on the third page gives the picture base "rep3_.bmp".
            const QString pictures = stem + QString::number(i + 1) + QStringLiteral("_.bmp");
            if (!WriteHtmlFile(output, name, i, pictures, reason))
                result = seWriteFile;
        }
        break;
    }
    case TPageFileFormat::HtmlBody: {
        QByteArray html;
        const bool made = WriteHtmlPage(output, html, FolderOf(fileName), std::max(page, 0),
                                        WithoutExtension(NameOf(fileName)) + QStringLiteral(".bmp"));
        result = made && base::WriteReplacing(
                             fileName, [&html](QIODevice& device) { return device.write(html) == html.size(); },
                             reason)
                     ? seOK
                     : seWriteFile;
        break;
    }
    case TPageFileFormat::Rtf:
        result = WriteRtfFile(output, fileName, reason) ? seOK : seWriteFile;
        break;
    case TPageFileFormat::Text:
        result = WriteTextOutput(report, fileName, reason);
        break;
    }
    // The page shown before is drawn again.
    output.DrawCurrentPage(shown, output.DrawBackground);
    return result;
}

} // namespace report

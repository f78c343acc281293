// The viewer's outputs: export into a text file or the editor, the
// clipboard, the spreadsheet export, printing and PDF, the page eject and
// the selection of the lines that hold a text.
#include "browse/FrmView.h"

#include "browse/RaCodePageNames.h"
#include "browse/RvListing.h"

#include "base/RaCmdLine.h"
#include "base/RaCommon.h"
#include "base/RaExcept.h"
#include "base/RaFiles.h"
#include "base/RaReplaceFile.h"
#include "base/RaSettings.h"
#include "base/RaSysUtil.h"
#include "platform/RPath.h"
#include "report/view/FrmViePr.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnMode.h"
#include "report/print/RaPrnPdf.h"
#include "ui/RaButtons.h"
#include "ui/RaCombo.h"
#include "ui/RaPanels.h"
#include "base/RaEngineError.h"
#include "base/RaTempFiles.h"
#include "platform/RUiService.h"
#include "ui/RaEdit.h"
#include "ui/RaExportHooks.h"
#include "ui/RaMenuRun.h"
#include "ui/RaPrompt.h"
#include "platform/RLinkRule.h"
#include "platform/RSharedFile.h"

#include <cerrno>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>


namespace browse {

namespace {

// Copies read the shown file in blocks of this many bytes; each block is converted and may be cut
// short by LimitExportLength before it is written.
constexpr qint64 CopyBlock = 65535;
// PrintLines writes at most this many characters of a line's plain text; text past the limit is
// skipped, while escapes further along the line are still acted on.
constexpr int LineWidthLimit = 400;
// PrintText looks for a page break only in this many leading lines; finding one hides the
// lines-per-page count, and PrintLines then leaves paging to the text's own breaks.
constexpr int PageBreakLookAhead = 250;
// This is the button set given to MessageBoxEx in WriteWithRetry; IdRetry and IdIgnore are the
// answers compared there, and any other answer goes back to the caller.
constexpr unsigned MbAbortRetryIgnore = 0x2;
constexpr int IdRetry = 4;
constexpr int IdIgnore = 5;

// Blanks around the number are ignored; empty, non-numeric, zero or negative input gives 0, which
// each caller tests for before using the value as a count.
int NumberOf(const ui::TRaEdit* edit)
{
    bool ok = false;
    const int n = edit->Text().trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// The frozen column's text as a number: leading blanks allowed, any other
// character makes it no number.
bool ColumnNumber(QByteArray text, const QString& thousands, double& value, int& decimals)
{
    // The thousands separator is dropped first. With a blank as separator, "  1 234,50" becomes
    // "1234,50"; that also removes the leading blanks.
    if (!thousands.isEmpty())
        text.replace(base::ToCp1250(thousands), QByteArray());
    // Only the first comma becomes a point. A second comma then fails the character check below,
    // as a second point does.
    const qsizetype comma = text.indexOf(',');
    if (comma >= 0)
        text[comma] = '.';
    // Only leading blanks are skipped. A trailing blank fails the check below, so a right-padded
    // column is no number unless the separator is a blank.
    qsizetype at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    text = text.mid(at);
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    int digits = 0;
    int point = -1;
    // Example: "-12.50" has 4 digits and the point at index 3, so the value is -12.5 and the
    // decimals are 6-3-1 = 2; "7" gives decimals -1.
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && point < 0)
            point = int(i);
        else
            return false;
    }
    if (digits == 0)
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    // A value of -1 marks a number without a point, and FilterLines leaves such numbers out of its
    // decimal counts; "5." gives 0.
    decimals = point < 0 ? -1 : int(text.size() - point - 1);
    return ok;
}

} // namespace

// ---- file copies ----------------------------------------------------------

qint64 TViewForm::LimitExportLength(qint64 written, qint64 block) const
{
    // Take an export record with TextSize 100000 and blocks of 65535. The first block writes
    // 65535, the second 34465, and every later block writes 0.
    if (HasExportRecord && ExportRecord.TextSize > 0)
        return std::clamp<qint64>(ExportRecord.TextSize - written, 0, block);
    return block;
}

// Every failure shows the box with its reason and returns false. True needs the whole copy written
// and Commit to succeed.
bool TViewForm::CopyFileConverted(const QString& target, const QString& shownName)
{
    // The title and the reason line are built in one place, so every failure path reports the same
    // way and returns false.
    const auto cannotWrite = [&](const QString& reason) {
        base::ErrorBox(QStringLiteral("Soubor ") + shownName + QStringLiteral(" nelze zapsat"),
                       QStringLiteral("Chyba ") + reason, false);
        return false;
    };
    base::TReplacingFile out(target);
    if (!out.Open())
        return cannotWrite(out.ErrorText());
    // The bytes come from the shown file itself, not from the view's lines.
    QFile source(platform::ResolvePath(FileName));
    // errno is read right after the failed open, to give the reason text.
    if (!platform::OpenQFileByRule(source, QIODevice::ReadOnly))
        return cannotWrite(platform::FileErrorReason(platform::RegularFileErrorCode(errno)));
    int panel = 0;
    base::ShowWaitPanel(panel, QStringLiteral("Probíhá export do souboru ") + shownName, QString());
    // The guard closes the wait panel on every return, the error returns included.
    const auto closePanel = qScopeGuard([&] { base::CloseInfoPanel(panel); });
    qint64 written = 0;
    while (!source.atEnd()) {
        // An empty read counts as a failure only when the device reports an error.
        QByteArray block = source.read(CopyBlock);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return cannotWrite(source.errorString());
        // The load conversion is undone first, then the export conversion is applied. Both work in
        // place and keep the block's length.
        base::ConvertCodePage(block.data(), block.size(), LoadConversion);
        base::ConvertCodePage(block.data(), block.size(), ExportConversion);
        // n may be smaller than the block, or 0, when the export record limits the length. The
        // loop still reads the file to its end.
        const qint64 n = LimitExportLength(written, block.size());
        if (n > 0 && out.Device().write(block.constData(), n) != n)
            return cannotWrite(out.Device().errorString());
        // Only the bytes actually written are counted, and LimitExportLength measures against this
        // count.
        written += n;
    }
    if (!out.Commit())
        return cannotWrite(out.ErrorText());
    return true;
}

void TViewForm::ExportToFile()
{
    QString start = ExportPath;
    const QString filter = QStringLiteral("Textove soubory (*.txt);;Všechny soubory (*.*)");
    QString name;
    // The dialog repeats until a name that does not exist is chosen. An existing name shows the
    // box and reopens the dialog at that name; cancel ends the export without writing.
    for (;;) {
        name = ui::SaveFileDialog(QStringLiteral("Export do textového souboru"), start, filter, true);
        if (name.isEmpty())
            return;
        if (!QFileInfo::exists(platform::ResolvePath(name)))
            break;
        base::ErrorBox(QStringLiteral("Soubor ") + name + QStringLiteral(" již existuje"), QString(), false);
        start = name;
    }
    if (!CopyFileConverted(name, name))
        return;
    // The folder and filter are stored only after a successful copy, so a failed export leaves the
    // last good path in the settings.
    ExportPath = QFileInfo(name).absoluteFilePath();
    StoreSetting(QStringLiteral("FExpPath"), ExportPath);
    StoreSetting(QStringLiteral("FilterIndex"), base::NumToText(FilterIndex));
    // The closing box shows the code-page conversion's number and name, so the user sees how the
    // bytes were converted.
    base::InfoBox(QStringLiteral("Export do souboru ") + name + QStringLiteral(" ukončen"),
                  QStringLiteral("Typ konverze: ") + QString::number(ExportConversion) + QStringLiteral(" - ")
                      + CodePageConversionName(ExportConversion));
}

void TViewForm::ExportToEditor()
{
    // Every export to the editor writes the same work file, whose full name is cut to 82
    // characters.
    const QString work = (base::CfgWorkDir + QStringLiteral("ExpWord.txt")).left(82);
    if (!CopyFileConverted(work, work))
        return;
    ui::ShellOpenCopy(work, false);
}

void TViewForm::ClipboardButtonClick()
{
    // The text is converted from CP1250. Then every trailing character up to and including the
    // blank is cut: spaces, line ends and other control characters. The clipboard text therefore
    // never ends in empty lines.
    QString text = base::FromCp1250(FViewView->Text());
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    text.truncate(end);
    base::CopyTextToClipboard(text);
}

void TViewForm::ExcelButtonClick()
{
    // The call does nothing while the button is hidden or disabled, whichever route invoked it.
    if (ExcelButton->isHidden() || !ExcelButton->isEnabled())
        return;
    // The export needs both the global switch and a registered writer; otherwise the box says the
    // format is not ready.
    if (SpreadsheetExportEnabled && RvExportViewerListing) {
        QStringList lines;
        lines.reserve(FViewView->LineCount());
        // Each loaded line is converted from CP1250 and passed on in order.
        for (qint32 i = 0; i < FViewView->LineCount(); ++i)
            lines << base::FromCp1250(FViewView->Line(i).toByteArray());
        RvExportViewerListing(Title, lines, ExportRecord);
    } else {
        base::InfoBox(QStringLiteral("Export dat do XLSX souboru pro Microsoft Excel"),
                      QStringLiteral("Tuto volbu pro Vás připravujeme v některé z budoucích aktualizací"));
    }
    // The button is released whichever branch ran.
    ExcelButton->setDown(false);
}

void TViewForm::PDFButtonClick()
{
    // PDF printing starts only when CheckPdfOutput agrees; the button is released either way.
    if (report::CheckPdfOutput())
        PrintText(true);
    PDFButton->setDown(false);
}

// ---- printing -------------------------------------------------------------

void TViewForm::PreparePrintDialog()
{
    // the dialog is made once and kept; its first use sets the graphic choice
    static QPointer<report::TViewPrForm> prepared;
    // This is true on the first call and whenever ViewPrintForm returns a different dialog, for
    // example after the kept one was destroyed and the QPointer became null.
    const bool first = !prepared || prepared != &report::ViewPrintForm();
    if (first)
        report::PrepareGraphicTextPrint();
    report::TViewPrForm& d = report::ViewPrintForm();
    prepared = &d;
    // The callback is set on every call, so the dialog asks this window whether a pointer line is
    // shown.
    d.ViewerPointerShown = [this] { return PointerLines > 0; };
    if (first) {
        const bool graphic = report::CanPrintTextGraphically();
        // Graphic output starts checked only when the configuration asks for it and graphic
        // printing is possible. When it is not possible, the graphic radio and the print button
        // are disabled.
        d.RRadioTypGraf->setChecked(base::CfgGraphicPrinting && graphic);
        d.RRadioTypGraf->setEnabled(graphic);
        if (d.Panel.ButtonPrint)
            d.Panel.ButtonPrint->setEnabled(graphic);
    }
    // The pitch choices are offered only when entry 3 of the loaded escape table is not empty;
    // otherwise the default pitch is forced.
    const bool pitches = !report::EscapeTable()[3].isEmpty();
    if (!pitches)
        d.RRadioCpi0->setChecked(true);
    for (QWidget* w : {d.RRadioCpi10, d.RRadioCpi12, d.RRadioCpi17, d.RRadioCpi20})
        w->setEnabled(pitches);
    (base::PrinterCodePage == 7 ? d.RRadioKamen : base::PrinterCodePage == 8 ? d.RRadioLatin2 : d.RRadioOdces)
        ->setChecked(true);
    // The text radio always takes the opposite state of the graphic one, so exactly one of the two
    // is checked.
    d.RRadioTypText->setChecked(!d.RRadioTypGraf->isChecked());
}

// The result is 0 when the write succeeded or was ignored. Any other button answer is returned as
// it is, and 1000 is returned for an exception that is not EInOutError.
int TViewForm::WriteWithRetry(base::TTextFile& device, bool newLine, const QByteArray& text, bool noQuestion)
{
    for (;;) {
        try {
            if (newLine)
                device.WriteLn(text);
            else {
                // A plain write is flushed at once, so a port error surfaces here inside the retry
                // loop.
                device.Write(text);
                device.Flush();
            }
            return 0;
        } catch (const base::EInOutError& e) {
            // With noQuestion set, an I/O error is dropped and the call counts as a success.
            if (noQuestion)
                return 0;
            const int answer = base::MessageBoxEx(
                QStringLiteral("Chyba při zápisu na \"") + base::PrinterPortName + QLatin1Char('"'),
                QString::fromUtf8(e.what()), QString(), {}, nullptr, MbAbortRetryIgnore | platform::MbIconHand);
            // Retry repeats the same write from the start.
            if (answer == IdRetry)
                continue;
            if (answer == IdIgnore)
                return 0;
            return answer;
        } catch (...) {
            return 1000;
        }
    }
}

// The bounds are 0-based and inclusive, cut at the text's end. Page-break escapes become form
// feeds, and pitch escapes become pitch switches only with the default pitch; the escape bytes
// themselves are never written. A pageLimit above 0 stops the print after that many pages.
void TViewForm::PrintLines(base::TTextFile& device, int firstLine, int lastLine, int pageLimit)
{
    report::TPrintModeSettings& s = report::PrintModeSettings();
    const report::TViewPrForm& d = report::ViewPrintForm();
    // With a chosen pitch the text's pitch escapes are dropped, because PrintRange sets that pitch
    // around the whole print.
    const bool defaultPitch = d.RRadioCpi0->isChecked();
    const bool by10 = d.RCheck10->isEnabled() && d.RCheck10->isChecked();
    // A result of 0 turns off the count of lines per page, so the only form feeds are the text's
    // own breaks.
    const int linesPerPage = NumberOf(d.RaEditPagLin);
    if (s.GraphicMode && by10)
        report::PrintPitchChosenOn(device);
    int pages = 0;
    for (int i = firstLine; i <= lastLine && i < FViewView->LineCount(); ++i) {
        QByteArray line = FViewView->Line(i).toByteArray();
        // A page break on the first printed line is removed, so the print does not start by
        // ejecting a page.
        if (i == firstLine) {
            int length = 0;
            const qsizetype at = report::FindPageBreak(line, &length);
            if (at > 0)
                line.remove(at - 1, length);
        }
        // Events are processed after each line, so the window keeps responding during a long
        // print.
        QCoreApplication::processEvents();
        qsizetype at = 0;
        int column = 0;
        bool stop = false;
        while (at < line.size()) {
            // hit.before is the number of plain bytes before the next escape. hit.number is that
            // escape's index in the table, or 0 when no escape follows.
            const report::TEscapeHit hit = report::FindEscapeInText(line, line.size(), at);
            // Example: at column 390 with 30 plain bytes, 10 are written and 20 skipped, but `at`
            // still moves past all 30.
            const qsizetype room = std::max<qsizetype>(0, LineWidthLimit - column);
            const qsizetype take = std::min(hit.before, room);
            if (take > 0)
                device.Write(QByteArrayView(line).sliced(at, take));
            column += int(take);
            at += hit.before;
            if (hit.number == 0)
                break;
            at += report::EscapeTable()[hit.number].size();
            // Escapes 5 and 6 end a page: the counter restarts and the page count grows. Once
            // pageLimit pages are done, the rest is not printed.
            if (hit.number == 5 || hit.number == 6) {
                PrintLineCounter = 1;
                ++pages;
                if (pageLimit > 0 && pages >= pageLimit) {
                    stop = true;
                    break;
                }
                // A break at the very end of the last line sends no form feed; PrintRange decides
                // the final page end.
                if (!(i == lastLine && at >= line.size()))
                    report::PrintFormFeed(device, true);
            } else if (defaultPitch) {
                switch (hit.number) {
                case 1: report::PrintPitch12On(device); break;
                case 2: report::PrintPitch12Off(device); break;
                case 3: report::PrintPitch17On(device); break;
                case 4: report::PrintPitch17Off(device); break;
                case 7: report::PrintPitch20On(device); break;
                case 8: report::PrintPitch20Off(device); break;
                default: break;
                }
            }
        }
        if (stop)
            break;
        // The counter starts at 1 on each page. With a count of 60, a form feed follows every 59th
        // line.
        ++PrintLineCounter;
        device.WriteLn();
        ++m_printedLines;
        // Pages are counted by lines only when the text has no page breaks of its own.
        if (!m_hasPageBreaks && linesPerPage > 0 && PrintLineCounter >= linesPerPage) {
            PrintLineCounter = 1;
            ++pages;
            if (pageLimit > 0 && pages >= pageLimit)
                break;
            report::PrintFormFeed(device, true);
        }
        // After each line in text mode with fit to 10, the counter goes back to 1. It then never
        // passes 2, so counts above 2 never cause a form feed.
        if (by10 && !s.GraphicMode)
            PrintLineCounter = 1;
    }
}

// Steps 8 to 14 of a print: the frozen rows, the range, the pitch and the
// page end. False when the first write was given up.
bool TViewForm::PrintRange(base::TTextFile& device, bool toPdf, int pages, int lines)
{
    report::TPrintModeSettings& s = report::PrintModeSettings();
    const report::TViewPrForm& d = report::ViewPrintForm();
    // FirstVisibleLine is 1-based, so by default the print starts at the window's top line.
    int startLine = FViewView->FirstVisibleLine() - 1;
    PrintLineCounter = 1;
    m_printedLines = 0;
    if (m_chosenPitch) {
        report::PrintPitchChosenOn(device);
        if (s.FitTo10Cpi)
            report::PrintPitchChosenOn(device);
    }
    // This first write goes through WriteWithRetry, so a port error can be retried or ignored;
    // giving up ends the print before any line is written.
    if (WriteWithRetry(device, false, "\r", false) != 0)
        return false;
    // Frozen rows, when chosen, are printed first. If the frozen area sits at its home position,
    // the start moves past those rows so they are not printed twice.
    if (d.RCheckTSqeez->isEnabled() && d.RCheckTSqeez->isChecked()) {
        if (TopSqeezAtHome())
            startLine += FrozenRows;
        PrintLines(device, FirstFrozenLine - 1, FirstFrozenLine - 1 + FrozenRows - 1, 0);
    }
    if (d.RRadioBegFil->isChecked())
        startLine = 0;
    else if (d.RRadioBegFescue->isChecked())
        startLine = PointerLine;
    int lastLine = FViewView->LineCount() - 1;
    int pageLimit = 0;
    if (!d.RCheckEndFil->isChecked()) {
        pageLimit = pages;
        if (pages == 0)
            lastLine = std::min(lastLine, startLine + lines - 1);
    }
    {
        int panel = 0;
        base::ShowWaitPanel(panel,
                            toPdf ? QStringLiteral("Probíhá příprava sestavy pro export do PDF souboru")
                                  : QStringLiteral("Probíhá tisk sestavy na tiskárnu"),
                            QString());
        const auto closePanel = qScopeGuard([&] { base::CloseInfoPanel(panel); });
        PrintLines(device, startLine, lastLine, pageLimit);
    }
    if (m_chosenPitch)
        report::PrintPitchChosenOff(device);
    // The final form feed is sent only when that option is both enabled and checked.
    if (d.RCheckPrPag->isEnabled() && d.RCheckPrPag->isChecked())
        report::PrintFormFeed(device, false);
    return true;
}

void TViewForm::PrintText(bool toPdf)
{
    report::TPrintModeSettings& s = report::PrintModeSettings();
    // The printer code page, fit to 10 and, for PDF, the three graphic flags are saved. The guard
    // restores them and closes the device on every return, including cancel and errors.
    const quint8 savedCodePage = base::PrinterCodePage;
    const bool savedBy10 = s.FitTo10Cpi;
    const bool savedGraphic = s.GraphicMode;
    const bool savedBaseGraphic = base::GraphicTextPrinting;
    const bool savedCfgGraphic = base::CfgGraphicPrinting;
    base::TTextFile device;
    const auto restore = qScopeGuard([&] {
        base::PrinterCodePage = savedCodePage;
        s.FitTo10Cpi = savedBy10;
        if (toPdf) {
            s.GraphicMode = savedGraphic;
            base::GraphicTextPrinting = savedBaseGraphic;
            base::CfgGraphicPrinting = savedCfgGraphic;
        }
        if (device.IsOpen()) {
            try {
                device.Close();
            } catch (...) {
            }
        }
    });
    // PDF output always takes the graphic path, so all three graphic flags are forced on for the
    // run.
    if (toPdf)
        base::CfgGraphicPrinting = s.GraphicMode = base::GraphicTextPrinting = true;
    report::LoadPrinterEscapes();
    m_hasPageBreaks = false;
    // The scan stops at the first page break it finds.
    for (int i = 0; i < std::min(PageBreakLookAhead, FViewView->LineCount()) && !m_hasPageBreaks; ++i)
        m_hasPageBreaks = report::FindPageBreak(FViewView->Line(i), nullptr) > 0;

    PreparePrintDialog();
    report::TViewPrForm& d = report::ViewPrintForm();
    // When the text has its own page breaks, the lines-per-page controls are disabled and hidden.
    d.RaEditPagLin->setEnabled(!m_hasPageBreaks);
    d.UpDownPagLin->setEnabled(!m_hasPageBreaks);
    d.RaEditPagLin->setVisible(!m_hasPageBreaks);
    d.UpDownPagLin->setVisible(!m_hasPageBreaks);
    d.RLabelPagLin->setVisible(!m_hasPageBreaks);
    // Printing frozen rows can be chosen only while rows are frozen.
    d.RCheckTSqeez->setEnabled(FrozenRows > 0);
    // PdfOutput is cleared before the dialog. If it is set when the dialog closes, the run goes to
    // PDF even when it was started as a printer print.
    s.PdfOutput = false;
    d.PdfMode = toPdf;
    d.UpdateControls();
    // The printer and the dialog's printer and graphic choices are kept, so a PDF run can put them
    // back afterwards.
    const int savedPrinter = report::Printer().PrinterIndex();
    const int savedChoice = d.ComboPrint->currentIndex();
    const bool savedGraphicChoice = d.RRadioTypGraf->isChecked();
    d.setWindowTitle(toPdf ? QStringLiteral("Export z prohlížečky do PDF souboru")
                           : QStringLiteral("Tisk z prohlížečky na tiskárnu"));
    // Any result other than Accepted ends the run, and the guard restores the saved state.
    if (RunViewerPrintDialog(d) != QDialog::Accepted)
        return;

    const int pages = NumberOf(d.RaEditPages);
    const int lines = NumberOf(d.RaEditLines);
    base::PrinterCodePage = d.RRadioKamen->isChecked() ? 7 : d.RRadioLatin2->isChecked() ? 8 : 9;
    // Any pitch other than the default makes PrintRange switch the chosen pitch on around the
    // whole print.
    m_chosenPitch = !d.RRadioCpi0->isChecked();
    if (d.RRadioCpi10->isChecked())
        s.Pitch = report::Pitch10;
    else if (d.RRadioCpi12->isChecked())
        s.Pitch = report::Pitch12;
    else if (d.RRadioCpi17->isChecked())
        s.Pitch = report::Pitch17;
    else if (d.RRadioCpi20->isChecked())
        s.Pitch = report::Pitch20;
    s.FitTo10Cpi = d.RCheck10->isEnabled() && d.RCheck10->isChecked();
    if (s.PdfOutput)
        toPdf = true;
    s.PdfOutput = toPdf;

    // Graphic output is used when it is chosen or when the run goes to PDF.
    s.GraphicMode = base::GraphicTextPrinting = d.RRadioTypGraf->isChecked() || toPdf;
    s.TextMode = true;
    QString pdfName;
    try {
        // The device opens in one of three ways: a PDF file, the graphic printer or the named
        // port. An open that throws shows the box and ends the run.
        if (toPdf) {
            // A PDF run also needs a file name; cancelling the name ends the run without output.
            if (!report::CheckPdfOutput()
                || !ui::AskExportFileName(pdfName, 255, QString(), QStringLiteral("frmUView"), QStringLiteral("PDF"),
                                          true))
                return;
            report::Printer().SetPrinterIndex(report::FindPdfPrinter());
            report::AssignPrnToPdf(device, pdfName, true, false);
            device.Rewrite();
            report::PrepareGraphicTextPrint();
            report::ResetTextPageTop(device);
        } else if (s.GraphicMode) {
            report::AssignPrn(device);
            device.Rewrite();
            report::PrepareGraphicTextPrint();
            report::ResetTextPageTop(device);
        } else {
            device.Assign(base::PrinterPortName);
            device.Rewrite();
            base::AssignPrinterDevice(device);
            // In text mode, an AskEndPrint answer of 1 stops the run before anything is printed.
            if (report::AskEndPrint(device, true) == 1)
                return;
        }
    } catch (...) {
        base::ShowExceptionMessage(QStringLiteral("Nelze otevřít tiskárnu ") + base::PrinterPortName, this,
                                   std::current_exception(), false);
        return;
    }

    try {
        // False means the first write was given up; the guard still closes the device.
        if (!PrintRange(device, toPdf, pages, lines))
            return;
        device.Close();
    } catch (const std::exception& e) {
        // a port that fails in the middle of a print says why, the program goes on
        base::ErrorBox(QStringLiteral("Chyba při tisku na \"") + base::PrinterPortName + QLatin1Char('"'),
                       QString::fromUtf8(e.what()), false);
        return;
    }
    // After a PDF, the file is offered when it exists, and the printer and dialog choices switched
    // for the run are set back.
    if (toPdf) {
        if (QFileInfo::exists(platform::ResolvePath(pdfName)))
            ui::OfferExportedFile(pdfName, QStringLiteral("frmUView"), QStringLiteral("PDF"), false);
        d.RRadioTypGraf->setChecked(savedGraphicChoice);
        d.RRadioTypText->setChecked(!savedGraphicChoice);
        d.ComboPrint->setCurrentIndex(savedChoice);
        report::Printer().SetPrinterIndex(savedPrinter);
    } else if (m_printedLines > 0) {
        base::InfoBox(QStringLiteral("Sestava byla vytištěna na tiskárnu"), QString());
    } else {
        base::InfoBox(QStringLiteral("Nebyl vytištěn žádný řádek"), QString());
    }
    d.UpdateControls();
}

void TViewForm::EjectPage()
{
    // The print dialog is prepared but not shown, so the eject uses its current graphic or text
    // choice.
    PreparePrintDialog();
    report::TPrintModeSettings& s = report::PrintModeSettings();
    const report::TViewPrForm& d = report::ViewPrintForm();
    s.GraphicMode = base::GraphicTextPrinting = d.RRadioTypGraf->isChecked();
    s.TextMode = true;
    base::TTextFile device;
    try {
        if (s.GraphicMode) {
            report::AssignPrn(device);
            device.Rewrite();
        } else {
            device.Assign(base::PrinterPortName);
            device.Rewrite();
            base::AssignPrinterDevice(device);
            // An AskEndPrint answer of 1 closes the port without the form feed.
            if (report::AskEndPrint(device, true) == 1) {
                device.Close();
                return;
            }
        }
        report::PrintFormFeed(device, false);
        device.Close();
    } catch (...) {
        base::ShowExceptionMessage(QStringLiteral("Nelze otevřít tiskárnu ") + base::PrinterPortName, this,
                                   std::current_exception(), false);
        return;
    }
    // the sheet slides up out of the window
    const int w = std::max(40, width() / 4);
    const int h = w * 3 / 2;
    QFont f = SlidePage->font();
    // The font is a tenth of the sheet's height, at least 6 pixels.
    f.setPixelSize(std::max(6, h / 10));
    SlidePage->setFont(f);
    SlidePage->setText(QStringLiteral("Nová\nStránka"));
    QPalette pal = SlidePage->palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    SlidePage->setPalette(pal);
    // The sheet starts centred, just below the window's bottom edge.
    SlidePage->setGeometry((width() - w) / 2, height(), w, h);
    SlidePage->show();
    SlidePage->raise();
    // The step grows with the window height: a 600-pixel window moves the sheet 4 pixels at a
    // time.
    const int step = std::max(1, height() / 150);
    // The loop ends once the sheet's bottom edge has passed the window's top. Events are processed
    // after each move so the sheet is repainted.
    while (SlidePage->y() + h > 0) {
        SlidePage->move(SlidePage->x(), SlidePage->y() - step);
        QCoreApplication::processEvents();
    }
    SlidePage->hide();
}

// ---- line selection -------------------------------------------------------

void TViewForm::FilterLines(bool withSum, bool /*withShift*/)
{
    // A sum reads its numbers from the frozen columns; without them the box is shown before
    // anything is asked.
    if (withSum && FrozenColumns == 0) {
        base::ErrorBox(QStringLiteral("Není zmrazen sloupec pro součet"), QString(), false);
        return;
    }
    QString typed = ViewFindDialog->Text();
    // The prompt starts with the find dialog's text. Cancel or an empty answer ends the selection;
    // otherwise the answer becomes the find text and is stored.
    if (base::AskString(QStringLiteral(" Zadejte text pro výběr: "), typed, 30) != platform::IdOk || typed.isEmpty())
        return;
    ViewFindDialog->SetText(typed);
    StoreSetting(QStringLiteral("FindText"), typed);

    // the selection is written into the work folder, never the current one
    const QString tempName = base::CfgWorkDir + base::TempName8() + QStringLiteral(".tmp");
    // The data code page and its letter are changed while the file is written; the guard restores
    // them.
    const quint8 savedCodePage = base::DataCodePage;
    const QChar savedLetter = base::CfgCodePageLetter;
    const auto restore = qScopeGuard([&] {
        base::DeleteFileIfExists(tempName);
        base::DataCodePage = savedCodePage;
        base::CfgCodePageLetter = savedLetter;
    });
    int found = 0;
    int startLine = FViewView->FirstVisibleLine() - 1;
    QString writeError;
    {
        base::TTextFile out(tempName);
        try {
            out.RewriteNew();
        } catch (const std::exception& e) {
            base::ErrorBox(QStringLiteral("Soubor ") + tempName + QStringLiteral(" nelze zapsat"),
                           QString::fromUtf8(e.what()), false);
            return;
        }
        if (HasExportRecord && ExportRecord.LinesPerRecord == 1)
            AttachListingCaptureFrom(out, true, ExportRecord);
        base::DataCodePage = 0;
        base::CfgCodePageLetter = QLatin1Char('W');
        const bool matchCase = ViewFindDialog->MatchCase->isChecked();
        QByteArray pattern = base::ToCp1250(typed);
        // Without match case, the pattern is upper-cased once with UpCaseCz before
        // FindInBufferNoCase is used.
        if (!matchCase)
            for (char& c : pattern)
                c = base::UpCaseCz(c);
        double sum = 0;
        int maxDecimals = 0;
        int lastDecimals = 0;
        try {
            const auto writeLine = [&](int i) {
                // Each written line is first marked with its 1-based line number from the export
                // record's rows.
                MarkListingLineFromRows(out, ExportRecord.Rows, i + 1);
                out.WriteLn(FViewView->Line(i));
            };
            // Frozen rows are written first, and the search start moves past them when they sit at
            // their home position.
            if (FrozenRows > 0) {
                if (TopSqeezAtHome())
                    startLine += FrozenRows;
                for (int i = FirstFrozenLine - 1; i < FirstFrozenLine - 1 + FrozenRows && i < FViewView->LineCount();
                     ++i)
                    writeLine(i);
            }
            // The search runs from the window's top line to the end; empty lines are skipped.
            for (int i = std::max(0, startLine); i < FViewView->LineCount(); ++i) {
                const QByteArrayView line = FViewView->Line(i);
                if (line.isEmpty())
                    continue;
                const bool match = matchCase ? base::FindInBuffer(pattern, line.toByteArray()) > 0
                                             : base::FindInBufferNoCase(pattern, line.toByteArray()) > 0;
                if (!match)
                    continue;
                writeLine(i);
                ++found;
                if (withSum) {
                    double value = 0;
                    int decimals = 0;
                    // Example: with FirstFrozenColumn 20 and 10 frozen columns, bytes 19 to 28 are
                    // read. A line whose column is not a number is still written but adds nothing
                    // to the sum.
                    const QByteArray column = line.toByteArray().mid(FirstFrozenColumn - 1, FrozenColumns);
                    if (ColumnNumber(column, ThousandsSeparator, value, decimals)) {
                        sum += value;
                        // A number without a point leaves both decimal counts unchanged.
                        if (decimals >= 0) {
                            lastDecimals = decimals;
                            maxDecimals = std::max(maxDecimals, decimals);
                        }
                    }
                }
            }
            if (withSum) {
                // Example: column 20, 10 columns and 2 decimals in both counts give a width of 29,
                // so the total ends under the column's last character. Each extra decimal in
                // maxDecimals widens it by one.
                const int width = FirstFrozenColumn + FrozenColumns + maxDecimals - lastDecimals - 1;
                const QString total = base::NumToTextDec(maxDecimals, sum).rightJustified(width, QLatin1Char(' '));
                const QString separator = ThousandsSeparator.isEmpty()
                                              ? QStringLiteral("nenastaven.")
                                              : QLatin1Char('"') + ThousandsSeparator + QLatin1Char('"');
                out.WriteLn(base::ToCp1250(total + QStringLiteral(" <<< - součet za sloupec. Oddělovač tisíců - ")
                                           + separator));
            }
            out.Close();
        } catch (const std::exception& e) {
            // The error is kept and reported once the block has ended.
            writeError = QString::fromUtf8(e.what());
        }
    }
    if (!writeError.isEmpty()) {
        base::ErrorBox(QStringLiteral("Soubor ") + tempName + QStringLiteral(" nelze zapsat"), writeError, false);
        return;
    }
    // With no match, no window opens, and the guard deletes the file.
    if (found == 0) {
        base::ErrorBox(QStringLiteral("Nenalezen žádný výskyt řetězce"), QLatin1Char('"') + typed + QLatin1Char('"'),
                       false);
        return;
    }
    // The child shares this window's settings section. The parent's fonts are saved first so the
    // child loads them.
    TViewForm* child = new TViewForm(this);
    child->RememberStartFont();
    child->IniPath = IniPath;
    child->Section = Section;
    SaveFontSettings();
    child->LoadSettings();
    // NestingLevel counts the windows opened by selection; the title shows the child's level plus
    // one.
    child->NestingLevel = NestingLevel + 1;
    const QString title = (QStringLiteral("Vybrané věty s řetězcem: \"") + typed
                           + QStringLiteral("\".   Vyhledáno od věty: ") + QString::number(startLine + 1)
                           + QStringLiteral(".   Vnoření: ") + QString::number(child->NestingLevel + 1))
                              .left(255);
    LoadViewerText(child, tempName, title);
    // The parent reloads its settings after the child has run, since they may have changed, and
    // then deletes the child.
    LoadSettings();
    delete child;
    FViewView->setFocus();
}

} // namespace browse

// Starts as the programs start (their PATH, then their own temporary folder;
// not with "--bez-slozky"), then does with the temporary folder what the
// programs' libraries do: the printer object binds the CUPS queue named (Qt's
// print support has libcups fetch its description), Ghostscript writes a PDF
// into the folder named, PDF output is chosen as the operator chooses it, the
// print dialog is made, Qt's runtime folder is asked for, and a program is
// started as the programs start one. Prints one "name=value" a line, and
// "made=<name>" for every entry made in its TMPDIR meanwhile. Run by the
// notice tests; never installed.
#include "base/RaTempFiles.h"
#include "platform/RJudgedPath.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/view/SestDlg.h"
#include "ui/RaMenuRun.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

void Say(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const bool start = argc > 1 && std::strcmp(argv[1], "--bez-slozky") != 0;
    const int first = start ? 1 : 2;
    if (argc != first + 2)
        return 2;
    const QString queue = QString::fromLocal8Bit(argv[first]);
    const QString pdfFolder = QString::fromLocal8Bit(argv[first + 1]);
    if (start) {
        platform::UseJudgedPath();
        base::UseOwnTemporaryFolder(true);
    }
    Say("tmpdir", qEnvironmentVariable("TMPDIR"));
    Say("tmp", qEnvironmentVariable("TMP", QStringLiteral("-")));
    Say("temp", qEnvironmentVariable("TEMP", QStringLiteral("-")));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(watch, qgetenv("TMPDIR").constData(), IN_CREATE);

    QApplication app(argc, argv);
    report::TPrinter& printer = report::Printer();
    const int index = printer.Printers().indexOf(queue);
    Say("printers", QString::number(printer.Printers().size()));
    if (index >= 0) {
        printer.SetPrinterIndex(index);
        Say("queue", printer.HandleAvailable() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const bool pdf = report::RunGhostscriptOnce({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                                 "-sOutputFile=" + QFile::encodeName(pdfFolder) + "/a.pdf", "-c",
                                                 "showpage"});
    Say("pdf", pdf ? QStringLiteral("1") : QStringLiteral("0"));
    // the operator's choice of PDF output (its box goes to the error output)
    Say("pdfchoice", report::CheckPdfOutput() ? QStringLiteral("1") : QStringLiteral("0"));
    {
        // the print dialog as it opens: whether it prints, why not, and
        // whether what it says lies in its printer group and on a 1024 x 768 screen
        report::TSestPrintDlg dialog;
        report::TPrintDialogTyp().PrepareForm(dialog);
        const QLabel& why = *dialog.LabelNoPrinters;
        Say("dialogprint", dialog.BtnPrint->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        Say("dialogwhy", why.isHidden() ? QString() : why.text());
        const bool fits = dialog.GroupBoxPrinter->rect().contains(why.geometry())
                          && why.height() >= why.heightForWidth(why.width()) && dialog.height() <= 768
                          && !dialog.GroupBoxPrinter->geometry().intersects(dialog.GroupBoxPages->geometry());
        Say("dialogfits", fits ? QStringLiteral("1") : QStringLiteral("0"));
    }
    Say("runtime", QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    try {
        ui::RunProcessArgs(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"),
                            QStringLiteral("echo \"child=${TMPDIR-unset}|${TMP-unset}|${TEMP-unset}\"")},
                           QString(), true);
    } catch (...) {
        Say("child", QStringLiteral("nespusten"));
    }

    alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0)
                Say("made", QFile::decodeName(event->name));
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    return 0;
}

// The print modes of text listings: pitch sequences, page ends, the
// metrics of graphic text printing and the runner that opens a job's output
// (computed without a form; the dialogs are tested with the view).
#include "PrnModeFixture.h"
#include "../../ui/ModalHelper.h"

#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "base/RaWinVer.h"
#include "report/print/RaPorts.h"
#include "report/print/RaPrnMode.h"
#include "ui/RaPrompt.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace report;
using testing_support::TRestore;
using PrnModeTest = testing_support::TPrnModeFixture;

namespace {

TEST_F(PrnModeTest, PitchSequencesInTextMode)
{
    // Pitch10 writes both off sequences twice whether on is set or not, 12 and 17 cpi write their
    // own on or off sequence, and code 0 writes nothing.
    const struct {
        int code;
        bool on;
        const char* bytes;
    } rows[] = {
        {Pitch10, true, "<17off><12off><17off><12off>"},
        {Pitch10, false, "<17off><12off><17off><12off>"},
        {Pitch12, true, "<12on>"},
        {Pitch12, false, "<12off>"},
        {Pitch17, true, "<17on>"},
        {Pitch17, false, "<17off>"},
        {Pitch20, true, "<20on>"},
        {0, true, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PitchBytes(row.code, row.on), QByteArray(row.bytes)) << row.code << " " << row.on;
    // The off sequence for 20 cpi holds a zero byte, which is kept whole for a printer, but
    // nothing at all is written when the output goes to the viewer or to disk.
    EXPECT_EQ(PitchBytes(Pitch20, false), QByteArray("<20\0off>", 8)) << "a zero byte goes to a printer";
    EXPECT_EQ(PitchBytes(Pitch20, false, true), QByteArray()) << "but never into a file for the viewer";

    // With both modes off, SetPitch must leave the file empty.
    PrintModeSettings().TextMode = false;
    PrintModeSettings().GraphicMode = false;
    base::TTextFile file(dir.File(QStringLiteral("none")));
    file.Rewrite();
    SetPitch(file, Pitch12, true);
    file.Close();
    EXPECT_TRUE(dir.Read(QStringLiteral("none")).isEmpty()) << "neither mode writes nothing";
}

TEST_F(PrnModeTest, FindEscapeAndPageBreak)
{
    // Offsets: "<17on>" spans 2–7, "<12on>" 10–15, "<page>" 18–23 and the form feed sits at 26;
    // before counts the bytes from start to the hit, e.g. from 3 the next hit is at 10, so 7.
    const QByteArray text = "ab<17on>cd<12on>ef<page>gh\fij";
    const struct {
        qsizetype start, end;
        int number;
        qsizetype before;
    } rows[] = {
        {0, text.size(), 3, 2},  // 17 cpi on comes first
        {3, text.size(), 1, 7},  // from inside it, the next one is 12 cpi on
        {16, text.size(), 5, 2}, // the page break
        {25, text.size(), 6, 1}, // a lone form feed
        {0, 5, 0, 5},            // a sequence cut by the end is not found
    };
    for (const auto& row : rows) {
        const TEscapeHit hit = FindEscapeInText(text, row.end, row.start);
        EXPECT_EQ(hit.number, row.number) << row.start;
        EXPECT_EQ(hit.before, row.before) << row.start;
    }
    int length = -1;
    // The result is one-based: "<page>" begins at offset 18 and gives 19, the form feed in
    // "abc\fd" at offset 3 gives 4, and 0 means no page break.
    EXPECT_EQ(FindPageBreak(text, &length), 19);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(FindPageBreak(QByteArray("abc\fd"), &length), 4);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(FindPageBreak(QByteArray("abc"), &length), 0);
}

TEST_F(PrnModeTest, WithoutPrinterCharsPerLineIs400AndJobsHaveALine)
{
    Install({});
    SetGhostscriptLibraryCandidates({QStringLiteral("/nonexistent/libgs.so")});
    // The second Install refreshes the list after the Ghostscript path is broken, so no virtual
    // PDF printer is left and graphic text printing is not possible.
    Install({});
    EXPECT_FALSE(CanPrintTextGraphically());
    EXPECT_EQ(PrinterCharsPerLine(Pitch17), 400);
    base::TTextFile file(dir.File(QStringLiteral("x")));
    PrintModeSettings().GraphicMode = false;
    // A job gets at least one line, even though this file was never opened.
    EXPECT_GE(ComputeJobLines(file, 60), 1);
}

TEST_F(PrnModeTest, RestoreWithoutAJobChangesNothing)
{
    base::PrinterCodePage = 7;
    // No job ran before this call, so the code page set by the caller is kept.
    RestorePrintMode();
    EXPECT_EQ(base::PrinterCodePage, 7) << "a caller's code page is never overwritten";
}

// The runner without the dialog, for each output kind, with no printer: the
// output goes to the port, the viewer's file or the disk file.
TEST_F(PrnModeTest, RunnerWithoutDialogOpensEachKind)
{
    Install({});
    SetGhostscriptLibraryCandidates({QStringLiteral("/nonexistent/libgs.so")});
    // The list is refreshed after the Ghostscript path is broken, so the PDF row has no PDF
    // printer and fails with 2.
    Install({});
    testing_support::TScriptedUi ui;
    // The old disk file is filled first, to show that the 'D' kind replaces it only once the new
    // file is closed.
    dir.Write(QStringLiteral("old.txt"), "old contents");
    const struct {
        QChar kind;
        bool pdf;
        int result;
        const char* file; // where the text goes
        QChar kindAfter;
    } rows[] = {
        {QLatin1Char('A'), false, 1, "lp0", QLatin1Char('A')},
        {QLatin1Char('n'), false, 1, "listing.txt", QLatin1Char('N')},
        {QLatin1Char('D'), false, 1, "old.txt", QLatin1Char('D')},
        {QLatin1Char('A'), true, 2, "", QLatin1Char('A')}, // PDF without Ghostscript
    };
    for (const auto& row : rows) {
        base::TTextFile file;
        TPrintModeRequest request;
        request.listingFile = dir.File(QStringLiteral("listing.txt"));
        request.diskFile = dir.File(QStringLiteral("old.txt"));
        request.pdfRequested = row.pdf;
        request.pdfFile = dir.File(QStringLiteral("out.pdf"));
        request.showDialog = false;
        request.graphicProposal = true;
        request.textMode = true;
        request.codePageLetter = QLatin1Char('W');
        // A lowercase 'n' comes back as 'N', and the listing then goes to listing.txt.
        QChar kind = row.kind;
        int lines = 60;
        int pitch = Pitch10;
        // Each run starts with code page 8, and RestorePrintMode must bring it back to 8 after the
        // job.
        base::PrinterCodePage = 8;
        EXPECT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), row.result) << row.kind.toLatin1();
        EXPECT_EQ(kind, row.kindAfter);
        // Only a run that returned 1 has an open file to write to.
        if (row.result != 1)
            continue;
        EXPECT_FALSE(PrintModeSettings().GraphicMode);
        if (row.kind == QLatin1Char('D')) {
            EXPECT_EQ(dir.Read(QStringLiteral("old.txt")), QByteArray("old contents"))
                << "the old file stays until the new one is complete";
        }
        file.Write("text");
        file.Close();
        RestorePrintMode();
        EXPECT_EQ(base::PrinterCodePage, 8) << "the job's code page is put back";
        const QByteArray written = dir.Read(QString::fromLatin1(row.file));
        EXPECT_TRUE(written.endsWith("text")) << row.file << ": " << written.constData();
        if (row.kind == QLatin1Char('A')) {
            EXPECT_TRUE(written.startsWith("<init>")) << "the start sequence goes to a printer";
        }
        // The disk file holds exactly the start sequence and the text, so the old contents are
        // gone and the start sequence is written to it as well.
        if (row.kind == QLatin1Char('D')) {
            EXPECT_EQ(written, QByteArray("<init>text")) << "the new file replaced the old one";
        }
    }
    // No row, not even the failed PDF one, shows a message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PrnModeTest, AnUnmappedPortFailsWithTheOpenMessage)
{
    Install({});
    // The fixture maps no path for LPT7, so opening the port fails.
    base::PrinterPortName = QStringLiteral("LPT7");
    testing_support::TScriptedUi ui;
    base::TTextFile file;
    TPrintModeRequest request;
    request.showDialog = false;
    QChar kind = QLatin1Char('A');
    int lines = 60;
    int pitch = Pitch10;
    // The run returns 2, leaves the file closed and shows one message box with the open error.
    EXPECT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 2);
    EXPECT_FALSE(file.IsOpen());
    // Without a listing file the choice offers neither the viewer nor PDF.
    const TPrintModeChoice choice = PrintModeChoiceFor(request, kind, pitch);
    EXPECT_FALSE(choice.ViewerEnabled) << "no listing file: no viewer";
    EXPECT_FALSE(choice.PdfEnabled) << "and no PDF";
    EXPECT_FALSE(choice.PdfButtonVisible);
    ASSERT_FALSE(ui.boxes.empty());
    const QString shown = ui.boxes.front().caption + QLatin1Char('|') + ui.boxes.front().text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Nelze otevřít tiskárnu LPT7"))) << shown;
}

TEST_F(PrnModeTest, ALockedPitchDisablesThePitchGroup)
{
    Install({});
    testing_support::TScriptedUi ui;
    base::TTextFile file;
    TPrintModeRequest request;
    request.showDialog = false;
    request.listingFile = dir.File(QStringLiteral("l.txt"));
    QChar kind = QLatin1Char('N');
    int lines = 60;
    // A locked pitch: after the run pitch holds plain Pitch10, and the choice computed before the
    // run has the pitch group disabled.
    int pitch = 989; // 10 cpi, locked
    const TPrintModeChoice choice = PrintModeChoiceFor(request, kind, pitch);
    ASSERT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 1);
    file.Close();
    EXPECT_EQ(pitch, Pitch10);
    EXPECT_FALSE(choice.PitchEnabled);
    EXPECT_EQ(choice.Pitch, Pitch10);
    // With a listing file present PDF is offered, unlike in the LPT7 case.
    EXPECT_TRUE(choice.PdfEnabled) << "a listing file can go to PDF";
}

// Print settings are computed without a form: a run without the dialog makes
// no widget, and a run that asks for a dialog nobody registered is cancelled.
TEST_F(PrnModeTest, TheRunnerBuildsNoForm)
{
    Install({});
    FreeSetTiskForm();
    testing_support::TScriptedUi ui;
    // Counts every widget before and after the runs; the count must stay the same.
    const auto widgets = [] { return QApplication::allWidgets().size(); };
    const qsizetype before = widgets();
    TPrintModeRequest request;
    request.showDialog = false;
    request.listingFile = dir.File(QStringLiteral("l.txt"));
    request.textMode = true;
    struct TCase { QChar kind; int pitch; QChar kindAfter; int pitchAfter; };
    // A locked Pitch12 comes back as plain Pitch12, a pitch of 0 becomes Pitch10, and the port
    // kind keeps Pitch20.
    const TCase cases[] = {
        {QLatin1Char('N'), Pitch17, QLatin1Char('N'), Pitch17},
        {QLatin1Char('N'), 1000 + Pitch12, QLatin1Char('N'), Pitch12}, // locked
        {QLatin1Char('N'), 0, QLatin1Char('N'), Pitch10},
        {QLatin1Char('A'), Pitch20, QLatin1Char('A'), Pitch20},
    };
    for (const TCase& c : cases) {
        base::TTextFile file;
        QChar kind = c.kind;
        int lines = 60;
        int pitch = c.pitch;
        ASSERT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 1) << c.pitch;
        file.Close();
        // Each case's job is closed and restored before the next case opens another one.
        RestorePrintMode();
        EXPECT_EQ(kind, c.kindAfter);
        EXPECT_EQ(pitch, c.pitchAfter);
    }
    EXPECT_EQ(widgets(), before) << "no dialog was built";

    // Registers an empty dialog; a run that asks for a dialog then returns 2, leaves the file
    // closed and builds no widget.
    SetPrintModeDialog({});
    request.showDialog = true;
    base::TTextFile file;
    QChar kind = QLatin1Char('N');
    int lines = 60;
    int pitch = Pitch10;
    EXPECT_EQ(RunPrintModeDialog(file, request, kind, lines, pitch), 2);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(widgets(), before);
    // Puts the dialogs back for the tests that follow.
    InstallPrintDialogs();
}

} // namespace

namespace {

TEST_F(PrnModeTest, GraphicMetricsFollowThePitch)
{
    Install({});
    // The graphic metrics come from the virtual PDF printer, which exists only when the
    // Ghostscript library is found.
    if (!PdfOutputAvailable())
        GTEST_SKIP() << "the PDF printer needs the Ghostscript library";
    Printer().SetPrinterIndex(FindPdfPrinter());
    PrepareGraphicTextPrint();
    ASSERT_TRUE(CanPrintTextGraphically());
    TPrintModeSettings& s = PrintModeSettings();
    EXPECT_GT(s.LineHeight, 2);
    const int height10 = PrinterLineHeightAt(Pitch10);
    // At 17 cpi lines are lower, lines hold more characters and pages hold more lines than at 10
    // cpi.
    EXPECT_LT(PrinterLineHeightAt(Pitch17), height10);
    EXPECT_GT(PrinterCharsPerLine(Pitch17), PrinterCharsPerLine(Pitch10));
    EXPECT_GT(PrinterLinesPerPageAt(Pitch17), PrinterLinesPerPageAt(Pitch10));
    // With FitTo10Cpi on, 17 cpi keeps the 10 cpi line height and still fits more characters per
    // line; measuring 10 cpi again must give the same height as before.
    s.FitTo10Cpi = true;
    EXPECT_EQ(PrinterLineHeightAt(Pitch17), height10) << "17 cpi keeps the line height of 10 cpi";
    EXPECT_GT(PrinterCharsPerLine(Pitch17), PrinterCharsPerLine(Pitch10)) << "with narrower letters";
    EXPECT_EQ(PrinterLineHeightAt(Pitch10), height10) << "measuring leaves the font as it was";
}

} // namespace

namespace {

TEST_F(PrnModeTest, TheTestPageKeepsItsCodePage)
{
    Install({});
    testing_support::TScriptedUi ui;
    // CfgGraphicPrinting is turned off for this test; the fixture restores it afterwards.
    base::PrinterCodePage = 0; // the test page's samples are in the printer's code page already
    base::CfgGraphicPrinting = false;
    base::TTextFile file;
    int lines = 60;
    ASSERT_EQ(RunTestPagePrintMode(file, lines), 1);
    EXPECT_EQ(base::PrinterCodePage, 0);
    file.Write("\x8A\x9E");
    file.Close();
    RestorePrintMode();
    // The two bytes must arrive unchanged after the start sequence.
    EXPECT_EQ(dir.Read(QStringLiteral("lp0")), QByteArray("<init>\x8A\x9E")) << "never converted twice";
}

} // namespace

namespace {

TEST(PrintModeNamesTest, TheOtherNamesAreTheSameStorage)
{
    // A plain test without the fixture, so it resets the settings itself, at the start and again
    // at the end.
    PrintModeSettings() = TPrintModeSettings();
    ChosenPrintPitch() = Pitch17;
    LineHeightBy10Cpi() = true;
    GraphicTextPrinting() = false;
    PrinterEscapesOn() = false;
    ViewPrintToPdf() = true;
    // Each accessor above writes one field: the pitch, FitTo10Cpi, GraphicMode (also read by
    // GraphicPrintMode), TextMode and PdfOutput.
    const TPrintModeSettings& s = PrintModeSettings();
    EXPECT_EQ(s.Pitch, Pitch17);
    EXPECT_TRUE(s.FitTo10Cpi);
    EXPECT_FALSE(s.GraphicMode);
    EXPECT_FALSE(GraphicPrintMode());
    EXPECT_FALSE(s.TextMode);
    EXPECT_TRUE(s.PdfOutput);
    PrintModeSettings() = TPrintModeSettings();
}

} // namespace

namespace {

// A port that asks whether to end the print: the runner asks while the
// printer is not ready; "N" tries again, "A" gives up.
class AskEndPrintTest : public PrnModeTest
{
protected:
    // Declares LPT1 in deklport.txt, in the temporary directory that serves as the configuration
    // directory; the record is padded to 75 characters and ends with CRLF.
    void SetUp() override
    {
        PrnModeTest::SetUp();
        Install({});
        base::PrinterConfigDir = dir.Path();
        QByteArray record = QByteArray("LPT1 A").leftJustified(75, ' ') + "\r\n";
        dir.Write(QStringLiteral("deklport.txt"), record);
        base::SetWindowsVersionCodeOverride(3); // a Windows that polls the parallel port
        base::SetOpenPrinterPortHook(OpenPrinterPort);
        base::TLptServices services;
        services.configuredPort = [] { return base::PrinterPortName; };
        services.portDeclaration = ReadPortDeclaration;
        // Logs the number of each port read and returns the scripted statuses in order; once they
        // run out, the port reports selected and not busy, i.e. ready.
        services.readStatus = [this](int port) {
            polled << port;
            return statuses.empty() ? int(base::LptSelected | base::LptNotBusy) : statuses.takeFirst();
        };
        base::SetLptServices(services);
    }
    void TearDown() override
    {
        // Undoes this fixture's hooks before the base TearDown runs.
        base::SetLptServices({});
        base::SetOpenPrinterPortHook({});
        base::SetWindowsVersionCodeOverride(0);
        PrnModeTest::TearDown();
    }
    // Runs without a dialog, with the port kind and 10 cpi.
    int Run(base::TTextFile& file)
    {
        TPrintModeRequest request;
        request.showDialog = false;
        QChar kind = QLatin1Char('A');
        int lines = 60;
        int pitch = Pitch10;
        return RunPrintModeDialog(file, request, kind, lines, pitch);
    }
    // Answers the question "Ukončit tisk?" with the letter.
    void Answer(Qt::Key letter)
    {
        // When the modal question appears, the handler records its text from AskForm's OznText and
        // presses the letter on the focused widget, or on the dialog if nothing has focus.
        testing_support::OnModal([this, letter](QWidget* dialog) {
            questions << ui::AskForm().OznText->text();
            QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            QTest::keyClick(target, letter);
        });
    }

    // statuses is consumed from the front; polled logs every port number read.
    TRestore<QString> configDir{base::PrinterConfigDir};
    QList<int> statuses;
    QList<int> polled;
    QStringList questions;
};

TEST_F(AskEndPrintTest, NoTriesAgainAndPrintsWhenReady)
{
    testing_support::TScriptedUi ui;
    // The first read reports paper out, so the question is asked once; after "N" the second read
    // falls back to ready, which makes two reads of port 1.
    statuses = {base::LptPaperOut | base::LptSelected};
    Answer(Qt::Key_N);
    base::TTextFile file;
    ASSERT_EQ(Run(file), 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Ukončit tisk? [A, N]"))) << questions[0];
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("V tiskárně není založen papír")));
    EXPECT_EQ(polled, (QList<int>{1, 1}));
    file.Write("x");
    file.Close();
    RestorePrintMode();
    // The port is opened twice, yet the start sequence appears only once.
    EXPECT_EQ(dir.Read(QStringLiteral("lp0")), QByteArray("<init>x")) << "the second opening starts anew";
}

TEST_F(AskEndPrintTest, YesEndsTheJob)
{
    testing_support::TScriptedUi ui;
    // Paper out answered with "A": the run returns 2, the file stays closed and nothing reaches
    // lp0.
    statuses = {base::LptPaperOut};
    Answer(Qt::Key_A);
    base::TTextFile file;
    EXPECT_EQ(Run(file), 2);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(file.IsOpen());
    RestorePrintMode();
    EXPECT_TRUE(dir.Read(QStringLiteral("lp0")).isEmpty()) << "nothing went to the port";
}

// The question itself: 0 for a ready port or one that does not ask; without
// asking a port that is not ready ends the print.
TEST_F(AskEndPrintTest, TheAnswerWithoutTheQuestion)
{
    testing_support::TScriptedUi ui;
    base::TTextFile file(QStringLiteral("LPT1"));
    file.Rewrite();
    // Opening LPT1 as a printer device sets the ask flag, which the assertion checks.
    base::AssignPrinterDevice(file);
    ASSERT_TRUE(file.device.flags & base::DevAskEndPrint);
    // With no scripted status the port is ready, so the result is 0; with the second argument
    // false, a port that is not ready gives 1 and no question is asked.
    EXPECT_EQ(AskEndPrint(file, true), 0) << "ready";
    statuses = {base::LptPaperOut};
    EXPECT_EQ(AskEndPrint(file, false), 1);
    EXPECT_TRUE(questions.isEmpty());
    // With the ask flag cleared, the answer is 0 even when the port is not ready.
    file.device.flags &= ~base::DevAskEndPrint;
    statuses = {base::LptPaperOut};
    EXPECT_EQ(AskEndPrint(file, true), 0) << "a port that does not ask";
    file.Close();
    base::TTextFile plain(dir.File(QStringLiteral("plain.txt")));
    plain.Rewrite();
    // A plain file with the ask flag set still gives 0.
    plain.device.flags |= base::DevAskEndPrint;
    EXPECT_EQ(AskEndPrint(plain, true), 0) << "a file is no port";
    plain.Close();
}

} // namespace


/*
 * Runs the report printer against a private CUPS server that holds the queues set up by each
 * suite's AddQueues. The tests check listing and refreshing those queues, page measurements taken
 * from a queue's driver, and drawn or text jobs arriving at a queue as PDF bytes. They also check
 * refusals: a queue that takes no jobs fails at BeginDoc, a refusing server fails at EndDoc or at
 * a text file's Close, and a queue removed mid-job is reported as gone. All tests share the one
 * Printer() object, so a test that changes its orientation or Ghostscript candidates puts them
 * back for the next test.
 */
#include "PrintFixture.h"

#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "report/view/PrinterDialog.h"
#include "report/print/RaRawPrn.h"
#include "report/print/SestPapir.h"
#include "support/LogLines.h"
#include "support/PrivateCups.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QTimer>
#include <QProcess>

using namespace report;

namespace {

class CupsServerTest : public testing_support::TPrivateCupsSuite<CupsServerTest>
{
public:
    // Each server step runs only if the one before it succeeded, and the first failure makes the
    // result false: Stopped is paused, Closed is set to reject jobs through cupsreject, and Laser
    // becomes the server's default.
    static bool AddQueues(testing_support::TPrivateCupsServer& s)
    {
        return s.AddQueue("Laser", "Test Laser") && s.AddQueue("raw") && s.AddQueue("Stopped") && s.Pause("Stopped")
               && s.AddQueue("Closed", "Test Laser") && s.Run("cupsreject", {"Closed"}) && s.SetDefault("Laser");
    }

protected:
    // Clears the Ghostscript candidates that RequestedPdfNeverReachesAQueue replaces, so that the
    // PDF entry of the printer list comes back for later tests.
    void TearDown() override { SetGhostscriptLibraryCandidates({}); }
};

// Position of a queue name in the printer's current list, or -1 when the name is absent; for
// example, "Laser" is 1 in the list checked below.
int Index(const QString& name)
{
    return Printer().Printers().indexOf(name);
}

TEST_F(CupsServerTest, QueuesOfTheServerAreListed)
{
    TPrinter& p = Printer();
    // The server's four queues and the PDF entry come in one list, in case-insensitive name order
    // ("raw" sorts before "Stopped").
    EXPECT_EQ(p.Printers(), QStringList({"Closed", "Laser", "PDFCreator", "raw", "Stopped"}));
    EXPECT_EQ(p.PrinterIndex(), Index("Laser")) << "the server's default";
    const TPrinterDevice& laser = p.Device(Index("Laser"));
    EXPECT_EQ(laser.Driver, "Test Laser");
    EXPECT_FALSE(laser.TextOnly);
    EXPECT_TRUE(laser.Port.startsWith("tofile:"));
    // The "raw" queue was added without a driver name, unlike Laser, and is the one expected to be
    // text-only.
    EXPECT_TRUE(p.Device(Index("raw")).TextOnly) << "a queue without a driver takes raw bytes only";
    EXPECT_TRUE(p.Device(Index("Stopped")).Paused);
    EXPECT_FALSE(p.Device(Index("Laser")).Paused);
}

TEST_F(CupsServerTest, RefreshSeesNewAndRemovedQueues)
{
    TPrinter& p = Printer();
    // "Added" sorts first, so after the refresh Stopped moves from index 4 to index 5; the test
    // therefore checks the selection by name, not by index.
    p.SetPrinterIndex(Index("Stopped"));
    ASSERT_TRUE(server->AddQueue("Added"));
    p.Refresh();
    EXPECT_EQ(p.Printers().at(p.PrinterIndex()), "Stopped") << "the selection stays";
    EXPECT_EQ(p.Printers().size(), 6);
    ASSERT_TRUE(server->RemoveQueue("Added"));
    p.Refresh();
    EXPECT_EQ(p.Printers().size(), 5);
}

TEST_F(CupsServerTest, MeasurementsComeFromTheDriver)
{
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index("Laser"));
    const TPageLayout layout = p.Layout();
    EXPECT_EQ(layout.DpiX, 600);
    // 595 points at 600 dpi is 595*600/72 = 4958 pixels; the driver's 18 and 36 point margins give
    // 150 and 300 pixels.
    EXPECT_NEAR(layout.Paper.width(), 595 * 600 / 72, 3);
    EXPECT_NEAR(layout.Printable.left(), 18 * 600 / 72, 2) << "the driver's imageable area";
    EXPECT_NEAR(layout.Printable.top(), 36 * 600 / 72, 2);
    p.SetOrientation(TPrinterOrientation::poLandscape);
    const TPageLayout turned = p.Layout();
    EXPECT_EQ(turned.Paper.width(), layout.Paper.height()) << "the measurements follow the orientation";
    EXPECT_EQ(turned.Paper.height(), layout.Paper.width());
    // Puts portrait back, because the shared printer keeps its orientation into the next test.
    p.SetOrientation(TPrinterOrientation::poPortrait);
}

TEST_F(CupsServerTest, DrawnJobReachesTheQueue)
{
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index("Laser"));
    p.Title = "Dvě strany";
    p.BeginDoc();
    p.Canvas()->drawText(100, 100, "Page1");
    p.NewPage();
    p.Canvas()->drawText(100, 100, "Page2");
    p.EndDoc();
    // Waits until the server has taken the job, so that Jobs returns the finished bytes.
    ASSERT_TRUE(server->WaitForJobs());
    const QByteArray job = server->Jobs("Laser");
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40);
    testing_support::TTempDir dir(false);
    QProcess info;
    // pdfinfo reads a copy saved in a temporary directory; NewPage should have given the job two
    // pages.
    info.start("pdfinfo", {dir.Write("job.pdf", job)});
    info.waitForFinished();
    EXPECT_TRUE(info.readAllStandardOutput().contains("Pages:           2"));
}

// The server takes a drawn job only when it ends: a queue that takes no jobs
// is refused when the job starts, before anything is drawn.
TEST_F(CupsServerTest, AQueueThatTakesNoJobsIsRefused)
{
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index("Closed"));
    // BeginDoc is expected to throw; if it does not, the failure is recorded and the job is
    // aborted so the printer does not stay in the printing state.
    try {
        p.BeginDoc();
        ADD_FAILURE() << "the job started";
        p.Abort();
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Tiskárna \"Closed\" nepřijímá tiskové úlohy."));
    }
    // The error log holds the same message, indented by two spaces.
    EXPECT_TRUE(testing_support::LogLines(QStringLiteral("Raexitw.err"))
                    .contains(QStringLiteral("  Tiskárna \"Closed\" nepřijímá tiskové úlohy.")))
        << "the error log names the refusal";
    EXPECT_FALSE(p.Printing());
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_TRUE(server->Jobs("Closed").isEmpty());
}

TEST_F(CupsServerTest, RequestedPdfNeverReachesAQueue)
{
    testing_support::TTempDir dir(false);
    base::CfgWorkDir = dir.Path();
    // A Ghostscript library that cannot be found removes the PDF entry once the list is refreshed,
    // and both ways of asking for a PDF then throw.
    SetGhostscriptLibraryCandidates({"/nonexistent/libgs.so.10"});
    TPrinter& p = Printer();
    p.Refresh();
    EXPECT_EQ(p.Printers().indexOf("PDFCreator"), -1);
    const QStringList queues = {"Laser", "raw", "Stopped"};
    // Byte counts per queue before the attempts; a job sent by mistake would make one of them
    // grow.
    QList<qsizetype> before;
    for (const QString& queue : queues)
        before << server->Jobs(queue).size();
    base::TTextFile f;
    EXPECT_THROW(AssignPrnToPdf(f, dir.File("x.pdf"), false, false), EPrinter);
    p.PrintToFileActive = true;
    p.TargetFileName = dir.File("x.pdf");
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    ASSERT_TRUE(server->WaitForJobs());
    for (int i = 0; i < queues.size(); ++i)
        EXPECT_EQ(server->Jobs(queues.at(i)).size(), before.at(i)) << queues.at(i);
    base::CfgWorkDir.clear();
}

} // namespace

namespace {

TEST_F(CupsServerTest, PrintDialogForTheChosenPrinter)
{
    TPrinter& p = Printer();
    // The zero-delay timer fires once the modal dialog's event loop is running, so it finds the
    // dialog and accepts it; accepting selects the printer the dialog was opened for.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    EXPECT_TRUE(ShowPrinterDialog(Index("Stopped")));
    EXPECT_EQ(p.Printers().at(p.PrinterIndex()), "Stopped");
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    // Index 99 is outside the list, so the dialog opens on the default printer; rejecting it
    // returns false and leaves Laser selected.
    EXPECT_FALSE(ShowPrinterDialog(99));
    EXPECT_EQ(p.Printers().at(p.PrinterIndex()), "Laser") << "outside the list: the default printer";
}

} // namespace

namespace {

TEST_F(CupsServerTest, TextFilePrintsOnTheQueue)
{
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index("Laser"));
    // Jobs returns every byte the queue has taken so far, so mid(before) looks at this job alone.
    const qsizetype before = server->Jobs("Laser").size();
    base::TTextFile f;
    // AssignPrn ties the text file to the selected printer; Rewrite starts the job and Close ends
    // and sends it.
    AssignPrn(f);
    f.Rewrite();
    f.WriteLn("Listing");
    f.Close();
    EXPECT_FALSE(p.Printing());
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_TRUE(server->Jobs("Laser").mid(before).startsWith("%PDF"));
}

TEST_F(CupsServerTest, TextFileOnARawQueueIsRefused)
{
    Printer().SetPrinterIndex(Index("raw"));
    base::TTextFile f;
    AssignPrn(f);
    // The refusal comes from Rewrite, so the file never opens and no job reaches the server.
    EXPECT_THROW(f.Rewrite(), EPrinter) << "a raw queue takes raw jobs only";
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(Printer().Printing());
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_TRUE(server->Jobs("raw").isEmpty());
}

} // namespace

namespace {

// A print server that refuses a drawn job answers only when the job ends:
// the end fails with the server's reason, and nothing is taken for printed.
class RefusingServerTest : public testing_support::TPrivateCupsSuite<RefusingServerTest>
{
public:
    // The refusing queues used below (Cizi, Kvota, BezFiltru) come from AddRefusingQueues;
    // Odebrana has a driver for a drawn job, and OdebranaPrima has none and takes a raw job.
    static bool AddQueues(testing_support::TPrivateCupsServer& s)
    {
        return s.AddQueue("Laser", "Test Laser") && s.AddRefusingQueues("Test Laser")
               && s.AddQueue("Odebrana", "Test Laser") && s.AddQueue("OdebranaPrima");
    }
};

// Draws a page on the queue and ends the job; the failure's message, empty
// when the job ended well.
QString PrintPage(const QString& queue)
{
    // Only EndDoc's EPrinter is caught; an exception from BeginDoc reaches the caller.
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index(queue));
    p.Title = "Oznámení";
    p.BeginDoc();
    p.Canvas()->drawText(100, 100, "Strana");
    try {
        p.EndDoc();
    } catch (const EPrinter& e) {
        return e.Message;
    }
    return QString();
}

TEST_F(RefusingServerTest, TheEndOfARefusedJobFailsWithTheServersReason)
{
    // Each row is a queue with the reason and IPP status the message should carry; an empty reason
    // marks the queue expected to print.
    const struct {
        const char* queue;
        const char* reason; // empty: printed
        const char* status;
    } rows[] = {
        {"Cizi", "tiskárna tomuto uživateli nedovoluje tisknout", "client-error-not-authorized"},
        {"Kvota", "úlohu nyní nelze přijmout (například je vyčerpána kvóta uživatele)", "client-error-not-possible"},
        {"BezFiltru", "dokument nelze převést pro tiskárnu (chybí program pro převod)",
         "client-error-document-format-not-supported"},
        // an earlier refusal is never taken for a later job's
        {"Laser", "", ""},
    };
    const QString log = QStringLiteral("Raexitw.err");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.queue);
        const QString queue = QString::fromUtf8(row.queue);
        const QByteArray before = server->Jobs(queue);
        const QString failure = PrintPage(queue);
        EXPECT_FALSE(Printer().Printing());
        ASSERT_TRUE(server->WaitForJobs());
        // The success row must return no message and add a job that starts with %PDF after the
        // bytes taken before.
        if (*row.reason == 0) {
            EXPECT_EQ(failure, QString());
            EXPECT_TRUE(server->Jobs(queue).mid(before.size()).startsWith("%PDF"));
            continue;
        }
        // Only the opening is fixed up to the status and its parenthesis, and the closing sentence
        // is checked separately, so text in between is allowed.
        const QString start = QStringLiteral("Tiskový server odmítl úlohu pro tiskárnu \"%1\": %2 (%3")
                                  .arg(queue, QString::fromUtf8(row.reason), QString::fromUtf8(row.status));
        EXPECT_TRUE(failure.startsWith(start)) << failure;
        EXPECT_TRUE(failure.endsWith(QStringLiteral("). Úloha nebyla vytištěna."))) << failure;
        // A refused job adds no bytes to its queue.
        EXPECT_EQ(server->Jobs(queue), before) << "nothing reached the printer";
        EXPECT_TRUE(testing_support::LogLines(log).contains(QStringLiteral("  ") + failure))
            << "the error log names the refusal";
    }
}

// A queue removed while a job is made for it (a drawn job, a raw one) is
// told as gone, in the box's text and the error log, never as an error of
// the server.
TEST_F(RefusingServerTest, AQueueRemovedDuringAJobIsToldAsGone)
{
    const QString gone = QStringLiteral("Tiskárna \"%1\" na tiskovém serveru už není. Úloha nebyla vytištěna.");
    const QString log = QStringLiteral("Raexitw.err");
    TPrinter& p = Printer();
    p.SetPrinterIndex(Index("Odebrana"));
    p.BeginDoc();
    p.Canvas()->drawText(100, 100, "Strana");
    // The queue disappears between the drawing and EndDoc, so the job fails only when it ends.
    ASSERT_TRUE(server->RemoveQueue("Odebrana"));
    QString failure;
    try {
        p.EndDoc();
    } catch (const EPrinter& e) {
        failure = e.Message;
    }
    EXPECT_EQ(failure, gone.arg("Odebrana"));
    EXPECT_FALSE(p.Printing());

    base::TTextFile f;
    AssignRawPrinter(f, QStringLiteral("OdebranaPrima"));
    f.Rewrite();
    f.WriteLn("Listing");
    ASSERT_TRUE(server->RemoveQueue("OdebranaPrima"));
    failure.clear();
    // A raw job reports the removal as EDPrinterError from Close, not as EPrinter.
    try {
        f.Close();
    } catch (const EDPrinterError& e) {
        failure = e.Message;
    }
    EXPECT_EQ(failure, gone.arg("OdebranaPrima"));
    const QStringList lines = testing_support::LogLines(log);
    for (const char* queue : {"Odebrana", "OdebranaPrima"})
        EXPECT_TRUE(lines.contains(QStringLiteral("  ") + gone.arg(queue))) << queue;
}

// A listing printed on the printer's page ends with its file: the refusal
// comes out of the file's close.
TEST_F(RefusingServerTest, ATextFileOnARefusingQueueFailsAtItsClose)
{
    Printer().SetPrinterIndex(Index("Cizi"));
    base::TTextFile f;
    AssignPrn(f);
    f.Rewrite();
    f.WriteLn("Listing");
    try {
        f.Close();
        ADD_FAILURE() << "the close said nothing";
    } catch (const EPrinter& e) {
        // The file's close carries the server's status, here the not-authorized one.
        EXPECT_TRUE(e.Message.contains("client-error-not-authorized")) << e.Message;
    }
    EXPECT_FALSE(Printer().Printing());
    // After the failure the printer is neither printing nor left printing to a file.
    EXPECT_FALSE(Printer().PrintToFileActive);
}

} // namespace

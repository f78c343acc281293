/*
 * Tests the raw-printing side of the report printer layer in three groups. Status texts,
 * printer-key encoding and logo-line parsing run as pure functions with no server. The
 * direct-print list and printer info run against a fake CUPS service that each test installs. Raw
 * jobs, port mapping, refusals and the print-mode runner run against a private CUPS server whose
 * queues AddQueues creates. Fixtures swap global settings such as PrinterConfigDir and put them
 * back through TRestore members. Each server test takes a snapshot of a queue's bytes first and
 * compares only what arrived after it, so jobs from earlier tests on the same queue don't matter.
 */
#include "PrintFixture.h"

#include "base/RaIniFile.h"
#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "report/print/RaPorts.h"
#include "report/print/RaPrnMode.h"
#include "report/print/RaRawPrn.h"

#include "platform/RPortMap.h"

#include "support/LogLines.h"
#include "support/PrivateCups.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

using namespace report;
using testing_support::TRestore;

namespace {

// ---- without a server --------------------------------------------------------------

TEST(PrinterInfoTest, StatusTexts)
{
    // Each row pairs a status value with its expected text. The values 3 and 8388608 expect an
    // empty text: 3 is the values 1 and 2 combined, so a combined or unlisted value gives no text
    // rather than the text of one of its parts.
    const struct {
        quint32 status;
        const char* text;
    } rows[] = {
        {0, "Připravena"},       {1, "Pozastavena"},     {2, "Chyba"},           {16, "Došel papír"},
        {1024, "Probíhá tisk"},  {4194304, "Otevřené dveře"}, {3, ""}, {8388608, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PrinterStatusText(row.status), QString::fromUtf8(row.text)) << row.status;
    // StatusFromQueue turns a queue state plus its reason keywords into status bits. In the
    // state-4 row, the state adds PsPrinting and each recognised reason adds its own bit, so the
    // result is the OR of all three.
    EXPECT_EQ(StatusFromQueue(5, {"paused"}), quint32(PsPaused));
    EXPECT_EQ(StatusFromQueue(3, {"media-empty-error"}), quint32(PsPaperOut));
    EXPECT_EQ(StatusFromQueue(4, {"toner-low-warning", "door-open-report"}),
              quint32(PsPrinting | PsTonerLow | PsDoorOpen));
    EXPECT_EQ(StatusFromQueue(3, {"offline-report"}), quint32(PsOffline));
}

// The rows show the encoding. Spaces become '+'. The characters !$'()*-.@_ and letters pass
// through unchanged. Every other character becomes '%' and two lowercase hex digits, so "/" gives
// "%2f", "=" gives "%3d", "&" gives "%26" and "%" gives "%25".
TEST(PrinterInfoTest, KeysAreFormUrlEncoded)
{
    EXPECT_EQ(EncodePrinterKey(QStringLiteral("HP Laser 1/2")), QStringLiteral("HP+Laser+1%2f2"));
    EXPECT_EQ(EncodePrinterKey(QStringLiteral("a!$'()*-.@_z")), QStringLiteral("a!$'()*-.@_z"));
    EXPECT_EQ(EncodePrinterKey(QStringLiteral("x=y&%")), QStringLiteral("x%3dy%26%25"));
}

TEST(PrinterInfoTest, LogoLines)
{
    // The rows show what is accepted. The key is matched without regard to case and with spaces
    // around it. ';' works as a separator like ','. Exactly three integer fields are needed. A
    // negative delay, a non-number, a delay of 600000 or a count of 100000 lines makes the line
    // fail.
    const struct {
        const char* line;
        bool ok;
        int page, delay, lines;
    } rows[] = {
        {"Logo=0,500,3", true, 0, 500, 3},   {"logo = 2 ; 0 , 10", true, 2, 0, 10},
        {"Logo=0,-5,3", false, 0, 0, 0},     {"Logo=0,5", false, 0, 0, 0},
        {"Logo=0,5,3,4", false, 0, 0, 0},    {"Logo=0,x,3", false, 0, 0, 0},
        {"Logo=0,600000,3", false, 0, 0, 0}, // a pause of ten minutes is no logo
        {"Logo=0,10,100000", false, 0, 0, 0},
    };
    for (const auto& row : rows) {
        // The outputs start at -1, so a parse that reports success without setting them would show
        // up. They are checked only for accepted rows, because the test makes no claim about them
        // after a failure.
        int p = -1, d = -1, n = -1;
        EXPECT_EQ(ParseLogoLine(QString::fromLatin1(row.line), p, d, n), row.ok) << row.line;
        if (row.ok) {
            EXPECT_EQ(p, row.page);
            EXPECT_EQ(d, row.delay);
            EXPECT_EQ(n, row.lines);
        }
    }
}

// Extends the fake service with attribute records per queue. A queue missing from the map answers
// false, so ReadPrinterInfo and WriteDirectPrintList can meet a queue that has no attributes.
class FakeInfoCups : public testing_support::TFakeCups
{
public:
    using TFakeCups::TFakeCups;
    std::map<QString, TCupsAttributes> attributes;
    bool Attributes(const QString& queue, TCupsAttributes& a) override
    {
        auto it = attributes.find(queue);
        if (it == attributes.end())
            return false;
        a = it->second;
        return true;
    }
};

class DirectListTest : public ::testing::Test
{
protected:
    // The steps run in this order: install the fake, point the config directory at the temporary
    // folder, fill the shared state, and only then reset the printer object. The reset makes it
    // rebuild its list from the fake, with "Beta Laser" as the default. A raw pointer to the fake
    // is kept because ownership moves into SetCupsService.
    void SetUp() override
    {
        auto cups = std::make_unique<FakeInfoCups>(state);
        fake = cups.get();
        report::SetCupsService(std::move(cups));
        base::PrinterConfigDir = dir.Path();
        state->destinations = {testing_support::Queue("Alpha"), testing_support::Queue("Beta Laser")};
        state->serverDefault = "Beta Laser";
        testing_support::ResetPrinterObject();
    }
    void TearDown() override
    {
        // Removing the service and resetting the printer object again keeps later tests from
        // seeing this fake's queues.
        report::SetCupsService(nullptr);
        testing_support::ResetPrinterObject();
    }
    // The state is shared with the fake. Changes made after SetUp, as in
    // NoPrinterGivesAnEmptyRecord, therefore reach the fake without reinstalling it.
    std::shared_ptr<testing_support::TFakeCups::TState> state = std::make_shared<testing_support::TFakeCups::TState>();
    FakeInfoCups* fake = nullptr;
    testing_support::TTempDir dir{false};
    TRestore<QString> configDir{base::PrinterConfigDir};
};

TEST_F(DirectListTest, TheListIsWrittenByNameAndTheSelectionStays)
{
    TCupsAttributes alpha;
    // The comment holds an LF, a CRLF, a Cyrillic letter and a '|'. The list entry expects each
    // line break turned into '|' and the letter the file can't hold turned into '?'.
    alpha.Info = QStringLiteral("Kancelář\nLogo=0,0,2\r\nЖ|x");
    fake->attributes["Alpha"] = alpha;
    TCupsAttributes beta;
    beta.Info = QStringLiteral("Dole");
    beta.State = 5;
    beta.Reasons = {QStringLiteral("paused")};
    fake->attributes["Beta Laser"] = beta;
    TPrinter& p = Printer();
    const int selected = p.PrinterIndex();
    ASSERT_EQ(p.Printers().at(selected), QStringLiteral("Beta Laser"));

    // Writing the list walks the printers, and the selection must not move. That is why
    // PrinterIndex is compared before and after.
    WriteDirectPrintList(false);
    EXPECT_EQ(p.PrinterIndex(), selected);
    base::TRIniFile ini(DirectPrintIniFile());
    EXPECT_EQ(ini.ReadString(DirectPrintSection, QStringLiteral("Alpha"), QString()),
              QStringLiteral("Kancelář|Logo=0,0,2|?|x")) << "line breaks and foreign letters never break the file";
    // The list is keyed by the encoded name, so "Beta Laser" is stored under "Beta+Laser", as
    // EncodePrinterKey produces it.
    EXPECT_EQ(ini.ReadString(DirectPrintSection, QStringLiteral("Beta+Laser"), QString()), QStringLiteral("Dole"));

    TPrinterInfoRec info;
    ReadPrinterInfo(true, info);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.PrinterName, QStringLiteral("Beta Laser"));
    // State 5 with the reason "paused" gives the same text as PsPaused does in StatusTexts.
    EXPECT_EQ(info.StatusText, QStringLiteral("Pozastavena"));
    EXPECT_EQ(info.Comment, QStringLiteral("Dole\r\nDole"));
}

TEST_F(DirectListTest, NoPrinterGivesAnEmptyRecord)
{
    state->destinations.clear();
    state->serverDefault.clear();
    testing_support::ResetPrinterObject();
    // With only a library path that doesn't exist, the reset printer object has no printers. The
    // candidates are cleared at the end so later tests use the default list.
    report::SetGhostscriptLibraryCandidates({QStringLiteral("/nonexistent/libgs.so")});
    testing_support::ResetPrinterObject();
    TPrinterInfoRec info;
    // The old Valid flag and Comment are filled in first, to show that ReadPrinterInfo clears the
    // record rather than leaving stale values when there is no printer.
    info.Valid = true;
    info.Comment = QStringLiteral("old");
    ReadPrinterInfo(true, info);
    EXPECT_FALSE(info.Valid);
    EXPECT_TRUE(info.Comment.isEmpty());
    report::SetGhostscriptLibraryCandidates({});
}

// ---- through the private CUPS server ---------------------------------------------

class RawJobTest : public testing_support::TPrivateCupsSuite<RawJobTest>
{
public:
    static bool AddQueues(testing_support::TPrivateCupsServer& s)
    {
        // The && chain stops at the first step that fails and reports false. "closed" rejects
        // jobs, "halted" is paused, "direct" and "logo" carry DirectPrintTag in their description,
        // and "Laser" and "logo" are created with "Test Laser" as their second argument. "raw"
        // ends up as the server default.
        return s.AddQueue("raw") && s.AddQueue("closed") && s.Run("cupsreject", {"closed"}) && s.AddQueue("halted")
               && s.Pause("halted") && s.AddQueue("direct")
               && s.Run("lpadmin", {"-p", "direct", "-D", "Pokladna " + DirectPrintTag}) && s.AddQueue("Laser", "Test Laser")
               && s.AddQueue("logo", "Test Laser") && s.Run("lpadmin", {"-p", "logo", "-D", "Logo " + DirectPrintTag})
               && s.SetDefault("raw");
    }

protected:
    void SetUp() override
    {
        TPrivateCupsSuite::SetUp();
        // The print-mode settings are reset before and after each test, and the page lines and
        // code page are zeroed. This keeps one test's runner results from changing the next.
        PrintModeSettings() = TPrintModeSettings();
        base::PrinterConfigDir = config.Path();
        base::PrinterPageLines = 0;
        base::PrinterCodePage = 0;
    }
    void TearDown() override { PrintModeSettings() = TPrintModeSettings(); }
    // Opens the output of a job on the queue without the dialog.
    int RunWithoutDialog(base::TTextFile& file, const QString& queue, int& lines)
    {
        TPrintModeRequest request;
        request.showDialog = false;
        request.graphicProposal = true;
        request.printerName = queue;
        // The kind, the pitch and 60 lines are the starting values handed to the runner. lines is
        // passed by reference, so the caller sees the count the runner settles on. Every caller
        // expects a return of 1.
        QChar kind = QLatin1Char('A');
        int pitch = Pitch10;
        lines = 60;
        return RunPrintModeDialog(file, request, kind, lines, pitch);
    }

    testing_support::TTempDir config{false};
    TRestore<QString> configDir{base::PrinterConfigDir};
    // These are the globals the runner and the tests change. Each TRestore puts its value back
    // when the fixture is destroyed.
    TRestore<bool> graphic{base::CfgGraphicPrinting};
    TRestore<qint16> pageLines{base::PrinterPageLines};
    TRestore<quint8> codePage{base::PrinterCodePage};
    TRestore<QByteArray> init{base::PrinterSequence[0]};
};

// Returns 768 bytes: every value from 0 to 255, three times over. NUL, CR, LF, form feed and high
// bytes must therefore all pass the raw path unchanged.
QByteArray AllBytes()
{
    QByteArray all;
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 256; ++c)
            all.append(char(c));
    return all;
}

TEST_F(RawJobTest, EveryByteArrivesAsWritten)
{
    const QByteArray before = server->Jobs("raw");
    base::TTextFile file;
    AssignRawPrinter(file, QStringLiteral("raw"));
    file.Rewrite();
    file.Write(AllBytes());
    file.Close();
    // The test waits for the server to finish its jobs before reading the queue's bytes, so it
    // never compares a partial result.
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_EQ(server->Jobs("raw").mid(before.size()), AllBytes());
}

TEST_F(RawJobTest, APortMappedToAQueuePrintsThere)
{
    // The map file path is set before the file is written and before InstallPortDriver, so the
    // driver finds LPT2 mapped to the queue "raw".
    platform::SetPortMapFile(config.File("ports.ini"));
    config.Write("ports.ini", "LPT2=cups:raw\n");
    InstallPortDriver();
    const QByteArray before = server->Jobs("raw");
    {
        base::TTextFile file(QStringLiteral("LPT2"));
        file.Rewrite();
        base::AssignPrinterDevice(file);
        file.Write("port\r\n\x0c");
        file.Close();
    }
    // The hooks and the port map are cleared only after the file is closed. Later tests then write
    // without going through the port driver.
    base::SetOpenPrinterPortHook({});
    base::SetPortDevicePathHook({});
    base::SetPortQueueOpenHook({});
    base::SetLptServices({});
    platform::SetPortMapFile(QString());
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_EQ(server->Jobs("raw").mid(before.size()), QByteArray("port\r\n\x0c"));
}

TEST_F(RawJobTest, RefusedJobsRaiseTheirMessages)
{
    const struct {
        const char* queue;
        const char* message;
    } rows[] = {
        {"closed", "Tiskárna \"closed\" nepřijímá tiskové úlohy."},
        {"missing", "Tiskárna \"missing\" na tiskovém serveru už není. Úloha nebyla vytištěna."},
        {"", "Tiskárna pro přímý tisk není zadána."},
    };
    for (const auto& row : rows) {
        base::TTextFile file;
        AssignRawPrinter(file, QString::fromLatin1(row.queue));
        try {
            // Rewrite is where a refused queue raises EDPrinterError. Reaching the next line means
            // the queue took the job.
            file.Rewrite();
            ADD_FAILURE() << row.queue << " took a job";
        } catch (const EDPrinterError& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(row.message)) << row.queue;
        }
        // After a refusal the file must not be left open, and Raexitw.err must carry the message
        // indented by two spaces.
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(testing_support::LogLines(QStringLiteral("Raexitw.err"))
                        .contains(QStringLiteral("  ") + QString::fromUtf8(row.message)))
            << row.queue << ": the error log names the refusal";
    }
}

// Graphic output to a printer of the direct-printing driver goes out as a
// raw job, started with the start sequence.
TEST_F(RawJobTest, TheRunnerSendsATaggedQueueARawJob)
{
    // The start sequence is set so the expected job can be written out in full: the sequence, then
    // the text line ending in CRLF.
    base::PrinterSequence[0] = "<init>";
    const QByteArray before = server->Jobs("direct");
    testing_support::TScriptedUi ui;
    base::TTextFile file;
    int lines = 0;
    // On failure the message shows the caption and text of the first message box, if there was
    // one.
    ASSERT_EQ(RunWithoutDialog(file, QStringLiteral("direct"), lines), 1)
        << (ui.boxes.empty() ? QString() : (ui.boxes[0].caption + "|" + ui.boxes[0].text));
    EXPECT_TRUE(PrintModeSettings().DirectPrintMode);
    file.WriteLn("raw text");
    file.Close();
    RestorePrintMode();
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_EQ(server->Jobs("direct").mid(before.size()), QByteArray("<init>raw text\r\n"));
}

// A "Logo=" line of the comment of a driver's printer that prints directly:
// on its page an empty document first, the pause, then the blank lines ahead
// of the text.
TEST_F(RawJobTest, TheLogoLineStartsTheJobOnItsPage)
{
    base::PrinterSequence[0] = "<init>";
    // Traced rows: "Logo=0,40,2" on page 0 gives two CRLFs before the start sequence and a 40 ms
    // pause. Page 1 gives neither. A malformed part is ignored. With two Logo parts only the first
    // counts, so there is one CRLF. sleptMs is read from the scripted UI rather than from real
    // time.
    const struct {
        const char* entry;
        QByteArray job;
        qint64 sleptMs;
    } rows[] = {
        {"Logo=0,40,2", "\r\n\r\n<init>logo\r\n", 40},
        {"Logo=1,40,2", "<init>logo\r\n", 0},          // another page
        {"Pokladna|Logo=0,-1,2", "<init>logo\r\n", 0}, // a malformed line
        {"Logo=0,0,1|Logo=0,0,3", "\r\n<init>logo\r\n", 0}, // the first line counts
    };
    for (const auto& row : rows) {
        // Each row rewrites RZorvu.ini, putting the entry under the "logo" key of
        // DirectPrintSection, in the same '|'-joined form the list writer uses.
        config.Write("RZorvu.ini", "[" + DirectPrintSection.toLatin1() + "]\r\nlogo=" + row.entry + "\r\n");
        testing_support::TScriptedUi ui;
        // Waiting before the snapshot makes sure the previous row's job has arrived, so it isn't
        // counted in this row's bytes.
        ASSERT_TRUE(server->WaitForJobs());
        const QByteArray before = server->Jobs("logo");
        base::TTextFile file;
        int lines = 0;
        ASSERT_EQ(RunWithoutDialog(file, QStringLiteral("logo"), lines), 1) << row.entry;
        ASSERT_TRUE(PrintModeSettings().DirectPrintMode);
        file.WriteLn("logo");
        file.Close();
        RestorePrintMode();
        ASSERT_TRUE(server->WaitForJobs());
        // Only the tail is compared, because the empty document sent first for the logo page comes
        // before it.
        EXPECT_TRUE(server->Jobs("logo").mid(before.size()).endsWith(row.job)) << row.entry;
        EXPECT_EQ(ui.sleptMs, row.sleptMs) << row.entry;
    }
}

// On a queue of a driver, graphic mode prints through the printer canvas.
TEST_F(RawJobTest, TheRunnerPrintsGraphicallyOnADriversQueue)
{
    // Only the byte count is compared, since graphic output through the canvas has no fixed byte
    // form in this test.
    const qsizetype before = server->Jobs("Laser").size();
    base::TTextFile file;
    int lines = 0;
    ASSERT_EQ(RunWithoutDialog(file, QStringLiteral("Laser"), lines), 1);
    EXPECT_TRUE(PrintModeSettings().GraphicMode);
    EXPECT_FALSE(PrintModeSettings().DirectPrintMode);
    EXPECT_TRUE(base::CfgGraphicPrinting) << "the choice is kept for the next job";
    EXPECT_GT(lines, 20) << "the lines of an A4 page at 10 cpi, less the reserve";
    file.WriteLn("graficky");
    file.Close();
    RestorePrintMode();
    ASSERT_TRUE(server->WaitForJobs());
    EXPECT_GT(server->Jobs("Laser").size(), before);
    base::TRIniFile ini(DirectPrintIniFile());
    EXPECT_TRUE(ini.ValueExists(DirectPrintSection, QStringLiteral("Laser"))) << "the printer joined the list";
}

TEST_F(RawJobTest, APausedQueueReadsPaused)
{
    TPrinter& p = Printer();
    // The paused queue is selected through the printer object. ReadPrinterInfo(false, ...) is then
    // expected to report that selection.
    p.SetPrinterIndex(int(p.Printers().indexOf("halted")));
    TPrinterInfoRec info;
    ReadPrinterInfo(false, info);
    ASSERT_TRUE(info.Valid);
    EXPECT_EQ(info.PrinterName, QStringLiteral("halted"));
    EXPECT_EQ(info.Status, quint32(PsPaused));
    EXPECT_EQ(info.StatusText, QStringLiteral("Pozastavena"));
    EXPECT_TRUE(info.PortName.startsWith(QStringLiteral("tofile:"))) << info.PortName;
}

} // namespace

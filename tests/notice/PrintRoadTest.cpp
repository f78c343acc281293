// The notice editor's printing road with recording report services: the
// print dialog's loop, the report set-up, the data file and the messages.
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "notice/QlTemplate.h"
#include "report/expr/ZoomSteps.h"
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "report/view/SestDlg.h"

#include "base/RaSettings.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaMemo.h"
#include "ui/RaPrompt.h"
#include "notice/QlActionPanel.h"
#include "platform/RFile.h"

#include "support/FolderEntries.h"
#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"
#include "ui/ModalHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>

using namespace notice;
using testing_support::TLeaseHolder;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

const QString Printed = QStringLiteral("Úmrtní oznámení bylo vytištěno na tiskárnu");
const QString Failed = QStringLiteral("Tisk úmrtního oznámení se nezdařil");

const report::TPredloha FileTemplate = {
    QStringLiteral("I,0,\"Ze souboru\""),
    QStringLiteral("I,2,0,826,1169,23,23,23,23,1,0"),
    QStringLiteral("I,3,2,1,1100,0"),
    QStringLiteral("T,1,0,48,480,684,52,Arial,10,0,0,2,0,238,\"Soubor\",0,0,0,\"\",0,\"\""),
    QStringLiteral("T,1,0,48,540,684,52,Arial,10,0,0,2,0,238,\" \",0,0,0,\"\",1,\"mvqJmeno\""),
};

// What one output operation saw of the report.
struct TSeen {
    QString what; // "preview", "print", "pdf"
    int startPage = 0, endPage = 0, copies = 0, printerIndex = -2;
    int position = 0, windowState = 0, zoom = 0, fitMode = 0;
    QString title, fileName, description;
    int pages = 0;
    QString dump;
    bool oneRecord = false;
    QStringList workEntries; // WorkEntries while the report ran
};

// The work folder's entries (EntriesOf), each folder of this user's
// followed by what it holds, indented.
QStringList WorkEntries(const QString& work)
{
    QStringList entries;
    for (const QString& entry : testing_support::EntriesOf(work)) {
        entries << entry;
        if (entry.startsWith(QLatin1Char('d')) && !entry.contains(QStringLiteral("(cizí)")))
            for (const QString& inside : testing_support::EntriesOf(work + entry.mid(5) + QLatin1Char('/')))
                entries << QStringLiteral("  ") + inside;
    }
    return entries;
}

// Only the print's own folder (0700, named as the temporaries) with the
// data file in it: nothing of the print stands loose in the work folder.
void ExpectOnlyThePrintsFolder(const QStringList& entries)
{
    static const QRegularExpression folder(QStringLiteral(R"(^d700 [A-Za-z0-9]{8}~\d+@[0-9a-f]{6}\.job\.\$\$\$$)"));
    ASSERT_EQ(entries.size(), 2) << entries.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(folder.match(entries.at(0)).hasMatch()) << entries.at(0).toStdString();
    EXPECT_EQ(entries.at(1), QStringLiteral("  -600 data.$$$"));
}

struct TRecordingServices : report::TReportServices {
    TRecordingServices() { report::RegisterReportServices(this); }
    ~TRecordingServices() override { report::RegisterReportServices(nullptr); }
    int ProgressStart(const QString&) override { return 1; }
    void ProgressRecord(int, int) override {}
    bool ProgressCancelled(int) override { return false; }
    void ProgressEnd(int) override {}
    void ProcessMessages() override {}
    TSeen Seen(const QString& what, report::TSestavaTyp& report)
    {
        TSeen s;
        s.what = what;
        s.startPage = report.StartPage;
        s.endPage = report.EndPage;
        s.copies = report.PrintCopies;
        s.title = report.OutputTitle;
        s.description = report.Popis;
        s.pages = report.Vystup().PageCount();
        s.oneRecord = report.TiskJedenZaznam;
        s.dump = report::DumpOutput(report.Vystup());
        if (!workFolder.isEmpty())
            s.workEntries = WorkEntries(workFolder);
        return s;
    }
    int Preview(report::TSestavaTyp& report, const QRect&, int position, int windowState, int zoom, int fitMode,
                bool) override
    {
        TSeen s = Seen(QStringLiteral("preview"), report);
        s.position = position;
        s.windowState = windowState;
        s.zoom = zoom;
        s.fitMode = fitMode;
        seen.push_back(s);
        return 1;
    }
    int Print(report::TSestavaTyp& report, int printerIndex, const QString&) override
    {
        TSeen s = Seen(QStringLiteral("print"), report);
        s.printerIndex = printerIndex;
        seen.push_back(s);
        if (onPrint)
            onPrint(report);
        return printResult;
    }
    int PrintPdf(report::TSestavaTyp& report, const QString& fileName, bool) override
    {
        TSeen s = Seen(QStringLiteral("pdf"), report);
        s.fileName = fileName;
        seen.push_back(s);
        return pdfResult;
    }
    int WriteFile(report::TSestavaTyp&, report::TPageFileFormat, const QString&, int, bool, bool, QString*) override
    {
        return 0;
    }
    bool AskTemplateFileName(QString&) override { return false; }
    bool AskExportFileName(QString& name, const QString&, const QString& tag) override
    {
        proposed.push_back(name);
        if (pdfName.isEmpty())
            return false;
        name = pdfName;
        return true;
    }
    void OfferExportedFile(const QString& name, const QString&, const QString&) override { offered.push_back(name); }

    std::vector<TSeen> seen;
    QStringList proposed;
    QStringList offered;
    QString pdfName;
    QString workFolder;
    int printResult = 0;
    int pdfResult = 0;
    std::function<void(report::TSestavaTyp&)> onPrint;
};

class PrintRoadTest : public ::testing::Test
{
protected:
    PrintRoadTest()
    {
        base::CfgProgramDir = program.Path();
        base::CfgDataDir = program.Path();
        base::CfgWorkDir = work.Path();
        QDir().mkpath(program.Path() + QStringLiteral("/FORMULAR"));
        report::ResetPageSettings();
    }
    ~PrintRoadTest() override
    {
        delete form;
        frmQlInfo = nullptr;
        report::ResetPageSettings();
    }

    TfrmQlInfo& Editor(const std::deque<int>& answers)
    {
        form = new TfrmQlInfo;
        form->SetUpForKind(true);
        form->ClearNotice();
        dialogAnswers = answers;
        form->ExecutePrintDialog = [this] {
            ++dialogRuns;
            if (dialogAnswers.empty())
                return 0;
            const int answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            return answer;
        };
        services.workFolder = work.Path();
        return *form;
    }
    void WriteTemplateFile()
    {
        ASSERT_TRUE(report::SaveTemplateFile(program.Path() + QStringLiteral("/FORMULAR/MVQuelo.pts"), FileTemplate));
    }
    // "N" and "T" on a notice whose template is refused: one box each,
    // holding every text of told, before the print dialog or any output;
    // what was typed stays.
    void ExpectRefusedBeforeAnyOutput(const QStringList& told, const QStringList& notTold = {})
    {
        TfrmQlInfo& f = Editor({1, 4, 2});
        f.reJmeno->SetText(QStringLiteral("Jan Novák"));
        services.pdfName = work.Path() + QStringLiteral("/out.pdf");
        for (const QChar command : {QLatin1Char('N'), QLatin1Char('T')}) {
            ui.boxes.clear();
            f.RunCommand(command);
            ASSERT_EQ(ui.boxes.size(), 1u) << BoxTexts().join(QLatin1Char('|'));
            const QString text = ui.boxes[0].text;
            for (const QString& part : told + QStringList{Failed, QStringLiteral("Oznámení nebylo zobrazeno ani vytištěno.")})
                EXPECT_TRUE(text.contains(part)) << text;
            for (const QString& part : notTold)
                EXPECT_FALSE(text.contains(part)) << text;
        }
        EXPECT_EQ(dialogRuns, 0);
        EXPECT_TRUE(services.seen.empty());
        EXPECT_FALSE(QFile::exists(f.DataFileName));
        EXPECT_EQ(f.reJmeno->Text(), QStringLiteral("Jan Novák")) << "what was typed stays";
        delete form;
        form = nullptr;
        dialogRuns = 0;
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& box : ui.boxes)
            texts << box.text;
        return texts;
    }

    TTempDir program;
    TTempDir work;
    TScriptedUi ui;
    TRecordingServices services;
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> workDir{base::CfgWorkDir};
    TRestore<std::array<float, report::kZoomStepCount>> zoom{report::ZoomSteps()};
    std::deque<int> dialogAnswers;
    int dialogRuns = 0;
    TfrmQlInfo* form = nullptr;
};

// The dialog's answers, the outputs they lead to and how often the dialog
// comes back: a preview returns to the dialog, anything else ends the command.
TEST_F(PrintRoadTest, TheDialogLoop)
{
    WriteTemplateFile();
    struct TRow {
        const char* why;
        std::deque<int> answers;
        bool direct;
        QStringList outputs;
        int dialogRuns;
    };
    const TRow rows[] = {
        {"cancel ends at once", {0}, false, {}, 1},
        {"edit is no output and ends", {3}, false, {}, 1},
        {"print once", {2}, false, {"print"}, 1},
        {"PDF once", {4}, false, {"pdf"}, 1},
        {"previews come back to the dialog", {1, 1, 0}, false, {"preview", "preview"}, 3},
        {"a preview, then printing ends", {1, 2}, false, {"preview", "print"}, 2},
        {"direct preview: no dialog, one preview", {}, true, {"preview"}, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.why);
        TfrmQlInfo& f = Editor(row.answers);
        services.pdfName = work.Path() + QStringLiteral("/out.pdf");
        services.seen.clear();
        dialogRuns = 0;
        f.PrintNotice(row.direct);
        QStringList outputs;
        for (const TSeen& s : services.seen)
            outputs << s.what;
        EXPECT_EQ(outputs, row.outputs);
        EXPECT_EQ(dialogRuns, row.dialogRuns);
        delete form;
        form = nullptr;
    }
}

// The dialog's pages and copies go to printing only; preview and PDF take
// page 1 once, and the report has its own values again afterwards.
TEST_F(PrintRoadTest, PagesAndCopiesApplyToPrintingOnly)
{
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({1, 4, 2});
    f.pdQuelo->StartPage = 2;
    f.pdQuelo->EndPage = 5;
    f.pdQuelo->PrintCopies = 3;
    f.pdQuelo->PrinterIndex = 1;
    services.pdfName = work.Path() + QStringLiteral("/out.pdf");
    f.PrintNotice(false); // preview, then PDF ends
    f.PrintNotice(false); // print
    ASSERT_EQ(services.seen.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(services.seen[i].startPage, 1);
        EXPECT_EQ(services.seen[i].endPage, 1);
        EXPECT_EQ(services.seen[i].copies, 1);
        EXPECT_EQ(services.seen[i].pages, 1);
    }
    const TSeen& print = services.seen[2];
    EXPECT_EQ(print.startPage, 2);
    EXPECT_EQ(print.endPage, 5);
    EXPECT_EQ(print.copies, 3);
    EXPECT_EQ(print.printerIndex, 1);
    // the report's own values are back after the preview and the PDF
    EXPECT_EQ(f.ptQuelo->StartPage, 2);
    EXPECT_EQ(f.ptQuelo->PrintCopies, 3);
}

// The preview opens maximised at the default position with the whole page,
// and the zoom step nearest to 64 % is 58 % from then on.
TEST_F(PrintRoadTest, PreviewWholePageAtStepThree)
{
    TfrmQlInfo& f = Editor({});
    EXPECT_EQ(report::NearestZoomStep(64), 3);
    EXPECT_FLOAT_EQ(report::ZoomSteps()[3], 0.58f);
    report::ZoomSteps()[3] = 0.64f;
    f.RunCommand(QLatin1Char('N'));
    ASSERT_EQ(services.seen.size(), 1u);
    const TSeen& s = services.seen[0];
    EXPECT_EQ(s.position, 1);
    EXPECT_EQ(s.windowState, 2);
    EXPECT_EQ(s.fitMode, 3);
    EXPECT_EQ(s.zoom, 64);
    EXPECT_FLOAT_EQ(report::ZoomSteps()[3], 0.58f);
}

// The output title is the notice file's name without folder, or
// "Úmrtní oznámení" for a notice not saved; it is proposed as the PDF's name,
// the PDF is offered, and the title is cleared afterwards.
TEST_F(PrintRoadTest, OutputTitleAndPdfHandOff)
{
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({4});
    services.pdfName = work.Path() + QStringLiteral("/oznámení.pdf");
    QFile(services.pdfName).open(QIODevice::WriteOnly);
    f.PrintNotice(false);
    ASSERT_EQ(services.seen.size(), 1u);
    EXPECT_EQ(services.seen[0].title, QStringLiteral("Úmrtní oznámení"));
    EXPECT_EQ(services.seen[0].fileName, services.pdfName);
    EXPECT_EQ(services.proposed, QStringList{QStringLiteral("Úmrtní oznámení")});
    EXPECT_EQ(services.offered, QStringList{services.pdfName});
    EXPECT_TRUE(f.ptQuelo->OutputTitle.isEmpty());

    f.FileName = program.Path() + QStringLiteral("/Jan Novák.qle");
    f.RunCommand(QLatin1Char('N'));
    ASSERT_EQ(services.seen.size(), 2u);
    EXPECT_EQ(services.seen[1].title, QStringLiteral("Jan Novák.qle"));
    EXPECT_TRUE(f.ptQuelo->OutputTitle.isEmpty());
    EXPECT_TRUE(ui.boxes.empty()) << BoxTexts().join(QLatin1Char('|'));
}

// The PDF file dialog cancelled: nothing written, no message.
TEST_F(PrintRoadTest, CancelledPdfNameIsQuiet)
{
    TfrmQlInfo& f = Editor({4});
    services.pdfName.clear();
    f.PrintNotice(false);
    EXPECT_TRUE(services.seen.empty());
    EXPECT_TRUE(ui.boxes.empty()) << BoxTexts().join(QLatin1Char('|'));
}

// Printing: the wait panel, and the success box only after a print that
// succeeded; a failure the engine did not show gets one error box with the
// reason; a failure it showed gets nothing more.
TEST_F(PrintRoadTest, PrintingMessages)
{
    WriteTemplateFile();
    {
        TfrmQlInfo& f = Editor({2});
        f.PrintNotice(false);
        EXPECT_EQ(BoxTexts(), QStringList{Printed});
        EXPECT_TRUE(ui.panelsShown.contains(QStringLiteral("Probíhá tisk úmrtního oznámení na tiskárnu|")));
        EXPECT_EQ(ui.openPanels, 0);
    }
    {
        ui.boxes.clear();
        services.printResult = report::seJina;
        TfrmQlInfo& f = Editor({2});
        f.PrintNotice(false);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes[0].text.contains(Failed));
        EXPECT_FALSE(ui.boxes[0].text.contains(Printed));
        EXPECT_EQ(ui.openPanels, 0);
    }
    {
        ui.boxes.clear();
        services.printResult = report::seJina;
        services.onPrint = [](report::TSestavaTyp&) {
            QVector<bool> none;
            platform::Ui().MessageBox(QStringLiteral("Chyba"), QStringLiteral("Tiskárna hlásí chybu."), 0, {}, none);
        };
        TfrmQlInfo& f = Editor({2});
        f.PrintNotice(false);
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Tiskárna hlásí chybu.")});
    }
    {
        // cancelled by the operator: nothing to report
        ui.boxes.clear();
        services.onPrint = nullptr;
        services.printResult = report::sePreruseno;
        TfrmQlInfo& f = Editor({2});
        f.PrintNotice(false);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// An exception inside a pass closes the wait panel, ends the loop and is
// shown once with its reason; the next print starts from the report as it
// was when the editor opened, and the data file is gone each time.
TEST_F(PrintRoadTest, AFailedPassEndsTheCommand)
{
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({2, 1});
    services.onPrint = [](report::TSestavaTyp& report) {
        report.TiskJedenZaznam = false;
        throw std::runtime_error("Tiskárna \"zavřená\" nepřijímá tiskové úlohy.");
    };
    f.PrintNotice(false);
    EXPECT_EQ(dialogRuns, 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(Failed));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("nepřijímá tiskové úlohy")));
    EXPECT_EQ(ui.openPanels, 0);
    EXPECT_FALSE(QFile::exists(f.DataFileName));

    services.onPrint = nullptr;
    dialogAnswers = {1, 0};
    f.PrintNotice(false);
    ASSERT_EQ(services.seen.size(), 2u);
    EXPECT_EQ(services.seen[1].what, QStringLiteral("preview"));
    EXPECT_TRUE(services.seen[1].oneRecord);
    EXPECT_FALSE(QFile::exists(f.DataFileName));
}

// The data file exists only while a print command runs, in a folder of
// this user's own (0700) in the work folder, where the group may rename:
// nothing of the print stands loose there while the print dialog is open
// nor while the report runs, and the folder goes with the command. A
// "Quelo.txt" in the current folder is never touched.
TEST_F(PrintRoadTest, TheDataFileStandsInAFolderOfItsOwnInTheWorkFolder)
{
    TTempDir current;
    current.Write(QStringLiteral("Quelo.txt"), "someone's data");
    TTempDir out(false);
    services.pdfName = out.File(QStringLiteral("out.pdf"));
    TfrmQlInfo& f = Editor({});
    EXPECT_TRUE(f.DataFileName.isEmpty()) << "nothing before the first print";
    std::vector<QStringList> inDialog;
    f.ExecutePrintDialog = [&] {
        inDialog.push_back(WorkEntries(work.Path()));
        return inDialog.size() == 1 ? 1 : 4; // a preview, then PDF
    };
    f.PrintNotice(false);
    f.PrintNotice(true);
    ASSERT_EQ(inDialog.size(), 2u);
    for (const QStringList& entries : inDialog)
        ExpectOnlyThePrintsFolder(entries);
    ASSERT_EQ(services.seen.size(), 3u);
    for (const TSeen& s : services.seen) {
        SCOPED_TRACE(s.what.toStdString());
        ExpectOnlyThePrintsFolder(s.workEntries);
    }
    EXPECT_TRUE(f.DataFileName.startsWith(work.Path())) << f.DataFileName.toStdString();
    EXPECT_TRUE(f.DataFileName.endsWith(QStringLiteral(".job.$$$/data.$$$"))) << f.DataFileName.toStdString();
    EXPECT_EQ(testing_support::FilesIn(work.Path()), QStringList()) << "the folder goes with the command";
    EXPECT_EQ(current.Read(QStringLiteral("Quelo.txt")), QByteArray("someone's data"));
}

// The template file of the program folder's "FORMULAR/" when it is there,
// else the built-in copy; the notice parameters file is the report's
// settings file.
TEST_F(PrintRoadTest, TemplateFileOrBuiltInCopy)
{
    {
        TfrmQlInfo& f = Editor({});
        EXPECT_EQ(f.ptQuelo->GetTemplatePath(), program.Path() + QStringLiteral("FORMULAR/MVQuelo.pts"));
        EXPECT_EQ(f.ptQuelo->IniFileName, program.Path() + QStringLiteral("MVQuelo.ini"));
        EXPECT_TRUE(f.ptQuelo->IsStored);
        EXPECT_EQ(f.ptQuelo->Predloha(), f.rcbPredloha);
        f.PrintNotice(true);
        EXPECT_EQ(f.ptQuelo->Predloha(), f.rcbPredloha);
        delete form;
        form = nullptr;
    }
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({});
    f.PrintNotice(true);
    EXPECT_FALSE(f.ptQuelo->IsStored);
    EXPECT_EQ(f.ptQuelo->Predloha(), FileTemplate);
}

// A template file the notice cannot print from is named in the error box
// before the print dialog, the preview or any output, and nothing is said
// to have been printed: a file cut short (what is left reads, but has no
// name), a line that does not read, random bytes, a file that ends inside a
// line, an empty file.
TEST_F(PrintRoadTest, ADamagedTemplateFileIsRefusedBeforeAnyOutput)
{
    QByteArray whole;
    ASSERT_TRUE(report::TemplateToBytes(NoticeTemplateLines(), whole));
    // the kind of notice (line 26) in a font colour no template has
    QByteArray badLine = whole;
    badLine.replace(",Arial,10,0,0,18,0,1,\" \",0,0,0,\"\",1,\"mvqTypOznameni\"",
                    ",Arial,10,17,0,18,0,1,\" \",0,0,0,\"\",1,\"mvqTypOznameni\"");
    ASSERT_NE(badLine, whole);
    QFile randomFile(testing_support::SourceDir() + QStringLiteral("tests/notice/data/random-bytes.pts"));
    ASSERT_TRUE(randomFile.open(QIODevice::ReadOnly));
    // the installation's template cut inside the line after the name
    QFile cutFile(testing_support::SourceDir() + QStringLiteral("tests/notice/data/cut-in-a-line.pts"));
    ASSERT_TRUE(cutFile.open(QIODevice::ReadOnly));
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } rows[] = {
        {"cut short at a line end: it reads, but has no name", whole.left(whole.lastIndexOf("\r\n", 1164) + 2),
         "chybí v ní jméno zesnulého (prvek mvqJmeno)"},
        {"a line that does not read", badLine, "obsahuje řádky, které nelze přečíst (počet: 1; řádky 26)"},
        {"random bytes", randomFile.readAll(), "obsahuje řádky, které nelze přečíst (počet: "},
        {"cut in a line", cutFile.readAll(),
         "obsahuje řádky, které nelze přečíst (počet: 1; řádky 29; řádek 29 je useknutý, soubor končí uprostřed "
         "něj)"},
        {"empty", QByteArray(), "chybí v ní jméno zesnulého"},
    };
    const QString path = program.Path() + QStringLiteral("FORMULAR/MVQuelo.pts");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        file.close();
        ExpectRefusedBeforeAnyOutput({QStringLiteral("Předloha úmrtního oznámení \"") + path
                                          + QStringLiteral("\" je poškozená"),
                                      QString::fromUtf8(row.why)});
    }
    // the file mended, the same notice prints
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({4});
    ui.boxes.clear();
    f.RunCommand(QLatin1Char('T'));
    EXPECT_EQ(dialogRuns, 1);
    ASSERT_EQ(services.seen.size(), 1u);
    EXPECT_EQ(services.seen[0].what, QStringLiteral("pdf"));
    EXPECT_TRUE(ui.boxes.empty()) << BoxTexts().join(QLatin1Char('|'));
}

// A pipe at the template's name (FORMULAR is the group's to write in) or a
// member's link there to a template of another user is refused, named,
// before the print dialog or any output; the built-in copy stands in only
// where nothing stands at the name.
TEST_F(PrintRoadTest, APipeOrAMembersLinkAtTheTemplatesNameIsRefusedBeforeAnyOutput)
{
    const QString path = program.Path() + QStringLiteral("FORMULAR/MVQuelo.pts");
    TTempDir own(false);
    const QString secret = own.File(QStringLiteral("MVQuelo.pts"));
    ASSERT_TRUE(report::SaveTemplateFile(secret, FileTemplate));
    const struct {
        const char* name;
        bool link;
        const char* why;
    } rows[] = {
        {"a pipe", false, "Nejde o obyčejný soubor"},
        {"a member's link", true, "odkaz, který umístil jiný uživatel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path);
        if (row.link) {
            if (::geteuid() != 0)
                continue; // needs root to give the link another owner
            ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(path).constData()), 0);
            ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0660), 0);
        }
        ExpectRefusedBeforeAnyOutput({QStringLiteral("Předlohu úmrtního oznámení \"") + path
                                          + QStringLiteral("\" nelze přečíst"),
                                      QString::fromUtf8(row.why)});
    }
}

// A template that another process holds by a lease and does not give back
// (a member's program, a file server) is whole: the box tells it in use,
// never damaged, and does not send the operator to restore or remove it.
TEST_F(PrintRoadTest, ATemplateInUseIsToldAsInUseNotDamaged)
{
    WriteTemplateFile();
    const QString path = program.Path() + QStringLiteral("FORMULAR/MVQuelo.pts");
    TLeaseHolder holder(TLeaseHolder::Keeps, {path});
    ASSERT_TRUE(holder.Holds());
    ExpectRefusedBeforeAnyOutput({QStringLiteral("Předlohu úmrtního oznámení \"") + path
                                      + QStringLiteral("\" nelze přečíst"),
                                  platform::SystemErrorText(platform::ErrSharingViolation),
                                  QStringLiteral("Předloha není poškozená, jen ji právě používá jiný program nebo "
                                                 "jiná stanice. Zkuste to znovu, až ji uvolní.")},
                                 {QStringLiteral("poškozená:"), QStringLiteral("Obnovte"), QStringLiteral("odstraňte")});
}

// "Posun levého okraje" (reHorniPosun) moves the page across, "Posun
// horního okraje" (reLevyPosun) down; text that is no number is 0.
TEST_F(PrintRoadTest, PrintOffsetsFromTheParameters)
{
    TfrmQlInfo& f = Editor({});
    ASSERT_TRUE(frmQlParam);
    struct TRow {
        const char* across;
        const char* down;
        int x, y;
    };
    const TRow rows[] = {{" 50 ", "0", 50, 0}, {"0", "-12", 0, -12}, {"x", "", 0, 0}};
    for (const TRow& row : rows) {
        frmQlParam->reHorniPosun->SetText(QString::fromUtf8(row.across));
        frmQlParam->reLevyPosun->SetText(QString::fromUtf8(row.down));
        f.SetUpReport();
        EXPECT_EQ(report::ReportPrintOffsetX, row.x) << row.across;
        EXPECT_EQ(report::ReportPrintOffsetY, row.y) << row.down;
    }
}

} // namespace

namespace {

// The installation's template file is written at build from the built-in
// lines: the same lines, Windows-1250, CR LF.
TEST(NoticeTemplateFile, TheShippedFileIsTheBuiltInCopy)
{
    QByteArray expected;
    ASSERT_TRUE(report::TemplateToBytes(NoticeTemplateLines(), expected));
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/../data/FORMULAR/MVQuelo.pts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName();
    const QByteArray shipped = file.readAll();
    EXPECT_EQ(shipped, expected);
    EXPECT_EQ(shipped.count("\r\n"), shipped.count('\n'));
    EXPECT_EQ(shipped.count("\r\n"), NoticeTemplateLines().size());
    EXPECT_TRUE(shipped.contains("\xDAmrtn\xED ozn\xE1men\xED")) << "the description in Windows-1250";
}

// Without a template file the notice prints from the built-in copy, and the
// section handler fills the body from the editor.
TEST_F(PrintRoadTest, TheBuiltInTemplatePrintsTheNotice)
{
    TfrmQlInfo& f = Editor({});
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    f.rcbZemrel->setEditText(QStringLiteral("Zemřel"));
    f.reUmrti->SetText(QStringLiteral("05.01.26"));
    f.rmPozustali[0]->setPlainText(QStringLiteral("Marie Nováková"));
    f.RunCommand(QLatin1Char('N'));
    ASSERT_EQ(services.seen.size(), 1u);
    const TSeen& s = services.seen[0];
    EXPECT_EQ(s.pages, 1);
    EXPECT_TRUE(s.dump.contains(QStringLiteral("Jan Novák"))) << s.dump;
    EXPECT_TRUE(s.dump.contains(QStringLiteral("ledna"))) << s.dump;
    EXPECT_TRUE(s.dump.contains(QStringLiteral("Marie Nováková"))) << s.dump;
}

} // namespace

namespace {

// The real print dialog, by keyboard: its caption and buttons, a preview
// that brings it back with the copies chosen before, and Esc that ends.
TEST_F(PrintRoadTest, TheNoticePrintDialogByKeyboard)
{
    WriteTemplateFile();
    TfrmQlInfo& f = Editor({});
    f.ExecutePrintDialog = nullptr;
    int shown = 0;
    testing_support::OnModal([&](QWidget* dialog) {
        ++shown;
        auto* form = dynamic_cast<report::TSestPrintDlg*>(dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Nastavení tisku úmrtního oznámení"));
        EXPECT_FALSE(form->BtnPDF->isHidden());
        EXPECT_FALSE(form->BtnEdit->isEnabled());
        EXPECT_TRUE(form->GroupBoxForm->isHidden());
        EXPECT_FALSE(form->GroupBoxPages->isHidden());
        EXPECT_EQ(form->SpinEditOd->value(), 1);
        EXPECT_EQ(form->SpinEditDo->value(), 1);
        form->SpinEditKopie->setValue(3);
        testing_support::OnModal([&](QWidget* again) {
            ++shown;
            auto* second = dynamic_cast<report::TSestPrintDlg*>(again);
            ASSERT_TRUE(second);
            EXPECT_EQ(second->SpinEditKopie->value(), 3) << "the dialog keeps what was chosen";
            QTest::keyClick(testing_support::KeyTarget(second), Qt::Key_Escape);
        });
        form->BtnPreview->setFocus();
        QTest::keyClick(form->BtnPreview, Qt::Key_Return);
    });
    f.RunCommand(QLatin1Char('T'));
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(services.seen.size(), 1u);
    EXPECT_EQ(services.seen[0].what, QStringLiteral("preview"));
    EXPECT_EQ(services.seen[0].copies, 1) << "a preview shows one copy";
    EXPECT_EQ(f.pdQuelo->PrintCopies, 3);
}

} // namespace

// A closing text or a mourner line wider than its one-line box is named in one
// question before anything is output: No goes back to the first field
// concerned, Yes goes on.
TEST_F(PrintRoadTest, TextsThatDoNotFitAreAskedAboutBeforeOutput)
{
    TfrmQlInfo& f = Editor({4, 2});
    f.show();
    const QString closing = QStringLiteral("Děkujeme všem, kteří ji doprovodí na její poslední cestě k věčnému "
                                           "odpočinku, a prosíme o tichou vzpomínku na ni v modlitbách.");
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    f.rcbOstatni->setEditText(closing);
    f.rmPozustali[0]->setPlainText(QStringLiteral("Marie"));
    f.rmPozustali[1]->setPlainText(QStringLiteral("Jana\nprasynovec Maxmilián Ferdinand Procházka-Kolovratský s rodinou"));
    f.rmPozustali[2]->setPlainText(QStringLiteral("Petr"));
    f.reJmeno->setFocus();

    for (const QChar command : {QLatin1Char('N'), QLatin1Char('T')}) {
        ui.boxes.clear();
        ui.answers.push_back(platform::IdNo);
        f.RunCommand(command);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Text se nevejde celý: Ostatní, Pozůstalí (2. sloupec, 2. řádek). Pokračovat?"));
        EXPECT_TRUE(services.seen.empty());
        EXPECT_EQ(dialogRuns, 0);
        // the first field in the template's order
        EXPECT_TRUE(f.focusWidget() == f.rcbOstatni || f.rcbOstatni->isAncestorOf(f.focusWidget()));
        f.reJmeno->setFocus();
    }
    // the mourner alone: its memo takes the focus with the line selected
    const QString shortClosing = QStringLiteral("Děkujeme za tichou vzpomínku.");
    f.rcbOstatni->setEditText(shortClosing);
    ui.boxes.clear();
    ui.answers.push_back(platform::IdNo);
    f.RunCommand(QLatin1Char('N'));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Text se nevejde celý: Pozůstalí (2. sloupec, 2. řádek). Pokračovat?"));
    EXPECT_EQ(f.focusWidget(), f.rmPozustali[1]);
    EXPECT_TRUE(f.rmPozustali[1]->textCursor().selectedText().startsWith(QStringLiteral("prasynovec")));
    f.rcbOstatni->setEditText(closing);

    // a cancelled question is a No
    ui.answers.push_back(platform::IdCancel);
    f.RunCommand(QLatin1Char('N'));
    EXPECT_TRUE(services.seen.empty());

    ui.answers.push_back(platform::IdYes);
    f.RunCommand(QLatin1Char('N'));
    ASSERT_EQ(services.seen.size(), 1u);
    EXPECT_EQ(services.seen[0].what, QStringLiteral("preview"));
    ui.answers.push_back(platform::IdYes);
    services.pdfName = work.Path() + QStringLiteral("/out.pdf");
    f.RunCommand(QLatin1Char('T')); // PDF, then print
    ui.answers.push_back(platform::IdYes);
    f.RunCommand(QLatin1Char('T'));
    ASSERT_EQ(services.seen.size(), 3u);
    EXPECT_EQ(services.seen[1].what, QStringLiteral("pdf"));
    EXPECT_EQ(services.seen[2].what, QStringLiteral("print"));

    // texts that fit ask nothing
    f.rcbOstatni->setEditText(shortClosing);
    f.rmPozustali[1]->setPlainText(QStringLiteral("Jana"));
    ui.boxes.clear();
    f.RunCommand(QLatin1Char('N'));
    EXPECT_EQ(services.seen.size(), 4u);
    EXPECT_TRUE(ui.boxes.empty());
}

// A date that does not read stops preview, print, PDF and save with the
// error box, and the focus stays in that date.
TEST_F(PrintRoadTest, AnImpossibleDateCannotBeOutputOrSaved)
{
    TRestore<decltype(ui::SaveFileDialog)> saveDialog{ui::SaveFileDialog};
    int saveDialogs = 0;
    ui::SaveFileDialog = [&](const QString&, const QString&, const QString&, bool) {
        ++saveDialogs;
        return program.Path() + QStringLiteral("/n.qle");
    };
    TfrmQlInfo& f = Editor({1, 4, 2});
    f.show();
    f.reJmeno->SetText(QStringLiteral("Jan Novák"));
    for (ui::TRaEdit* date : {f.reUmrti, f.reDatumRozlouceni}) {
        date->SetText(QStringLiteral("31.02.26"));
        for (const QChar command : {QLatin1Char('N'), QLatin1Char('T'), QLatin1Char('U'), QLatin1Char('A')}) {
            f.reJmeno->setFocus();
            ui.boxes.clear();
            f.Actions->RunLetter(QString(command)); // as the buttons run it
            ASSERT_EQ(ui.boxes.size(), 1u) << date->objectName().toStdString() << " " << command.toLatin1();
            EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
            EXPECT_EQ(f.focusWidget(), date) << command.toLatin1();
            EXPECT_EQ(date->selectedText(), QStringLiteral("31.02.26"));
        }
        date->SetText(QStringLiteral("28.02.26"));
    }
    // a farewell time that reads as none stops them the same way
    f.reCasRozlouceni->SetText(QStringLiteral("25:00"));
    ui.boxes.clear();
    f.Actions->RunLetter(QStringLiteral("N"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Chybně zadaný čas!"));
    EXPECT_EQ(f.focusWidget(), f.reCasRozlouceni);
    f.reCasRozlouceni->SetText(QStringLiteral("14:00"));
    EXPECT_TRUE(services.seen.empty());
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_FALSE(QFile::exists(program.Path() + QStringLiteral("/n.qle")));
    // with readable dates the same commands work
    f.RunCommand(QLatin1Char('N'));
    EXPECT_EQ(services.seen.size(), 1u);
    f.RunCommand(QLatin1Char('U'));
    EXPECT_TRUE(QFile::exists(program.Path() + QStringLiteral("/n.qle")));
}

// The report component around the run: template files, the evaluator
// host, the registered services, output pages and the data bridge.
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "support/EnvGuard.h"
#include "support/FakeReportServices.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <sys/stat.h>
#include <unistd.h>

using namespace report;
using testing_support::TScriptedUi;
using testing_support::TFakeServices;
using testing_support::TTempDir;

namespace {

// A minimal template of one "I" line and one text line reading "Ahoj". The tests expect
// GenerateReport to make exactly one page from it.
const TPredloha SmallTemplate = {
    QStringLiteral("I,3,2,1,20,0"),
    QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Ahoj\",0,0,0,\"\",0,\"\""),
};

// Returns "<missing>" when the file can't be opened, so a missing file never compares equal to an
// expected empty content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct TComponentFixture : ::testing::Test {
    // Page settings are global and are reset first. The name ends in ".PTS", but SetReportName
    // replaces the extension with ".pts", so the files the tests write as "Faktura.pts" are the
    // ones found. OnError returns true and records each code, so tests check both the returned
    // code and the calls.
    void SetUp() override
    {
        ResetPageSettings();
        report.OnGetData = [](TSestavaD&) {};
        report.ReportDirIgnore = false;
        report.SetReportDir(dir.Path());
        report.SetReportName(QStringLiteral("Faktura.PTS"));
        report.OnError = [this](TSestava&, TSestError e) {
            errors.push_back(e);
            return true;
        };
    }

    // Members are destroyed in reverse order, so the report goes before the scripted UI and the
    // folder.
    TTempDir dir;
    TScriptedUi ui;
    TSestava report;
    std::vector<TSestError> errors;
};

} // namespace

TEST_F(TComponentFixture, SaveKeepsACopyAsBackupAndWritesThroughATemporaryFile)
{
    // Old content is written first so the save has something to back up. After the save the .BAK
    // file holds exactly these bytes.
    dir.Write(QStringLiteral("Faktura.pts"), "I,0,\"stara\"\r\n");
    ASSERT_EQ(report.LoadTemplate(false), seOK);
    report.SetPredloha(SmallTemplate);
    ASSERT_EQ(report.SaveTemplate(), seOK);
    EXPECT_EQ(ReadAll(dir.File(QStringLiteral("Faktura.BAK"))), QByteArray("I,0,\"stara\"\r\n"));
    EXPECT_TRUE(ReadAll(dir.File(QStringLiteral("Faktura.pts"))).contains("\"Ahoj\""));
    EXPECT_TRUE(errors.empty());
}

TEST_F(TComponentFixture, AFailedSaveLeavesTheTemplateAndReportsFive)
{
    // Root ignores permission bits, so the read-only folder would not make the save fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    dir.Write(QStringLiteral("Faktura.pts"), "I,0,\"stara\"\r\n");
    ASSERT_EQ(report.LoadTemplate(false), seOK);
    // Mode 0555 removes write access to the folder for the save. It is put back to 0755 right
    // after the call, so the reads that follow work in a normal folder.
    chmod(dir.Path().toLocal8Bit().constData(), 0555);
    EXPECT_EQ(report.SaveTemplate(), seUkladaniPredlohy);
    chmod(dir.Path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(ReadAll(dir.File(QStringLiteral("Faktura.pts"))), QByteArray("I,0,\"stara\"\r\n"));
    EXPECT_EQ(errors, std::vector<TSestError>{seUkladaniPredlohy});
}

TEST_F(TComponentFixture, SavingIntoAMissingFolderReportsFive)
{
    // The folder "neni" doesn't exist. The save must fail with seUkladaniPredlohy and must not
    // create it.
    report.SetReportDir(dir.File(QStringLiteral("neni")));
    report.SetPredloha(SmallTemplate);
    EXPECT_EQ(report.SaveTemplate(), seUkladaniPredlohy);
    EXPECT_EQ(errors, std::vector<TSestError>{seUkladaniPredlohy});
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("neni"))));
}

TEST_F(TComponentFixture, AnUnreadableTemplateIsNeverTruncated)
{
    // A colour index above 16 makes the template unreadable.
    const QByteArray bad = "T,1,0,0,0,10,10,Arial,10,99,0,0,0,238,\"x\",0,0,0,\"\",0,\"\"\r\n";
    dir.Write(QStringLiteral("Faktura.pts"), bad);
    // A template set in memory produces one page first. This shows that a failed load also empties
    // output that was already built.
    report.SetPredloha(SmallTemplate);
    ASSERT_EQ(report.GenerateReport(true), seOK);
    ASSERT_EQ(report.Vystup().PageCount(), 1);
    // Even when the create prompt is answered Yes, an unreadable file stays byte for byte as it
    // was, and the load reports seCteniPredlohy.
    ui.answers.push_back(platform::IdYes); // "Založit nový?"
    EXPECT_EQ(report.LoadTemplate(true), seCteniPredlohy);
    EXPECT_EQ(report.Vystup().PageCount(), 0) << "the output never points at freed elements";
    EXPECT_EQ(ReadAll(dir.File(QStringLiteral("Faktura.pts"))), bad);
    // The fake services are installed only now. A previewPages of -1 means preview was never
    // called, because preparation had already failed.
    TFakeServices services;
    EXPECT_EQ(report.PreviewAt(QRect(), 0, 0, 100, 0), seCteniPredlohy);
    EXPECT_EQ(services.previewPages, -1) << "no preview of a failed preparation";
}

TEST_F(TComponentFixture, AMissingTemplateIsCreatedOnlyWhenAsked)
{
    // The first answer is No, so no file is made and exactly one confirmation box shows the full
    // path. The second answer, Yes, creates the file.
    ui.answers.push_back(platform::IdNo);
    EXPECT_EQ(report.LoadTemplate(true), seCteniPredlohy);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Faktura.pts"))));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Potvrzení"));
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Nebyl nalezen soubor s předlohou tiskové sestavy \"%1\". Založit nový?")
                                    .arg(dir.File(QStringLiteral("Faktura.pts"))));
    ui.answers.push_back(platform::IdYes);
    EXPECT_EQ(report.LoadTemplate(true), seOK);
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("Faktura.pts"))));
}

TEST_F(TComponentFixture, SaveAsKeepsTheCaseOfTheChosenName)
{
    TFakeServices services;
    // chosen stands for the path picked in the save-as dialog. The report name is then kept
    // relative to the report folder, with the case as chosen.
    services.chosen = dir.File(QStringLiteral("Nova/Zprava.pts"));
    QDir(dir.Path()).mkdir(QStringLiteral("Nova"));
    report.SetPredloha(SmallTemplate);
    ASSERT_EQ(report.SaveTemplateAs(), seOK);
    EXPECT_EQ(report.GetReportName(), QStringLiteral("Nova/Zprava.pts"));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("Nova/Zprava.pts"))));
}

TEST_F(TComponentFixture, WithoutServicesAnOutputFailsWithNineThroughOnError)
{
    // No TFakeServices exists in this test, so each output fails with seJina, and both failures
    // reach OnError in order.
    report.SetPredloha(SmallTemplate);
    report.IsStored = true;
    EXPECT_EQ(report.PrintTo(0, QString()), seJina);
    EXPECT_EQ(report.PreviewAt(QRect(), 0, 0, 100, 0), seJina);
    EXPECT_EQ(errors, (std::vector<TSestError>{seJina, seJina}));
}

TEST_F(TComponentFixture, PrintingFromBeforePrintIsRefusedAsBusy)
{
    TFakeServices services;
    report.SetPredloha(SmallTemplate);
    report.IsStored = true;
    TSestError nested = seOK;
    // BeforePrint starts a second PrintTo inside the first. The inner call gets seBusy, while the
    // outer one still prints exactly once.
    report.BeforePrint = [&](TSestava& r) { nested = r.PrintTo(0, QString()); };
    EXPECT_EQ(report.PrintTo(0, QString()), seOK);
    EXPECT_EQ(nested, seBusy);
    EXPECT_EQ(services.prints, 1);
    // printResult and writeResult set the codes the fake returns. Each failing code is expected
    // both as the result and in OnError.
    services.printResult = sePreruseno;
    report.BeforePrint = nullptr;
    EXPECT_EQ(report.PrintTo(0, QString()), sePreruseno) << "a cancelled print is no success";
    services.writeResult = seWriteFile;
    EXPECT_EQ(report.SaveAllPages(TPageFileFormat::Emf, dir.File(QStringLiteral("a.emf")), false, false),
              seWriteFile);
    services.writeResult = seOK;
    EXPECT_EQ(report.SavePage(TPageFileFormat::Emf, dir.File(QStringLiteral("b.emf")), 0, false, false), seOK);
    // The output has a single page, index 0, so page 1 is outside it and gives seJina.
    EXPECT_EQ(report.SavePage(TPageFileFormat::Emf, dir.File(QStringLiteral("b.emf")), 1, false, false), seJina)
        << "a page outside the output";
    EXPECT_EQ(errors, (std::vector<TSestError>{seBusy, sePreruseno, seWriteFile, seJina}));
}

TEST(ReportHostTest, HostCodesAnswerFromTheReport)
{
    ResetPageSettings();
    TSestava report;
    report.OnGetData = [](TSestavaD&) {};
    report.Parametry = QStringList{QStringLiteral("12,5")};
    report.SetFieldNames({QStringLiteral("Jmeno"), QStringLiteral("Vek")});
    report.FieldValues = QStringList{QStringLiteral("Jan"), QStringLiteral("42")};
    // Field 0 reports as a string and field 1 as an integer. This decides whether hcField gives
    // ckText or ckNumber.
    report.OnGetDataType = [](TSestavaD&, int i, int& type) { type = i == 0 ? ftString : ftInteger; };
    struct TCase {
        quint16 code;
        QString text;
        qint32 result;
        quint8 kind;
        double number;
        QString valueText;
    };
    // Columns: code, input text, returned value, resulting kind, number and text. An unknown code
    // gives -1. hcFieldIndex returns the field's index, or -1, and keeps the text. A parameter
    // "12,5" reads as 12.5 with the decimal comma. Out-of-range parameters and variable 9 give no
    // value.
    const TCase cases[] = {
        {1, {}, -1, ckNone, 0, {}},
        {hcFieldIndex, QStringLiteral("Vek"), 1, ckText, 0, QStringLiteral("Vek")},
        {hcFieldIndex, QStringLiteral("Nic"), -1, ckText, 0, QStringLiteral("Nic")},
        {hcParameter + 0, {}, 0, ckText, 12.5, QStringLiteral("12,5")},
        {hcParameter + 5, {}, 0, ckNone, 0, {}},
        {hcField + 0, {}, 0, ckText, 0, QStringLiteral("Jan")},
        {hcField + 1, {}, 0, ckNumber, 42, QStringLiteral("42")},
        {hcVariable + 2, {}, 0, ckNumber, 1, QStringLiteral("1")},
        {hcVariable + 4, {}, 0, ckNumber, 0, QStringLiteral("0")},
        {hcVariable + 9, {}, 0, ckNumber, 0, {}},
        {500, {}, 0, ckNone, 0, {}},
    };
    for (const TCase& c : cases) {
        TCalcType value;
        // The value starts as ckText only when the case carries text. This is how hcFieldIndex
        // receives the name it looks up.
        value.Kind = c.text.isEmpty() ? ckNone : ckText;
        value.Text = c.text;
        EXPECT_EQ(report.GetReferenceValue(c.code, value), c.result) << c.code;
        EXPECT_EQ(value.Kind, c.kind) << c.code;
        EXPECT_DOUBLE_EQ(value.Number, c.number) << c.code;
        EXPECT_EQ(value.Text, c.valueText) << c.code;
    }
}

TEST(OutputPagesTest, ElementsReplayGraphicsFirstAndNewerBeforeOlder)
{
    ResetPageSettings();
    TSiReportElement text1, text2, line, rect, box, picked;
    text1.Kind = ekText;
    text2.Kind = ekText;
    text2.TextOptions = toMultiLine;
    line.Kind = ekLine;
    rect.Kind = ekRectangle;
    box.Kind = ekPaintBox;
    TSestVystup out;
    int id = 0;
    // Elements go in with Left values 0 to 4 in the order text2, line, text1, rect, box, all on
    // page index 2, which makes three pages. The expected order 4,3,1,2,0 is box, rect, line, then
    // text1, text2: graphics come first, and within each group the newer element comes first.
    for (TSiReportElement* e : {&text2, &line, &text1, &rect, &box})
        out.AddElement(std::make_unique<TVystPrvek>(e, id++, 0, 1, 1), 2);
    ASSERT_EQ(out.PageCount(), 3);
    const TStranaPrvku& page = *out.GetStrana(2);
    QList<int> order;
    for (int i = 0; i < page.GetCount(); ++i)
        order << page.GetPrvek(i)->Left;
    EXPECT_EQ(order, (QList<int>{4, 3, 1, 2, 0}));
    // A range of pages 1 to 2 leaves two pages with the current page reset to 0. The next call,
    // with an empty title, keeps "Titul".
    out.SetPageRange(1, 2, QStringLiteral("Titul"), 0, 1);
    EXPECT_EQ(out.PageCount(), 2);
    EXPECT_EQ(out.CurrentPage, 0);
    out.SetPageRange(1, 9999, QString(), 0, 1);
    EXPECT_EQ(out.Title, QStringLiteral("Titul"));
    out.DrawPage(7, false); // outside: nothing
    // Once a stored page list is set, a range ending at 0 gives that list's single page instead of
    // looping.
    out.SetStoredPages({std::make_shared<platform::TMetafile>()});
    out.SetPageRange(1, 0, QString(), 0, 1); // a stored output never loops
    EXPECT_EQ(out.PageCount(), 1);
}

TEST(OutputPagesTest, APageIsDrawnAtSixHundredUnitsPerInch)
{
    ResetPageSettings();
    TSiReportElement rect;
    rect.Kind = ekRectangle;
    rect.PenWidth = 0;
    TSestVystup out;
    // The element is placed at 10,20. At 600 units per inch the metafile scales by 6, so the
    // bounds are six times the printable size and the rectangle starts at 60,120.
    out.AddElement(std::make_unique<TVystPrvek>(&rect, 10, 20, 100, 50), 0);
    out.SetCurrentPage(0);
    EXPECT_EQ(out.PageMetafile.Bounds, QRect(0, 0, PrintableWidth() * 6, PrintableHeight() * 6));
    bool found = false;
    for (const platform::TMfRecord& r : out.PageMetafile.Records)
        if (const auto* rr = std::get_if<platform::mf::Rectangle>(&r)) {
            found = true;
            EXPECT_EQ(rr->Rect.left(), 60);
            EXPECT_EQ(rr->Rect.top(), 120);
        }
    EXPECT_TRUE(found);
}

TEST(DataBridgeTest, DatesAreDayNumbersAndTheCommaSourceSplitsItems)
{
    TMemoryDataSet set;
    set.Fields = {TDataField{QStringLiteral("Den"), {}, ftDate, 0, 10},
                  TDataField{QStringLiteral("Ano"), {}, ftBoolean, 0, 10}};
    set.Rows.push_back({QVariant(QDate(2025, 12, 13)), QVariant(true)});
    set.Rows.push_back({QVariant(), QVariant(false)});
    TDataSource source{&set};
    TSestavaD report;
    report.SetDataSource(&source);
    ASSERT_TRUE(report.LoadFieldLists());
    EXPECT_EQ(report.StepData(sdFirst), srBof);
    // The date reads as a day number, and the boolean true reads as 1. The second row's empty
    // variant is reported as null.
    EXPECT_DOUBLE_EQ(report.GetFieldNumber(0), 46004);
    EXPECT_DOUBLE_EQ(report.GetFieldNumber(1), 1);
    EXPECT_FALSE(report.IsFieldNull(0));
    EXPECT_EQ(report.StepData(sdNext), srOK);
    EXPECT_TRUE(report.IsFieldNull(0));
    EXPECT_EQ(report.StepData(sdNext), srEof);

    // Four items: a quoted item keeps its comma, an empty item stays empty, and a doubled quote
    // becomes one quote. Each item becomes a row with one column.
    TCsvFieldSource csv(QStringLiteral("Jan,\"Novák, st.\",,\"a\"\"b\""));
    ASSERT_EQ(csv.Rows.size(), 4u);
    EXPECT_EQ(csv.Rows[1][0].toString(), QStringLiteral("Novák, st."));
    EXPECT_EQ(csv.Rows[2][0].toString(), QString());
    EXPECT_EQ(csv.Rows[3][0].toString(), QStringLiteral("a\"b"));
}

TEST(DataBridgeTest, AClosedTableIsOpenedOnAskAndClosedAfterTheRun)
{
    ResetPageSettings();
    TScriptedUi ui;
    TMemoryDataSet set;
    set.Fields = {TDataField{QStringLiteral("A"), {}, ftString, 0, 10}};
    set.Rows.push_back({QVariant(QStringLiteral("x"))});
    // The table starts closed. The prompt is answered Yes, and after the run the table is closed
    // again with ControlsDisabled back at 0.
    set.Active = false;
    TDataSource source{&set};
    TSestava report;
    report.SetDataSource(&source);
    report.IsStored = true;
    report.SetPredloha(SmallTemplate);
    ui.answers.push_back(platform::IdYes);
    EXPECT_EQ(report.PrepareRun(), seOK);
    EXPECT_EQ(ui.boxes.at(0).text, QStringLiteral("Připojená tabulka není aktivní. Zkusit otevřít?"));
    EXPECT_FALSE(set.Active);
    EXPECT_EQ(set.ControlsDisabled, 0);
    // A source with no table makes PrepareRun fail with seJina and show its own message box.
    TDataSource none;
    report.SetDataSource(&none);
    EXPECT_EQ(report.PrepareRun(), seJina);
    EXPECT_EQ(ui.boxes.back().text, QStringLiteral("Ke zdroji dat není připojena žádná tabulka."));
}

TEST_F(TComponentFixture, CancellingTheProgressEndsTheRunWithThree)
{
    TFakeServices services;
    report.IsStored = true;
    report.SetPredloha({
        QStringLiteral("I,3,2,1,20,0"),
        QStringLiteral("I,3,3,1,20,0"),
        QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Ahoj\",0,0,0,\"\",0,\"\""),
        QStringLiteral("K,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Konec\",0,0,0,\"\",0,\"\""),
    });
    int bodies = 0;
    // The data would supply up to 100 rows, but cancel is set when the third body section prints.
    // The run then ends with sePreruseno before the text "Konec" is output.
    report.OnStepData = [&](TSestavaD&, TStepDir) { return bodies < 100 ? srOK : srEof; };
    report.OnTiskOddilu = [&](TSestava&, int section, bool&) {
        if (section == snBody && ++bodies == 3)
            services.cancel = true;
    };
    EXPECT_EQ(report.PrepareRun(), sePreruseno);
    EXPECT_EQ(bodies, 3);
    EXPECT_FALSE(DumpOutput(report.Vystup()).contains(QStringLiteral("Konec")));
    EXPECT_EQ(errors, std::vector<TSestError>{sePreruseno});
}

TEST_F(TComponentFixture, AnotherOutputDuringARunIsRefusedAsBusy)
{
    TFakeServices services;
    report.IsStored = true;
    report.SetPredloha(SmallTemplate);
    TSestError nested = seOK;
    report.OnTiskOddilu = [&](TSestava& r, int, bool&) { nested = r.PreviewAt(QRect(), 0, 0, 100, 0); };
    EXPECT_EQ(report.PreviewAt(QRect(), 0, 0, 100, 0), TSestError(1));
    EXPECT_EQ(nested, seBusy);
    EXPECT_EQ(services.previewPages, 1);
    TSestava other;
    other.IsStored = true;
    other.OnGetData = [](TSestavaD&) {};
    other.SetPredloha(SmallTemplate);
    // The nested preview belongs to a second report, and it is still refused as busy. The busy
    // state therefore covers every report during a run, not only the one running.
    report.OnTiskOddilu = [&](TSestava&, int, bool&) { nested = other.PreviewAt(QRect(), 0, 0, 100, 0); };
    nested = seOK;
    EXPECT_EQ(report.PreviewAt(QRect(), 0, 0, 100, 0), TSestError(1));
    EXPECT_EQ(nested, seBusy) << "no other report's output during a run";
}

TEST_F(TComponentFixture, AReportNameKeepsItsCaseAndGetsThePtsExtension)
{
    // The extension is replaced with ".pts" and the rest keeps its case. SetReportDir adds a
    // trailing '/', and the template path joins the two.
    report.SetReportName(QStringLiteral("Podklady/Parte.TXT"));
    EXPECT_EQ(report.GetReportName(), QStringLiteral("Podklady/Parte.pts"));
    report.SetReportDir(QStringLiteral("sestavy"));
    EXPECT_EQ(report.ReportDir, QStringLiteral("sestavy/"));
    EXPECT_EQ(report.GetTemplatePath(), QStringLiteral("sestavy/Podklady/Parte.pts"));
}

TEST_F(TComponentFixture, PicturesAreLookedForInTheTemplatesFolderFirst)
{
    // The folder holds a 4x4 PNG and a text file, but only the PNG is listed as a picture. A name
    // that isn't found leaves the picture empty. A name not in the folder can still load through
    // OnNactiObraz.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.File(QStringLiteral("logo.png"))));
    dir.Write(QStringLiteral("poznamka.txt"), "x");
    ui.answers.push_back(platform::IdYes);
    ASSERT_EQ(report.LoadTemplate(true), seOK);
    QStringList names;
    report.GetPictureNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("logo.png")});
    TPicture picture;
    EXPECT_TRUE(report.LoadPictureByName(QStringLiteral("logo.png"), picture));
    EXPECT_EQ(picture.Image.size(), QSize(4, 4));
    EXPECT_FALSE(report.LoadPictureByName(QStringLiteral("neni.png"), picture));
    EXPECT_TRUE(picture.IsEmpty());
    report.OnNactiObraz = [](TSestava&, const QString& name, TPicture&) { return name == QStringLiteral("z.db"); };
    EXPECT_TRUE(report.LoadPictureByName(QStringLiteral("z.db"), picture));
}

TEST_F(TComponentFixture, ReplacingTheTemplateAnywayClearsTheOutput)
{
    report.SetPredloha(SmallTemplate);
    ASSERT_EQ(report.GenerateReport(true), seOK);
    ASSERT_EQ(report.Vystup().PageCount(), 1);
    int notified = 0;
    report.OnSetPredloha = [&](TSestava&) { ++notified; };
    // Setting the template through the TTemplateModel reference must still clear the output and
    // fire OnSetPredloha exactly once.
    TTemplateModel& model = report; // as the designer holds it
    model.SetPredloha(SmallTemplate);
    EXPECT_EQ(report.Vystup().PageCount(), 0);
    EXPECT_EQ(notified, 1);
}

namespace {

// A report reads the user's paper formats from "SestDLL.ini" when it is
// created, and writes them back there.
TEST(ReportPaperFormatsTest, ReadAtCreationAndSavedToTheSettingsFile)
{
    // a home of its own: the user's configuration folder is under it
    TTempDir home;
    // HOME is pointed at a temporary folder so ReportSettingsPath resolves under it. TEnvGuard
    // puts the old value back afterwards.
    testing_support::TEnvGuard homeGuard("HOME");
    qputenv("HOME", home.Path().toUtf8());
    const QString path = ReportSettingsPath(DefaultReportSettingsFile);
    ASSERT_TRUE(path.startsWith(home.Path())) << path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two formats are listed. The first has a comma inside its name before the sizes 400 and
        // 300. The second has zero sizes and is not added, so only one user format appears.
        f.write("[FormatyPapiru]\r\nPocetFormatu=2\r\nFormat1=\x8A\x74\xED\x74\x65k, mal\xFD,400,300\r\nFormat2=Nic,0,0\r\n");
    }
    {
        TSestava report;
        // The file is removed right after construction. The formats checked below must therefore
        // have been read when the report was created.
        QFile::remove(path); // read already: the report has them from its creation
        ASSERT_EQ(report.PaperFormats().Count(), BuiltInFormatCount + 1);
        EXPECT_EQ(report.PaperFormats().Name(BuiltInFormatCount), QStringLiteral("Štítek, malý"));
        // A size of 404 by 297 is matched to the existing 400 by 300 entry. A size of 900 by 1169
        // is added at the next index.
        EXPECT_EQ(report.PaperFormats().FindOrAdd(404, 297), BuiltInFormatCount);
        EXPECT_EQ(report.PaperFormats().FindOrAdd(900, 1169), BuiltInFormatCount + 1);
        EXPECT_TRUE(report.SavePaperFormats());
    }
    TSestava again;
    // A new report reads back the saved file: two user formats, the added one under the name
    // "uživ. formát".
    EXPECT_EQ(again.PaperFormats().Count(), BuiltInFormatCount + 2);
    EXPECT_EQ(again.PaperFormats().Name(BuiltInFormatCount + 1), QStringLiteral("uživ. formát"));
}

} // namespace

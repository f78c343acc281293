// The designer lays a template out on the paper the engine prints it on, in
// portrait and in landscape, and gives the paper line back as it read it.
#include "designer/DesignDocument.h"
#include "designer/DesignerFixture.h"
#include "designer/ReportSettings.h"
#include "designer/DesignSurface.h"
#include "designer/DesignerHook.h"
#include "designer/SestE.h"
#include "report/print/SestPapir.h"
#include "report/run/Sestavy.h"
#include "report/template/SestModel.h"
#include "support/FakeReportServices.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/ModalHelper.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace designer;

namespace {

struct TPaperRow
{
    const char* line;    // the I,2 line, as the designer writes it
    int printableWidth;  // as the engine prints it
    int printableHeight;
    const char* why;
};

const TPaperRow PaperRows[] = {
    {"I,2,0,826,1169,50,50,70,70,1,0,0", 726, 1029, "A4 portrait"},
    {"I,2,1,826,1169,23,23,23,23,1,0,0", 1123, 780, "A4 landscape: the sheet's height runs across the page"},
    {"I,2,1,826,1169,500,400,50,50,1,0,0", 269, 726,
     "landscape side margins wider than the portrait sheet leave room across the turned one"},
    {"I,2,0,826,1169,50,50,500,600,1,0,0", 726, 69, "portrait margins that a landscape sheet could not hold"},
    {"I,2,3,1000,700,10,20,30,40,2,15,7", 670, 930, "landscape left to the print dialog, two columns"},
    {"I,2,2,400,100000,0,0,0,0,1,0,0", 400, 100000, "the longest portrait paper"},
};

report::TPredloha TemplateWith(const QString& paperLine)
{
    return {
        QStringLiteral("I,0,\"Papír\""),
        QStringLiteral("I,1,10,52,4"),
        paperLine,
        QStringLiteral("I,3,0,1,20,0"),
        QStringLiteral("I,3,1,1,30,0"),
        QStringLiteral("I,3,2,1,60,0"),
        QStringLiteral("I,3,3,1,20,0"),
        QStringLiteral("I,3,4,1,30,0"),
        QStringLiteral("I,5,0"),
        QStringLiteral("I,6,0,8,8,0,1,1,1"),
        QStringLiteral("I,7,0,0,0,0,0,900,600,"),
        QStringLiteral("T,1,0,10,5,200,20,Arial,10,0,0,0,0,238,\"Jméno\",0,0,0,\"\",0,\"\""),
    };
}

report::TPredloha HeaderLines(const report::TPredloha& lines)
{
    report::TPredloha header;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1Char('I')))
            header << line;
    return header;
}

// A stored report whose saves are caught, with the designer registered.
struct TPaperSetup : designer_test::TStoredDesign
{
    explicit TPaperSetup(const report::TPredloha& lines)
        : TStoredDesign({{QStringLiteral("Jmeno"), QString(), report::ftString}}, {{QStringLiteral("Novák")}})
    {
        report.SetPredloha(lines);
    }
};

// The designer's paper is as wide as the engine prints and as high as the
// wizard may fill; a save after moving an element gives every header line
// back as it was read, the margins included.
TEST(DesignerPaperTest, TheSurfaceIsTheEnginesPaperAndASaveKeepsTheHeaderLines)
{
    for (const TPaperRow& row : PaperRows) {
        SCOPED_TRACE(row.why);
        const report::TPredloha lines = TemplateWith(QString::fromLatin1(row.line));
        TPaperSetup s(lines);
        ASSERT_EQ(report::PrintableWidth(), row.printableWidth) << "the engine's page";
        ASSERT_EQ(report::PrintableHeight(), row.printableHeight);
        int surfaceWidth = 0, designHeight = 0;
        testing_support::OnModal([&](QWidget* dialog) {
            auto* form = qobject_cast<TFormSestE*>(dialog);
            ASSERT_NE(form, nullptr);
            surfaceWidth = form->Papir->PrintableWidth();
            designHeight = form->Document().PrintableHeight();
            ASSERT_EQ(form->Papir->Prvky.size(), 1);
            form->FocusElement(form->Papir->Prvky.first());
            form->Papir->setFocus();
            QTest::keyClick(form->Papir, Qt::Key_Right, Qt::ControlModifier); // one hundredth to the right
            form->ActionSave->trigger();
            form->close();
        });
        s.report.EditAt(QRect(), 0, 0);
        EXPECT_EQ(surfaceWidth, row.printableWidth);
        EXPECT_EQ(designHeight, row.printableHeight);
        ASSERT_FALSE(s.saved.isEmpty()) << "saved";
        EXPECT_EQ(HeaderLines(s.saved), HeaderLines(lines));
        EXPECT_TRUE(s.saved.contains(QStringLiteral("T,1,0,11,5,200,20,Arial,10,0,0,0,0,238,\"Jméno\",0,0,0,\"\",0,\"\"")))
            << "the element moved: " << s.saved.join('\n').toStdString();
        EXPECT_EQ(report::PrintableWidth(), row.printableWidth) << "the saved template prints on the same paper";
        EXPECT_EQ(report::PrintableHeight(), row.printableHeight);
    }
}

// An open and a save without a change give the template file back byte for
// byte, whatever form its paper line has: the nine values of the notice's
// own template, blanks, the ten of this writer; OK in the report settings
// without a change keeps it too.
TEST(DesignerPaperTest, AnUnchangedSaveWritesTheFileAsItWasRead)
{
    const struct {
        const char* line;
        bool settings; // OK in the report settings dialog, by its key
    } rows[] = {
        {"I,2,0,826,1169,23,23,23,23,1,0", false},
        {"I,2,0,826,1169,23,23,23,23,1,0", true},
        {"I,2,3,1000,700,10,20,30,40,2,15", false},
        {"I,2,1, 826, 1169,50,50,70,70,1,0,0", false},
        {"I,2,0,826,1169,50,50,70,70,1,0,0", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        testing_support::TTempDir dir;
        QByteArray bytes;
        ASSERT_TRUE(report::TemplateToBytes(TemplateWith(QString::fromLatin1(row.line)), bytes));
        ASSERT_TRUE(bytes.contains(QByteArray(row.line) + "\r\n"));
        dir.Write(QStringLiteral("Papir.pts"), bytes);
        TPaperSetup s(TemplateWith(QString::fromLatin1(row.line)));
        s.report.IsStored = false;
        s.report.OnUlozPredlohu = nullptr;
        s.report.ReportDirIgnore = false;
        s.report.SetReportDir(dir.Path());
        s.report.SetReportName(QStringLiteral("Papir.pts"));
        bool settingsShown = false;
        testing_support::OnModalWhere(
            [](QWidget* dialog) { return qobject_cast<TFormSestE*>(dialog) != nullptr; },
            [&](QWidget* dialog) {
                auto* form = qobject_cast<TFormSestE*>(dialog);
                if (row.settings) {
                    testing_support::OnModalWhere(
                        [](QWidget* d) { return dynamic_cast<TSestDlg*>(d) != nullptr; },
                        [&](QWidget* d) {
                            settingsShown = true;
                            auto* settings = dynamic_cast<TSestDlg*>(d);
                            QTest::keyClick(settings->EditPopis, Qt::Key_Return); // the dialog's OK
                            if (settings->isVisible())
                                settings->reject(); // the key did not confirm
                        });
                    form->ActionKonfSest->trigger();
                }
                form->ActionSave->trigger();
                form->close();
            });
        s.report.EditAt(QRect(), 0, 0);
        EXPECT_EQ(settingsShown, row.settings);
        const QByteArray saved = dir.Read(QStringLiteral("Papir.pts"));
        EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("Papir.BAK")))) << "the file was saved";
        EXPECT_EQ(saved, bytes) << saved.toStdString();
    }
}

// The document alone reads the paper through the engine's bounds: margins
// that leave nothing to print give way on the paper as it lies.
TEST(DesignerPaperTest, MarginsGiveWayOnThePaperAsItLies)
{
    const struct {
        const char* line;
        report::TTemplatePaper fitted;
        const char* why;
    } rows[] = {
        {"I,2,1,826,1169,1000,400,500,400,1,0", {1, false, 826, 1169, 1000, 168, 500, 325, 1, 0, 0},
         "landscape: 1169 across, 826 down"},
        {"I,2,0,826,1169,1000,400,500,400,1,0", {0, false, 826, 1169, 825, 0, 500, 400, 1, 0, 0},
         "portrait: 826 across, 1169 down"},
        {"I,2,1,826,1169,0,0,0,0,3,900,0", {1, false, 826, 1169, 0, 0, 0, 0, 3, 584, 0},
         "the gaps leave the columns room on the turned sheet"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TDesignDocument doc;
        doc.LoadDesign({QStringLiteral("I,1,10,52,4"), QString::fromLatin1(row.line)});
        EXPECT_EQ(doc.Paper(), row.fitted);
        report::TTemplateModel engine;
        engine.SetPredloha({QStringLiteral("I,1,10,52,4"), QString::fromLatin1(row.line)});
        EXPECT_EQ(engine.Paper, row.fitted) << "as the engine reads it";
    }
}

// A designer window over a report of the given paper line, not shown.
struct TSettingsWindow
{
    testing_support::TScriptedUi ui;
    testing_support::TTempDir dir;
    designer_test::TDesignReport data;
    TFormSestE form;

    explicit TSettingsWindow(const char* paperLine)
    {
        data.Report.IniFileName = dir.Path() + QStringLiteral("SestDLL.ini");
        data.Report.SetPredloha({QStringLiteral("I,1,10,52,4"), QString::fromLatin1(paperLine)});
        form.LoadReport(data.Report, 1, false);
    }
};

// The margin edits reach 410 at the sides and 500 at the top and bottom,
// in the dialog's unit; a chosen paper format lets them reach half of the
// paper as it lies; a margin the template holds beyond that is shown whole.
TEST(DesignerPaperTest, TheMarginEditsReachAsFarAsThePaperLets)
{
    {
        TSettingsWindow w("I,2,0,826,1169,50,50,70,70,1,0,0");
        TSestDlg& d = *w.form.SettingsDialog();
        d.ShowDocument(w.form.Document(), &w.data.Report, 0);
        EXPECT_EQ(d.SELevy->maximum(), 410);
        EXPECT_EQ(d.SEPravy->maximum(), 410);
        EXPECT_EQ(d.SEHorni->maximum(), 500);
        EXPECT_EQ(d.SEDolni->maximum(), 500);
        d.SetUnits(1);
        EXPECT_EQ(d.SELevy->maximum(), 1041) << "410 hundredths of an inch in 0,1 mm";
        EXPECT_EQ(d.SEDolni->maximum(), 1270);
        d.SetUnits(0);
        d.RBSirka->setChecked(true);
        emit d.CBFormat->activated(6); // A3, 1169 x 1652, turned
        EXPECT_EQ(d.SELevy->maximum(), 826);
        EXPECT_EQ(d.SEHorni->maximum(), 584);
    }
    {
        TSettingsWindow w("I,2,1,826,1169,500,400,50,50,1,0,0");
        TSestDlg& d = *w.form.SettingsDialog();
        d.ShowDocument(w.form.Document(), &w.data.Report, 0);
        EXPECT_EQ(d.SELevy->value(), 500);
        EXPECT_EQ(d.Values().LeftMargin, 500) << "not cut to the edit's limit";
        EXPECT_EQ(d.Values().RightMargin, 400);
    }
}

} // namespace

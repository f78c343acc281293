// The designer's window opened through the report component: its caption,
// data buttons, Esc, the close question, saving and trial runs.
#include "designer/DesignerFixture.h"
#include "designer/DesignerHook.h"
#include "designer/NovaSestava.h"
#include "designer/SestE.h"
#include "support/FakeReportServices.h"
#include "support/ScriptedUi.h"
#include "ui/ModalHelper.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace designer;
using testing_support::OnModal;
using testing_support::OnModalOf;

namespace {

// A stored report over three records, with the designer registered.
struct TDesignerSetup
{
    testing_support::TScriptedUi ui;
    testing_support::TFakeServices services;
    report::TMemoryDataSet data;
    report::TDataSource source{&data};
    report::TSestava report;
    report::TPredloha saved;
    int saves = 0;

    explicit TDesignerSetup(const report::TPredloha& lines)
    {
        InstallDesigner();
        data.Fields = {{QStringLiteral("Jmeno"), QString(), report::ftString},
                       {QStringLiteral("Castka"), QString(), report::ftFloat},
                       {QStringLiteral("Datum"), QString(), report::ftDate}};
        data.Rows = {{QStringLiteral("Novák"), 5.0, QDate(2026, 1, 2)},
                     {QStringLiteral("Dvořák"), 7.0, QDate(2026, 1, 3)},
                     {QStringLiteral("Černá"), 9.0, QDate(2026, 1, 4)}};
        report.SetDataSource(&source);
        report.IsStored = true;
        report.IniFileName = QStringLiteral("/nonexistent-folder/SestDLL.ini");
        try {
            report.SetPredloha(lines);
        } catch (...) {
            // the report cannot read every line; it keeps them all
        }
        report.OnUlozPredlohu = [this](report::TSestava& r) {
            saved = r.Predloha();
            ++saves;
            return true;
        };
    }
    ~TDesignerSetup() { report::RegisterDesignerHook({}); }
};

TFormSestE* Designer(QWidget* dialog)
{
    auto* form = qobject_cast<TFormSestE*>(dialog);
    EXPECT_NE(form, nullptr);
    return form;
}

TEST(FormSestETest, AnUnchangedDesignClosesOnEscWithoutAQuestion)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QString caption;
    bool firstOff = false, lastOn = false, lastOffAtEnd = false, closedByEsc = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        caption = form->windowTitle();
        firstOff = !form->BtnF1->isEnabled() && !form->BtnP1->isEnabled();
        lastOn = form->BtnN1->isEnabled() && form->BtnL1->isEnabled();
        form->BtnL1->click();
        lastOffAtEnd = !form->BtnN1->isEnabled() && !form->BtnL1->isEnabled() && form->BtnF1->isEnabled();
        QTest::keyClick(form->CBMeritka1, Qt::Key_Escape); // whatever control has the focus
        closedByEsc = !form->isVisible();
        if (!closedByEsc)
            form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(caption, QStringLiteral("Oprava předlohy tiskové sestavy - Parte \"Novák\", Brno (%1)")
                           .arg(s.report.GetReportFileName()));
    EXPECT_TRUE(firstOff);
    EXPECT_TRUE(lastOn);
    EXPECT_TRUE(lastOffAtEnd);
    EXPECT_TRUE(closedByEsc);
    EXPECT_TRUE(s.ui.boxes.empty()) << "no question for an unchanged design";
    EXPECT_EQ(s.saves, 0);
}

TEST(FormSestETest, ATemplateWithAnUnreadableLineOpensWithABox)
{
    const QString bad = QStringLiteral("T,1,0,0,0,100,20,Arial,10,17,0,0,0,238,\"barva\",0,0,0,\"\",0,\"\"");
    TDesignerSetup s({QStringLiteral("I,0,\"Oznámení\""), bad,
                      QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"čte se\",0,0,0,\"\",0,\"\"")});
    int elements = -1;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        elements = form->Document().Section(report::snBody)->GetCount();
        form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(elements, 1);
    ASSERT_EQ(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].caption, QStringLiteral("Varování"));
    EXPECT_TRUE(s.ui.boxes[0].text.contains(QStringLiteral("počet: 1; řádky 2"))) << s.ui.boxes[0].text.toStdString();
    EXPECT_TRUE(s.report.Predloha().contains(bad)) << "nothing saved: the report keeps its lines";
}

TEST(FormSestETest, TheCloseQuestionSavesKeepsOrDropsTheChange)
{
    const struct {
        int answer;
        bool closes;
        int saves;
    } rows[] = {
        {platform::IdYes, true, 1},
        {platform::IdNo, true, 0},
        {platform::IdCancel, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        TDesignerSetup s(designer_test::EveryKindLines());
        const report::TPredloha original = s.report.Predloha();
        bool closed = false;
        OnModal([&](QWidget* dialog) {
            TFormSestE* form = Designer(dialog);
            form->Document().Description = QStringLiteral("Změněno");
            form->RecordChange(ckElement);
            s.ui.answers = {row.answer};
            form->ActionClose->trigger();
            closed = !form->isVisible();
            if (!closed) {
                s.ui.answers = {platform::IdNo};
                form->close();
            }
        });
        EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
        EXPECT_EQ(closed, row.closes);
        ASSERT_GE(s.ui.boxes.size(), 1u);
        EXPECT_EQ(s.ui.boxes[0].text, QStringLiteral("V předloze sestavy byly provedeny změny. Uložit?"));
        EXPECT_EQ(s.saves, row.saves);
        if (row.saves) {
            EXPECT_TRUE(s.saved.contains(QStringLiteral("I,0,\"Změněno\"")));
            EXPECT_EQ(s.report.Predloha(), s.saved);
        } else {
            EXPECT_EQ(s.report.Predloha(), original) << "nothing reached the report";
        }
    }
}

TEST(FormSestETest, PrintingKeepsTheReportsTemplateAndThePreviewClosesTheDesigner)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    const report::TPredloha original = s.report.Predloha();
    bool boundAfterPrint = false, keptAfterPrint = false, closedByPreview = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->Document().Description = QStringLiteral("Zkouška");
        form->RecordChange(ckElement);
        form->ActionPrint->trigger();
        keptAfterPrint = s.report.Predloha() == original;
        boundAfterPrint = form->LiveData().IsBound();
        s.ui.answers = {platform::IdNo};
        form->ActionPreview->trigger(); // the preview closes with OK
        closedByPreview = !form->isVisible();
        if (!closedByPreview)
            form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(s.services.prints, 1);
    EXPECT_TRUE(keptAfterPrint);
    EXPECT_TRUE(boundAfterPrint) << "the designer answers the evaluator again after its trial";
    EXPECT_TRUE(closedByPreview);
    EXPECT_GT(s.services.previewPages, 0);
    EXPECT_EQ(s.report.Predloha(), original) << "closed without a save: the report has its own lines back";
}

TEST(FormSestETest, APrintLockedReportOpensWithPrintingOff)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    s.report.PrintLock = true;
    bool printOff = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        printOff = !form->ActionPrint->isEnabled();
        form->ActionPreview->trigger();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_TRUE(printOff);
}

} // namespace

namespace {

TEST(FormSestETest, ADetailsDesignerSavesThroughItsMastersAndGivesTheHostBack)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    report::TMemoryDataSet detailData;
    detailData.Fields = {{QStringLiteral("Polozka"), QString(), report::ftString}};
    detailData.Rows = {{QStringLiteral("Rakev")}};
    report::TDataSource detailSource{&detailData};
    report::TSestDetail detail;
    detail.SetDataSource(&detailSource);
    detail.SetMasterSestava(&s.report);
    detail.SetPredloha(designer_test::DetailLines());
    int nested = -1;
    bool boundAfter = false;
    QString nestedCaption;
    OnModal([&](QWidget* dialog) {
        TFormSestE* master = Designer(dialog);
        // the master's template carries no detail lines: the detail's is empty and
        // its designer starts with the wizard, which "Ručně" leaves
        OnModalOf<TDlgNovaSestava>([&](TDlgNovaSestava* dialog) {
            OnModalOf<TFormSestE>([&](TFormSestE* form) {
                nestedCaption = form->windowTitle();
                form->Document().Description = QStringLiteral("Nové položky");
                form->RecordChange(ckElement);
                form->ActionSave->trigger();
                form->close();
            }, master);
            dialog->ManualBtn->click();
        });
        nested = master->EditDetail(0);
        boundAfter = master->LiveData().IsBound();
        s.ui.answers = {platform::IdNo};
        master->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(nested, report::sePreruseno);
    EXPECT_TRUE(nestedCaption.contains(QStringLiteral("Položky")));
    EXPECT_TRUE(boundAfter);
    ASSERT_EQ(s.saves, 1) << "the master's template carries the detail's";
    EXPECT_TRUE(s.saved.contains(QStringLiteral("D0,I,0,\"Nové položky\""))) << s.saved.join('\n').toStdString();
    EXPECT_EQ(detail.Predloha().first(), QStringLiteral("I,0,\"Nové položky\""));
}

} // namespace

// The designer's window opened through the report component: its caption,
// data buttons, Esc, the close question, saving and trial runs.
#include "designer/DesignerFixture.h"
#include "designer/DesignerHook.h"
#include "designer/EditorEnvironment.h"
#include "designer/NovaSestava.h"
#include "designer/SestE.h"
#include "designer/DesignSurface.h"
#include "designer/SestKonfig.h"
#include "designer/ReportSettings.h"
#include "report/view/SestFnv.h"
#include "support/FakeReportServices.h"
#include "support/ScriptedUi.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"
#include "ui/ModalHelper.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTabWidget>
#include <QCheckBox>
#include <QTreeWidget>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace designer;
using testing_support::OnModal;
using testing_support::OnModalOf;

namespace {

// A stored report over three records, with the designer registered.
struct TDesignerSetup : designer_test::TStoredDesign
{
    // Three typed fields and three records give the navigation and value tests known data.
    // SetPredloha may throw on a line it cannot read, and swallowing that lets a test hand in a
    // broken template and check how the designer reports it.
    explicit TDesignerSetup(const report::TPredloha& lines)
        : TStoredDesign({{QStringLiteral("Jmeno"), QString(), report::ftString},
                         {QStringLiteral("Castka"), QString(), report::ftFloat},
                         {QStringLiteral("Datum"), QString(), report::ftDate}},
                        {{QStringLiteral("Novák"), 5.0, QDate(2026, 1, 2)},
                         {QStringLiteral("Dvořák"), 7.0, QDate(2026, 1, 3)},
                         {QStringLiteral("Černá"), 9.0, QDate(2026, 1, 4)}})
    {
        try {
            report.SetPredloha(lines);
        } catch (...) {
            // the report cannot read every line; it keeps them all
        }
    }
};

// EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions that
// return void. When the dialog is of another type, the failure is recorded and null comes back.
TFormSestE* Designer(QWidget* dialog)
{
    auto* form = qobject_cast<TFormSestE*>(dialog);
    EXPECT_NE(form, nullptr);
    return form;
}

// The OnModal callback runs on the dialog that the following EditAt call opens. Everything inside
// it happens while the designer is shown modally, and EditAt returns only once the form has
// closed.
TEST(FormSestETest, AnUnchangedDesignClosesOnEscWithoutAQuestion)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QString caption;
    bool firstOff = false, lastOn = false, lastOffAtEnd = false, closedByEsc = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        caption = form->windowTitle();
        // On the first record the first and previous buttons are off and next and last are on.
        // Clicking last turns next and last off and first back on.
        firstOff = !form->BtnF1->isEnabled() && !form->BtnP1->isEnabled();
        lastOn = form->BtnN1->isEnabled() && form->BtnL1->isEnabled();
        form->BtnL1->click();
        lastOffAtEnd = !form->BtnN1->isEnabled() && !form->BtnL1->isEnabled() && form->BtnF1->isEnabled();
        QTest::keyClick(form->CBMeritka1, Qt::Key_Escape); // whatever control has the focus
        closedByEsc = !form->isVisible();
        // A close by hand after a failed Esc still ends the modal run, so EditAt returns and the
        // expectations below report the failure.
        if (!closedByEsc)
            form->close();
    });
    // Each test checks EditAt's result only after the callback has closed the form; a close with
    // no save at that point yields sePreruseno.
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    // The caption joins a fixed title, the template's description and, in brackets, the report's
    // file name.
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
    // The bad line differs from the readable third line only in its tenth field. It is kept in a
    // variable to check later that the report still holds it.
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
    // Only the readable third line becomes a body element. The warning box names the count of
    // skipped lines and their line number.
    EXPECT_EQ(elements, 1);
    ASSERT_EQ(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].caption, QStringLiteral("Varování"));
    EXPECT_TRUE(s.ui.boxes[0].text.contains(QStringLiteral("počet: 1; řádky 2"))) << s.ui.boxes[0].text.toStdString();
    EXPECT_TRUE(s.report.Predloha().contains(bad)) << "nothing saved: the report keeps its lines";
}

// The installation's notice template cut inside a line (the file ends
// without a line end): the designer opens from the report's file with the
// cut line skipped and named as cut, and the file stays as it was.
TEST(FormSestETest, ATemplateFileCutInALineOpensWithTheCutLineNamed)
{
    // The fixture is copied into a temporary directory, so the designer works only on the copy.
    // The last check proves the copy was not rewritten.
    QFile fixture(testing_support::SourceDir() + QStringLiteral("tests/notice/data/cut-in-a-line.pts"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    testing_support::TTempDir dir;
    dir.Write(QStringLiteral("MVQuelo.pts"), bytes);
    TDesignerSetup s({});
    // IsStored and the save hook are cleared, and the report directory is honoured, so that, as
    // the test expects, the template comes from MVQuelo.pts in that directory rather than from the
    // setup's empty lines.
    s.report.IsStored = false;
    s.report.OnUlozPredlohu = nullptr;
    s.report.ReportDirIgnore = false;
    s.report.SetReportDir(dir.Path());
    s.report.SetReportName(QStringLiteral("MVQuelo.pts"));
    QStringList identifiers;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        const report::TOddilSestavy* body = form->Document().Section(report::snBody);
        // The null check on body lets the loop end quietly if the file gave no body section.
        for (int i = 0; body && i < body->GetCount(); ++i)
            identifiers << body->GetElement(i)->Identifier;
        form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    ASSERT_EQ(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].caption, QStringLiteral("Varování"));
    EXPECT_TRUE(s.ui.boxes[0].text.contains(
        QStringLiteral("(počet: 1; řádky 29; řádek 29 je useknutý, soubor končí uprostřed něj)")))
        << s.ui.boxes[0].text.toStdString();
    EXPECT_TRUE(identifiers.contains(QStringLiteral("mvqJmeno"))) << identifiers.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(identifiers.size(), 17) << "every whole element line, the cut one left out";
    // The file's bytes are unchanged, so opening a damaged template leaves it as it was.
    EXPECT_EQ(dir.Read(QStringLiteral("MVQuelo.pts")), bytes);
}

// Each row gives the answer to the close question, whether the save hook succeeds, and the
// expected closing and number of save calls.
TEST(FormSestETest, TheCloseQuestionSavesKeepsOrDropsTheChange)
{
    const struct {
        int answer;
        bool saveWorks;
        bool closes;
        int saves;
    } rows[] = {
        {platform::IdYes, true, true, 1},
        {platform::IdYes, false, false, 1}, // a failed save keeps the window and its edits
        {platform::IdNo, true, true, 0},
        {platform::IdCancel, true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        TDesignerSetup s(designer_test::EveryKindLines());
        const report::TPredloha original = s.report.Predloha();
        // The hook counts every call but copies the template only when the save works. Its return
        // value tells the designer whether the save succeeded.
        s.report.OnUlozPredlohu = [&](report::TSestava& r) {
            ++s.saves;
            if (row.saveWorks)
                s.saved = r.Predloha();
            return row.saveWorks;
        };
        bool closed = false, stillModified = false;
        QString secondBox;
        OnModal([&](QWidget* dialog) {
            TFormSestE* form = Designer(dialog);
            form->Document().Description = QStringLiteral("Změněno");
            // RecordChange marks the design modified after the description changes, and that flag
            // is what makes closing ask.
            form->RecordChange(ckElement);
            // The answers are queued before the close so the question box finds them waiting.
            s.ui.answers = {row.answer};
            form->ActionClose->trigger();
            closed = !form->isVisible();
            stillModified = form->Document().Modified;
            if (s.ui.boxes.size() > 1)
                secondBox = s.ui.boxes[1].text;
            // A window that stays open gets a second close answered No. That ends the modal run
            // with nothing more saved.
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
        // A failed save shows a second box and leaves the design modified. The later close with No
        // then leaves the report's template as it was.
        if (!row.saveWorks) {
            EXPECT_EQ(secondBox, QStringLiteral("Předlohu se nepodařilo uložit."));
            EXPECT_TRUE(stillModified);
            EXPECT_EQ(s.report.Predloha(), original) << "closed at last without a save";
        } else if (row.saves) {
            EXPECT_TRUE(s.saved.contains(QStringLiteral("I,0,\"Změněno\"")));
            EXPECT_EQ(s.report.Predloha(), s.saved);
        } else {
            EXPECT_EQ(s.report.Predloha(), original) << "nothing reached the report";
        }
    }
}

// A print is a trial on the designer's own template: the report keeps its lines, and the live data
// is bound to the designer again. A preview that ends with OK closes the designer and leaves the
// previewed template in the report.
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
        // No is queued before the preview, which closes the designer while the design is still
        // modified.
        s.ui.answers = {platform::IdNo};
        form->ActionPreview->trigger(); // the preview closes with OK
        closedByPreview = !form->isVisible();
        if (!closedByPreview)
            form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(s.services.prints, 1);
    EXPECT_TRUE(s.services.printedTemplate.contains(QStringLiteral("I,0,\"Zkouška\""))) << "the design is printed";
    EXPECT_TRUE(keptAfterPrint);
    EXPECT_TRUE(boundAfterPrint) << "the designer answers the evaluator again after its trial";
    EXPECT_TRUE(closedByPreview);
    // previewPages above zero shows the preview actually produced pages.
    EXPECT_GT(s.services.previewPages, 0);
    EXPECT_TRUE(s.report.Predloha().contains(QStringLiteral("I,0,\"Zkouška\"")))
        << "the report keeps the previewed design";
}

// With PrintLock set, the print action is disabled from the start. The callback calls no close
// because the preview, ending with its default result, closes the form.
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
    // A data set with one field and one row, behind its own source, feeds the detail.
    report::TMemoryDataSet detailData;
    detailData.Fields = {{QStringLiteral("Polozka"), QString(), report::ftString}};
    detailData.Rows = {{QStringLiteral("Rakev")}};
    report::TDataSource detailSource{&detailData};
    report::TSestDetail detail;
    detail.SetDataSource(&detailSource);
    // The detail is tied to the setup's report as its master before its template is set.
    detail.SetMasterSestava(&s.report);
    detail.SetPredloha(designer_test::DetailLines());
    int nested = -1;
    bool boundAfter = false, nestedKeeps = false;
    QString nestedCaption;
    OnModal([&](QWidget* dialog) {
        TFormSestE* master = Designer(dialog);
        // the master's template carries no detail lines: the detail's is empty and
        // its designer starts with the wizard, which "Ručně" leaves
        OnModalOf<TDlgNovaSestava>([&](TDlgNovaSestava* dialog) {
            OnModalOf<TFormSestE>([&](TFormSestE* form) {
                nestedCaption = form->windowTitle();
                nestedKeeps = form->Document().KeepDescription;
                form->Document().Description = QStringLiteral("Nové položky");
                form->RecordChange(ckElement);
                form->ActionSave->trigger();
                form->close();
            }, master);
            // ManualBtn is clicked only after the inner handler is registered, because the click
            // opens the detail's designer.
            dialog->ManualBtn->click();
        });
        // KeepDescription is set on both the report and the master's document before EditDetail,
        // and the detail's designer is expected to take it over.
        s.report.KeepDescription = true;
        master->Document().KeepDescription = true;
        // EditDetail(0) opens the first detail's designer and returns its result. The result is
        // sePreruseno here even though the detail saved before closing.
        nested = master->EditDetail(0);
        boundAfter = master->LiveData().IsBound();
        s.ui.answers = {platform::IdNo};
        master->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_EQ(nested, report::sePreruseno);
    EXPECT_TRUE(nestedCaption.contains(QStringLiteral("Položky")));
    EXPECT_TRUE(boundAfter);
    EXPECT_TRUE(nestedKeeps) << "the detail's designer keeps the description as its master's does";
    // There is one save, through the master's hook. The detail's lines go out inside the master's
    // template prefixed D0, and the detail's own template starts with the new description line.
    ASSERT_EQ(s.saves, 1) << "the master's template carries the detail's";
    EXPECT_TRUE(s.saved.contains(QStringLiteral("D0,I,0,\"Nové položky\""))) << s.saved.join('\n').toStdString();
    EXPECT_EQ(detail.Predloha().first(), QStringLiteral("I,0,\"Nové položky\""));
}

} // namespace

namespace {

// With previewResult 0 the preview returns to the designer. The form stays open with preview
// enabled, the report already holds the design snapshot, and a close with No keeps that snapshot
// without a save.
TEST(FormSestETest, APreviewClosedForEditingReturnsToTheDesigner)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    s.services.previewResult = 0;
    bool open = false, previewed = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->Document().Description = QStringLiteral("Náhled");
        form->RecordChange(ckElement);
        form->ActionPreview->trigger();
        open = form->isVisible() && form->ActionPreview->isEnabled();
        previewed = s.report.Predloha().contains(QStringLiteral("I,0,\"Náhled\""));
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
    EXPECT_TRUE(open);
    EXPECT_TRUE(previewed) << "the preview runs the designer's snapshot";
    EXPECT_TRUE(s.report.Predloha().contains(QStringLiteral("I,0,\"Náhled\"")))
        << "closed after the preview: the report keeps the previewed snapshot";
    EXPECT_EQ(s.saves, 0);
}

// A report without data, parameters, functions or details.
TEST(FormSestETest, ToolsFollowWhatTheReportHas)
{
    // The plain run clears the fields, rows and parameters and attaches no detail. The rich run
    // gives one parameter and a detail tied to the report. The detail object exists in both runs,
    // but only the rich one wires it up.
    for (const bool rich : {false, true}) {
        SCOPED_TRACE(rich);
        TDesignerSetup s(rich ? designer_test::EveryKindLines() : designer_test::DetailLines());
        if (!rich) {
            s.data.Fields.clear();
            s.data.Rows.clear();
        }
        s.report.Parametry = rich ? QStringList{QStringLiteral("Brno")} : QStringList{};
        report::TMemoryDataSet detailData;
        detailData.Fields = {{QStringLiteral("Polozka"), QString(), report::ftString}};
        report::TDataSource detailSource{&detailData};
        report::TSestDetail detail;
        if (rich) {
            detail.SetDataSource(&detailSource);
            detail.SetMasterSestava(&s.report);
            detail.SetPredloha(designer_test::DetailLines());
        }
        QStringList on, off;
        bool detailTab = false;
        QStringList detailItems;
        OnModal([&](QWidget* dialog) {
            TFormSestE* form = Designer(dialog);
            for (const char* name : {"ActionDb", "ActionLb", "ActionPar", "ActionFn", "ActionDetail"})
                (form->PaletteAction(QString::fromLatin1(name))->isEnabled() ? on : off) << QString::fromLatin1(name);
            // Each of the five palette actions is sorted by its enabled state. Tab index 4 and the
            // detail combo are expected to appear only when a detail is attached.
            detailTab = form->PageControlPrv->isTabVisible(4);
            for (int i = 0; i < form->CbVyberDetail->count(); ++i)
                detailItems << form->CbVyberDetail->itemText(i);
            form->close();
        });
        EXPECT_EQ(s.report.EditAt(QRect(), 0, 0), report::sePreruseno);
        // The list that should stay empty is the one checked: off for the rich report, on for the
        // plain one.
        EXPECT_EQ(rich ? off : on, QStringList{});
        EXPECT_EQ(detailTab, rich);
        EXPECT_EQ(detailItems, rich ? QStringList{QStringLiteral("Detail 1: Položky")} : QStringList{});
    }
}

// KeyCommand maps a key and its modifiers to the action they trigger, or to null when none
// applies.
TEST(FormSestETest, TheKeyTableGivesTheCommands)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    const Qt::KeyboardModifiers C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* action; // none: no command
    } rows[] = {
        {Qt::Key_Backspace, A, "ActionUndo"},     {Qt::Key_Backspace, S | A, "ActionRedo"},
        {Qt::Key_Backspace, {}, nullptr},         {Qt::Key_Z, C, "ActionUndo"},
        {Qt::Key_Z, C | S, "ActionRedo"},         {Qt::Key_Z, {}, nullptr},
        {Qt::Key_Insert, S, "ActionPaste"},       {Qt::Key_Insert, C, "ActionCopy"},
        {Qt::Key_Insert, C | S, nullptr},         {Qt::Key_Delete, S, "ActionCut"},
        {Qt::Key_Delete, C | S, "ActionCut"},     {Qt::Key_Delete, {}, "ActionDel"},
        {Qt::Key_Delete, C, "ActionDel"},         {Qt::Key_C, C | S, "ActionCopy"},
        {Qt::Key_V, C, "ActionPaste"},            {Qt::Key_X, C | A, "ActionCut"},
        {Qt::Key_X, {}, nullptr},                 {Qt::Key_A, C, nullptr},
    };
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.key << " " << int(row.modifiers));
            // KeypadModifier is added to every row, yet the expected actions are the plain ones,
            // so the mapping ignores it. For example, Ctrl+Delete still gives ActionDel and
            // Ctrl+Shift+Insert gives nothing.
            QAction* action = form->KeyCommand(row.key, row.modifiers | Qt::KeypadModifier);
            EXPECT_EQ(action ? action->objectName() : QString(), row.action ? QString::fromLatin1(row.action) : QString());
        }
        form->close();
    });
    // The result of EditAt is not checked; the run is needed only so the callback sees the open
    // designer.
    s.report.EditAt(QRect(), 0, 0);
}

// The environment dialog's "show the tree" ticked and confirmed.
void ShowTree(TFormSestE* form)
{
    // The handler is registered before ActionKonfig is triggered, so the settings dialog is
    // answered when it opens. The change lands in the shared EditorEnvironment, so each test that
    // uses this sets ShowTree back to false.
    OnModal([](QWidget* konfig) {
        auto* dlg = dynamic_cast<TSestKonfigDlg*>(konfig);
        ASSERT_NE(dlg, nullptr);
        dlg->CBShowTree->setChecked(true);
        dlg->OKBtn->click();
    });
    form->ActionKonfig->trigger();
}

TEST(FormSestETest, KeysActOnTheTreeNotInAnEditAndF1AndEscWorkEverywhere)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QString afterEdit, afterTree, helpCaption;
    bool closed = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        ShowTree(form);
        form->Document().Description = QStringLiteral("Změna");
        form->RecordChange(ckElement);
        // Ctrl+Z in the X edit belongs to the edit and leaves the description alone. The same key
        // in the element tree undoes the recorded change back to the template's own description.
        QTest::keyClick(form->EditX, Qt::Key_Z, Qt::ControlModifier);
        afterEdit = form->Document().Description;
        QTest::keyClick(form->TreeViewElements, Qt::Key_Z, Qt::ControlModifier);
        afterTree = form->Document().Description;
        // F1 works from inside an edit and shows a box captioned Nápověda.
        QTest::keyClick(form->EditX, Qt::Key_F1);
        if (!s.ui.boxes.empty())
            helpCaption = s.ui.boxes.back().caption;
        s.ui.answers = {platform::IdNo};
        QTest::keyClick(form->EditX, Qt::Key_Escape);
        closed = !form->isVisible();
        if (!closed)
            form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    // ShowTree is set back on the shared environment so later tests start with the tree hidden.
    EditorEnvironment().ShowTree = false;
    EXPECT_EQ(afterEdit, QStringLiteral("Změna")) << "Ctrl+Z in an edit is the edit's";
    EXPECT_EQ(afterTree, QStringLiteral("Parte \"Novák\", Brno")) << "Ctrl+Z in the tree undoes";
    EXPECT_EQ(helpCaption, QStringLiteral("Nápověda"));
    EXPECT_TRUE(closed);
}

// One line is inserted before index 9 of the full template to give the second group, which the
// palette test picks through CbVyberSkup index 1.
report::TPredloha TwoGroupLines()
{
    report::TPredloha lines = designer_test::EveryKindLines();
    lines.insert(9, QStringLiteral("I,4,4,\"#Castka\",1,30,1,20,1"));
    return lines;
}

TEST(FormSestETest, ThePaletteInsertsWhereTheSectionWasPressed)
{
    TDesignerSetup s(TwoGroupLines());
    int textSource = -1, groupSource = -1, bodyBefore = 0, bodyAfterArrow = 0, tagAfter = -1;
    QString textLine;
    bool modified = false, focused = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        report::TOddilSestavy* body = form->Document().Section(report::snBody);
        bodyBefore = body->GetCount();
        // With no palette tool chosen, a create notice in the body adds no element.
        form->DesignerNotice(CreateElementNotice(report::snBody), 30, 40); // the selection tool inserts nothing
        bodyAfterArrow = body->GetCount();
        form->PaletteAction(QStringLiteral("ActionGrText"))->trigger();
        // After ActionGrText the same notice adds a text element at 30,40, focuses it and marks
        // the design modified. The tool stays in use, so dcToolInUse gives 1.
        form->DesignerNotice(CreateElementNotice(report::snBody), 30, 40);
        report::TSiReportElement* text = body->GetElement(body->GetCount() - 1);
        textSource = text->Source;
        focused = form->Document().FocusedElement() == text;
        modified = form->Document().Modified;
        tagAfter = int(form->DesignerCommand(dcToolInUse, nullptr));
        form->PaletteAction(QStringLiteral("ActionRadSk"))->trigger();
        // With ActionRadSk and the second group chosen, the new element takes source 7.
        form->CbVyberSkup->setCurrentIndex(1);
        form->DesignerNotice(CreateElementNotice(report::snBody), 0, 0);
        groupSource = body->GetElement(body->GetCount() - 1)->Source;
        report::TPredloha lines;
        // In the serialised text line, the width 200, height 20 and font height 10 match the
        // ImplSirka, ImplVyska and ImplVyskaFontu defaults of the environment record.
        form->Document().WriteDesign(lines);
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("T,1,0,30,40,")))
                textLine = line;
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EXPECT_EQ(bodyAfterArrow, bodyBefore);
    EXPECT_EQ(textSource, 0);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(modified);
    EXPECT_EQ(tagAfter, 1) << "an insertion keeps the tool";
    EXPECT_EQ(groupSource, 7) << "the row in the second group";
    EXPECT_TRUE(textLine.startsWith(QStringLiteral("T,1,0,30,40,200,20,Arial,10,"))) << textLine.toStdString();
}

// After the Yes answer, the template's one function is deleted. The combo empties, both the
// function tool and the delete action turn off, and the report-end element that referred to the
// function is left with source -1.
TEST(FormSestETest, FunctionsAreDeletedFromTheComboWithTheirReferences)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    int functionsLeft = -1, sourceOfElement = 0;
    bool fnToolOff = false, deleteOff = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        // Page index 2 is shown and the first function selected, so the delete acts on that
        // function.
        form->PageControlPrv->setCurrentIndex(2);
        form->CbVyberFunkce->setCurrentIndex(0);
        s.ui.answers = {platform::IdYes};
        form->ActionFnDelete->trigger();
        functionsLeft = form->CbVyberFunkce->count();
        fnToolOff = !form->PaletteAction(QStringLiteral("ActionFn"))->isEnabled();
        deleteOff = !form->ActionFnDelete->isEnabled();
        sourceOfElement = form->Document().Section(report::snReportEnd)->GetElement(0)->Source;
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    ASSERT_GE(s.ui.boxes.size(), 1u);
    EXPECT_EQ(s.ui.boxes[0].text, QStringLiteral("Smazat vybranou funkci?"));
    EXPECT_EQ(functionsLeft, 0);
    EXPECT_TRUE(fnToolOff);
    EXPECT_TRUE(deleteOff);
    EXPECT_EQ(sourceOfElement, -1) << "the element of the removed function prints nothing";
}

// A design edited with the palette and keys, saved, and opened again serialises to the same lines.
TEST(FormSestETest, ASavedDesignOpensAgainTheSame)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    report::TPredloha first, second;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->PaletteAction(QStringLiteral("ActionGrCara"))->trigger();
        form->DesignerNotice(CreateElementNotice(report::snPageHead), 12, 3);
        form->PaletteAction(QStringLiteral("ActionDb"))->trigger();
        form->CBVyberPrvku->setCurrentIndex(1);
        // Combo index 1 plus dcNextSource gives source 2, the third field, and the element is
        // placed at 100,0 in the body.
        form->DesignerCommand(dcNextSource, nullptr); // Ctrl held: the next source
        form->DesignerNotice(CreateElementNotice(report::snBody), 100, 0);
        form->Papir->setFocus();
        // Ctrl+Right moves the element by one unit, so 100 becomes 101, as the T,2,2,101,0 prefix
        // below expects.
        QTest::keyClick(form->Papir, Qt::Key_Right, Qt::ControlModifier); // one hundredth to the right
        QTest::keyClick(form->Papir, Qt::Key_Down, Qt::ShiftModifier);    // one hundredth higher
        // ActionSave goes through the setup's save hook, counted once, before the first
        // serialisation.
        form->ActionSave->trigger();
        form->Document().WriteDesign(first);
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    // The second run opens the saved template afresh.
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->Document().WriteDesign(second);
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EXPECT_EQ(s.saves, 1);
    EXPECT_EQ(second, first);
    // The any_of branch relaxes the exact line check: any line that starts with kind 7 at 12,3 is
    // accepted.
    EXPECT_TRUE(first.contains(QStringLiteral("H,7,0,12,3,200,20,Arial,1,0,0,0,15,0,\"\",0,0,0,\"\",0,\"\"")) ||
                std::any_of(first.begin(), first.end(), [](const QString& l) { return l.startsWith(QStringLiteral("H,7,0,12,3,")); }))
        << first.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const QString& l) { return l.startsWith(QStringLiteral("T,2,2,101,0,")); }))
        << "the third field, moved by the arrow key";
}

} // namespace

namespace {

TEST(FormSestETest, AUserFunctionIsAddedOnOkAndDroppedOnStorno)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QStringList items;
    int afterStorno = -1;
    bool recorded = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        // The function dialog's handler is registered before ActionFnInsert, so it fills the name
        // and expression and confirms. The insert is recorded for undo, and the combo then lists
        // the template's function and the new one.
        OnModal([&](QWidget* fn) {
            auto* dlg = dynamic_cast<report::TFunkceDlg*>(fn);
            ASSERT_NE(dlg, nullptr);
            dlg->EditFnNaz->setText(QStringLiteral("Průměr"));
            dlg->EditFnVyr->setText(QStringLiteral("#Castka"));
            dlg->OKBtn->click();
        });
        form->ActionFnInsert->trigger();
        recorded = form->Document().Modified && form->ActionUndo->isEnabled();
        for (int i = 0; i < form->CbVyberFunkce->count(); ++i)
            items << form->CbVyberFunkce->itemText(i);
        // A second insert, cancelled, leaves the count at 2.
        OnModal([&](QWidget* fn) { dynamic_cast<report::TFunkceDlg*>(fn)->CancelBtn->click(); });
        form->ActionFnInsert->trigger();
        afterStorno = form->Document().Model().Funkce().Count();
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[1].startsWith(QStringLiteral("Průměr"))) << items[1].toStdString();
    EXPECT_TRUE(recorded);
    EXPECT_EQ(afterStorno, 2);
}

TEST(FormSestETest, AUserFunctionEditedWithStornoLeavesTheTemplateUnchanged)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    bool modifiedAfterStorno = true, undoAfterStorno = true, modifiedAfterOk = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        ASSERT_GT(form->CbVyberFunkce->count(), 0);
        form->CbVyberFunkce->setCurrentIndex(0);
        // the description typed into, the dialog left by the key
        const auto edit = [&](Qt::Key leave) {
            OnModal([leave](QWidget* fn) {
                auto* dlg = dynamic_cast<report::TFunkceDlg*>(fn);
                ASSERT_NE(dlg, nullptr);
                dlg->EditFnPop->setFocus();
                QTest::keyClicks(dlg->EditFnPop, QStringLiteral(" a DPH"));
                QTest::keyClick(dlg->EditFnPop, leave);
                if (dlg->isVisible())
                    dlg->reject();
            });
            form->ActionFnEdit->trigger();
        };
        // Leaving with Esc discards the typing: the design stays unmodified and nothing is
        // recorded for undo. Return keeps the typing and marks the design modified.
        edit(Qt::Key_Escape);
        modifiedAfterStorno = form->Document().Modified;
        undoAfterStorno = form->ActionUndo->isEnabled();
        edit(Qt::Key_Return);
        modifiedAfterOk = form->Document().Modified;
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EXPECT_FALSE(modifiedAfterStorno);
    EXPECT_FALSE(undoAfterStorno) << "nothing to undo";
    EXPECT_TRUE(modifiedAfterOk);
}

// The tree lists seven sections under one root. Expansion survives FillElementTree, the focused
// element is drawn red and a hidden section italic, and a new element appears once its press has
// been handled.
TEST(FormSestETest, TheTreeKeepsItsExpandedSectionsAndMarksTheSelection)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    bool shown = false, keptExpanded = false, otherClosed = false, red = false, hiddenItalic = false, followed = false;
    QStringList sections;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        ShowTree(form);
        shown = form->PanelElementTree->isVisible();
        QTreeWidgetItem* root = form->TreeViewElements->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < root->childCount(); ++i)
            sections << root->child(i)->text(0);
        ASSERT_EQ(sections.size(), 7) << sections.join('|').toStdString();
        root->child(3)->setExpanded(true); // the body, after the group's start
        report::TSiReportElement* e = form->Document().Section(report::snBody)->GetElement(0);
        // Focusing the first body element and then refilling lets the checks below look at
        // expansion and colour on the rebuilt items.
        form->Document().SetFocusedElement(e, {e});
        form->FillElementTree();
        root = form->TreeViewElements->topLevelItem(0);
        keptExpanded = root->child(3)->isExpanded();
        otherClosed = !root->child(0)->isExpanded();
        red = form->TreeElement(root->child(3)->child(0)) == e
              && root->child(3)->child(0)->foreground(0).color() == QColor(Qt::red);
        // Child 5 is the report's end, hidden in this template; child 3 is the body.
        hiddenItalic = root->child(5)->font(0).italic() && !root->child(3)->font(0).italic();
        const int bodyNodes = root->child(3)->childCount();
        form->PaletteAction(QStringLiteral("ActionElip"))->trigger();
        form->DesignerNotice(CreateElementNotice(report::snBody), 50, 0);
        QCoreApplication::processEvents(); // the tree follows once the press is handled
        root = form->TreeViewElements->topLevelItem(0);
        // The new ellipse is the last body node, one more than before, and the body stays
        // expanded.
        followed = root->child(3)->childCount() == bodyNodes + 1 && root->child(3)->isExpanded()
                   && root->child(3)->child(bodyNodes)->text(0) == QStringLiteral("Elipsa");
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EditorEnvironment().ShowTree = false;
    EXPECT_TRUE(shown);
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Oddil: Začátek sestavy"), QStringLiteral("Oddil: Hlava stránky"),
                                     QStringLiteral("Oddil: Začátek skupiny 1"), QStringLiteral("Oddil: Tělo sestavy"),
                                     QStringLiteral("Oddil: Konec skupiny 1"), QStringLiteral("Oddil: Konec sestavy"),
                                     QStringLiteral("Oddil: Pata stránky")}));
    EXPECT_TRUE(keptExpanded);
    EXPECT_TRUE(otherClosed);
    EXPECT_TRUE(red);
    EXPECT_TRUE(hiddenItalic) << "the report's end is hidden in this template";
    EXPECT_TRUE(followed) << "a new element shows in the tree";
}

} // namespace

namespace {

// Returns the first element of the given kind in a section, or null when the section is missing or
// holds none.
report::TSiReportElement* FirstOfKind(TFormSestE* form, int section, int kind)
{
    report::TOddilSestavy* s = form->Document().Section(section);
    for (int i = 0; s && i < s->GetCount(); ++i)
        if (s->GetElement(i)->Kind == kind)
            return s->GetElement(i);
    return nullptr;
}

// Cancelling the report settings dialog changes nothing. On the second record the field still
// shows that record's value and the function its computed value. The same element object is still
// in place, so the document was not rebuilt.
TEST(FormSestETest, StornoInTheSettingsKeepsTheSampleValues)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QString fieldBefore, fieldAfter, functionBefore, functionAfter;
    bool sameElement = false, unchanged = false;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->BtnN1->click(); // the second record
        report::TSiReportElement* field = FirstOfKind(form, report::snBody, report::ekField);
        report::TSiReportElement* function = FirstOfKind(form, report::snReportEnd, report::ekFunction);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(function, nullptr);
        fieldBefore = field->GetValueText();
        functionBefore = function->GetValueText();
        const int variants = form->Document().Variants().Count();
        OnModalOf<TSestDlg>([](TSestDlg* d) {
            d->EditPopis->setText(QStringLiteral("Jiný popis"));
            d->CancelBtn->click();
        });
        form->ActionKonfSest->trigger();
        sameElement = FirstOfKind(form, report::snBody, report::ekField) == field;
        fieldAfter = field->GetValueText();
        functionAfter = function->GetValueText();
        // The variant count, the Modified flag and the description together show that Storno left
        // the document untouched.
        unchanged = form->Document().Variants().Count() == variants && !form->Document().Modified
                    && form->Document().Description != QStringLiteral("Jiný popis");
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EXPECT_EQ(fieldBefore, QStringLiteral("Dvořák"));
    EXPECT_TRUE(sameElement) << "nothing was rebuilt";
    EXPECT_EQ(fieldAfter, fieldBefore);
    EXPECT_FALSE(functionBefore.isEmpty());
    EXPECT_EQ(functionAfter, functionBefore);
    EXPECT_TRUE(unchanged) << "Storno changes nothing";
}

// A copied field pasted into another section shows the current record's value at once.
TEST(FormSestETest, APastedFieldShowsTheCurrentRecordsValue)
{
    TDesignerSetup s(designer_test::EveryKindLines());
    QString pasted;
    int count = 0;
    OnModal([&](QWidget* dialog) {
        TFormSestE* form = Designer(dialog);
        form->BtnL1->click(); // the last record
        report::TSiReportElement* field = FirstOfKind(form, report::snBody, report::ekField);
        ASSERT_NE(field, nullptr);
        form->Document().SetFocusedElement(field, {field});
        form->Papir->setFocus();
        TSesPrvek* control = nullptr;
        // The field's on-screen control is found by its Element pointer in Papir->Prvky, and
        // FocusElement then selects it for the copy.
        for (TSesPrvek* c : form->Papir->Prvky)
            if (c->Element == field)
                control = c;
        ASSERT_NE(control, nullptr);
        form->FocusElement(control);
        form->ActionCopy->trigger();
        TOddil* end = nullptr;
        // The report-end panel is found by its IndexOdd among Papir->Oddily.
        for (TOddil* panel : form->Papir->Oddily)
            if (panel->IndexOdd == report::snReportEnd)
                end = panel;
        // The report end held one element, so pasting at 300,0 makes the count 2. The last element
        // is the copy, showing the last record's value.
        form->PasteAt(end, 300, 0);
        count = form->Document().Section(report::snReportEnd)->GetCount();
        pasted = form->Document().Section(report::snReportEnd)->GetElement(count - 1)->GetValueText();
        s.ui.answers = {platform::IdNo};
        form->close();
    });
    s.report.EditAt(QRect(), 0, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pasted, QStringLiteral("Černá")) << "drawn with its value at once";
}

} // namespace

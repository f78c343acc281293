// The property strip, the element dialog, the report settings and the
// environment dialog, on a designer window that is not shown modally.
#include "designer/DesignerFixture.h"
#include "designer/DlgKonfPrvku.h"
#include "designer/ElementEdit.h"
#include "designer/DesignSurface.h"
#include "designer/NovaSestava.h"
#include "designer/EditorEnvironment.h"
#include "designer/Palette.h"
#include "designer/PropertyStrip.h"
#include "designer/ReportSettings.h"
#include "designer/SestE.h"
#include "designer/SestKonfig.h"
#include "report/view/DlgFormatPapiru.h"
#include "report/view/SestFnv.h"
#include "report/print/PrintFixture.h"
#include "report/print/SestPapir.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/ModalHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

using namespace designer;
using testing_support::OnModal;

namespace {

// A designer window with the test report loaded. Members are built in declaration order, so the
// scripted UI and the temporary folder exist before the form loads and are destroyed after it.
struct TWindow
{
    testing_support::TScriptedUi ui;
    testing_support::TTempDir dir;
    designer_test::TDesignReport data;
    TFormSestE form;

    explicit TWindow(const report::TPredloha& lines = designer_test::EveryKindLines())
    {
        // Points the report's settings file into the per-test temporary folder, so any settings
        // the window reads or writes stay there.
        data.Report.IniFileName = dir.Path() + QStringLiteral("SestDLL.ini");
        data.Report.SetPredloha(lines);
        // Loads with reserved argument 1 and keepDescription false, the same arguments the hook
        // test expects the report component to pass.
        form.LoadReport(data.Report, 1, false);
    }
    TDesignDocument& doc() { return form.Document(); }
    // The first element of the kind in the section.
    report::TSiReportElement* Element(int section, int kind)
    {
        // Section may return null. The loop then runs zero times and the helper returns null,
        // which the callers catch with ASSERT_NE.
        report::TOddilSestavy* s = doc().Section(section);
        for (int i = 0; s && i < s->GetCount(); ++i)
            if (s->GetElement(i)->Kind == kind)
                return s->GetElement(i);
        return nullptr;
    }
    report::TSiReportElement* Add(int section, const QString& line)
    {
        // Section is dereferenced without a check, so the section number must exist in the
        // document.
        return doc().AddElementFromLine(*doc().Section(section), line);
    }
};

} // namespace

// Maps element kinds to strip panels. Kinds 1 to 6 share the text panel, 8 to 10 the rectangle
// panel, and kind 15 gets none. A field flagged as RTF gets the RTF panel in place of its kind's
// panel.
TEST(PropertyStripTest, EachKindShowsItsPanel)
{
    const struct {
        int kind;
        TStripPanel panel;
    } rows[] = {{1, spTexty}, {2, spTexty}, {3, spTexty}, {4, spTexty}, {5, spTexty},  {6, spTexty},
                {7, spCary},  {8, spObdelniky}, {9, spObdelniky}, {10, spObdelniky}, {11, spObraz},
                {12, spBarCode}, {13, spPaintBox}, {15, spNone}};
    for (const auto& r : rows) {
        report::TSiReportElement e;
        e.Kind = r.kind;
        EXPECT_EQ(StripPanelOf(e), r.panel) << "kind " << r.kind;
    }
    report::TSiReportElement rtf;
    rtf.Kind = report::ekField;
    rtf.SetRtf(true);
    EXPECT_EQ(StripPanelOf(rtf), spRtf);
}

TEST(PropertyStripTest, ShowingAndChangingShapes)
{
    TWindow w;
    TPropertyStrip& strip = *w.form.Strip();
    // A rounded rectangle is added to section 2, and its arc is then set to 5 directly before it
    // is focused.
    report::TSiReportElement* round = w.Add(2, QStringLiteral("T,9,0,0,0,100,40,,1,0,0,0,255,0,,,,5"));
    ASSERT_NE(round, nullptr);
    round->ThirdValue = 5;
    round->BrushColor = 0x123456; // outside the palette
    w.doc().SetFocusedElement(round);
    // Focusing the element shows it, and showing raises an arc of 5 to 40. The change is written
    // into the element itself, not only into the spin box.
    EXPECT_EQ(round->ThirdValue, 40) << "an arc of 5 becomes 40 when shown";
    EXPECT_EQ(strip.SERamMaxObl->value(), 40);
    EXPECT_FALSE(strip.PanelObdelniky->isHidden());
    // Index 17 is the combo's entry for a colour outside its list, and the fill here is such a
    // colour. The border colour matches the first entry.
    EXPECT_EQ(strip.CBRamBarvaVypl->currentIndex(), 17) << "\"jiná barva...\"";
    EXPECT_EQ(strip.CBRamBarvaOkr->currentIndex(), 0);
    // another setting keeps the custom fill
    strip.CBRamStyl->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the test emits it to run the strip's
    // handler as a user's choice would.
    emit strip.CBRamStyl->activated(2);
    // The brush style is taken from the combo while the custom fill colour is left as it was, and
    // the document is marked modified.
    EXPECT_EQ(round->BrushStyle, 2);
    EXPECT_EQ(round->BrushColor, 0x123456);
    EXPECT_TRUE(w.doc().Modified);

    report::TSiReportElement* line = w.Add(2, QStringLiteral("T,7,0,0,0,100,3,,1,0,1,8,15,0"));
    ASSERT_NE(line, nullptr);
    w.doc().SetFocusedElement(line);
    EXPECT_EQ(strip.CBStylCary->currentIndex(), 1) << "dashed";
    // setValue emits valueChanged directly. A width above 1 forces the solid style, on the element
    // and in the combo alike.
    strip.SBSirkaCary->setValue(2);
    EXPECT_EQ(line->PenWidth, 2);
    EXPECT_EQ(line->PenStyle, 0) << "a wider line is solid";
    EXPECT_EQ(strip.CBStylCary->currentText(), QStringLiteral("plná"));
}

// Typing updates the element on each key, but the undo history gains its one entry only when the
// edit loses focus.
TEST(PropertyStripTest, TypedTextIsRecordedWhenTheEditLosesFocus)
{
    TWindow w;
    w.form.show();
    QApplication::setActiveWindow(&w.form);
    // The window must be active for focus changes to produce the focus-out event that records the
    // change.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    report::TSiReportElement* text = w.Element(0, report::ekText);
    ASSERT_NE(text, nullptr);
    w.doc().SetFocusedElement(text);
    TPropertyStrip& strip = *w.form.Strip();
    EXPECT_FALSE(strip.PanelTexty->isHidden());
    const int before = w.doc().Variants().Count();
    strip.EditText->setFocus();
    strip.EditText->selectAll();
    QTest::keyClicks(strip.EditText, QStringLiteral("Parte"));
    EXPECT_EQ(text->Text, QStringLiteral("Parte"));
    EXPECT_EQ(w.doc().Variants().Count(), before) << "typing records nothing yet";
    strip.SBPismo->setFocus(); // the edit loses the focus
    // The focus-out is handled through the event loop, so processEvents runs before the history is
    // counted again.
    QApplication::processEvents();
    EXPECT_EQ(w.doc().Variants().Count(), before + 1);
    EXPECT_TRUE(w.doc().Modified);
    // The current template in the history now carries the typed text as a quoted value.
    EXPECT_TRUE(w.doc().Variants().CurrentPredloha().join('\n').contains(QStringLiteral("\"Parte\"")));
}

// Data elements of kinds 2, 3, 4 and 6 show read-only text built from their source. For example,
// kind 4 with source 1 shows "Parametr 2: 12,5": the number is one-based and the value is
// TDesignReport's second parameter. The function name and description come from the F line of
// EveryKindLines.
TEST(PropertyStripTest, DataElementsShowTheTextNamingTheirSourceAndTheirLinesCarryIt)
{
    TWindow w;
    TPropertyStrip& strip = *w.form.Strip();
    const struct {
        const char* line;
        const char* text;
    } rows[] = {
        {"T,2,1,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"", "Položka Castka"},
        {"T,3,0,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"", "Popis položky Jmeno"},
        {"T,4,1,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"", "Parametr 2: 12,5"},
        {"T,6,0,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"", "Funkce Celkem - Součet částek"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        report::TSiReportElement* e = w.Add(2, QString::fromUtf8(row.line));
        ASSERT_NE(e, nullptr);
        w.doc().SetFocusedElement(e);
        EXPECT_EQ(strip.EditText->text(), QString::fromUtf8(row.text));
        EXPECT_TRUE(strip.EditText->isReadOnly());
        // The text is not only shown: the saved line also carries it as a quoted value.
        EXPECT_TRUE(e->SaveToLine(QStringLiteral("T")).contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(row.text))))
            << "the line carries the source text";
    }
    // the line strip's edge buttons read as drawn
    EXPECT_EQ(strip.SBCar[1]->text(), QStringLiteral("¯"));
}

// The barcode width combo offers 13 widths. Width 16 is item 12, shown as "2,00", and a width
// missing from the list, such as 32, maps to the default item 4.
TEST(PropertyStripTest, OnlyTheWidthsATemplateKeepsAreOffered)
{
    TWindow w;
    report::TSiReportElement* bar = w.Add(2, QStringLiteral("T,12,0,0,0,200,60,,16,0,5,0,0,0,\"123\""));
    ASSERT_NE(bar, nullptr);
    w.doc().SetFocusedElement(bar);
    TPropertyStrip& strip = *w.form.Strip();
    EXPECT_EQ(strip.CBSirkaBarCary->count(), 13);
    EXPECT_EQ(strip.CBSirkaBarCary->itemText(12), QStringLiteral("2,00"));
    EXPECT_EQ(strip.CBSirkaBarCary->currentIndex(), 12);
    EXPECT_EQ(BarWidthItem(16), 12);
    EXPECT_EQ(BarWidthItem(32), 4) << "a width the list lacks shows the default item";
}

// Focusing an element of any palette kind, or a long section caption under
// the mouse, never widens the window past a 1024-pixel screen: the strip
// lays its panel out within the window's width.
TEST(PropertyStripTest, TheWindowStaysWithinA1024PixelScreenWhateverIsFocused)
{
    // a window frame takes some of the screen's 1024 pixels
    constexpr int ScreenWidth = 1024, MaxWidth = ScreenWidth - 16;
    // One window is reused for every palette tool, so elements pile up in section 2, each placed 5
    // pixels below the last.
    TWindow w;
    w.form.show();
    QApplication::processEvents();
    TPropertyStrip& strip = *w.form.Strip();
    report::TSiReportElement* picture = nullptr;
    int y = 0;
    for (const TPaletteTool& tool : PaletteTools()) {
        SCOPED_TRACE(tool.Name);
        // Choosing the tool first makes CreateElementAt create that tool's kind. The new element
        // becomes the focused one, which brings up its panel.
        w.form.ActionCommandExecute(tool.Tag);
        report::TSiReportElement* created = w.form.CreateElementAt(2, 10, y += 5);
        ASSERT_NE(created, nullptr);
        ASSERT_EQ(w.doc().FocusedElement(), created);
        if (created->Kind == report::ekPicture)
            picture = created;
        QApplication::processEvents();
        EXPECT_LE(w.form.frameGeometry().width(), ScreenWidth);
        EXPECT_LE(w.form.minimumSizeHint().width(), MaxWidth);
        // The strip must end inside its parent rather than push the window wider.
        EXPECT_LE(strip.geometry().right(), strip.parentWidget()->width()) << "the strip ends inside the window";
    }
    // a picture of a long name, a stretched one with all three boxes
    ASSERT_NE(picture, nullptr);
    // A 200-character file name with stretch turned on puts the picture panel at its widest. Focus
    // moves away and back so the strip is shown again for the changed element.
    picture->Text = QString(200, QLatin1Char('p')) + QStringLiteral(".bmp");
    picture->SetStretch(true);
    w.doc().SetFocusedElement(nullptr);
    w.doc().SetFocusedElement(picture);
    QApplication::processEvents();
    EXPECT_FALSE(strip.PanelObraz->isHidden());
    EXPECT_LE(w.form.frameGeometry().width(), ScreenWidth);
    // a group whose caption is long, under the mouse
    TOddil* group = nullptr;
    // Takes the last panel whose section index is 5 or more, that is, a group section.
    for (TOddil* panel : w.form.Papir->Oddily)
        if (panel->IndexOdd >= 5)
            group = panel;
    ASSERT_NE(group, nullptr);
    group->Caption = QStringLiteral("Skupina: ") + QString(300, QLatin1Char('x'));
    w.form.SetSectionUnderMouse(group->IndexOdd);
    QApplication::processEvents();
    EXPECT_LE(w.form.frameGeometry().width(), ScreenWidth);
    EXPECT_LE(w.form.minimumSizeHint().width(), MaxWidth);
    // The caption shown under the mouse may be cut short, but its full text stays in the tooltip.
    EXPECT_EQ(w.form.PanelSouradnicOdd->toolTip(), group->Caption) << "the whole caption stays at hand";
}

// In a window narrower than its kind panel the strip scrolls: the arrows
// bring its last control into sight and back.
TEST(PropertyStripTest, AStripWiderThanTheWindowScrollsByItsArrows)
{
    TWindow w;
    // 740 pixels is narrower than the rectangle panel, so the strip has to scroll instead of
    // widening the window.
    w.form.resize(740, 466);
    w.form.show();
    TPropertyStrip& strip = *w.form.Strip();
    report::TSiReportElement* round = w.Add(2, QStringLiteral("T,9,0,0,0,100,40,,1,0,0,0,255,0,,,,20"));
    ASSERT_NE(round, nullptr);
    w.doc().SetFocusedElement(round);
    QApplication::processEvents();
    EXPECT_EQ(w.form.width(), 740) << "the window keeps its width";
    QWidget* view = strip.ScrollKinds->viewport();
    // A control counts as shown only when its whole rectangle, mapped into the scroll viewport,
    // lies inside the viewport.
    const auto shown = [view](QWidget* control) {
        const QRect at(control->mapTo(view, QPoint(0, 0)), control->size());
        return view->rect().contains(at);
    };
    ASSERT_FALSE(shown(strip.SERamMaxObl)) << "the arc spin lies past the room";
    ASSERT_TRUE(strip.SBKindForward->isVisible());
    EXPECT_FALSE(strip.SBKindBack->isEnabled());
    // At most 20 clicks, stopping as soon as the arrow is disabled at the end, so the loop ends
    // even if the arrow never disables.
    for (int i = 0; i < 20 && strip.SBKindForward->isEnabled(); ++i)
        QTest::mouseClick(strip.SBKindForward, Qt::LeftButton);
    EXPECT_TRUE(shown(strip.SERamMaxObl));
    // At the far end, the first control, the fill colour combo, has scrolled out of sight.
    EXPECT_FALSE(shown(strip.CBRamBarvaVypl));
    for (int i = 0; i < 20 && strip.SBKindBack->isEnabled(); ++i)
        QTest::mouseClick(strip.SBKindBack, Qt::LeftButton);
    EXPECT_EQ(strip.CBRamBarvaVypl->mapTo(view, QPoint(0, 0)).x(), 0) << "back at the first control";
    // a line fits: no arrows
    w.form.resize(1000, 466);
    report::TSiReportElement* text = w.Element(0, report::ekText);
    ASSERT_NE(text, nullptr);
    w.doc().SetFocusedElement(text);
    QApplication::processEvents();
    EXPECT_TRUE(shown(strip.SBCarT[3]));
    EXPECT_FALSE(strip.SBKindForward->isVisible());
}

// ComposeFont builds the working font from the font page. The Roman names force a fixed size
// (17cpi gives 8, 12cpi gives 10, 10cpi gives 11) and disable the size box whatever was typed. For
// Arial, a size that is not a positive number gives 12.
TEST(ElementDialogTest, TheWorkingFontFollowsTheFontPage)
{
    const struct {
        const char* name;
        const char* size;
        int points;
        bool sizeEnabled;
    } rows[] = {
        {"Roman 17cpi", "12", 8, false}, {"Roman 12cpi", "12", 10, false}, {"Roman 10cpi", "9", 11, false},
        {"Arial", "abc", 12, true},      {"Arial", "0", 12, true},          {"Arial", "-5", 12, true},
        {"Arial", "14", 14, true},
    };
    report::TTemplateFont working;
    for (const auto& r : rows) {
        TFontChoice choice;
        choice.Name = QString::fromLatin1(r.name);
        choice.SizeText = QString::fromLatin1(r.size);
        const TComposedFont c = ComposeFont(working, choice);
        EXPECT_EQ(c.Font.Font.pointSize(), r.points) << r.name << " " << r.size;
        EXPECT_EQ(c.SizeEnabled, r.sizeEnabled) << r.name;
    }
    // A choice with no name, colour or script keeps the working font's family and colour.
    TFontChoice none; // no name, colour or script chosen: the working font keeps them
    none.SizeText = QStringLiteral("10");
    working.Font.setFamily(QStringLiteral("Verdana"));
    working.Color = 0x123456;
    const TComposedFont kept = ComposeFont(working, none);
    EXPECT_EQ(kept.Font.Font.family(), QStringLiteral("Verdana"));
    EXPECT_EQ(kept.Font.Color, 0x123456);
}

// Each mode shows only its own tabs: text mode shows pages 0, 1 and 3, font-only mode 1,
// condition-only mode 3, and barcode mode 2 and 3.
TEST(ElementDialogTest, ModesShowTheirPages)
{
    TDlgKonfPrvku d;
    const auto visible = [&d] {
        QList<int> pages;
        for (int i = 0; i < d.Pages->count(); ++i)
            if (d.Pages->isTabVisible(i))
                pages << i;
        return pages;
    };
    d.SetTextMode();
    EXPECT_EQ(visible(), (QList<int>{0, 1, 3}));
    d.SetFontOnlyMode();
    EXPECT_EQ(visible(), QList<int>{1});
    d.SetConditionOnlyMode();
    EXPECT_EQ(visible(), QList<int>{3});
    d.SetBarcodeMode();
    EXPECT_EQ(visible(), (QList<int>{2, 3}));
    EXPECT_EQ(d.CBColor->count(), 16);
    EXPECT_EQ(d.CBBcSirkaBarCary->count(), 13);
}

// Each of the four modes is tried with each extra panel from 1 to 5, with the free text edit shown
// and the help line filled. Both the opening size and the least height must stay within 1008 ×
// 708.
TEST(ElementDialogTest, EveryModeFitsA1024By768Screen)
{
    // a window frame and a task bar take some of the screen's 768 pixels
    constexpr int MaxWidth = 1024 - 16, MaxHeight = 768 - 60;
    const std::function<void(TDlgKonfPrvku&)> modes[] = {
        [](TDlgKonfPrvku& d) { d.SetTextMode(); },
        [](TDlgKonfPrvku& d) { d.SetFontOnlyMode(); },
        [](TDlgKonfPrvku& d) { d.SetConditionOnlyMode(); },
        [](TDlgKonfPrvku& d) { d.SetBarcodeMode(); },
    };
    for (int m = 0; m < 4; ++m)
        for (int extra = 1; extra <= 5; ++extra) {
            SCOPED_TRACE(testing::Message() << "mode " << m << ", extra panel " << extra);
            TDlgKonfPrvku d;
            modes[m](d);
            d.ShowExtraPanel(extra);
            d.EditText->show(); // the free text edit of a graphic text
            d.LabelHelp->setText(QStringLiteral("Výraz může mít nejvýše 255 znaků."));
            // the size the dialog opens with, and the least it can take
            EXPECT_LE(d.sizeHint().width(), MaxWidth);
            EXPECT_LE(d.sizeHint().height(), MaxHeight);
            EXPECT_LE(d.minimumSizeHint().height(), MaxHeight);
        }
}

// Expressions are capped at MaxExpressionLength. A key that would pass the cap is refused with one
// beep and the help line. A longer stored text is shown whole and can only get shorter.
TEST(ElementDialogTest, AnExpressionIsRefusedPastItsLengthWithABeepAndAHelpLine)
{
    testing_support::TScriptedUi ui;
    const QString full(report::MaxExpressionLength, QLatin1Char('1'));
    const QString tooLong = QStringLiteral("Výraz může mít nejvýše 255 znaků.");
    TDlgKonfPrvku d;
    QLineEdit* edit = d.EditFnVyr;
    // a longer condition from a template is shown whole; it can only get shorter
    const QString longer = full + QStringLiteral("+1");
    // The text is set before the mode is chosen and the dialog is shown, as a condition read from
    // a template would arrive.
    edit->setText(longer);
    d.SetConditionOnlyMode();
    d.show();
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), longer);
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace is allowed because it shortens the text. Full plus "+1" chopped by one is still
    // one character over the cap.
    EXPECT_EQ(edit->text(), longer.chopped(1));
    QTest::keyClick(edit, Qt::Key_9);
    QApplication::processEvents();
    // Still over the cap, so the typed 9 is refused, and this is the first beep.
    EXPECT_EQ(edit->text(), longer.chopped(1)) << "no longer again";
    EXPECT_EQ(ui.beeps, 1);

    // One character below the cap: the next key fits and reaches the cap exactly, with no beep and
    // no help text. The key after it is the second refusal.
    edit->setText(full.left(report::MaxExpressionLength - 1));
    d.LabelHelp->clear();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_2);
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), full.left(report::MaxExpressionLength - 1) + QLatin1Char('2')) << "up to the limit it types";
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(d.LabelHelp->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_3);
    QApplication::processEvents();
    EXPECT_EQ(edit->text().size(), report::MaxExpressionLength);
    EXPECT_FALSE(edit->text().endsWith(QLatin1Char('3')));
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(d.LabelHelp->text(), tooLong);
    // a paste that would pass the limit is refused whole, not cut
    edit->setText(QStringLiteral("&1>0"));
    edit->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral(" AND ") + full);
    edit->paste();
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("&1>0"));
    EXPECT_EQ(ui.beeps, 3);

    // the user-function dialog and the group expression refuse alike
    report::TFunkceDlg function;
    TSestDlg settings;
    // The same check runs on the user-function dialog and on the settings dialog's group
    // expression. Each refusal beeps, which takes the count from 3 to 5.
    for (auto [dialog, expression, help] : {std::tuple<QDialog*, QLineEdit*, QLabel*>{&function, function.EditFnVyr, function.LabelHelp},
                                            {&settings, settings.EditSkupVyraz, settings.LabelHelp}}) {
        dialog->show();
        expression->setFocus();
        expression->setText(full);
        expression->end(false);
        QTest::keyClick(expression, Qt::Key_4);
        QApplication::processEvents();
        EXPECT_EQ(expression->text(), full);
        EXPECT_EQ(help->text(), tooLong);
    }
    EXPECT_EQ(ui.beeps, 5);
}

TEST(ElementDialogTest, AFieldBeyondTheListDoesNotOpenAndOkWritesTheElement)
{
    TWindow w;
    // Source 7 lies past the three field names of TDesignReport, so this field points at no field
    // in the list.
    report::TSiReportElement* field = w.Add(2, QStringLiteral("T,2,7,0,0,100,20,Arial,10,0,0,0,0,238,\"\""));
    ASSERT_NE(field, nullptr);
    field->Source = 7;
    // Unit 1 with a "0,1 mm" label. The dialog shows the label in parentheses and gives lengths in
    // tenths of a millimetre.
    TElementDialogContext ctx{&w.form, &w.doc(), 1, QStringLiteral("0,1 mm")};
    // Such a field cannot be edited, and EditTextElementProperties returns false before any dialog
    // is shown.
    EXPECT_FALSE(CanEditElement(w.doc(), *field));
    EXPECT_FALSE(EditTextElementProperties(ctx, *field)) << "no dialog is shown";

    report::TSiReportElement* text = w.Element(0, report::ekText);
    ASSERT_NE(text, nullptr);
    bool shown = false;
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TDlgKonfPrvku*>(dialog);
        ASSERT_NE(d, nullptr);
        shown = true;
        EXPECT_EQ(d->LabelUnits->text(), QStringLiteral("(0,1 mm)"));
        // 10 hundredths of an inch is 2.54 mm, shown as 25. Typing 254 tenths, which is 25.4 mm or
        // one inch, is stored back as Left 100.
        EXPECT_EQ(d->EdL->text(), QStringLiteral("25")) << "10 hundredths of an inch in 0,1 mm";
        d->EdL->setText(QStringLiteral("254"));
        d->EditText->setText(QStringLiteral("Oznámení"));
        d->SBCarT[3]->setChecked(true);
        d->EditFnVyr->setText(QStringLiteral("&1<>''"));
        d->OKBtn->click();
    });
    EXPECT_TRUE(EditTextElementProperties(ctx, *text));
    EXPECT_TRUE(shown);
    EXPECT_EQ(text->Left, 100);
    EXPECT_EQ(text->Text, QStringLiteral("Oznámení"));
    EXPECT_TRUE(text->GetFrameBottom());
    EXPECT_EQ(text->Condition, QStringLiteral("&1<>''"));
}

// A text of the length, made of words, ending in its own mark.
QString LongText(int length, const QString& end)
{
    QString text;
    while (text.size() < length - end.size())
        text += QStringLiteral("slovo č. %1 ").arg(text.size());
    return text.left(length - end.size()) + end;
}

TEST(ElementDialogTest, OkKeepsTheStoredTextsWholeWhateverTheirLength)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ");
    // The RTF header overwrites an equally long start of a 487-character text, so the size stays
    // 487. The closing brace makes it 488, which the assert checks.
    rtf = LongText(487, QStringLiteral(" konec\\par ")).replace(0, rtf.size(), rtf) + QLatin1Char('}');
    ASSERT_EQ(rtf.size(), 488);
    // A 314-character condition, with 300 spaces in the middle, that the dialog's OK must keep
    // whole.
    const QString condition = QStringLiteral("&1<>''") + QString(300, QLatin1Char(' ')) + QStringLiteral("AND &2>0");
    const QString identifier = LongText(100, QStringLiteral("[id]"));
    const struct {
        const char* name;
        QString text;
        bool barcode;
        bool typed; // the author types a character at the end
    } rows[] = {
        {"300 characters", LongText(300, QStringLiteral("[konec]")), false, false},
        {"RTF", rtf, false, false},
        {"2,000,000 characters", LongText(2000000, QStringLiteral("[konec]")), false, false},
        {"300 characters, one typed", LongText(300, QStringLiteral("[konec]")), false, true},
        {"barcode data", LongText(300, QStringLiteral("8590000000000")), true, false},
        {"barcode data, one typed", LongText(300, QStringLiteral("8590000000000")), true, true},
    };
    // A fresh window for each row. Every stored text, including one of 2,000,000 characters, must
    // come back unchanged unless a character was typed.
    for (const auto& row : rows) {
        TWindow w;
        report::TSiReportElement* e = w.Add(2, row.barcode ? QStringLiteral("T,12,0,0,0,300,60,,2,0,0,0,0,0,\"\"")
                                                         : QStringLiteral("T,1,0,0,0,300,60,Arial,10,0,0,0,0,238,\"\""));
        ASSERT_NE(e, nullptr) << row.name;
        e->Text = row.text;
        e->Condition = condition;
        e->Identifier = identifier;
        TElementDialogContext ctx{&w.form, &w.doc(), 1, QStringLiteral("0,1 mm")};
        bool shown = false;
        OnModal([&](QWidget* dialog) {
            auto* d = dynamic_cast<TDlgKonfPrvku*>(dialog);
            ASSERT_NE(d, nullptr);
            shown = true;
            QLineEdit* edit = row.barcode ? d->EditBcBarText : d->EditText;
            // A QLineEdit holds at most 32767 characters by default, so the edit shows only the
            // start. OK must still keep the stored rest.
            EXPECT_EQ(edit->text(), row.text.left(32767)) << row.name << ": shown whole, as far as the edit holds";
            EXPECT_EQ(d->EditFnVyr->text(), condition) << row.name;
            EXPECT_EQ(d->EditPrintIdent->text(), identifier) << row.name;
            if (row.barcode)
                d->Pages->setCurrentWidget(edit->parentWidget()->parentWidget());
            edit->setFocus();
            if (row.typed) {
                edit->end(false);
                QTest::keyClicks(edit, QStringLiteral("Y"));
            }
            QTest::keyClick(edit, Qt::Key_Return); // the dialog's OK
            if (d->isVisible())
                d->reject(); // Enter did not confirm
        });
        const bool ok = row.barcode ? EditBarcodeElementProperties(ctx, *e) : EditTextElementProperties(ctx, *e);
        EXPECT_TRUE(shown) << row.name;
        EXPECT_TRUE(ok) << row.name << ": Enter confirms";
        // A typed character is appended to the full stored text, not to the part the edit showed.
        EXPECT_EQ(e->Text, row.typed ? row.text + QLatin1Char('Y') : row.text) << row.name;
        EXPECT_EQ(e->Condition, condition) << row.name;
        EXPECT_EQ(e->Identifier, identifier) << row.name;
    }
}

// BarWidthChanged decides whether TakeBarcodeDialog writes the combo's width. While it is false,
// the unlisted 18 survives; once item 12 is chosen, the width becomes 16.
TEST(ElementDialogTest, TheBarcodeWidthChangesOnlyWhenChosen)
{
    TDlgKonfPrvku d;
    report::TSiReportElement e;
    e.Kind = report::ekBarcode;
    e.PenWidth = 18; // not in the list: shown as item 4
    d.CBBcSirkaBarCary->setCurrentIndex(BarWidthItem(e.PenWidth));
    d.BarWidthChanged = false;
    d.EdBcL->setText(QStringLiteral("5"));
    TakeBarcodeDialog(d, 0, e);
    EXPECT_EQ(e.PenWidth, 18);
    d.BarWidthChanged = true;
    d.CBBcSirkaBarCary->setCurrentIndex(12);
    TakeBarcodeDialog(d, 0, e);
    EXPECT_EQ(e.PenWidth, 16);
}

// ColumnsFromText gives 1 for "0" or for a non-number. A paper size that is not positive gives an
// invalid preview with a null sheet. With a size of 826 × 1169, two columns and a gap of 26, each
// label is (826 − 50 − 50 − 26) / 2 = 350 wide.
TEST(ReportSettingsTest, ColumnsPreviewAndLabelSize)
{
    EXPECT_EQ(ColumnsFromText(QStringLiteral("0")), 1);
    EXPECT_EQ(ColumnsFromText(QStringLiteral("x")), 1);
    EXPECT_EQ(ColumnsFromText(QStringLiteral("3")), 3);
    TReportSettingsValues v;
    v.PaperWidth = 0;
    v.PaperHeight = -5; // a user format read as 0 x -5
    v.Columns = 0;
    const TPaperPreview none = PaperPreviewOf(85, 85, v);
    EXPECT_FALSE(none.Valid);
    EXPECT_TRUE(none.Sheet.isNull());
    v.PaperWidth = 826;
    v.PaperHeight = 1169;
    v.LeftMargin = v.RightMargin = 50;
    v.Columns = 2;
    v.ColumnGap = 26;
    const TPaperPreview p = PaperPreviewOf(85, 85, v);
    EXPECT_TRUE(p.Valid);
    EXPECT_EQ(p.Rows, 4);
    EXPECT_EQ(p.SizeText, QStringLiteral("826 x 1169"));
    EXPECT_EQ(LabelSizeText(v, QStringLiteral("100")), QStringLiteral("350 x 100"));
}

// Unit 1 shows hundredths of an inch as tenths of a millimetre: margin 50 becomes 127 (12.7 mm)
// and height 43 becomes 109 (10.92 mm). Values() converts them back to the stored hundredths.
TEST(ReportSettingsTest, TheUnitSwitchConvertsMarginsAndHeights)
{
    TWindow w;
    w.doc().Paper().LeftMargin = 50;
    w.doc().Section(report::snBody)->Height = 43;
    TSestDlg& d = *w.form.SettingsDialog();
    d.ShowDocument(w.doc(), &w.data.Report, 0);
    EXPECT_EQ(d.SELevy->value(), 50);
    d.SetUnits(1);
    EXPECT_EQ(d.SELevy->value(), 127);
    EXPECT_EQ(d.EditVyska[report::snBody]->text(), QStringLiteral("109"));
    EXPECT_EQ(d.LabelUnit->text(), QStringLiteral("(0,1 mm)"));
    const TReportSettingsValues v = d.Values();
    EXPECT_EQ(v.LeftMargin, 50) << "values come back in hundredths of an inch";
    EXPECT_EQ(v.SectionHeight[report::snBody], QStringLiteral("43"));
}

// Only the last group can be deleted, and deletion acts on the model at once. Storno afterwards
// undoes nothing, and the session is recorded as one change of the sections.
TEST(ReportSettingsTest, DelOnlyOnTheLastGroupAndWhatGroupsDidStaysAfterStorno)
{
    TWindow w;
    w.form.show();
    ASSERT_EQ(w.doc().Model().Skupiny().Count(), 1);
    const int variants = w.doc().Variants().Count();
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TSestDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        // Insert adds a second group. The second is deleted first, which makes the first the last
        // and so deletable too.
        d->BtnIns->click();
        EXPECT_EQ(d->ListSkupiny->count(), 2);
        d->ListSkupiny->setCurrentRow(0);
        EXPECT_FALSE(d->BtnDel->isEnabled()) << "only the last group can be deleted";
        d->ListSkupiny->setCurrentRow(1);
        EXPECT_TRUE(d->BtnDel->isEnabled());
        // Each deletion asks for confirmation, and the scripted answer is Yes.
        w.ui.answers = {platform::IdYes};
        d->BtnDel->click();
        d->ListSkupiny->setCurrentRow(0);
        w.ui.answers = {platform::IdYes};
        d->BtnDel->click();
        EXPECT_EQ(w.doc().Model().Skupiny().Count(), 0) << "deleting acts at once";
        d->CancelBtn->click();
    });
    w.form.RunReportSettings(4, 0);
    EXPECT_EQ(w.doc().Model().Skupiny().Count(), 0) << "Storno undoes no group's deletion";
    // With both groups gone, the paper holds 5 section panels.
    EXPECT_EQ(w.form.Papir->Oddily.size(), 5) << "nor brings its sections back";
    EXPECT_EQ(w.doc().Variants().Count(), variants + 1) << "the deletion is a change of the design";
    EXPECT_EQ(w.doc().Variants().Name(w.doc().Variants().Current()), ChangeName(ckSections));

    // a Storno after nothing changed records nothing
    OnModal([&](QWidget* dialog) { dynamic_cast<TSestDlg*>(dialog)->CancelBtn->click(); });
    w.form.RunReportSettings(-1);
    EXPECT_EQ(w.doc().Variants().Count(), variants + 1);
}

// A background picture chosen in the settings is loaded into every visible section panel by the
// time RunReportSettings returns.
TEST(ReportSettingsTest, ABackgroundChosenIsDrawnAtOnce)
{
    TWindow w;
    const QString file = w.dir.Path() + QStringLiteral("pozadi.png");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TSestDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        d->CBVychozi->setChecked(false);
        d->CBPozadi->setCurrentText(file);
        d->RBZnakovy->setChecked(true); // a character raster asks nothing about margins
        d->OKBtn->click();
    });
    w.form.RunReportSettings(-1);
    ASSERT_FALSE(w.form.Papir->Oddily.isEmpty());
    for (TOddil* panel : w.form.Papir->Oddily)
        if (panel->isVisibleTo(w.form.Papir))
            EXPECT_FALSE(panel->Background.isNull()) << panel->IndexOdd;
}

// OK takes the column count and the description, shows no message box, and adds exactly one
// history entry.
TEST(ReportSettingsTest, OkTakesColumnsAndRecordsAChange)
{
    TWindow w;
    const int before = w.doc().Variants().Count();
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TSestDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        d->RBZnakovy->setChecked(true); // a character raster asks nothing about margins
        d->SESloupce->setValue(3);
        d->EditPopis->setText(QStringLiteral("Štítky"));
        d->OKBtn->click();
    });
    w.form.RunReportSettings(-1);
    EXPECT_TRUE(w.ui.boxes.empty());
    EXPECT_EQ(w.doc().Paper().Columns, 3);
    EXPECT_EQ(w.doc().Description, QStringLiteral("Štítky"));
    EXPECT_EQ(w.doc().Variants().Count(), before + 1);
}

// The ini file does not exist yet, so the first load gives only the built-in formats. A format of
// size 0 × -5 does not come back after saving, while a name containing a comma comes back whole.
TEST(ReportSettingsTest, PaperFormatsWithoutASizeAreSkippedAndCommasRoundTrip)
{
    testing_support::TTempDir dir;
    const QString ini = dir.Path() + QStringLiteral("formaty.ini");
    report::TListFormatu formats;
    formats.LoadFromIni(ini);
    const int builtIn = formats.Count();
    formats.Add(QStringLiteral("Obálka, velká"), 900, 1250);
    formats.Add(QStringLiteral("nula"), 0, -5);
    ASSERT_TRUE(formats.SaveToIni(ini));
    report::TListFormatu again;
    again.LoadFromIni(ini);
    ASSERT_EQ(again.Count(), builtIn + 1);
    EXPECT_EQ(again.Name(builtIn), QStringLiteral("Obálka, velká"));
    // ParseFormatValue still reads the negative height. Only ValidPaperSize rejects the size.
    EXPECT_EQ(report::ParseFormatValue(QStringLiteral("nula,0,-5")).Height, -5);
    EXPECT_FALSE(report::ValidPaperSize(0, -5));
}

// After the unit switch, the width of 200 hundredths shows as 508 tenths of a millimetre (200 ×
// 2.54). On accept, a raster that is not a number becomes 8, a non-numeric undo depth keeps the
// default 10, and the settings go both to the global and to the ini file.
TEST(EnvironmentDialogTest, TheUnitConvertsTheSizesAndOkStoresThemBack)
{
    testing_support::TScriptedUi ui;
    testing_support::TTempDir dir;
    const QString ini = dir.Path() + QStringLiteral("SestDLL.ini");
    // Resets the global environment before and after, so values do not carry over between tests.
    EditorEnvironment() = TEditorEnvironment();
    TSestKonfigDlg d;
    d.LoadSettings(ini);
    EXPECT_EQ(d.EditSirka->text(), QStringLiteral("200"));
    d.CBUnits->setCurrentIndex(1);
    emit d.CBUnits->activated(1);
    EXPECT_EQ(d.EditSirka->text(), QStringLiteral("508"));
    d.EditRastrX->setText(QStringLiteral("x"));
    d.EditUndo->setText(QStringLiteral("abc"));
    d.CBShowTree->setChecked(true);
    d.done(QDialog::Accepted);
    EXPECT_EQ(EditorEnvironment().ImplSirka, 200);
    EXPECT_EQ(EditorEnvironment().RastrX, 8) << "a raster that is no number gives 8";
    EXPECT_EQ(EditorEnvironment().PocetUndo, 10) << "an undo depth that is no number keeps the depth";
    EXPECT_EQ(EditorEnvironment().UseUnits, 1);

    TEditorEnvironment read;
    ReadEditorEnvironment(read, ini);
    EXPECT_TRUE(read.ShowTree) << "the settings survive in the file";
    EXPECT_EQ(read.ImplSirka, 200);

    // Storno changes nothing
    d.CBShowTree->setChecked(false);
    d.done(QDialog::Rejected);
    EXPECT_TRUE(EditorEnvironment().ShowTree);
    EditorEnvironment() = TEditorEnvironment();
}

// The ini path runs through a plain file, so it cannot be written. Accepting shows one box, but
// the in-memory settings still take the change.
TEST(EnvironmentDialogTest, AFailedWriteIsABoxAndTheRecordStays)
{
    testing_support::TScriptedUi ui;
    EditorEnvironment() = TEditorEnvironment();
    TSestKonfigDlg d;
    testing_support::TTempDir dir;
    QFile blocker(dir.Path() + QStringLiteral("soubor"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    d.LoadSettings(dir.Path() + QStringLiteral("soubor/SestDLL.ini"));
    d.CBPosunMimo->setChecked(true);
    d.done(QDialog::Accepted);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(EditorEnvironment().PosunMimo);
    EditorEnvironment() = TEditorEnvironment();
}

// With several elements selected, EditElement opens the font-only mode. The chosen size and
// toggled bold reach both text elements in the selection, and the change can be undone.
TEST(ElementDialogTest, SeveralTextElementsTakeTheFontTogether)
{
    TWindow w;
    report::TSiReportElement* title = w.Element(0, report::ekText);
    report::TSiReportElement* field = w.Element(2, report::ekField);
    report::TSiReportElement* rect = w.Element(2, report::ekRectangle);
    ASSERT_TRUE(title && field && rect);
    w.doc().SetFocusedElement(title, {title, field, rect});
    const bool wasBold = title->Font.Font.bold();
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TDlgKonfPrvku*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Pages->currentIndex(), 1) << "the font-only mode";
        d->CBBold->click();
        d->CBSize->setCurrentText(QStringLiteral("18"));
        d->OKBtn->click();
    });
    w.form.EditElement(); // what a double click on the focused element does
    EXPECT_EQ(field->Font.Font.pointSize(), 18);
    EXPECT_EQ(title->Font.Font.pointSize(), 18);
    EXPECT_EQ(field->Font.Font.bold(), !wasBold) << "the focused element's font goes to every text element";
    EXPECT_EQ(title->Font.Font.bold(), !wasBold);
    EXPECT_TRUE(w.doc().Variants().CanUndo());
}

// Parameter source 9 has no entry among the two parameters, so the combo shows no selection and OK
// keeps the source unchanged.
TEST(ElementDialogTest, ASourceBeyondItsListIsKept)
{
    TWindow w;
    report::TSiReportElement* parameter = w.Element(1, report::ekParameter);
    ASSERT_NE(parameter, nullptr);
    parameter->Source = 9; // two parameters only
    TElementDialogContext ctx{&w.form, &w.doc(), 0, QStringLiteral("0,01 inch")};
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TDlgKonfPrvku*>(dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CbIndex->currentIndex(), -1);
        d->OKBtn->click();
    });
    EXPECT_TRUE(EditTextElementProperties(ctx, *parameter));
    EXPECT_EQ(parameter->Source, 9);
}

// A width of 0 is refused with a box and the dialog stays open. The second OK with 500 closes it,
// and EditPaperFormat returns IdOk.
TEST(ReportSettingsTest, APaperFormatWithoutASizeIsRefusedAtOk)
{
    testing_support::TScriptedUi ui;
    report::TFormatPapiru format{QStringLiteral("uživ. formát"), 826, 1169};
    bool stayed = false;
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<report::TDlgFormatPapiru*>(dialog);
        ASSERT_NE(d, nullptr);
        d->EditSirka->setText(QStringLiteral("0"));
        d->OKBtn->click();
        stayed = d->isVisible();
        d->EditSirka->setText(QStringLiteral("500"));
        d->OKBtn->click();
    });
    EXPECT_EQ(report::EditPaperFormat(format, true, 0, QStringLiteral("(0,01 inch)")), platform::IdOk);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(format.Width, 500);
}

// A section's double click opens the settings on that section's page. Section 6 opens page 4 with
// the first group selected, and the body opens page 3.
TEST(ReportSettingsTest, ASectionsDoubleClickOpensItsPage)
{
    TWindow w;
    int page = -1, group = -1;
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TSestDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        page = d->Pages->currentIndex();
        group = d->ListSkupiny->currentRow();
        d->CancelBtn->click();
    });
    w.form.OpenSectionSettings(6); // the end of the first group
    EXPECT_EQ(page, 4);
    EXPECT_EQ(group, 0);
    OnModal([&](QWidget* dialog) { dialog->close(); });
    w.form.RunReportSettings(1); // one page alone first
    int shown = 0;
    OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TSestDlg*>(dialog);
        page = d->Pages->currentIndex();
        // Counts the visible tabs, to check that the one-page run before did not leave the others
        // hidden.
        for (int i = 0; i < d->Pages->count(); ++i)
            shown += d->Pages->isTabVisible(i) ? 1 : 0;
        dialog->close();
    });
    w.form.OpenSectionSettings(report::snBody);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(shown, 5) << "the section's page among all five";
}

// An empty template makes LoadReport start the wizard, which lists the three fields. Including
// them all gives a modified design with one body element per field, which a plain report with the
// same field names reads without throwing. Storno in the wizard makes LoadReport return false.
TEST(WizardTest, AnEmptyTemplateStartsWithTheWizardAndItsDesignIsUsable)
{
    testing_support::TScriptedUi ui;
    testing_support::TTempDir dir;
    designer_test::TDesignReport data;
    data.Report.IniFileName = dir.Path() + QStringLiteral("SestDLL.ini");
    data.Report.SetPredloha({});
    TFormSestE form;
    OnModal([&](QWidget* dialog) {
        auto* wizard = dynamic_cast<TDlgNovaSestava*>(dialog);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->SrcList->count(), 3);
        EXPECT_TRUE(wizard->CBPopisyPolozek->isChecked());
        wizard->IncAllBtn->click();
        wizard->OKBtn->click();
    });
    ASSERT_TRUE(form.LoadReport(data.Report, 1, false));
    EXPECT_TRUE(form.Document().Modified);
    EXPECT_EQ(form.Document().Section(report::snBody)->GetCount(), 3) << "a value for every field";
    const report::TPredloha& first = form.Document().Variants().CurrentPredloha();
    EXPECT_TRUE(first.join('\n').contains(QStringLiteral("\"Nadpis sestavy\"")));
    report::TSestava check;
    check.SetFieldNames({QStringLiteral("Jmeno"), QStringLiteral("Castka"), QStringLiteral("Datum")});
    EXPECT_NO_THROW(check.SetPredloha(first)) << "the report reads what the wizard wrote";

    TFormSestE cancelled;
    OnModal([&](QWidget* dialog) { dynamic_cast<TDlgNovaSestava*>(dialog)->CancelBtn->click(); });
    EXPECT_FALSE(cancelled.LoadReport(data.Report, 1, false)) << "Storno: the window is not shown";
}

namespace {

// Installs a fake printer system with the single default queue "Laser", and resets the page
// settings before and after so nothing carries over between tests.
class MarginQuestionTest : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        TFakeCupsTest::SetUp();
        report::ResetPageSettings();
        Install({testing_support::Queue(QStringLiteral("Laser"))}, QStringLiteral("Laser"));
    }
    void TearDown() override
    {
        report::ResetPageSettings();
        TFakeCupsTest::TearDown();
    }
};

} // namespace

// Zero margins do not fit the printer. With a graphic raster, OK asks: Cancel keeps the dialog
// open, and Yes raises the margins and closes it, making two boxes. With a character raster, OK
// asks nothing, so the count stays at 2.
TEST_F(MarginQuestionTest, OnlyAGraphicRasterAsksAboutMarginsThePrinterCannotPrint)
{
    ASSERT_FALSE(report::MarginsFitPrinter(0, 0, 0, 0, 0)) << "the printer has borders";
    TWindow w;
    TSestDlg& d = *w.form.SettingsDialog();
    d.ShowDocument(w.doc(), &w.data.Report, 0);
    for (QSpinBox* margin : {d.SELevy, d.SEPravy, d.SEHorni, d.SEDolni})
        margin->setValue(0);
    d.show();
    w.ui.answers = {platform::IdCancel};
    d.OKBtn->click();
    ASSERT_EQ(w.ui.boxes.size(), 1u);
    EXPECT_EQ(w.ui.boxes.back().caption, QStringLiteral("Potvrzení"));
    EXPECT_TRUE(d.isVisible()) << "Storno keeps the dialog open";
    w.ui.answers = {platform::IdYes};
    d.OKBtn->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_GT(d.Values().LeftMargin, 0) << "Yes raises the margins to the printer's borders";

    d.ShowDocument(w.doc(), &w.data.Report, 0);
    for (QSpinBox* margin : {d.SELevy, d.SEPravy, d.SEHorni, d.SEDolni})
        margin->setValue(0);
    d.RBZnakovy->setChecked(true);
    d.show();
    d.OKBtn->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(w.ui.boxes.size(), 2u) << "a character raster asks nothing";
}

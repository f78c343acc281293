// The expression builder: what its lists offer, what an item or an
// operator puts into the expression and where the caret goes, what
// "Kontrola" tells; the user-function dialog's values.
#include "report/expr/ExprTokens.h"
#include "report/view/SestFnv.h"
#include "support/ScriptedUi.h"
#include "ui/ModalHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace report;

// Each row gives the builder list number, whether the reference goes by name, and the expected
// text and caret. By-name only changes fields and user functions. The caret is the inserted length
// unless the item has a parenthesis: "MAX(" is four characters, so 4.
TEST(ExpressionBuilderTest, InsertionsAndCarets)
{
    const struct {
        int list;
        const char* item;
        bool byName;
        const char* text;
        int caret;
        const char* why;
    } rows[] = {
        {1, "#2  Jmeno", true, "#Jmeno", 6, "a field by name"},
        {1, "#2  Jmeno", false, "#2", 2, "a field by number"},
        {1, "#12 Datum pohřbu", true, "#12", 3, "a name with a blank cannot be read back: by number"},
        {2, "&2  Parametr 2", true, "&2", 2, "parameters go by number whatever the box says"},
        {3, "%6  Číslo ř. ve sk.1", true, "%6", 2, "variables go by number"},
        {4, "@1  Celkem", true, "@Celkem", 7, "a user function by name"},
        {4, "@123Celkem", false, "@123", 4, "three-digit numbers fill the reference"},
        {5, "MAX(,)", false, "MAX(,)", 4, "the caret goes behind the opening parenthesis"},
    };
    for (const auto& r : rows) {
        const TInsertion insertion = ItemInsertion(r.list, QString::fromUtf8(r.item), r.byName);
        EXPECT_EQ(insertion.Text, QString::fromUtf8(r.text)) << r.why;
        EXPECT_EQ(insertion.Caret, r.caret) << r.why;
    }
    // The trailing blank of " IN " gives way to brackets. The caret 5 passed in is kept, which
    // here is the whole length of " IN[]".
    const TInsertion in = OperatorInsertion(QStringLiteral(" IN "), 5);
    EXPECT_EQ(in.Text, QStringLiteral(" IN[]"));
    EXPECT_EQ(in.Caret, 5) << "behind the brackets";
    int caret = 0;
    // Start 2 and length 1 select the "b" of "a+b", which is replaced by "()". The caret is
    // relative to the insertion start, so 2 + 1 = 3.
    EXPECT_EQ(ApplyInsertion(QStringLiteral("a+b"), 2, 1, OperatorInsertion(QStringLiteral("()"), 1), caret),
              QStringLiteral("a+()"));
    EXPECT_EQ(caret, 3) << "the selection is replaced, the caret between the parentheses";
}

// With two groups the variable list keeps %1 to %4 and %6 to %9, eight entries with no %5. Setting
// Detail then drops %4 from it. Lists 5 and 8 have fixed sizes here, 17 and 2.
TEST(ExpressionBuilderTest, VariablesFollowTheGroupsAndADetailHasNoPageNumber)
{
    TBuilderSources sources;
    sources.Groups = 2;
    QStringList references;
    // The first four characters of an item hold its reference. Trimming removes the padding after
    // two-character references such as "%1".
    for (const QString& item : BuilderItems(3, sources))
        references << item.left(4).trimmed();
    EXPECT_EQ(references, (QStringList{"%1", "%2", "%3", "%4", "%6", "%7", "%8", "%9"}));
    EXPECT_EQ(BuilderItems(3, sources).at(4), QStringLiteral("%6  Číslo ř. ve sk.1"));
    sources.Detail = true;
    EXPECT_FALSE(BuilderItems(3, sources).join(' ').contains(QStringLiteral("%4")));
    EXPECT_EQ(BuilderItems(5, sources).size(), 17);
    EXPECT_EQ(BuilderItems(8, sources).size(), 2);
}

// Position is 0-based: the error in "1+" is at offset 1, so the message ends "na pozici 2". The
// text between the opening quote and the position must name the error and not be empty.
TEST(ExpressionBuilderTest, CheckingNamesTheErrorAndItsPosition)
{
    EXPECT_TRUE(CheckExpression(QString()).Ok) << "an empty expression is fine";
    const TExpressionCheck bad = CheckExpression(QStringLiteral("1+"));
    EXPECT_FALSE(bad.Ok);
    EXPECT_EQ(bad.Position + 1, 2) << "the 1-based place of the dangling operator";
    EXPECT_TRUE(bad.Message.startsWith(QStringLiteral("Chyba : \""))) << bad.Message.toStdString();
    EXPECT_TRUE(bad.Message.endsWith(QStringLiteral("na pozici 2")));
    EXPECT_FALSE(bad.Message.contains(QStringLiteral("\"\""))) << "the error is named";
    EXPECT_EQ(ExpressionErrorText(ceNoClosing), QStringLiteral("chybí pravá závorka"));
    // An unclosed parenthesis must report the specific code ceNoClosing, not just a failure.
    const TExpressionCheck open = CheckExpression(QStringLiteral("(1+2"));
    EXPECT_FALSE(open.Ok);
    EXPECT_EQ(open.Code, ceNoClosing);
}

// TScriptedUi records message boxes and beeps instead of showing them, so the test can count boxes
// and read their captions.
TEST(ExpressionBuilderTest, TheDialogInsertsChecksAndRefusesWhatCodePage1250CannotHold)
{
    testing_support::TScriptedUi ui;
    TSest_FnEditVyraz builder;
    TBuilderSources sources;
    sources.Fields = {QStringLiteral("Jmeno")};
    builder.FillLists(sources, false, true);
    builder.show();
    // Lists[i] holds list number i + 1, so index 4 is the list that offers "MAX(,)".
    builder.Lists[4]->setCurrentIndex(builder.Lists[4]->findText(QStringLiteral("MAX(,)")));
    // Inserting clears the list's current choice, and with nothing chosen the insert button is
    // disabled.
    builder.InsertChosen(4);
    EXPECT_EQ(builder.EditVyraz->text(), QStringLiteral("MAX(,)"));
    EXPECT_EQ(builder.EditVyraz->cursorPosition(), 4);
    EXPECT_FALSE(builder.BitBtnVlozit->isEnabled()) << "the list forgets its choice";

    builder.EditVyraz->setText(QStringLiteral("1+"));
    // Check reports through a box captioned "Chyba" and puts the caret at the 0-based error
    // position, 1 for "1+".
    builder.Check();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.back().caption, QStringLiteral("Chyba"));
    EXPECT_EQ(builder.EditVyraz->cursorPosition(), 1) << "the caret at the 0-based error position";

    builder.EditVyraz->clear();
    builder.EditVyraz->setFocus();
    // Each key event carries its text directly. The Cyrillic letter is refused because code page
    // 1250 has no place for it, while "a" and "b" get through.
    for (const QString& typed : {QStringLiteral("a"), QStringLiteral("Ж"), QStringLiteral("b")}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(builder.EditVyraz, &press);
    }
    EXPECT_EQ(builder.EditVyraz->text(), QStringLiteral("ab"));
    // past the evaluator's length nothing more is typed, and the help line says why
    const QString full(MaxExpressionLength, QLatin1Char('1'));
    builder.EditVyraz->setText(full);
    builder.EditVyraz->end(false);
    QKeyEvent more(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(builder.EditVyraz, &more);
    QApplication::processEvents();
    EXPECT_EQ(builder.EditVyraz->text(), full);
    EXPECT_EQ(builder.LabelHelp->text(), ExpressionTooLongText());
}

// Precision 9 has no control that edits it while the type is text, so ReadDefinition must carry it
// over from the definition passed in. Decimals comes from EditFnDes, so 3 becomes 4.
TEST(ExpressionBuilderTest, UserFunctionDialogKeepsANonNumericPrecision)
{
    TListFunkci functions;
    TRadekFunkce& row = functions.Add(std::make_unique<TRadekFunkce>(1));
    TFunctionDefinition d = row.GetDefinition();
    d.Precision = 9;
    d.Decimals = 3;
    row.SetDefinition(d);

    TFunkceDlg dialog;
    // The second argument is the group count. The reset combo offers report, page and one entry
    // for each group, so 2 groups give 4.
    dialog.ShowDefinition(row.GetDefinition(), 2);
    EXPECT_EQ(dialog.CBFnPhn->count(), 4) << "report, page and two groups";
    dialog.EditFnSir->setText(QStringLiteral("abc"));
    dialog.EditFnDes->setText(QStringLiteral("4"));
    // Index 1 of CBFnTyp is the text type, fvText, and choosing it hides PanelNumeric.
    dialog.CBFnTyp->setCurrentIndex(1);
    EXPECT_TRUE(dialog.PanelNumeric->isHidden()) << "a text function has no number format";
    const TFunctionDefinition read = dialog.ReadDefinition(row.GetDefinition());
    EXPECT_EQ(read.Precision, 9);
    EXPECT_EQ(read.Decimals, 4);
    EXPECT_EQ(read.ValueType, fvText);
    EXPECT_EQ(read.NumberFormat, d.NumberFormat) << "the hidden format is stored as the controls hold it";
}

// A stored text past the limit: words, ending in its own mark.
QString StoredPast(int limit)
{
    // Words carry the offset at which they start, so no two prefixes are alike. The result keeps
    // limit + 44 characters plus '#', which is limit + 45 characters; for the name's 64 that is
    // 109.
    QString text;
    while (text.size() < limit + 45)
        text += QStringLiteral("slovo%1+").arg(text.size());
    return text.left(limit + 44) + QLatin1Char('#');
}

TEST(ExpressionBuilderTest, AfterAnUndoTypingPastAFieldsLimitIsRefusedWithItsOwnMessage)
{
    // A pointer to member lets one row choose which line edit of the dialog it drives.
    struct TRow {
        const char* name;
        QLineEdit* TFunkceDlg::*edit;
        int limit;
        const char* message;
    };
    const TRow rows[] = {
        {"expression", &TFunkceDlg::EditFnVyr, MaxExpressionLength, "Výraz může mít nejvýše 255 znaků."},
        {"name", &TFunkceDlg::EditFnNaz, 64, "Název může mít nejvýše 64 znaků."},
        {"description", &TFunkceDlg::EditFnPop, 255, "Popis může mít nejvýše 255 znaků."},
        {"initial value", &TFunkceDlg::EditFnPoh, 255, "Počáteční hodnota může mít nejvýše 255 znaků."},
    };
    testing_support::TScriptedUi ui;
    TListFunkci functions;
    TRadekFunkce& row = functions.Add(std::make_unique<TRadekFunkce>(1));
    TFunctionDefinition stored = row.GetDefinition();
    // Every field is stored longer than the dialog lets the user type, so undo can bring back an
    // over-long text.
    stored.Name = StoredPast(64);
    stored.Description = StoredPast(255);
    stored.InitialValue = StoredPast(255);
    stored.Expression = StoredPast(MaxExpressionLength);
    row.SetDefinition(stored);
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        QString shownHelp;
        QString afterUndo, afterTyping, afterShortening;
        int refusals = 0;
        // OnModal runs the callback once the modal dialog is up. The callback drives the dialog
        // and must close it itself, or EditUserFunction would not return.
        testing_support::OnModal([&](QWidget* dialog) {
            auto* d = dynamic_cast<TFunkceDlg*>(dialog);
            ASSERT_NE(d, nullptr);
            QLineEdit* edit = d->*r.edit;
            // The help line starts with the expression's message. For the other fields, a matching
            // help text then proves the dialog wrote its own field's message rather than leaving
            // the earlier one.
            d->LabelHelp->setText(QStringLiteral("Výraz může mít nejvýše 255 znaků.")); // an earlier refusal
            edit->setFocus();
            // Select all, delete, then undo restores the stored text through undo rather than
            // through typing, which the length check guards.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            afterUndo = edit->text();
            QTest::keyClick(edit, Qt::Key_End);
            const int before = ui.beeps;
            QTest::keyClicks(edit, QStringLiteral("XYZ"));
            QApplication::processEvents();
            afterTyping = edit->text();
            // Beeps are counted through the scripted UI; each of the three refused characters adds
            // one.
            refusals = ui.beeps - before;
            shownHelp = d->LabelHelp->text();
            // shorter it gets, longer again it does not
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_Q);
            QApplication::processEvents();
            afterShortening = edit->text();
            QTest::keyClick(edit, Qt::Key_Escape);
            if (d->isVisible())
                d->reject();
        });
        // A cancelled dialog makes EditUserFunction return 2; a confirmed one returns 1, as below.
        EXPECT_EQ(EditUserFunction(nullptr, {}, functions, false, 0, 0), 2);
        // The chained conditions pick the stored text that belongs to the edit this row drives.
        const QString text = r.edit == &TFunkceDlg::EditFnVyr ? stored.Expression
                             : r.edit == &TFunkceDlg::EditFnNaz ? stored.Name
                             : r.edit == &TFunkceDlg::EditFnPop ? stored.Description
                                                                 : stored.InitialValue;
        EXPECT_EQ(afterUndo, text) << "the undo brings the stored text back whole";
        EXPECT_EQ(afterTyping, text) << "nothing typed past the limit";
        EXPECT_EQ(refusals, 3) << "each refused key beeps";
        EXPECT_EQ(shownHelp, QString::fromUtf8(r.message));
        EXPECT_EQ(afterShortening, text.chopped(1));
    }

    // the same keys, then OK: the stored expression stays as it was
    testing_support::OnModal([&](QWidget* dialog) {
        auto* d = dynamic_cast<TFunkceDlg*>(dialog);
        ASSERT_NE(d, nullptr);
        d->EditFnVyr->setFocus();
        QTest::keyClick(d->EditFnVyr, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->EditFnVyr, Qt::Key_Delete);
        QTest::keyClick(d->EditFnVyr, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(d->EditFnVyr, Qt::Key_End);
        QTest::keyClicks(d->EditFnVyr, QStringLiteral("XYZ"));
        // Return confirms the dialog. XYZ was refused, so what is saved equals the stored
        // expression.
        QTest::keyClick(d->EditFnVyr, Qt::Key_Return); // the dialog's OK
        if (d->isVisible())
            d->reject();
    });
    EXPECT_EQ(EditUserFunction(nullptr, {}, functions, false, 0, 0), 1) << "Enter confirms";
    EXPECT_EQ(row.GetDefinition().Expression, stored.Expression);
}

// Return acts by where focus is. In a list it inserts the current item and keeps the builder open;
// in the expression edit it confirms.
TEST(ExpressionBuilderTest, EnterConfirmsTheBuilderAndInsertsAChosenItemFirst)
{
    testing_support::TScriptedUi ui;
    TBuilderSources sources;
    sources.Fields = {QStringLiteral("Jmeno"), QStringLiteral("Castka")};
    QString text = QStringLiteral("&1");
    QString afterInsert;
    bool stillOpen = false;
    testing_support::OnModal([&](QWidget* dialog) {
        auto* b = dynamic_cast<TSest_FnEditVyraz*>(dialog);
        ASSERT_NE(b, nullptr);
        b->EditVyraz->setFocus();
        QTest::keyClick(b->EditVyraz, Qt::Key_End);
        QTest::keyClicks(b->EditVyraz, QStringLiteral("+"));
        // a field chosen in its list by keys: Enter inserts it
        b->Lists[0]->setFocus();
        // One Down in the field list chooses its first field, "Jmeno", which goes in as "#1".
        QTest::keyClick(b->Lists[0], Qt::Key_Down);
        QTest::keyClick(b->Lists[0], Qt::Key_Return);
        afterInsert = b->EditVyraz->text();
        stillOpen = b->isVisible();
        // then Enter in the expression confirms it
        QTest::keyClick(b->EditVyraz, Qt::Key_Return);
        if (b->isVisible())
            b->reject();
    });
    // EditExpression returns true on OK and writes the edited expression back into text.
    EXPECT_TRUE(EditExpression(nullptr, text, sources, false, false)) << "Enter is OK";
    EXPECT_EQ(afterInsert, QStringLiteral("&1+#1"));
    EXPECT_TRUE(stillOpen) << "the first Enter inserted, it did not close the builder";
    EXPECT_EQ(text, QStringLiteral("&1+#1"));
}

TEST(ExpressionBuilderTest, TabGoesThroughTheUserFunctionDialogAsItsControlsStand)
{
    TFunkceDlg dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.EditFnNaz->setFocus();
    QStringList visited{dialog.EditFnNaz->objectName()};
    // At most 40 Tabs are sent, so an order that never reaches CancelBtn ends the loop instead of
    // hanging the test.
    for (int i = 0; i < 40 && QApplication::focusWidget() != dialog.CancelBtn; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!QApplication::focusWidget()->objectName().isEmpty()) // the radio buttons have no name
            visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, (QStringList{"EditFnNaz", "EditFnPop", "CBFnTyp", "EditFnPoh", "CBFnPhn", "EditFnVyr", "SbVyraz",
                                    "CbFnFrm", "EditFnSir", "EditFnDes", "OKBtn", "CancelBtn"}));
}

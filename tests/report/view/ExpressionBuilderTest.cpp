// The expression builder: what its lists offer, what an item or an
// operator puts into the expression and where the caret goes, what
// "Kontrola" tells; the user-function dialog's values.
#include "report/expr/ExprTokens.h"
#include "report/view/SestFnv.h"
#include "support/ScriptedUi.h"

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
    const TInsertion in = OperatorInsertion(QStringLiteral(" IN "), 5);
    EXPECT_EQ(in.Text, QStringLiteral(" IN[]"));
    EXPECT_EQ(in.Caret, 5) << "behind the brackets";
    int caret = 0;
    EXPECT_EQ(ApplyInsertion(QStringLiteral("a+b"), 2, 1, OperatorInsertion(QStringLiteral("()"), 1), caret),
              QStringLiteral("a+()"));
    EXPECT_EQ(caret, 3) << "the selection is replaced, the caret between the parentheses";
}

TEST(ExpressionBuilderTest, VariablesFollowTheGroupsAndADetailHasNoPageNumber)
{
    TBuilderSources sources;
    sources.Groups = 2;
    QStringList references;
    for (const QString& item : BuilderItems(3, sources))
        references << item.left(4).trimmed();
    EXPECT_EQ(references, (QStringList{"%1", "%2", "%3", "%4", "%6", "%7", "%8", "%9"}));
    EXPECT_EQ(BuilderItems(3, sources).at(4), QStringLiteral("%6  Číslo ř. ve sk.1"));
    sources.Detail = true;
    EXPECT_FALSE(BuilderItems(3, sources).join(' ').contains(QStringLiteral("%4")));
    EXPECT_EQ(BuilderItems(5, sources).size(), 17);
    EXPECT_EQ(BuilderItems(8, sources).size(), 2);
}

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
    const TExpressionCheck open = CheckExpression(QStringLiteral("(1+2"));
    EXPECT_FALSE(open.Ok);
    EXPECT_EQ(open.Code, ceNoClosing);
}

TEST(ExpressionBuilderTest, TheDialogInsertsChecksAndRefusesWhatCodePage1250CannotHold)
{
    testing_support::TScriptedUi ui;
    TSest_FnEditVyraz builder;
    TBuilderSources sources;
    sources.Fields = {QStringLiteral("Jmeno")};
    builder.FillLists(sources, false, true);
    builder.show();
    builder.Lists[4]->setCurrentIndex(builder.Lists[4]->findText(QStringLiteral("MAX(,)")));
    builder.InsertChosen(4);
    EXPECT_EQ(builder.EditVyraz->text(), QStringLiteral("MAX(,)"));
    EXPECT_EQ(builder.EditVyraz->cursorPosition(), 4);
    EXPECT_FALSE(builder.BitBtnVlozit->isEnabled()) << "the list forgets its choice";

    builder.EditVyraz->setText(QStringLiteral("1+"));
    builder.Check();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.back().caption, QStringLiteral("Chyba"));
    EXPECT_EQ(builder.EditVyraz->cursorPosition(), 1) << "the caret at the 0-based error position";

    builder.EditVyraz->clear();
    builder.EditVyraz->setFocus();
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

TEST(ExpressionBuilderTest, UserFunctionDialogKeepsANonNumericPrecision)
{
    TListFunkci functions;
    TRadekFunkce& row = functions.Add(std::make_unique<TRadekFunkce>(1));
    TFunctionDefinition d = row.GetDefinition();
    d.Precision = 9;
    d.Decimals = 3;
    row.SetDefinition(d);

    TFunkceDlg dialog;
    dialog.ShowDefinition(row.GetDefinition(), 2);
    EXPECT_EQ(dialog.CBFnPhn->count(), 4) << "report, page and two groups";
    dialog.EditFnSir->setText(QStringLiteral("abc"));
    dialog.EditFnDes->setText(QStringLiteral("4"));
    dialog.CBFnTyp->setCurrentIndex(1);
    EXPECT_TRUE(dialog.PanelNumeric->isHidden()) << "a text function has no number format";
    const TFunctionDefinition read = dialog.ReadDefinition(row.GetDefinition());
    EXPECT_EQ(read.Precision, 9);
    EXPECT_EQ(read.Decimals, 4);
    EXPECT_EQ(read.ValueType, fvText);
    EXPECT_EQ(read.NumberFormat, d.NumberFormat) << "the hidden format is stored as the controls hold it";
}

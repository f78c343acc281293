// The expression builder and the user-function dialog: a template author
// picks fields, parameters, variables, user functions and built-in
// functions into an expression and checks it with the evaluator; a user
// function's ten definition values are edited in a dialog of their own.
// What the builder inserts and what a check gives are plain functions.
#pragma once

#include "report/expr/UserFunctions.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QRadioButton;

namespace report {

class TSestavaTyp;
class TTemplateModel;

// Expressions fit the evaluator's 255 characters.
constexpr int MaxExpressionLength = 255;
// "Název může mít nejvýše 64 znaků." - the help line of a text refused past its length.
QString TooLongText(const QString& what, int maxLength);
// "Výraz může mít nejvýše 255 znaků." - the help line of a refused expression.
QString ExpressionTooLongText();
// An expression edit: characters 1250 cannot hold are refused, and so is
// whatever would make the expression longer than MaxExpressionLength, with
// a beep and ExpressionTooLongText in the help line. A longer expression
// set by the program stays whole.
void LimitExpressionEdit(QLineEdit* edit, QLabel* helpLine);
// The help line of a dialog with expression edits: a label under its
// controls, empty until something is refused.
QLabel* NewHelpLine(QWidget* dialog);

// What the builder's reference lists are filled from.
struct TBuilderSources
{
    QStringList Fields;     // data field names in field order
    int Parameters = 0;
    int Groups = 0;
    bool Detail = false;
    QStringList Functions;  // user function names in list order
};
// Fields and parameters of the report (none without one), groups and
// functions of the template being edited.
TBuilderSources BuilderSourcesOf(const TSestavaTyp* report, const TTemplateModel& design);

// The prefix, the number as three characters ("2  ", "12 ", "123"), the caption.
QString ReferenceItemText(QChar prefix, int number, const QString& caption);
// The items of the builder's list 1-4 (fields, parameters, variables, user
// functions); lists 5-8 hold the built-in insert templates.
QStringList BuilderItems(int list, const TBuilderSources& sources);

// Text inserted at the caret and where the caret goes within it.
struct TInsertion
{
    QString Text;
    int Caret = 0;
};
// An item of list 1-8: a reference (#1, &12, @123, %6) or, for fields and
// user functions by name, the prefix and the name (#Jmeno) when the
// evaluator reads it as a name; a built-in template with the caret behind
// its opening parenthesis.
TInsertion ItemInsertion(int list, const QString& item, bool byName);
// An operator button: its caption, " IN " as " IN[]"; the caret moves by
// the button's advance.
TInsertion OperatorInsertion(const QString& caption, int advance);
// The expression with the insertion in place of the selection (start,
// length) and the caret after it.
QString ApplyInsertion(const QString& text, int selStart, int selLength, const TInsertion& insertion, int& caret);

// The result of "Kontrola".
struct TExpressionCheck
{
    bool Ok = true;
    int Position = 0; // 0-based
    quint16 Code = 0;
    QString Message;  // the box text after a failure
};
// Evaluates the text against the bound host; any failure during the
// evaluation is a failure, never success.
TExpressionCheck CheckExpression(const QString& text);
// The Czech meaning of an error code of the expression language.
QString ExpressionErrorText(quint16 code);

// The builder: Enter confirms it with OK, or inserts the item chosen in a
// list with "Vložit".
class TSest_FnEditVyraz : public QDialog
{
public:
    explicit TSest_FnEditVyraz(QWidget* parent = nullptr);

    void FillLists(const TBuilderSources& sources, bool disableFunctions, bool byName);
    // Inserts the remembered list's item; the operator buttons insert their text.
    void InsertChosen(int list);
    void InsertOperator(const QString& caption, int advance);
    void Check();

    QComboBox* Lists[8] = {};
    QToolButton* SbInsert[8] = {};
    QLineEdit* EditVyraz = nullptr;
    QLabel* LabelPosition = nullptr;
    QLabel* LabelHelp = nullptr;
    QCheckBox* CBPodle = nullptr;
    QPushButton* BitBtnVlozit = nullptr;
    QPushButton* BitBtnValid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Forget();
    // The insertion in place of the selection; an expression past its
    // length stays as it was.
    void PutIntoEdit(const TInsertion& insertion);
    void ShowPosition(bool focused);
    int m_list = -1; // 0-7, the list last entered or chosen
};

// Shows the builder over the text; true on OK with the edited text.
bool EditExpression(QWidget* parent, QString& text, const TBuilderSources& sources, bool disableFunctions,
                    bool byName);

// The user-function dialog: a text refused past its length names its own
// limit on the help line.
class TFunkceDlg : public QDialog
{
public:
    explicit TFunkceDlg(QWidget* parent = nullptr);

    void ShowDefinition(const TFunctionDefinition& definition, int groups);
    // The controls' values; precision and decimals that are no whole number
    // keep the given definition's.
    TFunctionDefinition ReadDefinition(const TFunctionDefinition& previous) const;

    QLineEdit* EditFnNaz = nullptr;
    QLineEdit* EditFnPop = nullptr;
    QComboBox* CBFnTyp = nullptr;
    QLineEdit* EditFnPoh = nullptr;
    QComboBox* CBFnPhn = nullptr;
    QLineEdit* EditFnVyr = nullptr;
    QToolButton* SbVyraz = nullptr;
    QLabel* LabelHelp = nullptr;
    QGroupBox* PanelNumeric = nullptr;
    QRadioButton* RGDalZpr[8] = {};
    QComboBox* CbFnFrm = nullptr;
    QLineEdit* EditFnSir = nullptr;
    QLineEdit* EditFnDes = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    TBuilderSources Sources;
    bool ByName = false;
};

// Shows the dialog for function `function` of the list; 1 after OK (the
// definition stored), 2 otherwise.
qint32 EditUserFunction(QWidget* owner, const TBuilderSources& sources, TListFunkci& functions, bool byName,
                        int groupCount, int function);

} // namespace report

/*
 * Provides the expression builder and the user-function dialog for report templates, plus the pure
 * helpers they rely on. BuilderItems turns the report's fields, parameters, variables, groups and
 * user functions into reference items with a fixed four-character prefix. ItemInsertion and
 * OperatorInsertion turn a chosen item or operator into text and a caret offset, which
 * ApplyInsertion puts into the expression in place of the selection. CheckExpression runs the
 * evaluator and produces a message and error position. The user-function dialog opens the builder
 * for its expression and maps a function definition to its controls and back.
 */
#include "report/view/SestFnv.h"

#include "base/RaCommon.h"
#include "platform/RUiService.h"
#include "report/expr/Builtins.h"
#include "report/expr/Evaluator.h"
#include "report/expr/ExprTokens.h"
#include "report/run/SestTyp.h"
#include "ui/RaTyping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace report {

namespace {

// Captions of the builder's eight lists. Index i is list number i+1 in BuilderItems: four
// reference lists first, then four groups of built-in functions.
const char* const ListCaptions[8] = {"Položky tabulky:", "Parametry:", "Proměnné:", "Uživatelské funkce:",
                                     "Matematické:", "Textové:", "Datumové a časové:", "Logické a ostatní:"};
// Names for lists 5 to 8. Shorter rows are filled with null pointers by aggregate initialization,
// and the first null ends the scan.
const char* const BuiltinGroups[4][17] = {
    {"ABS", "INT", "SGN", "MAX", "MIN", "ROUND", "EXROUND", "SIN", "COS", "TAN", "COTG", "EXP", "LOG", "ASIN",
     "ACOS", "ATAN", "ACOTG"},
    {"LEFT", "RIGHT", "SUBSTR", "LENGTH", "POS", "UPPER", "LOWER", "LTRIM", "RTRIM", "ALLTRIM", "FORMAT", "CHR",
     "ORD", "STRTONUM", "NUMTOSTR"},
    {"FORMATDT", "STRTODA", "STRTODT", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"},
    {"IIF", "ISNULL"},
};
// Longest item text used for an insertion; longer text is cut before any parsing.
constexpr int MaxItemLength = 64;

// A name the evaluator reads back as a name after "#" or "@".
bool ReadableName(const QString& name)
{
    // The name must start with a letter or underscore, and every later character must be a letter,
    // digit or underscore. An empty name is rejected.
    if (name.isEmpty() || !(IsExprLetter(name.at(0)) || name.at(0) == QLatin1Char('_')))
        return false;
    for (const QChar c : name)
        if (!(IsExprLetter(c) || IsExprDigit(c) || c == QLatin1Char('_')))
            return false;
    return true;
}

// Shows a message box through the platform UI service with no extra button captions and returns
// the box's result.
int Box(const QString& caption, const QString& text, unsigned style)
{
    QVector<bool> none;
    return platform::Ui().MessageBox(caption, text, style, {}, none);
}

} // namespace

// With a null report there are no fields, 0 parameters and the default Detail flag. Groups and
// user functions always come from the design.
TBuilderSources BuilderSourcesOf(const TSestavaTyp* report, const TTemplateModel& design)
{
    TBuilderSources sources;
    if (report) {
        for (int i = 0; i < report->FieldCount(); ++i)
            sources.Fields << report->GetFieldName(i);
        sources.Parameters = int(report->Parametry.size());
        sources.Detail = report->IsDetail();
    }
    sources.Groups = design.Skupiny().Count();
    for (int i = 0; i < design.Funkce().Count(); ++i)
        sources.Functions << design.Funkce().GetFunkce(i)->Name();
    return sources;
}

QString ReferenceItemText(QChar prefix, int number, const QString& caption)
{
    // Pads the number with spaces and cuts it to three characters, so the caption always starts at
    // offset 4. For example, ('#', 7, "Cena") gives "#7  Cena" and 12 gives "#12 Cena".
    // ItemInsertion relies on this.
    return prefix + (QString::number(number) + QStringLiteral("  ")).left(3) + caption;
}

QStringList BuilderItems(int list, const TBuilderSources& sources)
{
    QStringList items;
    // Numbers outside 1 to 8 give an empty list.
    switch (list) {
    case 1:
        for (int i = 0; i < sources.Fields.size(); ++i)
            items << ReferenceItemText(QLatin1Char('#'), i + 1, sources.Fields.at(i));
        break;
    case 2:
        for (int i = 1; i <= sources.Parameters; ++i)
            items << ReferenceItemText(QLatin1Char('&'), i, QStringLiteral("Parametr %1").arg(i));
        break;
    case 3:
        items << ReferenceItemText(QLatin1Char('%'), 1, QStringLiteral("Datum tisku"))
              << ReferenceItemText(QLatin1Char('%'), 2, QStringLiteral("Čas tisku"))
              << ReferenceItemText(QLatin1Char('%'), 3, QStringLiteral("Číslo řádku"));
        // %1 to %3 are always offered and %4 only for a report that is not a detail one. %5 is
        // never offered, and group g counted from 0 gets %(2g+6) and %(2g+7); two groups give %6
        // to %9.
        if (!sources.Detail)
            items << ReferenceItemText(QLatin1Char('%'), 4, QStringLiteral("Číslo stránky"));
        for (int g = 0; g < sources.Groups; ++g) {
            items << ReferenceItemText(QLatin1Char('%'), 2 * g + 6, QStringLiteral("Číslo ř. ve sk.%1").arg(g + 1))
                  << ReferenceItemText(QLatin1Char('%'), 2 * g + 7, QStringLiteral("Číslo skupiny %1").arg(g + 1));
        }
        break;
    case 4:
        for (int i = 0; i < sources.Functions.size(); ++i)
            items << ReferenceItemText(QLatin1Char('@'), i + 1, sources.Functions.at(i));
        break;
    case 5: case 6: case 7: case 8:
        // Each name is looked up among the built-ins; only a result above 0 adds an item, and the
        // item is that built-in's template text, not the bare name.
        for (const char* name : BuiltinGroups[list - 5]) {
            if (!name)
                break;
            const int n = FindBuiltin(QString::fromLatin1(name));
            if (n > 0)
                items << GetBuiltinTemplate(n);
        }
        break;
    default: break;
    }
    return items;
}

TInsertion ItemInsertion(int list, const QString& item, bool byName)
{
    const QString text = item.left(MaxItemLength);
    TInsertion insertion;
    // For reference lists, "#3  Cena" becomes "#Cena" when inserting by name for fields or user
    // functions and the caption is a readable name. Otherwise it becomes "#3", the prefix with
    // spaces removed. Parameters and variables are always inserted by number.
    if (list >= 1 && list <= 4) {
        const QString name = text.mid(4);
        if (byName && (list == 1 || list == 4) && ReadableName(name))
            insertion.Text = text.left(1) + name;
        else
            insertion.Text = text.left(4).remove(QLatin1Char(' '));
        insertion.Caret = int(insertion.Text.size());
    } else {
        insertion.Text = text;
        const qsizetype open = text.indexOf(QLatin1Char('('));
        // Built-in templates put the caret just after the first "(", so "ABS(x)" gives caret 4.
        // Text without a parenthesis puts it at the end.
        insertion.Caret = open >= 0 ? int(open) + 1 : int(text.size());
    }
    return insertion;
}

TInsertion OperatorInsertion(const QString& caption, int advance)
{
    // IN is inserted with empty brackets and the caret between them at offset 5. Other operators
    // use the advance the button passes; for example, "()" with 1 lands between the parentheses.
    if (caption == QStringLiteral(" IN "))
        return {QStringLiteral(" IN[]"), 5};
    return {caption, advance};
}

QString ApplyInsertion(const QString& text, int selStart, int selLength, const TInsertion& insertion, int& caret)
{
    // Both the start and the length are clamped to the text, so an out-of-range selection becomes
    // an insertion at the nearest valid point.
    selStart = std::clamp(selStart, 0, int(text.size()));
    selLength = std::clamp(selLength, 0, int(text.size()) - selStart);
    QString result = text;
    result.replace(selStart, selLength, insertion.Text);
    // For example, text "A+B" with selection start 1 and length 1 and insertion " AND " with caret
    // 5 gives "A AND B" and caret 6.
    caret = selStart + std::clamp(insertion.Caret, 0, int(insertion.Text.size()));
    return result;
}

QString ExpressionErrorText(quint16 code)
{
    switch (code) {
    case ceNameNotFound: return QStringLiteral("neznámý název nebo odkaz");
    case ceMisplaced: return QStringLiteral("prvek výrazu na nesprávném místě");
    case ceTooDeep: return QStringLiteral("výraz je příliš složitý");
    case ceNoOpening: return QStringLiteral("chybí levá závorka");
    case ceNoClosing: return QStringLiteral("chybí pravá závorka");
    case ceDomain: return QStringLiteral("hodnota mimo rozsah");
    case ceBadNumber: return QStringLiteral("chybně zapsané číslo");
    case ceTooFewArguments: return QStringLiteral("málo parametrů funkce");
    case ceTooManyArguments: return QStringLiteral("příliš mnoho parametrů funkce");
    case ceOpenText: return QStringLiteral("neukončený text");
    case ceOpenList: return QStringLiteral("neukončený seznam");
    // Any code not listed, including the 0xFFFF used for an exception, gets the generic
    // calculation-error text.
    default: return QStringLiteral("chyba výpočtu");
    }
}

TExpressionCheck CheckExpression(const QString& text)
{
    TExpressionCheck check;
    TCalcType value;
    int position = 0;
    try {
        // Only the error code and position are used; the computed value is thrown away.
        check.Code = EvaluateExpression(text, value, position);
    } catch (...) {
        // position keeps whatever the evaluator wrote before throwing, or 0.
        check.Code = 0xFFFF; // a failure during the evaluation
    }
    if (check.Code == ceOk)
        return check;
    check.Ok = false;
    // The evaluator's position counts from 0 and is shown from 1, so position 4 reads "na pozici
    // 5".
    check.Position = std::clamp(position, 0, int(text.size()));
    check.Message = QStringLiteral("Chyba : \"%1\" na pozici %2")
                        .arg(ExpressionErrorText(check.Code))
                        .arg(check.Position + 1);
    return check;
}

// ---- the builder

QString TooLongText(const QString& what, int maxLength)
{
    // For example, ("Název", 64) says the name may have at most 64 characters.
    return QStringLiteral("%1 může mít nejvýše %2 znaků.").arg(what).arg(maxLength);
}

QString ExpressionTooLongText()
{
    return TooLongText(QStringLiteral("Výraz"), MaxExpressionLength);
}

void LimitExpressionEdit(QLineEdit* edit, QLabel* helpLine)
{
    // Text beyond the limit is refused and the reason goes to the help line; a null help line only
    // loses the message.
    ui::RefuseTextPastLimit(edit, MaxExpressionLength, [helpLine] {
        if (helpLine)
            helpLine->setText(ExpressionTooLongText());
    });
}

QLabel* NewHelpLine(QWidget* dialog)
{
    auto* line = new QLabel(dialog);
    line->setObjectName(QStringLiteral("LabelHelp"));
    // Reserves one text line of height even while empty. The label joins the layout only when the
    // dialog has a box layout.
    line->setMinimumHeight(line->fontMetrics().height());
    if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout()))
        box->addWidget(line);
    return line;
}

TSest_FnEditVyraz::TSest_FnEditVyraz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Sest_FnEditVyraz"));
    setWindowTitle(QStringLiteral("Tvorba výrazu pro výpočet funkce"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    static const char* const names[8] = {"CBFields", "CBParameters", "CBVariables", "CBFunctions",
                                         "CBFx1",    "CBFx2",        "CBFx3",       "CBFx4"};
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(QString::fromUtf8(ListCaptions[i]), this);
        Lists[i] = new QComboBox(this);
        Lists[i]->setObjectName(QString::fromLatin1(names[i]));
        Lists[i]->setMaxVisibleItems(20);
        Lists[i]->setMinimumWidth(200);
        Lists[i]->installEventFilter(this);
        SbInsert[i] = new QToolButton(this);
        SbInsert[i]->setObjectName(QStringLiteral("SbInsert%1").arg(i + 1));
        SbInsert[i]->setText(QStringLiteral("+"));
        SbInsert[i]->setToolTip(QStringLiteral("Vložit"));
        SbInsert[i]->setEnabled(false);
        // Lists 0 to 3 fill columns 0 and 1 and lists 4 to 7 fill columns 2 and 3, each as a label
        // row above a list row. For example, i = 5 puts its label in row 2, column 2.
        const int row = (i % 4) * 2, column = (i / 4) * 2;
        grid->addWidget(label, row, column, 1, 2);
        grid->addWidget(Lists[i], row + 1, column);
        grid->addWidget(SbInsert[i], row + 1, column + 1);
        // Choosing an item makes that list current and enables both insert buttons. Vložit then
        // becomes the default, so Enter inserts; without a choice OK stays the default.
        connect(Lists[i], &QComboBox::activated, this, [this, i](int index) {
            m_list = i;
            const bool chosen = index >= 0;
            BitBtnVlozit->setEnabled(chosen);
            (chosen ? BitBtnVlozit : OKBtn)->setDefault(true);
            SbInsert[i]->setEnabled(chosen);
        });
        connect(SbInsert[i], &QToolButton::clicked, this, [this, i] { InsertChosen(i); });
    }
    layout->addLayout(grid);

    auto* operators = new QHBoxLayout;
    operators->addWidget(new QLabel(QStringLiteral("Operátory:"), this));
    const struct {
        const char* text;
        int advance;
    } buttons[] = {{"()", 1}, {"+", 1},  {"-", 1},  {"*", 1},  {"/", 1},  {"^", 1},       {"=", 1},       {"<", 1},
                   {">", 1},  {"<>", 2}, {"<=", 2}, {">=", 2}, {" NOT ", 5}, {" AND ", 5}, {" OR ", 4}, {" IN ", 5}};
    // The button shows the trimmed operator, but the caption inserted keeps its spaces, so " AND "
    // arrives padded.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text).trimmed(), this);
        button->setAutoDefault(false);
        button->setMaximumWidth(44);
        const QString caption = QString::fromLatin1(b.text);
        const int advance = b.advance;
        if (caption == QStringLiteral(" IN "))
            button->setObjectName(QStringLiteral("BitBtnIn"));
        connect(button, &QPushButton::clicked, this, [this, caption, advance] { InsertOperator(caption, advance); });
        operators->addWidget(button);
    }
    layout->addLayout(operators);

    layout->addWidget(new QLabel(QStringLiteral("Výpočetní výraz:"), this));
    EditVyraz = new QLineEdit(this);
    EditVyraz->setObjectName(QStringLiteral("EditVyraz"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    EditVyraz->setFont(fixed);
    EditVyraz->installEventFilter(this);
    layout->addWidget(EditVyraz);
    LabelHelp = NewHelpLine(this);
    LimitExpressionEdit(EditVyraz, LabelHelp);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Pozice:"), this));
    LabelPosition = new QLabel(QStringLiteral("0"), this);
    LabelPosition->setObjectName(QStringLiteral("LabelPosition"));
    LabelPosition->setMinimumWidth(30);
    bottom->addWidget(LabelPosition);
    CBPodle = new QCheckBox(QStringLiteral("Položky podle názvu"), this);
    CBPodle->setObjectName(QStringLiteral("CBPodle"));
    bottom->addWidget(CBPodle);
    bottom->addStretch(1);
    BitBtnVlozit = new QPushButton(QStringLiteral("Vložit"), this);
    BitBtnVlozit->setObjectName(QStringLiteral("BitBtnVlozit"));
    BitBtnVlozit->setEnabled(false);
    BitBtnValid = new QPushButton(QStringLiteral("Kontrola"), this);
    BitBtnValid->setObjectName(QStringLiteral("BitBtnValid"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Storno"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {BitBtnVlozit, BitBtnValid, OKBtn, CancelBtn}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    connect(BitBtnVlozit, &QPushButton::clicked, this, [this] { InsertChosen(m_list); });
    connect(BitBtnValid, &QPushButton::clicked, this, [this] { Check(); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The built-in lists depend on no report, so they are filled once here from empty sources.
    // FillLists refills only the first four.
    const TBuilderSources none;
    for (int i = 4; i < 8; ++i)
        Lists[i]->addItems(BuilderItems(i + 1, none));
    Forget();
}

void TSest_FnEditVyraz::FillLists(const TBuilderSources& sources, bool disableFunctions, bool byName)
{
    for (int i = 0; i < 4; ++i) {
        Lists[i]->clear();
        Lists[i]->addItems(BuilderItems(i + 1, sources));
    }
    // Only the user-function list can be disabled; the other seven stay usable.
    Lists[3]->setEnabled(!disableFunctions);
    CBPodle->setChecked(byName);
    Forget();
}

void TSest_FnEditVyraz::Forget()
{
    // Clears every list's choice and insert button, so no earlier choice can be inserted by Enter
    // or Vložit.
    for (int i = 0; i < 8; ++i) {
        Lists[i]->setCurrentIndex(-1);
        SbInsert[i]->setEnabled(false);
    }
    BitBtnVlozit->setEnabled(false);
    OKBtn->setDefault(true); // Enter confirms the expression
}

void TSest_FnEditVyraz::InsertChosen(int list)
{
    // A list with no current item inserts nothing; the index here is 0 to 7, one below the list
    // number BuilderItems takes.
    if (list < 0 || list > 7 || Lists[list]->currentIndex() < 0)
        return;
    const TInsertion insertion = ItemInsertion(list + 1, Lists[list]->currentText(), CBPodle->isChecked());
    PutIntoEdit(insertion);
    m_list = list;
    Forget();
    ShowPosition(true);
}

void TSest_FnEditVyraz::InsertOperator(const QString& caption, int advance)
{
    const TInsertion insertion = OperatorInsertion(caption, advance);
    PutIntoEdit(insertion);
    // After an operator no list is current, so focusing any list next is treated as a switch and
    // clears the choices.
    m_list = -1;
    Forget();
    ShowPosition(true);
}

void TSest_FnEditVyraz::PutIntoEdit(const TInsertion& insertion)
{
    int caret = 0;
    // Without a selection, the selected text is empty and the insertion goes in at the cursor with
    // length 0.
    const int start = EditVyraz->hasSelectedText() ? EditVyraz->selectionStart() : EditVyraz->cursorPosition();
    const QString text =
        ApplyInsertion(EditVyraz->text(), start, int(EditVyraz->selectedText().size()), insertion, caret);
    // A result within the limit is taken, and so is one no longer than the current text. Replacing
    // a selection with shorter text is therefore accepted even when the text is already over the
    // limit.
    if (text.size() <= MaxExpressionLength || text.size() <= EditVyraz->text().size()) {
        EditVyraz->setText(text);
        EditVyraz->setCursorPosition(caret);
    } else {
        base::BeepWarning();
        LabelHelp->setText(ExpressionTooLongText());
    }
    // Focus returns to the expression, so typing continues where the caret was put.
    EditVyraz->setFocus();
}

void TSest_FnEditVyraz::Check()
{
    const TExpressionCheck check = CheckExpression(EditVyraz->text());
    if (check.Ok) {
        Box(QStringLiteral("Informace"), QStringLiteral("Výraz je v pořádku."), platform::MbOk | platform::MbIconAsterisk);
        return;
    }
    Box(QStringLiteral("Chyba"), check.Message, platform::MbOk | platform::MbIconExclamation);
    EditVyraz->setFocus();
    EditVyraz->deselect();
    // Puts the caret on the reported error, clamped to the text, and shows it in the 1-based
    // position label.
    EditVyraz->setCursorPosition(check.Position);
    ShowPosition(true);
}

void TSest_FnEditVyraz::ShowPosition(bool focused)
{
    // Shows the caret 1-based while the edit has focus and 0 otherwise; for example, a caret at 0
    // reads 1.
    LabelPosition->setText(QString::number(focused ? EditVyraz->cursorPosition() + 1 : 0));
}

bool TSest_FnEditVyraz::eventFilter(QObject* watched, QEvent* event)
{
    // Key and mouse releases catch caret moves inside the edit; focus events switch the label
    // between the caret and 0.
    if (watched == EditVyraz) {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::FocusIn: ShowPosition(true); break;
        case QEvent::FocusOut: ShowPosition(false); break;
        default: break;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Entering another list than the current one drops the previous choice, so Vložit never
        // inserts from a list the user has left.
        for (int i = 0; i < 8; ++i)
            if (watched == Lists[i] && m_list != i) {
                Forget();
                m_list = i;
            }
    }
    // Events are only observed here, never consumed; they always go on to the base handling.
    return QDialog::eventFilter(watched, event);
}

bool EditExpression(QWidget* parent, QString& text, const TBuilderSources& sources, bool disableFunctions,
                    bool byName)
{
    TSest_FnEditVyraz builder(parent);
    // The text goes in and out through the stored-text helpers, and the caller's string changes
    // only when OK is pressed.
    ui::ShowStoredText(builder.EditVyraz, text);
    builder.FillLists(sources, disableFunctions, byName);
    if (builder.exec() != QDialog::Accepted)
        return false;
    text = ui::StoredTextOf(builder.EditVyraz);
    return true;
}

// ---- the user-function dialog

TFunkceDlg::TFunkceDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FunkceDlg"));
    setWindowTitle(QStringLiteral("Nastavení parametrů funkce"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // a text refused past its length says so on the help line (made below)
    const auto edit = [this](const char* name, int maxLength, const QString& what) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        ui::RefuseTextPastLimit(e, maxLength, [this, what, maxLength] {
            if (LabelHelp)
                LabelHelp->setText(TooLongText(what, maxLength));
        });
        return e;
    };
    EditFnNaz = edit("EditFnNaz", 64, QStringLiteral("Název"));
    EditFnPop = edit("EditFnPop", 255, QStringLiteral("Popis"));
    EditFnPoh = edit("EditFnPoh", 255, QStringLiteral("Počáteční hodnota"));
    // The expression edit gets its limit later through LimitExpressionEdit, once the help line
    // exists.
    EditFnVyr = new QLineEdit(this);
    EditFnVyr->setObjectName(QStringLiteral("EditFnVyr"));
    CBFnTyp = new QComboBox(this);
    CBFnTyp->setObjectName(QStringLiteral("CBFnTyp"));
    CBFnTyp->addItems({QStringLiteral("Číselná"), QStringLiteral("Řetězcová")});
    CBFnPhn = new QComboBox(this);
    CBFnPhn->setObjectName(QStringLiteral("CBFnPhn"));
    CBFnPhn->addItems({QStringLiteral("Sestavy"), QStringLiteral("Stránky")});
    SbVyraz = new QToolButton(this);
    SbVyraz->setObjectName(QStringLiteral("SbVyraz"));
    SbVyraz->setText(QStringLiteral("..."));
    grid->addWidget(new QLabel(QStringLiteral("Název:"), this), 0, 0);
    grid->addWidget(EditFnNaz, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Popis:"), this), 1, 0);
    grid->addWidget(EditFnPop, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Typ:"), this), 2, 0);
    grid->addWidget(CBFnTyp, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Počáteční hodnota:"), this), 3, 0);
    grid->addWidget(EditFnPoh, 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Nastavit na začátku"), this), 4, 0);
    grid->addWidget(CBFnPhn, 4, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Výpočetní výraz:"), this), 5, 0);
    grid->addWidget(EditFnVyr, 5, 1);
    grid->addWidget(SbVyraz, 5, 2);
    layout->addLayout(grid);

    PanelNumeric = new QGroupBox(this);
    PanelNumeric->setObjectName(QStringLiteral("PanelNumeric"));
    auto* numeric = new QHBoxLayout(PanelNumeric);
    auto* aggregation = new QGroupBox(QStringLiteral("Další zpracování:"), PanelNumeric);
    auto* aggregationGrid = new QGridLayout(aggregation);
    static const char* const aggregations[8] = {"(Žádné)", "Počet",   "Součet",         "Průměr",
                                                "Minimum", "Maximum", "Směrodat.odch.", "Relat.sm.odch."};
    // The radio index is the aggregation number stored in the definition, laid out as two columns
    // of four.
    for (int i = 0; i < 8; ++i) {
        RGDalZpr[i] = new QRadioButton(QString::fromUtf8(aggregations[i]), aggregation);
        aggregationGrid->addWidget(RGDalZpr[i], i % 4, i / 4);
    }
    numeric->addWidget(aggregation);
    auto* format = new QGroupBox(QStringLiteral("Výstupní formát:"), PanelNumeric);
    auto* formatGrid = new QGridLayout(format);
    CbFnFrm = new QComboBox(format);
    CbFnFrm->setObjectName(QStringLiteral("CbFnFrm"));
    CbFnFrm->addItems({QStringLiteral("General"), QStringLiteral("Exponent"), QStringLiteral("Fixed"),
                       QStringLiteral("Number"), QStringLiteral("Currency")});
    EditFnSir = edit("EditFnSir", 10, QStringLiteral("Hodnota"));
    EditFnDes = edit("EditFnDes", 10, QStringLiteral("Hodnota"));
    formatGrid->addWidget(new QLabel(QStringLiteral("Formát:"), format), 0, 0);
    formatGrid->addWidget(CbFnFrm, 0, 1);
    formatGrid->addWidget(new QLabel(QStringLiteral("Celkový počet znaků:"), format), 1, 0);
    formatGrid->addWidget(EditFnSir, 1, 1);
    formatGrid->addWidget(new QLabel(QStringLiteral("Počet desetinných míst:"), format), 2, 0);
    formatGrid->addWidget(EditFnDes, 2, 1);
    numeric->addWidget(format);
    layout->addWidget(PanelNumeric);
    LabelHelp = NewHelpLine(this);
    LimitExpressionEdit(EditFnVyr, LabelHelp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Storno"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OKBtn->setDefault(true);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Tab goes through the controls as they stand, row by row
    QWidget* const order[] = {EditFnNaz,   EditFnPop,   CBFnTyp,     EditFnPoh,   CBFnPhn,     EditFnVyr,
                              SbVyraz,     RGDalZpr[0], RGDalZpr[1], RGDalZpr[2], RGDalZpr[3], RGDalZpr[4],
                              RGDalZpr[5], RGDalZpr[6], RGDalZpr[7], CbFnFrm,     EditFnSir,   EditFnDes,
                              OKBtn,       CancelBtn};
    // Each control is chained to the next in the array, giving the Tab order from the name field
    // to Storno.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The numeric panel is shown only while the type index equals fvNumber; ShowDefinition sets
    // the same visibility because setting the index may emit no change.
    connect(CBFnTyp, &QComboBox::currentIndexChanged, this,
            [this](int type) { PanelNumeric->setVisible(type == fvNumber); });
    // The builder starts from the edit's current text, with the dialog's Sources and ByName; the
    // edit changes only when the builder is confirmed.
    connect(SbVyraz, &QToolButton::clicked, this, [this] {
        QString text = ui::StoredTextOf(EditFnVyr);
        if (EditExpression(this, text, Sources, false, ByName))
            ui::ShowStoredText(EditFnVyr, text);
    });
}

void TFunkceDlg::ShowDefinition(const TFunctionDefinition& d, int groups)
{
    // The first two choices are fixed, and one more is added per group; for example, groups = 2
    // gives Sestavy, Stránky, Skupiny 1, Skupiny 2. Items from an earlier call are removed first.
    while (CBFnPhn->count() > 2)
        CBFnPhn->removeItem(2);
    for (int g = 1; g <= groups; ++g)
        CBFnPhn->addItem(QStringLiteral("Skupiny %1").arg(g));
    ui::ShowStoredText(EditFnNaz, d.Name);
    ui::ShowStoredText(EditFnPop, d.Description);
    CBFnTyp->setCurrentIndex(d.ValueType == fvText ? 1 : 0);
    PanelNumeric->setVisible(CBFnTyp->currentIndex() == fvNumber);
    ui::ShowStoredText(EditFnVyr, d.Expression);
    ui::ShowStoredText(EditFnPoh, d.InitialValue);
    // ResetAt, Aggregation and NumberFormat are indexes into these controls; an out-of-range value
    // shows the first choice.
    CBFnPhn->setCurrentIndex(d.ResetAt >= 0 && d.ResetAt < CBFnPhn->count() ? d.ResetAt : 0);
    RGDalZpr[d.Aggregation >= 0 && d.Aggregation < 8 ? d.Aggregation : 0]->setChecked(true);
    EditFnSir->setText(QString::number(d.Precision));
    EditFnDes->setText(QString::number(d.Decimals));
    CbFnFrm->setCurrentIndex(d.NumberFormat >= 0 && d.NumberFormat < CbFnFrm->count() ? d.NumberFormat : 0);
}

TFunctionDefinition TFunkceDlg::ReadDefinition(const TFunctionDefinition& previous) const
{
    // Starting from the previous definition keeps any field the dialog does not show.
    TFunctionDefinition d = previous;
    d.Name = ui::StoredTextOf(EditFnNaz);
    d.Description = ui::StoredTextOf(EditFnPop);
    d.ValueType = CBFnTyp->currentIndex() == 1 ? fvText : fvNumber;
    d.Expression = ui::StoredTextOf(EditFnVyr);
    d.InitialValue = ui::StoredTextOf(EditFnPoh);
    d.ResetAt = std::max(CBFnPhn->currentIndex(), 0);
    // If no radio is checked, the previous aggregation stays; otherwise the checked index is used.
    for (int i = 0; i < 8; ++i)
        if (RGDalZpr[i]->isChecked())
            d.Aggregation = i;
    bool ok = false;
    // Text that is not an integer, such as "12a" or an empty field, leaves the previous precision
    // and decimals.
    const int precision = EditFnSir->text().trimmed().toInt(&ok);
    if (ok)
        d.Precision = precision;
    const int decimals = EditFnDes->text().trimmed().toInt(&ok);
    if (ok)
        d.Decimals = decimals;
    d.NumberFormat = std::max(CbFnFrm->currentIndex(), 0);
    return d;
}

qint32 EditUserFunction(QWidget* owner, const TBuilderSources& sources, TListFunkci& functions, bool byName,
                        int groupCount, int function)
{
    // Returns 2 when there is no row for the index or the dialog is cancelled, and 1 after the row
    // has been given the edited definition.
    TRadekFunkce* row = functions.GetFunkce(function);
    if (!row)
        return 2;
    TFunkceDlg dialog(owner);
    dialog.Sources = sources;
    dialog.ByName = byName;
    dialog.ShowDefinition(row->GetDefinition(), groupCount);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    row->SetDefinition(dialog.ReadDefinition(row->GetDefinition()));
    return 1;
}

} // namespace report

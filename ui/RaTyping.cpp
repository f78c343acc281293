#include "ui/RaTyping.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "ui/RaCalculator.h"
#include "ui/RaDatePrompt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QValidator>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace ui {

bool SameKey(const TKeyRecord& a, const TKeyRecord& b)
{
    return a.Key == b.Key && a.Modifiers == b.Modifiers && a.Text == b.Text;
}

bool IsPrintableKey(const QKeyEvent& e)
{
    if (e.text().isEmpty() || (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (const QChar c : e.text())
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

bool RefuseUnencodable(const QString& text)
{
    const qsizetype at = base::FirstUnencodable(text, base::TCodePage::Windows1250);
    if (at < 0)
        return false;
    const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size();
    const QString character = text.mid(at, pair ? 2 : 1);
    base::ErrorBox(QStringLiteral("Znak „%1“ nelze uložit v kódové stránce 1250!").arg(character), QString(), false);
    return true;
}

namespace {

// The message comes after the refusal, outside the validation.
class TCp1250Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (base::FirstUnencodable(input, base::TCodePage::Windows1250) < 0)
            return Acceptable;
        QTimer::singleShot(0, [input] { RefuseUnencodable(input); });
        return Invalid;
    }
};

// Characters 1250 cannot hold, and a change of the operator (typing,
// pasting, dropping: an edit command of the edit that has its window's
// focus) that makes the text longer than the limit, which the edit then
// undoes. A text the program sets stays whole (setting a text clears the
// edit's commands), and so does an undo or redo that brings back a text the
// edit held: the edit never leaves a refused change in place, so that every
// later change is checked as well. The refusal is told only when the text
// did not stay.
class TLimitValidator : public TCp1250Validator
{
public:
    TLimitValidator(QLineEdit* edit, int maxLength, std::function<void()> refused)
        : TCp1250Validator(edit), m_edit(edit), m_maxLength(maxLength), m_refused(std::move(refused)),
          m_last(edit->text())
    {
        Hold(m_last);
        // validation comes before the change is shown: m_last is the text before it
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_last = text;
            Hold(text);
        });
    }

    State validate(QString& input, int& position) const override
    {
        if (input.size() > m_maxLength && input.size() > m_last.size() && OperatorTypes() && !Held(input)) {
            QTimer::singleShot(0, this, [this, input] {
                if (m_edit->text() == input)
                    return; // it stayed
                base::BeepWarning();
                if (m_refused)
                    m_refused();
            });
            return Invalid;
        }
        return TCp1250Validator::validate(input, position);
    }

private:
    // an edit command of the edit, or of the combo box it belongs to, that
    // has its window's focus (a text the program sets leaves no command)
    bool OperatorTypes() const
    {
        if (!m_edit->isUndoAvailable())
            return false;
        const QWidget* focus = m_edit->window()->focusWidget();
        if (focus == m_edit)
            return true;
        const auto* combo = qobject_cast<const QComboBox*>(focus);
        return combo && combo->lineEdit() == m_edit;
    }
    // The texts past the limit the edit has held, by length and hash: the
    // program's, and what the operator shortened them to.
    void Hold(const QString& text)
    {
        if (text.size() > m_maxLength)
            m_held.insert({text.size(), qHash(text)});
    }
    bool Held(const QString& text) const { return m_held.count({text.size(), qHash(text)}) > 0; }

    QLineEdit* m_edit;
    int m_maxLength;
    std::function<void()> m_refused;
    QString m_last;
    std::set<std::pair<qsizetype, size_t>> m_held;
};

// The dynamic properties that keep a stored text beside its edit.
constexpr char StoredTextProperty[] = "mvqStoredText";
constexpr char ShownTextProperty[] = "mvqShownText";

} // namespace

void RefuseUnencodableInput(QLineEdit* edit, int maxLength)
{
    if (maxLength > 0)
        RefuseTextPastLimit(edit, maxLength, {});
    else
        edit->setValidator(new TCp1250Validator(edit));
}

void RefuseUnencodableInput(QComboBox* combo, int maxLength)
{
    if (maxLength > 0 && combo->lineEdit())
        RefuseTextPastLimit(combo->lineEdit(), maxLength, {});
    else
        combo->setValidator(new TCp1250Validator(combo));
}

void RefuseTextPastLimit(QLineEdit* edit, int maxLength, std::function<void()> refused)
{
    edit->setMaxLength(MaxLineEditLength);
    edit->setValidator(new TLimitValidator(edit, maxLength, std::move(refused)));
}

void ShowStoredText(QLineEdit* edit, const QString& stored)
{
    edit->setMaxLength(MaxLineEditLength);
    edit->setText(stored);
    edit->setProperty(StoredTextProperty, stored);
    edit->setProperty(ShownTextProperty, edit->text());
}

QString StoredTextOf(const QLineEdit* edit)
{
    const QVariant shown = edit->property(ShownTextProperty);
    if (shown.isValid() && shown.toString() == edit->text())
        return edit->property(StoredTextProperty).toString();
    return edit->text();
}

bool AcceptTypedText(const TFieldSettings& settings, QString& typed)
{
    if (settings.TypEdit == teDigits)
        for (const QChar c : typed)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
    if (RefuseUnencodable(typed))
        return false;
    if (settings.TypEdit == teExtended || settings.TypOConv.testFlag(tocPointToDot))
        typed.replace(QLatin1Char(','), QLatin1Char('.'));
    return true;
}

void TypeInputMethodText(QWidget* control, QInputMethodEvent* e,
                         const std::function<void(QInputMethodEvent*)>& widgetEvent)
{
    const QString committed = e->commitString();
    if (committed.isEmpty()) {
        widgetEvent(e);
        return;
    }
    QInputMethodEvent rest(e->preeditString(), e->attributes());
    rest.setCommitString(QString(), e->replacementStart(), e->replacementLength());
    widgetEvent(&rest);
    e->accept();
    // each character once, as a key would bring it (its own time stamp
    // tells the application-wide filters that it is a key of its own)
    static ulong stamp = 0;
    for (const char32_t code : committed.toUcs4()) {
        const QString typed = QString::fromUcs4(&code, 1);
        const int qtKey = typed.size() == 1 ? int(typed.at(0).toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, typed);
        press.setTimestamp(++stamp);
        QCoreApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, typed);
        release.setTimestamp(stamp);
        QCoreApplication::sendEvent(control, &release);
    }
}

void PaintOverwriteCaret(QLineEdit& editor, bool focused, int width)
{
    if (InsertMode || !focused || editor.isReadOnly() || editor.hasSelectedText())
        return;
    const QRect caret = editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int height = editor.fontMetrics().height();
    const QRect block(caret.center().x(), caret.center().y() - height / 2, width, height);
    QPainter painter(&editor);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(block, Qt::white);
}

QString PlainPastedCharacters(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QChar(0x00A0))
            c = QLatin1Char(' ');
        else if (c == QChar(0x201E) || c == QChar(0x201C)) // „ and “ (132 and 147 in 1250)
            c = QLatin1Char('"');
    }
    return text;
}

void ReplaceKeepingSelection(QLineEdit& editor, const QString& text)
{
    const int start = editor.selectionStart();
    const int length = int(editor.selectedText().size());
    const int caret = editor.cursorPosition();
    editor.setText(text);
    if (start >= 0)
        editor.setSelection(start, length);
    else
        editor.setCursorPosition(caret);
}

void MakeRoomForCharacter(QLineEdit& editor, int maxLength)
{
    if (editor.hasSelectedText())
        return;
    const int caret = editor.cursorPosition();
    const int length = int(editor.text().size());
    if (!InsertMode) {
        if (caret < length)
            editor.del();
        return;
    }
    if (maxLength > 0 && length == maxLength && caret < maxLength) {
        editor.setSelection(length - 1, 1);
        editor.del();
        editor.setCursorPosition(caret);
    }
}

bool StopAtTextEnd(QLineEdit& editor, const TKeyRecord& key)
{
    const QString text = editor.text();
    const int point = int(base::TrimRightS(text).size());
    const int caret = editor.cursorPosition();
    if (point == text.size() || caret == point)
        return false;
    if ((key.Modifiers & Qt::ShiftModifier) && caret < point)
        editor.setSelection(caret, point - caret);
    else
        editor.setCursorPosition(point);
    return true;
}

bool ShowsLoadedConverted(TTypEdit kind, bool charField)
{
    return kind == teInteger || kind == teDimerous || kind == teTinyByte || (!charField && IsNumberKind(kind));
}

bool RunValuePrompt(const TFieldSettings& settings, QString& text, double& memory)
{
    if (settings.TypEdit == teDatum) {
        text = CalendarPrompt(text);
        return true;
    }
    if (settings.TypEdit < teDigits || settings.TypEdit > teExtended)
        return false;
    const auto check = [settings](const QString& t) { return ValidateFieldText(t, settings, true); };
    text = CalculatorPrompt(text, check, memory, settings.MaxDec, settings.MaxLength);
    return true;
}

} // namespace ui

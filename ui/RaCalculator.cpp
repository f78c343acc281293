/*
 * Implements the calculator engine and the dialog that drives it. TCalcEngine keeps the typed
 * entry as a string beside its parsed value, an accumulator with at most one pending operator, and
 * a memory. Press sends each key text to Digit, Operation, Equals or SetResult, and a result that
 * is not finite puts the engine into the error state. TRaCalcDialog turns button clicks and
 * keyboard keys into those same key texts and refreshes its two labels after each one.
 * CalculatorPrompt runs the dialog modally, always copies the memory back, and formats a confirmed
 * value to fit the field.
 */
#include "ui/RaCalculator.h"
#include "ui/RaDialogFrame.h"
#include "ui/RaWaitPanel.h"

#include "base/RaFormat.h"
#include "base/RaNumbers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

// Only digits count toward this limit, so the point and a minus sign are extra: "-123.45" counts
// as five.
static constexpr int MaxEntryDigits = 18;

TCalcEngine::TCalcEngine(long double value, long double memory) : m_value(value), m_memory(memory) {}

QString TCalcEngine::DisplayText() const
{
    if (m_error)
        return QStringLiteral("Chyba");
    // While a number is being typed it is shown exactly as typed, so "0." or "1.50" keep their
    // trailing point or zero. Only the point changes, to a comma.
    if (!m_entry.isEmpty())
        return QString(m_entry).replace(QLatin1Char('.'), QLatin1Char(','));
    // Once the entry is empty the value is formatted with the Czech settings, and every U+00A0
    // character is removed from that text.
    return base::FloatToStr(m_value, base::CzechFormatSettings()).remove(QChar(0xA0));
}

bool TCalcEngine::Press(const QString& key)
{
    // The key that follows an error first resets the value, accumulator, pending operator and
    // entry, then is handled as usual. The memory survives the error.
    if (m_error) {
        m_error = false;
        m_value = m_accumulator = 0;
        m_pending = QChar();
        m_entry.clear();
    }
    // A worked example of "%": with 200 pending under '+' and 15 typed, "%" gives 200*15/100 = 30,
    // and "=" then yields 230. With nothing pending, 15 becomes 0.15.
    if (key.size() == 1 && key.at(0).isDigit())
        Digit(key.at(0));
    else if (key == QLatin1String(",") || key == QLatin1String("."))
        Digit(QLatin1Char('.'));
    else if (key.size() == 1 && QStringLiteral("+-*/").contains(key))
        Operation(key.at(0));
    else if (key == QLatin1String("="))
        Equals();
    else if (key == QLatin1String("%"))
        SetResult(m_pending.isNull() ? m_value / 100 : m_accumulator * m_value / 100);
    else if (key == QLatin1String("C")) {
        m_value = m_accumulator = 0;
        m_pending = QChar();
        m_entry.clear();
        m_typed = false;
    } else if (key == QLatin1String("CE"))
        SetResult(0);
    else if (key == QLatin1String("BS")) {
        // BS with nothing typed changes nothing, but the key still counts as known.
        if (m_entry.isEmpty())
            return true;
        m_entry.chop(1);
        // The value is parsed again from the shortened entry, so "12.5" becomes "12." and its
        // value becomes 12.
        m_value = base::TextToFloat(m_entry);
    } else if (key == QLatin1String("+/-")) {
        if (!m_entry.isEmpty()) {
            // The sign is toggled on the entry text itself, so typing continues on it: "12"
            // becomes "-12" and back again.
            m_entry = m_entry.startsWith(QLatin1Char('-')) ? m_entry.mid(1) : QLatin1Char('-') + m_entry;
            m_value = base::TextToFloat(m_entry);
        } else
            SetResult(-m_value);
    } else if (key == QLatin1String("sqrt"))
        SetResult(std::sqrt(m_value));
    else if (key == QLatin1String("1/x"))
        SetResult(1 / m_value);
    else if (key == QLatin1String("MC"))
        m_memory = 0;
    else if (key == QLatin1String("MR"))
        SetResult(m_memory);
    else if (key == QLatin1String("MS") || key == QLatin1String("M+")) {
        // MS stores the current value and M+ adds it to the memory. The value itself stays. The
        // entry is cleared so the next digit starts a new number.
        m_memory = key == QLatin1String("MS") ? m_value : m_memory + m_value;
        m_entry.clear();
    } else
        return false;
    return true;
}

void TCalcEngine::Digit(QChar digit)
{
    if (digit == QLatin1Char('.')) {
        // A second point is ignored. On an empty entry or a lone "-", a zero is put in first, so
        // "," then "5" gives "0.5".
        if (m_entry.contains(QLatin1Char('.')))
            return;
        if (m_entry.isEmpty() || m_entry == QLatin1String("-"))
            m_entry += QLatin1Char('0');
    } else if (std::count_if(m_entry.begin(), m_entry.end(), [](QChar c) { return c.isDigit(); }) >= MaxEntryDigits) {
        return;
    } else if (m_entry == QLatin1String("0")) {
        // A lone "0" is replaced rather than extended, so "0" then "7" gives "7", not "07".
        m_entry.clear();
    }
    m_entry += digit;
    m_value = base::TextToFloat(m_entry);
    m_typed = true;
}

void TCalcEngine::Operation(QChar op)
{
    // Chained operations: in "2 + 3 *", the 5 is computed before '*' becomes pending. If no number
    // was typed since the last operator, the operator is only swapped, so "2 + *" leaves 2 waiting
    // under '*'.
    if (!m_pending.isNull() && m_typed)
        Equals();
    m_accumulator = m_value;
    m_pending = op;
    m_entry.clear();
    m_typed = false;
}

void TCalcEngine::Equals()
{
    // "=" with nothing pending only ends the entry and keeps the value.
    if (m_pending.isNull()) {
        m_entry.clear();
        return;
    }
    const QChar op = m_pending;
    // The pending operator is cleared before the result is computed, so a second "=" does nothing
    // more.
    m_pending = QChar();
    switch (op.unicode()) {
    case '+': SetResult(m_accumulator + m_value); break;
    case '-': SetResult(m_accumulator - m_value); break;
    case '*': SetResult(m_accumulator * m_value); break;
    // The default case handles '/'. Dividing by zero gives an infinity or a NaN, which SetResult
    // turns into the error state.
    default: SetResult(m_accumulator / m_value); break;
    }
}

// A computed or recalled value replaces the entry; it counts as typed, so
// an operation after it uses it.
void TCalcEngine::SetResult(long double value)
{
    m_entry.clear();
    m_typed = true;
    // Any result that is not finite sets the error state and a value of 0; the square root of a
    // negative number ends here as well.
    if (!std::isfinite(value)) {
        m_error = true;
        m_value = 0;
        return;
    }
    m_value = value;
}

namespace {

// The keyboard keys of the calculator keys that differ from their text.
const std::map<int, QString>& CalcVirtualKeys()
{
    // These are the keys whose calculator text differs from the text they type: the keypad
    // operators, Delete for "C", F9 for "+/-" and Backspace for "BS".
    static const std::map<int, QString> keys = {
        {VK_BACK, QStringLiteral("BS")}, {VK_DELETE, QStringLiteral("C")}, {VK_F9, QStringLiteral("+/-")},
        {VK_ADD, QStringLiteral("+")},   {VK_SUBTRACT, QStringLiteral("-")}, {VK_MULTIPLY, QStringLiteral("*")},
        {VK_DIVIDE, QStringLiteral("/")}, {VK_DECIMAL, QStringLiteral(",")},
    };
    return keys;
}

// Ctrl with a letter works the memory.
const std::map<int, QString>& CalcCtrlKeys()
{
    // These entries apply only while Ctrl is held; the letter is compared with the key code.
    static const std::map<int, QString> keys = {
        {'L', QStringLiteral("MC")}, {'R', QStringLiteral("MR")}, {'M', QStringLiteral("MS")}, {'P', QStringLiteral("M+")}};
    return keys;
}

} // namespace

TRaCalcDialog::TRaCalcDialog(QWidget* owner, long double value, long double memory)
    : TRForm(owner), m_engine(value, memory)
{
    QVBoxLayout* layout = SetUpPromptDialog(*this, QStringLiteral("Kalkulačka"));
    auto* top = new QHBoxLayout;
    m_memoryMark = new QLabel(this);
    m_memoryMark->setObjectName(QStringLiteral("MemoryMark"));
    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("Display"));
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameShape(QFrame::Box);
    m_display->setMinimumWidth(200);
    top->addWidget(m_memoryMark);
    top->addWidget(m_display, 1);
    layout->addLayout(top);

    // The table has six rows of five cells. Null cells stay empty, which leaves "1/x" and "="
    // alone on the last row.
    static const char* const rows[][5] = {
        {"MC", "BS", "CE", "C", "+/-"}, {"MR", "7", "8", "9", "/"}, {"MS", "4", "5", "6", "*"},
        {"M+", "1", "2", "3", "-"},     {"sqrt", "0", ",", "%", "+"}, {"1/x", nullptr, nullptr, nullptr, "="},
    };
    auto* grid = new QGridLayout;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (!rows[r][c])
                continue;
            const QString key = QString::fromLatin1(rows[r][c]);
            auto* button = new QPushButton(key == QLatin1String("BS") ? QStringLiteral("←") : key, this);
            button->setObjectName(QStringLiteral("Key_") + key);
            // No button can take the focus, so every key reaches HandleKey through the dialog
            // rather than being pressed by a focused button.
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [this, key] { Press(key); });
            grid->addWidget(button, r, c);
        }
    }
    layout->addLayout(grid);

    const TOkCancelButtons buttons = AddOkCancelRow(*this, layout);
    for (QPushButton* b : {buttons.Ok, buttons.Cancel})
        b->setFocusPolicy(Qt::NoFocus);
    // OK presses "=" before accepting, so a pending operation still completes: "2 + 3" then OK
    // gives 5.
    connect(buttons.Ok, &QPushButton::clicked, this, [this] {
        Press(QStringLiteral("="));
        accept();
    });
    HandFormKeysTo(*this, [this](const TKeyRecord& key) { return HandleKey(key); });
    setFocusPolicy(Qt::StrongFocus);
    Refresh();
}

void TRaCalcDialog::Press(const QString& key)
{
    m_engine.Press(key);
    Refresh();
}

void TRaCalcDialog::Refresh()
{
    m_display->setText(m_engine.DisplayText());
    m_memoryMark->setText(m_engine.Memory() != 0 ? QStringLiteral("M") : QString());
}

bool TRaCalcDialog::HandleKey(const TKeyRecord& key)
{
    if (key.Key == VK_ESCAPE) {
        reject();
        return true;
    }
    if (key.Key == VK_RETURN) {
        Press(QStringLiteral("="));
        accept();
        return true;
    }
    // With Ctrl held only the memory letters are handled. Any other Ctrl key returns false and is
    // left for others.
    if (key.Modifiers & Qt::ControlModifier) {
        const auto it = CalcCtrlKeys().find(key.Key);
        if (it == CalcCtrlKeys().end())
            return false;
        Press(it->second);
        return true;
    }
    const auto it = CalcVirtualKeys().find(key.Key);
    // A key that is not in the map passes its own text, so digits, ",", "=" and "%" work directly.
    // A key with no text, or one the engine does not know, is not consumed.
    const QString text = it != CalcVirtualKeys().end() ? it->second : key.Text;
    if (text.isEmpty() || !m_engine.Press(text))
        return false;
    Refresh();
    return true;
}

QString CalculatorPrompt(const QString& text, const TFieldCheck& check, double& memory, int maxDec, int maxLength)
{
    TRaCalcDialog dialog(ActiveOrMainForm(), base::TextToFloat(text.trimmed()), memory);
    const bool confirmed = dialog.RunModal() == QDialog::Accepted;
    // The memory is copied back before the result is examined, so memory changes survive a cancel
    // or a failed check.
    memory = double(dialog.Engine().Memory());
    if (!confirmed)
        return text;
    // For example, with maxDec 2 and maxLength 8, the value 12.5 becomes an eight-character text
    // padded with blanks on the left. A longer text is not cut.
    const QString result =
        base::FormatFixedDigits(dialog.Engine().Value(), maxDec < 0 ? 10 : maxDec).rightJustified(maxLength, QLatin1Char(' '));
    if (check && !check(result))
        return text;
    return result;
}

} // namespace ui

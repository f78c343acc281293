// The calculator prompt opened from number fields (Ctrl+F8). The arithmetic
// lives in TCalcEngine, a pocket calculator without widgets; the dialog
// shows it and feeds it keys and button clicks.
#pragma once

#include "ui/RaForm.h"

#include <QString>

#include <functional>
#include <map>

class QLabel;

namespace ui {

// A pocket calculator: an entry, an accumulator with one pending operation
// ('+', '-', '*', '/'), and a memory. Division by zero shows an error until
// the next key.
class TCalcEngine
{
public:
    TCalcEngine(long double value = 0, long double memory = 0);

    // One key of the calculator: "0"-"9", "," or ".", "+", "-", "*", "/",
    // "=", "%", "C" (clear all), "CE" (clear the entry), "BS" (the last
    // digit), "+/-", "sqrt", "1/x", "MC", "MR", "MS", "M+". False for a key
    // it does not know.
    bool Press(const QString& key);

    long double Value() const { return m_value; }
    long double Memory() const { return m_memory; }
    bool Error() const { return m_error; }
    // The display: the entry as typed, else the value with a decimal comma;
    // "Chyba" after an error.
    QString DisplayText() const;

private:
    void Digit(QChar digit);
    void Operation(QChar op);
    void Equals();
    void SetResult(long double value);

    long double m_value = 0;
    long double m_accumulator = 0;
    long double m_memory = 0;
    QChar m_pending;
    QString m_entry;    // digits being typed, "." as the point
    bool m_typed = false; // a number was typed or recalled since the last operation
    bool m_error = false;
};

class TRaCalcDialog : public TRForm
{
    Q_OBJECT

public:
    TRaCalcDialog(QWidget* owner, long double value, long double memory);

    TCalcEngine& Engine() { return m_engine; }
    // Presses a calculator key as its button would.
    void Press(const QString& key);

private:
    bool HandleKey(const TKeyRecord& key);
    void Refresh();

    TCalcEngine m_engine;
    QLabel* m_display = nullptr;
    QLabel* m_memoryMark = nullptr;
};

// Validates a number text the way its field does (showing its messages).
using TFieldCheck = std::function<bool(const QString& text)>;

// Opens the calculator on the value of the text (0 when it is no number)
// and the memory. Confirmed, the result is written with maxDec decimals (10
// when maxDec is negative), right-aligned in maxLength characters, and must
// pass the check; a failed check or a cancel gives the text unchanged. The
// memory comes back in every case.
QString CalculatorPrompt(const QString& text, const TFieldCheck& check, double& memory, int maxDec, int maxLength);

} // namespace ui

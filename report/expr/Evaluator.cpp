/*
 * Evaluates an expression text in a single left-to-right pass, reducing an operator stack into
 * operand slots as tokens arrive, with no tree built. Operands go into m_slots at m_index and
 * operators onto m_ops at the same index with a priority. TakeOperator pops every stacked operator
 * of equal or higher priority and applies it through EvaluateOperation on slots k to k+3.
 * Parentheses push a marker whose priority is their depth and commas a marker with a rising
 * counter, and the commas counted per depth must match the function's argument count. The first
 * error stops the scan.
 */
#include "report/expr/Evaluator.h"

#include "report/expr/Builtins.h"

namespace report {

// A fresh evaluator serves each call, so no state survives between expressions.
quint16 EvaluateExpression(const QString& text, TCalcType& value, int& position)
{
    TExpressionEvaluator evaluator;
    return evaluator.Evaluate(text, value, position);
}

QString EvaluateToText(const QString& text)
{
    TCalcType value;
    int position = 0;
    // Any error yields an empty text, not the partial value.
    return EvaluateExpression(text, value, position) == ceOk ? value.Text : QString();
}

bool EvaluateCondition(const QString& text)
{
    TCalcType value;
    int position = 0;
    // True only for an error-free result whose number is above 0.
    return EvaluateExpression(text, value, position) == ceOk && value.Number > 0;
}

void TExpressionEvaluator::Reset(const QString& text)
{
    m_text = text;
    m_pos = 0;
    m_tokenStart = 0;
    // Slot and operator index 0 stay unused: the result ends in slot 1, and the reduction loop
    // never pops index 0.
    m_index = 1;
    for (TCalcType& slot : m_slots)
        ClearCalcValue(slot);
    m_depth = 0;
    m_commasSeen.fill(0);
    m_commasAllowed.fill(0);
    m_waitingFunction = 0;
    // Comma markers take their priority from this counter, which starts at 100, rises with each
    // comma read and falls as each marker is popped.
    m_commaCounter = 100;
    m_operandExpected = false;
    m_afterOpening = false;
    m_atStart = true;
    m_signAllowed = true;
    m_error = ceOk;
    m_errorPosition = 0;
}

quint16 TExpressionEvaluator::Evaluate(const QString& text, TCalcType& value, int& position)
{
    Reset(text);
    position = 0;
    // Only the empty text takes this path; a text of blanks reaches the end with a sign still
    // allowed, which Classify rejects as misplaced.
    if (text.isEmpty()) {
        ClearCalcValue(value);
        return ceOk;
    }
    while (m_pos < m_text.size() && !m_error) {
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char(' ')) {
            ++m_pos;
            continue;
        }
        m_tokenStart = m_pos;
        // OperandPlace is computed before the flags below are reset, so it reflects the token
        // before this one.
        m_operandPlace = OperandPlace();
        m_atStart = false;
        m_afterOpening = false; // set again by a function name, "(" and ","
        if (IsExprDigit(c))
            ReadConstant(ReadNumberConstant);
        else if (c == QLatin1Char('\''))
            ReadConstant(ReadTextConstant);
        else if (c == QLatin1Char('['))
            ReadConstant(ReadListConstant);
        else if (IsReferencePrefix(c))
            ReadReferenceToken();
        else if (IsExprLetter(c))
            ReadName();
        else if (c == QLatin1Char('('))
            ReadOpening();
        else if (c == QLatin1Char(','))
            ReadComma();
        else if (QStringLiteral(")*+-/<=>^").contains(c))
            ReadOperator();
        else
            SetError(ceMisplaced);
    }
    if (!m_error) {
        TakeOperator(TWritten::End); // applies everything above the comparisons
        // An open parenthesis marker stops the final reduction; the error then points just past
        // the text.
        if (!m_error && m_depth > 0) {
            m_error = ceNoClosing;
            m_errorPosition = int(m_text.size());
        }
    }
    // Slot 1 is copied even after an error, so value may hold a partial result.
    value = m_slots[1];
    position = m_error ? m_errorPosition : 0;
    return m_error;
}

void TExpressionEvaluator::SetError(quint16 code)
{
    // The first error wins, and code 0 is ignored, so an operation's ceOk can be passed straight
    // through.
    if (m_error || !code)
        return;
    m_error = code;
    m_errorPosition = int(m_tokenStart);
}

void TExpressionEvaluator::ClearSlot(int slot)
{
    if (slot >= 0 && slot < int(m_slots.size()))
        ClearCalcValue(m_slots[slot]);
}

void TExpressionEvaluator::StoreOperand(const TCalcType& value)
{
    // kStackLimit bounds both the slots and the operators, which share m_index.
    if (m_index >= kStackLimit) {
        SetError(ceTooDeep);
        return;
    }
    m_slots[m_index] = value;
    ClearSlot(m_index + 1);
    m_operandExpected = false;
    m_signAllowed = false;
}

bool TExpressionEvaluator::Push(quint16 code, quint16 priority)
{
    if (m_index >= kStackLimit) {
        SetError(ceTooDeep);
        return false;
    }
    // An operator shares its index with its left operand: with the operator at k, slot k holds the
    // left side and slot k+1 the right.
    m_ops[m_index++] = {code, priority};
    return true;
}

void TExpressionEvaluator::ReadConstant(TConstantReader reader)
{
    TCalcType value;
    qsizetype end = m_pos;
    const quint16 error = reader(m_text, m_pos, value, end);
    m_pos = end;
    if (error)
        SetError(error);
    else
        StoreOperand(value);
}

void TExpressionEvaluator::ReadReferenceToken()
{
    if (!ReferenceFollows(m_text, m_pos)) {
        SetError(ceNameNotFound);
        return;
    }
    if (!m_operandPlace) {
        SetError(ceMisplaced);
        return;
    }
    ReadConstant(ReadReference);
}

void TExpressionEvaluator::ReadName()
{
    const qsizetype start = m_pos;
    while (m_pos < m_text.size()
           && (IsExprLetter(m_text[m_pos]) || QStringLiteral("#%&@").contains(m_text[m_pos])))
        ++m_pos;
    // Letters and #, %, & and @ may form a name; upper-casing makes both the built-ins and the
    // word operators case-insensitive.
    const QString name = m_text.mid(start, m_pos - start).toUpper();
    if (const int function = FindBuiltin(name)) {
        // With the top priority 255, the next operator after the function's parentheses close
        // applies the function first, so ABS(-2)*3 is 6.
        if (!Push(quint16(function), 255))
            return;
        // This tells the next "(" how many commas to allow.
        m_waitingFunction = function;
        m_afterOpening = true;
    } else if (name == QLatin1String("NOT")) {
        TakeOperator(TWritten::Not);
    } else if (name == QLatin1String("AND")) {
        TakeOperator(TWritten::And);
    } else if (name == QLatin1String("OR")) {
        TakeOperator(TWritten::Or);
    } else if (name == QLatin1String("IN")) {
        TakeOperator(TWritten::In);
    } else {
        SetError(ceNameNotFound);
    }
}

void TExpressionEvaluator::ReadOpening()
{
    ++m_pos;
    if (!m_operandPlace) {
        SetError(ceMisplaced);
        return;
    }
    if (m_depth >= kMaxDepth) {
        SetError(ceTooDeep);
        return;
    }
    ++m_depth;
    m_commasSeen[m_depth] = 0;
    // A plain "(" allows no comma, and a function's "(" allows one fewer than its arguments:
    // SUBSTR( allows 2.
    m_commasAllowed[m_depth] = m_waitingFunction ? BuiltinArgumentCount(m_waitingFunction) - 1 : 0;
    m_waitingFunction = 0;
    // Its depth serves as its priority, so the ")" of the same depth, classified with that depth,
    // reduces exactly down to it.
    if (!Push(opParenthesis, quint16(m_depth)))
        return;
    m_afterOpening = true;
    m_signAllowed = true;
    m_operandExpected = false;
}

void TExpressionEvaluator::ReadComma()
{
    ++m_pos;
    // The comma first reduces the argument before it, then counts against the allowance of the
    // innermost parenthesis.
    TakeOperator(TWritten::Comma);
    if (m_error)
        return;
    if (m_depth == 0) {
        SetError(ceTooManyArguments);
        return;
    }
    ++m_commaCounter;
    // ABS(1,2) allows 0 commas, so its first comma is one too many.
    if (++m_commasSeen[m_depth] > m_commasAllowed[m_depth]) {
        SetError(ceTooManyArguments);
        return;
    }
    m_afterOpening = true;
    m_signAllowed = true;
    m_operandExpected = false;
}

void TExpressionEvaluator::ReadOperator()
{
    const QChar c = m_text[m_pos++];
    const QChar next = m_pos < m_text.size() ? m_text[m_pos] : QChar();
    TWritten written = TWritten::End;
    switch (c.unicode()) {
    case '<':
        written = TWritten::Less;
        // The two-character operators are "<>", "<=" and ">="; "=<" reads as two operators in a
        // row.
        if (next == QLatin1Char('>') || next == QLatin1Char('=')) {
            written = next == QLatin1Char('>') ? TWritten::NotEqual : TWritten::LessEqual;
            ++m_pos;
        }
        break;
    case '>':
        written = TWritten::Greater;
        if (next == QLatin1Char('=')) {
            written = TWritten::GreaterEqual;
            ++m_pos;
        }
        break;
    case '=': written = TWritten::Equal; break;
    case ')': written = TWritten::Closing; break;
    case '*': written = TWritten::Multiply; break;
    case '+': written = TWritten::Plus; break;
    case '-': written = TWritten::Minus; break;
    case '/': written = TWritten::Divide; break;
    case '^': written = TWritten::Power; break;
    default: SetError(ceMisplaced); return;
    }
    TakeOperator(written);
}

bool TExpressionEvaluator::Classify(TWritten written, TOperator& op)
{
    // There is no unary plus: "+5" and a leading "*" are misplaced.
    if (m_signAllowed) {
        // only a sign or NOT at the start and right after "(" or ","
        if (written == TWritten::Minus)
            op = {opSign, 254};
        else if (written == TWritten::Not)
            op = {opNot, 254};
        else {
            SetError(ceMisplaced);
            return false;
        }
        return true;
    }
    switch (written) {
    case TWritten::Equal: op = {opEqual, 250}; break;
    case TWritten::Less: op = {opLess, 250}; break;
    case TWritten::Greater: op = {opGreater, 250}; break;
    case TWritten::NotEqual: op = {opNotEqual, 250}; break;
    case TWritten::LessEqual: op = {opLessEqual, 250}; break;
    case TWritten::GreaterEqual: op = {opGreaterEqual, 250}; break;
    case TWritten::Not: op = {opNot, 254}; break;
    case TWritten::And: op = {opAnd, 252}; break;
    case TWritten::Or: op = {opOr, 251}; break;
    case TWritten::In: op = {opIn, 250}; break;
    case TWritten::Minus: op = {opMinus, 251}; break;
    case TWritten::Plus: op = {opPlus, 251}; break;
    case TWritten::Multiply: op = {opMultiply, 252}; break;
    case TWritten::Divide: op = {opDivide, 252}; break;
    case TWritten::Power: op = {opPower, 253}; break;
    case TWritten::End: op = {opEqual, 250}; break; // the end marker, never applied
    case TWritten::Closing:
        // The depth before the decrement is the one its "(" pushed as priority.
        op = {opParenthesis, quint16(qMax(m_depth, 0))};
        // More ")" than "(" drives the depth below 0.
        if (--m_depth < 0) {
            SetError(ceNoOpening);
            return false;
        }
        break;
    case TWritten::Comma:
        if (m_commaCounter < 100) {
            SetError(ceTooFewArguments);
            return false;
        }
        op = {opComma, quint16(m_commaCounter)};
        break;
    }
    return true;
}

void TExpressionEvaluator::TakeOperator(TWritten written)
{
    if (m_operandExpected && written != TWritten::Not) {
        SetError(ceMisplaced); // two operators in a row, or an expression ending in one
        return;
    }
    TOperator op;
    if (!Classify(written, op))
        return;
    // A sign or NOT where an operand belongs reduces nothing: the operator
    // below it still waits for its right operand (NOT NOT 1 is 1).
    const bool prefix = (op.code == opSign || op.code == opNot) && m_operandPlace;
    bool removedOpening = false;
    // equal priorities reduce, so one priority groups from the left
    while (!prefix && m_index > 1 && m_ops[m_index - 1].priority >= op.priority && !removedOpening) {
        const int k = --m_index;
        const TOperator top = m_ops[k];
        if (top.code == opParenthesis) {
            const int depth = top.priority;
            const int commas = m_commasSeen[depth];
            // The function got too few commas: MAX(1) fails here.
            if (commas != m_commasAllowed[depth]) {
                SetError(ceTooFewArguments);
                return;
            }
            // The arguments, held one slot each by the comma markers, move down one slot onto the
            // marker's own, so the function at k-1 reads them as A, B and C from slot k on. In
            // MAX(1,2) the function is at 1 and the marker at 2, and the values 1 and 2 move from
            // slots 3 and 4 to slots 2 and 3.
            for (int i = 0; i <= commas; ++i)
                m_slots[k + i] = m_slots[k + i + 1];
            ClearSlot(k + commas + 2);
            removedOpening = true;
        } else if (top.code == opComma) {
            --m_commaCounter; // a comma only separates
        } else {
            TCalcType result;
            quint16 error = ceOk;
            EvaluateOperation(top.code, m_slots[k], m_slots[k + 1], m_slots[k + 2], m_slots[k + 3], result, error);
            // The result takes the operator's slot, which held the left operand, and m_index now
            // points at it as the newest operand.
            m_slots[k] = result;
            ClearSlot(k + 1);
            SetError(error);
        }
    }
    // A ")" that removed its marker is not pushed.
    if (!removedOpening && !Push(op.code, op.priority))
        return;
    // After ")" an operator is expected, so the flag stays as it was.
    if (written != TWritten::Closing)
        m_operandExpected = true;
}

} // namespace report

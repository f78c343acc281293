/*
 * Names the 43 built-in functions with their argument counts and computes one operator or function
 * over the evaluator's value records. EvaluateOperation copies the four operands and hands them,
 * with the caller's result and error, to a short-lived TOperation. Apply clears the result, then
 * sends codes 1 to kBuiltinCount to Function and the operator range to Operator. Every result goes
 * through Number, Quotient, Truth or Value, which set kind, number, text and null flag together.
 * Fail records a domain error while evaluation still produces a result, and most results are null
 * when an operand they use is null.
 */
#include "report/expr/Builtins.h"

#include "base/RaCodePage.h"
#include "base/RaFormat.h"
#include "report/expr/ExprTokens.h"
#include "report/expr/ValueLists.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <numbers>

namespace report {

namespace {

// One table row: the name as FindBuiltin matches it, in capitals, and the number of arguments,
// from which the evaluator derives how many commas the call's parentheses accept.
struct TBuiltin
{
    const char* name;
    int arguments;
};

// Numbered from 1; the evaluator pushes the number as the operator code.
constexpr std::array<TBuiltin, kBuiltinCount> kBuiltins = {{
    {"ABS", 1},      {"INT", 1},     {"SGN", 1},     {"MAX", 2},      {"MIN", 2},      {"IIF", 3},
    {"LEFT", 2},     {"RIGHT", 2},   {"SUBSTR", 3},  {"UPPER", 1},    {"LOWER", 1},    {"LTRIM", 1},
    {"RTRIM", 1},    {"ALLTRIM", 1}, {"FORMAT", 2},  {"SIN", 1},      {"COS", 1},      {"TAN", 1},
    {"COTG", 1},     {"EXP", 1},     {"LOG", 1},     {"ASIN", 1},     {"ACOS", 1},     {"ATAN", 1},
    {"ACOTG", 1},    {"CHR", 1},     {"ORD", 1},     {"LENGTH", 1},   {"POS", 2},      {"ISNULL", 1},
    {"YEAR", 1},     {"MONTH", 1},   {"DAY", 1},     {"HOUR", 1},     {"MINUTE", 1},   {"SECOND", 1},
    {"FORMATDT", 2}, {"STRTONUM", 1}, {"NUMTOSTR", 1}, {"ROUND", 1},  {"EXROUND", 2},  {"STRTODA", 1},
    {"STRTODT", 1},
}};

// Must list the functions in the table's order starting at 1, since FindBuiltin's result doubles
// as the operator code that Function switches on; a row added to the table without its enum name
// at the same place shifts every later code.
enum : quint16 {
    fnAbs = 1, fnInt, fnSgn, fnMax, fnMin, fnIif, fnLeft, fnRight, fnSubstr, fnUpper, fnLower, fnLtrim,
    fnRtrim, fnAlltrim, fnFormat, fnSin, fnCos, fnTan, fnCotg, fnExp, fnLog, fnAsin, fnAcos, fnAtan,
    fnAcotg, fnChr, fnOrd, fnLength, fnPos, fnIsNull, fnYear, fnMonth, fnDay, fnHour, fnMinute, fnSecond,
    fnFormatDt, fnStrToNum, fnNumToStr, fnRound, fnExRound, fnStrToDa, fnStrToDt,
};

// A real count or position as an int: toward zero, NaN as 0, clamped.
int TruncToInt(double value)
{
    // Every comparison with NaN is false, so NaN would slip past both clamps and reach the int
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    // Clamping before the cast keeps the cast defined: 3e10 gives INT_MAX, and -2.7 truncates to
    // -2.
    if (whole <= double(INT_MIN))
        return INT_MIN;
    if (whole >= double(INT_MAX))
        return INT_MAX;
    return int(whole);
}

// The nearest integer, a half to the even one; values too large for an
// integer are integers already.
double BankersRound(double value)
{
    // The negated test also returns NaN and infinities unchanged; from 4e18 on, the gap between
    // neighbouring doubles exceeds 1, so such values are whole already.
    if (!(std::fabs(value) < 4.0e18))
        return value;
    return double(base::Round(value));
}

// A substring as the class library cuts one: a start below 1 counts as 1,
// a count of 0 or below gives nothing, the end stops at the text's end.
QString Copy(const QString& text, int start, int count)
{
    // Example: Copy("abcdef", 0, 3) starts at 1 and gives "abc"; Copy("abc", 2, 10) gives "bc"
    // because mid stops at the end.
    if (start < 1)
        start = 1;
    // A start past the end, such as 4 on "abc", yields an empty text and never reaches mid.
    if (count <= 0 || start > text.size())
        return QString();
    // The 1-based start becomes mid's 0-based position.
    return text.mid(start - 1, count);
}

// Strips every character coded 32 or below from the chosen ends, so tabs and line breaks go as
// well as blanks; first and end never cross, so a text made only of such characters becomes empty.
QString TrimControl(const QString& text, bool leading, bool trailing)
{
    qsizetype first = 0, end = text.size();
    if (leading)
        while (first < end && text[first].unicode() <= 32)
            ++first;
    if (trailing)
        while (end > first && text[end - 1].unicode() <= 32)
            --end;
    return text.mid(first, end - first);
}

// Fills value from the date number in every case and reports whether the conversion produced a
// valid date and time.
bool DateOf(double number, QDateTime& value)
{
    value = base::NumberToDateTime(number);
    return value.isValid();
}

// Bundles the operands and output of one Apply call as references. L is the left side of
// two-operand operators, A to C are the function arguments, and A doubles as the right or only
// operand of the operators.
class TOperation
{
public:
    TOperation(const TCalcType& left, const TCalcType& a, const TCalcType& b, const TCalcType& c,
               TCalcType& result, quint16& error)
        : L(left), A(a), B(b), C(c), m_result(result), m_error(error)
    {
    }

    void Apply(quint16 code);

private:
    // Only records the error: each caller still writes a result, most often the number 0.
    void Fail() { m_error = ceDomain; }
    // A number result with the number as its text; an overflow is a domain error.
    void Number(double number, bool nullFlag)
    {
        // exp(1000) is infinite, for example, and ends as a domain error with the number 0.
        if (!std::isfinite(number)) {
            Fail();
            number = 0;
        }
        m_result.Kind = ckNumber;
        // A negative zero, as from negating 0 or INT(-0.3), is stored as plain 0 before its text
        // is made.
        m_result.Number = number == 0 ? 0.0 : number;
        m_result.Text = NumberText(m_result.Number);
        m_result.IsNull = nullFlag;
    }
    // A division by 0 is a domain error with the number 0.
    void Quotient(double dividend, double divisor, bool nullFlag)
    {
        // Both the error and a quotient of 0 result, so 1/0 never reaches the division.
        if (divisor == 0)
            Fail();
        Number(divisor == 0 ? 0 : dividend / divisor, nullFlag);
    }
    void Truth(bool value, bool nullFlag) { Number(value ? 1 : 0, nullFlag); }
    // Unlike Number, it keeps the kind and text it is given and turns a non-finite number into 0
    // without setting an error.
    void Value(quint8 kind, double number, const QString& text, bool nullFlag)
    {
        m_result.Kind = kind;
        m_result.Number = FiniteOrZero(number);
        m_result.Text = text;
        m_result.IsNull = nullFlag;
    }
    void DatePart(int part);
    void Operator(quint16 code);
    void Function(quint16 code);

    const TCalcType& L;
    const TCalcType& A;
    const TCalcType& B;
    const TCalcType& C;
    TCalcType& m_result;
    quint16& m_error;
};

// Clearing first means that a code outside both ranges, or one the Operator switch does not name
// such as opParenthesis, returns kind ckNone, number 0 and an empty text.
void TOperation::Apply(quint16 code)
{
    ClearCalcValue(m_result);
    if (code >= 1 && code <= kBuiltinCount)
        Function(code);
    else if (code >= opEqual && code <= opSign)
        Operator(code);
}

void TOperation::Operator(quint16 code)
{
    const TCalcType& R = A;
    const bool eitherNull = L.IsNull || R.IsNull;
    // Only = and <> look at texts, and only when both sides are texts; the ordering operators
    // compare the Number fields even of two texts.
    const bool texts = L.Kind == ckText && R.Kind == ckText;
    switch (code) {
    case opEqual: Truth(texts ? L.Text == R.Text : L.Number == R.Number, eitherNull); break;
    case opNotEqual: Truth(texts ? L.Text != R.Text : L.Number != R.Number, eitherNull); break;
    case opLess: Truth(L.Number < R.Number, eitherNull); break;
    case opGreater: Truth(L.Number > R.Number, eitherNull); break;
    case opLessEqual: Truth(L.Number <= R.Number, eitherNull); break;
    case opGreaterEqual: Truth(L.Number >= R.Number, eitherNull); break;
    // Truth means a number above 0: NOT 0.5 is 0 and NOT -1 is 1.
    case opNot: Truth(!(R.Number > 0), R.IsNull); break;
    case opAnd: Truth(L.Number > 0 && R.Number > 0, eitherNull); break;
    case opOr: Truth(L.Number > 0 || R.Number > 0, eitherNull); break;
    // R holds the list as text, and L is the value sought in it.
    case opIn: Truth(ListContainsValue(R.Text, L), eitherNull); break;
    case opMinus: Number(L.Number - R.Number, eitherNull); break;
    case opMultiply: Number(L.Number * R.Number, eitherNull); break;
    // The sign uses only its operand in A; L plays no part.
    case opSign: Number(-R.Number, R.IsNull); break;
    // Here + both adds the numbers and joins the texts, and the kind decides which one counts: two
    // texts give a text, so 'ab'+'cd' is 'abcd', and anything else gives a number. The overflow
    // test is made here because Value would silently zero an infinite sum.
    case opPlus: {
        const double sum = L.Number + R.Number;
        if (!std::isfinite(sum))
            Fail();
        Value(texts ? ckText : ckNumber, sum, L.Text + R.Text, eitherNull);
        break;
    }
    case opDivide: Quotient(L.Number, R.Number, eitherNull); break;
    case opPower:
        // Only a positive base is computed: 2^10 is 1024, while 0^2 and (-8)^3 are domain errors
        // with the number 0.
        if (!(L.Number > 0)) {
            Fail();
            Number(0, eitherNull);
        } else {
            Number(std::pow(L.Number, R.Number), eitherNull);
        }
        break;
    default: break;
    }
}

// part runs from 0 for the year to 5 for the second, following the order of the fnYear to fnSecond
// codes.
void TOperation::DatePart(int part)
{
    QDateTime when;
    // A date number that does not convert is a domain error with the number 0.
    if (!DateOf(A.Number, when)) {
        Fail();
        Value(ckNumber, 0, base::IntToStr(0), A.IsNull);
        return;
    }
    const int values[] = {when.date().year(), when.date().month(),  when.date().day(),
                          when.time().hour(), when.time().minute(), when.time().second()};
    Value(ckNumber, values[part], base::IntToStr(values[part]), A.IsNull);
}

void TOperation::Function(quint16 code)
{
    // These are the null flags for one, two and three arguments; each case picks the one matching
    // its argument count.
    const bool a = A.IsNull;
    const bool ab = A.IsNull || B.IsNull;
    const bool abc = ab || C.IsNull;
    switch (code) {
    case fnAbs: Number(std::fabs(A.Number), a); break;
    case fnInt: Number(std::trunc(A.Number), a); break;
    case fnSgn: Number(A.Number > 0 ? 1 : (A.Number == 0 ? 0 : -1), a); break;
    // Ties and a NaN in B keep A, since the comparison is then false.
    case fnMax: Number(B.Number > A.Number ? B.Number : A.Number, ab); break;
    case fnMin: Number(B.Number < A.Number ? B.Number : A.Number, ab); break;
    case fnIif: {
        // The condition holds for a number above 0. The kind is text only when both branches are
        // texts, so it does not depend on which branch was taken, and the null flag covers all
        // three arguments, the unchosen branch included.
        const TCalcType& chosen = A.Number > 0 ? B : C;
        Value(B.Kind == ckText && C.Kind == ckText ? ckText : ckNumber, chosen.Number, chosen.Text, abc);
        break;
    }
    case fnLeft: Value(ckText, 0, Copy(A.Text, 1, TruncToInt(B.Number)), ab); break;
    // The start is size - count + 1, computed in 64 bits because count may be INT_MIN:
    // RIGHT('abcdef', 2) starts at 5 and gives 'ef', while RIGHT('abc', 5) starts at -1, which
    // Copy raises to 1, giving 'abc'.
    case fnRight: {
        const int count = TruncToInt(B.Number);
        const qint64 start = qint64(A.Text.size()) - count + 1;
        Value(ckText, 0, Copy(A.Text, int(std::clamp<qint64>(start, INT_MIN, INT_MAX)), count), ab);
        break;
    }
    case fnSubstr: Value(ckText, 0, Copy(A.Text, TruncToInt(B.Number), TruncToInt(C.Number)), abc); break;
    case fnUpper: Value(ckText, A.Number, A.Text.toUpper(), a); break;
    case fnLower: Value(ckText, A.Number, A.Text.toLower(), a); break;
    case fnLtrim:
    case fnRtrim:
    case fnAlltrim: {
        // LTRIM trims only the front, RTRIM only the end and ALLTRIM both; the number is read from
        // the trimmed text.
        const QString text = TrimControl(A.Text, code != fnRtrim, code != fnLtrim);
        Value(ckText, StrToFloatLoose(text), text, a);
        break;
    }
    // B is the format text and A the number being formatted; the number passes through unchanged.
    case fnFormat: Value(ckText, A.Number, base::FormatFloat(B.Text, A.Number), ab); break;
    case fnSin: Number(std::sin(A.Number), a); break;
    case fnCos: Number(std::cos(A.Number), a); break;
    // Going through Quotient means only an exactly zero cosine is a domain error; the cosine of
    // the double nearest pi/2 is tiny but not 0, giving a huge finite tangent.
    case fnTan: Quotient(std::sin(A.Number), std::cos(A.Number), a); break;
    // COTG(0) divides by sin 0 and fails with the number 0.
    case fnCotg: Quotient(std::cos(A.Number), std::sin(A.Number), a); break;
    case fnExp: Number(std::exp(A.Number), a); break;
    case fnLog:
        // This is the natural logarithm; 0, negatives and NaN fail the test and give a domain
        // error with 0.
        if (!(A.Number > 0)) {
            Fail();
            Number(0, a);
        } else {
            Number(std::log(A.Number), a);
        }
        break;
    case fnAsin:
    case fnAcos:
        // NaN passes this test, but asin and acos return NaN for it, which Number reports as a
        // domain error too.
        if (A.Number > 1 || A.Number < -1) {
            Fail();
            Number(0, a);
        } else {
            Number(code == fnAsin ? std::asin(A.Number) : std::acos(A.Number), a);
        }
        break;
    case fnAtan: Number(std::atan(A.Number), a); break;
    // The range is (0, pi): ACOTG(0) is pi/2 and ACOTG(-1) is 3pi/4.
    case fnAcotg: Number(std::numbers::pi / 2 - std::atan(A.Number), a); break;
    case fnChr: {
        // The code is rounded half to even first, so CHR(65.5) uses 66. Codes 1 to 255 become one
        // character decoded as Windows-1250, anything else gives an empty text, and the number
        // keeps the rounded code.
        const double code1250 = BankersRound(A.Number);
        QString text;
        if (code1250 >= 1 && code1250 <= 255)
            text = base::FromCodePage(QByteArray(1, char(int(code1250))), base::TCodePage::Windows1250);
        Value(ckText, code1250, text, a);
        break;
    }
    case fnOrd: {
        int ord = 0;
        if (!A.Text.isEmpty()) {
            // The first character is encoded as Windows-1250 and its byte read unsigned, 0 to 255;
            // an empty text or an empty encoding gives 0.
            const QByteArray byte = base::ToCodePage(A.Text.left(1), base::TCodePage::Windows1250);
            ord = byte.isEmpty() ? 0 : quint8(byte[0]);
        }
        Number(ord, a);
        break;
    }
    // The length counts the UTF-16 units of the QString.
    case fnLength: Value(ckNumber, A.Text.size(), QString(), a); break;
    case fnPos: {
        // Only the first character of A is looked for in B, counted from 1: POS('b', 'abc') is 2,
        // and both an empty A and no match give 0 via -1 + 1.
        const qsizetype at = A.Text.isEmpty() ? -1 : B.Text.indexOf(A.Text[0]);
        Value(ckNumber, double(at + 1), QString(), ab);
        break;
    }
    // ISNULL reports the flag and is itself never null.
    case fnIsNull: Value(ckNumber, A.IsNull ? 1 : 0, QString(), false); break;
    case fnYear:
    case fnMonth:
    case fnDay:
    case fnHour:
    case fnMinute:
    case fnSecond: DatePart(code - fnYear); break;
    case fnFormatDt: {
        QDateTime when;
        if (!DateOf(A.Number, when)) {
            Fail();
            Value(ckText, 0, QString(), ab);
        } else {
            // B is the format text; the number stays the date number.
            Value(ckText, A.Number, base::FormatDateTime(B.Text, when), ab);
        }
        break;
    }
    // The text keeps the original string; an unreadable number reads as 0 without an error.
    case fnStrToNum: Value(ckNumber, StrToFloatLoose(A.Text), A.Text, a); break;
    case fnNumToStr: Value(ckText, A.Number, NumberText(A.Number), a); break;
    case fnRound: Number(BankersRound(A.Number), a); break;
    case fnExRound: Number(ExRound(A.Number, B.Number), ab); break;
    case fnStrToDa: {
        QDate date;
        // A date that does not parse gives 0 without an error; a parsed one becomes the number of
        // its midnight.
        const double number =
            base::TryStrToDate(A.Text, date) ? double(base::DateTimeToNumber(QDateTime(date, QTime(0, 0)))) : 0;
        Value(ckNumber, number, A.Text, a);
        break;
    }
    case fnStrToDt: {
        QDateTime when;
        const double number = base::TryStrToDateTime(A.Text, when) ? double(base::DateTimeToNumber(when)) : 0;
        Value(ckNumber, number, A.Text, a);
        break;
    }
    default: break;
    }
}

} // namespace

// A linear search with exact comparison, so the caller must pass the name in capitals; the index
// plus 1 is returned so that 0 can mean none.
int FindBuiltin(const QString& upperName)
{
    for (int i = 0; i < kBuiltinCount; ++i)
        if (upperName == QLatin1String(kBuiltins[i].name))
            return i + 1;
    return 0;
}

QString BuiltinName(int n)
{
    return n >= 1 && n <= kBuiltinCount ? QString::fromLatin1(kBuiltins[n - 1].name) : QString();
}

int BuiltinArgumentCount(int n)
{
    return n >= 1 && n <= kBuiltinCount ? kBuiltins[n - 1].arguments : 0;
}

QString GetBuiltinTemplate(int n)
{
    if (n < 1 || n > kBuiltinCount)
        return QString();
    // There is one comma fewer than the arguments: SUBSTR gives "SUBSTR(,,)" and ABS gives
    // "ABS()".
    return BuiltinName(n) + QLatin1Char('(') + QString(BuiltinArgumentCount(n) - 1, QLatin1Char(','))
           + QLatin1Char(')');
}

double ExRound(double x, double step)
{
    if (step == 0 || !std::isfinite(x) || !std::isfinite(step))
        return x;
    // Worked example: for x = 2.3 and step 0.25, the whole part is 2 and the fraction about 0.3,
    // which is 1.2 steps, rounded up to 2, giving 2.5. With step -0.3 the distance is 0.7 down
    // from 1, 2.33 steps become 3, and the result is 2 + 1 - 0.9 = 2.1. A negative x with a
    // positive step has a negative fraction and returns its whole part, so -2.3 gives -2.
    const double whole = std::trunc(x);
    const double fraction = x - whole;
    // the fraction carries the rounding noise of x; a multiple of the step
    // within that noise is taken as reached
    const double noise = 8 * DBL_EPSILON * std::max(1.0, std::fabs(x));
    const double size = std::fabs(step);
    const double distance = step > 0 ? fraction : 1 - fraction; // to cover with whole steps
    // A fraction within noise of 0 (positive step) or of 1 (negative step) is on a multiple
    // already, giving whole or whole + 1.
    if (!(distance > noise))
        return step > 0 ? whole : whole + 1;
    double steps = distance / size;
    // A step such as 1e-320 makes the count overflow, and x is kept.
    if (!std::isfinite(steps)) // a step below the resolution of x
        return x;
    const double below = std::floor(steps);
    // A count that exceeds a whole number by no more than the noise, scaled to steps, is taken as
    // that whole number instead of being rounded up to the next.
    steps = steps - below <= noise / size + 4 * DBL_EPSILON * steps ? below : std::ceil(steps);
    const double e = step > 0 ? steps * size : 1 - steps * size;
    return whole + e;
}

void EvaluateOperation(quint16 code, const TCalcType& left, const TCalcType& a1, const TCalcType& a2,
                       const TCalcType& a3, TCalcType& result, quint16& error)
{
    // the arguments may alias the result's slot
    const TCalcType l = left, a = a1, b = a2, c = a3;
    TOperation(l, a, b, c, result, error).Apply(code);
}

} // namespace report

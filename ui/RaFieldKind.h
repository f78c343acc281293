// The codec every typed entry control shares: what a field's text may hold,
// how it is brought into normal form on entering and leaving, whether it is
// valid, and how it is kept in a bound fixed-width field of a record. No
// widgets here; the controls pass their settings in a TFieldSettings.
#pragma once

#include <QFlags>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QByteArray;
class QObject;

namespace ui {

// Field kinds, in this order (the ordinals are stored in form files).
enum TTypEdit {
    teString,   // free text
    teDigits,   // decimal digits, left as typed
    teInteger,  // signed 32 bits
    teWord,     // 0 to 65535
    teLongword, // 0 to 4294967295
    teDimerous, // two digits kept in one character, 0 to 94
    teTinyByte, // two digits or "##" kept in one character
    teExtended, // decimal number, decimals by MaxDec
    teDatum,    // dd.mm.yy
    teCas,      // hh:mm:ss (hh:mm in a 4-character field)
};

// Input conversion, applied when a field is entered; bit n = member n.
enum TTypIConvMember {
    ticDelSpace = 1 << 0,  // the text moves to the left edge of its width
    ticDelRSpace = 1 << 1, // trailing blanks go
    ticDelNull = 1 << 2,   // leading zeros become blanks
};
Q_DECLARE_FLAGS(TTypIConv, TTypIConvMember)

// Output conversion, applied when a field is left; bit n = member n.
enum TTypOConvMember {
    tocInsRSpace = 1 << 0,     // blanks on the right up to MaxLength
    tocInsLSpace = 1 << 1,     // blanks on the left
    tocInsRNull = 1 << 2,      // fill character on the right; a number stays as typed
    tocInsLNull = 1 << 3,      // fill character on the left
    tocCheck = 1 << 4,         // validate; a number that does not convert stays as it is
    tocLAlign = 1 << 5,        // move to the left edge of the width
    tocRAlign = 1 << 6,        // move to the right edge
    tocPointToDot = 1 << 7,    // the first "," becomes "."
    tocTrim = 1 << 8,          // leading and trailing blanks go
    tocEnabNegZero = 1 << 9,   // a zero is not rewritten to "0"
    tocClearStrempty = 1 << 10, // a blank or zero text becomes blanks
};
Q_DECLARE_FLAGS(TTypOConv, TTypOConvMember)

// What every typed control passes to the routines below.
struct TFieldSettings {
    TTypEdit TypEdit = teString;
    TTypIConv TypIConv;
    TTypOConv TypOConv = tocInsRSpace;
    int MaxLength = 0;   // 0: unlimited, no output conversion and no validation
    qint32 MaxDec = 0;   // n >= 0: exactly n decimals; -n: up to n, as many as fit
    bool TruncDec = false; // with MaxDec -n, typed decimals beyond n are cut
    QString SimulDate;   // a date field's own "today", dd.mm.yy
};

// The settings a kind brings along whenever it is chosen.
struct TKindDefaults {
    TTypIConv TypIConv;
    TTypOConv TypOConv;
    int FixedMaxLength = 0; // non-zero: MaxLength becomes this and AutoMaxLen goes off
};
TKindDefaults KindDefaults(TTypEdit kind);
// Applies the defaults of the settings' kind; MaxDec becomes 0 except for teExtended.
void ApplyKindDefaults(TFieldSettings& settings, bool& autoMaxLen);

// Kinds 1 to 7: the text holds a number.
bool IsNumberKind(TTypEdit kind);

// ---- conversion and validation

// How many characters may be typed into a field of the settings: MaxLength
// (0 unlimited), but a date field takes a four-digit year beyond its width
// ("15.03.2026"), which the output conversion brings back to dd.mm.yy, so
// that a typed year is never cut to another one.
int TypedTextLength(const TFieldSettings& settings);

QString ApplyInputConversion(const QString& text, TTypIConv conversion, bool unbound);
QString ConvertOutputText(const QString& text, const TFieldSettings& settings);

// The message that refuses the text, empty when it is valid.
QString FieldTextError(const QString& text, const TFieldSettings& settings);
// With showMessage an invalid text is reported in the error box with the
// second line; the program goes on.
bool ValidateFieldText(const QString& text, const TFieldSettings& settings, bool showMessage,
                       const QString& secondLine = QString());

bool HasExponentLetter(const QString& text, TTypEdit kind, TTypOConv conversion);
bool IsZeroNumber(const QString& text, TTypOConv conversion);

// ---- one-character codes of the small-number kinds

// Blank text gives a blank; a value outside 0 to 94 gives the code of 0.
char EncodeDimerous(const QString& text);
// With a non-empty conversion the number goes through ConvertOutputText
// as the kind with MaxLength 2.
QString DecodeDimerous(char code, TTypOConv conversion);
// "##" gives the character 254; a value outside 0 to 99 the character 255.
char EncodeTinyByte(const QString& text);
QString DecodeTinyByte(char code, TTypOConv conversion);

// ---- dates and times of bound fields

// hhmmss to hh:mm:ss (blanks for the colons when blank); hh:mm for a bound width of 4.
QString ExpandTime6(const QString& time, int boundWidth);
// hh:mm:ss to hhmmss, cut to the bound width.
QString CompactTimeText(const QString& time, int boundWidth);

// The text a control shows for a text given to it: a 6-character date and
// a 4- or 6-character time are expanded, a one-character small number is
// decoded (boundWidth: the width of the bound character field, 0 unbound).
QString ExpandFieldText(const QString& text, TTypEdit kind, TTypOConv conversion, int boundWidth);
// The text as a character field of the width keeps it: dates ddmmyy in 6
// characters, times compacted in 4 or 6, small numbers coded in 1.
QString CompactFieldText(const QString& text, TTypEdit kind, int width);
// A field's text width for a bound field of the width.
int BoundTextWidth(TTypEdit kind, int width);

// The field's own today for a teDatum field whose SimulDate is a valid date
// dd.mm.yy: its month and two-digit year. False (and nothing set) otherwise.
bool ApplySimulatedDate(const TFieldSettings& settings, int& month, int& year2);
// The SimulDate setter: at most 8 characters, trimmed; empty clears it; a
// valid date is stored normalised; an invalid one is reported and changes
// nothing. True when the value changed.
bool SetSimulatedDateText(QString& simulDate, const QString& value);

// Lets a form skip the validation of a field.
using TOnOutCheck = std::function<void(QObject* sender, bool& skipCheck)>;
bool CallOutCheck(QObject* sender, const TOnOutCheck& event);

// ---- bound variables

// What a field shows and stores: a fixed-width character field of a record
// (code page 1250 bytes, blank-padded, no length byte) or a typed variable.
// The variables outlive the binding.
class TBoundVariable
{
public:
    virtual ~TBoundVariable() = default;
    // The characters the variable holds (the text width of a typed one).
    virtual int Width() const = 0;
    // A character field keeps dates, times and small numbers compacted.
    virtual bool IsCharField() const = 0;
    virtual QString Load() const = 0;
    // A typed variable takes only a text that converts to its type.
    virtual void Store(const QString& text) = 0;
};

std::unique_ptr<TBoundVariable> BindCharField(char* field, int width);
// The width bytes from offset of a record buffer; bytes past its end are not touched.
std::unique_ptr<TBoundVariable> BindByteRange(QByteArray& buffer, int offset, int width);
std::unique_ptr<TBoundVariable> BindString(QString& variable, int width);
std::unique_ptr<TBoundVariable> BindInt32(qint32& variable, int width);
std::unique_ptr<TBoundVariable> BindWord(quint16& variable, int width);
std::unique_ptr<TBoundVariable> BindLongword(quint32& variable, int width);
std::unique_ptr<TBoundVariable> BindExtended(long double& variable, int width);

} // namespace ui

Q_DECLARE_OPERATORS_FOR_FLAGS(ui::TTypIConv)
Q_DECLARE_OPERATORS_FOR_FLAGS(ui::TTypOConv)

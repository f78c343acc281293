// Format settings and the number and date routines every subsystem uses:
// float to text and back, number masks, date and time patterns, integer
// rounding. Everything is driven by a format-settings record; nothing reads
// the C locale or the system's locale, so a value looks the same on every
// machine.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <array>
#include <stdexcept>

namespace base {

// A text that is no number, date or time.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A real number that does not fit the integer asked for (also NaN).
class EInvalidOp : public std::runtime_error
{
public:
    EInvalidOp() : std::runtime_error("Neplatná operace s reálným číslem") {}
};

struct TFormatSettings
{
    QChar DecimalSeparator;
    QChar ThousandSeparator; // QChar() writes numbers without grouping
    QChar DateSeparator;     // put in for "/" of a date pattern
    QChar TimeSeparator;     // put in for ":" of a date pattern
    QString ShortDateFormat; // its first d, m or y letter gives the order dates are read in
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;
    QString CurrencyString;
    quint8 CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    quint8 NegCurrFormat = 0;  // 0-15, the usual order from "($1)" to "(1 $)"
    quint8 CurrencyDecimals = 0;
    // 0: two-digit years fall in the current century; n > 0: in the hundred
    // years that begin n years before the current one.
    int TwoDigitYearCenturyWindow = 0;
};

// Czech settings: decimal comma, the no-break space U+00A0 as thousands
// separator (a grouped number never breaks at the end of a line, and
// Windows-1250 holds it as 0xA0), "d.M.yyyy", "h:nn:ss", nominative month
// and day names, "Kč" after the amount, a two-digit-year window of 50.
const TFormatSettings& CzechFormatSettings();

// The program's own settings, used wherever no record is passed. They start
// as the Czech settings; the system's locale never changes them.
TFormatSettings& SystemFormatSettings();

// Replaces the program's settings for its lifetime, then restores them.
class TFormatSettingsGuard
{
public:
    explicit TFormatSettingsGuard(const TFormatSettings& settings) : m_saved(SystemFormatSettings())
    {
        SystemFormatSettings() = settings;
    }
    ~TFormatSettingsGuard() { SystemFormatSettings() = m_saved; }
    TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
    TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

private:
    TFormatSettings m_saved;
};

// The fixed settings that make files and parameters independent of any
// locale; every field not named is empty or zero (so no grouping, no names).
// Short: "dd.mm.yy" and "hh:nn"; long: "dd.mm.yyyy" and "hh:nn:ss"; both
// with ".", ":", the decimal point "." and TwoDigitYearWindow. The date and
// time formats go into both the short and the long fields.
void SetShortFormatSettings(TFormatSettings& settings);
void SetLongFormatSettings(TFormatSettings& settings);
// Current year - 1935: two-digit years then lie in 1935-2034 (in 2024).
int TwoDigitYearWindow();
// A year read with one or two digits placed by a window as described at
// TwoDigitYearCenturyWindow.
int ExpandTwoDigitYear(int year, int window, int currentYear);

// ---- Numbers ----

// The value written with exactly `decimals` digits after a "." (none and no
// point for 0 or less, at most 100), no grouping, no "-" when it shows as zero. The
// digits rounded are those of the value's shortest round-trip text, a half
// going away from zero: 2.675 with 2 decimals is 2.68, 12.25 with 1 is 12.3.
// "NAN", "INF" and "-INF" for the special values.
QString FormatFixedDigits(long double value, int decimals);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// ffGeneral: `precision` significant digits, trailing zeros dropped, the
// exponent form ("1,5E20", "1E-5") when the integer part would need more
// than `precision` digits or the value is below 0.0001; `digits` is the
// least number of exponent digits. ffExponent: "d,dddE+dd" with
// `precision` digits and at least `digits` exponent digits. ffFixed,
// ffNumber (grouped), ffCurrency (grouped, with the currency placed by
// CurrencyFormat or NegCurrFormat): `digits` decimals, rounded also to
// `precision` significant digits; the exponent form when the integer part
// has more digits than `precision`. Precision counts at most 18 digits.
QString FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings& settings = SystemFormatSettings());
// The general form with 15 significant digits: 1/3 gives "0,333333333333333".
QString FloatToStr(long double value, const TFormatSettings& settings = SystemFormatSettings());

// Number masks: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal separator (shown only when decimals follow),
// "," anywhere in the integer part groups by thousands, "E+", "E-", "e+",
// "e-" with following "0"s the exponent form, text in '...' or "..." as
// written, any other character as written; up to three sections split by
// ";" for positive, negative and zero values (an empty or missing one
// falls back to the first, a negative value then getting a leading "-").
// A value that rounds to zero takes the zero section, or the first one
// without a sign. An empty mask, or a value of 1E18 and more without an
// exponent in the mask, gives the general form.
QString FormatFloat(const QString& mask, long double value, const TFormatSettings& settings = SystemFormatSettings());

// Text to number: blanks around, a sign, digits with the settings' decimal
// separator, an exponent ("E", "e", sign, digits). No grouping; anything
// else fails. Correctly rounded.
bool TryStrToFloat(const QString& text, long double& value, const TFormatSettings& settings = SystemFormatSettings());
long double StrToFloat(const QString& text, const TFormatSettings& settings = SystemFormatSettings());
long double StrToFloatDef(const QString& text, long double defaultValue,
                          const TFormatSettings& settings = SystemFormatSettings());
// TryStrToFloat with "." as the decimal point whatever the settings.
bool TryTextToFloat(const QString& text, long double& value);

QString IntToStr(qint64 value);
// Leading blanks, a sign, decimal digits or "$"/"0x" and hexadecimal
// digits, within 32 bits; nothing may follow.
bool TryStrToInt(const QString& text, int& value);
int StrToIntDef(const QString& text, int defaultValue);

// Nearest integer, a half going to the even one: 0.5 -> 0, 1.5 -> 2,
// 2.5 -> 2, -2.5 -> -2. Values outside 64 bits and NaN throw EInvalidOp.
qint64 Round(long double value);
qint64 Trunc(long double value);
// The fractional part with the value's sign: Frac(-1.25) = -0.25.
long double Frac(long double value);

// ---- Dates and times ----

// Patterns, letters in either case: d dd ddd dddd (day, short and long day
// name), ddddd dddddd (the short and long date format), m mm mmm mmmm
// (month, or minutes right after h/hh), yy yyyy, h hh, n nn, s ss, z zzz,
// t tt (the short and long time format), c (short date, and the long time
// when the time is not 00:00:00), am/pm a/p (12-hour clock, written in the
// pattern's case), ampm (TimeAMString or TimePMString), "/" and ":" the
// separators, '...' and "..." as written. An empty pattern means "c".
// Only the date and the time of day are read, never the time zone.
QString FormatDateTime(const QString& pattern, const QDateTime& value,
                       const TFormatSettings& settings = SystemFormatSettings());
QString DateToStr(const QDate& date, const TFormatSettings& settings = SystemFormatSettings());
QString TimeToStr(const QTime& time, const TFormatSettings& settings = SystemFormatSettings());
QString DateTimeToStr(const QDateTime& value, const TFormatSettings& settings = SystemFormatSettings());

// Dates are two or three numbers split by the date separator in the order
// of ShortDateFormat (a missing year is this year; one trailing separator
// as in "1.2." is allowed); a year of one or two digits goes through the
// window. Times are hours [: minutes [: seconds [decimal separator
// milliseconds]]] with an optional am/pm text. Blanks around are allowed.
// A date and time is a date, or a time (on 30.12.1899), or a date, blanks
// and a time; it comes back in local time.
bool TryStrToDate(const QString& text, QDate& date, const TFormatSettings& settings = SystemFormatSettings());
bool TryStrToTime(const QString& text, QTime& time, const TFormatSettings& settings = SystemFormatSettings());
bool TryStrToDateTime(const QString& text, QDateTime& value, const TFormatSettings& settings = SystemFormatSettings());
QDate StrToDate(const QString& text, const TFormatSettings& settings = SystemFormatSettings());
QTime StrToTime(const QString& text, const TFormatSettings& settings = SystemFormatSettings());
QDateTime StrToDateTime(const QString& text, const TFormatSettings& settings = SystemFormatSettings());

// Dates as day numbers: whole days since 30.12.1899, the time of day as the
// fraction (taken positive also before that day: -1.25 is 29.12.1899 6:00).
long double DateTimeToNumber(const QDateTime& value);
QDateTime NumberToDateTime(long double number);

} // namespace base

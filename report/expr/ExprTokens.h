// Readers of the constants and references of the expression language,
// shared by the evaluator, the IN lists and the value lists. Each reads
// from position `at` (0-based) and gives the position after the token.
#pragma once

#include "report/expr/CalcValue.h"

namespace report {

// Error codes of the expression language.
enum : quint16 {
    ceOk = 0,
    ceNameNotFound = 1,
    ceMisplaced = 2,
    ceTooDeep = 3,
    ceNoOpening = 4,
    ceNoClosing = 5,
    ceDomain = 6,
    ceBadNumber = 7,
    ceTooFewArguments = 10,
    ceTooManyArguments = 11,
    ceOpenText = 12,
    ceOpenList = 13,
};

bool IsExprDigit(QChar c);
// Letters of names and references, Czech ones included.
bool IsExprLetter(QChar c);
bool IsReferencePrefix(QChar c); // # & @ %

// Digits, optionally "." and digits, optionally "E", a sign and one or two
// digits. Kind number, the text as written, the number read with ".".
// Error 7 for an exponent without digits or with more than two, and for a
// number followed directly by a letter or a reference prefix; error 6 for
// a number beyond the range of 64-bit floats.
quint16 ReadNumberConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end);
// From an apostrophe to the next one: kind text, the number it begins with.
// Error 12 without the closing apostrophe.
quint16 ReadTextConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end);
// From "[" to the next "]": kind list, number 0. Error 13 without "]".
quint16 ReadListConstant(const QString& text, qsizetype at, TCalcType& value, qsizetype& end);

// Whether the prefix at `at` is followed by a digit, a letter, "_" or "$".
bool ReferenceFollows(const QString& text, qsizetype at);
// A reference: the prefix, then up to three digits (1-999) or a name (only
// after "#" and "@", looked up through the host). The value comes from the
// host. Error 1 for the number 0, a name not found, a name after "&" or
// "%", or a prefix followed by "$".
quint16 ReadReference(const QString& text, qsizetype at, TCalcType& value, qsizetype& end);

} // namespace report

// Files by wildcard masks, copies under a wait panel, special folders, and
// splitting and joining texts.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <limits>

namespace base {

// The mask is matched against the name part only. The search never
// backtracks: after "*" the first occurrence of the next mask character is
// taken, so "a*c" does not match "abcbc". A name without "." is matched as if
// it ended with ".", so "*.*" takes names without extension as well.
bool MatchesMask(const QString& fileName, const QString& mask, bool caseSensitive);
// Masks separated by ";", each trimmed.
bool MatchesAnyMask(const QString& fileName, const QString& maskList, bool caseSensitive);

// Erases the files of the folder that match the mask list; true when at least
// one matched and every erasure succeeded.
bool DeleteFilesMatching(const QString& folder, const QString& maskList);
// Each path is a folder followed by a mask list; stops at the first failure.
bool DeleteFilesByMasks(const QStringList& pathsWithMasks);
bool DeleteFilesByMask(const QString& pathWithMasks);

// True when no file of the name is left (also when there never was one).
bool DeleteFileIfExists(const QString& path);
// 0 when the file is missing.
qint64 GetFileSize64(const QString& fileName);

// Copies over the destination by way of a temporary file beside it, so a
// failed copy leaves the old destination as it was. The copy keeps the
// source's modification time.
bool CopyFileWithPanel(const QString& source, const QString& destination, bool showPanel);

enum class TSpecialFolder {
    Desktop,
    StartMenu,
    Programs,      // the start menu's programs
    AppData,
    Personal,      // documents
    Temp,
    Fonts,
    CommonDesktop,
    CommonPrograms,
};
// Without a trailing "/"; empty when the system has no such folder.
QString GetSpecialFolder(TSpecialFolder id);

// 1-based position of sub in text at or after start; 0 when absent or empty.
int PosFrom(const QString& sub, const QString& text, int start);
// The n-th field (from 0) of text from position start (1-based); empty when
// there are fewer fields.
QString NthToken(const QString& text, int n, const QString& delimiter, int start = 1);
// Every delimiter and every line break splits; a break at the very end adds
// no empty item.
QStringList SplitTextMulti(const QStringList& delimiters, const QString& text, bool trim);
QStringList SplitText(const QString& delimiter, const QString& text, bool trim);
QString JoinText(const QString& separator, const QStringList& items, bool skipBlank);

// The count that reaches to the end of the text.
inline constexpr int ToTextEnd = std::numeric_limits<int>::max();
// start is 0-based, a negative start counts from the end; a negative count
// leaves that many characters off the end.
QString SubstringFrom(const QString& text, int start, int count);
QString TextFrom(const QString& text, int start);

constexpr bool InRange(qint64 value, qint64 low, qint64 high)
{
    return low <= value && value <= high;
}

} // namespace base

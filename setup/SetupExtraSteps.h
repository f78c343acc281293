// The steps that other products of the maker carry in the setup: record
// files kept scrambled, the version in the document numbering file, and the
// station with its own drive letter.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace setup {

inline const QString NumberingFileName = QStringLiteral("cisdokl.txt");

// True when "config.txt" holds records stored scrambled.
bool ConfigFileScrambled();

// Where a record of the numbering file keeps its version (1-based), 0 when
// it keeps none: long records at 426, else by where "3.9" (or "4.0") stands.
int VersionFieldPosition(const QByteArray& record);
// Writes the version text into every record of the numbering file that
// keeps one; nothing when the file is missing or empty or the version empty.
void PatchNumberingFile(const QString& version);

// The drive letter of the fourth argument: its first character in capitals;
// an empty argument keeps the current one.
QChar DriveArgument(const QString& argument, QChar current);
// The new configuration record of a station.
void ApplyStationDefaults(QByteArray& record, QChar drive);

} // namespace setup

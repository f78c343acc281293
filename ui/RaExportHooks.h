// The export services that the report engine calls (the export file dialog,
// the place of the export settings and the offer after an export). They are
// built with the exports, above the report engine, which sets these hooks at
// start; the report engine calls the routines below.
#pragma once

#include <QString>

#include <functional>

namespace ui {

struct TExportHooks {
    // (tag, format name, out section, out settings file, capacity of the section)
    std::function<void(const QString&, const QString&, QString&, QString&, int)> LocateExportSettings;
    // (in/out file name, capacity, title, tag, extension, use the remembered folder)
    std::function<bool(QString&, int, const QString&, const QString&, const QString&, bool)> AskExportFileName;
    // (file name, tag, extension, the name is a folder)
    std::function<void(const QString&, const QString&, const QString&, bool)> OfferExportedFile;
};

// The installed hooks; empty ones until the exports install theirs.
TExportHooks& ExportHooks();

// The settings file and the section that belong to a caller tag and a
// format name; both empty when no settings place is known.
void LocateExportSettings(const QString& tag, const QString& formatName, QString& section, QString& iniPath,
                          int maxLength = 255);
// Asks for the name of an export file; true when a name that may be written
// was accepted (false without hooks).
bool AskExportFileName(QString& fileName, int maxLength, const QString& title, const QString& tag,
                       const QString& ext, bool useSettings);
// Tells the operator that the export finished and offers the file.
void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext, bool isFolder);

} // namespace ui

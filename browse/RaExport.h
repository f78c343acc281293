// The export file dialog, the remembered export settings and the offer
// after an export (open the file or its folder, attach it to a new e-mail),
// with the small helpers that name export formats by file extension. Every
// export of the system goes through these; the report engine reaches them
// through the hooks of ui/RaExportHooks, which InstallExportHooks sets.
//
// The settings live in "RZorvu.ini" in the printer configuration folder, one
// section per caller tag, format name and login, so two people at one
// computer, or one person at two computers, keep their own settings.
#pragma once

#include <QString>

namespace browse {

// The settings section of a tag and a format name for a computer and a user:
// tag + "Param" + format + "-" + the CRC-64 of "computer-user" in hex; every
// blank removed, cut to maxLength.
QString ExportSettingsSection(const QString& tag, const QString& formatName, const QString& computer,
                              const QString& user, int maxLength);
// The section for this station and the path of the settings file. Opens nothing.
void LocateExportSettings(const QString& tag, const QString& formatName, QString& section, QString& iniPath,
                          int maxLength = 255);

// The save dialog of an export. ext is the format name without the dot (in
// any case: upper case in texts, lower case as the extension, as given in
// the section name); title is the proposed base name ("Tisková sestava" when
// empty). The proposal lies in the export folder (base::CfgExportDir), or,
// with useSettings, in the folder last chosen for this tag and format, when
// that still exists; an export folder that names a file is proposed as it
// is. True when fileName names a file that the export may write: either new,
// or existing and replaceable. The existing file is never removed here: the
// export writes a temporary file and renames it over the old one
// (base::TReplacingFile), so a failed export leaves the old file as it was.
bool AskExportFileName(QString& fileName, int maxLength, const QString& title, const QString& tag, const QString& ext,
                       bool useSettings);

// The completion box with the remembered choices (open the file or the
// folder, attach the file to a new e-mail), then what was chosen. Failures
// of the outside programs are told in Czech; nothing raises out of it.
void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext, bool isFolder);

enum TExportFormat { efXls = 2, efHtml = 3, efRtf = 4, efXlsx = 9 };
TExportFormat ExportFormatOfFileName(const QString& fileName);
// "HTML", "RTF", "XLSX" or "XLS".
QString ExportFormatText(const QString& fileName);
// The description of a file type in the dialog's filter.
QString ExportFilterName(const QString& ext);
// " XLS", "XLS " and ".XLS" (then the same in lower case) become XLSX.
QString XlsCaptionToXlsx(QString text);

// Sets the hooks through which the report engine reaches these services.
void InstallExportHooks();

} // namespace browse

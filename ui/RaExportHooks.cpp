/*
 * Holds one hook table, created at first use, and forwards each call to its hook when that hook is
 * set. Without hooks, LocateExportSettings clears both outputs, AskExportFileName answers false
 * and OfferExportedFile does nothing.
 */
#include "ui/RaExportHooks.h"

namespace ui {

TExportHooks& ExportHooks()
{
    static TExportHooks hooks;
    return hooks;
}

void LocateExportSettings(const QString& tag, const QString& formatName, QString& section, QString& iniPath,
                          int maxLength)
{
    // Cleared first, so a missing hook, or one that leaves them untouched, yields empty strings.
    section.clear();
    iniPath.clear();
    if (ExportHooks().LocateExportSettings)
        ExportHooks().LocateExportSettings(tag, formatName, section, iniPath, maxLength);
}

bool AskExportFileName(QString& fileName, int maxLength, const QString& title, const QString& tag,
                       const QString& ext, bool useSettings)
{
    if (!ExportHooks().AskExportFileName)
        return false;
    return ExportHooks().AskExportFileName(fileName, maxLength, title, tag, ext, useSettings);
}

void OfferExportedFile(const QString& fileName, const QString& tag, const QString& ext, bool isFolder)
{
    if (ExportHooks().OfferExportedFile)
        ExportHooks().OfferExportedFile(fileName, tag, ext, isFolder);
}

} // namespace ui

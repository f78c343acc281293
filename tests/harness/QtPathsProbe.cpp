// Starts the way the programs start and prints where Qt takes its plugins and
// translations from, and whether Qt's Czech texts were loaded. Run by the ui
// tests from a folder of their own; never installed.
#include "ui/RaApplication.h"

#include <QLibraryInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    ui::TRApplication app(argc, argv);
    std::printf("prefix=%s\n", QLibraryInfo::path(QLibraryInfo::PrefixPath).toLocal8Bit().constData());
    std::printf("plugins=%s\n", QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit().constData());
    std::printf("translations=%s\n", QLibraryInfo::path(QLibraryInfo::TranslationsPath).toLocal8Bit().constData());
    std::printf("czech=%d\n", ui::InstallQtTranslation() ? 1 : 0);
    return 0;
}

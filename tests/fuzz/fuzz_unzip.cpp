// An archive unpacked into a folder three levels down in a box of its own:
// whatever its names, nothing may appear in the box beside the target.
#include "FuzzEntry.h"

#include "base/RaUnzip.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void ExpectOnly(const QString& folder, const QString& entry)
{
    const QStringList found =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (found != QStringList{entry}) {
        std::fprintf(stderr, "unpacked outside its folder: %s holds %s\n", qPrintable(folder),
                     qPrintable(found.join(QLatin1Char(' '))));
        std::abort();
    }
}

} // namespace

MVQUELO_FUZZ_ENTRY(unzip)
{
    const QString archive = fuzzing::WriteInputFile(QStringLiteral("fonts.zip"), data);
    QTemporaryDir box;
    QDir(box.path()).mkpath(QStringLiteral("a/b/FONTS"));
    base::UnzipArchive(archive, box.filePath(QStringLiteral("a/b/FONTS/")), QString());
    ExpectOnly(box.path(), QStringLiteral("a"));
    ExpectOnly(box.filePath(QStringLiteral("a")), QStringLiteral("b"));
    ExpectOnly(box.filePath(QStringLiteral("a/b")), QStringLiteral("FONTS"));
}

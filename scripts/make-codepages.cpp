// Writes the code-page tables an installation ships, from the tables the
// program carries built in: "racnv.fnt" (the printer and data conversions)
// and "racmp.fnt" (the national collation).
// Usage: make-codepages <folder>
#include "base/RaCodePage.h"

#include <QDir>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    if (!QDir().mkpath(folder) || !WriteWhole(folder + QStringLiteral("racnv.fnt"), base::BuiltInConversionFile())
        || !WriteWhole(folder + QStringLiteral("racmp.fnt"), base::BuiltInCollationFile())) {
        std::fprintf(stderr, "%s: cannot write the tables into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

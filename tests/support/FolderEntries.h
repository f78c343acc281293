// What a folder holds, as the tests of temporaries look at it.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

// Every entry's name, hidden ones too.
inline QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every entry as "<d or -><mode> <name>" ("d700 x.job.$$$"), the name after
// "(cizí) " when the entry is another user's; the folder ends with "/".
inline QStringList EntriesOf(const QString& folder)
{
    QStringList entries;
    for (const QString& name : FilesIn(folder)) {
        struct stat st {};
        ::lstat(QFile::encodeName(folder + name).constData(), &st);
        entries << QStringLiteral("%1%2 %3")
                       .arg(S_ISDIR(st.st_mode) ? QLatin1Char('d') : QLatin1Char('-'))
                       .arg(st.st_mode & 07777, 3, 8, QLatin1Char('0'))
                       .arg(st.st_uid == ::geteuid() ? name : QStringLiteral("(cizí) ") + name);
    }
    return entries;
}

} // namespace testing_support

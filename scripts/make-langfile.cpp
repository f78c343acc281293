// Writes the translation file "MVQuelo.lng" from its UTF-8 source: the
// content in Windows-1250 with CR LF, and in section "Main" the guard
// "FileSize" and "FileCRC" that the notice program checks before it
// translates anything.
// Usage: make-langfile <source> <target>
#include "notice/QlNoticeFile.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source> <target>\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(in.readAll());
    try {
        {
            // the source in the file's own code page, read as the program reads it
            QFile converted(target + QStringLiteral(".tmp"));
            if (!converted.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw base::EIniFileException(QStringLiteral("cannot write ") + converted.fileName());
            bool ok = true;
            converted.write(base::ToCp1250(text, &ok));
            if (!ok)
                throw base::EIniFileException(QStringLiteral("a character outside Windows-1250"));
        }
        base::TRMemIniFile ini(target + QStringLiteral(".tmp"));
        ini.SetCaseSensitive(true);
        const QString main = QStringLiteral("Main");
        ini.WriteString(main, QStringLiteral("FileSize"), QString());
        ini.WriteString(main, QStringLiteral("FileCRC"), QString());
        QString size, crc;
        notice::NoticeTextSizeCrc(&ini, size, crc);
        ini.WriteString(main, QStringLiteral("FileSize"), size);
        ini.WriteString(main, QStringLiteral("FileCRC"), crc);
        ini.Rename(target, false);
        ini.UpdateFile();
    } catch (const base::EIniFileException& e) {
        QFile::remove(target + QStringLiteral(".tmp"));
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(e.Message()));
        return 1;
    }
    QFile::remove(target + QStringLiteral(".tmp"));
    return 0;
}

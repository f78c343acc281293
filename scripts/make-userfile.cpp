// Writes the user file "mivo.sys" that an installation starts with: the
// header and the administrator entry, whose password is the default one.
// Usage: make-userfile <file>
#include "base/RaUserFile.h"
#include "platform/RSharedFile.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <user file>\n", argv[0]);
        return 2;
    }
    const QByteArray bytes = base::NewUserFileBytes();
    QString reason;
    if (!platform::SaveWholeFile(QString::fromLocal8Bit(argv[1]), bytes, &reason)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], qPrintable(reason));
        return 1;
    }
    return 0;
}

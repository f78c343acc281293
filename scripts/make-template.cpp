// Writes the installation's notice template "FORMULAR/MVQuelo.pts" from the
// lines the program carries built in, so that the file and the built-in copy
// are one source: Windows-1250 with CR LF, as every template file.
// Usage: make-template <target>
#include "notice/QlTemplate.h"
#include "report/template/SestModel.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <target>\n", argv[0]);
        return 2;
    }
    QString error;
    if (!report::SaveTemplateFile(QString::fromLocal8Bit(argv[1]), notice::NoticeTemplateLines(), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(error));
        return 1;
    }
    return 0;
}

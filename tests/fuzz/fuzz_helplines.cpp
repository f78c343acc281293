// The help-lines file "MVQuelo.hlw": opened as the program opens it and a
// few keys looked up.
#include "FuzzEntry.h"

#include "base/RaShared.h"
#include "notice/QlHelpers.h"

MVQUELO_FUZZ_ENTRY(helplines)
{
    const QString path = fuzzing::WriteInputFile(QStringLiteral("MVQuelo.hlw"), data);
    struct TClose {
        ~TClose()
        {
            if (notice::HelpLinesFile.IsOpen())
                notice::HelpLinesFile.Close();
            base::Delswap(notice::HelpLinesKey);
        }
    } close;
    if (!notice::OpenHelpLines(path))
        return;
    for (const char* key : {"", "A", "AB", "ABC", "zzz", "\xC8"})
        notice::HintFromHelpKey(QString(), QString::fromLatin1(key));
}

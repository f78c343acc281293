// The report settings file "SestDLL.ini": the paper formats read, saved and
// read again.
#include "FuzzEntry.h"

#include "report/print/SestPapir.h"

MVQUELO_FUZZ_ENTRY(paperformats)
{
    const QString path = fuzzing::WriteInputFile(QStringLiteral("SestDLL.ini"), data);
    report::TListFormatu formats;
    formats.LoadFromIni(path);
    formats.FindOrAdd(826, 1169);
    formats.SaveToIni(path);
    report::TListFormatu again;
    again.LoadFromIni(path);
}

// A font file of the fonts folder, a single font or a collection of faces:
// its header and table directories, then every face's full name, read as
// the start reads them before a font is kept.
#include "FuzzEntry.h"

#include "base/RaUnzip.h"

MVQUELO_FUZZ_ENTRY(font)
{
    QString why;
    const qint64 end = base::FontFileTablesEnd(data, data.size(), why);
    if (end > 0 && end <= data.size())
        base::ReadFontFullNames(data.left(qsizetype(end)), &why);
}

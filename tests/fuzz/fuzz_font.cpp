// A font file of the fonts folder: its table directory and its full name,
// read as the start reads them before a font is kept.
#include "FuzzEntry.h"

#include "base/RaUnzip.h"

MVQUELO_FUZZ_ENTRY(font)
{
    const QByteArray& font = data;
    if (base::TrueTypeDirectoryLength(font) == 0)
        return;
    const qint64 end = base::TrueTypeTablesEnd(font, font.size());
    QString why;
    if (end > 0)
        base::ReadFontFullName(font.left(qsizetype(end)), &why);
}

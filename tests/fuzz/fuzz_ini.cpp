// An INI file of the system, read by the memory engine and the file engine,
// changed and written again.
#include "FuzzEntry.h"

#include "base/RaIniFile.h"

#include <exception>

MVQUELO_FUZZ_ENTRY(ini)
{
    const QString path = fuzzing::WriteInputFile(QStringLiteral("fuzz.ini"), data);
    try {
        base::TRMemIniFile memory(path);
        for (const QString& section : memory.ReadSections()) {
            memory.ReadSectionValues(section);
            for (const QString& key : memory.ReadSection(section))
                memory.ReadInteger(section, key, 0);
        }
        memory.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("hodnota"));
        memory.UpdateFile();
        base::TRIniFile file(path);
        for (const QString& section : file.ReadSections())
            file.ReadSectionValues(section);
        file.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Druhý"), QStringLiteral("1"));
        file.DeleteKey(QStringLiteral("Fuzz"), QStringLiteral("Key"));
    } catch (const std::exception&) {
        // a file that cannot be read or a value refused: the engine says so
    }
}

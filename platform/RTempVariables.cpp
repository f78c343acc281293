#include "platform/RTempVariables.h"

#include <QString>

#include <array>

namespace platform {

namespace {

constexpr std::array<const char*, 3> TemporaryVariables{"TMPDIR", "TMP", "TEMP"};

// The values the process was started with, as the system's environment
// holds them: an environment keeps the bytes of what it read from the
// system, so a value that is no text of the locale is given back unchanged.
struct TStartValues {
    bool kept = false;
    QProcessEnvironment values;
};

TStartValues& StartValues()
{
    static TStartValues start;
    return start;
}

bool IsTemporaryVariable(const QString& name)
{
    for (const char* variable : TemporaryVariables)
        if (name == QLatin1String(variable))
            return true;
    return false;
}

} // namespace

void PointTemporaryVariablesAt(const QByteArray& folder)
{
    TStartValues& start = StartValues();
    if (!start.kept) {
        start.values = QProcessEnvironment::systemEnvironment();
        for (const QString& name : start.values.keys())
            if (!IsTemporaryVariable(name))
                start.values.remove(name);
    }
    for (const char* variable : TemporaryVariables)
        qputenv(variable, folder);
    start.kept = true;
}

void RestoreStartTemporaryVariables(QProcessEnvironment& environment)
{
    const TStartValues& start = StartValues();
    if (!start.kept)
        return;
    for (const char* variable : TemporaryVariables)
        environment.remove(QString::fromLatin1(variable));
    // the values themselves, never converted to text and back
    environment.insert(start.values);
}

} // namespace platform

#include "platform/RTempVariables.h"

#include <QString>

#include <array>
#include <optional>

namespace platform {

namespace {

constexpr std::array<const char*, 3> TemporaryVariables{"TMPDIR", "TMP", "TEMP"};

struct TStartValues {
    bool kept = false;
    std::array<std::optional<QByteArray>, TemporaryVariables.size()> values;
};

TStartValues& StartValues()
{
    static TStartValues start;
    return start;
}

} // namespace

void PointTemporaryVariablesAt(const QByteArray& folder)
{
    TStartValues& start = StartValues();
    for (size_t i = 0; i < TemporaryVariables.size(); ++i) {
        if (!start.kept && qEnvironmentVariableIsSet(TemporaryVariables[i]))
            start.values[i] = qgetenv(TemporaryVariables[i]);
        qputenv(TemporaryVariables[i], folder);
    }
    start.kept = true;
}

void RestoreStartTemporaryVariables(QProcessEnvironment& environment)
{
    const TStartValues& start = StartValues();
    if (!start.kept)
        return;
    for (size_t i = 0; i < TemporaryVariables.size(); ++i) {
        const QString name = QString::fromLatin1(TemporaryVariables[i]);
        if (start.values[i])
            environment.insert(name, QString::fromLocal8Bit(*start.values[i]));
        else
            environment.remove(name);
    }
}

} // namespace platform

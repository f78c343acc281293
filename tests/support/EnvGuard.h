// Puts an environment variable back (or removes it) when the guard goes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

class TEnvGuard
{
public:
    explicit TEnvGuard(const char* name) : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~TEnvGuard()
    {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    TEnvGuard(const TEnvGuard&) = delete;
    TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

} // namespace testing_support

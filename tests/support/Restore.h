// Puts a process-wide variable back to its value when the guard goes.
#pragma once

namespace testing_support {

template <typename T>
class TRestore
{
public:
    explicit TRestore(T& variable) : m_variable(variable), m_saved(variable) {}
    ~TRestore() { m_variable = m_saved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& m_variable;
    T m_saved;
};

} // namespace testing_support

// The data engine's exception and the object a failing file operation concerns.
#pragma once

#include <QString>

#include <stdexcept>

namespace base {

class ERalunError : public std::runtime_error
{
public:
    explicit ERalunError(const QString& message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// The run time's input/output error: raised where a file operation fails
// outside the engine's own checks.
class EInOutError : public std::runtime_error
{
public:
    EInOutError(int code, const QString& message, const QString& fileName = QString());
    int ErrorCode() const { return m_code; }
    QString Message() const { return m_message; }
    QString FileName() const { return m_fileName; }

private:
    int m_code;
    QString m_message;
    QString m_fileName;
};

// The record file or key the engine is working on; the exit procedure names it.
struct TConcernedObject {
    bool active = false;
    QString fileName;         // the record file, or the key's data file
    bool isKey = false;
    int segmentCount = 0;     // keys only
};
extern TConcernedObject CurrentErrorObject;
void SetConcernedFile(const QString& fileName);
void ClearConcernedObject();

// Raises ERalunError: "<procedure> - soubor "<file>" Chyba č. <code>".
[[noreturn]] void RalunError(const QString& procedure, const QString& fileName, int code);
[[noreturn]] void RaiseInOutError(int code, const QString& fileName);

// "Fatal -- nenalezen soubor "<name>"": the program ends.
[[noreturn]] void ShowFileNotFound(const QString& name);

} // namespace base

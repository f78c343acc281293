// The data engine's exception and the object a failing file operation concerns.
#pragma once

#include <QString>

#include <stdexcept>

namespace base {

class ERalunError : public std::runtime_error
{
public:
    explicit ERalunError(const QString& message, int code = 0);
    QString Message() const { return m_message; }
    int Code() const { return m_code; } // the result code that failed; 0 when none

private:
    QString m_message;
    int m_code;
};

// The run time's input/output error: raised where a file operation fails
// outside the engine's own checks.
class EInOutError : public std::runtime_error
{
public:
    // The system's error number is taken from the file call that failed last.
    EInOutError(int code, const QString& message, const QString& fileName = QString());
    int ErrorCode() const { return m_code; }
    QString Message() const { return m_message; }
    QString FileName() const { return m_fileName; }
    int OsError() const { return m_osError; }

private:
    int m_code;
    QString m_message;
    QString m_fileName;
    int m_osError;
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

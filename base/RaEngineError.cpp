/*
 * Defines the engine's two exception types and the single global record of which file an error
 * concerns. RalunError and RaiseInOutError build their message text and throw at once;
 * ShowFileNotFound records the file first, so that record already names it when the fatal box ends
 * the program.
 */
#include "base/RaEngineError.h"
#include "base/RaCommon.h"

#include "platform/RFile.h"

namespace base {

TConcernedObject CurrentErrorObject;

ERalunError::ERalunError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}

// The OS error is read while the exception is built, so it must be constructed before any other
// file call can replace the last error.
EInOutError::EInOutError(int code, const QString& message, const QString& fileName)
    : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_fileName(fileName),
      m_osError(platform::LastOsError())
{
}

void SetConcernedFile(const QString& fileName)
{
    CurrentErrorObject = TConcernedObject{true, fileName, false, 0};
}

void ClearConcernedObject()
{
    CurrentErrorObject = TConcernedObject{};
}

void RalunError(const QString& procedure, const QString& fileName, int code)
{
    throw ERalunError(procedure + QStringLiteral(" - soubor \"") + fileName + QStringLiteral("\" Chyba č. ")
                      + QString::number(code),
                      code);
}

void RaiseInOutError(int code, const QString& fileName)
{
    throw EInOutError(code, QStringLiteral("I/O error %1: ").arg(code) + platform::SystemErrorText(code)
                                + QStringLiteral(" \"") + fileName + QLatin1Char('"'),
                      fileName);
}

void ShowFileNotFound(const QString& name)
{
    SetConcernedFile(name);
    FatalErrorBox(QStringLiteral("Fatal -- nenalezen soubor \"") + name + QLatin1Char('"'), QString(),
                  platform::ErrFileNotFound);
}

} // namespace base

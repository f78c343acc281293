#include "base/RaSettings.h"

namespace base {

QString CfgProgramDir;
QString CfgDataDir;
QString CfgReportDir;
QString CfgWorkDir;
QString CfgErrorDir;
QString LocalWorkDir;
QString PrinterConfigDir;

quint8 DataCodePage = 0;
quint8 PrinterCodePage = 0;
bool ScrambleAllFiles = false;
bool ExitLogEnabled = true;
QString ProgramId;

} // namespace base

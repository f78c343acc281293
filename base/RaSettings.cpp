/*
 * Defines the engine's process-wide settings declared in the header, with their start values; the
 * configuration load and the printer selection overwrite them later.
 */
#include "base/RaSettings.h"

namespace base {

QString CfgProgramDir;
QString CfgDataDir;
QString CfgReportDir;
QString CfgWorkDir;
QString CfgErrorDir;
QString LocalWorkDir;
QString PrinterConfigDir = QStringLiteral("C:/MIVOPRAC/TISKARNA/");

QString CfgCompanyName;
QString CfgExportDir;
QChar CfgCodePageLetter = QLatin1Char(' ');
bool CfgGraphicPrinting = false;
bool GraphicTextPrinting = false;
QString AppVersionText;

QString PrinterControlFile = QStringLiteral("rapresc.txt");
QString PrinterPortName = QStringLiteral("LPT1");
quint8 PrinterPortIndex = 0;
qint16 PrinterPageLines = 0;
qint32 PrinterEntryLines = 1;
// Default-constructed, so all ten control sequences start empty.
QByteArray PrinterSequence[10];
QByteArray PrinterSequence2Copy;
QByteArray PrinterSequence3Copy;

quint8 DataCodePage = 0;
quint8 PrinterCodePage = 0;
bool ScrambleAllFiles = false;
bool ExitLogEnabled = true;
QString ProgramId;

} // namespace base

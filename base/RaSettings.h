// Process-wide settings of the engine, loaded from the configuration record.
#pragma once

#include <QString>
#include <QtGlobal>

namespace base {

// Folders named in the configuration record; each ends with "/" when set.
extern QString CfgProgramDir;
extern QString CfgDataDir;
extern QString CfgReportDir;
extern QString CfgWorkDir;
extern QString CfgErrorDir;
extern QString LocalWorkDir;
extern QString PrinterConfigDir;

extern QString CfgCompanyName;   // unscrambled, in the data files' code page
// The export folder that export dialogs propose (or a whole file name a
// caller sets for one export); the report folder after every load.
extern QString CfgExportDir;
extern QChar CfgCodePageLetter;  // 'K', 'L', 'W' or another letter; a blank before the first load
extern bool CfgGraphicPrinting;
extern bool GraphicTextPrinting; // text listings print through a graphic printer
extern QString AppVersionText;   // the running program's version text

// The selected text printer.
extern QString PrinterControlFile; // "rapresc.txt" at start
extern QString PrinterPortName;    // "LPT1" at start
extern quint8 PrinterPortIndex;
extern qint16 PrinterPageLines;
extern qint32 PrinterEntryLines;
extern QByteArray PrinterSequence[10]; // control sequences 1 to 10 (index 0 to 9)
extern QByteArray PrinterSequence2Copy;
extern QByteArray PrinterSequence3Copy;

extern quint8 DataCodePage;     // conversion given to every file opened by Ofil_
extern quint8 PrinterCodePage;
extern bool ScrambleAllFiles;   // every file opened is treated as scrambled
extern bool ExitLogEnabled;
extern QString ProgramId;       // names the running operation in logs (at most 8 characters)

// Sets ScrambleAllFiles for its lifetime and restores the previous value,
// also when the guarded code raises.
class TScrambleAllGuard
{
public:
    explicit TScrambleAllGuard(bool value) : m_previous(ScrambleAllFiles) { ScrambleAllFiles = value; }
    ~TScrambleAllGuard() { ScrambleAllFiles = m_previous; }
    TScrambleAllGuard(const TScrambleAllGuard&) = delete;
    TScrambleAllGuard& operator=(const TScrambleAllGuard&) = delete;

private:
    bool m_previous;
};

} // namespace base

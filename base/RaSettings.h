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

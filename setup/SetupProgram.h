// The first-run setup of an installation: the maker's products, the run
// state, and the steps that take over the installer's registry key, prepare
// and write "config.txt" and "configp.txt", remove the first-run shortcuts,
// open the data folders to the installation's users and leave the marker
// file. No widgets here: the setup form shows and edits what these prepare.
#pragma once

#include "setup/SetupGroupMove.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

namespace setup {

// The steps only some products carry.
enum TExtraStep : unsigned {
    StepNone = 0,
    StepScrambledConfig = 1, // the record files are kept scrambled
    StepNumberingPatch = 2,  // the version goes into the document numbering file
    StepStationDrive = 4,    // a station with its own drive letter
};

struct TSetupProduct {
    QChar letter;
    QString displayName;
    QString keyName;
    QString markerBaseName;
    unsigned extraSteps = StepNone;
};

constexpr int ProductCount = 13;
const std::array<TSetupProduct, ProductCount>& SetupProducts();
// The row whose letter equals the text exactly; -1 when none.
int FindProduct(const QString& letter);
// 0 when the arguments name a product; otherwise the exit status (2) and
// the line that tells why the setup refuses to run.
int CheckArguments(const QStringList& args, QString& refusal);
// True when the version argument is there but blank: it would name the
// product's key itself, and every version would go with it.
bool EmptyVersionArgument(const QStringList& args);

inline const QString MakerKeyPath = QStringLiteral("\\Software\\Mivo COMPUTERS s.r.o. Hradov\\");
inline const QString DefaultVersionSubkey = QStringLiteral(" 5.40");
constexpr int MaxInstallerPathLength = 47;
inline const QString LocalWorkFolder = QStringLiteral("C:\\MIVOPRAC\\PRACOVNI\\");
inline const QString FirstRunShortcutName = QStringLiteral("První spuštění.desktop");
inline const QString FinalCaption = QStringLiteral("Konfigurace dokončena");

// The company name, the printing name and the five folders as the form
// shows them.
struct TSetupFields {
    QString company;
    QString printCompany;
    std::array<QString, 5> folders;
};

class TSetupRun
{
public:
    TSetupRun();

    int product = -1;
    QString versionSubkey = DefaultVersionSubkey;
    QChar driveLetter = QLatin1Char('M');
    bool done = false;
    QByteArray displayName;   // 25 characters, blank-padded
    QString installerKeyPath;
    QString installerPath;    // with its closing "/" once read
    QString installerCompany;
    QString programsFolder;   // the user's start-menu programs, with "/"
    QByteArray config;        // the configuration record in memory
    bool createdConfig = false; // "config.txt" was made by this run

    const TSetupProduct& Product() const;
    bool HasStep(TExtraStep step) const;

    // Chooses the product and reads the version and drive arguments; false
    // when no product is named.
    bool ReadArguments(const QStringList& args);
    // The create handler's reading and preparing, in this order: the
    // installer's key, the record files, the configuration record read. A
    // run that ends at the key has changed nothing; the key stays until OK
    // has written the configuration (RunOk).
    void Prepare();
    // The product record, a new configuration file when there is none (or a
    // damaged one, or one not the installation's), and the steps of the
    // product's row that go with them; both record files are read and judged
    // before either is written.
    void PrepareRecordFiles();
    // Reads the installer's key; ends the program when the key is missing
    // (the empty key chain removed) or its path cannot be used, before
    // anything else is changed.
    void ReadInstallerKey();
    void LoadConfigRecord();
    // The record's values, with the installer's where the record has none;
    // the program folder is always the installer's when its key names one.
    TSetupFields ProposedFields() const;
    // The company name and the folders into the record in memory.
    void StoreFields(const TSetupFields& fields);

    // Everything the OK button does before the window closes: the
    // configuration written and only then the installer's key removed, the
    // first-run shortcuts, the folders' rights, the marker and the messages;
    // false (after a message) when the printing name cannot be stored. I/O
    // failures raise.
    bool RunOk(const QString& printCompany);

    // The final message of the product; a station whose backups were not
    // restored (a step failed or was refused, each said in its own box)
    // hears so instead of a verified installation.
    QString FinalMessage(bool backupsRestored = true) const;
};

// Removes the installer's key, then each parent that holds the maker's word
// and nothing else below it. Failures are ignored.
void DeleteInstallerKeyChain(const QString& keyPath);
bool HasMakerWord(const QString& text);

// Deletes every first-run shortcut in the folder tree, deepest first.
void DeleteFirstRunShortcuts(const QString& folder);

// The data, report, work and error folders of the record and the local work
// folder are opened to the installation's users. A folder that is or holds
// the program folder is left as it is. Whatever the record names, the walk
// never reaches the program folder (the record's, nor the folder of the
// running program) nor a folder that does not belong with the program
// folder (its owner and group): platform::GrantGroupAccessTree. Nor does it
// reach the station's backup folder "Test" of the program folder
// (StationBackupFolder): its backups are restored only while it and its
// "zaloha" stay closed to the group, as the installation made them.
// Returns a Czech line for each entry left as it was though it should have
// changed (a file with more than one link, a folder that cannot be read),
// and for each file of the program folder that names programs or the
// installation's folders but is not the installation's own
// (ForeignProgramFileLines).
QStringList GrantFolderRights(const QByteArray& config);
QStringList GrantDirectoryAccess(const QString& folder, const QString& programFolder);
// The program folder's files that name programs to run or the
// installation's folders and that a member could have written or placed
// (ui::ForeignProgramStartingFiles), each named with why and what the
// administrator should do. They are left as they are: closing a file's mode
// afterwards would make what a member wrote the installation's, and would
// take back no descriptor a member keeps open for writing.
QStringList ForeignProgramFileLines(const QString& programFolder);

// The rights the install script leaves to the program: each folder the
// program folder holds (but those whose names begin with ".", links and the
// station's backup folder) opened to the group by the same walk, and the
// files that name programs or folders but are not the installation's named;
// the lines of what was left as it was. For
// "mivopath --prava <program folder> [<former group>]".
// With a former group (the script moved the installation to the program
// folder's group) the walk moves what has it, in those folders (those whose
// names begin with "." too), in the data, report, work and error folders of
// the installation's own "config.txt" as the setup walks them, and among
// the program folder's own files. So it does for each former group the
// install script recorded in the program folder (RecordedGroupMoves) before
// it gave the folder its new group, so that a move cut off is finished by
// the next run; the record goes only when its move left nothing of that
// group that a walk reaches. While something may keep a former group, a line
// says how the move is finished and how root moves what this user could
// not, and *unfinished is set. A folder deeper than the walk goes keeps no
// move unfinished: it is named, with how root moves what it holds, by the
// walk that finishes the move. *failed (when given) is set when the program
// folder cannot be opened: nothing was walked.
QStringList GrantInstallationRights(const QString& programFolder, gid_t formerGroup = gid_t(-1),
                                    bool* unfinished = nullptr, bool* failed = nullptr);
inline const QString RightsOption = QStringLiteral("--prava");

// The setup's message about what it left as it was.
inline const QString LeftAloneCaption = QStringLiteral("Práva ke složkám");
QString LeftAloneMessage(const QStringList& left);

// "<base>.upg" with the date and time of the first run, unless it has content.
void WriteSetupMarker(const QString& baseName);

} // namespace setup

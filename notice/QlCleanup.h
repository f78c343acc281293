// Clearing away old files: work files dated before a cut-off day
// ("DeleteOldWorkFiles") and files the operator chooses by masks, such as old
// report listings ("DeleteChosenFiles"). Both take their instructions as a
// list of texts: switches, a folder, a date specification, file masks.
#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace notice {

// A day as three whole numbers; a cut-off may hold 9999/99/99 (every file).
struct TYmd {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const TYmd&) const = default;
};

// "year:month:day" relative to today: 0 is today's part, a negative part
// counts back, a positive one is taken as it is; a day borrowed from the
// month before counts February as 27 days and every other month as 30.
TYmd ParseRelativeDate(const QString& text, const TYmd& today);
// True when the day lies before the cut-off.
bool DayBefore(const TYmd& day, const TYmd& cutOff);

// The file masks of a run: a name mask and a three-character extension mask.
struct TCleanupMasks {
    QString name = QStringLiteral("*");
    QString extension = QStringLiteral("zip");
    // A mask text: "lst" gives *.lst, "*" *.***, "a.txt" a.txt, "abc.d" abc.d**.
    void Read(const QString& text);
    QString Mask() const { return name + QLatin1Char('.') + extension; }
};

// What the operations ask the operator beyond boxes and panels; tests
// replace them.
struct TCleanupDialogs {
    // One letter of the list; answer holds the default and gets the choice.
    // Returns 1 on OK, 2 when cancelled.
    std::function<int(const QString& question, const QString& letters, QChar& answer)> choice;
    // The chooser of the files matching the pattern; the chosen name, empty
    // when nothing was chosen.
    std::function<QString(const QString& pattern, const QString& title)> chooseFile;
    // Erases a file; a result code, 0 when erased. Empty by default: files
    // go as base::RemoveCleanedFile removes them, which keeps the
    // installation's own files (the many of one folder through
    // base::TCleanedFolder, the folder judged once).
    std::function<int(const QString& path)> eraseFile;
    // Today's date.
    std::function<QDate()> today;
};
// The program's own dialogs and the file layer.
TCleanupDialogs& CleanupDialogs();
TCleanupDialogs DefaultCleanupDialogs();

// The refusal of a cleaning pointed at a program folder or a folder that
// holds one (base::IsOrHoldsProgramFolder): nothing in it is removed.
QString ProgramFolderRefusal(const QString& folder);

// texts: the list; highIndex: its last index (count - 1); kind: "P" or "S",
// which does not change what happens.
void DeleteOldWorkFiles(const QStringList& texts, int highIndex, int count, QChar kind);
void DeleteChosenFiles(const QStringList& texts, int highIndex, int count, QChar kind);

} // namespace notice

/*
 * Exercises the record-file conversion routines on real files in a temporary folder. It covers
 * widening fixed-length CR LF records with blanks, backing the old file up under ZALOHA/ before it
 * is replaced, keeping its modification time, scrambled files, records dropped by a callback,
 * failures, sharing and renames. Each test builds its input with Records or Scrambled and runs the
 * routine with a TScriptedUi in place of the user interface. It then compares folder listings,
 * file bytes, the backup copy, and the recorded progress or message boxes.
 */
#include "base/RaConvert.h"
#include "base/RaEngineError.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include "platform/RFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

using namespace base;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// Records of the given texts, each followed by CR LF.
QByteArray Records(std::initializer_list<const char*> texts)
{
    QByteArray bytes;
    for (const char* t : texts)
        bytes += QByteArray(t) + "\r\n";
    return bytes;
}

QByteArray Scrambled(QByteArray bytes)
{
    // Scrambles the whole buffer in place, with 1 as the second argument. The parameter is taken
    // by value, so the caller's plain bytes are left as they were.
    ScrambleFileBytes(bytes.data(), 1, bytes.size());
    return bytes;
}

// A fixed past modification time. It is set on input files so a test can tell a kept age from the
// current time.
const QDateTime OldAge(QDate(2020, 5, 6), QTime(10, 20, 30));

// An ASSERT failing inside this void helper returns only from the helper, and the calling test
// goes on.
void SetAge(const QString& path, const QDateTime& age)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.setFileTime(age, QFileDevice::FileModificationTime));
}

QStringList Entries(const QString& folder)
{
    // Omits . and .. and sorts case-insensitively, which is why a.dat is listed before ZALOHA in
    // the expected lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// The folders of ZALOHA/ and the one copy inside the only one.
QByteArray OnlyBackup(const TTempDir& dir, const QString& name)
{
    const QStringList folders = Entries(dir.File(QStringLiteral("ZALOHA")));
    EXPECT_EQ(folders.size(), 1);
    // Returns empty bytes when there is not exactly one backup folder, so the caller's comparison
    // with the original fails instead of reading a wrong path.
    if (folders.size() != 1)
        return QByteArray();
    // The folder name must be 0, then eight uppercase hex digits, then .BAK.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0[0-9A-F]{8}\\.BAK$")).match(folders.first()).hasMatch())
        << folders.first();
    return dir.Read(QStringLiteral("ZALOHA/") + folders.first() + QLatin1Char('/') + name);
}

} // namespace

TEST(ConvertTest, BlanksGoInFrontOfTheInsertPosition)
{
    // insertAt counts bytes from 1 and names the byte the blanks go in front of. With 3, "ab"
    // stays, four blanks follow, then "cd". Both 0 and a position past the four data bytes (9)
    // append the blanks after the text.
    struct Row {
        const char* why;
        quint16 insertAt;
        QByteArray expected;
    } rows[] = {
        {"0: behind the data", 0, Records({"abcd    ", "efgh    "})},
        {"1: in front of everything", 1, Records({"    abcd", "    efgh"})},
        {"3: in front of the third byte", 3, Records({"ab    cd", "ef    gh"})},
        {"4: in front of the last data byte", 4, Records({"abc    d", "efg    h"})},
        {"beyond the data: as 0", 9, Records({"abcd    ", "efgh    "})},
    };
    for (const Row& r : rows) {
        // A fresh folder and UI for each row keep one row's backup folder and dialogs out of the
        // next row's checks.
        TTempDir dir;
        TScriptedUi ui;
        const QString path = dir.Write(QStringLiteral("a.dat"), Records({"abcd", "efgh"}));
        EXPECT_TRUE(WidenRecordFile(path, 10, r.insertAt)) << r.why;
        EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), r.expected) << r.why;
    }
}

TEST(ConvertTest, PlainFileIsReplacedWithItsAgeAndBackedUpAsItWas)
{
    TTempDir dir;
    TScriptedUi ui;
    // Byte 26 after the last record is not a record. It must be gone from the converted file but
    // still present in the backup, which holds the bytes as they were.
    const QByteArray original = Records({"abcd", "efgh", "ijkl"}) + char(26);
    const QString path = dir.Write(QStringLiteral("a.dat"), original);
    SetAge(path, OldAge);

    // nullptr as the callback leaves every record unchanged apart from its length.
    EXPECT_TRUE(ConvertRecordFile(QStringLiteral("a.dat"), 10, 0, nullptr, true));

    EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), Records({"abcd    ", "efgh    ", "ijkl    "})); // no Ctrl-Z
    EXPECT_EQ(QFileInfo(path).lastModified(), OldAge);
    EXPECT_EQ(OnlyBackup(dir, QStringLiteral("a.dat")), original);
    EXPECT_EQ(Entries(dir.Path()), QStringList({QStringLiteral("a.dat"), QStringLiteral("ZALOHA")})); // no temporary file
    ASSERT_FALSE(ui.progressLog.isEmpty());
    // The first progress event joins the file name, a unit word and the record count 3 with "|".
    EXPECT_EQ(ui.progressLog.first(), QStringLiteral("start|Probíhá konverze souboru \"a.dat\"|vět|3"));
    // The count of open progress dialogs must be back at 0 after the run.
    EXPECT_EQ(ui.openProgress, 0);
}

TEST(ConvertTest, ScrambledFileIsWrittenScrambledWithoutGapsForDroppedRecords)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray original = Scrambled(Records({"one111", "two222", "three3", "four44"}));
    const QString path = dir.Write(QStringLiteral("s.dat"), original);
    QList<quint32> seen;
    // The callback gets each decoded record, its old and new lengths including CR LF (8 and 12
    // here) and its 1-based number. Returning false drops the record, so record 2 is left out.
    const auto dropSecond = [&](char* record, quint16 oldLength, quint16 newLength, quint32 number) {
        EXPECT_EQ(oldLength, 8);
        EXPECT_EQ(newLength, 12);
        EXPECT_EQ(record[0], QByteArray("ottf").at(int(number) - 1)); // the callback sees plain text
        seen << number;
        return number != 2;
    };

    EXPECT_TRUE(ConvertRecordLength(path, 12, 0, dropSecond, false, false));

    EXPECT_EQ(seen, QList<quint32>({1, 2, 3, 4}));
    // The expected bytes are the three surviving records laid end to end and then scrambled, so
    // the dropped record leaves no gap.
    EXPECT_EQ(dir.Read(QStringLiteral("s.dat")), Scrambled(Records({"one111    ", "three3    ", "four44    "})));
    EXPECT_EQ(OnlyBackup(dir, QStringLiteral("s.dat")), original);
    // Converting one scrambled file must not switch on this global setting.
    EXPECT_FALSE(ScrambleAllFiles);
}

TEST(ConvertTest, NothingToLengthenLeavesTheFileAlone)
{
    struct Row {
        const char* why;
        QByteArray bytes;
        bool create;
    } rows[] = {
        {"already of the new length", Records({"abcdefgh"}), true},
        {"longer records", Records({"abcdefghij"}), true},
        {"empty file", QByteArray(), true},
        {"missing file", QByteArray(), false},
    };
    for (const Row& r : rows) {
        TTempDir dir;
        TScriptedUi ui;
        if (r.create)
            dir.Write(QStringLiteral("a.dat"), r.bytes);
        EXPECT_FALSE(WidenRecordFile(dir.File(QStringLiteral("a.dat")), 10, 0)) << r.why;
        EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), r.bytes) << r.why;
        EXPECT_EQ(Entries(dir.Path()).size(), r.create ? 1 : 0) << r.why; // no backup, no temporary file
    }
}

TEST(ConvertTest, FailureMidwayLeavesTheDataFileIntactAndReleased)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray original = Records({"abcd", "efgh", "ijkl"});
    const QString path = dir.Write(QStringLiteral("a.dat"), original);
    // Throwing on record 2 makes the conversion stop after it has made the backup and started
    // writing.
    const auto failAtSecond = [](char*, quint16, quint16, quint32 number) -> bool {
        if (number == 2)
            throw std::runtime_error("disk gone");
        return true;
    };

    EXPECT_THROW(ConvertRecordFile(path, 10, 0, failAtSecond, false), std::runtime_error);

    // After the exception the data file still holds its original bytes, and only the backup folder
    // was added.
    EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), original);
    EXPECT_EQ(Entries(dir.Path()), QStringList({QStringLiteral("a.dat"), QStringLiteral("ZALOHA")}));
    EXPECT_EQ(ui.openProgress, 0);
    // An exclusive open succeeds only if the conversion closed its own handle while the exception
    // unwound.
    platform::TFileHandle after;
    EXPECT_EQ(after.Open(path, platform::TAccess::ReadWrite, platform::TShare::Exclusive,
                         platform::TCreation::OpenExisting),
              platform::ErrOk);
}

TEST(ConvertTest, FileHeldByAnotherOpenerIsRefusedAndHeldAgainstWritersDuringTheConversion)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray original = Records({"abcd", "efgh"});
    const QString path = dir.Write(QStringLiteral("a.dat"), original);
    {
        // A second handle with DenyNone is open, so WidenRecordFile must refuse. It makes no
        // backup, and the folder keeps its single file.
        platform::TFileHandle other;
        ASSERT_EQ(other.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                             platform::TCreation::OpenExisting),
                  platform::ErrOk);
        EXPECT_FALSE(WidenRecordFile(path, 10, 0));
        EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), original);
        EXPECT_EQ(Entries(dir.Path()).size(), 1);
    }
    int writerResult = -1;
    // The callback runs while the conversion holds the file. A read-write open here must therefore
    // fail, and its result is kept for checking after the call.
    const auto tryToWrite = [&](char*, quint16, quint16, quint32) {
        platform::TFileHandle writer;
        writerResult = writer.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                                   platform::TCreation::OpenExisting);
        return true;
    };
    EXPECT_TRUE(ConvertRecordLength(path, 10, 0, tryToWrite, false, false));
    EXPECT_EQ(writerResult, platform::ErrSharingViolation);
}

TEST(ConvertTest, BackupThatCannotBeMadeStopsTheConversion)
{
    TTempDir dir;
    TScriptedUi ui;
    const QByteArray original = Records({"abcd", "efgh"});
    const QString path = dir.Write(QStringLiteral("a.dat"), original);
    // A plain file is put where the backup folder should go. The routine must show one error box
    // and leave a.dat as it was.
    dir.Write(QStringLiteral("zaloha"), "a file where the backup folder should go");

    EXPECT_FALSE(WidenRecordFile(path, 10, 0));

    EXPECT_EQ(dir.Read(QStringLiteral("a.dat")), original);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.front().caption, QStringLiteral("Chyba!"));
    EXPECT_EQ(Entries(dir.Path()).size(), 2); // no temporary file
}

TEST(ConvertTest, FileBelowTheWorkFolderGetsNoBackup)
{
    TTempDir dir;
    TScriptedUi ui;
    // CfgWorkDir is a global used by later tests, so this guard restores it on any exit from the
    // test, including an early ASSERT return.
    struct TWorkDirGuard {
        QString saved = CfgWorkDir;
        ~TWorkDirGuard() { CfgWorkDir = saved; }
    } guard;
    CfgWorkDir = dir.Path().toUpper(); // the path layer finds it, and case does not matter
    QDir().mkpath(dir.File(QStringLiteral("sub")));
    const QString path = dir.Write(QStringLiteral("sub/a.dat"), Records({"abcd"}));

    EXPECT_TRUE(WidenRecordFile(path, 10, 0));

    // Only a.dat is in sub, so a file under the work folder gets no ZALOHA backup.
    EXPECT_EQ(Entries(dir.File(QStringLiteral("sub"))), QStringList{QStringLiteral("a.dat")});
}

TEST(ConvertTest, BackupsWithinOneTimeStepGetCounters)
{
    TTempDir dir;
    TScriptedUi ui;
    const QDateTime when(QDate(2024, 2, 1), QTime(13, 45, 58));
    // Two times one second apart give the same folder name. Backups made within that step
    // therefore share one folder.
    EXPECT_EQ(BackupFolderFor(QStringLiteral("/data/f.dat"), when), QStringLiteral("/data/ZALOHA/058416DBD.BAK/"));
    EXPECT_EQ(BackupFolderFor(QStringLiteral("/data/f.dat"), when.addSecs(1)),
              QStringLiteral("/data/ZALOHA/058416DBD.BAK/")); // the same two-second step

    const QString path = dir.Write(QStringLiteral("f.dat"), "x");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(BackupBeforeConversion(path, false, QString(), when));
    // Three backups at the same moment land in one folder. The second and third copies get .001
    // and .002 after the name.
    EXPECT_EQ(Entries(dir.File(QStringLiteral("ZALOHA/058416DBD.BAK"))),
              QStringList({QStringLiteral("f.dat"), QStringLiteral("f.dat.001"), QStringLiteral("f.dat.002")}));
}

TEST(ConvertTest, WidenField30MovesTheRestOfTheRecord)
{
    QByteArray record(383, ' ');
    // i % 43 fills the record with a repeating pattern, so a byte that moved to the wrong place is
    // detected.
    for (int i = 0; i < 380; ++i)
        record[i] = char('0' + i % 43);
    record[380] = '#';
    record[381] = '\r';
    record[382] = '\n';
    const QByteArray before = record;

    // With 41 as the third argument, 30 blanks go in at offset 70 and the rest shifts right by 30.
    // Old bytes 71 to 380 are 310 bytes, but only 280 fit before the final three, so old bytes 351
    // to 380 are lost.
    WidenField30(record.data(), 383, 41);

    EXPECT_EQ(record.left(70), before.left(70));                // up to the field's 30th character
    EXPECT_EQ(record.mid(70, 30), QByteArray(30, ' '));          // bytes 71 to 100
    EXPECT_EQ(record.mid(100, 280), before.mid(70, 280));        // old 71..350 at 101..380
    EXPECT_EQ(record.right(3), before.right(3));                 // 381..383 untouched
}

TEST(ConvertTest, Era_renamRefusesAnExistingNameAndReplacesWhenAsked)
{
    TTempDir dir;
    TScriptedUi ui;
    dir.Write(QStringLiteral("new.dat"), "new contents");
    dir.Write(QStringLiteral("old.dat"), "old contents");
    TDataFile f;
    f.Assign(dir.File(QStringLiteral("new.dat")));
    f.RecSize = 12;
    TDataFile g;
    g.Assign(dir.File(QStringLiteral("old.dat")));
    // g holds old.dat open through Reset while the renames below are tried.
    ASSERT_EQ(g.Reset(1), platform::ErrOk);

    try {
        // RenameToNew refuses a target that already exists. It throws an ERalunError whose message
        // names Era_renam and code 32, and it leaves both files as they were.
        RenameToNew(f, dir.File(QStringLiteral("old.dat")));
        ADD_FAILURE() << "no error";
    } catch (const ERalunError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Era_renam"))) << e.Message();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("32"))) << e.Message();
    }
    EXPECT_EQ(dir.Read(QStringLiteral("new.dat")), "new contents");
    EXPECT_EQ(dir.Read(QStringLiteral("old.dat")), "old contents");

    // With true, Era_renam closes g, replaces old.dat with f's file, and gives f the new name
    // while keeping its RecSize.
    Era_renam(f, g, dir.File(QStringLiteral("old.dat")), true);

    EXPECT_FALSE(g.IsOpen());
    EXPECT_EQ(f.Name, dir.File(QStringLiteral("old.dat")));
    EXPECT_EQ(f.RecSize, 12u);
    EXPECT_EQ(Entries(dir.Path()), QStringList{QStringLiteral("old.dat")});
    EXPECT_EQ(dir.Read(QStringLiteral("old.dat")), "new contents");
}

TEST(ConvertTest, Era_renamMovesAcrossFileSystems)
{
    TTempDir dir;
    TScriptedUi ui;
    QTemporaryDir other(QStringLiteral("/dev/shm/mvquelo-XXXXXX"));
    struct stat a {}, b {};
    // Runs only if /dev/shm exists and has a different st_dev from the test folder, so the move
    // really crosses file systems.
    if (!other.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(dir.Path()).constData(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString source = other.filePath(QStringLiteral("moved.dat"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("moved contents");
    }
    SetAge(source, OldAge);
    TDataFile f;
    f.Assign(source);

    // The checks show the source is gone, the contents and modification time arrived at the
    // target, and f now carries the target name.
    RenameToNew(f, dir.File(QStringLiteral("target.dat")));

    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(Entries(dir.Path()), QStringList{QStringLiteral("target.dat")});
    EXPECT_EQ(dir.Read(QStringLiteral("target.dat")), "moved contents");
    EXPECT_EQ(QFileInfo(dir.File(QStringLiteral("target.dat"))).lastModified(), OldAge);
    EXPECT_EQ(f.Name, dir.File(QStringLiteral("target.dat")));
}

/*
 * Tests opening data files that another station may hold. A scripted UI records sleeps, message
 * boxes and panels so the order of retries and questions can be checked, while the fixture holds
 * the file exclusively through a second handle. Other tests cover the engine error for a missing
 * file, a truncating open of a read-only file, creating and deleting a file, folder existence, the
 * write probe's unique name, and reopening a keyed file without leaking loaded keys.
 */
#include "base/RaEngineError.h"
#include "base/RaKeySearch.h"
#include "base/RaShared.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

class SharedOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three 10-byte records, each ending in CR LF, so record length 10 in the opens below
        // reads whole records.
        path = dir.Write("a.dat", QByteArray("abcdefgh\r\n").repeated(3));
        // The file is held exclusively before Assign, so every open in these tests meets a sharing
        // conflict until holder is closed.
        ASSERT_EQ(holder.Open(path, platform::TAccess::ReadWrite, platform::TShare::Exclusive,
                              platform::TCreation::OpenExisting), 0);
        file.Assign(path);
    }

    TTempDir dir;
    TScriptedUi ui;
    QString path;
    TDataFile file;
    platform::TFileHandle holder; // another station's exclusive hold
};

} // namespace

TEST_F(SharedOpenTest, WaitsThreeTimesThenAsksAndGivesUpOnNo)
{
    ui.answers = {platform::IdNo};
    EXPECT_FALSE(OpenShared(file, 10));
    // A shared open retries three times, sleeping SharingRetryDelay each time, before it asks; one
    // scripted No then ends the wait.
    EXPECT_EQ(ui.sleeps, 3);
    EXPECT_EQ(ui.sleptMs, 3 * SharingRetryDelay);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("V síti tento soubor nelze otevřít. Čekat?"));
    ASSERT_EQ(ui.panelsShown.size(), 1);
    // The panel text joins its two lines with '|'; openPanels being 0 shows it was closed again.
    EXPECT_EQ(ui.panelsShown[0], QStringLiteral("Soubor ") + path + QStringLiteral("|Je otevřen a používán"));
    EXPECT_EQ(ui.openPanels, 0);
    // After giving up, the key hook is removed and the share mode of FileMode is restored to
    // DenyNone.
    EXPECT_FALSE(platform::KeyHook().installed);
    EXPECT_EQ(FileMode.share, platform::TShare::DenyNone); // the run time's mode is back
}

TEST_F(SharedOpenTest, KeyPressLeadsStraightToTheQuestionAndYesWaitsOn)
{
    // A key pressed during the first sleep cuts the retries short and goes to the question; Yes
    // waits on, and the holder closes during the second sleep so the next try succeeds.
    ui.onSleep = [&](int n) {
        if (n == 1)
            ui.PressKey();
        if (n == 2)
            holder.Close();
    };
    ui.answers = {platform::IdYes};
    EXPECT_TRUE(OpenShared(file, 10));
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.sleeps, 2);
    char rec[10];
    // Record 2 reads back whole, so the file opened after the wait is usable.
    ReadRecord(file, 2, rec);
    EXPECT_EQ(QByteArray(rec, 10), QByteArray("abcdefgh\r\n"));
}

TEST_F(SharedOpenTest, ExclusiveOpenWaitsFourTimes)
{
    ui.answers = {platform::IdNo};
    EXPECT_FALSE(OpenExclusive(file, 10));
    // An exclusive open retries four times, one more than a shared open, before the question.
    EXPECT_EQ(ui.sleeps, 4);
}

TEST(SharedTest, MissingFileThatMustExistRaises)
{
    TTempDir dir;
    TScriptedUi ui;
    TDataFile f;
    f.Assign(dir.File("none.dat"));
    try {
        OpenShared(f, 10);
        FAIL();
    } catch (const ERalunError& e) {
        // The message starts with the fixed prefix and the quoted file name and ends with error
        // number 2.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Junit Setpriv_ - soubor \"")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Chyba č. 2")));
    }
}

TEST(SharedTest, TruncatingOpenOfAReadOnlyFileEmptiesIt)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString path = dir.Write("a.dat", "0123456789\r\n");
    QFile::setPermissions(path, QFile::ReadOwner);
    TDataFile f;
    f.Assign(path);
    // Passing true asks for truncation: the read-only file is emptied and left writable.
    ASSERT_TRUE(OpenSharedCreate(f, 12, true));
    f.Close();
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(QFileInfo(path).isWritable());
}

TEST(SharedTest, CreatingOpenAndDeleteDataFile)
{
    TTempDir dir;
    TScriptedUi ui;
    TDataFile f;
    f.Assign(dir.File("new.dat"));
    ASSERT_TRUE(OpenSharedCreate(f, 12, false));
    f.Close();
    EXPECT_TRUE(QFile::exists(dir.File("new.dat")));
    // DeleteDataFile takes the same record length and returns true once the file is gone.
    EXPECT_TRUE(DeleteDataFile(f, 12));
    EXPECT_FALSE(QFile::exists(dir.File("new.dat")));
}

TEST(SharedTest, FolderExists)
{
    TTempDir dir;
    // An empty path counts as existing, and the trailing slash is optional.
    EXPECT_TRUE(FolderExists(QString()));
    EXPECT_TRUE(FolderExists(dir.Path()));
    EXPECT_TRUE(FolderExists(dir.Path().chopped(1)));
    EXPECT_FALSE(FolderExists(dir.Path() + QStringLiteral("missing/")));
}

TEST(SharedTest, WriteProbeUsesAUniqueName)
{
    TTempDir dir;
    TScriptedUi ui;
    // another station's probe of the old fixed name, held open
    platform::TFileHandle other;
    ASSERT_EQ(other.Open(dir.File("!!!!!!!!.$$$"), platform::TAccess::ReadWrite, platform::TShare::Exclusive,
                         platform::TCreation::CreateNew), 0);
    // A probe file held open under the fixed name must not disturb the check: the folder is
    // reported writable, no box appears and only the held file remains.
    EXPECT_FALSE(IsWriteProtected(dir.Path(), true));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"!!!!!!!!.$$$"}));
}

TEST(SharedTest, KeyedFile85IsCreatedKeyedAndReopenedWithoutLeaks)
{
    TTempDir dir;
    TScriptedUi ui;
    TDataFile file;
    TKeyedFile key;
    // A missing keyed file is created with an empty key.
    OpenKeyedFile85(file, key, dir.File("MVQuelo.hlw"));
    EXPECT_TRUE(QFile::exists(dir.File("MVQuelo.hlw")));
    EXPECT_EQ(key.EntryCount, 0u);
    file.Close();

    QByteArray records;
    for (const char* k : {"B02", "A01"})
        records += QByteArray(k) + QByteArray("Help text").leftJustified(80, ' ') + "\r\n";
    dir.Write("MVQuelo.hlw", records);
    const int keysBefore = LoadedKeyCount;
    OpenKeyedFile85(file, key, dir.File("MVQuelo.hlw"));
    // LoadedKeyCount ending where it started shows that each reopen releases the earlier key.
    OpenKeyedFile85(file, key, dir.File("MVQuelo.hlw")); // the old key goes first
    EXPECT_EQ(LoadedKeyCount, keysBefore);
    EXPECT_EQ(key.EntryCount, 2u);
    quint32 record = 0, position = 0, segment = 0;
    // Findlkey returns nonzero on a hit and sets record to 2, the 1-based place of A01 in the
    // file.
    EXPECT_NE(Findlkey(record, key, "A01", position, segment), 0u);
    EXPECT_EQ(record, 2u);
    Delswap(key);
}

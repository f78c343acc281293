/*
 * Tests finding this station's record in the station file nconfig.txt in the current folder. A
 * fake sysfs tree with one card fixes the station address. Fixture helpers build records of the
 * current length and of the old 233-byte form, with fields at fixed offsets. The tests check which
 * record wins and when none is returned. They check that an old file is widened on the first
 * lookup, or only read widened while another handle holds it, and that record numbers past 65535
 * come back intact.
 */
#include "base/RaStation.h"
#include "base/RaWinVer.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include "platform/RFile.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// An address that never matches the fake card.
const QByteArray OtherAddress = "000000000001";

// One network card in a fake /sys gives the station address; the station
// file lives in the current folder.
class StationFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetSysfsRoot redirects the adapter lookup into m_sys; TearDown resets it to an empty
        // path.
        SetSysfsRoot(m_sys.Path());
        const QString card = QStringLiteral("class/net/eth0/");
        QDir().mkpath(m_sys.File(card + QStringLiteral("device")));
        m_sys.Write(card + QStringLiteral("address"), "f0:de:f1:00:00:01\n");
        m_sys.Write(card + QStringLiteral("type"), "1\n");
        // The station identity is cached, so it is forgotten before the first lookup and again
        // whenever the adapters change.
        ForgetStationIdentity();
        m_address = GetStationAddressText().toLatin1();
        // Colons are dropped and hex digits upper-cased: f0:de:f1:00:00:01 becomes F0DEF1000001.
        ASSERT_EQ(m_address, "F0DEF1000001");
    }
    void TearDown() override
    {
        SetSysfsRoot(QString());
        ForgetStationIdentity();
    }

    // Overwrites in place, so the record keeps its length as long as offset plus text fits.
    static void Put(QByteArray& record, int offset, const QByteArray& text) { record.replace(offset, text.size(), text); }

    static QByteArray Record(const QByteArray& address, const QByteArray& workDir)
    {
        // Two bytes short, so the added CR LF makes exactly StationRecordLength bytes.
        QByteArray r(StationRecordLength - 2, ' ');
        Put(r, SfAddress, address);
        Put(r, SfWorkDir, workDir);
        return r + "\r\n";
    }

    // A record of the old 233-byte form: every folder 30 characters.
    static QByteArray OldRecord(const QByteArray& address, char tag)
    {
        QByteArray r(OldStationRecordLength - 2, ' ');
        Put(r, 0, address);
        Put(r, 40, QByteArray(30, tag));                // work folder
        Put(r, 70, "swap" + QByteArray(1, tag));        // swap folder
        Put(r, 100, "local" + QByteArray(1, tag));      // local work folder
        Put(r, 130, "PRINTER.TXT");                     // printer control file (12)
        Put(r, 142, "config" + QByteArray(1, tag));     // printer configuration folder
        Put(r, 172, "further" + QByteArray(1, tag));    // further folder
        Put(r, 202, "LA");                              // code-page and option letters
        return r + "\r\n";
    }

    // The same record as the widening must give it.
    static QByteArray WidenedRecord(const QByteArray& address, char tag)
    {
        // Each old field moves to its own offset in the wider record, and the space left over
        // stays blank.
        QByteArray r(StationRecordLength - 2, ' ');
        Put(r, SfAddress, address);
        Put(r, SfWorkDir, QByteArray(30, tag));
        Put(r, SfSwapDir, "swap" + QByteArray(1, tag));
        Put(r, SfLocalWorkDir, "local" + QByteArray(1, tag));
        Put(r, SfPrinterFile, "PRINTER.TXT");
        Put(r, SfPrinterConfigDir, "config" + QByteArray(1, tag));
        Put(r, SfFurtherDir, "further" + QByteArray(1, tag));
        Put(r, SfPrinterCodePage, "LA");
        return r + "\r\n";
    }

    TTempDir m_sys{false};
    TTempDir m_dir;
    TScriptedUi m_ui;
    QByteArray m_address;
};

} // namespace

TEST_F(StationFileTest, FirstRecordOfTheAddressWins)
{
    // The first record's address is in lower case and does not match, so record 3 is the first
    // match and record 4 is never used.
    m_dir.Write(QStringLiteral("nconfig.txt"), Record(m_address.toLower(), "lower") + Record(OtherAddress, "other")
                                                   + Record(m_address, "first") + Record(m_address, "second"));
    QByteArray record;

    // The result is the 1-based record number.
    EXPECT_EQ(FindStationRecord(record), 3u);

    EXPECT_EQ(record, Record(m_address, "first"));
}

TEST_F(StationFileTest, NoRecordWithoutFileOrAddress)
{
    QByteArray record;
    EXPECT_EQ(FindStationRecord(record), 0u) << "missing file";
    m_dir.Write(QStringLiteral("nconfig.txt"), QByteArray());
    EXPECT_EQ(FindStationRecord(record), 0u) << "empty file";
    m_dir.Write(QStringLiteral("nconfig.txt"), Record(OtherAddress, "other"));
    EXPECT_EQ(FindStationRecord(record), 0u) << "no record of the address";
    m_dir.Write(QStringLiteral("nconfig.txt"), Record(m_address, "mine"));
    // With the cards gone and the identity forgotten, no address is known, so even a matching
    // record is not found.
    QDir(m_sys.File(QStringLiteral("class/net"))).removeRecursively();
    ForgetStationIdentity();
    EXPECT_EQ(FindStationRecord(record), 0u) << "no station address";
}

TEST_F(StationFileTest, OldFileIsWidenedOnTheFirstLookup)
{
    m_dir.Write(QStringLiteral("nconfig.txt"), OldRecord(OtherAddress, 'o') + OldRecord(m_address, 'm'));
    QByteArray record;

    // The lookup widens the file before it searches; the match is still record 2.
    EXPECT_EQ(FindStationRecord(record), 2u);

    EXPECT_EQ(record, WidenedRecord(m_address, 'm'));
    EXPECT_EQ(m_dir.Read(QStringLiteral("nconfig.txt")), WidenedRecord(OtherAddress, 'o') + WidenedRecord(m_address, 'm'));
    // A ZALOHA folder appears beside the file when it is widened.
    EXPECT_TRUE(QDir(m_dir.File(QStringLiteral("ZALOHA"))).exists());
}

TEST_F(StationFileTest, OldFileHeldByAnotherStationIsReadWidened)
{
    const QByteArray old = OldRecord(OtherAddress, 'o') + OldRecord(m_address, 'm');
    const QString path = m_dir.Write(QStringLiteral("nconfig.txt"), old);
    platform::TFileHandle other;
    // A DenyNone handle stands for another station keeping the file open while the lookup runs.
    ASSERT_EQ(other.Open(path, platform::TAccess::ReadWrite, platform::TShare::DenyNone,
                         platform::TCreation::OpenExisting),
              platform::ErrOk);
    QByteArray record;

    EXPECT_EQ(FindStationRecord(record), 2u);

    EXPECT_EQ(record, WidenedRecord(m_address, 'm'));
    // The file on disk keeps its old form, while the record returned is widened.
    EXPECT_EQ(m_dir.Read(QStringLiteral("nconfig.txt")), old);
}

TEST_F(StationFileTest, RecordBeyond65535IsFound)
{
    // 70000 records put the match past the 16-bit range, so the returned number must not be cut to
    // 16 bits.
    const quint32 count = 70000;
    const QByteArray other = Record(OtherAddress, "other");
    QByteArray bytes;
    // Reserving room for all records avoids repeated growth of the large buffer.
    bytes.reserve(qsizetype(count) * StationRecordLength);
    for (quint32 i = 1; i < count; ++i)
        bytes += other;
    bytes += Record(m_address, "last");
    m_dir.Write(QStringLiteral("nconfig.txt"), bytes);
    QByteArray record;

    EXPECT_EQ(FindStationRecord(record), count);

    EXPECT_EQ(record, Record(m_address, "last"));
}

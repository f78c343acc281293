/*
 * Tests how the station address is chosen. Adapter folders under a fake sysfs root supply
 * addresses, and a netinfo.txt in the tiskarna folder of the local work root can override them or
 * stand in for them. The fixture adds physical cards (those with a device folder) and virtual
 * ones, and the cached identity is forgotten before each fresh lookup. Covered are adapter listing
 * by name pattern, choice of the first physical address after sorting, retrying when none is
 * found, the netinfo rules row by row, netinfo decoding, and the error an unreadable netinfo
 * raises.
 */
#include "base/RaEngineError.h"
#include "base/RaStation.h"
#include "base/RaWinVer.h"

#include "support/TempDir.h"

#include "platform/RPath.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace base;

namespace {

// Twelve blanks are what an address lookup returns when it finds nothing.
const QString Blanks12(12, QLatin1Char(' '));

// A fake /sys with adapter folders, and "netinfo.txt" in the work root.
class StationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSysfsRoot(m_sys.Path());
        QDir().mkpath(m_sys.File(QStringLiteral("class/net")));
        ForgetStationIdentity();
    }
    void TearDown() override
    {
        // netinfo.txt lies outside the temporary tree, so TearDown removes it by hand.
        QDir(NetInfoFolder()).removeRecursively();
        SetSysfsRoot(QString());
        ForgetStationIdentity();
    }

    static QString NetInfoFolder() { return platform::LocalWorkRoot() + QStringLiteral("tiskarna/"); }

    void AddAdapter(const QString& name, const QByteArray& address, bool withDevice, const QByteArray& type = "1")
    {
        const QString folder = QStringLiteral("class/net/") + name + QLatin1Char('/');
        QDir().mkpath(m_sys.File(folder));
        m_sys.Write(folder + QStringLiteral("address"), address + '\n');
        m_sys.Write(folder + QStringLiteral("type"), type + '\n');
        // Only adapters with a device folder count as physical.
        if (withDevice)
            QDir().mkpath(m_sys.File(folder + QStringLiteral("device")));
    }
    void RemoveAdapters() { QDir(m_sys.File(QStringLiteral("class/net"))).removeRecursively(); }

    // What a machine shows besides its cards: loopback, a bridge, a veth pair end.
    void AddVirtualAdapters()
    {
        AddAdapter(QStringLiteral("lo"), "00:00:00:00:00:00", false, "772");
        AddAdapter(QStringLiteral("docker0"), "02:42:ac:11:00:02", false);
        AddAdapter(QStringLiteral("veth0a1b2c"), "00:00:01:02:03:04", false);
    }
    void AddPhysicalAdapters()
    {
        AddAdapter(QStringLiteral("eth0"), "f0:de:f1:00:00:01", true);
        AddAdapter(QStringLiteral("wlan0"), "00:1a:2b:3c:4d:5e", true);
        AddAdapter(QStringLiteral("eth1"), "00:00:00:00:00:00", true); // no address
    }

    static void WriteNetInfo(const QByteArray& content)
    {
        QDir().mkpath(NetInfoFolder());
        QFile file(NetInfoFolder() + QStringLiteral("netinfo.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    testing_support::TTempDir m_sys {false};
};

TEST_F(StationTest, ListsOnlyPhysicalAdaptersWithAnAddress)
{
    AddVirtualAdapters();
    AddPhysicalAdapters();
    QStringList list;
    // Pattern "*" lists the two physical cards with an address, since eth1 is all zeros; true
    // gives upper-case pairs joined by dashes.
    EXPECT_EQ(ListAdapterAddresses(QStringLiteral("*"), list, true), 2);
    EXPECT_EQ(list, QStringList({QStringLiteral("F0-DE-F1-00-00-01"), QStringLiteral("00-1A-2B-3C-4D-5E")}));
    // WLAN* matches wlan0 regardless of case, and false gives the bare twelve digits.
    EXPECT_EQ(ListAdapterAddresses(QStringLiteral("WLAN*"), list, false), 1);
    EXPECT_EQ(list, QStringList({QStringLiteral("001A2B3C4D5E")}));
    // lo has no device folder, so nothing is listed and the list is left empty.
    EXPECT_EQ(ListAdapterAddresses(QStringLiteral("lo"), list, false), 0);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(StationTest, FirstPhysicalAddressAfterSortingIsKept)
{
    AddVirtualAdapters();
    AddPhysicalAdapters();
    // 001A2B3C4D5E of wlan0 is kept over eth0's F0DEF1000001, so the sort does not put eth0 first.
    EXPECT_EQ(DetermineStationAddress(), QStringLiteral("001A2B3C4D5E"));
    EXPECT_EQ(StationAddressError, 0);
    // With the adapters gone, the cached address still answers: a found address is kept.
    RemoveAdapters();
    EXPECT_EQ(GetStationAddressText(), QStringLiteral("001A2B3C4D5E"));
    QByteArray adapter;
    QByteArray ip("junk");
    GetStationAddress(adapter, ip);
    EXPECT_EQ(adapter, QByteArray::fromHex("001a2b3c4d5e"));
    // Without a netinfo file the IP comes back as four zero bytes, replacing the junk.
    EXPECT_EQ(ip, QByteArray(4, '\0'));
}

TEST_F(StationTest, NoAddressIsTriedAgainAtTheNextCall)
{
    AddVirtualAdapters();
    EXPECT_EQ(DetermineStationAddress(), Blanks12);
    EXPECT_EQ(StationAddressError, NoStationAddress);
    // The byte form of a missing address is six zero bytes.
    EXPECT_EQ(StationAddressBytes(), QByteArray(6, '\0'));
    AddPhysicalAdapters();
    // A failed lookup is not cached, so the next call sees the new cards.
    EXPECT_EQ(DetermineStationAddress(), QStringLiteral("001A2B3C4D5E"));
    EXPECT_EQ(StationAddressError, 0);
}

TEST_F(StationTest, NetInfoOverridesOrStandsIn)
{
    struct {
        const char* why;
        const char* netInfo; // nullptr: no file
        bool adapters;
        const char* expected;
        quint8 error;
    } rows[] = {
        {"adapter alone", nullptr, true, "001A2B3C4D5E", 0},
        {"nothing at all", nullptr, false, "            ", NoStationAddress},
        {"flag X wins over the adapter", "A1B2C3D4E5F6C0A80001X\r\n", true, "A1B2C3D4E5F6", 0},
        {"digits become upper case", "a1b2c3d4e5f6c0a80001X", true, "A1B2C3D4E5F6", 0},
        {"unflagged file gives way to the adapter", "A1B2C3D4E5F6C0A80001\r\n", true, "001A2B3C4D5E", 0},
        {"unflagged file stands in for no adapter", "A1B2C3D4E5F6C0A80001 \r\n", false, "A1B2C3D4E5F6", 0},
        {"blank IP field: no file", "A1B2C3D4E5F6        X\r\n", false, "            ", NoStationAddress},
    };
    // Each row starts with no adapters, no netinfo and no cached identity. An X after the 20
    // characters makes the file win; without it the file is used only when no adapter gives an
    // address; a blank IP field makes the file count as absent.
    for (const auto& row : rows) {
        RemoveAdapters();
        QDir(NetInfoFolder()).removeRecursively();
        ForgetStationIdentity();
        if (row.adapters)
            AddPhysicalAdapters();
        if (row.netInfo)
            WriteNetInfo(row.netInfo);
        EXPECT_EQ(DetermineStationAddress(), QString::fromLatin1(row.expected)) << row.why;
        EXPECT_EQ(StationAddressError, row.error) << row.why;
    }
}

TEST_F(StationTest, ReadNetInfoAnswersAndDecodes)
{
    struct {
        const char* content; // nullptr: no file
        quint8 answer;
        const char* adapter;
        const char* ip;
    } rows[] = {
        {nullptr, NetInfoNone, "000000000000", "00000000"},
        {"A1B2C3D4E5F6C0A80001X\r\nnext line", NetInfoOverride, "a1b2c3d4e5f6", "c0a80001"},
        {"A1B2C3D4E5F6C0A80001x", NetInfoOffered, "a1b2c3d4e5f6", "c0a80001"},
        {"ZZB2C3D4E5F6C0A8 001X", NetInfoOverride, "00b2c3d4e5f6", "c0a80001"}, // pairs that are no number
        {"A1B2C3D4E5F6        X", NetInfoNone, "000000000000", "00000000"},
        {"            C0A80001X", NetInfoNone, "000000000000", "00000000"},
        {"A1B2C3D4E5F6\r\nC0A80001X", NetInfoNone, "000000000000", "00000000"}, // only the first line counts
    };
    // An X at position 21 gives NetInfoOverride and a lower-case x gives NetInfoOffered. A blank
    // address or IP, or a line break before 21 characters, gives NetInfoNone with both outputs
    // zeroed. Pairs that are no hex number decode as 00, as ZZ and " 0" show.
    for (const auto& row : rows) {
        QDir(NetInfoFolder()).removeRecursively();
        if (row.content)
            WriteNetInfo(row.content);
        QByteArray adapter("junk");
        QByteArray ip("junk");
        EXPECT_EQ(ReadNetInfo(adapter, ip), row.answer) << row.content;
        EXPECT_EQ(adapter, QByteArray::fromHex(row.adapter)) << row.content;
        EXPECT_EQ(ip, QByteArray::fromHex(row.ip)) << row.content;
    }
}

TEST_F(StationTest, UnreadableNetInfoRaisesButLeavesTheAdapter)
{
    // A folder named netinfo.txt cannot be read as a file, so ReadNetInfo throws EInOutError.
    QDir().mkpath(NetInfoFolder() + QStringLiteral("netinfo.txt"));
    QByteArray adapter;
    QByteArray ip;
    EXPECT_THROW(ReadNetInfo(adapter, ip), EInOutError);
    AddPhysicalAdapters();
    // The address lookup still returns the adapter's address despite the unreadable netinfo.
    EXPECT_EQ(DetermineStationAddress(), QStringLiteral("001A2B3C4D5E"));
}

} // namespace

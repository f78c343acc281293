/*
 * Tests a Windows version layer that, on this host, reports the fixed code 33, named "Windows 10
 * x64", unless a nonzero override code is set. The code picks the name, the wow64 flag and a
 * version record, while code 42 gives a bare "Windows" and no record. Machine identity is read
 * below a sysfs root that the fixture points at a temporary directory. TearDown clears both the
 * override and the root, so no test passes its state on to the next.
 */
#include "base/RaWinVer.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace base;

namespace {

class WinVerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSysfsRoot(m_sys.Path()); }
    void TearDown() override
    {
        SetWindowsVersionCodeOverride(0);
        SetSysfsRoot(QString());
    }
    void SetProductName(const QByteArray& name)
    {
        // The directory chain is made first so that product_name has a place below the temporary
        // root.
        QDir().mkpath(m_sys.File(QStringLiteral("class/dmi/id")));
        m_sys.Write(QStringLiteral("class/dmi/id/product_name"), name);
    }

    testing_support::TTempDir m_sys {false};
};

TEST_F(WinVerTest, FixedCodeIsWindows10On64Bit)
{
    // Without an override the code is 33, and setting the override to 0 after 22 returns to it.
    EXPECT_EQ(GetWindowsVersionCode(), 33);
    EXPECT_TRUE(IsWow64());
    EXPECT_EQ(GetWindowsName(false), QStringLiteral("Windows 10 x64"));
    SetWindowsVersionCodeOverride(22);
    EXPECT_EQ(GetWindowsVersionCode(), 22);
    SetWindowsVersionCodeOverride(0);
    EXPECT_EQ(GetWindowsVersionCode(), 33);
}

TEST_F(WinVerTest, NameAndWow64FollowTheCode)
{
    // In these rows the x64 variants from code 17 on report wow64, while code 12 carries x64 only
    // in its name and reports false.
    struct {
        quint8 code;
        const char* name;
        bool wow64;
    } rows[] = {
        {1, "Windows 95", false},
        {2, "Windows 95 OSR2", false},
        {4, "Windows 98 SE", false},
        {8, "Windows NT 3.51", false},
        {12, "Windows XP x64", false}, // no pair: x64 is part of the name
        {14, "Windows Home Server", false},
        {15, "Windows Server 2003 R2", false},
        {16, "Windows Vista", false},
        {17, "Windows Vista x64", true},
        {21, "Windows Server 2008 R2 x64", true},
        {22, "Windows 7", false},
        {29, "Windows 8.1 x64", true},
        {34, "Windows Server 2016", false},
        {37, "Windows Server 2019 x64", true},
        {38, "Windows 11", false},
        {41, "Windows Server 2022 x64", true},
        {42, "Windows", false}, // beyond the table
    };
    for (const auto& row : rows) {
        SetWindowsVersionCodeOverride(row.code);
        EXPECT_EQ(GetWindowsName(false), QString::fromLatin1(row.name)) << int(row.code);
        EXPECT_EQ(IsWow64(), row.wow64) << int(row.code);
    }
}

TEST_F(WinVerTest, RecordFollowsTheCode)
{
    struct {
        quint8 code;
        quint32 major, minor, build;
        quint8 productType;
        quint16 releaseId;
    } rows[] = {
        {4, 4, 10, 2222, 1, 0},
        {22, 6, 1, 7601, 1, 0},
        {33, 10, 0, 19045, 1, 2009},
        {35, 10, 0, 14393, 3, 1607},
        {36, 10, 0, 17763, 3, 1809},
        {39, 11, 0, 22631, 1, 2009}, // a build above 21999 is version 11
        {40, 10, 0, 20348, 3, 2009},
    };
    // Every row's record reports a size of 156, and codes 4 and 22 carry a release id of 0.
    for (const auto& row : rows) {
        SetWindowsVersionCodeOverride(row.code);
        TWindowsVersionInfo info;
        ASSERT_TRUE(GetWindowsVersionInfo(info)) << int(row.code);
        EXPECT_EQ(info.Size, 156u);
        EXPECT_EQ(info.MajorVersion, row.major) << int(row.code);
        EXPECT_EQ(info.MinorVersion, row.minor) << int(row.code);
        EXPECT_EQ(info.BuildNumber, row.build) << int(row.code);
        EXPECT_EQ(info.ProductType, row.productType) << int(row.code);
        EXPECT_EQ(info.ReleaseId, row.releaseId) << int(row.code);
    }
    SetWindowsVersionCodeOverride(42);
    TWindowsVersionInfo info;
    EXPECT_FALSE(GetWindowsVersionInfo(info));
    EXPECT_EQ(GetWindowsVersionTextNow(), QStringLiteral("?"));
    EXPECT_EQ(GetWindowsName(true), QStringLiteral("Windows"));
}

TEST_F(WinVerTest, VersionTextFormats)
{
    TWindowsVersionInfo xp;
    xp.MajorVersion = 5;
    xp.MinorVersion = 1;
    // 0x05010A28 keeps 0x0A28, which is 2600; the service pack text is trimmed and joined after
    // one space.
    xp.BuildNumber = 0x05010A28; // only the lower 16 bits count: 2600
    xp.ServicePack = QStringLiteral(" Service Pack 3 ");
    EXPECT_EQ(GetWindowsVersionText(xp), QStringLiteral("5.1.2600 Service Pack 3"));

    TWindowsVersionInfo seven;
    seven.MajorVersion = 6;
    seven.MinorVersion = 1;
    seven.BuildNumber = 7601;
    EXPECT_EQ(GetWindowsVersionText(seven), QStringLiteral("6.1.7601"));

    TWindowsVersionInfo ten;
    ten.MajorVersion = 10;
    ten.BuildNumber = 19045;
    ten.Ubr = 3803;
    ten.ReleaseId = 2009;
    // For major version 10 the third part is the release id, or the display version when one is
    // set, and the build is followed by the update number.
    EXPECT_EQ(GetWindowsVersionText(ten), QStringLiteral("10.0.2009 (build 19045.3803)"));
    ten.DisplayVersion = QStringLiteral("22H2 %1"); // taken as it stands
    // The "%1" stays in the output, so the display version is not used as a format pattern.
    EXPECT_EQ(GetWindowsVersionText(ten), QStringLiteral("10.0.22H2 %1 (build 19045.3803)"));
}

TEST_F(WinVerTest, NameWithVersionDescribesTheRealSystem)
{
    TWindowsVersionInfo info;
    ASSERT_TRUE(GetWindowsVersionInfo(info));
    // On this host the record's display version carries text naming Linux and the update number is
    // 0. The name with version joins the plain name, ", verze " and the version text.
    EXPECT_TRUE(info.DisplayVersion.contains(QStringLiteral("Linux"))) << qPrintable(info.DisplayVersion);
    EXPECT_EQ(GetWindowsName(true),
              QStringLiteral("Windows 10 x64, verze 10.0.") + info.DisplayVersion + QStringLiteral(" (build 19045.0)"));
    SetWindowsVersionCodeOverride(4);
    // Code 4 builds the same joined form from its own record.
    EXPECT_EQ(GetWindowsName(true), QStringLiteral("Windows 98 SE, verze 4.10.2222 A"));
}

TEST_F(WinVerTest, VirtualMachineByProductName)
{
    // Without a product_name file the machine is not virtual. Of the two names tried, only the
    // second counts, and it puts "Virtualized " before the name.
    EXPECT_FALSE(IsVirtualMachine()); // no machine identity at all
    SetProductName("VMware Virtual Platform\n");
    EXPECT_FALSE(IsVirtualMachine());
    SetProductName("VIRTUAL MACHINE\n");
    EXPECT_TRUE(IsVirtualMachine());
    EXPECT_EQ(GetWindowsName(false), QStringLiteral("Virtualized Windows 10 x64"));
}

} // namespace

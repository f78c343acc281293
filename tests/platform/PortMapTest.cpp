/*
 * Tests the map that ties LPT and COM port names to devices or print queues through a settings
 * file. It covers the defaults chosen from the devices present, the parsing of the file and the
 * writing of a missing file. It also checks that a serial line on a pseudo-terminal takes the
 * requested speed and stop bits with raw output.
 */
#include "platform/RPortMap.h"

#include "support/Pty.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace platform;

namespace {

class PortMapTest : public ::testing::Test
{
protected:
    // SetUp points the map at a file that does not exist yet; the missing-file test relies on
    // that.
    void SetUp() override { SetPortMapFile(m_config.File(QStringLiteral("mvquelo/ports.ini"))); }

    // An empty name unhooks the map, so no later test reads this fixture's temporary file.
    void TearDown() override { SetPortMapFile(QString()); }
    void WriteMap(const QByteArray& text)
    {
        // The mvquelo subfolder is absent in a fresh temporary folder and must exist before the
        // file is written.
        QDir().mkpath(m_config.Path() + QStringLiteral("mvquelo"));
        m_config.Write(QStringLiteral("mvquelo/ports.ini"), text);
    }

    testing_support::TTempDir m_config{false};
};

TEST_F(PortMapTest, DefaultsTakeTheDevicesPresent)
{
    const QSet<QString> present = {"/dev/usb/lp0", "/dev/lp0", "/dev/lp1", "/dev/ttyS0"};
    // A fake set stands in for the disk, so the defaults never depend on the host's devices.
    const auto exists = [&](const QString& path) { return present.contains(path); };
    const struct {
        const char* port;
        const char* device;
    } rows[] = {
        {"LPT1", "/dev/usb/lp0"}, // the USB printer before the parallel port
        {"lpt2", "/dev/lp1"},     {"LPT3", ""}, {"COM1", "/dev/ttyS0"}, {"COM2", ""},
        {"LPT0", ""},             {"PRN", ""},
    };
    // LPTn falls back to /dev/lp(n-1): lpt2 gets /dev/lp1, while LPT3 gets nothing because
    // /dev/lp2 is absent.
    for (const auto& row : rows)
        EXPECT_EQ(DefaultPortDevice(QString::fromLatin1(row.port), exists), QString::fromLatin1(row.device)) << row.port;
    const QByteArray text = DefaultPortMapText(exists);
    EXPECT_TRUE(text.contains("\nLPT1=/dev/usb/lp0\n"));
    EXPECT_TRUE(text.contains("\nLPT3=\n"));
    // COM9 is listed even with no device, so the text names every port up to 9.
    EXPECT_TRUE(text.contains("\nCOM9=\n"));
}

TEST_F(PortMapTest, TheSettingsFileNamesDevicesAndQueues)
{
    // The lines test several rules at once: spaces around '=' are trimmed, "cups:" names a queue,
    // and an empty or relative value means no target.
    WriteMap("# a comment\n[Ports]\nLPT1=/dev/usb/lp3\nlpt2 = cups:Kitchen\nLPT3=\nCOM1=/tmp/line\nLPT4=relative\n");
    const struct {
        const char* port;
        TPortTarget::TKind kind;
        const char* target;
    } rows[] = {
        {"LPT1", TPortTarget::TKind::Device, "/dev/usb/lp3"}, {"LPT2", TPortTarget::TKind::Queue, "Kitchen"},
        {"LPT3", TPortTarget::TKind::None, ""},               {"com1", TPortTarget::TKind::Device, "/tmp/line"},
        {"LPT4", TPortTarget::TKind::None, ""},               {"NUL1", TPortTarget::TKind::None, ""},
    };
    for (const auto& row : rows) {
        const TPortTarget target = PortTarget(QString::fromLatin1(row.port));
        EXPECT_EQ(target.Kind, row.kind) << row.port;
        EXPECT_EQ(target.Target, QString::fromLatin1(row.target)) << row.port;
    }
}

TEST_F(PortMapTest, AMissingFileIsWrittenWithEveryPort)
{
    ASSERT_FALSE(QFile::exists(PortMapFile()));
    // The result is ignored; the lookup itself writes the missing file.
    PortTarget(QStringLiteral("LPT1"));
    QFile file(PortMapFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* port : {"LPT1=", "LPT9=", "COM1=", "COM9="})
        EXPECT_TRUE(text.contains(port)) << port;
}

TEST(SerialLineTest, APtyTakesTheLineSettingsWithRawOutput)
{
    testing_support::TPty pty;
    ASSERT_TRUE(pty.Ok());
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    const int fd = ::open(QFile::encodeName(pty.Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TSerialSettings line;
    line.BaudRate = 19200;
    line.StopBits = 2; // a pty keeps 8 data bits without parity whatever it is told
    ASSERT_TRUE(SetupSerialLine(fd, line));
    termios tio {};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << "the line must not turn LF into CR LF";
    EXPECT_TRUE(tio.c_cflag & CSTOPB);

    // With output processing off, "\n" arrives unchanged, so all 5 bytes come back exactly as
    // written.
    ASSERT_EQ(::write(fd, "A\r\nB\n", 5), 5);
    EXPECT_EQ(pty.ReadArrived(), QByteArray("A\r\nB\n"));

    line.BaudRate = 1000; // not an accepted rate: the line keeps its settings
    EXPECT_FALSE(SetupSerialLine(fd, line));
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    ::close(fd);
}

TEST(SerialLineTest, AcceptedRates)
{
    for (const int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000,
                           256000})
        EXPECT_TRUE(IsAcceptedBaudRate(rate)) << rate;
    // 230400 is refused here, as are zero and negative rates.
    for (const int rate : {0, 1000, 230400, -9600})
        EXPECT_FALSE(IsAcceptedBaudRate(rate)) << rate;
}

} // namespace

namespace {

TEST(SerialLineTest, RatesWithoutATermiosConstant)
{
    testing_support::TPty pty;
    ASSERT_TRUE(pty.Ok());
    const int fd = ::open(QFile::encodeName(pty.Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TSerialSettings line;
    line.BaudRate = 14400;
    // 14400 has no B constant in termios, yet setup still succeeds and raw output is still set.
    EXPECT_TRUE(SetupSerialLine(fd, line));
    termios tio {};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    ::close(fd);
}

} // namespace

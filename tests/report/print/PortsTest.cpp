/*
 * These tests check how printer port names such as LPT1 and COM1 reach a device: through a port
 * map file, a fixed-width declaration record in the printer config directory, an optional capture
 * log and a graphic-printing folder. The fixture points the map file and the config directory at
 * temporary directories and installs the port driver. Each test writes a map and a declaration,
 * prints through a text file assigned to the port, and then reads back what reached the device,
 * the pty, the log or the job folder. The last test checks parallel readiness without the fixture
 * and undoes its own global changes.
 */
#include "report/print/RaPorts.h"

#include "platform/RPortMap.h"

#include "base/RaEngineError.h"
#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "base/RaWinVer.h"

#include "support/Pty.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace report;
using testing_support::TRestore;

namespace {

// One declaration record: 75 characters and CR LF.
QByteArray Declaration(const char* port, const QByteArray& baud, const QByteArray& lineDigits,
                       const QByteArray& flags25to29)
{
    // Fields sit at fixed offsets: for ("COM1", "19200", "0 8", "") the port fills 0-3, the baud
    // 14-18, the line digits 22-24, and flags start at 25.
    QByteArray r(75, ' ');
    r.replace(0, 4, port);
    r.replace(14, baud.size(), baud);
    r.replace(22, lineDigits.size(), lineDigits);
    r.replace(25, flags25to29.size(), flags25to29);
    // The result is 77 bytes, the same length ReadPortDeclaration returns as all spaces when no
    // record exists.
    return r + "\r\n";
}

class PortsTest : public ::testing::Test
{
protected:
    // The globals are redirected to temporary directories; the TRestore members put the old values
    // back when the fixture is destroyed.
    void SetUp() override
    {
        platform::SetPortMapFile(m_config.File(QStringLiteral("mvquelo/ports.ini")));
        base::PrinterConfigDir = m_printers.Path();
        base::PrinterCodePage = 0;
        InstallPortDriver();
    }
    // The hooks and the map file are process-wide, so leaving them set would carry into later
    // tests.
    void TearDown() override
    {
        base::SetOpenPrinterPortHook({});
        base::SetPortDevicePathHook({});
        base::SetPortQueueOpenHook({});
        base::SetLptServices({});
        platform::SetPortMapFile(QString());
    }
    void WriteMap(const QByteArray& text)
    {
        // The subdirectory is created first because the map file lives inside it.
        QDir().mkpath(m_config.Path() + QStringLiteral("mvquelo"));
        m_config.Write(QStringLiteral("mvquelo/ports.ini"), text);
    }
    // Rewrite opens the port before the device is assigned. Returning the bytes lets a call sit
    // inside an expectation macro.
    QByteArray PrintTo(const QString& port, const QByteArray& bytes)
    {
        base::TTextFile file(port);
        file.Rewrite();
        base::AssignPrinterDevice(file);
        file.Write(bytes);
        file.Close();
        return bytes;
    }

    // m_config holds the port map, m_printers acts as the printer config directory, and m_devices
    // holds plain files that stand in for devices.
    testing_support::TTempDir m_config{false};
    testing_support::TTempDir m_printers{false};
    testing_support::TTempDir m_devices{false};
    TRestore<QString> m_configDir{base::PrinterConfigDir};
    TRestore<quint8> m_codePage{base::PrinterCodePage};
};

TEST_F(PortsTest, APtyAsCom1ReceivesTheBytesWithTheDeclaredLine)
{
    testing_support::TPty pty;
    ASSERT_TRUE(pty.Ok());
    WriteMap("COM1=" + pty.Device().toUtf8() + "\n");
    // The LPT1 record comes first, so the lookup has to pick COM1 out of several records.
    m_printers.Write(QStringLiteral("deklport.txt"),
                     Declaration("LPT1", "", "", "") + Declaration("COM1", "19200", "0 8", ""));
    // the test holds the line open so that its settings can be read back
    const int watch = ::open(QFile::encodeName(pty.Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watch, 0);

    // All 256 byte values, followed by CR LF and a form feed, check that the port translates
    // nothing.
    QByteArray all;
    for (int c = 0; c < 256; ++c)
        all.append(char(c));
    const QByteArray sent = "Test\r\n" + all + "\r\n\x0c";
    PrintTo(QStringLiteral("COM1"), sent);
    EXPECT_EQ(pty.ReadArrived(), sent) << "every byte arrives as written, CR LF never becomes CR CR LF";

    // The settings are read back through the test's own descriptor after the printing side has
    // closed.
    termios tio {};
    ASSERT_EQ(::tcgetattr(watch, &tio), 0);
    // The expected values are 19200 baud from the record, 8 data bits, no parity and one stop bit.
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    ::close(watch);
}

TEST_F(PortsTest, ASerialPortWithoutDeclarationGetsTheDefaults)
{
    testing_support::TPty pty;
    ASSERT_TRUE(pty.Ok());
    WriteMap("COM2=" + pty.Device().toUtf8() + "\n");
    const int watch = ::open(QFile::encodeName(pty.Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A lone LF must arrive as LF, with no CR added.
    PrintTo(QStringLiteral("COM2"), "a\nb\r\n");
    EXPECT_EQ(pty.ReadArrived(), QByteArray("a\nb\r\n"));
    termios tio {};
    ASSERT_EQ(::tcgetattr(watch, &tio), 0);
    // With no record, the port still opens, at 9600 baud.
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B9600));
    ::close(watch);
}

TEST_F(PortsTest, APortThatMapsToNothingIsNeverAFile)
{
    // An empty mapping must fail with error code 2 instead of falling back to a file named after
    // the port.
    WriteMap("LPT3=\n");
    base::TTextFile file(QStringLiteral("LPT3"));
    try {
        file.Rewrite();
        ADD_FAILURE() << "an unmapped port opened";
    } catch (const base::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
    }
    // No file named LPT3 may appear in the working directory.
    EXPECT_FALSE(QFile::exists(QStringLiteral("LPT3")));
}

TEST_F(PortsTest, CaptureFlagsOfTheDeclaration)
{
    const QString device = m_devices.File(QStringLiteral("lp0"));
    WriteMap("LPT1=" + device.toUtf8() + "\n");
    const struct {
        QByteArray flags;
        QByteArray toPort;
        QByteArray toLog;
    } rows[] = {
        {"", "abc", ""},        // no capture
        {"A", "abc", "abc"},    // a copy into LPT1log.txt
        {"A A", "", "abc"},     // capture only: the device is not even opened
    };
    for (const auto& row : rows) {
        // Both files are removed on each pass, so an empty expectation shows that this row wrote
        // nothing.
        QFile::remove(base::PrinterConfigDir + QStringLiteral("LPT1log.txt"));
        QFile::remove(device);
        m_printers.Write(QStringLiteral("deklport.txt"), Declaration("LPT1", "", "", row.flags));
        PrintTo(QStringLiteral("LPT1"), "abc");
        EXPECT_EQ(m_devices.Read(QStringLiteral("lp0")), row.toPort) << row.flags.constData();
        EXPECT_EQ(m_printers.Read(QStringLiteral("LPT1log.txt")), row.toLog) << row.flags.constData();
    }
}

// A port that only writes its capture file needs no device: neither an
// unmapped one nor a raw queue is asked for.
TEST_F(PortsTest, ACaptureOnlyPortNeedsNoDevice)
{
    // The maps are an empty mapping, a queue target and no map at all; each has to succeed when
    // only capture is declared.
    for (const QByteArray map : {QByteArray("LPT2=\n"), QByteArray("LPT2=cups:nikde\n"), QByteArray()}) {
        SCOPED_TRACE(map.constData());
        WriteMap(map);
        QFile::remove(base::PrinterConfigDir + QStringLiteral("LPT2log.txt"));
        m_printers.Write(QStringLiteral("deklport.txt"), Declaration("LPT2", "", "", "A A N"));
        // The non-ASCII text must reach the log byte for byte.
        EXPECT_NO_THROW(PrintTo(QStringLiteral("LPT2"), "Řádek\r\n"));
        EXPECT_EQ(m_printers.Read(QStringLiteral("LPT2log.txt")), QByteArray("Řádek\r\n"));
    }
}

TEST_F(PortsTest, AGraphicPrintingFolderGetsAJobFileAndItsSettings)
{
    WriteMap("LPT1=" + m_devices.File(QStringLiteral("lp0")).toUtf8() + "\n");
    m_printers.Write(QStringLiteral("deklport.txt"), Declaration("LPT1", "", "", "AAAAN"));
    // A GLPT1 folder in the config directory sends the job there instead of to the device.
    ASSERT_TRUE(QDir().mkpath(m_printers.File(QStringLiteral("GLPT1"))));
    TRestore<QString> programId(base::ProgramId);
    TRestore<QChar> letter(base::CfgCodePageLetter);
    // Sequence slots 3 and 8 appear in the ini as decimal byte lists: ESC M gives pr_b12=27,77,
    // and the form feed gives pr_pag=12.
    TRestore<QByteArray> seq4(base::PrinterSequence[3]);
    TRestore<QByteArray> seq9(base::PrinterSequence[8]);
    base::ProgramId = QStringLiteral("TEST");
    base::CfgCodePageLetter = QLatin1Char('W');
    base::PrinterSequence[3] = QByteArray("\x1bM");
    base::PrinterSequence[8] = QByteArray("\x0c");

    PrintTo(QStringLiteral("LPT1"), "job");
    const QStringList jobs = QDir(m_printers.File(QStringLiteral("GLPT1"))).entryList({"*.lpt"});
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(m_printers.Read(QStringLiteral("GLPT1/") + jobs.first()), QByteArray("job"));
    // chopped(4) removes ".lpt" to find the settings file with the same base name.
    const QString ini = QStringLiteral("GLPT1/") + jobs.first().chopped(4) + QStringLiteral(".ini");
    const QByteArray settings = m_printers.Read(ini);
    EXPECT_TRUE(settings.startsWith("[GrTextIni]\r\nid_prog=TEST\r\ncestina=W\r\ntpprncnv=0\r\npr_b12=27,77,\r\n"))
        << settings.constData();
    EXPECT_TRUE(settings.endsWith("pr_pag=12,\r\n"));
    // The device file stays empty, because the job went to the folder.
    EXPECT_TRUE(m_devices.Read(QStringLiteral("lp0")).isEmpty());
}

TEST_F(PortsTest, ReadPortDeclaration)
{
    // The lookup ignores case, so "lpt1" finds the LPT1 record. A port without a record gets 77
    // spaces.
    EXPECT_EQ(ReadPortDeclaration(QStringLiteral("LPT1")), QByteArray(77, ' ')) << "no file";
    m_printers.Write(QStringLiteral("deklport.txt"), Declaration("LPT1", "", "", "A"));
    EXPECT_EQ(ReadPortDeclaration(QStringLiteral("LPT2")), QByteArray(77, ' '));
    EXPECT_EQ(ReadPortDeclaration(QStringLiteral("lpt1")).left(4), QByteArray("LPT1"));
    // An empty sequence writes only the key and CR LF.
    EXPECT_EQ(WriteEscapeLine("pr_e17=", QByteArray()), QByteArray("pr_e17=\r\n"));
}

} // namespace

namespace {

// The readiness test reads a parallel printer's status from the port's
// device; a device without a status (a file, a queue, a USB printer) has
// nothing to wait for and is ready at once, without a box.
TEST(ParallelStatusTest, ADeviceWithoutAStatusIsReadyAtOnce)
{
    // This test has no fixture, so it saves and restores the globals itself.
    testing_support::TTempDir dir;
    dir.Write(QStringLiteral("lp0"), QByteArray());
    dir.Write(QStringLiteral("ports.ini"), "LPT1=" + dir.File(QStringLiteral("lp0")).toUtf8() + "\nLPT2=cups:raw\n");
    platform::SetPortMapFile(dir.File(QStringLiteral("ports.ini")));
    EXPECT_EQ(platform::ReadParallelStatus(QStringLiteral("LPT1")), -1) << "a file gives no status";
    EXPECT_EQ(platform::ReadParallelStatus(QStringLiteral("LPT2")), -1) << "nor does a queue";
    EXPECT_FALSE(platform::InitialiseParallelPrinter(QStringLiteral("LPT2")));

    TRestore<QString> port{base::PrinterPortName};
    TRestore<QString> configDir{base::PrinterConfigDir};
    base::PrinterPortName = QStringLiteral("LPT1");
    base::PrinterConfigDir = dir.Path();
    InstallPortDriver();
    base::SetWindowsVersionCodeOverride(3); // a Windows that polls the port
    testing_support::TScriptedUi ui;
    // Both arguments return true at once, with no message box shown and no sleep.
    EXPECT_TRUE(base::CheckLptReady(0));
    EXPECT_TRUE(base::CheckLptReady(1));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.sleptMs, 0);
    // Everything the test set is cleared by hand, since there is no TearDown.
    base::SetWindowsVersionCodeOverride(0);
    base::SetOpenPrinterPortHook({});
    base::SetPortDevicePathHook({});
    base::SetPortQueueOpenHook({});
    base::SetLptServices({});
    platform::SetPortMapFile(QString());
}

} // namespace

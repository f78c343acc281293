/*
 * Tests the text-file layer: how output is buffered and written, how the printer device converts
 * and captures it, how port names are sent to a port driver, and how a parallel port is checked as
 * ready. The fixture works in a temporary current folder. It restores the program folder and both
 * code pages after each test. TearDown also resets the conversion table and clears every injected
 * hook, the LPT services and the Windows version override, so no test sees another's setup.
 * LptReadyTest adds injected port services and a scripted UI that records message boxes and sleeps
 * instead of showing or waiting.
 */
#include "base/RaTextFile.h"

#include "base/RaEngineError.h"
#include "base/RaSettings.h"
#include "base/RaWinVer.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetConversionTable(); }
    void TearDown() override
    {
        ResetConversionTable();
        // Empty services and hooks go back to the default behaviour. The first pass of the
        // unmapped-port test and the NT-family test depend on that default.
        SetLptServices({});
        SetOpenPrinterPortHook({});
        SetPortDevicePathHook({});
        SetPortQueueOpenHook({});
        // Zero removes the override, and the NT-family test relies on it when it sets no version.
        SetWindowsVersionCodeOverride(0);
    }

    TTempDir m_dir; // the current folder
    TRestore<QString> m_programDir{CfgProgramDir};
    TRestore<quint8> m_printerCodePage{PrinterCodePage};
    TRestore<quint8> m_dataCodePage{DataCodePage};
};

// ---- Text files and the printer device ------------------------------------

TEST_F(TextFileTest, TextFileBuffersOutputUntilFullOrClosed)
{
    TTextFile file(QStringLiteral("out.txt"));
    file.Rewrite();
    file.Write(QByteArray(300, 'a'));
    // Before Close, only whole buffers reach the disk. The rest of the 300 bytes stays in memory
    // until WriteLn and Close flush it.
    EXPECT_EQ(m_dir.Read(QStringLiteral("out.txt")).size(), 2 * TTextFile::BufferSize);
    file.WriteLn("b");
    file.Close();
    EXPECT_EQ(m_dir.Read(QStringLiteral("out.txt")), QByteArray(300, 'a') + "b\r\n");
    // A closed file rejects further writes with EInOutError instead of reopening.
    EXPECT_THROW(file.Write("late"), EInOutError);
}

TEST_F(TextFileTest, TextFileReportsAFolderThatIsNotThere)
{
    TTextFile file(QStringLiteral("no/such/folder/out.txt"));
    try {
        file.Rewrite();
        FAIL() << "opened";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 3);
    }
}

TEST_F(TextFileTest, PrinterDeviceConvertsOutputByThePrinterCodePage)
{
    PrinterCodePage = 7; // 1250 to Kamenický
    TTextFile file(QStringLiteral("print.txt"));
    file.Rewrite();
    AssignPrinterDevice(file);
    AssignPrinterDevice(file); // twice must not convert twice
    file.WriteLn(ToCp1250(QStringLiteral("Čáp")));
    file.Close();
    // The expected bytes are one conversion of the CP1250 input, so this check also covers the
    // double AssignPrinterDevice call.
    EXPECT_EQ(m_dir.Read(QStringLiteral("print.txt")), QByteArray("\x80\xA0p\r\n"));
}

TEST_F(TextFileTest, PrinterDeviceCapturesDropsOrLeavesUnconverted)
{
    struct {
        quint8 flags;
        QByteArray printed;
        QByteArray captured;
    } rows[] = {
        {DevCapture, "\x80", "\x80"},
        {DevCapture | DevCaptureOnly, "", "\x80"},
        {DevCapture | DevNoConversion, "\xC8", "\xC8"},
        {DevNoConversion, "\xC8", ""},
    };
    PrinterCodePage = 7;
    for (const auto& row : rows) {
        // OpenAlways keeps an existing file, so without this removal each row's capture would add
        // to the previous row's bytes.
        QFile::remove(m_dir.File(QStringLiteral("cap.txt")));
        TTextFile file(QStringLiteral("print.txt"));
        file.Rewrite();
        AssignPrinterDevice(file);
        // The flags are set after AssignPrinterDevice so they replace whatever it chose. The rows
        // show that DevCaptureOnly suppresses the printed output, DevNoConversion keeps the
        // original byte in both outputs, and the capture gets the converted byte otherwise.
        file.device.flags = row.flags;
        file.device.capture = std::make_unique<platform::TFileHandle>();
        ASSERT_EQ(file.device.capture->Open(m_dir.File(QStringLiteral("cap.txt")), platform::TAccess::ReadWrite,
                                            platform::TShare::DenyNone, platform::TCreation::OpenAlways),
                  0);
        file.Write("\xC8");
        file.Close();
        EXPECT_EQ(m_dir.Read(QStringLiteral("print.txt")), row.printed) << int(row.flags);
        EXPECT_EQ(m_dir.Read(QStringLiteral("cap.txt")), row.captured) << int(row.flags);
    }
}

TEST_F(TextFileTest, OnACharacterDeviceEveryWriteGoesOutAtOnce)
{
    // With code page 0, the captured bytes are expected to match the written ones exactly.
    PrinterCodePage = 0;
    for (const bool device : {true, false}) {
        QFile::remove(m_dir.File(QStringLiteral("cap.txt")));
        TTextFile file(device ? QStringLiteral("/dev/null") : QStringLiteral("disk.txt"));
        file.Rewrite();
        AssignPrinterDevice(file);
        file.device.flags = DevCapture;
        file.device.capture = std::make_unique<platform::TFileHandle>();
        file.device.capture->Open(m_dir.File(QStringLiteral("cap.txt")), platform::TAccess::ReadWrite,
                                  platform::TShare::DenyNone, platform::TCreation::OpenAlways);
        file.Write("abc");
        // On a character device such as /dev/null, the capture receives each write at once. A disk
        // file only passes its bytes on when it is closed.
        EXPECT_EQ(m_dir.Read(QStringLiteral("cap.txt")), device ? QByteArray("abc") : QByteArray()) << device;
        file.Close();
        EXPECT_EQ(m_dir.Read(QStringLiteral("cap.txt")), QByteArray("abc")) << device;
    }
}

TEST_F(TextFileTest, PortNamesAreFourCharactersEndingInADigitOneToNine)
{
    struct {
        const char* name;
        bool port;
    } rows[] = {
        {"LPT1", true}, {"lpt2", true}, {"Com9", true}, {"LPT0", false}, {"LPT10", false},
        {"LPT", false}, {"PRN1", false}, {"LPTx", false}, {"./LPT1", false},
    };
    // Accepted names are LPT or COM in any case followed by one digit from 1 to 9. Longer or
    // shorter names, other prefixes, non-digits and paths are rejected.
    for (const auto& row : rows)
        EXPECT_EQ(IsPortFileName(QString::fromLatin1(row.name)), row.port) << row.name;
}

TEST_F(TextFileTest, APortNameGoesToThePortDriverThroughThePortMap)
{
    QStringList opened;
    SetOpenPrinterPortHook([&](const QString& port, TTextFile&) { opened << port; });
    SetPortDevicePathHook([&](const QString& port) { return m_dir.File(QStringLiteral("device-") + port); });

    // Only lpt2 is a port name. LPT0 and LPT12 fail IsPortFileName and are written as ordinary
    // files under their own names.
    for (const char* name : {"lpt2", "LPT0", "LPT12"}) {
        TTextFile file(QString::fromLatin1(name));
        file.Rewrite();
        AssignPrinterDevice(file);
        file.Write("x");
        file.Close();
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("lpt2")});
    EXPECT_EQ(m_dir.Read(QStringLiteral("device-lpt2")), QByteArray("x"));
    // A port's output goes only to the mapped device path, never to a plain file with the port's
    // name.
    EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("lpt2"))));
    EXPECT_TRUE(QFile::exists(m_dir.File(QStringLiteral("LPT0"))));
}

TEST_F(TextFileTest, APortThatMapsToNothingNeverBecomesAPlainFile)
{
    for (const bool withMap : {false, true}) {
        // The first pass uses the default mapping, and the second uses a map that returns an empty
        // path. Both must fail with code 2, leave the file closed and create no file named LPT1.
        if (withMap)
            SetPortDevicePathHook([](const QString&) { return QString(); });
        TTextFile file(QStringLiteral("LPT1"));
        try {
            file.Rewrite();
            ADD_FAILURE() << "a port without a device opened";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), 2);
        }
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(QFile::exists(m_dir.File(QStringLiteral("LPT1")))) << withMap;
    }
}

// ---- Parallel-port readiness ----------------------------------------------

class LptReadyTest : public TextFileTest
{
protected:
    void UseStatus(int status)
    {
        TLptServices services;
        // The lambdas capture this rather than copies, so a test can change configured or
        // declaration after UseStatus and the next CheckLptReady call still sees the change.
        services.configuredPort = [this] { return configured; };
        services.portDeclaration = [this](const QString& port) {
            // Only LPT1 gets the adjustable declaration. Every other port gets 77 blanks.
            return port == QLatin1String("LPT1") ? declaration : QByteArray(77, ' ');
        };
        services.readStatus = [this, status](int port) {
            polledPorts << port;
            return status;
        };
        services.initialisePrinter = [this](int) { ++initialised; };
        SetLptServices(services);
    }

    TScriptedUi ui;
    QString configured = QStringLiteral("LPT1");
    QByteArray declaration = QByteArray(77, ' ');
    QList<int> polledPorts;
    int initialised = 0;
};

TEST_F(LptReadyTest, NtFamilyIsReadyWithoutPolling)
{
    UseStatus(0x00);
    EXPECT_TRUE(CheckLptReady(0));
    // With no version override, the port is reported ready without reading its status at all.
    EXPECT_TRUE(polledPorts.isEmpty());
}

TEST_F(LptReadyTest, OlderWindowsPollsTheStatus)
{
    SetWindowsVersionCodeOverride(3); // Windows 98
    struct {
        int status;
        bool ready;
        const char* box;
    } rows[] = {
        {0x90, true, nullptr},
        {0x80 | 0x01, true, nullptr}, // not busy; the timeout bit does not count
        {0x20 | 0x10, false, "V tiskárně není založen papír"},
        {0x10, false, "Tiskárna LPT1 není připravena!"}, // busy for good
    };
    for (const auto& row : rows) {
        // The counters are reset on each row, so the totals checked after the loop describe only
        // the last row, the permanently busy port.
        ui.boxes.clear();
        ui.sleptMs = 0;
        initialised = 0;
        UseStatus(row.status);
        EXPECT_EQ(CheckLptReady(0), row.ready) << row.status;
        ASSERT_EQ(ui.boxes.size(), row.box ? 1u : 0u) << row.status;
        if (row.box) {
            EXPECT_TRUE(ui.boxes[0].text.contains(QString::fromUtf8(row.box))) << ui.boxes[0].text;
        }
    }
    EXPECT_EQ(initialised, 1);      // once, after half a second
    EXPECT_EQ(ui.sleptMs, 2500);    // then two more seconds
}

TEST_F(LptReadyTest, APortWithoutAStatusIsReadyAtOnce)
{
    SetWindowsVersionCodeOverride(3);
    UseStatus(-1); // a device that gives no status: nothing to wait for
    EXPECT_TRUE(CheckLptReady(0));
    // Port 0 resolves to the configured LPT1, which is polled as port 1. A status of -1 ends the
    // check at once, with no message box and no sleep.
    EXPECT_EQ(polledPorts, (QList<int>{1}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.sleptMs, 0);
}

TEST_F(LptReadyTest, NetworkSerialAndNonPhysicalPortsAreReady)
{
    SetWindowsVersionCodeOverride(3);
    UseStatus(0x10);
    // Neither a network path nor a COM port is polled, so the busy status set above never matters
    // for them.
    for (const QString& port : {QStringLiteral("\\\\server\\tiskarna"), QStringLiteral("COM2")}) {
        configured = port;
        EXPECT_TRUE(CheckLptReady(0)) << port;
    }
    configured = QStringLiteral("LPT1");
    // Setting byte 29 of LPT1's declaration to 'N' makes the port ready without polling.
    declaration[29] = 'N';
    EXPECT_TRUE(CheckLptReady(0));
    EXPECT_TRUE(polledPorts.isEmpty());
}

TEST_F(LptReadyTest, PortZeroMeansTheConfiguredParallelPort)
{
    SetWindowsVersionCodeOverride(3);
    configured = QStringLiteral("LPT3");
    UseStatus(0x90);
    EXPECT_TRUE(CheckLptReady(0));
    EXPECT_TRUE(CheckLptReady(1));
    // Argument 0 polls the configured LPT3 as port 3. Argument 1 polls port 2, so an explicit port
    // n is polled as n + 1.
    EXPECT_EQ(polledPorts, (QList<int>{3, 2}));
}

} // namespace

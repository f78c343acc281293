// The print-mode tests' fixture: a fake printing system, printer control
// sequences that show in the output as names, and LPT1 as a file.
#pragma once

#include "PrintFixture.h"

#include "base/RaSettings.h"
#include "base/RaTextFile.h"
#include "report/print/RaPorts.h"
#include "report/print/RaPrnMode.h"
#include "report/view/FrmSetpr.h"

#include "support/Restore.h"
#include "support/TempDir.h"

namespace testing_support {

// Gives each print-mode test default settings and marker sequences, and maps LPT1 to the file lp0
// in the test's temporary directory.
class TPrnModeFixture : public testing_support::TFakeCupsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the fake printing system is in place before the dialogs
        // are installed.
        TFakeCupsTest::SetUp();
        report::InstallPrintDialogs();
        report::PrintModeSettings() = report::TPrintModeSettings();
        // Readable markers stand in for the printer sequences, so written bytes can be compared as
        // text; slot 8 holds the page-end sequence.
        base::PrinterSequence[0] = "<init>";
        base::PrinterSequence[1] = "<17on>";
        base::PrinterSequence[2] = "<17off>";
        base::PrinterSequence[3] = "<12on>";
        base::PrinterSequence[4] = "<12off>";
        base::PrinterSequence[8] = "<page>";
        base::PrinterSequence2Copy = "<20on>";
        // The length is given explicitly because the sequence holds a zero byte, and a plain C
        // string would end at it.
        base::PrinterSequence3Copy = QByteArray("<20\0off>", 8);
        base::PrinterCodePage = 0;
        base::PrinterPageLines = 0;
        base::PrinterPortName = QStringLiteral("LPT1");
        report::LoadPrinterEscapes();
        // Only LPT1 gets a path, the file lp0; any other port maps to an empty string, which the
        // LPT7 test relies on.
        base::SetPortDevicePathHook([this](const QString& port) {
            return port == QLatin1String("LPT1") ? dir.File(QStringLiteral("lp0")) : QString();
        });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the settings reset to their defaults so nothing
        // leaks into the next test.
        base::SetPortDevicePathHook({});
        report::PrintModeSettings() = report::TPrintModeSettings();
        TFakeCupsTest::TearDown();
    }
    // What the pitch switch writes in text mode.
    QByteArray PitchBytes(int code, bool on, bool toDisk = false)
    {
        report::TPrintModeSettings& s = report::PrintModeSettings();
        s.GraphicMode = false;
        s.TextMode = true;
        s.ToViewerOrDisk = toDisk;
        base::TTextFile file(dir.File(QStringLiteral("out")));
        file.Rewrite();
        report::SetPitch(file, code, on);
        file.Close();
        return dir.Read(QStringLiteral("out"));
    }

    // Each TRestore is given one global that SetUp or a test overwrites.
    testing_support::TTempDir dir;
    testing_support::TRestore<QByteArray> s0{base::PrinterSequence[0]}, s1{base::PrinterSequence[1]}, s2{base::PrinterSequence[2]},
        s3{base::PrinterSequence[3]}, s4{base::PrinterSequence[4]}, s8{base::PrinterSequence[8]};
    testing_support::TRestore<QByteArray> c2{base::PrinterSequence2Copy}, c3{base::PrinterSequence3Copy};
    testing_support::TRestore<quint8> codePage{base::PrinterCodePage};
    testing_support::TRestore<qint16> pageLines{base::PrinterPageLines};
    testing_support::TRestore<QString> port{base::PrinterPortName};
    testing_support::TRestore<bool> graphic{base::CfgGraphicPrinting};
};

} // namespace testing_support

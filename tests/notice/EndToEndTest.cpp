// The setup program writes an installation's records and MVQuelo reads them.
#include "notice/QlHelpers.h"

#include "setup/SetupForm.h"
#include "setup/SetupProgram.h"

#include "base/RaCodePage.h"
#include "base/RaConfig.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"

#include "platform/RRegistry.h"

#include "ui/RaButtons.h"
#include "ui/RaEdit.h"

#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

QByteArray Field(const QString& text, int width)
{
    // Converts to code page 1250, then pads with spaces or cuts to exactly width bytes, so "Novák
    // a syn" (11 characters) gains four spaces at width 15.
    return base::ToCp1250(text).leftJustified(width, ' ', true);
}

} // namespace

TEST(EndToEndTest, SetupWritesWhatMvqueloReads)
{
    TTempDir program; // the program folder, current while the programs run
    TTempDir registry(false);
    // Points registry access at the temporary folder, so the keys written below never reach the
    // real registry.
    platform::SetRegistryBaseFolder(registry.Path());
    TScriptedUi ui;
    // These restore the global settings at the end of the test, because ConfigLoad overwrites
    // them.
    TRestore<QString> programDir{base::CfgProgramDir};
    TRestore<QString> dataDir{base::CfgDataDir};
    TRestore<QString> companyName{base::CfgCompanyName};
    base::ResetFontsArchiveFlag();
    const QString folder = program.Path();
    // Even with the longest subfolder, "Pracovni/", the path stays at 56 characters, inside its
    // 60-byte field.
    ASSERT_LE(folder.size(), 47);
    {
        platform::TRegistry key(platform::TRegRoot::LocalMachine);
        ASSERT_TRUE(key.OpenKey(setup::MakerKeyPath + QStringLiteral("Mivo Quelo\\2019"), true));
        key.WriteString(QStringLiteral("Path"), folder);
        key.WriteString(QStringLiteral("Company"), QStringLiteral("Pohřební služba Novák"));
    }

    setup::TForm1 form({QStringLiteral("A"), QStringLiteral("2019")});
    form.FirTisk->setText(QStringLiteral("Novák a syn"));
    // Clicking this button makes setup write config.txt and configp.txt into the program folder.
    QTest::mouseClick(form.RBitBtn1, Qt::LeftButton);

    // the records, byte by byte
    const QByteArray config = program.Read(QStringLiteral("config.txt"));
    // The layout is 10 + 30 + 10 + 5 × 60 + 16 + 15 = 381 bytes plus the closing CRLF, giving 383.
    ASSERT_EQ(config.size(), 383);
    EXPECT_EQ(config.mid(10, 30), base::ScrambleString(Field(QStringLiteral("Pohřební služba Novák"), 30)));
    const QStringList subfolders = {QString(), QStringLiteral("Data/"), QStringLiteral("Sestavy/"),
                                    QStringLiteral("Pracovni/"), QStringLiteral("Chyby/")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(config.mid(50 + 60 * i, 60), Field(folder + subfolders[i], 60)) << i;
    EXPECT_EQ(config.mid(350, 16), QByteArray("AWAA0000 NN10TAN"));
    EXPECT_EQ(config.mid(366, 15), Field(QStringLiteral("Novák a syn"), 15));
    EXPECT_TRUE(config.endsWith("\r\n"));
    const QByteArray product = program.Read(QStringLiteral("configp.txt"));
    ASSERT_EQ(product.size(), 233);
    EXPECT_EQ(product.mid(3, 25), Field(QStringLiteral("Mivo QUELO"), 25));
    EXPECT_EQ(product.mid(28, 5), QByteArray(" 2019"));
    // Setup deletes the maker's key, along with the 2019 subkey it read.
    EXPECT_FALSE(platform::TRegistry(platform::TRegRoot::LocalMachine)
                     .KeyExists(setup::MakerKeyPath + QStringLiteral("Mivo Quelo")));

    // what MVQuelo makes of them
    base::ConfigLoad();
    EXPECT_EQ(base::CfgProgramDir, folder);
    EXPECT_EQ(base::CfgDataDir, folder + QStringLiteral("Data/"));
    EXPECT_EQ(base::CfgCompanyName, QStringLiteral("Pohřební služba Novák"));
    EXPECT_EQ(notice::ProgramVersionText(), QStringLiteral("2019a")); // newer than the minimum: kept
    // Loading leaves configp.txt byte for byte as setup wrote it.
    EXPECT_EQ(program.Read(QStringLiteral("configp.txt")), product);
    platform::SetRegistryBaseFolder(QString());
}

// Fonts in "FONTS" that another process holds by leases and never gives
// back (a member's leases on files of its own) cost every start of the
// installer's and root's programs a second each, without bound. The start's
// font step waits for them once, about a second in all, and registers the
// fonts nobody holds as ever.
#include "base/RaConfig.h"
#include "base/RaFonts.h"
#include "base/RaSettings.h"
#include "platform/RLinkRule.h"

#include "support/LeaseHolder.h"
#include "support/OwnFamilyFont.h"
#include "support/Restore.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFontDatabase>

#include <gtest/gtest.h>

using testing_support::TLeaseHolder;
using testing_support::TTempDir;

TEST(FontsInUseTest, ManyFontsInUseCostTheFontStepOneWait)
{
    const QByteArray font = testing_support::FontOfItsOwnFamily();
    if (font.isEmpty())
        GTEST_SKIP() << "no Liberation Serif on this system";
    TTempDir dir(false);
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("FONTS")));
    QStringList held;
    for (int i = 0; i < 10; ++i)
        held << dir.Write(QStringLiteral("FONTS/drzene%1.ttf").arg(i), font);
    dir.Write(QStringLiteral("FONTS/volne.ttf"), font); // read after them
    TLeaseHolder holder(TLeaseHolder::Keeps, held);
    ASSERT_TRUE(holder.Holds());

    testing_support::TRestore<QString> programDir(base::CfgProgramDir);
    base::CfgProgramDir = dir.Path();
    base::ForgetRegisteredFonts();
    base::ResetFontsArchiveFlag();
    const platform::TLeaseWaits before = platform::LeaseWaitsSoFar();
    base::InstallFontsArchive();
    const platform::TLeaseWaits after = platform::LeaseWaitsSoFar();

    EXPECT_EQ(after.Refused - before.Refused, held.size()) << "every font in use is refused";
    EXPECT_LE(after.PausedMs - before.PausedMs, platform::LeaseAllowanceMs) << "one wait for the step, not one a font";
    EXPECT_EQ(base::RegisteredFontBytes(), font.size()) << "the font nobody holds is registered";
    EXPECT_TRUE(QFontDatabase::families().contains(testing_support::OwnFamily));
    base::ForgetRegisteredFonts();
}

/*
 * Runs the fatal-error callback twice against a temporary error folder. With terminate false
 * nothing may change: the flag stays false, the handler's extra text stays empty and no .err file
 * appears. With terminate true the flag stays set, the extra text becomes the apology, and exactly
 * one report named by DatedReportName is written in code page 1250 with the exception's message
 * inside.
 */
#include "notice/QlMainForm.h"

#include "base/RaCodePage.h"
#include "base/RaExcept.h"
#include "base/RaSettings.h"

#include "support/Restore.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using testing_support::TRestore;
using testing_support::TTempDir;

TEST(FatalErrorCallbackTest, AnEndingProgramWritesItsReportAndApologises)
{
    TTempDir dir;
    // TRestore puts both globals back when the test ends, so other tests keep their own error
    // folder and extra text.
    TRestore<QString> errorDir(base::CfgErrorDir);
    TRestore<QString> extra(base::GlobalExHandler().extraText);
    base::CfgErrorDir = dir.Path();
    base::GlobalExHandler().extraText.clear();
    const auto error = std::make_exception_ptr(std::runtime_error("disk plný"));
    const auto reports = [&] { return QDir(dir.Path()).entryList({QStringLiteral("*.err")}); };

    bool terminate = false; // the program goes on: nothing to add
    notice::FatalErrorCallback(nullptr, error, terminate);
    EXPECT_FALSE(terminate);
    EXPECT_TRUE(base::GlobalExHandler().extraText.isEmpty());
    EXPECT_TRUE(reports().isEmpty());

    terminate = true;
    notice::FatalErrorCallback(nullptr, error, terminate);
    EXPECT_TRUE(terminate) << "the callback never keeps the program alive";
    EXPECT_EQ(base::GlobalExHandler().extraText, QStringLiteral("Omlouváme se za způsobené nepříjemnosti"));
    ASSERT_EQ(reports(), QStringList{base::DatedReportName()});
    EXPECT_TRUE(base::FromCp1250(dir.Read(reports().first())).contains(QStringLiteral("disk plný")));
}

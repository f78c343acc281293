/*
 * Checks the ui layer's export hooks. With an empty hook set its calls quietly give nothing, after
 * browse::InstallExportHooks they reach the browse export services, and the fake hooks record what
 * the layers below asked for and offered. Each test saves the global hook set with TRestore, so
 * its changes end with the test.
 */
#include "browse/RaExport.h"

#include "ExportFixture.h"
#include "support/FakeExportHooks.h"
#include "ui/RaExportHooks.h"

#include <gtest/gtest.h>

namespace {

TEST(ExportHooksTest, WithoutHooksTheReportEngineFindsNoSettingsPlaceAndNoName)
{
    testing_support::TRestore<ui::TExportHooks> saved(ui::ExportHooks());
    ui::ExportHooks() = ui::TExportHooks{};
    // Section and path start non-empty, which proves that empty hooks clear them rather than leave
    // them as they were.
    QString section = QStringLiteral("x"), iniPath = QStringLiteral("y"), fileName;
    ui::LocateExportSettings(QStringLiteral("NerixZoom"), QStringLiteral("PDF"), section, iniPath);
    EXPECT_TRUE(section.isEmpty());
    EXPECT_TRUE(iniPath.isEmpty());
    EXPECT_FALSE(ui::AskExportFileName(fileName, 255, QString(), QStringLiteral("NerixPrintToPdf"),
                                       QStringLiteral("PDF"), true));
    // Offering a file without hooks must simply return.
    ui::OfferExportedFile(QStringLiteral("a.pdf"), QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), false);
}

TEST(ExportHooksTest, TheInstalledHooksLeadToTheExportServices)
{
    testing_support::TRestore<ui::TExportHooks> saved(ui::ExportHooks());
    testing_support::TExportFixture f;
    browse::InstallExportHooks();
    QString section, iniPath, expectedSection, expectedPath;
    // The ui call must give the same section as the browse service and the fixture's settings
    // file.
    ui::LocateExportSettings(QStringLiteral("NerixZoom"), QStringLiteral("Zoom"), section, iniPath);
    browse::LocateExportSettings(QStringLiteral("NerixZoom"), QStringLiteral("Zoom"), expectedSection, expectedPath);
    EXPECT_EQ(section, expectedSection);
    EXPECT_EQ(iniPath, f.SettingsFile());

    // The answer is typed without an extension, so the installed hooks add ".pdf" just as the
    // browse service does.
    f.dialogAnswers = {f.dir.File(QStringLiteral("Sestavy/x"))};
    QString fileName;
    ASSERT_TRUE(ui::AskExportFileName(fileName, 255, QString(), QStringLiteral("NerixPrintToPdf"),
                                      QStringLiteral("PDF"), true));
    EXPECT_EQ(fileName, f.dir.File(QStringLiteral("Sestavy/x.pdf")));
}

TEST(ExportHooksTest, TheFakeAnswersForTheLayersBelow)
{
    testing_support::TFakeExportHooks fake;
    fake.fileNames = {QStringLiteral("/tmp/a.pdf")};
    QString fileName;
    EXPECT_TRUE(ui::AskExportFileName(fileName, 255, QStringLiteral("Titul"), QStringLiteral("NerixPrintToPdf"),
                                      QStringLiteral("PDF"), true));
    EXPECT_EQ(fileName, QStringLiteral("/tmp/a.pdf"));
    // The fake's single queued name is already used, so this second ask gives false but is still
    // recorded with its tag.
    EXPECT_FALSE(ui::AskExportFileName(fileName, 255, QString(), QStringLiteral("RGrPrint"), QStringLiteral("PDF"),
                                       true));
    ui::OfferExportedFile(fileName, QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), false);
    ASSERT_EQ(fake.asked.size(), 2u);
    EXPECT_EQ(fake.asked.at(1).tag, QStringLiteral("RGrPrint"));
    ASSERT_EQ(fake.offered.size(), 1u);
    EXPECT_EQ(fake.offered.front().fileName, QStringLiteral("/tmp/a.pdf"));
}

} // namespace

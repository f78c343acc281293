/*
 * Drives browse::AskExportFileName through the fixture's scripted save dialog and message boxes.
 * The tests check the start name it proposes, the name it returns, the questions it asks, and
 * where it stores the chosen folder in the settings file. The dialog takes queued answers, with an
 * empty one cancelling, and the boxes take queued button codes. So each test fills both queues
 * before the call and then reads the dialogs and boxes the fixture recorded. The last tests cover
 * the section name for stored settings and the helpers that map extensions to formats, filter
 * names and captions.
 */
#include "browse/RaExport.h"

#include "ExportFixture.h"
#include "base/RaCommon.h"
#include "base/RaIniFile.h"
#include "platform/RFile.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

using platform::IdNo;
using platform::IdYes;
using testing_support::TExportFixture;

namespace {

// One row of the dialog table. It holds the title and format passed in, the folder's files and
// scripted answers set up beforehand, and the start name, result, returned name and box beginnings
// expected afterwards.
struct TNameCase {
    const char* why;
    const char* title;
    const char* ext;
    std::vector<const char*> existing;  // files in the export folder
    std::vector<const char*> answers;   // dialog answers, names in the export folder ("" cancels)
    std::vector<int> boxAnswers;        // answers of the boxes shown
    const char* proposal;               // the first dialog's start name in the export folder
    bool result;
    const char* chosen;                 // the name returned, in the export folder
    std::vector<const char*> boxes;     // beginnings of the boxes shown, in order
};

TEST(ExportFileNameTest, NamesOfTheDialogTable)
{
    // The proposal is the title without spaces, folder or extension, plus the format lowercased as
    // its extension: "  /x/y/Seznam.txt " with "xlsx" gives "Seznam.xlsx", and an empty title
    // falls back to the default base name. Only a name typed without the extension that then hits
    // an existing file raises the overwrite question; a name chosen with it does not.
    const std::vector<TNameCase> cases = {
        {"an empty title proposes the default base name with the format's extension", "", "PDF", {}, {"a.pdf"}, {},
         "Tisková sestava.pdf", true, "a.pdf", {}},
        {"the title is cut to its name without folder and extension", "  /x/y/Seznam.txt ", "xlsx", {}, {"b.xlsx"},
         {}, "Seznam.xlsx", true, "b.xlsx", {}},
        {"a cancelled dialog gives false", "T", "PDF", {}, {""}, {}, "T.pdf", false, "", {}},
        {"an existing file chosen with its extension is taken without a question", "T", "PDF", {"old.pdf"},
         {"old.pdf"}, {}, "T.pdf", true, "old.pdf", {}},
        {"typed without the extension, the overwrite question comes; yes takes it", "T", "PDF", {"old.pdf"},
         {"old"}, {IdYes}, "T.pdf", true, "old.pdf", {"Soubor \""}},
        {"no to the overwrite question shows the dialog again", "T", "PDF", {"old.pdf"}, {"old", "new"}, {IdNo},
         "T.pdf", true, "new.pdf", {"Soubor \""}},
        {"another extension stays as chosen", "T", "XLSX", {}, {"data.csv"}, {}, "T.xlsx", true, "data.csv", {}},
        {"a new name without extension gets the format's extension", "T", "Dbf", {}, {"novy"}, {}, "T.dbf", true,
         "novy.dbf", {}},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh fixture per row, so answers, recorded dialogs and files from one row never reach
        // the next.
        TExportFixture f;
        // The folder ends in a slash, so answers and proposals are appended to it directly.
        const QString folder = f.dir.File(QStringLiteral("Sestavy/"));
        for (const char* name : c.existing)
            f.dir.Write(QStringLiteral("Sestavy/") + QString::fromUtf8(name), "old content");
        for (const char* answer : c.answers)
            f.dialogAnswers.push_back(*answer ? folder + QString::fromUtf8(answer) : QString());
        for (int answer : c.boxAnswers)
            f.ui.answers.push_back(answer);

        // The incoming value is not used as the dialog's start; the proposal comes from the title
        // and format alone.
        QString fileName = QStringLiteral("ignored");
        EXPECT_EQ(browse::AskExportFileName(fileName, 255, QString::fromUtf8(c.title), QStringLiteral("RaBrow"),
                                            QString::fromUtf8(c.ext), true),
                  c.result);
        ASSERT_FALSE(f.dialogs.empty());
        // Only the first dialog's start is checked, not that of a dialog shown again after a
        // refused overwrite.
        EXPECT_EQ(f.dialogs.front().start, folder + QString::fromUtf8(c.proposal));
        // On cancel the returned name is not compared.
        if (c.result) {
            EXPECT_EQ(fileName, folder + QString::fromUtf8(c.chosen));
        }
        // Boxes are compared by their beginnings only, so the quoted file name after the opening
        // words is free.
        ASSERT_EQ(f.ui.boxes.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_TRUE(f.ui.boxes.at(i).text.startsWith(QString::fromUtf8(c.boxes.at(i))))
                << f.ui.boxes.at(i).text;
        // Even when the overwrite is confirmed the old content stays, so answering the question
        // never deletes the file.
        for (const char* name : c.existing)
            EXPECT_EQ(f.dir.Read(QStringLiteral("Sestavy/") + QString::fromUtf8(name)), "old content")
                << "the existing file is never removed before the export is written";
    }
}

TEST(ExportFileNameTest, CaptionAndFilterNameTheFormat)
{
    // No answer is queued, so the single dialog cancels, the call gives false and the global
    // cancel flag is left set.
    TExportFixture f;
    QString fileName;
    EXPECT_FALSE(browse::AskExportFileName(fileName, 255, QStringLiteral("T"), QStringLiteral("RaBrow"),
                                           QStringLiteral("DBF"), true));
    ASSERT_EQ(f.dialogs.size(), 1u);
    EXPECT_EQ(f.dialogs.front().title, QStringLiteral("Jméno souboru pro export do DBF"));
    EXPECT_EQ(f.dialogs.front().filter, QStringLiteral("Databáze dBase III (*.dbf);;Všechny soubory (*)"));
    EXPECT_TRUE(base::PromptCancelled);
}

TEST(ExportFileNameTest, TheOverwriteQuestionShortensALongNameAndCountsCancelAsNo)
{
    TExportFixture f;
    // A deep folder with a long name is made the export folder, so the box text can be compared
    // against a long full path.
    const QString folder = f.dir.File(QStringLiteral("Sestavy/Výstupy tiskových sestav/"));
    QDir().mkpath(folder);
    base::CfgExportDir = folder;
    f.dir.Write(QStringLiteral("Sestavy/Výstupy tiskových sestav/old.pdf"), "x");
    f.dialogAnswers = {folder + QStringLiteral("old"), QString()};
    // Cancel on the box acts like no: the dialog opens again, and its empty second answer then
    // cancels the whole call.
    f.ui.answers = {platform::IdCancel};
    QString fileName;
    EXPECT_FALSE(browse::AskExportFileName(fileName, 255, QStringLiteral("T"), QStringLiteral("RaBrow"),
                                           QStringLiteral("PDF"), true));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    // The box quotes only the file name, not its folder.
    EXPECT_EQ(f.ui.boxes.front().text, QStringLiteral("Soubor \"old.pdf\" již existuje. Přepsat?"));
    EXPECT_EQ(f.dialogs.size(), 2u) << "cancel counts as no: the dialog comes again";
}

TEST(ExportFileNameTest, AFileInUseIsReportedAndTheDialogComesAgain)
{
    TExportFixture f;
    // The file is chosen with its extension, so no overwrite question comes. The handle opened
    // with DenyWrite makes it unwritable, and this is reported with the full path before the
    // dialog opens again.
    const QString target = f.dir.Write(QStringLiteral("Sestavy/held.pdf"), "held");
    platform::TFileHandle holder;
    ASSERT_EQ(holder.Open(target, platform::TAccess::Read, platform::TShare::DenyWrite,
                          platform::TCreation::OpenExisting),
              platform::ErrOk);
    f.dialogAnswers = {target, QString()};
    QString fileName;
    EXPECT_FALSE(browse::AskExportFileName(fileName, 255, QStringLiteral("T"), QStringLiteral("RaBrow"),
                                           QStringLiteral("PDF"), true));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes.front().text,
              QStringLiteral("Soubor \"") + target + QStringLiteral("\" je používán\nNelze přepsat!"));
    EXPECT_EQ(f.dialogs.size(), 2u);
    // The refused file keeps its content.
    EXPECT_EQ(f.dir.Read(QStringLiteral("Sestavy/held.pdf")), "held");
}

TEST(ExportFileNameTest, TheChosenFolderIsRememberedPerTagAndFormatUntilItIsGone)
{
    TExportFixture f;
    const QString other = f.dir.File(QStringLiteral("jinde/"));
    QDir().mkpath(other);
    QString fileName;
    // The first choice lies outside the export folder. That folder, trailing slash included, is
    // what gets stored under the key FExpPath for this tag and format.
    f.dialogAnswers = {other + QStringLiteral("a.pdf")};
    ASSERT_TRUE(browse::AskExportFileName(fileName, 255, QString(), QStringLiteral("NerixPrintToPdf"),
                                          QStringLiteral("PDF"), true));

    QString section, iniPath;
    // LocateExportSettings yields the section and settings file that AskExportFileName wrote to,
    // so the stored value can be read back directly.
    browse::LocateExportSettings(QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), section, iniPath);
    EXPECT_EQ(iniPath, f.SettingsFile());
    EXPECT_EQ(base::TRIniFile(iniPath).ReadString(section, QStringLiteral("FExpPath"), QString()), other);

    // With no answers left, the later calls cancel, but each still records the start name of its
    // dialog.
    f.dialogAnswers.clear();
    browse::AskExportFileName(fileName, 255, QString(), QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), true);
    EXPECT_EQ(f.dialogs.back().start, other + QStringLiteral("Tisková sestava.pdf"));
    // The same format under another tag has nothing stored, so it starts in the export folder.
    browse::AskExportFileName(fileName, 255, QString(), QStringLiteral("RaBrow"), QStringLiteral("PDF"), true);
    EXPECT_EQ(f.dialogs.back().start, f.dir.File(QStringLiteral("Sestavy/Tisková sestava.pdf")))
        << "another tag keeps its own folder";

    // Once the stored folder no longer exists, the proposal falls back to the export folder.
    QDir(other).removeRecursively();
    browse::AskExportFileName(fileName, 255, QString(), QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), true);
    EXPECT_EQ(f.dialogs.back().start, f.dir.File(QStringLiteral("Sestavy/Tisková sestava.pdf")))
        << "a remembered folder that is gone is ignored";
}

TEST(ExportFileNameTest, AnExportFolderNamingAFileIsProposedAsItIsAndNothingIsRemembered)
{
    TExportFixture f;
    // CfgExportDir names a file here, not a folder. It becomes the start name unchanged and the
    // title is not used.
    const QString fixed = f.dir.File(QStringLiteral("Sestavy/pevny.dbf"));
    base::CfgExportDir = fixed;
    f.dialogAnswers = {f.dir.File(QStringLiteral("jiny.dbf"))};
    QString fileName;
    ASSERT_TRUE(browse::AskExportFileName(fileName, 255, QStringLiteral("Titul"), QStringLiteral("RaBrow"),
                                          QStringLiteral("DBF"), true));
    EXPECT_EQ(f.dialogs.front().start, fixed);
    // No settings file is created at all.
    EXPECT_FALSE(QFile::exists(f.SettingsFile())) << "the remembered folder is neither used nor stored";
}

TEST(ExportFileNameTest, AFolderTheSettingsCannotHoldIsReportedAndTheExportGoesOn)
{
    TExportFixture f;
    // A folder name in Cyrillic letters, which the test expects the settings store to be unable to
    // hold.
    const QString folder = f.dir.File(QStringLiteral("Документы/"));
    QDir().mkpath(folder);
    f.dialogAnswers = {folder + QStringLiteral("a.pdf")};
    QString fileName;
    // The chosen name is still returned. Only the storing of the folder fails, reported in one box
    // that begins with the folder.
    EXPECT_TRUE(browse::AskExportFileName(fileName, 255, QString(), QStringLiteral("RaBrow"), QStringLiteral("PDF"),
                                          true));
    EXPECT_EQ(fileName, folder + QStringLiteral("a.pdf"));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_TRUE(f.ui.boxes.front().text.startsWith(QStringLiteral("Složku \"") + folder))
        << f.ui.boxes.front().text;
    QString section, iniPath;
    browse::LocateExportSettings(QStringLiteral("RaBrow"), QStringLiteral("PDF"), section, iniPath);
    EXPECT_FALSE(base::TRIniFile(iniPath).ValueExists(section, QStringLiteral("FExpPath")));
}

TEST(ExportFileNameTest, ANameLongerThanTheCallerTakesIsRefused)
{
    TExportFixture f;
    const QString folder = f.dir.File(QStringLiteral("Sestavy/"));
    // The limit is the folder length plus 10. Forty letters plus ".pdf" make 44 characters past
    // the folder and are refused with one box; "b.pdf", at 5, fits.
    f.dialogAnswers = {folder + QString(40, QLatin1Char('a')) + QStringLiteral(".pdf"), folder + QStringLiteral("b.pdf")};
    QString fileName;
    ASSERT_TRUE(browse::AskExportFileName(fileName, int(folder.size()) + 10, QString(), QStringLiteral("RaBrow"),
                                          QStringLiteral("PDF"), true));
    EXPECT_EQ(fileName, folder + QStringLiteral("b.pdf"));
    EXPECT_EQ(f.ui.boxes.size(), 1u);
}

TEST(ExportFileNameTest, SectionsPerTagFormatAndLogin)
{
    // Spaces are dropped from the tag, so " Ra Brow " yields the same start as "RaBrow". The
    // section is the tag, "Param", the format, a dash and 16 lowercase hex digits that change when
    // either the third or the fourth argument changes.
    const QString jan = browse::ExportSettingsSection(QStringLiteral(" Ra Brow "), QStringLiteral("DBF"),
                                                      QStringLiteral("PC1"), QStringLiteral("jan"), 255);
    const QString eva = browse::ExportSettingsSection(QStringLiteral("RaBrow"), QStringLiteral("DBF"),
                                                      QStringLiteral("PC1"), QStringLiteral("eva"), 255);
    const QString janElsewhere = browse::ExportSettingsSection(QStringLiteral("RaBrow"), QStringLiteral("DBF"),
                                                               QStringLiteral("PC2"), QStringLiteral("jan"), 255);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^RaBrowParamDBF-[0-9a-f]{16}$")).match(jan).hasMatch())
        << jan;
    EXPECT_NE(jan, eva);
    EXPECT_NE(jan, janElsewhere);
    // The last argument caps the length: with 10 only the first ten characters remain,
    // "RaBrowPara", and the suffix is lost.
    EXPECT_EQ(browse::ExportSettingsSection(QStringLiteral("RaBrow"), QStringLiteral("DBF"), QStringLiteral("PC1"),
                                            QStringLiteral("jan"), 10),
              QStringLiteral("RaBrowPara"));
}

TEST(ExportFileNameTest, FormatHelpers)
{
    // Extensions match regardless of case, and a name without an extension counts as XLS.
    struct {
        const char* file;
        browse::TExportFormat format;
        const char* text;
    } formats[] = {
        {"a.HTM", browse::efHtml, "HTML"}, {"a.html", browse::efHtml, "HTML"}, {"a.Rtf", browse::efRtf, "RTF"},
        {"a.xlsx", browse::efXlsx, "XLSX"}, {"a.xls", browse::efXls, "XLS"},   {"bez", browse::efXls, "XLS"},
    };
    for (const auto& c : formats) {
        EXPECT_EQ(browse::ExportFormatOfFileName(QString::fromUtf8(c.file)), c.format) << c.file;
        EXPECT_EQ(browse::ExportFormatText(QString::fromUtf8(c.file)), QString::fromUtf8(c.text)) << c.file;
    }
    // Filter names for extensions in any case; "htm" and "HTML" share one.
    struct {
        const char* ext;
        const char* name;
    } filters[] = {
        {"HTML", "Webová stránka"},          {"htm", "Webová stránka"},
        {"XLS", "Sešit Microsoft Excel 97-2003"}, {"xlsx", "Sešit Microsoft Excel 2007 a vyšší"},
        {"DBF", "Databáze dBase III"},       {"Pdf", "Soubory Pdf"},
    };
    for (const auto& c : filters)
        EXPECT_EQ(browse::ExportFilterName(QString::fromUtf8(c.ext)), QString::fromUtf8(c.name)) << c.ext;
    // Uppercase "XLS" and lowercase "xls" both gain an X, the latter also after a dot, while mixed
    // case such as "Xls" stays as it is.
    EXPECT_EQ(browse::XlsCaptionToXlsx(QStringLiteral("Export do XLS souboru")), QStringLiteral("Export do XLSX souboru"));
    EXPECT_EQ(browse::XlsCaptionToXlsx(QStringLiteral("XLS export, soubor.xls")), QStringLiteral("XLSX export, soubor.xlsx"));
    EXPECT_EQ(browse::XlsCaptionToXlsx(QStringLiteral("Do Xls")), QStringLiteral("Do Xls")) << "case-sensitive";
}

} // namespace

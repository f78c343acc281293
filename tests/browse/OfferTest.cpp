/*
 * Checks browse::OfferExportedFile, which shows a box telling where an export went, with check
 * boxes to open the file in its default program and to attach it to a new e-mail, and then carries
 * out what was ticked through xdg-open and xdg-email. The fixture's ui.checkAnswers scripts the
 * ticks the box returns and ui.answers its button. The ticks are remembered in the settings file,
 * under a section that LocateExportSettings picks from the caller's tag and the extension. The
 * call returns while a started tool still runs, and a tool's failure is told in a further box once
 * it ends, so cases wait with ToolsEnded or QTest::qWaitFor before counting boxes.
 */
#include "browse/RaExport.h"

#include "ExportFixture.h"
#include "base/RaIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::TExportFixture;

namespace {

const QString OpenTool = QStringLiteral("xdg-open");
const QString MailTool = QStringLiteral("xdg-email");

// Only the section name is needed; the settings file is read through the fixture's SettingsFile
// rather than the returned path.
QString Section(const QString& tag, const QString& ext)
{
    QString section, iniPath;
    browse::LocateExportSettings(tag, ext, section, iniPath);
    return section;
}

// Both choices ticked: the file is opened and attached, each tool gets its own copy, and the ticks
// are stored.
TEST(OfferTest, TheBoxOffersTheFileAndCarriesOutTheChoices)
{
    TExportFixture f;
    // The '|' in the name shows that the mail subject is the file name without its folder, taken
    // as it stands.
    const QString file = f.dir.Write(QStringLiteral("Sestavy/Tisková sestava|1.pdf"), "%PDF");
    f.ui.checkAnswers = {{true, true}};
    browse::OfferExportedFile(file, QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), false);
    ASSERT_TRUE(f.ToolsEnded());

    ASSERT_FALSE(f.ui.boxes.empty());
    const auto& box = f.ui.boxes.front();
    EXPECT_EQ(box.text, QStringLiteral("Export do PDF souboru byl dokončen\nNázev výstupního souboru: \"") + file
                            + QLatin1Char('"'));
    EXPECT_EQ(box.checkCaptions, (QStringList{QStringLiteral("Otevřít soubor ve výchozím programu"),
                                              QStringLiteral("Přiložit soubor k novému e-mailu")}));
    // Nothing is remembered yet, so both ticks are first shown off.
    EXPECT_EQ(box.checkValues, (QVector<bool>{false, false}));
    // each program gets a copy of the file judged, never its name in the shared folder
    const QStringList opened = f.Arguments(OpenTool);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(f.IsCopyOf(opened.at(0), file)) << opened.at(0);
    const QStringList mailed = f.Arguments(MailTool);
    ASSERT_EQ(mailed.size(), 5);
    EXPECT_EQ(mailed.mid(0, 4), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                             QStringLiteral("Tisková sestava|1.pdf"), QStringLiteral("--attach")}));
    EXPECT_TRUE(f.IsCopyOf(mailed.at(4), file)) << mailed.at(4);
    EXPECT_NE(mailed.at(4), opened.at(0)) << "a copy of its own for each";
    EXPECT_EQ(f.ui.boxes.size(), 1u) << "nothing failed";

    // The ticks given are stored, one key per check box with its index as the final digit.
    const base::TRIniFile ini(f.SettingsFile());
    const QString section = Section(QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"));
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("FOpenFile0"), false));
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("FOpenFile1"), false));
}

// A member's link put at the exported file's name, to a private file of
// another user: neither the viewer nor the mail program is handed anything,
// and the boxes name the file.
TEST(OfferTest, AMembersLinkAtTheExportedFileHandsNothingOn)
{
    // Giving entries other owners needs chown on another user's files, which only root may do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    constexpr uid_t Installer = 4321;
    constexpr uid_t Member = 65534;
    TExportFixture f;
    QDir().mkpath(f.dir.File(QStringLiteral("home")));
    // The file belongs to Installer alone, and only its owner may read or write it.
    const QString secret = f.dir.Write(QStringLiteral("home/tajne.pdf"), "%PDF the installer's own");
    const QString folder = f.dir.File(QStringLiteral("Sestavy"));
    ASSERT_EQ(::chown(QFile::encodeName(secret).constData(), Installer, Installer), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    // The export folder is shared: owned by Installer, group Member, group-writable and with the
    // set-group-ID bit, so Member can put a link in it.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), Installer, Member), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString file = folder + QStringLiteral("/novak.pdf");
    // Member's link takes the exported file's name and points at Installer's file; lchown makes
    // the link itself Member's.
    ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(file).constData()), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), Member, Member), 0);
    f.ui.checkAnswers = {{true, true}};
    browse::OfferExportedFile(file, QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), false);
    ASSERT_TRUE(f.ToolsEnded());
    // Neither tool is started, not even with a copy.
    EXPECT_EQ(f.Calls(OpenTool) + f.Calls(MailTool), 0);
    // The offer box, then one box for each ticked choice, each naming the exported path.
    ASSERT_EQ(f.ui.boxes.size(), 3u);
    EXPECT_TRUE(f.ui.boxes.at(1).text.contains(file)) << f.ui.boxes.at(1).text;
    EXPECT_TRUE(f.ui.boxes.at(2).text.contains(file)) << f.ui.boxes.at(2).text;
    // The file the link points at is left as it was.
    EXPECT_EQ(f.dir.Read(QStringLiteral("home/tajne.pdf")), "%PDF the installer's own");
}

// An old key without a digit is moved to FOpenFile0 even though the box is cancelled, and
// FOpenFile1 is read as it stands, so both ticks show on.
TEST(OfferTest, RememberedChoicesAreOfferedAndAnOldKeyMovesToItsDigit)
{
    TExportFixture f;
    const QString file = f.dir.Write(QStringLiteral("a.dbf"), "x");
    const QString section = Section(QStringLiteral("RaBrow"), QStringLiteral("DBF"));
    {
        base::TRIniFile ini(f.SettingsFile());
        QDir().mkpath(f.dir.File(QStringLiteral("TISKARNA")));
        ini.WriteString(section, QStringLiteral("FOpenFile"), QStringLiteral("1"));
        ini.WriteString(section, QStringLiteral("FOpenFile1"), QStringLiteral("1"));
    }
    // Cancel is the box's answer, so no ticks are taken from it and nothing is carried out.
    f.ui.answers = {platform::IdCancel};
    browse::OfferExportedFile(file, QStringLiteral("RaBrow"), QStringLiteral("DBF"), false);
    ASSERT_TRUE(f.ToolsEnded());
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes.front().checkValues, (QVector<bool>{true, true}));
    const base::TRIniFile ini(f.SettingsFile());
    // The old key is removed once its value has moved.
    EXPECT_FALSE(ini.ValueExists(section, QStringLiteral("FOpenFile")));
    EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("FOpenFile0"), false));
    EXPECT_EQ(f.Calls(OpenTool) + f.Calls(MailTool), 0) << "a cancelled box does nothing";
}

// For a folder export the box offers only opening the folder; xdg-open gets the folder path
// itself, not a copy, and the mail program is never started.
TEST(OfferTest, AFolderExportOffersTheFolderOnly)
{
    TExportFixture f;
    const QString folder = f.dir.File(QStringLiteral("vystup/"));
    QDir().mkpath(folder);
    f.ui.checkAnswers = {{true}};
    browse::OfferExportedFile(folder, QStringLiteral("RaView"), QStringLiteral("XLSX"), true);
    ASSERT_TRUE(f.ToolsEnded());
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes.front().text, QStringLiteral("Export do XLSX souboru byl dokončen\nNázev výstupní složky: \"")
                                           + folder + QLatin1Char('"'));
    EXPECT_EQ(f.ui.boxes.front().checkCaptions, QStringList{QStringLiteral("Otevřít složku")});
    EXPECT_EQ(f.Arguments(OpenTool), QStringList{folder});
    EXPECT_EQ(f.Calls(MailTool), 0);
}

// The folder was never made, so ticking "open folder" gives a second box and xdg-open is not
// started.
TEST(OfferTest, ADeletedFolderIsReportedAndNothingIsOpened)
{
    TExportFixture f;
    f.ui.checkAnswers = {{true}};
    browse::OfferExportedFile(f.dir.File(QStringLiteral("pryc/")), QStringLiteral("RaView"), QStringLiteral("XLSX"),
                              true);
    ASSERT_TRUE(f.ToolsEnded());
    ASSERT_EQ(f.ui.boxes.size(), 2u);
    EXPECT_EQ(f.ui.boxes.at(1).text, QStringLiteral("Výstupní složka nebyla nalezena"));
    EXPECT_EQ(f.Calls(OpenTool), 0);
}

// The two exit codes of xdg-open each give their own text; only the beginning of the text for code
// 4 is checked.
TEST(OfferTest, FailuresOfTheOpenerAreToldInCzech)
{
    struct {
        const char* why;
        int exitCode;
        const char* text;
    } cases[] = {
        {"3: no program for the file", 3, "K otevření souboru není přidružen žádný program."},
        {"4: the program failed", 4, "Soubor \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TExportFixture f;
        const QString file = f.dir.Write(QStringLiteral("a.xyz"), "x");
        f.ExitWith(OpenTool, c.exitCode);
        // Only opening is ticked.
        f.ui.checkAnswers = {{true, false}};
        browse::OfferExportedFile(file, QStringLiteral("RaBrow"), QStringLiteral("XYZ"), false);
        ASSERT_TRUE(f.ToolsEnded());
        ASSERT_EQ(f.ui.boxes.size(), 2u);
        EXPECT_TRUE(f.ui.boxes.at(1).text.startsWith(QString::fromUtf8(c.text))) << f.ui.boxes.at(1).text;
    }
}

// With only mail ticked and xdg-email ending with 3, the second box has the common e-mail failure
// line and the no-mail-program text, and xdg-open is never started.
TEST(OfferTest, AMailProgramMissingIsToldAfterTheBox)
{
    TExportFixture f;
    const QString file = f.dir.Write(QStringLiteral("a.pdf"), "x");
    f.ExitWith(MailTool, 3);
    f.ui.checkAnswers = {{false, true}};
    browse::OfferExportedFile(file, QStringLiteral("NerixPreviewToPdf"), QStringLiteral("PDF"), false);
    ASSERT_TRUE(f.ToolsEnded());
    ASSERT_EQ(f.ui.boxes.size(), 2u);
    EXPECT_EQ(f.ui.boxes.at(1).text, QStringLiteral("Nastala chyba při přípravě nebo odesílání e-mailu\n"
                                                    "Není nastaven žádný e-mailový program"));
    EXPECT_EQ(f.Calls(OpenTool), 0);
}

// The desktop's opener may take its time, or run as long as the program it
// started: the program goes on meanwhile without a box, and the failure it
// ends with is told then, however late. One that ends well shows nothing.
TEST(OfferTest, ASlowOpenerFailureIsToldWhenItEnds)
{
    // Each case names the tool, the exit code it will end with and the start of the box expected
    // after it ends.
    struct {
        const char* why;
        const char* tool;
        int exitCode;
        const char* text; // the box at the end, none when empty
    } cases[] = {
        {"opener: no program for the file", "xdg-open", 3, "K otevření souboru není přidružen žádný program."},
        {"opener: the program failed", "xdg-open", 4, "Soubor \""},
        {"opener: the file opened", "xdg-open", 0, ""},
        {"mail: no mail program", "xdg-email", 3,
         "Nastala chyba při přípravě nebo odesílání e-mailu\nNení nastaven žádný e-mailový program"},
        {"mail: the message went", "xdg-email", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TExportFixture f;
        const QString tool = QString::fromLatin1(c.tool);
        const QString file = f.dir.Write(QStringLiteral("a.pdf"), "x");
        const QString started = f.dir.File(QStringLiteral("started"));
        // The script written next marks that it started, then polls for the stop file every 0.05 s
        // and exits with the case's code.
        const QString stop = f.dir.File(QStringLiteral("stop"));
        // the tool runs until the test lets it end
        f.dir.Write(QStringLiteral("bin/") + tool,
                    (QStringLiteral("#!/bin/sh\n: > '") + started + QStringLiteral("'\nwhile [ ! -e '") + stop
                     + QStringLiteral("' ]; do sleep 0.05; done\nexit ") + QString::number(c.exitCode)
                     + QLatin1Char('\n'))
                        .toUtf8());
        const bool mail = tool == MailTool;
        // Only the choice for the tool under test is ticked.
        f.ui.checkAnswers = {{!mail, mail}};
        browse::OfferExportedFile(file, QStringLiteral("NerixPrintToPdf"), QStringLiteral("PDF"), false);
        // back while the tool still runs
        EXPECT_FALSE(QFile::exists(stop));
        // Only the offer box, since the tool has not ended yet.
        EXPECT_EQ(f.ui.boxes.size(), 1u);
        // qWaitFor runs the event loop while it waits, so a box raised early would show up in the
        // next check.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 60000));
        EXPECT_EQ(f.ui.boxes.size(), 1u) << "nothing is told while the tool runs";

        // Lets the tool end; its exit code then decides whether a second box comes.
        f.dir.Write(QStringLiteral("stop"), "");
        // An empty text means the tool ended well and no second box is expected.
        if (*c.text) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.ui.boxes.size() == 2; }, 60000)) << "the failure is told";
            EXPECT_TRUE(f.ui.boxes.at(1).text.startsWith(QString::fromUtf8(c.text))) << f.ui.boxes.at(1).text;
        }
        // Waiting until the tool has ended before the final count, so a late box would still be
        // counted.
        ASSERT_TRUE(f.ToolsEnded());
        EXPECT_EQ(f.ui.boxes.size(), *c.text ? 2u : 1u);
    }
}

} // namespace

// The files of the program folder that say what the programs run or open
// (the menus, the maker's addresses "vyrobce.ini") are used only when they
// are the installation's own; the start's pictures are read by the link
// rule.
#include "MenuFixture.h"

#include "platform/RFolderAccess.h"
#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/LogLines.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "ui/RaForm.h"
#include "ui/RaFrmMnu.h"
#include "ui/RaProgramFiles.h"
#include "ui/RaWMenu.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace ui;
using namespace testing_support;

namespace {

const QByteArray InstallersMenu = "@0 &Soubor\r\na: Jedna\r\n.INT OPTINFOSYST\r\n";
const QByteArray MembersMenu = "@0 &Clen\r\na: Prikaz clena\r\nsh -c id\r\n";
const QByteArray InstallersMaker = "[Vyrobce]\r\nFirma=Firma instalace\r\nWeb=https://instalace.example/\r\n";
const QByteArray MembersMaker = "[Vyrobce]\r\nFirma=Firma clena\r\nWeb=https://clen.example/\r\n";

// The user (uid) starts the menu "mvquelo.mnu" of the program folder and
// reads its maker's settings; what came of it goes into the result file:
// the company, whether the menu was built and its items, and every box
// shown.
const TChildEntryRegistrar programFilesAs("program-files-as", [](const QStringList& args) {
    if (!BecomeGroupUser(uid_t(args.value(0).toUInt())))
        return 100;
    const QString folder = args.value(1);
    TScriptedUi ui;
    QStringList result;
    result << QStringLiteral("firma=") + ReadMakerSettings(folder + QStringLiteral("vyrobce.ini")).Company;
    {
        TRForm form;
        TRMainMenu* menu = PutMenuOn(form, folder, QStringLiteral("mvquelo.mnu"));
        QStringList captions;
        for (int i = 0; i < menu->Root().Count(); ++i)
            captions << PlainCaption(*menu->Root().Child(i));
        result << QStringLiteral("menu=%1 %2").arg(menu->Loaded()).arg(captions.join(QLatin1Char(',')));
    }
    for (const TShownBox& box : ui.boxes)
        result << QStringLiteral("box=") + QString(box.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QFile out(args.value(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 101;
    out.write(result.join(QLatin1Char('\n')).toUtf8());
    return 0;
});

// A member's menu or maker's file, at its name or at a case variant of it
// while the installer's is missing, the installer's own that the group may
// write (as an older installation left it), and a folder at the name,
// whoever made it, are never used, whoever starts the program: each is
// named in a box and in the error log with its owner, why, and what the
// administrator does; the program goes on with the maker's defaults and
// without a menu. The installer's own closed file is used, also beside a
// member's case variant. The programs' owner is the installer, as on an
// installed system: the starts run in a copy of the test program that the
// installer owns.
TEST(ProgramFilesTest, OnlyTheInstallationsOwnMenuAndMakersFileAreUsedWhoeverStarts)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    TTempDir dir;
    const QString program = dir.File(QStringLiteral("mvquelo"));
    ASSERT_NO_FATAL_FAILURE(PutInstallersProgram(program));
    const struct {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* menuName;  // where the file stands
        const char* makerName;
        bool besideInstallers; // the installer's own closed files stand at the names too
        bool folders;          // folders stand at the names instead of files
        const char* why;       // in the boxes; nullptr: used
    } rows[] = {
        {"the installation's own", Installer, 0640, "mvquelo.mnu", "vyrobce.ini", false, false, nullptr},
        {"a member's at the name", Member, 0640, "mvquelo.mnu", "vyrobce.ini", false, false, "patří jinému uživateli"},
        {"a member's at a case variant, the installer's missing", Member, 0640, "MVQUELO.MNU", "VYROBCE.INI", false,
         false, "patří jinému uživateli"},
        {"the installer's own that the group may write", Installer, 0660, "mvquelo.mnu", "vyrobce.ini", false, false,
         "smí zapisovat skupina"},
        {"a member's at a case variant beside the installer's own", Member, 0640, "MVQUELO.MNU", "VYROBCE.INI", true,
         false, nullptr},
        {"a member's folder at the name", Member, 02770, "mvquelo.mnu", "vyrobce.ini", false, true,
         "Nejde o obyčejný soubor, je to složka."},
        {"the installer's folder at the name", Installer, 0750, "mvquelo.mnu", "vyrobce.ini", false, true,
         "Nejde o obyčejný soubor, je to složka."},
    };
    int run = 0;
    for (const auto& row : rows) {
        for (const uid_t as : {Installer, uid_t(0)}) {
            const std::string what = std::string(row.what) + (as == 0 ? ", as root" : ", as the installer");
            SCOPED_TRACE(what);
            const QString folder = dir.File(QStringLiteral("MVQuelo%1/").arg(++run));
            Folder(folder, Installer, 03770);
            const bool members = row.owner == Member;
            const QString menu = folder + QString::fromLatin1(row.menuName);
            const QString maker = folder + QString::fromLatin1(row.makerName);
            if (row.folders) {
                ASSERT_NO_FATAL_FAILURE(Folder(menu, row.owner, row.mode));
                ASSERT_NO_FATAL_FAILURE(Folder(maker, row.owner, row.mode));
            } else {
                Put(menu, members ? MembersMenu : InstallersMenu, row.owner, row.mode);
                Put(maker, members ? MembersMaker : InstallersMaker, row.owner, row.mode);
            }
            if (row.besideInstallers) {
                Put(folder + QStringLiteral("mvquelo.mnu"), InstallersMenu, Installer, 0640);
                Put(folder + QStringLiteral("vyrobce.ini"), InstallersMaker, Installer, 0640);
            }
            const QString resultFile = dir.File(QStringLiteral("result%1.txt").arg(run));
            Put(resultFile, QByteArray(), as, 0600);
            ASSERT_EQ(RunChild(QStringLiteral("program-files-as"), {QString::number(as), folder, resultFile}, 60000,
                               program),
                      0);
            QFile file(resultFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QStringList said = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            const QStringList boxes = said.filter(QRegularExpression(QStringLiteral("^box=")));
            if (!row.why) {
                EXPECT_EQ(said.value(0), QStringLiteral("firma=Firma instalace"));
                EXPECT_EQ(said.value(1), QStringLiteral("menu=1 Soubor,Konec"));
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
                continue;
            }
            EXPECT_EQ(said.value(0), QStringLiteral("firma=") + TMakerSettings().Company) << "the defaults";
            EXPECT_EQ(said.value(1), QStringLiteral("menu=0 Konec")) << "no menu, nothing of the file's";
            ASSERT_EQ(boxes.size(), 2) << said.join(QLatin1Char('\n')).toStdString();
            const QString why = QString::fromUtf8(row.why);
            for (const QString& named : {maker, menu}) {
                const QString box = boxes.at(named == maker ? 0 : 1);
                EXPECT_TRUE(box.startsWith(QStringLiteral("box=Soubor \"%1\" určuje ").arg(named))) << box.toStdString();
                EXPECT_TRUE(box.contains(QStringLiteral("nepatří instalaci (vlastník %1)")
                                             .arg(platform::UserName(row.owner))))
                    << box.toStdString();
                EXPECT_TRUE(box.contains(why)) << box.toStdString();
                EXPECT_TRUE(box.contains(QStringLiteral("odstraňte jej a spusťte instalaci znovu"))) << box.toStdString();
            }
            // the menu's line, in the log of the menu's folder where the menu runs
            const QStringList log = LogLines(folder + QStringLiteral("Raexitw.err"))
                                        .filter(QStringLiteral("Soubor \"%1\" určuje spouštěné programy").arg(menu));
            ASSERT_EQ(log.size(), 1) << LogLines(folder + QStringLiteral("Raexitw.err")).join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(log.at(0).contains(why)) << log.at(0).toStdString();
            EXPECT_TRUE(log.at(0).contains(QStringLiteral("Menu z něj nelze použít. Zkontrolujte jej")))
                << log.at(0).toStdString();
        }
    }
}

// A submenu that is not the installation's (a member's case variant while
// the installation's is missing, a folder at its name) is named with its
// owner and why, in a box and in the error log, and not opened: the menu
// stays where it was.
TEST(ProgramFilesTest, ASubmenuThatIsNotTheInstallationsIsNotOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files other owners";
    const struct {
        const char* what;
        const char* at; // what stands in the menu's folder
        bool folder;
        const char* why;
    } rows[] = {
        {"a member's case variant", "SUB.MNU", false, "patří jinému uživateli"},
        {"a member's folder at the name", "sub.mnu", true, "Nejde o obyčejný soubor, je to složka."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TMenuFixture f;
        f.WriteMenu(QStringLiteral("main.mnu"), QStringLiteral("@0 &Soubor\na: Jedna\n.INT J\nb: Dalsi\n.MNU sub.mnu\n"));
        const QString placed = f.dir.File(QString::fromLatin1(row.at));
        if (row.folder)
            ASSERT_NO_FATAL_FAILURE(Folder(placed, Member, 02770));
        else
            Put(placed, MembersMenu, Member, 0640);
        f.Load(QStringLiteral("main.mnu"));
        const QString top = QDir::currentPath();
        f.menu->ItemClick(f.Item(QStringLiteral("B: Dalsi")));
        EXPECT_EQ(f.menu->Level, 0);
        EXPECT_EQ(f.menu->FileMnu, QStringLiteral("main.mnu"));
        EXPECT_NE(f.Item(QStringLiteral("A: Jedna")), nullptr) << "the menu as it was";
        EXPECT_EQ(f.Item(QStringLiteral("A: Prikaz clena")), nullptr);
        EXPECT_EQ(QDir::currentPath(), top);
        ASSERT_EQ(f.ui.boxes.size(), 1u);
        const QString named =
            QStringLiteral("Soubor \"%1\" určuje spouštěné programy, ale nepatří instalaci (vlastník nobody)").arg(placed);
        EXPECT_TRUE(f.ui.boxes.at(0).text.startsWith(named)) << f.ui.boxes.at(0).text.toStdString();
        EXPECT_TRUE(f.ui.boxes.at(0).text.contains(QString::fromUtf8(row.why))) << f.ui.boxes.at(0).text.toStdString();
        const QStringList log = LogLines(f.dir.File(QStringLiteral("Raexitw.err"))).filter(named);
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.at(0).contains(QString::fromUtf8(row.why))) << log.at(0).toStdString();
    }
}

// The start's pictures and the program's icon are read by the link rule: a
// link a member placed at their names, to a picture of the installer's, is
// not followed, and the drawn pictures stand in; the installer's own files
// at the names are read.
TEST(ProgramFilesTest, TheStartPicturesAreNotReadThroughAMembersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries other owners";
    TTempDir dir;
    const QString folder = dir.File(QStringLiteral("MVQuelo/"));
    Folder(folder, Installer, 03770);
    const QString privateFolder = dir.File(QStringLiteral("soukrome/"));
    Folder(privateFolder, Installer, 0700);
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    const QString picture = privateFolder + QStringLiteral("green.png");
    ASSERT_TRUE(green.save(picture));
    Own(picture, Installer, 0600);
    const QStringList names{QStringLiteral("mivoback.png"), QStringLiteral("mivologo.png"),
                            QStringLiteral("mvquelo.png")};
    const QString savedFolder = ShippedFilesFolder;
    ShippedFilesFolder = folder;
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "a member's links" : "the installer's own files");
        for (const QString& name : names) {
            QFile::remove(folder + name);
            if (links)
                PutLink(folder + name, picture, Member);
            else
                ASSERT_TRUE(QFile::copy(picture, folder + name));
        }
        TFrmMnu form;
        form.DoCreate();
        EXPECT_EQ(form.MivoBack->Picture().size(), links ? QSize(64, 150) : QSize(8, 8 * 18)) << "tiled";
        EXPECT_EQ(form.Image1->Picture().size(), links ? QSize(207, 82) : QSize(8, 8));
        EXPECT_EQ(ReadProgramIconImages().size(), links ? 0 : 1);
    }
    ShippedFilesFolder = savedFolder;
}

} // namespace

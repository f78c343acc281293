#include "notice/QlMainForm.h"
#include "notice/QlShortcut.h"

#include "support/EnvGuard.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace notice;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

// A home folder of its own whose XDG user folders name the desktop
// "Plocha"; the applications menu lies in its own data folder.
class ShortcutTest : public ::testing::Test
{
protected:
    ShortcutTest()
    {
        qputenv("HOME", QFile::encodeName(dir.Path() + QStringLiteral("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.Path() + QStringLiteral("home/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.Path() + QStringLiteral("home/.local/share")));
        // The desktop line uses $HOME, so it resolves inside the temporary home; the folder itself
        // is not made here, so the first test can show that creating a shortcut makes it.
        UserDirs("XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n");
        // A real file at FullExePath, so the entry's Exec, Icon and Path lines refer to something
        // that exists.
        dir.Write(QStringLiteral("mvquelo"), "#!/bin/sh\n");
        shortcut.FullExePath = dir.File(QStringLiteral("mvquelo"));
        shortcut.ShortcutCaption = QStringLiteral("Mivo QUELO pro Windows");
    }
    void UserDirs(const QByteArray& text)
    {
        // The config folder is made first so that the user-dirs file can be written into it.
        QDir().mkpath(dir.Path() + QStringLiteral("home/.config"));
        dir.Write(QStringLiteral("home/.config/user-dirs.dirs"), text);
    }
    // Ends in a slash, so Entry() can append the entry's file name directly.
    QString Desktop() const { return dir.Path() + QStringLiteral("home/Plocha/"); }
    QString Entry() const { return Desktop() + QStringLiteral("Mivo QUELO pro Windows.desktop"); }

    testing_support::TEnvGuard home{"HOME"}, config{"XDG_CONFIG_HOME"}, data{"XDG_DATA_HOME"};
    TTempDir dir;
    TScriptedUi ui;
    TmShortcut shortcut;
};

} // namespace

TEST_F(ShortcutTest, TheDesktopComesFromTheUserFoldersAndIsCreated)
{
    EXPECT_EQ(DesktopFolder(), dir.Path() + QStringLiteral("home/Plocha"));
    // The desktop folder does not exist yet, so finding the entry later shows that CreateShortcut
    // made the folder as well.
    EXPECT_FALSE(QFileInfo::exists(Desktop()));
    EXPECT_FALSE(shortcut.ShortcutExists());

    EXPECT_FALSE(shortcut.CreateShortcut()); // always false, as callers expect

    ASSERT_TRUE(QFileInfo::exists(Entry()));
    EXPECT_TRUE(shortcut.ShortcutExists());
    // The entry is written with the owner's execute bit set.
    EXPECT_TRUE(QFileInfo(Entry()).permissions() & QFile::ExeOwner);
    // A successful creation shows no message box.
    EXPECT_TRUE(ui.boxes.empty());
    const QString text = QString::fromUtf8(dir.Read(QStringLiteral("home/Plocha/Mivo QUELO pro Windows.desktop")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Mivo QUELO pro Windows\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + shortcut.FullExePath + QStringLiteral("\"\n")));
    // an icon file that does not exist: the program's own
    EXPECT_TRUE(text.contains(QStringLiteral("Icon=") + shortcut.FullExePath + QLatin1Char('\n')));
    // Path is the executable's folder; mvquelo sits directly in dir, so that is dir.Path() without
    // its trailing slash.
    EXPECT_TRUE(text.contains(QStringLiteral("Path=") + dir.Path().chopped(1) + QLatin1Char('\n')));
}

TEST_F(ShortcutTest, TheIconAndArgumentsGoIntoTheEntry)
{
    shortcut.IconPath = dir.Write(QStringLiteral("mvquelo.ico"), "ico");
    shortcut.ExeParameters = QStringLiteral("/Monitor=2 \"a b\"");
    shortcut.Description = QStringLiteral("Úmrtní oznámení");
    const QString text = shortcut.DesktopEntryText();
    EXPECT_TRUE(text.contains(QStringLiteral("Icon=") + shortcut.IconPath + QLatin1Char('\n')));
    // The parameters are split at spaces outside quotes and each piece is quoted again, so
    // /Monitor=2 "a b" becomes "/Monitor=2" "a b" after the quoted program path.
    EXPECT_TRUE(text.contains(QStringLiteral("\" \"/Monitor=2\" \"a b\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Comment=Úmrtní oznámení\n")));
}

TEST_F(ShortcutTest, ExecArgumentsAreQuoted)
{
    struct Row {
        const char* argument;
        const char* quoted;
    } rows[] = {
        {"/opt/mv quelo/mvquelo", "\"/opt/mv quelo/mvquelo\""},
        {"a\"b", "\"a\\\"b\""},
        {"$HOME", "\"\\$HOME\""},
        {"50%", "\"50%%\""},
        {"`x`", "\"\\`x\\`\""},
    };
    // Each argument is wrapped in double quotes. Inside them a quote, a dollar sign or a backtick
    // gets a backslash, and a percent sign is doubled: 50% becomes "50%%".
    for (const Row& r : rows)
        EXPECT_EQ(DesktopExecArgument(QString::fromLatin1(r.argument)), QString::fromLatin1(r.quoted)) << r.argument;
}

TEST_F(ShortcutTest, WithoutUserFoldersTheHomeDesktopServes)
{
    // An empty user-dirs file names no desktop, so the folder falls back to Desktop under the
    // home.
    UserDirs("");
    EXPECT_EQ(DesktopFolder(), dir.Path() + QStringLiteral("home/Desktop"));
}

TEST_F(ShortcutTest, ADesktopThatCannotBeMadeIsExplained)
{
    // A plain file at the desktop path makes creating the folder fail; the box names both the
    // shortcut and the folder.
    dir.Write(QStringLiteral("home/Plocha"), "a file where the folder should be");
    shortcut.CreateShortcut();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, QStringLiteral("Chyba!"));
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Zástupce \"Mivo QUELO pro Windows\" nelze vytvořit.")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Složku \"") + dir.Path() + QStringLiteral("home/Plocha\" nelze vytvořit.")));
    EXPECT_FALSE(shortcut.ShortcutExists());
}

TEST_F(ShortcutTest, ACaptionThatIsNoFileNameIsRefused)
{
    // A slash cannot be part of a file name, so the caption is refused with a box and nothing is
    // written.
    shortcut.ShortcutCaption = QStringLiteral("Mivo/QUELO");
    shortcut.CreateShortcut();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("nesmí být (\"/\")")));
    EXPECT_TRUE(QDir(Desktop()).entryList(QDir::Files).isEmpty());
}

TEST_F(ShortcutTest, EveryDestinationIsTested)
{
    shortcut.ShortcutFolder = dir.Path() + QStringLiteral("folder");
    shortcut.SetDestination(TShortcutDest::sdStartMenu);
    // Only the applications menu under XDG_DATA_HOME is written; neither the desktop nor
    // ShortcutFolder receives an entry.
    shortcut.CreateShortcut(); // the menu folder is created too
    EXPECT_FALSE(QFileInfo::exists(Entry()));
    shortcut.SetDestination(TShortcutDest::sdAll);
    // With sdAll, ShortcutExists is true when any one destination holds the entry.
    EXPECT_TRUE(shortcut.ShortcutExists()); // only in the applications menu
    shortcut.SetDestination(TShortcutDest::sdDeskTop);
    EXPECT_FALSE(shortcut.ShortcutExists());
    shortcut.SetDestination(TShortcutDest::sdAll);
    // sdAll writes both the desktop and ShortcutFolder, and shows no box.
    shortcut.CreateShortcut();
    EXPECT_TRUE(QFileInfo::exists(Entry()));
    EXPECT_TRUE(QFileInfo::exists(shortcut.ShortcutFolder + QStringLiteral("/Mivo QUELO pro Windows.desktop")));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ShortcutTest, AFolderDestinationNeedsItsFolder)
{
    // sdFolder with an empty ShortcutFolder is refused: the destination stays on the desktop and
    // one box asks for a folder.
    shortcut.SetDestination(TShortcutDest::sdFolder);
    EXPECT_EQ(shortcut.Destination(), TShortcutDest::sdDeskTop);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("Musíte určit složku pro vytvoření ikony!")));
}

TEST_F(ShortcutTest, TheShortcutCommandSaysWhatHappened)
{
    // The form runs in the fixture's environment, so its command writes into the temporary
    // desktop.
    TfrmMivoQuelo form;
    form.CreateDesktopShortcut();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              QStringLiteral("Zástupce programu byl na ploše vytvořen\nJméno zástupce: \"Mivo QUELO pro Windows\""));
    EXPECT_TRUE(QFileInfo::exists(Entry()));
    // The second call finds the entry already there and says so instead of creating it again.
    form.CreateDesktopShortcut();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[1].text.startsWith(QStringLiteral("Zástupce programu již na ploše existuje")));

    // a desktop that cannot be made: the reason, and no claim of success
    QFile::remove(Entry());
    // The desktop folder is removed and a plain file is put at its path, so the folder cannot be
    // made again.
    QDir(Desktop()).removeRecursively();
    dir.Write(QStringLiteral("home/Plocha"), "a file");
    form.CreateDesktopShortcut();
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_TRUE(ui.boxes[2].text.contains(QStringLiteral("nelze vytvořit")));
}

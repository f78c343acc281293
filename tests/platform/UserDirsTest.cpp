/*
 * Points XdgUserDir at a user-dirs.dirs written into a temporary folder by setting
 * XDG_CONFIG_HOME, and fixes HOME so that "$HOME" in the file expands to a known value. Each row
 * checks the DESKTOP folder found for one file's contents. The last check looks at the result when
 * the folder holds no such file.
 */
#include "platform/RUserDirs.h"

#include "support/EnvGuard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(UserDirsTest, TheDesktopOfTheUserFolders)
{
    testing_support::TTempDir dir(false);
    const testing_support::TEnvGuard home("HOME"), config("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/operator");
    qputenv("XDG_CONFIG_HOME", dir.Path().toUtf8());
    struct Row {
        const char* file;
        const char* desktop;
    } rows[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Plocha\"\n", "/home/operator/Plocha"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\nXDG_DESKTOP_DIR=\"/srv/plocha/\"\n", "/srv/plocha"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/operator"},
        {"XDG_DESKTOP_DIR=\"Plocha\"\n", ""},  // neither under $HOME nor absolute
        {"XDG_DESKTOP_DIR=$HOME/Plocha\n", ""}, // not quoted
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n", ""},
    };
    for (const Row& r : rows) {
        // Each row overwrites the same user-dirs.dirs, so only that row's lines are read. A
        // trailing slash is dropped, and a bare "$HOME" gives HOME itself.
        dir.Write(QStringLiteral("user-dirs.dirs"), r.file);
        EXPECT_EQ(platform::XdgUserDir(QStringLiteral("DESKTOP")), QString::fromUtf8(r.desktop)) << r.file;
    }
    // This names a path next to the temporary folder that holds no user-dirs.dirs, and there the
    // desktop comes back empty rather than falling back to HOME.
    qputenv("XDG_CONFIG_HOME", (dir.Path() + QStringLiteral("none")).toUtf8());
    EXPECT_TRUE(platform::XdgUserDir(QStringLiteral("DESKTOP")).isEmpty());
}

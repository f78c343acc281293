#include "platform/RUserDirs.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

QByteArray Env(const char* name)
{
    return qgetenv(name);
}

void Put(const char* name, const QByteArray& value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

TEST(UserDirsTest, TheDesktopOfTheUserFolders)
{
    testing_support::TTempDir dir(false);
    const QByteArray home = Env("HOME"), config = Env("XDG_CONFIG_HOME");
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
        dir.Write(QStringLiteral("user-dirs.dirs"), r.file);
        EXPECT_EQ(platform::XdgUserDir(QStringLiteral("DESKTOP")), QString::fromUtf8(r.desktop)) << r.file;
    }
    qputenv("XDG_CONFIG_HOME", (dir.Path() + QStringLiteral("none")).toUtf8());
    EXPECT_TRUE(platform::XdgUserDir(QStringLiteral("DESKTOP")).isEmpty());
    Put("HOME", home);
    Put("XDG_CONFIG_HOME", config);
}

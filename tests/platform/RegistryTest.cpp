/*
 * Tests the file-backed registry. The fixture points the registry's base folder at a fresh
 * temporary directory before each test body runs, and hands it an empty string on teardown, so no
 * test touches the default store. Most tests write through one TRegistry and read back through a
 * second one on the same root. They check case-insensitive key and value names, escaping in the
 * on-disk values file, relative and missing keys, recursive deletion, and that unusual key names
 * stay inside their own folder.
 */
#include "platform/RRegistry.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using platform::TRegistry;
using platform::TRegRoot;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    RegistryTest() : m_dir(false) { platform::SetRegistryBaseFolder(m_dir.Path()); }
    ~RegistryTest() override { platform::SetRegistryBaseFolder(QString()); }

    // Builds the folder that holds one root's keys, e.g. Root("HKEY_LOCAL_MACHINE") is the temp
    // path followed by "HKEY_LOCAL_MACHINE/"; the tests use it to inspect the files directly.
    QString Root(const char* root) const { return m_dir.Path() + QLatin1String(root) + QLatin1Char('/'); }

    testing_support::TTempDir m_dir;
};

// Uses no fixture, so the base folder is still the default and must sit under the user's generic
// config location.
TEST(RegistryBase, LiesUnderTheConfigLocation)
{
    EXPECT_EQ(platform::RegistryBaseFolder(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/mvquelo/registry/"));
}

TEST_F(RegistryTest, ValuesSurviveAnotherObjectAndAnyCase)
{
    TRegistry w(TRegRoot::LocalMachine);
    ASSERT_TRUE(w.OpenKey(QStringLiteral("\\Software\\Mivo\\ 5.40"), true));
    EXPECT_EQ(w.CurrentPath(), QStringLiteral("\\Software\\Mivo\\ 5.40"));
    const QString tricky = QStringLiteral("a=b\\c\nřádek\r");
    ASSERT_TRUE(w.WriteString(QStringLiteral("Path"), QStringLiteral("/opt/mivo")));
    ASSERT_TRUE(w.WriteString(QStringLiteral("x=y"), tricky));
    ASSERT_TRUE(w.WriteString(QStringLiteral("PATH"), QStringLiteral("/srv/mivo"))); // same value, other case

    TRegistry r(TRegRoot::LocalMachine);
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\SOFTWARE\\mivo\\ 5.40"), false));
    EXPECT_EQ(r.ReadString(QStringLiteral("path")), QStringLiteral("/srv/mivo"));
    EXPECT_EQ(r.ReadString(QStringLiteral("x=y")), tricky);
    // The stored name stays "Path", the case first written; the later "PATH" write replaced only
    // the value.
    EXPECT_EQ(r.GetValueNames(), (QStringList{QStringLiteral("Path"), QStringLiteral("x=y")}));
    EXPECT_FALSE(r.ValueExists(QStringLiteral("Company")));
    EXPECT_TRUE(r.ReadString(QStringLiteral("Company")).isEmpty());

    // the roots are apart, and the store is the documented one
    EXPECT_FALSE(TRegistry(TRegRoot::CurrentUser).KeyExists(QStringLiteral("\\Software\\Mivo")));
    // The leading space in " 5.40" is kept in the folder name, and the key's values live in a
    // ".values" file inside it.
    QFile values(Root("HKEY_LOCAL_MACHINE") + QStringLiteral("Software/Mivo/ 5.40/.values"));
    ASSERT_TRUE(values.open(QIODevice::ReadOnly));
    // '=' is written as "\=", a backslash as "\\", newline and carriage return as "\n" and "\r";
    // the Czech letters stay as plain UTF-8.
    EXPECT_EQ(QString::fromUtf8(values.readAll()),
              QStringLiteral("Path=/srv/mivo\nx\\=y=a\\=b\\\\c\\nřádek\\r\n"));
}

TEST_F(RegistryTest, RelativeKeysAndMissingKeys)
{
    TRegistry reg(TRegRoot::CurrentUser);
    // Opening a missing key without create fails and leaves no key open, so the write below has
    // nowhere to go.
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Nothing"), false));
    EXPECT_TRUE(reg.CurrentPath().isEmpty());
    EXPECT_FALSE(reg.WriteString(QStringLiteral("a"), QStringLiteral("b"))); // no key open

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software"), true));
    // A path without a leading backslash is taken relative to the key already open.
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub\\\\Deeper"), true)); // empty names are skipped
    EXPECT_EQ(reg.CurrentPath(), QStringLiteral("\\Software\\Sub\\Deeper"));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\software\\SUB")));
}

TEST_F(RegistryTest, DeleteKeyTakesSubkeysAndLeavesSiblings)
{
    TRegistry reg(TRegRoot::LocalMachine);
    reg.OpenKey(QStringLiteral("\\S\\Maker\\One\\Deep"), true);
    reg.WriteString(QStringLiteral("v"), QStringLiteral("1"));
    reg.OpenKey(QStringLiteral("\\S\\Maker\\Two"), true);
    reg.OpenKey(QStringLiteral("\\S\\Maker"), false);
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\S\\Maker\\One\\Deep"), false));
    // Deleting by a differently cased path still removes One and its subkey Deep.
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\s\\maker\\one")));
    EXPECT_TRUE(reg.CurrentPath().isEmpty()); // the open key went with it
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\S\\Maker\\One")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\S\\Maker\\Two")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\S\\Maker\\One")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\"))); // never a whole root

    reg.OpenKey(QStringLiteral("\\S\\Maker\\Two"), false);
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, KeyNamesCannotLeaveTheirFolderOrHitTheValues)
{
    TRegistry reg(TRegRoot::LocalMachine);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\K"), true));
    reg.WriteString(QStringLiteral("kept"), QStringLiteral("yes"));
    // Each name could collide with the values file, climb out of K, split into two levels, or
    // clash with another name; each must round-trip as its own key.
    for (const QString& name : {QStringLiteral(".values"), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("100%2F")}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\K\\") + name, true));
        reg.WriteString(QStringLiteral("n"), name);
        TRegistry again(TRegRoot::LocalMachine);
        ASSERT_TRUE(again.OpenKey(QStringLiteral("\\K\\") + name, false));
        EXPECT_EQ(again.ReadString(QStringLiteral("n")), name);
    }
    reg.OpenKey(QStringLiteral("\\K"), false);
    EXPECT_EQ(reg.ReadString(QStringLiteral("kept")), QStringLiteral("yes"));
    EXPECT_EQ(reg.GetKeyNames().size(), 4);
    // Only K under the root shows that no name created anything outside K.
    EXPECT_EQ(QDir(Root("HKEY_LOCAL_MACHINE")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("K")});
}

} // namespace

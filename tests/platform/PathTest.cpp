/*
 * Checks the path helpers that turn DOS-style names into host paths. ResolvePath matches each
 * component of an existing path in any case and keeps the given spelling for parts that exist in
 * no case. MapDrive turns a drive letter into the local work root or into the folder its variable
 * names. WildcardMatch, ListFolder and the separator helpers apply the directory-search mask rules
 * and separator checks.
 */
#include "platform/RPath.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using platform::ResolvePath;
using testing_support::TTempDir;

TEST(PathTest, ResolvesMissingComponentsWhateverTheirCase)
{
    TTempDir dir;
    QDir(dir.Path()).mkpath(QStringLiteral("Formular/Sub"));
    dir.Write(QStringLiteral("Formular/Sub/MVQuelo.pts"), "x");

    // Backslashes become slashes and each component takes the case found on disk: FORMULAR to
    // Formular, SUB to Sub, mvquelo.PTS to MVQuelo.pts.
    EXPECT_EQ(ResolvePath(dir.Path() + QStringLiteral("FORMULAR\\SUB\\mvquelo.PTS")),
              dir.Path() + QStringLiteral("Formular/Sub/MVQuelo.pts"));
    // relative names resolve against the current folder
    EXPECT_EQ(ResolvePath(QStringLiteral("formular\\sub\\")), QStringLiteral("Formular/Sub/"));
    // what exists in no case keeps the given spelling, so new files get it
    EXPECT_EQ(ResolvePath(dir.Path() + QStringLiteral("FORMULAR/New.txt")),
              dir.Path() + QStringLiteral("Formular/New.txt"));
}

// With both a.txt and A.TXT present, each spelling resolves to itself, so a case-insensitive match
// never shadows an exact one.
TEST(PathTest, ExactNameWinsOverOtherCase)
{
    TTempDir dir;
    dir.Write(QStringLiteral("a.txt"), "1");
    dir.Write(QStringLiteral("A.TXT"), "2");
    EXPECT_EQ(ResolvePath(dir.File(QStringLiteral("A.TXT"))), dir.File(QStringLiteral("A.TXT")));
    EXPECT_EQ(ResolvePath(dir.File(QStringLiteral("a.txt"))), dir.File(QStringLiteral("a.txt")));
}

TEST(PathTest, DriveLettersMapToTheWorkRootOrTheirVariable)
{
    const QString root = platform::LocalWorkRoot();
    EXPECT_TRUE(root.endsWith(QLatin1Char('/')));
    // The C:\MIVOPRAC prefix is swapped for the work root, so only PRACOVNI/x.txt is appended to
    // it.
    EXPECT_EQ(platform::MapDrive(QStringLiteral("C:\\MIVOPRAC\\PRACOVNI\\x.txt")), root + QStringLiteral("PRACOVNI/x.txt"));
    EXPECT_EQ(platform::MapDrive(QStringLiteral("c:\\mivoprac\\")), root);
    // The variable is unset again two lines later; EXPECT does not abort, so later tests never see
    // it.
    qputenv("MIVO_DRIVE_M", "/srv/m");
    EXPECT_EQ(platform::MapDrive(QStringLiteral("m:\\DATA\\a.dat")), QStringLiteral("/srv/m/DATA/a.dat"));
    qunsetenv("MIVO_DRIVE_M");
    // A letter with neither a fixed mapping nor a variable yields an empty path, and ResolvePath
    // passes that emptiness on.
    EXPECT_TRUE(platform::MapDrive(QStringLiteral("Q:\\x")).isEmpty());
    EXPECT_TRUE(ResolvePath(QStringLiteral("Q:\\x")).isEmpty());
    EXPECT_TRUE(platform::IsAbsolutePath(QStringLiteral("X:\\a")));
    EXPECT_TRUE(platform::IsAbsolutePath(QStringLiteral("/a")));
    EXPECT_FALSE(platform::IsAbsolutePath(QStringLiteral("a\\b")));
}

TEST(PathTest, WildcardsFollowTheDirectorySearch)
{
    struct Row {
        const char* name;
        const char* mask;
        bool match;
    } rows[] = {
        {"a.txt", "*.TXT", true},
        {"README", "*.*", true},      // names without extension match all files
        {"abcbc", "a*c", true},       // the search backtracks, unlike the engine's own masks
        {"abc.qle", "*.qle", true},
        {"abc.qlex", "*.qle", false},
        {"ab", "a?", true},
        {"a", "a?", true},            // "?" at the name's end matches nothing
        {"abc", "*.***", true},
        {"abc", "*.???", true},
        {"abc.t", "*.t??", true},
        {"abc.txt", "*.t??", true},
        {"abc.tx", "*.t?", true},
        {"abc.txtx", "*.t??", false},
        {"ab.txt", "a??.txt", true},  // "?" before the dot matches nothing
        {"a.b", "a?b", false},        // "?" never matches the dot
        {"abc", "abc.t??", false},
        {"abc", "ab", false},
        {"notice", "notice.*", true},
        {"README", "*.***", true},    // a dot followed only by wildcards may end the name
        {"README", "*.?**", true},
        {"README", "*.A**", false},
        {"README", "*.lst", false},
        {"Ářa.QLE", "ář*.qle", true},
    };
    // The names and masks are read as UTF-8 because some rows hold non-ASCII letters.
    for (const Row& r : rows)
        EXPECT_EQ(platform::WildcardMatch(QString::fromUtf8(r.name), QString::fromUtf8(r.mask)), r.match)
            << r.name << " ~ " << r.mask;
}

TEST(PathTest, ListFolderFiltersByMask)
{
    TTempDir dir;
    dir.Write(QStringLiteral("b.QLE"), "");
    dir.Write(QStringLiteral("a.qle"), "");
    dir.Write(QStringLiteral("c.txt"), "");
    // The mask matches in any case and the result comes sorted: b.QLE was written first yet is
    // listed second.
    EXPECT_EQ(platform::ListFolder(dir.Path(), QStringLiteral("*.qle")), QStringList({"a.qle", "b.QLE"}));
}

TEST(PathTest, TrailingSeparators)
{
    const struct {
        const char* folder;
        bool ends;
        const char* with;
    } rows[] = {
        {"", false, ""}, // the current folder stays the current folder
        {"/a/b", false, "/a/b/"},
        {"/a/b/", true, "/a/b/"},
        {"C:\\MIVOPRAC\\", true, "C:\\MIVOPRAC\\"},
        {"C:\\MIVOPRAC", false, "C:\\MIVOPRAC/"},
    };
    for (const auto& row : rows) {
        // Labels any failure with the folder of the row being checked.
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(platform::EndsWithSeparator(QString::fromLatin1(row.folder)), row.ends);
        // A missing separator is added as '/', even after a backslash path such as C:\MIVOPRAC.
        EXPECT_EQ(platform::WithTrailingSeparator(QString::fromLatin1(row.folder)), QString::fromLatin1(row.with));
    }
}

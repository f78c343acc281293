/*
 * Tests the file helpers: wildcard masks, deleting files by mask, file sizes, copying with a
 * progress panel, special folders, and string helpers for positions, tokens, splitting, joining
 * and substrings. TTempDir supplies a scratch folder for each test. TScriptedUi records the panels
 * shown and how many are still open.
 */
#include "base/RaFiles.h"

#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace base;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

TEST(FilesMask, MatchesMask)
{
    // The rows pin down the mask rules. A name without a point gets one appended before matching.
    // A star stops at the first place where the rest of the mask can start, with no backtracking.
    // Any folder part up to a slash or backslash is dropped before matching.
    const struct {
        const char* name;
        const char* mask;
        bool caseSensitive;
        bool matches;
        const char* why;
    } rows[] = {
        {"a.txt", "*.TXT", false, true, "case is ignored"},
        {"a.txt", "*.TXT", true, false, "case counts when asked"},
        {"abc", "a*", false, true, "a trailing star takes the rest"},
        {"abc", "*.*", false, true, "a name without extension gets a point"},
        {"abcbc", "a*c", false, false, "the first c is taken, no backtracking"},
        {"abc", "a*c", false, false, "the appended point is left over"},
        {"abc", "a*c*", false, true, "a final star takes the point"},
        {"a.b.c", "*.c", false, false, "the first point is taken"},
        {".profile.txt", "*.txt", false, false, "the leading point is the first point"},
        {"ab.txt", "a?.t?t", false, true, "question marks take one character each"},
        {"ab", "a?", false, false, "the appended point is left over"},
        {"a.txt", "a.txt?", false, false, "a question mark needs a character"},
        {"dir.d/readme", "r*", false, true, "the folder is dropped"},
        {"dir.d\\readme", "d*", false, false, "a backslash also ends the folder"},
        {"čaj.txt", "ČAJ.*", false, true, "letters with diacritics fold too"},
        {"a.txt", "", false, false, "an empty mask matches nothing"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(row.name), QString::fromUtf8(row.mask), row.caseSensitive),
                  row.matches)
            << row.name << " / " << row.mask << ": " << row.why;
}

TEST(FilesMask, MatchesAnyMaskTrimsEachMask)
{
    // Masks are separated by ';' and the blanks around each mask are trimmed. A case-sensitive
    // match of b.log against *.LOG fails.
    const QString masks = QStringLiteral(" *.txt ; *.LOG ");
    EXPECT_TRUE(MatchesAnyMask(QStringLiteral("b.log"), masks, false));
    EXPECT_TRUE(MatchesAnyMask(QStringLiteral("a.TXT"), masks, false));
    EXPECT_FALSE(MatchesAnyMask(QStringLiteral("b.dat"), masks, false));
    EXPECT_FALSE(MatchesAnyMask(QStringLiteral("b.log"), masks, true));
}

// Lists every entry, hidden ones too, sorted by name and without . and .., so leftover or wrongly
// kept files show up.
QStringList Entries(const TTempDir& dir)
{
    return QDir(dir.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

TEST(FilesDelete, DeletesMatchingFilesWhateverTheirCase)
{
    TTempDir dir;
    for (const char* name : {"A.TXT", "b.txt", "c.Log", "keep.dat"})
        dir.Write(QString::fromLatin1(name), "x");
    // This folder matches *.txt but must survive: only files are deleted.
    QDir(dir.Path()).mkdir(QStringLiteral("sub.txt"));

    // A.TXT and c.Log are removed too, because matching ignores case.
    EXPECT_TRUE(DeleteFilesMatching(dir.Path().chopped(1), QStringLiteral("*.txt;*.log")));
    EXPECT_EQ(Entries(dir), (QStringList{QStringLiteral("keep.dat"), QStringLiteral("sub.txt")}));
}

TEST(FilesDelete, NothingMatchingGivesFalse)
{
    TTempDir dir;
    dir.Write(QStringLiteral("keep.dat"), "x");
    // The result is false both when no file matches and when the folder does not exist.
    EXPECT_FALSE(DeleteFilesMatching(dir.Path(), QStringLiteral("*.txt")));
    EXPECT_FALSE(DeleteFilesMatching(dir.File(QStringLiteral("missing")), QStringLiteral("*.*")));
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("keep.dat")});
}

TEST(FilesDelete, ByMasksStopsAtTheFirstFailure)
{
    TTempDir dir;
    dir.Write(QStringLiteral("a.tmp"), "x");
    dir.Write(QStringLiteral("b.dat"), "x");
    // The first mask matches nothing, so the call returns false and a.tmp is left. This shows the
    // later mask is never applied.
    EXPECT_FALSE(DeleteFilesByMasks({dir.File(QStringLiteral("*.none")), dir.File(QStringLiteral("*.tmp"))}));
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("a.tmp"))));
    // B.* removes b.dat even though the case differs.
    EXPECT_TRUE(DeleteFilesByMasks({dir.File(QStringLiteral("*.tmp")), dir.File(QStringLiteral("B.*"))}));
    EXPECT_TRUE(Entries(dir).isEmpty());
}

TEST(FilesDelete, BareMaskMeansTheCurrentFolder)
{
    TTempDir dir; // also the current folder
    dir.Write(QStringLiteral("zorvu.exe"), "x");
    dir.Write(QStringLiteral("other.exe"), "x");
    // A mask without a folder is applied in the current folder, and case is ignored.
    EXPECT_TRUE(DeleteFilesByMask(QStringLiteral("Zorvu.*")));
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("other.exe")});
}

TEST(FilesDelete, DeleteFileIfExists)
{
    TTempDir dir;
    // A missing file counts as success.
    EXPECT_TRUE(DeleteFileIfExists(dir.File(QStringLiteral("missing.txt"))));
    dir.Write(QStringLiteral("old.pdf"), "x");
    EXPECT_TRUE(DeleteFileIfExists(dir.File(QStringLiteral("OLD.PDF"))));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("old.pdf"))));
    QDir(dir.Path()).mkdir(QStringLiteral("folder"));
    // The call returns true for a folder, but the folder stays in place.
    EXPECT_TRUE(DeleteFileIfExists(dir.File(QStringLiteral("folder"))));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("folder"))).isDir());
}

TEST(FilesSize, GetFileSize64)
{
    TTempDir dir;
    dir.Write(QStringLiteral("data.bin"), QByteArray(5, 'x'));
    // The name's case differs from the file on disk and the size is still found. A missing file
    // gives 0.
    EXPECT_EQ(GetFileSize64(dir.File(QStringLiteral("DATA.BIN"))), 5);
    EXPECT_EQ(GetFileSize64(dir.File(QStringLiteral("missing.bin"))), 0);
}

TEST(FilesCopy, ReplacesTheDestinationUnderThePanel)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString source = dir.Write(QStringLiteral("zdroj.txt"), "new");
    // The source's modification time is set three days back, so the test can check that the copy
    // carries it to the target.
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The target is longer than the source, so leftover bytes would show if the target were
    // written over in place instead of replaced.
    const QString target = dir.Write(QStringLiteral("cil.txt"), "older and longer");

    EXPECT_TRUE(CopyFileWithPanel(source, target, true));
    EXPECT_EQ(dir.Read(QStringLiteral("cil.txt")), QByteArray("new"));
    EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
    // No temporary file remains beside the source and target.
    EXPECT_EQ(Entries(dir), (QStringList{QStringLiteral("cil.txt"), QStringLiteral("zdroj.txt")}));
    // The panel text has two parts joined by '|' and names the source and the target. openPanels
    // of 0 means the panel was closed again.
    EXPECT_EQ(ui.panelsShown,
              QStringList{QStringLiteral("Probíhá přenos souboru \"%1\"|do \"%2\"").arg(source, target)});
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(FilesCopy, MissingSourceLeavesTheDestinationIntact)
{
    TTempDir dir;
    TScriptedUi ui;
    dir.Write(QStringLiteral("cil.txt"), "keep me");
    // A missing source gives false, leaves the target's contents alone and leaves no extra file or
    // open panel.
    EXPECT_FALSE(CopyFileWithPanel(dir.File(QStringLiteral("missing.txt")), dir.File(QStringLiteral("cil.txt")), true));
    EXPECT_EQ(dir.Read(QStringLiteral("cil.txt")), QByteArray("keep me"));
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("cil.txt")});
    EXPECT_EQ(ui.openPanels, 0);
}

TEST(FilesCopy, WithoutPanelAndIntoAMissingFolder)
{
    TTempDir dir;
    TScriptedUi ui;
    const QString source = dir.Write(QStringLiteral("zdroj.txt"), "data");
    EXPECT_TRUE(CopyFileWithPanel(source, dir.File(QStringLiteral("new.txt")), false));
    EXPECT_EQ(dir.Read(QStringLiteral("new.txt")), QByteArray("data"));
    // Copying into a folder that does not exist fails instead of creating the folder. With the
    // panel flag false, no panel is shown.
    EXPECT_FALSE(CopyFileWithPanel(source, dir.File(QStringLiteral("nowhere/new.txt")), false));
    EXPECT_TRUE(ui.panelsShown.isEmpty());
}

TEST(FilesSpecial, FoldersHaveNoTrailingSeparator)
{
    // Each folder id must give a non-empty path without a trailing '/'.
    for (TSpecialFolder id : {TSpecialFolder::Desktop, TSpecialFolder::Programs, TSpecialFolder::AppData,
                              TSpecialFolder::Personal, TSpecialFolder::Temp, TSpecialFolder::Fonts})
        EXPECT_FALSE(GetSpecialFolder(id).isEmpty() || GetSpecialFolder(id).endsWith(QLatin1Char('/')))
            << int(id) << ": " << GetSpecialFolder(id);
    EXPECT_EQ(GetSpecialFolder(TSpecialFolder::Temp), QDir::tempPath());
}

TEST(FilesText, PosFrom)
{
    // Positions are 1-based. A start of 0 acts like 1, a start past the text gives 0, and an empty
    // substring gives 0.
    const struct {
        const char* sub;
        const char* text;
        int start;
        int pos;
    } rows[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 0, 2}, {"b", "abcb", 5, 0},
        {"", "abc", 1, 0},   {"cd", "abc", 2, 0}, {"x", "abc", 1, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PosFrom(QString::fromLatin1(row.sub), QString::fromLatin1(row.text), row.start), row.pos)
            << row.sub << " in " << row.text << " from " << row.start;
}

TEST(FilesText, NthToken)
{
    const QString text = QStringLiteral("a;b;;c");
    // Tokens are counted from 0. An empty token between two separators is kept, and an index past
    // the last token gives an empty string.
    const char* expected[] = {"a", "b", "", "c", ""};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(NthToken(text, n, QStringLiteral(";")), QString::fromLatin1(expected[n])) << n;
    EXPECT_EQ(NthToken(QStringLiteral(";a"), 0, QStringLiteral(";")), QString());
    // With a start of 3 the leading "x;" is skipped, so token 1 is "b".
    EXPECT_EQ(NthToken(QStringLiteral("x;a;b"), 1, QStringLiteral(";"), 3), QStringLiteral("b"));
    EXPECT_EQ(NthToken(text, -1, QStringLiteral(";")), QString());
}

TEST(FilesText, SplitText)
{
    // CR LF and LF also end items. An inner empty item is kept, but a trailing separator adds no
    // empty item, and empty text gives an empty list.
    const struct {
        const char* text;
        bool trim;
        QStringList items;
    } rows[] = {
        {"a; b ;c", true, {"a", "b", "c"}},
        {"a; b ;c", false, {"a", " b ", "c"}},
        {"a;b\r\nc\nd", false, {"a", "b", "c", "d"}},
        {"a;;b", false, {"a", "", "b"}},
        {"a;", false, {"a"}},
        {"", false, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SplitText(QStringLiteral(";"), QString::fromLatin1(row.text), row.trim), row.items) << row.text;
    // The text is split at any of the listed separators.
    EXPECT_EQ(SplitTextMulti({QStringLiteral(", "), QStringLiteral("|")}, QStringLiteral("a, b|c"), false),
              (QStringList{"a", "b", "c"}));
}

TEST(FilesText, JoinText)
{
    const QStringList items{QStringLiteral("a"), QStringLiteral("  "), QStringLiteral("b")};
    // With true, blank items are dropped; with false, they are joined as they are.
    EXPECT_EQ(JoinText(QStringLiteral(", "), items, true), QStringLiteral("a, b"));
    EXPECT_EQ(JoinText(QStringLiteral(", "), items, false), QStringLiteral("a,   , b"));
    EXPECT_EQ(JoinText(QStringLiteral(", "), {}, true), QString());
}

TEST(FilesText, SubstringFrom)
{
    const QString text = QStringLiteral("abcdef");
    // Starts are 0-based and a negative start counts from the end, so -2 gives "ef". A negative
    // count leaves that many characters off the end, so (1, -1) gives "bcde". A start before the
    // text is clamped, so (-10, 2) gives "ab". A range that ends before its start, such as (4, -3)
    // ending at 3, gives an empty string.
    const struct {
        int start;
        int count;
        const char* result;
    } rows[] = {
        {1, 2, "bc"}, {-2, ToTextEnd, "ef"}, {1, -1, "bcde"}, {10, 2, ""}, {-10, 2, "ab"}, {4, -3, ""}, {0, 0, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SubstringFrom(text, row.start, row.count), QString::fromLatin1(row.result))
            << row.start << ", " << row.count;
    // TextFrom returns everything from index 2 to the end.
    EXPECT_EQ(TextFrom(text, 2), QStringLiteral("cdef"));
}

} // namespace

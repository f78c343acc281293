#include "base/RaReplaceFile.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

using testing_support::TTempDir;

namespace {

QStringList FolderEntries(const TTempDir& dir)
{
    return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(ReplaceFileTest, AFailingWriterLeavesTheOldTargetIntactAndNoTemporaryFile)
{
    TTempDir dir;
    dir.Write(QStringLiteral("vystup.dbf"), "old export");
    QString reason;
    EXPECT_FALSE(base::WriteReplacing(
        dir.File(QStringLiteral("vystup.dbf")),
        [](QIODevice& out) {
            out.write("half of the new");
            return false;
        },
        &reason));
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "old export");
    EXPECT_EQ(FolderEntries(dir), QStringList{QStringLiteral("vystup.dbf")});
}

TEST(ReplaceFileTest, AWriterThatRaisesLeavesTheOldTargetIntact)
{
    TTempDir dir;
    dir.Write(QStringLiteral("vystup.dbf"), "old export");
    EXPECT_THROW(base::WriteReplacing(
                     dir.File(QStringLiteral("vystup.dbf")),
                     [](QIODevice& out) -> bool {
                         out.write("half");
                         throw std::runtime_error("disk gone");
                     },
                     nullptr),
                 std::runtime_error);
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "old export");
    EXPECT_EQ(FolderEntries(dir).size(), 1);
}

TEST(ReplaceFileTest, ASuccessfulWriteReplacesTheTargetKeepingItsPermissions)
{
    TTempDir dir;
    const QString target = dir.Write(QStringLiteral("vystup.dbf"), "old export");
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    QFile::setPermissions(target, permissions);
    EXPECT_TRUE(base::WriteReplacing(
        target, [](QIODevice& out) { return out.write("new export") == 10; }, nullptr));
    EXPECT_EQ(dir.Read(QStringLiteral("vystup.dbf")), "new export");
    EXPECT_EQ(QFile::permissions(target) & 0x7077, permissions);
    EXPECT_EQ(FolderEntries(dir).size(), 1);
}

TEST(ReplaceFileTest, AReplacedFileIsNeverOpenToOthers)
{
    const struct {
        mode_t before;
        mode_t after;
    } rows[] = {
        {0666, 0660},
        {0644, 0640},
        {0604, 0600},
        {0660, 0660},
    };
    for (const auto& row : rows) {
        TTempDir dir;
        const QString target = dir.Write(QStringLiteral("vystup.xls"), "old export");
        ::chmod(QFile::encodeName(target).constData(), row.before);
        EXPECT_TRUE(base::WriteReplacing(
            target, [](QIODevice& out) { return out.write("new export") == 10; }, nullptr));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.after) << std::oct << row.before;
    }
}

TEST(ReplaceFileTest, AWriterByNameWritesTheTemporaryPath)
{
    TTempDir dir;
    base::TReplacingFile file(dir.File(QStringLiteral("novy.pdf")));
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.TemporaryPath().startsWith(dir.Path()));
    file.CloseDevice();
    {
        QFile other(file.TemporaryPath());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("%PDF");
    }
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("novy.pdf")))) << "nothing shows before the commit";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(dir.Read(QStringLiteral("novy.pdf")), "%PDF");
    EXPECT_EQ(FolderEntries(dir), QStringList{QStringLiteral("novy.pdf")});
}

TEST(ReplaceFileTest, AMissingFolderIsReported)
{
    TTempDir dir;
    QString reason;
    EXPECT_FALSE(base::WriteReplacing(
        dir.File(QStringLiteral("chybi/a.pdf")), [](QIODevice&) { return true; }, &reason));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("3 - "))) << reason;
    EXPECT_EQ(base::CheckReplaceable(dir.File(QStringLiteral("chybi/a.pdf"))), 3);
    EXPECT_EQ(base::CheckReplaceable(dir.File(QStringLiteral("novy.pdf"))), 0);
}

} // namespace

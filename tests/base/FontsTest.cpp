#include "base/RaFonts.h"
#include "base/RaUnzip.h"

#include "support/LogLines.h"
#include "support/OwnFamilyFont.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace base;
using testing_support::FontOfItsOwnFamily;
using testing_support::LogLines;
using testing_support::OwnFamily;
using testing_support::TTempDir;

namespace {

constexpr qint64 MiB = 1024 * 1024;

void Put16(QByteArray& bytes, qint64 at, quint16 value)
{
    qToBigEndian(value, bytes.data() + at);
}

void Put32(QByteArray& bytes, qint64 at, quint32 value)
{
    qToBigEndian(value, bytes.data() + at);
}

quint16 Get16(const QByteArray& bytes, qint64 at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// The font with a last table "junk" of the given size (zeros) added behind
// its own tables: the bytes up to where that table begins, and where it
// ends.
QByteArray WithJunkTable(const QByteArray& font, qint64 junk, qint64& tablesEnd)
{
    const int tables = Get16(font, 4);
    const qint64 directory = 12 + 16 * qint64(tables);
    QByteArray grown = font.left(directory) + QByteArray(16, '\0') + font.mid(directory);
    Put16(grown, 4, quint16(tables + 1));
    for (int i = 0; i < tables; ++i) {
        const qint64 entry = 12 + 16 * qint64(i);
        Put32(grown, entry + 8, qFromBigEndian<quint32>(grown.constData() + entry + 8) + 16);
    }
    grown.append(QByteArray((4 - grown.size() % 4) % 4, '\0'));
    grown.replace(directory, 4, "junk");
    Put32(grown, directory + 8, quint32(grown.size()));
    Put32(grown, directory + 12, quint32(junk));
    tablesEnd = grown.size() + junk;
    return grown;
}

// Writes the bytes and lets the file run on to size with a hole (no disk
// is written for the zeros).
void WriteFont(const QString& path, const QByteArray& bytes, qint64 size)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    EXPECT_TRUE(file.resize(std::max<qint64>(size, bytes.size())));
}

class FontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = FontOfItsOwnFamily();
        if (font.isEmpty())
            GTEST_SKIP() << "no Liberation Serif on this system";
        ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("FONTS")));
        ForgetRegisteredFonts();
    }
    void TearDown() override { ForgetRegisteredFonts(); }

    QString Font(const QString& name) const { return dir.File(QStringLiteral("FONTS/") + name); }
    // The font with a junk table of the given size; what its tables cover.
    qint64 PutFontWithJunkTable(const QString& name, qint64 junk) const
    {
        qint64 end = 0;
        const QByteArray start = WithJunkTable(font, junk, end);
        WriteFont(Font(name), start, end);
        return end;
    }
    QStringList Log() const { return LogLines(dir.File(QStringLiteral("Raexitw.err"))); }

    TTempDir dir;
    QByteArray font;
};

} // namespace

TEST_F(FontsTest, TheTablesEndWhereTheDirectorySays)
{
    qint64 junkEnd = 0;
    const QByteArray withJunk = WithJunkTable(font, 1001, junkEnd);
    const auto edited = [&](const std::function<void(QByteArray&)>& edit) {
        QByteArray bytes = font;
        edit(bytes);
        return bytes;
    };
    const struct {
        const char* why;
        QByteArray bytes;
        qint64 fileSize;
        qint64 end;
    } rows[] = {
        {"the font as shipped", font, font.size(), font.size()},
        {"junk behind the tables is none of the font", font + QByteArray(5000, 'x'), font.size() + 5000, font.size()},
        {"a table of its own counts however large, with its padding", withJunk, junkEnd + 7, junkEnd + 3},
        {"a last table the file holds without padding", withJunk, junkEnd, junkEnd},
        {"a table past the file's end", font, font.size() - 1, -1},
        {"a table inside the directory", edited([](QByteArray& b) { Put32(b, 12 + 8, 0); }), font.size(), -1},
        {"a table far past the file", edited([](QByteArray& b) { Put32(b, 12 + 8, 0xfffffff0); }), font.size(), -1},
        {"a font collection is no single font", edited([](QByteArray& b) { b.replace(0, 4, "ttcf"); }), font.size(),
         -1},
        {"no tables", edited([](QByteArray& b) { Put16(b, 4, 0); }), font.size(), -1},
        {"a directory longer than the file", font.left(40), 40, -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TrueTypeTablesEnd(row.bytes, row.fileSize), row.end) << row.why;
    EXPECT_EQ(TrueTypeDirectoryLength(font.left(12)), 12 + 16 * Get16(font, 4));
}

// An office's fonts fit the bound; past it each font is skipped, told in
// the error log, and costs nothing.
TEST_F(FontsTest, FontsPastTheMemoryBoundAreSkippedAndLogged)
{
    qint64 kept = 0;
    const qint64 junk = FontFileMaxBytes - 2 * MiB; // large fonts, as many as fit
    qint64 one = 0;
    WithJunkTable(font, junk, one);
    for (int i = 1; kept + one <= FontsMaxBytes; ++i)
        kept += PutFontWithJunkTable(QStringLiteral("a%1.ttf").arg(i), junk);
    PutFontWithJunkTable(QStringLiteral("a~ %2.ttf"), junk); // the bound is reached
    WriteFont(Font(QStringLiteral("b.ttf")), font, font.size()); // a small font still fits
    kept += font.size();
    PutFontWithJunkTable(QStringLiteral("c.ttf"), FontFileMaxBytes); // larger than any font
    RegisterFontFolder(dir.File(QStringLiteral("FONTS/")));

    EXPECT_EQ(RegisteredFontBytes(), kept);
    EXPECT_LE(RegisteredFontBytes(), FontsMaxBytes);
    const QString folder = Font(QString());
    const QStringList told = Log().filter(folder);
    EXPECT_EQ(told, QStringList({QStringLiteral("  Písma ze složky \"%1\" vynechána:").arg(folder),
                                 QStringLiteral("  \"%1a~ %2.ttf\": písma složky smějí v paměti zabrat nejvýše %3 MB. "
                                                "Ponechte ve složce jen písma, která se používají.")
                                     .arg(folder, QStringLiteral("%2"), QString::number(FontsMaxBytes / MiB)),
                                 QStringLiteral("  \"%1c.ttf\": písmo je větší než 32 MB.").arg(folder)}));

    RegisterFontFolder(dir.File(QStringLiteral("FONTS/"))); // looked at again: nothing registered twice
    EXPECT_EQ(RegisteredFontBytes(), kept);
}

// A file that runs on far behind its font (a member's padding) costs only
// what its tables cover, and the font is served from that.
TEST_F(FontsTest, PaddingBehindTheTablesCostsNothing)
{
    WriteFont(Font(QStringLiteral("pismo.ttf")), font, 200 * MiB);
    RegisterFontFolder(dir.File(QStringLiteral("FONTS/")));
    EXPECT_EQ(RegisteredFontBytes(), font.size());
    EXPECT_TRUE(QFontDatabase::families().contains(OwnFamily));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("Raexitw.err"))));
}

// More fonts than a start registers: the first ones in the order of their
// names, and the one where it stopped told.
TEST_F(FontsTest, FontsPastTheCountAreLeftAndLogged)
{
    const QString first = Font(QStringLiteral("f000.ttf"));
    WriteFont(first, font, font.size());
    for (int i = 1; i <= MaxRegisteredFonts; ++i) { // links of one file: the names count
        const QString name = Font(QStringLiteral("f%1.ttf").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()), 0);
    }
    RegisterFontFolder(dir.File(QStringLiteral("FONTS/")));
    EXPECT_EQ(RegisteredFontBytes(), MaxRegisteredFonts * font.size());
    const QString told = QStringLiteral("  \"%1\" a další soubory za ním: načte se nejvýše 200 písem. Ponechte ve "
                                        "složce jen písma, která se používají.")
                             .arg(Font(QStringLiteral("f200.ttf")));
    EXPECT_EQ(Log().filter(QStringLiteral(".ttf")), QStringList(told));
}

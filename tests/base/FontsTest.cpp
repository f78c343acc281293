#include "base/RaFonts.h"
#include "base/RaUnzip.h"

#include "ui/RaTextExtent.h"

#include "support/LogLines.h"
#include "support/OwnFamilyFont.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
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
    QStringList Log() const
    {
        const QString log = dir.File(QStringLiteral("Raexitw.err"));
        return QFile::exists(log) ? LogLines(log) : QStringList();
    }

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

namespace {

using testing_support::OwnNames;
using testing_support::TNameRecord;
using testing_support::WithNames;

// The name records of a face named by one kind of record only, or with one
// of them taken out.
QList<TNameRecord> Without(QList<TNameRecord> records, quint16 id)
{
    records.removeIf([id](const TNameRecord& r) { return r.id == id; });
    return records;
}

} // namespace

// A face is registered by the full name a user sees, read from the Windows
// Unicode records as from the Macintosh and Unicode ones; the family the
// notice's font dialog offers is the one text is then set in. A face
// without a name that can be read, or a file that is no single font, is
// named in the error log with its reason.
TEST_F(FontsTest, AFaceIsRegisteredByItsNameOfEveryKindOfRecordAndARefusedOneIsLogged)
{
    const QString noFullName = QStringLiteral("tabulka jmen písma neuvádí jeho úplné jméno.");
    const struct {
        const char* why;
        QByteArray bytes;
        QString refused; // empty: registered
    } rows[] = {
        {"Windows names only", WithNames(font, OwnNames(3, 1, 0x409)), {}},
        {"Windows names of the full repertoire", WithNames(font, OwnNames(3, 10, 0x409)), {}},
        {"Windows names in Czech only", WithNames(font, OwnNames(3, 1, 0x405)), {}},
        {"a symbol font's Windows names", WithNames(font, OwnNames(3, 0, 0x409)), {}},
        {"Unicode names only", WithNames(font, OwnNames(0, 3, 0)), {}},
        {"a Macintosh name only", WithNames(font, OwnNames(1, 0, 0)), {}},
        {"no full name", WithNames(font, Without(OwnNames(3, 1, 0x409), 4)), noFullName},
        {"names of an encoding not read (Shift JIS)", WithNames(font, OwnNames(3, 2, 0x411)), noFullName},
        {"no font", QByteArray("[Pisma]\r\nArial=arial.ttf\r\n"), QStringLiteral("není to písmo TrueType ani OpenType.")},
        {"a font collection", QByteArray("ttcf\0\1\0\0\0\0\0\1\0\0\0\14", 16) + font,
         QStringLiteral("sbírka písem (TTC) se nenačítá, do složky patří jednotlivá písma.")},
    };
    int row = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.why);
        ForgetRegisteredFonts();
        const QString folder = QStringLiteral("FONTS/%1/").arg(++row);
        ASSERT_TRUE(QDir(dir.Path()).mkpath(folder));
        const QString path = dir.File(folder + QStringLiteral("pismo.ttf"));
        WriteFont(path, r.bytes, r.bytes.size());
        RegisterFontFolder(dir.File(folder));

        const QStringList told = Log().filter(path);
        QStringList offered;
        ui::ListFontNames(true, offered);
        QFont set(OwnFamily, 12);
        const QFontInfo used(set);
        if (r.refused.isEmpty()) {
            EXPECT_EQ(RegisteredFontBytes(), r.bytes.size());
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n'));
            EXPECT_TRUE(offered.contains(OwnFamily)) << "the notice's font dialog offers the family";
            EXPECT_EQ(used.family(), OwnFamily) << "and text set in that family is set in the face";
        } else {
            EXPECT_EQ(RegisteredFontBytes(), 0);
            EXPECT_EQ(told, QStringList(QStringLiteral("  \"%1\": %2").arg(path, r.refused)));
            EXPECT_FALSE(offered.contains(OwnFamily));
        }
    }
}

// The full name comes from the best record whose text lies within the name
// table and reads as a name; a table or a record that reaches past its
// bounds is never read there.
TEST_F(FontsTest, TheFullNameIsReadFromTheBestRecordWithinTheTable)
{
    const auto named = [](quint16 platform, quint16 encoding, quint16 language, const QString& text) {
        return TNameRecord{platform, encoding, language, 4, text};
    };
    // the font with the records, edited where its name table's directory
    // entry and the table lie
    const auto edited = [&](const QList<TNameRecord>& records,
                            const std::function<void(QByteArray&, qint64 entry, qint64 table)>& edit) {
        QByteArray bytes = WithNames(font, records);
        for (int i = 0; i < Get16(bytes, 4); ++i) {
            const qint64 entry = 12 + 16 * i;
            if (bytes.mid(entry, 4) == "name") {
                edit(bytes, entry, qFromBigEndian<quint32>(bytes.constData() + entry + 8));
                break;
            }
        }
        return bytes;
    };
    // the field (0 platform ... 5 offset of the text) of the first record
    const auto field = [](int at, quint16 value) {
        return [=](QByteArray& bytes, qint64, qint64 table) { Put16(bytes, table + 6 + 2 * at, value); };
    };
    const QString damaged = QStringLiteral("tabulka jmen písma je poškozená.");
    const TNameRecord mac = named(1, 0, 0, QStringLiteral("Mac Serif"));
    const TNameRecord windows = named(3, 1, 0x409, QStringLiteral("Win Serif"));
    const TNameRecord czech = named(3, 1, 0x405, QStringLiteral("Patkové"));
    const TNameRecord german = named(3, 1, 0x407, QStringLiteral("Serifen"));
    const struct {
        const char* why;
        QByteArray bytes;
        QString name;
        QString failure;
    } rows[] = {
        {"the Windows English record before the Macintosh one", WithNames(font, {mac, windows}), windows.text, {}},
        {"the Macintosh English record before a Windows one of another language", WithNames(font, {czech, mac}),
         mac.text, {}},
        {"the Unicode platform's before the Macintosh one",
         WithNames(font, {mac, named(0, 4, 0, QStringLiteral("Uni Serif"))}), QStringLiteral("Uni Serif"), {}},
        {"of other languages the lowest", WithNames(font, {german, czech}), czech.text, {}},
        {"Macintosh Roman's upper half", WithNames(font, {named(1, 0, 0, QString::fromLatin1("Caf\x8e"))}),
         QStringLiteral("Café"), {}},
        {"an odd length of UTF-16", edited({windows}, field(4, 17)), {}, damaged},
        {"a text past the table", edited({windows}, field(5, 60000)), {}, damaged},
        {"a better record past the table leaves the next", edited({windows, mac}, field(5, 60000)), mac.text, {}},
        {"a name longer than a name is", WithNames(font, {named(3, 1, 0x409, QString(FontNameMaxBytes, 'x'))}),
         {}, damaged},
        {"a control character", WithNames(font, {named(3, 1, 0x409, QStringLiteral("Win\nSerif"))}), {}, damaged},
        {"more records than the table holds",
         edited({windows}, [](QByteArray& b, qint64, qint64 table) { Put16(b, table + 2, 5000); }), {}, damaged},
        {"a table past the bytes",
         edited({windows}, [](QByteArray& b, qint64 entry, qint64 table) { Put32(b, entry + 12, quint32(b.size() - table + 1)); }),
         {}, damaged},
        {"no name table", edited({windows}, [](QByteArray& b, qint64 entry, qint64) { b.replace(entry, 4, "nome"); }),
         {}, QStringLiteral("písmo nemá tabulku jmen.")},
    };
    for (const auto& r : rows) {
        QString why;
        EXPECT_EQ(ReadFontFullName(r.bytes, &why), r.name) << r.why;
        EXPECT_EQ(why, r.failure) << r.why;
    }
}

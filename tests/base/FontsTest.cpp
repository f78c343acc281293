#include "base/RaFonts.h"
#include "base/RaUnzip.h"

#include "ui/RaTextExtent.h"

#include "platform/RFile.h"

#include "support/ChildProcess.h"
#include "support/GroupUsers.h"
#include "support/LeaseHolder.h"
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
#include <sys/stat.h>
#include <unistd.h>

using namespace base;
using testing_support::CollectionOf;
using testing_support::FontOfItsOwnFamily;
using testing_support::LogLines;
using testing_support::OwnFamily;
using testing_support::WideFamily;
using testing_support::WideFontOfItsOwnFamily;
using platform::SystemErrorText;
using platform::ErrAccessDenied;
using platform::ErrForeignLink;
using platform::ErrNotPlainFile;
using platform::ErrSharingViolation;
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

TEST_F(FontsTest, TheTablesEndWhereTheDirectoriesSay)
{
    qint64 junkEnd = 0;
    const QByteArray withJunk = WithJunkTable(font, 1001, junkEnd);
    const auto edited = [](QByteArray bytes, const std::function<void(QByteArray&)>& edit) {
        edit(bytes);
        return bytes;
    };
    const auto upTo = [](const QByteArray& bytes, qint64 size) { return bytes + QByteArray(size - bytes.size(), '\0'); };
    const QByteArray pair = CollectionOf({font, font});
    const qint64 directory = 12 + 16 * Get16(font, 4);
    const qint64 secondFace = 20 + directory; // the header of two, the first face's directory
    const struct {
        const char* why;
        QByteArray bytes;
        qint64 end;
    } rows[] = {
        {"the font as shipped", font, font.size()},
        {"junk behind the tables is none of the font", font + QByteArray(5000, 'x'), font.size()},
        {"a table of its own counts however large, with its padding", upTo(withJunk, junkEnd + 7), junkEnd + 3},
        {"a last table the file holds without padding", upTo(withJunk, junkEnd), junkEnd},
        {"a table past the file's end", font.left(font.size() - 1), -1},
        {"a table inside the directory", edited(font, [](QByteArray& b) { Put32(b, 12 + 8, 0); }), -1},
        {"a table far past the file", edited(font, [](QByteArray& b) { Put32(b, 12 + 8, 0xfffffff0); }), -1},
        {"no tables", edited(font, [](QByteArray& b) { Put16(b, 4, 0); }), -1},
        {"more tables than a font has", edited(font, [](QByteArray& b) { Put16(b, 4, FontMaxTables + 1); }), -1},
        {"a directory longer than the file", font.left(40), -1},
        {"a collection ends with its furthest face's tables", pair + QByteArray(5000, 'x'), pair.size()},
        {"a collection's face past the file", edited(pair, [](QByteArray& b) { Put32(b, 16, 0x7ffffff0); }), -1},
        {"a collection's face in its header", edited(pair, [](QByteArray& b) { Put32(b, 16, 8); }), -1},
        {"a collection's table past the file",
         edited(pair, [&](QByteArray& b) { Put32(b, secondFace + 12 + 12, 0x7ffffff0); }), -1},
        {"a collection's table inside the directories",
         edited(pair, [&](QByteArray& b) { Put32(b, secondFace + 12 + 8, quint32(secondFace)); }), -1},
        {"a collection of more faces than are read",
         edited(pair, [](QByteArray& b) { Put32(b, 8, FontCollectionMaxFaces + 1); }), -1},
        {"a collection of no faces", edited(pair, [](QByteArray& b) { Put32(b, 8, 0); }), -1},
        {"a collection of an unknown version", edited(pair, [](QByteArray& b) { Put16(b, 4, 3); }), -1},
        {"a collection's face that is no font", edited(pair, [&](QByteArray& b) { b.replace(secondFace, 4, "ttcf"); }),
         -1},
    };
    for (const auto& row : rows) {
        QString why;
        EXPECT_EQ(FontFileTablesEnd(row.bytes, FontFileMaxBytes, why), row.end) << row.why;
        EXPECT_EQ(why.isEmpty(), row.end >= 0) << row.why << ": " << why.toStdString();
    }

    // directories reaching past the limit are never read there: the font is larger
    const struct {
        const char* why;
        QByteArray bytes;
        qint64 limit;
    } large[] = {
        {"a font's directory", font, 40},
        {"a collection's face", edited(upTo(pair, pair.size() + 2 * directory),
                                       [&](QByteArray& b) { Put32(b, 16, quint32(pair.size() + directory)); }),
         pair.size()},
    };
    for (const auto& row : large) {
        qint64 asked = 0;
        const auto read = [&](qint64 length, QByteArray& bytes) {
            asked = std::max(asked, length);
            bytes = row.bytes.left(length);
            return length <= row.bytes.size();
        };
        QString why;
        EXPECT_GT(FontFileTablesEnd(row.bytes.size(), row.limit, read, why), row.limit) << row.why;
        EXPECT_LE(asked, row.limit) << row.why;
    }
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

// The error log named the first 20 files refused and then only how many
// more: each is named, one line for each.
TEST_F(FontsTest, EveryRefusedFileIsNamedInTheLog)
{
    QStringList refused;
    for (int i = 0; i < 30; ++i) {
        refused << Font(QStringLiteral("x%1.ttf").arg(i, 2, 10, QLatin1Char('0')));
        WriteFont(refused.last(), QByteArray("no font here"), 12);
    }
    RegisterFontFolder(dir.File(QStringLiteral("FONTS/")));
    const QString folder = Font(QString());
    const QStringList told = Log().filter(folder);
    ASSERT_EQ(told.size(), 1 + refused.size()) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(told[0], QStringLiteral("  Písma ze složky \"%1\" vynechána:").arg(folder));
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(told[i + 1].startsWith(QStringLiteral("  \"%1\": ").arg(refused[i]))) << told[i + 1].toStdString();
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
    const auto withCount = [](QByteArray collection, quint32 faces) {
        Put32(collection, 8, faces);
        return collection;
    };
    const auto withFaceAt = [](QByteArray collection, int face, quint32 at) {
        Put32(collection, 12 + 4 * face, at);
        return collection;
    };
    // the face's "head" table named by none of its entries
    const auto withoutHead = [](QByteArray collection, int face) {
        const qint64 directory = qFromBigEndian<quint32>(collection.constData() + 12 + 4 * face);
        for (int i = 0; i < Get16(collection, directory + 4); ++i)
            if (collection.mid(directory + 12 + 16 * i, 4) == "head")
                collection.replace(directory + 12 + 16 * i, 4, "hexd");
        return collection;
    };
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
        {"a collection of more faces than are read", withCount(CollectionOf({font, font}), 65),
         QStringLiteral("sbírka uvádí 65 písem, načte se sbírka nejvýše 64 písem.")},
        {"a collection whose second face lies outside", withFaceAt(CollectionOf({font, font}), 1, 0x7ffffff0),
         QStringLiteral("tabulky písma leží mimo soubor (písmo je poškozené).")},
        {"a collection with a face the font library cannot read", withoutHead(CollectionOf({font, font}), 1),
         QStringLiteral("knihovna písem přijala jen 1 z 2 písem sbírky (sbírka je poškozená).")},
        {"a collection with a face of no full name",
         CollectionOf({font, WithNames(font, Without(OwnNames(3, 1, 0x409), 4))}),
         QStringLiteral("2. písmo sbírky: ") + noFullName},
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

// Offices copy collections of faces into the folder: each face is
// registered by its own name from the one copy of the collection, offered
// by the font dialogs and set in.
TEST_F(FontsTest, EveryFaceOfACollectionIsRegisteredAndSetIn)
{
    const QByteArray wide = WideFontOfItsOwnFamily();
    if (wide.isEmpty())
        GTEST_SKIP() << "no DejaVu Sans on this system";
    const QByteArray collection = CollectionOf({font, wide});
    EXPECT_EQ(ReadFontFullNames(collection), QStringList({OwnFamily, WideFamily}));
    WriteFont(Font(QStringLiteral("sbirka.ttc")), collection, collection.size());
    RegisterFontFolder(dir.File(QStringLiteral("FONTS/")));

    EXPECT_EQ(RegisteredFontBytes(), collection.size());
    EXPECT_TRUE(Log().isEmpty()) << Log().join(QLatin1Char('\n')).toStdString();
    QStringList offered;
    ui::ListFontNames(true, offered);
    for (const QString& family : {OwnFamily, WideFamily}) {
        EXPECT_TRUE(offered.contains(family)) << family.toStdString();
        EXPECT_EQ(QFontInfo(QFont(family, 12)).family(), family);
    }
}

namespace {

// Registers the fonts of the folder args[0] as the installer, with the
// error log in args[1]: 0 when the family of its own was registered, 2 when
// not, 101 when the installer could not be played.
const testing_support::TChildEntryRegistrar fontsAsInstaller("fonts-as-installer", [](const QStringList& args) {
    if (!testing_support::BecomeGroupUser(testing_support::Installer)
        || !QDir::setCurrent(args.value(1)))
        return 101;
    RegisterFontFolder(args.value(0));
    return QFontDatabase::families().contains(OwnFamily) ? 0 : 2;
});

} // namespace

// A font that cannot be opened or that another process holds in use is
// named in the error log with the system's reason, one line for each file
// whatever its name holds, and the other fonts are registered as ever.
TEST_F(FontsTest, FontsThatCannotBeOpenedOrAreInUseAreLogged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to play the installer and a member";
    using namespace testing_support;
    TTempDir base(false);
    LetOthersPass(base.Path());
    const QString program = base.File(QStringLiteral("MVQuelo/"));
    const QString fonts = program + QStringLiteral("FONTS/");
    Folder(program, Installer, 02770);
    Folder(fonts, Installer, 02770);
    Put(fonts + QStringLiteral("e-pismo.ttf"), font, Installer, 0640);
    const struct {
        QString name;
        std::function<void(const QString& path)> put;
        int code; // of the reason logged
    } rows[] = {
        {QStringLiteral("a-drzene.ttf"), [&](const QString& p) { Put(p, font, Member, 0660); }, ErrSharingViolation},
        {QStringLiteral("b-soukrome.ttf"), [&](const QString& p) { Put(p, font, Member, 0600); }, ErrAccessDenied},
        {QStringLiteral("c-roura.ttf"),
         [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0660), 0); }, ErrNotPlainFile},
        {QStringLiteral("d-odkaz.ttf"), [&](const QString& p) { PutLink(p, fonts + QStringLiteral("e-pismo.ttf"), Member); },
         ErrForeignLink},
    };
    QStringList expected = {QStringLiteral("  Písma ze složky \"%1\" vynechána:").arg(fonts)};
    for (const auto& row : rows) {
        row.put(fonts + row.name);
        expected << QStringLiteral("  \"%1%2\": %3").arg(fonts, row.name, SystemErrorText(row.code));
    }
    // a name that would begin a line of its own
    Put(fonts + QStringLiteral("f\n  \"nove.ttf\": x.ttf"), "[Pisma]", Member, 0660);
    expected << QStringLiteral("  \"%1f?  \"nove.ttf\": x.ttf\": není to písmo TrueType ani OpenType.").arg(fonts);
    ASSERT_EQ(::mkdir(QFile::encodeName(fonts + QStringLiteral("g-slozka")).constData(), 0770), 0); // no font

    TLeaseHolder holder(TLeaseHolder::Keeps, {fonts + rows[0].name});
    ASSERT_TRUE(holder.Holds());
    EXPECT_EQ(RunChild(QStringLiteral("fonts-as-installer"), {fonts, program}, 20000), 0);
    const QString log = program + QStringLiteral("Raexitw.err");
    EXPECT_EQ(LogLines(log).filter(QStringLiteral("  ")).filter(fonts), expected);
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

#include "base/RaCodePage.h"
#include "base/RaTempFiles.h"
#include "base/RaUnzip.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/ZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::TTempDir;
using testing_support::DeclaringArchive;
using testing_support::WriteZip;

TEST(UnzipTest, AFileLinkInTheTargetIsReplacedNeverFollowed)
{
    TTempDir dir;
    QDir().mkpath(dir.File("FONTS"));
    dir.Write("x", "keep");
    ASSERT_TRUE(QFile::link(QStringLiteral("../x"), dir.File("FONTS/fonts.ttf")));
    WriteZip(dir.File("fonts.zip"), {{"fonts.ttf", "font"}});
    EXPECT_TRUE(base::UnzipFolder(dir.File("fonts.zip"), dir.File("FONTS/"), QString()));
    EXPECT_EQ(dir.Read("x"), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(dir.File("FONTS/fonts.ttf")).isSymLink());
    EXPECT_EQ(dir.Read("FONTS/fonts.ttf"), QByteArray("font"));
    EXPECT_EQ(QDir(dir.File("FONTS")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("fonts.ttf")})
        << "no temporary file stays";
}

TEST(UnzipTest, AnArchiveWritingThroughALinkedFolderIsRefusedAsAWhole)
{
    TTempDir dir;
    QDir().mkpath(dir.File("FONTS"));
    QDir().mkpath(dir.File("outside"));
    ASSERT_TRUE(QFile::link(dir.File("outside"), dir.File("FONTS/sub")));
    WriteZip(dir.File("fonts.zip"), {{"ok.ttf", "a"}, {"sub/evil.ttf", "b"}});
    QString error;
    EXPECT_FALSE(base::UnzipToFolder(dir.File("fonts.zip"), dir.File("FONTS/"), 0, QString(), 255, error, false));
    EXPECT_EQ(error, QStringLiteral("chyba při zpracování souboru"));
    EXPECT_FALSE(QFile::exists(dir.File("outside/evil.ttf")));
    EXPECT_FALSE(QFile::exists(dir.File("FONTS/ok.ttf")));
}

TEST(UnzipTest, NamesAreUtf8WhenFlaggedElseCodePage852)
{
    TTempDir dir;
    const QString name = QStringLiteral("Příliš.txt");
    WriteZip(dir.File("latin2.zip"), {{base::ToCodePage(name, base::TCodePage::Latin2), "852"}});
    WriteZip(dir.File("utf8.zip"), {{QStringLiteral("Žluťoučký.txt").toUtf8(), "utf"}}, true);
    ASSERT_EQ(base::UnzipArchive(dir.File("latin2.zip"), dir.File("out/"), QString()), 1);
    ASSERT_EQ(base::UnzipArchive(dir.File("utf8.zip"), dir.File("out/"), QString()), 1);
    EXPECT_EQ(QDir(dir.File("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{name, QStringLiteral("Žluťoučký.txt")}));
}

// Linux packers store the name as the system gives it (UTF-8) without the
// archive's UTF-8 flag, some repeating it in the Unicode-path field; the
// field counts only while its CRC matches the stored name.
TEST(UnzipTest, NamesOfLinuxPackersComeOutExact)
{
    const QString czech = QStringLiteral("Příliš žluťoučký kůň.txt");
    const QByteArray latin2 = base::ToCodePage(QStringLiteral("Stará.txt"), base::TCodePage::Latin2);
    const struct {
        const char* why;
        testing_support::TZipMember member;
        QString expected;
    } rows[] = {
        {"made on Linux", {czech.toUtf8(), "a", testing_support::UnicodePathField(czech.toUtf8(), czech)}, czech},
        {"in a folder", {QStringLiteral("Složka/Řeč.txt").toUtf8(), "b",
                         testing_support::UnicodePathField(QStringLiteral("Složka/Řeč.txt").toUtf8(),
                                                           QStringLiteral("Složka/Řeč.txt"))},
         QStringLiteral("Složka/Řeč.txt")},
        {"field of another name", {latin2, "c", testing_support::UnicodePathField("jiny.txt", QStringLiteral("Jiný.txt"))},
         QStringLiteral("Stará.txt")},
        {"field of another version", {latin2, "d", [&] {
              QByteArray f = testing_support::UnicodePathField(latin2, QStringLiteral("Jiný.txt"));
              f[4] = 2;
              return f;
          }()},
         QStringLiteral("Stará.txt")},
        {"field cut short", {latin2, "e", testing_support::UnicodePathField(latin2, QStringLiteral("Jiný.txt")).left(7)},
         QStringLiteral("Stará.txt")},
        // the Debian packer: UTF-8 as stored, no flag, no field, made on Unix
        {"packed on Unix", {czech.toUtf8(), "f", QByteArray(), false, true}, czech},
        {"code page 852 packed on Unix", {latin2, "g", QByteArray(), false, true}, QStringLiteral("Stará.txt")},
        {"UTF-8 bytes packed on DOS", {QStringLiteral("Řeč.txt").toUtf8(), "h"},
         base::FromCodePage(QStringLiteral("Řeč.txt").toUtf8(), base::TCodePage::Latin2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        testing_support::WriteZipMembers(dir.File("a.zip"), {row.member});
        ASSERT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString()), 1);
        EXPECT_EQ(dir.Read(QStringLiteral("out/") + row.expected), row.member.contents);
    }
}

TEST(UnzipTest, MembersInFoldersAreWrittenAndMasksChoose)
{
    TTempDir dir;
    WriteZip(dir.File("a.zip"), {{"A/", ""}, {"A/B/c.ttf", "c"}, {"d.txt", "d"}, {"e.TTF", "e"}});
    EXPECT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QStringLiteral("*.ttf")), 2);
    EXPECT_EQ(dir.Read("out/A/B/c.ttf"), QByteArray("c"));
    EXPECT_EQ(dir.Read("out/e.TTF"), QByteArray("e"));
    EXPECT_FALSE(QFile::exists(dir.File("out/d.txt")));
}

TEST(UnzipTest, AnArchiveDeclaringMoreThanTheDiskHoldsIsRefusedBeforeAnythingIsWritten)
{
    TTempDir dir;
    // 4,000 entries of almost 4 GiB each: about 16 TiB
    dir.Write("zaloha.zip", DeclaringArchive(4000, 0xFFFFFFF0u));
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString()), -13);
    EXPECT_FALSE(QFileInfo::exists(dir.File("out"))) << "nothing is written, not even the folder";
    EXPECT_EQ(base::UnzipErrorText(-13),
              QStringLiteral("na disku není dostatek místa pro rozbalené soubory, nic nebylo rozbaleno"));
    // what the masks leave out is not counted
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QStringLiteral("*.ttf")), 0);
}

TEST(UnzipTest, AMemberStopsAtItsDeclaredSize)
{
    TTempDir dir;
    // the member holds three bytes but declares two: nothing past them is written
    dir.Write("a.zip", DeclaringArchive(1, 2));
    EXPECT_LT(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString()), 0);
    EXPECT_LE(QFileInfo(dir.File("out/a00000.txt")).size(), 2);
    dir.Write("b.zip", DeclaringArchive(1, 3));
    EXPECT_EQ(base::UnzipArchive(dir.File("b.zip"), dir.File("out/"), QString()), 1);
    EXPECT_EQ(dir.Read("out/a00000.txt"), QByteArray("abc"));
}

// The system sees a name up to its first NUL: "..<NUL>a" is "..". A name
// holding a NUL or another control character is refused, the archive as a
// whole, and nothing is written anywhere, inside or outside the target.
TEST(UnzipTest, NamesWithControlCharactersAreRefusedAndNothingIsWritten)
{
    const QByteArray escape = QByteArray("..\0a/..\0b/outside/evil.txt", 27);
    const struct {
        const char* why;
        testing_support::TZipMember member;
    } rows[] = {
        {"NUL in a code-page name", {escape, "evil", QByteArray()}},
        {"NUL in a UTF-8 name", {escape, "evil", QByteArray(), true}},
        {"NUL in a name packed on Unix", {escape, "evil", QByteArray(), false, true}},
        {"NUL in the Unicode-path field",
         {"jmeno.txt", "evil", testing_support::UnicodePathField("jmeno.txt", QString::fromUtf8(escape))}},
        {"NUL ending a file name", {QByteArray("x\0.txt", 6), "evil", QByteArray()}},
        {"a line feed", {"a\nb.txt", "evil", QByteArray(), true}},
        {"an escape", {"a\x1b[2J.txt", "evil", QByteArray(), true}},
        {"a C1 control", {QStringLiteral("a\u0085b.txt").toUtf8(), "evil", QByteArray(), true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        QDir().mkpath(dir.File("in/FONTS"));
        QDir().mkpath(dir.File("outside"));
        testing_support::WriteZipMembers(dir.File("fonts.zip"), {{"ok.ttf", "ok", QByteArray()}, row.member});
        QString error;
        EXPECT_FALSE(
            base::UnzipToFolder(dir.File("fonts.zip"), dir.File("in/FONTS/"), 0, QString(), 255, error, false));
        EXPECT_EQ(error, QStringLiteral("chyba při zpracování souboru"));
        EXPECT_TRUE(QDir(dir.File("outside")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_TRUE(QDir(dir.File("in/FONTS")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(QDir(dir.File("in")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("FONTS")});
    }
}

namespace {

// A backup's data: lines of text, as long as asked.
QByteArray BackupData(qsizetype size)
{
    QByteArray data;
    for (int line = 0; data.size() < size; ++line)
        data += "Zaznam " + QByteArray::number(line) + " zalohy kancelare\n";
    return data.left(size);
}

// What a member's folder holds, temporaries too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A backup cut inside a member's stream, its headers intact: the member
// declares 1,000,000 bytes and their CRC, its deflate stream ends after
// 100,000. Nothing is put at its name nor at the name of the member
// before it, and the failure names it and why.
TEST(UnzipTest, AMemberCutShortInsideItsStreamFailsTheUnpacking)
{
    const QByteArray data = BackupData(1000000);
    const QByteArray archive = testing_support::PackedArchive(
        {testing_support::PackedMember("a.txt", "ok"),
         {"data.bin", testing_support::RawDeflate(data.left(100000)), 8, 1000000, testing_support::Crc32(data)}});
    const QString expected = QStringLiteral(
        "položka \"data.bin\": archiv obsahuje jen 100000 z jejích 1000000 bajtů (archiv je neúplný nebo poškozený)");
    TTempDir dir;
    dir.Write("zaloha.zip", archive);

    QString reason;
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("new/"), QString(), nullptr, &reason), -4);
    EXPECT_EQ(reason, expected);
    EXPECT_EQ(Entries(dir.File("new")), QStringList()) << "no short file, no temporary, no member before it";

    QDir().mkpath(dir.File("old"));
    dir.Write("old/data.bin", "stará data");
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("old/"), QString(), nullptr, &reason), -4);
    EXPECT_EQ(reason, expected);
    EXPECT_EQ(dir.Read("old/data.bin"), QByteArray("stará data"));
    EXPECT_EQ(Entries(dir.File("old")), QStringList{QStringLiteral("data.bin")});

    QString error;
    EXPECT_FALSE(base::UnzipToFolder(dir.File("zaloha.zip"), dir.File("old/"), 0, QString(), 255, error, false));
    EXPECT_EQ(error, QStringLiteral("chyba v ZIP souboru"));
}

// A member takes its name only with exactly the bytes it declares and their
// CRC, stored or deflated; else the file at its name stays as it was.
TEST(UnzipTest, AMemberIsUnpackedOnlyWithExactlyItsDeclaredBytesAndTheirCrc)
{
    const QByteArray data = BackupData(300000);
    const quint32 size = quint32(data.size());
    const quint32 crc = testing_support::Crc32(data);
    const QByteArray deflated = testing_support::RawDeflate(data);
    const QByteArray fewer = data.left(size - 1);
    const struct {
        const char* why;
        testing_support::TPackedMember member;
        int result;
        const char* reason; // after the member's name
    } rows[] = {
        {"deflated whole", {"data.bin", deflated, 8, size, crc}, 2, ""},
        {"stored whole", {"data.bin", data, 0, size, crc}, 2, ""},
        {"deflate stream ending early",
         {"data.bin", testing_support::RawDeflate(data.left(1000)), 8, size, crc},
         -4,
         "archiv obsahuje jen 1000 z jejích 300000 bajtů (archiv je neúplný nebo poškozený)"},
        {"deflate stream cut inside",
         {"data.bin", deflated.left(deflated.size() / 2), 8, size, crc},
         -4,
         "data jsou v archivu poškozená nebo neúplná (po "},
        {"deflate stream damaged",
         {"data.bin", QByteArray(100, '\xff'), 8, size, crc},
         -4,
         "data jsou v archivu poškozená nebo neúplná (po 0 z 300000 bajtů)"},
        {"deflate stream going on past the declared size, its CRC of the declared bytes",
         {"data.bin", deflated, 8, size - 1, testing_support::Crc32(fewer)},
         -4,
         "archiv obsahuje víc dat než 299999 bajtů, které položka uvádí (archiv je poškozený)"},
        {"deflated, another CRC",
         {"data.bin", deflated, 8, size, crc ^ 1},
         -1,
         "chyba kontrolního součtu, rozbalená data nejsou ta, která byla zabalena (archiv je poškozený)"},
        {"stored, fewer bytes",
         {"data.bin", data.left(1000), 0, size, crc},
         -4,
         "archiv obsahuje jen 1000 z jejích 300000 bajtů (archiv je neúplný nebo poškozený)"},
        {"stored, more bytes, its CRC of the declared bytes",
         {"data.bin", data, 0, size - 1, testing_support::Crc32(fewer)},
         -4,
         "archiv obsahuje víc dat než 299999 bajtů, které položka uvádí (archiv je poškozený)"},
        {"stored, another CRC",
         {"data.bin", data, 0, size, crc ^ 0x80000000u},
         -1,
         "chyba kontrolního součtu, rozbalená data nejsou ta, která byla zabalena (archiv je poškozený)"},
        // bzip2, which the zip layer would hand over packed as it is
        {"a method not read", {"data.bin", data, 12, size, crc}, -6,
         "je zabalena metodou 12, kterou program neumí rozbalit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        dir.Write("zaloha.zip", testing_support::PackedArchive({testing_support::PackedMember("a.txt", "ok"), row.member}));
        QDir().mkpath(dir.File("out"));
        dir.Write("out/data.bin", "stará data");
        QString reason;
        EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), row.result);
        // the member before the failing one is not put in place either: the archive goes whole or not at all
        EXPECT_EQ(Entries(dir.File("out")), row.result > 0
                                                ? (QStringList{QStringLiteral("a.txt"), QStringLiteral("data.bin")})
                                                : QStringList{QStringLiteral("data.bin")});
        if (row.result > 0) {
            EXPECT_EQ(dir.Read("out/data.bin"), data);
            EXPECT_TRUE(reason.isEmpty());
        } else {
            EXPECT_EQ(dir.Read("out/data.bin"), QByteArray("stará data"));
            EXPECT_TRUE(reason.startsWith(QStringLiteral("položka \"data.bin\": ") + QString::fromUtf8(row.reason)))
                << reason.toStdString();
        }
    }
}

namespace {

// The offset of the n-th (from 0) record of the signature in the archive.
qsizetype Record(const QByteArray& zip, const char* signature, int n)
{
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        at = zip.indexOf(QByteArray(signature, 4), at + 1);
    return at;
}

quint16 Le16At(const QByteArray& zip, qsizetype at)
{
    return quint16(quint8(zip[at]) | quint8(zip[at + 1]) << 8);
}

void Flip(QByteArray& zip, qsizetype at, char mask = 0x01)
{
    zip[at] = char(zip[at] ^ mask);
}

const char* const CentralHeader = "PK\x01\x02";
const char* const LocalHeader = "PK\x03\x04";
const char* const EndRecord = "PK\x05\x06";

} // namespace

// A backup whose list of members (or whose end saying where the list lies
// and how many members it holds) is damaged is refused before anything is
// written, naming what is damaged; so is one whose local header disagrees
// with the list.
TEST(UnzipTest, ADamagedListOrHeaderFailsTheUnpackingBeforeAnythingIsWritten)
{
    const QByteArray sound = testing_support::PackedArchive(
        {testing_support::PackedMember("Data/seznam.txt", "seznam dne"),
         testing_support::PackedMember("Data/matriky.dat", BackupData(5000)),
         testing_support::PackedMember("Data/zaver.txt", "konec", false)});
    const QString list = QStringLiteral("seznam položek archivu je poškozený: ");
    const QString second = QStringLiteral("položka \"Data/matriky.dat\": ");
    const QString disagree = QStringLiteral("její hlavička nesouhlasí se seznamem položek (liší se %1) (archiv je poškozený)");
    const struct {
        const char* why;
        std::function<void(QByteArray&)> damage;
        int result;
        QString reason;
    } rows[] = {
        {"a flipped byte in the signature of the second central header",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 1); }, -4,
         list + QStringLiteral("záznam 2. položky je neplatný (za položkou \"Data/seznam.txt\")")},
        {"a name one byte longer in the list",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 28); }, -4,
         list + QStringLiteral("záznam 3. položky je neplatný (za položkou \"Data/matriky.datP\")")},
        {"the end counting 2 of 3 members", [](QByteArray& z) {
             z[Record(z, EndRecord, 0) + 8] = 2;
             z[Record(z, EndRecord, 0) + 10] = 2;
         }, -4,
         list + QStringLiteral("obsahuje víc položek než 2, které uvádí konec archivu (za položkou \"Data/matriky.dat\")")},
        {"the end counting 4 of 3 members", [](QByteArray& z) {
             z[Record(z, EndRecord, 0) + 8] = 4;
             z[Record(z, EndRecord, 0) + 10] = 4;
         }, -4,
         list + QStringLiteral("počet položek v seznamu je 3, konec archivu uvádí 4 (za položkou \"Data/zaver.txt\")")},
        {"the list's size one byte short",
         [](QByteArray& z) { z[Record(z, EndRecord, 0) + 12] = char(z[Record(z, EndRecord, 0) + 12] - 1); }, -4,
         QStringLiteral("seznam položek archivu nekončí tam, kde začíná jeho konec (archiv je poškozený)")},
        {"the list placed past the end",
         [](QByteArray& z) { Flip(z, Record(z, EndRecord, 0) + 18, 0x10); }, -4,
         QStringLiteral("seznam položek archivu leží za jeho koncem (archiv je neúplný nebo poškozený)")},
        {"the archive cut short", [](QByteArray& z) { z.chop(30); }, -4,
         QStringLiteral("archiv je neúplný: chybí jeho konec se seznamem položek (archiv byl zřejmě zkrácen)")},
        {"a name's byte flipped in the list",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 46 + 11); }, -4,
         QStringLiteral("položka \"Data/matrikx.dat\": ") + disagree.arg(QStringLiteral("jméno"))},
        {"the CRC flipped in the list",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 16); }, -4,
         second + disagree.arg(QStringLiteral("kontrolní součet"))},
        {"the size flipped in the list",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 24); }, -4,
         second + disagree.arg(QStringLiteral("velikost"))},
        {"the packed size flipped in the local header",
         [](QByteArray& z) { Flip(z, Record(z, LocalHeader, 1) + 18); }, -4,
         second + disagree.arg(QStringLiteral("velikost"))},
        {"the method changed in the local header",
         [](QByteArray& z) { z[Record(z, LocalHeader, 1) + 8] = 0; }, -4,
         second + disagree.arg(QStringLiteral("metoda"))},
        {"encrypted by the local header only",
         [](QByteArray& z) { Flip(z, Record(z, LocalHeader, 1) + 6); }, -4,
         second + disagree.arg(QStringLiteral("příznaky šifrování nebo popisu dat"))},
        {"the local header's place flipped in the list",
         [](QByteArray& z) { Flip(z, Record(z, CentralHeader, 1) + 42); }, -4,
         second + QStringLiteral("tam, kam ukazuje seznam položek, není její hlavička (archiv je poškozený)")},
        {"the packed size running into the list",
         [](QByteArray& z) {
             Flip(z, Record(z, LocalHeader, 2) + 18, 0x40);
             Flip(z, Record(z, CentralHeader, 2) + 20, 0x40);
         }, -4,
         QStringLiteral("položka \"Data/zaver.txt\": její data sahají za data archivu (archiv je neúplný nebo poškozený)")},
        {"an encrypted member", [](QByteArray& z) {
             Flip(z, Record(z, LocalHeader, 1) + 6);
             Flip(z, Record(z, CentralHeader, 1) + 8);
         }, -7,
         QStringLiteral("položka \"Data/matriky.dat\" je šifrovaná, program šifrované soubory neumí rozbalit; nebylo "
                        "rozbaleno nic")},
        {"no archive at all", [](QByteArray& z) { z = "toto není archiv"; }, -12,
         QStringLiteral("soubor není typu ZIP")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        QByteArray zip = sound;
        row.damage(zip);
        dir.Write("zaloha.zip", zip);
        QDir().mkpath(dir.File("out/Data"));
        dir.Write("out/Data/seznam.txt", "změna dne");
        QString reason;
        EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), row.result);
        EXPECT_TRUE(reason.startsWith(row.reason)) << reason.toStdString();
        EXPECT_EQ(Entries(dir.File("out/Data")), QStringList{QStringLiteral("seznam.txt")}) << "nothing written";
        EXPECT_EQ(dir.Read("out/Data/seznam.txt"), QByteArray("změna dne"));
    }
    TTempDir dir;
    dir.Write("zaloha.zip", sound);
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString()), 3);
    EXPECT_EQ(dir.Read("out/Data/matriky.dat"), BackupData(5000));
}

// A member whose sizes and offset stand only in the ZIP64 field (the
// 32-bit ones say 0xFFFFFFFF), its archive's end in the ZIP64 end record,
// unpacks exactly.
TEST(UnzipTest, SmallMembersOfAZip64ArchiveUnpackExactly)
{
    const QByteArray text = BackupData(70000);
    const QByteArray deflated = testing_support::RawDeflate(text);
    TTempDir dir;
    testing_support::WriteZip64Archive(
        dir.File("zaloha.zip"),
        {{"Data/a.txt", deflated, quint64(deflated.size()), quint64(text.size()), testing_support::Crc32(text), 8},
         {"Data/b.txt", "stored", 6, 6, testing_support::Crc32("stored"), 0}});
    QString reason;
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), 2)
        << reason.toStdString();
    EXPECT_EQ(dir.Read("out/Data/a.txt"), text);
    EXPECT_EQ(dir.Read("out/Data/b.txt"), QByteArray("stored"));

    // the ZIP64 end record disagreeing with the end record
    QByteArray zip = dir.Read("zaloha.zip");
    const qsizetype end = Record(zip, EndRecord, 0);
    zip[end + 8] = 1;
    dir.Write("vadny.zip", zip);
    EXPECT_EQ(base::UnzipArchive(dir.File("vadny.zip"), dir.File("out2/"), QString(), nullptr, &reason), -4);
    EXPECT_EQ(reason, QStringLiteral("konec archivu a jeho záznam ZIP64 nesouhlasí (archiv je poškozený)"));
}

// Members of 4 GiB and more: their sizes and offsets stand in the ZIP64
// fields, their data are read to the last byte and checked by their CRC.
// The archive's stored zeros are a hole, the deflated ones a few MiB; the
// unpacked zeros are written as holes. On the disk of the build, in a
// folder of its own: only the few MiB of data take room (skipped where the
// file system has no holes, or not the room the members declare).
TEST(UnzipTest, MembersOver4GiBUnpackExactly)
{
    constexpr quint64 Size = (quint64(4) << 30) + 12345;
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/unzip-velky-XXXXXX"));
    ASSERT_TRUE(dir.isValid()) << dir.errorString().toStdString();
    if (QStorageInfo(dir.path()).bytesAvailable() < qint64(2 * Size))
        GTEST_SKIP() << "the disk of the build has not the room the members declare";
    {
        QFile probe(dir.filePath(QStringLiteral("dira")));
        struct stat st {};
        if (!probe.open(QIODevice::WriteOnly) || !probe.resize(qint64(1) << 30) || !probe.seek((qint64(1) << 30) - 1)
            || probe.write("x", 1) != 1 || !probe.flush()
            || ::stat(QFile::encodeName(probe.fileName()).constData(), &st) != 0 || st.st_blocks * 512 >= (1 << 20))
            GTEST_SKIP() << "the file system of the build keeps no holes";
        probe.remove();
    }
    const quint32 crc = testing_support::ZerosCrc32(Size);
    const QByteArray deflated = testing_support::DeflatedZeros(Size);
    const QString zip = dir.filePath(QStringLiteral("velky.zip"));
    testing_support::WriteZip64Archive(zip, {{"ulozeny.bin", QByteArray(), Size, Size, crc, 0},
                                             {"zabaleny.bin", deflated, quint64(deflated.size()), Size, crc, 8}});
    QString reason;
    EXPECT_EQ(base::UnzipArchive(zip, dir.filePath(QStringLiteral("out/")), QString(), nullptr, &reason), 2)
        << reason.toStdString();
    for (const char* name : {"out/ulozeny.bin", "out/zabaleny.bin"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(name))).constData(), &st), 0);
        EXPECT_EQ(quint64(st.st_size), Size);
        EXPECT_LT(qint64(st.st_blocks) * 512, qint64(1) << 20) << "zeros are holes";
    }
}

namespace {

// A file of the size: random bytes first, then text that packs well (lines
// repeating, or numbered), so that the last packed bytes unpack to much more
// than a buffer holds.
QByteArray RandomHeadCompressibleTail(qsizetype size, qsizetype head, bool repeating)
{
    std::mt19937 random(quint32(size * 31 + head));
    QByteArray data;
    data.reserve(size);
    while (data.size() < std::min(size, head))
        data.append(char(random() & 0xFF));
    for (int line = 0; data.size() < size; ++line)
        data += "Radek " + QByteArray::number(repeating ? line % 7 : line) + " zalohy stanice\n";
    return data.left(size);
}

// Runs the program in the folder; its exit status, its error output in why.
int RunIn(const QString& folder, const QString& program, const QStringList& args, QString& why)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(300000)) {
        why = program + QStringLiteral(": ") + process.errorString();
        return -1;
    }
    why = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString SevenZip()
{
    for (const char* name : {"7z", "7zz", "7za"})
        if (const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name)); !found.isEmpty())
            return found;
    return {};
}

} // namespace

// What the packers of the offices' machines write, at their levels, unpacks
// byte for byte: members at and around multiples of 32 and 64 KiB, whose
// deflate streams end with more output than one buffer takes, and bsdtar's
// local headers that defer the CRC and sizes yet give the size.
TEST(UnzipTest, ArchivesOfEveryPackerUnpackExactly)
{
    const QList<qsizetype> sizes = {0,     1,     32767, 32768, 32769, 65436, 65499, 65535, 65536,
                                    65537, 65573, 65636, 98304, 131071, 131072, 131073, 262144, 262145};
    TTempDir dir;
    QDir().mkpath(dir.File("in/Data"));
    QStringList names;
    QMap<QString, QByteArray> packed;
    for (const qsizetype size : sizes) {
        for (const qsizetype head : {qsizetype(0), qsizetype(4000), size / 2, size - 3000, size - 200}) {
            for (const bool repeating : {false, true}) {
                const QString name = QStringLiteral("Data/m%1-%2-%3.dat").arg(size).arg(head).arg(int(repeating));
                if (packed.contains(name))
                    continue;
                packed.insert(name, RandomHeadCompressibleTail(size, head, repeating));
                dir.Write(QStringLiteral("in/") + name, packed[name]);
                names << name;
            }
        }
    }
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString pythonZip = QStringLiteral(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=int(sys.argv[2])) as z:\n"
        "    for n in sys.argv[3:]: z.write(n)\n");
    const QString sevenZip = SevenZip();
    const struct {
        const char* packer;
        QString program;
        QStringList args;
    } rows[] = {
        {"zip -1", QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("../a.zip")} + names},
        {"zip -6", QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-6"), QStringLiteral("../a.zip")} + names},
        {"zip -9", QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-9"), QStringLiteral("../a.zip")} + names},
        {"zipfile 1", python, QStringList{QStringLiteral("-c"), pythonZip, QStringLiteral("../a.zip"), QStringLiteral("1")} + names},
        {"zipfile 6", python, QStringList{QStringLiteral("-c"), pythonZip, QStringLiteral("../a.zip"), QStringLiteral("6")} + names},
        {"zipfile 9", python, QStringList{QStringLiteral("-c"), pythonZip, QStringLiteral("../a.zip"), QStringLiteral("9")} + names},
        {"bsdtar", QStringLiteral("bsdtar"), QStringList{QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), QStringLiteral("../a.zip")} + names},
        {"7z", sevenZip, QStringList{QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-tzip"), QStringLiteral("../a.zip")} + names},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.packer);
        if (row.program.isEmpty()) {
            std::printf("7z is not installed: its archives are not tried\n");
            continue;
        }
        QFile::remove(dir.File("a.zip"));
        QString why;
        ASSERT_EQ(RunIn(dir.File("in"), row.program, row.args, why), 0) << why.toStdString();
        QDir(dir.File("out")).removeRecursively();
        QString reason;
        EXPECT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString(), nullptr, &reason),
                  int(names.size()))
            << reason.toStdString();
        for (const QString& name : names)
            EXPECT_TRUE(dir.Read(QStringLiteral("out/") + name) == packed[name]) << name.toStdString();
        EXPECT_EQ(Entries(dir.File("out/Data")).size(), names.size()) << "no temporary stays";
    }
    if (sevenZip.isEmpty())
        GTEST_SKIP() << "7z is not installed (packages 7zip or p7zip-full): the other packers' archives were tried";
}

// The end of an archive is found as other unpackers find it: bytes after
// the end record, or a comment whose length is not what follows, take
// nothing from a sound archive, nor does a count of entries "on this disk"
// differing from the total; an archive is told split into parts only when
// its disk numbers say so, and stray bytes after an end that does not fit
// its list are told as such.
TEST(UnzipTest, TheEndOfAnArchiveIsFoundAsOtherUnpackersFindIt)
{
    const QByteArray sound = testing_support::PackedArchive(
        {testing_support::PackedMember("Data/seznam.txt", "seznam dne"),
         testing_support::PackedMember("Data/matriky.dat", BackupData(70000)),
         testing_support::PackedMember("Data/zaver.txt", "konec", false)});
    const auto end = [](QByteArray& z) { return Record(z, EndRecord, 0); };
    const struct {
        const char* why;
        std::function<void(QByteArray&)> change;
        int result;
        QString reason;
    } rows[] = {
        {"bytes after the end record", [](QByteArray& z) { z += QByteArray(100, 'x'); }, 3, QString()},
        {"a comment's length past the file", [&](QByteArray& z) { z[end(z) + 20] = 40; }, 3, QString()},
        {"a comment shorter than what follows", [&](QByteArray& z) {
             z[end(z) + 20] = 5;
             z += "komentar a jeste neco";
         }, 3, QString()},
        {"entries on this disk differing from the total", [&](QByteArray& z) { z[end(z) + 8] = 2; }, 3, QString()},
        {"another disk's end", [&](QByteArray& z) { z[end(z) + 4] = 1; }, -4,
         QStringLiteral("archiv je rozdělen na více částí, rozbalí se jen archiv v jednom souboru")},
        {"the list elsewhere in another disk's part", [&](QByteArray& z) { z[end(z) + 6] = 1; }, -4,
         QStringLiteral("archiv je rozdělen na více částí, rozbalí se jen archiv v jednom souboru")},
        {"bytes after an end that does not fit its list", [&](QByteArray& z) {
             z[end(z) + 12] = char(z[end(z) + 12] - 1);
             z += QByteArray(100, 'x');
         }, -4,
         QStringLiteral("konec archivu neleží na konci souboru (za ním je 100 bajtů) a seznam položek nekončí tam, "
                        "kde konec začíná (archiv je poškozený)")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        QByteArray zip = sound;
        row.change(zip);
        dir.Write("zaloha.zip", zip);
        QString reason;
        EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), row.result);
        EXPECT_EQ(reason, row.reason);
        if (row.result > 0)
            EXPECT_EQ(dir.Read("out/Data/matriky.dat"), BackupData(70000));
    }
}

// A member whose local header defers its CRC and sizes has them in the data
// descriptor after its data: one that disagrees with the list refuses the
// archive before anything is written.
TEST(UnzipTest, ADataDescriptorDisagreeingWithTheListRefusesTheArchive)
{
    TTempDir dir;
    QDir().mkpath(dir.File("in"));
    dir.Write("in/a.txt", BackupData(5000));
    dir.Write("in/b.txt", "druhy");
    QString why;
    ASSERT_EQ(RunIn(dir.File("in"), QStringLiteral("bsdtar"),
                    {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), QStringLiteral("../a.zip"),
                     QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                    why),
              0)
        << why.toStdString();
    QByteArray zip = dir.Read("a.zip");
    ASSERT_EQ(Le16At(zip, Record(zip, LocalHeader, 0) + 6) & 8, 8) << "bsdtar defers the sizes";
    const qsizetype descriptor = zip.indexOf(QByteArray("PK\x07\x08", 4));
    ASSERT_GT(descriptor, 0);
    QString reason;
    ASSERT_EQ(base::UnzipArchive(dir.File("a.zip"), dir.File("out/"), QString(), nullptr, &reason), 2)
        << reason.toStdString();
    for (const qsizetype at : {descriptor + 4, descriptor + 8, descriptor + 12}) {
        SCOPED_TRACE(at - descriptor);
        QByteArray damaged = zip;
        Flip(damaged, at);
        dir.Write("b.zip", damaged);
        EXPECT_EQ(base::UnzipArchive(dir.File("b.zip"), dir.File("new/"), QString(), nullptr, &reason), -4);
        EXPECT_EQ(reason, QStringLiteral("položka \"a.txt\": popis dat za jejími daty nesouhlasí se seznamem položek "
                                         "(archiv je poškozený)"));
        EXPECT_FALSE(QFileInfo::exists(dir.File("new")));
    }
}

namespace {

// A station's data as it stood before a restore: the day's change in
// "seznam.txt", which a failed restore must keep.
void StationData(const TTempDir& dir)
{
    QDir().mkpath(dir.File("out/Data"));
    dir.Write("out/Data/seznam.txt", "změna dne");
    dir.Write("out/Data/zaver.txt", "starý závěr");
}

// Every file and folder below the folder with what the files hold.
QStringList Tree(const QString& folder)
{
    QStringList tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        const QString held = info.isDir() ? QStringLiteral("/")
                                          : QStringLiteral(": ") + QString::fromUtf8(file.open(QIODevice::ReadOnly)
                                                                                        ? file.readAll()
                                                                                        : QByteArray("?"));
        tree << info.filePath().mid(folder.size()) + held;
    }
    tree.sort();
    return tree;
}

const QByteArray StationBackup = testing_support::PackedArchive(
    {testing_support::PackedMember("Data/seznam.txt", "seznam ze zálohy"),
     testing_support::PackedMember("Data/matriky.dat", "matriky"),
     testing_support::PackedMember("Data/Nova/Hlubsi/a.txt", "nová složka"),
     testing_support::PackedMember("Data/posledni.txt", "poslední"),
     testing_support::PackedMember("Data/zaver.txt", "závěr ze zálohy")});

} // namespace

// A place that cannot take its member is found before any member takes its
// name, and told naming both; every file and folder stays as it was, none
// made for the archive is left.
TEST(UnzipTest, AnArchiveWhosePlacesCannotTakeItChangesNothing)
{
    const QString nothing = QStringLiteral("; nebylo rozbaleno nic");
    const struct {
        const char* why;
        QByteArray archive;
        std::function<void(const TTempDir&)> prepare;
        QString reason;
    } rows[] = {
        {"a folder at a member's file name", StationBackup,
         [](const TTempDir& dir) { QDir().mkpath(dir.File("out/Data/posledni.txt/uvnitr")); },
         QStringLiteral("položka \"Data/posledni.txt\": na jejím místě je složka \"Data/posledni.txt\", soubor ji "
                        "nenahradí")
             + nothing},
        {"a file at a member's folder name", StationBackup,
         [](const TTempDir& dir) { dir.Write("out/Data/Nova", "soubor"); },
         QStringLiteral("položka \"Data/Nova/Hlubsi/a.txt\": na místě její složky \"Data/Nova\" je soubor, složku "
                        "nelze vytvořit")
             + nothing},
        {"a file and a folder of one name in the archive",
         testing_support::PackedArchive({testing_support::PackedMember("a.txt", "a"),
                                         testing_support::PackedMember("b.txt", "b"),
                                         testing_support::PackedMember("x", "soubor x"),
                                         testing_support::PackedMember("x/", "", false)}),
         [](const TTempDir&) {},
         QStringLiteral("položka \"x/\": archiv obsahuje soubor i složku jménem \"x\"") + nothing},
        {"a folder and a file of one name in the archive",
         testing_support::PackedArchive({testing_support::PackedMember("x/y.txt", "y"),
                                         testing_support::PackedMember("x", "soubor x")}),
         [](const TTempDir&) {},
         QStringLiteral("položka \"x\": archiv obsahuje soubor i složku jménem \"x\"") + nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TTempDir dir;
        StationData(dir);
        row.prepare(dir);
        dir.Write("zaloha.zip", row.archive);
        const QStringList before = Tree(dir.File("out"));
        QString reason;
        EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), -2);
        EXPECT_EQ(reason, row.reason);
        EXPECT_EQ(Tree(dir.File("out")), before);
    }
    // into a folder not there before: the folder is not left either
    TTempDir dir;
    dir.Write("zaloha.zip", rows[2].archive);
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("nova/"), QString()), -2);
    EXPECT_FALSE(QFileInfo::exists(dir.File("nova")));
}

// A rename that fails when every place was judged to take its member (a
// file that is a mount point, which no rename replaces): the members put
// in place before it are taken back, the files they replaced put back, the
// folders made for the archive removed, and no temporary stays. (As root,
// who may mount.)
TEST(UnzipTest, AMemberFailingToTakeItsNameLateTakesBackThoseBeforeIt)
{
    TTempDir dir;
    StationData(dir);
    dir.Write("jinde.txt", "jinde");
    const QByteArray target = QFile::encodeName(dir.File("out/Data/zaver.txt"));
    if (::mount(QFile::encodeName(dir.File("jinde.txt")).constData(), target.constData(), nullptr, MS_BIND, nullptr)
        != 0)
        GTEST_SKIP() << "a file cannot be mounted here: " << std::strerror(errno);
    const QStringList before = Tree(dir.File("out"));
    dir.Write("zaloha.zip", StationBackup);
    QString reason;
    EXPECT_EQ(base::UnzipArchive(dir.File("zaloha.zip"), dir.File("out/"), QString(), nullptr, &reason), -2);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("položka \"Data/zaver.txt\": soubor nelze nahradit: ")))
        << reason.toStdString();
    EXPECT_EQ(Tree(dir.File("out")), before);
    ::umount2(target.constData(), MNT_DETACH);
    EXPECT_EQ(dir.Read("out/Data/zaver.txt"), QByteArray("starý závěr"));
    EXPECT_EQ(dir.Read("out/Data/seznam.txt"), QByteArray("změna dne"));
}

namespace {

// Unpacks the archive into the folder and, when its last member begins,
// says "ready" and waits to be killed.
const testing_support::TChildEntryRegistrar unzipUntilKilled("unzip-until-killed", [](const QStringList& args) {
    base::TUnzipEvents events;
    events.fileBegins = [](const QString& name, qint64) {
        if (name != QStringLiteral("Data/zaver.txt"))
            return;
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    };
    return base::UnzipArchive(args.value(0), args.value(1), QString(), &events);
});

// The unpacking's temporaries below the folder.
QStringList Temporaries(const QString& folder)
{
    return Tree(folder).filter(QRegularExpression(QStringLiteral("/\\.unzip-[^/:]*(/$|: )")));
}

} // namespace

// A restore killed while it unpacks leaves its temporaries and the folders
// it made, but every file as it was. The next start removes what it left,
// in every folder below the one unpacked into, and puts a file it had set
// aside back where its new one had not taken the name yet (else the kept
// one goes). Only this user's files, by the unpacking's own names, of a
// process that is gone; nothing through a link, no folder.
TEST(UnzipTest, WhatAKilledUnpackingLeftIsRemovedAtTheNextStart)
{
    TTempDir dir;
    StationData(dir);
    dir.Write("zaloha.zip", StationBackup);
    auto child = testing_support::StartChild(QStringLiteral("unzip-until-killed"),
                                             {dir.File("zaloha.zip"), dir.File("out/")});
    ASSERT_TRUE(child->waitForStarted());
    QByteArray said;
    while (!said.contains("ready") && child->waitForReadyRead(60000))
        said += child->readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready"));
    const qint64 killed = child->processId();
    child->kill();
    child->waitForFinished();
    EXPECT_EQ(dir.Read("out/Data/seznam.txt"), QByteArray("změna dne"));
    EXPECT_EQ(Temporaries(dir.File("out")).size(), 4) << Temporaries(dir.File("out")).join(' ').toStdString();

    // what a kill while members took their names leaves: the kept files of
    // a file system that neither swaps names nor links
    const QString tag = QStringLiteral("~%1@%2").arg(killed).arg(base::TempOwnerTag().section(QLatin1Char('@'), 1));
    const QString back = QStringLiteral("out/Data/.unzip-ABCDEFGH") + tag + QStringLiteral(".posledni.txt.old");
    const QString gone = QStringLiteral("out/Data/Nova/.unzip-ABCDEFGH") + tag + QStringLiteral(".jiny.txt.old");
    dir.Write(back, "poslední dřív");
    dir.Write(gone, "jiný dřív");
    dir.Write("out/Data/Nova/jiny.txt", "jiný nový");
    // what stays: a running unpacking's, a folder by the name, what a link leads to
    const QString running = QStringLiteral("out/Data/.unzip-ABCDEFGH") + base::TempOwnerTag() + QStringLiteral(".tmp");
    const QString folder = QStringLiteral("out/Data/.unzip-ABCDEFGI") + tag + QStringLiteral(".tmp");
    const QString beyond = QStringLiteral("jinde/.unzip-ABCDEFGH") + tag + QStringLiteral(".tmp");
    dir.Write(running, "běží");
    QDir().mkpath(dir.File(folder));
    QDir().mkpath(dir.File("jinde"));
    dir.Write(beyond, "za odkazem");
    ASSERT_TRUE(QFile::link(dir.File("jinde"), dir.File("out/Data/odkaz")));
    // another user's file by the name, where files can be given away
    const QString others = QStringLiteral("out/Data/.unzip-ABCDEFGJ") + tag + QStringLiteral(".tmp");
    dir.Write(others, "cizí");
    const bool givenAway = ::geteuid() == 0 && ::chown(QFile::encodeName(dir.File(others)).constData(), 65534, 65534) == 0;

    base::RemoveKilledUnpacking(dir.File("out/"));

    EXPECT_EQ(dir.Read("out/Data/posledni.txt"), QByteArray("poslední dřív"));
    EXPECT_EQ(dir.Read("out/Data/Nova/jiny.txt"), QByteArray("jiný nový"));
    EXPECT_EQ(dir.Read("out/Data/seznam.txt"), QByteArray("změna dne"));
    EXPECT_EQ(dir.Read("out/Data/zaver.txt"), QByteArray("starý závěr"));
    QStringList staying = {QStringLiteral("/") + running.section(QLatin1Char('/'), 1) + QStringLiteral(": běží"),
                           QStringLiteral("/") + folder.section(QLatin1Char('/'), 1) + QStringLiteral("/")};
    if (givenAway)
        staying << QStringLiteral("/") + others.section(QLatin1Char('/'), 1) + QStringLiteral(": cizí");
    else
        QFile::remove(dir.File(others)); // removed as this user's: not what is looked at here
    staying.sort();
    EXPECT_EQ(Temporaries(dir.File("out")), staying);
    EXPECT_EQ(dir.Read(beyond), QByteArray("za odkazem"));
}

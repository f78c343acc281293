/*
 * Checks that notices survive being saved with SaveNoticeData and opened with LoadNoticeData. It
 * also checks how WriteNoticeIni lays out the text with its FileSize and FileCRC guard, and how
 * SplitDelimited and JoinDelimited round-trip list values. Each fixture test works in a fresh
 * temporary folder, which the fixture sets as both program and work folder and puts back
 * afterwards. Loading is tested for every outcome: Loaded; Refused with a size, CRC, sex or
 * version message that leaves the caller's notice as it was; and Missing. Saving must refuse
 * values it cannot store and must leave an existing file as it was when writing fails.
 */
#include "notice/QlNoticeData.h"
#include "notice/QlNoticeFile.h"

#include "base/RaCodePage.h"
#include "base/RaScramble.h"
#include "base/RaSettings.h"
#include "base/RaIniFile.h"

#include "support/Restore.h"
#include "support/SourceDir.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace notice;
using testing_support::TTempDir;

namespace {

class NoticeDataTest : public ::testing::Test
{
protected:
    // Both folders point at the temporary folder, so anything saved or looked up through them
    // stays inside it. The old values are already captured by the member initializers, which run
    // before this body.
    NoticeDataTest()
    {
        base::CfgProgramDir = dir.Path();
        base::CfgWorkDir = dir.Path();
    }
    // Puts the folders back so that later tests, and tests in other suites, see the original
    // paths.
    ~NoticeDataTest() override
    {
        base::CfgProgramDir = oldProgram;
        base::CfgWorkDir = oldWork;
    }

    // Sets every field to a value other than its default, so that an equal notice after a save and
    // load proves each field made the trip. It uses non-ASCII text, leading and trailing blanks,
    // apostrophes, quotes, an empty list item and a bar inside an item.
    static TNotice FullNotice()
    {
        TNotice n;
        n.Obrazek = {QByteArray("\x89PNG\r\n\x1a\n-page", 13), QStringLiteral("kříž.png")};
        n.Portret = {QByteArray("\xFF\xD8\xFF\xE0jpeg\x00\x01", 10), QStringLiteral("foto.jpg")};
        n.Pozadi = {QByteArray("\x01\x00\x00\x00emf", 7), QStringLiteral("větev.emf")};
        n.Zamenit = true;
        n.TypRamecku = 14;
        n.Prohodit = true;
        n.JasPozadi = true;
        n.SbJasPozadi = 128;
        n.Jmeno = QStringLiteral("  Marie Nováková ");
        n.Dodatek = QStringLiteral("roz. O'Brien");
        n.TypOznameni = QStringLiteral("S bolestí v srdci oznamujeme");
        n.Vers = QStringLiteral("Kdo v srdci žije, neumírá.");
        n.Osloveni = {QStringLiteral("paní"), QStringLiteral("naše drahá maminka")};
        n.Pan = false;
        n.Zemrel = QStringLiteral("Zemřela náhle a nečekaně");
        n.UmrtiDne = false;
        n.Umrti = QStringLiteral("12.03.26");
        n.Nedozitych = true;
        n.Vek = QStringLiteral("84");
        n.ZemrelDalsi = QStringLiteral("'po dlouhé nemoci'");
        n.Rozlouceni = QStringLiteral("Poslední rozloučení se zesnulou se koná");
        n.DatumRozlouceni = QStringLiteral("19.03.26");
        n.CasRozlouceni = QStringLiteral("14:30");
        n.TypHod = 2;
        n.MistoRozlouceni = QStringLiteral("v obřadní síni krematoria v Brně");
        n.CasRozlouceniFormat = 5;
        n.Jmenem = QStringLiteral("Za celou rodinu");
        n.Pozustali[0] = {QStringLiteral("Jan"), QString(), QStringLiteral("syn \"Honza\" s rodinou")};
        n.Pozustali[1] = {QStringLiteral("Eva|Petr")};
        n.Ostatni = QStringLiteral("Děkujeme všem.");
        n.Fonts.Name[0] = QStringLiteral("Times New Roman");
        n.Fonts.Name[1] = QStringLiteral("Arial");
        n.Fonts.Name[2] = QStringLiteral("Tahoma");
        n.Fonts.Size[1] = 5;
        n.Fonts.Italic[0] = true;
        n.Jazyk = QStringLiteral("Slovenčina");
        return n;
    }

    // Declared before the two saved paths and used in the constructor body, so the folder exists
    // by the time its path is handed out.
    TTempDir dir;
    QString oldProgram = base::CfgProgramDir;
    QString oldWork = base::CfgWorkDir;
};

// The size counts the section line and the added empty line, each ending in CR LF: 5 + 2 + 2 = 9.
TEST_F(NoticeDataTest, CrcOfAbcIsTheComplementOfTheStandardCrc)
{
    const QString file = dir.Write(QStringLiteral("abc.ini"), "[abc]\r\n");
    base::TRMemIniFile ini(file);
    QString size, crc;
    // the listing adds the empty line: "[abc]\r\n\r\n"
    NoticeTextSizeCrc(&ini, size, crc);
    EXPECT_EQ(size, QStringLiteral("9"));
    // The register starts at all ones, and the test applies no final step after the three bytes.
    // The expected value is therefore the register exactly as UpdateCrc32 leaves it.
    quint32 reg = 0xFFFFFFFFu;
    base::UpdateCrc32("abc", 3, reg);
    EXPECT_EQ(reg, 0xCADBBE3Du);
}

TEST_F(NoticeDataTest, DelimitedListsKeepEmptyLinesQuotesAndBars)
{
    const QStringList items = {QStringLiteral("Jan"), QString(), QStringLiteral("syn \"Honza\""),
                               QStringLiteral("a|b"), QStringLiteral("x")};
    // An item holding a quote or a bar is wrapped in quotes, with its inner quotes doubled: syn
    // "Honza" becomes "syn ""Honza""". An empty item leaves nothing between two bars.
    const QString joined = JoinDelimited(items);
    EXPECT_EQ(joined, QStringLiteral("Jan||\"syn \"\"Honza\"\"\"|\"a|b\"|x"));
    EXPECT_EQ(SplitDelimited(joined), items);
    // unquoted blanks split items, as the stored form never has them
    EXPECT_EQ(SplitDelimited(QStringLiteral("a b|c")), (QStringList{"a", "b", "c"}));
    // A trailing bar yields a final empty item.
    EXPECT_EQ(SplitDelimited(QStringLiteral("a|")), (QStringList{"a", ""}));
    // Empty text gives no items at all. Joining a single empty item must therefore give something
    // other than empty text, or the round trip on the next line would lose it.
    EXPECT_TRUE(SplitDelimited(QString()).isEmpty());
    EXPECT_EQ(SplitDelimited(JoinDelimited({QString()})), QStringList{QString()});
}

// Each row pairs a text holding NUL or a tab with the items it must split into. Unlike "a|" above,
// a NUL after the bar adds no empty item.
TEST(SplitDelimitedTest, ControlCharactersOutsideQuotesSeparateAndNeverStopTheSplitter)
{
    const QChar nul(0);
    const struct {
        QString text;
        QStringList items;
    } rows[] = {
        {QString(nul), {}},
        {QStringLiteral("a|") + nul, {"a"}},
        {QStringLiteral("\"x\"") + nul, {"x"}},
        {QStringLiteral("|") + nul + QStringLiteral("|"), {"", "", ""}},
        {QStringLiteral("a") + nul + QStringLiteral("b\tc"), {"a", "b", "c"}},
        // quoted, the control character belongs to the item
        {QStringLiteral("\"a") + nul + QStringLiteral("b\""), {QStringLiteral("a") + nul + QStringLiteral("b")}},
    };
    for (const auto& row : rows) {
        const QStringList items = SplitDelimited(row.text);
        // A splitter that stalled on a character would keep adding items. This bound catches that
        // case even when the items happen to match.
        EXPECT_LE(items.size(), row.text.size() + 1);
        EXPECT_EQ(items, row.items) << row.text.toStdString();
    }
}

// A notice file whose list values hold a NUL (with a guard made to match)
// once made the reader split for ever.
TEST_F(NoticeDataTest, NoticeWithNulInListValuesOpens)
{
    // The file is read from the source tree, because it carries a guard made to fit its NUL bytes,
    // and that guard cannot be written through SaveNoticeData.
    const QString file = testing_support::SourceDir() + QStringLiteral("tests/notice/data/nul-in-list-values.qle");
    TNotice notice;
    QString error;
    ASSERT_EQ(LoadNoticeData(file, true, false, notice, error), TNoticeLoad::Loaded) << error.toStdString();
    EXPECT_TRUE(notice.Osloveni.isEmpty());
    EXPECT_EQ(notice.Pozustali[0], QStringList{"a"});
    EXPECT_EQ(notice.Pozustali[1], QStringList{"x"});
    // Matches the row "|" NUL "|" of the splitter table: three empty items.
    EXPECT_EQ(notice.Pozustali[2], (QStringList{"", "", ""}));
}

TEST_F(NoticeDataTest, SaveAndOpenGiveTheSameNoticeAndPassTheChecks)
{
    const TNotice notice = FullNotice();
    const QString file = dir.File(QStringLiteral("Marie.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, notice, false, error)) << error;
    TNotice back;
    ASSERT_EQ(LoadNoticeData(file, false, false, back, error), TNoticeLoad::Loaded) << error;
    // Equality covers every field. The picture bytes and the padded name are then checked on their
    // own, so a failure names the field that changed.
    EXPECT_EQ(back, notice);
    EXPECT_EQ(back.Obrazek.Bytes, notice.Obrazek.Bytes);
    EXPECT_EQ(back.Jmeno, QStringLiteral("  Marie Nováková "));

    // a long notice opened after a short one is not cut
    TNotice longNotice;
    // 255 characters pass, while 256 are refused below. Reading into the same back that held the
    // shorter notice shows that nothing from the earlier load limits the new one.
    longNotice.Jmeno = QString(255, QChar(0x010D));
    ASSERT_TRUE(SaveNoticeData(file, longNotice, false, error));
    ASSERT_EQ(LoadNoticeData(file, false, false, back, error), TNoticeLoad::Loaded);
    EXPECT_EQ(back.Jmeno, longNotice.Jmeno);
}

TEST_F(NoticeDataTest, GoldenBytesOfAFixedNotice)
{
    base::TRMemIniFile ini(dir.File(QStringLiteral("none.ini")));
    TNotice n;
    n.Jmeno = QStringLiteral("Jan Novák");
    n.Pozustali[0] = {QStringLiteral("Eva"), QString(), QStringLiteral("Petr")};
    n.Obrazek = {QByteArray("\x01\xAB", 2), QStringLiteral("a.png")};
    // A fixed time makes the DateTime line predictable. Passing true as the sex argument writes
    // EditMan=1; the woman's files below carry EditMan=0.
    WriteNoticeIni(ini, n, true, QStringLiteral("2011r"), QDateTime(QDate(2026, 3, 12), QTime(10, 5, 0)));
    const QString text = ini.GetStrings().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The golden bytes are CP1250: á in the name appears as byte E1 on the reJmeno line.
    const QByteArray bytes = base::ToCp1250(text);
    EXPECT_TRUE(bytes.startsWith("[frmQlInfo]\r\nVersion=2011r\r\nDateTime=12.03.2026 10:05:00\r\nEditMan=1\r\n"
                                 "FileSize="));
    // The picture bytes are written as uppercase hex, two digits per byte.
    EXPECT_TRUE(bytes.contains("\r\n\r\n[rgbObrazek]\r\niObrazek=01AB\r\niSoubor=a.png\r\nrcbZamenit=0\r\n"
                               "rcbTypRamecku=0\r\n\r\n"));
    EXPECT_TRUE(bytes.contains("reJmeno='Jan Nov\xE1k'\r\n"));
    EXPECT_TRUE(bytes.contains("rmPozustali1='Eva||Petr'\r\n"));
    EXPECT_TRUE(bytes.contains("[rgbTisk]\r\nrcbJazyk=\r\n\r\n"));

    // the guard of the listing without its own two lines
    QStringList lines = ini.GetStrings();
    const QString sizeLine = lines.at(4);
    const QString crcLine = lines.at(5);
    ASSERT_TRUE(sizeLine.startsWith(QStringLiteral("FileSize=")));
    ASSERT_TRUE(crcLine.startsWith(QStringLiteral("FileCRC=$")));
    // Index 5 is removed first, so index 4 still names the size line.
    lines.removeAt(5);
    lines.removeAt(4);
    const QByteArray guarded = base::ToCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    quint32 reg = 0xFFFFFFFFu;
    base::UpdateCrc32(guarded.constData(), guarded.size(), reg);
    // FileSize is the CP1250 byte count of the text without the guard's own lines. mid(9) skips
    // "FileSize=", and mid(8) keeps the $ after "FileCRC=".
    EXPECT_EQ(sizeLine.mid(9).toInt(), guarded.size());
    EXPECT_EQ(crcLine.mid(8), QLatin1Char('$') + QString::number(reg, 16).toUpper());
}

TEST_F(NoticeDataTest, AHandMadeFileOpensAndBlankLinesDoNotMatter)
{
    // written as a person would: comments, blanks around "=", empty lines
    base::TRMemIniFile ini(dir.File(QStringLiteral("x.ini")));
    TNotice n;
    n.Jmeno = QStringLiteral("Josef Dvořák");
    WriteNoticeIni(ini, n, true, QStringLiteral("2011r"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QStringList lines = ini.GetStrings();
    // Blanks around "=", a comment line and an empty line are added after the guard was computed.
    // A successful load shows the guard does not count them.
    for (QString& line : lines)
        line.replace(QStringLiteral("reJmeno="), QStringLiteral("reJmeno = "));
    lines.insert(0, QStringLiteral("; ručně psaný soubor"));
    // Index 3 after the insert above, so the empty line lands inside the first section.
    lines.insert(3, QString());
    const QString file =
        dir.Write(QStringLiteral("hand.qle"), base::ToCp1250(lines.join(QStringLiteral("\r\n")) + "\r\n"));
    TNotice back;
    QString error;
    ASSERT_EQ(LoadNoticeData(file, true, false, back, error), TNoticeLoad::Loaded) << error;
    EXPECT_EQ(back.Jmeno, n.Jmeno);
}

TEST_F(NoticeDataTest, AChangedByteGivesTheSizeOrCrcMessageAndKeepsTheNotice)
{
    const QString file = dir.File(QStringLiteral("n.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, FullNotice(), false, error));
    const QByteArray good = dir.Read(QStringLiteral("n.qle"));

    struct TCase {
        const char* from;
        const char* to;
        const char* message;
    };
    // 84 to 85 keeps the size, so only the CRC differs. 840 adds a byte, and the size message is
    // reported. Changing EditMan keeps the size and gives the swap message.
    const TCase cases[] = {
        {"reVek=84", "reVek=85", "Nesouhlasí CRC souboru s úmrtním oznámením"},
        {"reVek=84", "reVek=840", "Nesouhlasí velikost souboru s úmrtním oznámením"},
        {"iObrazek=89504E47", "iObrazek=89504E48", "Nesouhlasí CRC souboru s úmrtním oznámením"},
        {"EditMan=0", "EditMan=1", "Neplatný typ úmrtního oznámení (záměna Muž <-> Žena)"},
    };
    for (const TCase& c : cases) {
        QByteArray changed = good;
        ASSERT_TRUE(changed.contains(c.from)) << c.from;
        changed.replace(c.from, c.to);
        dir.Write(QStringLiteral("n.qle"), changed);
        // The target is filled with a different name beforehand, so the comparison on the last
        // line shows that a refused load writes nothing into it.
        TNotice kept = FullNotice();
        kept.Jmeno = QStringLiteral("beze změny");
        TNotice before = kept;
        EXPECT_EQ(LoadNoticeData(file, false, false, kept, error), TNoticeLoad::Refused) << c.to;
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.to;
        EXPECT_EQ(kept, before);
    }
}

// Only a notice that says it is the other sex's is named as swapped; a file
// that says neither (empty, random bytes, the line gone or changed) is named
// as damaged, as a cut or changed notice is, whichever sex opens it.
TEST_F(NoticeDataTest, AFileWithoutTheNoticesSexIsNamedDamagedNotSwapped)
{
    const QString file = dir.File(QStringLiteral("n.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, FullNotice(), false, error));
    const QByteArray good = dir.Read(QStringLiteral("n.qle"));
    ASSERT_TRUE(good.contains("EditMan=0\r\n"));
    QFile random(testing_support::SourceDir() + QStringLiteral("tests/notice/data/random-bytes.pts"));
    ASSERT_TRUE(random.open(QIODevice::ReadOnly));
    QByteArray withoutSex = good;
    withoutSex.replace("EditMan=0\r\n", "");
    QByteArray otherSex = good;
    // 7 is neither value the writer uses, so the file is judged as damaged, not as the other
    // sex's.
    otherSex.replace("EditMan=0", "EditMan=7");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } rows[] = {
        {"empty", QByteArray(), "Nesouhlasí CRC souboru s úmrtním oznámením"},
        {"random bytes", random.readAll(), "Nesouhlasí CRC souboru s úmrtním oznámením"},
        {"no sex line", withoutSex, "Nesouhlasí velikost souboru s úmrtním oznámením"},
        {"a sex of neither", otherSex, "Nesouhlasí CRC souboru s úmrtním oznámením"},
    };
    for (const auto& row : rows) {
        dir.Write(QStringLiteral("n.qle"), row.bytes);
        // Opening as either sex must give the same message for each damaged file.
        for (const bool man : {false, true}) {
            TNotice kept;
            EXPECT_EQ(LoadNoticeData(file, man, false, kept, error), TNoticeLoad::Refused) << row.name;
            EXPECT_EQ(error, QString::fromUtf8(row.message)) << row.name << (man ? " as a man's" : " as a woman's");
        }
    }
}

TEST_F(NoticeDataTest, ManAndWomanAreNotSwappedAndMissingFilesAreReported)
{
    const QString file = dir.File(QStringLiteral("m.qle"));
    QString error;
    // Saved as a man's notice, so opening it as a woman's is refused and opening it as a man's
    // loads.
    ASSERT_TRUE(SaveNoticeData(file, TNotice(), true, error));
    TNotice n;
    EXPECT_EQ(LoadNoticeData(file, false, false, n, error), TNoticeLoad::Refused);
    EXPECT_EQ(error, QStringLiteral("Neplatný typ úmrtního oznámení (záměna Muž <-> Žena)"));
    EXPECT_EQ(LoadNoticeData(file, true, false, n, error), TNoticeLoad::Loaded);
    // A path with no file behind it gives Missing, not Refused.
    EXPECT_EQ(LoadNoticeData(dir.File(QStringLiteral("nic.qle")), true, false, n, error), TNoticeLoad::Missing);
    EXPECT_EQ(error, QStringLiteral("Soubor s úmrtním oznámením nebyl nalezen"));
}

TEST_F(NoticeDataTest, VersionsAndTheOldDeathLine)
{
    struct TCase {
        QString version;
        bool man;
        QString zemrel, umrti, vek;
        QString expected; // empty: refused
    };
    // The W1.00 files get the older death line. The woman's text gains "Zemřela " in front. A
    // man's file with only a death date gets "Zemřel ", and one with no death details keeps an
    // empty line. Files of this program's version, or of an unknown one such as "abc", keep the
    // line as written.
    const TCase cases[] = {
        {QStringLiteral("W1.00"), false, QStringLiteral("náhle"), QString(), QString(), QStringLiteral("Zemřela náhle")},
        {QStringLiteral("W1.00"), true, QString(), QStringLiteral("01.02.03"), QString(), QStringLiteral("Zemřel ")},
        {QStringLiteral("W1.00"), true, QString(), QString(), QString(), QString()},
        {QStringLiteral("2011r"), true, QStringLiteral("náhle"), QString(), QString(), QStringLiteral("náhle")},
        {QStringLiteral("abc"), true, QStringLiteral("náhle"), QString(), QString(), QStringLiteral("náhle")},
    };
    for (const TCase& c : cases) {
        base::TRMemIniFile ini(dir.File(QStringLiteral("old.qle")));
        // The same file name is reused for every case, and the ini reads the file when it is
        // built, so the previous case's keys are dropped here.
        ini.Clear();
        TNotice n;
        n.Zemrel = c.zemrel;
        n.Umrti = c.umrti;
        n.Vek = c.vek;
        WriteNoticeIni(ini, n, c.man, c.version, QDateTime::currentDateTime());
        ini.UpdateFile();
        TNotice back;
        QString error;
        ASSERT_EQ(LoadNoticeData(ini.FileName(), c.man, false, back, error), TNoticeLoad::Loaded)
            << c.version << error;
        EXPECT_EQ(back.Zemrel, c.expected) << c.version;
        // opening again, or saving, changes nothing more for this program's files
        ASSERT_TRUE(SaveNoticeData(ini.FileName(), back, c.man, error));
        TNotice again;
        ASSERT_EQ(LoadNoticeData(ini.FileName(), c.man, false, again, error), TNoticeLoad::Loaded);
        EXPECT_EQ(again.Zemrel, back.Zemrel);
    }

    base::TRMemIniFile newer(dir.File(QStringLiteral("new.qle")));
    // Version 2099a is refused with the version message even though its guard is whole.
    WriteNoticeIni(newer, TNotice(), true, QStringLiteral("2099a"), QDateTime::currentDateTime());
    newer.UpdateFile();
    TNotice back;
    QString error;
    EXPECT_EQ(LoadNoticeData(newer.FileName(), true, false, back, error), TNoticeLoad::Refused);
    EXPECT_EQ(error, QStringLiteral("Neplatná verze úmrtního oznámení"));
}

TEST_F(NoticeDataTest, ValuesThatCannotBeStoredAreRefusedWholeBeforeWriting)
{
    const QString file = dir.File(QStringLiteral("keep.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, FullNotice(), false, error));
    const QByteArray before = dir.Read(QStringLiteral("keep.qle"));

    TNotice tooLong = FullNotice();
    tooLong.Jmeno = QString(256, QLatin1Char('x'));
    EXPECT_FALSE(SaveNoticeData(file, tooLong, false, error));
    // The error starts with the field's label.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Jméno:")));

    TNotice foreign = FullNotice();
    foreign.Ostatni = QStringLiteral("mañana");
    EXPECT_FALSE(SaveNoticeData(file, foreign, false, error));
    // The error names the character that cannot be stored.
    EXPECT_TRUE(error.contains(QStringLiteral("ñ")));

    TNotice longList = FullNotice();
    // A list of 26 items is refused.
    longList.Pozustali[2] = QStringList(26, QStringLiteral("Jan Novák"));
    EXPECT_FALSE(SaveNoticeData(file, longList, false, error));
    // After three refusals the file is byte for byte what it was, so every check runs before
    // anything is written.
    EXPECT_EQ(dir.Read(QStringLiteral("keep.qle")), before);
}

TEST_F(NoticeDataTest, AFailedSaveLeavesTheOldFile)
{
    const QString file = dir.File(QStringLiteral("n.qle"));
    QString error;
    ASSERT_TRUE(SaveNoticeData(file, FullNotice(), false, error));
    const QByteArray before = dir.Read(QStringLiteral("n.qle"));
    // a folder in the way of the temporary file's rename
    QDir().mkpath(dir.File(QStringLiteral("d.qle")));
    EXPECT_FALSE(SaveNoticeData(dir.File(QStringLiteral("d.qle")), TNotice(), false, error));
    EXPECT_FALSE(error.isEmpty());
    // The parent folder does not exist.
    EXPECT_FALSE(SaveNoticeData(dir.File(QStringLiteral("nic/n.qle")), TNotice(), false, error));
    EXPECT_EQ(dir.Read(QStringLiteral("n.qle")), before);
    // The owner of the process running as root would get past the folder's permissions, so this
    // part runs only for other users.
    if (geteuid() != 0) {
        // Without write permission on the folder, no file can be created there. Permission is
        // given back afterwards so the temporary folder can be read and removed.
        QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(SaveNoticeData(file, TNotice(), false, error));
        QFile::setPermissions(dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(dir.Read(QStringLiteral("n.qle")), before);
    }
}

TEST_F(NoticeDataTest, ProposedNames)
{
    EXPECT_EQ(ProposedNoticeFileName(QStringLiteral("Jan Novák"), QStringLiteral("12.03.26")),
              QStringLiteral("Jan Novák (12.03.26).qle"));
    // Slash, colon and star each become an underscore; the blank after the colon is kept.
    EXPECT_EQ(ProposedNoticeFileName(QStringLiteral("A/B: C*"), QStringLiteral("1.2.26")),
              QStringLiteral("A_B_ C_ (1.2.26).qle"));
    // With no date the name gets no parentheses and no extension.
    EXPECT_EQ(ProposedNoticeFileName(QStringLiteral("Jan"), QString()), QStringLiteral("Jan"));
    // The extension is added unless the name already ends in it, in any letter case.
    EXPECT_EQ(WithNoticeExtension(QStringLiteral("a.txt")), QStringLiteral("a.txt.qle"));
    EXPECT_EQ(WithNoticeExtension(QStringLiteral("a.QLE")), QStringLiteral("a.QLE"));
}

TEST_F(NoticeDataTest, APictureFileNameNeverCarriesAFolder)
{
    base::TRMemIniFile ini(dir.File(QStringLiteral("p.qle")));
    TNotice n;
    n.Obrazek = {QByteArray("abc"), QStringLiteral("x.png")};
    WriteNoticeIni(ini, n, true, QStringLiteral("2011r"), QDateTime::currentDateTime());
    // Overwrites the stored name after WriteNoticeIni, so the read sees a value holding both
    // backslash and slash folder parts.
    ini.WriteString(QStringLiteral("rgbObrazek"), QStringLiteral("iSoubor"), QStringLiteral("..\\..\\etc/passwd"));
    // Reads the ini directly, with no guard check. Only the part after the last separator of
    // either kind is kept as the file name, while the bytes are kept whole.
    const TNotice back = ReadNoticeIni(ini, true, false);
    EXPECT_EQ(back.Obrazek.FileName, QStringLiteral("passwd"));
    EXPECT_EQ(back.Obrazek.Bytes, QByteArray("abc"));
}

} // namespace

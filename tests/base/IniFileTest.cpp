/*
 * Runs the profile and the memory ini classes through the shared TCustomIniFile interface and
 * pins, byte for byte, what each writes: CR LF line ends, day-first dotted dates, seconds-only
 * times and apostrophe-quoted strings. Parameterised tests hold both classes to the same
 * expectations, while the rest cover what one class alone does, such as the profile file keeping
 * hand-made lines or the memory file waiting for UpdateFile. Refused writes raise
 * EIniFileException and change nothing.
 */
#include "base/RaIniFile.h"

#include "support/TempDir.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

using namespace base;
using testing_support::TTempDir;

namespace {

enum class TKind { Profile, Memory };

std::unique_ptr<TCustomIniFile> OpenIni(TKind kind, const QString& path)
{
    if (kind == TKind::Profile)
        return std::make_unique<TRIniFile>(path);
    return std::make_unique<TRMemIniFile>(path);
}

// A locale whose own date form is month first, so a file written through
// it would show.
class TUsLocale
{
public:
    // Switches the process-wide default locale while the guard lives, so a writer or reader that
    // formatted through the default locale would give month-first dates and miss the golden text.
    TUsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~TUsLocale() { QLocale::setDefault(m_previous); }

private:
    // Default-constructed before the constructor body runs, it holds the locale in force on entry,
    // which the destructor puts back.
    QLocale m_previous;
};

// Both classes must behave alike; only the layout of what they write differs.
class IniFileBothTest : public ::testing::TestWithParam<TKind>
{
protected:
    // Each call opens a new object on the same path, so a second Open sees only what reached the
    // disk.
    std::unique_ptr<TCustomIniFile> Open() const { return OpenIni(GetParam(), path); }

    // Declared before path, so it is built first; the initializer of path calls it.
    TTempDir dir;
    QString path = dir.File("nastaveni.ini");
};

INSTANTIATE_TEST_SUITE_P(IniFile, IniFileBothTest, ::testing::Values(TKind::Profile, TKind::Memory),
                         [](const auto& info) { return info.param == TKind::Profile ? "Profile" : "Memory"; });

TEST_P(IniFileBothTest, DatesTimesAndQuotedStringsRoundTripInFixedForms)
{
    TUsLocale usLocale;
    {
        // The inner scope ends the writer before the file is read and reopened.
        std::unique_ptr<TCustomIniFile> ini = Open();
        ini->WriteDate("Datum", "Narozen", QDate(1999, 3, 7));
        // The 450 ms are not stored: the time is written as hours, minutes and seconds, so it
        // reads back as 7:05:09.
        ini->WriteTime("Datum", "Čas", QTime(7, 5, 9, 450));
        // At 999 ms past midnight the stored time is 00:00:00, and a midnight date-time is written
        // as the date alone.
        ini->WriteDateTime("Datum", "Půlnoc", QDateTime(QDate(2034, 12, 31), QTime(0, 0, 0, 999)));
        ini->WriteDateTime("Datum", "Uloženo", QDateTime(QDate(2024, 2, 1), QTime(13, 0, 0)));
        ini->WriteDate("Datum", "Prázdné", QDate());
        // The text is enclosed in apostrophes and each apostrophe inside is doubled, as the golden
        // line shows.
        IniWriteQuoted(*ini, "Texty", "Jméno", "Žluťoučký kůň 'Bílý'");
        // An empty text still gets its two apostrophes, so on reading it differs from a missing
        // key.
        IniWriteQuoted(*ini, "Texty", "Nic", "");
        ini->UpdateFile();
    }
    // The memory file writes an empty line after each section; the profile
    // file adds sections as they come.
    const QByteArray sectionEnd = GetParam() == TKind::Memory ? "\r\n" : "";
    // Names and values are stored one byte per character, in the code page the refusal rows name,
    // with CR LF after every line.
    const QByteArray golden = "[Datum]\r\n"
                              "Narozen=07.03.1999\r\n"
                              "\xc8" "as=07:05:09\r\n"
                              "P\xf9lnoc=31.12.2034\r\n"
                              "Ulo\x9e" "eno=01.02.2024 13:00:00\r\n"
                              "Pr\xe1zdn\xe9=\r\n"
                              + sectionEnd
                              + "[Texty]\r\n"
                                "Jm\xe9no='\x8elu\x9dou\xe8k\xfd k\xf9\xf2 ''B\xedl\xfd'''\r\n"
                                "Nic=''\r\n"
                              + sectionEnd;
    EXPECT_EQ(dir.Read("nastaveni.ini"), golden);

    std::unique_ptr<TCustomIniFile> ini = Open();
    const QDate noDate(1900, 1, 1);
    // Section and key names match whatever their case, and the next read shows this holds for
    // accented letters too.
    EXPECT_EQ(ini->ReadDate("datum", "NAROZEN", noDate), QDate(1999, 3, 7));
    EXPECT_EQ(ini->ReadTime("Datum", "čas", QTime()), QTime(7, 5, 9));
    EXPECT_EQ(ini->ReadDateTime("Datum", "Půlnoc", QDateTime()), QDateTime(QDate(2034, 12, 31), QTime(0, 0)));
    EXPECT_EQ(ini->ReadDateTime("Datum", "Uloženo", QDateTime()), QDateTime(QDate(2024, 2, 1), QTime(13, 0)));
    EXPECT_EQ(ini->ReadDate("Datum", "Prázdné", noDate), noDate);
    EXPECT_EQ(IniReadQuoted(*ini, "Texty", "Jméno", ""), "Žluťoučký kůň 'Bílý'");
    // The key exists with an empty quoted value, so the default is not used.
    EXPECT_EQ(IniReadQuoted(*ini, "Texty", "Nic", "jiné"), "");
}

TEST_P(IniFileBothTest, RenameKeyKeepsTheValueWhenOnlyTheCaseDiffers)
{
    // The section ends with an empty line, as the memory class writes it, so both classes give
    // back the same bytes.
    dir.Write("nastaveni.ini", "[Export]\r\nFOpenFile=1\r\nJiny=x\r\n\r\n");
    std::unique_ptr<TCustomIniFile> ini = Open();

    // The section is found regardless of case; a new name that differs only in case replaces the
    // old one on its own line, keeping value and order.
    EXPECT_TRUE(IniRenameKey(*ini, "EXPORT", "FOpenFile", "fopenfile"));
    ini->UpdateFile();
    EXPECT_EQ(dir.Read("nastaveni.ini"), "[Export]\r\nfopenfile=1\r\nJiny=x\r\n\r\n");

    EXPECT_FALSE(IniRenameKey(*ini, "Export", "FOpenDirectory", "FOpenDirectory0"));
    ini->UpdateFile();
    EXPECT_EQ(dir.Read("nastaveni.ini"), "[Export]\r\nfopenfile=1\r\nJiny=x\r\n\r\n");

    // Onto a key that exists: the moved value wins and the old key goes.
    EXPECT_TRUE(IniRenameKey(*ini, "Export", "FOPENFILE", "Jiny"));
    // Both lines collapse into one: the target's name with the moved value 1.
    ini->UpdateFile();
    EXPECT_EQ(dir.Read("nastaveni.ini"), "[Export]\r\nJiny=1\r\n\r\n");
}

struct TRefusal {
    const char* why;
    QString section;
    QString key;
    QString value;
};

// Every row tries a write the file format cannot hold, then checks that the in-memory view and the
// disk are as before.
TEST_P(IniFileBothTest, RefusesWhatTheFileCannotHoldAndChangesNothing)
{
    const QByteArray original = "[S]\r\nK=old\r\n\r\n";
    const TRefusal rows[] = {
        {"CR LF would start a new line", "S", "K", "a\r\nb"},
        {"LF alone too", "S", "K", "a\nb"},
        {"CR alone too", "S", "K", "a\rb"},
        {"a line break in a new key's value", "S", "Nový", "[X]\nY=1"},
        {"CJK characters are not in 1250", "S", "K", "日本"},
        {"nor is an emoji", "S", "K", "a\U0001F600"},
        {"nor a character of the key name", "S", "Kℓ", "v"},
        {"a line break in a section name", "S\nT", "K", "v"},
        {"\"=\" would split the key name", "S", "a=b", "v"},
        {"an empty key name", "S", " ", "v"},
        {"\";\" would make the line a comment", "S", ";x", "v"},
        {"\"[\" could make the line a section", "S", "[x]", "v"},
    };
    for (const TRefusal& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row starts from the same file, so a row that did change something cannot hide
        // behind the next one.
        dir.Write("nastaveni.ini", original);
        std::unique_ptr<TCustomIniFile> ini = Open();
        EXPECT_THROW(ini->WriteString(row.section, row.key, row.value), EIniFileException);
        EXPECT_EQ(ini->ReadString("S", "K", ""), "old");
        EXPECT_EQ(ini->ReadSections(), QStringList{"S"});
        EXPECT_EQ(ini->ReadSection("S"), QStringList{"K"});
        ini->UpdateFile();
        EXPECT_EQ(dir.Read("nastaveni.ini"), original);
    }
}

// The message must name the character the code page lacks, here the CJK one, not the accented
// letters before it, which the golden test shows it can hold.
TEST(IniFileTest, RefusalNamesTheCharacter)
{
    TTempDir dir;
    TRMemIniFile ini(dir.File("a.ini"));
    try {
        ini.WriteStringS("S", "K", "kůň 日");
        FAIL() << "no refusal";
    } catch (const EIniFileException& e) {
        EXPECT_TRUE(e.Message().contains("日")) << e.what();
    }
    EXPECT_THROW(ini.WriteStringS("S", "K", "řádek\r\nřádek"), EIniFileException);
    EXPECT_FALSE(ini.ValueExists("S", "K"));
}

// A file edited by hand: a comment first, blanks inside and around the brackets and around the
// equals sign, a line with no equals sign, a comment before the next section, and some later lines
// ending in LF alone.
const QByteArray HandWritten = "; koment\xe1\xf8 na za\xe8\xe1tku\r\n"
                               "  [ Hlavn\xed ]  \r\n"
                               "  N\xe1Zev   =   Poh\xf8" "ebn\xed slu\x9e" "ba  \r\n"
                               "bez rovn\xedtka\r\n"
                               "; pozn\xe1mka k dal\x9a\xed sekci\r\n"
                               "\r\n"
                               "[DRUH\xc1]\n"
                               "Po\xe8" "et=0x1F\n"
                               "Ano = 7\n"
                               "Ne=ne\r\n"
                               "Float = 1.5\n";

// What the memory file and a rewrite make of the hand-written file.
const QByteArray HandWrittenNormal = "[Hlavn\xed]\r\n"
                                     "N\xe1Zev=Poh\xf8" "ebn\xed slu\x9e" "ba\r\n"
                                     "bez rovn\xedtka\r\n"
                                     "\r\n"
                                     "[DRUH\xc1]\r\n"
                                     "Po\xe8" "et=0x1F\r\n"
                                     "Ano=7\r\n"
                                     "Ne=ne\r\n"
                                     "Float=1.5\r\n"
                                     "\r\n";

TEST_P(IniFileBothTest, ReadsAHandWrittenFileWithOddSpacingAndCase)
{
    dir.Write("nastaveni.ini", HandWritten);
    std::unique_ptr<TCustomIniFile> ini = Open();

    // Blanks around section names, keys and values are dropped on reading, and case is ignored.
    EXPECT_EQ(ini->ReadString("HLAVNÍ", "název", "-"), "Pohřební služba");
    // Names come back as spelt in the file, without the blanks, in file order.
    EXPECT_EQ(ini->ReadSections(), (QStringList{"Hlavní", "DRUHÁ"}));
    EXPECT_EQ(ini->ReadSection("druhá"), (QStringList{"Počet", "Ano", "Ne", "Float"}));
    EXPECT_EQ(ini->ReadSectionValues("Hlavní"), QStringList{"NáZev=Pohřební služba"});
    // A line with no equals sign is no key, and neither is a comment line.
    EXPECT_FALSE(ini->ValueExists("Hlavní", "bez rovnítka"));
    EXPECT_FALSE(ini->ValueExists("Hlavní", "; poznámka k další sekci"));
    EXPECT_TRUE(ini->SectionExists("hlavní"));
    EXPECT_FALSE(ini->SectionExists("Chybí"));
    // The 0x prefix is read as hexadecimal, so 0x1F gives 31.
    EXPECT_EQ(ini->ReadInteger("Druhá", "Počet", 0), 31);
    EXPECT_TRUE(ini->ReadBool("Druhá", "Ano", false));
    EXPECT_TRUE(ini->ReadBool("Druhá", "Ne", true)); // no number: the default
    EXPECT_FALSE(ini->ReadBool("Druhá", "Ne", false));
    EXPECT_DOUBLE_EQ(ini->ReadFloat("Druhá", "Float", 0), 1.5);

    // The memory file writes its normal form; the profile file has had nothing written, so the
    // disk keeps the hand-made bytes.
    ini->UpdateFile();
    if (GetParam() == TKind::Memory)
        EXPECT_EQ(dir.Read("nastaveni.ini"), HandWrittenNormal);
    else
        EXPECT_EQ(dir.Read("nastaveni.ini"), HandWritten); // nothing written yet
}

TEST(IniFileTest, ProfileFileKeepsUntouchedLinesAndRewritesInNormalForm)
{
    TTempDir dir;
    dir.Write("a.ini", HandWritten);
    TRIniFile ini(dir.File("a.ini"));
    // The new key goes after the last line of its section, before the comment line that precedes
    // the next section; untouched lines keep their spacing, but every line end becomes CR LF.
    ini.WriteString("hlavní", "Nový", "1");
    ini.DeleteKey("druhá", "NE");
    EXPECT_EQ(dir.Read("a.ini"), "; koment\xe1\xf8 na za\xe8\xe1tku\r\n"
                                 "  [ Hlavn\xed ]  \r\n"
                                 "  N\xe1Zev   =   Poh\xf8" "ebn\xed slu\x9e" "ba  \r\n"
                                 "bez rovn\xedtka\r\n"
                                 "Nov\xfd=1\r\n"
                                 "; pozn\xe1mka k dal\x9a\xed sekci\r\n"
                                 "\r\n"
                                 "[DRUH\xc1]\r\n"
                                 "Po\xe8" "et=0x1F\r\n"
                                 "Ano = 7\r\n"
                                 "Float = 1.5\r\n");

    // The file is put back behind the object's back; RewriteFile reads it anew, Ne line included,
    // and writes the normal form.
    dir.Write("a.ini", HandWritten);
    ini.RewriteFile();
    EXPECT_EQ(dir.Read("a.ini"), HandWrittenNormal);

    // The rewrite already dropped the comments, so erasing the first section leaves the second
    // alone, with its closing empty line.
    ini.EraseSection("HLAVNÍ");
    EXPECT_EQ(dir.Read("a.ini"), "[DRUH\xc1]\r\nPo\xe8" "et=0x1F\r\nAno=7\r\nNe=ne\r\nFloat=1.5\r\n\r\n");
}

TEST(IniFileTest, ProfileFileSeesOtherWritersAtOnce)
{
    TTempDir dir;
    TRIniFile reader(dir.File("a.ini"));
    auto writer = std::make_unique<TRIniFile>(dir.File("a.ini"));
    writer->WriteInteger("S", "Sirka", -120);
    // FlushAndFree takes the owning pointer by reference and leaves it null, as the next check
    // shows.
    TRIniFile::FlushAndFree(writer);
    EXPECT_EQ(writer, nullptr);
    // The reader sees the value without being reopened, and names still match whatever their case.
    EXPECT_EQ(reader.ReadInteger("s", "SIRKA", 0), -120);
}

TEST(IniFileTest, MemoryFileTouchesTheDiskOnlyAtUpdateFile)
{
    TTempDir dir;
    dir.Write("a.ini", "[A]\r\nx=1\r\n");
    TRMemIniFile ini(dir.File("a.ini"));
    ini.WriteStringS("A", "y", "z");
    ini.WriteBool("B", "b", true);
    ini.DeleteKey("A", "X");
    EXPECT_EQ(dir.Read("a.ini"), "[A]\r\nx=1\r\n");

    ini.UpdateFile();
    const QByteArray written = "[A]\r\ny='z'\r\n\r\n[B]\r\nb=1\r\n\r\n";
    EXPECT_EQ(dir.Read("a.ini"), written);
    // GetStrings gives the lines without their ends, including the empty line after each section.
    EXPECT_EQ(ini.GetStrings(), (QStringList{"[A]", "y='z'", "", "[B]", "b=1", ""}));

    // Another name without reloading writes the same content there; with
    // reloading the content is that file's.
    ini.Rename(dir.File("b.ini"), false);
    ini.UpdateFile();
    EXPECT_EQ(dir.Read("b.ini"), written);
    dir.Write("c.ini", "[C]\r\nc=3\r\n");
    // With reloading, the content is replaced by what c.ini holds.
    ini.Rename(dir.File("c.ini"), true);
    EXPECT_EQ(ini.ReadSections(), QStringList{"C"});
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

TEST(IniFileTest, FailedUpdateRaisesAndLeavesNoFile)
{
    TTempDir dir;
    // A plain file used as the folder makes the target path impossible to create.
    const QString blocker = dir.Write("soubor", "x");
    TRMemIniFile ini(blocker + "/a.ini");
    ini.WriteString("S", "K", "v");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(dir.Read("soubor"), "x");
}

TEST(IniFileTest, MemoryFileCanCompareNamesWithCase)
{
    TTempDir dir;
    dir.Write("a.ini", "[Main]\r\nKey=a\r\n[main]\r\nkey=b\r\n");
    TRMemIniFile ini(dir.File("a.ini"));
    // The two sections differ only in case; while case is ignored, the first one in the file
    // answers.
    EXPECT_EQ(ini.ReadString("MAIN", "KEY", "-"), "a");
    ini.SetCaseSensitive(true);
    EXPECT_EQ(ini.ReadString("main", "key", "-"), "b");
    EXPECT_EQ(ini.ReadString("Main", "key", "-"), "-");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "main"}));
    // With case, "Key" and "key" are two keys: the rename is a move.
    ini.WriteString("Main", "key", "c");
    EXPECT_TRUE(IniRenameKey(ini, "Main", "Key", "key"));
    EXPECT_EQ(ini.ReadSectionValues("Main"), QStringList{"key=a"});
}

struct TDateRow {
    const char* stored;
    QDate expected; // null: the default
};

// Dates are read only as day.month.year with dots, whatever the locale; any other form, and an
// impossible day, gives the default.
TEST(IniFileTest, ReadsDatesInTheFixedFormOnly)
{
    const QDate fallback(1901, 1, 1);
    const TDateRow rows[] = {
        {"01.02.2024", QDate(2024, 2, 1)}, // day first whatever the locale
        {"1.2.2024", QDate(2024, 2, 1)},
        {"01.02.99", QDate(1999, 2, 1)}, // two-digit years fall into 1935-2034
        {"01.02.35", QDate(1935, 2, 1)},
        {"01.02.34", QDate(2034, 2, 1)},
        {"01.02.00", QDate(2000, 2, 1)},
        {"29.02.2023", {}}, // no such day
        {"2024-02-01", {}},
        {"01/02/2024", {}},
        {"01.02.2024 10:00:00", {}}, // a date-time is no date
        {"01.02.20245", {}},
        {"1.1.9999999999", {}}, // a part of ten digits and more is refused, never overflows
        {"99999999999999.1.2024", {}},
        {"", {}},
    };
    TTempDir dir;
    TUsLocale usLocale;
    TRMemIniFile ini(dir.File("a.ini"));
    for (const TDateRow& row : rows) {
        SCOPED_TRACE(row.stored);
        ini.WriteString("S", "D", row.stored);
        EXPECT_EQ(ini.ReadDate("S", "D", fallback), row.expected.isNull() ? fallback : row.expected);
    }
    EXPECT_EQ(ini.ReadDate("S", "Chybí", fallback), fallback);
}

struct TTimeRow {
    const char* stored;
    QDateTime asDateTime; // invalid: the default
    QTime asTime;         // null: the default
};

// ReadDateTime takes a date, a date with a time, or a time alone; ReadTime takes only a time
// alone, so every row with a date gives ReadTime's default.
TEST(IniFileTest, ReadsTimesAndDateTimesInTheFixedFormOnly)
{
    const QDate day(2024, 2, 1);
    const QDate dayZero(1899, 12, 30);
    const TTimeRow rows[] = {
        {"01.02.2024", QDateTime(day, QTime(0, 0)), {}}, // midnight is written as the date alone
        {"01.02.2024 13:05:09", QDateTime(day, QTime(13, 5, 9)), {}},
        {"01.02.2024  7:05", QDateTime(day, QTime(7, 5)), {}},
        {"13:05:09", QDateTime(dayZero, QTime(13, 5, 9)), QTime(13, 5, 9)}, // a time alone lies on day 0
        {"7:05", QDateTime(dayZero, QTime(7, 5)), QTime(7, 5)},
        {"01.02.202413:05", {}, {}},
        {"24:00:00", {}, {}},
        {"7-05", {}, {}},
        {"13:05:99999999999", {}, {}},
        {"01.02.2024 9999999999:05", {}, {}},
        {"", {}, {}},
    };
    const QDateTime fallbackDateTime(QDate(1901, 1, 1), QTime(1, 1));
    const QTime fallbackTime(1, 1);
    TTempDir dir;
    TRMemIniFile ini(dir.File("a.ini"));
    for (const TTimeRow& row : rows) {
        SCOPED_TRACE(row.stored);
        ini.WriteString("S", "T", row.stored);
        EXPECT_EQ(ini.ReadDateTime("S", "T", fallbackDateTime),
                  row.asDateTime.isValid() ? row.asDateTime : fallbackDateTime);
        EXPECT_EQ(ini.ReadTime("S", "T", fallbackTime), row.asTime.isNull() ? fallbackTime : row.asTime);
    }
}

struct TQuotedRow {
    const char* why;
    const char* stored; // nullptr: the key is missing
    QString defaultValue;
    QString expected;
};

// ReadStringS takes the enclosing apostrophes off a stored or default value and halves doubled
// ones; a value that never closes its enclosure comes back as stored.
TEST(IniFileTest, ReadsQuotedShortStrings)
{
    const TQuotedRow rows[] = {
        {"doubled apostrophes become one", "'it''s'", "", "it's"},
        {"two apostrophes are the empty string", "''", "jiné", ""},
        {"blanks inside the enclosure stay", "'  odsazeno  '", "", "  odsazeno  "},
        {"hand-edited value without apostrophes", "bez uvozovek", "", "bez uvozovek"},
        {"not closed: as stored", "'neuzavřeno", "", "'neuzavřeno"},
        {"ends in a doubled apostrophe: not closed", "'ab''", "", "'ab''"},
        {"text after the closing apostrophe is dropped", "'ab'cd", "", "ab"},
        {"a plain default comes back as given", nullptr, "x'y", "x'y"},
        {"an enclosed default is taken off", nullptr, "'q''r'", "q'r"},
    };
    TTempDir dir;
    TRMemIniFile ini(dir.File("a.ini"));
    for (const TQuotedRow& row : rows) {
        SCOPED_TRACE(row.why);
        if (row.stored)
            ini.WriteString("S", "Q", row.stored);
        else
            ini.DeleteKey("S", "Q");
        EXPECT_EQ(ini.ReadStringS("S", "Q", row.defaultValue), row.expected);
    }
}

TEST(IniFileTest, ShortStringsAreCutAt255Characters)
{
    TTempDir dir;
    TRMemIniFile ini(dir.File("a.ini"));
    // The text is cut to 255 before it is enclosed, so the stored value is 257 characters with its
    // apostrophes.
    ini.WriteStringS("S", "Q", QString(300, QLatin1Char('a')));
    EXPECT_EQ(ini.ReadString("S", "Q", ""), "'" + QString(255, QLatin1Char('a')) + "'");
    ini.WriteString("S", "Q", "'" + QString(300, QLatin1Char('b')) + "'");
    EXPECT_EQ(ini.ReadStringS("S", "Q", ""), QString(255, QLatin1Char('b')));
}

} // namespace

namespace {

// A batch reads the file once, sees its own writes, and saves once: all of
// it, or nothing when it raises.
TEST(IniFileTest, ABatchSavesAllItsChangesOrNone)
{
    TTempDir dir;
    const QByteArray before = "; nastaveni\r\n[Prohlizeni]\r\nSirka=10\r\n";
    dir.Write("IniBrw.ibr", before);
    TRIniFile ini(dir.File("IniBrw.ibr"));
    ini.Batch([&] {
        ini.WriteInteger("Prohlizeni", "Sirka", 20);
        ini.WriteString("Prohlizeni", "Pismo", "Arial");
        EXPECT_EQ(ini.ReadInteger("Prohlizeni", "Sirka", 0), 20);
        EXPECT_EQ(dir.Read("IniBrw.ibr"), before) << "nothing is saved before the batch ends";
    });
    // One save at the end: the comment and order stay, the changed value is replaced in place, and
    // the new key follows it.
    EXPECT_EQ(dir.Read("IniBrw.ibr"), QByteArray("; nastaveni\r\n[Prohlizeni]\r\nSirka=20\r\nPismo=Arial\r\n"));

    // The refused write raises out of Batch, and the earlier write of 30 in the same batch is
    // dropped with it.
    EXPECT_THROW(ini.Batch([&] {
        ini.WriteInteger("Prohlizeni", "Sirka", 30);
        ini.WriteString("Prohlizeni", "Zlom", "a\nb"); // refused: a line break
    }),
                 EIniFileException);
    EXPECT_EQ(ini.ReadInteger("Prohlizeni", "Sirka", 0), 20);
}

} // namespace

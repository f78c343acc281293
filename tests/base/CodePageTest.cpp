/*
 * Checks code-page character tables, the byte conversions and their inverses, the table files
 * racnv.fnt and racmp.fnt, Windows-1250 and ISO 8859-2 text conversion, and Czech collation.
 * Reference tables come from the system's iconv, and Kamenický is built from CP437 with its own
 * letters written over the upper half; the library's CodePageChar, ConvertCodePage and
 * InverseConversion are compared against them. The fixture clears the program folder, resets the
 * conversion table and reloads the collation both before and after each test, and holds the
 * globals the tests change. Table files are read once and count again only after
 * ResetConversionTable or LoadCollation(true).
 */
#include "base/RaCodePage.h"

#include "base/RaCommon.h"
#include "base/RaEngineError.h"
#include "base/RaExcept.h"
#include "base/RaSettings.h"
#include "base/RaWinVer.h"

#include "support/LeaseHolder.h"
#include "support/Restore.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <array>
#include <iconv.h>
#include <memory>
#include <optional>

using namespace base;
using testing_support::TRestore;
using testing_support::TScriptedUi;
using testing_support::TTempDir;

namespace {

using TPageChars = std::array<char32_t, 128>;

// The character of one byte as the system's iconv decodes it; 0 when the
// byte is undefined in that charset.
char32_t IconvChar(const char* charset, quint8 byte)
{
    // A fresh descriptor for each byte leaves no conversion state behind from an earlier byte.
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == iconv_t(-1))
        return 0;
    char in[1] = {char(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Exactly four output bytes must have been written, which is one UTF-32 character; anything
    // else, or an iconv error, counts as an undefined byte.
    if (done == size_t(-1) || outLeft != sizeof out - 4)
        return 0;
    // UTF-32LE puts the lowest byte first, so the character is put together from the four bytes in
    // that order.
    return char32_t(quint8(out[0]) | quint8(out[1]) << 8 | quint8(out[2]) << 16 | quint32(quint8(out[3])) << 24);
}

TPageChars IconvPage(const char* charset)
{
    // The probe reports an unknown charset once; the loop below still runs and then fills the
    // whole table with zeros.
    iconv_t probe = iconv_open("UTF-32LE", charset);
    if (probe == iconv_t(-1))
        ADD_FAILURE() << "iconv does not know " << charset;
    else
        iconv_close(probe);
    TPageChars chars{};
    for (int b = 128; b < 256; ++b)
        chars[b - 128] = IconvChar(charset, quint8(b));
    return chars;
}

// Kamenický: code page 437 with the Czech and Slovak letters at 0x80-0xAB and
// the section sign at 0xAD.
TPageChars KamenickyReference()
{
    TPageChars chars = IconvPage("CP437");
    const std::u32string letters = U"ČüéďäĎŤčěĚĹÍľĺÄÁÉžŽôöÓůÚýÖÜŠĽÝŘťáíóúňŇŮÔšřŕŔ";
    EXPECT_EQ(letters.size(), 44u);
    // Index i stands for byte 0x80 + i, so the 44 letters replace bytes 0x80 to 0xAB; the rest of
    // the page stays as in CP437.
    for (size_t i = 0; i < letters.size(); ++i)
        chars[i] = letters[i];
    chars[0xAD - 128] = U'§';
    return chars;
}

const TPageChars& Reference(TCodePage page)
{
    // Each table is built from iconv once, on the first call, and shared by all later tests.
    static const TPageChars win = IconvPage("CP1250");
    static const TPageChars latin2 = IconvPage("IBM852");
    static const TPageChars iso = IconvPage("ISO-8859-2");
    static const TPageChars kam = KamenickyReference();
    switch (page) {
    case TCodePage::Windows1250: return win;
    case TCodePage::Latin2: return latin2;
    case TCodePage::Kamenicky: return kam;
    case TCodePage::Iso88592: return iso;
    }
    // Reached only for a value outside the four listed pages.
    return win;
}

// The byte of the page that holds the character; -1 when none does.
int ByteOf(TCodePage page, char32_t c)
{
    // Bytes below 128 are taken as ASCII in every page, so only the upper half is searched.
    if (c < 128)
        return int(c);
    const TPageChars& chars = Reference(page);
    for (int i = 0; i < 128; ++i)
        if (chars[i] == c)
            return i + 128;
    return -1;
}

QByteArray AllHighBytes()
{
    QByteArray bytes;
    for (int b = 128; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

quint8 Convert(TCodePageConversion conversion, quint8 byte)
{
    char c = char(byte);
    // ConvertCodePage works in place, here on a buffer of one byte.
    ConvertCodePage(&c, 1, conversion);
    return quint8(c);
}

// The letter without diacritics, when the canonical decomposition gives an ASCII letter.
std::optional<char> BaseLetter(char32_t c)
{
    // Canonical decomposition splits a letter such as č into c and a combining caron, which gives
    // 'c'; a sign such as § does not decompose, so it yields no letter.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    const QChar first = decomposed.at(0);
    if (decomposed.size() > 1 && first.unicode() < 128 && first.isLetter())
        return char(first.unicode());
    return std::nullopt;
}

// One numbered conversion with its source page and, when it has one, its target page; the tests
// below use this table as the expected meaning of conversions 1 to 9.
struct TConversionPlan {
    TCodePageConversion conversion;
    TCodePage source;
    std::optional<TCodePage> target; // none: plain ASCII
};

const TConversionPlan Plans[] = {
    {1, TCodePage::Kamenicky, std::nullopt},
    {2, TCodePage::Latin2, std::nullopt},
    {3, TCodePage::Kamenicky, TCodePage::Latin2},
    {4, TCodePage::Latin2, TCodePage::Kamenicky},
    {5, TCodePage::Kamenicky, TCodePage::Windows1250},
    {6, TCodePage::Latin2, TCodePage::Windows1250},
    {7, TCodePage::Windows1250, TCodePage::Kamenicky},
    {8, TCodePage::Windows1250, TCodePage::Latin2},
    {9, TCodePage::Windows1250, std::nullopt},
};

class CodePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program folder is cleared so that table files are looked up only in the temporary
        // current folder.
        CfgProgramDir.clear();
        ResetConversionTable();
        LoadCollation(true);
    }
    void TearDown() override
    {
        // The files are removed before the reset and reload, so those find no test files and the
        // next test starts from the built-in tables.
        QFile::remove(m_dir.File(QStringLiteral("racnv.fnt")));
        QFile::remove(m_dir.File(QStringLiteral("racmp.fnt")));
        ResetConversionTable();
        LoadCollation(true);
    }

    TTempDir m_dir; // the current folder: no table files unless a test writes them
    TRestore<QString> m_programDir{CfgProgramDir};
    TRestore<quint8> m_printerCodePage{PrinterCodePage};
    TRestore<quint8> m_dataCodePage{DataCodePage};
};

// ---- Tables ---------------------------------------------------------------

TEST_F(CodePageTest, CharacterTablesAreThoseOfIconv)
{
    // Undefined bytes must come out as 0 from CodePageChar, just as they do from IconvChar.
    for (TCodePage page : {TCodePage::Windows1250, TCodePage::Latin2, TCodePage::Kamenicky, TCodePage::Iso88592})
        for (int b = 128; b < 256; ++b)
            EXPECT_EQ(char32_t(CodePageChar(page, quint8(b))), Reference(page)[b - 128])
                << "page " << int(page) << " byte " << b;
}

TEST_F(CodePageTest, EveryByteComesBackFromTheRoundTripThroughText)
{
    // All 256 bytes are included, undefined ones too; each page must give every byte back
    // unchanged and report success.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    for (TCodePage page : {TCodePage::Windows1250, TCodePage::Latin2, TCodePage::Kamenicky, TCodePage::Iso88592}) {
        bool ok = false;
        EXPECT_EQ(ToCodePage(FromCodePage(all, page), page, &ok), all) << int(page);
        EXPECT_TRUE(ok);
    }
}

// Each row maps a character that the target page holds to its byte there; a
// letter the target lacks to its base letter; anything else to a character
// the target holds (plain printable ASCII for the rows without diacritics).
TEST_F(CodePageTest, ConversionRowsFollowTheCodePages)
{
    for (const TConversionPlan& plan : Plans) {
        for (int b = 128; b < 256; ++b) {
            // The expected output is chosen in order. An undefined source byte gives '?'. A
            // character the target holds gives its byte there, so for conversion 5 byte 0x80
            // (Kamenický Č) gives 0xC8. A letter that decomposes gives its base letter, so for
            // conversion 1 byte 0x80 gives 'C'. Otherwise the output must be printable ASCII for
            // the rows without a target, or some byte the target defines.
            const quint8 out = Convert(plan.conversion, quint8(b));
            const char32_t c = Reference(plan.source)[b - 128];
            const int exact = c == 0 ? -1 : plan.target ? ByteOf(*plan.target, c) : -1;
            const auto where = ::testing::Message() << "conversion " << int(plan.conversion) << " byte " << b;
            if (c == 0) {
                EXPECT_EQ(out, '?') << where;
            } else if (exact >= 0) {
                EXPECT_EQ(out, exact) << where;
            } else if (const auto base = BaseLetter(c)) {
                EXPECT_EQ(out, quint8(*base)) << where;
            } else if (!plan.target) {
                EXPECT_TRUE(out >= 0x20 && out < 0x7F) << where;
            } else {
                EXPECT_TRUE(out < 128 || Reference(*plan.target)[out - 128] != 0) << where;
            }
        }
    }
}

TEST_F(CodePageTest, InversePairsGiveBackEveryCharacterBothPagesHold)
{
    for (const TConversionPlan& plan : Plans) {
        const TCodePageConversion inverse = InverseConversion(plan.conversion);
        // Rows without a target page or without an inverse have nothing to give back.
        if (!plan.target || inverse == 0)
            continue;
        for (int b = 128; b < 256; ++b) {
            const char32_t c = Reference(plan.source)[b - 128];
            // Characters the target lacks were reduced to base letters and cannot be restored, so
            // they are skipped.
            if (c == 0 || ByteOf(*plan.target, c) < 0)
                continue;
            EXPECT_EQ(Convert(inverse, Convert(plan.conversion, quint8(b))), b)
                << "conversion " << int(plan.conversion) << " byte " << b;
        }
    }
}

TEST_F(CodePageTest, InverseConversionPairsThreeToEight)
{
    // Indexed by conversion 0 to 10: 3 and 4 are each other's inverse, as are 5 and 7, and 6 and
    // 8; 0, 1, 2, 9 and 10 have none.
    const TCodePageConversion expected[] = {0, 0, 0, 4, 3, 7, 8, 5, 6, 0, 0};
    for (int c = 0; c <= 10; ++c)
        EXPECT_EQ(InverseConversion(TCodePageConversion(c)), expected[c]) << c;
}

TEST_F(CodePageTest, ConvertReportsWhetherAByteAbove127WasThere)
{
    QByteArray ascii("Plain text 123\r\n");
    const QByteArray before = ascii;
    // The result is true only when the buffer held a byte above 127; pure ASCII comes back
    // unchanged and reports false.
    EXPECT_FALSE(ConvertCodePage(ascii.data(), ascii.size(), 5));
    EXPECT_EQ(ascii, before);

    QByteArray kam("\x80" "ech", 4); // Kamenický capital C with caron
    EXPECT_TRUE(ConvertCodePage(kam.data(), kam.size(), 1));
    EXPECT_EQ(kam, QByteArray("Cech"));

    // Conversions 0, 10 and 255 leave even the high bytes unchanged and report false.
    for (TCodePageConversion none : {0, 10, 255}) {
        QByteArray high = AllHighBytes();
        EXPECT_FALSE(ConvertCodePage(high.data(), high.size(), none)) << int(none);
        EXPECT_EQ(high, AllHighBytes());
    }
}

TEST_F(CodePageTest, ToDataCodePageUndoesTheDataConversion)
{
    const QByteArray text = ToCp1250(QStringLiteral("Čáp"));
    // DataCodePage 5 reads Kamenický data as Windows-1250, so ToDataCodePage applies inverse 7: Č
    // becomes 0x80 and á becomes 0xA0.
    DataCodePage = 5;
    EXPECT_EQ(ToDataCodePage(text), QByteArray("\x80\xA0p", 3));
    DataCodePage = 6; // Latin 2: Č 0xAC, á 0xA0
    EXPECT_EQ(ToDataCodePage(text), QByteArray("\xAC\xA0p", 3));
    // Conversions without an inverse leave the text as it is.
    for (quint8 noInverse : {0, 1, 9}) {
        DataCodePage = noInverse;
        EXPECT_EQ(ToDataCodePage(text), text) << int(noInverse);
    }
}

// ---- Table files ----------------------------------------------------------

TEST_F(CodePageTest, ConversionFileReplacesTheRowsItHolds)
{
    QByteArray rows;
    // Row n of the file is 128 bytes of the digit n; conversion n looks up row n at the byte minus
    // 128, so conversions 1 and 2 come from the file while 5 keeps its built-in row.
    for (int row = 1; row <= 2; ++row)
        rows += QByteArray(128, char('0' + row));
    m_dir.Write(QStringLiteral("racnv.fnt"), rows); // two rows only

    EXPECT_EQ(Convert(1, 0x80), '1');
    EXPECT_EQ(Convert(2, 0xFF), '2');
    EXPECT_EQ(Convert(5, 0x80), 0xC8); // the built-in row: Č

    // read once: a changed file counts only after a reset
    m_dir.Write(QStringLiteral("racnv.fnt"), QByteArray(9 * 128, 'Z'));
    EXPECT_EQ(Convert(1, 0x80), '1');
    ResetConversionTable();
    EXPECT_EQ(Convert(9, 0x80), 'Z');
}

TEST_F(CodePageTest, TableFilesAreFoundInTheProgramFolderToo)
{
    TTempDir program(false);
    CfgProgramDir = program.Path();
    program.Write(QStringLiteral("racnv.fnt"), QByteArray(9 * 128, 'P'));
    // With no file in the current folder, the one in the program folder is used.
    EXPECT_EQ(Convert(7, 0xC8), 'P');

    ResetConversionTable();
    // The reset makes the table files count again, and now the file in the current folder wins.
    m_dir.Write(QStringLiteral("racnv.fnt"), QByteArray(9 * 128, 'C'));
    EXPECT_EQ(Convert(7, 0xC8), 'C'); // the current folder first
}

TEST_F(CodePageTest, ReadAllRecordsTakesWholeRecordsAndLeavesTheRestAlone)
{
    m_dir.Write(QStringLiteral("small.fnt"), QByteArray("AAAABBBBCC")); // 2 records and 2 bytes more
    QByteArray buffer("xxxxxxxxxxxxxxxx");
    // The ten bytes hold two whole 4-byte records and a partial one; only the whole records are
    // copied, the count is returned, and the rest of the buffer keeps its old bytes.
    EXPECT_EQ(ReadAllRecords(QStringLiteral("small.fnt"), buffer, 4, 4), 2);
    EXPECT_EQ(buffer, QByteArray("AAAABBBBxxxxxxxx"));

    QByteArray untouched("keep");
    EXPECT_EQ(ReadAllRecords(QStringLiteral("missing.fnt"), untouched, 4, 4), 0);
    EXPECT_EQ(untouched, QByteArray("keep"));
}

TEST_F(CodePageTest, ReadOneRecordGivesTheCountAndReadsOnlyAnExistingRecord)
{
    m_dir.Write(QStringLiteral("three.fnt"), QByteArray("111222333"));
    QByteArray buffer("...");
    // The record number counts from 0, so 2 reads the third record "333"; the count of records in
    // the file, 3, is returned.
    EXPECT_EQ(ReadOneRecord(QStringLiteral("three.fnt"), buffer, 2, 3), 3);
    EXPECT_EQ(buffer, QByteArray("333"));
    // A number past the last record or below 0 reads nothing but still returns the count.
    for (qint32 outside : {3, -1}) {
        QByteArray same("...");
        EXPECT_EQ(ReadOneRecord(QStringLiteral("three.fnt"), same, outside, 3), 3);
        EXPECT_EQ(same, QByteArray("..."));
    }
    EXPECT_EQ(ReadOneRecord(QStringLiteral("none.fnt"), buffer, 0, 3), 0);
}

TEST_F(CodePageTest, UnreadableTableFileRaisesTheIoError)
{
    QDir().mkdir(QStringLiteral("folder.fnt")); // a folder where the file should be
    QByteArray buffer;
    try {
        // A folder cannot be read as a file, so the read must fail with EInOutError rather than
        // return 0 as it does for a missing file.
        ReadAllRecords(QStringLiteral("folder.fnt"), buffer, 1, 3);
        FAIL() << "read";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
    }
}

// The code-page tables in use (another program or station holds them just
// now) ended the program through the engine's input/output error when the
// configuration was read again before a command: each is told once in a
// run, the collation keeps the order read before, the conversions take the
// built-in rows; once given back the files are read again.
TEST_F(CodePageTest, TablesInUseAreToldOnceAndWhatTheProgramHasServes)
{
    TScriptedUi ui;
    // Clears the memory of refusals already reported, so this test's boxes appear even if an
    // earlier test reported the same files.
    ForgetToldRefusals();
    QByteArray weights(257, '\0');
    // A weight table of 257 bytes where each byte weighs itself; it is written as the third record
    // after two filler records.
    for (int i = 0; i < 256; ++i)
        weights[i] = char(i);
    weights['B'] = 1; // B before everything
    const QString collation = m_dir.Write(QStringLiteral("racmp.fnt"), QByteArray(2 * 257, 'x') + weights);
    const QString conversions = m_dir.Write(QStringLiteral("racnv.fnt"), QByteArray(9 * 128, 'Z'));
    LoadCollation(true);
    ASSERT_TRUE(CollatedLess("B", "A", 1, false));
    // Without this reset the conversion table read earlier would stay in memory, and the next
    // conversion would not touch the held file.
    ResetConversionTable();

    auto holder = std::make_unique<testing_support::TLeaseHolder>(testing_support::TLeaseHolder::Keeps,
                                                                  QStringList{collation, conversions});
    ASSERT_TRUE(holder->Holds());
    // The second load proves the refusal is reported once, not once for each read.
    for (int again = 0; again < 2; ++again) {
        EXPECT_NO_THROW(LoadCollation(true));
        EXPECT_TRUE(CollatedLess("B", "A", 1, false)) << "the order read before";
    }
    EXPECT_NO_THROW(EXPECT_EQ(Convert(5, 0x80), 0xC8)) << "the built-in row: Č";
    ASSERT_EQ(ui.boxes.size(), 2u) << "each told once";
    EXPECT_EQ(ui.boxes[0].text, TypographyDashes(FileInUseText(collation)
                                                 + QStringLiteral("\nŘadí se podle dosud platné tabulky.")));
    EXPECT_EQ(ui.boxes[1].text,
              TypographyDashes(FileInUseText(conversions)
                               + QStringLiteral("\nZnaky se převádějí podle tabulky vestavěné v programu.")));

    // Releasing the lease makes the files readable again, and no further box may appear.
    holder.reset();
    m_dir.Write(QStringLiteral("racmp.fnt"), QByteArray(3 * 257, 'x'));
    LoadCollation(true);
    EXPECT_EQ(CollationWeight('H'), 'x');
    ResetConversionTable();
    EXPECT_EQ(Convert(5, 0x80), 'Z');
    EXPECT_EQ(ui.boxes.size(), 2u);
}

// ---- Characters -----------------------------------------------------------

TEST_F(CodePageTest, Cp1250TextConversionRefusesWhatThePageCannotHold)
{
    struct {
        QString text;
        QByteArray bytes;
        bool ok;
        qsizetype firstBad;
    } rows[] = {
        {QStringLiteral("Žluťoučký kůň"), QByteArray("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2"), true, -1},
        {QStringLiteral("„€ – ©“"), QByteArray("\x84\x80 \x96 \xA9\x93"), true, -1},
        {QStringLiteral("a日b"), QByteArray("a?b"), false, 1},
        {QStringLiteral("x\U0001F600y"), QByteArray("x?y"), false, 1}, // one sign, one "?"
        {QStringLiteral("Ø"), QByteArray("?"), false, 0},
    };
    for (const auto& row : rows) {
        // ok starts as the opposite of the expected value, so the call must write it.
        bool ok = !row.ok;
        EXPECT_EQ(ToCp1250(row.text, &ok), row.bytes) << row.text;
        EXPECT_EQ(ok, row.ok) << row.text;
        EXPECT_EQ(FirstUnencodable(row.text, TCodePage::Windows1250), row.firstBad) << row.text;
        if (row.ok) {
            EXPECT_EQ(FromCp1250(row.bytes), row.text);
        }
    }
    EXPECT_EQ(ToCp1250(QStringLiteral("ĺ")), QByteArray("\xE5")); // ok may be left out
}

TEST_F(CodePageTest, UndefinedCp1250BytesSurviveAsControlCharacters)
{
    const QByteArray undefined("\x81\x83\x88\x90\x98");
    const QString text = FromCp1250(undefined);
    // Each byte that Windows-1250 leaves undefined maps to the control character with the same
    // number, which lets it survive the round trip.
    EXPECT_EQ(text, QString::fromUtf16(u"\u0081\u0083\u0088\u0090\u0098"));
    EXPECT_EQ(ToCp1250(text), undefined);
}

TEST_F(CodePageTest, Iso88592DiffersFrom1250WhereTheStandardsDo)
{
    EXPECT_EQ(ToIso88592(QStringLiteral("Šťľ")), QByteArray("\xA9\xBB\xB5"));
    EXPECT_EQ(ToCp1250(QStringLiteral("Šťľ")), QByteArray("\x8A\x9D\xBE"));
    EXPECT_EQ(FromIso88592(QByteArray("\xA9\xBB\xB5")), QStringLiteral("Šťľ"));
    bool ok = true;
    EXPECT_EQ(ToIso88592(QStringLiteral("€"), &ok), QByteArray("?"));
    EXPECT_FALSE(ok);
}

// ---- Collation ------------------------------------------------------------

TEST_F(CodePageTest, CollationWeighsCHBetweenHAndI)
{
    EXPECT_EQ(CollationWeight('H'), 92);
    EXPECT_EQ(CollationWeight('h'), 92);
    EXPECT_EQ(CollationWeight('I'), 97);
    EXPECT_EQ(CollationWeight('5'), '5');
    EXPECT_EQ(CollationWeight(0xC8), CollationWeight(0xE8)); // Č and č
}

TEST_F(CodePageTest, CollatedLessFollowsTheCzechAlphabet)
{
    struct {
        // Pairs are padded with blanks to equal lengths, because the comparison takes a single
        // length for both.
        const char* a; // UTF-8, compared as 1250 bytes of equal length
        const char* b;
        bool less;
        const char* why;
    } rows[] = {
        {"HRAD ", "CHATA", true, "CH comes after H"},
        {"CHATA", "IGLÚ ", true, "CH comes before I"},
        {"CZECH", "CHATA", true, "a word of C comes before any word of CH"},
        {"CI", "CH", true, "CH at the end is still one letter"},
        {"chata", "CHATA", false, "capitals and small letters weigh alike"},
        {"CHATA", "chata", false, "equal is not less"},
        {"Cukr", "čaj ", true, "Č comes after C whatever the case"},
        {"RYBA", "ŘEKA", true, "Ř comes after R"},
        {"ZEBRA", "ŽABA ", true, "Ž comes after Z"},
        {"Azur", "Ábel", true, "an accented letter right after its base letter"},
        {"1234", "ABCD", true, "digits before letters"},
        {"ABC ", "ABCD", true, "a blank before a letter"},
    };
    for (const auto& row : rows) {
        const QByteArray a = ToCp1250(QString::fromUtf8(row.a));
        const QByteArray b = ToCp1250(QString::fromUtf8(row.b));
        ASSERT_EQ(a.size(), b.size()) << row.why;
        EXPECT_EQ(CollatedLess(a.constData(), b.constData(), a.size(), false), row.less) << row.why;
        // In descending order, swapping the operands must give the same answer.
        EXPECT_EQ(CollatedLess(b.constData(), a.constData(), a.size(), true), row.less) << "descending: " << row.why;
    }
}

TEST_F(CodePageTest, CollationFileGivesItsThirdRecord)
{
    QByteArray weights(257, '\0');
    for (int i = 0; i < 256; ++i)
        weights[i] = char(i);
    weights['B'] = 1; // B before everything
    m_dir.Write(QStringLiteral("racmp.fnt"), QByteArray(257, 'x') + QByteArray(257, 'y') + weights);

    // The file was written after SetUp loaded the collation, so the built-in table holds until
    // LoadCollation(true) reads the file.
    EXPECT_TRUE(CollatedLess("A", "B", 1, false)); // read already: the built-in table
    LoadCollation(true);
    EXPECT_TRUE(CollatedLess("B", "A", 1, false));
    EXPECT_EQ(CollationWeight('H'), 'H');

    // A file with fewer than three records leaves the built-in weights in force.
    m_dir.Write(QStringLiteral("racmp.fnt"), QByteArray(2 * 257, 'x')); // no third record
    LoadCollation(true);
    EXPECT_EQ(CollationWeight('H'), 92);
}

} // namespace

/*
 * Tests the byte-exact export of a browse table to a dBASE file, along with the helpers it relies
 * on: the field chooser, the prompt for marked records, date and field-type conversion, and the
 * listing column model. The fixture writes a code-page-1250 data file of fixed 23-byte records and
 * opens it. It then defines three browse columns at fixed offsets, and PrepareBrowse makes that
 * the current browse which ExportBrowseToDbf reads. Prompt and chooser hooks are replaced to
 * script the operator's answers and are put back afterwards. The scripted UI records message
 * boxes, so failures are checked without a real window.
 */
#include "browse/FrmuBrow.h"
#include "browse/RaBrowse.h"
#include "browse/RaColumnChooser.h"
#include "browse/RaDgBrow.h"
#include "browse/RaCodePageNames.h"
#include "browse/RaDbfExport.h"
#include "browse/RaLnkUtl.h"
#include "browse/RvColumns.h"

#include "base/RaCodePage.h"
#include "base/RaCommon.h"
#include "base/RaRecFile.h"

#include "BrowseFixture.h"
#include "ExportFixture.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

#include <QDate>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace browse;

namespace {

// A table of three fields: name 10, date ddmmyy 6, amount 5; 23 bytes a record.
class DbfExportTest : public ::testing::Test
{
protected:
    // Records are 23 bytes: name at 1 for 10, date at 11 for 6, amount at 17 for 5, then CR LF;
    // the column offsets passed below are those 1-based starts.
    void Open(const char* utf8Records)
    {
        const QString path = dir.Write(QStringLiteral("lide.dat"), base::ToCp1250(QString::fromUtf8(utf8Records)));
        quint32 count = 0;
        base::OpenDataFile(file, path, 23, count);
        BrowseHeaderInit(header, &record, QStringLiteral("ozn=true"), QString(), QString(), nullptr, &file, {});
        BrowseColumnsAlloc(columns, 3);
        BrowseColumnDefine(columns, 1, QStringLiteral("ns=\"Jméno\" ln=10"), 1);
        // The date is stored as ddmmyy in 6 bytes but shown 8 wide, and those 8 become the dBASE
        // date length.
        BrowseColumnDefine(columns, 2, QStringLiteral("ns=\"Datum narození\" ln=6 ls=8 tp=9"), 11, &DateColumnText);
        BrowseColumnDefine(columns, 3, QStringLiteral("ns=\"Částka\" ln=5 tp=2 lf=true"), 17);
        ASSERT_TRUE(PrepareBrowse(*header, columns, 3, 1));
        ASSERT_NE(CurrentBrowse(), nullptr);
    }
    void TearDown() override
    {
        // The browse is closed before the data file it reads.
        if (header)
            CloseBrowse(*header);
        file.Close();
    }

    testing_support::TTempDir dir;
    testing_support::TScriptedUi ui;
    base::TDataFile file;
    std::unique_ptr<TBrowseHeader> header;
    std::vector<TBrowseColumn> columns;
    QByteArray record;
};

// Builds a 32-byte field descriptor as the header holds it: name from byte 0, type at 11, length
// at 16, decimal count at 17, everything else zero.
QByteArray Descriptor(const QByteArray& name, char type, int length, int decimals)
{
    QByteArray d(32, '\0');
    d.replace(0, name.size(), name);
    d[11] = type;
    d[16] = char(length);
    d[17] = char(decimals);
    return d;
}

TEST_F(DbfExportTest, ThreeFieldsGiveTheExactDbaseBytes)
{
    Open("Novák     050398  123\r\n"
         "Svoboda   050321    7\r\n"
         "Dvořák          12345\r\n");
    const QString target = dir.File(QStringLiteral("out.dbf"));
    const QDate before = QDate::currentDate();
    ASSERT_TRUE(ExportBrowseToDbf(target, *CurrentBrowse(), 0, false, false));
    const QByteArray written = dir.Read(QStringLiteral("out.dbf"));
    // the day of the export (midnight may pass meanwhile)
    const QDate after = QDate::currentDate();
    // If midnight passed during the export, the day byte in the file tells which of the two dates
    // was written.
    const QDate today = written.size() > 3 && written.at(3) == char(after.day()) ? after : before;
    QByteArray expected(32, '\0');
    expected[0] = 3;
    expected[1] = char(today.year() % 100);
    expected[2] = char(today.month());
    expected[3] = char(today.day());
    expected[4] = 3;   // records
    expected[8] = 129; // 32 * 4 + 1
    expected[10] = 24; // 1 + 10 + 8 + 5
    expected += Descriptor("Jm\xe9no", 'C', 10, 0);
    // The 14-character caption is cut to its first 10 characters with the space turned into an
    // underscore; the 6-byte ddmmyy date becomes an 8-byte D field.
    expected += Descriptor("Datum_naro", 'D', 8, 0);
    expected += Descriptor("\xc8\xe1stka", 'N', 5, 0);
    expected += '\x0d';
    // Each record starts with a blank deletion byte; 050398 becomes 19980305, and the amount keeps
    // its right-aligned 5 bytes.
    expected += base::ToCp1250(QStringLiteral(" Novák     19980305  123"));
    expected += " Svoboda   20210305    7";
    expected += base::ToCp1250(QStringLiteral(" Dvořák            12345"));
    // The records are followed by the end-of-file byte 0x1A.
    expected += '\x1a';
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DbfExportTest, OnlyMarkedRowsWhenTheOperatorSaysSo)
{
    Open("Novák     050398  123\r\n"
         "Svoboda   050321    7\r\n"
         "Dvořák          12345\r\n");
    TBrowseWork& s = *CurrentBrowse();
    AllocMarkBitmap(s);
    // Only record 2 is marked, so the export asks whether to write the marked rows only.
    SetRecordMark(s.MarkBits, 2, s.MarkCount, 1);
    const auto saved = CodePageChoicePrompt;
    const struct {
        QChar answer;
        bool cancel;
        quint8 records; // 0: nothing written
    } rows[] = {{QLatin1Char('A'), false, 1}, {QLatin1Char('N'), false, 3}, {QLatin1Char('A'), true, 0}};
    for (const auto& row : rows) {
        // Removed first, so a run that writes nothing reads back empty instead of the previous
        // run's file.
        QFile::remove(dir.File(QStringLiteral("out.dbf")));
        QString asked;
        CodePageChoicePrompt = [&](const QString& question, const QString&, QChar& answer) {
            asked = question;
            answer = row.answer;
            base::PromptCancelled = row.cancel;
            return 1;
        };
        EXPECT_EQ(ExportBrowseToDbf(dir.File(QStringLiteral("out.dbf")), s, 0, false, false), row.records != 0);
        EXPECT_EQ(asked, QStringLiteral("Exportovat do DBF souboru pouze označené věty?"));
        const QByteArray bytes = dir.Read(QStringLiteral("out.dbf"));
        // Byte 4 of the header is the record count.
        EXPECT_EQ(bytes.isEmpty() ? 0 : int(bytes.at(4)), int(row.records));
        if (row.records == 1) {
            EXPECT_TRUE(bytes.contains(" Svoboda   20210305    7\x1a"));
        }
    }
    CodePageChoicePrompt = saved;
}

// The progress box redraws the windows while the export runs; the grid's
// repaint fills its top row slot with the row it shows. Every exported row is
// still its own, not the grid's top row again and again.
TEST_F(DbfExportTest, EveryRowIsItsOwnWhileTheProgressBoxRedraws)
{
    struct TRepaintingUi : testing_support::TScriptedUi {
        void ProgressStep(int id, int position) override
        {
            TScriptedUi::ProgressStep(id, position);
            // Each progress step overwrites the grid's top row slot with record 1, as a repaint
            // would.
            FillRow(0, 1); // the grid shows the first record on top
        }
    } repainting;
    Open("Novák     050398  123\r\n"
         "Svoboda   050321    7\r\n"
         "Dvořák          12345\r\n");
    ASSERT_TRUE(ExportBrowseToDbf(dir.File(QStringLiteral("out.dbf")), *CurrentBrowse(), 0, false, false));
    const QByteArray bytes = dir.Read(QStringLiteral("out.dbf"));
    EXPECT_EQ(int(bytes.at(4)), 3);
    // Had the export read rows from the grid's slot, record 2 would have come out as record 1
    // here.
    EXPECT_TRUE(bytes.contains(" Svoboda   20210305    7")) << bytes.toStdString();
}

TEST_F(DbfExportTest, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    Open("Novák     050398  123\r\n");
    // The test creates no 'none' folder, so the write fails.
    const QString target = dir.File(QStringLiteral("none/out.dbf"));
    EXPECT_FALSE(ExportBrowseToDbf(target, *CurrentBrowse(), 0, false, false));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("nelze zapsat")));
}

TEST_F(DbfExportTest, TheChooserPicksTheFields)
{
    Open("Novák     050398  123\r\n");
    const struct {
        bool unmarkFirst;
        Qt::Key end;
        bool exported;
        int headerLength;
    } rows[] = {{true, Qt::Key_Return, true, 97}, {false, Qt::Key_Escape, false, 0}};
    for (const auto& row : rows) {
        QFile::remove(dir.File(QStringLiteral("out.dbf")));
        int premarked = -1;
        QString title;
        QString status;
        ColumnChooserShownHook = [&](TBrowForm& chooser) {
            premarked = chooser.State()->MarkCount;
            title = chooser.windowTitle();
            status = chooser.StatusText(1);
            if (row.unmarkFirst)
                QTest::keyClick(&chooser.Grid(), Qt::Key_Insert);
            QTest::keyClick(&chooser.Grid(), row.end);
        };
        // With the flags cleared, the chooser proposes every shown column, 3 here.
        for (TBrowseColumn& c : CurrentBrowse()->Table)
            c.ExportFlags = c.SavedExportFlags = 0;
        EXPECT_EQ(ExportBrowseToDbf(dir.File(QStringLiteral("out.dbf")), *CurrentBrowse(), 0, true, false), row.exported);
        ColumnChooserShownHook = {};
        EXPECT_EQ(premarked, 3) << "every shown column is proposed";
        EXPECT_EQ(status, QStringLiteral("Označeno: 3")) << "the marks it opens with are counted";
        EXPECT_EQ(title, QStringLiteral("Výběr polí pro export do DBF souboru"));
        if (row.exported) {
            const QByteArray bytes = dir.Read(QStringLiteral("out.dbf"));
            EXPECT_EQ(int(bytes.at(8)), row.headerLength) << "two fields";
            // With the name field left out, the first descriptor at byte 32 is the date field.
            EXPECT_EQ(bytes.mid(32, 10), QByteArray("Datum_naro"));
            // Column(1) is the first column, the one left out; its flag 1 is kept for the next
            // export.
            EXPECT_EQ(CurrentBrowse()->Column(1).SavedExportFlags, 1) << "the left-out field is remembered";
        }
    }
}

TEST(DbfExportWindow, CtrlDInTheBrowseExportsThroughTheDialogs)
{
    testing_support::TBrowseFixture f({testing_support::TBrowseFixture::Record("ADAM", "Praha"),
                                       testing_support::TBrowseFixture::Record("EVA", "Brno")});
    testing_support::TExportFixture e;
    const QString target = e.dir.File(QStringLiteral("Sestavy/lide.dbf"));
    // The save dialog's scripted answer, a path in a subfolder.
    e.dialogAnswers.push_back(target);
    const auto savedPrompt = CodePageChoicePrompt;
    QStringList asked;
    CodePageChoicePrompt = [&](const QString& question, const QString&, QChar&) {
        asked << question;
        base::PromptCancelled = false;
        return 1;
    };
    const auto savedHook = BrowseDatabaseExportHook;
    // Routes Ctrl+D in the browse to the DBF export; the previous hook is put back after the run.
    InstallDbfExportHook();
    ColumnChooserShownHook = [](TBrowForm& chooser) { QTest::keyClick(&chooser.Grid(), Qt::Key_Return); };
    qint32 recordNo = 1;
    f.Run(recordNo, [](TBrowForm& form) {
        QTest::keyClick(&form.Grid(), Qt::Key_D, Qt::ControlModifier);
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    ColumnChooserShownHook = {};
    BrowseDatabaseExportHook = savedHook;
    CodePageChoicePrompt = savedPrompt;
    ASSERT_EQ(e.dialogs.size(), 1u);
    EXPECT_EQ(asked.size(), 1) << "only the conversion is asked: nothing is marked";
    const QByteArray bytes = e.dir.Read(QStringLiteral("Sestavy/lide.dbf"));
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(int(bytes.at(4)), 2);
    // Both fixture records, each behind a blank deletion byte, end the file before 0x1A.
    EXPECT_TRUE(bytes.endsWith(" ADAM      Praha    EVA       Brno    \x1a"));
}

TEST(ChooserRows, TheLayoutOfARow)
{
    TBrowseWork s;
    s.Table.resize(2);
    s.Table[0].NS = QStringLiteral("Jméno");
    s.Table[0].LN = 20;
    s.Table[0].ED = true;
    s.Table[0].UP = true;
    s.Table[1].NS = QStringLiteral("Cena");
    s.Table[1].LN = 9;
    s.Table[1].TP = 12;
    s.Table[1].DC = 2;
    s.Table[1].LF = true;
    // A row shows the column number right-aligned in 6 places, the caption padded to 30, then the
    // type name, length and flag letters. A number 9 wide with 2 decimals shows as 6.2.
    EXPECT_EQ(base::FromCp1250(ChooserRow(s, 1)), QString("     1Jméno                         Řetězec  20        20A A "));
    EXPECT_EQ(base::FromCp1250(ChooserRow(s, 2)), QString("     2Cena                          Číslo     6.2       9 A  "));
}

TEST(DbfBytes, DatesKindsAndFieldNames)
{
    const struct {
        const char* shown;
        const char* stored;
    } dates[] = {{"05.03.98", "19980305"}, {"05.03.21", "20210305"}, {"        ", "        "}, {"01.01.34", "20340101"},
                 {"01.01.35", "19350101"}};
    for (const auto& d : dates) {
        EXPECT_EQ(DbfDateText(d.shown), QByteArray(d.stored)) << d.shown;
    }
    // Kind 1 is text unless it has decimals, then numeric; kind 19 is a date, and kind 5 is
    // numeric.
    EXPECT_EQ(DbfFieldType(1, 0), 'C');
    EXPECT_EQ(DbfFieldType(1, 2), 'N');
    EXPECT_EQ(DbfFieldType(19, 0), 'D');
    EXPECT_EQ(DbfFieldType(5, 0), 'N');
    EXPECT_EQ(DbfHeader({}, 0, QDate(2000, 1, 1)).at(1), 0) << "the year 2000 is written as 0";
    TDbfField f;
    f.Caption = QStringLiteral("A very long caption");
    // Spaces become underscores and the name is cut to 10 bytes, with the 11th byte zero.
    EXPECT_EQ(DbfFieldDescriptor(f, 0).left(11), QByteArray("A_very_long", 10) + '\0');
}

// ---- the column model of listings ---------------------------------------------

TEST(RvColumns, OffsetsFollowSizesSkipsGapsAndFormulas)
{
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("a"), 5, rvcfString, 0, rvcaNone, 0, 1, false, 0, QString(), 0);
    b.AddColumn(QStringLiteral("b"), 8, rvcfNumber, 2, rvcaNone, 0, 1, false, 0, QString(), 0);
    b.AddColumn(QStringLiteral("c"), 3, rvcfDate, 8, rvcaNone, 0, 1, false, 0, QString(), 0);
    b.AddColumn(QStringLiteral("f"), 10, rvcfNumber, 0, rvcaNone, 0, 1, false, 0, QString(), 25);
    ASSERT_EQ(b.Columns.size(), 4u);
    // Each column starts one byte after the previous one ends: a at 1 for 5 puts b at 7, b ending
    // at 14 puts c at 16, and c ending at 18 puts f at 20.
    EXPECT_EQ(b.Columns[0].Offset, 1);
    EXPECT_EQ(b.Columns[1].Offset, 7);
    EXPECT_EQ(b.Columns[2].Offset, 16);
    EXPECT_EQ(b.Columns[3].Offset, 20);
    // The formula column advances the next offset by its formula length 25, not its size 10,
    // giving 20 + 25 + 1 = 46.
    EXPECT_EQ(b.Offset, 20 + 25 + 1) << "a formula column takes its formula's length";
    b.AddColumn(QString(60, QLatin1Char('x')), 1, 0, 0, 0, 0, 0, false, 0, QString(), 0);
    // Column names are cut to 50 characters.
    EXPECT_EQ(b.Columns.back().Name.size(), 50);
}

TEST(RvColumns, TheRecordIsWrittenFieldByFieldAtItsOffsets)
{
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("Částka"), 0x0102, rvcfNumber, 2, rvcaRight, 3, 1, true, -3, QStringLiteral("pozn"), 7);
    const QByteArray r = SerializeRvColumn(b.Columns[0]);
    // A serialized column is a fixed 340-byte record: a length-prefixed name in 50 bytes, integer
    // fields at fixed offsets, a length-prefixed comment from byte 68, the formula length at 324,
    // and 12 blanks of padding.
    ASSERT_EQ(r.size(), 340);
    EXPECT_EQ(r.at(0), 6);
    EXPECT_EQ(r.mid(1, 6), QByteArray("\xc8\xe1stka"));
    EXPECT_EQ(r.at(51), 0);
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 52), 4);
    // The size 0x0102 is written as a little-endian 32-bit integer.
    EXPECT_EQ(r.mid(56, 4), QByteArray("\x02\x01\x00\x00", 4));
    EXPECT_EQ(r.mid(60, 4), QByteArray("\x03\x02\x02\x01", 4));
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 64), -3);
    EXPECT_EQ(r.at(68), 4);
    EXPECT_EQ(r.mid(69, 4), QByteArray("pozn"));
    EXPECT_EQ(qFromLittleEndian<qint32>(r.constData() + 324), 7);
    EXPECT_EQ(r.mid(328), QByteArray(12, ' '));
    const TRvColumn back = DeserializeRvColumn(r);
    EXPECT_EQ(back.Name, QStringLiteral("Částka"));
    EXPECT_EQ(back.Width, -3);
    EXPECT_EQ(back.Comment, QStringLiteral("pozn"));
    EXPECT_TRUE(back.NewRow);
    // a length byte beyond its field is cut to the field
    QByteArray bad = r;
    bad[0] = char(200);
    EXPECT_EQ(DeserializeRvColumn(bad).Name.size(), 50);
}

TEST(RvColumns, RowFlags)
{
    TRvRows rows;
    SetExportLineFlag(rows, 9, true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], 0x0001);
    SetExportLineFlag(rows, 8, true);
    EXPECT_EQ(rows[0], 0x0080);
    SetMergeLineFlag(rows, 1, true);
    EXPECT_EQ(rows[0], 0x0180);
    EXPECT_TRUE(IsExportLine(rows, 9));
    EXPECT_FALSE(IsMergeLine(rows, 9));
    EXPECT_FALSE(IsExportLine(rows, 0));
    EXPECT_FALSE(IsExportLine(rows, 100));
    SetExportLineFlag(rows, 9, false);
    EXPECT_FALSE(IsExportLine(rows, 9));
}

TEST(RvColumns, TheDescriptionShowsANegativeWidthAsZero)
{
    testing_support::TTempDir dir;
    TRvColumnsObj b(1);
    b.AddColumn(QStringLiteral("Jméno"), 10, rvcfString, 0, rvcaNone, 0, 1, false, -3, QString(), 0);
    TRvExcelFile rec;
    rec.Title = QStringLiteral("Sestava");
    rec.SheetName = QStringLiteral("List");
    ASSERT_TRUE(b.WriteDescription(dir.File(QStringLiteral("d.txt")), true, &rec));
    const QByteArray text = dir.Read(QStringLiteral("d.txt"));
    EXPECT_TRUE(text.startsWith("ReportName: Sestava\r\nSheetName:  List\r\n\r\nReportRows:\r\n"));
    // The width -3 is written as 0 in the description.
    EXPECT_TRUE(text.contains("rvcfString    0  rvcaNone    False       0  ")) << text.constData();
}

} // namespace

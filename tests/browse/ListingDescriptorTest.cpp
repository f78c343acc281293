/*
 * Tests the listing descriptor: a binary block that describes a text listing's columns, flagged
 * lines and layout, written either after the listing text or into a .hdx file beside it.
 * CaptureTest writes listings through a TTextFile with capture attached and lines marked, then
 * reads them back with ReadTextFileForExport. The ListingDescriptor tests build blocks with
 * BuildListingDescriptor and check the byte layout and the round trip through
 * ParseListingDescriptor. They also check that damaged blocks, wrong counts, and mismatched text
 * sizes or line counts are refused. Reseal restores the CRC after a deliberate edit so that a test
 * hits only the field it changed.
 */
#include "browse/RvListing.h"

#include "base/RaCodePage.h"
#include "base/RaScramble.h"
#include "base/RaTextFile.h"

#include "support/Restore.h"
#include "support/TempDir.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace browse;

namespace {

// Two columns, the second with a comment. Both the capture tests and the block tests use this set.
TRvColumns TwoColumns()
{
    TRvColumnsObj builder(1);
    builder.AddColumn(QStringLiteral("Jméno"), 10, rvcfString, 0, rvcaLeft, 0, 1, false, 0, QString(), 0);
    builder.AddColumn(QStringLiteral("Částka"), 8, rvcfNumber, 2, rvcaRight, 0, 0, false, 0,
                      QStringLiteral("v Kč"), 0);
    return builder.Columns;
}

TRvExcelFile SampleRecord()
{
    TRvExcelFile r;
    r.Title = QStringLiteral("Přehled plateb");
    r.SheetName = QStringLiteral("Platby");
    r.Columns = TwoColumns();
    r.LineCount = 20;
    SetExportLineFlag(r.Rows, 3, true);
    SetMergeLineFlag(r.Rows, 2, true);
    SetExportLineFlag(r.Rows, 17, true);
    r.LinesPerRecord = 1;
    r.Separator = QLatin1Char(';');
    r.ThousandsKind = QLatin1Char(' ');
    r.Notes = QStringLiteral("poznámka");
    r.Footer = QStringLiteral("pata");
    r.Landscape = 1;
    r.MaxRows = 65000;
    return r;
}

// Puts the CRC of a block changed on purpose back in order, so that only
// the field under test is wrong.
void Reseal(QByteArray& block)
{
    // The CRC occupies bytes 26 to 29. It is computed over the whole block with those four bytes
    // zeroed, then stored little-endian.
    std::fill_n(block.data() + 26, 4, '\0');
    quint32 crc = 0;
    base::UpdateCrc32(block.constData(), block.size(), crc);
    qToLittleEndian<quint32>(crc, block.data() + 26);
}

class CaptureTest : public ::testing::Test
{
protected:
    testing_support::TTempDir dir;
    // Puts SpreadsheetExportEnabled back after each test, since the tests switch it on.
    testing_support::TRestore<bool> sw{SpreadsheetExportEnabled};

    // Writes a listing of a heading, a merged caption and three data rows,
    // the last without a line end.
    void WriteListing(const QString& path, bool append)
    {
        base::TTextFile file(path);
        file.Rewrite();
        // The last argument chooses where the descriptor goes: true appends it to the listing,
        // false writes it to a separate file.
        AttachListingCapture(file, QStringLiteral("Přehled"), QString(), 0, false, QString(), QString(), TwoColumns(),
                             1, QLatin1Char(';'), QChar(), append);
        ASSERT_TRUE(IsListingCaptured(file));
        file.WriteLn("Jmeno      Castka");
        MarkListingLine(file, true);
        file.WriteLn("--- Leden ---");
        for (const char* row : {"Novák        12,50", "Svoboda     100,00"}) {
            MarkListingLine(file, false);
            file.WriteLn(base::ToCp1250(QString::fromUtf8(row)));
        }
        MarkListingLine(file, false);
        // Write rather than WriteLn, so the fifth line has no line end.
        file.Write(base::ToCp1250(QString::fromUtf8("Dvořák        1,00")));
        file.Close();
    }
    const QByteArray expectedText = base::ToCp1250(QString::fromUtf8(
        "Jmeno      Castka\r\n--- Leden ---\r\nNovák        12,50\r\nSvoboda     100,00\r\nDvořák        1,00"));
};

TEST_F(CaptureTest, AnAppendedDescriptorComesBackWithTheListing)
{
    SpreadsheetExportEnabled = true;
    const QString path = dir.File(QStringLiteral("sestava.lst"));
    WriteListing(path, true);
    const QByteArray onDisk = dir.Read(QStringLiteral("sestava.lst"));
    // The file must start with the plain listing, because the marks themselves never reach the
    // disk.
    ASSERT_TRUE(onDisk.startsWith(expectedText)) << "the markers never reach the file: " << onDisk.left(120).toHex(' ');
    EXPECT_FALSE(onDisk.contains("XLSLine"));

    QByteArray shown = onDisk;
    TRvExcelFile r;
    // Reading cuts the appended block off the shown text and fills the record from it.
    ASSERT_TRUE(ReadTextFileForExport(path, &shown, r));
    EXPECT_EQ(shown, expectedText) << "the block is cut off the shown text";
    EXPECT_EQ(r.TextSize, expectedText.size());
    EXPECT_EQ(r.LineCount, 5) << "a last line without its end counts";
    EXPECT_EQ(r.Title, QStringLiteral("Přehled"));
    EXPECT_EQ(r.SheetName, QStringLiteral("Přehled")) << "the title stands for an empty sheet name";
    ASSERT_EQ(r.Columns.size(), 2u);
    EXPECT_EQ(r.Columns[1].Name, QStringLiteral("Částka"));
    EXPECT_EQ(r.Columns[1].Offset, 12);
    const bool exportRows[] = {false, true, true, true, true};
    const bool mergedRows[] = {false, true, false, false, false};
    for (int line = 1; line <= 5; ++line) {
        EXPECT_EQ(IsExportLine(r.Rows, line), exportRows[line - 1]) << line;
        EXPECT_EQ(IsMergeLine(r.Rows, line), mergedRows[line - 1]) << line;
    }
}

TEST_F(CaptureTest, ASeparateDescriptorLiesBesideTheListing)
{
    SpreadsheetExportEnabled = true;
    const QString path = dir.File(QStringLiteral("sestava.lst"));
    WriteListing(path, false);
    EXPECT_EQ(dir.Read(QStringLiteral("sestava.lst")), expectedText);
    ASSERT_TRUE(QFile::exists(dir.File(QStringLiteral("sestava.hdx"))));
    TRvExcelFile r;
    // Without text to check against, a separate descriptor still loads and TextSize is 0.
    EXPECT_TRUE(ReadTextFileForExport(path, nullptr, r));
    EXPECT_EQ(r.TextSize, 0);
    QByteArray shown = expectedText;
    EXPECT_TRUE(ReadTextFileForExport(path, &shown, r));
    EXPECT_EQ(shown, expectedText);
    // The 20 bytes are the last line's 18 plus the CRLF before it, so four lines remain against a
    // descriptor of five.
    shown.chop(20); // one line fewer than the descriptor counts
    EXPECT_FALSE(ReadTextFileForExport(path, &shown, r));
    EXPECT_TRUE(r.Columns.empty()) << "a refused descriptor leaves the record empty";
}

TEST_F(CaptureTest, NothingIsCapturedWhileTheSwitchIsOffOrTheFileIsTaken)
{
    const QString path = dir.File(QStringLiteral("a.lst"));
    base::TTextFile file(path);
    file.Rewrite();
    AttachListingCapture(file, QStringLiteral("T"), QString(), 0, false, QString(), QString(), TwoColumns(), 1,
                         QChar(), QChar(), true);
    EXPECT_FALSE(IsListingCaptured(file)) << "the switch is off";
    SpreadsheetExportEnabled = true;
    AttachListingCapture(file, QStringLiteral("T"), QString(), 0, false, QString(), QString(), {}, 1, QChar(),
                         QChar(), true);
    EXPECT_FALSE(IsListingCaptured(file)) << "no columns";
    AttachListingCapture(file, QStringLiteral("T"), QString(), 0, false, QString(), QString(), TwoColumns(), 0,
                         QChar(), QChar(), true);
    EXPECT_FALSE(IsListingCaptured(file)) << "no line per record";
    // With the device's capture flag set, the file belongs to that capture and the listing capture
    // is refused.
    file.device.flags = base::DevCapture;
    AttachListingCapture(file, QStringLiteral("T"), QString(), 0, false, QString(), QString(), TwoColumns(), 1,
                         QChar(), QChar(), true);
    EXPECT_FALSE(IsListingCaptured(file)) << "the printer device's capture holds the file";
    file.device.flags = 0;
    // Marking without capture does nothing, so only the plain line lands in the file.
    MarkListingLine(file, false); // nothing on a file without capture
    file.WriteLn("x");
    file.Close();
    EXPECT_EQ(dir.Read(QStringLiteral("a.lst")), QByteArray("x\r\n"));
}

TEST_F(CaptureTest, AMarkerSplitAcrossTwoWritesStillMarksItsLine)
{
    SpreadsheetExportEnabled = true;
    const QString path = dir.File(QStringLiteral("split.lst"));
    base::TTextFile file(path);
    file.Rewrite();
    AttachListingCapture(file, QStringLiteral("T"), QString(), 0, false, QString(), QString(), TwoColumns(), 1,
                         QChar(), QChar(), true);
    // without the marking routine's flushes the marker straddles the buffer's edge
    const QByteArray marker = ExportRowMarker();
    // The run of 'a' fills all but 5 bytes of the buffer, so the marker starts in one buffer and
    // ends in the next.
    file.Write(QByteArray(base::TTextFile::BufferSize - 5, 'a') + marker + "\r\n");
    file.WriteLn("b");
    file.Close();
    QByteArray shown = dir.Read(QStringLiteral("split.lst"));
    TRvExcelFile r;
    ASSERT_TRUE(ReadTextFileForExport(path, &shown, r));
    EXPECT_TRUE(IsExportLine(r.Rows, 1)) << "the line is judged on the joined text";
    EXPECT_FALSE(IsExportLine(r.Rows, 2));
    EXPECT_TRUE(shown.contains(marker.right(10)) || shown.contains(marker.left(5)))
        << "the marker's parts may stay in the file";
}

TEST(ListingDescriptor, TheBlockHasItsFixedLayout)
{
    const TRvExcelFile r = SampleRecord();
    const QByteArray block = BuildListingDescriptor(r, 1234);
    // The size is 821 fixed bytes, 340 per column record for the two columns and 2 bytes for each
    // of the three flagged lines: 1507 in all.
    ASSERT_EQ(block.size(), 821 + 340 * 2 + 2 * 3);
    // A 26-byte opening magic comes first, then the CRC at 26, then at 30 the block's total size
    // as a 64-bit value.
    EXPECT_TRUE(block.startsWith(QByteArray("{ExcelReportDataBegin\x01\x02\x03\x04\x05", 26)));
    EXPECT_TRUE(block.endsWith(QByteArray("\x05\x04\x03\x02\x01" "ExcelReportDataEnd}", 24)));
    EXPECT_EQ(qFromLittleEndian<qint64>(block.constData() + 30), block.size());
    EXPECT_EQ(block.mid(38, 10), QByteArray("\x66\x66\x66\x66\x66\x66\x66\x86\xFF\x3F", 10)) << "1.05";
    // Offset 48 holds the column record size and 52 a second fixed size; parsing refuses any other
    // values.
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 48), 340);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 52), 848);
    // The title is stored after a one-byte length of its CP1250 bytes.
    EXPECT_EQ(quint8(block[56]), base::ToCp1250(r.Title).size());
    // Offsets 238, 242 and 246 hold the column count, the flagged-line count and the line count,
    // and the column records start at 250.
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 238), 2);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 242), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(block.constData() + 246), 20);
    EXPECT_EQ(block.mid(250 + 340 - 12, 12), QByteArray(12, '\0')) << "a column record's last 12 bytes are zero";
    // The 8 bytes before the 24-byte closing magic hold the text size passed in.
    EXPECT_EQ(qFromLittleEndian<qint64>(block.constData() + block.size() - 32), 1234);

    TRvExcelFile back;
    ASSERT_TRUE(ParseListingDescriptor(block, back));
    EXPECT_EQ(back.Title, r.Title);
    EXPECT_EQ(back.SheetName, r.SheetName);
    EXPECT_EQ(back.LineCount, 20);
    EXPECT_EQ(back.Rows, r.Rows);
    EXPECT_EQ(back.Columns[1].Comment, QStringLiteral("v Kč"));
    EXPECT_EQ(back.Separator, QLatin1Char(';'));
    EXPECT_EQ(back.ThousandsKind, QLatin1Char(' '));
    EXPECT_EQ(back.Notes, r.Notes);
    EXPECT_EQ(back.Footer, r.Footer);
    EXPECT_EQ(back.Landscape, 1);
    EXPECT_EQ(back.MaxRows, 65000);
    EXPECT_EQ(back.LinesPerRecord, 1);
}

TEST(ListingDescriptor, EveryOneByteCorruptionIsRefused)
{
    const QByteArray block = BuildListingDescriptor(SampleRecord(), 0);
    // XOR with 0x5A alters every byte it touches. A change at any offset, magics and CRC included,
    // must be refused and leave no columns.
    for (qsizetype at = 0; at < block.size(); ++at) {
        QByteArray bad = block;
        bad[at] = char(bad[at] ^ 0x5A);
        TRvExcelFile r;
        EXPECT_FALSE(ParseListingDescriptor(bad, r)) << "byte " << at;
        EXPECT_TRUE(r.Columns.empty());
    }
    // The cuts at 820 and 821 fall one byte short of and exactly at the end of the fixed part;
    // none of them leaves a whole block.
    for (const qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(820), qsizetype(821), qsizetype(1000), block.size() - 1}) {
        TRvExcelFile r;
        EXPECT_FALSE(ParseListingDescriptor(block.left(cut), r)) << "cut to " << cut;
    }
}

TEST(ListingDescriptor, CountsThatDoNotFitTheBytesAreRefusedEvenWithAGoodCrc)
{
    const QByteArray block = BuildListingDescriptor(SampleRecord(), 0);
    struct TCase {
        const char* why;
        int offset;
        qint32 value;
    };
    // Each value is written and the CRC is then fixed, so only the count checks can refuse it.
    // Three columns would need 340 bytes more than the block holds.
    const TCase cases[] = {
        {"no columns", 238, 0},
        {"negative columns", 238, -1},
        {"columns beyond the block", 238, 0x7FFFFFFF},
        {"one column too many", 238, 3},
        {"negative rows", 242, -1},
        {"rows beyond the block", 242, 0x40000000},
        {"negative line count", 246, -5},
        {"another column record size", 48, 341},
        {"another export record size", 52, 847},
    };
    for (const TCase& c : cases) {
        QByteArray bad = block;
        qToLittleEndian<qint32>(c.value, bad.data() + c.offset);
        Reseal(bad);
        TRvExcelFile r;
        EXPECT_FALSE(ParseListingDescriptor(bad, r)) << c.why;
    }
    QByteArray wrongSize = block;
    // A stored size one above the real one is refused as well.
    qToLittleEndian<qint64>(block.size() + 1, wrongSize.data() + 30);
    Reseal(wrongSize);
    TRvExcelFile r;
    EXPECT_FALSE(ParseListingDescriptor(wrongSize, r)) << "stored size";
}

TEST(ListingDescriptor, AnAppendedBlockWithABadTextSizeIsRefusedAndCut)
{
    testing_support::TTempDir dir;
    const QByteArray text = "radek 1\r\nradek 2\r\n";
    TRvExcelFile record = SampleRecord();
    record.LineCount = 2;
    // The values -1, 5 and 2^40 all differ from the 18 bytes of text. Each refusal still cuts the
    // shown text at the block's opening magic.
    for (const qint64 textSize : {qint64(-1), qint64(5), qint64(1) << 40}) {
        QByteArray block = BuildListingDescriptor(record, textSize);
        const QString path = dir.Write(QStringLiteral("x.lst"), text + block);
        QByteArray shown = text + block;
        TRvExcelFile r;
        EXPECT_FALSE(ReadTextFileForExport(path, &shown, r)) << textSize;
        EXPECT_EQ(shown, text) << "the shown text loses the block from its opening magic";
    }
    // With the true size of 18 the block is accepted and cut off.
    const QString path = dir.Write(QStringLiteral("x.lst"), text + BuildListingDescriptor(record, text.size()));
    QByteArray shown = dir.Read(QStringLiteral("x.lst"));
    TRvExcelFile r;
    EXPECT_TRUE(ReadTextFileForExport(path, &shown, r));
    EXPECT_EQ(shown, text);
    // A descriptor claiming three lines against two in the text is refused.
    record.LineCount = 3; // a descriptor of a longer listing
    dir.Write(QStringLiteral("x.lst"), text + BuildListingDescriptor(record, text.size()));
    shown = dir.Read(QStringLiteral("x.lst"));
    EXPECT_FALSE(ReadTextFileForExport(path, &shown, r));
    EXPECT_FALSE(ReadTextFileForExport(dir.File(QStringLiteral("missing.lst")), &shown, r));
}

TEST(ListingDescriptor, ASeparateFileWithHugeCountsIsRefusedBeforeItIsRead)
{
    testing_support::TTempDir dir;
    TRvExcelFile record = SampleRecord();
    record.LineCount = 1;
    QByteArray block = BuildListingDescriptor(record, 0);
    // The separate .hdx has a valid CRC but a column count far beyond its bytes.
    qToLittleEndian<qint32>(0x7FFFFFFF, block.data() + 238);
    Reseal(block);
    dir.Write(QStringLiteral("h.lst"), "radek\r\n");
    dir.Write(QStringLiteral("h.hdx"), block);
    QByteArray shown = "radek\r\n";
    TRvExcelFile r;
    EXPECT_FALSE(ReadTextFileForExport(dir.File(QStringLiteral("h.lst")), &shown, r));
    // When a separate descriptor is refused, the shown text is left as it was.
    EXPECT_EQ(shown, QByteArray("radek\r\n"));
    dir.Write(QStringLiteral("h.hdx"), BuildListingDescriptor(record, 0));
    EXPECT_TRUE(ReadTextFileForExport(dir.File(QStringLiteral("h.lst")), &shown, r));
    // A separate descriptor must carry text size 0. The value 7 is refused even though it equals
    // the listing's length.
    dir.Write(QStringLiteral("h.hdx"), BuildListingDescriptor(record, 7));
    EXPECT_FALSE(ReadTextFileForExport(dir.File(QStringLiteral("h.lst")), &shown, r))
        << "a separate descriptor has no text size";
}

TEST(ListingDescriptor, NamesAndLineCounts)
{
    // The .hdx name replaces the last extension of the file name, or is added when it has none; a
    // dot in a folder name does not count.
    EXPECT_EQ(DescriptorFileName(QStringLiteral("/a/b/sestava.lst")), QStringLiteral("/a/b/sestava.hdx"));
    EXPECT_EQ(DescriptorFileName(QStringLiteral("/a/b.c/sestava")), QStringLiteral("/a/b.c/sestava.hdx"));
    // A trailing CRLF ends the last line without starting a new one, so "a\r\n" is one line and
    // "\r\n\r\n" two. Text after the last CRLF counts as a line.
    EXPECT_EQ(CountTextLines(""), 0);
    EXPECT_EQ(CountTextLines("a"), 1);
    EXPECT_EQ(CountTextLines("a\r\n"), 1);
    EXPECT_EQ(CountTextLines("a\r\nb"), 2);
    EXPECT_EQ(CountTextLines("\r\n\r\n"), 2);
}

} // namespace

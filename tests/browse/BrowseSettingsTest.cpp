// The browse settings file: the written section byte for byte, damaged
// sections that must not be applied, and the section and file names.
#include "BrowseFixture.h"

#include "browse/RaBrowIni.h"
#include "base/RaIniFile.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace browse;
using testing_support::TTempDir;

namespace {

// Each Columns entry lists, in order, the width, the ColFsblns value, the ColFsblss value, the
// hidden flag (HID), the column identifier and the ColFsbnsls value. kGolden writes these as one
// comma list per field, for example ColWidths=96,64,120.
TBrowseSettings Sample()
{
    TBrowseSettings s;
    s.Titulek = QStringLiteral("Tiskárny");
    s.ColCount = 3;
    s.Columns = {{96, 20, 20, 0, 2, 0}, {64, 8, 6, 0, 1, 1}, {120, 30, 30, 2, 3, 0}};
    s.DefaultRowHeight = 17;
    s.ScreenWidth = 1920;
    s.FormTop = 10;
    s.FormLeft = 20;
    s.FormWidth = 600;
    s.FormClientHeight = 400;
    s.FontName = QStringLiteral("Courier New");
    s.FontSize = 9;
    s.LastFStr = QStringLiteral("NOV");
    s.ColVyh = 2;
    s.ColPrp = 1;
    s.FixedCols = 1;
    s.PoslZapis = QStringLiteral("13.12.26 10:00:00");
    return s;
}

// Lines end with CR LF and every list ends with a comma. VersWBrow and the keys that Sample leaves
// alone are still written, with the values shown here.
const char* kGolden = "[bsConfPrn-D11-0@1920x1080]\r\n"
                      "Titulek=Tiskárny\r\n"
                      "ColCount=3\r\n"
                      "VersWBrow=110.02\r\n"
                      "ColWidths=96,64,120,\r\n"
                      "ColFsblns=20,8,30,\r\n"
                      "ColFsblss=20,6,30,\r\n"
                      "ColFsbhids=0,0,2,\r\n"
                      "ColFsbi5s=2,1,3,\r\n"
                      "ColFsbnsls=0,1,0,\r\n"
                      "DefaultRowHeight=17\r\n"
                      "ScreenWidth=1920\r\n"
                      "FormTop=10\r\n"
                      "FormLeft=20\r\n"
                      "FormWidth=600\r\n"
                      "FormClientHeight=400\r\n"
                      "FormMaximized=0\r\n"
                      "SpeedBar=1\r\n"
                      "FontName=Courier New\r\n"
                      "FontSize=9\r\n"
                      "FontColor=0\r\n"
                      "FontStylesMask=0\r\n"
                      "ActiveDetail=\r\n"
                      "DetPanActiv=0\r\n"
                      "LastFStr=NOV\r\n"
                      "pb_fsearf=0\r\n"
                      "ColVyh=2\r\n"
                      "ColPrp=1\r\n"
                      "FixFontsButton=1\r\n"
                      "GridLineWidth=1\r\n"
                      "RowCellButton=1\r\n"
                      "FixedCols=1\r\n"
                      "PoslZapis=13.12.26 10:00:00\r\n";

// Equal to what BrowseSectionName builds for "bsConfPrn", no identifier, 11, false, 0 and
// 1920x1080, as the section name test checks.
const QString kSection = QStringLiteral("bsConfPrn-D11-0@1920x1080");

} // namespace

TEST(BrowseSettings, GoldenSection)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("IniBrw.ibr"));
    {
        base::TRIniFile ini(path);
        SaveBrowseSettings(ini, kSection, Sample());
    }
    const QByteArray bytes = dir.Read(QStringLiteral("IniBrw.ibr"));
    // The expected bytes are kGolden converted from UTF-8 to code page 1250, so "Tiskárny" must be
    // stored in that encoding. Both sides go through fromLatin1 so the comparison is byte for
    // byte.
    EXPECT_EQ(QString::fromLatin1(bytes), QString::fromLatin1(base::ToCp1250(QString::fromUtf8(kGolden))));

    base::TRIniFile ini(path);
    TBrowseSettings back;
    // 3 is the column count the caller expects. A section saved for another count reads as
    // OtherColumns.
    ASSERT_EQ(LoadBrowseSettings(ini, kSection, 3, back), TSettingsLoad::Applied);
    EXPECT_EQ(back.Columns[0].ColumnId, 2);
    EXPECT_EQ(back.Columns[2].HID, 2);
    EXPECT_EQ(back.LastFStr, QStringLiteral("NOV"));
    EXPECT_EQ(back.FixedCols, 1);
}

// With 113 columns each width takes four characters ("101," to "213,"), about 450 in all. The list
// must still be written and read back whole, and the last width is 100 + 113 = 213.
TEST(BrowseSettings, WideBrowseListIsWrittenWhole)
{
    TTempDir dir;
    const QString path = dir.File(QStringLiteral("IniBrw.ibr"));
    TBrowseSettings s = Sample();
    s.ColCount = 113;
    s.Columns.clear();
    for (int i = 1; i <= 113; ++i)
        s.Columns.push_back({100 + i, 10, 10, 0, i, 0});
    s.ColVyh = 1;
    {
        base::TRIniFile ini(path);
        SaveBrowseSettings(ini, kSection, s);
    }
    base::TRIniFile ini(path);
    EXPECT_GT(ini.ReadString(kSection, QStringLiteral("ColWidths"), QString()).size(), 255);
    TBrowseSettings back;
    EXPECT_EQ(LoadBrowseSettings(ini, kSection, 113, back), TSettingsLoad::Applied);
    EXPECT_EQ(back.Columns[112].Width, 213);
    EXPECT_TRUE(ini.SectionExists(kSection));
}

// Each case saves the sample and then overwrites a single key. current carries the marker FontName
// "Mono", so any partial apply would show up. The erased column records which faults delete the
// section (version mismatch and malformed lists) and which only refuse it (count mismatch and
// out-of-range values).
TEST(BrowseSettings, DamagedSectionsAreNotApplied)
{
    struct TCase {
        const char* why;
        const char* key;
        const char* value;
        TSettingsLoad expected;
        bool erased;
    };
    // For example, "1,2,9," with three columns names identifier 9, which is above the count and
    // gives BadValue. "1,1,3," repeats 1 and so is not a permutation.
    const std::vector<TCase> cases{
        {"other version", "VersWBrow", "110.01", TSettingsLoad::WrongVersion, true},
        {"other column count", "ColCount", "4", TSettingsLoad::OtherColumns, false},
        {"short width list", "ColWidths", "96,64,", TSettingsLoad::BadList, true},
        {"value above 255", "ColFsblss", "20,300,30,", TSettingsLoad::BadList, true},
        {"letters in a list", "ColFsbhids", "0,x,0,", TSettingsLoad::BadList, true},
        {"comma first", "ColFsblns", ",20,8,30,", TSettingsLoad::BadList, true},
        {"identifiers not a permutation", "ColFsbi5s", "1,1,3,", TSettingsLoad::BadValue, false},
        {"identifier above the count", "ColFsbi5s", "1,2,9,", TSettingsLoad::BadValue, false},
        {"last identifier without comma", "ColFsbi5s", "2,1,3", TSettingsLoad::BadValue, false},
        {"search column outside", "ColVyh", "7", TSettingsLoad::BadValue, false},
        {"first column 0", "ColPrp", "0", TSettingsLoad::BadValue, false},
        {"font size 200", "FontSize", "200", TSettingsLoad::BadValue, false},
        {"row height 0", "DefaultRowHeight", "0", TSettingsLoad::BadValue, false},
        {"grid line width 5", "GridLineWidth", "5", TSettingsLoad::BadValue, false},
        {"hidden flag 7", "ColFsbhids", "0,7,0,", TSettingsLoad::BadValue, false},
        {"search text too long", "LastFStr", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         TSettingsLoad::BadValue, false},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        const QString path = dir.File(QStringLiteral("IniBrw.ibr"));
        base::TRIniFile ini(path);
        SaveBrowseSettings(ini, kSection, Sample());
        ini.WriteString(kSection, QLatin1String(c.key), QLatin1String(c.value));
        TBrowseSettings current;
        current.ColVyh = 1;
        current.FontName = QStringLiteral("Mono");
        EXPECT_EQ(LoadBrowseSettings(ini, kSection, 3, current), c.expected) << c.why;
        EXPECT_EQ(current.FontName, QStringLiteral("Mono")) << c.why << ": nothing applied";
        EXPECT_EQ(!ini.SectionExists(kSection), c.erased) << c.why;
    }
}

// A file with no such section loads as Absent, not as an error.
TEST(BrowseSettings, MissingSectionReadsAsAbsent)
{
    TTempDir dir;
    base::TRIniFile ini(dir.File(QStringLiteral("IniBrw.ibr")));
    TBrowseSettings s;
    EXPECT_EQ(LoadBrowseSettings(ini, kSection, 3, s), TSettingsLoad::Absent);
}

// A section name is the prefix, then "-" and the identifier if one is given, then "-D" and the
// number, "-BM" when the flag is true, "-" and the next number, and finally "@" with the width x
// height. The file name is the directory plus "IniBrw", or the given name, plus the suffix and
// ".ibr".
TEST(BrowseSettings, SectionAndFileNames)
{
    EXPECT_EQ(BrowseSectionName(QStringLiteral("bsConfPrn"), QString(), 11, false, 0, 1920, 1080),
              QStringLiteral("bsConfPrn-D11-0@1920x1080"));
    EXPECT_EQ(BrowseSectionName(QStringLiteral("bs"), QStringLiteral("00AABBCCDDEE"), 11, true, 1, 800, 600),
              QStringLiteral("bs-00AABBCCDDEE-D11-BM-1@800x600"));
    EXPECT_EQ(BrowseSettingsFileName(QStringLiteral("/p/"), QString(), QString()), QStringLiteral("/p/IniBrw.ibr"));
    EXPECT_EQ(BrowseSettingsFileName(QStringLiteral("/p/"), QStringLiteral("Moje"), QStringLiteral("X")),
              QStringLiteral("/p/MojeX.ibr"));
}

// MoveColumn(1, 0) puts Obec in front. On Esc the window saves the identifiers in shown order as
// "2,1,". The next Run loads that order, so column 1 is Obec.
TEST(BrowseSettings, WindowWritesAndRestoresColumnOrder)
{
    using testing_support::TBrowseFixture;
    TBrowseFixture f({TBrowseFixture::Record("ADAM", "Praha"), TBrowseFixture::Record("EVA", "Brno")});
    qint32 recordNo = 1;
    QString section;
    f.Run(recordNo, [&](TBrowForm& form) {
        section = form.SectionName();
        form.Grid().MoveColumn(1, 0); // Obec first
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    base::TRIniFile ini(f.dir.File(QStringLiteral("IniBrw.ibr")));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("ColFsbi5s"), QString()), QStringLiteral("2,1,"));
    QString firstTitle;
    f.Run(recordNo, [&](TBrowForm& form) {
        firstTitle = form.State()->Column(1).NS;
        QTest::keyClick(&form.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(firstTitle, QStringLiteral("Obec"));
}

/*
 * Tests how the built-in notice template is filled. First come the date, time, death-line,
 * translation, salutation and bold-mark helpers on their own. Then FillNoticeBody runs on a
 * template model measured by TFixedMeasure, with every character 10 units wide so positions and
 * line breaks can be worked out by hand. Last come whole report runs measured on the printing
 * device. Every fill uses a 780 by 1123 page. PrintedReport runs the report through
 * ptQueloTiskOddilu; PrintedNotice and PrintedInk read back the printed lines and an element's
 * inked rows.
 */
#include "notice/QlFill.h"
#include "notice/QlPictureCache.h"
#include "notice/QlTemplate.h"

#include "base/RaCodePage.h"
#include "base/RaIniFile.h"
#include "platform/RMeasure.h"
#include "platform/RMetafile.h"
#include "report/draw/SestCanm.h"
#include "report/run/SestVyst.h"
#include "report/run/Sestavy.h"
#include "report/template/SestModel.h"
#include "report/template/SestRtfLayout.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <memory>

using namespace notice;
using report::TSiReportElement;
using testing_support::TTempDir;

namespace {

// Short name for NoBreakSpace, the character Nbsp puts in place of each "~" in expected texts.
const QChar Nb = NoBreakSpace;

// Every character 10 units wide and 20 high, so line breaks are known.
class TFixedMeasure : public report::TTextMeasure
{
public:
    // Ignores the format, so font name, size and bold never change a width; every hand-worked
    // position in these tests depends on that.
    void SetFormat(const report::TCHP&) override {}
    // Ten units per character after dividing by LayoutScale: 68 characters take 680, which still
    // fits the 683 a 684-wide name box holds, as a test further down relies on.
    qint32 CharWidth(QChar) override { return 10 * report::LayoutScale; }
    qint32 CharHeight(QChar) override { return 20 * report::LayoutScale; }
};

// Takes the text by value, so the literal passed in is left as it is and a changed copy is
// returned.
QString Nbsp(QString text)
{
    return text.replace(QLatin1Char('~'), Nb);
}

// The built-in template filled from the data on the A4 page with margins 23.
struct TFilled {
    // Each TFilled starts from a fresh copy of NoticeTemplateLines, so fills made in one scope
    // never affect another.
    explicit TFilled(const TNoticeFillData& data)
    {
        model.SetPredloha(NoticeTemplateLines());
        FillNoticeBody(model, data, measure, 780, 1123);
    }
    // Searches section 2, the body, for the first element with the identifier and returns it by
    // reference so tests can change it; an unknown identifier throws runtime_error carrying the
    // name, which gtest reports as a failure of the running test.
    TSiReportElement& E(const char* identifier)
    {
        const report::TOddilSestavy& body = *model.Oddily().GetOddil(2);
        for (int i = 0; i < body.GetCount(); ++i)
            if (body.GetElement(i)->Identifier == QLatin1String(identifier))
                return *body.GetElement(i);
        throw std::runtime_error(identifier);
    }
    // Gives an element's place and size as one QRect, so a whole layout can be checked in one
    // comparison.
    QRect Box(const char* identifier)
    {
        const TSiReportElement& e = E(identifier);
        return QRect(e.Left, e.Top, e.Width, e.Height);
    }

    report::TTemplateModel model;
    TFixedMeasure measure;
};

// Common starting data: each of the three fonts at its MinimumFontSize, the name font bold,
// "hodin" as the hour word and Pan set; everything else keeps TNoticeFillData's defaults.
TNoticeFillData BaseData()
{
    TNoticeFillData data;
    for (int kind = 0; kind < 3; ++kind)
        data.Fonts[kind].Size = MinimumFontSize(kind);
    data.Fonts[TNoticeFonts::Jmeno].Bold = true;
    data.HourWord = QStringLiteral("hodin");
    data.Notice.Pan = true;
    return data;
}

// The first four are the outer frame's sides and the last four the inner frame's, in the same
// order; the loops below rely on i < 4 meaning outer and on i % 4 being 0 or 3 for the left and
// bottom sides that the double frame types print.
const char* const FrameIds[8] = {"mvqLevyRamVnejsi",  "mvqHorniRamVnejsi",  "mvqPravyRamVnejsi",  "mvqDolniRamVnejsi",
                                 "mvqLevyRamVnitrni", "mvqHorniRamVnitrni", "mvqPravyRamVnitrni", "mvqDolniRamVnitrni"};

} // namespace

TEST(NoticeFillTest, DateText)
{
    // A default-constructed translator gives the Czech words used in every expected text of this
    // test.
    const TNoticeTranslator czech;
    struct Row {
        const char* Date;
        bool Dne;
        const char* Expected; // "~" is a no-break space
    } rows[] = {
        {"5.1.2026", true, "dne~5.~ledna~2026 "},
        {"05.12.2026", false, "5.~prosince~2026 "},
        {"28.2.2025", true, "dne~28.~února~2025 "},
        {"05.01.26", true, "dne~5.~ledna~2026 "}, // as the date field holds it
        {"  ", true, ""},
        {"", false, ""},
        {"zítra", true, ""},      // does not read: nothing, never today
        {"31.2.2026", true, ""},  // no such day
        {"14:30", true, ""},      // a time carries no date
    };
    // Every non-empty result ends in one ordinary space and joins its words with no-break spaces;
    // Dne false drops the leading "dne", a day written with a leading zero loses it, and the
    // two-digit year 26 reads as 2026.
    for (const Row& r : rows)
        EXPECT_EQ(DateText(QString::fromUtf8(r.Date), r.Dne, czech), Nbsp(QString::fromUtf8(r.Expected))) << r.Date;
    const QStringList months = {"ledna",    "února", "března", "dubna", "května",    "června",
                                "července", "srpna", "září",   "října", "listopadu", "prosince"};
    // Only months 1 to 12 have a name; 0 and 13 give an empty string.
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(MonthName(m, czech), months.at(m - 1));
    EXPECT_EQ(MonthName(0, czech), QString());
    EXPECT_EQ(MonthName(13, czech), QString());
}

TEST(NoticeFillTest, TimeText)
{
    const TNoticeTranslator czech;
    struct Row {
        const char* Time;
        int Length;
        const char* Expected;
    } rows[] = {
        {"14:30", 5, "ve~14:30~hodin "}, {"09:05", 5, "v~9:05~hodin "},  {"02:00", 5, "ve~2:00~hodin "},
        {"04:15", 5, "ve~4:15~hodin "},  {"05:00", 5, "v~5:00~hodin "},  {"11:00", 5, "v~11:00~hodin "},
        {"12:00", 5, "ve~12:00~hodin "}, {"15:00", 5, "v~15:00~hodin "}, {"20:00", 5, "ve~20:00~hodin "},
        {"23:59", 5, "ve~23:59~hodin "}, {"0:30", 5, "v~0:30~hodin "},   {"14", 2, "ve~14~hodin "},
        {"9", 5, "v~9:00~hodin "},       {"", 5, ""},                   {"   ", 5, ""},
        {"25:00", 5, ""},                {"pozdě", 5, ""}, // cannot be read: nothing, never the current time
    };
    // The table fixes which hours take "ve" and which "v": 2, 4, 12, 14, 20 and 23 take "ve",
    // while 0, 5, 9, 11 and 15 take "v". A leading zero is dropped from the hour, and a bare hour
    // gets ":00" when Length is 5 but stays as it is when Length is 2. An hour of 25 is rejected.
    for (const Row& r : rows)
        EXPECT_EQ(TimeText(QString::fromUtf8(r.Time), QStringLiteral("hodin"), r.Length, czech),
                  Nbsp(QString::fromUtf8(r.Expected)))
            << r.Time;
}

TEST(NoticeFillTest, Translation)
{
    TTempDir dir;
    // The language file is written in code page 1250 with CRLF lines; each value is wrapped in
    // single quotes, which the expected texts show are stripped.
    const QString file = dir.Write(
        QStringLiteral("MVQuelo.lng"),
        base::ToCp1250(QStringLiteral("[Slovensky]\r\ndne='dňa'\r\nledna='januára'\r\nve='vo'\r\n"
                                      "hodin='hodín'\r\na='a tiež'\r\npan='pán'\r\n"
                                      "Zpracováno systémem='Spracované systémom'\r\n"
                                      "ve věku nedožitých='vo veku nedožitých'\r\nlet='rokov'\r\n")));
    base::TRMemIniFile ini(file);
    ini.SetCaseSensitive(true);
    const TNoticeTranslator slovak(&ini, QStringLiteral("Slovensky"));
    EXPECT_EQ(DateText(QStringLiteral("5.1.2026"), true, slovak), Nbsp(QStringLiteral("dňa~5.~januára~2026 ")));
    // a word without an entry stays Czech
    EXPECT_EQ(DateText(QStringLiteral("5.2.2026"), false, slovak), Nbsp(QStringLiteral("5.~února~2026 ")));
    EXPECT_EQ(TimeText(QStringLiteral("14:00"), QStringLiteral("hodin"), 5, slovak),
              Nbsp(QStringLiteral("vo~14:00~hodín ")));
    // The "a" entry replaces the joining word between the last two salutations.
    EXPECT_EQ(JoinSalutations({QStringLiteral("A"), QStringLiteral("B")}, slovak), QStringLiteral("A a tiež B"));
    // A section the file does not have leaves every word Czech.
    const TNoticeTranslator czech(&ini, QStringLiteral("Česky"));
    EXPECT_EQ(DateText(QStringLiteral("5.1.2026"), true, czech), Nbsp(QStringLiteral("dne~5.~ledna~2026 ")));

    TNoticeFillData data = BaseData();
    data.Translator = slovak;
    data.Notice.TypOznameni = QStringLiteral("Oznamujeme");
    data.Notice.Zemrel = QStringLiteral("zomrel");
    data.Notice.Vek = QStringLiteral("60");
    data.Notice.Nedozitych = true;
    data.Mivo = true;
    data.MakerWeb = QStringLiteral("www.mivo.example");
    // The filled elements use the section too: "pan" is replaced, the age phrase and the years
    // word are replaced, and the credit line starts with the translated credit words and ends with
    // MakerWeb after " - ".
    TFilled filled(data);
    EXPECT_EQ(filled.E("mvqPan").GetText(), QStringLiteral("pán"));
    EXPECT_EQ(filled.E("mvqZemrel").GetText(), Nbsp(QStringLiteral("zomrel vo veku nedožitých~60~rokov.")));
    EXPECT_EQ(filled.E("mvqMivo").GetText(), QStringLiteral("Spracované systémom Mivo QUELO - www.mivo.example"));
}

TEST(NoticeFillTest, BoldMarks)
{
    struct Row {
        const char* Text;
        bool Mark;
        const char* Left;
    } rows[] = {
        {"Zarmoucená rodina*", true, "Zarmoucená rodina"},
        {"Zarmoucená rodina *", true, "Zarmoucená rodina"},
        {"Hvězdička**", false, "Hvězdička*"},
        {"*", true, ""},
        {"bez značky", false, "bez značky"},
        {"a* ", false, "a* "},
    };
    // TakeBoldMark removes a final "*", with one blank before it, and returns true. A doubled "**"
    // leaves a single literal "*" and returns false. A star followed by a blank is no mark, so
    // that text stays whole.
    for (const Row& r : rows) {
        QString text = QString::fromUtf8(r.Text);
        EXPECT_EQ(TakeBoldMark(text), r.Mark) << r.Text;
        EXPECT_EQ(text, QString::fromUtf8(r.Left)) << r.Text;
    }

    TNoticeFillData data = BaseData();
    data.Notice.Jmenem = QStringLiteral("Zarmoucená rodina*");
    data.Notice.Ostatni = QStringLiteral("Hvězdička**");
    {
        // The texts font is not bold here, so the mark makes mvqJmenem bold and the escaped star
        // leaves mvqOstatni plain.
        TFilled filled(data);
        EXPECT_EQ(filled.E("mvqJmenem").GetText(), QStringLiteral("Zarmoucená rodina"));
        EXPECT_TRUE(filled.E("mvqJmenem").Font.Font.bold());
        EXPECT_EQ(filled.E("mvqOstatni").GetText(), QStringLiteral("Hvězdička*"));
        EXPECT_FALSE(filled.E("mvqOstatni").Font.Font.bold());
    }
    // with the texts' font bold, the mark prints the text not bold
    data.Fonts[TNoticeFonts::Texty].Bold = true;
    TFilled filled(data);
    EXPECT_FALSE(filled.E("mvqJmenem").Font.Font.bold());
    EXPECT_TRUE(filled.E("mvqOstatni").Font.Font.bold());
}

TEST(NoticeFillTest, Salutations)
{
    const TNoticeTranslator czech;
    EXPECT_EQ(JoinSalutations({}, czech), QString());
    EXPECT_EQ(JoinSalutations({QStringLiteral("A")}, czech), QStringLiteral("A"));
    EXPECT_EQ(JoinSalutations({QStringLiteral("A"), QStringLiteral("B")}, czech), QStringLiteral("A a B"));
    EXPECT_EQ(JoinSalutations({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, czech),
              QStringLiteral("A, B a C"));

    TNoticeFillData data = BaseData();
    // Trailing blanks of the kind-of-notice text go, and exactly one blank joins it to the
    // salutations, which are listed with commas and "a" before the last.
    data.Notice.TypOznameni = QStringLiteral("Oznamujeme  ");
    data.Notice.Osloveni = {QStringLiteral("manžel"), QStringLiteral("otec"), QStringLiteral("dědeček")};
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    TFilled filled(data);
    EXPECT_EQ(filled.E("mvqTypOznameni").GetText(), QStringLiteral("Oznamujeme manžel, otec a dědeček"));
    EXPECT_TRUE(filled.E("mvqTypOznameni").Printable);
    EXPECT_EQ(filled.E("mvqPan").GetText(), QStringLiteral("pan"));
    EXPECT_TRUE(filled.E("mvqPan").Printable);
}

TEST(NoticeFillTest, PanNeedsTheKindOfNotice)
{
    TNoticeFillData data = BaseData();
    // With Man false the line asks for "paní", where the Salutations test, leaving Man as BaseData
    // has it, gets "pan".
    data.Man = false;
    data.Notice.Jmeno = QStringLiteral("Marie Nováková");
    {
        TFilled filled(data); // no kind-of-notice text: no "paní" either
        EXPECT_FALSE(filled.E("mvqTypOznameni").Printable);
        EXPECT_FALSE(filled.E("mvqPan").Printable);
    }
    data.Notice.TypOznameni = QStringLiteral("Oznamujeme*");
    TFilled filled(data);
    EXPECT_EQ(filled.E("mvqPan").GetText(), QStringLiteral("paní"));
    EXPECT_TRUE(filled.E("mvqPan").Font.Font.bold()); // the sign comes from the kind-of-notice line
}

TEST(NoticeFillTest, DeathLine)
{
    const TNoticeTranslator czech;
    struct Row {
        const char* Date;
        bool Dne;
        const char* Age;
        bool Nedozitych;
        const char* Expected;
    } rows[] = {
        {"5.1.2026", true, "85", false, " dne~5.~ledna~2026 ve věku 85~let."},
        {"5.1.2026", false, "", false, " 5.~ledna~2026."},
        {"", true, "1", true, " ve věku nedožitého~1~roku."},
        {"", true, "1", false, " ve věku 1~roku."},
        {"", true, "60", true, " ve věku nedožitých~60~let."},
        {"", true, "", false, "."},
        {"nevím", true, "x", false, "."},
    };
    // Age 1 takes "roku" (with "nedožitého" when Nedozitych), other ages take "let" (with
    // "nedožitých"). A readable date goes before the age. An unreadable date and an age that is
    // not a number leave only the final full stop. The leading blank lets the text follow the
    // Zemrel word directly.
    for (const Row& r : rows) {
        TNotice n;
        n.Umrti = QString::fromUtf8(r.Date);
        n.UmrtiDne = r.Dne;
        n.Vek = QString::fromUtf8(r.Age);
        n.Nedozitych = r.Nedozitych;
        EXPECT_EQ(DeathLineText(n, czech), Nbsp(QString::fromUtf8(r.Expected))) << r.Date << " " << r.Age;
    }

    TNoticeFillData data = BaseData();
    data.Notice.Zemrel = QStringLiteral("zemřel ");
    data.Notice.Umrti = QStringLiteral("5.1.2026");
    data.Notice.Vek = QStringLiteral("85");
    data.Notice.ZemrelDalsi = QStringLiteral("po dlouhé nemoci*");
    // The blank at the end of "zemřel " is not doubled in the joined text, and the further text
    // goes on its own line after CRLF, with its star taken as the bold mark.
    TFilled filled(data);
    const TSiReportElement& e = filled.E("mvqZemrel");
    EXPECT_TRUE(e.Printable);
    EXPECT_EQ(e.GetText(), Nbsp(QStringLiteral("zemřel dne~5.~ledna~2026 ve věku 85~let.\r\npo dlouhé nemoci")));
    // The element's Top is expected at 608 - 68 / 4, which is 591 in integer division.
    EXPECT_EQ(e.Top, 608 - 68 / 4);
    EXPECT_TRUE(e.Font.Font.bold());
}

TEST(NoticeFillTest, FarewellLine)
{
    TNoticeFillData data = BaseData();
    data.Notice.Rozlouceni = QStringLiteral("Poslední rozloučení bude");
    data.Notice.DatumRozlouceni = QStringLiteral("12.1.2026");
    data.Notice.CasRozlouceni = QStringLiteral("14:00");
    data.Notice.MistoRozlouceni = QStringLiteral("v obřadní síni");
    {
        // With everything readable the line is the heading, then the date with "dne", then the
        // time with "ve" and the hour word, then the place, one blank between each part.
        TFilled filled(data);
        EXPECT_EQ(filled.E("mvqRozlouceni").GetText(),
                  Nbsp(QStringLiteral("Poslední rozloučení bude dne~12.~ledna~2026 ve~14:00~hodin v obřadní síni")));
    }
    // a time that cannot be read prints nothing of the time
    data.Notice.CasRozlouceni = QStringLiteral("xx");
    {
        TFilled filled(data);
        EXPECT_EQ(filled.E("mvqRozlouceni").GetText(),
                  Nbsp(QStringLiteral("Poslední rozloučení bude dne~12.~ledna~2026 v obřadní síni")));
    }
    // a date that cannot be read prints no date (and so no time)
    data.Notice.DatumRozlouceni = QStringLiteral("32.1.2026");
    data.Notice.CasRozlouceni = QStringLiteral("14:00");
    TFilled filled(data);
    EXPECT_EQ(filled.E("mvqRozlouceni").GetText(), QStringLiteral("Poslední rozloučení bude v obřadní síni"));
}

TEST(NoticeFillTest, FrameTypesZeroAndTwo)
{
    TNoticeFillData data = BaseData();
    data.Notice.TypRamecku = 0;
    {
        // Type 0 prints no frame side at all.
        TFilled filled(data);
        for (const char* id : FrameIds)
            EXPECT_FALSE(filled.E(id).Printable) << id;
    }
    data.Notice.TypRamecku = 2;
    TFilled filled(data);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(filled.E(FrameIds[i]).Printable, i < 4) << FrameIds[i];
    }
    // The printed outer sides of type 2 are grey in both pen and brush.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(filled.E(FrameIds[i]).PenColor, FrameGrey) << FrameIds[i];
        EXPECT_EQ(filled.E(FrameIds[i]).BrushColor, FrameGrey) << FrameIds[i];
    }
    // thick frames on all sides keep the template's places
    EXPECT_EQ(filled.Box("mvqLevyRamVnejsi"), QRect(10, 16, 16, 1060));
    EXPECT_EQ(filled.Box("mvqDolniRamVnejsi"), QRect(25, 1060, 730, 16));
}

TEST(NoticeFillTest, FrameTypeTenThickDoubleLeftAndBottom)
{
    TNoticeFillData data = BaseData();
    data.Notice.TypRamecku = 10;
    data.Notice.TypOznameni = QStringLiteral("Oznamujeme");
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    data.Notice.Ostatni = QStringLiteral("Děkujeme");
    data.Notice.Vers = QStringLiteral("Verš");
    TFilled filled(data);
    for (int i = 0; i < 8; ++i) {
        const bool side14 = i % 4 == 0 || i % 4 == 3;
        EXPECT_EQ(filled.E(FrameIds[i]).Printable, side14) << FrameIds[i];
    }
    // The outer sides are drawn with pen 0 and the inner ones in FrameGrey.
    EXPECT_EQ(filled.E("mvqLevyRamVnejsi").PenColor, 0u);
    EXPECT_EQ(filled.E("mvqLevyRamVnitrni").PenColor, FrameGrey);
    // The outer left side stands 32 from the page's left edge and the inner one 24 further in, at
    // 56; both are 1123 - 28 = 1095 tall. The bottom sides mirror that: the outer lies at 1123 -
    // 16 - 16 - 32 = 1059 and the inner at 1123 - 16 - 16 - 56 = 1035, each across the whole 780.
    EXPECT_EQ(filled.Box("mvqLevyRamVnejsi"), QRect(32, 16, 16, 1123 - 28));
    EXPECT_EQ(filled.Box("mvqDolniRamVnejsi"), QRect(0, 1123 - 16 - 16 - 32, 780, 16));
    EXPECT_EQ(filled.Box("mvqLevyRamVnitrni"), QRect(56, 16, 16, 1123 - 28));
    EXPECT_EQ(filled.Box("mvqDolniRamVnitrni"), QRect(0, 1123 - 16 - 16 - 56, 780, 16));
    // texts move 32 right and 16 up; the kind-of-notice line once, though
    // the "pan" line asks for it too
    EXPECT_EQ(filled.Box("mvqOstatni").topLeft(), QPoint(48 + 32, 1008 - 16));
    EXPECT_EQ(filled.Box("mvqTypOznameni").topLeft(), QPoint(114 + 32, 336 - 16));
    EXPECT_EQ(filled.Box("mvqPan").topLeft(), QPoint(48 + 32, 424 - 16));
    // the verse takes the double shift
    EXPECT_EQ(filled.E("mvqVers").Top, 72 - 32);
}

TEST(NoticeFillTest, FrameTypeThirteenThinSingleGrey)
{
    TNoticeFillData data = BaseData();
    data.Notice.TypRamecku = 13;
    // Only the outer frame prints, 8 thick where type 2's is 16. The left side still starts at 10,
    // and the bottom side ends at 1068 + 8 = 1076, where type 2's ends at 1060 + 16. The top and
    // bottom sides span 738 from 17.
    TFilled filled(data);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(filled.E(FrameIds[i]).Printable, i < 4) << FrameIds[i];
    EXPECT_EQ(filled.E("mvqHorniRamVnejsi").BrushColor, FrameGrey);
    EXPECT_EQ(filled.Box("mvqLevyRamVnejsi"), QRect(10, 16, 8, 1060));
    EXPECT_EQ(filled.Box("mvqPravyRamVnejsi"), QRect(754, 16, 8, 1060));
    EXPECT_EQ(filled.Box("mvqHorniRamVnejsi"), QRect(17, 16, 738, 8));
    EXPECT_EQ(filled.Box("mvqDolniRamVnejsi"), QRect(17, 1068, 738, 8));
}

TEST(NoticeFillTest, FrameTypeTwentyThinDoubleLeftAndBottom)
{
    TNoticeFillData data = BaseData();
    data.Notice.TypRamecku = 20;
    data.Notice.Ostatni = QStringLiteral("Děkujeme");
    data.NazevFirmy = QStringLiteral("Pohřební služba");
    data.Mivo = true;
    data.MakerWeb = QStringLiteral("https://www.mivo.example/");
    TFilled filled(data);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(filled.E(FrameIds[i]).Printable, i % 4 == 0 || i % 4 == 3) << FrameIds[i];
    // Here the inner sides are drawn with pen 0, where type 10 draws them in FrameGrey.
    EXPECT_EQ(filled.E("mvqLevyRamVnitrni").PenColor, 0u);
    // The outer left side stands at 32 and the inner at 14, both 8 wide and 1095 tall; the bottom
    // sides lie at 1123 - 8 - 16 - 32 = 1067 and 1123 - 8 - 16 - 14 = 1085.
    EXPECT_EQ(filled.Box("mvqLevyRamVnejsi"), QRect(32, 16, 8, 1095));
    EXPECT_EQ(filled.Box("mvqDolniRamVnejsi"), QRect(0, 1123 - 8 - 16 - 32, 780, 8));
    EXPECT_EQ(filled.Box("mvqLevyRamVnitrni"), QRect(14, 16, 8, 1095));
    EXPECT_EQ(filled.Box("mvqDolniRamVnitrni"), QRect(0, 1123 - 8 - 16 - 14, 780, 8));
    // thin frames move no texts, but the bottom lines find their places
    EXPECT_EQ(filled.Box("mvqOstatni").topLeft(), QPoint(48, 1008 + 32));
    // The firm name is placed at 1123 - 12 - 36 + 18 = 1093, and the credit line at 1123 - 196 -
    // 56 - 12 + 32 = 891 from the left page edge.
    EXPECT_EQ(filled.Box("mvqNazevFirmy").topLeft(), QPoint(48, 1123 - 12 - 36 + 18));
    EXPECT_EQ(filled.Box("mvqMivo").topLeft(), QPoint(0, 1123 - 196 - 56 - 12 + 32));
    // The maker's web address appears without its scheme and its final slash.
    EXPECT_EQ(filled.E("mvqMivo").GetText(), QStringLiteral("Zpracováno systémem Mivo QUELO - www.mivo.example"));
}

TEST(NoticeFillTest, MournerColumns)
{
    TNoticeFillData data = BaseData();
    // the middle memo is empty, trailing blank and zero lines are dropped
    data.Notice.Pozustali[0] = {QStringLiteral("Marie*"), QStringLiteral("Petr"), QStringLiteral(" "), QStringLiteral("0")};
    data.Notice.Pozustali[2] = {QStringLiteral("Eva")};
    {
        TFilled filled(data);
        EXPECT_EQ(filled.E("mvqJmeno11").GetText(), QStringLiteral("Marie"));
        EXPECT_TRUE(filled.E("mvqJmeno11").Font.Font.bold());
        // With two non-empty memos each column takes half the width, 390 wide at 0 and at 391;
        // rows step down 17 from 832 and are 12 high each.
        EXPECT_EQ(filled.Box("mvqJmeno11"), QRect(0, 832, 390, 12));
        EXPECT_EQ(filled.Box("mvqJmeno12"), QRect(0, 849, 390, 12));
        EXPECT_FALSE(filled.E("mvqJmeno13").Printable);
        EXPECT_FALSE(filled.E("mvqJmeno14").Printable);
        // The third memo, not the empty second one, fills the second column as mvqJmeno21.
        EXPECT_EQ(filled.E("mvqJmeno21").GetText(), QStringLiteral("Eva"));
        EXPECT_EQ(filled.Box("mvqJmeno21"), QRect(391, 832, 390, 12));
        EXPECT_FALSE(filled.E("mvqJmeno22").Printable);
        for (int r = 1; r <= 9; ++r)
            EXPECT_FALSE(filled.E(QStringLiteral("mvqJmeno3%1").arg(r).toLatin1().constData()).Printable);
    }
    data.Notice.Pozustali[2].clear();
    {
        TFilled filled(data); // one memo: across the whole width
        EXPECT_EQ(filled.Box("mvqJmeno11"), QRect(0, 832, 780, 12));
        EXPECT_FALSE(filled.E("mvqJmeno21").Printable);
    }
    data.Notice.Pozustali[1] = {QStringLiteral("Jana")};
    data.Notice.Pozustali[2] = {QStringLiteral("Eva")};
    TFilled filled(data); // three: the template's places
    // Three memos keep the template's columns at 48, 280 and 512, each 220 wide.
    EXPECT_EQ(filled.Box("mvqJmeno11"), QRect(48, 832, 220, 12));
    EXPECT_EQ(filled.Box("mvqJmeno21"), QRect(280, 832, 220, 12));
    EXPECT_EQ(filled.Box("mvqJmeno31"), QRect(512, 832, 220, 12));
    EXPECT_EQ(filled.E("mvqJmeno31").GetText(), QStringLiteral("Eva"));
}

TEST(NoticeFillTest, TwoLineNameMovesUp)
{
    TNoticeFillData data = BaseData();
    data.Notice.TypOznameni = QStringLiteral("Oznamujeme");
    data.Notice.Dodatek = QStringLiteral("rozený");
    data.Notice.Jmeno = QStringLiteral("Jan");
    {
        TFilled filled(data);
        // On one line the name box keeps the template's 48, 480, 684 by 52, and "pan" stays at
        // 424.
        EXPECT_EQ(filled.Box("mvqJmeno"), QRect(48, 480, 684, 52));
        EXPECT_EQ(filled.E("mvqPan").Top, 424);
    }
    // 70 characters of 10 units do not fit 684
    data.Notice.Jmeno = QString(34, QLatin1Char('x')) + QLatin1Char(' ') + QString(35, QLatin1Char('y'));
    TFilled filled(data);
    // On two lines the box doubles to 104 and rises by half its old height, 26; "pan" moves up 16
    // to 408 and the addition down 16 to 552.
    EXPECT_EQ(filled.Box("mvqJmeno"), QRect(48, 480 - 26, 684, 104));
    EXPECT_EQ(filled.E("mvqPan").Top, 424 - 16);
    EXPECT_EQ(filled.E("mvqDodatek").Top, 536 + 16);
}

TEST(NoticeFillTest, LargeNameWithoutPan)
{
    TNoticeFillData data = BaseData();
    data.Notice.Pan = false;
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    data.Notice.Dodatek = QStringLiteral("rozený");
    data.Fonts[TNoticeFonts::Jmeno].Size = 40;
    TFilled filled(data);
    // 24 up without "pan", 3 x 40 - 90 for the addition, 2 x 8 for the size
    EXPECT_EQ(filled.E("mvqJmeno").Top, 480 - 24 - 30 - 16);
    // Top works out to 480 - 24 - 30 - 16 = 410, and the height grows by 20 to 72.
    EXPECT_EQ(filled.E("mvqJmeno").Height, 52 + 20);
    EXPECT_EQ(filled.E("mvqJmeno").Font.Font.pointSize(), 40);
    // The addition follows only the 24 taken back for the missing "pan", to 512.
    EXPECT_EQ(filled.E("mvqDodatek").Top, 536 - 24);
}

TEST(NoticeFillTest, NoBreakSpacesNeverBreak)
{
    TFixedMeasure measure;
    report::TTemplateFont font;
    const auto lines = [&](const QString& text) {
        report::TRadky l;
        report::LayoutRtf(measure, QRect(0, 0, 120, 100), text, l, true, 0, 0, 0, font, false);
        QStringList result;
        for (int i = 0; i < l.Count(); ++i)
            result << l.GetRadek(i)->GetText();
        return result;
    };
    // The 120-wide box cannot take all 12 characters of "xx aaaa bbbb", so the text breaks at the
    // last ordinary blank.
    EXPECT_EQ(lines(QStringLiteral("xx aaaa bbbb")), QStringList({"xx aaaa ", "bbbb"}));
    // Joined by a no-break space, "aaaa~bbbb" is one 9-character unit, so the break moves to the
    // blank after "xx".
    EXPECT_EQ(lines(Nbsp(QStringLiteral("xx aaaa~bbbb"))), QStringList({"xx ", Nbsp(QStringLiteral("aaaa~bbbb"))}));
}

TEST(NoticeFillTest, NoLineEndsWithAOneLetterWord)
{
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    TFixedMeasure measure;
    const TNoticeFillData data = BaseData();
    // Uses the filler directly, so one element's text can be set and fixed again and again without
    // a new model.
    TNoticeFiller filler(model, data, measure, 780, 1123);
    TSiReportElement& e = *filler.FindElement(QStringLiteral("mvqZemrel"));
    e.Width = 120; // lines of up to 10 characters
    e.Printable = true;
    // lines hold up to 10 characters and a blank
    struct Row {
        const char* Text;
        const char* Expected;
        bool AllFixed; // false: a line made of one-letter words only stays
    } rows[] = {
        {"Odešel tiše a klidně spí", "Odešel tiše\r\na klidně spí", true},
        {"Pes a v zahradě", "Pes\r\na v zahradě", false},
        {"Dlouhé slovo tu", "Dlouhé slovo tu", true},
        {"Domov je v srdci a v mysli", "Domov je\r\nv srdci\r\na v mysli", true},
    };
    for (const Row& r : rows) {
        e.SetText(QString::fromUtf8(r.Text));
        // FixLineBreaks puts a CRLF before a one-letter word that would otherwise end a line, so
        // the word opens the next line instead.
        filler.FixLineBreaks(e);
        EXPECT_EQ(e.GetText(), QString::fromUtf8(r.Expected)) << r.Text;
        report::TRadky lines;
        filler.LayoutElementText(e, lines);
        // With AllFixed false the condition stops the loop at once. Otherwise no laid-out line but
        // the last may have a blank as its second-to-last character, which would mean a one-letter
        // word at its end.
        for (int i = 0; r.AllFixed && i + 1 < lines.Count(); ++i) {
            const QString line = lines.GetRadek(i)->GetText().trimmed();
            EXPECT_FALSE(line.size() >= 2 && line.at(line.size() - 2) == QLatin1Char(' ')) << line;
        }
    }
    // an element that is not printed is left alone
    e.Printable = false;
    e.SetText(QStringLiteral("Odešel tiše a klidně spí"));
    filler.FixLineBreaks(e);
    EXPECT_EQ(e.GetText(), QStringLiteral("Odešel tiše a klidně spí"));
}

TEST(NoticeFillTest, VerseNarrowing)
{
    TNoticeFillData data = BaseData();
    data.Notice.Vers = QStringLiteral("abc def/ghij");
    {
        TFilled filled(data);
        const TSiReportElement& e = filled.E("mvqVers");
        // Each "/" in the verse becomes a line break.
        EXPECT_EQ(e.GetText(), QStringLiteral("abc def\r\nghij"));
        // the longest line's 7 characters need 82 units; steps of 8 from 312
        EXPECT_EQ(e.Width, 88);
        EXPECT_EQ(e.Left + e.Width, 400 + 312); // the right edge stays
    }
    data.Notice.Vers = QStringLiteral("Vzpomínáme");
    {
        TFilled filled(data); // one word is never cut
        // The single word of 10 characters ends at 112, which is 312 less 25 steps of 8.
        EXPECT_EQ(filled.E("mvqVers").Width, 112);
    }
    data.Notice.Zamenit = true;
    {
        TFilled filled(data); // picture and verse exchanged: no narrowing
        EXPECT_EQ(filled.Box("mvqVers"), QRect(66, 72, 312, 216));
        EXPECT_EQ(filled.E("mvqObrazek").Left, 400);
    }
    data.Notice.Zamenit = false;
    data.Notice.Prohodit = true;
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    TFilled filled(data); // centred on the name
    // With Prohodit the verse is centred on the 684-wide name box at 48, so its left is 48 + (684
    // - 112) / 2 = 334; the portrait's left edge is 712 - 152 = 560.
    EXPECT_EQ(filled.E("mvqVers").Left, 48 + (684 - 112) / 2);
    EXPECT_EQ(filled.E("mvqPortret").Left, 400 + 312 - 152);
}

TEST(NoticeFillTest, PicturesFittedAtUpTo300Dpi)
{
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::black);
    // 152 by 176 units of 1/100 inch are 456 by 528 pixels at 300 dots per inch. The 3:2 source is
    // wider than the box, so it fills the 456 width, is 304 high and sits 112 down, leaving white
    // above and below.
    QImage fitted = FitPictureIntoBox(big, 152, 176);
    EXPECT_EQ(fitted.size(), QSize(456, 528));
    // wider than the box: full width, centred vertically on white
    EXPECT_EQ(fitted.pixel(228, 264), qRgb(0, 0, 0));
    EXPECT_EQ(fitted.pixel(228, 2), qRgb(255, 255, 255));

    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::black);
    fitted = FitPictureIntoBox(small, 152, 176);
    EXPECT_EQ(fitted.width(), 100); // never more pixels across than the source
    // The height follows the box's shape: 100 * 176 / 152 is about 115.8.
    EXPECT_NEAR(fitted.height(), 116, 1);

    QImage colour(1, 1, QImage::Format_ARGB32);
    colour.setPixel(0, 0, qRgba(10, 250, 0, 77));
    // Each colour channel gains 20 and stops at 255, so 10, 250 and 0 become 30, 255 and 20, and
    // alpha 77 is kept.
    EXPECT_EQ(LightenPicture(colour, 20).pixel(0, 0), qRgba(30, 255, 20, 77));

    TNoticeFillData data = BaseData();
    data.Portret = big;
    data.Pozadi = small;
    data.Notice.JasPozadi = true;
    data.Notice.SbJasPozadi = 40;
    data.JasMinimum = 10;
    data.Obrazek = small;
    data.Notice.Zamenit = true;
    TFilled filled(data);
    EXPECT_TRUE(filled.E("mvqPortret").Printable);
    EXPECT_EQ(filled.E("mvqPortret").Picture->Image.size(), QSize(456, 528));
    // The black background is lightened by SbJasPozadi less JasMinimum, 40 - 10 = 30, to grey 30.
    EXPECT_EQ(QColor(filled.E("mvqPozadi").Picture->Image.pixel(50, 50)), QColor(30, 30, 30));
    EXPECT_EQ(filled.E("mvqObrazek").Picture->Image.size(), QSize(100, 50)); // taken as it is
    EXPECT_EQ(filled.E("mvqObrazek").TextOptions, 1);                       // kept to the right
}

TEST(NoticeFillTest, ReportRunPrintsTheFilledNotice)
{
    report::TSestava report;
    report.IsStored = true;
    report.TiskJedenZaznam = true;
    report.SetPredloha(NoticeTemplateLines());
    TNoticeFillData data = BaseData();
    data.Notice.TypOznameni = QStringLiteral("S bolestí oznamujeme, že nás opustil");
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    data.Notice.Zemrel = QStringLiteral("zemřel");
    data.Notice.Umrti = QStringLiteral("5.1.2026");
    data.Notice.Vek = QStringLiteral("85");
    data.Notice.Pozustali[0] = {QStringLiteral("Marie, manželka")};
    data.Notice.TypRamecku = 1;
    int bodies = 0;
    // Called for each section during the run; it counts the body sections and passes each section
    // to the data-driven ptQueloTiskOddilu, with data captured by reference and alive for the
    // whole run.
    report.OnTiskOddilu = [&](report::TSestava& r, int section, bool& print) {
        bodies += section == report::snBody;
        ptQueloTiskOddilu(r, section, print, data);
    };
    ASSERT_EQ(report.GenerateReport(true), report::seOK);
    // The body section must be printed exactly once, on a single page.
    EXPECT_EQ(bodies, 1);
    ASSERT_EQ(report.Vystup().PageCount(), 1);
    const QString dump = report::DumpOutput(report.Vystup());
    EXPECT_TRUE(dump.contains(QStringLiteral("Jan Novák"))) << dump;
    EXPECT_TRUE(dump.contains(Nbsp(QStringLiteral("dne~5.~ledna~2026"))));
    EXPECT_TRUE(dump.contains(QStringLiteral("Marie, manželka")));
    // The "pan" element is output at 48,424 with size 684 by 20.
    EXPECT_TRUE(dump.contains(QStringLiteral("48,424 684x20 pan")));
    EXPECT_EQ(dump.count(QStringLiteral("\n  8 ")), 4) << "the four outer sides, no inner ones";
    EXPECT_FALSE(dump.contains(QStringLiteral("Zpracováno"))) << "no credit line unless asked";
}

// The editor keeps its prepared pictures: a second filling takes the same
// image; a changed picture, box or brightness makes it again, rightly.
TEST(NoticeFillTest, PreparedPicturesAreKeptUntilPictureBoxOrBrightnessChange)
{
    QImage grey(300, 200, QImage::Format_RGB32);
    grey.fill(QColor(20, 20, 20));
    TNoticePictureCache cache;
    TNoticeFillData data = BaseData();
    data.Pictures = &cache;
    data.Pozadi = grey;
    data.Portret = grey;
    data.Notice.JasPozadi = true;
    data.Notice.SbJasPozadi = 40;
    data.JasMinimum = 10;

    // Kept on the heap and returned, so each filled model and the images its elements hold stay
    // alive while later fills are compared with it. A width above 0 widens the background box and
    // fills the same model again, so the cache is asked for a picture for a new box.
    const auto fill = [&](int backgroundWidth) {
        auto filled = std::make_unique<TFilled>(data);
        if (backgroundWidth > 0) {
            filled->E("mvqPozadi").Width = backgroundWidth;
            FillNoticeBody(filled->model, data, filled->measure, 780, 1123);
        }
        return filled;
    };
    // QImage::cacheKey is equal only for images sharing the same data, so an equal key shows that
    // the cached picture was reused rather than made again.
    const auto key = [](TFilled& f, const char* id) { return f.E(id).Picture->Image.cacheKey(); };
    const auto first = fill(0);
    const qint64 background = key(*first, "mvqPozadi");
    const qint64 portrait = key(*first, "mvqPortret");
    const auto centre = [](TFilled& f, const char* id) {
        const QImage& image = f.E(id).Picture->Image;
        return QColor(image.pixel(image.width() / 2, image.height() / 2));
    };
    // Background grey 20 lightened by 40 - 10 = 30 gives 50.
    EXPECT_EQ(centre(*first, "mvqPozadi"), QColor(50, 50, 50));

    const auto again = fill(0);
    EXPECT_EQ(key(*again, "mvqPozadi"), background) << "kept";
    EXPECT_EQ(key(*again, "mvqPortret"), portrait) << "kept";

    data.Notice.SbJasPozadi = 60; // brightness
    const auto brighter = fill(0);
    EXPECT_NE(key(*brighter, "mvqPozadi"), background);
    // Now lightened by 60 - 10 = 50, so 20 + 50 = 70.
    EXPECT_EQ(centre(*brighter, "mvqPozadi"), QColor(70, 70, 70));
    EXPECT_EQ(key(*brighter, "mvqPortret"), portrait) << "another box's picture stays";

    const qint64 bright = key(*brighter, "mvqPozadi");
    const auto wider = fill(500); // box
    EXPECT_NE(key(*wider, "mvqPozadi"), bright);
    // The rebuilt background takes the new box's shape: its width to height ratio matches 500 over
    // the box height within 0.02.
    EXPECT_NEAR(double(wider->E("mvqPozadi").Picture->Image.width()) / wider->E("mvqPozadi").Picture->Image.height(),
                500.0 / wider->E("mvqPozadi").Height, 0.02);

    QImage white(300, 200, QImage::Format_RGB32); // picture
    white.fill(QColor(200, 200, 200));
    data.Portret = white;
    const auto changed = fill(0);
    EXPECT_NE(key(*changed, "mvqPortret"), portrait);
    // The portrait is not lightened, so the new picture's grey 200 shows unchanged.
    EXPECT_EQ(centre(*changed, "mvqPortret"), QColor(200, 200, 200));
}

// The built-in template run as the report prints it, filled from the data
// and measured on the printing device.
std::unique_ptr<report::TSestava> PrintedReport(const TNoticeFillData& data)
{
    auto report = std::make_unique<report::TSestava>();
    report->IsStored = true;
    report->TiskJedenZaznam = true;
    report->SetPredloha(NoticeTemplateLines());
    // data is captured by reference; GenerateReport runs the callback before this function
    // returns, while the caller's data is still alive.
    report->OnTiskOddilu = [&data](report::TSestava& r, int section, bool& print) {
        ptQueloTiskOddilu(r, section, print, data);
    };
    // EXPECT rather than ASSERT, as gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(report->GenerateReport(true), report::seOK);
    return report;
}

// The text of every line drawn on the printed page, one element a line.
QString PrintedNotice(const TNoticeFillData& data)
{
    const auto report = PrintedReport(data);
    QString drawn;
    for (const auto& page : report->Vystup().Pages) {
        // Each output element with lines adds the lines it draws, from FirstLine to LastLine and
        // no further than the lines there are, each followed by "|", then a newline; elements
        // without lines add nothing.
        for (int i = 0; i < page->GetCount(); ++i) {
            const report::TVystPrvek* e = page->GetPrvek(i);
            if (!e->Lines)
                continue;
            for (int l = e->FirstLine; l <= e->LastLine && l < e->Lines->Count(); ++l)
                drawn += e->Lines->GetRadek(l)->GetText() + QLatin1Char('|');
            drawn += QLatin1Char('\n');
        }
    }
    return drawn;
}

TEST(NoticeFillTest, EveryWordOfALongNamePrints)
{
    struct Row {
        const char* Name;
        int Size;
    } rows[] = {
        {"MUDr. Růžena Ďurišová-Šťastná", 36},
        {"Jaroslava Procházková", 52},
        {"Jan Novák", 52},
        {"Ing. Mgr. Bohumila Ďurišová-Šťastná Procházková-Kolářová", 52},
    };
    for (const Row& r : rows) {
        TNoticeFillData data = BaseData();
        data.Man = false;
        data.Notice.Jmeno = QString::fromUtf8(r.Name);
        // Only the name font is set here; every blank-separated word of the name must turn up
        // somewhere in the printed lines, whatever size the filling chooses.
        data.Fonts[TNoticeFonts::Jmeno] = {QStringLiteral("Times New Roman"), r.Size, true, false};
        const QString dump = PrintedNotice(data);
        for (const QString& word : data.Notice.Jmeno.split(QLatin1Char(' ')))
            EXPECT_TRUE(dump.contains(word)) << r.Name << " @" << r.Size << " lost " << word.toStdString() << "\n"
                                             << dump.toStdString();
        // and the filling says the same: the name prints whole
        report::TTemplateModel model;
        model.SetPredloha(NoticeTemplateLines());
        report::TDeviceMeasure measure;
        // TextsThatDoNotFit, measured on the same device, must report nothing for these names.
        EXPECT_TRUE(TextsThatDoNotFit(model, data, measure, 780, 1123).isEmpty()) << r.Name;
    }
    // a short name keeps its size
    TNoticeFillData data = BaseData();
    data.Notice.Jmeno = QStringLiteral("Jan Novák");
    data.Fonts[TNoticeFonts::Jmeno] = {QStringLiteral("Times New Roman"), 52, true, false};
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    report::TDeviceMeasure measure;
    FillNoticeBody(model, data, measure, 780, 1123);
    const report::TOddilSestavy& body = *model.Oddily().GetOddil(2);
    for (int i = 0; i < body.GetCount(); ++i)
        if (body.GetElement(i)->Identifier == QLatin1String("mvqJmeno"))
            EXPECT_EQ(body.GetElement(i)->Font.Font.pointSize(), 52);
}

// The rows (1/100 inch from the section's top) an element of the printed
// notice inks: drawn as the printer draws it, at 600 units per inch, and
// looked at at 300 dots per inch. Empty when it is not printed.
struct TInk {
    double Top = 0;
    // Bottom is the lower edge of the last inked row, so the range from Top to Bottom covers every
    // inked row; both stay 0 while Any is false.
    double Bottom = 0;
    bool Any = false;
};

TInk PrintedInk(const TNoticeFillData& data, const char* identifier, QString* text = nullptr)
{
    const auto report = PrintedReport(data);
    TInk ink;
    for (const auto& page : report->Vystup().Pages) {
        for (int i = 0; i < page->GetCount(); ++i) {
            const report::TVystPrvek* e = page->GetPrvek(i);
            // Every output element with the identifier is drawn; Top comes from the first inked
            // row found and Bottom from the last.
            if (!e->Element || e->Element->Identifier != QLatin1String(identifier))
                continue;
            if (text && e->Lines)
                for (int l = e->FirstLine; l <= e->LastLine && l < e->Lines->Count(); ++l)
                    *text += e->Lines->GetRadek(l)->GetText() + QLatin1Char('|');
            platform::TMetafile list;
            list.Dpi = platform::PrintedFontDpi;
            // Page size times 6, since the element is drawn at 6 device units per 1/100 inch, that
            // is 600 per inch.
            list.Bounds = QRect(0, 0, 780 * 6, 1123 * 6);
            {
                // The inner scope ends the canvas before Play reads the list.
                auto canvas = report::TNerixCanvas::CreateTextPrinter(list, 100);
                canvas->SyncFontResolution();
                e->Draw(*canvas, 0, 0, 6.0, 6.0, 6.0);
            }
            // Page size times 3: the list is played at 300 dots per inch onto white, so each row
            // is a third of 1/100 inch, hence the divisions by 3.0 below.
            QImage image(780 * 3, 1123 * 3, QImage::Format_Grayscale8);
            image.fill(255);
            {
                QPainter painter(&image);
                list.Play(painter, QRectF(0, 0, image.width(), image.height()));
            }
            for (int y = 0; y < image.height(); ++y) {
                const uchar* row = image.constScanLine(y);
                // A row counts as ink when any of its pixels is darker than 160; lighter greys are
                // ignored.
                if (std::any_of(row, row + image.width(), [](uchar v) { return v < 160; })) {
                    if (!ink.Any)
                        ink.Top = y / 3.0;
                    ink.Bottom = (y + 1) / 3.0;
                    ink.Any = true;
                }
            }
        }
    }
    return ink;
}

// A name on two lines is set smaller until its descenders stand clear of
// the addition under it, whatever the size chosen, with "pan" or without,
// and when a frame moves both.
TEST(NoticeFillTest, ATwoLineNameStaysAboveItsAddition)
{
    struct Row {
        const char* Name;
        const char* Dodatek;
        int Size;
        bool Pan;
        int Frame;
    } rows[] = {
        {"Marie Terezie Jagrová-Řezníčková", "roz. Šípková", 36, true, 0},
        {"Marie Terezie Jagrová-Řezníčková", "roz. Šípková", 52, true, 0},
        {"Marie Terezie Jagrová-Řezníčková", "roz. Šípková", 40, false, 0},
        {"Marie Terezie Jagrová-Řezníčková Pospíšilová", "roz. Šípková", 28, true, 0},
        {"Ing. Jiřina Gregorová-Pýchová Ypsilonová", "roz. Štěpánková", 44, true, 10},
        {"Josef Jágr Pospíšil Gregory Pýcha Kopecký", "zvaný Pepíček", 32, false, 3},
    };
    for (const Row& r : rows) {
        TNoticeFillData data = BaseData();
        data.Man = false;
        data.Notice.TypOznameni = QStringLiteral("Oznamujeme");
        data.Notice.Jmeno = QString::fromUtf8(r.Name);
        data.Notice.Dodatek = QString::fromUtf8(r.Dodatek);
        data.Notice.Pan = r.Pan;
        data.Notice.TypRamecku = r.Frame;
        data.Fonts[TNoticeFonts::Jmeno] = {QStringLiteral("Arial"), r.Size, true, false};
        QString lines;
        // Each PrintedInk call runs the whole report again; this first call also collects the
        // name's printed lines.
        const TInk name = PrintedInk(data, "mvqJmeno", &lines);
        const TInk dodatek = PrintedInk(data, "mvqDodatek");
        ASSERT_TRUE(name.Any && dodatek.Any) << r.Name;
        // Exactly two printed lines, which together hold every character of the name in order.
        EXPECT_EQ(lines.count(QLatin1Char('|')), 2) << r.Name << " @" << r.Size << ": " << lines.toStdString();
        EXPECT_EQ(lines.remove(QLatin1Char('|')).remove(QLatin1Char(' ')),
                  QString::fromUtf8(r.Name).remove(QLatin1Char(' ')));
        // The name's last inked row must end above the addition's first one.
        EXPECT_LT(name.Bottom, dodatek.Top) << r.Name << " @" << r.Size << (r.Pan ? " pan" : "") << " frame "
                                            << r.Frame << ": name inks down to " << name.Bottom
                                            << ", the addition from " << dodatek.Top;
    }
}

// A word that ends where its line is full leaves an empty line after it in
// the layout: it is whole on one line, kept at its size and placed as one
// line, not split.
TEST(NoticeFillTest, AWordThatFillsItsLineIsWholeAtItsSize)
{
    // every character 10 units: 68 of them end 3 short of the 683 the line
    // holds, too short for another
    TNoticeFillData data = BaseData();
    data.Notice.Jmeno = QString(68, QLatin1Char('m'));
    data.Notice.Dodatek = QStringLiteral("roz. Šípková");
    TFilled filled(data);
    // The 68-character name stays on one line at 28 points in the one-line box, and the addition
    // keeps its place at 536.
    EXPECT_EQ(filled.E("mvqJmeno").Font.Font.pointSize(), 28);
    EXPECT_EQ(filled.Box("mvqJmeno"), QRect(48, 480, 684, 52)) << "placed as one line";
    EXPECT_EQ(filled.E("mvqDodatek").Top, 536);
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    TFixedMeasure measure;
    EXPECT_TRUE(TextsThatDoNotFit(model, data, measure, 780, 1123).isEmpty());

    // the same on the printing device's measure: the longest run of one
    // letter that the line holds at 30 points prints whole at 30 points
    report::TDeviceMeasure device;
    report::TCHP format;
    format.FontName = QStringLiteral("Arial");
    // 60 half points are 30 points, the size set for the name below, so w is the width of one bold
    // "m" at that size.
    format.HalfPoints = 60;
    format.Bold = true;
    device.SetFormat(format);
    const qint64 w = device.CharWidth(QLatin1Char('m'));
    // The room a 684-wide line holds in layout units; room / w is the most whole letters it takes.
    const qint64 room = (684 - 1) * qint64(report::LayoutScale) - 2;
    data.Notice.Jmeno = QString(int(room / w), QLatin1Char('m'));
    data.Fonts[TNoticeFonts::Jmeno] = {QStringLiteral("Arial"), 30, true, false};
    report::TTemplateModel printed;
    printed.SetPredloha(NoticeTemplateLines());
    FillNoticeBody(printed, data, device, 780, 1123);
    const report::TOddilSestavy& body = *printed.Oddily().GetOddil(2);
    for (int i = 0; i < body.GetCount(); ++i)
        if (body.GetElement(i)->Identifier == QLatin1String("mvqJmeno")) {
            EXPECT_EQ(body.GetElement(i)->Font.Font.pointSize(), 30);
            EXPECT_EQ(body.GetElement(i)->Top, 480);
        }
    QString lines;
    PrintedInk(data, "mvqJmeno", &lines);
    // The first printed line must be the whole run followed by the "|" separator, not a part of
    // it.
    EXPECT_TRUE(lines.startsWith(data.Notice.Jmeno + QLatin1Char('|'))) << lines.toStdString();
}

TEST(NoticeFillTest, ANameTooLongEvenAtTwelvePointsIsReported)
{
    TNoticeFillData data = BaseData();
    // 400 characters of 10 units: four lines of 684 do not fit 104 at any size
    data.Notice.Jmeno = (QStringLiteral("Novák ")).repeated(66);
    // The name font shrinks all the way to SmallestNameSize and is still listed as not fitting.
    TFilled filled(data);
    EXPECT_EQ(filled.E("mvqJmeno").Font.Font.pointSize(), SmallestNameSize);
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    TFixedMeasure measure;
    EXPECT_EQ(TextsThatDoNotFit(model, data, measure, 780, 1123), QStringList{QStringLiteral("mvqJmeno")});
}

TEST(NoticeFillTest, TextsThatDoNotPrintWholeAreListed)
{
    // every character 10 units wide: 100 of them pass any one-line box of the page
    const QString tooWide = QString(99, QLatin1Char('x')) + QLatin1Char('.');
    const QString fits = QStringLiteral("na její poslední cestě");
    struct Row {
        const char* Identifier;
        // Puts the given text into the one field that feeds the element named in the same row.
        std::function<void(TNotice&, const QString&)> Set;
    } rows[] = {
        {"mvqDodatek", [](TNotice& n, const QString& t) { n.Dodatek = t; }},
        {"mvqJmenem", [](TNotice& n, const QString& t) { n.Jmenem = t; }},
        {"mvqOstatni", [](TNotice& n, const QString& t) { n.Ostatni = t; }},
        {"mvqJmeno11", [](TNotice& n, const QString& t) { n.Pozustali[0] = {t, QStringLiteral("Jana")}; }},
        {"mvqJmeno12", [](TNotice& n, const QString& t) { n.Pozustali[0] = {QStringLiteral("Jana"), t}; }},
        {"mvqJmeno21", [](TNotice& n, const QString& t) {
             n.Pozustali[0] = {QStringLiteral("Jana")};
             n.Pozustali[2] = {t}; // the third memo prints as the second column
         }},
        // multi-line boxes: more lines than the height holds
        {"mvqZemrel", [](TNotice& n, const QString& t) { n.Zemrel = (t + QLatin1Char(' ')).repeated(4); }},
        {"mvqTypOznameni", [](TNotice& n, const QString& t) { n.TypOznameni = (t + QLatin1Char(' ')).repeated(4); }},
    };
    for (const Row& r : rows) {
        const QString id = QString::fromLatin1(r.Identifier);
        TNoticeFillData data = BaseData();
        data.Notice.Jmeno = QStringLiteral("Jan Novák");
        data.Notice.TypOznameni = QStringLiteral("Oznamujeme");
        // With the too-wide text, only that row's element may be listed.
        r.Set(data.Notice, tooWide);
        TFixedMeasure measure;
        report::TTemplateModel model;
        model.SetPredloha(NoticeTemplateLines());
        EXPECT_EQ(TextsThatDoNotFit(model, data, measure, 780, 1123), QStringList{id}) << r.Identifier;

        // The same field with text that fits must list nothing; TypOznameni is set here only by
        // its own row.
        TNoticeFillData short_ = BaseData();
        short_.Notice.Jmeno = QStringLiteral("Jan Novák");
        r.Set(short_.Notice, fits);
        report::TTemplateModel again;
        again.SetPredloha(NoticeTemplateLines());
        EXPECT_TRUE(TextsThatDoNotFit(again, short_, measure, 780, 1123).isEmpty()) << r.Identifier;
    }
    // a word longer than a wrapping line is split: that is no whole text either
    TNoticeFillData data = BaseData();
    // A single 60-character word of 10 units is wider than the death line's box, so it is split
    // and listed.
    data.Notice.Zemrel = QString(60, QLatin1Char('z'));
    TFixedMeasure measure;
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    EXPECT_EQ(TextsThatDoNotFit(model, data, measure, 780, 1123), QStringList{QStringLiteral("mvqZemrel")});
}

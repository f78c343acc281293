// Runs of whole reports over small data, compared as text dumps of the
// placed elements of every page.
#include "report/run/RunFixture.h"

#include <QRegularExpression>

// Drives whole runs of TRunFixture templates over rows of (Mesto, Jmeno) and compares the dumped
// pages, each element shown as kind, left,top, width x height and text. Most tests use
// PagedTemplate: start 20, head 40, a body of the given height, end 20 and foot 30, with the foot
// placed at 999, which is 1029 minus 30. The cases cover page breaks, which record the head and
// foot show, group ends, text and paint boxes that grow across pages, page totals, page and record
// limits, columns, a bottom-aligned report end and a detail report.
TEST_F(TRunFixture, EmptyDataPrintsEverySectionOnceWithEmptyFields)
{
    Data({});
    const QString dump = Run(PagedTemplate(20));
    EXPECT_EQ(dump, QString("page 1\n"
                                   "  1 0,0 200x20 Začátek\n"
                                   "  5 0,20 100x20 1\n"
                                   "  2 100,20 200x20\n"
                                   "  2 0,60 200x20\n"
                                   "  2 200,60 200x20\n"
                                   "  1 0,80 200x20 Konec\n"
                                   "  1 0,999 100x20 Strana\n"
                                   "  5 100,999 100x20 1\n"
                                   "  2 200,999 200x20\n"));
}

TEST_F(TRunFixture, PageBreakShowsPreviousRecordInFootAndNewRecordInHead)
{
    Data({{"Praha", "A"}, {"Praha", "B"}, {"Brno", "C"}, {"Brno", "D"}});
    const QString dump = Run(PagedTemplate(300));
    // Bodies of 300 land at 60, 360 and 660; a fourth would end at 1260, past the foot at 999. So
    // page 1's foot still shows C, and page 2, which has no start section, opens with a head
    // showing D and puts the body at 40.
    EXPECT_EQ(dump, QString("page 1\n"
                                   "  1 0,0 200x20 Začátek\n"
                                   "  5 0,20 100x20 1\n"
                                   "  2 100,20 200x20 A\n"
                                   "  2 0,60 200x20 Praha\n"
                                   "  2 200,60 200x20 A\n"
                                   "  2 0,360 200x20 Praha\n"
                                   "  2 200,360 200x20 B\n"
                                   "  2 0,660 200x20 Brno\n"
                                   "  2 200,660 200x20 C\n"
                                   "  1 0,999 100x20 Strana\n"
                                   "  5 100,999 100x20 1\n"
                                   "  2 200,999 200x20 C\n"
                                   "page 2\n"
                                   "  5 0,0 100x20 2\n"
                                   "  2 100,0 200x20 D\n"
                                   "  2 0,40 200x20 Brno\n"
                                   "  2 200,40 200x20 D\n"
                                   "  1 0,340 200x20 Konec\n"
                                   "  1 0,999 100x20 Strana\n"
                                   "  5 100,999 100x20 2\n"
                                   "  2 200,999 200x20 D\n"));
}

TEST_F(TRunFixture, GroupEndsBeforeStartsWithTheirOwnRecordsValues)
{
    Data({{"Praha", "A"}, {"Praha", "B"}, {"Brno", "C"}});
    const QString dump = Run({
        Section(snPageHead, false, 0),
        Section(snPageFoot, false, 0),
        Section(snBody, true, 20),
        QStringLiteral("I,4,0,\"Mesto\",1,20,1,20,0"),
        El("S0", 2, "0", 0, 0, 200, 20),
        El("U0", 1, "0", 0, 0, 100, 20, "Konec"),
        El("U0", 2, "0", 100, 0, 200, 20),
        El("T", 2, "1", 50, 0, 100, 20),
    });
    // Praha's group start is at 0 and its records at 20 and 40. Its end follows at 60 and still
    // shows Praha, though the data has already reached Brno. Brno follows the same way from 80.
    EXPECT_EQ(dump, QString("page 1\n"
                                              "  2 0,0 200x20 Praha\n"
                                              "  2 50,20 100x20 A\n"
                                              "  2 50,40 100x20 B\n"
                                              "  1 0,60 100x20 Konec\n"
                                              "  2 100,60 200x20 Praha\n"
                                              "  2 0,80 200x20 Brno\n"
                                              "  2 50,100 100x20 C\n"
                                              "  1 0,120 100x20 Konec\n"
                                              "  2 100,120 200x20 Brno\n"));
}

TEST_F(TRunFixture, GrowingTextRunsOverPagesWithHeadsFeetAndPageNumbers)
{
    QStringList words;
    for (int i = 1; i <= 150; ++i)
        words << QStringLiteral("Řádek %1").arg(i);
    Data({{"Praha", words.join(QLatin1Char('\n'))}});
    TPredloha lines = PagedTemplate(60);
    // The plain name element is swapped for a multi-line, growing one, and a fixed text 40 below
    // the body's top is added to the same body.
    lines.removeAt(lines.indexOf(El("T", 2, "1", 200, 0, 200, 20)));
    lines << El("T", 2, "1", 200, 0, 200, 20, QString(), toMultiLine | toVariableHeight)
          << El("T", 1, "0", 0, 40, 100, 20, "Pod textem");
    const QString dump = Run(lines);
    // Every page holds head, a piece of the text and foot; what stands below
    // the text in its section follows the last piece.
    const QStringList pages = dump.split(QStringLiteral("page "), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 3);
    int total = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(QStringLiteral("  5 100,999 100x20 %1\n").arg(p + 1))) << page;
        if (p > 0) {
            EXPECT_TRUE(page.contains(QStringLiteral("  5 0,0 100x20 %1\n").arg(p + 1))) << page;
        }
        // Each page should hold one piece of the text, dumped with its top, its height and a count
        // of lines; the counts over all pages must add up to the 150 lines.
        const QRegularExpression piece(QStringLiteral("  2 200,(\\d+) 200x(\\d+) \\S+ \\d+ \\[(\\d+) lines\\]"));
        const auto m = piece.match(page);
        ASSERT_TRUE(m.hasMatch()) << page;
        EXPECT_LE(m.captured(1).toInt() + m.captured(2).toInt(), 999) << "no piece runs into the foot";
        if (p > 0) {
            EXPECT_EQ(m.captured(1).toInt(), 40) << "a continued piece starts below the head";
        }
        total += m.captured(3).toInt();
    }
    EXPECT_EQ(total, 150);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Pod textem")));
    EXPECT_FALSE(pages.first().contains(QStringLiteral("Pod textem")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Konec")));
}

TEST_F(TRunFixture, PageCountIsTheFinalNumberOfPagesOnEveryPage)
{
    Data({{"Praha", "A"}, {"Praha", "B"}, {"Brno", "C"}, {"Brno", "D"}, {"Brno", "E"}, {"Brno", "F"}, {"Brno", "G"}});
    TPredloha lines = PagedTemplate(300);
    // Seven bodies of 300 fill three pages (three, three, one); the added foot element must show
    // the total of 3 already on page 1.
    lines << El("P", 5, "4", 400, 0, 100, 20);
    const QString dump = Run(lines);
    EXPECT_EQ(dump.count(QStringLiteral("page ")), 3);
    EXPECT_EQ(dump.count(QStringLiteral("  5 400,999 100x20 3\n")), 3) << dump;
}

TEST_F(TRunFixture, EndPageStopsProducingPages)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back({QStringLiteral("Praha"), QString::number(i)});
    Data(rows);
    report.EndPage = 2;
    Run(PagedTemplate(300));
    // Twenty bodies of 300 would need seven pages (three per page), but EndPage 2 leaves only two.
    EXPECT_EQ(report.Vystup().PageCount(), 2);
}

TEST_F(TRunFixture, ALineTallerThanAPageIsPlacedAndThePageCapStopsTheRun)
{
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("x");
    Data({{"Praha", many.join(QLatin1Char('\n'))}});
    std::vector<TSestError> errors;
    // The handler records every error it is told of and returns true.
    report.OnError = [&](TSestava&, TSestError e) {
        errors.push_back(e);
        return true;
    };
    report.PageCap = 5;
    TPredloha lines = PagedTemplate(60);
    lines << El("T", 2, "1", 200, 30, 200, 20, QString(), toMultiLine | toVariableHeight);
    report.IsStored = true;
    report.SetPredloha(lines);
    // PrepareRun is called directly on the stored lines. The run is expected to fail with seJina,
    // reported once through OnError, before the page count passes the cap by more than one.
    EXPECT_EQ(report.PrepareRun(), seJina);
    EXPECT_EQ(errors, std::vector<TSestError>{seJina});
    EXPECT_LE(report.Vystup().PageCount(), 6);
}

TEST_F(TRunFixture, ThreeColumnsGoAcrossAndAGroupBreakClosesTheRow)
{
    Data({{"Praha", "A"}, {"Praha", "B"}, {"Praha", "C"}, {"Praha", "D"}, {"Brno", "E"}});
    // Three columns share the printable width of 726, so each starts 242 after the last. A, B and
    // C fill the first row and D starts the second at 20. The Praha group end at 40 closes that
    // row, so E starts a new row at 60 in the first column instead of taking column two.
    const QString dump = Run({
        QStringLiteral("I,2,0,826,1169,50,50,70,70,3,0,0"),
        Section(snPageHead, false, 0),
        Section(snPageFoot, false, 0),
        Section(snBody, true, 20),
        QStringLiteral("I,4,0,\"Mesto\",0,0,1,20,0"),
        El("U0", 2, "0", 0, 0, 200, 20),
        El("T", 2, "1", 0, 0, 100, 20),
    });
    // The printable width is 726: columns start 242 apart.
    EXPECT_EQ(dump, QString("page 1\n"
                                              "  2 0,0 100x20 A\n"
                                              "  2 242,0 100x20 B\n"
                                              "  2 484,0 100x20 C\n"
                                              "  2 0,20 100x20 D\n"
                                              "  2 0,40 200x20 Praha\n"
                                              "  2 0,60 100x20 E\n"
                                              "  2 0,80 200x20 Brno\n"));
}

TEST_F(TRunFixture, ReportEndAtTheBottomMovesToANewPageWhenItDoesNotFit)
{
    Data({{"Praha", "A"}, {"Praha", "B"}, {"Praha", "C"}});
    TPredloha lines = PagedTemplate(300);
    // Index 3 of PagedTemplate is the report end. It is replaced by one 100 high with option
    // soBit1, which this test expects to push the section to the bottom of a page.
    lines[3] = Section(snReportEnd, true, 100, soBit1);
    const QString dump = Run(lines);
    // Three bodies end at 940; 1029 - 100 - 30 = 899 lies above that.
    EXPECT_EQ(dump.count(QStringLiteral("page ")), 2);
    const QString second = dump.mid(dump.indexOf(QStringLiteral("page 2")));
    EXPECT_TRUE(second.contains(QStringLiteral("  1 0,899 200x20 Konec\n"))) << dump;
    EXPECT_TRUE(second.contains(QStringLiteral("  5 0,0 100x20 2\n")));
}

TEST_F(TRunFixture, ADetailReportPrintsItsRecordsInPlaceOfItsElement)
{
    Data({{"Praha", "A"}, {"Brno", "B"}});
    TSestavaD detail;
    detail.SetMasterSestava(&report);
    detail.SetFieldNames({QStringLiteral("Polozka")});
    int step = 0;
    detail.OnGetData = [&](TSestavaD& d) { d.FieldValues = QStringList{QStringLiteral("p%1").arg(step)}; };
    detail.OnStepData = [&](TSestavaD&, TStepDir dir) {
        // sdFirst restarts the count at 1 and answers srBof; step 2 answers srOK and step 3 srEof,
        // so the detail prints exactly two rows, p1 and p2.
        step = dir == sdFirst ? 1 : step + 1;
        return step <= 2 ? (step == 1 ? srBof : srOK) : srEof;
    };
    // The D0 lines form the detail's body and its element. The master body of 50 holds the name at
    // 0, a 10-high element at 20 and Pod at 30. Two detail rows of 20 take that element's place,
    // so Pod moves to 30 + 40 - 10 = 60 and the body grows to 80, where B's body starts.
    const QString dump = Run({
        QStringLiteral("D0,") + Section(snBody, true, 20),
        QStringLiteral("D0,") + El("T", 2, "0", 10, 0, 100, 20),
        Section(snPageHead, false, 0),
        Section(snPageFoot, false, 0),
        Section(snBody, true, 50),
        El("T", 2, "1", 0, 0, 100, 20),
        El("T", 15, "0", 0, 20, 300, 10),
        El("T", 1, "0", 0, 30, 100, 20, "Pod"),
    });
    EXPECT_EQ(dump, QString("page 1\n"
                                              "  2 0,0 100x20 A\n"
                                              "  2 10,20 100x20 p1\n"
                                              "  2 10,40 100x20 p2\n"
                                              "  1 0,60 100x20 Pod\n"
                                              "  2 0,80 100x20 B\n"
                                              "  2 10,100 100x20 p1\n"
                                              "  2 10,120 100x20 p2\n"
                                              "  1 0,140 100x20 Pod\n"));
    detail.SetMasterSestava(nullptr);
}

TEST_F(TRunFixture, AGrowingPaintBoxContinuesOnTheNextPage)
{
    Data({{"Praha", "A"}});
    std::vector<int> heights;
    report.OnPaintBoxSize = [&](TSestavaD&, int, int, int height, int& position, int& next, QPainter& canvas) {
        heights.push_back(height);
        canvas.drawLine(0, 0, 10, 10);
        // The first call asks for more by setting position to 1. The second ends the box with
        // position 0 and next set to 150, the height of the box's last part in the dump.
        if (heights.size() == 1) {
            position = 1; // more to come
        } else {
            position = 0;
            next = 150;
        }
    };
    TPredloha lines = PagedTemplate(60);
    lines << QStringLiteral("T,13,0,0,30,300,20,,0,0,0,0,0,0,\"\",0,0,0,\"\",0,\"\"");
    report.SetPredloha(lines);
    // Element 2 of the body is the line just appended after the body's two fields; it is made to
    // grow and given a brush before the run.
    report.Oddily().GetOddil(snBody)->GetElement(2)->SetVariableHeight(true);
    report.Oddily().GetOddil(snBody)->GetElement(2)->BrushStyle = 1;
    // GenerateReport is called directly because Run would call SetPredloha again and drop the
    // element changes made above.
    ASSERT_EQ(report.GenerateReport(true), seOK);
    const QString dump = DumpOutput(report.Vystup());
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights[0], 1029 - 30 - 90) << "the room left above the foot";
    EXPECT_EQ(heights[1], 1029 - 30 - 40) << "a whole page below the head";
    EXPECT_TRUE(dump.contains(QStringLiteral("  13 0,90 300x909  [picture ]\n"))) << dump;
    EXPECT_TRUE(dump.contains(QStringLiteral("  13 0,40 300x150  [picture ]\n"))) << dump;
    // The section goes on below the box's last part: 40 + 150 - 30 - 20 + 60.
    EXPECT_TRUE(dump.contains(QStringLiteral("  1 0,200 200x20 Konec\n"))) << dump;
}

TEST_F(TRunFixture, RecordLimitsAndTheCurrentRecordOnly)
{
    Data({{"Praha", "A"}, {"Brno", "B"}, {"Most", "C"}});
    const TPredloha lines = {Section(snPageHead, false, 0), Section(snPageFoot, false, 0), Section(snBody, true, 20),
                             El("T", 2, "1", 0, 0, 100, 20)};
    report.MaxRecords = 1;
    EXPECT_EQ(Run(lines), QString("page 1\n  2 0,0 100x20 A\n"));
    report.MaxRecords = 0;
    report.TiskJedenZaznam = true;
    // The data set is moved on to B before the run. The output shows that the run starts from the
    // current record and, with TiskJedenZaznam, prints that record alone.
    data.Next();
    EXPECT_EQ(Run(lines), QString("page 1\n  2 0,0 100x20 B\n"));
    EXPECT_EQ(data.RecNo(), 1) << "the data is not stepped";
}

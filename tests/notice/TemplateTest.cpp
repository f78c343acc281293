/*
 * Checks the built-in notice template as the report template model reads it: the description, the
 * paper size and margins, and the five sections, where only the body section at index 2 is
 * visible. The tests then check where selected body elements sit and which attributes they have,
 * check the grid of mourner names, and write the model out and read it back. That round trip must
 * give the same element lines.
 */
#include "notice/QlTemplate.h"

#include "report/template/SestModel.h"

#include <gtest/gtest.h>

using namespace notice;

namespace {

// One expected body element: its identifier, its element kind and its rectangle.
struct TExpected {
    const char* Identifier;
    int Kind, Left, Top, Width, Height;
};

} // namespace

TEST(NoticeTemplateTest, ReadsAsTheNoticePage)
{
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    EXPECT_EQ(model.Popis, QStringLiteral("Úmrtní oznámení"));
    EXPECT_EQ(model.Paper.Width, 826);
    EXPECT_EQ(model.Paper.Height, 1169);
    EXPECT_EQ(model.Paper.LeftMargin, 23);
    EXPECT_EQ(model.Paper.RightMargin, 23);
    EXPECT_EQ(model.Paper.TopMargin, 23);
    EXPECT_EQ(model.Paper.BottomMargin, 23);
    EXPECT_EQ(model.Paper.Columns, 1);
    // Sections 0 to 4: only section 2 is visible, 1100 high and holding 49 elements; every other
    // section is 43 high and empty.
    for (int s = 0; s < 5; ++s) {
        const report::TOddilSestavy* section = model.Oddily().GetOddil(s);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->Visible, s == 2) << s;
        EXPECT_EQ(section->Height, s == 2 ? 1100 : 43) << s;
        EXPECT_EQ(section->GetCount(), s == 2 ? 49 : 0) << s;
    }
}

TEST(NoticeTemplateTest, BodyElementsKeepTheirPlaces)
{
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    const report::TOddilSestavy& body = *model.Oddily().GetOddil(2);
    // rows chosen to show every kind of line: pictures, frames, texts, the
    // turned credit line and the last mourner
    const TExpected rows[] = {
        {"mvqPozadi", 11, 45, 313, 690, 728},        {"mvqPortret", 11, 313, 112, 152, 176},
        {"mvqObrazek", 11, 66, 72, 312, 216},        {"mvqLevyRamVnitrni", 8, 34, 40, 8, 1012},
        {"mvqDolniRamVnejsi", 8, 25, 1060, 730, 16}, {"mvqNazevFirmy", 1, 48, 1076, 684, 12},
        {"mvqMivo", 1, -4, 880, 12, 196},            {"mvqVers", 1, 400, 72, 312, 216},
        {"mvqDolniRamVnitrni", 8, 41, 1044, 698, 8}, {"mvqTypOznameni", 1, 114, 336, 552, 68},
        {"mvqJmeno", 1, 48, 480, 684, 52},           {"mvqOstatni", 1, 48, 1008, 684, 20},
    };
    // at only moves forward, so the table rows must appear in the body in the same order. A row
    // that is not found from the current position fails as missing or out of order.
    int at = 0;
    for (const TExpected& row : rows) {
        while (at < body.GetCount() && body.GetElement(at)->Identifier != QLatin1String(row.Identifier))
            ++at;
        ASSERT_LT(at, body.GetCount()) << row.Identifier << " missing or out of order";
        const report::TSiReportElement& e = *body.GetElement(at);
        EXPECT_EQ(e.Kind, row.Kind) << row.Identifier;
        EXPECT_EQ(QRect(e.Left, e.Top, e.Width, e.Height), QRect(row.Left, row.Top, row.Width, row.Height))
            << row.Identifier;
        // Every listed element has print handler 1 and no condition.
        EXPECT_EQ(e.PrintHandler, 1) << row.Identifier;
        EXPECT_TRUE(e.Condition.isEmpty()) << row.Identifier;
    }
    // A fixed index: mvqJmeno must be the seventeenth element of the body.
    const report::TSiReportElement& name = *body.GetElement(16);
    EXPECT_EQ(name.Identifier, QStringLiteral("mvqJmeno"));
    EXPECT_EQ(name.Font.Font.pointSize(), 28);
    EXPECT_TRUE(name.Font.Font.bold());
    EXPECT_TRUE(name.GetMultiLine());
    EXPECT_EQ(name.Alignment, 2);
    // Element 9 is drawn at 270 degrees; its identifier is not checked here.
    EXPECT_EQ(body.GetElement(9)->Angle, 270);
    const report::TSiReportElement& picture = *body.GetElement(0);
    EXPECT_TRUE(picture.GetStretch() && picture.GetKeepAspect() && picture.GetVariable());
}

TEST(NoticeTemplateTest, MournersRunColumnByColumn)
{
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    const report::TOddilSestavy& body = *model.Oddily().GetOddil(2);
    const int lefts[3] = {48, 280, 512};
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 9; ++r) {
            // The names are stored column by column from element 22. For example, column 2, row 3
            // is element 22 + 9 + 2 = 33, named mvqJmeno23, at left 280 and top 832 + 34 = 866.
            // The 27 names fill elements 22 to 48, the last of the 49.
            const report::TSiReportElement& e = *body.GetElement(22 + 9 * (c - 1) + (r - 1));
            EXPECT_EQ(e.Identifier, QStringLiteral("mvqJmeno%1%2").arg(c).arg(r));
            EXPECT_EQ(QRect(e.Left, e.Top, e.Width, e.Height), QRect(lefts[c - 1], 832 + 17 * (r - 1), 220, 12));
        }
}

TEST(NoticeTemplateTest, WritesBackTheSameElements)
{
    report::TTemplateModel model;
    model.SetPredloha(NoticeTemplateLines());
    report::TPredloha written;
    // The model is written out and the result is read into a second model, and the body elements
    // of the two are compared.
    model.WriteTemplate(written);
    report::TTemplateModel again;
    again.SetPredloha(written);
    const report::TOddilSestavy& a = *model.Oddily().GetOddil(2);
    const report::TOddilSestavy& b = *again.Oddily().GetOddil(2);
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (int i = 0; i < a.GetCount(); ++i)
        EXPECT_EQ(a.GetElement(i)->SaveToLine(QStringLiteral("T")), b.GetElement(i)->SaveToLine(QStringLiteral("T")));
    QByteArray bytes;
    // The template lines also convert to bytes without error.
    EXPECT_TRUE(report::TemplateToBytes(NoticeTemplateLines(), bytes));
}

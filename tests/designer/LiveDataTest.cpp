// The designer's live data: the evaluator's host while it edits, the data
// buttons, and the data elements refreshed for one record.
#include "designer/DesignDocument.h"
#include "designer/DesignerData.h"
#include "report/run/SestTyp.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace designer;

namespace {

// A report with fields of the given types, whose data answers as told.
class TFakeReport : public report::TSestavaTyp
{
public:
    // The constructor fixes three field names and two parameters; the test reads the parameters
    // back under codes 2000 and 2001, and asking for 2002 runs past this list.
    TFakeReport()
    {
        SetFieldNames({QStringLiteral("Jmeno"), QStringLiteral("Castka"), QStringLiteral("Datum")});
        Parametry = {QStringLiteral("Brno"), QStringLiteral("12,5")};
    }
    int GetFieldType(int i) const override
    {
        // Fields 0, 1 and 2 are text, number and date, and any other index has type 0; the host's
        // answer takes its Kind from this type, which gives 2, 1 and 0 in the table below.
        static const int types[] = {report::ftString, report::ftFloat, report::ftDate};
        return i >= 0 && i < 3 ? types[i] : 0;
    }
    QString GetFieldText(int i) const override
    {
        // Throwing lets the test make every text lookup fail, to see how the host turns a failing
        // answer into a value.
        if (Throwing)
            throw std::runtime_error("no data");
        return i == 0 ? QStringLiteral("Novák") : i == 1 ? QStringLiteral("5") : QStringLiteral("1.2.2026");
    }
    // Field 1 gives 5 and field 2 gives 46054; the table expects these numbers next to the texts.
    double GetFieldNumber(int i) const override { return i == 1 ? 5 : i == 2 ? 46054 : 0; }
    // Only the date field is null, so only code 4002 expects IsNull.
    bool IsFieldNull(int i) const override { return i == 2; }
    report::TStepResult StepData(report::TStepDir direction) override
    {
        // Each step records its direction, so a test can check which step a button asked for, or
        // that no step was taken.
        Steps << int(direction);
        DoGetData(); // binds the report's own host, as a data step does
        return Result;
    }

    // Tests set these between calls: Throwing makes text lookups fail, Result is the answer to the
    // next step, and Steps gathers the directions asked for.
    bool Throwing = false;
    report::TStepResult Result = report::srOK;
    QList<int> Steps;
};

TEST(LiveDataTest, TheHostAnswersFromTheReportAndTheDesign)
{
    TFakeReport report;
    TDesignDocument doc;
    doc.SetReport(&report);
    doc.LoadDesign({QStringLiteral("F,0,\"Celkem\",\"\",0,\"0\",0,\"7\",0,15,2,2")});
    TDesignerLiveData data(doc);
    // The refresh comes before the questions, so that code 6000 can answer with the number 7 from
    // the function's expression "7".
    data.RefreshDataElements();
    const struct {
        quint16 code;
        QString text;
        int kind;
        double number;
        bool isNull;
        int result;
    } rows[] = {
        {2000, QStringLiteral("Brno"), 2, 0, false, 0},
        {2001, QStringLiteral("12,5"), 2, 12.5, false, 0},
        {2002, QStringLiteral("před"), 0, 0, false, 0}, // no such parameter: unchanged
        {4000, QStringLiteral("Novák"), 2, 0, false, 0},
        {4001, QStringLiteral("5"), 1, 5, false, 0},
        {4002, QStringLiteral("1.2.2026"), 0, 46054, true, 0}, // a date: no kind, its values filled
        {6000, QString(), 1, 7, false, 0},
        {6001, QStringLiteral("před"), 0, 0, false, 0},
        {1, QStringLiteral("před"), 0, 0, false, -1},
        {1500, QStringLiteral("před"), 0, 0, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        report::TCalcType value;
        // "před" marks a value the host has not touched, so a row that expects it shows that the
        // code was ignored.
        value.Text = QStringLiteral("před");
        // Codes 2000+i answer with parameter i, 4000+i with field i and 6000+i with function i;
        // code 1 returns -1, and codes that match nothing return 0 and leave the value as it was.
        EXPECT_EQ(data.EvaluatorHostValue(row.code, value), row.result);
        // For a function only the number is checked.
        if (row.code == 6000) {
            EXPECT_DOUBLE_EQ(value.Number, 7);
            continue;
        }
        EXPECT_EQ(value.Text, row.text);
        EXPECT_EQ(value.Kind, row.kind);
        EXPECT_DOUBLE_EQ(value.Number, row.number);
        EXPECT_EQ(value.IsNull, row.isNull);
    }
    report::TCalcType name;
    name.Text = QStringLiteral("CASTKA");
    // hcFieldIndex and hcFunctionIndex look a name up and return its index, here 1 for Castka and
    // 0 for Celkem, or -1 when nothing matches.
    EXPECT_EQ(data.EvaluatorHostValue(report::hcFieldIndex, name), 1) << "names compare without case";
    name.Text = QStringLiteral("celkem");
    EXPECT_EQ(data.EvaluatorHostValue(report::hcFunctionIndex, name), 0);
    name.Text = QStringLiteral("Nic");
    EXPECT_EQ(data.EvaluatorHostValue(report::hcFieldIndex, name), -1);

    // From here on every field text throws; the host catches the exception and answers 0 with an
    // empty value of kind 0.
    report.Throwing = true;
    report::TCalcType value;
    value.Text = QStringLiteral("před");
    EXPECT_EQ(data.EvaluatorHostValue(4000, value), 0);
    EXPECT_EQ(value.Kind, 0);
    EXPECT_TRUE(value.Text.isEmpty());
    EXPECT_TRUE(value.IsNull) << "a failing answer is an empty null value";
}

TEST(LiveDataTest, ButtonsFollowTheStepAndTheHostStaysTheDesigners)
{
    const struct {
        int tag;
        bool oneRecord;
        report::TStepResult result;
        QList<int> steps;
        bool first, last;
    } rows[] = {
        {0, false, report::srBof, {0}, false, true},
        {0, true, report::srBoth, {}, true, true}, // one record: no step, all four enabled
        {3, false, report::srEof, {2}, true, false},
        {2, false, report::srBof, {1}, false, true},
        {4, false, report::srBoth, {3}, false, false},
        {1, false, report::srOK, {0}, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        TFakeReport report;
        // With TiskJedenZaznam set the button takes no step, so Steps stays empty.
        report.TiskJedenZaznam = row.oneRecord;
        report.Result = row.result;
        TDesignDocument doc;
        doc.SetReport(&report);
        TDesignerLiveData data(doc);
        // The host is bound before the click, and the step binds the report's own host, so IsBound
        // afterwards shows that the designer takes it back.
        data.Bind();
        data.BtnFLNPClick(row.tag);
        EXPECT_EQ(report.Steps, row.steps);
        EXPECT_EQ(data.FirstEnabled, row.first);
        EXPECT_EQ(data.LastEnabled, row.last);
        EXPECT_TRUE(data.IsBound()) << "a data step binds the report: the designer takes the host back";
    }
}

TEST(LiveDataTest, AggregatesShowTheRecordAloneAtEveryRefresh)
{
    TFakeReport report;
    TDesignDocument doc;
    doc.SetReport(&report);
    // the sum of the field Castka, shown by a function element
    doc.LoadDesign({QStringLiteral("F,0,\"Soucet\",\"\",0,\"0\",0,\"#Castka\",2,15,2,2"),
                    QStringLiteral("T,6,0,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
                    QStringLiteral("T,2,Castka,0,0,100,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\"")});
    TDesignerLiveData data(doc);
    int changed = 0;
    // The callback counts change notifications: two elements at each of three refreshes make 6.
    data.OnElementChanged = [&changed](report::TSiReportElement&) { ++changed; };
    for (int refresh = 0; refresh < 3; ++refresh) {
        data.RefreshDataElements();
        // The sum stays "5,00" at every refresh rather than growing to 10 and 15, so each refresh
        // starts the aggregate again from the one record.
        EXPECT_EQ(doc.Model().Funkce().GetFunkce(0)->GetValueText(), QStringLiteral("5,00")) << refresh;
    }
    EXPECT_EQ(changed, 6);
    // The field element is element 1 of the body and shows field Castka's text "5".
    EXPECT_EQ(doc.Section(report::snBody)->GetElement(1)->Value.Text, QStringLiteral("5"));
}

} // namespace

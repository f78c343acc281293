// A report for the designer's tests: three fields, two parameters, a detail
// with its own template, and template lines of every kind; a stored report
// that the designer opens through the report component.
#pragma once

#include "designer/DesignerHook.h"
#include "report/run/SestData.h"
#include "report/run/SestEditHook.h"
#include "report/run/Sestavy.h"
#include "support/FakeReportServices.h"
#include "support/ScriptedUi.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace designer_test {

// Template lines of every kind the designer reads, written as the designer
// writes them, but with the group numbered 3 (written back as 0).
inline report::TPredloha EveryKindLines()
{
    return {
        QStringLiteral("I,0,\"Parte \"\"Novák\"\", Brno\""),
        QStringLiteral("I,1,10,52,4"),
        QStringLiteral("I,2,2,826,1169,50,40,70,60,2,10,7"),
        QStringLiteral("I,3,0,1,30,1"),
        QStringLiteral("I,3,1,1,40,3"),
        QStringLiteral("I,3,2,1,100,1"),
        QStringLiteral("I,3,3,0,20,2"),
        QStringLiteral("I,3,4,1,25,1"),
        QStringLiteral("I,4,3,\"#Jmeno\",1,30,1,20,1"),
        QStringLiteral("I,5,1"),
        QStringLiteral("I,6,0,8,8,0,1,1,0"),
        QStringLiteral("I,7,1,1,1,10,20,300,400,\"pozadi, nove.bmp\""),
        QStringLiteral("F,0,\"Celkem\",\"Součet částek\",0,\"0\",0,\"#Castka\",2,15,2,2"),
        QStringLiteral("Z,1,0,10,5,400,30,Arial,14,1,1,2,0,238,\"Úmrtní oznámení\",0,0,0,\"\",0,\"nadpis\""),
        QStringLiteral("H,4,1,10,5,200,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,2,Jmeno,10,0,200,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
        QStringLiteral("T,8,8,0,0,300,40,,2,3,0,0,0,1,,,,,\"\",0,\"\""),
        QStringLiteral("K,6,Celkem,10,0,200,20,Arial,10,0,0,1,0,238,\"\",0,0,0,\"@1>0\",0,\"\""),
        QStringLiteral("P,5,3,10,0,100,20,Arial,8,0,0,2,0,238,\"Strana %d\",0,0,0,\"\",0,\"\""),
        QStringLiteral("S3,1,0,0,0,300,20,Arial,10,0,2,0,0,238,\"Skupina\",0,0,0,\"\",0,\"\""),
        QStringLiteral("U3,3,Castka,0,0,300,20,Arial,10,0,0,0,0,238,\"\",0,0,0,\"\",0,\"\""),
    };
}

inline report::TPredloha DetailLines()
{
    return {
        QStringLiteral("I,0,\"Položky\""),
        QStringLiteral("T,1,0,0,0,100,20,Arial,10,0,0,0,0,238,\"Položka\",0,0,0,\"\",0,\"\""),
    };
}

// A report of three fields and two parameters with one detail.
struct TDesignReport
{
    report::TSestava Report;
    report::TSestDetail Detail;

    TDesignReport()
    {
        Report.SetFieldNames({QStringLiteral("Jmeno"), QStringLiteral("Castka"), QStringLiteral("Datum")});
        Report.Parametry = {QStringLiteral("Brno"), QStringLiteral("12,5")};
        Detail.SetMasterSestava(&Report);
        Detail.SetPredloha(DetailLines());
    }
};

// A stored report over a data set of the given fields and rows, with the
// designer registered; each save the designer makes lands in `saved`. The
// caller gives the report its template.
struct TStoredDesign
{
    testing_support::TScriptedUi ui;
    testing_support::TFakeServices services;
    report::TMemoryDataSet data;
    report::TDataSource source{&data};
    report::TSestava report;
    report::TPredloha saved;
    int saves = 0;

    TStoredDesign(std::vector<report::TDataField> fields, std::vector<std::vector<QVariant>> rows)
    {
        designer::InstallDesigner();
        data.Fields = std::move(fields);
        data.Rows = std::move(rows);
        report.SetDataSource(&source);
        report.IsStored = true;
        report.IniFileName = QStringLiteral("/nonexistent-folder/SestDLL.ini");
        report.OnUlozPredlohu = [this](report::TSestava& r) {
            saved = r.Predloha();
            ++saves;
            return true;
        };
    }
    ~TStoredDesign() { report::RegisterDesignerHook({}); }
    TStoredDesign(const TStoredDesign&) = delete;
    TStoredDesign& operator=(const TStoredDesign&) = delete;
};

} // namespace designer_test

// Opens a report template in the designer on a display, through the report
// component's edit operation, over a small data set in memory: three fields,
// two parameters and a detail report. Prints the edit operation's result.
// A tool for trying the designer by hand; never installed.
//
//     designer_harness FILE.pts
#include "designer/DesignerHook.h"
#include "report/run/Sestavy.h"
#include "report/view/SestViewServices.h"
#include "ui/RaMsgForms.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: designer_harness FILE.pts\n");
        return 2;
    }
    ui::InstallFormsUi();
    report::InstallReportServices();
    designer::InstallDesigner();

    report::TMemoryDataSet data;
    data.Fields = {{QStringLiteral("Jmeno"), QStringLiteral("Jméno"), report::ftString},
                   {QStringLiteral("Castka"), QStringLiteral("Částka"), report::ftFloat},
                   {QStringLiteral("Datum"), QStringLiteral("Datum pohřbu"), report::ftDate}};
    data.Rows = {{QStringLiteral("Marie Nováková"), 1250.5, QDate(2026, 3, 14)},
                 {QStringLiteral("Josef Dvořák"), 980.0, QDate(2026, 4, 2)},
                 {QStringLiteral("Anežka Černá"), 2100.0, QDate(2026, 5, 21)}};
    report::TDataSource source{&data};

    report::TSestava report;
    report.SetDataSource(&source);
    const QFileInfo file(QString::fromLocal8Bit(argv[1]));
    report.ReportDirIgnore = false;
    report.SetReportDir(file.absolutePath());
    report.SetReportName(file.fileName());
    report.Parametry = {QStringLiteral("Pohřební služba Klid"), QStringLiteral("Brno")};

    report::TMemoryDataSet detailData;
    detailData.Fields = {{QStringLiteral("Polozka"), QStringLiteral("Položka"), report::ftString}};
    detailData.Rows = {{QStringLiteral("Rakev")}, {QStringLiteral("Věnec")}};
    report::TDataSource detailSource{&detailData};
    report::TSestDetail detail;
    detail.SetDataSource(&detailSource);
    detail.SetMasterSestava(&report);

    const report::TSestError result = report.EditAt(QRect(), 0, 0);
    std::printf("%d\n", int(result));
    std::fflush(stdout);
    return 0;
}

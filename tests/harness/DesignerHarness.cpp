// Opens a report template in the designer on a display, through the report
// component's edit operation, over a small data set in memory: three fields,
// two parameters and a detail report. Prints the edit operation's result.
// A tool for trying the designer by hand; never installed.
//
//     designer_harness FILE.pts [--focus SECTION,INDEX]
//
// --focus gives element INDEX of section SECTION the focus once the window
// shows, so that the property strip and the element dialog can be tried
// without the design surface.
#include "browse/RaExport.h"
#include "designer/DesignerHook.h"
#include "designer/SestE.h"
#include "report/run/Sestavy.h"
#include "report/view/SestViewServices.h"
#include "ui/RaApplication.h"
#include "ui/RaMsgForms.h"

#include <QDate>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    ui::TRApplication app(argc, argv); // as in the programs: Qt's own dialogs speak Czech
    if (argc < 2) {
        std::fprintf(stderr, "usage: designer_harness FILE.pts\n");
        return 2;
    }
    ui::InstallFormsUi();
    // the preview's PDF and file exports go through the same hand-off as in MVQuelo
    browse::InstallExportHooks();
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

    if (argc >= 4 && QByteArray(argv[2]) == "--focus") {
        const QList<QByteArray> place = QByteArray(argv[3]).split(',');
        const int section = place.value(0).toInt(), index = place.value(1).toInt();
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, [timer, section, index] {
            auto* form = qobject_cast<designer::TFormSestE*>(QApplication::activeModalWidget());
            if (!form)
                return;
            timer->stop();
            report::TOddilSestavy* s = form->Document().Section(section);
            if (s && s->GetElement(index))
                form->Document().SetFocusedElement(s->GetElement(index));
        });
        timer->start(100);
    }
    const report::TSestError result = report.EditAt(QRect(), 0, 0);
    std::printf("%d\n", int(result));
    std::fflush(stdout);
    return 0;
}

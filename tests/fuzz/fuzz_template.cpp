// A report template file: read, run without data and its first page drawn.
#include "FuzzEntry.h"

#include "report/run/SestTyp.h"
#include "report/template/SestModel.h"

#include <QImage>
#include <QPainter>

#include <exception>

MVQUELO_FUZZ_ENTRY(template)
{
    report::ResetPageSettings();
    report::TPredloha lines;
    const bool ended = report::TemplateFromBytes(data, lines);
    // the check before anything prints from it: every line is tried, none
    // ends the reading
    report::TTemplateModel check;
    check.LastLineEnded = ended;
    check.ReadReadableLines(lines);
    report::TSestavaTyp report;
    report.LastLineEnded = ended;
    report.PageCap = 3;
    try {
        report.SetPredloha(lines);
    } catch (const std::exception&) {
        return; // a line that cannot be read refuses the template
    }
    if (report.GenerateReport(true) != report::seOK || report.Vystup().PageCount() == 0)
        return;
    QImage page(100, 140, QImage::Format_RGB32);
    QPainter painter(&page);
    report.Vystup().DrawPage(0, false);
    report.Vystup().PaintTo(painter, page.rect());
}

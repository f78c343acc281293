// The built-in notice template: the lines of "MVQuelo.pts" that the program
// carries with it and prints from when the template file is missing. The
// installation's "FORMULAR/MVQuelo.pts" is written from these same lines.
#pragma once

#include <QStringList>

namespace notice {

// The whole template, one entry per line (without line ends): A4 portrait
// 826 x 1169 hundredths of an inch with margins 23, only the body shown
// (1100 high), and the named elements the notice fills.
QStringList NoticeTemplateLines();

} // namespace notice

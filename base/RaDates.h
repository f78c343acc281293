// Dates and times of fixed fields.
#pragma once

#include <QString>

namespace base {

QString NowTimeText();     // "hh:mm:ss"
QString NowTimeTextHund(); // "hh:mm:ss.ccc": hundredths with three digits

} // namespace base

#include "base/RaDates.h"
#include "base/RaCommon.h"

namespace base {

QString NowTimeText()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    return ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s);
}

QString NowTimeTextHund()
{
    int h, m, s, c;
    DecodeTimeNow(h, m, s, c);
    return ZeroPad2(h) + QLatin1Char(':') + ZeroPad2(m) + QLatin1Char(':') + ZeroPad2(s) + QLatin1Char('.')
           + ZeroPad3(c);
}

} // namespace base

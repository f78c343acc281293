/*
 * Reads "name=value" parameters from the program's arguments, or from a list a test puts in their
 * place. It turns the monitor parameters into a system monitor number and checks that number
 * against the screens. The remaining functions are thin wrappers over Qt for the clipboard, case
 * and build data. TerminateApplication marks the program as ending through g_end for the length of
 * the termination, and restores the earlier state if control comes back.
 */
#include "base/RaCmdLine.h"

#include "platform/RUiService.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <numeric>
#include <optional>

namespace base {

namespace {

constexpr qint32 kLibraryGeneration = 11;

std::optional<QStringList>& ParamOverride()
{
    // Empty means the real arguments are used; a set list lasts until it is cleared.
    static std::optional<QStringList> params;
    return params;
}

QStringList ProgramParams()
{
    if (ParamOverride())
        return *ParamOverride();
    // The program name is left out; without an application object there are no parameters.
    return QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
}

// A whole decimal number, else -1.
int NumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}

// 1-based system numbers of the monitors from the left, then from the top.
QList<int> SortedMonitorNumbers(const QList<QRect>& monitors)
{
    QList<int> order(monitors.size());
    // Numbers start at 1, and stable sorting keeps the system order for equal corners; e.g. a
    // monitor at x 1920 and one at x 0 give 2, 1.
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QRect& ra = monitors.at(a - 1);
        const QRect& rb = monitors.at(b - 1);
        return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
    });
    return order;
}

} // namespace

QString FindParamValue(const QStringList& params, const QString& name, bool ignoreCase)
{
    // The "=" in the prefix keeps "/Monitor" from matching "/MonitorX=…". The value is cut from
    // the original parameter, so its case stays.
    const QString prefix = (ignoreCase ? name.toUpper() : name) + QLatin1Char('=');
    for (const QString& param : params) {
        const QString compared = ignoreCase ? param.toUpper() : param;
        // The first matching parameter wins.
        if (compared.startsWith(prefix))
            return param.mid(prefix.size());
    }
    return QString();
}

QString GetParamValue(const QString& name, bool ignoreCase)
{
    return FindParamValue(ProgramParams(), name, ignoreCase);
}

void GetParamValue(const QString& name, bool ignoreCase, QString& value)
{
    value = GetParamValue(name, ignoreCase);
}

void SetParamListOverride(const QStringList* params)
{
    // The list is copied, so the caller's list need not outlive the call.
    ParamOverride() = params ? std::optional<QStringList>(*params) : std::nullopt;
}

int ResolveMonitorNumber(const QStringList& params, const QList<QRect>& monitors)
{
    int n = NumberOr(FindParamValue(params, QStringLiteral("/SortedMonitor"), true), -1);
    // E.g. "/SortedMonitor=2" with monitors at x 1920 and x 0 gives system monitor 1;
    // "/SortedMonitor=5" with two monitors stays 5.
    if (IsMonitorNumber(n, int(monitors.size())))
        n = SortedMonitorNumbers(monitors).at(n - 1);
    if (n > 0)
        return n;
    return NumberOr(FindParamValue(params, QStringLiteral("/Monitor"), true), -1);
}

bool IsMonitorNumber(int number, int monitorCount)
{
    return monitorCount > 0 && number >= 1 && number <= monitorCount;
}

QList<QRect> ScreenRects()
{
    QList<QRect> rects;
    // Without a GUI application the list is empty, so no number names a monitor.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (const QScreen* screen : QGuiApplication::screens())
            rects << screen->geometry();
    return rects;
}

int ConfiguredMonitorNumber()
{
    return ResolveMonitorNumber(ProgramParams(), ScreenRects());
}

bool HasConfiguredMonitor()
{
    const QList<QRect> screens = ScreenRects();
    // One screen list serves both the number and the count.
    return IsMonitorNumber(ResolveMonitorNumber(ProgramParams(), screens), int(screens.size()));
}

void CopyTextToClipboard(const QString& text)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(text);
}

QChar CharLowerChar(QChar c)
{
    return c.toLower();
}

QChar CharUpperChar(QChar c)
{
    return c.toUpper();
}

void GetBuildInfo(TBuildInfo& info)
{
    static const QString date = QStringLiteral(__DATE__); // "Mmm dd yyyy"
    // The year is the last four characters.
    info.Year = date.right(4);
    info.Generation = kLibraryGeneration;
    info.CompilerMajor = __GNUC__;
    info.CompilerMinor = __GNUC_MINOR__;
    // A minor version of 5 adds 0.05.
    info.QtVersion = QT_VERSION_MAJOR + QT_VERSION_MINOR / 100.0L;
}

namespace {

struct TEndState {
    bool ending = false;
    bool reasonShown = false;
};
TEndState g_end;

// The state lasts until the process ends; where the end is only simulated
// (a test's service throws instead of ending) it is put back.
class TEndingScope
{
public:
    // A reason once shown stays shown in a nested termination; the previous state comes back on
    // destruction.
    explicit TEndingScope(bool reasonShown) : m_saved(g_end) { g_end = {true, reasonShown || g_end.reasonShown}; }
    ~TEndingScope() { g_end = m_saved; }
    TEndingScope(const TEndingScope&) = delete;
    TEndingScope& operator=(const TEndingScope&) = delete;

private:
    TEndState m_saved;
};

} // namespace

bool ProgramEnding()
{
    return g_end.ending;
}

bool EndReasonShown()
{
    return g_end.ending && g_end.reasonShown;
}

void TerminateApplication(int exitCode, bool reasonShown)
{
    // ProgramEnding is true while the exit procedures run.
    const TEndingScope scope(reasonShown);
    platform::RunExitProcs(exitCode);
    QCoreApplication* app = QCoreApplication::instance();
    // Quitting and running pending events happen only on the application's own thread.
    if (app && QThread::currentThread() == app->thread()) {
        QCoreApplication::quit();
        QCoreApplication::processEvents();
    }
    platform::TerminateProgram(exitCode);
}

} // namespace base

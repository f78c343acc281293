/*
 * Checks the monitor helpers: picking the monitor nearest a window, placing a form on the monitor
 * chosen by a program switch, reading a form's work area and telling whether a form is in the
 * foreground. Switches are supplied through a TParams guard, and the expected positions and areas
 * are derived from the first screen of the test system.
 */
#include "ui/RaMonitor.h"

#include "base/RaCmdLine.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Program parameters for the lifetime of the guard.
class TParams
{
public:
    // The override keeps the address of m_params, so the guard has to outlive every read of the
    // switches; the destructor clears the override again.
    explicit TParams(const QStringList& params) : m_params(params) { base::SetParamListOverride(&m_params); }
    ~TParams() { base::SetParamListOverride(nullptr); }

private:
    QStringList m_params;
};

QRect FirstScreen()
{
    return QGuiApplication::screens().first()->geometry();
}

} // namespace

TEST(MonitorTest, NearestMonitor)
{
    // Two monitors meet at x=1000, and a window across that border goes to the one holding more of
    // it: 800..1100 has 200 pixels on the first and 100 on the second, while 900..1200 is the
    // reverse.
    const QList<QRect> monitors{QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800)};
    struct Row {
        const char* why;
        QRect window;
        int expected;
    } rows[] = {
        {"inside the second", QRect(1200, 100, 300, 200), 1},
        {"mostly on the first", QRect(800, 100, 300, 200), 0},
        {"mostly on the second", QRect(900, 100, 300, 200), 1},
        {"off to the right", QRect(2500, 100, 300, 200), 1},
        {"above the first", QRect(100, -500, 300, 200), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NearestMonitorIndex(monitors, r.window), r.expected) << r.why;
    EXPECT_EQ(NearestMonitorIndex({}, QRect(0, 0, 10, 10)), -1);
}

TEST(MonitorTest, FormIsCentredOnTheConfiguredMonitor)
{
    QWidget form;
    // Odd sizes make the rounding of centring visible: on a 1920x1080 screen at the origin the
    // form lands at (859, 489).
    form.resize(201, 101);
    form.move(7, 9);
    {
        const TParams params({QStringLiteral("/Monitor=2")}); // the test system has one screen
        EXPECT_FALSE(PlaceOnConfiguredMonitor(&form, true));
        EXPECT_EQ(form.pos(), QPoint(7, 9));
    }
    const TParams params({QStringLiteral("/monitor=1")});
    EXPECT_TRUE(base::HasConfiguredMonitor());
    EXPECT_TRUE(PlaceOnConfiguredMonitor(&form, false));
    EXPECT_EQ(form.pos(), FirstScreen().topLeft());
    EXPECT_TRUE(PlaceOnConfiguredMonitor(&form, true));
    const QRect screen = FirstScreen();
    EXPECT_EQ(form.pos(), QPoint(screen.left() + (screen.width() - 201) / 2, screen.top() + (screen.height() - 101) / 2));
}

TEST(MonitorTest, MonitorAreaOfAForm)
{
    TMonitorArea area;
    area.Valid = 1;
    GetFormMonitorArea(nullptr, area);
    EXPECT_EQ(area.Valid, 0);
    EXPECT_EQ(area.Right, 0);

    QWidget form;
    form.setGeometry(QRect(FirstScreen().center(), QSize(50, 50)));
    GetFormMonitorArea(&form, area);
    const QRect work = QGuiApplication::screens().first()->availableGeometry();
    EXPECT_EQ(area.Valid, 1);
    // Right and Bottom lie one past the edge of the work area, hence the -1 before comparing.
    EXPECT_EQ(QRect(QPoint(area.Left, area.Top), QPoint(area.Right - 1, area.Bottom - 1)), work);
}

TEST(MonitorTest, OnlyAShownActiveFormIsInTheForeground)
{
    EXPECT_FALSE(IsFormInForeground(nullptr));
    QWidget form;
    EXPECT_FALSE(IsFormInForeground(&form));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(IsFormInForeground(&form));

    TMonitorArea area;
    GetActiveFormMonitorArea(area);
    EXPECT_EQ(area.Valid, 1);

    form.showMinimized();
    EXPECT_FALSE(IsFormInForeground(&form));
}

// What the tests of the forms' controls share: a form shown and active, and
// the name of the control that has the focus.
#pragma once

#include <QApplication>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testing_support {

// Shows the window at the size and waits until it is the active window.
inline void ShowActive(QWidget& window, QSize size)
{
    window.resize(size);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The object name of the focused widget; empty when no widget has the focus.
inline QString FocusedName()
{
    const QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

} // namespace testing_support

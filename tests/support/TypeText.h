// Typing text into a widget as key presses, the Czech letters too.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace testing_support {

inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace testing_support

// Acting on a modal dialog of the code under test once it is shown.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testing_support {

// Runs act on the active modal dialog as soon as there is one; gives up
// (and fails the test) after about two seconds.
inline void OnModal(std::function<void(QWidget* dialog)> act)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog && ++*tries < 400)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        act(dialog);
    });
    timer->start();
}

// OnModal for a dialog of a known class; fails the test when the dialog
// shown is of another class.
template <class TDialog>
void OnModalOf(std::function<void(TDialog&)> act)
{
    OnModal([act](QWidget* dialog) {
        auto* typed = dynamic_cast<TDialog*>(dialog);
        if (!typed) {
            ADD_FAILURE() << "the modal dialog is of another class";
            return;
        }
        act(*typed);
    });
}

// The widget a key typed into the dialog goes to.
inline QWidget* KeyTarget(QWidget* dialog)
{
    QWidget* focused = dialog->focusWidget();
    return focused ? focused : dialog;
}

} // namespace testing_support

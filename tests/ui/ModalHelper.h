// Acting on a modal dialog of the code under test once it is shown.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

// Runs act on the active modal dialog as soon as there is one that wanted
// accepts; gives up (and fails the test) after half a minute, which only
// guards against a hang.
inline void OnModalWhere(std::function<bool(QWidget* dialog)> wanted, std::function<void(QWidget* dialog)> act)
{
    auto* timer = new QTimer;
    const QDeadlineTimer giveUp(30000);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, giveUp, wanted, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && !wanted(dialog))
            dialog = nullptr;
        if (!dialog && !giveUp.hasExpired())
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

// Runs act on the active modal dialog as soon as there is one.
inline void OnModal(std::function<void(QWidget* dialog)> act)
{
    OnModalWhere([](QWidget*) { return true; }, std::move(act));
}

// Runs act on the first modal dialog of type T that becomes active: a dialog
// opened from within another modal one waits for its own turn.
template <class T>
void OnModalOf(std::function<void(T* dialog)> act, const QWidget* except = nullptr)
{
    OnModalWhere([except](QWidget* dialog) { return dialog != except && dynamic_cast<T*>(dialog) != nullptr; },
                 [act](QWidget* dialog) { act(dynamic_cast<T*>(dialog)); });
}

// The widget a key typed into the dialog goes to.
inline QWidget* KeyTarget(QWidget* dialog)
{
    QWidget* focused = dialog->focusWidget();
    return focused ? focused : dialog;
}

} // namespace testing_support

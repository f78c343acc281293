// Acting on a modal dialog of the code under test once it is shown.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testing_support {

// Runs act on the active modal dialog as soon as there is one that wanted
// accepts; gives up (and fails the test) after half a minute, which only
// guards against a hang.
inline void OnModalWhere(std::function<bool(QWidget* dialog)> wanted, std::function<void(QWidget* dialog)> act)
{
    auto* timer = new QTimer;
    const QDeadlineTimer giveUp(30000);
    auto seen = std::make_shared<QDeadlineTimer>(QDeadlineTimer::Forever);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, giveUp, seen, wanted, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && !wanted(dialog))
            dialog = nullptr;
        if (!dialog && !giveUp.hasExpired())
            return;
        // keys reach a dialog once it is the active window and has put the
        // focus where it wants it, as they do on a display; one that never
        // becomes active is acted on after a while all the same
        if (dialog && !dialog->isActiveWindow()) {
            if (seen->isForever())
                *seen = QDeadlineTimer(5000);
            if (!seen->hasExpired())
                return;
        }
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

// Runs the step and tells whether it showed a modal window: each is closed
// as soon as it shows.
inline bool ShowsModal(const std::function<void()>& step)
{
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            shown = true;
            window->close();
        }
    });
    watch.start(5);
    step();
    return shown;
}

// The widget a key typed into the dialog goes to.
inline QWidget* KeyTarget(QWidget* dialog)
{
    QWidget* focused = dialog->focusWidget();
    return focused ? focused : dialog;
}

} // namespace testing_support

// Acting on a modal dialog of the code under test once it is shown.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testing_support {

// Runs act on the active modal dialog as soon as there is one that wanted
// accepts; gives up (and fails the test) after about two seconds.
inline void OnModalWhere(std::function<bool(QWidget* dialog)> wanted, std::function<void(QWidget* dialog)> act)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, wanted, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && !wanted(dialog))
            dialog = nullptr;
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

// Drives the modal preview window from a test: the step runs once the
// window is shown, while the call that opened it waits.
#pragma once

#include "report/view/SestP.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace testing_support {

// Runs step on the modal preview window that show opens; show's result.
inline int OnPreview(const std::function<int()>& show, const std::function<void(report::TFormSestP&)>& step)
{
    bool done = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* form = qobject_cast<report::TFormSestP*>(QApplication::activeModalWidget());
        if (!form || done || !form->isVisible())
            return;
        done = true;
        step(*form);
    });
    timer.start();
    return show();
}

} // namespace testing_support

// Waiting for work and windows while the event loop runs.
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace qmtest {

// Runs `work` on a new thread while this one keeps handling events (the engine's callbacks reach
// it blocking-queued), and returns once the work has ended.
void RunOnWorker(const std::function<void()> &work);

// Runs `fn` once a window of class T is shown (from within its modal loop, for a dialog).
template <class T>
void WhenShown(const std::function<void(T *)> &fn)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<T *>(w); window && window->isVisible()) {
                poll->stop();
                poll->deleteLater();
                fn(window);
                return;
            }
        }
    });
    poll->start();
}

}   // namespace qmtest

/*
 * Runs work on a new thread while a local event loop spins until the thread's finished signal
 * quits it.
 */
#include "tests/support/EventLoop.h"

#include <QEventLoop>
#include <QThread>

namespace qmtest {

void RunOnWorker(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
}

}   // namespace qmtest

/*
 * Runs the sink on one worker thread that handles one piece at a time. write() first waits until
 * the worker is idle, then publishes the pointer and size under the mutex and wakes it. run()
 * calls the sink without holding the lock, keeps only the first failure, and clears busy_ when
 * done. Every field is guarded by mutex_, and cv_ signals in both directions.
 */
#include "engine/devices/BackgroundWriter.h"

namespace tessamond::devices {

// thread_ is declared last, so every other member is initialised before run() starts reading them.
BackgroundWriter::BackgroundWriter(Sink sink) : sink_(std::move(sink)), thread_([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> g(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void BackgroundWriter::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || (busy_ && data_); });
        // A pending piece is written before a stop is honoured, so destroying the writer still
        // completes the last write that was handed in.
        if (busy_ && data_) {
            const char *data = data_;
            const qint64 size = size_;
            // Releasing the lock lets write() and waitIdle() wait on cv_ while the sink runs.
            lock.unlock();
            QString error;
            const bool ok = sink_(data, size, error);
            lock.lock();
            if (!ok && !failed_) {
                failed_ = true;
                error_ = error;
            }
            data_ = nullptr;
            busy_ = false;
            cv_.notify_all();
            continue;
        }
        if (stop_)
            return;
    }
}

bool BackgroundWriter::waitIdle(QString &error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !busy_; });
    // failed_ is never reset, so once a piece fails, every later write() and finish() returns that
    // same error.
    if (failed_) {
        error = error_;
        return false;
    }
    return true;
}

bool BackgroundWriter::write(const char *data, qint64 size, QString &error)
{
    if (!waitIdle(error))
        return false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        data_ = data;
        size_ = size;
        busy_ = true;
    }
    cv_.notify_all();
    return true;
}

bool BackgroundWriter::finish(QString &error) { return waitIdle(error); }

}  // namespace tessamond::devices

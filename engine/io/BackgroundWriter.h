// Writes on a thread of its own while the caller fills the next buffer, so reading the source and
// writing the target overlap. The caller alternates between (at least) two buffers: a buffer handed
// to write() must stay unchanged until the next write() or finish() has returned.
// Header only: the image streams (engine/image) use it without linking the device layer.
#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessamond::devices {

class BackgroundWriter {
public:
    // sink writes one piece and returns false with an error text on failure.
    using Sink = std::function<bool(const char *data, qint64 size, QString &error)>;
    explicit BackgroundWriter(Sink sink) : sink_(std::move(sink)), thread_([this] { run(); }) {}
    ~BackgroundWriter()
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Waits for the previous piece, then starts writing this one. False (with the error of an
    // earlier piece) once a write has failed.
    bool write(const char *data, qint64 size, QString &error);
    // Waits for the last piece; false with its error when it failed.
    bool finish(QString &error);

private:
    void run();
    bool waitIdle(QString &error);

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable cv_;
    const char *data_ = nullptr;
    qint64 size_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    bool failed_ = false;
    QString error_;
    std::thread thread_;
};

inline void BackgroundWriter::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || (busy_ && data_); });
        if (busy_ && data_) {
            const char *data = data_;
            const qint64 size = size_;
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

inline bool BackgroundWriter::waitIdle(QString &error)
{
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !busy_; });
    if (failed_) {
        error = error_;
        return false;
    }
    return true;
}

inline bool BackgroundWriter::write(const char *data, qint64 size, QString &error)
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

inline bool BackgroundWriter::finish(QString &error) { return waitIdle(error); }

}  // namespace tessamond::devices

// Writes on a thread of its own while the caller fills the next buffer, so reading the source and
// writing the target overlap. The caller alternates between (at least) two buffers: a buffer handed
// to write() must stay unchanged until the next write() or finish() has returned.
// Header only: the image streams (engine/image) use it without linking the device layer.
#pragma once

#include "engine/api/EngineErrors.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessamond::devices {

class BackgroundWriter {
public:
    // sink writes one piece; false with st set (a code and a text) when it failed.
    using Sink = std::function<bool(const char *data, qint64 size, Status &st)>;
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

    // Waits for the previous piece, then starts writing this one. False, with the Status of the
    // first piece that failed, once a write has failed; later pieces are not written.
    bool write(const char *data, qint64 size, Status &st);
    // Waits for the last piece; false with the first failed piece's Status.
    bool finish(Status &st);

private:
    void run();
    bool waitIdle(Status &st);

    Sink sink_;
    std::mutex mutex_;
    std::condition_variable cv_;
    const char *data_ = nullptr;
    qint64 size_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    Status failed_;   // the first piece that failed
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
            Status st;
            const bool ok = sink_(data, size, st);
            lock.lock();
            if (!ok && failed_.ok()) {
                // A sink that failed without saying how is a failed write all the same.
                if (st.ok())
                    st.set(Err::WriteFailed);
                failed_ = st;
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

inline bool BackgroundWriter::waitIdle(Status &st)
{
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return !busy_; });
    if (!failed_.ok()) {
        st = failed_;
        return false;
    }
    return st.set(0);
}

inline bool BackgroundWriter::write(const char *data, qint64 size, Status &st)
{
    if (!waitIdle(st))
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

inline bool BackgroundWriter::finish(Status &st) { return waitIdle(st); }

}   // namespace tessamond::devices

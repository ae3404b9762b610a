// Writes on a thread of its own while the caller fills the next buffer, so reading the source and
// writing the target overlap. The caller alternates between (at least) two buffers: a buffer handed
// to write() must stay unchanged until the next write() or finish() has returned.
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
    explicit BackgroundWriter(Sink sink);
    ~BackgroundWriter();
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

}  // namespace tessamond::devices

#include "engine/audio/DiscStream.h"

#include "core/SafeSave.h"
#include "engine/audio/CueSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tessamond::audio {

DiscStream::DiscStream(const AudioDiscLayout &layout) : DiscStream(layout, 0, int(layout.tracks.size())) {}

DiscStream::DiscStream(const AudioDiscLayout &layout, int firstTrack, int endTrack, int decoderThreads)
    : layout_(layout), track_(firstTrack), endTrack_(qMin(endTrack, int(layout.tracks.size()))), decoderThreads_(decoderThreads),
      lba_(firstTrack > 0 && firstTrack < endTrack_ ? layout.tracks[firstTrack].index0 : 0)
{
}

DiscStream::~DiscStream() = default;

qint64 DiscStream::readSectors(char *dst, qint64 maxSectors)
{
    qint64 done = 0;
    while (done < maxSectors && track_ < endTrack_) {
        const AudioTrackLayout &t = layout_.tracks[track_];
        char *out = dst + done * kCdSectorBytes;
        if (lba_ < t.index1) {   // pause
            const qint64 n = qMin(maxSectors - done, t.index1 - lba_);
            std::memset(out, 0, size_t(n * kCdSectorBytes));
            done += n;
            lba_ += n;
            continue;
        }
        if (!started_) {
            // The tracks of one file (a rip and its CUE sheet) go on with its decoder.
            started_ = true;
            if (!stream_ || !stream_->follow(t)) {
                stream_ = std::make_unique<TrackStream>();
                stream_->setDecoderThreads(decoderThreads_);
                if (!stream_->open(t)) {
                    status_ = stream_->status();
                    return -1;
                }
            }
        }
        qint64 n = stream_->read(out, (maxSectors - done) * kCdSectorBytes);
        if (n > 0) {
            done += n / kCdSectorBytes;
            lba_ += n / kCdSectorBytes;
            if (lba_ < t.index1 + t.lengthSectors)
                continue;
            // The track's last sector is given: it is complete now, not when the next read comes,
            // which a drive that reads the disc's size never makes after the last track.
            n = stream_->read(out, 0);
        }
        if (n < 0) {
            status_ = stream_->status();
            return -1;
        }
        notes_ << stream_->notes();
        started_ = false;
        ++track_;
    }
    return done;
}

QString audioCueSheet(const AudioDiscLayout &layout, const QString &binFileName, const QString &cdTextFileName)
{
    CueSheet sheet;
    sheet.binFile = binFileName;
    sheet.catalog = layout.catalog;
    sheet.cdTextFile = cdTextFileName;
    for (const AudioTrackLayout &t : layout.tracks) {
        CueTrack c;
        c.number = t.number;
        c.isrc = t.isrc;
        c.index0 = qMax<qint64>(0, t.index0);
        c.index1 = t.index1;
        sheet.tracks << c;
    }
    return writeCueSheet(sheet);
}

namespace {

// Tracks that one decoder makes in turn: a file, or the tracks of a rip's one file that follow each
// other (the next begins where the one before ends or later).
struct DecodeRun {
    int first = 0, end = 0;
    qint64 sectors = 0;
    DiscFileResult result = DiscFileResult::Written;
    Status status;
    QStringList notes;
};

QVector<DecodeRun> decodeRuns(const AudioDiscLayout &layout)
{
    QVector<DecodeRun> runs;
    const auto &t = layout.tracks;
    for (int i = 0; i < t.size(); ++i) {
        const bool goesOn = i > 0 && t[i].sourcePath == t[i - 1].sourcePath && !t[i - 1].toFileEnd
                            && t[i].firstFrame >= t[i - 1].firstFrame + t[i - 1].frames;
        if (!goesOn) {
            runs.push_back(DecodeRun{});
            runs.last().first = i;
        }
        runs.last().end = i + 1;
    }
    for (DecodeRun &r : runs) {
        const qint64 from = r.first == 0 ? 0 : t[r.first].index0;
        const qint64 to = r.end < t.size() ? t[r.end].index0 : layout.leadOut;
        r.sectors = to - from;
    }
    return runs;
}

bool writeAt(int fd, const char *data, qint64 size, qint64 offset, Status &st)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            return st.set(Err::WriteFailed,
                          n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("nothing was written"));
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

}   // namespace

DiscFileResult writeAudioDiscFile(const AudioDiscLayout &layout, int fd, qint64 at, const DiscFileControl &control, Status &st,
                                  QStringList *notes)
{
    if (control.cancelled && control.cancelled()) {
        st.set(Err::Aborted);
        return DiscFileResult::Cancelled;
    }
    QVector<DecodeRun> runs = decodeRuns(layout);
    // The longest first, so that the last one to finish starts early.
    QVector<int> order(runs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return runs[a].sectors > runs[b].sectors; });
    const int cores = qMax(1, QThread::idealThreadCount());
    const int workers = int(qMin<qsizetype>(runs.size(), control.threads > 0 ? control.threads : cores));
    // A decoder that can spread its work over threads gets the cores the others leave.
    const int decoderThreads = workers <= 1 ? 0 : qMax(1, cores / workers);

    std::atomic_int next{0};
    std::atomic<qint64> done{0};
    std::atomic_bool stop{false};          // cancelled, or the file cannot be written
    std::atomic_int failedFrom{INT_MAX};   // the first track of the earliest run that failed to decode
    std::mutex mutex;
    std::condition_variable ended;
    int running = workers;
    DecodeRun *const run0 = runs.data();   // the threads touch their own elements only
    auto work = [&] {
        constexpr qint64 kPiece = 32;   // sectors: 75 KB
        std::vector<char> buf(size_t(kPiece * kCdSectorBytes));
        // What comes after a track that failed is not needed; what comes before still is, since
        // the failure reported is the first in disc order.
        auto needed = [&](const DecodeRun &run) { return !stop && run.first < failedFrom; };
        for (int i; (i = next++) < order.size();) {
            DecodeRun &run = run0[order.at(i)];
            if (!needed(run))
                continue;
            DiscStream part(layout, run.first, run.end, decoderThreads);
            while (needed(run)) {
                const qint64 lba = part.position();
                const qint64 n = part.readSectors(buf.data(), kPiece);
                if (n < 0) {
                    run.result = DiscFileResult::SourceFailed;
                    run.status = part.status();
                    for (int f = failedFrom; run.first < f && !failedFrom.compare_exchange_weak(f, run.first);) {
                    }
                    break;
                }
                if (n == 0)
                    break;
                if (!writeAt(fd, buf.data(), n * kCdSectorBytes, at + lba * kCdSectorBytes, run.status)) {
                    run.result = DiscFileResult::WriteFailed;
                    stop = true;
                    break;
                }
                done += n;
            }
            run.notes = part.notes();
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0)
            ended.notify_all();
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    try {
        while (int(threads.size()) < workers)
            threads.emplace_back(work);
    } catch (const std::system_error &) {   // the system has no more threads to give
        std::lock_guard<std::mutex> lock(mutex);
        running -= workers - int(threads.size());   // those that never started
    }
    if (threads.empty()) {
        running = 1;
        work();   // on this thread, all of it
    }
    bool cancelled = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            lock.unlock();
            if (control.progress)
                control.progress(done.load());
            if (!cancelled && control.cancelled && control.cancelled()) {
                cancelled = true;
                stop = true;
            }
            lock.lock();
        }
    }
    for (std::thread &t : threads)
        t.join();
    // The failure of the first track in disc order, as a decode from the start would meet it.
    for (const DecodeRun &run : runs) {
        if (run.result == DiscFileResult::Written)
            continue;
        st = run.status;
        return run.result;
    }
    if (cancelled) {
        st.set(Err::Aborted);
        return DiscFileResult::Cancelled;
    }
    if (control.progress)
        control.progress(done.load());
    if (notes)
        for (const DecodeRun &run : runs)
            *notes << run.notes;
    st.set(0);
    return DiscFileResult::Written;
}

namespace {

QString withSuffix(const QString &binPath, const QString &suffix)
{
    const QFileInfo fi(binPath);
    return fi.dir().filePath(fi.completeBaseName() + suffix);
}

}   // namespace

bool writeAudioDiscImage(const AudioDiscLayout &layout, const QString &binPath,
                         const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *abort, Status &st,
                         QStringList *notes)
{
    const QString cuePath = withSuffix(binPath, QStringLiteral(".cue"));
    const QString cdtPath = withSuffix(binPath, QStringLiteral(".cdt"));
    const bool withText = !layout.cdTextPacks.isEmpty();
    // Every file is written in full beside its name first; only then are they put in place together
    // (SafeSave::CommitPair: all synced, the earlier sheet removed, the BIN and its text file, the
    // sheet last), so that a sheet never names a BIN or text file it does not describe. A failure
    // before that leaves the earlier files as they were.
    SafeSave::Writer bin(binPath);
    SafeSave::Writer cue(cuePath);
    SafeSave::Writer cdt(cdtPath);
    const auto failed = [&](const char *what, const SafeSave::Writer &file) {
        return st.set(Err::ImageFileFailed,
                      QStringLiteral("Cannot %1 \"%2\": %3").arg(QLatin1String(what), file.FileName(), file.ErrorString()));
    };
    // All are opened first: a name that cannot be written (a folder, a FIFO) is found before the
    // disc is decoded.
    if (!bin.Open())
        return failed("create", bin);
    if (!cue.Open())
        return failed("create", cue);
    if (withText && !cdt.Open())
        return failed("create", cdt);
    DiscFileControl control;
    control.progress = [&](qint64 done) {
        if (progress)
            progress(done, layout.leadOut);
    };
    control.cancelled = [&] { return abort && abort->load(); };
    Status why;
    QStringList streamNotes;
    switch (writeAudioDiscFile(layout, bin.Handle(), 0, control, why, &streamNotes)) {
    case DiscFileResult::Cancelled: return st.set(Err::Aborted, QStringLiteral("The burn was cancelled"));
    case DiscFileResult::SourceFailed: return st.set(why.code, why.text);
    case DiscFileResult::WriteFailed:
        return st.set(Err::ImageFileFailed, QStringLiteral("Cannot write \"%1\": %2").arg(binPath, why.text));
    case DiscFileResult::Written: break;
    }
    const QString sheet = audioCueSheet(layout, QFileInfo(binPath).fileName(),
                                        withText ? QFileInfo(cdtPath).fileName() : QString());
    if (!cue.Write(sheet.toUtf8()))
        return failed("write", cue);
    if (withText && !cdt.Write(layout.cdTextPacks))
        return failed("write", cdt);
    QString reason, failedPath;
    const bool placed = withText ? SafeSave::CommitPair({&bin, &cdt}, cue, &reason, &failedPath)
                                 : SafeSave::CommitPair({&bin}, cue, &reason, &failedPath);
    if (!placed)
        return st.set(Err::ImageFileFailed, QStringLiteral("Cannot write \"%1\": %2").arg(failedPath, reason));
    if (!withText)
        QFile::remove(cdtPath);   // a stale text file of an earlier disc must not be read back
    if (notes)
        *notes << layout.notes << streamNotes;
    return st.set(0);
}

}   // namespace tessamond::audio

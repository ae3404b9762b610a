// Keeps a long sequential write of a file moving to the disk while it is written, instead of all
// at the sync that ends it: each chunk is sent to the disk as soon as it has been written, and the
// chunk before the previous one is waited for and dropped from the page cache. The file's dirty
// pages stay within a few chunks, so the final sync finds little left and a slow flush does not
// pile up behind a fast source; and an image many times the size of the memory does not push
// everything else out of the cache.
//
//     Writeback wb(fd);
//     write(fd, ...);                  // appending, from offset 0 on
//     if (!wb.Written(bytes, st))      // a failed write-back of an earlier chunk
//         ...;
//     fsync(fd);                       // still needed: the last chunks and the metadata
//
// A failure of a waited-for chunk is reported here and only here: the system tells a write-back
// error once, to the first wait that sees it, and the final sync would not repeat it. A file that
// cannot be written back by range (a pipe, a file system without it) is written as it is.
// Header only.
#pragma once

#include "engine/api/EngineErrors.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace tessamond::devices {

class Writeback {
public:
    static constexpr qint64 kChunk = 8 << 20;
    explicit Writeback(int fd, qint64 chunk = kChunk) : fd_(fd), chunk_(chunk) {}

    // `bytes` more were appended to the file. False, with Err::WriteFailed and the system's
    // reason alone, when writing back an earlier chunk failed.
    bool Written(qint64 bytes, Status &st)
    {
        end_ += bytes;
        while (active_ && end_ - sent_ >= chunk_) {
            if (::sync_file_range(fd_, sent_, chunk_, SYNC_FILE_RANGE_WRITE) != 0)
                return Failed(st);
            if (sent_ >= 2 * chunk_) {
                const qint64 old = sent_ - 2 * chunk_;
                if (::sync_file_range(fd_, old, chunk_,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                    != 0)
                    return Failed(st);
                ::posix_fadvise(fd_, old, chunk_, POSIX_FADV_DONTNEED);
            }
            sent_ += chunk_;
        }
        return st.set(0);
    }

private:
    bool Failed(Status &st)
    {
        const int e = errno;
        if (e == ESPIPE || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) {
            active_ = false;   // not for this file: the final sync does it all
            return st.set(0);
        }
        return st.set(Err::WriteFailed, QString::fromLocal8Bit(std::strerror(e)));
    }

    int fd_;
    qint64 chunk_;
    qint64 end_ = 0;    // bytes written so far
    qint64 sent_ = 0;   // bytes sent to the disk (whole chunks)
    bool active_ = true;
};

}   // namespace tessamond::devices

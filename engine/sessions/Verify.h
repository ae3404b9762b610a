// Read-back verification of a written session: every file is read to its end through the
// session's file system; nothing is compared with the sources. A file that cannot be read
// completely (unreadable sector, extent outside the medium, cancel in its middle) is reported
// as unreadable, never counted as checked; an unreadable folder is reported too.
#pragma once

#include "engine/sessions/SessionVolume.h"

#include <QStringList>

#include <functional>

namespace tessamond::sessions {

struct VerifyReport {
    int filesChecked = 0;       // files read completely (empty files included)
    QStringList unreadable;     // "\path: reason" of each file that could not be read completely
    QStringList folderErrors;   // "\path: reason" of each folder that could not be listed, and
                                // the warning of each entry left out of a listing
    bool cancelled = false;
    // Succeeded: something was checked and nothing failed.
    bool ok() const { return filesChecked > 0 && unreadable.isEmpty() && folderErrors.isEmpty() && !cancelled; }
};

struct VerifyCallbacks {
    std::function<void(const QString &path)> fileStarted;
    std::function<void(const QString &path, qint64 done, qint64 size)> progress;   // after each block
    std::function<bool()> cancelRequested;                                         // polled before each block
};

// Reads one file to its end in blocks of `blockSize` bytes. False when it could not be read
// completely: Err::Aborted when cancelled, else the reader's code.
bool checkFile(FileSystemView &view, const QString &path, const Node &node, const VerifyCallbacks &cb, Status &st,
               int blockSize = 64 * 1024);

// Verifies every file of the open session (it takes the volume's warnings while it runs).
VerifyReport verifySession(SessionVolume &volume, const VerifyCallbacks &cb = {});

}   // namespace tessamond::sessions

// Verification of a written disc: every file below the disc's mount folder is read to its end and,
// when the preparation's manifest knows its source, compared with the source byte for byte; a
// source whose file is missing on the disc fails the verification too. The caller keeps the window
// alive from the progress callback, where a cancel is also noticed: a cancelled verification is
// reported as cancelled, and the file it cut short is not counted as unreadable.
//
// The window finds the mount folder from the drive letter through the platform layer (the letter's
// device node, then its mount point) after the dismount that makes the file system read afresh.
#pragma once

#include "common/burn/BurnLog.h"

#include <QHash>
#include <QString>

#include <functional>

namespace burn {

struct VerifyCallbacks {
    std::function<void(const QString &fileName)> fileStarted;
    std::function<void(int percent)> fileProgress;      // after every block
    std::function<void(qint64 checked)> fileChecked;
    std::function<bool()> cancelled;
    LogSink log;                                        // one red line per failing file
};

struct VerifyResult {
    qint64 checked = 0;
    qint64 failed = 0;     // unreadable, different from the source, or missing
    bool cancelled = false;
};

// `manifest`: destination paths ("\DIR\FILE.TXT") to sources, as the preparation recorded them.
VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest,
                         const VerifyCallbacks &callbacks);

// The closing line: "Verify process completed successfully (n files checked)" (green),
// "Verify process failed" (red; also when no file was checked) or "Verify process cancelled".
std::pair<QString, LogKind> VerifyResultLine(const VerifyResult &result);

}  // namespace burn

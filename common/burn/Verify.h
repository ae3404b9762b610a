// Verification of a written disc: every file below the disc's mount folder is read to its end and,
// when the preparation's manifest knows its source, compared with the source byte for byte; a
// source whose file is missing on the disc fails the verification too. The caller keeps the window
// alive from the progress callback, where a cancel is also noticed: a cancelled verification is
// reported as cancelled, and the file it cut short is not counted as unreadable.
//
// The disc is read through a DiscFiles reader: the one the engine component opens for the drive
// (its mount folder when the system has it mounted, else the engine's own reader, which is how
// emulated drives and unmounted discs are verified), or a plain folder. A folder that cannot be
// listed fails the verification with its own red line.
#pragma once

#include "common/burn/BurnLog.h"
#include "engine/component/DiscFiles.h"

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
VerifyResult VerifyFiles(DiscFiles &disc, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks);
// The same on the files below a mount folder.
VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest,
                         const VerifyCallbacks &callbacks);

// The closing line: "Verify process completed successfully (n files checked)" (green),
// "Verify process failed" (red; also when no file was checked) or "Verify process cancelled".
std::pair<QString, LogKind> VerifyResultLine(const VerifyResult &result);

}  // namespace burn

// Verification of a written disc: every file is read to its end and, when the preparation's
// manifest knows its source, compared with the source byte for byte; a file of the manifest that
// is missing on the disc fails the verification too. The caller keeps the window alive from the
// progress callback, where a cancel is also noticed: a cancelled verification is reported as
// cancelled, and the file it cut short is not counted as unreadable.
//
// A disc is read in passes, one for each file system the compilation was written for (the UDF
// and the ISO 9660 trees of an ISO+UDF disc, say), each with the files that tree must hold under
// the names it records. A link the disc keeps as a link is one of them: read as a reader of that
// tree sees it (through the link where the tree holds links, else the data its record points at)
// and compared with its source, the file the link led to when it was added. A file whose data an earlier pass has read already
// (the trees of a bridge disc share it) is not read again: that it is there, under its name and at the same sectors, is what the
// later tree adds. A tree that cannot be read fails the verification with its reason.
//
// The disc is read through a DiscFiles reader: the one the engine component opens for the drive,
// or a plain folder. A folder that cannot be listed fails the verification with its own red line.
#pragma once

#include "common/burn/BurnLog.h"
#include "engine/component/DiscFiles.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IniFile;
struct TReadErrorCorrectionParams;

namespace burn {

struct VerifyCallbacks {
    std::function<void(const QString &fileName)> fileStarted;
    std::function<void(int percent)> fileProgress;   // after every block
    std::function<void(qint64 checked)> fileChecked;
    std::function<bool()> cancelled;
    LogSink log;   // one red line per failing file
};

struct VerifyResult {
    qint64 checked = 0;   // files checked (in the pass that checked the most)
    qint64 failed = 0;    // unreadable, different from the source, missing, or a tree not readable
    bool cancelled = false;
    // Every pass knew all the files its tree must hold, and none held any: an empty compilation,
    // which is verified by finding nothing.
    bool emptyAsExpected = false;
};

// One tree of the written disc to read.
struct VerifyPass {
    std::unique_ptr<DiscFiles> disc;   // null: the tree cannot be read (openError says why)
    QString openError;
    QString name;   // "UDF", "ISO 9660", ...; empty: the disc as it shows itself
    // Paths on the disc ("\DIR\FILE") to their sources; an empty source: read only.
    QHash<QString, QString> manifest;
    // The manifest names every file of the tree (an empty one: the tree must be empty).
    bool complete = false;
};

// Reads the passes in turn.
VerifyResult VerifyDisc(std::vector<VerifyPass> &passes, const VerifyCallbacks &callbacks);

// One pass over `disc` with `manifest` (destination paths ("\DIR\FILE.TXT") to sources).
VerifyResult VerifyFiles(DiscFiles &disc, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks);
// The same on the files below a mount folder.
VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks);

// The closing line: "Verify process completed successfully (n files checked)" (green),
// "Verify process failed" (red; also when no file was checked on a disc that should hold some)
// or "Verify process cancelled".
std::pair<QString, LogKind> VerifyResultLine(const VerifyResult &result);

// How the suite reads bad sectors (the keys the disc copier's read options write to the shared
// section: Retry, HardwareRetry, SoftwareRetry; retries on, counts 2 and 2 when missing).
TReadErrorCorrectionParams ReadErrorSettings(const IniFile &ini);

}   // namespace burn

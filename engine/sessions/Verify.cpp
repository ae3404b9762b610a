/*
 * Confirms that every file of an open session can be read to its end through the session's file
 * system view. verifySession walks the tree and hands each non-folder node to checkFile. It sorts
 * the results into the report: files checked, files unreadable, and folder errors from failed
 * listings and from the volume's warnings. checkFile reads in buffer-sized blocks, polls for
 * cancel before each block and reports progress after it.
 */
#include "engine/sessions/Verify.h"

namespace tessamond::sessions {

bool checkFile(FileSystemView &view, const QString &path, const Node &node, const VerifyCallbacks &cb, Status &st, int blockSize)
{
    if (cb.fileStarted)
        cb.fileStarted(path);
    // The buffer is at least one sector long, even when blockSize is smaller.
    QByteArray buf(qMax(kSectorSize, blockSize), Qt::Uninitialized);
    qint64 done = 0;
    // A file of size 0 reads nothing and succeeds.
    while (done < node.size) {
        if (cb.cancelRequested && cb.cancelRequested())
            return st.set(Err::Aborted, QStringLiteral("Cancelled after %1 of %2 bytes.").arg(done).arg(node.size));
        // The last block is shortened: 150000 bytes with a 65536-byte buffer reads 65536, 65536,
        // then 18928.
        const qint64 n = qMin<qint64>(buf.size(), node.size - done);
        if (!view.read(node, done, buf.data(), n, st))
            return false;
        done += n;
        if (cb.progress)
            cb.progress(path, done, node.size);
    }
    return st.set(0);
}

VerifyReport verifySession(SessionVolume &volume, const VerifyCallbacks &cb)
{
    VerifyReport report;
    Status st;
    // An entry left out of a listing was not checked: the folder counts as not fully readable.
    volume.setWarningHandler([&](const QString &warning) { report.folderErrors << warning; });
    const bool finished = walkTree(
        volume.view(),
        [&](const QString &path, const Node &node) {
            if (node.directory)
                return true;
            if (cb.cancelRequested && cb.cancelRequested()) {
                report.cancelled = true;
                return false;
            }
            Status fileError;
            if (checkFile(volume.view(), path, node, cb, fileError)) {
                ++report.filesChecked;
            } else {
                report.unreadable << path + QStringLiteral(": ") + fileError.text;
                // The failed read may have been a cancel inside checkFile, so cancel is polled
                // again to end the walk instead of moving on to the next file.
                if (cb.cancelRequested && cb.cancelRequested()) {
                    report.cancelled = true;
                    return false;
                }
            }
            return true;
        },
        st, [&](const QString &path, const QString &e) { report.folderErrors << path + QStringLiteral(": ") + e; });
    // A cancel is already in the report; any other failed walk adds its own error here.
    if (!finished && !report.cancelled && !st.ok())
        report.folderErrors << st.text;
    // The handler captures the report by reference, so it is removed before returning.
    volume.setWarningHandler({});
    return report;
}

}   // namespace tessamond::sessions

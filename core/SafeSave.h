// Saving a file in full or not at all. The new content goes to a temporary file beside the target;
// every write, the flush and the sync to disk are checked, and only when all succeeded does the
// temporary file replace the target. On any failure the temporary file is removed and the target
// stays as it was, byte for byte; the reason is the system's own ("No space left on device").
// The temporary file is always created new, without a name (or under a name nobody can know in
// advance), so a file or link someone placed beside the target is never written through.
//
// (A buffered QSaveFile is not enough: when the last buffered write fails, its commit() still
// renames the short temporary file over the target and reports success.)
//
// Qt Core only: the engine library links this as well as the programs.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>

namespace SafeSave {

// Streams a file's content: Open, any number of Write calls, Commit. A writer destroyed without
// a successful Commit leaves the target untouched.
class Writer {
public:
    explicit Writer(const QString &path);
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool Open();
    // Appends `size` bytes. False once anything has failed; later calls then write nothing.
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Flushes and syncs the temporary file, then puts it in place of the target. False (target
    // unchanged) when this or any earlier step failed.
    bool Commit();

    // The reason of the first failure; empty while everything succeeded.
    QString ErrorString() const { return m_error; }
    QString FileName() const { return m_file.fileName(); }
    // The descriptor of the temporary file while it is open (-1 otherwise), for data moved into it
    // by the system (copy_file_range); a Write after such a move goes on behind it.
    int Handle() const { return m_file.handle(); }

private:
    bool Fail(const QString &reason);

    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
};

// Saves `bytes` as the whole content of `path` through a Writer. False with the reason in *error.
bool WriteFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// ---- A file and the file that describes it, put in place together ----
//
// A BIN image and its CUE sheet are one thing to a reader: the sheet names the BIN and says where
// its tracks lie, so an old sheet beside a new BIN describes another disc. CommitPair puts both in
// place once both are complete on the disk (written and synced), one right after the other, in the
// order that never shows a description beside data it does not describe: the description that
// stood beside the target first goes, then the data takes its place, the new description last.
// Whenever a process stops (killed, or the machine halts), a description present describes the
// data beside it; data without its description is a pair that was being replaced.

// The steps, in their order.
enum class PairStep { RemoveOldDescription, PlaceData, PlaceDescription };
// Called before each step; false stops there and leaves everything as it is, as a process killed at
// that moment would (for tests).
using PairSeam = std::function<bool(PairStep)>;

// Puts `data`, then `description` in place (both open, everything written). False with the reason in
// *error and the target it concerns in *failedPath; nothing was put in place when the failure came
// before PlaceData.
bool CommitPair(Writer &data, Writer &description, QString *error, QString *failedPath, const PairSeam &seam = {});

}   // namespace SafeSave

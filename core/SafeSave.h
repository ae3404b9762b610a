// Saving a file in full or not at all. The new content goes to a temporary file beside the target;
// every write and the sync to disk are checked, and only when all succeeded does the temporary
// file replace the target (a rename, which replaces the name and never writes through it). On any
// failure the temporary file is removed and the target stays as it was, byte for byte; the reason
// is the system's own ("No space left on device").
// The temporary file is always created new, without a name (or under a name nobody can know in
// advance), so a file or link someone placed beside the target is never written through.
//
// Only a regular file is replaced: a target that is a folder, a FIFO, a device or a socket is
// refused before anything is written, with its kind named (replacing it by a file would leave a
// reader of the FIFO waiting for ever, a device without a byte). A target that is a symbolic link
// is followed to the file it leads to, unless the kernel's own rule for shared folders would not
// follow it (see MayFollowLink); files of the suite's own that a link must never redirect are
// saved with Links::Replace.
//
// (A buffered QSaveFile is not enough: when the last buffered write fails, its commit() still
// renames the short temporary file over the target and reports success. It also follows any
// link at the target.)
//
// Qt Core only: the engine library links this as well as the programs.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

namespace SafeSave {

// What a save does with a target that is a symbolic link.
enum class Links {
    // The file the link leads to is replaced, as an ordinary open would reach it; a link that
    // MayFollowLink refuses is not followed and the save fails with the reason.
    Follow,
    // The link itself is replaced by the new file; nothing is written where it leads, and nothing
    // is looked up there.
    Replace,
};

// The kernel's rule for links in sticky folders that everyone may write to (/tmp, a shared
// project folder; `protected_symlinks`): such a link is followed only by its own owner or when
// it belongs to the folder's owner. Anywhere else every link is followed. `folderMode` is the
// folder's st_mode; the owners are user ids, `follower` the effective one of the saving process.
bool MayFollowLink(unsigned linkOwner, unsigned folderOwner, unsigned folderMode, unsigned follower);

// Why a save to `path` would be refused before anything is written: the target (after the links
// that are followed) exists and is no regular file, or it is a link that is not followed. A
// complete sentence naming the path ("\"/tmp/out.iso\" is a FIFO, not a regular file"); empty
// when the save may go on (also when nothing stands under the name yet). A failure to look the
// path up is left to the save itself, which gives the system's reason.
QString TargetRefusal(const QString &path, Links links = Links::Follow);

// Streams a file's content: Open, any number of Write calls, Commit. A writer destroyed without
// a successful Commit leaves the target untouched.
class Writer {
public:
    explicit Writer(const QString &path, Links links = Links::Follow);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Checks the target (TargetRefusal's checks, and an existing file must be writable) and
    // creates the temporary file beside it.
    bool Open();
    // Appends `size` bytes. False once anything has failed; later calls then write nothing.
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // Syncs the temporary file, then puts it in place of the target. False (target unchanged)
    // when this or any earlier step failed.
    bool Commit();

    // The reason of the first failure; empty while everything succeeded.
    QString ErrorString() const { return m_error; }
    QString FileName() const { return m_path; }
    // The descriptor of the temporary file while it is open (-1 otherwise), for data moved into it
    // by the system (copy_file_range, pwrite); a Write after such a move goes on behind it.
    int Handle() const { return m_fd; }

private:
    bool Fail(const QString &reason);
    void Discard();

    QString m_path;
    Links m_links;
    QByteArray m_final;   // the name the new file takes: the target, or where its links lead
    QByteArray m_named;   // the temporary file's name when it had to have one from the start
    int m_fd = -1;
    QString m_error;
    bool m_failed = false;
};

// Saves `bytes` as the whole content of `path` through a Writer. False with the reason in *error.
bool WriteFile(const QString &path, const QByteArray &bytes, QString *error = nullptr, Links links = Links::Follow);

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

// Puts the files of `data` in their order, then `description` in place (all open, everything
// written; a BIN image with the CD-Text file its sheet names is data of two files). False with the
// reason in *error and the target it concerns in *failedPath; nothing was put in place when the
// failure came before PlaceData.
bool CommitPair(std::initializer_list<Writer *> data, Writer &description, QString *error, QString *failedPath,
                const PairSeam &seam = {});

}   // namespace SafeSave

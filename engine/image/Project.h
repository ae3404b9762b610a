// The engine's project: the folder tree of a data, UDF, ISO+UDF or DVD-Video compilation, and the
// image laid out from it.
//
// Paths use "\" as separator and "\" as root ("\", "\docs", "\docs\a.txt"); a trailing "\" is
// ignored. Names within a folder are compared exactly, as Linux compares them: "a.txt" and "A.TXT"
// are two items, which UDF and Rock Ridge keep as they are and the ISO 9660 and Joliet trees get
// unique names for. A path that names no item exactly finds one whose name differs only in the case
// of A-Z ("\docs" finds "\DOCS" of an imported ISO 9660 session); a new item is never merged into
// one of another spelling.
//
// Every editing call returns true on success; on failure it returns false and lastError() holds
// the code (Err in engine/api/EngineErrors.h) and a clear text. A successful call sets lastError() to 0.
//
// Typical use:
//   Project p;
//   p.setProjectType(ptData);
//   p.CreateDir("docs", "\\");
//   p.AddFile("/home/u/a.txt", "\\docs", "", false, spDontSavePath);
//   PrepareSettings s; s.options = ...; s.isoInfo = ...; s.capacityBytes = free;
//   if (p.prepare(s)) { auto stream = p.openStream(); while (stream->read(...)) ... }
//
// Not thread-safe: one thread edits and prepares at a time. A stream opened after prepare() owns
// what it needs and stays valid (and unchanged) when the project is edited or destroyed.
#pragma once

#include "engine/api/EngineTypes.h"
#include "engine/image/Layout.h"

#include <QString>
#include <atomic>
#include <memory>

namespace tessamond::image {

class PreparedImage;

// The entry LoadDirectory lists (and the arrangement comparator is given) for an item.
TFileEntry entryOf(const Tree &tree, NodeId id);

class Project {
public:
    Project();
    ~Project();
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    const Status &lastError() const { return err_; }

    // ---- project type (kept by ClearAll) ----
    TProjectType projectType() const { return type_; }
    void setProjectType(TProjectType t) { type_ = t; }

    // ---- the tree ----
    // Empties the file tree; project type and everything set for prepare are kept.
    bool ClearAll();
    // Creates folder Dir inside DestinationPath. Succeeds when the folder already exists.
    bool CreateDir(const QString &Dir, const QString &DestinationPath);
    // Adds the local file SourceFilePath into the folder DestinationPath (created when missing)
    // under FileName (empty = the source's own name). An existing file of the same name is
    // replaced. A symbolic link is stored as a link (Rock Ridge) and otherwise followed.
    // With spSavePath the source's own folders (below "/") are created under DestinationPath.
    // Error 9 for a missing or unreadable source, a folder as source, or a bad destination.
    // `checked`, when taken, is the source's look-up made ahead (its Local the bytes of
    // SourceFilePath): it stands for AddFile's own.
    bool AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName, bool VideoFile = false,
                 TSavePath SavePath = spDontSavePath, const TSourceCheck *checked = nullptr);
    // Adds the content of the local folder SourceFolder into DestinationPath (created when
    // missing), folders and files in name order, as AddFile and CreateDir would one by one. The
    // files are not looked at now: their size, permissions and times are taken when the
    // compilation is prepared (or listed), so each is looked up once.
    bool AddFolder(const QString &SourceFolder, const QString &DestinationPath);
    // ftHidden sets or clears the hidden flag; ftDirectory says the path names a folder (a file
    // path is then refused, and vice versa); ftReadOnly is kept for the permissions of Rock Ridge.
    bool SetFileAttr(const QString &FilePath, TFileAttributes Attributes);
    // Invalid QDateTime values leave that time unchanged.
    bool SetFileTimes(const QString &FilePath, const QDateTime &CreationTime, const QDateTime &ModificationTime,
                      const QDateTime &AccessTime);
    bool SetFileUserParam(const QString &FilePath, qint64 UserParam);
    // Removes the file _File (a name or a path relative to DestinationPath) from DestinationPath.
    bool RemoveFile(const QString &_File, const QString &DestinationPath);
    bool RemoveDir(const QString &DestinationPath);   // with its content; the root cannot be removed
    // Renames or moves an item: SourcePath and DestinationPath are full paths of the item before
    // and after. The destination folder must exist and the new name be free.
    bool RenameFile(const QString &SourcePath, const QString &DestinationPath);
    bool RenameDir(const QString &SourcePath, const QString &DestinationPath);
    // Lists the folder's items in the order added (folders with ftDirectory).
    bool LoadDirectory(const QString &DirectoryName, TFileEntries &Contents);
    int GetDirectoryCount() const { return lastListCount_; }

    // ---- items of an earlier session (used when a session is continued) ----
    // A folder or file already on the disc: its data stays where it is (lba, size). Times are
    // the item's recorded times; hidden as recorded; `mode` the recorded permission bits (0: none
    // recorded, the defaults r-x for folders and r-- for files).
    bool addImportedDir(const QString &DestinationPath, const QString &name, const QDateTime &time, bool hidden,
                        quint32 mode = 0);
    bool addImportedFile(const QString &DestinationPath, const QString &name, quint32 lba, qint64 size, const QDateTime &time,
                         bool hidden, quint32 mode = 0);
    // A file whose earlier session kept its bytes inside its entry (UDF embedded data): it has no
    // sectors to point at, so the new session records `data` again.
    bool addImportedFileData(const QString &DestinationPath, const QString &name, const QByteArray &data, const QDateTime &time,
                             bool hidden, quint32 mode = 0);
    // A symbolic link of an earlier session (Rock Ridge), kept as a link to `target`.
    bool addImportedLink(const QString &DestinationPath, const QString &name, const QString &target, const QDateTime &time,
                         bool hidden);

    const Tree &tree() const { return *tree_; }

    // ---- layout ----
    // Lays the project out: the file systems of the project type, the file data in the order of
    // s.order, the exact size. Error 145 when it does not fit s.capacityBytes, 175 for a file too
    // large for the ISO level, other codes (Err) for the rest. May be stopped from another
    // thread with cancel() (code Err::Aborted).
    bool prepare(const PrepareSettings &s);
    void cancel() { cancel_ = true; }
    bool isPrepared() const { return prepared_ != nullptr; }
    // Bytes of the prepared image (from the first sector of the session to its end); 0 before.
    qint64 imageSizeBytes() const;
    // Sectors of the prepared image (first and one past the last).
    quint32 firstSector() const;
    quint32 endSector() const;
    // A stream of the prepared image; nullptr (lastError() NotPrepared) before a successful
    // prepare or after the project changed.
    std::unique_ptr<ImageStream> openStream();

private:
    bool fail(int code, const QString &text);
    bool ok();
    void changed();   // drops the prepared image; copies a shared tree before editing
    // The folder at `path` (made on the way with `create`). Each part names an item exactly, or else
    // one whose name differs only in letter case; with `exactLast` the last part only exactly.
    NodeId resolve(const QString &path, bool create, QString *badPart = nullptr, bool exactLast = false);
    NodeId resolveItem(const QString &path);
    bool isLastItem(QStringView path) const;   // path names the file AddFile added last
    bool checkName(const QString &name);
    bool addListing(const QByteArray &localFolder, NodeId dest);
    void settle(NodeId id);   // looks up an item that AddFolder added (Node::StatPending)
    bool renameItem(const QString &from, const QString &to, bool dir);
    bool addImported(const QString &DestinationPath, Node n, const QDateTime &time, NodeId *added = nullptr);

    std::shared_ptr<Tree> tree_;
    std::shared_ptr<const PreparedImage> prepared_;
    TProjectType type_ = ptNone;
    Status err_;
    int lastListCount_ = 0;
    QString lastDest_;   // AddFile's last destination folder and its item
    NodeId lastDestId_ = NoNode;
    QString lastItemDest_, lastItemName_;   // the folder and name of the file AddFile added last, and its item
    NodeId lastItemId_ = NoNode;
    std::atomic<bool> cancel_{false};
};

}   // namespace tessamond::image

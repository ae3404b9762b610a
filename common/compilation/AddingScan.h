// The adding scan: puts files and folders of the local file system into a folder of the
// compilation, asking the host about name clashes.
//
// Linux rules: symbolic links are followed except into a folder that is already being scanned
// (a loop); FIFOs, sockets, device files and broken links inside a folder are skipped with a
// warning; a name that is not valid UTF-8 is kept with its undecodable bytes replaced by U+FFFD,
// and a `\` in a name (the compilation's separator) becomes `_`, each with a warning (the item's
// source keeps the file's own bytes, see LocalPaths); folder contents are added in byte order of
// their names, so the same folder always gives the same compilation. Names that differ only in
// letter case are two items, as Linux has them: the entries of one folder keep their names, and so
// do several dropped paths of one source folder, without a question. A dot-file is an ordinary
// item: the hidden flag is never set by a name.
//
// Errors (Errors()) are what could not be added and leaves the compilation short of what was
// asked: a dropped path that does not exist or is no regular file or folder, a folder that cannot
// be read or entered (it is not added, so it never reaches a disc as an empty folder), an entry
// that cannot be examined, and in a run nobody answers (the host's CanAsk() is false) an item whose
// name is already taken: it replaces nothing and is not added.
#pragma once

#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"

#include <QHash>
#include <QStringList>

#include <ctime>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace compilation {

enum class ClashAnswer { None = 0, Yes, No, NoToAll, YesToAll };

class AddingHost {
public:
    virtual ~AddingHost() = default;
    // "already exists ... Overwrite?" for an item of that name in the target folder.
    virtual ClashAnswer AskOverwrite(const QString &name) = 0;
    // False when nobody answers (an unattended run): a clash is then never asked about.
    virtual bool CanAsk() { return true; }
    // The item in hand: its name, the folder it is in, and the number of files added so far.
    virtual void ItemStarted(const QString &name, const QString &folder, qint64 filesAdded) {}
    // Asked before each dropped path and each folder entry; the place to keep a window responsive.
    virtual bool StopRequested() { return false; }
    // An existing item is about to be replaced (removed) by a dropped one.
    virtual void Replacing(pugi::xml_node existing) {}
    // True when a dropped item takes the place of this existing one without the question (and
    // whatever earlier answers of the drop were).
    virtual bool ReplacesWithoutQuestion(pugi::xml_node existing) { return false; }
};

class AddingScan {
public:
    AddingScan(CompilationDocument &doc, pugi::xml_node target, Totals &totals, AddingHost &host, const ItemDateFormat &dates);
    ~AddingScan();

    // Adds each path (a file or a folder with its contents) in order. Empty entries are ignored.
    void AddPaths(const QStringList &paths);

    qint64 FilesAdded() const { return files_; }
    qint64 FoldersAdded() const { return folders_; }
    bool Stopped() const { return stopped_; }
    // One line per item that was skipped or renamed, with the reason.
    const QStringList &Warnings() const { return warnings_; }
    // One line per item that was asked for and could not be added (see above).
    const QStringList &Errors() const { return errors_; }

private:
    using DirId = std::pair<dev_t, ino_t>;
    // What the scan needs of a folder entry (a whole struct stat per entry would triple the memory a
    // folder of 100,000 files takes while it is sorted).
    struct Entry {
        QByteArray name;
        struct Stat {
            mode_t mode;
            off_t size;
            std::time_t mtime;
            dev_t dev;
            ino_t ino;
        } st;
        int error;   // errno of the stat (following a link); 0 when it succeeded
        bool link;

        void take(const struct stat &s) { st = {s.st_mode, s.st_size, s.st_mtime, s.st_dev, s.st_ino}; }
    };
    class ReadAhead;
    // A dropped path as the scan takes it: its clean path, or when its bytes are not UTF-8 the text
    // of its bytes as it came (`byBytes`), and the local path of either.
    struct DroppedPath {
        QString path;
        QByteArray native;
        bool byBytes;
    };
    static DroppedPath Resolve(const QString &dropped);
    // Adds one dropped path; true when it named a folder (read, whatever became of it).
    bool AddOne(const QString &path);
    // Looks up each named entry of the open folder `folder`; false when the folder cannot be
    // entered (its entries are then unknown).
    static bool LookUp(int folder, std::vector<Entry> &entries);
    // The entries of a folder in name order; false (with the reason) when it cannot be read.
    static bool ReadFolder(const QByteArray &path, std::vector<Entry> &entries, QString &why);
    // Whether the scan enters this entry of a folder as a folder of its own (it reads it).
    static bool Enters(const Entry &e, const std::vector<DirId> &ancestors);
    // `utf8Path`: the folder's path is valid UTF-8, so its entries' sources are their paths as text.
    void ScanFolder(const QByteArray &path, bool utf8Path, std::vector<Entry> &entries, pugi::xml_node parent,
                    std::vector<DirId> &ancestors);
    // Whether an existing item and a dropped path are two entries of one source folder.
    bool FromSameFolder(pugi::xml_node existing, const QString &name, const QString &path) const;
    // `name`, or "stem (n).ext" with the first n from 2 that `taken` does not know.
    static QString UniqueName(const QString &name, const std::function<bool(const QString &)> &taken);
    void Warn(const QString &text) { warnings_ << text; }
    void Fail(const QString &text) { errors_ << text; }
    // RecordableFileTime, made once for a run of items with the same time.
    qint64 DateOf(std::time_t mtime);

    CompilationDocument &doc_;
    pugi::xml_node target_;
    Totals &totals_;
    AddingHost &host_;
    ClashAnswer answer_ = ClashAnswer::None;
    qint64 files_ = 0;
    qint64 folders_ = 0;
    bool stopped_ = false;
    QStringList warnings_;
    QStringList errors_;
    // The source folder of each item this adding put into the target folder.
    QHash<pugi::xml_node_struct *, QString> droppedFrom_;
    std::time_t lastMtime_ = -1;
    qint64 lastDate_ = 0;
    std::unique_ptr<ReadAhead> readAhead_;   // the folders the scan reaches next, read on other threads
};

}   // namespace compilation

// The adding scan: puts files and folders of the local file system into a folder of the
// compilation, asking the host about name clashes.
//
// Linux rules: symbolic links are followed except into a folder that is already being scanned
// (a loop); FIFOs, sockets, device files, broken links and names that are not valid UTF-8 are
// skipped with a warning; a `\` in a name (the compilation's separator) becomes `_` with a
// warning; names beginning with a dot are marked hidden; folder contents are added in byte order
// of their names, so the same folder always gives the same compilation. Two entries whose names
// differ only in the case of A-Z get a distinct name for the second, with a warning.
#pragma once

#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"

#include <QStringList>

#include <ctime>
#include <sys/types.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace compilation {

enum class ClashAnswer { None = 0, Yes, No, NoToAll, YesToAll };

class AddingHost {
public:
    virtual ~AddingHost() = default;
    // "already exists ... Overwrite?" for an item of that name in the target folder.
    virtual ClashAnswer AskOverwrite(const QString &name) = 0;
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
    AddingScan(CompilationDocument &doc, pugi::xml_node target, Totals &totals, AddingHost &host,
               const ItemDateFormat &dates);

    // Adds each path (a file or a folder with its contents) in order. Empty entries are ignored.
    void AddPaths(const QStringList &paths);

    qint64 FilesAdded() const { return files_; }
    qint64 FoldersAdded() const { return folders_; }
    bool Stopped() const { return stopped_; }
    // One line per item that was skipped or renamed, with the reason.
    const QStringList &Warnings() const { return warnings_; }

private:
    using DirId = std::pair<dev_t, ino_t>;
    void AddOne(const QString &path);
    void ScanFolder(const QByteArray &path, pugi::xml_node parent, std::vector<DirId> &ancestors);
    template <typename Set>
    static QString UniqueName(const Set &taken, const QString &name);
    void Warn(const QString &text) { warnings_ << text; }
    // FileTimeToLocalDate, made once for a run of items with the same time.
    QString DateOf(std::time_t mtime);

    CompilationDocument &doc_;
    pugi::xml_node target_;
    Totals &totals_;
    AddingHost &host_;
    const ItemDateFormat &dates_;
    ClashAnswer answer_ = ClashAnswer::None;
    qint64 files_ = 0;
    qint64 folders_ = 0;
    bool stopped_ = false;
    QStringList warnings_;
    std::time_t lastMtime_ = -1;
    QString lastDate_;
};

}  // namespace compilation

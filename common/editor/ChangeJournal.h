// The change journal of a continued disc: the removals and renamings of items imported from the
// disc's session (parameter "m"), replayed on the engine after the session is loaded again at
// burn time.
//
// Each entry names the item by its path in the compilation at the moment of the change. Imported
// items never move by drag and drop, so replaying the entries in their order on the loaded session
// walks the engine's tree through the same states as the compilation went: a file removed or
// renamed after its folder was renamed, or renamed twice, is found under the path it has by then.
// Changes of items that are not imported are not journalled; the preparation adds those.
#pragma once

#include "engine/api/EngineTypes.h"

#include <QString>

#include <pugixml.hpp>

#include <vector>

namespace editor {

class ISessionEngine;

struct JournalEntry {
    enum Kind { RemoveFile, RemoveDir, RenameFile, RenameDir };
    Kind kind = RemoveFile;
    QString path;     // the item's compilation path when it changed ("\folder\name")
    QString target;   // renamings: the path after the change; removals: the item's name
    // "df", "dd", "rf", "rd"
    QString Code() const;
    bool operator==(const JournalEntry &) const = default;
};

class ChangeJournal {
public:
    // Emptied whenever a new compilation begins.
    void Clear() { entries_.clear(); }
    bool IsEmpty() const { return entries_.empty(); }
    const std::vector<JournalEntry> &Entries() const { return entries_; }

    // Records the removal of `item` (Remove, or replacing it when adding) when it is imported;
    // call before it leaves the document. True when an entry was added.
    bool RecordRemoval(pugi::xml_node item);
    // Records the renaming of `item` to `newName` when it is imported; call before the renaming.
    bool RecordRename(pugi::xml_node item, const QString &newName);

private:
    std::vector<JournalEntry> entries_;
};

bool IsImported(pugi::xml_node item);

struct ReplayResult {
    bool ok = true;
    QString error;   // which change could not be applied, with the engine's reason
};

// Applies the entries in their order: RemoveFile (name, folder with a trailing "\"), RemoveDir,
// RenameFile, RenameDir. Stops at the first call the engine refuses, because a disc written from
// then on would not hold what the compilation shows.
ReplayResult ReplayJournal(const ChangeJournal &journal, ISessionEngine &engine);

}   // namespace editor

/*
 * Records removals and renamings of items imported from the disc's session as path-based entries,
 * and replays them on a session engine in the order they were recorded. RecordRemoval and
 * RecordRename read the item's path from the document at the moment they are called, so they must
 * run before the document changes the item. ReplayJournal maps each entry to one engine call
 * through Apply. It stops at the first refusal, with a message built by Describe.
 */
#include "common/editor/ChangeJournal.h"

#include "common/compilation/CompilationDocument.h"
#include "common/editor/SessionEngine.h"

namespace editor {

using compilation::CompilationDocument;

QString JournalEntry::Code() const
{
    switch (kind) {
    // First letter: d for removal, r for renaming. Second letter: f for a file, d for a folder.
    case RemoveFile: return QStringLiteral("df");
    case RemoveDir: return QStringLiteral("dd");
    case RenameFile: return QStringLiteral("rf");
    case RenameDir: return QStringLiteral("rd");
    }
    return {};
}

// Only the exact value "m" counts. An item without the attribute reads an empty value and so is
// not imported.
bool IsImported(pugi::xml_node item) { return qstrcmp(item.attribute("parameter").value(), "m") == 0; }

bool ChangeJournal::RecordRemoval(pugi::xml_node item)
{
    // A null handle or an item not imported adds nothing and returns false.
    if (!item || !IsImported(item))
        return false;
    const bool dir = compilation::IsDir(item);
    // For removals, target holds the bare name; Apply passes it to RemoveFile together with the
    // folder part of path.
    entries_.push_back({dir ? JournalEntry::RemoveDir : JournalEntry::RemoveFile, CompilationDocument::NodePath(item),
                        compilation::Attr(item, "name")});
    return true;
}

bool ChangeJournal::RecordRename(pugi::xml_node item, const QString &newName)
{
    if (!item || !IsImported(item))
        return false;
    const bool dir = compilation::IsDir(item);
    // The new path is the parent's path, a backslash and the new name: with parent path "\a",
    // renaming to "new" gives "\a\new".
    const QString parentPath = CompilationDocument::NodePath(item.parent());
    entries_.push_back({dir ? JournalEntry::RenameDir : JournalEntry::RenameFile, CompilationDocument::NodePath(item),
                        parentPath + QLatin1Char('\\') + newName});
    return true;
}

namespace {

// "\a\b\name" -> "\a\b\"; "\name" -> "\".
QString FolderPart(const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('\\')) + 1); }

bool Apply(const JournalEntry &e, ISessionEngine &engine)
{
    switch (e.kind) {
    // Only RemoveFile splits the path. For example, path "\a\b.txt" with target "b.txt" calls
    // RemoveFile("b.txt", "\a\"). The folder and rename calls take full paths.
    case JournalEntry::RemoveFile: return engine.RemoveFile(e.target, FolderPart(e.path));
    case JournalEntry::RemoveDir: return engine.RemoveDir(e.path);
    case JournalEntry::RenameFile: return engine.RenameFile(e.path, e.target);
    case JournalEntry::RenameDir: return engine.RenameDir(e.path, e.target);
    }
    // A kind outside the enum counts as a refused call.
    return false;
}

QString Describe(const JournalEntry &e)
{
    switch (e.kind) {
    case JournalEntry::RemoveFile:
    case JournalEntry::RemoveDir:
        return QStringLiteral("The removal of \"%1\" could not be applied to the disc's session")
            .arg(compilation::DisplayPath(e.path));
    case JournalEntry::RenameFile:
    case JournalEntry::RenameDir:
        return QStringLiteral("The renaming of \"%1\" to \"%2\" could not be applied to the disc's session")
            .arg(compilation::DisplayPath(e.path), compilation::DisplayPath(e.target));
    }
    return {};
}

}   // namespace

ReplayResult ReplayJournal(const ChangeJournal &journal, ISessionEngine &engine)
{
    for (const JournalEntry &e : journal.Entries()) {
        // An entry counts as applied only when the call returns true and LastError is 0. Otherwise
        // the replay ends, and the later entries are not applied.
        if (Apply(e, engine) && engine.LastError() == 0)
            continue;
        QString why = engine.LastErrorText();
        // Without engine text the message ends with a period; with it, it reads "message: reason".
        return {false, why.isEmpty() ? Describe(e) + QLatin1Char('.') : Describe(e) + QStringLiteral(": ") + why};
    }
    // An empty or fully applied journal gives the default result: ok true, error empty.
    return {};
}

}   // namespace editor

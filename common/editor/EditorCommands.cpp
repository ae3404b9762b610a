/*
 * Implements the compilation folder's editing commands on top of CompilationDocument, the name
 * checks and the change journal. When imported sizes count, ItemTotals and SubtreeTotals sum sizes
 * and counts themselves through AddSubtree; otherwise they use the document's own counting.
 * RemoveItems uses ItemTotals to subtract what each item added. Renaming and removal journal an
 * item before the document changes it, so each entry keeps the old path. MoveItems checks with
 * CheckMove, copies each item with its subtree under the target, and then removes the original.
 */
#include "common/editor/EditorCommands.h"

#include "common/editor/ChangeJournal.h"

#include <algorithm>

namespace editor {

using compilation::Attr;
using compilation::CompilationDocument;
using compilation::IsDir;
using compilation::Totals;

namespace {

void AddSubtree(pugi::xml_node node, const EditorRules &rules, Totals &t)
{
    // Only element children are items; other node types are skipped.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element)
            t += ItemTotals(c, rules);
    }
}

}   // namespace

Totals ItemTotals(pugi::xml_node item, const EditorRules &rules)
{
    if (!rules.countImportedSizes)
        return CompilationDocument::ItemTotals(item);
    Totals t;
    // The item's own size attribute comes first, and a folder then adds its subtree on top; a
    // missing attribute reads as 0.
    t.Size = item.attribute("size").as_llong();
    if (IsDir(item)) {
        ++t.Folders;
        AddSubtree(item, rules, t);
    } else {
        ++t.Files;
    }
    return t;
}

Totals SubtreeTotals(pugi::xml_node node, const EditorRules &rules)
{
    // With imported sizes left out, the document's own count of the subtree is used instead.
    if (!rules.countImportedSizes)
        return CompilationDocument::CountTotals(node);
    Totals t;
    AddSubtree(node, rules, t);
    return t;
}

MakeFolderResult MakeFolder(CompilationDocument &doc, pugi::xml_node parent, const QString &name, const QString &date,
                            Totals &totals)
{
    MakeFolderResult r;
    // On any name problem the document and totals stay unchanged and folder stays null.
    r.problem = CheckNewFolderName(doc, parent, name);
    if (r.problem != NameProblem::None)
        return r;
    compilation::NewItem item;
    item.Name = name;
    item.Date = date;
    r.folder = doc.AppendDir(parent, item);
    // A new folder adds one folder and no size to the totals.
    ++totals.Folders;
    return r;
}

RenameCheck RenameItem(CompilationDocument &doc, pugi::xml_node item, const QString &newName, ChangeJournal *journal)
{
    const RenameCheck check = CheckRename(doc, item, newName);
    if (check.problem != NameProblem::None)
        return check;
    // Journalled before doc.Rename so the entry holds the old path. A case-only renaming passes
    // the check and is journalled and applied too.
    if (journal)
        journal->RecordRename(item, newName);
    doc.Rename(item, newName);
    return check;
}

Totals RemoveItems(CompilationDocument &doc, const std::vector<pugi::xml_node> &items, Totals &totals, const EditorRules &rules,
                   ChangeJournal *journal)
{
    Totals removed;
    for (pugi::xml_node item : items) {
        // Null handles and nodes without a parent are skipped and counted nowhere.
        if (!item || !item.parent())
            continue;
        if (journal)
            journal->RecordRemoval(item);
        // Journalling and counting both come before RemoveItem, while the path and subtree still
        // exist.
        const Totals t = ItemTotals(item, rules);
        doc.RemoveItem(item);
        removed += t;
    }
    // totals is reduced once by the sum. For example, under countImportedSizes, removing files of
    // 10 and 5 bytes takes off 2 files and 15 bytes.
    totals -= removed;
    return removed;
}

MoveRefusal CheckMove(const std::vector<pugi::xml_node> &items, bool parentRowFirstSelected, const DropTarget &target,
                      const EditorRules &rules)
{
    // Because the tests run in this order, a selection starting with the ".." row is refused as
    // ParentRowSelected even when it is empty.
    if (parentRowFirstSelected)
        return MoveRefusal::ParentRowSelected;
    if (items.empty())
        return MoveRefusal::NothingSelected;
    // IsImported is tested on every item, so a single imported item anywhere refuses the whole
    // drop.
    if (rules.refuseImportedMoves && std::any_of(items.begin(), items.end(), IsImported))
        return MoveRefusal::ImportedItem;
    // Only a folder row or the ".." row, with a non-null folder, can receive the drop.
    if ((target.kind != DropTarget::FolderRow && target.kind != DropTarget::ParentRow) || !target.folder)
        return MoveRefusal::NotAFolder;
    return MoveRefusal::None;
}

namespace {

// Copies `item` with its subtree below `parent`, every attribute kept as it stands.
pugi::xml_node CopyItem(CompilationDocument &doc, pugi::xml_node item, pugi::xml_node parent)
{
    compilation::NewItem n;
    n.Name = Attr(item, "name");
    const bool dir = IsDir(item);
    // The copy starts with the name only; the loop below then writes every attribute of the
    // original onto it.
    pugi::xml_node copy = dir ? doc.AppendDir(parent, n) : doc.AppendFile(parent, n);
    for (pugi::xml_attribute a = item.first_attribute(); a; a = a.next_attribute())
        compilation::SetItemAttr(copy, a.name(), a.value());
    if (!dir)   // also one that followed from its folder's path
        compilation::SetItemAttr(copy, "source", compilation::SourceBytes(item).constData());
    // Element children are copied recursively, so the copy is a complete subtree of new nodes.
    if (dir) {
        for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                CopyItem(doc, c, copy);
    }
    return copy;
}

bool IsSelfOrAncestor(pugi::xml_node item, pugi::xml_node node)
{
    // Walks up from node. It returns true when item is node or one of its ancestors, so dropping
    // item there would put it inside itself.
    for (; node; node = node.parent())
        if (node == item)
            return true;
    return false;
}

}   // namespace

MoveResult MoveItems(CompilationDocument &doc, const std::vector<pugi::xml_node> &items, const DropTarget &target,
                     const EditorRules &rules)
{
    MoveResult r;
    // The ".." row test is not repeated here; only the other refusals of CheckMove apply.
    r.refusal = CheckMove(items, false, target, rules);
    if (r.refusal != MoveRefusal::None)
        return r;
    for (pugi::xml_node item : items) {
        // Three cases are skipped without any note: null handles, a folder dropped into itself or
        // a folder below it, and items already in the target.
        if (!item || IsSelfOrAncestor(item, target.folder) || item.parent() == target.folder)
            continue;
        const QString name = Attr(item, "name");
        // On a name clash in the target, the item stays where it is and its name is listed in
        // skipped.
        if (doc.GetNode(name, target.folder)) {
            r.skipped << name;
            continue;
        }
        // The copy is made before the original is removed. The moved item is a new element, so its
        // handle in items no longer refers to it.
        CopyItem(doc, item, target.folder);
        doc.RemoveItem(item);
        ++r.moved;
    }
    return r;
}

}   // namespace editor

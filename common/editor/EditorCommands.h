// The editing commands of a compilation folder: making folders, renaming, removing and moving
// items, each keeping the compilation's totals right and, for a continued disc, the change
// journal. The window asks the user (the one-line input, the message boxes) and refreshes its list;
// everything else happens here.
//
// The data, image and media compilers share these commands; EditorRules holds where they differ.
#pragma once

#include "common/compilation/CompilationDocument.h"
#include "common/editor/ItemNames.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace editor {

class ChangeJournal;

struct EditorRules {
    // Items imported from a disc (parameter "m") count with their sizes. The data compiler leaves
    // them out, as they are already on the disc; the image and media compilers count every item.
    bool countImportedSizes = false;
    // Moving imported items is refused: the journal cannot replay a move.
    bool refuseImportedMoves = true;

    static EditorRules DataCompiler() { return {false, true}; }
    static EditorRules ImageMaker() { return {true, false}; }
    static EditorRules MediaCompiler() { return {true, false}; }
};

// What `item` and its subtree add to the compilation's totals under `rules`.
compilation::Totals ItemTotals(pugi::xml_node item, const EditorRules &rules);
// The totals of everything below `node`, the node itself not counted.
compilation::Totals SubtreeTotals(pugi::xml_node node, const EditorRules &rules);

struct MakeFolderResult {
    NameProblem problem = NameProblem::None;
    pugi::xml_node folder;   // the new folder
};
// Appends a folder named `name` (as typed, blanks kept) dated `date` to `parent`.
MakeFolderResult MakeFolder(compilation::CompilationDocument &doc, pugi::xml_node parent, const QString &name,
                            const QString &date, compilation::Totals &totals);

// Renames `item`; a renamed imported item is journalled (when `journal` is given). Totals do not
// change. The result's caseOnly tells the list it need not sort again.
RenameCheck RenameItem(compilation::CompilationDocument &doc, pugi::xml_node item, const QString &newName,
                       ChangeJournal *journal);

// Removes the items (siblings, as selected in one folder) with their subtrees, subtracting what
// each counted and journalling removed imported items. Also the replacing of an existing item by
// an added one. Returns what was taken from the totals.
compilation::Totals RemoveItems(compilation::CompilationDocument &doc, const std::vector<pugi::xml_node> &items,
                                compilation::Totals &totals, const EditorRules &rules, ChangeJournal *journal);

// ---- moving by drag and drop inside the list ----

// The row under the pointer.
struct DropTarget {
    enum Kind { None, FileRow, FolderRow, ParentRow };
    Kind kind = None;
    pugi::xml_node folder;   // FolderRow: its element; ParentRow: the parent of the folder shown
};

enum class MoveRefusal {
    None,
    NothingSelected,
    ParentRowSelected,   // ".." is the first selected row
    ImportedItem,        // one of the items is on the disc already
    NotAFolder,          // the row under the pointer is a file, or there is none
};

// The drag-over test: may `items` be dropped on `target`? With refuseImportedMoves, every item of
// the selection is checked, not only the first.
MoveRefusal CheckMove(const std::vector<pugi::xml_node> &items, bool parentRowFirstSelected, const DropTarget &target,
                      const EditorRules &rules);

struct MoveResult {
    MoveRefusal refusal = MoveRefusal::None;
    int moved = 0;
    QStringList skipped;   // names the destination already holds (left where they are)
};

// Moves the items into target.folder. The target row itself and any folder that holds the
// destination stay; an item whose name the destination already has stays. Totals and journal are
// unchanged. Moved items are new elements: handles to the old ones are no longer valid.
MoveResult MoveItems(compilation::CompilationDocument &doc, const std::vector<pugi::xml_node> &items, const DropTarget &target,
                     const EditorRules &rules);

}   // namespace editor

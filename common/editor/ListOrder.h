// The folder list of the compilation editor without its widget: the order of the rows by column,
// the summary of a selection and what opening a row does.
#pragma once

#include "common/compilation/ItemDate.h"

#include <QString>

#include <pugixml.hpp>

#include <vector>

namespace editor {

// What a row of the list shows, as far as ordering and summing need it. The ".." row is not one
// of them: it always stands first.
struct ListRow {
    QString caption;
    bool folder = false;
    qint64 size = 0;   // a file's size; a folder's subtree size
    QString typeName;
    QString date;   // as shown, in the user's date format
};

enum SortColumn { ByName = 0, BySize = 1, ByType = 2, ByDate = 3 };

// The sort state of the list's headers: a click on the sorted column turns the direction, a click
// on another column sorts it ascending.
struct SortState {
    int column = ByName;
    bool descending = false;
    void Click(int clicked)
    {
        descending = clicked == column ? !descending : false;
        column = clicked;
    }
};

// -1, 0 or 1 for two rows by `column`, ascending: names upper-cased and compared by character
// code; sizes as numbers; type names ignoring the case of A-Z; dates only between two files (a
// date that cannot be read sorts before every readable one; folders compare equal).
int CompareRows(const ListRow &a, const ListRow &b, int column, const compilation::ItemDateFormat &dates);

// The order of `rows` (indexes into it): folders first, then files, each group ordered by the
// column in the state's direction; rows that compare equal keep their order from `rows`, so
// sorting again by another column keeps the previous order among equals.
std::vector<int> SortedOrder(const std::vector<ListRow> &rows, const SortState &state, const compilation::ItemDateFormat &dates);

// ---- selection ----

struct SelectionSummary {
    qint64 size = 0;
    qint64 files = 0;
    qint64 folders = 0;
};
SelectionSummary Summarize(const std::vector<ListRow> &selected);

struct SelectionWords {
    QString selected = QStringLiteral("Selected:");
    QString kb = QStringLiteral("KB");
    QString mb = QStringLiteral("MB");
    QString files = QStringLiteral("Files:");
    QString folders = QStringLiteral("Folders:");
};
// "Selected: 1.5 MB (Files: 3, Folders: 1)"; only "Selected: " when nothing is counted.
QString SelectionText(const SelectionSummary &s, const SelectionWords &words);

// ---- opening a row ----

// "\a\b" -> "\a"; "\a" -> "\"; "\" -> "\".
QString ParentPath(const QString &path);
// "\a\b" -> "b"; "\" -> "".
QString LastPathPart(const QString &path);

struct OpenAction {
    enum Kind {
        Nothing,
        OpenFile,      // open `path` (a local file) with the desktop's handler
        EnterFolder,   // show the folder `path`
        GoToParent,    // show `path` and select the row named `selectName`
    };
    Kind kind = Nothing;
    QString path;
    QString selectName;
};

// Double click or Enter on the item `item` (a file or folder element) of the folder `currentPath`.
// An imported file has no local source: its source is a path on the disc, and opening it would
// open whatever local file happens to have that path, so nothing is opened.
OpenAction OpenItem(pugi::xml_node item);
// The same on the ".." row.
OpenAction OpenParentRow(const QString &currentPath);

}   // namespace editor

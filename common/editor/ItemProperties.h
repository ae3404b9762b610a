// The properties commands of the compilation editor without their dialogs: what the dialogs show
// for one item or for several, and the writing of the user's choice, which happens only when the
// user confirms. Cancelling leaves every item as it was.
#pragma once

#include "common/editor/EditorCommands.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace editor {

struct SizeWords {
    QString bytes = QStringLiteral("bytes");
    QString kb = QStringLiteral("KB");
    QString mb = QStringLiteral("MB");
    QString gb = QStringLiteral("GB");
};

// "512 bytes (512 bytes)", "1.5 MB (1,572,864 bytes)": the size in its unit, then in bytes.
QString ItemSizeText(qint64 bytes, const SizeWords &words);

// The priority level (0-4) of a stored value "0", "25", "50", "75", "100"; -1 for any other text,
// which leaves the dialog's list without a choice.
int PriorityIndexOf(const QString &stored);
// "0", "25", "50", "75", "100"; empty for an index outside 0-4.
QString PriorityValueOf(int index);

// What the single-item dialog shows.
struct ItemPropertiesView {
    QString name;
    bool folder = false;
    int priorityIndex = -1;
    bool hidden = false;
    QString source;   // a file's source, a folder's path in the compilation
    QString sizeText;
};
// `size` is what the row shows: a file's size, a folder's subtree size.
ItemPropertiesView ViewOfItem(pugi::xml_node item, qint64 size, const SizeWords &words);

// What the several-items dialog shows.
struct SelectionPropertiesView {
    int items = 0;
    qint64 files = 0;     // in the subtrees of the items
    qint64 folders = 0;   // the folders among the items and in their subtrees
    qint64 size = 0;
};
SelectionPropertiesView ViewOfSelection(const std::vector<pugi::xml_node> &items, const EditorRules &rules);
// "Selected: 3" ("Selected:" from the language file).
QString SelectionName(int items);
// The size in whole MB: "12 MB".
QString SelectionSizeText(qint64 bytes, const QString &mb);

struct PropertyChoice {
    int priorityIndex = -1;   // -1: the priorities stay as they are
    bool hidden = false;
};

// Writes the choice into the item: `hidden` always, `priority` when the index is 0-4.
void ApplyChoice(pugi::xml_node item, const PropertyChoice &choice);

// The properties command over the selected items (the ".." row is no item). One item is shown
// with ViewOfItem through `askOne`, several with ViewOfSelection through `askSeveral`; a dialog
// that ends with OK returns the choice, any other end none, and then nothing is written. Returns
// whether the items were written.
struct PropertiesAsk {
    std::function<std::optional<PropertyChoice>(const ItemPropertiesView &)> askOne;
    std::function<std::optional<PropertyChoice>(const SelectionPropertiesView &)> askSeveral;
};
bool EditProperties(const std::vector<pugi::xml_node> &items, qint64 singleSize, const SizeWords &words, const EditorRules &rules,
                    const PropertiesAsk &ask);

}   // namespace editor

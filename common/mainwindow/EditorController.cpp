/*
 * Runs the file-list commands of a compilation editor against a host (IEditorHost). Each command
 * reads the list rows, finds each row's XML node by its column-0 name under the host's current
 * folder node, and calls an editor function for the change. The host then refills the list, takes
 * back the totals and redraws the capacity meter. A row named ".." stands for the parent folder
 * and is never counted among the selected items. Name and property dialogs are reached through the
 * AskName and Ask callbacks set in the constructor, so they can be swapped, and the property
 * dialogs hand their choice back instead of writing it.
 */
#include "common/mainwindow/EditorController.h"

#include "common/HostContract.h"
#include "common/dialogs/unit_Input.h"
#include "common/dialogs/unit_MultiProperties.h"
#include "common/dialogs/unit_Properties.h"
#include "common/editor/ItemNames.h"
#include "common/editor/ListOrder.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace mainwindow {

using compilation::CompilationDocument;

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// The size units for Properties1Click, taken from the language file.
editor::SizeWords SizeWords()
{
    editor::SizeWords w;
    w.bytes = T("Strings2", "Bytes", "bytes");
    w.kb = T("Strings2", "KB", "KB");
    w.mb = T("Strings2", "MB", "MB");
    w.gb = T("Strings2", "GB", "GB");
    return w;
}

// The properties dialogs write through their hosts; these hosts keep the choice for the
// controller, which writes it only when the dialog ended with OK.
class NoListHost : public IHostProperties {
public:
    // With no list and a null node, the single-item dialog has nothing of the editor to write
    // into.
    QTreeWidget *lw_Files() override { return nullptr; }
    pugi::xml_node GlobalNode() override { return {}; }
};

class ChoiceHost : public IHostMultiProperties {
public:
    // The multi-properties dialog writes through these references; ShowSeveral returns the fields
    // after OK, as they stand, even if the dialog never set them (false and -1).
    bool &b_SelHidden() override { return hidden; }
    int &int_SelPriority() override { return priority; }
    bool hidden = false;
    int priority = -1;
};

}   // namespace

EditorController::EditorController(IEditorHost &host, editor::EditorRules rules) : host_(host), rules_(rules)
{
    // The default callbacks open the real dialogs; assigning others replaces every prompt these
    // commands make.
    AskName = [this](const QString &caption, const QString &prompt, const QString &text) {
        return ShowInput(caption, prompt, text);
    };
    Ask.askOne = [this](const editor::ItemPropertiesView &view) { return ShowOne(view); };
    Ask.askSeveral = [this](const editor::SelectionPropertiesView &view) { return ShowSeveral(view); };
}

// A null row is not the parent row.
bool EditorController::IsParentRow(const QTreeWidgetItem *row) { return row && row->text(0) == QLatin1String(".."); }

// Rows whose name has no node are skipped, so the result can be shorter than the selection; items
// follow list order from top to bottom.
std::vector<pugi::xml_node> EditorController::SelectedItems()
{
    QTreeWidget *list = host_.lw_Files();
    std::vector<pugi::xml_node> items;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (!row->isSelected() || IsParentRow(row))
            continue;
        if (pugi::xml_node n = host_.Compilation().GetNode(row->text(0), host_.GlobalNode()))
            items.push_back(n);
    }
    return items;
}

// Can return the ".." row itself.
QTreeWidgetItem *EditorController::FirstSelectedRow()
{
    QTreeWidget *list = host_.lw_Files();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return list->topLevelItem(i);
    return nullptr;
}

bool EditorController::ItemsSelected()
{
    QTreeWidgetItem *first = FirstSelectedRow();
    // If ".." is the first selected row, this gives false even when other rows are selected too.
    return first && !IsParentRow(first);
}

// Only the first matching row is selected, and any other selection is cleared. If no name matches,
// nothing changes and the result is false.
bool EditorController::SelectRow(const QString &name)
{
    QTreeWidget *list = host_.lw_Files();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (!compilation::SameName(row->text(0), name))
            continue;
        list->clearSelection();
        list->setCurrentItem(row);
        row->setSelected(true);
        list->scrollToItem(row);
        list->setFocus();
        return true;
    }
    return false;
}

void EditorController::lw_FilesSelectItem()
{
    QTreeWidget *list = host_.lw_Files();
    // ".." never takes part in a selection of several rows.
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.size() > 1)
        for (QTreeWidgetItem *row : selected)
            if (IsParentRow(row)) {
                // Blocking signals stops the deselection from firing the selection change again
                // and re-entering this handler.
                const QSignalBlocker block(list);
                row->setSelected(false);
            }
    const std::vector<pugi::xml_node> items = SelectedItems();
    if (items.empty()) {
        // An empty selection clears the summary.
        host_.ShowSelection({}, false);
        return;
    }
    std::vector<editor::ListRow> rows;
    for (pugi::xml_node n : items) {
        editor::ListRow r;
        r.folder = compilation::IsDir(n);
        // A folder's size is summed over its contents under rules_; a file's size comes from its
        // size attribute, which pugixml reads as 0 when it is missing.
        r.size = r.folder ? editor::ItemTotals(n, rules_).Size : n.attribute("size").as_llong();
        rows.push_back(r);
    }
    editor::SelectionWords words;
    words.selected = T("Strings", "Selected", "Selected:");
    words.kb = T("Strings2", "KB", "KB");
    words.mb = T("Strings2", "MB", "MB");
    words.files = T("Strings", "Files", "Files:");
    words.folders = T("Strings", "Folders", "Folders:");
    host_.ShowSelection(editor::SelectionText(editor::Summarize(rows), words), true);
}

void EditorController::Warn(editor::NameProblem problem)
{
    const QString text = editor::NameProblemText(problem);
    // An empty text means there is nothing to warn about, so no message is shown.
    if (!text.isEmpty())
        platform::Messages().Show(host_.EditorWindow(), QMessageBox::Warning, text);
}

void EditorController::btn_NewFolderClick()
{
    // The new folder goes into the current folder node.
    const pugi::xml_node folder = host_.GlobalNode();
    const QString name = AskName(T("Captions", "NewFolder", "New folder"),
                                 T("Captions", "FolderName", "Type a name for the folder:"),
                                 editor::DefaultFolderName(host_.Compilation(), folder))
                             .value_or(QString());
    // With value_or, a cancelled dialog and a blank name both end here without change.
    if (name.trimmed().isEmpty())
        return;
    // The totals are a copy that MakeFolder updates; they go back to the host only when the folder
    // was made.
    compilation::Totals totals = host_.CompilationTotals();
    const editor::MakeFolderResult made = editor::MakeFolder(host_.Compilation(), folder, name, compilation::NowDate(dates_),
                                                             totals);
    if (made.problem != editor::NameProblem::None) {
        Warn(made.problem);
        return;
    }
    host_.SetCompilationTotals(totals);
    // The list is refilled before the new name is selected, so SelectRow finds the new row.
    host_.FillList(host_.GlobalPath());
    SelectRow(name);
    host_.UpdateCapacityMeter();
}

void EditorController::btn_RenameClick()
{
    QTreeWidgetItem *row = FirstSelectedRow();
    // Only the first selected row is renamed.
    if (!row || IsParentRow(row))
        return;
    const pugi::xml_node item = host_.Compilation().GetNode(row->text(0), host_.GlobalNode());
    if (!item)
        return;
    const bool folder = compilation::IsDir(item);
    const QString prompt = folder ? T("Captions", "FolderName", "Type a name for the folder:")
                                  : T("Captions", "FileName", "Type a name for the file:");
    const QString name = AskName(T("Captions", "Rename", "Rename"), prompt, row->text(0)).value_or(QString());
    if (name.trimmed().isEmpty())
        return;
    const editor::RenameCheck done = editor::RenameItem(host_.Compilation(), item, name, &host_.lw_ToDo());
    if (done.problem != editor::NameProblem::None) {
        Warn(done.problem);
        return;
    }
    // A change of case only keeps the row's place, so its text is updated without a refill.
    if (done.caseOnly) {
        row->setText(0, name);   // same place in the order
        return;
    }
    host_.FillList(host_.GlobalPath());
    SelectRow(name);
}

void EditorController::btn_RemoveClick()
{
    if (!ItemsSelected())
        return;   // a selection that begins with ".." removes nothing
    const std::vector<pugi::xml_node> items = SelectedItems();
    if (items.empty())
        return;
    compilation::Totals totals = host_.CompilationTotals();
    // The totals copy is updated by RemoveItems and written back after it.
    editor::RemoveItems(host_.Compilation(), items, totals, rules_, &host_.lw_ToDo());
    host_.SetCompilationTotals(totals);
    host_.FillList(host_.GlobalPath());
    host_.UpdateCapacityMeter();
}

std::optional<QString> EditorController::ShowInput(const QString &caption, const QString &prompt, const QString &text)
{
    Tfrm_Input input(host_.EditorWindow());
    input.setWindowTitle(caption);
    input.Label1->setText(prompt);
    input.Edit1->setText(text);
    // Cancel gives no value rather than the field's text.
    if (input.exec() != QDialog::Accepted)
        return std::nullopt;
    return input.Edit1->text();
}

std::optional<editor::PropertyChoice> EditorController::ShowOne(const editor::ItemPropertiesView &view)
{
    NoListHost noList;
    Tfrm_Properties dlg(host_.EditorWindow(), noList);
    QTreeWidgetItem *row = FirstSelectedRow();
    dlg.IsFolder = view.folder;
    dlg.txt_Name->setText(view.name);
    dlg.txt_Source->setText(view.source);
    dlg.txt_Size->setText(view.sizeText);
    // Type and modified date come from columns 2 and 3 of the first selected row; without a row
    // they stay blank.
    if (row) {
        dlg.txt_Type->setText(row->text(2));
        dlg.txt_Modified->setText(row->text(3));
    }
    dlg.cb_Priority->setCurrentIndex(view.priorityIndex);
    dlg.chk_Hidden->setChecked(view.hidden);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // Priority is returned as the list index the user chose.
    return editor::PropertyChoice{dlg.cb_Priority->currentIndex(), dlg.chk_Hidden->isChecked()};
}

std::optional<editor::PropertyChoice> EditorController::ShowSeveral(const editor::SelectionPropertiesView &view)
{
    ChoiceHost choice;
    Tfrm_MultiProperties dlg(host_.EditorWindow(), choice);
    dlg.txt_Name->setText(editor::SelectionName(view.items));
    dlg.txt_Files->setText(QString::number(view.files));
    dlg.txt_Folders->setText(QString::number(view.folders));
    dlg.txt_Size->setText(editor::SelectionSizeText(view.size, T("Strings2", "MB", "MB")));
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return editor::PropertyChoice{choice.priority, choice.hidden};
}

void EditorController::Properties1Click()
{
    if (!ItemsSelected())
        return;
    const std::vector<pugi::xml_node> items = SelectedItems();
    if (items.empty())
        return;
    const pugi::xml_node first = items.front();
    // Only the first item's size is passed on, even when several are selected.
    const qint64 size = compilation::IsDir(first) ? editor::ItemTotals(first, rules_).Size : first.attribute("size").as_llong();
    editor::EditProperties(items, size, SizeWords(), rules_, Ask);
}

void EditorController::NewCompilation1Click()
{
    // A compilation that could not be saved is not thrown away.
    if (host_.lw_Files()->topLevelItemCount() > 0
        && !services::SaveQuestion(
            host_.EditorWindow(), [this] { return host_.SaveFileList(); }, QMessageBox::Yes))
        return;
    host_.NewCompilation();
}

void EditorController::lw_FilesDblClick(QTreeWidgetItem *row)
{
    if (!row)
        return;
    editor::OpenAction action;
    if (IsParentRow(row))
        action = editor::OpenParentRow(host_.GlobalPath());
    else
        action = editor::OpenItem(host_.Compilation().GetNode(row->text(0), host_.GlobalNode()));
    // Opening a file or doing nothing returns before the meter is redrawn; only a change of folder
    // redraws it.
    switch (action.kind) {
    case editor::OpenAction::Nothing: return;
    case editor::OpenAction::OpenFile: platform::Shell().OpenUrl(QUrl::fromLocalFile(action.path)); return;
    case editor::OpenAction::EnterFolder: host_.FillList(action.path); break;
    case editor::OpenAction::GoToParent:
        host_.FillList(action.path);
        SelectRow(action.selectName);
        break;
    }
    host_.UpdateCapacityMeter();
}

void EditorController::btn_ParentClick()
{
    // The root folder has no parent to go to.
    if (host_.GlobalPath() == QLatin1String("\\"))
        return;
    host_.FillList(editor::ParentPath(host_.GlobalPath()));
    host_.UpdateCapacityMeter();
}

editor::DropTarget EditorController::TargetOf(QTreeWidgetItem *row)
{
    // A null row or a name with no node leaves the target at its default kind.
    editor::DropTarget target;
    if (!row)
        return target;
    if (IsParentRow(row)) {
        target.kind = editor::DropTarget::ParentRow;
        // The folder above the current one.
        target.folder = host_.GlobalNode().parent();
        return target;
    }
    const pugi::xml_node n = host_.Compilation().GetNode(row->text(0), host_.GlobalNode());
    if (compilation::IsDir(n)) {
        target.kind = editor::DropTarget::FolderRow;
        target.folder = n;
    } else if (n) {
        // A file row gives no folder to drop into.
        target.kind = editor::DropTarget::FileRow;
    }
    return target;
}

bool EditorController::CanDropOn(QTreeWidgetItem *row)
{
    // CheckMove is told when ".." leads the selection.
    const bool parentFirst = IsParentRow(FirstSelectedRow());
    return editor::CheckMove(SelectedItems(), parentFirst, TargetOf(row), rules_) == editor::MoveRefusal::None;
}

void EditorController::DropOn(QTreeWidgetItem *row)
{
    if (!CanDropOn(row))
        return;
    const editor::MoveResult moved = editor::MoveItems(host_.Compilation(), SelectedItems(), TargetOf(row), rules_);
    // The list is refilled only when something moved or was skipped; otherwise it is left as it
    // is.
    if (moved.moved > 0 || !moved.skipped.isEmpty())
        host_.FillList(host_.GlobalPath());
}

}   // namespace mainwindow

// The editor commands of a compilation list (the data, image and media compilers'), carried out on a small host interface so that
// the main window only forwards its menu items, buttons, keys and drops here.
//
// The list shows the folder GlobalNode: one row per item, its caption the item's name, and, below
// the root, a ".." row on top. Rows are found by their captions (names are unique in a folder and
// ".." can never be a name), so the controller needs no hidden row data.
//
//     EditorController editor(host);                 // host: the main window
//     connect(btn_NewFolder, &QPushButton::clicked, [&] { editor.btn_NewFolderClick(); });
//     connect(lw_Files, &QTreeWidget::itemSelectionChanged, [&] { editor.lw_FilesSelectItem(); });
//     ... drag over a row: editor.CanDropOn(row); drop: editor.DropOn(row)
//
// The questions go through replaceable functions (AskName, AskOne, AskSeveral); by default they
// show the one-line input and the properties dialogs.
#pragma once

#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"
#include "common/editor/ChangeJournal.h"
#include "common/editor/EditorCommands.h"
#include "common/editor/ItemProperties.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace mainwindow {

class IEditorHost {
public:
    virtual ~IEditorHost() = default;
    // Parent of the dialogs and message boxes.
    virtual QWidget *EditorWindow() = 0;
    virtual QTreeWidget *lw_Files() = 0;
    virtual compilation::CompilationDocument &Compilation() = 0;
    // The folder the list shows and its path ("\" for the root).
    virtual pugi::xml_node GlobalNode() = 0;
    virtual QString GlobalPath() = 0;
    virtual compilation::Totals CompilationTotals() = 0;
    virtual void SetCompilationTotals(const compilation::Totals &totals) = 0;
    // The change journal of a continued disc.
    virtual editor::ChangeJournal &lw_ToDo() = 0;
    // Shows the folder `dir` in the list (and makes it the GlobalNode).
    virtual void FillList(const QString &dir) = 0;
    virtual void UpdateCapacityMeter() = 0;
    // The summary of the selection and whether Remove and Properties apply to it.
    virtual void ShowSelection(const QString &text, bool itemsSelected) = 0;
    // Saves the compilation as a file list; false when that failed.
    virtual bool SaveFileList() = 0;
    // Begins a new compilation (and offers to continue the disc in the drive).
    virtual void NewCompilation() = 0;
};

class EditorController {
public:
    explicit EditorController(IEditorHost &host, editor::EditorRules rules = editor::EditorRules::DataCompiler());

    // Where the program's editor differs (imported items counted, moved).
    const editor::EditorRules &Rules() const { return rules_; }
    void SetRules(const editor::EditorRules &rules) { rules_ = rules; }

    // ---- the questions, replaceable ----
    // The one-line input: the text confirmed with OK, none otherwise.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt, const QString &text)> AskName;
    editor::PropertiesAsk Ask;

    // ---- handlers ----
    void lw_FilesSelectItem();
    void btn_NewFolderClick();
    void btn_RenameClick();
    void btn_RemoveClick();
    void Properties1Click();
    void NewCompilation1Click();
    // Double click or Enter on `row`; Backspace.
    void lw_FilesDblClick(QTreeWidgetItem *row);
    void btn_ParentClick();
    // Moving the selection by dragging it onto a row of the list.
    bool CanDropOn(QTreeWidgetItem *row);
    void DropOn(QTreeWidgetItem *row);

    // The elements of the selected rows in list order, the ".." row left out.
    std::vector<pugi::xml_node> SelectedItems();
    // Whether Remove and Properties have something to work on (the state of btn_Remove).
    bool ItemsSelected();
    // Selects and focuses the row of `name` (ignoring the case of A-Z); false when there is none.
    bool SelectRow(const QString &name);

private:
    QTreeWidgetItem *FirstSelectedRow();
    static bool IsParentRow(const QTreeWidgetItem *row);
    editor::DropTarget TargetOf(QTreeWidgetItem *row);
    void Warn(editor::NameProblem problem);
    std::optional<editor::PropertyChoice> ShowOne(const editor::ItemPropertiesView &view);
    std::optional<editor::PropertyChoice> ShowSeveral(const editor::SelectionPropertiesView &view);
    std::optional<QString> ShowInput(const QString &caption, const QString &prompt, const QString &text);

    IEditorHost &host_;
    editor::EditorRules rules_;
    compilation::ItemDateFormat dates_;
};

}   // namespace mainwindow

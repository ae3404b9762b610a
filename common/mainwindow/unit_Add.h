// The add-files dialog: a browser of the local file system; "Add" hands the selected files and
// folders to the main window's adding and keeps the dialog open for more. A program may give its
// variant: its settings section, its caption and a list of file-type filters.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTreeView;
class QAbstractItemView;

// What a program changes of the dialog.
struct AddDialogVariant {
    QString section = QStringLiteral("Quellmore - Data");   // settings section (View, Path, Height, Width)
    // When set, the section of the folder and the filter ("Path", "Filter") instead of `section`.
    QString pathSection;
    QString caption;                                        // empty: "Add files and folders"
    // The filter box: each entry's text and file patterns, the first shown at first; the chosen one
    // is kept as "Filter". Empty: no filter box, every file shown.
    QList<QPair<QString, QStringList>> filters;
};

class Tfrm_Add : public QDialog {
    Q_OBJECT
public:
    // `addPaths` receives the selected paths (the main window's AddFiles with its drop list).
    Tfrm_Add(QWidget *owner, std::function<void(const QStringList &)> addPaths, AddDialogVariant variant = {});
    ~Tfrm_Add() override;

    QLineEdit *shCrumbBar;
    QPushButton *btn_Up;
    QStackedWidget *stack_Views;
    QListView *lw_DataIcons;
    QTreeView *lw_Data;
    QComboBox *cb_View;
    QComboBox *cb_Filter = nullptr;   // with the variant's filters only
    QPushButton *btn_Add;
    QPushButton *btn_Finish;

    QString CurrentFolder() const { return m_folder; }
    void SetFolder(const QString &folder);
    QStringList SelectedPaths() const;

    void btn_AddClick();
    void btn_FinishClick() { close(); }
    // Shows only the files of the filter at `index`; another index leaves the filter as it is.
    void cb_FilterSelect(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAbstractItemView *ActiveView() const;
    void UpdateAddButton();
    void SaveSettings();

    QFileSystemModel *m_model;
    QString m_folder;
    std::function<void(const QStringList &)> m_addPaths;
    AddDialogVariant m_variant;
    bool m_saved = false;
};

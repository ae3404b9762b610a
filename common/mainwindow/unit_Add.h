// The add-files dialog: a browser of the local file system; "Add" hands the selected files and
// folders to the main window's adding and keeps the dialog open for more. A program may give its
// variant: its settings section, its caption and a list of file-type filters. Beside the files: the
// places (home, the user folders, the mounted volumes); above them a button per folder of the path.
// Dot-files are left out unless "Show hidden files" is checked.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractFileIconProvider;

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QToolButton;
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
    QString caption;   // empty: "Add files and folders"
    // The filter box: each entry's text and file patterns, the first shown at first; the chosen one
    // is kept as "Filter". Empty: no filter box, every file shown.
    QList<QPair<QString, QStringList>> filters;
};

namespace unit_Add {

// A place of the places list: its text, its folder and the theme icon's name.
struct Place {
    QString name;
    QString path;
    QString iconName;
    bool operator==(const Place &) const = default;
};

// A mounted volume as QStorageInfo gives it.
struct Volume {
    QString rootPath;
    QString fileSystemType;
    QString name;   // the volume's label; may be empty
};

// Home first, then the user folders that exist (Desktop, Documents, Downloads, Music, Pictures,
// Videos; one that is home itself is left out), then `volumes`.
QList<Place> Places(const QList<Volume> &volumes);
// The volumes a user keeps files on: the root and the others whose file system is not a kernel's
// pseudo file system (proc, sysfs, cgroups, ...) nor mounted under /proc, /sys, /dev or /run (but
// /run/media, where removable media appear); each root once.
QList<Volume> UserVolumes(const QList<Volume> &mounted);
// The mounted volumes of the system (QStorageInfo::mountedVolumes()), ready ones only.
QList<Volume> MountedVolumes();

// The bread-crumb trail of an absolute folder: "/" then each folder down to `folder`, each with
// the path a click opens.
QList<QPair<QString, QString>> CrumbTrail(const QString &folder);

}   // namespace unit_Add

class Tfrm_Add : public QDialog {
    Q_OBJECT
public:
    // `addPaths` receives the selected paths (the main window's AddFiles with its drop list).
    Tfrm_Add(QWidget *owner, std::function<void(const QStringList &)> addPaths, AddDialogVariant variant = {});
    ~Tfrm_Add() override;

    QLineEdit *shCrumbBar;
    QWidget *pnl_Crumbs;   // a button per folder of the path (objectName "crumb")
    QListWidget *lw_Places;
    QCheckBox *chk_Hidden;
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
    // The crumb buttons of the current folder, "/" first.
    QList<QToolButton *> CrumbButtons() const;

    void btn_AddClick();
    void btn_FinishClick() { close(); }
    // Shows only the files of the filter at `index`; another index leaves the filter as it is.
    void cb_FilterSelect(int index);
    void chk_HiddenClick();
    void lw_PlacesClick(QListWidgetItem *item);
    // Enter in the path line: a folder typed there opens; anything else puts the current one back.
    void shCrumbBarEnter();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *ActiveView() const;
    void UpdateAddButton();
    void FillPlaces();
    void FillCrumbs();
    void SaveSettings();

    // The model does not own its icon provider: the dialog does, and ends the model first.
    std::unique_ptr<QAbstractFileIconProvider> m_iconProvider;
    QFileSystemModel *m_model;
    QHBoxLayout *m_crumbLayout;
    QString m_folder;
    std::function<void(const QStringList &)> m_addPaths;
    AddDialogVariant m_variant;
    bool m_saved = false;
};

// The add-files dialog: a browser of the local file system; "Add" hands the selected files and
// folders to the main window's adding and keeps the dialog open for more.
#pragma once

#include <QDialog>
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

class Tfrm_Add : public QDialog {
    Q_OBJECT
public:
    // `addPaths` receives the selected paths (the main window's AddFiles with its drop list).
    Tfrm_Add(QWidget *owner, std::function<void(const QStringList &)> addPaths);
    ~Tfrm_Add() override;

    QLineEdit *shCrumbBar;
    QPushButton *btn_Up;
    QStackedWidget *stack_Views;
    QListView *lw_DataIcons;
    QTreeView *lw_Data;
    QComboBox *cb_View;
    QPushButton *btn_Add;
    QPushButton *btn_Finish;

    QString CurrentFolder() const { return m_folder; }
    void SetFolder(const QString &folder);
    QStringList SelectedPaths() const;

    void btn_AddClick();
    void btn_FinishClick() { close(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAbstractItemView *ActiveView() const;
    void UpdateAddButton();
    void SaveSettings();

    QFileSystemModel *m_model;
    QString m_folder;
    std::function<void(const QStringList &)> m_addPaths;
    bool m_saved = false;
};

#include "common/mainwindow/unit_Add.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/dialogs/DialogChrome.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

using unit_Translate::GetLangText;

Tfrm_Add::Tfrm_Add(QWidget *owner, std::function<void(const QStringList &)> addPaths, AddDialogVariant variant)
    : QDialog(owner), m_addPaths(std::move(addPaths)), m_variant(std::move(variant))
{
    const QString &section = m_variant.section;
    setObjectName(QStringLiteral("frm_Add"));
    setWindowTitle(m_variant.caption.isEmpty()
                       ? GetLangText(QStringLiteral("Captions"), QStringLiteral("AddData"), QStringLiteral("Add files and folders"))
                       : m_variant.caption);
    setFont(DialogChrome::IconFont());
    setMinimumSize(320, 240);
    resize(792, 573);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    m_model->setRootPath(QStringLiteral("/"));

    auto *top = new QHBoxLayout;
    btn_Up = new QPushButton(QStringLiteral("↑"), this);
    btn_Up->setFixedWidth(32);
    shCrumbBar = new QLineEdit(this);
    top->addWidget(btn_Up);
    top->addWidget(shCrumbBar, 1);

    stack_Views = new QStackedWidget(this);
    lw_DataIcons = new QListView(stack_Views);
    lw_Data = new QTreeView(stack_Views);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lw_DataIcons), static_cast<QAbstractItemView *>(lw_Data)}) {
        v->setModel(m_model);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfrm_Add::UpdateAddButton);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (m_model->isDir(i))
                SetFolder(m_model->filePath(i));
        });
    }
    lw_Data->setRootIsDecorated(false);
    lw_Data->setItemsExpandable(false);
    lw_Data->setSortingEnabled(true);
    lw_Data->sortByColumn(0, Qt::AscendingOrder);
    stack_Views->addWidget(lw_DataIcons);
    stack_Views->addWidget(lw_Data);

    auto *bottom = new QHBoxLayout;
    cb_View = new QComboBox(this);
    cb_View->addItems({GetLangText(QStringLiteral("Strings"), QStringLiteral("Icons"), QStringLiteral("Icons")),
                       GetLangText(QStringLiteral("Strings"), QStringLiteral("List"), QStringLiteral("List")),
                       GetLangText(QStringLiteral("Strings"), QStringLiteral("Details"), QStringLiteral("Details"))});
    btn_Add = new QPushButton(GetLangText(QStringLiteral("Buttons"), QStringLiteral("Add"), QStringLiteral("Add")), this);
    btn_Add->setEnabled(false);
    btn_Finish = new QPushButton(GetLangText(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close")), this);
    bottom->addWidget(cb_View);
    if (!m_variant.filters.isEmpty()) {
        cb_Filter = new QComboBox(this);
        cb_Filter->setObjectName(QStringLiteral("cb_Filter"));
        for (const auto &f : std::as_const(m_variant.filters))
            cb_Filter->addItem(f.first);
        bottom->addWidget(cb_Filter);
        // Folders stay listed, so that one can be opened, whatever the filter.
        m_model->setFilter(m_model->filter() | QDir::AllDirs);
        m_model->setNameFilterDisables(false);
        connect(cb_Filter, &QComboBox::activated, this, &Tfrm_Add::cb_FilterSelect);
    }
    bottom->addStretch(1);
    bottom->addWidget(btn_Add);
    bottom->addWidget(btn_Finish);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(stack_Views, 1);
    layout->addLayout(bottom);

    connect(cb_View, &QComboBox::currentIndexChanged, this, [this](int index) {
        lw_DataIcons->setViewMode(index == 0 ? QListView::IconMode : QListView::ListMode);
        stack_Views->setCurrentWidget(index == 2 ? static_cast<QWidget *>(lw_Data) : lw_DataIcons);
        UpdateAddButton();
    });
    connect(btn_Up, &QPushButton::clicked, this, [this] {
        QDir d(m_folder);
        if (d.cdUp())
            SetFolder(d.absolutePath());
    });
    connect(shCrumbBar, &QLineEdit::returnPressed, this, [this] {
        if (QFileInfo(shCrumbBar->text()).isDir())
            SetFolder(shCrumbBar->text());
        else
            shCrumbBar->setText(m_folder);
    });
    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_Add::btn_AddClick);
    connect(btn_Finish, &QPushButton::clicked, this, &Tfrm_Add::btn_FinishClick);

    const IniFile ini(SettingsPaths::SettingsFile());
    const int view = ini.ReadInteger(section, QStringLiteral("View"), 2);
    cb_View->setCurrentIndex(view >= 0 && view <= 2 ? view : 2);
    emit cb_View->currentIndexChanged(cb_View->currentIndex());
    if (ini.ValueExists(section, QStringLiteral("Height")) || ini.ValueExists(section, QStringLiteral("Width")))
        resize(ini.ReadInteger(section, QStringLiteral("Width"), 800), ini.ReadInteger(section, QStringLiteral("Height"), 600));
    const QString &pathSection = m_variant.pathSection.isEmpty() ? section : m_variant.pathSection;
    if (cb_Filter) {
        const int filter = ini.ReadInteger(pathSection, QStringLiteral("Filter"), 0);
        cb_Filter->setCurrentIndex(filter >= 0 && filter < cb_Filter->count() ? filter : 0);
        cb_FilterSelect(cb_Filter->currentIndex());
    }
    const QString path = ini.ReadString(pathSection, QStringLiteral("Path"), {});
    SetFolder(QFileInfo(path).isDir() ? path : QDir::homePath());
}

Tfrm_Add::~Tfrm_Add() { SaveSettings(); }

void Tfrm_Add::SetFolder(const QString &folder)
{
    m_folder = QDir(folder).absolutePath();
    const QModelIndex root = m_model->index(m_folder);
    lw_DataIcons->setRootIndex(root);
    lw_Data->setRootIndex(root);
    shCrumbBar->setText(m_folder);
    UpdateAddButton();
}

QAbstractItemView *Tfrm_Add::ActiveView() const
{
    return stack_Views->currentWidget() == lw_Data ? static_cast<QAbstractItemView *>(lw_Data) : lw_DataIcons;
}

QStringList Tfrm_Add::SelectedPaths() const
{
    QStringList paths;
    for (const QModelIndex &i : ActiveView()->selectionModel()->selectedRows())
        paths << m_model->filePath(i);
    return paths;
}

void Tfrm_Add::cb_FilterSelect(int index)
{
    if (index < 0 || index >= m_variant.filters.size())
        return;
    m_model->setNameFilters(m_variant.filters.at(index).second);
    UpdateAddButton();
}

void Tfrm_Add::UpdateAddButton() { btn_Add->setEnabled(ActiveView()->selectionModel()->hasSelection()); }

void Tfrm_Add::btn_AddClick()
{
    const QStringList paths = SelectedPaths();
    if (!paths.isEmpty())
        m_addPaths(paths);
}

void Tfrm_Add::closeEvent(QCloseEvent *event)
{
    SaveSettings();
    QDialog::closeEvent(event);
}

void Tfrm_Add::SaveSettings()
{
    if (m_saved)
        return;
    m_saved = true;
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    const QString &section = m_variant.section;
    const QString &pathSection = m_variant.pathSection.isEmpty() ? section : m_variant.pathSection;
    ini.WriteInteger(section, QStringLiteral("View"), cb_View->currentIndex());
    ini.WriteString(pathSection, QStringLiteral("Path"), m_folder);
    if (cb_Filter)
        ini.WriteInteger(pathSection, QStringLiteral("Filter"), cb_Filter->currentIndex());
    ini.WriteInteger(section, QStringLiteral("Height"), height());
    ini.WriteInteger(section, QStringLiteral("Width"), width());
    services::UpdateSettingsFile(ini, this);
}

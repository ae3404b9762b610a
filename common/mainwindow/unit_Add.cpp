/*
 * Lets the user browse the file system and add files and folders to a caller through the addPaths
 * callback. Free functions build the places list (home, user folders, mounted volumes, with pseudo
 * and system mounts filtered out) and the breadcrumb trail of a folder. Tfrm_Add shows one
 * QFileSystemModel in two stacked views, an icon/list view and a detail tree. SetFolder is the
 * single place where the current folder changes: it roots both views and rebuilds the path line
 * and crumbs. View, hidden-file tick, size, folder and filter are read from the settings file in
 * the constructor, and SaveSettings writes them back once, on close or on destruction, whichever
 * comes first.
 */
#include "common/mainwindow/unit_Add.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/dialogs/DialogChrome.h"
#include "common/services/FileIcons.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using unit_Translate::GetLangText;

namespace unit_Add {

namespace {

// Matches whole path components only: for "/media" it is true for "/media" and "/media/usb" and
// false for "/mediafiles". The folder must not end with a slash.
bool IsUnder(const QString &path, const QString &folder) { return path == folder || path.startsWith(folder + QLatin1Char('/')); }

}   // namespace

// Home comes first, then the standard user folders, then one entry per volume in the order given.
// A user folder is skipped if it is empty, equal to home, not an existing directory, or already
// listed. It is named by its last path component.
QList<Place> Places(const QList<Volume> &volumes)
{
    const QString home = QDir::homePath();
    QList<Place> places{{GetLangText(QStringLiteral("Strings"), QStringLiteral("Home"), QStringLiteral("Home")), home,
                         QStringLiteral("user-home")}};
    static const std::pair<QStandardPaths::StandardLocation, const char *> userFolders[] = {
        {QStandardPaths::DesktopLocation, "user-desktop"},     {QStandardPaths::DocumentsLocation, "folder-documents"},
        {QStandardPaths::DownloadLocation, "folder-download"}, {QStandardPaths::MusicLocation, "folder-music"},
        {QStandardPaths::PicturesLocation, "folder-pictures"}, {QStandardPaths::MoviesLocation, "folder-videos"}};
    for (const auto &[location, icon] : userFolders) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if (path.isEmpty() || path == QDir::cleanPath(home) || !QFileInfo(path).isDir())
            continue;
        if (std::any_of(places.cbegin(), places.cend(), [&](const Place &p) { return p.path == path; }))
            continue;
        places.append({QFileInfo(path).fileName(), path, QString::fromLatin1(icon)});
    }
    for (const Volume &v : volumes) {
        // Mounts under /media or /run/media get the removable-drive icon, and all others the
        // hard-disk icon. A volume without a name is called "File System" if it is "/", and
        // otherwise by its last path component, so "/mnt/data" becomes "data".
        const bool root = v.rootPath == QLatin1String("/");
        const bool removable = IsUnder(v.rootPath, QStringLiteral("/media")) || IsUnder(v.rootPath, QStringLiteral("/run/media"));
        QString name = v.name;
        if (name.isEmpty())
            name = root ? GetLangText(QStringLiteral("Strings"), QStringLiteral("FileSystem"), QStringLiteral("File System"))
                        : QFileInfo(v.rootPath).fileName();
        places.append({name, v.rootPath, removable ? QStringLiteral("drive-removable-media") : QStringLiteral("drive-harddisk")});
    }
    return places;
}

// Cleans each root path ("/mnt/x/" becomes "/mnt/x") and keeps only the first volume seen for each
// root. "/" is kept whatever its file system type. Other mounts are dropped when their type is in
// the pseudo list or they lie under /proc, /sys, /dev, /snap or /run, except /run/media. So
// "/run/media/u/stick" stays and "/run/user/1000" goes.
QList<Volume> UserVolumes(const QList<Volume> &mounted)
{
    static const QStringList pseudo{QStringLiteral("autofs"),     QStringLiteral("binfmt_misc"), QStringLiteral("bpf"),
                                    QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),     QStringLiteral("configfs"),
                                    QStringLiteral("debugfs"),    QStringLiteral("devpts"),      QStringLiteral("devtmpfs"),
                                    QStringLiteral("efivarfs"),   QStringLiteral("fusectl"),     QStringLiteral("hugetlbfs"),
                                    QStringLiteral("mqueue"),     QStringLiteral("nsfs"),        QStringLiteral("overlay"),
                                    QStringLiteral("proc"),       QStringLiteral("pstore"),      QStringLiteral("ramfs"),
                                    QStringLiteral("rpc_pipefs"), QStringLiteral("securityfs"),  QStringLiteral("selinuxfs"),
                                    QStringLiteral("sysfs"),      QStringLiteral("tmpfs"),       QStringLiteral("tracefs")};
    QList<Volume> volumes;
    // Searches the result list built so far, so a duplicate is detected against the volumes
    // already accepted.
    const auto known = [&](const QString &root) {
        return std::any_of(volumes.cbegin(), volumes.cend(), [&](const Volume &v) { return v.rootPath == root; });
    };
    for (const Volume &v : mounted) {
        const QString root = QDir::cleanPath(v.rootPath);
        if (root.isEmpty() || known(root))
            continue;
        if (root != QLatin1String("/")) {
            if (pseudo.contains(v.fileSystemType))
                continue;
            const bool system = IsUnder(root, QStringLiteral("/proc")) || IsUnder(root, QStringLiteral("/sys"))
                                || IsUnder(root, QStringLiteral("/dev")) || IsUnder(root, QStringLiteral("/snap"))
                                || (IsUnder(root, QStringLiteral("/run")) && !IsUnder(root, QStringLiteral("/run/media")));
            if (system)
                continue;
        }
        volumes.append({root, v.fileSystemType, v.name});
    }
    // The root first, the others as mounted.
    std::stable_partition(volumes.begin(), volumes.end(), [](const Volume &v) { return v.rootPath == QLatin1String("/"); });
    return volumes;
}

// Volumes that are invalid, not ready, or whose root is not a directory are dropped before
// UserVolumes filters the rest.
QList<Volume> MountedVolumes()
{
    QList<Volume> volumes;
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes())
        // A file mounted over another (a container's /etc/hosts) is no place to browse.
        if (s.isValid() && s.isReady() && QFileInfo(s.rootPath()).isDir())
            volumes.append({s.rootPath(), QString::fromUtf8(s.fileSystemType()), s.name()});
    return UserVolumes(volumes);
}

// Returns (caption, path) pairs that always start with the root. "/usr/share/doc" gives ("/","/"),
// ("usr","/usr"), ("share","/usr/share"), ("doc","/usr/share/doc"). An empty folder gives the root
// alone, and a relative "a/b" gives "/a" and "/a/b".
QList<QPair<QString, QString>> CrumbTrail(const QString &folder)
{
    QList<QPair<QString, QString>> trail{{QStringLiteral("/"), QStringLiteral("/")}};
    QString path;
    for (const QString &name : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + name;
        trail.append({name, path});
    }
    return trail;
}

}   // namespace unit_Add

// The variant supplies the caption, the settings sections and the optional filters. Widgets are
// built first and wired next. The stored settings are applied last, so the signals they trigger
// find every widget in place.
Tfrm_Add::Tfrm_Add(QWidget *owner, std::function<void(const QStringList &)> addPaths, AddDialogVariant variant)
    : QDialog(owner), m_addPaths(std::move(addPaths)), m_variant(std::move(variant))
{
    const QString &section = m_variant.section;
    setObjectName(QStringLiteral("frm_Add"));
    setWindowTitle(m_variant.caption.isEmpty() ? GetLangText(QStringLiteral("Captions"), QStringLiteral("AddData"),
                                                             QStringLiteral("Add files and folders"))
                                               : m_variant.caption);
    setFont(DialogChrome::IconFont());
    setMinimumSize(320, 240);
    resize(792, 573);

    m_model = new QFileSystemModel(this);
    // Asked for here first, in the window's thread; the model's worker asks it for the icons.
    services::FileIcons::Shared();
    // The model does not own the provider. The unique_ptr keeps it alive, and the destructor
    // deletes the model before it.
    m_iconProvider = std::make_unique<services::FileIconProvider>();
    m_model->setIconProvider(m_iconProvider.get());
    // Lists files, folders and system entries without "." and "..". The Hidden bit is added or
    // removed later by chk_HiddenClick.
    m_model->setFilter(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    m_model->setRootPath(QStringLiteral("/"));

    auto *top = new QHBoxLayout;
    btn_Up = new QPushButton(QStringLiteral("↑"), this);
    btn_Up->setFixedWidth(32);
    // The crumbs scroll sideways when the path is longer than the dialog is wide.
    auto *crumbScroll = new QScrollArea(this);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setWidgetResizable(true);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pnl_Crumbs = new QWidget(crumbScroll);
    pnl_Crumbs->setObjectName(QStringLiteral("pnl_Crumbs"));
    m_crumbLayout = new QHBoxLayout(pnl_Crumbs);
    m_crumbLayout->setContentsMargins(0, 0, 0, 0);
    m_crumbLayout->setSpacing(2);
    crumbScroll->setWidget(pnl_Crumbs);
    // The strip is as tall as a button plus the horizontal scroll bar, so the bar never covers the
    // crumbs.
    crumbScroll->setFixedHeight(btn_Up->sizeHint().height() + crumbScroll->horizontalScrollBar()->sizeHint().height());
    shCrumbBar = new QLineEdit(this);
    top->addWidget(btn_Up);
    top->addWidget(crumbScroll, 1);

    stack_Views = new QStackedWidget(this);
    lw_DataIcons = new QListView(stack_Views);
    lw_Data = new QTreeView(stack_Views);
    // Both views share the model and the selection rules, but each keeps its own selection model.
    // That is why the Add button and SelectedPaths look only at the view currently shown.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(lw_DataIcons), static_cast<QAbstractItemView *>(lw_Data)}) {
        v->setModel(m_model);
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfrm_Add::UpdateAddButton);
        // A double click on a folder opens it. A double click on a file does nothing.
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
            if (m_model->isDir(i))
                SetFolder(m_model->filePath(i));
        });
    }
    // The tree is used as a flat detail list: no expanding, sorted by name ascending.
    lw_Data->setRootIsDecorated(false);
    lw_Data->setItemsExpandable(false);
    lw_Data->setSortingEnabled(true);
    lw_Data->sortByColumn(0, Qt::AscendingOrder);
    stack_Views->addWidget(lw_DataIcons);
    stack_Views->addWidget(lw_Data);

    lw_Places = new QListWidget(this);
    lw_Places->setObjectName(QStringLiteral("lw_Places"));
    connect(lw_Places, &QListWidget::itemClicked, this, &Tfrm_Add::lw_PlacesClick);
    connect(lw_Places, &QListWidget::itemActivated, this, &Tfrm_Add::lw_PlacesClick);
    auto *split = new QSplitter(this);
    split->addWidget(lw_Places);
    split->addWidget(stack_Views);
    split->setStretchFactor(1, 1);
    split->setSizes({160, 600});

    auto *bottom = new QHBoxLayout;
    cb_View = new QComboBox(this);
    cb_View->addItems({GetLangText(QStringLiteral("Strings"), QStringLiteral("Icons"), QStringLiteral("Icons")),
                       GetLangText(QStringLiteral("Strings"), QStringLiteral("List"), QStringLiteral("List")),
                       GetLangText(QStringLiteral("Strings"), QStringLiteral("Details"), QStringLiteral("Details"))});
    btn_Add = new QPushButton(GetLangText(QStringLiteral("Buttons"), QStringLiteral("Add"), QStringLiteral("Add")), this);
    btn_Add->setEnabled(false);
    btn_Finish = new QPushButton(GetLangText(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close")), this);
    bottom->addWidget(cb_View);
    // Each filter is a caption (first) and a list of name patterns (second).
    // setNameFilterDisables(false) hides the entries that don't match instead of greying them out.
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
    chk_Hidden = new QCheckBox(GetLangText(QStringLiteral("Strings"), QStringLiteral("ShowHidden"),
                                           QStringLiteral("Show hidden files")),
                               this);
    chk_Hidden->setObjectName(QStringLiteral("chk_Hidden"));
    connect(chk_Hidden, &QCheckBox::clicked, this, &Tfrm_Add::chk_HiddenClick);
    bottom->addWidget(chk_Hidden);
    bottom->addStretch(1);
    bottom->addWidget(btn_Add);
    bottom->addWidget(btn_Finish);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(shCrumbBar);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    // Index 0 is the list view in icon mode, 1 the same view in list mode, and 2 the detail tree.
    // The Add button is re-checked because the other view may hold a different selection.
    connect(cb_View, &QComboBox::currentIndexChanged, this, [this](int index) {
        lw_DataIcons->setViewMode(index == 0 ? QListView::IconMode : QListView::ListMode);
        stack_Views->setCurrentWidget(index == 2 ? static_cast<QWidget *>(lw_Data) : lw_DataIcons);
        UpdateAddButton();
    });
    connect(btn_Up, &QPushButton::clicked, this, [this] {
        QDir d(m_folder);
        // cdUp fails at "/", so Up does nothing there.
        if (d.cdUp())
            SetFolder(d.absolutePath());
    });
    connect(shCrumbBar, &QLineEdit::returnPressed, this, &Tfrm_Add::shCrumbBarEnter);
    // Enter in the path line is the path line's alone: the dialog must not press a button with it
    // as well (the "up" button, its first, would open the parent of the folder just typed).
    shCrumbBar->installEventFilter(this);
    btn_Up->setAutoDefault(false);
    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_Add::btn_AddClick);
    connect(btn_Finish, &QPushButton::clicked, this, &Tfrm_Add::btn_FinishClick);

    const IniFile ini(SettingsPaths::SettingsFile());
    // The view defaults to 2 (Details), and any stored value outside 0..2 also gives 2.
    const int view = ini.ReadInteger(section, QStringLiteral("View"), 2);
    cb_View->setCurrentIndex(view >= 0 && view <= 2 ? view : 2);
    // After addItems the index is already 0, and setCurrentIndex(0) would not emit. The explicit
    // emit makes sure the stack and view mode always match the combo.
    emit cb_View->currentIndexChanged(cb_View->currentIndex());
    chk_Hidden->setChecked(ini.ReadBool(section, QStringLiteral("ShowHidden"), false));
    // setChecked does not emit clicked, so the handler is called directly to apply the stored tick
    // to the model.
    chk_HiddenClick();
    // The size is only restored if one was stored. A missing dimension falls back to 800 wide or
    // 600 high.
    if (ini.ValueExists(section, QStringLiteral("Height")) || ini.ValueExists(section, QStringLiteral("Width")))
        resize(ini.ReadInteger(section, QStringLiteral("Width"), 800), ini.ReadInteger(section, QStringLiteral("Height"), 600));
    // Path and filter come from pathSection when the variant names one, and otherwise from the
    // dialog's own section. SaveSettings writes them back by the same rule.
    const QString &pathSection = m_variant.pathSection.isEmpty() ? section : m_variant.pathSection;
    if (cb_Filter) {
        const int filter = ini.ReadInteger(pathSection, QStringLiteral("Filter"), 0);
        // A stored index outside the list falls back to the first filter. activated fires only for
        // user choices, so the filter is applied by a direct call.
        cb_Filter->setCurrentIndex(filter >= 0 && filter < cb_Filter->count() ? filter : 0);
        cb_FilterSelect(cb_Filter->currentIndex());
    }
    const QString path = ini.ReadString(pathSection, QStringLiteral("Path"), {});
    FillPlaces();
    // A stored path that is empty or no longer a directory falls back to the home folder.
    SetFolder(QFileInfo(path).isDir() ? path : QDir::homePath());
}

Tfrm_Add::~Tfrm_Add()
{
    // m_saved makes this a no-op if closeEvent has already saved.
    SaveSettings();
    delete m_model;   // its icon gatherer stops before the icon provider goes
}

void Tfrm_Add::shCrumbBarEnter()
{
    // Text that is not an existing directory is discarded, and the line shows the current folder
    // again.
    if (QFileInfo(shCrumbBar->text()).isDir())
        SetFolder(shCrumbBar->text());
    else
        shCrumbBar->setText(m_folder);
}

bool Tfrm_Add::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter are handled here and consumed, so neither the dialog's default-button logic
    // nor any other handler receives them.
    if (watched == shCrumbBar && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            shCrumbBarEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_Add::SetFolder(const QString &folder)
{
    // absolutePath turns a relative or unclean entry into the form used by the crumbs and the
    // settings. Both views are re-rooted, even the hidden one, so switching views keeps the
    // folder.
    m_folder = QDir(folder).absolutePath();
    const QModelIndex root = m_model->index(m_folder);
    lw_DataIcons->setRootIndex(root);
    lw_Data->setRootIndex(root);
    shCrumbBar->setText(m_folder);
    FillCrumbs();
    UpdateAddButton();
}

void Tfrm_Add::FillPlaces()
{
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    for (const unit_Add::Place &p : unit_Add::Places(unit_Add::MountedVolumes())) {
        // Falls back to the style's folder icon when the theme has no icon of that name. The path
        // kept in UserRole is what lw_PlacesClick reads.
        auto *item = new QListWidgetItem(QIcon::fromTheme(p.iconName, folder), p.name, lw_Places);
        item->setData(Qt::UserRole, p.path);
        item->setToolTip(p.path);
    }
}

void Tfrm_Add::lw_PlacesClick(QListWidgetItem *item)
{
    const QString path = item->data(Qt::UserRole).toString();
    // A place may have been unmounted or removed since the list was filled. A click on it is then
    // ignored.
    if (QFileInfo(path).isDir())
        SetFolder(path);
}

void Tfrm_Add::FillCrumbs()
{
    // Empties the layout, deleting each crumb button and the trailing stretch item. A stretch has
    // no widget, and deleting a null pointer is allowed.
    while (QLayoutItem *item = m_crumbLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[name, path] : unit_Add::CrumbTrail(m_folder)) {
        auto *b = new QToolButton(pnl_Crumbs);
        b->setObjectName(QStringLiteral("crumb"));
        b->setText(name);
        b->setToolTip(path);
        b->setAutoRaise(true);
        b->setCheckable(true);
        // Only the crumb of the current folder is shown checked, which is always the last one in
        // the trail.
        b->setChecked(path == m_folder);
        // Queued: the click removes the button that was clicked.
        connect(
            b, &QToolButton::clicked, this, [this, path = path] { SetFolder(path); }, Qt::QueuedConnection);
        m_crumbLayout->addWidget(b);
    }
    // The stretch keeps the crumbs packed to the left.
    m_crumbLayout->addStretch(1);
}

QList<QToolButton *> Tfrm_Add::CrumbButtons() const
{
    // Only buttons named "crumb" that are direct children of pnl_Crumbs are returned. Old crumbs
    // are deleted at once in FillCrumbs, so none of them are included.
    return pnl_Crumbs->findChildren<QToolButton *>(QStringLiteral("crumb"), Qt::FindDirectChildrenOnly);
}

void Tfrm_Add::chk_HiddenClick()
{
    // Only the Hidden bit is switched. AllDirs and the other flags set earlier stay as they are.
    const QDir::Filters hidden = chk_Hidden->isChecked() ? QDir::Hidden : QDir::Filters();
    m_model->setFilter((m_model->filter() & ~QDir::Hidden) | hidden);
    UpdateAddButton();
}

QAbstractItemView *Tfrm_Add::ActiveView() const
{
    // The list view serves both the Icons and the List choice, so only the detail tree needs
    // checking.
    return stack_Views->currentWidget() == lw_Data ? static_cast<QAbstractItemView *>(lw_Data) : lw_DataIcons;
}

QStringList Tfrm_Add::SelectedPaths() const
{
    QStringList paths;
    // selectedRows gives one index per selected row, so a row spanning several columns in the
    // detail view yields its path once.
    for (const QModelIndex &i : ActiveView()->selectionModel()->selectedRows())
        paths << m_model->filePath(i);
    return paths;
}

void Tfrm_Add::cb_FilterSelect(int index)
{
    // Ignores indexes outside the variant's filter list, such as -1.
    if (index < 0 || index >= m_variant.filters.size())
        return;
    m_model->setNameFilters(m_variant.filters.at(index).second);
    UpdateAddButton();
}

void Tfrm_Add::UpdateAddButton() { btn_Add->setEnabled(ActiveView()->selectionModel()->hasSelection()); }

void Tfrm_Add::btn_AddClick()
{
    const QStringList paths = SelectedPaths();
    // An empty selection does nothing. The dialog stays open after an add, so more can be added.
    if (!paths.isEmpty())
        m_addPaths(paths);
}

void Tfrm_Add::closeEvent(QCloseEvent *event)
{
    SaveSettings();
    QDialog::closeEvent(event);
}

// Written once per dialog: the first call sets m_saved, so closing and then destroying the dialog
// does not write twice.
void Tfrm_Add::SaveSettings()
{
    if (m_saved)
        return;
    m_saved = true;
    // The settings folder is created first, so the write has somewhere to go on a first run.
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    const QString &section = m_variant.section;
    const QString &pathSection = m_variant.pathSection.isEmpty() ? section : m_variant.pathSection;
    ini.WriteInteger(section, QStringLiteral("View"), cb_View->currentIndex());
    ini.WriteBool(section, QStringLiteral("ShowHidden"), chk_Hidden->isChecked());
    ini.WriteString(pathSection, QStringLiteral("Path"), m_folder);
    if (cb_Filter)
        ini.WriteInteger(pathSection, QStringLiteral("Filter"), cb_Filter->currentIndex());
    ini.WriteInteger(section, QStringLiteral("Height"), height());
    ini.WriteInteger(section, QStringLiteral("Width"), width());
    services::UpdateSettingsFile(ini, this);
}

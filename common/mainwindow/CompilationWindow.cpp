/*
 * Builds and runs the main window of a data compilation: a toolbar, a path history, a file list
 * showing one folder of the compilation document, a capacity row and a process panel for burning.
 * xml_Compilation holds the tree, while m_globalNode and str_GlobalPath name the folder in view;
 * FillList rebuilds the rows from them whenever the tree or the folder changes. Additions from the
 * Add dialog, paste, drops and the command line all go through drop_List into AddFiles, which
 * refreshes the totals, list and meter. Editing commands go to the EditorController, and a
 * burn::Job drives the process panel.
 */
#include "common/mainwindow/CompilationWindow.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/burn/RunFigures.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/LogColors.h"
#include "common/editor/ListOrder.h"
#include "common/compilation/ItemDate.h"
#include "common/compilation/TempList.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/mainwindow/unit_Add.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/mainwindow/unit_Adding.h"
#include "common/services/FileIcons.h"
#include "common/services/IconSets.h"
#include "common/services/MainServices.h"
#include "common/services/MainWindowFrame.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using burn::LogKind;
using compilation::Attr;
using compilation::CompilationDocument;

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Hidden data of a row, as the editor commands read it.
enum RowRole { SizeRole = Qt::UserRole + 3, SourceRole, KindRole, DirCountRole, FileCountRole, ParameterRole };

// Rows sort folders first (the ".." row on top), then by the sort column.
class FileRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // In ascending order ".." comes first, then folders, then files. For a descending sort Qt
    // swaps the operands of operator<, and the tie-breaks here return the other side, so ".." and
    // the folders still stay on top.
    bool operator<(const QTreeWidgetItem &o) const override
    {
        // The ".." row is recognised by its name together with folder kind "0"; a row named ".."
        // with file kind does not count.
        const bool up = text(0) == QLatin1String("..") && data(0, KindRole).toString() == QLatin1String("0");
        const bool oUp = o.text(0) == QLatin1String("..") && o.data(0, KindRole).toString() == QLatin1String("0");
        const Qt::SortOrder order = treeWidget() ? treeWidget()->header()->sortIndicatorOrder() : Qt::AscendingOrder;
        const bool asc = order == Qt::AscendingOrder;
        if (up != oUp)
            return asc ? up : oUp;
        const bool dir = data(0, KindRole).toString() == QLatin1String("0");
        const bool oDir = o.data(0, KindRole).toString() == QLatin1String("0");
        if (dir != oDir)
            return asc ? dir : oDir;
        // Rows of the same kind are compared by editor::CompareRows on the view's current sort
        // column, or column 0 outside a view.
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        // One default date format, built on first use, is shared by every comparison.
        static const compilation::ItemDateFormat dates;
        return editor::CompareRows(Row(), static_cast<const FileRow &>(o).Row(), col, dates) < 0;
    }

private:
    editor::ListRow Row() const
    {
        // Builds the editor's row from the name, the folder kind, the byte size in SizeRole, and
        // the Type and Modified texts.
        return {text(0), data(0, KindRole).toString() == QLatin1String("0"), data(0, SizeRole).toLongLong(), text(2), text(3)};
    }
};

QString TypeName(const QString &name, bool folder)
{
    // One MIME database serves the whole process. Folders get the description of inode/directory,
    // and files are matched by extension only, so their contents are never read.
    static QMimeDatabase db;
    if (folder)
        return db.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

}   // namespace

TCompilationWindow::TCompilationWindow(const QString &compilationType, const QString &paramExit, QWidget *parent)
    : QMainWindow(parent), CompilationType(compilationType), ParamExit(paramExit), DiscColor(0x00ABA601)
{
    // FormCreate
    m_sdk = new TFoxBurnerSDK(this);
    services::SetUpMainWindow(this, m_langFile, m_codePage);
    m_editor = std::make_unique<mainwindow::EditorController>(*this);
    // The job takes the engine component and this window, so it is created after the component.
    m_job = new burn::Job(*m_sdk, *this, this);
    // Controls must come first: BuildMenus connects to m_lwFiles and the toolbar buttons, and
    // ConnectJob binds the process panel built there.
    BuildControls();
    BuildMenus();
    ConnectJob();
    resize(880, 680);
    setMinimumSize(408, 320);
    // Asks for a file-list name. Open returns the chosen name, or empty on cancel. Save adds
    // ".vrel" to a name typed without a suffix and returns empty when the dialog is cancelled or
    // nothing is selected.
    ChooseFileList = [this](bool save) {
        const QString filter = QStringLiteral("Quellmore File List (*.vrel)");
        if (!save)
            return QFileDialog::getOpenFileName(this, {}, {}, filter);
        QFileDialog dlg(this, {}, {}, filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("vrel"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    DialogChrome::ArmStartTimer(tmr_Start, this, &TCompilationWindow::StartUp, Unattended());
    // Drops only start this timer; 100 ms later AddFiles reads whatever drop_List then holds.
    tmr_Add.setSingleShot(true);
    tmr_Add.setInterval(100);
    connect(&tmr_Add, &QTimer::timeout, this, [this] {
        tmr_Add.stop();
        AddFiles();
    });
    // The window starts with an empty document and its root in view.
    NewEmptyCompilation();
}

TCompilationWindow::~TCompilationWindow()
{
    // The job stops the engine and waits for its workers; it goes before the engine component.
    delete m_job;
    m_job = nullptr;
    unit_Translate::SetLanguageSource(nullptr, nullptr);
}

QPushButton *TCompilationWindow::ToolButton(const char *name, int standardPixmap)
{
    auto *b = new QPushButton(pnl_Toolbar);
    // The object name is the key for the toolbar-image look-up, so it is set before that look-up.
    b->setObjectName(QString::fromLatin1(name));
    // The window's toolbar images take the place of the style's icon (a look-up in the icon theme).
    if (!services::HasToolbarImage(services::ToolbarImageName(b)))
        b->setIcon(style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(36, 36);
    return b;
}

void TCompilationWindow::AddToolbarWidget(QWidget *widget, int index)
{
    // The stretch at the end stays last.
    m_toolbarLayout->insertWidget(index < 0 ? m_toolbarLayout->count() - 1 : index, widget);
}

// Moves the given widgets to the front of the toolbar in list order; widgets not in the list keep
// their relative order behind them.
void TCompilationWindow::OrderToolbar(const QList<QWidget *> &widgets)
{
    for (QWidget *w : widgets)
        m_toolbarLayout->removeWidget(w);
    for (qsizetype i = 0; i < widgets.size(); ++i)
        m_toolbarLayout->insertWidget(int(i), widgets[i]);
}

void TCompilationWindow::BuildControls()
{
    QVBoxLayout *outer = services::CentralColumn(this);
    QWidget *central = centralWidget();

    pnl_Toolbar = new QFrame(central);
    m_toolbarLayout = new QHBoxLayout(pnl_Toolbar);
    btn_NewFolder = ToolButton("btn_NewFolder", QStyle::SP_FileDialogNewFolder);
    btn_Remove = ToolButton("btn_Remove", QStyle::SP_TrashIcon);
    btn_Add = ToolButton("btn_Add", QStyle::SP_FileDialogStart);
    btn_Paste = ToolButton("btn_Paste", QStyle::SP_DialogOpenButton);
    // btn_Burn is made by hand, so it keeps the style's size instead of ToolButton's fixed 36 by
    // 36.
    btn_Burn = new QPushButton(pnl_Toolbar);
    btn_Burn->setObjectName(QStringLiteral("btn_Burn"));
    if (!services::HasToolbarImage(services::ToolbarImageName(btn_Burn)))
        btn_Burn->setIcon(style()->standardIcon(QStyle::SP_DriveCDIcon));
    btn_options = ToolButton("btn_options", QStyle::SP_FileDialogDetailedView);
    btn_Properties = ToolButton("btn_Properties", QStyle::SP_FileDialogInfoView);
    for (QPushButton *b : {btn_NewFolder, btn_Remove, btn_Add, btn_Paste, btn_Burn, btn_options, btn_Properties})
        m_toolbarLayout->addWidget(b);
    // The stretch holds the buttons at the left, and AddToolbarWidget inserts in front of it.
    m_toolbarLayout->addStretch(1);
    // Remove and Properties wait for a selection.
    for (QPushButton *b : {btn_Remove, btn_Properties})
        b->setEnabled(false);
    outer->addWidget(pnl_Toolbar);

    pnl_Project = new QFrame(central);
    auto *pl = new QVBoxLayout(pnl_Project);
    pnl_Top = new QFrame(pnl_Project);
    auto *top = new QHBoxLayout(pnl_Top);
    top->setContentsMargins(8, 4, 8, 4);
    txt_DiscName = new QLineEdit(pnl_Top);
    txt_DiscName->setObjectName(QStringLiteral("txt_DiscName"));
    txt_DiscName->setAlignment(Qt::AlignCenter);
    txt_DiscName->setFixedWidth(200);
    cb_Path = new QComboBox(pnl_Top);
    cb_Path->setObjectName(QStringLiteral("cb_Path"));
    top->addWidget(txt_DiscName);
    top->addWidget(cb_Path, 1);
    pl->addWidget(pnl_Top);

    m_lwFiles = new QTreeWidget(pnl_Project);
    m_lwFiles->setObjectName(QStringLiteral("lw_Files"));
    m_lwFiles->setColumnCount(4);
    m_lwFiles->setRootIsDecorated(false);
    m_lwFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lwFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lwFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lwFiles->setSortingEnabled(true);
    m_lwFiles->header()->setSortIndicator(0, Qt::AscendingOrder);
    // A click on another column sorts it ascending, whatever the style prefers.
    for (int i = 0; i < 4; ++i)
        m_lwFiles->headerItem()->setData(i, Qt::InitialSortOrderRole, Qt::AscendingOrder);
    m_lwFiles->header()->setSortIndicatorShown(true);
    m_lwFiles->header()->setStretchLastSection(false);
    // These are the same four widths as WindowState's defaults; saved widths replace them in
    // ApplyWindowSettings.
    const int widths[4] = {360, 140, 200, 140};
    for (int i = 0; i < 4; ++i)
        m_lwFiles->setColumnWidth(i, widths[i]);
    // The Modified column holds the whole of the longest date of the locale's format.
    {
        // A throwaway row on the stack measures the formatted date. It must be taken out of the
        // list before it goes out of scope, or the list would keep a pointer to a destroyed item.
        QTreeWidgetItem sample;
        sample.setText(3, compilation::ItemDateFormat().Format(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59))));
        m_lwFiles->addTopLevelItem(&sample);
        // The column never gets narrower than its default of 140.
        m_lwFiles->setColumnWidth(3, std::max(widths[3], static_cast<QAbstractItemView *>(m_lwFiles)->sizeHintForColumn(3)));
        m_lwFiles->takeTopLevelItem(0);
    }
    m_lwFiles->setAcceptDrops(true);
    m_lwFiles->setDragEnabled(true);
    m_lwFiles->setDragDropMode(QAbstractItemView::DragDrop);
    m_lwFiles->setDefaultDropAction(Qt::CopyAction);
    m_lwFiles->viewport()->setAcceptDrops(true);
    // Both the list and its viewport are filtered: key presses arrive at the list, and drag and
    // drop events arrive at the viewport.
    m_lwFiles->viewport()->installEventFilter(this);
    m_lwFiles->installEventFilter(this);
    m_lwFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lwFiles, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) { m_editor->lw_FilesDblClick(i); });
    connect(m_lwFiles, &QTreeWidget::itemSelectionChanged, this, [this] { m_editor->lw_FilesSelectItem(); });
    pl->addWidget(m_lwFiles, 1);

    // The note lies over the list while it is empty, and a click on it opens the Add dialog just
    // as the Add button does.
    pnl_Note = new TListNote(m_lwFiles);
    lbl_Note = pnl_Note->lbl_Note;
    connect(pnl_Note, &TListNote::clicked, this, &TCompilationWindow::btn_AddClick);

    cb_FS = new QComboBox(pnl_Project);
    cb_FS->setObjectName(QStringLiteral("cb_FS"));
    cb_FS->addItems({QStringLiteral("UDF"), QStringLiteral("ISO"), QStringLiteral("ISO+UDF")});
    Panel2 = services::MakeCapacityRow(pnl_Project, prg_Data, lbl_Total, lbl_Free, lbl_Current, cb_Disc, {cb_FS});
    connect(prg_Data, &ProgressWheel::clicked, this, &TCompilationWindow::prg_DataClick);
    pl->addWidget(Panel2);
    // A change of disc size or file system recomputes the capacity meter.
    connect(cb_Disc, &QComboBox::currentIndexChanged, this, [this] { UpdateCapacityMeter(); });
    connect(cb_FS, &QComboBox::currentIndexChanged, this, [this] { UpdateCapacityMeter(); });
    connect(cb_Path, &QComboBox::activated, this, &TCompilationWindow::cb_PathSelect);
    outer->addWidget(pnl_Project, 1);

    // The process panel shares the central column with the project panel and stays hidden until
    // the job shows it.
    pnl_Process = new TProcessPanel(central);
    pnl_Process->hide();
    outer->addWidget(pnl_Process, 1);
}

void TCompilationWindow::BuildMenus()
{
    using DialogChrome::MenuAction;
    // Menu titles stay empty until TranslateMainWindow fills them.
    Compilation1 = menuBar()->addMenu(QString());
    services::AddCompilationCommands(Compilation1, Burn1, New1, Open1, Save1, Options1);
    services::AddProgramCommands(Compilation1, ReturntoWelcomeScreen1, Exit1);

    Edit1 = menuBar()->addMenu(QString());
    AddFiles2 = MenuAction(Edit1, "AddFiles2", QKeySequence(Qt::CTRL | Qt::Key_D));
    Paste1 = MenuAction(Edit1, "Paste1", QKeySequence(Qt::CTRL | Qt::Key_V));
    SelectAll1 = MenuAction(Edit1, "SelectAll1", QKeySequence(Qt::CTRL | Qt::Key_A));
    NewFolder1 = MenuAction(Edit1, "NewFolder1", QKeySequence(Qt::Key_Insert));
    Rename1 = MenuAction(Edit1, "Rename1", QKeySequence(Qt::Key_F2));
    Properties1 = MenuAction(Edit1, "Properties1", QKeySequence(Qt::Key_F4));
    Remove1 = MenuAction(Edit1, "Remove1", QKeySequence(Qt::Key_Delete));

    Help1 = services::AddHelpMenu(menuBar(), Help2, About1);

    // The popup repeats the Edit commands without shortcuts, so each key is bound only once, on
    // the Edit menu's actions.
    mnu_Popup = new QMenu(this);
    AddFiles1 = MenuAction(mnu_Popup, "AddFiles1");
    Paste2 = MenuAction(mnu_Popup, "Paste2");
    SelectAll2 = MenuAction(mnu_Popup, "SelectAll2");
    NewFolder2 = MenuAction(mnu_Popup, "NewFolder2");
    Rename2 = MenuAction(mnu_Popup, "Rename2");
    Properties2 = MenuAction(mnu_Popup, "Properties2");
    Remove2 = MenuAction(mnu_Popup, "Remove2");
    connect(m_lwFiles, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnu_Popup->popup(m_lwFiles->viewport()->mapToGlobal(p)); });

    // Rename, Remove and Properties follow the selection (ShowSelection).
    for (QAction *a : {Rename1, Properties1, Remove1, Rename2, Properties2, Remove2})
        a->setEnabled(false);
    // Both menus refresh their enabled states each time they open.
    connect(Edit1, &QMenu::aboutToShow, this, &TCompilationWindow::Edit1Click);
    connect(mnu_Popup, &QMenu::aboutToShow, this, &TCompilationWindow::mnu_PopupPopup);
    connect(New1, &QAction::triggered, this, [this] { m_editor->NewCompilation1Click(); });
    for (QAction *a : {NewFolder1, NewFolder2})
        connect(a, &QAction::triggered, this, [this] { m_editor->btn_NewFolderClick(); });
    connect(btn_NewFolder, &QPushButton::clicked, this, [this] { m_editor->btn_NewFolderClick(); });
    for (QAction *a : {Rename1, Rename2})
        connect(a, &QAction::triggered, this, [this] { m_editor->btn_RenameClick(); });
    for (QAction *a : {Remove1, Remove2})
        connect(a, &QAction::triggered, this, [this] { m_editor->btn_RemoveClick(); });
    connect(btn_Remove, &QPushButton::clicked, this, [this] { m_editor->btn_RemoveClick(); });
    for (QAction *a : {Properties1, Properties2})
        connect(a, &QAction::triggered, this, [this] { m_editor->Properties1Click(); });
    connect(btn_Properties, &QPushButton::clicked, this, [this] { m_editor->Properties1Click(); });

    connect(Open1, &QAction::triggered, this, &TCompilationWindow::LoadFileList1Click);
    connect(Save1, &QAction::triggered, this, &TCompilationWindow::SaveFileList1Click);
    services::ConnectProgramCommands(this, Exit1, ReturntoWelcomeScreen1, Help2, About1);
    for (QAction *a : {AddFiles2, AddFiles1})
        connect(a, &QAction::triggered, this, &TCompilationWindow::btn_AddClick);
    connect(btn_Add, &QPushButton::clicked, this, &TCompilationWindow::btn_AddClick);
    for (QAction *a : {Paste1, Paste2})
        connect(a, &QAction::triggered, this, &TCompilationWindow::Paste1Click);
    connect(btn_Paste, &QPushButton::clicked, this, &TCompilationWindow::Paste1Click);
    for (QAction *a : {SelectAll1, SelectAll2})
        connect(a, &QAction::triggered, this, &TCompilationWindow::SelectAll1Click);
    connect(txt_DiscName, &QLineEdit::textChanged, this, &TCompilationWindow::txt_DiscNameChange);
}

void TCompilationWindow::ConnectJob()
{
    // What the job reports, shown in the process panel; the project panel and the menus make way.
    pnl_Process->Bind(*m_job);
    // When the job shows its process view, the project panel hides and the menus and toolbar
    // switch off; ShowProjectPanel brings them back.
    connect(m_job, &burn::Job::ProcessShown, this, [this] {
        pnl_Project->hide();
        EnableMainControls(false);
    });
    connect(m_job, &burn::Job::Finished, this, &TCompilationWindow::JobFinished);
    connect(pnl_Process->btn_Advance, &QPushButton::clicked, this, &TCompilationWindow::btn_AdvanceClick);
}

// Every visible text comes from the language file with an English default. The str_ fields keep
// texts used later by Words, the capacity texts and the process panel.
void TCompilationWindow::TranslateMainWindow()
{
    pnl_Process->Translate();
    str_Disc = T("Menus", "Disc", "Disc");
    const QString paste = T("Menus", "Paste", "Paste");
    btn_Paste->setToolTip(paste + QStringLiteral(" (Ctrl+V)"));
    Paste1->setText(paste);
    Paste2->setText(paste);
    services::TranslateProgramCommands(Exit1, ReturntoWelcomeScreen1, Help1, Help2, About1);
    SelectAll1->setText(T("Menus", "SelectAll", "Select all"));
    SelectAll2->setText(SelectAll1->text());
    Compilation1->setTitle(T("Menus", "Compilation", "Compilation"));
    New1->setText(T("Menus", "NewCompilation", "New compilation"));
    const QString remove = T("Buttons", "Remove", "Remove");
    btn_Remove->setToolTip(remove + QStringLiteral(" (Del)"));
    Remove1->setText(remove);
    Remove2->setText(remove);
    str_DiscProgress = T("Captions", "DiscProgress", "Disc progress:");
    pnl_Process->SetDiscProgressText(str_DiscProgress);
    Rename1->setText(T("Captions", "Rename", "Rename"));
    Rename2->setText(Rename1->text());
    NewFolder1->setText(T("Captions", "NewFolder", "New folder"));
    NewFolder2->setText(NewFolder1->text());
    m_lwFiles->setHeaderLabels({T("Captions2", "DataColumn1", "Name"), T("Captions2", "DataColumn2", "Size"),
                                T("Captions2", "DataColumn3", "Type"), T("Captions2", "DataColumn4", "Modified")});
    str_Files = T("Strings", "Files", "Files:");
    str_Folders = T("Strings", "Folders", "Folders:");
    str_OF = T("Strings", "Of", "of");
    str_Bytes = T("Strings2", "Bytes", "bytes");
    str_KB = T("Strings2", "KB", "KB");
    str_MB = T("Strings2", "MB", "MB");
    str_GB = T("Strings2", "GB", "GB");
    const QString properties = T("v2.1.2", "Properties2", "Properties");
    btn_Properties->setToolTip(properties + QStringLiteral(" (F4)"));
    Properties1->setText(properties);
    Properties2->setText(properties);
    Open1->setText(T("v2.2", "Load", "Load file list..."));
    Save1->setText(T("v2.2", "Save", "Save file list..."));
    const QString options = T("v2.3.3", "Options", "Options");
    btn_options->setToolTip(options + QStringLiteral(" (F10)"));
    Options1->setText(options);
    lbl_Note->setText(T("v3.0", "ClickFiles", "Click here to add files"));
    // The key shown in each tooltip matches the shortcut set on the action in BuildMenus.
    btn_NewFolder->setToolTip(T("v3.0", "MakeFolder", "Make folder") + QStringLiteral(" (Ins)"));
    const QString add = T("v3.0", "AddFiles", "Add files");
    AddFiles1->setText(add + QStringLiteral("..."));
    btn_Add->setToolTip(add + QStringLiteral(" (Ctrl+D)"));
    AddFiles2->setText(add);
    Edit1->setTitle(T("v3.0", "Edit", "Edit"));
    str_Verify = T("Strings2", "VerifyFile", "Verifying file:");
    str_Checked = T("Strings2", "Checked", "files checked");
}

void TCompilationWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (services::FirstShowing(this, m_shown))
        FormShow();
}

compilation::CapacityWords TCompilationWindow::Words() const
{
    compilation::CapacityWords w;
    w.SizeOnDisc = T("v11.1", "SizeonDisc", "Size on disc:");
    // A word the window has not yet translated keeps CapacityWords' own default. SizeonDisc, Free
    // and MBRequired are looked up again on every call.
    w.Files = str_Files.isEmpty() ? w.Files : str_Files;
    w.Folders = str_Folders.isEmpty() ? w.Folders : str_Folders;
    w.FreeSpace = T("Captions3", "Free", "Free space:");
    w.MB = str_MB.isEmpty() ? w.MB : str_MB;
    w.GB = str_GB.isEmpty() ? w.GB : str_GB;
    w.MBRequired = T("Strings2", "MBRequired", "MB required");
    return w;
}

void TCompilationWindow::NewCompilation()
{
    m_toDo.Clear();
    NewEmptyCompilation();
    UpdateCapacityMeter();
}

// Resets the document, totals and path history to a single root entry. The root is "\\" inside the
// document and DisplayPath's form in the combo.
void TCompilationWindow::NewEmptyCompilation()
{
    m_toDo.Clear();
    SetTotals({});
    // SessionUsedSize feeds the capacity estimate, so a new compilation starts it at zero.
    SessionUsedSize = 0;
    cb_Path->clear();
    cb_Path->addItem(compilation::DisplayPath(QStringLiteral("\\")));
    cb_Path->setCurrentIndex(0);
    xml_Compilation.New();
    m_globalNode = xml_Compilation.RootElement();
    str_GlobalPath = QStringLiteral("\\");
    FillList(QStringLiteral("\\"));
    UpdateCapacityMeter();
}

void TCompilationWindow::UseEditorRules(const editor::EditorRules &rules) { m_editor->SetRules(rules); }

void TCompilationWindow::SetTotals(const compilation::Totals &t)
{
    int_TotalSize = t.Size;
    int_TotalFiles = t.Files;
    int_TotalFolders = t.Folders;
}

// A path the document does not know leaves m_globalNode at the folder it already held.
void TCompilationWindow::FindGlobalNode(const QString &Dir)
{
    if (pugi::xml_node n = xml_Compilation.FindFolder(Dir))
        m_globalNode = n;
}

// Rebuilds the rows of folder Dir from the document. Sorting is off while the rows go in, so Qt
// sorts once when it is switched back on instead of after each insert.
void TCompilationWindow::FillList(const QString &Dir)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lwFiles->setUpdatesEnabled(false);
    m_lwFiles->setSortingEnabled(false);
    m_lwFiles->clearSelection();
    m_lwFiles->clear();
    // The root needs no search: it is always the document's root element.
    if (Dir == QLatin1String("\\")) {
        str_GlobalPath = Dir;
        m_globalNode = xml_Compilation.RootElement();
    } else {
        str_GlobalPath = Dir;
        FindGlobalNode(Dir);
    }
    const QLocale loc;
    static const compilation::ItemDateFormat dates;
    services::FileIcons &icons = services::FileIcons::Shared();
    const QIcon folderIcon = icons.Folder();
    const QString folderType = TypeName({}, true);
    QList<QTreeWidgetItem *> rows;
    for (pugi::xml_node c = m_globalNode.first_child(); c; c = c.next_sibling()) {
        const bool dir = compilation::IsDir(c);
        // Children that are neither folders nor files get no row.
        if (!dir && !compilation::IsFile(c))
            continue;
        auto *row = new FileRow;
        const QString name = Attr(c, "name");
        row->setText(0, name);
        qint64 size = 0;
        if (dir) {
            // A folder's size and its file and folder counts come from the editor rules, so they
            // can differ from the document's own totals.
            const compilation::Totals t = editor::ItemTotals(c, m_editor->Rules());
            size = t.Size;
            row->setIcon(0, folderIcon);
            row->setText(2, folderType);
            // A folder row's source is its path inside the document; a file row's source is its
            // source attribute.
            row->setData(0, SourceRole, NodePath(c));
            // Kind "0" marks a folder and "1" a file; FileRow and the editor read this text.
            row->setData(0, KindRole, QStringLiteral("0"));
            row->setData(0, DirCountRole, t.Folders);
            row->setData(0, FileCountRole, t.Files);
        } else {
            // A missing size attribute counts as 0 bytes.
            size = c.attribute("size").as_llong();
            row->setIcon(0, icons.ForFile(name));
            row->setText(2, TypeName(name, false));
            row->setData(0, SourceRole, Attr(c, "source"));
            row->setData(0, KindRole, QStringLiteral("1"));
            row->setData(0, DirCountRole, 0);
            row->setData(0, FileCountRole, 1);
        }
        row->setText(1, loc.toString(size));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(3, compilation::ItemDateText(c, dates));
        row->setData(0, SizeRole, size);
        row->setData(0, ParameterRole, Attr(c, "parameter"));
        rows << row;
    }
    // Below the root, a ".." row with kind "0" and no source leads to the parent folder, and
    // FileRow keeps it on top.
    if (Dir != QLatin1String("\\")) {
        auto *up = new FileRow;
        up->setText(0, QStringLiteral(".."));
        up->setIcon(0, folderIcon);
        up->setData(0, SizeRole, 0);
        up->setData(0, KindRole, QStringLiteral("0"));
        rows.prepend(up);
    }
    m_lwFiles->addTopLevelItems(rows);
    m_lwFiles->setSortingEnabled(true);
    // The history shows the paths with "/".
    const QString shown = compilation::DisplayPath(str_GlobalPath);
    // The match is exact and case-sensitive, so "/A" and "/a" are separate history entries.
    const int found = cb_Path->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        cb_Path->setCurrentIndex(found);
    } else {
        cb_Path->addItem(shown);
        // A folder not yet in the history is appended and selected, so the history grows in the
        // order folders are visited.
        cb_Path->setCurrentIndex(cb_Path->count() - 1);
    }
    lbl_Current->clear();
    m_lwFiles->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TCompilationWindow::ShowSelection(const QString &text, bool itemsSelected)
{
    lbl_Current->setText(text);
    btn_Remove->setEnabled(itemsSelected);
    btn_Properties->setEnabled(itemsSelected);
    // The keys of the commands work with the menus closed, so the actions follow at once.
    for (QAction *a : {Rename1, Remove1, Properties1, Rename2, Remove2, Properties2})
        a->setEnabled(itemsSelected);
}

// The Edit menu refreshes as it opens: Rename and Remove follow btn_Remove, and Select all needs
// at least one row.
void TCompilationWindow::Edit1Click()
{
    Rename1->setEnabled(btn_Remove->isEnabled());
    Remove1->setEnabled(btn_Remove->isEnabled());
    Properties1->setEnabled(btn_Properties->isEnabled());
    SelectAll1->setEnabled(m_lwFiles->topLevelItemCount() > 0);
}

void TCompilationWindow::mnu_PopupPopup()
{
    // Paste is offered only when the clipboard holds files.
    Paste2->setEnabled(!GetClipboardFiles(QApplication::clipboard()->mimeData()).isEmpty());
    SelectAll2->setEnabled(m_lwFiles->topLevelItemCount() > 0);
    for (QAction *a : {Remove2, Rename2, Properties2})
        a->setEnabled(btn_Remove->isEnabled());
}

void TCompilationWindow::cb_PathSelect(int index)
{
    // The combo shows paths with "/", while the document uses "\\".
    const QString path = compilation::PathFromDisplay(cb_Path->itemText(index));
    if (path == QLatin1String("\\") || xml_Compilation.FindFolder(path)) {
        FillList(path);
    } else {
        // The folder is gone (removed, renamed or moved): forget it and show the root.
        cb_Path->removeItem(index);
        // Index 0 is always the root entry, put there by NewEmptyCompilation and LoadFileList.
        cb_Path->setCurrentIndex(0);
        FillList(QStringLiteral("\\"));
    }
    UpdateCapacityMeter();
}

void TCompilationWindow::UpdateCapacityMeter()
{
    // The note shows only while the list has no rows.
    pnl_Note->ShowFor(m_lwFiles->topLevelItemCount() == 0);
    const compilation::CapacityEstimate e = EstimateCapacity();
    const compilation::CapacityTexts t = compilation::FormatCapacity(e, TotalsNow(), Words());
    // Over capacity the wheel takes a fixed colour; otherwise it uses the chosen DiscColor.
    prg_Data->SetColorDoneMax(e.Over() ? ValueForms::BgrToQColor(4147676) : ValueForms::BgrToQColor(DiscColor));
    prg_Data->SetPosition(e.Percent);
    prg_Data->setToolTip(t.Hint);
    lbl_Free->setText(t.Free);
    lbl_Total->setText(t.Total);
}

compilation::CapacityEstimate TCompilationWindow::EstimateCapacity()
{
    // The combo indices go straight into the estimate together with the session's used size.
    return compilation::EstimateCapacity(TotalsNow(), cb_FS->currentIndex(), cb_Disc->currentIndex(), SessionUsedSize);
}

void TCompilationWindow::prg_DataClick()
{
    // The meter is redrawn only when a new colour was chosen.
    if (services::ChooseDiscColor(this, DiscColor))
        UpdateCapacityMeter();
}

// Adds drop_List into the folder in view through the modal adding dialog, then shows or logs what
// was skipped or renamed. An empty list does nothing at all.
void TCompilationWindow::AddFiles()
{
    if (drop_List.isEmpty())
        return;
    // The totals start from the current count, and the dialog changes this copy in place.
    compilation::Totals totals = TotalsNow();
    {
        // The block ends the dialog's life before the totals, the list and the meter are
        // refreshed.
        Tfrm_Adding adding(this, xml_Compilation, m_globalNode, totals, drop_List);
        // Each replaced item is recorded in m_toDo, and the totals also lose what the editor rules
        // count beyond the document's count. For example, if the document counts 100 bytes and the
        // rules count 120, totals.Size drops by a further 20.
        adding.OnReplacing = [this, &totals](pugi::xml_node existing) {
            m_toDo.RecordRemoval(existing);
            // The adding takes away what the document counts; these rules may count more of it.
            totals.Size -= editor::ItemTotals(existing, m_editor->Rules()).Size - CompilationDocument::ItemTotals(existing).Size;
        };
        adding.ReplaceEmptyFolders = ReplacesEmptyFolders();
        adding.Unattended = Unattended();
        adding.exec();
        LastWarnings = adding.Warnings();
        LastErrors = adding.Errors();
    }
    SetTotals(totals);
    FillList(str_GlobalPath);
    UpdateCapacityMeter();
    if (Unattended()) {
        // An unattended run must not stop at a question: each item is a line of its own.
        for (const QString &e : std::as_const(LastErrors))
            ShowMessage(QMessageBox::Critical, e);
        for (const QString &w : std::as_const(LastWarnings))
            ShowMessage(QMessageBox::Warning, w);
        return;
    }
    const QStringList all = LastErrors + LastWarnings;
    if (all.isEmpty())
        return;
    // At most 15 lines are listed: 20 problems show 15 lines and then "... and 5 more.".
    QStringList shown = all.mid(0, 15);
    if (all.size() > shown.size())
        shown << T("Messages2", "AndMore", "... and %1 more.").arg(all.size() - shown.size());
    // The box is Critical when any error is present and a Warning otherwise.
    platform::Messages().Show(this, LastErrors.isEmpty() ? QMessageBox::Warning : QMessageBox::Critical,
                              T("Messages2", "SomeSkipped", "Some items were skipped or renamed:") + QStringLiteral("\n\n")
                                  + shown.join(QLatin1Char('\n')));
}

// Returns true when the adding recorded no error. A missing path or a list that fails to load
// shows a warning and returns false.
bool TCompilationWindow::AddCommandLinePath(const QString &path)
{
    const mainwindow::PathPlan plan = mainwindow::PlanPath(path, SettingsPaths::SettingsFolder());
    const auto missing = [&](const QString &what) {
        ShowMessage(QMessageBox::Warning, T("Messages2", "AddSkipped", "Skipped \"%1\": %2.")
                                              .arg(what, T("Messages2", "AddMissing", "it does not exist")));
        return false;
    };
    // Clearing first keeps the problems of an earlier adding from deciding this result.
    drop_List.clear();
    LastErrors.clear();
    LastWarnings.clear();
    switch (plan.kind) {
    case mainwindow::PathPlan::TempList: {
        const QString list = plan.paths.first();
        if (!QFileInfo::exists(list))
            return missing(list);
        QString error;
        // A load error ends the call here, even if some paths were read.
        drop_List = compilation::LoadTempListFile(list, &error);
        if (!error.isEmpty()) {
            ShowMessage(QMessageBox::Warning, error);
            return false;
        }
        break;
    }
    case mainwindow::PathPlan::FileList:
        if (!plan.exists)
            return missing(path);
        // A file list goes through LoadFileList instead of AddFiles, and its result is returned
        // directly.
        return LoadFileList(path);
    case mainwindow::PathPlan::FolderContents:
        if (!plan.exists)
            return missing(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
        drop_List = plan.paths;
        break;
    // Folder and File plans pass on their single path. A None plan, from an empty parameter, has
    // no paths, adds nothing and returns true.
    default: drop_List = plan.paths; break;
    }
    if (!drop_List.isEmpty())
        AddFiles();
    return LastErrors.isEmpty();
}

void TCompilationWindow::ApplyWindowSettings(const mainwindow::WindowSettings &w)
{
    // Only widths present in the file change the columns.
    for (int i = 0; i < 4; ++i)
        if (w.Columns[i])
            m_lwFiles->setColumnWidth(i, *w.Columns[i]);
    // A missing dimension keeps the window's current one.
    if (w.Height || w.Width)
        resize(w.Width.value_or(width()), w.Height.value_or(height()));
    if (w.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    {
        // With signals blocked, setting FS does not recompute the meter before the rest of the
        // settings are applied.
        const QSignalBlocker block(cb_FS);
        cb_FS->setCurrentIndex(w.FS);
    }
    ApplyToolbarImages(w.Icons);
    DiscColor = w.DiscColor;
    prg_Data->SetColorDoneMax(ValueForms::BgrToQColor(DiscColor));
    if (!w.Theme.isEmpty())
        ApplyTheme(w.Theme);
}

mainwindow::WindowState TCompilationWindow::WindowStateNow() const
{
    mainwindow::WindowState s;
    s.Maximized = isMaximized();
    s.Height = height();
    s.Width = width();
    for (int i = 0; i < 4; ++i)
        s.Columns[i] = m_lwFiles->columnWidth(i);
    // Device and Media keep WindowState's defaults here.
    s.FS = cb_FS->currentIndex();
    s.DiscColor = DiscColor;
    return s;
}

// An empty discSizes offers every size from 0 to kDiscSizeCount - 1.
void TCompilationWindow::ShowWindowFirst(const QString &title, int discIndex, const QList<int> &discSizes)
{
    str_Files1 = T("v8.0", "files", "files");
    str_MB = T("Strings2", "MB", "MB");
    str_GB = T("Strings2", "GB", "GB");
    {
        // With signals blocked, filling the disc combo does not recompute the meter for each entry
        // added.
        const QSignalBlocker block(cb_Disc);
        cb_Disc->clear();
        QList<int> sizes = discSizes;
        if (sizes.isEmpty())
            for (int i = 0; i < compilation::kDiscSizeCount; ++i)
                sizes << i;
        for (int i : std::as_const(sizes))
            cb_Disc->addItem(compilation::DiscSizeName(i) + (compilation::DiscSizeInMB(i) ? str_MB : str_GB));
        cb_Disc->setCurrentIndex(discIndex);
    }
    setWindowTitle(title + QStringLiteral(" - Quellmore"));
    // Boot compilations hide the file-system choice.
    cb_FS->setVisible(!IsBoot());
    raise();
    activateWindow();
    TranslateMainWindow();
    lbl_Current->clear();
    lbl_Total->setText(compilation::EmptySizeText(Words()));
    lbl_Free->clear();
    DialogChrome::PaintNow(this);   // drawn before the start-up runs, without handling other events
    // When AutoStart is set, the start timer runs StartUp after the window has been painted.
    if (AutoStart)
        tmr_Start.start();
}

// Collects the burn input from the window: the boot mode, the FS and disc indices, the document
// root, the file count and the date settings taken from fields.
burn::DataDiscJob TCompilationWindow::CompilationJobInput(const burn::OptionFields &fields) const
{
    burn::DataDiscJob in;
    in.bootMode = IsBoot();
    in.fsIndex = cb_FS->currentIndex();
    in.discSizeIndex = cb_Disc->currentIndex();
    in.fields = fields;
    in.root = xml_Compilation.RootElement();
    in.totalFiles = int_TotalFiles;
    in.prepare.dateMode = fields.int_Date;
    in.prepare.compilationDate = date_Compilation;
    in.prepare.customCreated = fields.date_CustomCreated;
    in.prepare.customModified = fields.date_CustomModified;
    in.prepare.customAccessed = fields.date_CustomAccessed;
    return in;
}

void TCompilationWindow::btn_AddClick()
{
    // The Add dialog hands its chosen paths back through this callback, which adds them at once.
    Tfrm_Add add(
        this,
        [this](const QStringList &paths) {
            drop_List = paths;
            AddFiles();
        },
        AddVariant());
    add.exec();
}

void TCompilationWindow::DropFiles(const QStringList &paths)
{
    drop_List = paths;
    tmr_Add.start();   // the drag ends before the scan starts
}

QStringList TCompilationWindow::GetClipboardFiles(const QMimeData *mime) { return services::GetClipboardFiles(mime); }

void TCompilationWindow::Paste1Click()
{
    // With the disc name focused, the command pastes text there instead of adding files.
    if (txt_DiscName->hasFocus()) {
        txt_DiscName->paste();
        return;
    }
    drop_List = GetClipboardFiles(QApplication::clipboard()->mimeData());
    AddFiles();
}

void TCompilationWindow::SelectAll1Click()
{
    if (txt_DiscName->hasFocus())
        txt_DiscName->selectAll();
    else
        m_lwFiles->selectAll();
}

void TCompilationWindow::txt_DiscNameChange(const QString &text)
{
    // Text equal to DiscLabel is not written to DiscTitle.
    if (text != DiscLabel)
        DiscTitle() = text;
}

// Returns true only when the pointer is over a row that may take the drop. A row that refuses it
// ignores the event.
bool TCompilationWindow::lw_FilesDragOver(QDropEvent *event)
{
    QTreeWidgetItem *row = m_lwFiles->itemAt(event->position().toPoint());
    if (row && !m_editor->CanDropOn(row)) {
        event->ignore();
        return false;
    }
    // Elsewhere the drop is allowed but does nothing. The copy action keeps the list from
    // removing the dragged rows itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return row != nullptr;
}

bool TCompilationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Enter opens the current row as a double click would, and Backspace goes to the parent
    // folder; both act only without modifiers.
    if (watched == m_lwFiles && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            m_editor->lw_FilesDblClick(m_lwFiles->currentItem());
            return true;
        }
        if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Backspace) {
            m_editor->btn_ParentClick();
            return true;
        }
    }
    if (watched == m_lwFiles->viewport()) {
        // Rows dragged inside the list move items into the folder under the pointer.
        if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            && static_cast<QDropEvent *>(event)->source() == m_lwFiles) {
            // Accept or ignore is set on the event inside lw_FilesDragOver; its return value
            // matters only for the drop.
            lw_FilesDragOver(static_cast<QDropEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::Drop && static_cast<QDropEvent *>(event)->source() == m_lwFiles) {
            auto *e = static_cast<QDropEvent *>(event);
            // The move happens only over a row that accepts it.
            if (lw_FilesDragOver(e))
                m_editor->DropOn(m_lwFiles->itemAt(e->position().toPoint()));
            return true;
        }
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            // Drops from other programs have no source widget, and only their URLs are taken.
            if (e->mimeData()->hasUrls() && e->source() == nullptr) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            if (e->mimeData()->hasUrls() && e->source() == nullptr) {
                QStringList paths;
                // URLs that are not local files are left out without a message.
                for (const QUrl &u : e->mimeData()->urls())
                    if (u.isLocalFile())
                        paths << u.toLocalFile();
                e->acceptProposedAction();
                DropFiles(paths);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TCompilationWindow::LoadFileList(const QString &FileName)
{
    // A missing file returns false without any message.
    if (!QFileInfo::exists(FileName))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = xml_Compilation.LoadFileList(FileName, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowMessage(QMessageBox::Warning, error);
        return false;
    }
    // The totals are recounted with the editor rules over the whole loaded tree.
    SetTotals(editor::SubtreeTotals(xml_Compilation.RootElement(), m_editor->Rules()));
    cb_Path->clear();
    cb_Path->addItem(compilation::DisplayPath(QStringLiteral("\\")));
    cb_Path->setCurrentIndex(0);
    txt_DiscName->setText(xml_Compilation.Name());
    m_globalNode = xml_Compilation.RootElement();
    FillList(QStringLiteral("\\"));
    UpdateCapacityMeter();
    return true;
}

void TCompilationWindow::LoadFileList1Click()
{
    const QString name = ChooseFileList(false);
    if (!name.isEmpty() && QFileInfo::exists(name))
        LoadFileList(name);
}

bool TCompilationWindow::SaveFileList1Click()
{
    const QString name = ChooseFileList(true);
    // A cancelled dialog returns true, as a successful save does.
    if (name.isEmpty())
        return true;
    // The disc name is stored in the list before the file is written.
    xml_Compilation.SetName(txt_DiscName->text());
    QString error;
    if (xml_Compilation.SaveFileList(name, &error))
        return true;
    platform::Messages().Show(this, QMessageBox::Warning, error);
    return false;
}

void TCompilationWindow::EnableMainControls(bool Value)
{
    for (QMenu *m : MainMenus())
        m->setEnabled(Value);
    // Menus are only disabled, while the toolbar is hidden entirely.
    pnl_Toolbar->setVisible(Value);
}

void TCompilationWindow::ShowMessage(QMessageBox::Icon icon, const QString &text)
{
    // Attended runs show a message box. Unattended runs write one line to stderr and add it to the
    // job log as an error, whatever the icon.
    if (!Unattended()) {
        platform::Messages().Show(this, icon, text);
        return;
    }
    // Line breaks become spaces, so each message stays on one line.
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(line));
    fflush(stderr);
    m_job->Log().Add(burn::Stamped(line), LogKind::Error);
}

void TCompilationWindow::EndUnattendedRun()
{
    // An unattended run that ends here always reports failure.
    m_exitStatus = 1;
    QString error;
    // The log is saved even on failure, and a save error goes only to stderr.
    if (!burn::SaveLogText(m_job->Log().PlainText(), QString(), &error))
        fprintf(stderr, "%s: cannot save the log file: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(error));
    // Closing from the start timer: the event loop is running, so the close ends it.
    QTimer::singleShot(0, this, &QWidget::close);
}

void TCompilationWindow::AddToLog(const QString &Line, const QColor &Color)
{
    LogColors::AddToLog(pnl_Process->mem_MainLog, Line, Color);
}

void TCompilationWindow::Log(const QString &Line, burn::LogKind Kind) { m_job->Log().Add(Line, Kind); }

bool TCompilationWindow::ApplyTheme(const QString &Name)
{
    if (!services::ApplyTheme(unit_Translate::ProgramFolder(), Name, pnl_Process->mem_MainLog))
        return false;
    // Colours that follow the style are set again after the theme changes.
    services::RecolourForStyle(this, pnl_Process->mem_MainLog, btn_Burn, prg_Data);
    return true;
}

void TCompilationWindow::ApplyToolbarImages(int Icons)
{
    services::ApplyToolbarImages(pnl_Toolbar->findChildren<QPushButton *>(), Icons, this, btn_Burn);
}

bool TCompilationWindow::FormCloseQuery()
{
    // Saving is offered only when the list shows rows and the document root has a child.
    const bool filled = m_lwFiles->topLevelItemCount() > 0 && xml_Compilation.RootElement().first_child();
    if (!services::CloseQuery(this, *m_job, Unattended(), ConfirmSave() && filled, [this] { return SaveFileList1Click(); }))
        return false;
    // FormClose runs only after the query has passed.
    FormClose();
    return true;
}

void TCompilationWindow::closeEvent(QCloseEvent *event)
{
    // Once a close has been accepted, later close events, such as the one from JobFinished, pass
    // without a second query.
    if (m_closing || FormCloseQuery()) {
        m_closing = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void TCompilationWindow::JobFinished(const burn::JobResult &result)
{
    // The exit status is 0 only for a completed job.
    m_exitStatus = result.completed ? 0 : 1;
    if (result.close)
        close();
}

bool TCompilationWindow::JobBusy() const { return m_job->Busy(); }


bool TCompilationWindow::Confirm(burn::Question question, const QString &text)
{
    return services::AskJobQuestion(this, question, text);
}

void TCompilationWindow::Notify(burn::Notice kind, const QString &text) { services::ShowJobNotice(this, kind, text); }


void TCompilationWindow::btn_AdvanceClick()
{
    pnl_Process->btn_Advance->hide();
    pnl_Process->pnl_Options->show();
    ShowProjectPanel();
}

void TCompilationWindow::ShowProjectPanel()
{
    // Hands the project panel back from the process view, then turns the menus and toolbar on
    // again.
    pnl_Process->ReturnToProject(pnl_Project, *m_job, MainCaption);
    EnableMainControls(true);
}

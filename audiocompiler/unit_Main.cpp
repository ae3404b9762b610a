/*
 * Sets up and runs the audio compiler's main window. It has a toolbar, a track list view over the
 * Tracks model, a capacity row, and a process panel that replaces the project panel while a burn
 * job runs. Menu-bar items, pop-up items and toolbar buttons share their handlers through one
 * binding table, and their enabled states are worked out again from the selection, the row count
 * and CommandsFree whenever the model or the selection changes. Tracks arrive through AddTracks,
 * which runs the scan dialog over an engine wrapper, or through playlist and CUE loading, which
 * feeds AddTracks and then copies the playlist's texts onto the rows made. StartUp, run from the
 * start timer, starts the engine, may load a playlist and burn at once; in an unattended run,
 * warnings go to the job log and standard error instead of message boxes.
 */
#include "audiocompiler/unit_Main.h"

#include "audiocompiler/AudioCapacity.h"
#include "audiocompiler/unit_CDText.h"
#include "audiocompiler/unit_Options.h"
#include "audiocompiler/unit_Progress.h"
#include "common/DriveLetter.h"
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/burn/JobLog.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/LogColors.h"
#include "common/dialogs/EngineStartUp.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/mainwindow/unit_Add.h"
#include "common/playlists/PlaylistPaths.h"
#include "common/playlists/PlaylistWriter.h"
#include "common/services/FileIcons.h"
#include "common/services/IconSets.h"
#include "common/services/MainServices.h"
#include "common/services/MainWindowFrame.h"
#include "common/services/ProjectPanel.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QKeyEvent>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace sonvell {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// The file manager's property sheet of a file (org.freedesktop.FileManager1); without a file
// manager that offers it, the folder of the file is opened.
void ShowPropertiesOfFile(const QString &path)
{
    // Builds the FileManager1 ShowItemProperties call: a list holding one file URI, then an empty
    // startup id.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks for at most 3000 ms. Any reply that is not a method reply, whether an error or a
    // timeout, falls back to opening the folder that holds the file.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        platform::Shell().OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// The engine component's preview (Qt Multimedia inside the engine).
class SdkPreview : public sonvell::IPreview {
public:
    // Each call is forwarded to the engine component, which is held by reference and must outlive
    // the preview.
    explicit SdkPreview(TFoxBurnerSDK &sdk) : m_sdk(sdk) {}
    void Play(const QString &path) override { m_sdk.PlayAudioFile(path); }
    void Stop() override { m_sdk.AudioFileStop(); }
    bool Playing() const override { return m_sdk.AudioPlaying(); }

private:
    TFoxBurnerSDK &m_sdk;
};

// The file types of the add-files dialog: every audio format, then each alone.
AddDialogVariant AddTracksVariant()
{
    AddDialogVariant v;
    v.section = QStringLiteral("Quellmore - Audio");
    v.caption = T("v3.0", "AddTracks", "Add Tracks");
    // The first filter joins all ten patterns, which the nine single filters after it list one
    // format at a time; WAV takes both *.wav and *.wave.
    v.filters = {{T("v16.0", "AudioFormats", "All audio formats"),
                  {"*.wav", "*.wave", "*.mp3", "*.ogg", "*.wma", "*.flac", "*.m4a", "*.aac", "*.ac3", "*.ape"}},
                 {QStringLiteral(" - WAV"), {"*.wav", "*.wave"}},
                 {QStringLiteral(" - MP3"), {"*.mp3"}},
                 {QStringLiteral(" - OGG"), {"*.ogg"}},
                 {QStringLiteral(" - WMA"), {"*.wma"}},
                 {QStringLiteral(" - FLAC"), {"*.flac"}},
                 {QStringLiteral(" - M4A"), {"*.m4a"}},
                 {QStringLiteral(" - AAC"), {"*.aac"}},
                 {QStringLiteral(" - AC3"), {"*.ac3"}},
                 {QStringLiteral(" - APE"), {"*.ape"}}};
    return v;
}

}   // namespace

// The engine component is made first, because the preview, the job and the settings code all use
// m_sdk.
Tfrm_Main::Tfrm_Main(const sonvell::CommandLine &cl, QWidget *parent)
    : QMainWindow(parent), TDriveWindowHost(this, cl.ExitSwitch), M3U(cl.M3U), ParamDrive(cl.ParamDrive), ParamBurn(cl.ParamBurn),
      ParamExit(cl.ParamExit), m_commandLine(cl)
{
    // FormCreate
    m_sdk = new TFoxBurnerSDK(this);
    m_sdk->BurningDevicesOnly = true;
    m_sdk->Options.Switches = TBurnOptionSet{osJolietFileSystem, osVerifyAfterBurn, osUnderrunProtection};
    m_sdk->Options.WriteMethod = wmDefault;
    m_sdk->Options.Copies = 0;
    // Preview exists before BuildControls, whose model signals call StopPreview, and before
    // lw_FilesSelectItem, which asks Preview->Playing().
    Preview = std::make_unique<SdkPreview>(*m_sdk);
    services::SetUpMainWindow(this, m_langFile, m_codePage);
    // BuildControls must run before BuildMenus: the bindings there connect to the toolbar buttons
    // and to lw_Files, which are created here.
    BuildControls();
    BuildMenus();
    resize(880, 680);
    setMinimumSize(408, 320);
    // With false, an open dialog over every playlist type; with true, a save dialog limited to PLS
    // and M3U. Either way, an empty string means that nothing was chosen.
    ChoosePlaylist = [this](bool save) {
        if (!save)
            return QFileDialog::getOpenFileName(
                this, {}, {},
                QStringLiteral("All Playlists (*.m3u *.pls *.cue *.m3u8);;M3U Playlist (*.m3u);;PLS Playlist (*.pls);;"
                               "CUE Playlist (*.cue);;M3U8 Playlist (*.m3u8)"));
        QFileDialog dlg(this, {}, {}, QStringLiteral("PLS Playlist (*.pls);;M3U Playlist (*.m3u)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("pls"));
        // The default suffix follows the chosen filter, so a name typed without an extension gets
        // the matching one: "mix" under "M3U Playlist (*.m3u)" becomes mix.m3u, and under the PLS
        // filter it becomes mix.pls.
        connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &filter) {
            dlg.setDefaultSuffix(filter.contains(QLatin1String("*.m3u")) ? QStringLiteral("m3u") : QStringLiteral("pls"));
        });
        // Cancel, or an accepted dialog with no file selected, gives an empty string, which
        // SavePlaylist1Click treats as nothing to save.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    ShowFileProperties = ShowPropertiesOfFile;
    // Each batch of paths the add dialog hands back goes to AddTracks as plain path items, with no
    // playlist reading.
    ShowAddDialog = [this] {
        Tfrm_Add add(
            this, [this](const QStringList &paths) { AddTracks(sonvell::ItemsForPaths(paths)); }, AddTracksVariant());
        add.exec();
    };
    // The dialog edits the row and disc entry it is given; the result is true only when it was
    // accepted, and only then did btn_OKClick write them.
    EditCdText = [this](sonvell::TrackRow *track, sonvell::CdTextEntry &disc) {
        Tfrm_CDText dialog(this, track, disc);
        return dialog.exec() == QDialog::Accepted;
    };
    // The options dialog is handed Burn and int_Copies; Options1Click compares the pause
    // afterwards to see whether it changed.
    ShowOptions = [this] {
        Tfrm_Options options(this, Burn, int_Copies);
        return options.exec() == QDialog::Accepted;
    };
    // The engine's erase-done report reaches sdk_BurnerEraseDone with its error text.
    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, [this](const QString &error) { sdk_BurnerEraseDone(error); });
    ConnectJob();
    // StartUp does not run here but from tmr_Start, so the engine start-up and any command-line
    // burn run with the event loop going, which RefuseRun's queued close needs.
    DialogChrome::ArmStartTimer(tmr_Start, this, &Tfrm_Main::StartUp, Unattended());
    lbl_Current->clear();
    // Runs after the controls exist, since it sets lw_Files's column widths, the meter colour and
    // the toolbar images.
    LoadWindowSettings();
}

Tfrm_Main::~Tfrm_Main()
{
    // The job stops the engine and waits for its workers; it goes before the engine component.
    delete m_job;
    m_job = nullptr;
    unit_Translate::SetLanguageSource(nullptr, nullptr);
}

void Tfrm_Main::BuildControls()
{
    // CentralColumn sets the central widget, which the panels below take as their parent.
    QVBoxLayout *outer = services::CentralColumn(this);
    QWidget *central = centralWidget();

    pnl_Toolbar = new QFrame(central);
    auto *tb = new QHBoxLayout(pnl_Toolbar);
    m_cbDrive = new QComboBox(pnl_Toolbar);
    m_cbDrive->setObjectName(QStringLiteral("cb_Drive"));
    m_cbDrive->setMinimumWidth(240);
    cb_WriteSpeed = new QComboBox(pnl_Toolbar);
    cb_WriteSpeed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    btn_Burn = new QPushButton(pnl_Toolbar);
    btn_Burn->setObjectName(QStringLiteral("btn_Burn"));
    btn_Burn->setIcon(QIcon::fromTheme(QStringLiteral("media-optical-burn"), style()->standardIcon(QStyle::SP_DriveCDIcon)));
    // The image-only buttons: desktop icon, with the style's icon where the theme has none.
    const struct {
        QPushButton *&button;
        const char *name, *icon;
        QStyle::StandardPixmap fallback;
    } imageButtons[] = {
        {btn_options, "btn_options", "configure", QStyle::SP_FileDialogDetailedView},
        {btn_Add, "btn_Add", "list-add", QStyle::SP_FileDialogStart},
        {btn_Paste, "btn_Paste", "edit-paste", QStyle::SP_DialogOpenButton},
        {btn_Edit, "btn_Edit", "document-edit", QStyle::SP_FileDialogContentsView},
        {btn_Up, "btn_Up", "go-up", QStyle::SP_ArrowUp},
        {btn_Down, "btn_Down", "go-down", QStyle::SP_ArrowDown},
        {btn_Remove, "btn_Remove", "list-remove", QStyle::SP_TrashIcon},
        {btn_Info, "btn_Info", "dialog-information", QStyle::SP_MessageBoxInformation},
        {btn_Erase, "btn_Erase", "edit-clear", QStyle::SP_DialogDiscardButton},
    };
    for (const auto &b : imageButtons) {
        b.button = new QPushButton(pnl_Toolbar);
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setIcon(QIcon::fromTheme(QString::fromLatin1(b.icon), style()->standardIcon(b.fallback)));
    }
    tb->addWidget(m_cbDrive);
    tb->addWidget(cb_WriteSpeed);
    // Toolbar order, left to right; the stretch after the buttons keeps them packed to the left.
    for (QPushButton *b :
         {btn_Burn, btn_options, btn_Add, btn_Paste, btn_Edit, btn_Up, btn_Down, btn_Remove, btn_Info, btn_Erase})
        tb->addWidget(b);
    tb->addStretch(1);
    // Up, Down and Remove start disabled; lw_FilesSelectItem enables them once rows are selected.
    for (QPushButton *b : {btn_Up, btn_Down, btn_Remove})
        b->setEnabled(false);
    outer->addWidget(pnl_Toolbar);

    pnl_Project = new QFrame(central);
    auto *pl = new QVBoxLayout(pnl_Project);
    lw_Files = new QTreeView(pnl_Project);
    lw_Files->setObjectName(QStringLiteral("lw_Files"));
    // The view shows the Tracks model directly; every row index used in this window is a model
    // row.
    lw_Files->setModel(&Tracks);
    lw_Files->setRootIsDecorated(false);
    lw_Files->setUniformRowHeights(true);
    lw_Files->setItemsExpandable(false);
    lw_Files->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lw_Files->setSelectionBehavior(QAbstractItemView::SelectRows);
    lw_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting by the view is off: a header click goes to lw_FilesColumnClick, and the model
    // reorders itself if it takes that column.
    lw_Files->setSortingEnabled(false);
    lw_Files->header()->setSectionsClickable(true);
    lw_Files->header()->setSortIndicatorShown(false);
    lw_Files->header()->setStretchLastSection(false);
    // Four columns get their default widths here; LoadWindowSettings may replace each one with a
    // stored width.
    for (int i = 0; i < 4; ++i)
        lw_Files->setColumnWidth(i, sonvell::kDefaultColumns[i]);
    lw_Files->setDragEnabled(true);
    lw_Files->setAcceptDrops(true);
    lw_Files->setDragDropMode(QAbstractItemView::DragDrop);
    // Copy as the default action means the view never deletes dragged rows itself; lw_FilesDrop
    // moves them through the model.
    lw_Files->setDefaultDropAction(Qt::CopyAction);
    lw_Files->viewport()->setAcceptDrops(true);
    // Drags and drops on the viewport go to eventFilter first, which tells a move of selected rows
    // from files dropped from outside.
    lw_Files->viewport()->installEventFilter(this);
    lw_Files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lw_Files->header(), &QHeaderView::sectionClicked, this, &Tfrm_Main::lw_FilesColumnClick);
    connect(lw_Files, &QAbstractItemView::doubleClicked, this, [this] { lw_FilesDblClick(); });
    // Key presses on the list also pass through eventFilter, for the Enter key.
    lw_Files->installEventFilter(this);
    // Each change of the selection or of the rows runs lw_FilesSelectItem, which rebuilds the
    // selection text and the command states.
    connect(lw_Files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfrm_Main::lw_FilesSelectItem);
    // Rows made, removed or reordered change what the commands may do.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&Tracks, signal, this, &Tfrm_Main::lw_FilesSelectItem);
    connect(&Tracks, &QAbstractItemModel::modelReset, this, &Tfrm_Main::lw_FilesSelectItem);
    connect(&Tracks, &QAbstractItemModel::layoutChanged, this, &Tfrm_Main::lw_FilesSelectItem);
    // Row icons come from the shared file-icon cache, looked up by file name.
    Tracks.IconProvider = [](const QString &fileName) { return services::FileIcons::Shared().ForFile(fileName); };
    pl->addWidget(lw_Files, 1);

    // The note lies over the list view; UpdateCapacityMeter shows it only while the list is empty.
    pnl_Note = new TListNote(lw_Files);
    lbl_Note = pnl_Note->lbl_Note;
    connect(pnl_Note, &TListNote::clicked, this, [this] {
        // The note opens the add-files dialog.
        if (AddTracks2->isEnabled())
            AddTracks2->trigger();
    });

    // MakeCapacityRow creates prg_Data, lbl_Total, lbl_Free, lbl_Current and cb_Disc through the
    // references it is given; the connects below need them.
    Panel2 = services::MakeCapacityRow(pnl_Project, prg_Data, lbl_Total, lbl_Free, lbl_Current, cb_Disc);
    connect(prg_Data, &ProgressWheel::clicked, this, &Tfrm_Main::prg_DataClick);
    pl->addWidget(Panel2);
    // A change of disc size redraws the meter; FormShow blocks this signal while it refills the
    // box.
    connect(cb_Disc, &QComboBox::currentIndexChanged, this, [this] { UpdateCapacityMeter(); });
    // activated fires on a choice by the user only, so code that calls setCurrentIndex, such as
    // StartUp, calls cb_DriveChange itself.
    connect(m_cbDrive, &QComboBox::activated, this, [this] { cb_DriveChange(); });
    connect(cb_WriteSpeed, &QComboBox::activated, this, [this] { cb_WriteSpeedChange(); });
    // A preview of a track that leaves the list, or of a list replaced, stops.
    connect(&Tracks, &QAbstractItemModel::rowsRemoved, this, &Tfrm_Main::StopPreview);
    connect(&Tracks, &QAbstractItemModel::modelReset, this, &Tfrm_Main::StopPreview);
    outer->addWidget(pnl_Project, 1);

    // The process panel shows the job; an audio CD is not read back, so it offers no verification.
    pnl_Process = new TProcessPanel(central);
    pnl_Process->HideVerifyTick();
    pnl_Process->hide();
    outer->addWidget(pnl_Process, 1);
}

void Tfrm_Main::BuildMenus()
{
    // Makes a named action in a menu, with an optional key.
    const auto act = [this](QMenu *menu, const char *name, const QKeySequence &key = {}) {
        QAction *a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        // The pop-up menu shows the keys of the menu bar's commands; they work there only.
        if (menu == mnu_Popup)
            a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    // The same keys are given to the menu-bar action and to its pop-up twin.
    const QKeySequence ctrlD(Qt::CTRL | Qt::Key_D), ctrlV(Qt::CTRL | Qt::Key_V), ctrlA(Qt::CTRL | Qt::Key_A),
        ctrlUp(Qt::CTRL | Qt::Key_Up), ctrlDown(Qt::CTRL | Qt::Key_Down);
    // Null until the pop-up menu exists, so act gives every menu-bar action the default shortcut
    // context, and only the pop-up's actions get Qt::WidgetShortcut.
    mnu_Popup = nullptr;
    Compilation1 = menuBar()->addMenu(QString());
    services::AddCompilationCommands(Compilation1, Burn1, New1, Open1, Save1, Options1);
    services::AddProgramCommands(Compilation1, ReturntoWelcomeScreen1, Exit1);

    Edit1 = menuBar()->addMenu(QString());
    AddTracks2 = act(Edit1, "AddTracks2", ctrlD);
    Paste1 = act(Edit1, "Paste1", ctrlV);
    SelectAll1 = act(Edit1, "SelectAll1", ctrlA);
    CDText1 = act(Edit1, "CDText1", QKeySequence(Qt::Key_F2));
    TrackUp1 = act(Edit1, "TrackUp1", ctrlUp);
    TrackDown1 = act(Edit1, "TrackDown1", ctrlDown);
    Properties1 = act(Edit1, "Properties1", QKeySequence(Qt::Key_F4));
    Copytracklisttoclipboard1 = act(Edit1, "Copytracklisttoclipboard1", QKeySequence(Qt::CTRL | Qt::Key_C));
    Play1 = act(Edit1, "Play1", QKeySequence(Qt::Key_F9));
    Stop1 = act(Edit1, "Stop1", QKeySequence(Qt::Key_F8));
    Remove1 = act(Edit1, "Remove1", QKeySequence(Qt::Key_Delete));

    Recorder1 = menuBar()->addMenu(QString());
    services::AddDriveCommands(Recorder1, Fennaway1, EjectDisc1, Refresh1, Calderane1);

    Help1 = services::AddHelpMenu(menuBar(), Help2, About1);

    mnu_Popup = new QMenu(this);
    mnu_Popup->setObjectName(QStringLiteral("mnu_Popup"));
    AddTracks1 = act(mnu_Popup, "AddTracks1", ctrlD);
    Paste2 = act(mnu_Popup, "Paste2", ctrlV);
    SelectAll2 = act(mnu_Popup, "SelectAll2", ctrlA);
    CDText2 = act(mnu_Popup, "CDText2", QKeySequence(Qt::Key_F2));
    MoveUp2 = act(mnu_Popup, "MoveUp2", ctrlUp);
    MoveDown2 = act(mnu_Popup, "MoveDown2", ctrlDown);
    Properties2 = act(mnu_Popup, "Properties2", QKeySequence(Qt::Key_F4));
    Play2 = act(mnu_Popup, "Play2", QKeySequence(Qt::Key_F9));
    Stop2 = act(mnu_Popup, "Stop2", QKeySequence(Qt::Key_F8));
    Remove2 = act(mnu_Popup, "Remove2", QKeySequence(Qt::Key_Delete));
    // The pop-up opens at the click, mapped from viewport to screen coordinates.
    connect(lw_Files, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnu_Popup->popup(lw_Files->viewport()->mapToGlobal(p)); });

    // The Edit menu's states are worked out again each time it opens.
    connect(Edit1, &QMenu::aboutToShow, this, &Tfrm_Main::Edit1Click);
    // Once the menu closes, Paste1 depends only on CommandsFree and no longer on what the
    // clipboard held when the menu was shown.
    connect(Edit1, &QMenu::aboutToHide, this, [this] { SetEnabled(Paste1, CommandsFree()); });
    connect(mnu_Popup, &QMenu::aboutToShow, this, &Tfrm_Main::mnu_PopupPopup);
    services::ConnectProgramCommands(this, Exit1, ReturntoWelcomeScreen1, Help2, About1);
    // Each handler with the menu items and buttons that run it.
    const struct {
        std::function<void()> handler;
        QList<QObject *> commands;
    } bindings[] = {
        {[this] { NewCompilation1Click(); }, {New1}},
        {[this] { OpenPlaylist1Click(); }, {Open1}},
        {[this] { SavePlaylist1Click(); }, {Save1}},
        {[this] { Paste1Click(); }, {Paste1, Paste2, btn_Paste}},
        {[this] { SelectAll1Click(); }, {SelectAll1, SelectAll2}},
        {[this] { btn_UpClick(); }, {TrackUp1, MoveUp2, btn_Up}},
        {[this] { btn_DownClick(); }, {TrackDown1, MoveDown2, btn_Down}},
        {[this] { btn_RemoveClick(); }, {Remove1, Remove2, btn_Remove}},
        {[this] { Properties1Click(); }, {Properties1, Properties2}},
        {[this] { Copytracklisttoclipboard1Click(); }, {Copytracklisttoclipboard1}},
        {[this] { BurnCompilation1Click(); }, {Burn1, btn_Burn}},
        {[this] { Options1Click(); }, {Options1, btn_options}},
        {[this] { btn_AddClick(); }, {AddTracks1, AddTracks2, btn_Add}},
        {[this] { btn_EditClick(); }, {CDText1, CDText2, btn_Edit}},
        {[this] { btn_PlayClick(); }, {Play1, Play2}},
        {[this] { btn_StopClick(); }, {Stop1, Stop2}},
        {[this] { btn_InfoClick(); }, {Fennaway1, btn_Info}},
        {[this] { EjectDisc1Click(); }, {EjectDisc1}},
        {[this] { cb_DriveChange(); }, {Refresh1}},
        {[this] { btn_EraseClick(); }, {Calderane1, btn_Erase}},
    };
    // qobject_cast tells actions from buttons; anything that is not an action is cast to
    // QPushButton, so the lists may hold only actions and push buttons.
    for (const auto &b : bindings)
        for (QObject *command : b.commands) {
            if (auto *a = qobject_cast<QAction *>(command))
                connect(a, &QAction::triggered, this, b.handler);
            else
                connect(static_cast<QPushButton *>(command), &QPushButton::clicked, this, b.handler);
        }
    // Sets the first states once every command exists; it reads the selection and the actions made
    // above.
    lw_FilesSelectItem();
}

// Enables an action or a widget, the two kinds that the binding and caption tables hold; any other
// object is left as it is.
void Tfrm_Main::SetEnabled(QObject *command, bool on)
{
    if (auto *a = qobject_cast<QAction *>(command))
        a->setEnabled(on);
    else if (auto *w = qobject_cast<QWidget *>(command))
        w->setEnabled(on);
}

void Tfrm_Main::TranslateMainWindow()
{
    // Captions of menus, commands, buttons and labels; a button named with them takes the text
    // and its key as its hint.
    struct Caption {
        const char *section, *key, *english;
        QList<QObject *> targets;
        QAbstractButton *hinted = nullptr;
        const char *keyText = nullptr;
    };
    // The process panel translates its own controls before its labels and buttons are captioned
    // again below.
    pnl_Process->Translate();
    const Caption captions[] = {
        {"v8.9", "Shutdown", "Shutdown when done", {pnl_Process->lbl_Shutdown}},
        {"Menus", "Paste", "Paste", {Paste1, Paste2}, btn_Paste, "Ctrl+V"},
        {"Menus", "SelectAll", "Select all", {SelectAll1, SelectAll2}},
        {"Menus", "Compilation", "Compilation", {Compilation1}},
        {"Menus", "NewCompilation", "New compilation", {New1}},
        {"Menus", "Eject", "Eject disc", {EjectDisc1}},
        {"Menus", "Recorder", "Recorder", {Recorder1}},
        {"Buttons", "Up", "Move up", {MoveUp2, TrackUp1}, btn_Up, "Ctrl+Up"},
        {"Buttons", "Down", "Move down", {MoveDown2, TrackDown1}, btn_Down, "Ctrl+Down"},
        {"Buttons", "Remove", "Remove", {Remove2, Remove1}, btn_Remove, "Del"},
        {"Buttons", "Cancel", "Cancel", {pnl_Process->btn_Cancel}},
        {"v3.0", "AddTracks", "Add tracks", {}, btn_Add, "Ctrl+D"},
        {"v3.0", "ClickTracks", "Click here to add tracks", {lbl_Note}},
        {"v3.0", "OpenPlayList", "Open playlist...", {Open1}},
        {"v3.0", "SavePlayList", "Save playlist...", {Save1}},
        {"v3.0", "Erase", "Erase disc", {Calderane1}, btn_Erase, "Ctrl+Del"},
        {"v3.0", "Play", "Play", {Play1, Play2}},
        {"v3.0", "Stop", "Stop", {Stop1, Stop2}},
        {"v3.0", "Edit", "Edit", {Edit1}},
        {"v2.1.2", "Properties2", "Properties", {Properties2, Properties1}},
        {"v2.2", "Advance", "Advance", {pnl_Process->btn_Advance}},
        {"v2.3.0", "Burn", "Burn", {btn_Burn, Burn1}},
        {"v2.3.0", "Fennaway", "Disc information", {Fennaway1}, btn_Info, "F5"},
        {"v2.3.3", "Options", "Options", {Options1}, btn_options, "F10"},
        {"v6.4", "CopyList", "Copy track list to clipboard", {Copytracklisttoclipboard1}},
        {"Captions3", "Refresh", "Refresh", {Refresh1}},
    };
    // Each target gets the translated text in the way its kind takes it. A hinted button gets
    // "text (key)" as its tooltip: btn_Up's is "Move up (Ctrl+Up)", while its own text is cleared
    // further down.
    for (const Caption &c : captions) {
        const QString text = T(c.section, c.key, c.english);
        for (QObject *o : c.targets) {
            if (auto *a = qobject_cast<QAction *>(o))
                a->setText(text);
            else if (auto *m = qobject_cast<QMenu *>(o))
                m->setTitle(text);
            else if (auto *b = qobject_cast<QAbstractButton *>(o))
                b->setText(text);
            else if (auto *l = qobject_cast<QLabel *>(o))
                l->setText(text);
        }
        if (c.hinted)
            c.hinted->setToolTip(text + QStringLiteral(" (") + QLatin1String(c.keyText) + QLatin1Char(')'));
    }
    services::TranslateProgramCommands(Exit1, ReturntoWelcomeScreen1, Help1, Help2, About1);
    // Both add actions read "Add tracks...". The table gave btn_Add only its hint, because its
    // target list is empty.
    AddTracks1->setText(T("v3.0", "AddTracks", "Add tracks") + QStringLiteral("..."));
    AddTracks2->setText(AddTracks1->text());
    btn_Burn->setToolTip(T("Menus", "Burn", "Burn (Ctrl+B)"));
    btn_Edit->setToolTip(QStringLiteral("CD-Text (F2)"));
    CDText1->setText(QStringLiteral("CD-Text"));
    CDText2->setText(CDText1->text());
    // The header texts in column order: title, track, length, source.
    Tracks.SetHeaderTexts({T("Captions", "AudioColumn1", "Title"), T("Captions", "AudioColumn2", "Track"),
                           T("Captions", "AudioColumn3", "Length"), T("Captions", "AudioColumn4", "Source")});
    // These buttons show images only; their names reach the user through the tooltips set above.
    for (QPushButton *b : {btn_options, btn_Add, btn_Paste, btn_Remove, btn_Up, btn_Down})
        b->setText(QString());

    // The words other texts are made of.
    struct Word {
        QString *field;
        const char *section, *key, *english;
    };
    // Words kept in str_ fields for texts built later: lw_FilesSelectItem uses the selection words
    // and UpdateCapacityMeter uses the total and track words.
    const Word words[] = {
        {&str_Disc, "Menus", "Disc", "Disc"},
        {&str_MinFree, "v4.0", "FreeTime", "Free time on disc:"},
        {&str_Min, "Messages", "Minutes", "min"},
        {&str_Closing, "Messages", "ClosingTrack", "Closing track"},
        {&str_Selected, "Strings", "Selected", "Selected:"},
        {&str_Track, "Strings", "Track", "track"},
        {&str_Tracks, "Strings", "Tracks", "Tracks:"},
        {&str_KBS, "Strings", "KBS", "KB/s"},
        {&str_Processing, "Strings", "Processing", "Processing"},
        {&str_TotalTime, "Strings", "TotalTime", "Total time:"},
        {&str_Cancelling, "Strings", "Cancelling", "Cancelling"},
        {&str_Written, "Strings", "Written", "MB written"},
        {&str_BurnStart, "Strings", "BurnStart", "Burn process started"},
        {&str_TestStart, "Strings", "TestStart", "Simulate process started"},
        {&str_OF, "Strings", "Of", "of"},
        {&str_Tracks2, "v8.0", "Tracks2", "tracks"},
    };
    // Each word is looked up in the language file, with its English default.
    for (const Word &w : words)
        *w.field = T(w.section, w.key, w.english);
    str_Max = QStringLiteral("max.");
    str_Writing = T("Strings", "Writing", "Writing to disc") + QStringLiteral("...");
}

void Tfrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FirstShowing tests and sets m_shown, so FormShow runs on the first showing only.
    if (services::FirstShowing(this, m_shown))
        FormShow();
}

void Tfrm_Main::FormShow()
{
    // Reads Burn afresh and resets int_Copies; the engine's cache size follows the settings read.
    LoadBurnSettings();
    str_MB = T("Strings2", "MB", "MB");
    {
        // Refilling cb_Disc would fire currentIndexChanged at each step. The blocker keeps
        // UpdateCapacityMeter from running on a half-filled box, and the meter is drawn once
        // below.
        const QSignalBlocker block(cb_Disc);
        cb_Disc->clear();
        const QString min = T("Messages", "Minutes", "min");
        for (int i = 0; i < sonvell::kDiscSizeCount; ++i)
            cb_Disc->addItem(sonvell::DiscSizeName(i) + min);
        // Index 1, the second disc size of the list, is the one preselected.
        cb_Disc->setCurrentIndex(1);
    }
    setWindowTitle(T("Captions", "Sonvell", "Sonvell") + QStringLiteral(" - Quellmore"));
    raise();
    activateWindow();
    // Translation comes before the meter, so that str_TotalTime and str_Tracks are set when
    // FormatCapacity's words are chosen.
    TranslateMainWindow();
    UpdateCapacityMeter();
    // With AutoStart the start timer is started here, once the window has been shown.
    if (AutoStart)
        tmr_Start.start();
}

void Tfrm_Main::LoadWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    const IniFile ini(SettingsPaths::SettingsFile());
    const sonvell::WindowSettings w = sonvell::ReadWindowSettings(ini);
    const WindowKeys::Geometry &g = w.Geometry;
    // Each column width is optional: only the widths stored replace the defaults set in
    // BuildControls.
    for (int i = 0; i < 4; ++i)
        if (g.Columns[i])
            lw_Files->setColumnWidth(i, *g.Columns[i]);
    // A width or height stored alone keeps the other as it is now: Width 1000 with no Height
    // resizes to 1000 by the present height.
    if (g.Height || g.Width)
        resize(g.Width.value_or(width()), g.Height.value_or(height()));
    if (g.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // The saved drive index is only kept here; StartUp applies it once the drive list has been
    // filled.
    SavedDevice = w.Device;
    DiscColor = w.DiscColor;
    prg_Data->SetColorDoneMax(ValueForms::BgrToQColor(DiscColor));
    // A theme is applied only when one was stored.
    if (!w.Theme.isEmpty())
        ApplyTheme(w.Theme);
    // Toolbar images from the icon set, in the size it has for the screen.
    services::ApplyToolbarImages({btn_Burn, btn_options, btn_Add, btn_Paste, btn_Edit, btn_Up, btn_Down, btn_Remove, btn_Info,
                                  btn_Erase},
                                 w.Icons, this, btn_Burn);
}

void Tfrm_Main::LoadBurnSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    // The engine's temporary files go to the settings folder, made first if missing.
    m_sdk->SetTempPath(SettingsPaths::SettingsFolder());
    const IniFile ini(SettingsPaths::SettingsFile());
    // Copies go back to 1 at each load; the options dialog may change int_Copies later.
    int_Copies = 1;
    Burn = sonvell::ReadBurnSettings(ini);
    // The engine's cache size in bytes is derived from Burn.Cache at each load.
    m_sdk->Options.CacheSize = sonvell::EngineCacheBytes(Burn.Cache);
}

void Tfrm_Main::SaveWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    sonvell::WindowState s;
    s.Geometry.Maximized = isMaximized();
    // Height and width are those of the window as it is now, maximised or not.
    s.Geometry.Height = height();
    s.Geometry.Width = width();
    for (int i = 0; i < 4; ++i)
        s.Geometry.Columns[i] = lw_Files->columnWidth(i);
    s.Device = m_cbDrive->currentIndex();
    s.DiscColor = DiscColor;
    sonvell::WriteWindowSettings(ini, s);
    // The settings reach the file only through UpdateFile.
    ini.UpdateFile();
}

void Tfrm_Main::StartUp()
{
    const bool unattended = Unattended();
    if (!RunEngineStartUp(this, *this, unattended)) {
        // Nobody reads the advice window of an unattended run: its text goes to standard error.
        if (unattended)
            Warn(UnattendedAdviceText(m_initMessage, sdk_Burner()));
        // A failed start-up ends the program with status 1.
        m_exitStatus = 1;
        close();
        return;
    }
    // A negative saved index becomes 0, and one past the last drive falls back to the first:
    // SavedDevice 3 with two drives selects entry 0. cb_DriveChange follows, because
    // setCurrentIndex does not fire activated.
    if (SavedDevice < 0)
        SavedDevice = 0;
    m_cbDrive->setCurrentIndex(SavedDevice > m_cbDrive->count() - 1 ? 0 : SavedDevice);
    cb_DriveChange();
    // Engine options and the audio project type are set once the engine runs and a drive is
    // chosen.
    sonvell::ApplyEngineOptions(Burn, m_sdk->Options);
    m_sdk->SetProjectType(ptAudio);
    UpdateCapacityMeter();
    // The drive texts, for the command line's checks and for finding ParamDrive among them.
    QStringList entries;
    for (int i = 0; i < m_cbDrive->count(); ++i)
        entries << m_cbDrive->itemText(i);
    const RegularFile::Kind named = RegularFile::KindOf(M3U);
    // Only a regular file named as M3U is read as a playlist; any other kind is reported below.
    const bool playlist = named == RegularFile::Kind::Regular;
    // A command line that cannot burn as it asks burns nothing; an unattended one ends at once.
    const QString refusal = sonvell::CommandLineRefusal(m_commandLine, entries, named);
    // An unattended run with a refusal stops here, before any playlist is read.
    if (!refusal.isEmpty() && unattended) {
        RefuseRun(refusal);
        return;
    }
    // The count of entries lost starts at 0; AddTracks and LoadPlaylistEntries raise it for each
    // entry or list that cannot be added.
    m_entriesLeftOut = 0;
    // A command-line playlist replaces the list. A CUE sheet is told by its format; any other file
    // goes to LoadPlayList.
    if (playlist) {
        Tracks.Clear();
        UpdateCapacityMeter();
        if (playlists::FormatOf(M3U) == playlists::Format::CUE)
            LoadCUE(M3U);
        else
            LoadPlayList(M3U);
    } else if (!M3U.isEmpty() && refusal.isEmpty()) {
        // A named playlist that is not a regular file is warned about only when there is no
        // refusal; with a refusal, that refusal is the message shown at the burn below.
        Warn(sonvell::PlaylistTrouble(M3U, named));
    }
    // An unattended burn of a list that lost entries would report a disc as complete that is not.
    if (unattended && m_entriesLeftOut > 0) {
        RefuseRun(T("Messages2", "EntriesLeftOut", "Entries of the playlist that cannot be burned: %1.").arg(m_entriesLeftOut));
        return;
    }
    // A drive named on the command line overrides the saved one, and the speed list is refreshed
    // for it.
    const int drive = DriveLetter::FindEntry(ParamDrive, entries);
    if (drive >= 0) {
        m_cbDrive->setCurrentIndex(drive);
        cb_DriveChange();
    }
    // Only "-B" burns; otherwise StartUp ends with the list loaded and the window waiting.
    if (ParamBurn != QLatin1String("-B"))
        return;
    // An interactive "-B" run with a refusal is refused here, after the playlist was loaded.
    if (!refusal.isEmpty()) {
        RefuseRun(refusal);
        return;
    }
    BurnCompilation1Click();
}

void Tfrm_Main::Warn(const QString &text)
{
    if (!Unattended()) {
        platform::Messages().Show(this, QMessageBox::Warning, text);
        return;
    }
    // Nobody reads a message box: the text goes to the log and to standard error.
    m_job->Log().SetEchoToStandardError(true);
    // Line breaks become spaces, so each warning is one stamped line of the log.
    m_job->Log().Add(burn::Stamped(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))), burn::LogKind::Error);
}

void Tfrm_Main::RefuseRun(const QString &text)
{
    // The refusal's text always ends with the note that nothing was burned.
    Warn(text + QLatin1Char(' ') + T("Messages2", "NotBurned", "Nothing was burned."));
    // Exit status 1 holds for interactive runs too, though the window stays open.
    m_exitStatus = 1;
    if (!Unattended())
        return;
    // The log text is saved before the close, while the job still exists.
    burn::SaveLogText(m_job->Log().PlainText());
    // Closing from the start timer: the event loop is running, so the close ends it.
    QTimer::singleShot(0, this, &QWidget::close);
}

// ---- drive, write speed and disc tools -----------------------------------------------------------

void Tfrm_Main::cb_DriveChange()
{
    // Only a CD takes an audio CD: without a disc the list is the CD list whatever the disc size.
    ChangeDrive(cb_WriteSpeed, {cb_Disc->currentIndex(), Burn.AudioLowSpeed, Burn.Optimal, burn::NoDiscSpeeds::AudioCd});
}

// The speed choice is passed on together with the setting for low audio speeds.
void Tfrm_Main::cb_WriteSpeedChange() { ChangeWriteSpeed(cb_WriteSpeed->currentIndex(), Burn.AudioLowSpeed); }

void Tfrm_Main::btn_InfoClick() { m_drive.ShowInformation(); }

void Tfrm_Main::EjectDisc1Click()
{
    // After an eject the speed list is refreshed, since the disc it was made for has gone.
    m_drive.Eject();
    cb_DriveChange();
}

void Tfrm_Main::btn_EraseClick()
{
    // A playing preview stops, and the disc is read before the erase command runs.
    StopPreview();
    m_drive.ReadDisc();
    m_drive.EraseCommand();   // the track list stays as it is
    activateWindow();
}

void Tfrm_Main::DiscType(QString &Text)
{
    // The disc type text comes from the engine's medium information, with Blu-ray layers named.
    Text = burn::DiscType(m_sdk->MediumInformation, burn::DiscTypeNames::WithBluRayLayers);
}

// ---- the burn --------------------------------------------------------------------------------------

void Tfrm_Main::ConnectJob()
{
    // The job runs on the engine component, with this window as its host for questions, notices
    // and the log; the panel follows its progress.
    m_job = new burn::Job(*m_sdk, *this, this);
    pnl_Process->Bind(*m_job);
    // When the process panel shows, the preview stops, the project panel hides and every command
    // is disabled; ShowProjectPanel undoes the last two.
    connect(m_job, &burn::Job::ProcessShown, this, [this] {
        StopPreview();
        pnl_Project->hide();
        EnableMainControls(false);
    });
    // The job's end sets the exit status and may close the window.
    connect(m_job, &burn::Job::Finished, this, &Tfrm_Main::JobFinished);
    connect(pnl_Process->btn_Advance, &QPushButton::clicked, this, &Tfrm_Main::btn_AdvanceClick);
}

// A null job counts as not busy.
bool Tfrm_Main::JobBusy() const { return m_job && m_job->Busy(); }

void Tfrm_Main::BurnCompilation1Click()
{
    StopPreview();
    if (JobBusy())
        return;
    // The caption is kept for the job settings and for ShowProjectPanel, which puts it back after
    // the burn.
    MainCaption = windowTitle();
    // An empty list: the add-files dialog first; an unattended run cannot wait for it.
    if (Tracks.Count() == 0 && !Unattended() && ShowAddDialog)
        ShowAddDialog();
    // A list still empty after the add dialog refuses the burn when unattended and warns
    // otherwise.
    if (Tracks.Count() == 0) {
        if (Unattended())
            RefuseRun(T("Messages", "OneFile", "Please add at least one file to the list."));
        else
            Warn(T("Messages", "OneFile", "Please add at least one file to the list."));
        return;
    }
    // The road is kept in a member, so it outlives this call; the job is given it by reference,
    // and the next burn replaces it.
    m_road = std::make_unique<sonvell::AudioBurnRoad>(JobInput());
    // MakeAudioEngine, when set, replaces the road's way of making its engine.
    if (MakeAudioEngine)
        m_road->MakeEngine = MakeAudioEngine;
    m_job->Start(*m_road, JobSettingsNow());
}

// Everything the burn needs, taken from the window at the moment of the burn: the rows, the disc's
// CD-Text, the settings, the speed list and the chosen drive's text.
sonvell::AudioBurnJob Tfrm_Main::JobInput() const
{
    sonvell::AudioBurnJob in;
    in.tracks = Tracks.Rows();
    in.disc = {str_Title, str_Performer, str_Songwriter, str_Composer, str_Arranger, str_Message, str_EAN};
    in.settings = Burn;
    in.speeds = m_speeds;
    in.driveEntry = m_cbDrive->currentText();
    return in;
}

burn::JobSettings Tfrm_Main::JobSettingsNow() const
{
    // The panel completes the settings from the window's burn options and from the drive's device,
    // letter, copies, eject and OPC choices.
    return pnl_Process->SettingsFor(
        {.saveLog = Burn.SaveLog, .preventSleep = Burn.Sleep, .exitSwitch = Unattended(), .caption = MainCaption},
        {.device = m_drive.Device(),
         .driveLetter = m_drive.DriveLetter(),
         .copies = int_Copies,
         .eject = Burn.Eject,
         .opc = Burn.OPC});
}

void Tfrm_Main::JobFinished(const burn::JobResult &result)
{
    // Exit status 0 only for a completed job; a failed or cancelled one gives 1.
    m_exitStatus = result.completed ? 0 : 1;
    if (result.close)
        close();
}

bool Tfrm_Main::ReadMedium()
{
    // True when the disc read leaves m_noDisc unset.
    m_drive.ReadDisc();
    return !m_noDisc;
}

bool Tfrm_Main::Confirm(burn::Question question, const QString &text) { return services::AskJobQuestion(this, question, text); }

void Tfrm_Main::Notify(burn::Notice kind, const QString &text) { services::ShowJobNotice(this, kind, text); }

void Tfrm_Main::btn_AdvanceClick()
{
    // Advance hides itself before the project panel comes back.
    pnl_Process->btn_Advance->hide();
    ShowProjectPanel();
}

void Tfrm_Main::ShowProjectPanel()
{
    // Puts the project panel back in place of the process panel, with the caption kept at the
    // burn's start, and enables the commands again.
    pnl_Process->ReturnToProject(pnl_Project, *m_job, MainCaption);
    EnableMainControls(true);
}

// ---- options, adding, CD-Text and the preview ----------------------------------------------------

void Tfrm_Main::Options1Click()
{
    if (JobBusy())
        return;
    // Only a change of Burn.Pause touches the rows: if the pause stays as it was, pauses set per
    // track are kept.
    const int pause = Burn.Pause;
    if (ShowOptions)
        ShowOptions();
    if (Burn.Pause != pause)
        Tracks.SetAllPauses(Burn.Pause);
    // The engine options are applied again whether the dialog was accepted or not.
    sonvell::ApplyEngineOptions(Burn, m_sdk->Options);
    UpdateCapacityMeter();
}

void Tfrm_Main::btn_AddClick()
{
    if (!JobBusy() && ShowAddDialog)
        ShowAddDialog();
}

void Tfrm_Main::btn_EditClick()
{
    if (JobBusy() || !EditCdText)
        return;
    const QList<int> rows = SelectedRows();
    // The disc's texts are held in the str_ fields and edited through a CdTextEntry built from
    // them in member order.
    sonvell::CdTextEntry disc{str_Title, str_Performer, str_Songwriter, str_Composer, str_Arranger, str_Message, str_EAN};
    // A copy of the first selected row is edited. With nothing selected, null is passed, so the
    // dialog shows the disc page alone.
    sonvell::TrackRow track = rows.isEmpty() ? sonvell::TrackRow() : Tracks.Row(rows.first());
    // A cancelled dialog changes neither the row nor the disc texts.
    if (!EditCdText(rows.isEmpty() ? nullptr : &track, disc))
        return;
    if (!rows.isEmpty())
        Tracks.SetRow(rows.first(), track);   // renumbers: the name in the track column follows
    str_Title = disc.Title;
    str_Performer = disc.Performer;
    str_Songwriter = disc.Songwriter;
    str_Composer = disc.Composer;
    str_Arranger = disc.Arranger;
    str_Message = disc.Message;
    str_EAN = disc.Code;
    UpdateCapacityMeter();   // a changed pause changes the total
}

void Tfrm_Main::btn_PlayClick()
{
    const QList<int> rows = SelectedRows();
    // Plays the first selected row's source file; nothing plays while a job runs.
    if (!rows.isEmpty() && !JobBusy())
        Preview->Play(Tracks.Row(rows.first()).Source);
}

void Tfrm_Main::btn_StopClick() { StopPreview(); }

void Tfrm_Main::StopPreview()
{
    // Stops only a preview that is playing; it also runs on every row removal and model reset.
    if (Preview && Preview->Playing())
        Preview->Stop();
}

void Tfrm_Main::lw_FilesDblClick()
{
    // A double click toggles: it stops a playing preview, or else plays the first selected row.
    if (Preview->Playing())
        StopPreview();
    else
        btn_PlayClick();
}

// ---- capacity, selection and command states ---------------------------------------------------

void Tfrm_Main::UpdateCapacityMeter()
{
    // The note over the list shows only while the list is empty.
    pnl_Note->ShowFor(Tracks.Count() == 0);
    TotalSeconds = Tracks.TotalSeconds();
    // Whether the tracks fit is told by what they take on the disc, as the engine lays it out.
    const sonvell::AudioCapacity c = sonvell::ComputeCapacity(TotalSeconds, cb_Disc->currentIndex(), Tracks.DiscSeconds());
    sonvell::CapacityWords words;
    // Until TranslateMainWindow has run, the str_ words are empty and FormatCapacity's own words
    // stay.
    if (!str_TotalTime.isEmpty())
        words.TotalTime = str_TotalTime;
    if (!str_Tracks.isEmpty())
        words.Tracks = str_Tracks;
    words.MinAvailable = T("Strings", "MinAvailable", "min available");
    words.MinRequired = T("Strings", "MinRequired", "min required");
    const sonvell::CapacityTexts t = sonvell::FormatCapacity(c, Tracks.Count(), words);
    // A list that overfills the disc paints the meter in a fixed colour; otherwise in DiscColor,
    // which prg_DataClick lets the user choose.
    prg_Data->SetColorDoneMax(c.Over() ? ValueForms::BgrToQColor(4147676) : ValueForms::BgrToQColor(DiscColor));
    prg_Data->SetPosition(c.Percent);
    prg_Data->setToolTip(t.Hint);
    lbl_Total->setText(t.Total);
    lbl_Free->setText(t.Free);
}

void Tfrm_Main::prg_DataClick()
{
    // The meter is redrawn only when a new colour was chosen.
    if (services::ChooseDiscColor(this, DiscColor))
        UpdateCapacityMeter();
}

QList<int> Tfrm_Main::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : lw_Files->selectionModel()->selectedRows())
        rows << i.row();
    // Sorted ascending whatever the order of selecting: rows picked as 5 then 2 give [2, 5], so
    // first() is always the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Tfrm_Main::SelectRows(const QList<int> &rows)
{
    QItemSelection selection;
    // Rows outside the list are skipped; each row is selected across all its columns, and the old
    // selection is replaced.
    for (int r : rows)
        if (r >= 0 && r < Tracks.Count())
            selection.select(Tracks.index(r, 0), Tracks.index(r, sonvell::TrackListModel::ColumnCount - 1));
    lw_Files->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void Tfrm_Main::lw_FilesSelectItem()
{
    const QList<int> rows = SelectedRows();
    if (!rows.isEmpty()) {
        sonvell::SelectionWords words;
        // Until the words are translated, SelectionWords' defaults are used.
        if (!str_Selected.isEmpty())
            words = {str_Selected, str_Track, str_Tracks2};
        lbl_Current->setText(Tracks.SelectionText(rows, words));
        EnableTrackButtons(true);
    } else {
        lbl_Current->clear();
        EnableTrackButtons(false);
        // With nothing selected, the current index is also cleared, without changing the
        // selection.
        lw_Files->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }
    // Up and Down are then set from where the selection lies.
    UpdateMoveButtons();
}

void Tfrm_Main::EnableTrackButtons(bool Value)
{
    // Nothing is enabled while CommandsFree is false, whatever Value asks.
    Value = Value && CommandsFree();
    for (QObject *o : std::initializer_list<QObject *>{btn_Remove, btn_Up, btn_Down, Play1, Properties1})
        SetEnabled(o, Value);
    // While a preview plays, Stop1 keeps its state.
    if (!Preview->Playing())
        SetEnabled(Stop1, Value);
}

// The states of the commands that depend on the list: the keys of the menu bar's commands work
// with the menus closed, so the actions follow at once.
void Tfrm_Main::UpdateMoveButtons()
{
    // Up is off when the selection starts at the top, Down when it ends at the bottom: with 4 rows
    // and [1, 3] selected, Up is on (1 ≠ 0) and Down is off (3 = 3).
    const QList<int> rows = SelectedRows();
    const bool free = CommandsFree();
    // With nothing selected, or with commands not free, Up and Down keep the state that
    // EnableTrackButtons gave them.
    if (!rows.isEmpty() && free) {
        SetEnabled(btn_Up, rows.first() != 0);
        SetEnabled(btn_Down, rows.last() != Tracks.Count() - 1);
    }
    // The menu-bar actions mirror the buttons, so their keys match what the toolbar allows.
    SetEnabled(TrackUp1, btn_Up->isEnabled());
    SetEnabled(TrackDown1, btn_Down->isEnabled());
    SetEnabled(Remove1, btn_Remove->isEnabled());
    // Properties1 follows btn_Remove: both need a selection and free commands.
    SetEnabled(Properties1, btn_Remove->isEnabled());
    SetEnabled(SelectAll1, free && Tracks.Count() > 0);
    SetEnabled(Copytracklisttoclipboard1, free && Tracks.Count() > 0);
}

void Tfrm_Main::Edit1Click()
{
    // Shown as the clipboard is now; its key works whenever files are copied later (Edit1's close).
    SetEnabled(Paste1, CommandsFree() && !services::GetClipboardFiles(QApplication::clipboard()->mimeData()).isEmpty());
    UpdateMoveButtons();
    // Play and Stop in the Edit menu need a selected row and free commands.
    const bool selected = CommandsFree() && !SelectedRows().isEmpty();
    SetEnabled(Play1, selected);
    SetEnabled(Stop1, selected);
}

void Tfrm_Main::mnu_PopupPopup()
{
    const bool free = CommandsFree();
    // The pop-up works out Paste2 from the clipboard each time it opens, unlike Paste1, which is
    // reset at the menu's close.
    SetEnabled(Paste2, free && !services::GetClipboardFiles(QApplication::clipboard()->mimeData()).isEmpty());
    SetEnabled(SelectAll2, free && Tracks.Count() > 0);
    // Remove, Properties, Play and Stop in the pop-up all follow btn_Remove.
    for (QAction *a : {Remove2, Properties2, Play2, Stop2})
        SetEnabled(a, btn_Remove->isEnabled());
    SetEnabled(MoveUp2, btn_Up->isEnabled());
    SetEnabled(MoveDown2, btn_Down->isEnabled());
}


// Commands are free while the main controls are on and no job is busy.
bool Tfrm_Main::CommandsFree() const { return m_controlsEnabled && !JobBusy(); }

void Tfrm_Main::EnableMainControls(bool Value)
{
    m_controlsEnabled = Value;
    for (QMenu *m : {Compilation1, Edit1, Recorder1, Help1})
        m->setEnabled(Value);
    // The toolbar is hidden rather than disabled while a job runs.
    pnl_Toolbar->setVisible(Value);
    // A disabled menu keeps its commands' keys alive: every command follows.
    for (QAction *a : findChildren<QAction *>())
        if (!a->menu())
            SetEnabled(a, Value);
    // Enabling again works the states out afresh from the selection, instead of turning every
    // command on.
    if (Value)
        lw_FilesSelectItem();
}

// ---- track list commands ---------------------------------------------------------------------

void Tfrm_Main::lw_FilesColumnClick(int column)
{
    // The model decides whether a click on that column reorders it; only then are the move buttons
    // updated.
    if (JobBusy() || !Tracks.ColumnClick(column))
        return;
    UpdateMoveButtons();
}

void Tfrm_Main::btn_UpClick()
{
    // The model's move reports whether anything moved; only then are the move buttons updated.
    if (JobBusy() || !Tracks.MoveUp(SelectedRows()))
        return;
    UpdateMoveButtons();
}

void Tfrm_Main::btn_DownClick()
{
    if (JobBusy() || !Tracks.MoveDown(SelectedRows()))
        return;
    UpdateMoveButtons();
}

void Tfrm_Main::btn_RemoveClick()
{
    const QList<int> rows = SelectedRows();
    if (JobBusy() || rows.isEmpty())
        return;
    // The selected rows are removed together; the model's rowsRemoved signal stops a preview and
    // updates the selection states.
    Tracks.Remove(rows);
    UpdateCapacityMeter();
}

void Tfrm_Main::SelectAll1Click()
{
    if (!JobBusy())
        lw_Files->selectAll();
}

void Tfrm_Main::Copytracklisttoclipboard1Click()
{
    // An empty list leaves the clipboard untouched.
    if (Tracks.Count() > 0)
        QApplication::clipboard()->setText(Tracks.ClipboardText());
}

void Tfrm_Main::Properties1Click()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    const QString path = Tracks.Row(rows.first()).Source;
    // Properties open only for a source that is a regular file.
    if (playlists::IsRegularFile(path) && ShowFileProperties)
        ShowFileProperties(path);
}

void Tfrm_Main::NewCompilation1Click()
{
    if (JobBusy())
        return;
    // Asked whatever the setting Confirm says; a save that fails keeps the list.
    if (Tracks.Count() > 0 && !services::SaveQuestion(this, [this] { return SavePlaylist1Click(); }))
        return;
    // The list is cleared only after any save asked for has succeeded.
    Tracks.Clear();
    UpdateCapacityMeter();
}

// ---- adding ------------------------------------------------------------------------------------

QVector<int> Tfrm_Main::AddTracks(const QVector<sonvell::ScanItem> &items)
{
    // One entry per item, in item order; -1 marks an item that made no track, which is what
    // callers such as TakePlaylistTags test.
    QVector<int> rows(items.size(), -1);
    // The scan clears the engine's project after each file: never while a job holds it.
    if (JobBusy() || items.isEmpty())
        return rows;
    // An audio CD holds 99 tracks: a list that would hold more is refused before anything is read.
    const int tracks = sonvell::CountTracksToAdd(items);
    // Counted by name before the scan: 95 rows plus 6 tracks to add make 101 > 99, so all 6 are
    // refused and added to the count of entries lost.
    if (Tracks.Count() + tracks > sonvell::kMaxTracks) {
        Warn(sonvell::TooManyTracksText(Tracks.Count(), tracks));
        m_entriesLeftOut += tracks;
        return rows;
    }
    // The engine wrapper lives for this call only.
    sonvell::SdkTrackEngine engine(*m_sdk);
    QStringList errors;
    {
        // The block ends the progress dialog before the warnings below. Its callback appends each
        // row as it is made and records the row's index under its item.
        Tfrm_Progress progress(this, engine, {Burn.Filename, Burn.Pause}, items,
                               [&](int item, const sonvell::TrackRow &row) { rows[item] = Tracks.Append(row); });
        progress.Unattended = Unattended();
        progress.exec();
        // The log lines are taken while the dialog still exists.
        errors = progress.LogLines();
    }
    // The dialog of an unattended run closes by itself: what it found goes to the log.
    if (Unattended())
        for (const QString &line : std::as_const(errors))
            Warn(line);
    // Each entry named by a playlist that made no track raises the count of entries lost, which
    // StartUp uses to refuse an unattended burn.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].named && rows[i] < 0)
            ++m_entriesLeftOut;
    UpdateCapacityMeter();
    return rows;
}

void Tfrm_Main::drop_ListDrop(const QStringList &files)
{
    if (files.isEmpty() || JobBusy())
        return;
    // A single dropped M3U or PLS is read as a playlist; a CUE sheet first in the drop is read
    // whatever follows it; any other drop, including several files led by an M3U, is added as
    // plain paths.
    const playlists::Format first = playlists::FormatOf(files.first());
    if (files.size() == 1 && (first == playlists::Format::M3U || first == playlists::Format::PLS))
        LoadPlayList(files.first());
    else if (first == playlists::Format::CUE)
        LoadCUE(files.first());
    else
        AddTracks(sonvell::ItemsForPaths(files));
}

void Tfrm_Main::Paste1Click()
{
    // A playlist first among the pasted files is read, whatever follows it.
    const QStringList files = services::GetClipboardFiles(QApplication::clipboard()->mimeData());
    if (files.isEmpty() || JobBusy())
        return;
    switch (playlists::FormatOf(files.first())) {
    case playlists::Format::M3U:
    case playlists::Format::PLS: LoadPlayList(files.first()); break;
    case playlists::Format::CUE: LoadCUE(files.first()); break;
    case playlists::Format::None: AddTracks(sonvell::ItemsForPaths(files)); break;
    }
}

// ---- playlists and CUE sheets ------------------------------------------------------------------

bool Tfrm_Main::LoadPlaylistEntries(const QString &FilePath, playlists::Playlist &list)
{
    playlists::ReadOptions options;
    // Only entries with supported audio extensions are accepted.
    options.accept = sonvell::IsSupportedAudioFile;
    // Where a CUE sheet's gap runs over the end of a file, the engine measures that file.
    sonvell::SdkTrackEngine engine(*m_sdk);
    // The engine wrapper lives as long as the read, which may call it to measure a file's sectors.
    options.fileSectors = [&engine](const QString &path) { return sonvell::MeasuredSectors(engine, path); };
    QString error;
    if (playlists::ReadPlaylistFile(FilePath, list, &error, options))
        return true;
    Warn(error);
    ++m_entriesLeftOut;   // the whole list
    return false;
}

void Tfrm_Main::TakePlaylistTags(const playlists::Playlist &list, const QVector<int> &rows)
{
    // rows is indexed like list.entries, since ItemsForPlaylist makes one item per entry in order;
    // entries that made no row are skipped.
    for (qsizetype i = 0; i < rows.size() && i < list.entries.size(); ++i) {
        if (rows[i] < 0)
            continue;
        sonvell::TrackRow row = Tracks.Row(rows[i]);
        const playlists::Entry &e = list.entries[i];
        const std::pair<const std::optional<QString> &, QString &> texts[] = {{e.performer, row.Performer},
                                                                              {e.title, row.Title},
                                                                              {e.more.songwriter, row.Songwriter},
                                                                              {e.more.composer, row.Composer},
                                                                              {e.more.arranger, row.Arranger},
                                                                              {e.more.message, row.Message},
                                                                              {e.isrc, row.ISRC}};
        // Only the texts the playlist gives replace the row's; those it leaves out keep the row's
        // own values.
        for (const auto &[value, field] : texts)
            if (value)
                field = *value;
        // A pause from the playlist is brought within range by ClampPause before it is stored.
        if (e.pause)
            row.Pause = sonvell::ClampPause(*e.pause);
        // The row changed is written back to the model in one step.
        Tracks.SetRow(rows[i], row);
    }
}

bool Tfrm_Main::LoadPlayList(const QString &FilePath)
{
    if (JobBusy())
        return false;
    playlists::Playlist list;
    if (!LoadPlaylistEntries(FilePath, list))
        return false;
    // A playlist without entries is read successfully and adds nothing.
    if (!list.entries.isEmpty())
        TakePlaylistTags(list, AddTracks(sonvell::ItemsForPlaylist(list)));
    return true;
}

bool Tfrm_Main::LoadCUE(const QString &FilePath)
{
    if (JobBusy())
        return false;
    playlists::Playlist list;
    if (!LoadPlaylistEntries(FilePath, list))
        return false;
    // The sheet's disc texts overwrite only the str_ fields it gives, before its tracks are added.
    const std::pair<const std::optional<QString> &, QString &> disc[] = {{list.discPerformer, str_Performer},
                                                                         {list.discTitle, str_Title},
                                                                         {list.discMore.songwriter, str_Songwriter},
                                                                         {list.discMore.composer, str_Composer},
                                                                         {list.discMore.arranger, str_Arranger},
                                                                         {list.discMore.message, str_Message},
                                                                         {list.catalog, str_EAN}};
    for (const auto &[value, field] : disc)
        if (value)
            field = *value;
    if (!list.entries.isEmpty())
        TakePlaylistTags(list, AddTracks(sonvell::ItemsForPlaylist(list)));
    return true;
}

void Tfrm_Main::OpenPlaylist1Click()
{
    if (JobBusy())
        return;
    const QString name = ChoosePlaylist(false);
    // A cancelled choice, or a name that is not a regular file, leaves the list as it is.
    if (name.isEmpty() || !playlists::IsRegularFile(name))
        return;
    // The list is cleared before reading, so the file replaces it; a file of no known format
    // leaves the list empty.
    Tracks.Clear();
    UpdateCapacityMeter();
    switch (playlists::FormatOf(name)) {
    case playlists::Format::M3U:
    case playlists::Format::PLS: LoadPlayList(name); break;
    case playlists::Format::CUE: LoadCUE(name); break;
    case playlists::Format::None: break;
    }
}

bool Tfrm_Main::SavePlaylist1Click()
{
    const QString name = ChoosePlaylist(true);
    // A cancelled choice returns true, like a saved file; only a failed write returns false, after
    // showing its message.
    if (name.isEmpty())
        return true;
    QVector<playlists::WriteEntry> entries;
    entries.reserve(Tracks.Count());
    // Each row is saved as its source, performer, title and length in seconds.
    for (const sonvell::TrackRow &r : Tracks.Rows())
        entries.append({r.Source, r.Performer, r.Title, r.Seconds});
    QString error;
    if (playlists::SavePlaylistFile(name, entries, &error))
        return true;
    platform::Messages().Show(this, QMessageBox::Warning, error);
    return false;
}

// ---- log, theme and the job guard ------------------------------------------------------------

void Tfrm_Main::AddToLog(const QString &Line, const QColor &Color) { LogColors::AddToLog(pnl_Process->mem_MainLog, Line, Color); }

bool Tfrm_Main::SaveLogFile() { return services::SaveLogFile(pnl_Process->mem_MainLog); }

bool Tfrm_Main::ApplyTheme(const QString &Name)
{
    // A theme that cannot be applied leaves the window's colours as they were.
    if (!services::ApplyTheme(unit_Translate::ProgramFolder(), Name, pnl_Process->mem_MainLog))
        return false;
    services::RecolourForStyle(this, pnl_Process->mem_MainLog, btn_Burn, prg_Data);
    // The note label is filled with the window colour of the new palette, so it covers the list
    // beneath it.
    lbl_Note->setAutoFillBackground(true);
    QPalette note = lbl_Note->palette();
    note.setColor(QPalette::Window, palette().color(QPalette::Window));
    lbl_Note->setPalette(note);
    return true;
}

bool Tfrm_Main::FormCloseQuery()
{
    // A playing preview stops before the close is asked about.
    StopPreview();
    // A save is offered only when the Confirm setting is on and the list has rows; the job and the
    // unattended run are asked about first.
    if (!services::CloseQuery(this, *m_job, Unattended(), Burn.Confirm && Tracks.Count() > 0,
                              [this] { return SavePlaylist1Click(); }))
        return false;
    // Window settings are saved only when the close goes ahead.
    SaveWindowSettings();
    return true;
}

void Tfrm_Main::closeEvent(QCloseEvent *event)
{
    // Once a close was granted, the requests that follow it pass.
    m_closing = m_closing || FormCloseQuery();
    event->setAccepted(m_closing);
}

// ---- drag and drop -----------------------------------------------------------------------------

bool Tfrm_Main::IsDragOfSelection(const QMimeData *mime) const
{
    // A drag from this list carries its row numbers, separated by spaces, under kRowsMimeType. It
    // counts as a move only when they equal the selection in ascending order: "2 5" matches [2,
    // 5].
    const QString format = QString::fromLatin1(sonvell::TrackListModel::kRowsMimeType);
    if (!mime || !mime->hasFormat(format))
        return false;
    QList<int> rows;
    for (const QByteArray &n : mime->data(format).split(' '))
        rows << n.toInt();
    return rows == SelectedRows();
}

bool Tfrm_Main::lw_FilesDrop(QDropEvent *event)
{
    // The selected rows dragged inside the list move before the row under the pointer, or to the
    // end below the last row. The copy action keeps the view from removing the dragged rows itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Drag enter and drag move are only accepted; the rows move on the drop alone, and never while
    // a job runs.
    if (event->type() != QEvent::Drop || JobBusy())
        return true;
    // Below the last row, indexAt gives an invalid index, so the target is row -1.
    const int target = lw_Files->indexAt(event->position().toPoint()).row();
    if (Tracks.MoveBefore(SelectedRows(), target))
        UpdateMoveButtons();
    return true;
}

bool Tfrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lw_Files->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            // Drags of this list's own selected rows are handled as moves.
            if (IsDragOfSelection(e->mimeData()))
                return lw_FilesDrop(e);
            // Only files dragged in from outside the program, with no source widget and carrying
            // URLs, are accepted, and only while no job runs.
            if (e->source() == nullptr && e->mimeData()->hasUrls() && !JobBusy()) {
                e->acceptProposedAction();
                if (type == QEvent::Drop) {
                    // The drag ends before the adding dialog starts.
                    const QStringList files = services::GetClipboardFiles(e->mimeData());
                    // The paths are copied into the lambda, since the drag's mime data does not
                    // outlive the drag; the drop is handled 100 ms later.
                    QTimer::singleShot(100, this, [this, files] { drop_ListDrop(files); });
                }
                return true;
            }
            // Any other drag is refused and the event kept from the view, so the view's own drop
            // handling never runs.
            e->ignore();
            return true;
        }
    } else if (watched == lw_Files && event->type() == QEvent::KeyPress) {
        // Enter plays or stops like a double click.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter on the list are consumed after doing what a double click does.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lw_FilesDblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}   // namespace sonvell

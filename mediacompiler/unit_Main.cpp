/*
 * Wires Pellamy's main window to its mode. The constructor installs the DVD mode dialog, the
 * conversion window and the file-list chooser as replaceable functions and connects the burn and
 * options commands. NewCompilation clears the engine, asks the DVD choice in DVD mode, applies the
 * mode's engine settings and queues a chosen VIDEO_TS folder on tmr_Add. StartJob builds a
 * MediaDiscJob from the window and hands it to the job runner with a road held in m_road. As
 * IHostVideo the window lends the conversion window references to its lists and flags and turns
 * its coloured log lines into log kinds.
 */
#include "mediacompiler/unit_Main.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/burn/BeforeBurn.h"
#include "common/dialogs/LogColors.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "mediacompiler/MediaPlaylists.h"
#include "mediacompiler/Settings.h"
#include "mediacompiler/unit_DVD.h"
#include "mediacompiler/unit_Options.h"
#include "platform/Services.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace pellamy {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

Tfrm_Main::Tfrm_Main(pellamy::Mode mode, QWidget *parent) : TDiscWindow(pellamy::ModeWord(mode), QString(), parent), m_mode(mode)
{
    DiscColor = mainwindow::kDefaultDiscColor;
    // Pellamy writes every item itself: items a file list marks as imported from a disc count
    // with their sizes.
    UseEditorRules(editor::EditorRules::MediaCompiler());
    // The dialog lives on the stack; its choice and folder are read after exec returns and before
    // it is destroyed.
    ChooseDvdMode = [this] {
        Tfrm_DVD frm_DVD(this);
        frm_DVD.exec();
        return DvdAnswer{frm_DVD.Choice(), frm_DVD.Folder()};
    };
    // exec blocks until the conversion window closes, so the caller reads bool_ConvertErr only
    // after the conversion has ended.
    ShowConversion = [this](IHostVideo &host) {
        Tfrm_Video frm_Video(this, host);
        frm_Video.exec();
    };
    // Playlists are opened too in MP3 mode; file lists are saved as before.
    ChooseFileList = [this, saveList = ChooseFileList](bool save) {
        // The base chooser is captured by value as saveList, so saving still goes through it while
        // opening uses the mode's filter; a cancelled open gives an empty name.
        return save ? saveList(true) : QFileDialog::getOpenFileName(this, {}, {}, pellamy::OpenFilter(m_mode));
    };
    connect(btn_Burn, &QPushButton::clicked, this, &Tfrm_Main::btn_BurnClick);
    connect(Burn1, &QAction::triggered, this, &Tfrm_Main::btn_BurnClick);
    connect(btn_options, &QPushButton::clicked, this, &Tfrm_Main::Options1Click);
    connect(Options1, &QAction::triggered, this, &Tfrm_Main::Options1Click);
    LoadWindowSettings();
    // No file-system choice: the hidden list keeps no selection.
    const QSignalBlocker block(cb_FS);
    // Blocked so that no currentIndexChanged handler runs for this reset; the blocker lasts to the
    // constructor's end.
    cb_FS->setCurrentIndex(-1);
}

Tfrm_Main::~Tfrm_Main() = default;

// ---- settings ----------------------------------------------------------------------------------

mainwindow::BurnSettings Tfrm_Main::ReadSettings(const IniFile &ini)
{
    // PAL and ResizeVideo go into the members the options dialog and the conversion window change
    // through references; only the burn settings are returned.
    const pellamy::MediaSettings m = pellamy::ReadMediaSettings(ini, m_mode);
    m_pal = m.PAL;
    m_dvdVideo = m.ResizeVideo;
    return m.Burn;
}

void Tfrm_Main::FormShow()
{
    LoadBurnSettings();
    ShowWindowFirst(pellamy::Title(m_mode), 0, pellamy::Row(m_mode).discSizes);
    // Hidden because FileSystemChoice returns false for this window.
    cb_FS->hide();
}

void Tfrm_Main::FormClose()
{
    // The converted videos of this run go; nothing else of the suite's Temp folder is touched.
    m_conversionFolder.Remove();
    SaveWindowSettings();
}

// ---- start-up and a new compilation ---------------------------------------------------------------

void Tfrm_Main::StartUp()
{
    // When the engine cannot start, no drive is read and no compilation is made.
    if (!StartEngine())
        return;
    cb_DriveChange();
    NewCompilation();
}

void Tfrm_Main::ApplyModeSettings()
{
    // The choice is passed in every mode; outside DVD mode it keeps its last value, AsIs at first.
    const pellamy::EngineSettings settings = pellamy::EngineSettingsFor(m_mode, DvdChoice);
    m_sdk->SetProjectType(settings.projectType);
    pellamy::ApplyEngineSettings(settings, burn::EngineOptionObjects::Of(*m_sdk));
}

void Tfrm_Main::NewCompilation()
{
    // Engine cleared, compilation emptied, then queued drops cleared so no path from before is
    // added to the new compilation.
    m_sdk->ClearAll();
    NewEmptyCompilation();
    drop_List.clear();
    // Reset so a compilation outside DVD mode never counts as converted.
    bool_ConvertDVD = false;
    if (m_mode == pellamy::Mode::DVD) {
        // With no chooser the default DvdAnswer applies: Convert with no folder.
        const DvdAnswer answer = ChooseDvdMode ? ChooseDvdMode() : DvdAnswer{};
        DvdChoice = answer.choice;
        bool_ConvertDVD = answer.choice == pellamy::DvdChoice::Convert;
        if (answer.choice == pellamy::DvdChoice::VideoTs && !answer.folder.isEmpty())
            drop_List << answer.folder;
    }
    // Applied after the choice because the DVD engine settings depend on it.
    ApplyModeSettings();
    FillList(QStringLiteral("\\"));
    FollowMedium();
    ApplyEngineOptions();
    UpdateCapacityMeter();
    if (!drop_List.isEmpty())
        tmr_Add.start();   // the VIDEO_TS folder enters the compilation with all its content
}

int Tfrm_Main::DiscIndexFor(const TMediumInfo &medium, int current) const
{
    return pellamy::DiscIndexForMedium(m_mode, medium.MediumTypeCode, medium.MediumSize, current);
}

// ---- the mode table in the window ------------------------------------------------------------------

compilation::CapacityEstimate Tfrm_Main::EstimateCapacity()
{
    return pellamy::EstimateCapacity(m_mode, TotalsNow(), cb_Disc->currentIndex());
}

SpeedListRequest Tfrm_Main::SpeedRequest() const
{
    // A mode row's fixed speed size wins; otherwise the size of the disc chosen in cb_Disc is
    // used.
    const int size = pellamy::Row(m_mode).speedSize.value_or(pellamy::DiscSize(m_mode, cb_Disc->currentIndex()));
    return {size, Burn.Fields.bool_LowSpeed, Burn.Optimal};
}

AddDialogVariant Tfrm_Main::AddVariant() const
{
    AddDialogVariant v;
    v.pathSection = pellamy::Row(m_mode).addSection;
    v.filters = pellamy::AddFilters(m_mode);
    return v;
}

// ---- playlists ---------------------------------------------------------------------------------------

void Tfrm_Main::DropFiles(const QStringList &paths)
{
    // Only a single path opens a playlist: dropping two .m3u files adds both as ordinary files.
    if (pellamy::Row(m_mode).playlists && paths.size() == 1 && pellamy::IsPlaylist(paths.first())) {
        LoadPlayList(paths.first());
        return;
    }
    TDiscWindow::DropFiles(paths);
}

void Tfrm_Main::LoadFileList1Click()
{
    const QString name = ChooseFileList(false);
    // A cancelled chooser or a file gone since leaves the compilation untouched.
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    if (pellamy::IsPlaylist(name)) {
        // A playlist replaces the compilation, and in DVD mode NewCompilation asks the DVD mode
        // dialog again.
        NewCompilation();
        LoadPlayList(name);
        return;
    }
    LoadFileList(name);
}

bool Tfrm_Main::LoadPlayList(const QString &FileName)
{
    // A busy job or a path that is no regular file gives false without a message.
    if (JobBusy() || !QFileInfo(FileName).isFile())
        return false;
    const pellamy::PlaylistPaths list = pellamy::ReadPlaylistPaths(FileName);
    if (!list.read) {
        ShowMessage(QMessageBox::Warning, list.error);
        return false;
    }
    if (!list.skipped.isEmpty()) {
        // At most 15 skipped entries are listed: 20 skipped show 15 and "... and 5 more.".
        QStringList shown = list.skipped.mid(0, 15);
        if (list.skipped.size() > shown.size())
            shown << QStringLiteral("... and %1 more.").arg(list.skipped.size() - shown.size());
        ShowMessage(QMessageBox::Warning, QStringLiteral("Some entries of the playlist %1 were not added:\n\n%2")
                                              .arg(FileName, shown.join(QLatin1Char('\n'))));
    }
    if (!list.paths.isEmpty()) {
        // The drop list is replaced and tmr_Add adds the paths later.
        drop_List = list.paths;
        tmr_Add.start();
    }
    // True even when no entry was usable, since the playlist was read.
    return true;
}

// ---- the conversion's log -------------------------------------------------------------------------

void Tfrm_Main::AddToLog(const QString &Line, const QColor &Color)
{
    // Colours are compared exactly; any other colour is logged as Normal.
    const burn::LogKind kind = Color == LogColors::Error     ? burn::LogKind::Error
                               : Color == LogColors::Success ? burn::LogKind::Success
                               : Color == LogColors::Totals  ? burn::LogKind::Totals
                                                             : burn::LogKind::Normal;
    Log(Line, kind);
}

// ---- options and the burn ------------------------------------------------------------------------------

void Tfrm_Main::Options1Click()
{
    {
        // The scope destroys the dialog before the engine options are applied; OK writes straight
        // into Burn.Fields, m_pal and m_dvdVideo.
        Tfrm_Options options(this, Burn.Fields, m_pal, m_dvdVideo, bool_ConvertDVD, m_mode);
        if (options.exec() == QDialog::Accepted)
            PrepareDiscLabel();
    }
    // Applied after Cancel too, which leaves the fields as they were.
    ApplyEngineOptions();
}

void Tfrm_Main::ApplyEngineOptions()
{
    pellamy::ApplyMediaOptions(Burn.Fields, m_mode, burn::EngineOptionObjects::Of(*m_sdk), int_MaxChars);
}

void Tfrm_Main::btn_BurnClick() { StartJob(); }

pellamy::MediaDiscJob Tfrm_Main::JobInput()
{
    pellamy::MediaDiscJob in;
    in.disc = DiscJobInput();
    // The disc size index is replaced by the mode's size for the chosen cb_Disc entry.
    in.disc.discSizeIndex = pellamy::DiscSize(m_mode, cb_Disc->currentIndex());
    in.mode = m_mode;
    in.choice = DvdChoice;
    in.video = this;
    // Without ShowConversion the conversion step shows nothing.
    in.convert = [this](IHostVideo &host) {
        if (ShowConversion)
            ShowConversion(host);
    };
    return in;
}

void Tfrm_Main::StartJob()
{
    if (JobBusy())
        return;
    // Nothing to write: the compilation is empty, whichever folder the list shows.
    if (!xml_Compilation.RootElement().first_child()) {
        ShowMessage(QMessageBox::Warning, T("Messages", "OneFile", "Please add at least one file to the list."));
        return;
    }
    MainCaption = windowTitle();
    // Applied again so the engine carries the current fields when the road is built.
    ApplyEngineOptions();
    // Any previous road is destroyed here, after JobBusy has reported no job running.
    m_road = std::make_unique<pellamy::MediaDiscRoad>(JobInput());
    m_job->Start(*m_road, JobSettingsNow());
}

}   // namespace pellamy

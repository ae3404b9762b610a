// Sonvell's main window: the project panel (track list, capacity wheel, totals and disc size), the
// process panel (the shared panel that shows the burn job), the menus and toolbar, the start-up
// with the engine dialog, the command line, adding by dialog, drop and paste, the playlist and CUE
// road, the CD-Text editor, the preview, the options, the drive and disc tools, the burn on the
// audio CD road, and the close with the save question.
#pragma once

#include "audiocompiler/AudioBurnRoad.h"
#include "audiocompiler/CommandLine.h"
#include "audiocompiler/Settings.h"
#include "audiocompiler/TrackList.h"
#include "audiocompiler/TrackScan.h"
#include "common/HostContract.h"
#include "common/burn/Job.h"
#include "common/playlists/PlaylistReader.h"
#include "common/services/DriveTools.h"
#include "common/services/ProjectPanel.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QTextEdit;
class QTreeView;
class ProgressWheel;
class TProcessPanel;

namespace sonvell {

// The preview player: the engine component's by default (Qt Multimedia inside the engine),
// a recording one in tests.
class IPreview {
public:
    virtual ~IPreview() = default;
    virtual void Play(const QString &path) = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
};

class Tfrm_Main : public QMainWindow, public IHostLanguage, public TDriveWindowHost, public burn::IJobHost {
    Q_OBJECT
public:
    explicit Tfrm_Main(const sonvell::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command-line fields ----
    QString M3U, ParamDrive, ParamBurn, ParamExit;
    // "-X" stood on the command line (in any place): nothing waits for an answer.
    bool Unattended() const { return m_commandLine.ExitSwitch; }

    // Tests clear this before showing the window to keep the engine start-up from running.
    bool AutoStart = true;
    // Chooses a playlist: `save` for the save dialog; empty when cancelled. Replaceable for tests.
    std::function<QString(bool save)> ChoosePlaylist;
    // Shows the file manager's properties of a file. Replaceable for tests.
    std::function<void(const QString &path)> ShowFileProperties;
    // Chooses the tracks to add (the add-files dialog); the paths are handed to the adding.
    // Replaceable for tests.
    std::function<void()> ShowAddDialog;
    // Edits the CD-Text of `track` (null: the disc only) and of the disc; true on OK. Replaceable
    // for tests.
    std::function<bool(sonvell::TrackRow *track, sonvell::CdTextEntry &disc)> EditCdText;
    // Shows the options dialog; true on OK. Replaceable for tests.
    std::function<bool()> ShowOptions;
    // The preview player. Replaceable for tests.
    std::unique_ptr<sonvell::IPreview> Preview;
    // The engine calls of the hand-over of a burn; empty: the component's. Replaceable for tests.
    std::function<std::unique_ptr<sonvell::IAudioEngine>(TFoxBurnerSDK &)> MakeAudioEngine;

    // ---- host contract ----
    QString &str_LangFile() override { return m_langFile; }
    int &int_CodePage() override { return m_codePage; }
    TFoxBurnerSDK &sdk_Burner() override { return *m_sdk; }
    void DiscType(QString &Text) override;

    // ---- job host ----
    bool ReadMedium() override;
    bool InsertDisc(const QString &message, const QString &media) override { return m_drive.InsertDisc(message, media); }
    bool Confirm(burn::Question question, const QString &text) override;
    void Notify(burn::Notice kind, const QString &text) override;
    QString EraseDisc() override { return m_drive.Erase(); }

    // ---- controls ----
    QFrame *pnl_Toolbar, *pnl_Project, *Panel2;
    TListNote *pnl_Note;
    TProcessPanel *pnl_Process;   // the shared process panel: action, log, shut-down tick, Advance, Cancel
    QComboBox *cb_WriteSpeed, *cb_Disc;
    QPushButton *btn_Burn, *btn_options, *btn_Add, *btn_Paste, *btn_Edit, *btn_Up, *btn_Down, *btn_Remove, *btn_Info, *btn_Erase;
    QTreeView *lw_Files;
    QLabel *lbl_Note, *lbl_Current, *lbl_Total, *lbl_Free;
    ProgressWheel *prg_Data;
    QMenu *Compilation1, *Edit1, *Recorder1, *Help1, *mnu_Popup;
    QAction *Burn1, *New1, *Open1, *Save1, *Options1, *ReturntoWelcomeScreen1, *Exit1;
    QAction *AddTracks2, *Paste1, *SelectAll1, *CDText1, *TrackUp1, *TrackDown1, *Properties1, *Copytracklisttoclipboard1, *Play1,
        *Stop1, *Remove1;
    QAction *Fennaway1, *EjectDisc1, *Refresh1, *Calderane1, *Help2, *About1;
    QAction *AddTracks1, *Paste2, *SelectAll2, *CDText2, *MoveUp2, *MoveDown2, *Properties2, *Play2, *Stop2, *Remove2;
    QTimer tmr_Start;

    // ---- compilation and settings ----
    sonvell::TrackListModel Tracks;
    sonvell::BurnSettings Burn;   // the shared settings read when the window is first shown
    int int_Copies = 1;
    // The disc's CD-Text (a CUE sheet sets the performer and title).
    QString str_Title, str_Performer, str_Songwriter, str_Composer, str_Arranger, str_Message, str_EAN;
    QString str_Disc, str_MinFree, str_Min, str_Selected, str_Track, str_Tracks, str_Tracks2, str_KBS, str_Processing,
        str_TotalTime, str_Cancelling, str_Closing, str_Written, str_BurnStart, str_TestStart, str_OF, str_Max, str_Writing,
        str_MB;
    quint32 DiscColor = sonvell::kDefaultDiscColor;
    int SavedDevice = 0;
    qint64 TotalSeconds = 0;
    QString MainCaption;

    // ---- the job ----
    burn::Job &Job() { return *m_job; }
    // A job holds the window: the checks, the hand-over to the engine or the burn runs. Closing
    // runs Cancel instead and every command is disabled until the job has ended.
    bool JobBusy() const;
    // 0 when the last job completed (or none ran), else 1: the program's exit status.
    int ExitStatus() const { return m_exitStatus; }
    // The commands may run: the main controls are enabled and no job holds the window.
    bool CommandsFree() const;

    // ---- the road ----
    void StartUp();
    void LoadWindowSettings();
    void LoadBurnSettings();
    void SaveWindowSettings();
    // The drive in the list becomes the engine's burn device; its medium is read and the speed
    // list rebuilt (the CD list without a disc). Also Refresh.
    void cb_DriveChange();
    void cb_WriteSpeedChange();
    void btn_InfoClick();
    void EjectDisc1Click();
    void btn_EraseClick();
    // The Burn command (also "-B"): the checks of the list, then the job on the audio CD road.
    void BurnCompilation1Click();
    // What the job is given: the rows, the disc's CD-Text and the choices of the window.
    sonvell::AudioBurnJob JobInput() const;
    burn::JobSettings JobSettingsNow() const;
    void btn_AdvanceClick();
    void ShowProjectPanel();
    // The options dialog; a changed pause goes to every track.
    void Options1Click();
    void btn_AddClick();
    // The CD-Text dialog for the first selected track and the disc.
    void btn_EditClick();
    // The preview: plays the first selected track, stops, or toggles on a double click or Enter.
    void btn_PlayClick();
    void btn_StopClick();
    void lw_FilesDblClick();
    void UpdateCapacityMeter();
    void EnableTrackButtons(bool Value);
    void EnableMainControls(bool Value);
    void AddToLog(const QString &Line, const QColor &Color);
    bool SaveLogFile();
    bool ApplyTheme(const QString &Name);
    void btn_CancelClick() { m_job->Cancel(); }

    // ---- track list commands ----
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int> &rows);
    void lw_FilesSelectItem();
    void lw_FilesColumnClick(int column);
    void btn_UpClick();
    void btn_DownClick();
    void btn_RemoveClick();
    void SelectAll1Click();
    void Copytracklisttoclipboard1Click();
    void Properties1Click();
    void NewCompilation1Click();

    // ---- adding ----
    // Shows the adding dialog for `items`; returns, per item, the row made from it or -1.
    // Nothing happens while a job runs.
    QVector<int> AddTracks(const QVector<sonvell::ScanItem> &items);
    // Files dropped on the list or pasted: one playlist is opened, a CUE sheet first in the list
    // is read (the other files are left), anything else is added.
    void drop_ListDrop(const QStringList &files);
    void Paste1Click();

    // ---- playlists and CUE sheets ----
    // Appends the tracks of an M3U, M3U8 or PLS playlist; the tags it states go to the rows it
    // added. False when the file could not be read (nothing is added then).
    bool LoadPlayList(const QString &FilePath);
    // Appends one track per FILE of a CUE sheet and takes the disc's performer and title.
    bool LoadCUE(const QString &FilePath);
    void OpenPlaylist1Click();
    // False when the playlist could not be written (cancelling the dialog is no failure).
    bool SavePlaylist1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void FormShow();
    bool FormCloseQuery();
    void TranslateMainWindow();
    void Edit1Click();
    void mnu_PopupPopup();
    void prg_DataClick();
    void SetEnabled(QObject *command, bool on);
    void UpdateMoveButtons();
    void ConnectJob();
    void JobFinished(const burn::JobResult &result);
    void StopPreview();
    // Shows a message, or, in an unattended run, puts it in the log and on the error output.
    void Warn(const QString &text);
    // A command line that cannot burn as asked: the reason, "Nothing was burned.", exit status 1;
    // an unattended run saves its log and closes.
    void RefuseRun(const QString &text);
    bool LoadPlaylistEntries(const QString &FilePath, playlists::Playlist &list);
    void TakePlaylistTags(const playlists::Playlist &list, const QVector<int> &rows);
    // A drag of the list's own rows: our row format, naming the rows selected now.
    bool IsDragOfSelection(const QMimeData *mime) const;
    bool lw_FilesDrop(QDropEvent *event);

    TFoxBurnerSDK *m_sdk;
    sonvell::CommandLine m_commandLine;
    int m_entriesLeftOut = 0;   // entries of the lists loaded since start-up that made no track
    QString m_langFile;
    int m_codePage = 0;
    bool m_shown = false;
    bool m_closing = false;
    bool m_controlsEnabled = true;
    int m_exitStatus = 0;
    burn::Job *m_job = nullptr;
    std::unique_ptr<sonvell::AudioBurnRoad> m_road;   // the road of the job in hand
};

}   // namespace sonvell

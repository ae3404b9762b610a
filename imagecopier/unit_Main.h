// Drevik's main window: the disc page (source drive, disc panel, image path) and the progress page
// (the shared process panel, without a buffer row or a Verify tick), the menus and toolbar, the
// start-up with the engine dialog, the command line and the disc tools (the shared drive tools).
// The copy itself runs as a job (burn::Job on the disc copy road); the window answers the job's
// questions and the process panel shows what it reports.
#pragma once

#include "common/HostContract.h"
#include "common/burn/Job.h"
#include "common/services/DriveTools.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "imagecopier/CommandLine.h"
#include "imagecopier/DiscCopyRoad.h"
#include "imagecopier/DiscPanel.h"
#include "imagecopier/Settings.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TProcessPanel;

namespace drevik {

class Tfrm_Main : public QMainWindow, public IHostLanguage, public TDriveWindowHost, public burn::IJobHost {
    Q_OBJECT
public:
    explicit Tfrm_Main(const drevik::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command line ----
    QString ParamDrive, ParamPath, ParamExit;
    bool Unattended() const { return drevik::IsExitSwitch(ParamExit); }

    // Tests clear this before showing the window to keep the engine start-up from running.
    bool AutoStart = true;
    // Chooses the image file (the save dialog); replaceable for tests.
    std::function<QString()> ChooseImageFile;

    // ---- host contract ----
    QString &str_LangFile() override { return m_langFile; }
    int &int_CodePage() override { return m_codePage; }
    TFoxBurnerSDK &sdk_Burner() override { return *m_sdk; }
    void DiscType(QString &Text) override;

    // ---- fields ----
    drevik::CopyOptions Options;   // Buffer, HardwareRetry, SoftwareRetry, LowestSpeed, Retry, Blank, FullCapacity
    bool PreventSleep = true;
    bool SaveLogSetting = true;
    QString MainCaption;
    QString str_Written, str_OF, str_MB, str_GB;
    // The disc of the copy in hand (or the last one) is an audio CD.
    bool IsSonvell() const { return m_road && m_road->IsSonvell(); }

    // ---- controls ----
    QFrame *pnl_Toolbar, *pnl_Top;
    TProcessPanel *pnl_Process;   // the shared process panel: action, log, progress, times, Advance, Cancel
    QPushButton *btn_Copy, *btn_Info, *btn_Erase, *btn_Options, *btn_Browse;
    QLabel *lbl_Destination, *lbl_MediaType, *lbl_Media_Backup, *lbl_DiscLabel, *lbl_Label_Backup, *lbl_DiscContent,
        *lbl_Content_Backup, *lbl_DiscStatus, *lbl_DiscStatus_Backup;
    QLineEdit *txt_Image;
    QMenu *File1, *Recorder1, *Help1;
    QAction *Burn1, *Options1, *ReturntoWelcomeScreen1, *Exit1, *Fennaway1, *EjectDisc1, *Refresh1, *Calderane1, *Help2, *About1;
    QTimer tmr_Start;

    // ---- start-up, settings, pages ----
    void LoadSettings();
    void StartUp();
    void EnableProgress(bool Enable);
    bool ApplyTheme(const QString &Name);
    void AddToLog(const QString &Line, const QColor &Color);

    // ---- disc page ----
    void cb_DriveChange();
    void btn_InfoClick();
    void btn_EraseClick();
    void btn_OptionsClick();
    void btn_BrowseClick();
    void EjectDisc1Click();
    const drevik::DiscPanel &Panel() const { return m_panel; }
    // How often the medium was read (medium dialog) since the window was made.
    int MediumReadings() const { return m_drive.Readings(); }

    // ---- the copy ----
    void btn_CopyClick();
    void btn_CancelClick();
    void btn_AdvanceClick();
    burn::Job &Job() { return *m_job; }
    // 0 when the last copy completed (or none was asked for), else 1: the program's exit status.
    int ExitStatus() const { return m_exitStatus; }

    // ---- job host ----
    bool ReadMedium() override;
    bool InsertDisc(const QString &message, const QString &media) override;
    bool Confirm(burn::Question question, const QString &text) override;
    void Notify(burn::Notice kind, const QString &text) override;
    QString EraseDisc() override { return m_drive.Erase(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void ConnectJob();
    void FormShow();
    void TranslateMainWindow();
    void ShowPanel(const drevik::DiscPanel &panel);
    // A message of a run without a window to answer it: a red line in the log and on standard error.
    void Report(QMessageBox::Icon icon, const QString &text);
    // Ends the program with a failure (the log is saved when nobody watches).
    void EndWithFailure();
    void JobFinished(const burn::JobResult &result);
    void CloseWhenIdle();

    TFoxBurnerSDK *m_sdk;
    QString m_langFile;
    int m_codePage = 0;
    bool m_shown = false;
    bool m_closing = false;
    bool m_refreshAfterJob = false;   // the disc panel waits for the end of the copy
    int m_exitStatus = 0;
    drevik::DiscPanel m_panel;
    burn::Job *m_job = nullptr;
    std::unique_ptr<drevik::DiscCopyRoad> m_road;   // the road of the copy in hand
};

}   // namespace drevik

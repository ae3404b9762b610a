// Corvale's main window: the compilation window of the data compilers (common/mainwindow) with the
// drive list, the write-speed list, the disc tools and the Recorder menu, the engine start-up with
// its dialog, Corvale's settings and command-line road, the continuation of a multisession disc,
// and the data disc burn on the job road.
#pragma once

#include "common/HostContract.h"
#include "common/burn/DataDiscRoad.h"
#include "common/burn/WriteSpeed.h"
#include "common/dialogs/unit_Erase.h"
#include "common/mainwindow/CompilationWindow.h"
#include "common/services/DriveTools.h"
#include "datacompiler/CommandLine.h"
#include "common/mainwindow/CompilationSettings.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

class Tfrm_Main : public TCompilationWindow, public IHostInit, public IDriveHost {
    Q_OBJECT
public:
    explicit Tfrm_Main(const corvale::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command-line fields (CompilationType, ParamPath and ParamExit are the window's) ----
    QString ParamDrive, ParamBurn, ParamName;

    // ---- host contract ----
    TFoxBurnerSDK &sdk_Burner() override { return *m_sdk; }
    QComboBox *cb_Drive() override { return m_cbDrive; }
    QString &str_InitMessage() override { return m_initMessage; }
    int &IsItDVD() override { return m_isItDVD; }
    bool &sdk_NoDisc() override { return m_noDisc; }
    bool &ModalOK() override { return m_modalOK; }
    void sdk_BurnerEraseDone(const QString &Error) override;
    void DiscType(QString &Text) override;

    // A new compilation; offers to continue the disc in the drive.
    void NewCompilation() override;

    // ---- Corvale's controls ----
    QComboBox *cb_WriteSpeed;
    QPushButton *btn_Info, *btn_Erase;
    QMenu *Recorder1;
    QAction *Fennaway1, *EjectDisc1, *Refresh1, *Calderane1, *Closesession1;

    mainwindow::BurnSettings Burn;     // the option fields and the shared switches read at start-up
    int SavedDevice = 0;
    bool SkipDriveRefresh = false;
    int int_SessionToImport = -1;

    // ---- a continued disc ----
    bool MultiDVD = false;          // continuing the data of a rewritable DVD or BD
    bool Multisession = false;      // the compilation continues the disc
    bool SuccessImport = false;     // a session was imported: each burn loads it again first
    // Why the disc that "-BM" was to continue cannot be continued; the burn then ends with it
    // before anything is written.
    QString ContinuationRefused;
    bool NewSession = false;        // an appendable disc on which the user starts a new session
    int SessionToImport = 0;        // the session continued (0: the disc's last)
    QString str_MultiLabel;         // volume label of an imported session
    int DriveSpeedUnit = 0;         // KB/s of 1x of the write-speed list
    // Opens the written disc for the verification: by default the engine's reader of the selected
    // drive (its mount folder when the system has it mounted, else the engine reads the disc).
    // Null with `error` set when the disc cannot be read. Replaceable for tests.
    std::function<std::unique_ptr<DiscFiles>(TDiscTree tree, QString &error)> OpenWrittenDisc;

    // The command line's "-M": imports the disc's last session without asking.
    void ImportLastSession();
    void PrepareDiscLabel();
    void LoadWindowSettings();
    void LoadBurnSettings();
    void SaveWindowSettings();
    void StartUp() override;

    // ---- drive, write speed and disc tools ----
    void cb_DriveChange();
    // The disc size and the used space of the capacity meter from the medium just read.
    void FollowMedium();
    void cb_WriteSpeedChange();
    void btn_InfoClick();
    void EjectDisc1Click();
    void btn_EraseClick();
    void Closesession1Click();
    QChar DriveLetter() const { return m_drive.DriveLetter(); }

    // ---- options and the burn ----
    void Options1Click();
    void ApplyEngineOptions();
    void btn_BurnClick();
    void StartJob() override;
    // What the job is given: the compilation, the options and the choices of the window.
    burn::DataDiscJob JobInput();
    burn::JobSettings JobSettingsNow() const;
    // Engine thread: files with the higher priority go first; equal ones keep their order.
    static void sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                     bool &ShouldFirstFileGoBeforeSecond);

    // ---- job host: the drive ----
    bool ReadMedium() override;
    bool InsertDisc(const QString &message, const QString &media) override;
    QString EraseDisc() override;

protected:
    QString &DiscTitle() override { return Burn.Fields.str_DiscTitle; }
    bool ConfirmSave() const override { return Burn.Confirm; }
    void FormClose() override;
    void FormShow() override;
    void TranslateMainWindow() override;
    QList<QMenu *> MainMenus() const override { return {Compilation1, Edit1, Recorder1, Help1}; }

private:
    void BuildDriveControls();
    void CommandLineRoad();
    bool BurnRequested() const;   // -B or -BM
    // A command line that cannot be carried out: the message, and an unattended run ends.
    void RefuseCommandLine(const QString &text);
    QStringList DriveEntries() const;
    void ReadDisc() { m_drive.ReadDisc(); }

    QComboBox *m_cbDrive;
    QString m_initMessage;
    int m_isItDVD = 1;
    bool m_noDisc = true;
    bool m_modalOK = false;
    TDriveTools m_drive{this, *this};
    burn::SpeedList m_speeds;
};

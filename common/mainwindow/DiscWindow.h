// The compilation window of a program that burns its compilation onto a disc (the data and the
// media compiler): the drive list and the write-speed list of the toolbar, the disc information
// and Erase buttons, the Recorder menu, the engine start-up with the saved drive, the drive
// questions of the job (read the medium, insert a disc, erase), the burn settings and the job
// settings they give, the reader of the written disc for the verification and the file order
// by priority.
//
// The drive list's host contract, the drive tools and the write-speed list are the drive side every
// window with a drive list has (TDriveWindowHost, shared with the audio CD compiler and the disc
// copier). A program derives its Tfrm_Main from it and gives the speed list it wants
// (SpeedRequest) and what it does after an erase (AfterErase).
#pragma once

#include "common/HostContract.h"
#include "common/burn/WriteSpeed.h"
#include "common/mainwindow/CompilationSettings.h"
#include "common/mainwindow/CompilationWindow.h"
#include "common/services/DriveTools.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

class TDiscWindow : public TCompilationWindow, public TDriveWindowHost {
    Q_OBJECT
public:
    TDiscWindow(const QString &compilationType, const QString &paramExit, QWidget *parent = nullptr);
    ~TDiscWindow() override;

    // ---- host contract ----
    TFoxBurnerSDK &sdk_Burner() override { return *m_sdk; }
    void DiscType(QString &Text) override;

    // ---- the drive side's controls ----
    QComboBox *cb_WriteSpeed;
    QPushButton *btn_Info, *btn_Erase;
    QMenu *Recorder1;
    QAction *Fennaway1, *EjectDisc1, *Refresh1, *Calderane1;

    mainwindow::BurnSettings Burn;   // the option fields and the shared switches read at start-up
    int SavedDevice = 0;
    bool SkipDriveRefresh = false;
    // Opens one tree of the written disc for the verification: by default the engine's reader of
    // the selected drive (its mount folder when the system has it mounted, else the engine reads
    // the disc), with the read-error settings. Null with `error` set when the disc cannot be read.
    // Replaceable for tests.
    std::function<std::unique_ptr<DiscFiles>(TDiscTree tree, QString &error)> OpenWrittenDisc;

    // ---- settings ----
    // The window settings, read when the window is created: geometry, the saved drive, the lowest
    // speed, the wheel's colour, the theme and the toolbar images.
    void LoadWindowSettings();
    // The burn settings, read when the window is first shown: the settings folder becomes the
    // engine's temporary path, the compilation date is now, the program reads its settings
    // (ReadSettings) and the disc label is made from the template.
    void LoadBurnSettings();
    // What the window writes when it closes: geometry, the drive, the file system (a program
    // without a file-system choice writes none) and the wheel's colour.
    void SaveWindowSettings();
    // The disc-name field from the label template.
    void PrepareDiscLabel();

    // ---- drive, write speed and disc tools ----
    // The drive in the list becomes the engine's burn device; its medium is read and the speed
    // list rebuilt (SpeedRequest). Also Refresh.
    void cb_DriveChange();
    void cb_WriteSpeedChange();
    void btn_InfoClick();
    void EjectDisc1Click();
    // The Erase command; AfterErase follows an erased disc.
    void btn_EraseClick();

    // What a disc job of this window is given: the compilation and the options
    // (CompilationJobInput), the speed list, the drive's entry, the label shown for each copy and
    // the reader of the written disc.
    burn::DataDiscJob DiscJobInput();
    // The settings of a job of this window: copies, drive, switches, the ticks of the process
    // panel, the exit switch and the caption kept.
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
    QList<QMenu *> MainMenus() const override { return {Compilation1, Edit1, Recorder1, Help1}; }
    // The window's texts with those of the drive side.
    void TranslateMainWindow() override;

    // The program's burn settings from the settings file.
    virtual mainwindow::BurnSettings ReadSettings(const IniFile &ini) = 0;
    // Whether the window has a file-system choice to keep.
    virtual bool FileSystemChoice() const { return true; }
    // The speed list a drive change builds: by default that of the chosen disc size.
    virtual SpeedListRequest SpeedRequest() const;
    // After the Erase command erased the disc in the drive.
    virtual void AfterErase() {}
    // After a drive change read the medium: the disc size follows the medium in the drive and
    // the capacity meter is redrawn.
    virtual void FollowMedium();
    // The entry of the disc-size list that suits a medium (`current` when none does).
    virtual int DiscIndexFor(const TMediumInfo &medium, int current) const;
    // The engine start-up dialog, then the saved drive selected (the first when the saved one is
    // gone). False when the engine could not start: the window then closes with status 1 (an
    // unattended run logs the advice instead of showing it, and ends).
    bool StartEngine();
    // Reads the medium of the selected drive (the medium dialog).
    void ReadDisc() { m_drive.ReadDisc(); }

private:
    void BuildDriveControls();
};

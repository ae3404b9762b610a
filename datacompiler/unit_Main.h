// Corvale's main window: the compilation window of the disc-writing compilers (common/mainwindow,
// with the drive list, the write-speed list, the disc tools and the Recorder menu) with the
// closing of a session, Corvale's settings and command-line road, the continuation of a
// multisession disc, and the data disc burn on the job road.
#pragma once

#include "common/burn/DataDiscRoad.h"
#include "common/mainwindow/DiscWindow.h"
#include "datacompiler/CommandLine.h"

#include <memory>

namespace corvale {

class Tfrm_Main : public TDiscWindow {
    Q_OBJECT
public:
    explicit Tfrm_Main(const corvale::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command-line fields (CompilationType, ParamPath and ParamExit are the window's) ----
    QString ParamDrive, ParamBurn, ParamName;

    // A new compilation; offers to continue the disc in the drive.
    void NewCompilation() override;

    // ---- Corvale's controls ----
    QAction *Closesession1;

    int int_SessionToImport = -1;

    // ---- a continued disc ----
    bool MultiDVD = false;        // continuing the data of a rewritable DVD or BD
    bool Multisession = false;    // the compilation continues the disc
    bool SuccessImport = false;   // a session was imported: each burn loads it again first
    // Why the disc that "-BM" was to continue cannot be continued; the burn then ends with it
    // before anything is written.
    QString ContinuationRefused;
    bool NewSession = false;   // an appendable disc on which the user starts a new session
    int SessionToImport = 0;   // the session continued (0: the disc's last)
    QString str_MultiLabel;    // volume label of an imported session
    // The trees of the imported session that the new session carries on.
    bool SessionRockRidge = false;
    bool SessionJoliet = false;

    // The command line's "-M": imports the disc's last session without asking; a blank disc has
    // none, and the compilation is its first session.
    void ImportLastSession();
    void StartUp() override;

    void Closesession1Click();

    // ---- options and the burn ----
    void Options1Click();
    void ApplyEngineOptions();
    void btn_BurnClick();
    void StartJob() override;
    // What the job is given: the compilation, the options and the choices of the window.
    burn::DataDiscJob JobInput();

protected:
    void FormClose() override;
    mainwindow::BurnSettings ReadSettings(const IniFile &ini) override;
    void FormShow() override;
    void TranslateMainWindow() override;
    // An erased disc can no longer be continued.
    void AfterErase() override;
    // The disc size follows the medium just read; a new session of an appendable disc goes after
    // what the disc holds.
    void FollowMedium() override;

private:
    void BuildCorvaleControls();
    void CommandLineRoad();
    bool BurnRequested() const;   // -B or -BM
    // A command line that cannot be carried out: the message, and an unattended run ends.
    void RefuseCommandLine(const QString &text);
    QStringList DriveEntries();
};

}   // namespace corvale

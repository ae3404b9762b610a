// Corvale's burn road in the main window: the drive and write-speed lists and the disc tools, the
// options, the before-burn checks, the preparation, the burn run with its progress, the
// verification and the end of each copy. The decisions come from the burn road core (qm_burn);
// this file shows them and carries them out.
#include "datacompiler/unit_Main.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/Preparation.h"
#include "common/burn/RunFigures.h"
#include "common/burn/Verify.h"
#include "common/compilation/Capacity.h"
#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Fennaway.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_Read.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "datacompiler/options/unit_Options.h"
#include "datacompiler/unit_Prepare.h"
#include "datacompiler/editing/ContinueDisc.h"
#include "common/editor/SessionEngine.h"
#include "platform/Services.h"
#include "platform/WorkerThread.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

using burn::LogKind;
using burn::Stamped;

namespace {

QString T(const char *section, const char *key, const char *def)
{
    return unit_Translate::GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

void Pump() { QCoreApplication::processEvents(); }

QMessageBox::StandardButton Ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return platform::Messages().Show(parent, icon, text, buttons);
}

}  // namespace

// ---- set-up ------------------------------------------------------------------------------------

void Tfrm_Main::BuildBurnRoad()
{
    thr_Burn = new TWorkerThread(this);
    thr_Burn->OnExecute = [this](TWorkerThread &) { m_sdk->Burn(); };
    connect(thr_Burn, &TWorkerThread::OnTerminate, this, &Tfrm_Main::thr_BurnTerminate);

    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, &Tfrm_Main::sdk_BurnerEraseDone);
    connect(m_sdk, &TFoxBurnerSDK::OnProcess, this, &Tfrm_Main::sdk_BurnerProcess);
    connect(m_sdk, &TFoxBurnerSDK::OnFinalize, this, &Tfrm_Main::sdk_BurnerFinalize);
    connect(m_sdk, &TFoxBurnerSDK::OnBurnDone, this, &Tfrm_Main::sdk_BurnerBurnDone);
    connect(m_sdk, &TFoxBurnerSDK::OnCompareFilesForArrangement, m_sdk,
            &Tfrm_Main::sdk_BurnerCompareFilesForArrangement, Qt::DirectConnection);

    for (QTimer *t : {&tmr_Progress, &tmr_100, &tmr_Verify, &tmr_WriteDone})
        t->setInterval(100);
    for (QTimer *t : {&tmr_Main, &tmr_Elapsed})
        t->setInterval(1000);
    for (QTimer *t : {&tmr_100, &tmr_Verify, &tmr_WriteDone})
        t->setSingleShot(true);
    connect(&tmr_Progress, &QTimer::timeout, this, &Tfrm_Main::UpdateProgress);
    connect(&tmr_Main, &QTimer::timeout, this, &Tfrm_Main::tmr_MainTimer);
    connect(&tmr_Elapsed, &QTimer::timeout, this, [this] {
        ++ElapsedSeconds;
        lbl_TimeElapsedValue->setText(services::ElapsedText(ElapsedSeconds));
    });
    connect(&tmr_100, &QTimer::timeout, this, [this] { setWindowTitle(QStringLiteral("100% ") + MainCaption); });
    connect(&tmr_Verify, &QTimer::timeout, this, &Tfrm_Main::tmr_VerifyTimer);
    connect(&tmr_WriteDone, &QTimer::timeout, this, &Tfrm_Main::FinishProcess);

    OpenWrittenDisc = [this](QString &error) {
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscFiles(m_cbDrive->currentIndex() + 1);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };

    connect(m_cbDrive, &QComboBox::activated, this, [this] { cb_DriveChange(); });
    connect(cb_WriteSpeed, &QComboBox::activated, this, [this] { cb_WriteSpeedChange(); });
    connect(btn_Burn, &QPushButton::clicked, this, &Tfrm_Main::btn_BurnClick);
    connect(Burn1, &QAction::triggered, this, &Tfrm_Main::btn_BurnClick);
    connect(btn_options, &QPushButton::clicked, this, &Tfrm_Main::Options1Click);
    connect(Options1, &QAction::triggered, this, &Tfrm_Main::Options1Click);
    connect(btn_Info, &QPushButton::clicked, this, &Tfrm_Main::btn_InfoClick);
    connect(Fennaway1, &QAction::triggered, this, &Tfrm_Main::btn_InfoClick);
    connect(EjectDisc1, &QAction::triggered, this, &Tfrm_Main::EjectDisc1Click);
    connect(Refresh1, &QAction::triggered, this, &Tfrm_Main::cb_DriveChange);
    connect(btn_Erase, &QPushButton::clicked, this, &Tfrm_Main::btn_EraseClick);
    connect(Calderane1, &QAction::triggered, this, &Tfrm_Main::btn_EraseClick);
    connect(Closesession1, &QAction::triggered, this, &Tfrm_Main::Closesession1Click);
    connect(btn_Advance, &QPushButton::clicked, this, &Tfrm_Main::btn_AdvanceClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_Main::btn_CancelClick);
}

void Tfrm_Main::TranslateBurnRoad()
{
    str_KBS = T("Strings", "KBS", "KB/s");
    str_BurnStart = T("Strings", "BurnStart", "Burn process started");
    str_Closing = T("Messages", "ClosingTrack", "Closing track");
    str_Cancelling = T("Strings", "Cancelling", "Cancelling");
    str_Written = T("Strings", "Written", "MB written");
    str_TotalTime = T("Strings", "TotalTime", "Total time:");
    str_Verify = T("Strings2", "VerifyFile", "Verifying file:");
    str_Checked = T("Strings2", "Checked", "files checked");
}

// ---- drive, write speed and disc tools -----------------------------------------------------------

QChar Tfrm_Main::DriveLetter() const
{
    const QString entry = m_cbDrive->currentText();
    return entry.isEmpty() ? QChar() : entry.at(0);
}

void Tfrm_Main::ReadDisc()
{
    Tfrm_ReadDisc read(this, *this);
    read.exec();
}

void Tfrm_Main::cb_DriveChange()
{
    if (m_cbDrive->currentIndex() < 0)
        return;   // no drive to read
    m_sdk->SetBurnDevice(m_cbDrive->currentIndex() + 1);
    ReadDisc();
    burn::SdkSpeedEngine engine(*m_sdk);
    m_speeds = burn::BuildSpeedList(engine, m_noDisc, cb_Disc->currentIndex(), Burn.Fields.bool_LowSpeed, Burn.Optimal);
    DriveSpeedUnit = m_speeds.driveSpeedUnit;
    const QSignalBlocker block(cb_WriteSpeed);
    cb_WriteSpeed->setUpdatesEnabled(false);
    cb_WriteSpeed->clear();
    cb_WriteSpeed->addItems(m_speeds.entries);
    cb_WriteSpeed->setCurrentIndex(m_speeds.selected);
    cb_WriteSpeed->setEnabled(true);
    cb_WriteSpeed->setUpdatesEnabled(true);
}

void Tfrm_Main::cb_WriteSpeedChange()
{
    m_speeds.selected = cb_WriteSpeed->currentIndex();
    burn::SdkSpeedEngine engine(*m_sdk);
    burn::ApplyWriteSpeed(engine, m_speeds, Burn.Fields.bool_LowSpeed);
}

void Tfrm_Main::btn_InfoClick()
{
    ReadDisc();
    Pump();
    Tfrm_Fennaway info(this, *this);
    info.exec();
}

void Tfrm_Main::EjectDisc1Click()
{
    const int device = m_cbDrive->currentIndex() + 1;
    m_sdk->UnlockDevice(device);
    m_sdk->EjectDevice(device);
    cb_DriveChange();
    Pump();
}

void Tfrm_Main::sdk_BurnerEraseDone(const QString &Error)
{
    m_eraseError = Error;
    if (m_eraseDialog)
        m_eraseDialog->close();
}

bool Tfrm_Main::EraseDisc()
{
    m_eraseError.clear();
    {
        Tfrm_Erase erase(this, *this);
        erase.QuickErase = true;
        m_eraseDialog = &erase;
        erase.exec();
    }
    services::ReleaseVolume(DriveLetter(), false);
    Pump();
    if (m_eraseError.isEmpty())
        return true;
    Ask(this, QMessageBox::Critical, m_eraseError);
    return false;
}

void Tfrm_Main::btn_EraseClick()
{
    Pump();
    ReadDisc();
    Pump();
    if (m_noDisc) {
        Ask(this, QMessageBox::Critical, T("Messages", "NoDisc", "There is no disc in the drive."));
        return;
    }
    if (!burn::IsErasable(m_sdk->MediumInformation.MediumTypeCode)) {
        Ask(this, QMessageBox::Critical, T("Messages", "NoErase", "The disc is not erasable."));
        return;
    }
    const QString question = T("Messages", "InDrive", "The disc in the drive") + QStringLiteral(" \"") + DriveLetter()
                             + QStringLiteral(":\" ") + T("Messages", "WillErase", "will be erased.") + QLatin1Char('\n')
                             + T("Messages", "EraseNote", "Erasing the disc will cause all data on it to be lost.")
                             + QStringLiteral("\n\n")
                             + T("Messages", "OkErase", "Click OK to erase the disc, or Cancel to return.");
    if (Ask(this, QMessageBox::Warning, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (!EraseDisc()) {
        activateWindow();
        return;
    }
    Ask(this, QMessageBox::Information, T("Messages", "EraseSuccess", "Disc erased successfully."));
    // The erased disc can no longer be continued.
    if (NewSession) {
        MultiDVD = Multisession = SuccessImport = NewSession = false;
        SessionUsedSize = 0;
        UpdateCapacityMeter();
    } else if (Multisession) {
        m_editor->NewCompilation1Click();
    }
    activateWindow();
}

void Tfrm_Main::Closesession1Click()
{
    ReadDisc();
    Pump();
    const QString question = T("v14.1", "CloseTip", "Last session will be finalized.") + QStringLiteral("\n\n")
                             + T("v14.1", "OkClose", "Click OK to continue, or Cancel to return.");
    if (Ask(this, QMessageBox::Warning, question, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (m_sdk->CloseSession(m_sdk->BurnDevice()))
        Ask(this, QMessageBox::Information, T("v14.1", "SessionClosed", "Session closed successfully."));
    else
        Ask(this, QMessageBox::Critical,
            T("v14.1", "NoClose", "Cannot close last session.") + QLatin1Char('\n') + m_sdk->LastErrorText());
}

// ---- options -------------------------------------------------------------------------------------

void Tfrm_Main::Options1Click()
{
    {
        Tfrm_Options options(this, Burn.Fields, IsBoot(), cb_FS->currentIndex());
        if (options.exec() == QDialog::Accepted)
            PrepareDiscLabel();
    }
    ApplyEngineOptions();
}

void Tfrm_Main::ApplyEngineOptions()
{
    burn::ApplyEngineOptions(Burn.Fields, IsBoot(), cb_FS->currentIndex(), burn::Program::Corvale,
                             burn::EngineOptionObjects::Of(*m_sdk), int_MaxChars);
}

// ---- the Burn command and the checks before each copy ----------------------------------------------

void Tfrm_Main::btn_BurnClick()
{
    if (m_lwFiles->topLevelItemCount() == 0
        && Ask(this, QMessageBox::Question, T("v14.0", "EmptyProject", "Are you sure you want to burn an empty session?"),
               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    int_Copy = 0;
    MainCaption = windowTitle();
    ApplyEngineOptions();
    BeforeBurn();
}

void Tfrm_Main::BeforeBurn()
{
    // A confirmed insert prompt starts the pass again from the label.
    for (;;) {
        if (Burn.Fields.MultiLabel && !str_MultiLabel.isEmpty()) {
            m_sdk->Options.VolumeLabel = str_MultiLabel;
        } else {
            PrepareDiscLabel();
            m_sdk->Options.VolumeLabel = txt_DiscName->text();
        }
        Pump();
        ReadDisc();
        Pump();
        m_modalOK = false;
        burn::BurnRequest request;
        request.bootMode = IsBoot();
        request.multiDVD = MultiDVD;
        request.discSizeIndex = cb_Disc->currentIndex();
        request.bootImage = Burn.Fields.BootImage;
        const burn::BurnDecision d = burn::DecideBeforeBurn(burn::ReadMediumFacts(*m_sdk, m_noDisc), request);
        switch (d.kind) {
        case burn::BurnDecision::Start:
            SpeedUnit = d.speedUnit;
            StartCopy();
            return;
        case burn::BurnDecision::MissingBootImage:
            Ask(this, QMessageBox::Warning, d.message);
            return;
        case burn::BurnDecision::InsertPrompt: {
            {
                Tfrm_Insert insert(this, *this);
                insert.lbl_Message->setText(d.message);
                insert.lbl_Media->setText(d.media);
                insert.exec();
            }
            if (m_modalOK)
                continue;
            return;
        }
        case burn::BurnDecision::EraseQuestion:
            SpeedUnit = d.speedUnit;
            if (Ask(this, QMessageBox::Warning, burn::EraseQuestionText(), QMessageBox::Ok | QMessageBox::Cancel)
                != QMessageBox::Ok) {
                // A further boot-disc copy counts as done; the job goes on or ends.
                if (IsBoot() && pnl_Process->isVisible())
                    FinishProcess();
                return;
            }
            if (!EraseDisc())
                return;
            ReadDisc();
            StartCopy();
            return;
        }
    }
}

void Tfrm_Main::StartCopy()
{
    str_Writing = T("Strings", "Writing", "Writing to disc") + QStringLiteral("...");
    ResetProgress();
    ProgressStarted = false;
    Pump();
    ShowProcessPanel();
}

// ---- the burn run ------------------------------------------------------------------------------------

void Tfrm_Main::ShowProcessPanel()
{
    lbl_Written->clear();
    btn_Advance->hide();
    pnl_Options->show();
    btn_Cancel->show();
    pnl_Project->hide();
    pnl_Process->show();
    btn_Cancel->setEnabled(true);
    EnableMainControls(false);
    pnl_Action->setText(T("Messages", "Prepare", "Preparing compilation") + QStringLiteral("..."));
    lbl_TimeRemainingValue->setText(T("v3.0", "Calculation", "calculation") + QStringLiteral("..."));
    Pump();
    cb_WriteSpeedChange();
    StartBurn();
}

void Tfrm_Main::StartBurn()
{
    m_sdk->SetProjectType(burn::ProjectTypeFor(IsBoot(), cb_FS->currentIndex()));
    bool_CancelPrepare = false;
    JobFailed = false;
    platform::Taskbar().SetProgressValue(0, 100);
    platform::Taskbar().SetProgressState(platform::TaskbarState::None);
    ApplyEngineOptions();

    const QString fileSystem =
        burn::FileSystemText(cb_FS->currentIndex(), m_sdk->ISOInfo, m_sdk->UDFOptions, m_sdk->Options.Switches);
    if (LogLineCount() == 0)
        for (const QString &line : burn::LogHeader(windowTitle(), m_cbDrive->currentText(),
                                                   burn::DiscType(m_sdk->MediumInformation), fileSystem,
                                                   m_sdk->BurnSpeed()))
            Log(line, LogKind::Normal);

    AverageSpeedText = m_sdk->SpeedToText(m_sdk->BurnSpeed());
    platform::Taskbar().SetProgressState(platform::TaskbarState::Normal);
    ElapsedSeconds = 0;
    lbl_TimeElapsedValue->setText(services::ElapsedText(0));
    tmr_Elapsed.start();

    Log(QString(), LogKind::Normal);
    mem_MainLog->setFontWeight(QFont::Bold);
    Log(burn::CopyLine(int_Copy, Burn.Fields.int_Copies), LogKind::Normal);
    mem_MainLog->setFontWeight(QFont::Normal);
    Log(Stamped(T("v8.0", "ApplySettings", "Applying settings")), LogKind::Normal);
    Pump();

    JobRunning = true;
    Finalizing = false;
    m_sdk->ClearAll();
    Pump();

    // A continued disc: its session is the base of the new one, with the user's removals and
    // renamings of its items applied. Without it the new session would drop the old files.
    if (SuccessImport) {
        Log(Stamped(T("Captions2", "LoadSession", "Loading session")), LogKind::Normal);
        editor::SdkSessionEngine engine(*m_sdk);
        const editor::ReloadResult reload = corvale::ReloadContinuedSession(this, engine, SessionToImport, m_toDo);
        Pump();
        if (!reload.ok) {
            JobFailed = true;
            tmr_Elapsed.stop();
            tmr_Main.stop();
            tmr_Progress.stop();
            Log(Stamped(reload.error), LogKind::Error);
            pnl_Action->setText(T("v3.0", "PrepareFailed", "Prepare process failed"));
            int_Copy = Burn.Fields.int_Copies;
            FinishProcess();
            return;
        }
    }

    // Hand the compilation to the engine and lay out the disc.
    burn::PrepareSettings settings;
    settings.maxChars = int_MaxChars;
    settings.dateMode = Burn.Fields.int_Date;
    settings.compilationDate = date_Compilation;
    settings.customCreated = Burn.Fields.date_CustomCreated;
    settings.customModified = Burn.Fields.date_CustomModified;
    settings.customAccessed = Burn.Fields.date_CustomAccessed;
    settings.startTime = QDateTime::currentDateTime();
    {
        burn::SdkProjectEngine engine(*m_sdk);
        Tfrm_Prepare prepare(this, engine, settings, xml_Compilation.RootElement(), int_TotalFiles,
                             [this](const QString &line, LogKind kind) { Log(line, kind); });
        prepare.b_AddData = true;
        m_preparing = true;
        prepare.exec();
        m_preparing = false;
        bool_CancelPrepare = prepare.bool_Cancel();
        int_PrepareErrors = prepare.Errors();
        m_manifest = prepare.Manifest();
    }
    Pump();

    const burn::PrepareOutcome outcome =
        burn::DecidePrepareOutcome(bool_CancelPrepare, m_sdk->LastError(), m_sdk->GetLastErrorText(), int_PrepareErrors);
    if (outcome.kind != burn::PrepareOutcome::Start) {
        JobFailed = outcome.kind == burn::PrepareOutcome::Failed;
        tmr_Elapsed.stop();
        tmr_Main.stop();
        tmr_Progress.stop();
        Log(outcome.line, LogKind::Error);
        pnl_Action->setText(outcome.action);
        int_Copy = Burn.Fields.int_Copies;
        FinishProcess();
        return;
    }

    m_percent = m_deviceBuffer = 0;
    m_bytesWritten = m_imageSize = 0;
    tmr_Progress.start();
    if (Burn.Sleep) {
        Log(Stamped(T("v10.5", "NoSleep", "Anti-sleep mode activated")), LogKind::Normal);
        platform::Power().SetSleepPrevented(true, QStringLiteral("Writing a disc"));
    }
    if (Burn.Fields.OPC)
        Log(Stamped(T("v17.7", "OPCActive", "OPC activated")), LogKind::Normal);
    chk_Verify->setChecked(Burn.Fields.Verify);
    if (btn_Cancel->isEnabled())
        btn_Cancel->setFocus();
    Pump();
    m_burnStarted = true;
    thr_Burn->Start();
}

void Tfrm_Main::sdk_BurnerProcess(float Percent, float DeviceBuffer, float, double BytesWritten, double ImageSize)
{
    m_imageSize = ImageSize;
    m_bytesWritten = BytesWritten;
    if (!ProgressStarted && JobRunning) {
        ProgressStarted = true;
        SpeedTicks = 0;
        tmr_Main.start();
        lbl_Written->show();
        // Both lines in one go: adding a line handles pending events, and the engine's next event
        // must not come between them.
        Log(Stamped(burn::FilesLine(int_TotalFiles, ImageSize)) + QLatin1Char('\n') + Stamped(str_BurnStart),
            LogKind::Normal);
    }
    if (JobRunning && !Finalizing) {
        m_percent = Percent;
        m_deviceBuffer = DeviceBuffer;
    }
}

void Tfrm_Main::UpdateProgress()
{
    const burn::ProgressView v = burn::ProgressFigures(m_percent, m_deviceBuffer, m_bytesWritten, m_imageSize,
                                                       Finalizing, prg_Disc->value(), str_Writing, MainCaption);
    if (v.buffer) {
        prg_Buffer->setValue(*v.buffer);
        lbl_UsageValue->setText(QString::number(*v.buffer) + QLatin1Char('%'));
    }
    if (v.disc) {
        prg_Disc->setValue(*v.disc);
        pnl_Action->setText(v.action);
        platform::Taskbar().SetProgressValue(*v.disc, 100);
    }
    if (windowTitle() != v.caption)
        setWindowTitle(v.caption);
    if (v.written && lbl_Written->text() != *v.written)
        lbl_Written->setText(*v.written);
}

void Tfrm_Main::tmr_MainTimer()
{
    if (m_bytesWritten < burn::kSpeedStartBytes)
        return;
    ++SpeedTicks;
    if (const auto speed = burn::AverageSpeedText(m_bytesWritten, SpeedTicks, SpeedUnit))
        AverageSpeedText = *speed;
    if (const auto remaining = burn::RemainingSeconds(m_bytesWritten, m_imageSize, SpeedTicks))
        lbl_TimeRemainingValue->setText(services::ElapsedText(*remaining));
}

void Tfrm_Main::sdk_BurnerFinalize()
{
    m_percent = 100;
    Finalizing = true;
    tmr_Main.stop();
    tmr_Progress.stop();
    tmr_100.start();
    Log(Stamped(str_Closing), LogKind::Normal);
    pnl_Action->setText(str_Closing + QStringLiteral("..."));
    prg_Disc->setValue(100);
    prg_Buffer->setValue(0);
    lbl_UsageValue->setText(QStringLiteral("0%"));
    lbl_TimeRemainingValue->setText(QStringLiteral("..."));
    lbl_Written->clear();
}

void Tfrm_Main::sdk_BurnerBurnDone(const QString &Error)
{
    if (!JobRunning)
        return;
    JobRunning = false;
    m_burnStarted = false;
    // The progress timers end with the run, also when it ends without a finalize step, so they
    // cannot overwrite the caption and the action text afterwards.
    tmr_Main.stop();
    tmr_Progress.stop();
    tmr_100.start();
    platform::Taskbar().SetProgressValue(100, 100);
    Burn.Fields.Verify = chk_Verify->isChecked();
    Pump();
    if (!Error.isEmpty()) {
        JobFailed = true;
        int_Copy = Burn.Fields.int_Copies;
        platform::Taskbar().SetProgressState(platform::TaskbarState::Error);
        Log(Stamped(T("Messages", "BurnFailed", "Burn process failed") + QStringLiteral(" (") + Error + QLatin1Char(')')),
            LogKind::Error);
        pnl_Action->setText(T("Messages", "Failed", "Process failed"));
        platform::Sounds().Play(platform::SoundKind::Error);
    } else {
        JobFailed = false;
        pnl_Action->setText(T("Messages", "Success", "Process completed successfully"));
        Log(Stamped(T("Messages", "BurnSuccess", "Burn process completed successfully")), LogKind::Success);
        platform::Sounds().Play(platform::SoundKind::Default);
    }
    Pump();
    if (!Burn.Fields.Verify || JobFailed)
        tmr_WriteDone.start();
    else
        tmr_Verify.start();
}

void Tfrm_Main::thr_BurnTerminate()
{
    // The engine promises one burn-done event per run; should a run end without it, the job
    // still ends, as a failure, instead of waiting for ever. (The end of an earlier run, reported
    // late, finds the next one running and is ignored.)
    if (JobRunning && !m_preparing && !thr_Burn->Running() && m_burnStarted) {
        const QString text = m_sdk->LastErrorText();
        sdk_BurnerBurnDone(text.isEmpty() ? QStringLiteral("The burn ended without a result") : text);
    }
}

void Tfrm_Main::sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                     bool &ShouldFirstFileGoBeforeSecond)
{
    ShouldFirstFileGoBeforeSecond = File1.UserParam > File2.UserParam;
}

void Tfrm_Main::btn_CancelClick()
{
    if (VerifyRunning) {
        VerifyCancelled = true;
        Log(Stamped(T("Captions4", "Cancelled", "Operation cancelled by user")), LogKind::Error);
        return;
    }
    if (!JobRunning || !btn_Cancel->isEnabled())
        return;
    const QString question = T("v2.1.5", "Cancel1", "If you stop this disc burn now, your disc will not be readable.")
                             + QStringLiteral("\n\n") + T("v2.1.5", "Cancel2", "Are you sure you want to cancel?")
                             + QLatin1Char('\n');
    if (Ask(this, QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!JobRunning)
        return;   // the burn ended while the question was open
    btn_Cancel->setEnabled(false);
    Log(Stamped(str_Cancelling), LogKind::Error);
    pnl_Action->setText(str_Cancelling + QStringLiteral("..."));
    Pump();
    ShowCancelling();
    m_sdk->Abort();
}

void Tfrm_Main::ShowCancelling()
{
    tmr_Main.stop();
    tmr_Progress.stop();
    btn_Cancel->setEnabled(false);
    lbl_TimeRemainingValue->setText(QStringLiteral("..."));
    prg_Disc->setValue(100);
    lbl_Written->clear();
    pnl_Action->setText(str_Writing + QStringLiteral(" 100%"));
    Pump();
}

// ---- verification and the end of a copy --------------------------------------------------------------

void Tfrm_Main::tmr_VerifyTimer()
{
    // Dismounted first, so the disc is read afresh: through a new mount when the system mounts it
    // again, else by the engine itself.
    services::ReleaseVolume(DriveLetter(), false);
    tmr_100.start();
    m_sdk->ClearAll();
    Log(Stamped(T("Strings2", "VerifyStart", "Verify process started")), LogKind::Normal);
    lbl_DiscProgress->setText(T("Captions2", "VerifyProgress", "Verify progress:"));
    prg_Disc->setRange(0, int(std::clamp<qint64>(int_TotalFiles, 1, INT_MAX)));
    prg_Disc->setValue(0);
    const auto checkedText = [this](qint64 n) {
        return QString::number(n) + QLatin1Char(' ') + str_OF + QLatin1Char(' ') + QString::number(int_TotalFiles)
               + QLatin1Char(' ') + str_Checked;
    };
    lbl_Written->setText(checkedText(0));
    VerifyCancelled = false;
    VerifyRunning = true;

    QString openError;
    const std::unique_ptr<DiscFiles> disc = OpenWrittenDisc ? OpenWrittenDisc(openError) : nullptr;
    burn::VerifyResult result;
    if (!disc) {
        Log(QStringLiteral("The disc in drive %1: cannot be read: %2")
                .arg(DriveLetter())
                .arg(openError.isEmpty() ? QStringLiteral("no reader") : openError),
            LogKind::Error);
    } else {
        burn::VerifyCallbacks cb;
        cb.fileStarted = [this](const QString &name) {
            lbl_Buffer->setText(str_Verify + QLatin1Char(' ') + name);
            prg_Buffer->setRange(0, 100);
            prg_Buffer->setValue(0);
        };
        cb.fileProgress = [this](int percent) {
            prg_Buffer->setValue(percent);
            lbl_UsageValue->setText(QString::number(percent) + QLatin1Char('%'));
            Pump();
        };
        cb.fileChecked = [this, checkedText](qint64 checked) {
            lbl_Written->setText(checkedText(checked));
            if (prg_Disc->value() < prg_Disc->maximum())
                prg_Disc->setValue(int(std::min<qint64>(checked, prg_Disc->maximum())));
            Pump();
        };
        cb.cancelled = [this] {
            Pump();
            return VerifyCancelled;
        };
        cb.log = [this](const QString &line, LogKind kind) { Log(line, kind); };
        result = burn::VerifyFiles(*disc, m_manifest, cb);
    }
    lbl_Buffer->setText(T("v3.0", "Buffer", "Buffer") + QLatin1Char(':'));
    prg_Buffer->show();
    lbl_UsageValue->show();
    const auto [line, kind] = burn::VerifyResultLine(result);
    Log(line, kind);
    Pump();
    VerifyRunning = false;
    tmr_WriteDone.start();
}

void Tfrm_Main::FinishProcess()
{
    m_sdk->ClearAll();
    Pump();
    services::ReleaseVolume(DriveLetter(), false);
    tmr_Elapsed.stop();
    for (const auto &[line, kind] : burn::TotalsLines(LogLineCount(), lbl_TimeElapsedValue->text(), AverageSpeedText))
        Log(line, kind);
    btn_Cancel->setEnabled(false);
    JobRunning = false;
    ProgressStarted = false;
    ResetProgress();

    burn::FinishInput in;
    in.prepareCancelled = bool_CancelPrepare;
    in.eject = Burn.Fields.Eject;
    in.saveLogSetting = Burn.SaveLog;
    in.shutDownTicked = chk_ShutDown->isChecked();
    in.exitSwitch = ParamExit == QLatin1String("-X");
    in.copy = int_Copy;
    in.copies = Burn.Fields.int_Copies;
    const burn::FinishSteps steps = burn::DecideFinish(in);
    const int device = m_cbDrive->currentIndex() + 1;
    if (steps.unlock) {
        Pump();
        m_sdk->UnlockDevice(device);
    }
    if (steps.eject)
        m_sdk->EjectDevice(device);
    Pump();
    if (Burn.Sleep)
        platform::Power().SetSleepPrevented(false);
    if (steps.saveLog)
        SaveLogFile();
    pnl_Options->hide();
    btn_Cancel->hide();
    btn_Advance->show();
    btn_Advance->setFocus();

    int_Copy = steps.nextCopyIndex;
    if (steps.nextCopy) {
        BeforeBurn();
        return;
    }
    if (steps.shutDown)
        services::ShutdownWindows(5);
    if (steps.close) {
        thr_Burn->WaitFor();   // past its burn-done event: it returns at once
        close();
    }
}

void Tfrm_Main::ResetProgress()
{
    lbl_TimeElapsedValue->setText(QStringLiteral("..."));
    lbl_TimeRemainingValue->setText(QStringLiteral("..."));
    lbl_Written->clear();
    lbl_UsageValue->setText(QStringLiteral("0%"));
    prg_Buffer->setValue(0);
    prg_Disc->setRange(0, 100);
    prg_Disc->setValue(0);
    lbl_DiscProgress->setText(T("Captions", "DiscProgress", "Disc progress:"));
    m_sdk->ClearAll();
    Pump();
}

void Tfrm_Main::btn_AdvanceClick()
{
    btn_Advance->hide();
    pnl_Options->show();
    ShowProjectPanel();
}

void Tfrm_Main::ShowProjectPanel()
{
    pnl_Process->hide();
    pnl_Project->show();
    setWindowTitle(MainCaption);
    Pump();
    platform::Taskbar().SetProgressValue(0, 100);
    platform::Taskbar().SetProgressState(platform::TaskbarState::None);
    EnableMainControls(true);
    mem_MainLog->clear();
}

bool Tfrm_Main::JobBusy() const
{
    return JobRunning || VerifyRunning || m_preparing || thr_Burn->Running();
}

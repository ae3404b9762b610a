// Corvale's burn road in the main window: the drive and write-speed lists and the disc tools, the
// options, and the burn job. The job (burn::Job on the data disc road) runs the checks, the
// preparation, the burn, the verification and the end of each copy; this file hands it the
// compilation and the choices of the window, answers its questions with dialogs and shows what it
// reports.
#include "datacompiler/unit_Main.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/RunFigures.h"
#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Fennaway.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_Prepare.h"
#include "common/dialogs/unit_Read.h"
#include "common/editor/SessionEngine.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "datacompiler/editing/ContinueDisc.h"
#include "datacompiler/options/unit_Options.h"
#include "platform/Services.h"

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

namespace {

QString T(const char *section, const char *key, const char *def)
{
    return unit_Translate::GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

QMessageBox::StandardButton Ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return platform::Messages().Show(parent, icon, text, buttons);
}

}  // namespace

// ---- set-up ------------------------------------------------------------------------------------

void Tfrm_Main::BuildBurnRoad()
{
    m_job = new burn::Job(*m_sdk, *this, this);
    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, &Tfrm_Main::sdk_BurnerEraseDone);
    connect(m_sdk, &TFoxBurnerSDK::OnCompareFilesForArrangement, m_sdk,
            &Tfrm_Main::sdk_BurnerCompareFilesForArrangement, Qt::DirectConnection);

    OpenWrittenDisc = [this](QString &error) {
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscFiles(m_cbDrive->currentIndex() + 1);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };

    // What the job reports, shown.
    burn::Job *job = m_job;
    connect(&job->Log(), &burn::JobLog::Added, this, &Tfrm_Main::ShowLogLine);
    connect(&job->Log(), &burn::JobLog::Cleared, mem_MainLog, &QTextEdit::clear);
    connect(job, &burn::Job::ProcessShown, this, [this] {
        lbl_Written->clear();
        btn_Advance->hide();
        pnl_Options->show();
        btn_Cancel->show();
        pnl_Project->hide();
        pnl_Process->show();
        EnableMainControls(false);
    });
    connect(job, &burn::Job::DisplayReset, this, &Tfrm_Main::ResetProgress);
    connect(job, &burn::Job::ActionChanged, pnl_Action, &QLabel::setText);
    connect(job, &burn::Job::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(job, &burn::Job::ProgressChanged, this, &Tfrm_Main::ShowProgress);
    connect(job, &burn::Job::ElapsedChanged, lbl_TimeElapsedValue, &QLabel::setText);
    connect(job, &burn::Job::RemainingChanged, lbl_TimeRemainingValue, &QLabel::setText);
    connect(job, &burn::Job::CancelEnabledChanged, this, [this](bool on) {
        btn_Cancel->setEnabled(on);
        if (on && btn_Cancel->isVisible())
            btn_Cancel->setFocus();
    });
    connect(job, &burn::Job::VerifyTicked, chk_Verify, &QCheckBox::setChecked);
    connect(chk_Verify, &QCheckBox::toggled, this, [this](bool on) {
        Burn.Fields.Verify = on;
        m_job->SetVerify(on);
    });
    connect(chk_ShutDown, &QCheckBox::toggled, m_job, &burn::Job::SetShutDown);
    connect(job, &burn::Job::PreparationShown, this, [this](const QString &status) {
        m_prepare = new Tfrm_Prepare(this);
        m_prepare->setAttribute(Qt::WA_DeleteOnClose);
        m_prepare->SetStatus(status);
        connect(m_prepare, &Tfrm_Prepare::CancelRequested, m_job, &burn::Job::Cancel);
        m_prepare->show();
    });
    connect(job, &burn::Job::PreparationStatus, this, [this](const QString &status) {
        if (m_prepare)
            m_prepare->SetStatus(status);
    });
    connect(job, &burn::Job::PreparationHidden, this, [this] {
        if (m_prepare)
            m_prepare->Finish();
    });
    connect(job, &burn::Job::VerifyStarted, this, [this](qint64 total) {
        lbl_DiscProgress->setText(T("Captions2", "VerifyProgress", "Verify progress:"));
        prg_Disc->setRange(0, int(std::clamp<qint64>(total, 1, INT_MAX)));
        prg_Disc->setValue(0);
        lbl_Written->setText(QStringLiteral("0 %1 %2 %3").arg(str_OF).arg(total).arg(str_Checked));
    });
    connect(job, &burn::Job::VerifyFile, this, [this](const QString &name) {
        lbl_Buffer->setText(str_Verify + QLatin1Char(' ') + name);
        prg_Buffer->setRange(0, 100);
        prg_Buffer->setValue(0);
    });
    connect(job, &burn::Job::VerifyFileProgress, this, [this](int percent) {
        prg_Buffer->setValue(percent);
        lbl_UsageValue->setText(QString::number(percent) + QLatin1Char('%'));
    });
    connect(job, &burn::Job::VerifyChecked, this, [this](qint64 checked, qint64 total) {
        lbl_Written->setText(QStringLiteral("%1 %2 %3 %4").arg(checked).arg(str_OF).arg(total).arg(str_Checked));
        if (prg_Disc->value() < prg_Disc->maximum())
            prg_Disc->setValue(int(std::min<qint64>(checked, prg_Disc->maximum())));
    });
    connect(job, &burn::Job::VerifyEnded, this, [this] {
        lbl_Buffer->setText(T("v3.0", "Buffer", "Buffer") + QLatin1Char(':'));
        prg_Buffer->show();
        lbl_UsageValue->show();
    });
    connect(job, &burn::Job::CopyEnded, this, [this] {
        pnl_Options->hide();
        btn_Cancel->hide();
        btn_Advance->show();
        btn_Advance->setFocus();
    });
    connect(job, &burn::Job::Finished, this, &Tfrm_Main::JobFinished);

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
    Tfrm_Fennaway info(this, *this);
    info.exec();
}

void Tfrm_Main::EjectDisc1Click()
{
    const int device = m_cbDrive->currentIndex() + 1;
    m_sdk->UnlockDevice(device);
    m_sdk->EjectDevice(device);
    cb_DriveChange();
}

void Tfrm_Main::sdk_BurnerEraseDone(const QString &Error) { m_erase.Done(Error); }

QString Tfrm_Main::EraseDisc()
{
    const QString error = m_erase.Run(this, *this);
    platform::ReleaseVolume(DriveLetter(), false);
    return error;
}

void Tfrm_Main::btn_EraseClick()
{
    ReadDisc();
    const bool erased = services::EraseCommand(this, m_noDisc, m_sdk->MediumInformation.MediumTypeCode, DriveLetter(),
                                               [this] { return EraseDisc(); });
    if (erased) {
        // The erased disc can no longer be continued.
        if (NewSession) {
            MultiDVD = Multisession = SuccessImport = NewSession = false;
            SessionUsedSize = 0;
            UpdateCapacityMeter();
        } else if (Multisession) {
            m_editor->NewCompilation1Click();
        }
    }
    activateWindow();
}

void Tfrm_Main::Closesession1Click()
{
    ReadDisc();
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

// ---- the Burn command and the job ----------------------------------------------------------------

void Tfrm_Main::btn_BurnClick()
{
    if (m_lwFiles->topLevelItemCount() == 0
        && Ask(this, QMessageBox::Question, T("v14.0", "EmptyProject", "Are you sure you want to burn an empty session?"),
               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    StartJob();
}

burn::DataDiscJob Tfrm_Main::JobInput()
{
    burn::DataDiscJob in;
    in.bootMode = IsBoot();
    in.fsIndex = cb_FS->currentIndex();
    in.discSizeIndex = cb_Disc->currentIndex();
    in.fields = Burn.Fields;
    in.speeds = m_speeds;
    in.root = xml_Compilation.RootElement();
    in.totalFiles = int_TotalFiles;
    in.prepare.dateMode = Burn.Fields.int_Date;
    in.prepare.compilationDate = date_Compilation;
    in.prepare.customCreated = Burn.Fields.date_CustomCreated;
    in.prepare.customModified = Burn.Fields.date_CustomModified;
    in.prepare.customAccessed = Burn.Fields.date_CustomAccessed;
    in.multiDVD = MultiDVD;
    in.sessionLabel = str_MultiLabel;
    if (SuccessImport)
        in.reloadSession = [this](QString &error) {
            editor::SdkSessionEngine engine(*m_sdk);
            const editor::ReloadResult r = corvale::ReloadContinuedSession(this, engine, SessionToImport, m_toDo);
            error = r.error;
            return r.ok;
        };
    in.driveEntry = m_cbDrive->currentText();
    in.showLabel = [this](const QString &label) {
        DiscLabel = label;
        txt_DiscName->setText(label);
    };
    in.openWrittenDisc = [this](QString &error) {
        return OpenWrittenDisc ? OpenWrittenDisc(error) : nullptr;
    };
    return in;
}

burn::JobSettings Tfrm_Main::JobSettingsNow() const
{
    burn::JobSettings s;
    s.copies = Burn.Fields.int_Copies;
    s.device = m_cbDrive->currentIndex() + 1;
    s.driveLetter = DriveLetter();
    s.eject = Burn.Fields.Eject;
    s.saveLog = Burn.SaveLog;
    s.preventSleep = Burn.Sleep;
    s.opc = Burn.Fields.OPC;
    s.verify = Burn.Fields.Verify;
    s.shutDown = chk_ShutDown->isChecked();
    s.exitSwitch = ParamExit == QLatin1String("-X");
    s.caption = MainCaption;
    return s;
}

void Tfrm_Main::StartJob()
{
    if (JobBusy())
        return;
    MainCaption = windowTitle();
    ApplyEngineOptions();
    m_road = std::make_unique<burn::DataDiscRoad>(JobInput());
    m_job->Start(*m_road, JobSettingsNow());
}

void Tfrm_Main::JobFinished(const burn::JobResult &result)
{
    m_exitStatus = result.completed ? 0 : 1;
    if (result.close)
        close();
}

bool Tfrm_Main::JobBusy() const { return m_job->Busy(); }

void Tfrm_Main::sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                     bool &ShouldFirstFileGoBeforeSecond)
{
    ShouldFirstFileGoBeforeSecond = File1.UserParam > File2.UserParam;
}

void Tfrm_Main::btn_CancelClick() { m_job->Cancel(); }

// ---- what the job asks ---------------------------------------------------------------------------

bool Tfrm_Main::ReadMedium()
{
    ReadDisc();
    return !m_noDisc;
}

bool Tfrm_Main::InsertDisc(const QString &message, const QString &media)
{
    m_modalOK = false;
    Tfrm_Insert insert(this, *this);
    insert.lbl_Message->setText(message);
    insert.lbl_Media->setText(media);
    insert.exec();
    return m_modalOK;
}

bool Tfrm_Main::Confirm(burn::Question question, const QString &text)
{
    if (question == burn::Question::CancelRun)
        return Ask(this, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    return Ask(this, QMessageBox::Warning, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void Tfrm_Main::Notify(burn::Notice kind, const QString &text)
{
    Ask(this, kind == burn::Notice::Error ? QMessageBox::Critical : QMessageBox::Warning, text);
}

// ---- what the job reports --------------------------------------------------------------------------

void Tfrm_Main::ShowLogLine(const QString &text, LogKind kind, bool bold)
{
    services::ShowJobLogLine(mem_MainLog, text, kind, bold);
}

void Tfrm_Main::ShowProgress(const burn::ProgressDisplay &d)
{
    if (d.buffer) {
        prg_Buffer->setValue(*d.buffer);
        lbl_UsageValue->setText(QString::number(*d.buffer) + QLatin1Char('%'));
    }
    if (d.disc)
        prg_Disc->setValue(*d.disc);
    if (d.written && lbl_Written->text() != *d.written)
        lbl_Written->setText(*d.written);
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
    m_job->Dismiss();
    setWindowTitle(MainCaption);
    platform::Taskbar().SetProgressValue(0, 100);
    platform::Taskbar().SetProgressState(platform::TaskbarState::None);
    EnableMainControls(true);
}

// Corvale's drive side and burn: the drive and write-speed lists and the disc tools, the options,
// and the burn job. The job (burn::Job on the data disc road) runs the checks, the preparation, the
// burn, the verification and the end of each copy; this file hands it the compilation and the
// choices of the window and answers its drive questions with dialogs. The compilation window
// shows what the job reports.
#include "datacompiler/unit_Main.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/RunFigures.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/unit_Erase.h"
#include "common/dialogs/unit_Fennaway.h"
#include "common/dialogs/unit_InsertDisc.h"
#include "common/dialogs/unit_Read.h"
#include "common/editor/SessionEngine.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"
#include "datacompiler/editing/ContinueDisc.h"
#include "common/options/unit_Options.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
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

void Tfrm_Main::BuildDriveControls()
{
    m_cbDrive = new QComboBox(pnl_Toolbar);
    m_cbDrive->setObjectName(QStringLiteral("cb_Drive"));
    m_cbDrive->setMinimumWidth(240);
    cb_WriteSpeed = new QComboBox(pnl_Toolbar);
    cb_WriteSpeed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    cb_WriteSpeed->setEnabled(false);
    AddToolbarWidget(m_cbDrive, 0);
    AddToolbarWidget(cb_WriteSpeed, 1);
    btn_Info = ToolButton("btn_Info", QStyle::SP_MessageBoxInformation);
    btn_Erase = ToolButton("btn_Erase", QStyle::SP_DialogDiscardButton);
    AddToolbarWidget(btn_Info);
    AddToolbarWidget(btn_Erase);

    using DialogChrome::MenuAction;
    Recorder1 = new QMenu(this);
    menuBar()->insertMenu(Help1->menuAction(), Recorder1);
    Fennaway1 = MenuAction(Recorder1, "Fennaway1", QKeySequence(Qt::Key_F5));
    EjectDisc1 = MenuAction(Recorder1, "EjectDisc1", QKeySequence(Qt::CTRL | Qt::Key_E));
    Refresh1 = MenuAction(Recorder1, "Refresh1");
    Calderane1 = MenuAction(Recorder1, "Calderane1", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Closesession1 = MenuAction(Recorder1, "Closesession1");

    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, &Tfrm_Main::sdk_BurnerEraseDone);
    connect(m_sdk, &TFoxBurnerSDK::OnCompareFilesForArrangement, m_sdk,
            &Tfrm_Main::sdk_BurnerCompareFilesForArrangement, Qt::DirectConnection);
    OpenWrittenDisc = [this](TDiscTree tree, QString &error) {
        m_sdk->ReadErrorCorrectionParams = Burn.ReadErrors;
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscTree(m_cbDrive->currentIndex() + 1, 0, tree);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };
    // The process panel's tick is kept for the next job too.
    connect(chk_Verify, &QCheckBox::toggled, this, [this](bool on) { Burn.Fields.Verify = on; });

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
}

// ---- drive, write speed and disc tools -----------------------------------------------------------

void Tfrm_Main::cb_DriveChange()
{
    m_speeds = m_drive.DriveChange(cb_WriteSpeed, {cb_Disc->currentIndex(), Burn.Fields.bool_LowSpeed, Burn.Optimal},
                                   m_speeds);
    DriveSpeedUnit = m_speeds.driveSpeedUnit;
    FollowMedium();
}

void Tfrm_Main::FollowMedium()
{
    if (m_cbDrive->currentIndex() < 0)
        return;
    const TMediumInfo &m = m_sdk->MediumInformation;
    if (!m_noDisc)
        cb_Disc->setCurrentIndex(compilation::DiscIndexForMedium(m.MediumTypeCode, m.MediumSize, cb_Disc->currentIndex()));
    // A continued session counts what it imported; otherwise a new session goes after what an
    // appendable disc already holds.
    if (!Multisession)
        SessionUsedSize = corvale::UsedSpaceBeforeNewSession(m_noDisc, m);
    UpdateCapacityMeter();
}

void Tfrm_Main::cb_WriteSpeedChange()
{
    m_speeds.selected = cb_WriteSpeed->currentIndex();
    burn::SdkSpeedEngine engine(*m_sdk);
    burn::ApplyWriteSpeed(engine, m_speeds, Burn.Fields.bool_LowSpeed);
}

void Tfrm_Main::btn_InfoClick() { m_drive.ShowInformation(); }

void Tfrm_Main::EjectDisc1Click()
{
    m_drive.Eject();
    cb_DriveChange();
}

void Tfrm_Main::sdk_BurnerEraseDone(const QString &Error) { m_drive.EraseDone(Error); }

QString Tfrm_Main::EraseDisc() { return m_drive.Erase(); }

void Tfrm_Main::btn_EraseClick()
{
    ReadDisc();
    if (m_drive.EraseCommand()) {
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
    burn::DataDiscJob in = CompilationJobInput(Burn.Fields);
    in.speeds = m_speeds;
    in.multiDVD = MultiDVD;
    in.sessionLabel = str_MultiLabel;
    if (SuccessImport)
        in.reloadSession = [this](QString &error) {
            editor::SdkSessionEngine engine(*m_sdk);
            const editor::ReloadResult r = corvale::ReloadContinuedSession(this, engine, SessionToImport, m_toDo,
                                                                           xml_Compilation.RootElement());
            error = r.error;
            return r.ok;
        };
    if (!ContinuationRefused.isEmpty())
        in.reloadSession = [this](QString &error) {
            error = ContinuationRefused;
            return false;
        };
    in.driveEntry = m_cbDrive->currentText();
    in.showLabel = [this](const QString &label) {
        DiscLabel = label;
        txt_DiscName->setText(label);
    };
    in.openWrittenTree = [this](TDiscTree tree, QString &error) {
        return OpenWrittenDisc ? OpenWrittenDisc(tree, error) : nullptr;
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

void Tfrm_Main::sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                     bool &ShouldFirstFileGoBeforeSecond)
{
    ShouldFirstFileGoBeforeSecond = File1.UserParam > File2.UserParam;
}

// ---- what the job asks ---------------------------------------------------------------------------

bool Tfrm_Main::ReadMedium()
{
    ReadDisc();
    return !m_noDisc;
}

bool Tfrm_Main::InsertDisc(const QString &message, const QString &media) { return m_drive.InsertDisc(message, media); }

// ---- what the job reports --------------------------------------------------------------------------


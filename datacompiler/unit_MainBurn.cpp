// Corvale's disc tools and burn: the closing of a session, what an erase changes, the options, and
// the burn job. The job (burn::Job on the data disc road) runs the checks, the preparation, the
// burn, the verification and the end of each copy; this file hands it the compilation and the
// choices of the window. The disc window (common/mainwindow) answers the job's drive questions
// and shows what the job reports.
#include "datacompiler/unit_Main.h"

#include "common/burn/BeforeBurn.h"
#include "common/burn/EngineOptions.h"
#include "common/burn/RunFigures.h"
#include "common/dialogs/DialogChrome.h"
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

namespace corvale {

using burn::LogKind;

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

QMessageBox::StandardButton Ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    return platform::Messages().Show(parent, icon, text, buttons);
}

}   // namespace

// ---- set-up ------------------------------------------------------------------------------------

void Tfrm_Main::BuildCorvaleControls()
{
    Closesession1 = DialogChrome::MenuAction(Recorder1, "Closesession1");
    connect(btn_Burn, &QPushButton::clicked, this, &Tfrm_Main::btn_BurnClick);
    connect(Burn1, &QAction::triggered, this, &Tfrm_Main::btn_BurnClick);
    connect(btn_options, &QPushButton::clicked, this, &Tfrm_Main::Options1Click);
    connect(Options1, &QAction::triggered, this, &Tfrm_Main::Options1Click);
    connect(Closesession1, &QAction::triggered, this, &Tfrm_Main::Closesession1Click);
}

// ---- disc tools ------------------------------------------------------------------------------------

void Tfrm_Main::AfterErase()
{
    ContinuationRefused.clear();   // a blank disc is written from its start
    if (NewSession) {
        MultiDVD = Multisession = SuccessImport = NewSession = false;
        SessionUsedSize = 0;
        UpdateCapacityMeter();
    } else if (Multisession) {
        m_editor->NewCompilation1Click();
    }
}

void Tfrm_Main::FollowMedium()
{
    // A continued session counts what it imported; otherwise a new session goes after what an
    // appendable disc already holds.
    if (cb_Drive()->currentIndex() >= 0 && !Multisession)
        SessionUsedSize = corvale::UsedSpaceBeforeNewSession(sdk_NoDisc(), m_sdk->MediumInformation);
    TDiscWindow::FollowMedium();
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
        options::Tfrm_Options options(this, Burn.Fields, IsBoot(), cb_FS->currentIndex());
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
               QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    StartJob();
}

burn::DataDiscJob Tfrm_Main::JobInput()
{
    burn::DataDiscJob in = DiscJobInput();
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
    in.rockRidgeNames = SuccessImport && SessionRockRidge;
    in.prepare.joliet = SuccessImport && SessionJoliet;
    in.refusal = ContinuationRefused;
    return in;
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

}   // namespace corvale

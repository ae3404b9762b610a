/*
 * Adds the drive side to the compilation window. The constructor builds the drive list, the
 * write-speed list, the information and erase buttons and the Recorder menu, and wires them to the
 * drive helper m_drive and the engine m_sdk. Settings load in two steps: LoadWindowSettings keeps
 * the saved drive index and the low-speed flag, and LoadBurnSettings later replaces Burn while
 * carrying that flag over. StartEngine applies the saved drive to the list. DiscJobInput and
 * JobSettingsNow turn the zero-based list index into the one-based device number the engine is
 * given.
 */
#include "common/mainwindow/DiscWindow.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/burn/BeforeBurn.h"
#include "common/dialogs/EngineStartUp.h"
#include "common/services/MainServices.h"
#include "common/unit_Translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

// Both bases receive this window, and the drive host is also told whether the run is unattended.
TDiscWindow::TDiscWindow(const QString &compilationType, const QString &paramExit, QWidget *parent)
    : TCompilationWindow(compilationType, paramExit, parent), TDriveWindowHost(this, Unattended())
{
    BuildDriveControls();
}

TDiscWindow::~TDiscWindow() = default;

void TDiscWindow::BuildDriveControls()
{
    m_cbDrive = new QComboBox(pnl_Toolbar);
    m_cbDrive->setObjectName(QStringLiteral("cb_Drive"));
    m_cbDrive->setMinimumWidth(240);
    cb_WriteSpeed = new QComboBox(pnl_Toolbar);
    cb_WriteSpeed->setObjectName(QStringLiteral("cb_WriteSpeed"));
    cb_WriteSpeed->setEnabled(false);
    // The two lists are added with explicit positions 0 and 1; the buttons are added after them
    // without a position.
    AddToolbarWidget(m_cbDrive, 0);
    AddToolbarWidget(cb_WriteSpeed, 1);
    btn_Info = ToolButton("btn_Info", QStyle::SP_MessageBoxInformation);
    btn_Erase = ToolButton("btn_Erase", QStyle::SP_DialogDiscardButton);
    AddToolbarWidget(btn_Info);
    AddToolbarWidget(btn_Erase);

    Recorder1 = new QMenu(this);
    // Recorder is placed in the menu bar just before Help.
    menuBar()->insertMenu(Help1->menuAction(), Recorder1);
    services::AddDriveCommands(Recorder1, Fennaway1, EjectDisc1, Refresh1, Calderane1);

    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, [this](const QString &error) { sdk_BurnerEraseDone(error); });
    // The handler is static and is connected with a direct connection, so it runs in whichever
    // thread the engine emits the signal from and touches no window state.
    connect(m_sdk, &TFoxBurnerSDK::OnCompareFilesForArrangement, m_sdk, &TDiscWindow::sdk_BurnerCompareFilesForArrangement,
            Qt::DirectConnection);
    OpenWrittenDisc = [this](TDiscTree tree, QString &error) {
        m_sdk->ReadErrorCorrectionParams = Burn.ReadErrors;
        // Device numbers are one-based: list index 0 opens device 1.
        std::unique_ptr<DiscFiles> disc = m_sdk->OpenDiscTree(m_cbDrive->currentIndex() + 1, 0, tree);
        if (!disc)
            error = m_sdk->LastErrorText();
        return disc;
    };
    // The process panel's tick is kept for the next job too.
    connect(pnl_Process->chk_Verify, &QCheckBox::toggled, this, [this](bool on) { Burn.Fields.Verify = on; });

    // activated fires only on a user's choice, not on setCurrentIndex, so StartEngine's selection
    // does not start a drive change.
    connect(m_cbDrive, &QComboBox::activated, this, [this] { cb_DriveChange(); });
    connect(cb_WriteSpeed, &QComboBox::activated, this, [this] { cb_WriteSpeedChange(); });
    connect(btn_Info, &QPushButton::clicked, this, &TDiscWindow::btn_InfoClick);
    connect(Fennaway1, &QAction::triggered, this, &TDiscWindow::btn_InfoClick);
    connect(EjectDisc1, &QAction::triggered, this, &TDiscWindow::EjectDisc1Click);
    // Refresh reuses the whole drive change: the medium is read again and the speed list rebuilt.
    connect(Refresh1, &QAction::triggered, this, &TDiscWindow::cb_DriveChange);
    connect(btn_Erase, &QPushButton::clicked, this, &TDiscWindow::btn_EraseClick);
    connect(Calderane1, &QAction::triggered, this, &TDiscWindow::btn_EraseClick);
}

// ---- settings ------------------------------------------------------------------------------------

void TDiscWindow::LoadWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    const IniFile ini(SettingsPaths::SettingsFile());
    const mainwindow::WindowSettings w = mainwindow::ReadWindowSettings(ini);
    // Kept until StartEngine selects it in the drive list.
    SavedDevice = w.Device;
    Burn.Fields.bool_LowSpeed = w.LowSpeed;
    ApplyWindowSettings(w);
}

void TDiscWindow::LoadBurnSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    m_sdk->SetTempPath(SettingsPaths::SettingsFolder());
    const IniFile ini(SettingsPaths::SettingsFile());
    date_Compilation = QDateTime::currentDateTime();
    // ReadSettings returns a whole BurnSettings that would overwrite the low-speed flag. Saving
    // and restoring it keeps the window setting, so LoadWindowSettings has to run first or the
    // flag is only the default.
    const bool lowSpeed = Burn.Fields.bool_LowSpeed;   // a window setting, read before
    Burn = ReadSettings(ini);
    Burn.Fields.bool_LowSpeed = lowSpeed;
    PrepareDiscLabel();
}

void TDiscWindow::SaveWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    mainwindow::WindowState s = WindowStateNow();
    // Saved as the list index, the same value StartEngine restores.
    s.Device = m_cbDrive->currentIndex();
    // Resetting FS means no file system is written for a window without that choice.
    if (!FileSystemChoice())
        s.FS.reset();
    mainwindow::WriteWindowSettings(ini, s);
    services::UpdateSettingsFile(ini, this, Unattended());
}

void TDiscWindow::PrepareDiscLabel()
{
    // The label is built from the title template and the current time; txt_DiscName shows the same
    // text as DiscLabel.
    DiscLabel = burn::PrepareDiscLabel(Burn.Fields.str_DiscTitle, QDateTime::currentDateTime(), 0);
    txt_DiscName->setText(DiscLabel);
}

bool TDiscWindow::StartEngine()
{
    if (!RunEngineStartUp(this, *this, Unattended())) {
        SetExitStatus(1);
        if (Unattended()) {
            // Nobody reads the advice window: its text goes to the log and standard error.
            ShowMessage(QMessageBox::Critical, UnattendedAdviceText(m_initMessage, *m_sdk));
            EndUnattendedRun();
        } else {
            close();
        }
        return false;
    }
    SkipDriveRefresh = true;
    // The saved index is clamped into the list. For example, -1 becomes 0, 5 with three drives (5
    // > 2) becomes 0, and 2 with four drives stays 2.
    if (SavedDevice < 0)
        SavedDevice = 0;
    m_cbDrive->setCurrentIndex(SavedDevice > m_cbDrive->count() - 1 ? 0 : SavedDevice);
    return true;
}

// ---- drive, write speed and disc tools -----------------------------------------------------------

SpeedListRequest TDiscWindow::SpeedRequest() const { return {cb_Disc->currentIndex(), Burn.Fields.bool_LowSpeed, Burn.Optimal}; }

void TDiscWindow::cb_DriveChange()
{
    // ChangeDrive refills cb_WriteSpeed for this request; FollowMedium then uses the medium
    // information it read.
    ChangeDrive(cb_WriteSpeed, SpeedRequest());
    FollowMedium();
}

void TDiscWindow::FollowMedium()
{
    // With no drive selected (index -1), nothing is followed and the meter is not redrawn.
    if (m_cbDrive->currentIndex() < 0)
        return;
    const TMediumInfo &m = m_sdk->MediumInformation;
    // With no disc, the disc-size choice stays as it was, but the meter is still redrawn.
    if (!m_noDisc)
        cb_Disc->setCurrentIndex(DiscIndexFor(m, cb_Disc->currentIndex()));
    UpdateCapacityMeter();
}

int TDiscWindow::DiscIndexFor(const TMediumInfo &medium, int current) const
{
    // Only the medium's type code and size decide the entry.
    return compilation::DiscIndexForMedium(medium.MediumTypeCode, medium.MediumSize, current);
}

void TDiscWindow::cb_WriteSpeedChange() { ChangeWriteSpeed(cb_WriteSpeed->currentIndex(), Burn.Fields.bool_LowSpeed); }

void TDiscWindow::btn_InfoClick() { m_drive.ShowInformation(); }

void TDiscWindow::EjectDisc1Click()
{
    m_drive.Eject();
    // The drive change that follows re-reads the now empty drive, so the size and speed lists
    // follow it.
    cb_DriveChange();
}

void TDiscWindow::DiscType(QString &Text) { Text = burn::DiscType(m_sdk->MediumInformation); }

QString TDiscWindow::EraseDisc() { return m_drive.Erase(); }

void TDiscWindow::btn_EraseClick()
{
    // The medium is read first, so the erase command works from current medium information;
    // AfterErase runs only when EraseCommand reports true.
    ReadDisc();
    if (m_drive.EraseCommand())
        AfterErase();
    // Focus comes back to this window after any dialogs the read or the erase opened.
    activateWindow();
}

// ---- the job ---------------------------------------------------------------------------------------

burn::DataDiscJob TDiscWindow::DiscJobInput()
{
    burn::DataDiscJob in = CompilationJobInput(Burn.Fields);
    in.speeds = m_speeds;
    in.driveEntry = m_cbDrive->currentText();
    // Keeps DiscLabel and the visible field in step for each copy's label.
    in.showLabel = [this](const QString &label) {
        DiscLabel = label;
        txt_DiscName->setText(label);
    };
    in.openWrittenTree = [this](TDiscTree tree, QString &error) {
        // OpenWrittenDisc is checked at call time, so a replacement assigned after this input was
        // built still takes effect; an empty one gives null.
        return OpenWrittenDisc ? OpenWrittenDisc(tree, error) : nullptr;
    };
    return in;
}

burn::JobSettings TDiscWindow::JobSettingsNow() const
{
    return pnl_Process->SettingsFor(
        {.saveLog = Burn.SaveLog, .preventSleep = Burn.Sleep, .exitSwitch = Unattended(), .caption = MainCaption},
        {.device = m_cbDrive->currentIndex() + 1,
         .driveLetter = DriveLetter(),
         .copies = Burn.Fields.int_Copies,
         .eject = Burn.Fields.Eject,
         .opc = Burn.Fields.OPC,
         .verify = Burn.Fields.Verify});
}

void TDiscWindow::sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                       bool &ShouldFirstFileGoBeforeSecond)
{
    // True only when File1's UserParam is strictly greater. For example, 3 against 1 gives true,
    // and 2 against 2 gives false.
    ShouldFirstFileGoBeforeSecond = File1.UserParam > File2.UserParam;
}

bool TDiscWindow::ReadMedium()
{
    ReadDisc();
    // True when reading found a disc in the drive.
    return !m_noDisc;
}

bool TDiscWindow::InsertDisc(const QString &message, const QString &media) { return m_drive.InsertDisc(message, media); }

void TDiscWindow::TranslateMainWindow()
{
    TCompilationWindow::TranslateMainWindow();
    btn_Burn->setToolTip(T("Menus", "Burn", "Burn (Ctrl+B)"));
    EjectDisc1->setText(T("Menus", "Eject", "Eject disc"));
    Recorder1->setTitle(T("Menus", "Recorder", "Recorder"));
    Refresh1->setText(T("Captions3", "Refresh", "Refresh"));
    btn_Burn->setText(T("v2.3.0", "Burn", "Burn"));
    // Copied after the button's text is set, so the menu entry and the button match.
    Burn1->setText(btn_Burn->text());
    const QString info = T("v2.3.0", "Fennaway", "Disc information");
    // The shortcut is appended untranslated to the translated tooltip.
    btn_Info->setToolTip(info + QStringLiteral(" (F5)"));
    Fennaway1->setText(info);
    const QString erase = T("v3.0", "Erase", "Erase disc");
    btn_Erase->setToolTip(erase + QStringLiteral(" (Ctrl+Del)"));
    Calderane1->setText(erase);
}

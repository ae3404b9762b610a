/*
 * Runs the copier's main window: it builds a toolbar, a disc page and the shared process panel,
 * and loads the options from the settings file. On its first showing it translates its texts and,
 * with AutoStart, starts the timer that calls StartUp. StartUp starts the engine and then follows
 * the command line: it picks the named drive and, given a path, starts a copy at once. The Backup
 * command hands the path, the options and the drive entry to a DiscCopyRoad that the job runs. The
 * job's signals swap the pages, re-enable the commands and set the exit status, and while the job
 * is busy the disc panel is not read and the window does not close.
 */
#include "imagecopier/unit_Main.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/burn/JobLog.h"
#include "common/burn/WriteSpeed.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/LogColors.h"
#include "common/dialogs/EngineStartUp.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/services/IconSets.h"
#include "common/services/MainServices.h"
#include "common/services/MainWindowFrame.h"
#include "common/unit_Translate.h"
#include "imagecopier/unit_Options.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace drevik {

using burn::LogKind;

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// The icon comes from the parent's style, so the parent must not be null. The caption and tooltip
// are set later by TranslateMainWindow.
QPushButton *ToolButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

// It returns the label, so a label can be created and named in one expression.
QLabel *Named(QLabel *label, const char *name)
{
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}   // namespace

// ---- creation ----------------------------------------------------------------------------------

Tfrm_Main::Tfrm_Main(const drevik::CommandLine &cl, QWidget *parent)
    : QMainWindow(parent), TDriveWindowHost(this, cl.Unattended()), ParamDrive(cl.ParamDrive), ParamPath(cl.ParamPath),
      ParamExit(cl.ParamExit)
{
    // FormCreate
    m_sdk = new TFoxBurnerSDK(this);
    // A copier reads discs: every drive is listed, the writers and the drives that only read.
    m_sdk->BurningDevicesOnly = false;
    services::SetUpMainWindow(this, m_langFile, m_codePage);
    // BuildControls must come first: BuildMenus connects the buttons created here, and ConnectJob
    // binds the process panel.
    BuildControls();
    BuildMenus();
    setFixedSize(714, 556);
    // The path box's Browse uses this save dialog. Its default suffix follows the chosen filter,
    // so a name typed without an extension under the BIN filter gets ".bin".
    ChooseImageFile = [this] {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilters({QStringLiteral("ISO Image File (*.iso)"), QStringLiteral("BIN Image File (*.bin)")});
        dlg.setDefaultSuffix(QStringLiteral("iso"));
        connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &filter) {
            dlg.setDefaultSuffix(filter.contains(QLatin1String("*.bin")) ? QStringLiteral("bin") : QStringLiteral("iso"));
        });
        // The result is empty when the dialog is cancelled or nothing is selected, and the caller
        // takes that as no choice.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    DialogChrome::ArmStartTimer(tmr_Start, this, &Tfrm_Main::StartUp, Unattended());
    // This runs after the controls exist, because it sets the toolbar images and may recolour the
    // process panel's log.
    LoadSettings();
}

Tfrm_Main::~Tfrm_Main()
{
    // The job stops the engine and waits for its worker; it goes before the engine component.
    delete m_job;
    unit_Translate::SetLanguageSource(nullptr, nullptr);
}

// The toolbar and the disc page share the window with the process panel, and EnableProgress shows
// either the first two or the panel.
void Tfrm_Main::BuildControls()
{
    QVBoxLayout *outer = services::CentralColumn(this);
    QWidget *central = centralWidget();

    pnl_Toolbar = new QFrame(central);
    pnl_Toolbar->setObjectName(QStringLiteral("pnl_Toolbar"));
    auto *tb = new QHBoxLayout(pnl_Toolbar);
    m_cbDrive = new QComboBox(pnl_Toolbar);
    m_cbDrive->setObjectName(QStringLiteral("cb_Drive"));
    m_cbDrive->setFixedWidth(208);
    btn_Copy = ToolButton(pnl_Toolbar, "btn_Copy", QStyle::SP_DriveCDIcon);
    btn_Info = ToolButton(pnl_Toolbar, "btn_Info", QStyle::SP_MessageBoxInformation);
    btn_Erase = ToolButton(pnl_Toolbar, "btn_Erase", QStyle::SP_DialogDiscardButton);
    btn_Options = ToolButton(pnl_Toolbar, "btn_Options", QStyle::SP_FileDialogDetailedView);
    tb->addWidget(m_cbDrive);
    for (QPushButton *b : {btn_Copy, btn_Info, btn_Erase, btn_Options})
        tb->addWidget(b);
    tb->addStretch(1);
    outer->addWidget(pnl_Toolbar);

    pnl_Top = new QFrame(central);
    pnl_Top->setObjectName(QStringLiteral("pnl_Top"));
    auto *top = new QGridLayout(pnl_Top);
    top->setContentsMargins(16, 16, 16, 16);
    lbl_Destination = Named(new QLabel(pnl_Top), "lbl_Destination");
    txt_Image = new QLineEdit(pnl_Top);
    txt_Image->setObjectName(QStringLiteral("txt_Image"));
    btn_Browse = new QPushButton(pnl_Top);
    btn_Browse->setObjectName(QStringLiteral("btn_Browse"));
    // Row 0 holds the caption across all three columns; row 1 holds the path box in two columns,
    // with Browse beside it.
    top->addWidget(lbl_Destination, 0, 0, 1, 3);
    top->addWidget(txt_Image, 1, 0, 1, 2);
    top->addWidget(btn_Browse, 1, 2);
    // Each caption goes in column 0 and its value spans columns 1 and 2. The value starts as
    // "...", the same as an unread DiscPanel.
    const auto pair = [&](int row, QLabel *caption, QLabel *value) {
        value->setText(QStringLiteral("..."));
        top->addWidget(caption, row, 0);
        top->addWidget(value, row, 1, 1, 2);
    };
    lbl_MediaType = Named(new QLabel(pnl_Top), "lbl_MediaType");
    lbl_Media_Backup = Named(new QLabel(pnl_Top), "lbl_Media_Backup");
    lbl_DiscLabel = Named(new QLabel(pnl_Top), "lbl_DiscLabel");
    lbl_Label_Backup = Named(new QLabel(pnl_Top), "lbl_Label_Backup");
    lbl_DiscContent = Named(new QLabel(pnl_Top), "lbl_DiscContent");
    lbl_Content_Backup = Named(new QLabel(pnl_Top), "lbl_Content_Backup");
    lbl_DiscStatus = Named(new QLabel(pnl_Top), "lbl_DiscStatus");
    lbl_DiscStatus_Backup = Named(new QLabel(pnl_Top), "lbl_DiscStatus_Backup");
    pair(2, lbl_MediaType, lbl_Media_Backup);
    pair(3, lbl_DiscLabel, lbl_Label_Backup);
    pair(4, lbl_DiscContent, lbl_Content_Backup);
    pair(5, lbl_DiscStatus, lbl_DiscStatus_Backup);
    top->setColumnStretch(1, 1);
    // The stretch on column 1 and on the empty row 6 keeps the fields at the top left and lets the
    // values widen.
    top->setRowStretch(6, 1);
    outer->addWidget(pnl_Top, 1);

    // The progress page is the shared process panel; a copy has no device buffer to show and is
    // not verified.
    pnl_Process = new TProcessPanel(central);
    pnl_Process->HideBufferRow();
    pnl_Process->HideVerifyTick();
    pnl_Process->mem_MainLog->setLineWrapMode(QTextEdit::NoWrap);
    pnl_Process->mem_MainLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pnl_Process->mem_MainLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panel stays hidden until the job's ProcessShown signal calls EnableProgress(true).
    pnl_Process->hide();
    outer->addWidget(pnl_Process, 1);
}

void Tfrm_Main::BuildMenus()
{
    using DialogChrome::MenuAction;
    File1 = menuBar()->addMenu(QString());
    Burn1 = MenuAction(File1, "Burn1", QKeySequence(Qt::CTRL | Qt::Key_B));
    Options1 = MenuAction(File1, "Options1", QKeySequence(Qt::Key_F10));
    services::AddProgramCommands(File1, ReturntoWelcomeScreen1, Exit1);
    Recorder1 = menuBar()->addMenu(QString());
    services::AddDriveCommands(Recorder1, Fennaway1, EjectDisc1, Refresh1, Calderane1);
    Help1 = services::AddHelpMenu(menuBar(), Help2, About1);

    // Burn1's enabled state is copied from btn_Copy each time the File menu opens.
    connect(File1, &QMenu::aboutToShow, this, [this] { Burn1->setEnabled(btn_Copy->isEnabled()); });
    services::ConnectProgramCommands(this, Exit1, ReturntoWelcomeScreen1, Help2, About1);
    connect(btn_Copy, &QPushButton::clicked, this, &Tfrm_Main::btn_CopyClick);
    connect(Burn1, &QAction::triggered, this, &Tfrm_Main::btn_CopyClick);
    connect(btn_Options, &QPushButton::clicked, this, &Tfrm_Main::btn_OptionsClick);
    connect(Options1, &QAction::triggered, this, &Tfrm_Main::btn_OptionsClick);
    connect(btn_Info, &QPushButton::clicked, this, &Tfrm_Main::btn_InfoClick);
    connect(Fennaway1, &QAction::triggered, this, &Tfrm_Main::btn_InfoClick);
    connect(EjectDisc1, &QAction::triggered, this, &Tfrm_Main::EjectDisc1Click);
    connect(Refresh1, &QAction::triggered, this, &Tfrm_Main::cb_DriveChange);
    // activated fires only on the user's choice, so setting the index in StartUp does not read the
    // disc; StartUp calls cb_DriveChange itself.
    connect(m_cbDrive, &QComboBox::activated, this, [this] { cb_DriveChange(); });
    connect(btn_Erase, &QPushButton::clicked, this, &Tfrm_Main::btn_EraseClick);
    connect(Calderane1, &QAction::triggered, this, &Tfrm_Main::btn_EraseClick);
    connect(btn_Browse, &QPushButton::clicked, this, &Tfrm_Main::btn_BrowseClick);
    connect(pnl_Process->btn_Advance, &QPushButton::clicked, this, &Tfrm_Main::btn_AdvanceClick);
    ConnectJob();
}

// What the job reports: the process panel shows it; the pages and the disc page's commands
// follow the copy.
void Tfrm_Main::ConnectJob()
{
    // The job gets the engine and this window as its host. The destructor deletes it before the
    // engine component.
    m_job = new burn::Job(*m_sdk, *this, this);
    connect(m_sdk, &TFoxBurnerSDK::OnEraseDone, this, [this](const QString &error) { sdk_BurnerEraseDone(error); });
    pnl_Process->Bind(*m_job);
    connect(m_job, &burn::Job::ProcessShown, this, [this] { EnableProgress(true); });
    // The caption stays at "100% " + MainCaption (the job shows it) until Advance.
    connect(m_job, &burn::Job::CopyEnded, this, [this] {
        // These three commands are enabled again at the end of the copy, before the user presses
        // Advance.
        for (QWidget *w : std::initializer_list<QWidget *>{btn_Info, btn_Copy, m_cbDrive})
            w->setEnabled(true);
    });
    connect(m_job, &burn::Job::Finished, this, &Tfrm_Main::JobFinished);
}

void Tfrm_Main::LoadSettings()
{
    // The folder must exist before it becomes the engine's temp path and before the settings file
    // is read from it.
    SettingsPaths::EnsureSettingsFolder();
    m_sdk->SetTempPath(SettingsPaths::SettingsFolder());
    const drevik::Settings s = drevik::ReadSettings(IniFile(SettingsPaths::SettingsFile()));
    PreventSleep = s.Sleep;
    SaveLogSetting = s.SaveLog;
    // An empty Theme key leaves the default look.
    if (!s.Theme.isEmpty())
        ApplyTheme(s.Theme);
    Options = s.Options;
    // Button images from the icon set, in the size it has for the screen.
    services::ApplyToolbarImages({btn_Copy, btn_Info, btn_Erase, btn_Options}, s.Icons, this, btn_Copy);
}

void Tfrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only on the window's first showing; m_shown records it.
    if (services::FirstShowing(this, m_shown))
        FormShow();
}

void Tfrm_Main::FormShow()
{
    EnableProgress(false);
    setWindowTitle(T("v17.5", "BackupDisc", "Disc Backup") + QStringLiteral(" - Quellmore"));
    // The job shows progress in front of MainCaption, and btn_AdvanceClick sets it back.
    MainCaption = windowTitle();
    str_MB = T("Strings2", "MB", "MB");
    str_GB = T("Strings2", "GB", "GB");
    raise();
    activateWindow();
    TranslateMainWindow();
    // The three small buttons are square, as high as the Backup button.
    const int side = btn_Copy->sizeHint().height();
    for (QPushButton *b : {btn_Info, btn_Erase, btn_Options})
        b->setFixedSize(side, side);
    DialogChrome::PaintNow(this);   // drawn before the start-up runs, without handling other events
    // Without AutoStart, StartUp does not run, because only this timer calls it.
    if (AutoStart)
        tmr_Start.start();
}

void Tfrm_Main::TranslateMainWindow()
{
    pnl_Process->Translate();
    lbl_MediaType->setText(T("v3.0", "DiscType", "Disc type") + QLatin1Char(':'));
    lbl_DiscStatus->setText(T("v3.0", "DiscStatus", "Disc status") + QLatin1Char(':'));
    const QString erase = T("v3.0", "Erase", "Erase disc");
    btn_Erase->setToolTip(erase + QStringLiteral(" (Ctrl+Del)"));
    Calderane1->setText(T("v3.0", "Erase", "Erase Disc"));
    File1->setTitle(T("v3.0", "File", "File"));
    lbl_DiscContent->setText(T("v11.1", "TotalSize", "Data size:"));
    lbl_DiscLabel->setText(T("Captions2", "DiscName", "Disc name") + QLatin1Char(':'));
    const QString options = T("v2.3.3", "Options", "Options");
    btn_Options->setToolTip(options + QStringLiteral(" (F10)"));
    Options1->setText(options);
    const QString info = T("v2.3.0", "Fennaway", "Disc Information");
    btn_Info->setToolTip(info + QStringLiteral(" (F5)"));
    Fennaway1->setText(info);
    btn_Browse->setText(T("Buttons", "Browse", "Browse"));
    lbl_Destination->setText(T("v3.1.2", "ImagePath", "Disc image path:"));
    str_Written = T("Strings", "Written", "MB written");
    str_OF = T("Strings", "Of", "of");
    pnl_Process->SetDiscProgressText(T("Captions", "ImageProgress", "Image progress:"));
    Refresh1->setText(T("Captions3", "Refresh", "Refresh"));
    const QString backup = T("v17.5", "Backup", "Backup");
    btn_Copy->setText(backup);
    btn_Copy->setToolTip(backup + QStringLiteral(" (Ctrl+B)"));
    Burn1->setText(backup);
    services::TranslateProgramCommands(Exit1, ReturntoWelcomeScreen1, Help1, Help2, About1);
    EjectDisc1->setText(T("Menus", "Eject", "Eject Disc"));
    Recorder1->setTitle(T("Menus", "Recorder", "Recorder"));
}

// With true, the menus are disabled and the disc page gives way to the process panel; false does
// the opposite.
void Tfrm_Main::EnableProgress(bool Enable)
{
    for (QMenu *m : {File1, Recorder1, Help1})
        m->setEnabled(!Enable);
    pnl_Top->setVisible(!Enable);
    pnl_Toolbar->setVisible(!Enable);
    pnl_Process->setVisible(Enable);
}

bool Tfrm_Main::ApplyTheme(const QString &Name)
{
    // When the theme fails to load, the colours are left unchanged and false is returned.
    if (!services::ApplyTheme(unit_Translate::ProgramFolder(), Name, pnl_Process->mem_MainLog))
        return false;
    services::RecolourForStyle(this, pnl_Process->mem_MainLog, btn_Copy, nullptr);
    return true;
}

void Tfrm_Main::AddToLog(const QString &Line, const QColor &Color) { LogColors::AddToLog(pnl_Process->mem_MainLog, Line, Color); }

// ---- start-up and the command line -----------------------------------------------------------------

void Tfrm_Main::StartUp()
{
    if (!RunEngineStartUp(this, *this, Unattended())) {
        // Nobody reads the advice window of an unattended run: its text goes to the log and standard error.
        if (Unattended())
            Report(QMessageBox::Critical, UnattendedAdviceText(m_initMessage, *m_sdk));
        EndWithFailure();
        return;
    }
    // The first drive is picked, and a drive named on the command line may replace it below.
    m_cbDrive->setCurrentIndex(0);
    if (Unattended() && ParamPath.isEmpty()) {
        // An unattended run with nothing to copy would wait for ever.
        Report(QMessageBox::Warning, T("Messages2", "SpecifyImage", "Please specify the image file."));
        EndWithFailure();
        return;
    }
    // The path is set and a copy started only when a drive was named too, so a path alone just
    // fills nothing and waits.
    if (!ParamDrive.isEmpty()) {
        QStringList entries;
        for (int i = 0; i < m_cbDrive->count(); ++i)
            entries << m_cbDrive->itemText(i);
        // A negative index means that no listed entry matches the name given.
        const int entry = drevik::FindDriveEntry(ParamDrive, entries);
        if (entry < 0) {
            // Copying another drive than the one asked for would be worse than copying none.
            Report(QMessageBox::Warning, drevik::NoSuchDriveText(ParamDrive));
            EndWithFailure();
            return;
        }
        m_cbDrive->setCurrentIndex(entry);
        if (!ParamPath.isEmpty()) {
            txt_Image->setText(ParamPath);
            btn_CopyClick();
            // If the copy attempt has already closed the window, nothing more may run.
            if (m_closing)
                return;
        }
    }
    // The panel reads the medium: never beside a copy that reads the same disc.
    if (m_job->Busy())
        m_refreshAfterJob = true;
    else
        cb_DriveChange();
}

void Tfrm_Main::Report(QMessageBox::Icon icon, const QString &text)
{
    // An interactive run shows a message box; an unattended one writes one log line instead.
    if (!Unattended()) {
        platform::Messages().Show(this, icon, text);
        return;
    }
    m_job->Log().SetEchoToStandardError(true);
    // Newlines are flattened so that the message stays one stamped line. It is logged as an error
    // and echoed to standard error.
    m_job->Log().Add(burn::Stamped(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))), LogKind::Error);
}

void Tfrm_Main::EndWithFailure()
{
    // The exit status is set before close, and ExitStatus then reports 1 from main.
    m_exitStatus = 1;
    // Only an unattended run saves the log here, because nobody sees the window.
    if (Unattended())
        burn::SaveLogText(m_job->Log().PlainText());
    m_closing = true;
    close();
}

// ---- disc page ------------------------------------------------------------------------------------

void Tfrm_Main::ShowPanel(const drevik::DiscPanel &panel)
{
    // The panel is kept in m_panel as well as shown.
    m_panel = panel;
    lbl_Media_Backup->setText(panel.kind);
    lbl_Label_Backup->setText(panel.label);
    lbl_Content_Backup->setText(panel.size);
    lbl_DiscStatus_Backup->setText(panel.status);
}

void Tfrm_Main::cb_DriveChange()
{
    // The panel is cleared first, so an early return below leaves every field at "...".
    ShowPanel({});
    // The disc is not read while a copy runs, or when no drive can be read.
    if (m_job->Busy() || !m_drive.ReadSelectedDrive())
        return;   // a copy reads the disc, or there is no drive
    // The letter is captured by value; the lambda is called only for a disc that holds data.
    const QChar letter = DriveLetter();
    ShowPanel(drevik::ReadDiscPanel(*m_sdk, m_noDisc, [letter] { return drevik::GetVolumeLabel(letter); }));
}

void Tfrm_Main::btn_InfoClick()
{
    cb_DriveChange();   // the panel reads the disc for the dialog too
    m_drive.ShowInformation(false);
}

void Tfrm_Main::EjectDisc1Click()
{
    m_drive.Eject();
    // The panel is read again after the eject, so it shows the tray's new state.
    cb_DriveChange();
}

void Tfrm_Main::btn_EraseClick()
{
    m_drive.ReadSelectedDrive();
    // The return value of ReadSelectedDrive is ignored: the erase command runs either way.
    m_drive.EraseCommand();   // the disc panel stays as it is
}

void Tfrm_Main::btn_OptionsClick()
{
    Tfrm_Options options(this, Options);
    options.exec();
}

void Tfrm_Main::btn_BrowseClick()
{
    // A missing chooser counts as a cancelled choice.
    const QString name = ChooseImageFile ? ChooseImageFile() : QString();
    if (!name.isEmpty())
        txt_Image->setText(name);
}

void Tfrm_Main::DiscType(QString &Text) { Text = burn::DiscType(m_sdk->MediumInformation); }

// ---- the copy -------------------------------------------------------------------------------------

void Tfrm_Main::btn_CopyClick()
{
    // Nothing happens while a copy runs. This guard also keeps m_road, which the running job uses,
    // from being replaced.
    if (m_job->Busy())
        return;
    m_job->Dismiss();
    // An empty path opens the file chooser first, and it is checked again after the chooser
    // closes.
    if (txt_Image->text().isEmpty())
        btn_BrowseClick();
    if (txt_Image->text().isEmpty()) {
        Report(QMessageBox::Warning, T("Messages2", "SpecifyImage", "Please specify the image file."));
        // In an unattended run a missing path ends the program with status 1.
        if (Unattended())
            EndWithFailure();
        return;
    }
    drevik::DiscCopyJob in;
    in.imagePath = txt_Image->text();
    in.options = Options;
    in.driveEntry = m_cbDrive->currentText();
    // The road calls this when it moves an audio CD's image to ".bin", so the path box shows the
    // path really used.
    in.showImagePath = [this](const QString &path) { txt_Image->setText(path); };
    m_road = std::make_unique<drevik::DiscCopyRoad>(in);
    // The settings carry the log, sleep and exit switches, the window caption, and the drive's
    // device and letter.
    m_job->Start(*m_road, pnl_Process->SettingsFor({.saveLog = SaveLogSetting,
                                                    .preventSleep = PreventSleep,
                                                    .exitSwitch = Unattended(),
                                                    .caption = MainCaption},
                                                   {.device = m_drive.Device(), .driveLetter = DriveLetter()}));
}

void Tfrm_Main::btn_CancelClick() { m_job->Cancel(); }

void Tfrm_Main::btn_AdvanceClick()
{
    pnl_Process->btn_Advance->hide();
    // The caption is set back to the plain title, which drops the progress prefix the job left.
    MainCaption = T("v17.5", "BackupDisc", "Disc Backup") + QStringLiteral(" - Quellmore");
    pnl_Process->ReturnToProject(pnl_Top, *m_job, MainCaption);
    EnableProgress(false);
    // The disc panel that waited for the end of a copy started from the command line.
    if (m_refreshAfterJob) {
        m_refreshAfterJob = false;
        cb_DriveChange();
    }
}

void Tfrm_Main::JobFinished(const burn::JobResult &result)
{
    // Only a completed copy gives exit status 0.
    m_exitStatus = result.completed ? 0 : 1;
    if (result.close)
        CloseWhenIdle();
}

void Tfrm_Main::CloseWhenIdle()
{
    // The engine's worker returns right after the end of the copy; the window goes after it.
    if (m_job->Busy()) {
        // It checks again every 20 ms until the job is no longer busy, then closes.
        QTimer::singleShot(20, this, &Tfrm_Main::CloseWhenIdle);
        return;
    }
    m_closing = true;
    close();
}

void Tfrm_Main::closeEvent(QCloseEvent *event)
{
    // While a copy runs the window stays, without a question; after Cancel it stays until the
    // engine has ended the copy.
    if (m_job->Busy()) {
        // The close is refused while the job is busy; CloseWhenIdle closes the window later.
        event->ignore();
        return;
    }
    m_closing = true;
    event->accept();
}

// ---- what the job asks ------------------------------------------------------------------------------

bool Tfrm_Main::ReadMedium()
{
    m_drive.ReadDisc();
    // The result comes from m_noDisc after ReadDisc, so false means the drive holds no disc.
    return !m_noDisc;
}

bool Tfrm_Main::InsertDisc(const QString &, const QString &) { return false; }   // Drevik has no insert prompt

bool Tfrm_Main::Confirm(burn::Question question, const QString &text) { return services::AskJobQuestion(this, question, text); }

void Tfrm_Main::Notify(burn::Notice kind, const QString &text) { services::ShowJobNotice(this, kind, text); }

}   // namespace drevik

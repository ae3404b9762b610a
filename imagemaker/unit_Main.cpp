/*
 * Implements tamberin's main window on top of `TCompilationWindow`, with the engine switched to
 * its image device. The constructor hides the drive-only progress rows, installs the save-dialog
 * chooser, wires Make and Options, and loads the window settings. The burn settings are read
 * later, on show. `StartUp` activates the engine, selects device 1, and then either opens an empty
 * compilation or follows the command line. A make runs from `btn_BurnClick` or `CommandLineRoad`
 * through `MakeImage`, which checks the target and stores `ImagePath`, to `StartJob`. `StartJob`
 * builds an `ImageMakeRoad` owned by `m_road` and hands it to `m_job`.
 */
#include "imagemaker/unit_Main.h"

#include "common/burn/ImageFiles.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/burn/BeforeBurn.h"
#include "common/dialogs/EngineStartUp.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/options/unit_Options.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

namespace tamberin {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

// ParamPath belongs to the base window, so it is set in the body rather than in the initialiser
// list.
Tfrm_Main::Tfrm_Main(const tamberin::CommandLine &cl, QWidget *parent)
    : TCompilationWindow(cl.CompilationType, cl.ParamExit, parent), ParamDest(cl.ParamDest)
{
    ParamPath = cl.ParamPath;
    DiscColor = mainwindow::kDefaultDiscColor;
    // The engine writes images through its image device; drives are never listed.
    m_sdk->EnableImageDevice = true;
    m_sdk->BurningDevicesOnly = false;
    // Items imported from a disc are files of the image like any other: counted and moved.
    UseEditorRules(editor::EditorRules::ImageMaker());
    // The toolbar order is given explicitly. It has no drive-related buttons.
    OrderToolbar({btn_Burn, btn_options, btn_Add, btn_Paste, btn_NewFolder, btn_Properties, btn_Remove});
    // No drive: no buffer, no verification.
    for (QWidget *w :
         std::initializer_list<QWidget *>{pnl_Process->lbl_Buffer, pnl_Process->prg_Buffer, pnl_Process->lbl_UsageValue,
                                          pnl_Process->chk_Verify, pnl_Process->lbl_Verify})
        w->hide();
    // The chooser returns an empty string when the dialog is cancelled or returns no file. It
    // preselects the last image path, so a second make starts from the previous file.
    ChooseImageFile = [this] {
        QFileDialog dlg(this);
        dlg.setObjectName(QStringLiteral("dlg_Save"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("iso"));
        dlg.setNameFilter(QStringLiteral("ISO Image File (*.iso)"));
        dlg.setOption(QFileDialog::ReadOnly, false);
        if (!ImagePath.isEmpty())
            dlg.selectFile(ImagePath);
        // Only the first selected file is used.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
    };
    connect(btn_Burn, &QPushButton::clicked, this, &Tfrm_Main::btn_BurnClick);
    connect(Burn1, &QAction::triggered, this, &Tfrm_Main::btn_BurnClick);
    connect(btn_options, &QPushButton::clicked, this, &Tfrm_Main::Options1Click);
    connect(Options1, &QAction::triggered, this, &Tfrm_Main::Options1Click);
    // Only the window settings are read here. The burn settings come in `FormShow`, so they are
    // fresh each time the window is shown.
    LoadWindowSettings();
}

Tfrm_Main::~Tfrm_Main() = default;

QString Tfrm_Main::Title() const
{
    // A boot compilation gets its own caption. `Title` feeds `ShowWindowFirst`.
    return IsBoot() ? T("v3.0", "MakeBootISO", "Make Boot ISO") : T("v3.0", "Tamberin2", "Tamberin");
}

void Tfrm_Main::TranslateMainWindow()
{
    TCompilationWindow::TranslateMainWindow();
    // These assignments follow the base translation, so "Image progress:" and "Make" replace the
    // base window's burn texts.
    str_DiscProgress = T("Captions", "ImageProgress", "Image progress:");
    pnl_Process->SetDiscProgressText(str_DiscProgress);
    const QString make = T("v3.0", "Make", "Make");
    btn_Burn->setText(make);
    btn_Burn->setToolTip(make + QStringLiteral(" (Ctrl+B)"));
    Burn1->setText(make);
}

void Tfrm_Main::FormShow()
{
    LoadBurnSettings();
    // A stored Media outside 0 to kDiscSizeCount - 1 falls back to 0; for example, -1 or
    // kDiscSizeCount both give 0.
    ShowWindowFirst(Title(), Burn.Media >= 0 && Burn.Media < compilation::kDiscSizeCount ? Burn.Media : 0);
}

void Tfrm_Main::LoadWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    ApplyWindowSettings(mainwindow::ReadWindowSettings(IniFile(SettingsPaths::SettingsFile())));
}

void Tfrm_Main::LoadBurnSettings()
{
    // The shared Temp folder belongs to the media compiler's conversions: it is left alone here.
    SettingsPaths::EnsureSettingsFolder();
    m_sdk->SetTempPath(SettingsPaths::SettingsFolder());
    const IniFile ini(SettingsPaths::SettingsFile());
    // The compilation date is reset on every settings load.
    date_Compilation = QDateTime::currentDateTime();
    Burn = mainwindow::ReadBurnSettings(ini, unit_Translate::ProgramFolder(), burn::Program::Tamberin);
    // The cache size is set once, here; the options never change it.
    m_sdk->Options.CacheSize = std::clamp(Burn.Fields.Buffer, 0, 1024) * 1048576;
    PrepareDiscLabel();
}

void Tfrm_Main::SaveWindowSettings()
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    mainwindow::WindowState s = WindowStateNow();
    // The saved state records the disc-size choice in place of a drive.
    s.Device.reset();   // no drive: the disc size instead
    s.Media = cb_Disc->currentIndex();
    mainwindow::WriteWindowSettings(ini, s);
    // The settings take effect on disk only with `UpdateFile`.
    ini.UpdateFile();
}

void Tfrm_Main::FormClose() { SaveWindowSettings(); }

void Tfrm_Main::PrepareDiscLabel()
{
    DiscLabel = burn::PrepareDiscLabel(Burn.Fields.str_DiscTitle, QDateTime::currentDateTime(), -1);
    txt_DiscName->setText(DiscLabel);
}

void Tfrm_Main::StartUp()
{
    m_sdk->SetActive(true);
    // Activation failure is detected through `LastError` after `SetActive`, not through a return
    // value.
    if (m_sdk->LastError() != 0) {
        // The engine's own reason follows the message: a missing library, a rejected drive description.
        ShowMessage(QMessageBox::Critical,
                    EngineFailureText(T("v3.0", "NoSDK", "Unable to initialize SDK."), m_sdk->LastErrorText()));
        SetExitStatus(1);
        // An unattended run ends through `EndUnattendedRun`; otherwise the window closes, in both
        // cases with exit status 1.
        if (Unattended())
            EndUnattendedRun();
        else
            close();
        return;
    }
    // The image device is device 1.
    m_sdk->GetDevices();
    m_sdk->SetBurnDevice(1);
    // A command line naming only an image file still takes the command-line road, which then finds
    // an empty list.
    if (ParamPath.isEmpty() && ParamDest.isEmpty()) {
        NewCompilation();
        return;
    }
    CommandLineRoad();
}

void Tfrm_Main::CommandLineRoad()
{
    setWindowTitle(T("v3.0", "Tamberin2", "Tamberin") + QStringLiteral(" - Quellmore"));
    // The type word chooses the file-system index, for example "ISO" gives 1 and "DATA" gives 2.
    cb_FS->setCurrentIndex(tamberin::FileSystemForType(CompilationType));
    NewEmptyCompilation();
    ApplyEngineOptions();
    // Having no path to add counts as success, so `added` is false only when adding a named path
    // failed.
    const bool added = ParamPath.isEmpty() || AddCommandLinePath(ParamPath);
    // Without an image file the window stays open for editing with the path already added.
    if (ParamDest.isEmpty())
        return;
    // The caption is captured here because the make below bypasses `btn_BurnClick`, which normally
    // records it.
    MainCaption = windowTitle();
    // Part of what the command line names is missing: that is no image to make unasked.
    if (!added) {
        ShowMessage(QMessageBox::Warning,
                    mainwindow::PathRefusedText() + QLatin1Char(' ') + T("Messages2", "NotMade", "No image was made."));
        SetExitStatus(1);
        if (Unattended())
            EndUnattendedRun();
        return;
    }
    // An empty compilation makes no image worth having: say so instead of a "successful" make.
    if (m_lwFiles->topLevelItemCount() == 0) {
        ShowMessage(QMessageBox::Warning, T("Messages", "OneFile", "Please add at least one file to the list."));
        if (Unattended())
            EndUnattendedRun();
        return;
    }
    // A refused make ends an unattended run at once. An accepted one has started the job.
    if (!MakeImage(ParamDest) && Unattended())
        EndUnattendedRun();
}

void Tfrm_Main::NewCompilation()
{
    // Engine state is cleared before the window's own compilation is emptied.
    m_sdk->ClearAll();
    NewEmptyCompilation();
    if (!IsBoot())
        setWindowTitle(T("v3.0", "Tamberin2", "Tamberin") + QStringLiteral(" - Quellmore"));
}

// ---- options and the make ------------------------------------------------------------------------

void Tfrm_Main::Options1Click()
{
    {
        // The dialog lives only in this block, so it is gone before the engine options are
        // applied.
        options::Tfrm_Options options(this, Burn.Fields, IsBoot(), cb_FS->currentIndex(), burn::Program::Tamberin);
        if (options.exec() == QDialog::Accepted)
            PrepareDiscLabel();
    }
    // The engine options are re-applied whether the dialog was accepted or cancelled.
    ApplyEngineOptions();
}

void Tfrm_Main::ApplyEngineOptions()
{
    burn::ApplyEngineOptions(Burn.Fields, IsBoot(), cb_FS->currentIndex(), burn::Program::Tamberin,
                             burn::EngineOptionObjects::Of(*m_sdk), int_MaxChars);
}

void Tfrm_Main::btn_BurnClick()
{
    // A running job blocks a second start, which would replace `m_road` while the job still uses
    // it.
    if (JobBusy())
        return;
    MainCaption = windowTitle();
    if (IsBoot()) {
        const QString boot = Burn.Fields.BootImage;
        // A blank or whitespace-only path counts as missing, and so does a path that names a
        // folder or nothing at all.
        if (boot.trimmed().isEmpty() || !QFileInfo(boot).isFile()) {
            ShowMessage(QMessageBox::Warning, T("v3.0", "NoBoot", "Please specify boot image file in Options > Boot."));
            return;
        }
    }
    if (m_lwFiles->topLevelItemCount() == 0) {
        // With an empty list, the add dialog opens first; the warning appears only when the list
        // is still empty afterwards.
        btn_AddClick();
        if (m_lwFiles->topLevelItemCount() == 0) {
            ShowMessage(QMessageBox::Warning, T("Messages", "OneFile", "Please add at least one file to the list."));
            return;
        }
    }
    // An unset chooser behaves like a cancelled dialog.
    const QString path = ChooseImageFile ? ChooseImageFile() : QString();
    if (path.isEmpty())
        return;
    MakeImage(QFileInfo(path).absoluteFilePath());
}

bool Tfrm_Main::MakeImage(const QString &path)
{
    // A FIFO, a device or a planted link at the path is refused here, before the make begins.
    if (const QString refusal = burn::ImageFileRefusal(path, int_TotalSize); !refusal.isEmpty()) {
        ShowMessage(QMessageBox::Warning, refusal);
        return false;
    }
    // `ImagePath` changes only after the target passed the check, so a refused path is not
    // preselected next time.
    ImagePath = path;
    StartJob();
    return true;
}

burn::DataDiscJob Tfrm_Main::JobInput() const { return CompilationJobInput(Burn.Fields); }

burn::JobSettings Tfrm_Main::JobSettingsNow() const
{
    return pnl_Process->SettingsFor(
        {.saveLog = Burn.SaveLog, .preventSleep = Burn.Sleep, .exitSwitch = Unattended(), .caption = MainCaption});
}

void Tfrm_Main::StartJob()
{
    // `StartJob` repeats the busy guard because `MakeImage` can reach it from the command-line
    // road too.
    if (JobBusy() || ImagePath.isEmpty())
        return;
    if (MainCaption.isEmpty())
        MainCaption = windowTitle();
    // The engine options are applied again so the job sees the current file-system choice and
    // fields.
    ApplyEngineOptions();
    // The job gets a reference to the road, so `m_road` must live until the job ends. It is
    // replaced only here, past the busy guard.
    m_road = std::make_unique<burn::ImageMakeRoad>(JobInput(), ImagePath, txt_DiscName->text());
    m_job->Start(*m_road, JobSettingsNow());
}

}   // namespace tamberin

/*
 * Corvale's main window, built on TDiscWindow. It keeps the command-line parameters, loads burn
 * settings when first shown and saves window settings on close. StartUp starts the engine. Without
 * a path it begins a new compilation, which may offer to continue the inserted disc. With a path
 * it follows the command line: file system, drive, optional last-session import, path, disc name,
 * then a burn for -B or -BM. A refused command line shows a warning, sets exit status 1 and ends
 * an unattended run. NewCompilation resets the session fields, and the imports set them.
 */
#include "datacompiler/unit_Main.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/burn/BeforeBurn.h"
#include "common/burn/WriteSpeed.h"
#include "common/compilation/TempList.h"
#include "common/editor/SessionEngine.h"
#include "common/mainwindow/CommandLinePath.h"
#include "common/services/MainServices.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "datacompiler/editing/ContinueDisc.h"
#include "datacompiler/editing/unit_Import.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>

namespace corvale {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

}   // namespace

Tfrm_Main::Tfrm_Main(const corvale::CommandLine &cl, QWidget *parent)
    : TDiscWindow(cl.CompilationType, cl.ParamExit, parent), ParamDrive(cl.ParamDrive), ParamBurn(cl.ParamBurn),
      ParamName(cl.ParamName)
{
    ParamPath = cl.ParamPath;
    DiscColor = mainwindow::kDefaultDiscColor;
    BuildCorvaleControls();
    LoadWindowSettings();
}

Tfrm_Main::~Tfrm_Main() = default;

void Tfrm_Main::TranslateMainWindow() { TDiscWindow::TranslateMainWindow(); }

void Tfrm_Main::FormClose()
{
    // The temporary folder is shared with the other programs: remove it only when it is empty.
    QDir().rmdir(SettingsPaths::TempFolder());
    SaveWindowSettings();
}

void Tfrm_Main::FormShow()
{
    // The temporary folder exists before the burn settings and the first page appear.
    SettingsPaths::EnsureTempFolder();
    LoadBurnSettings();
    Closesession1->setText(T("v14.1", "CloseSession", "Close session"));
    // The boot disc opens on page 0, the data disc on page 1.
    ShowWindowFirst(IsBoot() ? T("v3.0", "BootDisc2", "Boot Disc") : T("v3.0", "Corvale", "Corvale"), IsBoot() ? 0 : 1);
}

mainwindow::BurnSettings Tfrm_Main::ReadSettings(const IniFile &ini)
{
    return mainwindow::ReadBurnSettings(ini, unit_Translate::ProgramFolder());
}

void Tfrm_Main::StartUp()
{
    // Without an engine nothing further runs and no compilation is made.
    if (!StartEngine())
        return;
    // Without a path the drive, burn switch and disc name of the command line are not used.
    if (ParamPath.isEmpty()) {
        cb_DriveChange();
        NewCompilation();
        return;
    }
    CommandLineRoad();
}

// Only -B and -BM burn; -M alone imports but leaves the burn to the user.
bool Tfrm_Main::BurnRequested() const { return ParamBurn == QLatin1String("-B") || ParamBurn == QLatin1String("-BM"); }

void Tfrm_Main::RefuseCommandLine(const QString &text)
{
    ShowMessage(QMessageBox::Warning, text);
    // The exit status is set before an unattended run ends, so main returns 1.
    SetExitStatus(1);
    if (Unattended())
        EndUnattendedRun();
}

void Tfrm_Main::CommandLineRoad()
{
    const QString notBurned = T("Messages2", "NotBurned", "Nothing was burned.");
    // An unattended run that burns nothing would wait for ever for somebody to close it.
    if (Unattended() && !BurnRequested()) {
        RefuseCommandLine(T("Messages2", "ExitNeedsBurn",
                            "The exit switch -X closes the program after a burn, but the command line asks for none "
                            "(-B or -BM).")
                          + QLatin1Char(' ') + notBurned);
        return;
    }
    // "UDF" selects 0 and "ISO" selects 1; anything else, such as the default "DATA", selects 2.
    cb_FS->setCurrentIndex(CompilationType == QLatin1String("UDF") ? 0 : CompilationType == QLatin1String("ISO") ? 1 : 2);
    NewEmptyCompilation();
    // -1 means no session of the disc is continued.
    int_SessionToImport = -1;
    // For example, "D" selects the last list entry that begins with D; an empty letter gives -1.
    const int drive = corvale::DriveForLetter(ParamDrive, DriveEntries());
    if (drive >= 0)
        cb_Drive()->setCurrentIndex(drive);
    // A drive letter that names no drive never burns on another drive.
    QString refusal;
    // An empty letter gives no refusal and keeps the current drive.
    if (drive < 0 && !ParamDrive.isEmpty())
        refusal =
            T("Messages2", "NoSuchDrive", "The command line names drive %1:, which is not in the drive list.").arg(ParamDrive);
    // An attended run goes on with the current drive and keeps the refusal for the burn check
    // below.
    if (!refusal.isEmpty() && Unattended()) {
        RefuseCommandLine(refusal + QLatin1Char(' ') + notBurned);
        return;
    }
    // The drive is refreshed only after the command line's drive has been selected.
    cb_DriveChange();
    ApplyEngineOptions();
    // A session is imported only when the drive letter was accepted, for -M or -BM.
    if (refusal.isEmpty() && (ParamBurn == QLatin1String("-M") || ParamBurn == QLatin1String("-BM")))
        ImportLastSession();

    // A path that cannot be added, or only in part, is no compilation to burn unasked.
    if (!AddCommandLinePath(ParamPath) && refusal.isEmpty())
        refusal = mainwindow::PathRefusedText();
    if (!ParamName.isEmpty())
        txt_DiscName->setText(ParamName);   // becomes the label template (txt_DiscNameChange)
    // Without a burn switch the compilation is left to the user, and any refusal is never shown.
    if (!BurnRequested())
        return;
    // A refused drive or path stops the burn even in an attended run.
    if (!refusal.isEmpty()) {
        RefuseCommandLine(refusal + QLatin1Char(' ') + notBurned);
        return;
    }
    StartJob();
}

QStringList Tfrm_Main::DriveEntries()
{
    // Entries keep the combo order, so an index returned by DriveForLetter is a combo index.
    QStringList entries;
    for (int i = 0; i < cb_Drive()->count(); ++i)
        entries << cb_Drive()->itemText(i);
    return entries;
}

void Tfrm_Main::ImportLastSession()
{
    // Without a disc or a selected drive there is nothing to import.
    if (sdk_NoDisc() || cb_Drive()->currentIndex() < 0)
        return;
    const TMediumInfo &medium = m_sdk->MediumInformation;
    if (medium.MediumStatus == mtEmptyDisk || medium.MediumUsedSize <= 0)
        return;   // nothing on the disc to continue
    const int session = m_sdk->MediumInformation.LastSession;
    editor::SdkSessionEngine engine(*m_sdk);
    // The import adds to the current totals, which are then stored back.
    compilation::Totals totals = TotalsNow();
    const editor::ImportResult r = Tfrm_Import::Run(this, session, false, [&] {
        // The empty braces give the import a default-built date format.
        return editor::ImportSession(engine, xml_Compilation, xml_Compilation.RootElement(), session, totals, {});
    });
    SetTotals(totals);
    // Both flags follow the import result, so a failed import leaves a plain new session.
    SuccessImport = Multisession = r.ok;
    // A rewritable disc continued is written behind its data, not erased first.
    MultiDVD = r.ok && burn::IsOverwritable(m_sdk->MediumInformation.MediumTypeCode);
    if (r.ok) {
        SessionToImport = int_SessionToImport = session;
        str_MultiLabel = r.label;
        SessionRockRidge = r.rockRidge;
        SessionJoliet = r.joliet;
        cb_FS->setCurrentIndex(r.fsIndex);
        cb_FS->setEnabled(false);
        // The capacity meter counts what the disc already holds.
        SessionUsedSize = m_sdk->MediumInformation.MediumSize - m_sdk->MediumInformation.MediumFreeSize;
    } else {
        // The compilation goes on as a new session; the user learns that the disc's files are
        // not part of it.
        const QString text = r.error.isEmpty() || r.error == editor::IncompatibleSessionText()
                                 ? editor::IncompatibleSessionText()
                                 : editor::IncompatibleSessionText() + QStringLiteral("\n\n") + r.error;
        // With -BM the text is kept in ContinuationRefused instead of being shown in a box.
        if (ParamBurn == QLatin1String("-BM")) {
            // Line breaks become spaces and runs of blanks collapse, so "A\n\nB" becomes "A B."
            // before the closing sentence is added.
            ContinuationRefused = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
            if (!ContinuationRefused.endsWith(QLatin1Char('.')))
                ContinuationRefused += QLatin1Char('.');
            ContinuationRefused += QStringLiteral(" The disc was not written, so the files already on it are kept.");
        } else
            ShowMessage(QMessageBox::Warning, text);
    }
    // The list shows the root folder again, whether or not the import succeeded.
    FillList(QStringLiteral("\\"));
    UpdateCapacityMeter();
}

void Tfrm_Main::NewCompilation()
{
    // The engine, the change journal and every session flag are reset before anything is offered.
    m_sdk->ClearAll();
    m_toDo.Clear();
    cb_FS->setEnabled(true);
    str_MultiLabel.clear();
    ContinuationRefused.clear();
    MultiDVD = Multisession = SuccessImport = NewSession = SessionRockRidge = SessionJoliet = false;
    SessionToImport = 0;
    NewEmptyCompilation();
    int_SessionToImport = -1;
    // SkipDriveRefresh skips one drive refresh and clears itself.
    if (SkipDriveRefresh)
        SkipDriveRefresh = false;
    else
        cb_DriveChange();
    const bool disc = !sdk_NoDisc() && cb_Drive()->currentIndex() >= 0;
    if (disc) {
        editor::SdkSessionEngine engine(*m_sdk);
        compilation::Totals totals = TotalsNow();
        // The data mode is off for a boot disc; the empty braces give a default date format.
        const editor::ContinuationOutcome out = corvale::OfferDiscContinuation(this, engine, xml_Compilation, totals,
                                                                               m_sdk->MediumInformation, !IsBoot(), sdk_NoDisc(),
                                                                               {});
        SetTotals(totals);
        Multisession = out.multisession;
        MultiDVD = out.multiDVD;
        NewSession = out.newSession;
        SuccessImport = out.import.ok;
        if (SuccessImport) {
            SessionToImport = int_SessionToImport = out.sessionToImport;
            str_MultiLabel = out.import.label;
            SessionRockRidge = out.import.rockRidge;
            SessionJoliet = out.import.joliet;
            cb_FS->setCurrentIndex(out.import.fsIndex);
            cb_FS->setEnabled(false);
        }
        // The used space is taken from the outcome even when nothing was imported.
        SessionUsedSize = out.sessionUsedSize;
        m_sdk->ClearAll();
        FillList(QStringLiteral("\\"));
        FollowMedium();
    }
    // Engine options and the capacity meter are applied with or without a disc.
    ApplyEngineOptions();
    UpdateCapacityMeter();
}

}   // namespace corvale

// The main window of a compilation program (the data, image and media compilers): the project
// panel (disc name, path history, the compilation list with its editor commands, the capacity
// wheel with the totals, disc size and file system), the process panel (action, log, bars, times,
// the options strip, Advance and Cancel), the Compilation, Edit and Help menus with the list's
// pop-up menu, adding by dialog, drop and paste, file lists, the save question at close, and the
// display of a job on the shared job road.
//
// A program derives its Tfrm_Main from it: it adds its own toolbar widgets and menus, its settings,
// its texts, and its road (StartJob), and answers the job's drive questions (IJobHost).
#pragma once

#include "common/HostContract.h"
#include "common/burn/BurnLog.h"
#include "common/burn/Job.h"
#include "common/compilation/Capacity.h"
#include "common/compilation/CompilationDocument.h"
#include "common/editor/ChangeJournal.h"
#include "common/burn/DataDiscRoad.h"
#include "common/mainwindow/CompilationSettings.h"
#include "common/mainwindow/EditorController.h"
#include "common/mainwindow/ProcessPanel.h"
#include "common/mainwindow/unit_Add.h"
#include "common/services/ProjectPanel.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDropEvent;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class ProgressWheel;
class TFoxBurnerSDK;

class TCompilationWindow : public QMainWindow,
                           public IHostLanguage,
                           public IHostProperties,
                           public IHostMultiProperties,
                           public mainwindow::IEditorHost,
                           public burn::IJobHost {
    Q_OBJECT
public:
    // `compilationType` is the upper-cased first parameter of the command line ("DATA", "BOOT", ...).
    TCompilationWindow(const QString &compilationType, const QString &paramExit, QWidget *parent = nullptr);
    ~TCompilationWindow() override;

    QString CompilationType, ParamPath, ParamExit;
    // Tests clear this before showing the window to keep the engine start-up from running.
    bool AutoStart = true;
    // Chooses a file-list name: `save` for the save dialog. Replaceable for tests.
    std::function<QString(bool save)> ChooseFileList;

    // ---- host contract ----
    QString &str_LangFile() override { return m_langFile; }
    int &int_CodePage() override { return m_codePage; }
    TFoxBurnerSDK &sdk_Burner() { return *m_sdk; }
    QTreeWidget *lw_Files() override { return m_lwFiles; }
    pugi::xml_node GlobalNode() override { return m_globalNode; }
    bool &b_SelHidden() override { return m_selHidden; }
    int &int_SelPriority() override { return m_selPriority; }

    // ---- editor host ----
    QWidget *EditorWindow() override { return this; }
    compilation::CompilationDocument &Compilation() override { return xml_Compilation; }
    QString GlobalPath() override { return str_GlobalPath; }
    compilation::Totals CompilationTotals() override { return TotalsNow(); }
    void SetCompilationTotals(const compilation::Totals &t) override { SetTotals(t); }
    editor::ChangeJournal &lw_ToDo() override { return m_toDo; }
    void ShowSelection(const QString &text, bool itemsSelected) override;
    bool SaveFileList() override { return SaveFileList1Click(); }
    // A new, empty compilation (a program may offer more, such as continuing a disc).
    void NewCompilation() override;
    mainwindow::EditorController &Editor() { return *m_editor; }

    // ---- job host: a program without a drive never reads or asks for a disc ----
    bool ReadMedium() override { return false; }
    bool InsertDisc(const QString &, const QString &) override { return false; }
    bool Confirm(burn::Question question, const QString &text) override;
    void Notify(burn::Notice kind, const QString &text) override;
    QString EraseDisc() override { return {}; }

    // ---- controls ----
    QFrame *pnl_Toolbar, *pnl_Project, *pnl_Top, *Panel2;
    TListNote *pnl_Note;
    TProcessPanel *pnl_Process;
    QComboBox *cb_Path, *cb_Disc, *cb_FS;
    QPushButton *btn_NewFolder, *btn_Remove, *btn_Add, *btn_Paste, *btn_Burn, *btn_options, *btn_Properties;
    QLineEdit *txt_DiscName;
    QLabel *lbl_Note, *lbl_Total, *lbl_Free, *lbl_Current;
    ProgressWheel *prg_Data;
    QMenu *Compilation1, *Edit1, *Help1, *mnu_Popup;
    QAction *Burn1, *New1, *Open1, *Save1, *Options1, *ReturntoWelcomeScreen1, *Exit1;
    QAction *AddFiles2, *Paste1, *SelectAll1, *NewFolder1, *Rename1, *Properties1, *Remove1;
    QAction *AddFiles1, *Paste2, *SelectAll2, *NewFolder2, *Rename2, *Properties2, *Remove2;
    QAction *Help2, *About1;
    QTimer tmr_Start, tmr_Add;

    // ---- compilation ----
    compilation::CompilationDocument xml_Compilation;
    QString str_GlobalPath = QStringLiteral("\\");
    qint64 int_TotalSize = 0, int_TotalFiles = 0, int_TotalFolders = 0;
    QStringList drop_List;
    qint64 SessionUsedSize = 0;   // what a continued disc already holds
    QDateTime date_Compilation;
    quint32 DiscColor;   // the wheel's filled colour, 0x00BBGGRR
    QString MainCaption;
    QString str_Files, str_Folders, str_Files1, str_MB, str_GB, str_KB, str_Bytes, str_Disc, str_OF;
    QString str_Verify, str_Checked;
    QString str_DiscProgress;   // the caption of the progress bar ("Disc progress:", "Image progress:")
    QString DiscLabel;          // the label last expanded from the template
    int int_MaxChars = 127;     // name-length limit of the preparation (ApplyEngineOptions)
    QStringList LastWarnings;   // what the last adding skipped or renamed
    QStringList LastErrors;     // what the last adding was asked for and could not add

    pugi::xml_node GetNode(const QString &Name, pugi::xml_node InNode) const { return xml_Compilation.GetNode(Name, InNode); }
    static QString NodePath(pugi::xml_node Node) { return compilation::CompilationDocument::NodePath(Node); }
    void FindGlobalNode(const QString &Dir);
    void FillList(const QString &Dir) override;
    void NewEmptyCompilation();
    void UpdateCapacityMeter() override;
    void AddFiles();
    // The path of the command line (mainwindow::PlanPath): the temporary list, a file list, or
    // files and folders added to the compilation. False, after its message, when the path names
    // nothing that exists or something of it could not be added.
    bool AddCommandLinePath(const QString &path);
    bool LoadFileList(const QString &FileName);
    // The Open command: a file list chosen (ChooseFileList) is loaded.
    virtual void LoadFileList1Click();
    // False when the file list could not be written (cancelling the dialog is no failure).
    bool SaveFileList1Click();
    void Paste1Click();
    void SelectAll1Click();
    static QStringList GetClipboardFiles(const QMimeData *mime);
    void EnableMainControls(bool Value);
    // The exit switch -X: the run is unattended.
    bool Unattended() const { return ParamExit == QLatin1String("-X"); }
    // A message box. An unattended run waits for nobody: the text becomes a red log line and a
    // line on standard error instead.
    void ShowMessage(QMessageBox::Icon icon, const QString &text);
    // An unattended run whose job cannot start ends here: the log is saved and the window closes
    // with a non-zero exit status.
    void EndUnattendedRun();
    void AddToLog(const QString &Line, const QColor &Color);
    // A line of the job's log (shown in the process panel, saved as log.txt).
    void Log(const QString &Line, burn::LogKind Kind);
    // Saves the log as log.txt; a failure is the log's last (red) line.
    bool SaveLogFile() { return m_job->SaveLog(); }
    bool ApplyTheme(const QString &Name);
    // The toolbar buttons' images from the icon set of an `Icons` value (any other value: the
    // Default set), sized for the screen; the buttons without a caption (all but btn_Burn) become
    // square. A program calls it when it reads its settings, after adding its toolbar buttons.
    void ApplyToolbarImages(int Icons);

    // ---- the job ----
    burn::Job &Job() { return *m_job; }
    // A job holds the window: checks, preparation, run or verification.
    bool JobBusy() const;
    // 0 when the last job completed (or none ran), else 1: the program's exit status.
    int ExitStatus() const { return m_exitStatus; }
    // Starts a job of the compilation as it stands (the Burn or Make command after its checks).
    virtual void StartJob() = 0;
    void btn_AdvanceClick();
    void btn_CancelClick() { m_job->Cancel(); }
    void ShowProjectPanel();

protected:
    // ---- what a program gives ----
    // The label template the disc-name edit changes (the program's str_DiscTitle).
    virtual QString &DiscTitle() = 0;
    // Whether the save question is asked at close (the shared setting Confirm).
    virtual bool ConfirmSave() const = 0;
    // The last steps of a close that was not refused: the program's window settings.
    virtual void FormClose() {}
    // The capacity estimate of the compilation on the chosen disc size.
    virtual compilation::CapacityEstimate EstimateCapacity();
    // Sets the window's texts; a program adds its own after calling this.
    virtual void TranslateMainWindow();
    // First showing of the window (the settings that need it, the caption, the start timer).
    virtual void FormShow() = 0;
    // The start timer: the engine start-up and the command line.
    virtual void StartUp() = 0;
    // Whether a dropped item replaces an empty folder of its name without the overwrite question.
    virtual bool ReplacesEmptyFolders() const { return false; }
    // The add-files dialog's settings section, caption and file-type filters.
    virtual AddDialogVariant AddVariant() const { return {}; }
    // Files and folders dropped onto the list from outside: by default added shortly after the
    // drag has ended.
    virtual void DropFiles(const QStringList &paths);
    // The menus that a running job disables.
    virtual QList<QMenu *> MainMenus() const { return {Compilation1, Edit1, Help1}; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    compilation::CapacityWords Words() const;
    compilation::Totals TotalsNow() const { return {int_TotalSize, int_TotalFiles, int_TotalFolders}; }
    void SetTotals(const compilation::Totals &t);
    bool IsBoot() const { return CompilationType == QLatin1String("BOOT"); }
    // Inserts a program's widget into the toolbar at `index` (0 first); -1 appends it.
    void AddToolbarWidget(QWidget *widget, int index = -1);
    // Puts the toolbar's widgets in this order (widgets not named keep their place after them).
    void OrderToolbar(const QList<QWidget *> &widgets);
    // A new tool button of the toolbar style.
    QPushButton *ToolButton(const char *name, int standardPixmap);
    void btn_AddClick();
    // How the program's editor counts items (the data compiler's by default): the totals of an
    // opened file list, the size of a folder row, what Remove and a replacing add take away.
    void UseEditorRules(const editor::EditorRules &rules);
    // The program ends with this status (the engine could not start, the command line was refused).
    void SetExitStatus(int status) { m_exitStatus = status; }
    // The window settings read when the window is created: column widths, size and state, the
    // file system, the toolbar images of the icon set (every btn_<Name> of the toolbar),
    // the wheel's colour and the theme.
    void ApplyWindowSettings(const mainwindow::WindowSettings &w);
    // What the window writes when it closes; the program adds its drive or its disc size.
    mainwindow::WindowState WindowStateNow() const;
    // The common steps of the first showing, after the program's settings were read: the disc
    // sizes with `discIndex` selected, the caption from `title`, the file-system list (hidden in
    // boot mode), the texts, the empty totals and the start timer. `discSizes` lists the disc
    // sizes offered (compilation::DiscSizeName indexes), in their order; empty: all of them.
    void ShowWindowFirst(const QString &title, int discIndex, const QList<int> &discSizes = {});
    // The compilation, the mode, the file system and the option fields as a job takes them.
    burn::DataDiscJob CompilationJobInput(const burn::OptionFields &fields) const;

    TFoxBurnerSDK *m_sdk;
    QTreeWidget *m_lwFiles;
    pugi::xml_node m_globalNode;
    editor::ChangeJournal m_toDo;
    std::unique_ptr<mainwindow::EditorController> m_editor;
    burn::Job *m_job = nullptr;
    std::unique_ptr<burn::JobRoad> m_road;   // the road of the job in hand
    QString m_langFile;
    int m_codePage = 0;

private:
    void BuildControls();
    void BuildMenus();
    void ConnectJob();
    bool FormCloseQuery();
    void Edit1Click();
    void mnu_PopupPopup();
    bool lw_FilesDragOver(QDropEvent *event);
    void cb_PathSelect(int index);
    void prg_DataClick();
    void txt_DiscNameChange(const QString &text);
    void JobFinished(const burn::JobResult &result);

    QHBoxLayout *m_toolbarLayout = nullptr;
    bool m_selHidden = false;
    int m_selPriority = -1;
    bool m_shown = false;
    bool m_closing = false;
    int m_exitStatus = 0;
};

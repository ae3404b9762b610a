// Corvale's main window: the project panel (compilation list, capacity wheel, disc size and file
// system), the process panel (log and progress, used by the burn road), the menus and toolbar, the
// start-up with the engine dialog, the command-line road and the close with the save question.
#pragma once

#include "common/HostContract.h"
#include "common/burn/BurnLog.h"
#include "common/burn/DataDiscRoad.h"
#include "common/burn/Job.h"
#include "common/burn/WriteSpeed.h"
#include "common/dialogs/unit_Erase.h"
#include "common/compilation/Capacity.h"
#include "common/compilation/CompilationDocument.h"
#include "datacompiler/CommandLine.h"
#include "datacompiler/Settings.h"
#include "datacompiler/editing/EditorController.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QDropEvent;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ProgressWheel;
class Tfrm_Erase;
class Tfrm_Prepare;

class Tfrm_Main : public QMainWindow,
                  public IHostLanguage,
                  public IHostInit,
                  public IHostReadDisc,
                  public IHostInsert,
                  public IHostErase,
                  public IHostFennaway,
                  public IHostProperties,
                  public IHostMultiProperties,
                  public corvale::IEditorHost,
                  public burn::IJobHost {
    Q_OBJECT
public:
    explicit Tfrm_Main(const corvale::CommandLine &commandLine = {}, QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- command-line fields ----
    QString CompilationType, ParamPath, ParamDrive, ParamBurn, ParamName, ParamExit;

    // Tests clear this before showing the window to keep the engine start-up from running.
    bool AutoStart = true;
    // Chooses a file-list name: `save` for the save dialog. Replaceable for tests.
    std::function<QString(bool save)> ChooseFileList;

    // ---- host contract ----
    QString &str_LangFile() override { return m_langFile; }
    int &int_CodePage() override { return m_codePage; }
    TFoxBurnerSDK &sdk_Burner() override { return *m_sdk; }
    QComboBox *cb_Drive() override { return m_cbDrive; }
    QString &str_InitMessage() override { return m_initMessage; }
    int &IsItDVD() override { return m_isItDVD; }
    bool &sdk_NoDisc() override { return m_noDisc; }
    bool &ModalOK() override { return m_modalOK; }
    void sdk_BurnerEraseDone(const QString &Error) override;
    void DiscType(QString &Text) override;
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
    // A new compilation; offers to continue the disc in the drive.
    void NewCompilation() override;
    // The editor commands of the list.
    corvale::EditorController &Editor() { return *m_editor; }

    // ---- controls ----
    QFrame *pnl_Toolbar, *pnl_Project, *pnl_Top, *pnl_Note, *Panel2, *pnl_Process;
    QComboBox *cb_WriteSpeed, *cb_Path, *cb_Disc, *cb_FS;
    QPushButton *btn_NewFolder, *btn_Remove, *btn_Add, *btn_Paste, *btn_Burn, *btn_options, *btn_Properties,
        *btn_Info, *btn_Erase, *btn_Advance, *btn_Cancel;
    QLineEdit *txt_DiscName;
    QLabel *lbl_Note, *lbl_Total, *lbl_Free, *lbl_Current, *pnl_Action, *lbl_Buffer, *lbl_DiscProgress,
        *lbl_TimeElapsed, *lbl_TimeRemaining, *lbl_Verify, *lbl_Shutdown, *lbl_UsageValue, *lbl_Written,
        *lbl_TimeElapsedValue, *lbl_TimeRemainingValue;
    QFrame *pnl_Options;
    ProgressWheel *prg_Data;
    QTextEdit *mem_MainLog;
    QProgressBar *prg_Buffer, *prg_Disc;
    QCheckBox *chk_Verify, *chk_ShutDown;
    QMenu *Compilation1, *Edit1, *Recorder1, *Help1, *mnu_Popup;
    QAction *Burn1, *New1, *Open1, *Save1, *Options1, *ReturntoWelcomeScreen1, *Exit1;
    QAction *AddFiles2, *Paste1, *SelectAll1, *NewFolder1, *Rename1, *Properties1, *Remove1;
    QAction *AddFiles1, *Paste2, *SelectAll2, *NewFolder2, *Rename2, *Properties2, *Remove2;
    QAction *Fennaway1, *EjectDisc1, *Refresh1, *Calderane1, *Closesession1, *Help2, *About1;
    QTimer tmr_Start, tmr_Add;

    // ---- compilation ----
    compilation::CompilationDocument xml_Compilation;
    QString str_GlobalPath = QStringLiteral("\\");
    qint64 int_TotalSize = 0, int_TotalFiles = 0, int_TotalFolders = 0;
    QStringList drop_List;
    qint64 SessionUsedSize = 0;
    int int_SessionToImport = -1;
    QDateTime date_Compilation;
    quint32 DiscColor = corvale::kDefaultDiscColor;
    corvale::BurnSettings Burn;     // the option fields and the shared switches read at start-up
    int SavedDevice = 0;
    bool SkipDriveRefresh = false;
    QString MainCaption;
    QString str_Files, str_Folders, str_Files1, str_MB, str_GB, str_KB, str_Bytes, str_Disc, str_OF;
    QString DiscLabel;              // the label last expanded from the template
    QString str_Verify, str_Checked;

    // ---- burn road ----
    int int_MaxChars = 127;         // name-length limit of the preparation (ApplyEngineOptions)
    bool MultiDVD = false;          // continuing the data of a rewritable DVD or BD
    bool Multisession = false;      // the compilation continues the disc
    bool SuccessImport = false;     // a session was imported: each burn loads it again first
    bool NewSession = false;        // an appendable disc on which the user starts a new session
    int SessionToImport = 0;        // the session continued (0: the disc's last)
    QString str_MultiLabel;         // volume label of an imported session
    int DriveSpeedUnit = 0;         // KB/s of 1x of the write-speed list
    // Opens the written disc for the verification: by default the engine's reader of the selected
    // drive (its mount folder when the system has it mounted, else the engine reads the disc).
    // Null with `error` set when the disc cannot be read. Replaceable for tests.
    std::function<std::unique_ptr<DiscFiles>(QString &error)> OpenWrittenDisc;
    QStringList LastWarnings;       // what the last adding skipped or renamed

    pugi::xml_node GetNode(const QString &Name, pugi::xml_node InNode) const { return xml_Compilation.GetNode(Name, InNode); }
    static QString NodePath(pugi::xml_node Node) { return compilation::CompilationDocument::NodePath(Node); }
    void FindGlobalNode(const QString &Dir);
    void FillList(const QString &Dir) override;
    void NewEmptyCompilation();
    // The command line's "-M": imports the disc's last session without asking.
    void ImportLastSession();
    void UpdateCapacityMeter() override;
    void AddFiles();
    bool LoadFileList(const QString &FileName);
    void LoadFileList1Click();
    // False when the file list could not be written (cancelling the dialog is no failure).
    bool SaveFileList1Click();
    void Paste1Click();
    void SelectAll1Click();
    void txt_DiscNameChange(const QString &text);
    static QStringList GetClipboardFiles(const QMimeData *mime);
    void PrepareDiscLabel();
    void LoadWindowSettings();
    void LoadBurnSettings();
    void SaveWindowSettings();
    void StartUp();
    void EnableMainControls(bool Value);
    void AddToLog(const QString &Line, const QColor &Color);
    bool ApplyTheme(const QString &Name);
    // A line of the job's log (shown in the process panel, saved as log.txt).
    void Log(const QString &Line, burn::LogKind Kind);

    // ---- drive, write speed and disc tools ----
    void cb_DriveChange();
    void cb_WriteSpeedChange();
    void btn_InfoClick();
    void EjectDisc1Click();
    void btn_EraseClick();
    void Closesession1Click();
    QChar DriveLetter() const;

    // ---- options and the burn road ----
    void Options1Click();
    void ApplyEngineOptions();
    void btn_BurnClick();
    // Starts a burn job of the compilation as it stands (the Burn command after its question, and
    // the command line's -B).
    void StartJob();
    void btn_AdvanceClick();
    void btn_CancelClick();
    void ShowProjectPanel();
    // What the job is given: the compilation, the options and the choices of the window.
    burn::DataDiscJob JobInput();
    burn::JobSettings JobSettingsNow() const;
    burn::Job &Job() { return *m_job; }
    // A job holds the window: checks, preparation, burn or verification.
    bool JobBusy() const;
    // Engine thread: files with the higher priority go first; equal ones keep their order.
    static void sdk_BurnerCompareFilesForArrangement(const TFileEntry &File1, const TFileEntry &File2,
                                                     bool &ShouldFirstFileGoBeforeSecond);
    // 0 when the last job completed (or none ran), else 1: the program's exit status.
    int ExitStatus() const { return m_exitStatus; }

    // ---- job host ----
    bool ReadMedium() override;
    bool InsertDisc(const QString &message, const QString &media) override;
    bool Confirm(burn::Question question, const QString &text) override;
    void Notify(burn::Notice kind, const QString &text) override;
    QString EraseDisc() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void FormShow();
    bool FormCloseQuery();
    void CommandLineRoad();
    void btn_AddClick();
    void Edit1Click();
    void mnu_PopupPopup();
    bool lw_FilesDragOver(QDropEvent *event);
    void cb_PathSelect(int index);
    void prg_DataClick();
    void TranslateMainWindow();
    compilation::CapacityWords Words() const;
    compilation::Totals TotalsNow() const { return {int_TotalSize, int_TotalFiles, int_TotalFolders}; }
    void SetTotals(const compilation::Totals &t);
    bool IsBoot() const { return CompilationType == QLatin1String("BOOT"); }
    void BuildBurnRoad();
    void TranslateBurnRoad();
    void ReadDisc();
    void ShowLogLine(const QString &text, burn::LogKind kind, bool bold);
    void ShowProgress(const burn::ProgressDisplay &d);
    void ResetProgress();
    void JobFinished(const burn::JobResult &result);

    TFoxBurnerSDK *m_sdk;
    QComboBox *m_cbDrive;
    QTreeWidget *m_lwFiles;
    pugi::xml_node m_globalNode;
    editor::ChangeJournal m_toDo;
    std::unique_ptr<corvale::EditorController> m_editor;
    QString m_langFile;
    int m_codePage = 0;
    QString m_initMessage;
    int m_isItDVD = 1;
    bool m_noDisc = true;
    bool m_modalOK = false;
    bool m_selHidden = false;
    int m_selPriority = -1;
    bool m_shown = false;
    bool m_closing = false;
    TEraseRun m_erase;
    burn::SpeedList m_speeds;
    burn::Job *m_job = nullptr;
    std::unique_ptr<burn::DataDiscRoad> m_road;   // the road of the job in hand
    QPointer<Tfrm_Prepare> m_prepare;
    int m_exitStatus = 0;
};

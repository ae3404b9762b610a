// Quellmore's window: the twenty disc tasks in three views (icon tiles with the hint bar, plain
// buttons, categories), the File, View and Help menus, the start of a task program, the settings,
// the themes and icon sets, the update check and the single-instance messages.
#pragma once

#include "launcher/Settings.h"
#include "launcher/TaskImages.h"
#include "launcher/TaskTable.h"
#include "launcher/Themes.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class TGlassButton;
class TWebData;

namespace launcher {

class Tfrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_Main(QWidget *parent = nullptr);
    ~Tfrm_Main() override;

    // ---- fields ----
    int int_Width = 0, int_Height = 0;   // the window's size as designed
    QString str_LangFile;
    int int_CodePage = 0;
    bool b_CloseWindow = false;    // AutoClose
    bool b_AskSave = false;        // Confirm
    bool b_PreventSleep = true;    // Sleep
    bool b_OptimalSpeed = false;   // Optimal
    bool b_SaveLog = true;         // SaveLog
    // The saved visual style's name, shared with the task programs; empty for the plain look.
    // It is the style file's name without the extension, so every program finds that file again.
    QString CurrentThemeName;
    // The update check: its fetch (while one runs or ran) and the newer version it found.
    TWebData *Update = nullptr;
    QString NewVersion;
    QTimer tmr_Update, Timer1;

    // ---- controls ----
    QLabel *pnl_Hint;
    QWidget *pnl_Classic, *pnl_Margins, *pnl_Top, *pnl_Top2, *pnl_Top3, *pnl_Top4;
    QWidget *pnl_Buttons, *pnl_Margins2;
    QWidget *pnl_Modern, *pnl_Categories;
    TGlassButton *btn_Cat1, *btn_Cat2, *btn_Cat3, *btn_Cat4;
    QScrollArea *sb_Data, *sb_Multimedia, *sb_DiscImages, *sb_Utilities;
    // Per task (in task-table order): icon tile, category tile, plain button, File menu item.
    std::array<TGlassButton *, launcher::kTaskCount> IconTiles{};
    std::array<TGlassButton *, launcher::kTaskCount> CategoryTiles{};
    std::array<QPushButton *, launcher::kTaskCount> PlainButtons{};
    std::array<QAction *, launcher::kTaskCount> TaskItems{};
    QMenu *File1, *Data1, *Multimedia1, *DiscImages1, *DiscTools1, *View1, *Icons1, *Theme1, *Help1;
    QAction *Openlog1, *Settings1, *Restoredefaults1, *Exit1;
    QAction *Horizontal1, *Buttons1, *Categories1;
    QAction *Help2, *Checkforupdates1, *About1;
    QAction *Default2, *Windows111, *Classicicons1;
    std::vector<QAction *> IconSetItems;   // one per launcher::IconSets() row, Default2 first
    // The Theme submenu: the plain look first, then one item per style file (its name as data).
    std::vector<QAction *> ThemeItems;

    // ---- commands ----
    void RunTask(const QString &ExeName, const QString &Mode);
    // Shows category Index (0..3) in the Categories view; any other index shows none.
    void ShowCategory(int Index);
    void Horizontal1Click();
    void Buttons1Click();
    void Categories1Click();
    void FormResize();
    void LoadSettings();
    void SaveSettings();
    void Restoredefaults1Click();
    void Settings1Click();
    void Openlog1Click();
    void Help2Click();
    void About1Click();
    void ApplyIconSet(const launcher::IconSet &set);
    // Applies the theme a Theme item names: the plain look, or its style file when that is there
    // and valid (else nothing changes and the item of the look in use stays checked).
    void ThemeClick(QAction *Sender);
    // The Theme item of a saved theme name; null when none has it.
    QAction *ThemeItem(const QString &Name) const;
    // The plain look: no visual style, the fixed colours of every glass button.
    void ApplyPlainLook();
    // Recolours every glass button and the hint bar: the plain look's colours, or the active
    // style's.
    void ApplyButtonColors(bool WindowsLook);
    bool IsStyleRegistered(const QString &Name) const { return m_styles.IsStyleRegistered(Name); }
    // The update check's steps: the start after the first show, the version file's data (on the
    // fetch's worker thread), and the dialog.
    void tmr_UpdateTimer();
    void UpdateDataReceived(int iItem, const QString &data);
    void Timer1Timer();
    void ShowApplicationHint(const QString &hint);
    // A message of the single-instance channel: "activate" (a task program's return command)
    // shows and raises the window; "raise" (a second launcher) raises it when it is visible.
    void InstanceMessage(const QString &message);

    // ---- state ----
    std::optional<launcher::View> CheckedView() const;
    // The category whose panel is shown (its own visibility), -1 for none.
    int ShownCategory() const;
    const launcher::IconSet &CheckedIconSet() const;
    TGlassButton *CategoryButton(int index) const;
    std::array<TGlassButton *, launcher::kCategoryCount> CategoryButtons() const;
    QScrollArea *CategoryPanel(int index) const;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildIconsView();
    void BuildButtonsView();
    void BuildCategoriesView();
    void BuildMenus();
    void BuildThemeMenu();
    // Ends the update check at close: no dialog any more, the fetch aborted and its thread
    // awaited for a bounded time.
    void StopUpdateCheck();
    void TranslateMainWindow();
    void FormShow();
    launcher::LauncherSettings CurrentSettings() const;

    QActionGroup *m_views = nullptr;
    QActionGroup *m_iconSets = nullptr;
    QActionGroup *m_themes = nullptr;
    launcher::StyleRegistry m_styles;
    const services::StyleFile *m_style = nullptr;   // the active style, null for the plain look
    QAction *m_themeItem = nullptr;                 // the Theme item of the look in use
    bool m_updateStopped = false;
    bool FirstShowDone = false;
    bool m_dense = false;
};

}   // namespace launcher

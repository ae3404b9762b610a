// Main-window services every task program shares: the log file, visual styles, help, the return to
// the launcher, dismount and eject, shut-down and the time texts of the progress timers.
// The coloured log itself is LogColors::AddToLog (common/dialogs/LogColors.h).
#pragma once

#include "common/burn/BurnLog.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <QMessageBox>

#include <functional>
#include <optional>

class IniFile;
class QAbstractButton;
class QAction;
class QMenu;
class QMenuBar;
class QMimeData;
class QPushButton;
class ProgressWheel;
class QTextEdit;
class QUrl;
class QWidget;

namespace services {

// The APPDATA base folder of the suite's files (see SettingsPaths), without trailing delimiter.
QString GetAppDataDir();

// Writes the log's plain text (no colours, no bold) to `path`, by default log.txt in the settings
// folder, as UTF-8, as burn::SaveLogText does: the folder made when needed, a link at the path
// replaced, in full or not at all. On failure the earlier log file stays as it was and *error
// names the file and the system's reason, for the caller to show in the log (and on standard
// error in an unattended run).
bool SaveLogFile(const QTextEdit *log, const QString &path = QString(), QString *error = nullptr);

// Writes the changes of `ini` to its file (IniFile::UpdateFile). The first failure of a run is
// reported, naming the file and the system's reason: a warning box, or in an unattended run a line
// on standard error. Later failures are not reported again: a full or read-only settings folder
// would otherwise bring the same message from every window and dialog that keeps its settings.
// Returns whether the settings were written.
bool UpdateSettingsFile(IniFile &ini, QWidget *parent, bool unattended = false);
// Forgets that a failure was reported (tests).
void ResetSettingsFailureReport();

// A style file themes/<name>.vsf: a [Palette] section of role=#rrggbb lines (Window and
// WindowText required), an optional [Buttons] section with the glass buttons' colours (Hot,
// Focused, Pressed), and last a [StyleSheet] section holding a Qt style sheet.
struct StyleFile {
    QPalette Palette;
    QString StyleSheet;
    QColor Window, WindowText, Button, Highlight;
    // Glass buttons: the face under the mouse, the frame, the pressed face. By default the file's
    // Button (else Window), its Highlight (else WindowText), and the face a little darker.
    QColor Hot, Focused, Pressed;
};
std::optional<StyleFile> ParseStyleFile(const QByteArray &bytes);
QString StyleFilePath(const QString &programFolder, const QString &name);
// The style names of the program folder's themes/: the names of its *.vsf files without the
// extension, folders excluded, sorted by name (letter case aside).
QStringList StyleNames(const QString &programFolder);
// Reads and parses themes/<name>.vsf; none when the file is missing or not a valid style.
std::optional<StyleFile> LoadStyleFile(const QString &programFolder, const QString &name);
// Makes `style` the application's look: its palette and its style sheet.
void ApplyStyle(const StyleFile &style);
// The plain look: no style sheet and the desktop's own palette.
void ApplyPlainStyle();

// Loads and applies the style `name` to the application and recolours `log` (background: the
// style's window colour, text: its window text), so the log shows the styled colours.
// A missing or invalid file changes nothing and gives false.
bool ApplyTheme(const QString &programFolder, const QString &name, QTextEdit *log);

// What a style changes on a main window beyond the palette, once ApplyTheme has loaded it: the
// main action button's text takes the log's text colour, the capacity wheel the window colour for
// its remaining part and the button colour for its inner circle (a window without a wheel gives
// none).
void RecolourForStyle(const QWidget *window, const QTextEdit *log, QPushButton *actionButton, ProgressWheel *wheel);

// A click on the capacity wheel: the colour dialog, opened with `bgr` (0x00BBGGRR). True with
// `bgr` changed when a colour was chosen.
bool ChooseDiscColor(QWidget *parent, quint32 &bgr);

// An options dialog's OK: `write` sets its keys, which go into the settings file `path` (the
// other keys of the file stay). A file that cannot be written is told: "The settings could not be
// saved." and the system's reason, once a run (UpdateSettingsFile). False then.
bool SaveSettings(QWidget *parent, const QString &path, const std::function<void(IniFile &)> &write);

// "Do you want to save your compilation?" with Yes, No and Cancel. True when the caller may go on:
// No, or Yes and `save` succeeded. Cancel, or a save that failed, keeps the compilation.
bool SaveQuestion(QWidget *parent, const std::function<bool()> &save,
                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The program commands of every main window: Exit closes the window, "Return to Welcome Screen"
// hands over to the launcher (ReturnToWelcomeScreen) and closes it, Help opens the help
// (OpenHelp), About shows the about box.
void ConnectProgramCommands(QWidget *window, QAction *exit, QAction *welcome, QAction *help, QAction *about);
// The compilation commands that open a compilation program's first menu: Burn (Ctrl+B), New
// (Ctrl+N), Open (Ctrl+O), Save (Ctrl+S) and Options (F10).
void AddCompilationCommands(QMenu *menu, QAction *&burn, QAction *&newList, QAction *&open, QAction *&save, QAction *&options);
// The program commands that end a program's first menu: a separator, "Return to Welcome Screen"
// (Alt+Backspace) and Exit.
void AddProgramCommands(QMenu *menu, QAction *&welcome, QAction *&exit);
// The Help menu appended to `bar`: Help (F1) and About.
QMenu *AddHelpMenu(QMenuBar *bar, QAction *&help, QAction *&about);
// Their texts from the language file, with the title of the Help menu, which its Help item repeats.
void TranslateProgramCommands(QAction *exit, QAction *welcome, QMenu *helpMenu, QAction *help, QAction *about);

// The Help command: opens help/index.html of the program folder, or warns that it is missing.
void OpenHelp(QWidget *parent, const QString &programFolder);
// Hands `url` to the desktop's program for it. When none takes it (no browser or viewer is
// registered, or it refused), a warning says so: `failure`, with %1 for the address shown (a
// local file as its path). False then.
bool OpenOrWarn(QWidget *parent, const QUrl &url, const QString &failure);


// Shows one line of a job's log (burn::JobLog) in the coloured log: the kind's colour, bold when
// asked (the copy line).
void ShowJobLogLine(QTextEdit *log, const QString &text, burn::LogKind kind, bool bold);

// The "Return to Welcome Screen" command: asks a running launcher to come forward, or starts the
// launcher program of the program folder, or warns; the caller closes its window afterwards.
void ReturnToWelcomeScreen(QWidget *parent, const QString &programFolder);

// The local files of a file list on the clipboard or in a drop (as file managers copy them);
// plain text is no file list.
QStringList GetClipboardFiles(const QMimeData *mime);

}   // namespace services

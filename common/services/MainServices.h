// Main-window services every task program shares: the log file, visual styles, help, the return to
// the launcher, dismount and eject, shut-down and the time texts of the progress timers.
// The coloured log itself is LogColors::AddToLog (common/dialogs/LogColors.h).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class QAbstractButton;
class QTextEdit;
class QWidget;

namespace services {

// The APPDATA base folder of the suite's files (see SettingsPaths), without trailing delimiter.
QString GetAppDataDir();

// Writes the log's plain text (no colours, no bold) to `path`, by default log.txt in the settings
// folder, as UTF-8. Creates the folder when needed. Never reports: the result is for tests.
bool SaveLogFile(const QTextEdit *log, const QString &path = QString());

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

// The Help command: opens help/index.html of the program folder, or warns that it is missing.
void OpenHelp(QWidget *parent, const QString &programFolder);

// The "Return to Welcome Screen" command: asks a running launcher to come forward, or starts the
// launcher program of the program folder, or warns; the caller closes its window afterwards.
void ReturnToWelcomeScreen(QWidget *parent, const QString &programFolder);

}  // namespace services

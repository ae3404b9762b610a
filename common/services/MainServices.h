// Main-window services every task program shares: the log file, visual styles, help, the return to
// the launcher, dismount and eject, shut-down and the time texts of the progress timers.
// The coloured log itself is LogColors::AddToLog (common/dialogs/LogColors.h).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class IniFile;
class QAbstractButton;
class QTextEdit;
class QWidget;

namespace services {

// The APPDATA base folder of the suite's files (see SettingsPaths), without trailing delimiter.
QString GetAppDataDir();

// Writes the log's plain text (no colours, no bold) to `path`, by default log.txt in the settings
// folder, as UTF-8. Creates the folder when needed. Saves in full or not at all: on failure the
// earlier log file stays as it was and *error names the file and the system's reason, for the
// caller to show in the log (and on standard error in an unattended run).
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
// WindowText required) followed by a [StyleSheet] section holding a Qt style sheet.
struct StyleFile {
    QPalette Palette;
    QString StyleSheet;
    QColor Window, WindowText, Button, Highlight;
};
std::optional<StyleFile> ParseStyleFile(const QByteArray &bytes);
QString StyleFilePath(const QString &programFolder, const QString &name);

// Loads and applies the style `name` to the application and recolours `log` (background: the
// style's window colour, text: its window text), so the log shows the styled colours.
// A missing or invalid file changes nothing and gives false.
bool ApplyTheme(const QString &programFolder, const QString &name, QTextEdit *log);

// The Help command: opens help/index.html of the program folder, or warns that it is missing.
void OpenHelp(QWidget *parent, const QString &programFolder);

// The "Return to Welcome Screen" command: asks a running launcher to come forward, or starts the
// launcher program of the program folder, or warns; the caller closes its window afterwards.
void ReturnToWelcomeScreen(QWidget *parent, const QString &programFolder);

// Shuts the computer down (the programs pass 5); false when refused.
bool ShutdownWindows(int flags);

// The device node of a real drive letter: real drives are lettered D, E, ... in the order of the
// optical drives the kernel lists. Empty when the letter names no such drive.
QString DeviceForLetter(QChar letter);
// Dismounts the medium of a drive letter; with `eject` also locks, then ejects after the dismount.
bool ReleaseVolume(QChar letter, bool eject);

// Elapsed seconds as a time of day "hh:mm:ss" (starting again at 00:00:00 after 24 hours).
QString ElapsedText(qint64 seconds);

}  // namespace services

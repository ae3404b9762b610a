/*
 * Services the task programs share: saving settings with one failure report per process, reading
 * and applying .vsf style files, building, wiring and translating the common menu commands,
 * opening help and the welcome screen, writing job log lines, and taking file paths from clipboard
 * data. A style file goes through LoadStyleFile, then ParseStyleFile (palette colours, button
 * colours and a trailing style sheet), then ApplyStyle; ApplyTheme also recolours a log.
 * AddHelpMenu creates its menu with an empty title, and TranslateProgramCommands gives it one.
 */
#include "common/services/MainServices.h"

#include "common/IniFile.h"
#include "common/burn/JobLog.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/dialogs/DialogChrome.h"
#include "common/dialogs/unit_About.h"
#include "common/services/ProgressWheel.h"
#include "common/dialogs/LogColors.h"
#include "core/RegularFile.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace services {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// Pairs a [Palette] key with the role it sets; keys match case-insensitively.
struct RoleName {
    const char *name;
    QPalette::ColorRole role;
};
const RoleName kRoles[] = {
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
    {"Light", QPalette::Light},
    {"Mid", QPalette::Mid},
    {"Dark", QPalette::Dark},
    {"PlaceholderText", QPalette::PlaceholderText},
};

}   // namespace

QString GetAppDataDir() { return SettingsPaths::AppDataDir(); }

bool SaveLogFile(const QTextEdit *log, const QString &path, QString *error)
{
    // A non-empty log gets a trailing newline, so the saved text ends with a line break; an empty
    // log saves empty text.
    QString text = log->toPlainText();
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    return burn::SaveLogText(text, path, error);
}

namespace {
// Shared by all threads; it is set once a failure has been reported.
std::atomic<bool> settingsFailureReported{false};
}   // namespace

bool UpdateSettingsFile(IniFile &ini, QWidget *parent, bool unattended)
{
    if (ini.UpdateFile())
        return true;
    // exchange returns the previous value, so only the first failure is reported; later failures
    // return false silently until ResetSettingsFailureReport.
    if (settingsFailureReported.exchange(true))
        return false;
    const QString text = unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("SaveSettings"),
                                                     QStringLiteral("The settings could not be saved."))
                         + QLatin1Char('\n') + ini.FileName() + QStringLiteral(": ") + ini.LastError();
    // Unattended runs write one warning line, with the message's newlines turned into spaces.
    if (unattended)
        qWarning("%s: %s", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    else
        platform::Messages().Show(parent, QMessageBox::Warning, text);
    return false;
}

void ResetSettingsFailureReport() { settingsFailureReported = false; }

std::optional<StyleFile> ParseStyleFile(const QByteArray &bytes)
{
    StyleFile s;
    // Roles the file leaves out keep the colours of a default-constructed palette.
    s.Palette = QPalette();
    const QString text = QString::fromUtf8(bytes);
    // Everything after "[StyleSheet]" (12 characters) is taken raw as the style sheet; only the
    // text before it is parsed as keys.
    const qsizetype sheetAt = text.indexOf(QLatin1String("[StyleSheet]"), 0, Qt::CaseInsensitive);
    const QString head = sheetAt < 0 ? text : text.left(sheetAt);
    if (sheetAt >= 0)
        s.StyleSheet = text.mid(sheetAt + 12).trimmed();
    enum class Section { Other, Palette, Buttons } section = Section::Other;
    bool window = false, windowText = false;
    const struct {
        const char *name;
        QColor StyleFile::*color;
    } buttonKeys[] = {{"Hot", &StyleFile::Hot}, {"Focused", &StyleFile::Focused}, {"Pressed", &StyleFile::Pressed}};
    for (QString line : head.split(QLatin1Char('\n'))) {
        // Trimming also drops the '\r' of CRLF lines.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other section header switches to Other, and that section's lines are skipped.
            section = line.compare(QLatin1String("[Palette]"), Qt::CaseInsensitive) == 0   ? Section::Palette
                      : line.compare(QLatin1String("[Buttons]"), Qt::CaseInsensitive) == 0 ? Section::Buttons
                                                                                           : Section::Other;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (section == Section::Other || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The value is parsed before the key is matched, so an invalid colour rejects the whole
        // file even when its key is unknown.
        const QColor color = QColor::fromString(line.mid(eq + 1).trimmed());
        if (!color.isValid())
            return std::nullopt;
        if (section == Section::Buttons) {
            for (const auto &k : buttonKeys)
                if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
                    s.*(k.color) = color;
            continue;
        }
        for (const RoleName &r : kRoles) {
            if (key.compare(QLatin1String(r.name), Qt::CaseInsensitive) != 0)
                continue;
            s.Palette.setColor(r.role, color);
            window |= r.role == QPalette::Window;
            windowText |= r.role == QPalette::WindowText;
        }
    }
    // A file that sets Window or WindowText not at all is rejected.
    if (!window || !windowText)
        return std::nullopt;
    s.Window = s.Palette.color(QPalette::Window);
    s.WindowText = s.Palette.color(QPalette::WindowText);
    s.Button = s.Palette.color(QPalette::Button);
    s.Highlight = s.Palette.color(QPalette::Highlight);
    // Glass-button colours the file leaves out come from its own colours only, whatever look is
    // active while it is read.
    const auto own = [&s](QPalette::ColorRole role, QPalette::ColorRole fallback) {
        // isBrushSet tells whether the file itself set the role; a file without Button gets Hot
        // from its Window colour.
        return s.Palette.color(s.Palette.isBrushSet(QPalette::Active, role) ? role : fallback);
    };
    if (!s.Hot.isValid())
        s.Hot = own(QPalette::Button, QPalette::Window);
    if (!s.Focused.isValid())
        s.Focused = own(QPalette::Highlight, QPalette::WindowText);
    if (!s.Pressed.isValid())
        s.Pressed = s.Hot.darker(115);
    return s;
}

QString StyleFilePath(const QString &programFolder, const QString &name)
{
    // For example, "Dark" gives "<programFolder>/themes/Dark.vsf".
    return QDir(programFolder).filePath(QStringLiteral("themes/") + name + QStringLiteral(".vsf"));
}

QStringList StyleNames(const QString &programFolder)
{
    const QDir themes(QDir(programFolder).filePath(QStringLiteral("themes")));
    QStringList names;
    for (const QFileInfo &f :
         themes.entryInfoList({QStringLiteral("*.vsf")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        // completeBaseName cuts only the last suffix: "Dark.Blue.vsf" gives "Dark.Blue".
        const QString name = f.completeBaseName();
        // A name that cannot stand as the value of the Theme key is no style name.
        const bool storable = std::none_of(name.begin(), name.end(),
                                           [](QChar c) { return c.category() == QChar::Other_Control; });
        if (!name.isEmpty() && storable)
            names << name;
    }
    return names;
}

std::optional<StyleFile> LoadStyleFile(const QString &programFolder, const QString &name)
{
    // Without '/', the name cannot lead out of the themes folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    // A named pipe under a style's name would hold the program at its start.
    const std::optional<QByteArray> bytes = RegularFile::Read(StyleFilePath(programFolder, name));
    if (!bytes)
        return std::nullopt;
    return ParseStyleFile(*bytes);
}

void ApplyStyle(const StyleFile &style)
{
    // The palette is set before the style sheet.
    QApplication::setPalette(style.Palette);
    qApp->setStyleSheet(style.StyleSheet);
}

void ApplyPlainStyle()
{
    // A palette without colours of its own resolves to the desktop's.
    QApplication::setPalette(QPalette());
    // The style sheet is cleared only when one is set.
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(QString());
}

bool ApplyTheme(const QString &programFolder, const QString &name, QTextEdit *log)
{
    const std::optional<StyleFile> style = LoadStyleFile(programFolder, name);
    if (!style)
        return false;
    ApplyStyle(*style);
    if (log) {
        // The log takes the style's window colours as its background and text.
        QPalette p = log->palette();
        p.setColor(QPalette::Base, style->Window);
        p.setColor(QPalette::Text, style->WindowText);
        log->setPalette(p);
    }
    return true;
}

void RecolourForStyle(const QWidget *window, const QTextEdit *log, QPushButton *actionButton, ProgressWheel *wheel)
{
    QPalette p = actionButton->palette();
    // The action button's text follows the log's text colour, which ApplyTheme sets to the style's
    // WindowText.
    p.setColor(QPalette::ButtonText, log->palette().color(QPalette::Text));
    actionButton->setPalette(p);
    if (!wheel)
        return;
    wheel->SetColorRemain(window->palette().color(QPalette::Window));
    wheel->SetColorInner(window->palette().color(QPalette::Button));
}

bool ChooseDiscColor(QWidget *parent, quint32 &bgr)
{
    // Cancelling gives an invalid colour, and bgr is left unchanged.
    const QColor c = QColorDialog::getColor(ValueForms::BgrToQColor(bgr), parent);
    if (!c.isValid())
        return false;
    bgr = ValueForms::QColorToBgr(c);
    return true;
}

bool SaveQuestion(QWidget *parent, const std::function<bool()> &save, QMessageBox::StandardButton defaultButton)
{
    const auto answer = platform::Messages().Show(parent, QMessageBox::Question,
                                                  unit_Translate::GetLangText(QStringLiteral("v9.4"), QStringLiteral("Confirm"),
                                                                              QStringLiteral(
                                                                                  "Do you want to save your compilation?")),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultButton);
    // Cancel returns false; No returns true without saving; Yes returns the result of save().
    if (answer == QMessageBox::Cancel)
        return false;
    return answer != QMessageBox::Yes || save();
}

void AddCompilationCommands(QMenu *menu, QAction *&burn, QAction *&newList, QAction *&open, QAction *&save, QAction *&options)
{
    using DialogChrome::MenuAction;
    burn = MenuAction(menu, "Burn1", QKeySequence(Qt::CTRL | Qt::Key_B));
    newList = MenuAction(menu, "New1", QKeySequence(Qt::CTRL | Qt::Key_N));
    open = MenuAction(menu, "Open1", QKeySequence(Qt::CTRL | Qt::Key_O));
    save = MenuAction(menu, "Save1", QKeySequence(Qt::CTRL | Qt::Key_S));
    options = MenuAction(menu, "Options1", QKeySequence(Qt::Key_F10));
}

void AddProgramCommands(QMenu *menu, QAction *&welcome, QAction *&exit)
{
    menu->addSeparator();
    welcome = DialogChrome::MenuAction(menu, "ReturntoWelcomeScreen1", QKeySequence(Qt::ALT | Qt::Key_Backspace));
    exit = DialogChrome::MenuAction(menu, "Exit1");
}

QMenu *AddHelpMenu(QMenuBar *bar, QAction *&help, QAction *&about)
{
    // The title stays empty until TranslateProgramCommands sets it.
    QMenu *menu = bar->addMenu(QString());
    help = DialogChrome::MenuAction(menu, "Help2", QKeySequence(Qt::Key_F1));
    about = DialogChrome::MenuAction(menu, "About1");
    return menu;
}

void ConnectProgramCommands(QWidget *window, QAction *exit, QAction *welcome, QAction *help, QAction *about)
{
    QObject::connect(exit, &QAction::triggered, window, &QWidget::close);
    // The window closes after the launch attempt, even when a warning was shown.
    QObject::connect(welcome, &QAction::triggered, window, [window] {
        ReturnToWelcomeScreen(window, unit_Translate::ProgramFolder());
        window->close();
    });
    QObject::connect(help, &QAction::triggered, window, [window] { OpenHelp(window, unit_Translate::ProgramFolder()); });
    QObject::connect(about, &QAction::triggered, window, [window] {
        // The box is modal and lives on the stack until exec returns.
        Tfrm_About box(window);
        box.exec();
    });
}

void TranslateProgramCommands(QAction *exit, QAction *welcome, QMenu *helpMenu, QAction *help, QAction *about)
{
    welcome->setText(T("Menus", "WelcomeScreen", "Return to Welcome Screen"));
    exit->setText(T("Menus", "Exit", "Exit"));
    helpMenu->setTitle(T("Menus", "Help", "Help"));
    // The help action uses the same text as the menu's title.
    help->setText(helpMenu->title());
    about->setText(T("Welcome Hints", "About", "About"));
}

void OpenHelp(QWidget *parent, const QString &programFolder)
{
    const QString index = QDir(programFolder).filePath(QStringLiteral("help/index.html"));
    // When the page is missing, the user sees a two-part message instead of an open attempt.
    if (QFileInfo::exists(index)) {
        OpenOrWarn(parent, QUrl::fromLocalFile(index),
                   unit_Translate::GetLangText(QStringLiteral("Messages2"), QStringLiteral("HelpNotOpened"),
                                               QStringLiteral("The help page \"%1\" could not be opened.")));
    } else {
        platform::Messages().Show(
            parent, QMessageBox::Warning,
            unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("Chm"),
                                        QStringLiteral("The help file (help/index.html) could not be found."))
                + QLatin1Char('\n')
                + unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("Reinstalled"),
                                              QStringLiteral("The program must be reinstalled in order to access the help.")));
    }
}

bool OpenOrWarn(QWidget *parent, const QUrl &url, const QString &failure)
{
    if (platform::Shell().OpenUrl(url))
        return true;
    // No program to show it (or it refused it): the user learns why nothing opens.
    platform::Messages().Show(parent, QMessageBox::Warning,
                              failure.arg(url.isLocalFile() ? url.toLocalFile() : url.toDisplayString()));
    return false;
}

bool SaveSettings(QWidget *parent, const QString &path, const std::function<void(IniFile &)> &write)
{
    // The settings folder is made first; the callback fills the ini, and UpdateSettingsFile writes
    // it and warns in a dialog on failure.
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(path);
    write(ini);
    return UpdateSettingsFile(ini, parent);
}

void ShowJobLogLine(QTextEdit *log, const QString &text, burn::LogKind kind, bool bold)
{
    // Bold covers only this line; the weight returns to normal after it.
    if (bold)
        log->setFontWeight(QFont::Bold);
    switch (kind) {
    case burn::LogKind::Normal: LogColors::AddToLog(log, text, LogColors::Normal); break;
    case burn::LogKind::Totals: LogColors::AddToLog(log, text, LogColors::Totals); break;
    case burn::LogKind::Success: LogColors::AddToLog(log, text, LogColors::Success); break;
    case burn::LogKind::Error: LogColors::AddToLog(log, text, LogColors::Error); break;
    }
    if (bold)
        log->setFontWeight(QFont::Normal);
}

void ReturnToWelcomeScreen(QWidget *parent, const QString &programFolder)
{
    // A running launcher is asked first; the launcher executable in the program folder is started
    // only when that request fails, and a warning follows when it is not executable or fails to
    // start.
    if (!platform::InstanceChannel().SendToLauncher(QStringLiteral("activate"))) {
        const QString launcher = QDir(programFolder).filePath(QStringLiteral("quellmore"));
        if (!QFileInfo(launcher).isExecutable() || !platform::Shell().StartProgram(launcher, {}, programFolder))
            platform::Messages().Show(parent, QMessageBox::Warning,
                                      unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("Welcome"),
                                                                  QStringLiteral("Unable to launch the Welcome Screen.")));
    }
}

QStringList GetClipboardFiles(const QMimeData *mime)
{
    QStringList files;
    // Null data gives an empty list, and URLs that are not local files are dropped.
    if (mime && mime->hasUrls())
        for (const QUrl &u : mime->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
    return files;
}

}   // namespace services

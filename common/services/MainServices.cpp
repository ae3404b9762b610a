#include "common/services/MainServices.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/core/SafeSave.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QUrl>

#include <atomic>

namespace services {

namespace {

struct RoleName { const char *name; QPalette::ColorRole role; };
const RoleName kRoles[] = {
    {"Window", QPalette::Window},         {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},             {"AlternateBase", QPalette::AlternateBase},
    {"Text", QPalette::Text},             {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText}, {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText}, {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText}, {"Light", QPalette::Light}, {"Mid", QPalette::Mid},
    {"Dark", QPalette::Dark},             {"PlaceholderText", QPalette::PlaceholderText},
};

}  // namespace

QString GetAppDataDir() { return SettingsPaths::AppDataDir(); }

bool SaveLogFile(const QTextEdit *log, const QString &path, QString *error)
{
    const QString target = path.isEmpty() ? SettingsPaths::LogFile() : path;
    QDir().mkpath(QFileInfo(target).path());
    QString text = log->toPlainText();
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    QString reason;
    if (SafeSave::WriteFile(target, text.toUtf8(), &reason))
        return true;
    if (error)
        *error = QStringLiteral("The log could not be saved to \"%1\": %2").arg(target, reason);
    return false;
}

namespace {
std::atomic<bool> settingsFailureReported{false};
}  // namespace

bool UpdateSettingsFile(IniFile &ini, QWidget *parent, bool unattended)
{
    if (ini.UpdateFile())
        return true;
    if (settingsFailureReported.exchange(true))
        return false;
    const QString text = unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("SaveSettings"),
                                                     QStringLiteral("The settings could not be saved.")) +
                         QLatin1Char('\n') + ini.FileName() + QStringLiteral(": ") + ini.LastError();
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
    s.Palette = QPalette();
    const QString text = QString::fromUtf8(bytes);
    const qsizetype sheetAt = text.indexOf(QLatin1String("[StyleSheet]"), 0, Qt::CaseInsensitive);
    const QString head = sheetAt < 0 ? text : text.left(sheetAt);
    if (sheetAt >= 0)
        s.StyleSheet = text.mid(sheetAt + 12).trimmed();
    bool inPalette = false;
    bool window = false, windowText = false;
    for (QString line : head.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inPalette = line.compare(QLatin1String("[Palette]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inPalette || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QColor color = QColor::fromString(line.mid(eq + 1).trimmed());
        if (!color.isValid())
            return std::nullopt;
        for (const RoleName &r : kRoles) {
            if (key.compare(QLatin1String(r.name), Qt::CaseInsensitive) != 0)
                continue;
            s.Palette.setColor(r.role, color);
            window |= r.role == QPalette::Window;
            windowText |= r.role == QPalette::WindowText;
        }
    }
    if (!window || !windowText)
        return std::nullopt;
    s.Window = s.Palette.color(QPalette::Window);
    s.WindowText = s.Palette.color(QPalette::WindowText);
    s.Button = s.Palette.color(QPalette::Button);
    s.Highlight = s.Palette.color(QPalette::Highlight);
    return s;
}

QString StyleFilePath(const QString &programFolder, const QString &name)
{
    return QDir(programFolder).filePath(QStringLiteral("themes/") + name + QStringLiteral(".vsf"));
}

bool ApplyTheme(const QString &programFolder, const QString &name, QTextEdit *log)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    QFile f(StyleFilePath(programFolder, name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const std::optional<StyleFile> style = ParseStyleFile(f.readAll());
    if (!style)
        return false;
    QApplication::setPalette(style->Palette);
    qApp->setStyleSheet(style->StyleSheet);
    if (log) {
        QPalette p = log->palette();
        p.setColor(QPalette::Base, style->Window);
        p.setColor(QPalette::Text, style->WindowText);
        log->setPalette(p);
    }
    return true;
}

void OpenHelp(QWidget *parent, const QString &programFolder)
{
    const QString index = QDir(programFolder).filePath(QStringLiteral("help/index.html"));
    if (QFileInfo::exists(index)) {
        platform::Shell().OpenUrl(QUrl::fromLocalFile(index));
    } else {
        platform::Messages().Show(
            parent, QMessageBox::Warning,
            unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("Chm"),
                                        QStringLiteral("The compiled help (.chm) file could not be found.")) +
                QLatin1Char('\n') +
                unit_Translate::GetLangText(QStringLiteral("Trial"), QStringLiteral("Reinstalled"),
                                            QStringLiteral("The program must be reinstalled in order to access the help.")));
    }
    QCoreApplication::processEvents();
}

void ReturnToWelcomeScreen(QWidget *parent, const QString &programFolder)
{
    if (!platform::InstanceChannel().SendToLauncher(QStringLiteral("activate"))) {
        const QString launcher = QDir(programFolder).filePath(QStringLiteral("quellmore"));
        if (!QFileInfo(launcher).isExecutable() || !platform::Shell().StartProgram(launcher, {}, programFolder))
            platform::Messages().Show(parent, QMessageBox::Warning,
                                      unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("Welcome"),
                                                                  QStringLiteral("Unable to launch the Welcome Screen.")));
    }
    QCoreApplication::processEvents();
}

bool ShutdownWindows(int flags)
{
    Q_UNUSED(flags);
    return platform::Power().PowerOff();
}

QString DeviceForLetter(QChar letter)
{
    const QStringList drives = platform::SystemInfo().OpticalDrives();
    const int index = letter.toUpper().unicode() - u'D';
    return index >= 0 && index < drives.size() ? drives.at(index) : QString();
}

bool ReleaseVolume(QChar letter, bool eject)
{
    const QString device = DeviceForLetter(letter);
    return !device.isEmpty() && platform::Volumes().ReleaseVolume(device, eject);
}

QString ElapsedText(qint64 seconds)
{
    const qint64 s = ((seconds % 86400) + 86400) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace services

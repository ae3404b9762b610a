#include "common/services/MainServices.h"

#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/ValueForms.h"
#include "common/dialogs/unit_About.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "platform/Services.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QTextEdit>
#include <QUrl>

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

bool SaveLogFile(const QTextEdit *log, const QString &path)
{
    const QString target = path.isEmpty() ? SettingsPaths::LogFile() : path;
    QDir().mkpath(QFileInfo(target).path());
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text = log->toPlainText();
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    f.write(text.toUtf8());
    return f.commit();
}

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

void RecolourForStyle(const QWidget *window, const QTextEdit *log, QPushButton *actionButton, ProgressWheel *wheel)
{
    QPalette p = actionButton->palette();
    p.setColor(QPalette::ButtonText, log->palette().color(QPalette::Text));
    actionButton->setPalette(p);
    wheel->SetColorRemain(window->palette().color(QPalette::Window));
    wheel->SetColorInner(window->palette().color(QPalette::Button));
}

bool ChooseDiscColor(QWidget *parent, quint32 &bgr)
{
    const QColor c = QColorDialog::getColor(ValueForms::BgrToQColor(bgr), parent);
    if (!c.isValid())
        return false;
    bgr = ValueForms::QColorToBgr(c);
    return true;
}

bool SaveSettings(QWidget *parent, const QString &path, const std::function<void(IniFile &)> &write)
{
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(path);
    write(ini);
    if (ini.UpdateFile())
        return true;
    platform::Messages().Show(parent, QMessageBox::Warning,
                              unit_Translate::GetLangText(QStringLiteral("Messages"), QStringLiteral("SaveSettings"),
                                                          QStringLiteral("The settings could not be saved."))
                                  + QLatin1Char('\n') + ini.LastError());
    return false;
}

bool SaveQuestion(QWidget *parent, const std::function<bool()> &save, QMessageBox::StandardButton defaultButton)
{
    const auto answer = platform::Messages().Show(
        parent, QMessageBox::Question,
        unit_Translate::GetLangText(QStringLiteral("v9.4"), QStringLiteral("Confirm"),
                                    QStringLiteral("Do you want to save your compilation?")),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, defaultButton);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer != QMessageBox::Yes || save();
}

void ConnectProgramCommands(QWidget *window, QAction *exit, QAction *welcome, QAction *help, QAction *about)
{
    QObject::connect(exit, &QAction::triggered, window, &QWidget::close);
    QObject::connect(welcome, &QAction::triggered, window, [window] {
        ReturnToWelcomeScreen(window, unit_Translate::ProgramFolder());
        window->close();
    });
    QObject::connect(help, &QAction::triggered, window, [window] { OpenHelp(window, unit_Translate::ProgramFolder()); });
    QObject::connect(about, &QAction::triggered, window, [window] {
        Tfrm_About box(window);
        box.exec();
    });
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

QStringList GetClipboardFiles(const QMimeData *mime)
{
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl &u : mime->urls())
            if (u.isLocalFile())
                files << u.toLocalFile();
    return files;
}

}  // namespace services

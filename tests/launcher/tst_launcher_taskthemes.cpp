// The launcher's theme and icon set reach a task program: settings written as the launcher writes
// them at its close, then Corvale's window started as a program start makes it applies the style
// file of the saved name (a name with a blank included) and takes its toolbar images from the
// saved icon set.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/services/IconSets.h"
#include "common/unit_Translate.h"
#include "datacompiler/unit_Main.h"
#include "launcher/Settings.h"
#include "platform/Fakes.h"
#include "tests/support/ToolbarImages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Used for the style files; the parent folder themes/ is made first.
void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // QVERIFY inside a helper returns only from the helper; the failure is still recorded for the
    // running test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The launcher's keys with the given theme and icon set, as its SaveSettings writes them.
void SaveLauncherSettings(const QString &theme, int icons)
{
    // The folder must exist before IniFile can write the file into it.
    SettingsPaths::EnsureSettingsFolder();
    IniFile ini(SettingsPaths::SettingsFile());
    launcher::LauncherSettings s;
    // Only Theme and Icons matter to these tests; the other fields are filled so that
    // WriteSettings gets a whole record.
    s.Width = 672;
    s.Height = 540;
    s.Theme = theme;
    s.Icons = icons;
    s.Category = 0;
    launcher::WriteSettings(ini, s);
    // Writes the keys to disk; Corvale reads the file, not this object.
    QVERIFY(ini.UpdateFile());
}

std::unique_ptr<corvale::Tfrm_Main> StartCorvale()
{
    // An empty command line, as when no arguments are given.
    auto w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine({}));
    w->AutoStart = false;   // no engine start-up
    w->show();
    return w;
}

}   // namespace

class TestLauncherTaskThemes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savedThemeAppliedByCorvale_data();
    void savedThemeAppliedByCorvale();
    void savedIconSetOnCorvaleToolbar_data();
    void savedIconSetOnCorvaleToolbar();

private:
    std::unique_ptr<platform::FakePlatform> m_fake;
    // The program folder whose themes/ the style files are written to.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLauncherTaskThemes::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_folder = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_folder->path());
    // Removes a file the previous row saved, so each row starts with no saved theme.
    QFile::remove(SettingsPaths::SettingsFile());
}

void TestLauncherTaskThemes::cleanup()
{
    // Corvale applies the style to the application object, which outlives each test, so the style
    // sheet and palette are reset for the next row.
    qApp->setStyleSheet({});
    QApplication::setPalette(QPalette());
    unit_Translate::SetProgramFolderOverride({});
    m_fake.reset();
}

void TestLauncherTaskThemes::savedThemeAppliedByCorvale_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("window");   // "-": no style applied
    QTest::newRow("well-named file") << "Harbour"
                                     << "#203040";
    QTest::newRow("name with a blank") << "Deep Sea"
                                       << "#002233";
    // The saved name has no file, so Corvale must keep the desktop's look.
    QTest::newRow("no such file") << "Gone"
                                  << "-";
    // An empty name is the plain look.
    QTest::newRow("plain look") << ""
                                << "-";
}

void TestLauncherTaskThemes::savedThemeAppliedByCorvale()
{
    QFETCH(QString, name);
    QFETCH(QString, window);
    // Both files are written in every row, so a row differs only in the saved name; the first
    // letter picks the window colour.
    for (const char *file : {"Harbour", "Deep Sea"})
        Write(m_folder->filePath(QStringLiteral("themes/%1.vsf").arg(QLatin1String(file))),
              QByteArray("[Palette]\nWindow=") + (file[0] == 'H' ? "#203040" : "#002233")
                  + "\nWindowText=#f1f2f3\n[StyleSheet]\nQPushButton { color: #f1f2f3; }\n");
    // Icon set 0, so only the theme varies here.
    SaveLauncherSettings(name, 0);
    // Taken before Corvale starts, as the unstyled colour to compare with.
    const QColor desktopBase = QApplication::palette().color(QPalette::Base);
    auto w = StartCorvale();
    if (window == QLatin1String("-")) {
        QCOMPARE(w->pnl_Process->mem_MainLog->palette().color(QPalette::Base), desktopBase);
        QVERIFY(qApp->styleSheet().isEmpty());
    } else {
        // The log takes the style's window colour as its base, e.g. #203040 for "Harbour".
        QCOMPARE(w->pnl_Process->mem_MainLog->palette().color(QPalette::Base), QColor(window));
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(window));
        // The style sheet is the [StyleSheet] section's text without its closing newline.
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QPushButton { color: #f1f2f3; }"));
    }
    // close returns true when the window accepted closing.
    QVERIFY(w->close());
}

// Shares its rows with the Sonvell toolbar test.
void TestLauncherTaskThemes::savedIconSetOnCorvaleToolbar_data() { qmtest::IconSetRows(); }

void TestLauncherTaskThemes::savedIconSetOnCorvaleToolbar()
{
    QFETCH(int, icons);
    // No theme, so only the saved icon set varies.
    SaveLauncherSettings(QString(), icons);
    auto w = StartCorvale();
    const QStringList wrong = qmtest::WrongToolbarImages({w->btn_NewFolder, w->btn_Remove, w->btn_Add, w->btn_Paste, w->btn_Burn,
                                                          w->btn_options, w->btn_Properties, w->btn_Info, w->btn_Erase},
                                                         icons, w.get(), w->btn_Burn);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(", ")));
    QVERIFY(w->close());
}

QTEST_MAIN(TestLauncherTaskThemes)
#include "tst_launcher_taskthemes.moc"

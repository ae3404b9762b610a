// The context-menu entries end to end: an entry's command line, as the file manager runs it with
// the chosen files and folders, starts the helper nimbrel, which starts Corvale (here a stub that
// records its command line) with the items directly or through templist.tmp; Corvale, started
// with that command line on emulated drives, then holds a compilation of every item.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "launcher/OpenWith.h"
#include "launcher/ShellIntegration.h"
#include "platform/Fakes.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessamond::devices::emu;

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList RootNames(Tfrm_Main &w)
{
    QStringList names;
    for (pugi::xml_node c = w.xml_Compilation.RootElement().first_child(); c; c = c.next_sibling())
        names << compilation::Attr(c, "name");
    return names;
}

}  // namespace

class TestLauncherOpenWith : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entryStartsCorvaleWithTheItems_data();
    void entryStartsCorvaleWithTheItems();
    void listThatCannotBeWrittenStartsNothing();

private:
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_programs, m_items, m_record;
};

void TestLauncherOpenWith::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_fake = std::make_unique<platform::FakePlatform>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_programs = m_dir->filePath("program folder");
    m_items = m_dir->filePath("items");
    m_record = m_dir->filePath("corvale-command-line");
    qputenv("XDG_DATA_HOME", m_dir->filePath("data").toUtf8());
    QDir().mkpath(m_programs + "/templates");
    for (const shellintegration::Entry &e : shellintegration::Entries())
        QVERIFY(QFile::copy(QStringLiteral(QM_SOURCE_DIR "/launcher/templates/") + QString::fromLatin1(e.Template),
                            shellintegration::TemplatePath(m_programs, e)));
    QVERIFY(QFile::copy(QStringLiteral(QM_BIN_DIR "/nimbrel"), shellintegration::HelperPath(m_programs)));
    // Corvale's stand-in records its command line, one argument a line, and leaves the list.
    Write(m_programs + "/corvale", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QM_RECORD.part\"\nmv \"$QM_RECORD.part\" \"$QM_RECORD\"\n");
    QFile::setPermissions(m_programs + "/corvale", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(m_items + "/first file.txt", "one");
    Write(m_items + "/second.bin", "two two");
    Write(m_items + "/folder/inner.txt", "three");
    QFile::remove(SettingsPaths::SettingsFolder() + "templist.tmp");
    QString error;
    QVERIFY2(shellintegration::Register(m_programs, &error), qPrintable(error));
}

void TestLauncherOpenWith::cleanup()
{
    unit_Translate::SetProgramFolderOverride({});
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
    m_fake.reset();
}

void TestLauncherOpenWith::entryStartsCorvaleWithTheItems_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("viaList");
    const QString app = QStringLiteral("applications/quellmore-corvale.desktop");
    const QString menu = QStringLiteral("kio/servicemenus/quellmore-corvale.desktop");
    QTest::newRow("Open With, two files") << app << "Desktop Entry" << QStringList{"first file.txt", "second.bin"} << true;
    QTest::newRow("Open With, a file and a folder") << app << "Desktop Entry" << QStringList{"folder", "second.bin"} << true;
    QTest::newRow("Open With, one folder") << app << "Desktop Entry" << QStringList{"folder"} << false;
    QTest::newRow("service menu, two files") << menu << "Desktop Action corvaleData"
                                             << QStringList{"second.bin", "first file.txt"} << true;
}

void TestLauncherOpenWith::entryStartsCorvaleWithTheItems()
{
    QFETCH(QString, entry);
    QFETCH(QString, group);
    QFETCH(QStringList, items);
    QFETCH(bool, viaList);
    // The file manager runs the entry's command line with %F replaced by the chosen paths.
    const IniFile desktop(m_dir->filePath("data/") + entry);
    QStringList exec = shellintegration::SplitExec(desktop.ReadString(group, "Exec", {}));
    QCOMPARE(exec.size(), 2);
    QCOMPARE(exec.takeLast(), QStringLiteral("%F"));
    QStringList paths;
    for (const QString &item : items)
        paths << m_items + QLatin1Char('/') + item;
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QM_RECORD", m_record);
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(exec.first(), exec.mid(1) + paths);
    QVERIFY(helper.waitForFinished(20000));
    QVERIFY2(helper.exitCode() == 0, helper.readAll().constData());
    QTRY_VERIFY(QFile::exists(m_record));
    QFile record(m_record);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(args, (viaList ? QStringList{"DATA", "templist.tmp"} : QStringList{"DATA", paths.first()}));
    QCOMPARE(QFile::exists(SettingsPaths::SettingsFolder() + "templist.tmp"), viaList);

    // Corvale with that command line, on an emulated drive.
    Description drives;
    Drive d;
    d.letter = QLatin1Char('D');
    d.medium.type = mtcDVD_PLUS_R;
    drives.drives << d;
    QString error;
    QVERIFY2(useDescription(m_dir->filePath("drives.json"), drives, error), qPrintable(error));
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);   // no save question when the window closes
        QVERIFY(ini.UpdateFile());
    }
    auto w = std::make_unique<Tfrm_Main>(corvale::ParseCommandLine(args));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    QVERIFY2(w->str_InitMessage().isEmpty(), qPrintable(w->str_InitMessage()));
    QStringList names = RootNames(*w);
    names.sort();
    items.sort();
    QCOMPARE(names, items);
    QVERIFY(!QFile::exists(SettingsPaths::SettingsFolder() + "templist.tmp"));
    QVERIFY(m_fake->messages->shown.isEmpty());
    QVERIFY(w->close());
}

// The list of several items cannot be written in full (a file-size limit stands in for a full
// disk): nothing is started, the reason is shown, and no list, empty or short, is left for Corvale.
void TestLauncherOpenWith::listThatCannotBeWrittenStartsNothing()
{
    const QDir settings(SettingsPaths::SettingsFolder());
    const QStringList before = settings.entryList(QDir::Files | QDir::Hidden);
    int status = 0;
    {
        FileSizeLimit limit(16);
        QVERIFY(limit.ok());
        status = openwith::Run(m_programs, {m_items + "/first file.txt", m_items + "/second.bin"});
    }
    QCOMPARE(status, 1);
    QCOMPARE(m_fake->shell->started.size(), 0);
    QCOMPARE(m_fake->messages->shown.size(), 1);
    const QString text = m_fake->messages->shown.first().text;
    QVERIFY2(text.startsWith("The list of the chosen items could not be written:\n" + SettingsPaths::SettingsFolder())
                 && text.endsWith(": File too large"),
             qPrintable(text));
    QCOMPARE(settings.entryList(QDir::Files | QDir::Hidden), before);
}

QTEST_MAIN(TestLauncherOpenWith)
#include "tst_launcher_openwith.moc"

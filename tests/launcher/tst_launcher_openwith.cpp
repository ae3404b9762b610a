// The context-menu entries end to end: an entry's command line, as the file manager runs it with
// the chosen files and folders, starts the helper nimbrel, which starts Corvale (here a stub that
// records its command line) with the items directly or through a list of the hand-over's own in
// the settings folder; Corvale, started with that command line on emulated drives, then holds a
// compilation of every item. Two hand-overs at once each reach their own Corvale.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/unit_Translate.h"
#include "datacompiler/unit_Main.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "launcher/OpenWith.h"
#include "launcher/ShellIntegration.h"
#include "platform/Fakes.h"
#include "tests/support/Tools.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tessamond::devices::emu;

namespace {

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList RootNames(corvale::Tfrm_Main &w)
{
    QStringList names;
    for (pugi::xml_node c = w.xml_Compilation.RootElement().first_child(); c; c = c.next_sibling())
        names << compilation::Attr(c, "name");
    return names;
}

}   // namespace

class TestLauncherOpenWith : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entryStartsCorvaleWithTheItems_data();
    void entryStartsCorvaleWithTheItems();
    void twoQuickHandOversEachReachTheirCorvale();
    void openWithEntryIsOfferedButNoDefault();
    void listThatCannotBeWrittenStartsNothing();

private:
    // The lists of the hand-overs in the settings folder.
    static QStringList Lists();
    // Starts the "Open With" entry's command line with `items` (below the items folder).
    std::unique_ptr<QProcess> StartEntry(const QString &entry, const QString &group, const QStringList &items);
    // The command lines the Corvale stand-in recorded, one per start.
    QList<QStringList> Recorded() const;
    // Corvale on an emulated drive with `args`: the names at the root of its compilation, sorted.
    QStringList CorvaleCompilation(const QStringList &args);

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
    // Corvale's stand-in records its command line, one argument a line, in a file of its own
    // process, and leaves the list.
    Write(m_programs + "/corvale",
          "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QM_RECORD/$$.part\"\nmv \"$QM_RECORD/$$.part\" \"$QM_RECORD/$$\"\n");
    QFile::setPermissions(m_programs + "/corvale", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(m_items + "/first file.txt", "one");
    Write(m_items + "/second.bin", "two two");
    Write(m_items + "/folder/inner.txt", "three");
    QVERIFY(QDir().mkpath(m_record));
    for (const QString &list : Lists())
        QFile::remove(list);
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
    QTest::newRow("service menu, two files")
        << menu << "Desktop Action corvaleData" << QStringList{"second.bin", "first file.txt"} << true;
}

QStringList TestLauncherOpenWith::Lists()
{
    QStringList lists;
    const QDir settings(SettingsPaths::SettingsFolder());
    for (const QString &name : settings.entryList({"templist*.tmp"}, QDir::Files))
        lists << settings.filePath(name);
    return lists;
}

std::unique_ptr<QProcess> TestLauncherOpenWith::StartEntry(const QString &entry, const QString &group, const QStringList &items)
{
    // The file manager runs the entry's command line with %F replaced by the chosen paths.
    const IniFile desktop(m_dir->filePath("data/") + entry);
    QStringList exec = shellintegration::SplitExec(desktop.ReadString(group, "Exec", {}));
    if (exec.size() != 2 || exec.takeLast() != QStringLiteral("%F"))
        return nullptr;
    QStringList paths;
    for (const QString &item : items)
        paths << m_items + QLatin1Char('/') + item;
    auto helper = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QM_RECORD", m_record);
    helper->setProcessEnvironment(env);
    helper->setProcessChannelMode(QProcess::MergedChannels);
    helper->start(exec.first(), exec.mid(1) + paths);
    return helper;
}

QList<QStringList> TestLauncherOpenWith::Recorded() const
{
    QList<QStringList> lines;
    const QDir records(m_record);
    for (const QString &name : records.entryList(QDir::Files)) {
        if (name.endsWith(".part"))
            continue;
        QFile record(records.filePath(name));
        if (record.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

QStringList TestLauncherOpenWith::CorvaleCompilation(const QStringList &args)
{
    Description drives;
    Drive d;
    d.letter = QLatin1Char('D');
    d.medium.type = mtcDVD_PLUS_R;
    drives.drives << d;
    tessamond::Status error;
    if (!useDescription(m_dir->filePath("drives.json"), drives, error))
        return {"<" + error.text + ">"};
    unit_Translate::SetProgramFolderOverride(m_dir->path());
    {
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool("Quellmore", "Confirm", false);   // no save question when the window closes
        if (!ini.UpdateFile())
            return {"<settings>"};
    }
    auto w = std::make_unique<corvale::Tfrm_Main>(corvale::ParseCommandLine(args));
    w->AutoStart = false;
    w->sdk_Burner().LibraryFolder = QStringLiteral(QM_BIN_DIR);
    w->show();
    w->StartUp();
    if (!w->str_InitMessage().isEmpty())
        return {"<" + w->str_InitMessage() + ">"};
    QStringList names = RootNames(*w);
    names.sort();
    if (!m_fake->messages->shown.isEmpty())
        names << "<messages>";
    w->close();
    return names;
}

void TestLauncherOpenWith::entryStartsCorvaleWithTheItems()
{
    QFETCH(QString, entry);
    QFETCH(QString, group);
    QFETCH(QStringList, items);
    QFETCH(bool, viaList);
    const auto helper = StartEntry(entry, group, items);
    QVERIFY(helper);
    QVERIFY(helper->waitForFinished(20000));
    QVERIFY2(helper->exitCode() == 0, helper->readAll().constData());
    QTRY_COMPARE(Recorded().size(), 1);
    const QStringList args = Recorded().first();
    QCOMPARE(args.size(), 2);
    QCOMPARE(args.first(), QStringLiteral("DATA"));
    if (viaList) {
        QCOMPARE(Lists(), QStringList{args[1]});   // a list of its own in the settings folder
    } else {
        QCOMPARE(args[1], m_items + QLatin1Char('/') + items.first());
        QVERIFY(Lists().isEmpty());
    }

    // Corvale with that command line, on an emulated drive.
    items.sort();
    QCOMPARE(CorvaleCompilation(args), items);
    QVERIFY(Lists().isEmpty());
}

void TestLauncherOpenWith::twoQuickHandOversEachReachTheirCorvale()
{
    // Two selections handed over at once: each Corvale gets its own, none is lost.
    const QString app = QStringLiteral("applications/quellmore-corvale.desktop");
    const QList<QStringList> selections{{"first file.txt", "folder"}, {"second.bin", "first file.txt"}};
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (const QStringList &items : selections) {
        helpers.push_back(StartEntry(app, "Desktop Entry", items));
        QVERIFY(helpers.back());
    }
    for (const auto &helper : helpers) {
        QVERIFY(helper->waitForFinished(20000));
        QVERIFY2(helper->exitCode() == 0, helper->readAll().constData());
    }
    QTRY_COMPARE(Recorded().size(), 2);
    QCOMPARE(Lists().size(), 2);
    QList<QStringList> compilations;
    for (const QStringList &args : Recorded())
        compilations << CorvaleCompilation(args);
    std::sort(compilations.begin(), compilations.end());
    QList<QStringList> expected;
    for (QStringList items : selections) {
        items.sort();
        expected << items;
    }
    std::sort(expected.begin(), expected.end());
    QCOMPARE(compilations, expected);
    QVERIFY(Lists().isEmpty());
}

void TestLauncherOpenWith::openWithEntryIsOfferedButNoDefault()
{
    // As a desktop reads it (gio, with nothing else installed): the "Open With" entry starts
    // Corvale with files and folders alike, yet it is the default application of no type: it
    // names no MIME type, so "nothing else set" never makes it the program of folders or files.
    QM_REQUIRE_TOOLS("gio", "update-desktop-database");
    const QString entry = m_dir->filePath("data/applications/quellmore-corvale.desktop");
    QVERIFY(!IniFile(entry).ValueExists("Desktop Entry", "MimeType"));
    QTemporaryDir empty;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    env.insert("XDG_DATA_DIRS", empty.path());
    env.insert("XDG_CONFIG_HOME", empty.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", empty.path());
    env.insert("QM_RECORD", m_record);
    qmtest::RunOptions options;
    options.environment = env;
    const qmtest::ProcessRun index = qmtest::RunProcess("update-desktop-database", {m_dir->filePath("data/applications")},
                                                        options);
    QVERIFY2(index.ok, qPrintable(index.output));
    for (const char *type : {"inode/directory", "application/octet-stream", "text/plain", "image/jpeg", "audio/mpeg", "video/mp4",
                             "application/x-cd-image"}) {
        const qmtest::ProcessRun mime = qmtest::RunProcess("gio", {"mime", QString::fromLatin1(type)}, options);
        QVERIFY2(mime.finished, type);
        QVERIFY2(!mime.output.contains("quellmore-corvale"), qPrintable(mime.output));
    }
    // Chosen for a file and a folder ("Open With Other Application"), it hands both to Corvale.
    const qmtest::ProcessRun launch = qmtest::RunProcess("gio", {"launch", entry, m_items + "/second.bin", m_items + "/folder"},
                                                         options);
    QVERIFY2(launch.ok, qPrintable(launch.output));
    QTRY_COMPARE(Recorded().size(), 1);
    QCOMPARE(CorvaleCompilation(Recorded().first()), (QStringList{"folder", "second.bin"}));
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

// The Settings dialog's "Add Quellmore to context menu" box: the desktop entries appear and go in
// the data home folder, each made from its template, and desktop-file-validate accepts them.
#include "common/unit_Translate.h"
#include "launcher/ShellIntegration.h"
#include "launcher/unit_Main.h"
#include "launcher/unit_Settings.h"
#include "platform/Fakes.h"
#include "tests/support/WriteFailures.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets the box of a new Settings dialog and confirms it; returns what the box showed first.
bool SetShellBox(launcher::Tfrm_Main &w, bool on)
{
    Tfrm_Settings dlg(w);
    // Read before the box is changed, so the result tells whether the dialog found entries on
    // opening; the tests use it to see what the previous confirmation left.
    const bool was = dlg.Shell1->isChecked();
    dlg.Shell1->setChecked(on);
    // Confirming with OK is the step under test; the callers then look at the files and messages
    // it left behind.
    dlg.btn_OK->click();
    return was;
}

}   // namespace

// Each test function and each data row runs with a new fake platform, a new program folder and an
// empty data home, all made in init.
class TestLauncherShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boxSwitchesEntries_data();
    void boxSwitchesEntries();
    void okWithoutChangeWritesNothing();
    void failureIsReported_data();
    void failureIsReported();

private:
    // The fake records the message boxes shown, which the tests count and read.
    std::unique_ptr<platform::FakePlatform> m_fake;
    // m_folder serves as the program folder holding the templates and the helper; m_dataHome
    // stands for the user's data home.
    std::unique_ptr<QTemporaryDir> m_folder, m_dataHome;
};

void TestLauncherShell::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_folder = std::make_unique<QTemporaryDir>();
    m_dataHome = std::make_unique<QTemporaryDir>();
    // Set before any window exists; the checks compare TargetPath with paths below m_dataHome, so
    // the entries are expected to land there.
    qputenv("XDG_DATA_HOME", m_dataHome->path().toUtf8());
    // Points TemplatePath and HelperPath at the temporary program folder.
    unit_Translate::SetProgramFolderOverride(m_folder->path());
    QDir().mkpath(m_folder->filePath("templates"));
    // QFile::copy fails on an existing target, so a duplicate template name in Entries would fail
    // init.
    for (const shellintegration::Entry &e : shellintegration::Entries())
        QVERIFY(QFile::copy(QStringLiteral(QM_SOURCE_DIR "/launcher/templates/") + QString::fromLatin1(e.Template),
                            shellintegration::TemplatePath(m_folder->path(), e)));
    // The "helper missing" row deletes this copy again before the window is made.
    QVERIFY(QFile::copy(QStringLiteral(QM_BIN_DIR "/nimbrel"), shellintegration::HelperPath(m_folder->path())));
}

void TestLauncherShell::cleanup()
{
    // XDG_DATA_HOME is not restored here; the next init sets it again, after failureIsReported may
    // have pointed it at a file.
    unit_Translate::SetProgramFolderOverride({});
    m_fake.reset();
}

void TestLauncherShell::boxSwitchesEntries_data()
{
    QTest::addColumn<QStringList>("removed");   // files taken out of the program folder
    QTest::addColumn<QStringList>("written");   // entries written below the data home
    const QString app = QStringLiteral("applications/quellmore-corvale.desktop");
    const QString menu = QStringLiteral("kio/servicemenus/quellmore-corvale.desktop");
    // found is gathered in the order of Entries(), so each written list must follow that order:
    // application entry first, service menu second.
    QTest::newRow("both templates") << QStringList{} << QStringList{app, menu};
    QTest::newRow("service menu template missing") << QStringList{"templates/quellmore-servicemenu.desktop"} << QStringList{app};
    QTest::newRow("application template missing") << QStringList{"templates/quellmore-corvale.desktop"} << QStringList{menu};
    QTest::newRow("no templates") << QStringList{"templates/quellmore-corvale.desktop", "templates/quellmore-servicemenu.desktop"}
                                  << QStringList{};
    // Without the helper no entry is written at all, although both templates are present.
    QTest::newRow("helper missing") << QStringList{"nimbrel"} << QStringList{};
}

void TestLauncherShell::boxSwitchesEntries()
{
    QFETCH(QStringList, removed);
    QFETCH(QStringList, written);
    for (const QString &f : removed)
        QVERIFY(QFile::remove(m_folder->filePath(f)));
    launcher::Tfrm_Main w;
    // Nothing is registered yet, so the box must open unticked.
    QVERIFY(!SetShellBox(w, true));
    QCOMPARE(m_fake->messages->shown.size(), 0);
    QStringList found;
    for (const shellintegration::Entry &e : shellintegration::Entries())
        if (QFile::exists(shellintegration::TargetPath(e)))
            found << QString::fromLatin1(e.Target);
    QCOMPARE(found, written);
    for (const QString &f : written) {
        const QString path = m_dataHome->filePath(f);
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        // The tool must be installed; with merged channels, any warning it prints also fails the
        // check below.
        validate.start(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY2(validate.waitForFinished(20000), "desktop-file-validate did not end");
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().trimmed().isEmpty(), qPrintable(path));
        QFile entry(path);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        // Each entry runs the helper from the program folder and passes it the chosen files.
        QVERIFY2(text.contains(QStringLiteral("Exec=") + shellintegration::HelperPath(m_folder->path()) + " %F"),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1Char('@')));
    }
    if (written.contains(QStringLiteral("kio/servicemenus/quellmore-corvale.desktop")))
        QVERIFY(QFileInfo(m_dataHome->filePath("kio/servicemenus/quellmore-corvale.desktop")).isExecutable());
    // The box shows the entries found the next time; clearing it removes them all.
    QCOMPARE(SetShellBox(w, false), !written.isEmpty());
    QVERIFY(!shellintegration::IsRegistered());
    for (const QString &f : written)
        QVERIFY(!QFile::exists(m_dataHome->filePath(f)));
    // A fresh dialog reads the files again and must find nothing to tick.
    Tfrm_Settings again(w);
    QVERIFY(!again.Shell1->isChecked());
}

void TestLauncherShell::okWithoutChangeWritesNothing()
{
    launcher::Tfrm_Main w;
    // Both templates and the helper are present here, so this writes the two entries.
    SetShellBox(w, true);
    const QString app = m_dataHome->filePath("applications/quellmore-corvale.desktop");
    QFile f(app);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Replaces the written application entry with text that no template would produce.
    f.write("[Desktop Entry]\nType=Application\nName=edited\nExec=x\n");
    f.close();
    QVERIFY(SetShellBox(w, true));   // ticked already: nothing is written again
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The edited text survives, so the second confirmation left the file alone.
    QVERIFY(f.readAll().contains("Name=edited"));
}

void TestLauncherShell::failureIsReported_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("data home is a file") << false << "the folder cannot be made";
    // The reason column holds the expected ending of the warning text.
    QTest::newRow("disk full") << true << "File too large";
}

void TestLauncherShell::failureIsReported()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);
    if (!fullDisk) {
        // The data home is a file: no folder can be made below it.
        QFile blocker(m_dataHome->filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Set after init, so only this row sees a file as the data home.
        qputenv("XDG_DATA_HOME", blocker.fileName().toUtf8());
    }
    launcher::Tfrm_Main w;
    {
        // A file-size limit stands in for a full disk: no entry can be written in full.
        std::optional<FileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(16);
        SetShellBox(w, true);
    }
    // Exactly one warning is shown, even though both entries fail.
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown.first().icon, QMessageBox::Warning);
    const QString text = m_fake->messages->shown.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The context menu entries could not be changed:")) && text.endsWith(reason),
             qPrintable(text));
    // No entry, whole or cut short, is left.
    QVERIFY(!shellintegration::IsRegistered());
    for (const shellintegration::Entry &e : shellintegration::Entries())
        QVERIFY(!QFile::exists(shellintegration::TargetPath(e)));
}

// Creates the application object and runs every private slot, with the data rows.
QTEST_MAIN(TestLauncherShell)
#include "tst_launcher_shell.moc"

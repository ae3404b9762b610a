// Quellmore's update check: the strict version comparison, and the whole check of a launcher window
// against a loopback HTTPS server with a certificate made for the test: versions, statuses, a
// server that never answers while the launcher closes, AutoUpdate off, the dialog's answers in the
// settings file, and no temporary file left behind.
#include "common/IniFile.h"
#include "common/SettingsPaths.h"
#include "common/dialogs/compiled.h"
#include "common/unit_Translate.h"
#include "launcher/UpdateCheck.h"
#include "launcher/unit_Main.h"
#include "launcher/unit_Update.h"
#include "platform/Fakes.h"
#include "platform/WebData.h"
#include "tests/support/LoopbackServer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using testing::LoopbackServer;

namespace {

const QString S = QStringLiteral("Quellmore");

// A version relative to this build's.
QString Relative(int major, int minor)
{
    const launcher::Version v = launcher::CurrentVersion();
    return QStringLiteral("%1.%2").arg(v.Major + major).arg(v.Minor + minor);
}

QStringList TempFiles() { return QDir(QDir::tempPath()).entryList({QStringLiteral("WD*")}, QDir::Files); }

// Watches for the update dialog while the launcher's event loop runs, notes what it shows and
// answers it.
class DialogWatcher {
public:
    std::function<void(Tfrm_Update &)> Answer = [](Tfrm_Update &d) { d.btn_Cancel->click(); };
    int shown = 0;
    QStringList texts;   // caption, message, media, download, check box, Yes, No
    bool defaultYes = false, clearBox = false;

    DialogWatcher()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<Tfrm_Update *>(QApplication::activeModalWidget());
            if (!d || d->property("seen").toBool())
                return;
            d->setProperty("seen", true);
            ++shown;
            texts = QStringList{d->windowTitle(),   d->lbl_Message->text(), d->lbl_Media->text(), d->lbl_Download->text(),
                                d->chk_Ask->text(), d->btn_OK->text(),      d->btn_Cancel->text()};
            defaultYes = d->btn_OK->isDefault();
            clearBox = !d->chk_Ask->isChecked();
            QCOMPARE(d->size(), QSize(444, 195));
            Answer(*d);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

}   // namespace

class TestLauncherUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versionTable_data();
    void versionTable();
    void checkAgainstServer_data();
    void checkAgainstServer();
    void silentServerDoesNotHoldTheClose();
    void autoUpdateOffSendsNothing();
    void endlessAnswerIsCutShort();
    void buildWithoutServerAsksNobody();
    void dialogAnswers_data();
    void dialogAnswers();
    void yesWithoutABrowserWarns();

private:
    // Shows a launcher whose check asks `server`, and waits until the fetch has ended and what it
    // handed to the main thread has arrived.
    std::unique_ptr<launcher::Tfrm_Main> RunCheck(LoopbackServer &server);
    QTemporaryDir m_tmp;
    std::unique_ptr<platform::FakePlatform> m_fake;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestLauncherUpdate::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
}

void TestLauncherUpdate::init()
{
    m_fake = std::make_unique<platform::FakePlatform>();
    m_folder = std::make_unique<QTemporaryDir>();
    unit_Translate::SetProgramFolderOverride(m_folder->path());
    QFile::remove(SettingsPaths::SettingsFile());
}

void TestLauncherUpdate::cleanup()
{
    launcher::SetUpdateAddressOverride({});
    unit_Translate::SetProgramFolderOverride({});
    m_fake.reset();
    QVERIFY(TempFiles().isEmpty());
}

void TestLauncherUpdate::versionTable_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("newer");   // than 19.1
    QTest::newRow("20.0") << "20.0" << true;
    QTest::newRow("19.10: numbers, not text") << "19.10" << true;
    QTest::newRow("19.2") << "19.2" << true;
    QTest::newRow("leading zero") << "19.02" << true;
    QTest::newRow("19.1 equal") << "19.1" << false;
    QTest::newRow("18.9") << "18.9" << false;
    QTest::newRow("line break") << "19.2\n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no point") << "19" << false;
    QTest::newRow("three parts") << "19.2.3" << false;
    QTest::newRow("letters") << "x.y" << false;
    QTest::newRow("no minor") << "20." << false;
    QTest::newRow("no major") << ".5" << false;
    QTest::newRow("sign") << "+20.0" << false;
    QTest::newRow("blank") << " 20.0" << false;
    QTest::newRow("other digits") << QString::fromUtf8("\u0662\u0660.0") << false;
    QTest::newRow("major too large") << "2147483648.0" << false;
    QTest::newRow("minor too large") << "19.99999999999999999999" << false;
    QTest::newRow("largest major") << "2147483647.0" << true;
}

void TestLauncherUpdate::versionTable()
{
    QFETCH(QString, data);
    QTEST(launcher::IsNewerVersion(data, {19, 1}), "newer");
}

std::unique_ptr<launcher::Tfrm_Main> TestLauncherUpdate::RunCheck(LoopbackServer &server)
{
    launcher::SetUpdateAddressOverride(QUrl(server.Url(QStringLiteral("/update.ver"))));
    auto w = std::make_unique<launcher::Tfrm_Main>();
    w->show();
    if (!QTest::qWaitFor([&] { return w->Update && !w->Update->Running(); }, 20000))
        return nullptr;
    QCoreApplication::processEvents();
    return w;
}

void TestLauncherUpdate::checkAgainstServer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("newer major") << 200 << Relative(1, -launcher::CurrentVersion().Minor) << true;
    QTest::newRow("minor + 10") << 200 << Relative(0, 10) << true;
    QTest::newRow("minor + 2") << 200 << Relative(0, 2) << true;
    QTest::newRow("this version") << 200 << Relative(0, 0) << false;
    QTest::newRow("the about box's version") << 200 << QString::fromLatin1(compiled::VersionText) << false;
    QTest::newRow("older") << 200 << Relative(-1, 9) << false;
    QTest::newRow("newer with a line break") << 200 << Relative(0, 2) + "\n" << false;
    QTest::newRow("empty") << 200 << "" << false;
    QTest::newRow("one number") << 200 << QString::number(launcher::CurrentVersion().Major + 1) << false;
    QTest::newRow("three numbers") << 200 << Relative(0, 2) + ".3" << false;
    QTest::newRow("letters") << 200 << "x.y" << false;
    QTest::newRow("404") << 404 << Relative(1, 0) << false;
    QTest::newRow("500 with a newer version") << 500 << Relative(0, 2) << true;
}

void TestLauncherUpdate::checkAgainstServer()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, dialog);
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {status, body.toLatin1(), {}, false});
    DialogWatcher watcher;
    auto w = RunCheck(server);
    QVERIFY(w);
    QCOMPARE(server.requests.size(), 1);
    // A newer version arms the dialog's timer (which may have run already); nothing else does.
    QCOMPARE(w->Timer1.isActive() || watcher.shown > 0, dialog);
    if (dialog) {
        QTRY_COMPARE(watcher.shown, 1);
        QCOMPARE(watcher.texts,
                 (QStringList{"Update", "An update is available:", "Quellmore " + body,
                              "\nWould you like to download new version?", "Don't check for updates", "Yes", "No"}));
        QVERIFY(watcher.defaultYes && watcher.clearBox);
    }
    QTest::qWait(150);   // longer than the dialog's timer
    QCOMPARE(watcher.shown, dialog ? 1 : 0);
    QVERIFY(TempFiles().isEmpty());
    w->close();
}

void TestLauncherUpdate::silentServerDoesNotHoldTheClose()
{
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {200, "", {}, true});
    launcher::SetUpdateAddressOverride(QUrl(server.Url(QStringLiteral("/update.ver"))));
    DialogWatcher watcher;
    auto w = std::make_unique<launcher::Tfrm_Main>();
    w->show();
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(w->Update->Running());
    // Closing aborts the fetch and waits for its thread, without needing the bounded wait's end.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not stop in time")));
    w->close();
    QVERIFY(!w->Update);
    QTRY_COMPARE(server.closedByClient, 1);
    w.reset();
    QTest::qWait(150);
    QCOMPARE(watcher.shown, 0);
    QVERIFY(TempFiles().isEmpty());
}

void TestLauncherUpdate::autoUpdateOffSendsNothing()
{
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {200, Relative(1, 0).toLatin1(), {}, false});
    launcher::SetUpdateAddressOverride(QUrl(server.Url(QStringLiteral("/update.ver"))));
    {
        SettingsPaths::EnsureSettingsFolder();
        IniFile ini(SettingsPaths::SettingsFile());
        ini.WriteBool(S, QStringLiteral("AutoUpdate"), false);
        QVERIFY(ini.UpdateFile());
    }
    auto w = std::make_unique<launcher::Tfrm_Main>();
    QVERIFY(!w->Checkforupdates1->isChecked());
    w->show();
    QVERIFY(!w->tmr_Update.isActive());
    QTest::qWait(100);
    QVERIFY(!w->Update);
    QVERIFY(server.requests.isEmpty());
    QVERIFY(TempFiles().isEmpty());
    w->close();
}

void TestLauncherUpdate::endlessAnswerIsCutShort()
{
    // A server that keeps sending "1"s would grow the launcher and the temporary folder without
    // end: a version file is a few bytes, so the check stops at its limit and shows nothing.
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {200, {}, {}, false, qint64(512) * 1024 * 1024});
    DialogWatcher watcher;
    auto w = RunCheck(server);
    QVERIFY(w);
    // The limit and a few socket buffers went out, not the megabytes a general page may have.
    QVERIFY2(server.streamed < 4 * 1024 * 1024, qPrintable(QString::number(server.streamed)));
    QTest::qWait(150);
    QCOMPARE(watcher.shown, 0);
    QVERIFY(TempFiles().isEmpty());
    w->close();
}

void TestLauncherUpdate::buildWithoutServerAsksNobody()
{
    // The default build names no update server: its check starts nothing (no lookup of a host
    // that cannot answer, no line on the terminal).
    if (!launcher::UpdateAddress().isEmpty())
        QSKIP("this build names an update server (QUELLMORE_UPDATE_URL)");
    auto w = std::make_unique<launcher::Tfrm_Main>();
    QVERIFY(w->Checkforupdates1->isChecked());
    w->show();
    QTRY_VERIFY(!w->tmr_Update.isActive());
    QTest::qWait(50);
    QVERIFY(!w->Update);
    QVERIFY(TempFiles().isEmpty());
    w->close();
}

void TestLauncherUpdate::dialogAnswers_data()
{
    QTest::addColumn<QString>("answer");   // "Yes", "No", "Escape"
    QTest::addColumn<bool>("dontCheck");
    QTest::addColumn<bool>("opened");     // the home page
    QTest::addColumn<QString>("saved");   // AutoUpdate in the settings file afterwards
    QTest::newRow("Yes") << "Yes" << false << true << "1";
    QTest::newRow("Yes, don't check") << "Yes" << true << true << "0";
    QTest::newRow("No") << "No" << false << false << "1";
    QTest::newRow("No, don't check") << "No" << true << false << "0";
    QTest::newRow("Escape, don't check") << "Escape" << true << false << "0";
}

void TestLauncherUpdate::dialogAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, dontCheck);
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {200, Relative(0, 2).toLatin1(), {}, false});
    DialogWatcher watcher;
    watcher.Answer = [&](Tfrm_Update &d) {
        d.chk_Ask->setChecked(dontCheck);
        if (answer == QLatin1String("Yes"))
            d.btn_OK->click();
        else if (answer == QLatin1String("No"))
            d.btn_Cancel->click();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
    };
    auto w = RunCheck(server);
    QVERIFY(w);
    QTRY_COMPARE(watcher.shown, 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QFETCH(bool, opened);
    const QUrl home = QUrl(server.Url(QStringLiteral("/")));
    QCOMPARE(m_fake->shell->opened, opened ? QList<QUrl>{home} : QList<QUrl>{});
    QCOMPARE(w->Checkforupdates1->isChecked(), !dontCheck);
    // The changed setting is written when the launcher next saves its settings.
    QVERIFY(!QFile::exists(SettingsPaths::SettingsFile()));
    w->close();
    QTEST(IniFile(SettingsPaths::SettingsFile()).ReadString(S, QStringLiteral("AutoUpdate"), {}), "saved");
}

void TestLauncherUpdate::yesWithoutABrowserWarns()
{
    // "Yes" with no browser to open the home page: a warning says so instead of nothing visible.
    LoopbackServer server;
    QVERIFY(server.Listen(true));
    server.Set("/update.ver", {200, Relative(0, 2).toLatin1(), {}, false});
    m_fake->shell->openResult = false;
    DialogWatcher watcher;
    watcher.Answer = [](Tfrm_Update &d) { d.btn_OK->click(); };
    auto w = RunCheck(server);
    QVERIFY(w);
    QTRY_COMPARE(watcher.shown, 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    const QString home = server.Url(QStringLiteral("/"));
    QCOMPARE(m_fake->shell->opened, QList<QUrl>{QUrl(home)});
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].icon, QMessageBox::Warning);
    QVERIFY2(m_fake->messages->shown[0].text.contains(home), qPrintable(m_fake->messages->shown[0].text));
    w->close();
}

QTEST_MAIN(TestLauncherUpdate)
#include "tst_launcher_update.moc"

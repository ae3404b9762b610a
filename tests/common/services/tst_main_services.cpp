#include "common/services/MainServices.h"
#include "common/services/ProgressWheel.h"
#include "common/unit_Translate.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using qmtest::WriteFile;

class TestMainServices : public QObject {
    Q_OBJECT
private slots:
    void init() { m_fake = std::make_unique<platform::FakePlatform>(); }
    void cleanup()
    {
        qApp->setStyleSheet({});
        QApplication::setPalette(QApplication::style()->standardPalette());
        m_fake.reset();
    }
    void styleFiles_data();
    void styleFiles();
    void shippedStylesAreValid();
    void returnToWelcomeScreen_data();
    void returnToWelcomeScreen();
    void helpOpensOrWarns();
    void releaseVolumeByLetter();
    void logFileOfUnwritableFolderFails();
    void wheelFillsClockwise();

private:
    std::unique_ptr<platform::FakePlatform> m_fake;
};

void TestMainServices::styleFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("palette and sheet") << QByteArray("; note\n[Palette]\nWindow=#102030\nWindowText=#fafafa\n"
                                                     "[StyleSheet]\nQPushButton { color: red; }\n")
                                       << true << "QPushButton { color: red; }";
    QTest::newRow("palette only") << QByteArray("[palette]\nwindow=#000000\nwindowtext=white\n") << true << "";
    QTest::newRow("window text missing") << QByteArray("[Palette]\nWindow=#000000\n") << false << "";
    QTest::newRow("bad colour") << QByteArray("[Palette]\nWindow=#000000\nWindowText=#zzzzzz\n") << false << "";
    QTest::newRow("not a style") << QByteArray("\x89PNG\r\n\x1a\n") << false << "";
}

void TestMainServices::styleFiles()
{
    QFETCH(QByteArray, bytes);
    const auto style = services::ParseStyleFile(bytes);
    QTEST(style.has_value(), "valid");
    if (style)
        QTEST(style->StyleSheet, "sheet");
}

void TestMainServices::shippedStylesAreValid()
{
    const QDir themes(QStringLiteral(QM_SOURCE_DIR "/themes"));
    const QStringList files = themes.entryList({"*.vsf"});
    QVERIFY(!files.isEmpty());
    for (const QString &name : files) {
        QFile f(themes.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(services::ParseStyleFile(f.readAll()).has_value(), qPrintable(name));
    }
    // Applying one recolours the log so that it counts as styled; an unknown name changes nothing.
    QTextEdit log;
    QVERIFY(!services::ApplyTheme(QStringLiteral(QM_SOURCE_DIR), QStringLiteral("NoSuchStyle"), &log));
    QVERIFY(!services::ApplyTheme(QStringLiteral(QM_SOURCE_DIR), QStringLiteral("../themes/Carbon"), &log));
    const QColor before = log.palette().color(QPalette::Base);
    QVERIFY(services::ApplyTheme(QStringLiteral(QM_SOURCE_DIR), QFileInfo(files.first()).baseName(), &log));
    QVERIFY(log.palette().color(QPalette::Base) != before);
}

void TestMainServices::returnToWelcomeScreen_data()
{
    QTest::addColumn<bool>("launcherRunning");
    QTest::addColumn<bool>("launcherInstalled");
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("warnings");
    QTest::newRow("running launcher comes forward") << true << true << 0 << 0;
    QTest::newRow("installed launcher is started") << false << true << 1 << 0;
    QTest::newRow("no launcher: warning") << false << false << 0 << 1;
}

void TestMainServices::returnToWelcomeScreen()
{
    QFETCH(bool, launcherRunning);
    QFETCH(bool, launcherInstalled);
    QTemporaryDir folder;
    if (launcherInstalled) {
        WriteFile(folder.filePath("quellmore"), "#!/bin/sh\n");
        QFile::setPermissions(folder.filePath("quellmore"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    m_fake->instance->launcherRunning = launcherRunning;
    services::ReturnToWelcomeScreen(nullptr, folder.path());
    QCOMPARE(m_fake->instance->sent.size(), 1);
    QTEST(int(m_fake->shell->started.size()), "started");
    QTEST(int(m_fake->messages->shown.size()), "warnings");
    if (!m_fake->messages->shown.isEmpty())
        QCOMPARE(m_fake->messages->shown[0].text, QStringLiteral("Unable to launch the Welcome Screen."));
    if (!m_fake->shell->started.isEmpty())
        QCOMPARE(m_fake->shell->started[0].program, folder.filePath("quellmore"));
}

void TestMainServices::helpOpensOrWarns()
{
    QTemporaryDir folder;
    services::OpenHelp(nullptr, folder.path());
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].icon, QMessageBox::Warning);
    WriteFile(folder.filePath("help/index.html"), "<html></html>");
    services::OpenHelp(nullptr, folder.path());
    QCOMPARE(m_fake->shell->opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath("help/index.html"))});
}

void TestMainServices::releaseVolumeByLetter()
{
    m_fake->system->drives = {"/dev/sr0", "/dev/sr1"};
    QVERIFY(services::ReleaseVolume(QLatin1Char('e'), true));
    QVERIFY(services::ReleaseVolume(QLatin1Char('D'), false));
    QVERIFY(!services::ReleaseVolume(QLatin1Char('F'), false));   // no such drive
    QVERIFY(!services::ReleaseVolume(QLatin1Char('C'), false));
    QCOMPARE(m_fake->volumes->calls, (QStringList{"release+eject /dev/sr1", "release /dev/sr0"}));
    m_fake->volumes->result = false;
    QVERIFY(!services::ReleaseVolume(QLatin1Char('D'), true));
    QVERIFY(services::ShutdownWindows(5));
    QCOMPARE(m_fake->power->powerOffCalls, 1);
}

void TestMainServices::logFileOfUnwritableFolderFails()
{
    QTemporaryDir folder;
    WriteFile(folder.filePath("blocker"), "a file where the folder should be");
    QTextEdit log;
    log.setPlainText("line");
    QVERIFY(!services::SaveLogFile(&log, folder.filePath("blocker/log.txt")));
    QVERIFY(services::SaveLogFile(&log, folder.filePath("ok/log.txt")));
}

void TestMainServices::wheelFillsClockwise()
{
    ProgressWheel wheel;
    wheel.resize(100, 100);
    wheel.SetColorDoneMax(Qt::red);
    wheel.SetColorRemain(Qt::white);
    wheel.SetColorInner(Qt::black);
    wheel.SetPosition(25);
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    wheel.render(&img);
    QCOMPARE(img.pixelColor(80, 30), QColor(Qt::red));     // first quarter: top right
    QCOMPARE(img.pixelColor(20, 30), QColor(Qt::white));   // top left still free
    QCOMPARE(img.pixelColor(50, 50), QColor(Qt::black));   // inner circle
    wheel.SetPosition(150);
    QCOMPARE(wheel.Position(), 100);
}

QTEST_MAIN(TestMainServices)
#include "tst_main_services.moc"

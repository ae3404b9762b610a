/*
 * Checks the shared services behind the program's main windows: style files, task and toolbar
 * images, launching help and the welcome screen, volume release, saving logs and settings, the
 * progress wheel, dialogs and shared widgets. Before each slot, and each data row, init creates a
 * fresh platform::FakePlatform. The services' message boxes, shell starts, volume and power calls
 * go to it, and the slots read them back afterwards. Message-box answers are queued into the fake
 * before the service runs and are consumed in order. cleanup drops the fake and resets the
 * application's style sheet and palette, so no slot sees another's recorded calls or look.
 */
#include "common/services/DriveTools.h"
#include "common/burn/Job.h"
#include "common/services/IconSets.h"
#include "common/services/MainServices.h"
#include "common/services/MainWindowFrame.h"
#include "common/IniFile.h"
#include "tests/support/WriteFailures.h"
#include "common/services/ProgressWheel.h"
#include "common/services/ProjectPanel.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using qmtest::ReadFile;
using qmtest::WriteFile;

// Slots that change process-wide state, such as the application name, window icon, palette, style
// sheet or settings-failure report, restore it themselves or rely on cleanup. This lets the rows
// run in any order.
class TestMainServices : public QObject {
    Q_OBJECT
private slots:
    // A new fake for every run of a slot, so recorded calls and queued answers always start empty.
    void init() { m_fake = std::make_unique<platform::FakePlatform>(); }
    void cleanup()
    {
        // ApplyTheme and styleButtonColours change the style sheet and palette of the whole
        // QApplication. Resetting to the style's standard palette keeps those changes out of later
        // slots.
        qApp->setStyleSheet({});
        QApplication::setPalette(QApplication::style()->standardPalette());
        m_fake.reset();
    }
    void styleFiles_data();
    void styleFiles();
    void styleButtonColours_data();
    void styleButtonColours();
    void shippedStylesAreValid();
    void styleNamedByAPipeIsRefusedAtOnce();
    void programIcons_data();
    void programIcons();
    void toolbarImages_data();
    void toolbarImages();
    void returnToWelcomeScreen_data();
    void returnToWelcomeScreen();
    void helpOpensOrWarns();
    void releaseVolumeByLetter();
    void logFileOfUnwritableFolderFails();
    void logReplacesALinkPlantedInItsPlace_data();
    void logReplacesALinkPlantedInItsPlace();
    void logSaveThatCannotCompleteKeepsTheOldLog();
    void settingsWriteFailureIsReportedOnce_data();
    void settingsWriteFailureIsReportedOnce();
    void wheelFillsClockwise();
    void eraseCommand_data();
    void eraseCommand();
    void jobQuestions_data();
    void jobQuestions();
    void closeQuery_data();
    void closeQuery();
    void listNoteKeepsToTheCentre();
    void capacityRow();
    void menuCommands();

private:
    // Owns the fake for the current slot; the services under test report to it.
    std::unique_ptr<platform::FakePlatform> m_fake;
};

void TestMainServices::styleFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("sheet");
    // A line starting with ; is skipped. A valid style needs both Window and WindowText with
    // readable colours, and a file of binary bytes is refused rather than misread.
    QTest::newRow("palette and sheet") << QByteArray("; note\n[Palette]\nWindow=#102030\nWindowText=#fafafa\n"
                                                     "[StyleSheet]\nQPushButton { color: red; }\n")
                                       << true << "QPushButton { color: red; }";
    // Section and key names match without regard to case, and a named colour such as white is
    // accepted. Without a [StyleSheet] section the sheet is empty.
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

void TestMainServices::styleButtonColours_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("colours");   // hot, focused, pressed; empty: not a valid style
    const QByteArray palette = "[Palette]\nWindow=#101010\nWindowText=#f0f0f0\n";
    // Keys in [Buttons] are matched without regard to case, as the lower-case hot shows.
    QTest::newRow("given") << palette
                                  + "Button=#202020\n[Buttons]\nhot=#336699\nFocused=#ff8800\nPressed=#112233\n"
                                    "[StyleSheet]\nQLabel { }\n"
                           << QStringList{"#336699", "#ff8800", "#112233"};
    // Without [Buttons], hot takes Button, focused takes Highlight, and pressed is hot made darker
    // by QColor::darker(115). When Button and Highlight are missing too, Window and WindowText
    // stand in.
    QTest::newRow("from button and highlight") << palette + "Button=#404040\nHighlight=#0066cc\n"
                                               << QStringList{"#404040", "#0066cc", QColor("#404040").darker(115).name()};
    QTest::newRow("from window and window text")
        << palette << QStringList{"#101010", "#f0f0f0", QColor("#101010").darker(115).name()};
    // One malformed colour in [Buttons] makes the whole file invalid, not just that key.
    QTest::newRow("bad colour") << palette + "[Buttons]\nHot=#12\n" << QStringList{};
    // Everything after the [StyleSheet] header is sheet text. A later [Buttons] header and its Hot
    // are therefore ignored, and the derived colours apply.
    QTest::newRow("buttons after the sheet belong to the sheet")
        << palette + "[StyleSheet]\n[Buttons]\nHot=#336699\n"
        << QStringList{"#101010", "#f0f0f0", QColor("#101010").darker(115).name()};
}

void TestMainServices::styleButtonColours()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, colours);
    // Another look is active while the file is read: its colours must not leak in.
    QPalette other;
    other.setColor(QPalette::Button, QColor("#abcdef"));
    other.setColor(QPalette::Highlight, QColor("#fedcba"));
    QApplication::setPalette(other);
    const std::optional<services::StyleFile> style = services::ParseStyleFile(bytes);
    QCOMPARE(style.has_value(), !colours.isEmpty());
    if (style)
        QCOMPARE((QStringList{style->Hot.name(), style->Focused.name(), style->Pressed.name()}), colours);
}

void TestMainServices::shippedStylesAreValid()
{
    // Every .vsf in the source tree's themes folder must parse. An empty list fails, so the loop
    // cannot pass without checking anything.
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
    // A name with a path part is refused like an unknown one, even when it would lead back into
    // the themes folder.
    QVERIFY(!services::ApplyTheme(QStringLiteral(QM_SOURCE_DIR), QStringLiteral("../themes/Carbon"), &log));
    const QColor before = log.palette().color(QPalette::Base);
    // ApplyTheme takes the style's name, so baseName strips .vsf. Applying it must change the
    // log's Base colour.
    QVERIFY(services::ApplyTheme(QStringLiteral(QM_SOURCE_DIR), QFileInfo(files.first()).baseName(), &log));
    QVERIFY(log.palette().color(QPalette::Base) != before);
}

void TestMainServices::styleNamedByAPipeIsRefusedAtOnce()
{
    // A named pipe where a style file should be: reading it would wait for a writer forever, so
    // the program would hang at its start. It is no style, at once.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("themes")));
    const QString pipe = dir.filePath("themes/Pipe.vsf");
    // The pipe has no writer, so opening it to read in blocking mode would wait for one.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    std::atomic<bool> loaded{true};
    // The load runs on its own thread, so a hang shows as a timeout instead of stalling the whole
    // run. loaded starts true, so only a load that finished and found no style makes it false.
    QThread *reader = QThread::create([&] { loaded = services::LoadStyleFile(dir.path(), QStringLiteral("Pipe")).has_value(); });
    reader->start();
    // Five seconds is the limit for the refusal to count as immediate.
    const bool ended = reader->wait(5000);
    if (!ended) {
        // Let the hanging read end before failing.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        ::close(fd);
        // No time limit here: the thread must have ended before it is deleted.
        reader->wait();
    }
    // QThread::create gives the thread no parent, so it is deleted by hand, and only after it has
    // ended.
    delete reader;
    QVERIFY2(ended, "reading the pipe waited for a writer");
    QVERIFY(!loaded);
    QTextEdit log;
    QVERIFY(!services::ApplyTheme(dir.path(), QStringLiteral("Pipe"), &log));
    // StyleNames must not offer the pipe as a style either.
    QVERIFY(!services::StyleNames(dir.path()).contains(QStringLiteral("Pipe")));
}

void TestMainServices::programIcons_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("image");   // its task's image; -1 for none
    // Each listed program name maps to a task image index. Any other application name gets no
    // window icon at all.
    QTest::newRow("corvale") << "corvale" << 0;
    QTest::newRow("tamberin") << "tamberin" << 10;
    QTest::newRow("drevik") << "drevik" << 18;
    QTest::newRow("sonvell") << "sonvell" << 4;
    QTest::newRow("pellamy") << "pellamy" << 6;
    QTest::newRow("another program") << "wyndale" << -1;
}

void TestMainServices::programIcons()
{
    // A task program's main window, as every program's main() names the application, shows the
    // image of its task; dialogs without an icon of their own take the application's.
    QFETCH(QString, program);
    QFETCH(int, image);
    // The application name and window icon are process-wide. The scope guard restores them even
    // when a failed QCOMPARE returns early.
    const QString name = QCoreApplication::applicationName();
    const auto restore = qScopeGuard([&] {
        QCoreApplication::setApplicationName(name);
        QApplication::setWindowIcon(QIcon());
    });
    QCoreApplication::setApplicationName(program);
    QMainWindow window;
    QString langFile;
    int codePage = 0;
    // langFile and codePage only satisfy the signature; they are not checked.
    services::SetUpMainWindow(&window, langFile, codePage);
    // Called with null arguments so later slots are not left with a language source from this
    // window.
    unit_Translate::SetLanguageSource(nullptr, nullptr);
    QCOMPARE(window.windowIcon().isNull(), image < 0);
    if (image >= 0) {
        // Both images are converted to ARGB32 at 32 pixels before comparing, so a difference in
        // image format cannot make them unequal. The window's icon and the application's icon must
        // both equal TaskImage of the Default set.
        const QImage shown = window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage task =
            services::TaskImage(services::IconSetKind::Default, image, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(shown == task);
        QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), task);
    }
}

void TestMainServices::toolbarImages_data()
{
    QTest::addColumn<int>("icons");   // the Icons setting
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<int>("size");
    // Dense DPI changes the sizes: default goes from 24 to 48, classic from 24 to 32, flat from 24
    // to 48. The rows put 150 on the not-dense side and 151 on the dense side. An unknown Icons
    // value uses the default set.
    QTest::newRow("default 96") << 0 << 96.0 << 24;
    QTest::newRow("default 151") << 0 << 151.0 << 48;
    QTest::newRow("classic 150") << 1 << 150.0 << 24;
    QTest::newRow("classic 151") << 1 << 151.0 << 32;
    QTest::newRow("flat 150") << 2 << 150.0 << 24;
    QTest::newRow("flat 300") << 2 << 300.0 << 48;
    QTest::newRow("unknown value: default") << 7 << 300.0 << 48;
}

void TestMainServices::toolbarImages()
{
    QFETCH(int, icons);
    QFETCH(qreal, dpi);
    const services::IconSetKind set = services::IconSetForValue(icons);
    const int size = services::ToolbarImageSize(set, services::IsDenseDpi(dpi));
    QTEST(size, "size");
    // Every toolbar image is drawn in every set, sharp at a high device pixel ratio, and the sets
    // differ from each other.
    for (const char *name : {"NewFolder", "Remove", "Add", "Paste", "Burn", "Options", "Properties", "Info", "Erase", "Edit",
                             "Up", "Down", "Copy"}) {
        // The image is drawn at device pixel ratio 2. It has twice the pixels while its
        // device-independent size stays as requested; for example, 24 gives a 48 by 48 pixel
        // image.
        const QPixmap image = services::ToolbarImage(set, QString::fromLatin1(name), size, 2.0);
        QCOMPARE(image.deviceIndependentSize().toSize(), QSize(size, size));
        QCOMPARE(image.size(), QSize(2 * size, 2 * size));
        const QImage pixels = image.toImage();
        // A fully transparent image of the same size and format is the blank. An image that drew
        // nothing therefore fails.
        QImage blank(pixels.size(), pixels.format());
        blank.fill(Qt::transparent);
        QVERIFY2(pixels != blank, name);
        // The comparison set is Flat when testing Classic and Classic otherwise, so each set is
        // compared with a different one.
        const services::IconSetKind other = set == services::IconSetKind::Classic ? services::IconSetKind::Flat
                                                                                  : services::IconSetKind::Classic;
        QVERIFY2(services::ToolbarImage(other, QString::fromLatin1(name), size, 2.0).toImage() != pixels, name);
    }
    // A name with no drawn image gives a null pixmap. A name with a path part is not a toolbar
    // image.
    QVERIFY(services::ToolbarImage(set, QStringLiteral("txt_DiscName"), size).isNull());
    QVERIFY(!services::HasToolbarImage(QStringLiteral("../toolbar/default/add")));
}

void TestMainServices::returnToWelcomeScreen_data()
{
    QTest::addColumn<bool>("launcherRunning");
    QTest::addColumn<bool>("launcherInstalled");
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("warnings");
    // In every row, exactly one message is first sent through the instance fake. A running
    // launcher is not started again. An installed one is started. With neither, a warning appears.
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
        // The launcher is the executable quellmore in the given folder. Owner execute permission
        // makes it the installed case.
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
    // With no help/index.html in the folder, OpenHelp warns once and the text names the page it
    // looked for.
    services::OpenHelp(nullptr, folder.path());
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QCOMPARE(m_fake->messages->shown[0].icon, QMessageBox::Warning);
    // The help this system has: the page in help/, not a compiled help file.
    QVERIFY2(m_fake->messages->shown[0].text.contains("help/index.html") && !m_fake->messages->shown[0].text.contains(".chm"),
             qPrintable(m_fake->messages->shown[0].text));
    WriteFile(folder.filePath("help/index.html"), "<html></html>");
    // Once the page exists, it is passed to the shell fake as a local file URL, and no further
    // message is shown.
    services::OpenHelp(nullptr, folder.path());
    QCOMPARE(m_fake->shell->opened, QList<QUrl>{QUrl::fromLocalFile(folder.filePath("help/index.html"))});
    QCOMPARE(m_fake->messages->shown.size(), 1);
    // A page that is there but cannot be shown is reported too.
    m_fake->shell->openResult = false;
    services::OpenHelp(nullptr, folder.path());
    QCOMPARE(m_fake->messages->shown.size(), 2);
    QCOMPARE(m_fake->messages->shown[1].text,
             QString("The help page \"%1\" could not be opened.").arg(folder.filePath("help/index.html")));
}

void TestMainServices::releaseVolumeByLetter()
{
    // The recorded calls show the mapping: D is the first drive and E the second, and letter case
    // is ignored. F lies beyond the two drives, and C returns false without any volume call.
    m_fake->system->drives = {"/dev/sr0", "/dev/sr1"};
    QVERIFY(platform::ReleaseVolume(QLatin1Char('e'), true));
    QVERIFY(platform::ReleaseVolume(QLatin1Char('D'), false));
    QVERIFY(!platform::ReleaseVolume(QLatin1Char('F'), false));   // no such drive
    QVERIFY(!platform::ReleaseVolume(QLatin1Char('C'), false));
    // A true second argument adds an eject to the release.
    QCOMPARE(m_fake->volumes->calls, (QStringList{"release+eject /dev/sr1", "release /dev/sr0"}));
    m_fake->volumes->result = false;
    // When the volume fake fails, ReleaseVolume passes the failure on as false.
    QVERIFY(!platform::ReleaseVolume(QLatin1Char('D'), true));
    // The shutdown results in exactly one power-off call to the fake.
    QVERIFY(platform::ShutdownWindows(5));
    QCOMPARE(m_fake->power->powerOffCalls, 1);
}

void TestMainServices::logFileOfUnwritableFolderFails()
{
    QTemporaryDir folder;
    // A plain file stands where the folder blocker must be, so the save fails. A missing folder
    // such as ok is created, and that save succeeds.
    WriteFile(folder.filePath("blocker"), "a file where the folder should be");
    QTextEdit log;
    log.setPlainText("line");
    QVERIFY(!services::SaveLogFile(&log, folder.filePath("blocker/log.txt")));
    QVERIFY(services::SaveLogFile(&log, folder.filePath("ok/log.txt")));
}

void TestMainServices::logReplacesALinkPlantedInItsPlace_data()
{
    QTest::addColumn<bool>("leadsToAFile");
    QTest::newRow("a link to a file") << true;
    QTest::newRow("a link that leads nowhere") << false;
}

// log.txt saved where a link stood: the log takes the link's place; the file it led to is neither
// written nor created.
void TestMainServices::logReplacesALinkPlantedInItsPlace()
{
    QFETCH(bool, leadsToAFile);
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    const QString victim = folder.filePath("victim.txt");
    if (leadsToAFile)
        WriteFile(victim, "keep");
    // In the second row the link's target does not exist, so the link dangles.
    QVERIFY(QFile::link(victim, path));
    QTextEdit log;
    log.setPlainText("line");
    QString error;
    QVERIFY2(services::SaveLogFile(&log, path, &error), qPrintable(error));
    // After the save, the path is a plain file holding the log text plus a trailing newline. The
    // link's target is left as it was, and a dangling target is not created.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(ReadFile(path), QByteArray("line\n"));
    QCOMPARE(QFile::exists(victim), leadsToAFile);
    if (leadsToAFile)
        QCOMPARE(ReadFile(victim), QByteArray("keep"));
}

void TestMainServices::logSaveThatCannotCompleteKeepsTheOldLog()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    WriteFile(path, "the log of the last job\n");
    QTextEdit log;
    log.setPlainText(QString(8000, 'x'));
    QString error;
    {
        // The limit applies only inside this block, so 8000 characters cannot be written, and it
        // is lifted before the old log is read back.
        FileSizeLimit limit(4096);
        QVERIFY(!services::SaveLogFile(&log, path, &error));
    }
    // The error names the path and the system's reason for the failure.
    QCOMPARE(error, QStringLiteral("The log could not be saved to \"%1\": File too large").arg(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A save that fails leaves the previous log whole.
    QCOMPARE(f.readAll(), QByteArray("the log of the last job\n"));
}

void TestMainServices::settingsWriteFailureIsReportedOnce_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("window: a message box") << false;
    QTest::newRow("-X: standard error") << true;
}

void TestMainServices::settingsWriteFailureIsReportedOnce()
{
    QFETCH(bool, unattended);
    // Whether the failure was already reported is process state. It is reset before and after, so
    // rows do not affect each other.
    services::ResetSettingsFailureReport();
    QTemporaryDir folder;
    // The folder missing does not exist, so every write fails. The expected text ends with the
    // system's message for a missing directory.
    IniFile ini(folder.filePath("missing/quellmore.ini"));
    ini.WriteInteger("Quellmore", "Device", 1);
    const QString expected = "The settings could not be saved.\n" + ini.FileName() + ": No such file or directory";
    if (unattended) {
        // Unattended, the report is one warning with the application name in front and the newline
        // replaced by a space. failOnWarning makes any other warning fail, so a second report
        // would fail the row.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QCoreApplication::applicationName() + ": " + QString(expected).replace('\n', ' ')));
        QTest::failOnWarning(QRegularExpression(".*"));
    }
    // Three failed saves must give exactly one report in either mode.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!services::UpdateSettingsFile(ini, nullptr, unattended));
    QCOMPARE(m_fake->messages->shown.size(), unattended ? 0 : 1);
    if (!unattended) {
        QCOMPARE(m_fake->messages->shown[0].icon, QMessageBox::Warning);
        QCOMPARE(m_fake->messages->shown[0].text, expected);
    }
    QDir().mkpath(folder.filePath("missing"));
    // Once the folder exists, the same IniFile saves.
    QVERIFY(services::UpdateSettingsFile(ini, nullptr, unattended));
    services::ResetSettingsFailureReport();
}

void TestMainServices::wheelFillsClockwise()
{
    ProgressWheel wheel;
    wheel.resize(100, 100);
    wheel.SetColorDoneMax(Qt::red);
    wheel.SetColorRemain(Qt::white);
    wheel.SetColorInner(Qt::black);
    // Position 25 out of 100 fills a quarter, from the top clockwise to the right. (80,30) lies
    // right of and above the centre (50,50), so it is filled. (20,30) lies on the left and still
    // shows the remaining colour, and the centre is inside the inner circle.
    wheel.SetPosition(25);
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    wheel.render(&img);
    QCOMPARE(img.pixelColor(80, 30), QColor(Qt::red));     // first quarter: top right
    QCOMPARE(img.pixelColor(20, 30), QColor(Qt::white));   // top left still free
    QCOMPARE(img.pixelColor(50, 50), QColor(Qt::black));   // inner circle
    // Positions above 100 are clamped, so 150 reads back as 100.
    wheel.SetPosition(150);
    QCOMPARE(wheel.Position(), 100);
}

// ---- the Erase command of the main windows -------------------------------------------------------

void TestMainServices::eraseCommand_data()
{
    QTest::addColumn<bool>("noDisc");
    QTest::addColumn<int>("mediumType");
    QTest::addColumn<int>("answer");   // to the question
    QTest::addColumn<QString>("eraseError");
    QTest::addColumn<QStringList>("shown");   // first words of each box
    QTest::addColumn<bool>("erased");
    // An answer is queued even in rows where no question is shown; it is never consumed there.
    const int ok = QMessageBox::Ok, cancel = QMessageBox::Cancel;
    QTest::newRow("no disc") << true << 0 << ok << "" << QStringList{"There is no disc in the drive."} << false;
    QTest::newRow("CD-R") << false << 2 << ok << "" << QStringList{"The disc is not erasable."} << false;
    QTest::newRow("DVD+R") << false << 11 << ok << "" << QStringList{"The disc is not erasable."} << false;
    // Cancel at the confirmation ends without calling the erase callback. OK calls it once, then
    // shows its error text, or a success line when the text is empty.
    QTest::newRow("CD-RW, Cancel") << false << 3 << cancel << "" << QStringList{"The disc in the drive \"E:\" will"} << false;
    QTest::newRow("DVD-RW, erased") << false << 7 << ok << ""
                                    << QStringList{"The disc in the drive \"E:\" will", "Disc erased successfully."} << true;
    QTest::newRow("BD-RE, refused") << false << 19 << ok << "The drive refused."
                                    << QStringList{"The disc in the drive \"E:\" will", "The drive refused."} << false;
}

void TestMainServices::eraseCommand()
{
    QFETCH(bool, noDisc);
    QFETCH(int, mediumType);
    QFETCH(int, answer);
    QFETCH(QString, eraseError);
    QFETCH(QStringList, shown);
    m_fake->messages->answers << QMessageBox::StandardButton(answer);
    int erases = 0;
    // The callback counts calls and returns the row's error text; empty means success.
    const bool erased = services::EraseCommand(nullptr, noDisc, mediumType, QLatin1Char('E'), [&] {
        ++erases;
        return eraseError;
    });
    QTEST(erased, "erased");
    QStringList texts;
    for (const auto &box : m_fake->messages->shown)
        texts << box.text.left(shown.value(texts.size()).size());
    QCOMPARE(texts, shown);
    // Only the rows that show two boxes reached the erase.
    QCOMPARE(erases, shown.size() == 2 ? 1 : 0);
}

// ---- a main window's answers to a job and its close request --------------------------------------

void TestMainServices::jobQuestions_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("yes");
    const int warning = QMessageBox::Warning, information = QMessageBox::Information;
    const int okCancel = QMessageBox::Ok | QMessageBox::Cancel, yesNo = QMessageBox::Yes | QMessageBox::No;
    // The erase, run-cancel and file-replace questions are warnings, while go-on is information.
    // OK or Yes gives true; Cancel or No gives false.
    QTest::newRow("erase, OK") << int(burn::Question::EraseDisc) << int(QMessageBox::Ok) << warning << okCancel << true;
    QTest::newRow("erase, Cancel") << int(burn::Question::EraseDisc) << int(QMessageBox::Cancel) << warning << okCancel << false;
    QTest::newRow("cancel the run, Yes") << int(burn::Question::CancelRun) << int(QMessageBox::Yes) << warning << yesNo << true;
    QTest::newRow("cancel the run, No") << int(burn::Question::CancelRun) << int(QMessageBox::No) << warning << yesNo << false;
    QTest::newRow("go on, OK") << int(burn::Question::GoOn) << int(QMessageBox::Ok) << information << okCancel << true;
    QTest::newRow("replace the file, No") << int(burn::Question::ReplaceFile) << int(QMessageBox::No) << warning << yesNo
                                          << false;
}

void TestMainServices::jobQuestions()
{
    QFETCH(int, question);
    QFETCH(int, answer);
    m_fake->messages->answers << QMessageBox::StandardButton(answer);
    // One box per question, with the row's icon and buttons.
    QTEST(services::AskJobQuestion(nullptr, burn::Question(question), QStringLiteral("Sure?")), "yes");
    QCOMPARE(m_fake->messages->shown.size(), 1);
    QTEST(int(m_fake->messages->shown[0].icon), "icon");
    QTEST(int(m_fake->messages->shown[0].buttons), "buttons");
    // An error notice is shown with the critical icon.
    services::ShowJobNotice(nullptr, burn::Notice::Error, QStringLiteral("Broken."));
    QCOMPARE(m_fake->messages->shown.last().icon, QMessageBox::Critical);
}

namespace {

// A job host that is never asked anything: the job of closeQuery never starts.
class IdleHost : public burn::IJobHost {
public:
    bool ReadMedium() override { return false; }
    bool InsertDisc(const QString &, const QString &) override { return false; }
    bool Confirm(burn::Question, const QString &) override { return false; }
    void Notify(burn::Notice, const QString &) override {}
    QString EraseDisc() override { return {}; }
};

}   // namespace

void TestMainServices::closeQuery_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("askSave");
    QTest::addColumn<int>("answer");   // to the save question
    QTest::addColumn<bool>("saved");   // what the save gives
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("questions");
    const int yes = QMessageBox::Yes, no = QMessageBox::No, cancel = QMessageBox::Cancel;
    // Unattended closes with no question even when there is something to save. No closes without
    // saving, Yes closes only when the save succeeds, and Cancel keeps the window open.
    QTest::newRow("nothing to save") << false << false << yes << true << true << 0 << 0;
    QTest::newRow("unattended: nobody asked") << true << true << yes << true << true << 0 << 0;
    QTest::newRow("No") << false << true << no << true << true << 0 << 1;
    QTest::newRow("Yes, saved") << false << true << yes << true << true << 1 << 1;
    QTest::newRow("Yes, the save fails") << false << true << yes << false << false << 1 << 1;
    QTest::newRow("Cancel") << false << true << cancel << true << false << 0 << 1;
}

void TestMainServices::closeQuery()
{
    QFETCH(bool, unattended);
    QFETCH(bool, askSave);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    TFoxBurnerSDK sdk;
    IdleHost host;
    // The job is built but never started; it only has to exist for CloseQuery.
    burn::Job job(sdk, host);
    m_fake->messages->answers << QMessageBox::StandardButton(answer);
    int saves = 0;
    const bool closes = services::CloseQuery(nullptr, job, unattended, askSave, [&] {
        ++saves;
        return saved;
    });
    QTEST(closes, "closes");
    QTEST(saves, "saves");
    QTEST(int(m_fake->messages->shown.size()), "questions");
}

void TestMainServices::listNoteKeepsToTheCentre()
{
    QWidget list;
    list.resize(400, 300);
    TListNote note(&list);
    note.lbl_Note->setText(QStringLiteral("Click here to add files"));
    list.show();
    // Offset between the centres of the note and the list. Allowing up to one pixel absorbs
    // integer rounding.
    const auto centred = [&] { return note.geometry().center() - list.rect().center(); };
    note.ShowFor(true);
    QVERIFY(note.isVisible());
    QVERIFY(centred().manhattanLength() <= 1);
    list.resize(700, 500);   // the list grows: the note follows its centre
    QVERIFY(centred().manhattanLength() <= 1);
    QSignalSpy clicks(&note, &TListNote::clicked);
    // A click on the label inside the note emits the note's own clicked signal once.
    QTest::mouseClick(note.lbl_Note, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    note.ShowFor(false);
    QVERIFY(!note.isVisible());
}

void TestMainServices::capacityRow()
{
    // The row under the list: the wheel, the three totals above each other, the disc sizes, then
    // what the program adds (its file-system list), all in the row.
    QWidget panel;
    auto *fileSystems = new QComboBox;
    fileSystems->setObjectName(QStringLiteral("cb_FS"));
    ProgressWheel *wheel = nullptr;
    QLabel *total = nullptr, *free = nullptr, *current = nullptr;
    QComboBox *discs = nullptr;
    // The row frame is returned and the wheel, labels and disc combo come back through the
    // reference arguments. Extra widgets in the list go after the disc sizes and are reparented
    // into the row.
    QFrame *row = services::MakeCapacityRow(&panel, wheel, total, free, current, discs, {fileSystems});
    QCOMPARE(row->parentWidget(), &panel);
    QStringList order;
    // Nested layouts are flattened one level, so the three stacked totals appear in order between
    // the wheel and the disc combo.
    for (int i = 0; i < row->layout()->count(); ++i) {
        QLayoutItem *item = row->layout()->itemAt(i);
        if (item->widget())
            order << item->widget()->objectName();
        else if (QLayout *column = item->layout())
            for (int j = 0; j < column->count(); ++j)
                order << column->itemAt(j)->widget()->objectName();
    }
    QCOMPARE(order, (QStringList{"prg_Data", "lbl_Total", "lbl_Free", "lbl_Current", "cb_Disc", "cb_FS"}));
    QCOMPARE(fileSystems->parentWidget(), row);
    // The wheel has a fixed size of 56 by 56.
    QCOMPARE(wheel->size(), QSize(56, 56));
    QVERIFY(total && free && current && discs);
}

void TestMainServices::menuCommands()
{
    // The menus a main window builds from the shared commands, with each command's name and key.
    QMainWindow window;
    QMenu *first = window.menuBar()->addMenu(QStringLiteral("Compilation"));
    QAction *burn, *newList, *open, *save, *options, *welcome, *exit, *info, *eject, *refresh, *erase, *help, *about;
    // Each Add call fills the QAction pointers it receives by reference with the actions it
    // creates.
    services::AddCompilationCommands(first, burn, newList, open, save, options);
    services::AddProgramCommands(first, welcome, exit);
    QMenu *recorder = window.menuBar()->addMenu(QStringLiteral("Recorder"));
    services::AddDriveCommands(recorder, info, eject, refresh, erase);
    QMenu *helpMenu = services::AddHelpMenu(window.menuBar(), help, about);

    // Each action is listed as objectName=shortcut, with - for a separator, so a command without a
    // key ends in =.
    const auto listed = [](QMenu *menu) {
        QStringList items;
        for (const QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->shortcut().toString());
        return items.join(QLatin1Char(' '));
    };
    QCOMPARE(listed(first), QString("Burn1=Ctrl+B New1=Ctrl+N Open1=Ctrl+O Save1=Ctrl+S Options1=F10 - "
                                    "ReturntoWelcomeScreen1=Alt+Backspace Exit1="));
    QCOMPARE(listed(recorder), QString("Fennaway1=F5 EjectDisc1=Ctrl+E Refresh1= Calderane1=Ctrl+Del"));
    QCOMPARE(listed(helpMenu), QString("Help2=F1 About1="));
    // The help menu is last on the menu bar.
    QCOMPARE(window.menuBar()->actions().last(), helpMenu->menuAction());
    const QList<QAction *> given{burn, newList, open, save, options, welcome, exit, info, eject, refresh, erase, help, about};
    QList<QAction *> inMenus = first->actions() + recorder->actions() + helpMenu->actions();
    // With separators removed, the menus hold exactly the actions handed back, in the same order.
    inMenus.removeIf([](const QAction *a) { return a->isSeparator(); });
    QCOMPARE(inMenus, given);
}

QTEST_MAIN(TestMainServices)
#include "tst_main_services.moc"

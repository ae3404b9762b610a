// Engine start-up and drive scan (Tfrm_Init) and the failure advice (Tfrm_InitFix) on emulated
// drives, with the platform's drive and access checks faked.

#include "DialogTestHost.h"

#include "common/dialogs/LogColors.h"
#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_InitFix.h"
#include "platform/Fakes.h"
#include "tests/support/Files.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QTextEdit>

using namespace tessamond::devices::emu;
using namespace qmtest;

// Data-driven Qt tests: each _data function adds rows holding a Description of emulated drives and
// the expected results, and the matching test fetches one row, sets up the platform fakes and an
// EmulatedDrives object before creating a DialogTestHost, then runs StartUp. The drive-list test
// checks the host's init message, its drive combo box and the engine's BurningDevicesOnly flag.
// The failure test hands the engine's fault to a Tfrm_InitFix and reads back its title, bold label
// and coloured log lines. Two smaller tests call the drive-entry text helper directly and check
// how the advice log picks colours once its palette turns dark.
Q_DECLARE_METATYPE(Description)

static QStringList Entries(const QComboBox *box)
{
    // Gathers the item texts in row order, so a whole drive list compares in one QCOMPARE; an
    // empty box gives an empty list.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// QTEST_MAIN runs each private slot; a slot with a matching _data slot runs once for every row
// added there.
class tst_Startup : public QObject {
    Q_OBJECT
private slots:
    void driveList_data();
    void driveList();
    void startupFailure_data();
    void startupFailure();
    void driveEntryText_data();
    void driveEntryText();
    void logColours_data();
    void logColours();
};

void tst_Startup::driveList_data()
{
    QTest::addColumn<Description>("description");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("writersOnly");   // BurningDevicesOnly after the scan

    // Each MakeDrive gets a letter, a media constant, a number, whether the drive writes, then the
    // vendor and product that make up the expected entry "letter: vendor product".
    Description one;
    one.drives << MakeDrive('D', mtcCD_R, -1, true, "QMEMU", "Writer One");
    QTest::newRow("one writer") << one << QStringList{"D: QMEMU Writer One"} << true;

    Description several;
    // A writer with no media constant (mtcNone) is listed like the others, and entries keep the
    // order in which the drives are described.
    several.drives << MakeDrive('D', mtcNone, -1, true, "ACME", "DVD-RW AD-7290")
                   << MakeDrive('E', mtcDVD_PLUS_R, -1, true, "QMEMU", "Blu Writer")
                   << MakeDrive('G', mtcBluray_RE, -1, true, "Pioneer", "BDR-209");
    QTest::newRow("several writers in device order")
        << several << QStringList{"D: ACME DVD-RW AD-7290", "E: QMEMU Blu Writer", "G: Pioneer BDR-209"} << true;

    Description readers;
    readers.drives << MakeDrive('D', mtcCD_ROM, -1, false, "QMEMU", "Reader One")
                   << MakeDrive('E', mtcNone, -1, false, "QMEMU", "Reader Two");
    // With no writer at all, both readers are still listed and BurningDevicesOnly ends false,
    // which the row name puts down to a second scan.
    QTest::newRow("reading drives only: second scan lists them")
        << readers << QStringList{"D: QMEMU Reader One", "E: QMEMU Reader Two"} << false;

    Description mixed;
    mixed.drives << MakeDrive('D', mtcCD_ROM, -1, false, "QMEMU", "Reader")
                 << MakeDrive('E', mtcDVD_R, -1, true, "QMEMU", "Writer");
    // With one writer present the reader is dropped and BurningDevicesOnly stays true.
    QTest::newRow("a writer beside a reader: writers only") << mixed << QStringList{"E: QMEMU Writer"} << true;
}

void tst_Startup::driveList()
{
    QFETCH(Description, description);
    QFETCH(QStringList, entries);
    QFETCH(bool, writersOnly);

    // Created before the host, so StartUp scans these drives; the object lives until the test
    // ends.
    EmulatedDrives drives(description);
    DialogTestHost host;
    QList<QThread *> addedOn;   // the drive list is filled on the main thread only
    // DirectConnection runs the lambda on whichever thread inserts the rows, so addedOn records
    // that thread once per rowsInserted signal.
    connect(
        host.drives->model(), &QAbstractItemModel::rowsInserted, this, [&] { addedOn << QThread::currentThread(); },
        Qt::DirectConnection);
    host.StartUp();
    // An empty init message means start-up succeeded.
    QCOMPARE(host.initMessage, QString());
    QVERIFY(host.sdk.Active());
    // Expects one signal per drive, each from the test's own thread; inserting all rows at once or
    // from a worker thread would change this list.
    QCOMPARE(addedOn, QList<QThread *>(entries.size(), QThread::currentThread()));
    QCOMPARE(Entries(host.drives), entries);
    QCOMPARE(host.sdk.BurningDevicesOnly, writersOnly);
    // Entry k is engine device k + 1.
    for (int k = 0; k < entries.size(); ++k)
        QCOMPARE(host.sdk.GetDevicesEntry(k + 1).left(1), entries[k].left(1));
}

void tst_Startup::startupFailure_data()
{
    QTest::addColumn<QString>("libraryFolder");   // "" = the build's program folder
    QTest::addColumn<Description>("description");
    QTest::addColumn<QByteArray>("descriptionFile");   // written over the description when not empty
    QTest::addColumn<QStringList>("platformDrives");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<QString>("message");   // str_InitMessage
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    // Each expected log line is its text paired with the colour name it is shown in.
    QTest::addColumn<QList<ColouredLine>>("lines");

    // Colours are compared as QColor::name() strings, for example red is "#ff0000".
    const QString red = QColor(255, 0, 0).name(), green = QColor(0, 128, 0).name(), navy = QColor(0, 0, 128).name(),
                  black = QColor(0, 0, 0).name();
    // Blank lines carry an empty colour name as well as empty text.
    const ColouredLine empty{"", ""};
    // The failure, then the engine's reason ("@" the folder of the test's description or library);
    // reinstalling is advised only when the engine library itself cannot be used.
    auto advice = [&](const QString &text, const QString &reason, bool reinstall) {
        QList<ColouredLine> lines{{text, red}, empty, {reason, black}};
        if (reinstall)
            lines << empty << ColouredLine{"Try to re-install the software.", green};
        return lines;
    };

    // A non-empty libraryFolder makes the test point the host at an empty temporary folder, so the
    // engine library cannot be found there and "@" becomes that folder.
    QTest::newRow("engine library missing") << "missing" << Description{} << QByteArray() << QStringList{} << true
                                            << "Unable to initialize SDK"
                                            << "Error"
                                            << "Unable to initialize SDK"
                                            << advice("Unable to initialize SDK",
                                                      "The engine library libtessamond.so was not found in @", true);

    // activationError makes the emulated engine refuse to start although a drive is described; its
    // text is shown as the reason, with no reinstall advice.
    Description activation;
    activation.activationError = QStringLiteral("engine cannot start");
    activation.drives << MakeDrive('D', mtcCD_R);
    QTest::newRow("activation refused") << "" << activation << QByteArray() << QStringList{} << true << "Unable to initialize SDK"
                                        << "Error"
                                        << "Unable to initialize SDK"
                                        << advice("Unable to initialize SDK", "engine cannot start", false);

    // The drive file is overwritten with JSON whose readSpeeds is a string where a list is
    // required; "@" here stands for the folder holding drives.json.
    QTest::newRow("drive description refused")
        << "" << Description{} << QByteArray(R"({"drives": [{"letter": "D", "readSpeeds": "fast"}]})") << QStringList{} << true
        << "Unable to initialize SDK"
        << "Error"
        << "Unable to initialize SDK"
        << advice("Unable to initialize SDK",
                  "The emulated drive file @/drives.json cannot be used: drive D: \"readSpeeds\" must be a list (it is a text)",
                  false);

    Description scan;
    scan.scanError = 5;
    scan.drives << MakeDrive('D', mtcCD_R);
    // scanError makes the scan itself fail, so the init message becomes "SCSI error 5" and the
    // advice quotes the emulated error.
    QTest::newRow("scan error 5") << "" << scan << QByteArray() << QStringList{"/dev/sr0"} << true << "SCSI error 5"
                                  << "Error"
                                  << "SCSI error 5" << advice("SCSI error 5", "The drive scan failed (emulated error 5)", false);

    // The 452 rows describe no drive, so start-up finds none; the log chooses "cannot be detected"
    // or "cannot be accessed" by whether the faked platform lists a drive node.
    const ColouredLine first{"Initialization failed 452", red};
    const QList<ColouredLine> noDrive{first,
                                      {"Optical drive cannot be detected", red},
                                      empty,
                                      {"Make sure that optical device is connected to the computer.", navy},
                                      empty};
    const QList<ColouredLine> noAccess{first,
                                       {"Optical drive found, but cannot be accessed", red},
                                       empty,
                                       {"Check system security settings and allow access to optical drive.", navy},
                                       empty};
    // Added to the 452 advice only when the faked platform denies write access.
    const ColouredLine admin{"Run the program as administrator.", green};
    QTest::newRow("no drive, none present, access") << "" << Description{} << QByteArray() << QStringList{} << true << "452"
                                                    << "Error 452"
                                                    << "Initialization failed" << noDrive;
    QTest::newRow("no drive, none present, no access") << "" << Description{} << QByteArray() << QStringList{} << false << "452"
                                                       << "Error 452"
                                                       << "Initialization failed" << noDrive + QList<ColouredLine>{admin};
    QTest::newRow("no drive, one present, access")
        << "" << Description{} << QByteArray() << QStringList{"/dev/sr0"} << true << "452"
        << "Error 452"
        << "Initialization failed" << noAccess;
    QTest::newRow("no drive, one present, no access")
        << "" << Description{} << QByteArray() << QStringList{"/dev/sr0"} << false << "452"
        << "Error 452"
        << "Initialization failed" << noAccess + QList<ColouredLine>{admin};
}

void tst_Startup::startupFailure()
{
    QFETCH(QString, libraryFolder);
    QFETCH(Description, description);
    QFETCH(QByteArray, descriptionFile);
    QFETCH(QStringList, platformDrives);
    QFETCH(bool, canWrite);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(QList<ColouredLine>, lines);

    // The fakes are installed before the emulated drives and the host, so start-up sees the faked
    // drive list and write permission.
    platform::FakePlatform fakes;
    fakes.system->drives = platformDrives;
    fakes.system->canWrite = canWrite;
    EmulatedDrives drives(description);
    // Replaces the file EmulatedDrives wrote, to give start-up a description it rejects.
    if (!descriptionFile.isEmpty())
        WriteFile(drives.path(), descriptionFile);
    // A fresh temporary folder holds no engine library, which is what the "engine library missing"
    // row relies on.
    QTemporaryDir emptyFolder;
    DialogTestHost host;
    if (!libraryFolder.isEmpty())
        host.sdk.LibraryFolder = emptyFolder.path();
    // Resolves "@" in the expected lines: the folder of drives.path() normally, or the empty
    // library folder; "@/drives.json" thus becomes that folder followed by /drives.json.
    const QString folder = libraryFolder.isEmpty() ? QFileInfo(drives.path()).path() : emptyFolder.path();
    for (ColouredLine &line : lines)
        line.text.replace('@', folder);

    host.StartUp();
    QCOMPARE(host.initMessage, message);
    // No drive entry is added after any of these failures.
    QCOMPARE(host.drives->count(), 0);

    // The title set here is the raw init message, yet the expected caption differs (for example
    // "452" becomes "Error 452", "Unable to initialize SDK" becomes "Error"), so show() rewrites
    // it from the fault.
    Tfrm_InitFix advice(&host);
    advice.Fault = unit_InitFix::EngineFault::Of(host.sdk);
    advice.setWindowTitle(host.initMessage);
    advice.show();
    QCOMPARE(advice.windowTitle(), caption);
    QCOMPARE(advice.lbl_Message->text(), label);
    QCOMPARE(advice.lbl_Message->font().bold(), true);
    QCOMPARE(ColouredLines(advice.mem_MainLog), lines);
    QTest::keyClick(&advice, Qt::Key_Escape);   // Close is also the cancel button
    QVERIFY(!advice.isVisible());
}

void tst_Startup::driveEntryText_data()
{
    QTest::addColumn<QString>("devicesEntry");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("entry");
    // The letter is taken from the start of the engine's device text and the rest of that text is
    // dropped; vendor and product come from TDeviceInfo, giving "F: " followed by vendor, a blank
    // and product.
    QTest::newRow("letter from the device text") << "F: (1,0,0) QMEMU X"
                                                 << "HL-DT-ST"
                                                 << "BD-RE BH16NS40"
                                                 << "F: HL-DT-ST BD-RE BH16NS40";
    // A bare "D" still gains the colon, and an empty vendor leaves two blanks between the colon
    // and the product.
    QTest::newRow("empty vendor keeps both blanks") << "D"
                                                    << ""
                                                    << "Drive"
                                                    << "D:  Drive";
}

void tst_Startup::driveEntryText()
{
    QFETCH(QString, devicesEntry);
    QFETCH(QString, vendor);
    QFETCH(QString, product);
    QFETCH(QString, entry);
    TDeviceInfo info;
    info.VendorID = vendor;
    info.ProductID = product;
    QCOMPARE(unit_Init::DriveEntryText(devicesEntry, info), entry);
}

void tst_Startup::logColours_data()
{
    // passed goes to AddToLog, plain is expected while the log keeps its default palette, styled
    // after the palette turns dark.
    QTest::addColumn<QColor>("passed");
    QTest::addColumn<QColor>("plain");
    QTest::addColumn<QColor>("styled");
    // On a dark base the normal colour becomes the palette's text colour and totals, success and
    // error turn lighter, while navy stays as passed.
    const QColor styleText(230, 230, 230);
    QTest::newRow("normal") << LogColors::Normal << LogColors::Normal << styleText;
    QTest::newRow("totals") << LogColors::Totals << LogColors::Totals << QColor(98, 162, 228);
    QTest::newRow("success") << LogColors::Success << LogColors::Success << QColor(55, 221, 130);
    QTest::newRow("error") << LogColors::Error << LogColors::Error << QColor(228, 97, 97);
    QTest::newRow("navy unchanged") << LogColors::Navy << LogColors::Navy << LogColors::Navy;
}

void tst_Startup::logColours()
{
    QFETCH(QColor, passed);
    QFETCH(QColor, plain);
    QFETCH(QColor, styled);

    DialogTestHost host;
    Tfrm_InitFix advice(&host);
    advice.AddToLog(QString(), passed);   // an empty first line is a line of its own
    advice.AddToLog(QStringLiteral("plain"), passed);
    // The palette turns dark only after two lines are in, and those lines keep their plain
    // colours, so the colour is chosen as each line is added.
    QPalette dark = advice.mem_MainLog->palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    advice.mem_MainLog->setPalette(dark);
    advice.AddToLog(QString(), passed);
    advice.AddToLog(QStringLiteral("styled"), passed);
    // Blank lines carry no colour name, whatever colour was passed.
    const QList<ColouredLine> expected{{"", ""}, {"plain", plain.name()}, {"", ""}, {"styled", styled.name()}};
    QCOMPARE(ColouredLines(advice.mem_MainLog), expected);
}

// QTEST_MAIN creates a QApplication, which these tests need because they build widgets.
QTEST_MAIN(tst_Startup)
#include "tst_dialogs_startup.moc"

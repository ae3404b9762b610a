// The engine component over the real engine library and emulated drives: activation and its
// failures, the device road, burning and reading back, abort, erase and the threading contract.
#include "engine/api/EngineInterface.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/sessions/SectorSource.h"
#include "engine/sessions/SessionVolume.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Files.h"
#include "tests/support/Tones.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace emu = tessamond::devices::emu;
using namespace qmtest;

namespace {

// Builds one emulated drive for a description: the given letter and medium type code, a writer
// unless told otherwise, and the product name "Drive <letter>", which startUpScanRoad reads back
// as ProductID.
emu::Drive drive(QChar letter, int type, bool writer = true)
{
    return MakeDrive(letter, type, -1, writer, QStringLiteral("QMEMU"), QStringLiteral("Drive %1").arg(letter));
}

// What a program's handlers see of one run.
struct Events {
    // Names of events in arrival order, with a run of OnProcess events kept as one "process"
    // entry, so a whole burn reads as process, finalize, done however many progress events came.
    QStringList order;
    // Text of each OnBurnDone; an empty string marks success, so one entry per run is what the
    // tests expect.
    QStringList burnDone;
    QStringList eraseDone;
    // Count of every OnProcess event, including those folded into one "process" entry in order.
    int process = 0;
    // total starts at -1 so that wholeAtFinalize stays false when no progress figures ever arrived
    // before OnFinalize.
    double written = 0, total = -1;   // the newest figures
    bool wholeAtFinalize = false;     // the last figures before OnFinalize had all written
    // Set once any handler runs on a thread other than the application's; it never goes back to
    // false.
    bool offMainThread = false;
    // Each handler is connected with the sdk as its context object, so Qt queues a signal sent
    // from a worker thread to the sdk's own thread; check() then shows whether the component
    // really delivered its events there. The lambdas capture this, so the Events object must
    // outlive the sdk's connections.
    void attach(TFoxBurnerSDK &sdk)
    {
        QObject::connect(&sdk, &TFoxBurnerSDK::OnProcess, &sdk, [this](float, float, float, double w, double t) {
            ++process;
            written = w;
            total = t;
            // Consecutive progress events collapse into one entry, so order checks the sequence of
            // phases rather than how many progress events the pacing produced.
            if (order.isEmpty() || order.last() != "process")
                order << "process";
            check();
        });
        QObject::connect(&sdk, &TFoxBurnerSDK::OnFinalize, &sdk, [this] {
            order << "finalize";
            // Compared at the moment of finalizing: if held-back progress figures were sent only
            // after OnFinalize, written would still be below total here.
            wholeAtFinalize = total > 0 && written == total;
            check();
        });
        QObject::connect(&sdk, &TFoxBurnerSDK::OnBurnDone, &sdk, [this](const QString &e) {
            order << "done";
            burnDone << e;
            check();
        });
        QObject::connect(&sdk, &TFoxBurnerSDK::OnEraseDone, &sdk, [this](const QString &e) {
            eraseDone << e;
            check();
        });
    }
    // A logical or, so one handler off the main thread is enough to make the flag true for the
    // rest of the run.
    void check() { offMainThread = offMainThread || QThread::currentThread() != qApp->thread(); }
};

}   // namespace

// Each test works in one temporary folder holding the drive description, the source files, the
// images and the emulated media; init() empties it before every test function.
class TestEngineComponent : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // Path of drives.json in the temporary folder; every activation writes the emulated drive
    // description there.
    QString desc_;

    // Writes the description first, because the engine loads it on activation, then loads the real
    // library from the build folder. Success needs both an active component and a last error of 0.
    bool activate(TFoxBurnerSDK &sdk, const emu::Description &d)
    {
        UseDrives(desc_, d);
        sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
        sdk.SetActive(true);
        return sdk.Active() && sdk.LastError() == 0;
    }

    // An audio project of two tones of four seconds for a blank CD-R, its CD-Text in ISO 8859-1.
    void startAudioCd(TFoxBurnerSDK &sdk)
    {
        // One blank CD-R writer at D:, which becomes device 1 because the image writer is not
        // enabled here.
        emu::Description d;
        d.drives << drive('D', mtcCD_R);
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        QVERIFY(sdk.GetMediumInformation(0));
        // SetWriteCDTextInUnicode(0) keeps all CD-Text in the ISO 8859-1 block, which
        // cdTextReadsBackAsThePacksHoldIt relies on when it expects '?' for Japanese characters.
        QVERIFY2(sdk.SetProjectType(ptAudio) && sdk.SetWriteCDTextInUnicode(0), qPrintable(sdk.LastErrorText()));
        for (int i = 0; i < 2; ++i) {
            const QString wav = tmp_.filePath(QStringLiteral("tone%1.wav").arg(i));
            QString error;
            // Two tones at 440 and 880 Hz, four seconds each: the 4 + 4 seconds that the audio
            // tests count as 8 × 75 sectors plus the pause.
            QVERIFY2(MakeTone(wav, {.seconds = 4, .frequency = 440 * (i + 1)}, &error), qPrintable(error));
            QVERIFY2(sdk.AddFile(wav, "\\", ""), qPrintable(sdk.LastErrorText()));
        }
    }

    // An emulated DVD+R writer as device 2, the image writer as device 1.
    bool activateWriterAndImage(TFoxBurnerSDK &sdk)
    {
        // Only a DVD+R writer; with EnableImageDevice set afterwards the image writer takes device
        // number 1 and this drive moves to 2.
        emu::Description d;
        d.drives << drive('D', mtcDVD_PLUS_R);
        if (!activate(sdk, d))
            return false;
        // Must be set before GetDevices, because the device list, and so the numbering, is built
        // by that scan.
        sdk.EnableImageDevice = true;
        return sdk.GetDevices();
    }

    // A small compilation: three files with distinct contents and priorities (the first, low.txt,
    // in lowFolder when given).
    bool addProject(TFoxBurnerSDK &sdk, qint64 bigFileBytes = 0, const QString &lowFolder = {})
    {
        // Only NotAvailable makes the helper give up; any other failure of SetProjectType falls
        // through, and the AddFile calls below decide.
        if (!sdk.SetProjectType(ptData) && sdk.LastError() == tessamond::Err::NotAvailable)
            return false;
        // Names and priorities pair by index: low.txt gets 25, high.txt 100 and mid.txt 50, so
        // ordering by falling priority puts them as high, mid, low.
        const QStringList names{"low.txt", "high.txt", "mid.txt"};
        const QList<int> prio{25, 100, 50};
        for (int i = 0; i < names.size(); ++i) {
            // Only the first file, low.txt, may be placed elsewhere, so only the large file
            // crosses file systems in the copy test.
            const QString folder = i == 0 && !lowFolder.isEmpty() ? lowFolder : tmp_.filePath("src");
            // Each file starts with "content of <name>" (18 bytes for low.txt) and 3000 bytes of
            // 'a', 'b' or 'c', and low.txt alone gets bigFileBytes more bytes of 'b'; the readback
            // tests find the files in the image by these prefixes.
            const QString file = WriteFile(folder + "/" + names[i], QByteArray("content of ") + names[i].toUtf8()
                                                                        + QByteArray(3000, char('a' + i))
                                                                        + QByteArray(i == 0 ? bigFileBytes : 0, 'b'));
            // qFatal ends the whole test program, because a QVERIFY in a helper returning bool
            // could not stop the calling test.
            if (!sdk.AddFile(file, "\\docs", ""))
                qFatal("AddFile: %s", qPrintable(sdk.LastErrorText()));
            // The priority goes into each entry's UserParam, which the arrangement comparator in
            // burnToImageAndDriveReadsBackByteForByte compares.
            sdk.SetFileUserParam("\\docs\\" + names[i], prio[i]);
        }
        return true;
    }

private slots:
    // Qt Test runs init() before every test function, so each one starts with an empty folder and
    // a fresh drive description path.
    void init()
    {
        // Removing the folder and creating it again drops media, images and .part files left by
        // the previous test, which the tests that count *.part files depend on.
        QDir(tmp_.path()).removeRecursively();
        QDir().mkpath(tmp_.path());
        desc_ = tmp_.filePath("drives.json");
        // activationFailsCleanly sets this variable to a folder; clearing it here keeps that
        // override from reaching the tests that follow.
        qunsetenv("QUELLMORE_EMULATED_DRIVES");
    }

    void activationFailsCleanly_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("needle");
        // A code of 0 asks only for some nonzero error, for the rows where the component fails
        // before any engine code exists.
        QTest::addColumn<int>("code");   // 0: any failure
        QTest::newRow("library missing") << QString() << "libtessamond.so was not found" << 0;
        QTest::newRow("entry point missing")
            << QString(QM_FAKE_ENGINES_DIR "/noentry") << "lacks the entry point tessamond_create" << 0;
        QTest::newRow("wrong interface version") << QString(QM_FAKE_ENGINES_DIR "/oldabi") << "interface version 0" << 0;
        QTest::newRow("engine refuses to start")
            << QString(QM_BIN_DIR) << "drive service is down" << int(tessamond::Err::ActivationFailed);
        // The drive description's own failure, under the start's code.
        QTest::newRow("drive description unreadable")
            << QString(QM_BIN_DIR) << "Cannot read the drive description" << int(tessamond::Err::ActivationFailed);
    }
    // Covers each way activation can fail, then checks that the component stays inactive with an
    // error and that the failure leaves the process able to activate a working engine.
    void activationFailsCleanly()
    {
        QFETCH(QString, folder);
        QFETCH(QString, needle);
        QFETCH(int, code);
        emu::Description d;
        // Only the real library reads this error, so it matters in the "engine refuses to start"
        // row; the other rows fail before any engine starts.
        d.activationError = "The drive service is down";
        UseDrives(desc_, d);
        // The description rows point the variable at a folder, which cannot be read as a
        // description file.
        if (needle.contains("drive description")) {
            const QString folder = tmp_.filePath("folder.json");
            QVERIFY(QDir().mkpath(folder));
            qputenv("QUELLMORE_EMULATED_DRIVES", folder.toUtf8());
        }
        TFoxBurnerSDK sdk;
        // An empty folder string stands for the temporary folder, which holds no library, giving
        // the "library missing" row.
        sdk.LibraryFolder = folder.isEmpty() ? tmp_.path() : folder;
        sdk.SetActive(true);
        QVERIFY(!sdk.Active());
        QVERIFY(sdk.LastError() != 0);
        if (code)
            QCOMPARE(sdk.LastError(), code);
        QVERIFY2(sdk.LastErrorText().contains(needle), qPrintable(sdk.LastErrorText()));
        // An inactive component must refuse device scans and report zero devices rather than keep
        // an earlier list.
        QVERIFY(!sdk.GetDevices());
        QCOMPARE(sdk.DeviceCount(), 0);
        // The failure left no engine behind: a working library activates afterwards.
        TFoxBurnerSDK good;
        // Only one engine may be active in a process, so this succeeds only if the failed
        // activation released everything it took.
        QVERIFY(activate(good, emu::Description{}));
    }

    // The second component is refused while the first is active, and it succeeds once the first is
    // deactivated, so the slot is held per process and freed by SetActive(false).
    void oneActiveEnginePerProcess()
    {
        TFoxBurnerSDK a, b;
        QVERIFY(activate(a, emu::Description{}));
        b.LibraryFolder = QM_BIN_DIR;
        b.SetActive(true);
        QVERIFY(!b.Active());
        QVERIFY(b.LastErrorText().contains("already active"));
        a.SetActive(false);
        b.SetActive(true);
        QVERIFY(b.Active());
    }

    void startUpScanRoad()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        // The scan error set in the description reaches the program unchanged as LastError: 5 in,
        // 5 out.
        d.scanError = 5;
        QVERIFY(activate(sdk, d));
        QVERIFY(!sdk.GetDevices());
        QCOMPARE(sdk.LastError(), 5);

        // Only a reader: the writer scan finds nothing, the full scan lists it.
        d.scanError = 0;
        d.drives << drive('F', mtcCD_ROM, false);
        tessamond::Status error;
        // The description is rewritten while the engine stays active, and the next GetDevices sees
        // the new drive, so each scan reads the description again.
        QVERIFY(emu::writeDescription(desc_, d, error));
        QVERIFY(sdk.GetDevices());
        // The read-only drive is left out while BurningDevicesOnly keeps its default, and appears
        // once the option is cleared.
        QCOMPARE(sdk.DeviceCount(), 0);
        sdk.BurningDevicesOnly = false;
        QVERIFY(sdk.GetDevices());
        QCOMPARE(sdk.DeviceCount(), 1);
        // Device entries begin with the drive letter, and devices are numbered from 1.
        QCOMPARE(sdk.GetDevicesEntry(1).at(0), QChar('F'));
        QVERIFY(sdk.GetDeviceInfo(1));
        QCOMPARE(sdk.GetDeviceInfoEntry(1).ProductID, QStringLiteral("Drive F"));

        // The image writer is device 1 and the drives follow.
        sdk.EnableImageDevice = true;
        QVERIFY(sdk.GetDevices());
        QCOMPARE(sdk.DeviceCount(), 2);
        QVERIFY(sdk.GetDevicesEntry(1).at(0).isLetter());
        QCOMPARE(sdk.GetDevicesEntry(2).left(2), QStringLiteral("F:"));

        // The alternative scan method of a reactivation lists the same drives.
        sdk.SetActive(false);
        // The scan method is taken at activation, so it is set between SetActive(false) and
        // SetActive(true) and then shows in ASPIType.
        sdk.InitASPIType = atWinASPI;
        sdk.SetActive(true);
        QCOMPARE(sdk.ASPIType, atWinASPI);
        QVERIFY(sdk.GetDevices());
        QCOMPARE(sdk.DeviceCount(), 2);
    }

    void mediumSessionAndTrackQueriesOnTheBurnDevice()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcDVD_PLUS_R) << drive('E', mtcCD_R);
        // A 40-sector image carrying the ISO 9660 volume descriptor signature at sector 16, enough
        // for the track to be reported as ISO 9660; its size gives SessionSize 40.
        QByteArray iso(40 * 2048, 0);
        iso.replace(16 * 2048, 6,
                    QByteArray("\x01"
                               "CD001",
                               6));
        d.drives[1].medium.sessions << emu::Session{{emu::dataTrack(WriteFile(tmp_.filePath("t.iso"), iso))}};
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        // Device 2 is the CD-R at E:, whose one open session makes the medium an incomplete disc
        // with LastSession 1.
        QVERIFY(sdk.SetBurnDevice(2));
        QCOMPARE(sdk.BurnDevice(), 2);
        QVERIFY(sdk.GetMediumInformation(0));
        QCOMPARE(sdk.MediumInformation.MediumTypeCode, int(mtcCD_R));
        QCOMPARE(sdk.MediumInformation.MediumStatus, int(mtIncompleteDisk));
        QCOMPARE(sdk.MediumInformation.LastSession, 1);
        QVERIFY(sdk.GetSessionInformation(0, 1));
        QCOMPARE(sdk.SessionInformation.SessionSize, 40);
        QVERIFY(sdk.GetTrackInformation(0, 1));
        QCOMPARE(sdk.TrackInformation.FileSystem, int(fstISO9660));
        // Failed queries clear their records.
        QVERIFY(!sdk.GetSessionInformation(0, 2));
        QCOMPARE(sdk.SessionInformation.SessionSize, 0);
        QVERIFY(!sdk.GetTrackInformation(0, 9));
        QCOMPARE(sdk.TrackInformation.Size, 0);
        QVERIFY(!sdk.LastErrorText().isEmpty());
        // Device 7 is outside the two-drive list; the failure also clears MediumTypeCode from the
        // query just before it.
        QVERIFY(!sdk.GetMediumInformation(7));
        QCOMPARE(sdk.MediumInformation.MediumTypeCode, 0);

        // Speeds of a CD writer: 48x down to 4x, in steps the drive offers.
        QVERIFY(sdk.GetMediumInformation(0));
        // -1 asks for the fastest speed, 7200 here, shown as 48x; speeds are in the units
        // SpeedToText divides by 150.
        sdk.SetBurnSpeed(-1);
        QCOMPARE(sdk.BurnSpeed(), 7200);
        QCOMPARE(sdk.SpeedToText(sdk.BurnSpeed()), QStringLiteral("48x"));
        // 7050 lies just under 48x (7200) and comes out as 32x, so a request between steps falls
        // to the next lower step offered; 1 falls to the slowest step, 4x.
        sdk.SetBurnSpeed(7050);
        QCOMPARE(sdk.SpeedToText(sdk.BurnSpeed()), QStringLiteral("32x"));
        sdk.SetBurnSpeed(1);
        QCOMPARE(sdk.SpeedToText(sdk.BurnSpeed()), QStringLiteral("4x"));
    }

    // low.txt is large: its data goes from the source into the disc and the image file without a
    // copy through memory. On another file system than both (a USB stick's files made into an
    // image on the home folder) the kernel refuses that copy, and the data is read through the
    // buffer instead, a buffer's size at a time.
    void burnToImageAndDriveReadsBackByteForByte_data()
    {
        // When true, low.txt is written to /dev/shm, which must sit on a different file system
        // from the temporary folder.
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("one file system") << false;
        QTest::newRow("large file on another file system") << true;
    }
    void burnToImageAndDriveReadsBackByteForByte()
    {
        QFETCH(bool, elsewhere);
        QTemporaryDir other(QStringLiteral("/dev/shm/qm-source-XXXXXX"));
        if (elsewhere) {
            // The two st_dev fields of stat tell whether the folders share a file system; the row
            // is skipped when they do or when /dev/shm cannot be used.
            struct stat here {
            }, there{};
            if (!other.isValid() || ::stat(QFile::encodeName(tmp_.path()).constData(), &here) != 0
                || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
                QSKIP("needs /dev/shm on another file system than the temporary folder");
        }
        TFoxBurnerSDK sdk;
        QVERIFY(activateWriterAndImage(sdk));
        // 3000001 extra bytes make low.txt large and leave the data off a 2048-byte boundary, so
        // zero padding follows it in the image.
        QVERIFY(addProject(sdk, 3000001, elsewhere ? other.path() : QString()));
        Events ev;
        ev.attach(sdk);
        QThread *comparatorThread = nullptr;
        // DirectConnection runs the comparator in the thread that emits it, which is the only way
        // its bool& result can reach the engine; the test checks that this thread is the worker
        // that called Prepare.
        connect(
            &sdk, &TFoxBurnerSDK::OnCompareFilesForArrangement, this,
            [&](const TFileEntry &a, const TFileEntry &b, bool &first) {
                comparatorThread = QThread::currentThread();
                // true places a before b, so higher UserParam values come first on the disc.
                first = a.UserParam > b.UserParam;
            },
            Qt::DirectConnection);

        // Prepared once for the emulated DVD+R and written to it, then the same prepared image
        // to the image writer: the disc holds exactly the image's bytes.
        QVERIFY(sdk.SetBurnDevice(2));
        bool prepared = false, burned = false;
        // Written by the worker and read by the OnBurnDone handler on the main thread, so it is
        // atomic; doneBeforeReturn is true only if the done event was delivered before Burn()
        // returned.
        std::atomic<bool> burnReturned{false};
        bool doneBeforeReturn = false;
        connect(&sdk, &TFoxBurnerSDK::OnBurnDone, this, [&] { doneBeforeReturn = !burnReturned; });
        QThread *worker = nullptr;
        // Prepare and Burn run together on one worker thread; the results are read after
        // RunOnWorker returns.
        RunOnWorker([&] {
            worker = QThread::currentThread();
            prepared = sdk.Prepare();
            burned = sdk.Burn();
            burnReturned = true;
        });
        QVERIFY2(prepared && burned, qPrintable(sdk.LastErrorText()));
        QVERIFY(doneBeforeReturn);
        QCOMPARE(comparatorThread, worker);
        // Exactly one OnBurnDone, with an empty text, is how a successful run ends.
        QCOMPARE(ev.burnDone, QStringList{QString()});
        QCOMPARE(ev.order, (QStringList{"process", "finalize", "done"}));
        QVERIFY(ev.process >= 1);
        // Progress events are spaced out; the figures held back still arrive before the end.
        QVERIFY2(ev.wholeAtFinalize, qPrintable(QStringLiteral("%1 of %2").arg(ev.written).arg(ev.total)));
        QVERIFY(!ev.offMainThread);

        const QString imagePath = tmp_.filePath("out.iso");
        QVERIFY(sdk.SetBurnDevice(1));
        QVERIFY(sdk.SetImageFilePath(imagePath));
        // Assigning a fresh Events keeps the same object that the lambdas from attach() point to,
        // so the counters restart for the image burn without connecting again.
        ev = Events{};
        // The image burn calls Burn() without Prepare again: the project prepared for the DVD+R is
        // reused for the image writer.
        RunOnWorker([&] { burned = sdk.Burn(); });
        QVERIFY2(burned, qPrintable(sdk.LastErrorText()));
        QCOMPARE(ev.burnDone.size(), 1);
        const QByteArray image = ReadFile(imagePath);
        QCOMPARE(image.size(), sdk.ImageSize());
        // After a successful burn the image is at its final name and no .part file remains beside
        // it.
        QVERIFY(!QFile::exists(imagePath + ".part"));
        // The comparator placed the files by falling priority.
        const qsizetype high = image.indexOf("content of high.txt"), mid = image.indexOf("content of mid.txt"),
                        low = image.indexOf("content of low.txt");
        QVERIFY(high > 0 && high < mid && mid < low);
        // 3018 is the 18-byte "content of low.txt" plus its 3000 'a' bytes; the 3000001 'b' bytes
        // follow, then a zero byte of padding.
        QCOMPARE(image.mid(low, 3018), QByteArray("content of low.txt") + QByteArray(3000, 'a'));
        QVERIFY(image.mid(low + 3018, 3000001) == QByteArray(3000001, 'b'));
        QCOMPARE(image.at(low + 3018 + 3000001), '\0');

        emu::Medium m;
        tessamond::Status error;
        // Reads the emulated D: medium from the description's folder to reach the raw track file
        // the burn produced.
        QVERIFY(emu::readMedium(desc_, 'D', m, error));
        QCOMPARE(m.sessions.size(), 1);
        const QByteArray disc = ReadFile(m.sessions[0].tracks[0].file);
        // The disc holds whole 2048-byte sectors: the image size rounded up, e.g. 4097 bytes would
        // give 6144.
        QCOMPARE(disc.size(), (image.size() + 2047) / 2048 * 2048);
        QVERIFY(disc.left(image.size()) == image);
        QVERIFY(sdk.SetBurnDevice(2));
        QVERIFY(sdk.GetMediumInformation(0));
        // MediumUsedSize is in bytes and equals the padded track file, not the unpadded image.
        QCOMPARE(sdk.MediumInformation.MediumUsedSize, disc.size());
    }

    // Each fault must end in exactly one OnBurnDone whose text contains the needle, and the disc
    // must stay unchanged.
    void burnFailuresEndWithOneBurnDone_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("needle");
        QTest::newRow("abort") << "abort"
                               << "aborted";
        QTest::newRow("write error") << "write"
                                     << "Write error at sector 3";
        QTest::newRow("not prepared") << "unprepared"
                                      << "prepare";
        QTest::newRow("no disc") << "nodisc"
                                 << "no disc";
    }
    void burnFailuresEndWithOneBurnDone()
    {
        QFETCH(QString, fault);
        QFETCH(QString, needle);
        TFoxBurnerSDK sdk;
        emu::Description d;
        // mtcNone gives a drive with no disc for the "no disc" row.
        d.drives << drive('D', fault == "nodisc" ? mtcNone : mtcCD_R);
        if (fault == "abort") {
            d.pace = 1;   // 150 KB/s: several seconds for this project
            d.drives[0].writeSpeeds = {150};
        }
        // A write failure at sector 3 of the burn, whose number the expected text repeats.
        if (fault == "write")
            d.drives[0].faults.writeErrorAtSector = 3;
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        // 2 MiB of extra data in low.txt makes the burn long enough for the abort to land
        // mid-write.
        QVERIFY(addProject(sdk, 2 * 1024 * 1024));
        Events ev;
        ev.attach(sdk);
        // Aborts on the first progress event, from the main thread, while the worker is still
        // burning.
        if (fault == "abort")
            connect(&sdk, &TFoxBurnerSDK::OnProcess, this, [&] { sdk.Abort(); });
        // A 64 KiB cache, much smaller than the project's data.
        sdk.Options.CacheSize = 64 * 1024;
        bool burned = true;
        RunOnWorker([&] {
            // The "unprepared" row skips Prepare, so Burn itself must refuse; a failing Prepare in
            // other rows only logs, and Burn is still tried.
            if (fault != "unprepared" && !sdk.Prepare())
                qWarning("%s", qPrintable(sdk.LastErrorText()));
            burned = sdk.Burn();
        });
        QVERIFY(!burned);
        QVERIFY(sdk.LastError() != 0);
        QCOMPARE(ev.burnDone.size(), 1);
        QVERIFY2(ev.burnDone[0].contains(needle, Qt::CaseInsensitive), qPrintable(ev.burnDone[0]));
        QCOMPARE(ev.order.last(), QStringLiteral("done"));
        // Waits so that a late second OnBurnDone, had it been sent, would arrive before the count
        // is checked again.
        QTest::qWait(50);   // nothing else arrives afterwards
        QCOMPARE(ev.burnDone.size(), 1);
        // The disc is unchanged.
        if (fault != "nodisc") {
            QVERIFY(sdk.GetMediumInformation(0));
            // A failed or aborted burn leaves the blank CD-R still reported as empty.
            QCOMPARE(sdk.MediumInformation.MediumStatus, int(mtEmptyDisk));
        }
    }

    void eraseStartsAndReportsOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("doneText");
        QTest::newRow("CD-RW") << int(mtcCD_RW) << QString() << true << QString();
        QTest::newRow("BD-RE full") << int(mtcBluray_RE) << QString() << true << QString();
        QTest::newRow("drive refuses") << int(mtcDVD_PLUS_RW) << "Erase refused by the drive" << true
                                       << "Erase refused by the drive";
        // A CD-R cannot be erased and an empty drive has nothing to erase, so Erase must return
        // false at once.
        QTest::newRow("CD-R") << int(mtcCD_R) << QString() << false << QString();
        QTest::newRow("no disc") << int(mtcNone) << QString() << false << QString();
    }
    void eraseStartsAndReportsOnce()
    {
        QFETCH(int, type);
        QFETCH(QString, refusal);
        QFETCH(bool, starts);
        QFETCH(QString, doneText);
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', type);
        d.drives[0].faults.eraseRefused = refusal;
        const QString image = WriteFile(tmp_.filePath("x.img"), QByteArray(2048 * 20, 'x'));
        // Each medium except the empty drive gets one 20-sector data session, so the erase has
        // something to remove.
        if (type != mtcNone)
            d.drives[0].medium.sessions << emu::Session{{emu::dataTrack(image)}};
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        Events ev;
        ev.attach(sdk);
        // Only the CD-RW row asks for an eject, so the tray log is compared against "eject\n"
        // there and against nothing elsewhere.
        const bool ejectAfter = QString(QTest::currentDataTag()) == "CD-RW";
        // The first argument is false only for the "BD-RE full" row; the other rows pass true.
        const bool started = sdk.Erase(QString(QTest::currentDataTag()) != "BD-RE full", ejectAfter);
        QCOMPARE(started, starts);
        // When Erase refuses, the error is already set on return and no OnEraseDone follows, even
        // after 100 ms of event processing.
        if (!starts) {
            QVERIFY(sdk.LastError() != 0);
            QVERIFY(!sdk.LastErrorText().isEmpty());
            QTest::qWait(100);
            QVERIFY(ev.eraseDone.isEmpty());
            return;
        }
        // QTRY_COMPARE runs the event loop until the done event arrives; Erase returned before the
        // work ended.
        QTRY_COMPARE(ev.eraseDone.size(), 1);
        QCOMPARE(ev.eraseDone[0], doneText);
        QVERIFY(!ev.offMainThread);
        QVERIFY(sdk.GetMediumInformation(0));
        // A finished erase leaves no session; a refused one leaves the medium's one session.
        QCOMPARE(sdk.MediumInformation.LastSession, doneText.isEmpty() ? 0 : 1);
        QCOMPARE(ReadFile(emu::mediumFolder(desc_, 'D') + "/tray.log"), QByteArray(ejectAfter ? "eject\n" : ""));
        QTest::qWait(50);
        QCOMPARE(ev.eraseDone.size(), 1);
    }

    // Deactivating during an erase must wait for it and deliver its OnEraseDone, yet must not
    // deliver other objects' queued events during that wait.
    void deactivationWaitsForARunningErase()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        // pace 1 slows the emulated drive, so the erase is still running when SetActive(false) is
        // called.
        d.pace = 1;
        d.drives << drive('D', mtcCD_RW);
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        int done = 0;
        connect(&sdk, &TFoxBurnerSDK::OnEraseDone, this, [&] { ++done; });
        // An event of another object, queued before the wait: the wait must not deliver it (a
        // window would be re-entered in the middle of its handler).
        QObject other;
        bool otherDelivered = false;
        // Queued before the erase starts, so a wait that ran the whole event loop would deliver it
        // early.
        QMetaObject::invokeMethod(
            &other, [&] { otherDelivered = true; }, Qt::QueuedConnection);
        QVERIFY(sdk.Erase(true, false));
        sdk.SetActive(false);   // must neither hang nor lose the event
        // The done event was delivered inside SetActive(false), counted exactly once.
        QCOMPARE(done, 1);
        QVERIFY(!otherDelivered);
        // The other object's call is delivered later by the normal event loop, so it was held back
        // and not lost.
        QTRY_VERIFY(otherDelivered);
    }

    void trayCommandsReachTheDrive()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcCD_R) << drive('E', mtcCD_R);
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        // All three commands target device 2, drive E:, and its tray log records them in the order
        // sent.
        sdk.UnlockDevice(2);
        sdk.EjectDevice(2);
        sdk.LoadMedium(2);
        QCOMPARE(ReadFile(emu::mediumFolder(desc_, 'E') + "/tray.log"), QByteArray("unlock\neject\nload\n"));
        // D: got no command, so no tray log is created for it.
        QVERIFY(!QFile::exists(emu::mediumFolder(desc_, 'D') + "/tray.log"));
        // There is no device 3 among two drives; the call fails and sets an error text.
        QVERIFY(!sdk.EjectDevice(3));
        QVERIFY(!sdk.LastErrorText().isEmpty());
    }

    // An audio CD burnt and read back: a copy is the same sectors as were burnt, every one from
    // address 0 (a first pause longer than the two seconds every CD has starts the track later).
    void audioCdRoadWithCdText_data()
    {
        // Each track's pause is given in seconds; two seconds is the pregap every CD has, so only
        // the extra seconds shift the start.
        QTest::addColumn<int>("firstPause");   // seconds
        QTest::newRow("first pause of two seconds") << 2;
        QTest::newRow("first pause of three seconds") << 3;
    }
    void audioCdRoadWithCdText()
    {
        QFETCH(int, firstPause);
        // 75 sectors per second of CD audio: a three-second first pause gives 75 sectors, two
        // seconds give 0.
        const qint64 shift = (firstPause - 2) * 75;   // sectors of the first pause from address 0 on
        TFoxBurnerSDK sdk;
        startAudioCd(sdk);
        // A failing QVERIFY inside startAudioCd only returns from that helper, so the test has to
        // check the failure itself and stop.
        if (QTest::currentTestFailed())
            return;
        // The path "\\" sets the disc's CD-Text and its 13-digit catalogue number, which later
        // opens the CUE sheet as CATALOG.
        QVERIFY(sdk.SetAudioFileProperty("\\", "The Album", "The Band", "", "", "", "", "4006381333931", 0));
        // "01" and "02" name the tracks in the order the files were added; track 2 gets a
        // one-second pause.
        QVERIFY(sdk.SetAudioFileProperty("01", "First Song", "Singer", "", "", "", "", "", firstPause));
        QVERIFY(sdk.SetAudioFileProperty("02", "Second Song", "Singer", "", "", "", "", "USABC9900002", 1));
        QVERIFY2(sdk.Prepare(), qPrintable(sdk.LastErrorText()));
        Events ev;
        ev.attach(sdk);
        bool burned = false;
        RunOnWorker([&] { burned = sdk.Burn(); });
        QVERIFY2(burned, qPrintable(sdk.LastErrorText()));
        QCOMPARE(ev.burnDone, QStringList{QString()});

        QVERIFY(sdk.GetMediumInformation(0));
        QCOMPARE(sdk.MediumInformation.ExtendedMediumType, int(emtAudioCD));
        QCOMPARE(sdk.MediumInformation.MediumStatus, int(mtCompleteDisk));
        QCOMPARE(sdk.MediumInformation.LastTrack, 2);
        QVERIFY(sdk.GetTrackInformation(0, 1));
        // Track 1 starts at sector 0, or 75 with a three-second first pause.
        QCOMPARE(qint64(sdk.TrackInformation.StartAddress), shift);
        QVERIFY(sdk.GetTrackInformation(0, 2));
        QCOMPARE(sdk.TrackInformation.Format, int(tfAudio));
        // Track, session and used space in one unit: sectors (2048 bytes each in the byte figures),
        // 4 + 1 + 4 seconds of 75 sectors.
        qint64 trackSectors = 0;
        for (int t = 1; t <= 2; ++t) {
            QVERIFY(sdk.GetTrackInformation(0, t));
            trackSectors += sdk.TrackInformation.Size;
        }
        QVERIFY(sdk.GetSessionInformation(0, 1));
        // 4 + 1 + 4 seconds × 75 = 675 sectors: the pause before track 2 counts in the track
        // sizes, the extra first pause does not.
        QCOMPARE(trackSectors, qint64(9 * 75));
        QCOMPARE(qint64(sdk.SessionInformation.SessionSize), trackSectors);
        // In bytes at 2048 per sector: 675 × 2048 = 1,382,400.
        QCOMPARE(sdk.MediumInformation.MediumUsedSize, trackSectors * 2048);
        QVERIFY(sdk.GetCDTextTags(0));
        QCOMPARE(sdk.CDTextTags.Title, QStringLiteral("The Album"));
        QCOMPARE(sdk.CDTextTags.Performer, QStringLiteral("The Band"));
        TCDTextTags track;
        QVERIFY(sdk.GetCDTextTagsContents(2, track));
        QCOMPARE(track.Title, QStringLiteral("Second Song"));

        // Read back into a BIN: the same sectors as were burned.
        const QString bin = tmp_.filePath("copy.bin");
        ev = Events{};
        bool copied = false;
        // Reads the disc into copy.bin and writes copy.cue beside it, which is read back below.
        RunOnWorker([&] { copied = sdk.CreateImage(bin, "", ffBin, {1}, 8, false); });
        QVERIFY2(copied, qPrintable(sdk.LastErrorText()));
        QCOMPARE(ev.burnDone, QStringList{QString()});
        emu::Medium m;
        tessamond::Status error;
        QVERIFY(emu::readMedium(desc_, 'D', m, error));
        QCOMPARE(ReadFile(bin), ReadFile(m.sessions[0].tracks[0].file));
        // The sheet carries the disc's catalogue number, the ISRC and the pause before track 2.
        QCOMPARE(QFileInfo(bin).size(), (9 * 75 + shift) * 2352);
        const QString cue = QString::fromUtf8(ReadFile(tmp_.filePath("copy.cue")));
        QVERIFY2(cue.startsWith("CATALOG 4006381333931\r\n"), qPrintable(cue));
        // With the shift, track 1 has one second of pregap (INDEX 00 at 0, INDEX 01 at 00:01:00),
        // and track 2's indexes move one second later than without it.
        const QString first = shift ? QStringLiteral("    INDEX 00 00:00:00\r\n    INDEX 01 00:01:00\r\n")
                                    : QStringLiteral("    INDEX 01 00:00:00\r\n");
        const QString second = shift ? QStringLiteral("    INDEX 00 00:05:00\r\n    INDEX 01 00:06:00\r\n")
                                     : QStringLiteral("    INDEX 00 00:04:00\r\n    INDEX 01 00:05:00\r\n");
        QVERIFY2(cue.contains("  TRACK 01 AUDIO\r\n" + first + "  TRACK 02 AUDIO\r\n    ISRC USABC9900002\r\n" + second),
                 qPrintable(cue));
    }

    // The CD-Text read back from a burnt disc is what its packs hold, as a drive reads it: what ISO
    // 8859-1 lacks as '?', the texts that did not fit shortened as the burn's notes say.
    void cdTextReadsBackAsThePacksHoldIt()
    {
        TFoxBurnerSDK sdk;
        startAudioCd(sdk);
        if (QTest::currentTestFailed())
            return;
        // Six texts of 208 characters for the disc and each track: more than one block holds.
        const auto text = [](int owner, int field) { return QStringLiteral("%1-%2 ").arg(owner).arg(field).repeated(52); };
        QVERIFY(sdk.SetAudioFileProperty("\\", "\u65e5\u672c\u306e\u30a2\u30eb\u30d0\u30e0", text(0, 1), text(0, 2), text(0, 3),
                                         text(0, 4), text(0, 5), "", 0));
        for (int t = 1; t <= 2; ++t)
            QVERIFY(sdk.SetAudioFileProperty(QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0')), text(t, 0), text(t, 1),
                                             text(t, 2), text(t, 3), text(t, 4), text(t, 5), "", 2));
        QVERIFY2(sdk.Prepare(), qPrintable(sdk.LastErrorText()));
        bool burned = false;
        RunOnWorker([&] { burned = sdk.Burn(); });
        QVERIFY2(burned, qPrintable(sdk.LastErrorText()));

        QVERIFY2(sdk.GetCDTextTags(0), qPrintable(sdk.LastErrorText()));
        QCOMPARE(sdk.CDTextTags.Title, QString("???????"));
        const QString notes = sdk.AudioNotes().join('\n');
        QVERIFY2(notes.contains("replaced by '?'"), qPrintable(notes));
        TCDTextTags track;
        QVERIFY(sdk.GetCDTextTagsContents(1, track));
        // The title is shorter than 208 characters but still a prefix of the original, so
        // shortening only cut off its end.
        QVERIFY2(track.Title.size() < 208 && text(1, 0).startsWith(track.Title), qPrintable(track.Title));
        // The note gives both lengths, and the shorter one must equal the title read back from the
        // disc.
        QVERIFY2(notes.contains(
                     QStringLiteral("the title of track 01 was shortened from 208 to %1 characters").arg(track.Title.size())),
                 qPrintable(notes));
    }

    // A file whose audio ends before the length it was added with (a FLAC file cut short after it
    // was written) becomes a track of its full length, the rest silent, and the burn notes it,
    // whether the drive takes the tracks as they are decoded at once or in order at its pace.
    // An audio file that cannot be used reaches the program under the engine's own code with the
    // decoder's text: refused when it is added, or gone by the time the disc or image is written.
    void audioSourceFailureKeepsTheEngineCode_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("code");
        QTest::newRow("add a missing file") << "add" << int(tessamond::Err::AddFileFailed);
        // The emulated drive reports whatever its data source failed with as ReadFailed.
        QTest::newRow("gone before the disc is written") << "disc" << int(tessamond::Err::ReadFailed);
        QTest::newRow("gone before the image is written") << "image" << int(tessamond::Err::ImageFileFailed);
    }
    void audioSourceFailureKeepsTheEngineCode()
    {
        QFETCH(QString, when);
        QFETCH(int, code);
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcCD_R);
        QVERIFY(activate(sdk, d));
        sdk.EnableImageDevice = true;
        QVERIFY(sdk.GetDevices());
        // Device 1 is the image writer, enabled above, and device 2 is the CD-R.
        QVERIFY(sdk.SetBurnDevice(when == "image" ? 1 : 2));
        if (when == "image")
            QVERIFY(sdk.SetImageFilePath(tmp_.filePath("audio.bin")));
        else
            QVERIFY(sdk.GetMediumInformation(0));
        QVERIFY(sdk.SetProjectType(ptAudio));
        const QString tone = tmp_.filePath("leaves.wav");
        QString error;
        QVERIFY2(MakeTone(tone, {.seconds = 4}, &error), qPrintable(error));
        bool ok = true;
        if (when == "add") {
            // Removed before AddFile, so the failure comes when adding; the other rows remove it
            // after Prepare, so it comes during Burn.
            QVERIFY(QFile::remove(tone));
            ok = sdk.AddFile(tone, "\\", "");
        } else {
            QVERIFY2(sdk.AddFile(tone, "\\", ""), qPrintable(sdk.LastErrorText()));
            QVERIFY2(sdk.Prepare(), qPrintable(sdk.LastErrorText()));
            QVERIFY(QFile::remove(tone));
            RunOnWorker([&] { ok = sdk.Burn(); });
        }
        QVERIFY(!ok);
        QCOMPARE(sdk.LastError(), code);
        // The text names only the file, not its folder, and is the same in all three rows while
        // the code differs.
        QCOMPARE(sdk.LastErrorText(), QStringLiteral("Cannot decode \"leaves.wav\": the file does not exist"));
    }

    void audioBurnNotesAFileCutShort_data()
    {
        QTest::addColumn<double>("pace");
        QTest::newRow("as fast as it can") << 0.0;
        QTest::newRow("at a drive's pace") << 1.0;
    }
    void audioBurnNotesAFileCutShort()
    {
        QFETCH(double, pace);
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.pace = pace;
        emu::Drive dr = drive('D', mtcCD_R);
        // A single fast write speed keeps the paced row short; the row with pace 0 is unaffected.
        dr.writeSpeeds = {176400};   // 1,000x: the paced burn takes a moment
        d.drives << dr;
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        QVERIFY(sdk.GetMediumInformation(0));
        QVERIFY(sdk.SetProjectType(ptAudio));
        const QString whole = tmp_.filePath("whole.wav"), cut = tmp_.filePath("cut.flac");
        QString error;
        QVERIFY2(MakeTone(whole, {.seconds = 5}, &error), qPrintable(error));
        // Eight seconds of stereo FLAC, about to be cut to half its bytes while it stays listed at
        // eight seconds.
        QVERIFY2(MakeTone(cut, {.seconds = 8, .output = {"-ac", "2", "-c:a", "flac"}}, &error), qPrintable(error));
        const QByteArray flac = ReadFile(cut);
        // Truncating at half the bytes ends the audio early; the decoder is expected to report it
        // while the track keeps its length.
        WriteFile(cut, flac.left(flac.size() / 2));
        for (const QString &file : {whole, cut})
            QVERIFY2(sdk.AddFile(file, "\\", ""), qPrintable(sdk.LastErrorText()));
        QVERIFY2(sdk.Prepare(), qPrintable(sdk.LastErrorText()));
        bool burned = false;
        RunOnWorker([&] { burned = sdk.Burn(); });
        QVERIFY2(burned, qPrintable(sdk.LastErrorText()));
        const QString notes = sdk.AudioNotes().join('\n');
        QVERIFY2(notes.contains("\"cut.flac\" ended") && notes.contains("the rest of the track is silent"), qPrintable(notes));
        // The intact WAV must not be named in the notes, so only the short file is reported.
        QVERIFY2(!notes.contains("whole.wav"), qPrintable(notes));
        QVERIFY(sdk.GetTrackInformation(0, 2));
        // Track 2 keeps its full eight seconds, 600 sectors, with silence in place of the missing
        // audio.
        QCOMPARE(qint64(sdk.TrackInformation.Size), qint64(8 * 75));
    }

    void continuedDiscKeepsEarlierFiles_data()
    {
        // A CD-R adds a second session, while a DVD+RW grows its one session in place.
        QTest::addColumn<int>("type");
        QTest::newRow("CD-R: a second session") << int(mtcCD_R);
        QTest::newRow("DVD+RW: grown in place") << int(mtcDVD_PLUS_RW);
    }
    void continuedDiscKeepsEarlierFiles()
    {
        QFETCH(int, type);
        const bool inPlace = type == mtcDVD_PLUS_RW;
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', type);
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        QVERIFY(addProject(sdk));
        sdk.Options.VolumeLabel = "FIRST";
        // Without finalizing, the disc stays open for the second burn.
        sdk.Options.Switches.remove(osFinalize);
        bool ok = false;
        RunOnWorker([&] { ok = sdk.Prepare() && sdk.Burn(); });
        QVERIFY2(ok, qPrintable(sdk.LastErrorText()));

        // Import the session as the base of the next one.
        sdk.ClearAll();
        // Set after ClearAll and before SetProjectType, so the imported session becomes the base
        // of the new project, whose label and /docs tree are checked next.
        sdk.SessionToContinue = 0;
        sdk.SetProjectType(ptData);
        QVERIFY2(sdk.LastError() == 0, qPrintable(sdk.LastErrorText()));
        QVERIFY(sdk.GetISOVolumeInformation());
        QCOMPARE(sdk.ISOVolumeInformation.VolumeLabel, QStringLiteral("FIRST"));
        TFileEntries entries;
        QVERIFY(sdk.LoadDirectory("\\docs", entries));
        QCOMPARE(entries.size(), 3);
        // A UDF project does not suit a session without UDF.
        sdk.SetProjectType(ptUDFDVD);
        QCOMPARE(sdk.LastError(), int(tessamond::Err::IncompatibleSession));
        sdk.SetProjectType(ptData);
        QVERIFY(sdk.LastError() == 0);

        QVERIFY(sdk.AddFile(WriteFile(tmp_.filePath("src/extra.txt"), "the second session's own file"), "\\", ""));
        // Leaves /docs with two files and puts extra.txt at the root beside /docs, the two-and-two
        // counts read back below.
        QVERIFY(sdk.RemoveFile("mid.txt", "\\docs"));
        sdk.Options.VolumeLabel = "SECOND";
        RunOnWorker([&] { ok = sdk.Prepare() && sdk.Burn(); });
        QVERIFY2(ok, qPrintable(sdk.LastErrorText()));
        QVERIFY(sdk.GetMediumInformation(0));
        QCOMPARE(sdk.MediumInformation.LastSession, inPlace ? 1 : 2);
        QVERIFY(sdk.GetSessionInformation(0, inPlace ? 1 : 2));
        const qint64 start = sdk.SessionInformation.StartAddress;
        // A session grown in place starts at sector 0; a second session on the CD-R starts after
        // the first.
        QCOMPARE(start == 0, inPlace);

        // The whole disc read into an image; the second session's tree holds the old files' data.
        const QString iso = tmp_.filePath("disc.iso");
        RunOnWorker([&] { ok = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY2(ok, qPrintable(sdk.LastErrorText()));
        tessamond::sessions::FileSectorSource src;
        tessamond::Status st;
        QVERIFY2(src.open(iso, st), qPrintable(st.text));
        tessamond::sessions::SessionVolume volume;
        // The volume is opened at the second session's start within the whole-disc image, so its
        // tree is the new one.
        QVERIFY2(volume.open(src, start, st), qPrintable(st.text));
        QCOMPARE(volume.isoVolumeLabel(), QStringLiteral("SECOND"));
        TFileEntries root, docs;
        QVERIFY(volume.loadDirectory("\\", root, st));
        QVERIFY(volume.loadDirectory("\\docs", docs, st));
        QCOMPARE(root.size(), 2);
        QCOMPARE(docs.size(), 2);
        tessamond::sessions::Node high;
        QVERIFY(volume.findNode("\\docs\\high.txt", high, st));
        QByteArray data(high.size, 0);
        QVERIFY(volume.read(high, 0, data.data(), data.size(), st));
        // high.txt was not added again, so its data is read from the first session's sectors
        // through the second session's tree.
        QCOMPARE(data, ReadFile(tmp_.filePath("src/high.txt")));
    }

    void abortedDiscCopyLeavesNoImage()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.pace = 1;
        d.drives << drive('D', mtcDVD_ROM, false);
        // Slow reads keep the copy running when the abort arrives on the first progress event.
        d.drives[0].readSpeeds = {150};   // about 14 seconds for this disc
        d.drives[0].medium.sessions << emu::Session{
            {emu::dataTrack(WriteFile(tmp_.filePath("disc.img"), QByteArray(2048 * 1024, 'r')))}};
        QVERIFY(activate(sdk, d));
        sdk.BurningDevicesOnly = false;
        QVERIFY(sdk.GetDevices());
        Events ev;
        ev.attach(sdk);
        connect(&sdk, &TFoxBurnerSDK::OnProcess, this, [&] { sdk.Abort(); });
        const QString iso = tmp_.filePath("copy.iso");
        bool copied = true;
        RunOnWorker([&] { copied = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY(!copied);
        QCOMPARE(ev.burnDone.size(), 1);
        QVERIFY(!ev.burnDone[0].isEmpty());
        // An aborted copy removes both the image and its temporary .part file.
        QVERIFY(!QFile::exists(iso));
        QVERIFY(!QFile::exists(iso + ".part"));
    }

    // A job's Cancel may come after it started its run and before the engine has entered it: the
    // run is cancelled all the same, and the next run is not.
    void abortBeforeTheRunStands()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcDVD_ROM, false);
        QFile f(tmp_.filePath("disc.img"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048 * 64, 'r'));
        f.close();
        d.drives[0].medium.sessions << emu::Session{{emu::dataTrack(f.fileName())}};
        QVERIFY(activate(sdk, d));
        sdk.BurningDevicesOnly = false;
        QVERIFY(sdk.GetDevices());
        Events ev;
        ev.attach(sdk);
        const QString iso = tmp_.filePath("copy.iso");
        bool copied = true;
        // Abort comes before any run exists; the following CreateImage must still be cancelled by
        // it.
        sdk.Abort();
        RunOnWorker([&] { copied = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY(!copied);
        QCOMPARE(ev.burnDone.size(), 1);
        QVERIFY(!ev.burnDone[0].isEmpty());
        QVERIFY(!QFile::exists(iso));
        // The abort was used up by the cancelled run, so this run succeeds and sends a second
        // OnBurnDone with an empty text.
        RunOnWorker([&] { copied = sdk.CreateImage(iso, "", ffISO, {1}, 8, false); });
        QVERIFY(copied);
        QCOMPARE(ev.burnDone.size(), 2);
        QVERIFY(ev.burnDone[1].isEmpty());
        QVERIFY(QFile::exists(iso));
    }

    // Sectors replaced by blank ones are told beside the successful copy; a clean copy tells nothing.
    void discCopyNotesReplacedSectors()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcDVD_ROM, false) << drive('E', mtcDVD_ROM, false);
        QFile f(tmp_.filePath("disc.img"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048 * 64, 'r'));
        f.close();
        for (emu::Drive &one : d.drives)
            one.medium.sessions << emu::Session{{emu::dataTrack(f.fileName())}};
        // Only drive D: gets unreadable sectors; the expected note names sectors 10-11.
        d.drives[0].faults.unreadable << emu::Unreadable{10, 2, -1};
        QVERIFY(activate(sdk, d));
        sdk.BurningDevicesOnly = false;
        QVERIFY(sdk.GetDevices());
        // Bad sectors are replaced by blank ones, so the copy succeeds instead of failing as in
        // discCopyFailureIsReadFailed.
        sdk.ReadErrorCorrectionParams.BlankBadSectors = true;
        Events ev;
        ev.attach(sdk);
        QStringList notesAtTheEnd;
        // Read inside the done handler, so the notes are already complete when OnBurnDone arrives.
        connect(&sdk, &TFoxBurnerSDK::OnBurnDone, this, [&] { notesAtTheEnd = sdk.ImageNotes(); });
        bool copied = false;
        RunOnWorker([&] { copied = sdk.CreateImage(tmp_.filePath("copy.iso"), "", ffISO, {1}, 8, false); });
        QVERIFY(copied);
        QCOMPARE(notesAtTheEnd, QStringList{"2 unreadable sectors were replaced by blank sectors: 10-11"});
        // Device 2 is E:, whose copy of the same image has no faults, so a clean copy leaves
        // ImageNotes empty.
        QVERIFY(sdk.SetBurnDevice(2));
        RunOnWorker([&] { copied = sdk.CreateImage(tmp_.filePath("copy.iso"), "", ffISO, {1}, 8, false); });
        QVERIFY(copied);
        QVERIFY(sdk.ImageNotes().isEmpty());
    }

    // A source file removed, cut short or rewritten between the preparation and the burn: the burn
    // fails as ReadFailed with the source's text, read through the buffer (a small file) or copied
    // by the kernel (a large one), and leaves nothing half-written on the disc or beside the image.
    void burnWithAVanishedSourceIsReadFailed_data()
    {
        QTest::addColumn<bool>("toImage");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("bigFileBytes");
        QTest::addColumn<QString>("needle");
        // The expected text joins the project path and the source path and says "it was modified",
        // though the row names say the file's time was put back.
        const QString rewritten = "/docs/low.txt\" (" + tmp_.filePath("src/low.txt")
                                  + ") changed since it was added: it was modified.";
        QTest::newRow("disc, small file removed") << false << "remove" << 0 << "low.txt";
        QTest::newRow("disc, large file cut short") << false << "cut" << 3000001 << "changed since it was added";
        QTest::newRow("image, large file removed") << true << "remove" << 3000001 << "low.txt";
        QTest::newRow("image, small file cut short") << true << "cut" << 0 << "changed since it was added";
        QTest::newRow("disc, small file rewritten with its time put back") << false << "rewrite" << 0 << rewritten;
        QTest::newRow("image, large file rewritten with its time put back") << true << "rewrite" << 3000001 << rewritten;
    }
    void burnWithAVanishedSourceIsReadFailed()
    {
        QFETCH(bool, toImage);
        QFETCH(QString, change);
        QFETCH(int, bigFileBytes);
        QFETCH(QString, needle);
        TFoxBurnerSDK sdk;
        QVERIFY(activateWriterAndImage(sdk));
        QVERIFY(addProject(sdk, bigFileBytes));
        const QString imagePath = tmp_.filePath("out.iso");
        QVERIFY(sdk.SetBurnDevice(toImage ? 1 : 2));
        if (toImage)
            QVERIFY(sdk.SetImageFilePath(imagePath));
        Events ev;
        ev.attach(sdk);
        bool prepared = false, burned = true;
        RunOnWorker([&] {
            prepared = sdk.Prepare();
            // The change happens between Prepare and Burn on the worker thread, after the sources
            // were checked at preparation.
            const QString low = tmp_.filePath("src/low.txt");
            if (change == "remove")
                QFile::remove(low);
            else if (change == "cut")
                QFile(low).resize(100);
            else if (!RewriteInPlace(low, QByteArray(QFileInfo(low).size(), 'r')))
                return;
            burned = sdk.Burn();
        });
        QVERIFY2(prepared, qPrintable(sdk.LastErrorText()));
        QVERIFY(!burned);
        QCOMPARE(sdk.LastError(), int(tessamond::Err::ReadFailed));
        QVERIFY2(sdk.LastErrorText().contains(needle), qPrintable(sdk.LastErrorText()));
        // The single OnBurnDone carries the same text as LastErrorText.
        QCOMPARE(ev.burnDone, QStringList{sdk.LastErrorText()});
        QVERIFY(!QFile::exists(imagePath));
        // Neither the temporary folder nor the emulated medium's folder may hold a .part file or a
        // new track image after the failure.
        QCOMPARE(QDir(tmp_.path()).entryList({"*.part"}).size(), 0);
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.part", "*.img"}).size(), 0);
        sdk.SetBurnDevice(2);
        QVERIFY(sdk.GetMediumInformation(0));
        // The burn failed before anything reached the disc, so the DVD+R still reads as empty.
        QCOMPARE(sdk.MediumInformation.MediumStatus, int(mtEmptyDisk));
    }

    // The target full while a large file's data is copied into it by the kernel: the target's
    // failure with the system's reason (not the source's), and nothing half-written is left.
    void burnToAFullTarget_data()
    {
        QTest::addColumn<bool>("toImage");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("disc") << false << int(tessamond::Err::WriteFailed) << "Cannot store the emulated disc data ";
        QTest::newRow("image file") << true << int(tessamond::Err::ImageFileFailed) << "Cannot write the image file ";
    }
    void burnToAFullTarget()
    {
        QFETCH(bool, toImage);
        QFETCH(int, code);
        QFETCH(QString, prefix);
        TFoxBurnerSDK sdk;
        QVERIFY(activateWriterAndImage(sdk));
        QVERIFY(addProject(sdk, 3000001));
        const QString imagePath = tmp_.filePath("out.iso");
        QVERIFY(sdk.SetBurnDevice(toImage ? 1 : 2));
        if (toImage)
            QVERIFY(sdk.SetImageFilePath(imagePath));
        bool prepared = false, burned = true;
        RunOnWorker([&] {
            prepared = sdk.Prepare();
            // The limit object is made after Prepare and lives until the lambda ends, so it covers
            // only the Burn; 1 MiB falls inside low.txt's 3 MB of data.
            FileSizeLimit full(1 << 20);   // inside the large file's data
            burned = sdk.Burn();
        });
        QVERIFY2(prepared, qPrintable(sdk.LastErrorText()));
        QVERIFY(!burned);
        QCOMPARE(sdk.LastError(), code);
        QVERIFY2(sdk.LastErrorText().startsWith(prefix), qPrintable(sdk.LastErrorText()));
        // The system's text for EFBIG ends the error text, after the target-specific prefix that
        // opens it.
        QVERIFY2(sdk.LastErrorText().endsWith(": " + QString::fromLocal8Bit(strerror(EFBIG))), qPrintable(sdk.LastErrorText()));
        QVERIFY(!QFile::exists(imagePath));
        QCOMPARE(QDir(tmp_.path()).entryList({"*.part"}).size(), 0);
        QCOMPARE(QDir(emu::mediumFolder(desc_, 'D')).entryList({"*.part", "*.img"}).size(), 0);
    }

    // A copy that fails reaches the program as ReadFailed with the inner step's text: the sectors
    // that could not be read, or the image file that could not be made.
    void discCopyFailureIsReadFailed_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("text");
        QTest::newRow("unreadable sectors") << "copy.iso"
                                            << "2 sectors could not be read: 10-11";
        // The missing folder makes creating the image file fail before any sector is read.
        QTest::newRow("image not created") << "missing/copy.iso"
                                           << "Cannot create \"";
    }
    void discCopyFailureIsReadFailed()
    {
        QFETCH(QString, image);
        QFETCH(QString, text);
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcDVD_ROM, false);
        d.drives[0].medium.sessions << emu::Session{
            {emu::dataTrack(WriteFile(tmp_.filePath("disc.img"), QByteArray(2048 * 64, 'r')))}};
        d.drives[0].faults.unreadable << emu::Unreadable{10, 2, -1};
        QVERIFY(activate(sdk, d));
        sdk.BurningDevicesOnly = false;
        QVERIFY(sdk.GetDevices());
        Events ev;
        ev.attach(sdk);
        bool copied = true;
        RunOnWorker([&] { copied = sdk.CreateImage(tmp_.filePath(image), "", ffISO, {1}, 8, false); });
        QVERIFY(!copied);
        QCOMPARE(sdk.LastError(), int(tessamond::Err::ReadFailed));
        QVERIFY2(sdk.LastErrorText().startsWith(text), qPrintable(sdk.LastErrorText()));
        QCOMPARE(ev.burnDone, QStringList{sdk.LastErrorText()});
        // Neither row leaves an image behind, including the unreadable-sectors row, where the file
        // could be created.
        QVERIFY(!QFile::exists(tmp_.filePath(image)));
    }

    void closeSessionThroughTheComponent()
    {
        TFoxBurnerSDK sdk;
        emu::Description d;
        d.drives << drive('D', mtcCD_R);
        QVERIFY(activate(sdk, d));
        QVERIFY(sdk.GetDevices());
        // A blank CD-R has no session, so closing one fails with a "no session" text.
        QVERIFY(!sdk.CloseSession(sdk.BurnDevice()));
        QVERIFY(sdk.LastErrorText().contains("no session"));
    }
};

// QTEST_MAIN gives the test an application object and its event loop, which the queued signals and
// the QTRY macros rely on.
QTEST_MAIN(TestEngineComponent)
#include "tst_engine_component.moc"

// Fuzz harness of continued discs: a multisession disc in an emulated drive, one of its sessions
// imported as the base of a new one (SetProjectType with SessionToContinue), a file added, the new
// session laid out and, when the input asks, burned (a disc written in place also gets its volume
// descriptors at sector 16 replaced). The engine library runs as the programs load it.
//
// Input:
//   byte 0   the disc: CD-R, DVD+R, DVD+RW (written in place) or BD-R (the value modulo 4)
//   byte 1   bits 0-1 the project type (ISO 9660, ISO 9660 and UDF, UDF, ISO 9660); bit 2: burn
//   byte 2   the session to continue (0: the last)
//   byte 3   the number of sessions less one (modulo 4), then that many u32 LE: where each begins
//   then     the disc as a sparse image (see engine/sessions/fuzz/SessionsFuzzHarness.h), at most
//            32768 sectors; each session's track runs from its start to the next one's.
//
// Rules: a continuation, preparation or burn that fails says why; a burned disc holds one session
// more (a disc written in place holds its one session, grown).
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

namespace emu = tessamond::devices::emu;

namespace {

constexpr qint64 kMaxSectors = 32768;

quint32 Le32(const uint8_t *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

// The disc image file of the input; its sector count, or -1 when the input holds none.
qint64 WriteImage(const QString &path, const uint8_t *data, size_t size)
{
    if (size < 4)
        return -1;
    const qint64 count = std::min<qint64>(Le32(data), kMaxSectors);
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(count * 2048));
    for (size_t pos = 4; pos + 4 < size; pos += 4 + 2048) {
        const qint64 lba = Le32(data + pos);
        const qint64 n = qint64(std::min<size_t>(2048, size - pos - 4));
        if (lba < count) {
            FUZZ_CHECK(f.seek(lba * 2048));
            FUZZ_CHECK(f.write(reinterpret_cast<const char *>(data + pos + 4), n) == n);
        }
    }
    return count;
}

TFoxBurnerSDK &Engine()
{
    static TFoxBurnerSDK *sdk = [] {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "fuzz_continuation";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        qputenv("QUELLMORE_EMULATED_DRIVES", QFile::encodeName(fuzz::ScratchFolder() + QStringLiteral("/drives.json")));
        emu::Description none;
        tessamond::Status error;
        FUZZ_CHECK(emu::writeDescription(fuzz::ScratchFolder() + QStringLiteral("/drives.json"), none, error));
        auto *s = new TFoxBurnerSDK;
        s->LibraryFolder = QStringLiteral(QM_BIN_DIR);
        s->SetActive(true);
        FUZZ_CHECK(s->Active() && s->LastError() == 0);
        return s;
    }();
    return *sdk;
}

// Burn runs on a worker while this thread delivers the engine's events, as in the programs. The
// worker is joined before the next input, so no thread is still ending while the leak check runs.
bool BurnOnWorker(TFoxBurnerSDK &sdk, QString &doneError)
{
    bool ok = false;
    doneError = QStringLiteral("no result");
    const QMetaObject::Connection done = QObject::connect(&sdk, &TFoxBurnerSDK::OnBurnDone, &sdk,
                                                          [&](const QString &e) { doneError = e; });
    QEventLoop loop;
    std::thread worker([&] {
        ok = sdk.Burn();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    QObject::disconnect(done);
    return ok;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > (4 << 20))
        return 0;
    static const int kTypes[] = {mtcCD_R, mtcDVD_PLUS_R, mtcDVD_PLUS_RW, mtcBluray_R};
    static const TProjectType kProjects[] = {ptData, ptISOUDF, ptUDFDVD, ptData};
    const int type = kTypes[data[0] % 4];
    const TProjectType project = kProjects[data[1] % 4];
    const bool burn = data[1] & 4;
    const int sessionToContinue = data[2];
    const int sessions = data[3] % 4 + 1;
    size_t at = 4;
    QVector<qint64> starts;
    for (int i = 0; i < sessions && at + 4 <= size; ++i, at += 4)
        starts << Le32(data + at);
    const QString folder = fuzz::ScratchFolder();
    const QString image = folder + QStringLiteral("/disc.img");
    const qint64 count = WriteImage(image, data + at, size - at);
    if (count <= 0 || starts.isEmpty())
        return 0;
    std::sort(starts.begin(), starts.end());

    // The drive with the disc as the input gives it; what an earlier burn stored is gone.
    TFoxBurnerSDK &sdk = Engine();
    const QString description = folder + QStringLiteral("/drives.json");
    QDir(emu::mediumFolder(description, QLatin1Char('D'))).removeRecursively();
    emu::Description d;
    emu::Drive drive;
    drive.letter = QLatin1Char('D');
    drive.medium.type = type;
    drive.medium.status = mtIncompleteDisk;
    for (int i = 0; i < starts.size(); ++i) {
        const qint64 start = std::min(starts[i], count - 1);
        const qint64 end = i + 1 < starts.size() ? std::min(starts[i + 1], count) : count;
        if (end <= start)
            continue;
        emu::Track t;
        t.format = type == mtcCD_R ? tfMode1 : tfDVD;
        t.start = start;
        t.sectors = end - start;
        t.file = image;
        t.offset = start;
        drive.medium.sessions << emu::Session{{t}};
    }
    if (drive.medium.sessions.isEmpty())
        return 0;
    if (type == mtcDVD_PLUS_RW)   // written in place: one track from the start
        drive.medium.sessions = {emu::Session{{[&] {
            emu::Track t = drive.medium.sessions.first().tracks.first();
            t.start = t.offset = 0;
            t.sectors = count;
            return t;
        }()}}};
    d.drives << drive;
    tessamond::Status error;
    FUZZ_CHECK(emu::writeDescription(description, d, error));
    FUZZ_CHECK(sdk.GetDevices() && sdk.DeviceCount() == 1 && sdk.SetBurnDevice(1));

    sdk.ClearAll();
    sdk.Options.VolumeLabel = QStringLiteral("FUZZ");
    sdk.Options.Switches.remove(osFinalize);
    sdk.SessionToContinue = sessionToContinue;
    if (!sdk.SetProjectType(project)) {
        FUZZ_CHECK(!sdk.LastErrorText().isEmpty());
        return 0;
    }
    sdk.GetISOVolumeInformation();
    sdk.GetUDFVolumeInformation();
    TFileEntries root;
    sdk.LoadDirectory(QStringLiteral("\\"), root);
    static const QString added = fuzz::WriteScratch(QStringLiteral("added.txt"), "a file of the new session\n");
    sdk.AddFile(added, QStringLiteral("\\"), QStringLiteral("zz-added-by-the-fuzzer.txt"));
    if (!sdk.Prepare()) {
        FUZZ_CHECK(!sdk.LastErrorText().isEmpty());
        return 0;
    }
    if (!burn)
        return 0;
    QString doneError;
    const bool burned = BurnOnWorker(sdk, doneError);
    FUZZ_CHECK(burned == doneError.isEmpty());
    emu::Medium after;
    FUZZ_CHECK(emu::readMedium(description, QLatin1Char('D'), after, error));
    if (burned)
        FUZZ_CHECK(after.sessions.size() == (type == mtcDVD_PLUS_RW ? 1 : drive.medium.sessions.size() + 1));
    return 0;
}

// Fuzz harness of the emulated drive descriptions (EmulatedDriveFile) and of what the emulated
// drives make of them (EmulatedBackend: the scan and the medium, session and track information).
//
// Input: the description (JSON), a NUL byte, the stored medium state (medium.json) of the first
// drive. Descriptions whose tracks name files outside the scratch folder are not scanned (a
// device or a pipe could block the run).
//
// Rules: a refused description says why; an accepted one has at most 26 drives with distinct
// letters A to Z; the scan lists exactly those drives; every drive answers for its medium, each of
// its sessions and tracks, with sizes that are not negative.
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

using namespace tessamond;
using namespace tessamond::devices;

namespace {

bool TracksInFolder(const emu::Medium &m)
{
    const QString folder = QDir::cleanPath(fuzz::ScratchFolder()) + QLatin1Char('/');
    for (const emu::Session &s : m.sessions)
        for (const emu::Track &t : s.tracks)
            if (!t.file.isEmpty() && !QDir::cleanPath(QFileInfo(t.file).absoluteFilePath()).startsWith(folder))
                return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QList<QByteArray> parts = fuzz::SplitAtNul(fuzz::Bytes(data, size), 2);
    const QString path = fuzz::WriteScratch(QStringLiteral("drives.json"), parts[0]);
    FUZZ_CHECK(!path.isEmpty());
    QDir(path + QStringLiteral(".media")).removeRecursively();

    emu::Description description;
    tessamond::Status error;
    if (!emu::readDescription(path, description, error)) {
        FUZZ_CHECK(!error.text.isEmpty() && error.code == tessamond::Err::DriveFileUnusable);
        return 0;
    }
    FUZZ_CHECK(description.drives.size() <= 26);
    QString letters;
    for (const emu::Drive &d : description.drives) {
        FUZZ_CHECK(d.letter >= QLatin1Char('A') && d.letter <= QLatin1Char('Z') && !letters.contains(d.letter));
        letters += d.letter;
        if (!TracksInFolder(d.medium))
            return 0;
    }
    if (!description.drives.isEmpty() && parts.size() > 1 && !parts[1].isEmpty()) {
        const QString folder = emu::mediumFolder(path, description.drives.first().letter);
        QDir().mkpath(folder);
        FUZZ_CHECK(
            !fuzz::WriteScratch(QDir(fuzz::ScratchFolder()).relativeFilePath(folder + QStringLiteral("/medium.json")), parts[1])
                 .isEmpty());
        emu::Medium state;
        if (emu::readMedium(path, description.drives.first().letter, state, error) && !TracksInFolder(state))
            return 0;
    }

    EmulatedBackend backend(path);
    Status st;
    if (!backend.start(st)) {
        FUZZ_CHECK(!description.activationError.isEmpty());
        return 0;
    }
    QVector<std::shared_ptr<Drive>> drives;
    if (!backend.scan(atSPTI, drives, st)) {
        FUZZ_CHECK(description.scanError != 0);
        return 0;
    }
    FUZZ_CHECK(drives.size() == description.drives.size());
    for (const auto &drive : drives) {
        drive->info();
        drive->writeSpeeds();
        drive->readSpeeds();
        QVector<TCDTextTags> texts;
        drive->cdText(texts, st);
        TMediumInfo m;
        if (!drive->mediumInfo(m, st))
            continue;
        FUZZ_CHECK(m.MediumSize >= 0 && m.MediumUsedSize >= 0 && m.MediumFreeSize >= 0);
        qint64 nwa = 0;
        drive->nextWritableAddress(nwa, st);
        for (int s = 1; s <= qMin(m.LastSession, 100); ++s) {
            TSessionInfo si;
            FUZZ_CHECK(drive->sessionInfo(s, si, st));
        }
        for (int t = 1; t <= qMin(m.LastTrack, 100); ++t) {
            TTrackInfo ti;
            FUZZ_CHECK(drive->trackInfo(t, ti, st));
        }
    }
    return 0;
}

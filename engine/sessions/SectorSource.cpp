#include "engine/sessions/SectorSource.h"

#include <cstring>

#include <unistd.h>

namespace tessamond::sessions {

namespace {
bool checkRange(qint64 lba, int count, qint64 total, QString &error)
{
    if (lba < 0 || count < 0 || lba > total || count > total - lba) {
        error = QStringLiteral("Sector %1 (count %2) lies outside the medium of %3 sectors.")
                    .arg(lba).arg(count).arg(total);
        return false;
    }
    return true;
}
}  // namespace

bool FileSectorSource::open(const QString &path, QString &error)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open %1: %2").arg(path, file_.errorString());
        return false;
    }
    // The end found by seeking also works for block devices (an optical drive's node), whose
    // size the file status does not give.
    const off_t end = ::lseek(file_.handle(), 0, SEEK_END);
    if (end < 0) {
        error = QStringLiteral("Cannot find the size of %1.").arg(path);
        file_.close();
        return false;
    }
    sectors_ = qint64(end) / kSectorSize;
    return true;
}

qint64 FileSectorSource::sectorCount() { return sectors_; }

bool FileSectorSource::read(qint64 lba, int count, char *buf, QString &error)
{
    if (!file_.isOpen()) {
        error = QStringLiteral("The image file is not open.");
        return false;
    }
    if (!checkRange(lba, count, sectors_, error))
        return false;
    const qint64 bytes = qint64(count) * kSectorSize;
    if (!file_.seek(lba * kSectorSize)) {
        error = QStringLiteral("Cannot seek to sector %1: %2").arg(lba).arg(file_.errorString());
        return false;
    }
    qint64 done = 0;
    while (done < bytes) {
        const qint64 n = file_.read(buf + done, bytes - done);
        if (n <= 0) {
            error = QStringLiteral("Cannot read sector %1: %2")
                        .arg(lba + done / kSectorSize)
                        .arg(n < 0 ? file_.errorString() : QStringLiteral("unexpected end of file"));
            return false;
        }
        done += n;
    }
    return true;
}

bool MemorySectorSource::read(qint64 lba, int count, char *buf, QString &error)
{
    if (!checkRange(lba, count, sectorCount(), error))
        return false;
    std::memcpy(buf, data_.constData() + lba * kSectorSize, size_t(count) * kSectorSize);
    return true;
}

bool OffsetSectorSource::read(qint64 lba, int count, char *buf, QString &error)
{
    if (lba < first_) {
        error = QStringLiteral("Sector %1 lies before the session start %2.").arg(lba).arg(first_);
        return false;
    }
    return base_.read(lba - first_, count, buf, error);
}

}  // namespace tessamond::sessions

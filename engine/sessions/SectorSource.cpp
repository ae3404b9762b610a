/*
 * Implements reads for three sector sources: an image file or block device opened read-only and
 * sized by seeking to its end, an in-memory buffer, and an address shift over another source. The
 * file and memory reads both pass the shared range check first, so a request that runs past the
 * end is refused whole before any byte is copied. The offset source only checks its lower bound
 * and subtracts its first address, leaving the upper bound to its base source's own check.
 */
#include "engine/sessions/SectorSource.h"

#include <QFileInfo>

#include <cstring>

#include <unistd.h>

namespace tessamond::sessions {

namespace {
// The test is count > total - lba rather than lba + count > total, so large values cannot
// overflow. Example: total 100, lba 98, count 3 fails because 3 > 2. Lba 100 with count 0 passes
// as an empty read at the very end.
bool checkRange(qint64 lba, int count, qint64 total, Status &st)
{
    if (lba < 0 || count < 0 || lba > total || count > total - lba)
        return st.set(
            Err::ReadFailed,
            QStringLiteral("Sector %1 (count %2) lies outside the medium of %3 sectors.").arg(lba).arg(count).arg(total));
    return st.set(0);
}
}   // namespace

bool FileSectorSource::open(const QString &path, Status &st)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return st.set(QFileInfo::exists(path) ? Err::ReadFailed : Err::NotFound,
                      QStringLiteral("Cannot open %1: %2").arg(path, file_.errorString()));
    // The end found by seeking also works for block devices (an optical drive's node), whose
    // size the file status does not give.
    const off_t end = ::lseek(file_.handle(), 0, SEEK_END);
    if (end < 0) {
        file_.close();
        return st.set(Err::ReadFailed, QStringLiteral("Cannot find the size of %1.").arg(path));
    }
    // Integer division drops a trailing partial sector: a 5000-byte file gives 2 sectors.
    sectors_ = qint64(end) / kSectorSize;
    return st.set(0);
}

qint64 FileSectorSource::sectorCount() { return sectors_; }

bool FileSectorSource::read(qint64 lba, int count, char *buf, Status &st)
{
    if (!file_.isOpen())
        return st.set(Err::ReadFailed, QStringLiteral("The image file is not open."));
    if (!checkRange(lba, count, sectors_, st))
        return false;
    const qint64 bytes = qint64(count) * kSectorSize;
    if (!file_.seek(lba * kSectorSize))
        return st.set(Err::ReadFailed, QStringLiteral("Cannot seek to sector %1: %2").arg(lba).arg(file_.errorString()));
    qint64 done = 0;
    // QFile::read may return fewer bytes than asked, so the loop repeats until the whole range is
    // filled. A zero return means the file ended early and is reported as a failure.
    while (done < bytes) {
        const qint64 n = file_.read(buf + done, bytes - done);
        if (n <= 0)
            return st.set(Err::ReadFailed, QStringLiteral("Cannot read sector %1: %2")
                                               .arg(lba + done / kSectorSize)
                                               .arg(n < 0 ? file_.errorString() : QStringLiteral("unexpected end of file")));
        done += n;
    }
    return st.set(0);
}

bool MemorySectorSource::read(qint64 lba, int count, char *buf, Status &st)
{
    if (!checkRange(lba, count, sectorCount(), st))
        return false;
    // The range check against size / 2048 guarantees that the whole copied span lies inside data_.
    std::memcpy(buf, data_.constData() + lba * kSectorSize, size_t(count) * kSectorSize);
    return st.set(0);
}

bool OffsetSectorSource::read(qint64 lba, int count, char *buf, Status &st)
{
    // Only the lower bound is tested here; the base source's range check covers the upper one
    // after the shift. Example: with first_ 23456, address 23460 reads base sector 4.
    if (lba < first_)
        return st.set(Err::ReadFailed, QStringLiteral("Sector %1 lies before the session start %2.").arg(lba).arg(first_));
    return base_.read(lba - first_, count, buf, st);
}

}   // namespace tessamond::sessions

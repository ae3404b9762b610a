#include "engine/reading/ImageCreator.h"

#include "core/SafeSave.h"
#include "engine/audio/CueSheet.h"
#include "engine/image/Ecma119.h"
#include "engine/io/BackgroundWriter.h"
#include "engine/io/Writeback.h"
#include "engine/reading/SessionDescriptors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tessamond::reading {

namespace {

const QString kCancelled = QStringLiteral("The copy was cancelled");

QString cuePathFor(const QString &imagePath)
{
    const QFileInfo fi(imagePath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".cue"));
}

bool isCdBin(const DiscToc &toc, const ReadOptions &options) { return options.format == ffBin && toc.cd; }

QString writeFailed(const QString &reason) { return QStringLiteral("Cannot write the image file: %1").arg(reason); }
}   // namespace

// The image file as the copy writes it: two buffers that take turns, one written on the writer's
// thread while the next batch is read into the other, and the write-back that keeps the file
// moving to the disk as it grows. A batch of the unwritten part that is all zeros is passed over,
// a hole in the file.
struct ImageCreator::ImageOutput {
    ImageOutput(SafeSave::Writer &out, int batchSectors)
        : file(out), writeback(out.Handle()),
          batch(batchSectors), buffers{QByteArray(qint64(batchSectors) * kRawSectorSize, Qt::Uninitialized),
                                       QByteArray(qint64(batchSectors) * kRawSectorSize, Qt::Uninitialized)},
          writer([this](const char *data, qint64 size, Status &st) { return store(data, size, st); })
    {
    }
    // On the writer's thread.
    bool store(const char *data, qint64 size, Status &st)
    {
        const bool hole = mayHole[data == buffers[0].constData() ? 0 : 1] && data[0] == '\0'
                          && std::memcmp(data, data + 1, size_t(size - 1)) == 0;
        if (hole && ::lseek(file.Handle(), size, SEEK_CUR) < 0)
            return st.set(Err::ImageFileFailed, writeFailed(QString::fromLocal8Bit(std::strerror(errno))));
        if (!hole && !file.Write(data, size))
            return st.set(Err::ImageFileFailed, writeFailed(file.ErrorString()));
        endsInHole = hole;
        if (Status written; !writeback.Written(size, written))
            return st.set(Err::ImageFileFailed, writeFailed(written.text));
        return st.set(0);
    }
    // After the last piece: a file that ends in a hole reaches its full size.
    bool finish(Status &st)
    {
        if (!writer.finish(st))
            return false;
        const off_t size = endsInHole ? ::lseek(file.Handle(), 0, SEEK_CUR) : 0;
        if (endsInHole && (size < 0 || ::ftruncate(file.Handle(), size) != 0))
            return st.set(Err::ImageFileFailed, writeFailed(QString::fromLocal8Bit(std::strerror(errno))));
        return st.set(0);
    }
    SafeSave::Writer &file;
    devices::Writeback writeback;
    const int batch;
    QByteArray buffers[2];   // room for a batch of the largest sectors each
    int next = 0;            // the buffer the next batch is read into
    // Per buffer: its batch may stay a hole (set while it is filled, before it is written).
    bool mayHole[2] = {false, false};
    bool endsInHole = false;   // the writer's thread's, until finish
    // Last, so that it goes first: after its piece in progress, while the buffers still exist.
    devices::BackgroundWriter writer;
};

QString sectorRanges(QVector<qint64> sectors)
{
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    QStringList parts;
    for (qsizetype i = 0; i < sectors.size();) {
        qsizetype j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1)
            ++j;
        parts << (i == j ? QString::number(sectors[i]) : QStringLiteral("%1-%2").arg(sectors[i]).arg(sectors[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

bool ImageCreator::plan(const DiscToc &toc, const ReadOptions &options, QVector<Extent> *extents, Status &st)
{
    extents->clear();
    if (toc.tracks.isEmpty())
        return st.set(Err::NoSuchTrack, QStringLiteral("The disc holds no tracks"));
    if (isCdBin(toc, options)) {
        // Every track in disc order, each whole; the gap between sessions is not part of any track.
        // A pause of track 1 longer than the standard two seconds (or audio hidden before it) lies
        // before its start from address 0 on and is kept.
        for (const DiscTrack &t : toc.tracks) {
            const qint64 from = &t == &toc.tracks.first() ? qMin<qint64>(0, t.start) : t.start;
            extents->append({from, t.start + t.length - from, kRawSectorSize, false});
        }
        return st.set(0);
    }
    // ISO (or BIN of a DVD or Blu-ray): the user data from address 0 to the end of the last data
    // track, or of the medium for a full-capacity copy. Anything between data tracks (the gap between
    // sessions, audio tracks) stays in place as zeros so that the file systems' addresses hold.
    QVector<DiscTrack> data;
    for (const DiscTrack &t : toc.tracks)
        if (!t.audio)
            data << t;
    if (data.isEmpty())
        return st.set(Err::InvalidArgument,
                      QStringLiteral("The disc holds no data track; an audio CD can only be copied into a BIN image"));
    if (data.size() != toc.tracks.size())
        notes_ << QStringLiteral("The audio tracks of the disc are not part of an ISO image");
    qint64 at = 0;
    auto add = [&](qint64 start, qint64 length, bool zero, bool unwritten = false) {
        if (length <= 0)
            return;
        Extent *last = extents->isEmpty() ? nullptr : &extents->last();
        if (last && last->zeroOnly == zero && last->unwritten == unwritten && last->start + last->length == start)
            last->length += length;
        else
            extents->append({start, length, kDataSectorSize, zero, unwritten});
    };
    for (const DiscTrack &t : data) {
        add(at, t.start - at, true);
        add(qMax(at, t.start), t.start + t.length - qMax(at, t.start), false);
        at = qMax(at, t.start + t.length);
    }
    if (options.fullCapacity && toc.capacity > at)
        add(at, toc.capacity - at, false, true);
    return st.set(0);
}

bool ImageCreator::readOne(qint64 lba, int sectorSize, char *buf, const ReadOptions &options, Status &last)
{
    const int attempts = 1 + (options.errors.ErrorCorrection ? qMax(0, options.errors.SoftwareRetryCount) : 0);
    for (int i = 0; i < attempts; ++i) {
        if (reader_.readSectors(lba, 1, buf, sectorSize, last))
            return true;
    }
    return false;
}

bool ImageCreator::readExtent(const Extent &e, ImageOutput &out, const ReadOptions &options, QVector<qint64> *bad, Status &st)
{
    // As many sectors at once as the reader asks for (a drive's own read size; far more for a
    // file); a batch that fails is read again sector by sector. Each batch goes to the writer and
    // the next one is read into the other buffer while it writes.
    const int batch = out.batch;
    for (qint64 at = e.start; at < e.start + e.length;) {
        if (abort_)
            return st.set(Err::Aborted, kCancelled);
        const int n = int(qMin<qint64>(batch, e.start + e.length - at));
        const qint64 bytes = qint64(n) * e.sectorSize;
        char *buf = out.buffers[out.next].data();
        out.mayHole[out.next] = e.unwritten;
        out.next ^= 1;
        if (e.zeroOnly) {
            std::fill_n(buf, bytes, '\0');
        } else if (Status read; !reader_.readSectors(at, n, buf, e.sectorSize, read)) {
            // Find the sectors at fault one by one; the others of the batch are kept.
            for (int i = 0; i < n; ++i) {
                char *sector = buf + qint64(i) * e.sectorSize;
                if (!readOne(at + i, e.sectorSize, sector, options, read)) {
                    std::fill_n(sector, e.sectorSize, '\0');
                    bad->append(at + i);
                }
            }
        }
        if (e.sectorSize == kDataSectorSize)
            for (auto p = patches_.constBegin(); p != patches_.constEnd(); ++p)
                if (p.key() >= at && p.key() < at + n)
                    std::copy_n(p.value().constData(), kDataSectorSize, buf + (p.key() - at) * kDataSectorSize);
        if (!out.writer.write(buf, bytes, st))
            return false;
        at += n;
        done_ += n;
        if (progress_)
            progress_(total_ > 0 ? float(done_ * 100.0 / total_) : 100.0f, done_, total_);
    }
    return st.set(0);
}

void ImageCreator::planLastSession(const DiscToc &toc, const QVector<Extent> &extents)
{
    patches_.clear();
    const DiscTrack *last = nullptr;
    for (const DiscTrack &t : toc.tracks)
        if (!t.audio && (!last || t.session != last->session))
            last = &t;
    if (!last || last->start <= 0)
        return;   // the files begin at address 0 already
    const qint64 lastStart = last->start;
    const auto inData = [&](qint64 lba) {
        for (const Extent &e : extents)
            if (lba >= e.start && lba < e.start + e.length)
                return !e.zeroOnly;
        return false;
    };
    const SectorRead read = [this](qint64 lba, char *sector, Status &st) {
        return reader_.readSectors(lba, 1, sector, kDataSectorSize, st);
    };
    QByteArray area;
    bool udf = false;
    int isoSectors = 0;
    Status why;
    int count = recognitionArea(read, lastStart, area, udf, isoSectors, why);
    if (count == 0)
        return;   // no file system a reader would find: the image stays as read
    const QString kept = QStringLiteral("The image shows the files of the disc's first session, not those of its last "
                                        "session at sector %1: %2")
                             .arg(lastStart);
    // The sectors the new descriptors may take: those of the first session's own descriptors, or
    // the zeros that stand where the disc has no data track.
    int room = 0;
    if (!inData(iso9660::DescriptorsStart)) {
        while (room < 16 && !inData(iso9660::DescriptorsStart + room))
            ++room;
    } else {
        QByteArray oldArea;
        bool oldUdf = false;
        int oldIso = 0;
        room = recognitionArea(read, 0, oldArea, oldUdf, oldIso, why);
        if (room == 0) {
            notes_ << kept.arg(QStringLiteral("the first session's volume descriptors cannot be read (%1)").arg(why.text));
            return;
        }
    }
    // UDF readers look for the anchor at sector 256: it can take the last session's place only where
    // the first session has its own anchor or nothing.
    QByteArray oldAnchor(kDataSectorSize, 0);
    bool anchorFree = !inData(kAnchorSector);
    if (!anchorFree && read(kAnchorSector, oldAnchor.data(), why))
        anchorFree = isAnchorAt(oldAnchor, kAnchorSector);
    QByteArray anchor;
    if (udf) {
        QByteArray newAnchor(kDataSectorSize, 0);
        if (anchorFree && read(lastStart + kAnchorSector, newAnchor.data(), why)
            && isAnchorAt(newAnchor, quint32(lastStart + kAnchorSector)))
            anchor = movedAnchor(newAnchor, kAnchorSector);
    }
    if (udf && (anchor.isEmpty() || count > room)) {
        // Without its anchor, or where only the ISO 9660 part fits, the last session is shown by its
        // ISO 9660 tree alone.
        if (isoSectors == 0 || isoSectors > room) {
            notes_ << kept.arg(QStringLiteral("its UDF volume cannot be placed at the image's start"));
            return;
        }
        count = isoSectors;
        udf = false;
        anchor.clear();
    }
    if (count > room) {
        notes_ << kept.arg(QStringLiteral("its %1 volume descriptor sectors do not fit in place of the first session's %2")
                               .arg(count)
                               .arg(room));
        return;
    }
    for (int i = 0; i < room; ++i) {
        QByteArray sector = i < count ? area.mid(qsizetype(i) * kDataSectorSize, kDataSectorSize)
                                      : QByteArray(kDataSectorSize, 0);
        // A session's descriptors may count the volume from the session's start; in the image the
        // volume reaches from sector 0 to the image's end, and readers check addresses against it.
        using namespace iso9660;
        const quint8 type = quint8(sector[VolumeDescriptor::Type]);
        if (i < isoSectors && (type == 1 || type == 2)
            && qFromLittleEndian<quint32>(sector.constData() + PrimaryDescriptor::VolumeSpaceSize) < quint64(total_)) {
            qToLittleEndian<quint32>(quint32(total_), sector.data() + PrimaryDescriptor::VolumeSpaceSize);
            qToBigEndian<quint32>(quint32(total_), sector.data() + PrimaryDescriptor::VolumeSpaceSize + 4);
        }
        patches_.insert(DescriptorsStart + i, sector);
    }
    if (!anchor.isEmpty())
        patches_.insert(kAnchorSector, anchor);
    else if (inData(kAnchorSector) && isAnchorAt(oldAnchor, kAnchorSector))
        patches_.insert(kAnchorSector, QByteArray(kDataSectorSize, 0));   // the first session's UDF is not shown
}

bool ImageCreator::create(const QString &imagePath, const ReadOptions &options, Status &st)
{
    notes_.clear();
    patches_.clear();
    done_ = total_ = 0;
    DiscToc toc;
    if (!reader_.readToc(toc, st))
        return st.set(st.ok() ? Err::ReadFailed : st.code, QStringLiteral("Cannot read the table of contents: %1").arg(st.text));
    QVector<Extent> extents;
    if (!plan(toc, options, &extents, st))
        return false;
    for (const Extent &e : extents)
        total_ += e.length;

    reader_.setHardwareRetries(options.errors.ErrorCorrection ? qMax(0, options.errors.HardwareRetryCount) : 0);
    reader_.setReadSpeed(options.readSpeed);
    // An ISO image of several sessions opens with the last one's files, as the disc does in a drive.
    if (!isCdBin(toc, options))
        planLastSession(toc, extents);

    // Written into new files that replace the image (and its CUE sheet) only when everything was
    // read: a failed or cancelled copy leaves no file that looks complete, and an existing file of
    // that name stays as it was.
    SafeSave::Writer out(imagePath);
    if (!out.Open())
        return st.set(Err::ImageFileFailed, QStringLiteral("Cannot create \"%1\": %2").arg(imagePath, out.ErrorString()));
    QVector<qint64> bad;
    {
        ImageOutput image(out, qBound(1, reader_.batchSectors(), 4096));
        if (progress_)
            progress_(0.0f, 0, total_);
        for (const Extent &e : extents) {
            if (!readExtent(e, image, options, &bad, st))
                return false;
        }
        if (!image.finish(st))
            return false;
    }
    if (!bad.isEmpty()) {
        const QString list = sectorRanges(bad);
        const QString count = QString::number(bad.size());
        if (!options.errors.BlankBadSectors)
            return st.set(Err::ReadFailed, bad.size() == 1 ? QStringLiteral("1 sector could not be read: %1").arg(list)
                                                           : QStringLiteral("%1 sectors could not be read: %2").arg(count, list));
        notes_ << (bad.size() == 1 ? QStringLiteral("1 unreadable sector was replaced by a blank sector: %1").arg(list)
                                   : QStringLiteral("%1 unreadable sectors were replaced by blank sectors: %2").arg(count, list));
    }

    // The CUE sheet of a CD's BIN image: file positions follow the tracks as they were stored.
    if (isCdBin(toc, options)) {
        audio::CueSheet sheet;
        sheet.binFile = QFileInfo(imagePath).fileName();
        sheet.catalog = toc.catalog;
        qint64 offset = 0;   // file position of the current extent's first sector
        for (int i = 0; i < toc.tracks.size(); ++i) {
            const DiscTrack &t = toc.tracks[i];
            const Extent &e = extents[i];
            audio::CueTrack c;
            c.number = t.number;
            c.audio = t.audio;
            c.session = t.session;
            c.isrc = t.isrc;
            c.copyPermitted = t.copyPermitted;
            c.preEmphasis = t.preEmphasis;
            c.index1 = offset + (t.start - e.start);
            // The pause before the track: INDEX 00 for the part the BIN holds (everything before track 1
            // from address 0 on, or the end of the previous track's extent when it reaches this track),
            // PREGAP for the rest (the pause before the first track of a later session). The two
            // seconds before address 0 are implied by every sheet and not written.
            if (i == 0) {
                if (t.start > e.start)
                    c.index0 = offset;
            } else {
                const bool adjoining = extents[i - 1].start + extents[i - 1].length == t.start;
                const qint64 held = adjoining ? qMin(t.pregap, extents[i - 1].length) : 0;
                if (held > 0)
                    c.index0 = c.index1 - held;
                c.pregap = t.pregap - held;
            }
            sheet.tracks << c;
            offset += e.length;
        }
        // The sheet is complete before the BIN or it goes in place.
        QString text = audio::writeCueSheet(sheet);
        if (options.completeCueSheet)
            text = options.completeCueSheet(text);
        SafeSave::Writer cue(cuePathFor(imagePath));
        if (!cue.Open() || !cue.Write(audio::encodeCueSheet(text)))
            return st.set(Err::ImageFileFailed, QStringLiteral("Cannot write the CUE sheet: %1").arg(cue.ErrorString()));
        QString why, failed;
        if (!SafeSave::CommitPair({&out}, cue, &why, &failed, seam_))
            return st.set(Err::ImageFileFailed, QStringLiteral("Cannot create \"%1\": %2").arg(failed, why));
    } else if (!out.Commit()) {
        return st.set(Err::ImageFileFailed, writeFailed(out.ErrorString()));
    }
    if (progress_)
        progress_(100.0f, done_, total_);
    return st.set(0);
}

}   // namespace tessamond::reading

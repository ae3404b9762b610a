#include "engine/reading/ImageCreator.h"

#include "engine/audio/CueSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tessamond::reading {

namespace {

const QString kCancelled = QStringLiteral("The copy was cancelled");

QString cuePathFor(const QString &imagePath)
{
    const QFileInfo fi(imagePath);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".cue"));
}

bool isCdBin(const DiscToc &toc, const ReadOptions &options) { return options.format == ffBin && toc.cd; }
}  // namespace

QString sectorRanges(QVector<qint64> sectors)
{
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    QStringList parts;
    for (qsizetype i = 0; i < sectors.size();) {
        qsizetype j = i;
        while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
        parts << (i == j ? QString::number(sectors[i]) : QStringLiteral("%1-%2").arg(sectors[i]).arg(sectors[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

bool ImageCreator::plan(const DiscToc &toc, const ReadOptions &options, QVector<Extent> *extents, QString *error)
{
    extents->clear();
    if (toc.tracks.isEmpty()) {
        *error = QStringLiteral("The disc holds no tracks");
        return false;
    }
    if (isCdBin(toc, options)) {
        // Every track in disc order, each whole; the gap between sessions is not part of any track.
        // A pause of track 1 longer than the standard two seconds (or audio hidden before it) lies
        // before its start from address 0 on and is kept.
        for (const DiscTrack &t : toc.tracks) {
            const qint64 from = &t == &toc.tracks.first() ? qMin<qint64>(0, t.start) : t.start;
            extents->append({from, t.start + t.length - from, kRawSectorSize, false});
        }
        return true;
    }
    // ISO (or BIN of a DVD or Blu-ray): the user data from address 0 to the end of the last data
    // track, or of the medium for a full-capacity copy. Anything between data tracks (the gap between
    // sessions, audio tracks) stays in place as zeros so that the file systems' addresses hold.
    QVector<DiscTrack> data;
    for (const DiscTrack &t : toc.tracks)
        if (!t.audio) data << t;
    if (data.isEmpty()) {
        *error = QStringLiteral("The disc holds no data track; an audio CD can only be copied into a BIN image");
        return false;
    }
    if (data.size() != toc.tracks.size()) notes_ << QStringLiteral("The audio tracks of the disc are not part of an ISO image");
    qint64 at = 0;
    auto add = [&](qint64 start, qint64 length, bool zero) {
        if (length <= 0) return;
        if (!extents->isEmpty() && extents->last().zeroOnly == zero && extents->last().start + extents->last().length == start)
            extents->last().length += length;
        else
            extents->append({start, length, kDataSectorSize, zero});
    };
    for (const DiscTrack &t : data) {
        add(at, t.start - at, true);
        add(qMax(at, t.start), t.start + t.length - qMax(at, t.start), false);
        at = qMax(at, t.start + t.length);
    }
    if (options.fullCapacity && toc.capacity > at) add(at, toc.capacity - at, false);
    return true;
}

bool ImageCreator::readOne(qint64 lba, int sectorSize, char *buf, const ReadOptions &options, QString *lastError)
{
    const int attempts = 1 + (options.errors.ErrorCorrection ? qMax(0, options.errors.SoftwareRetryCount) : 0);
    for (int i = 0; i < attempts; ++i) {
        if (reader_.readSectors(lba, 1, buf, sectorSize, *lastError)) return true;
    }
    return false;
}

bool ImageCreator::readExtent(const Extent &e, QIODevice &out, const ReadOptions &options, QVector<qint64> *bad,
                              QString *error)
{
    // As many sectors at once as the reader asks for (a drive's own read size; far more for a
    // file); a batch that fails is read again sector by sector.
    const int batch = qBound(1, reader_.batchSectors(), 4096);
    QByteArray buf(qint64(batch) * e.sectorSize, Qt::Uninitialized);
    for (qint64 at = e.start; at < e.start + e.length;) {
        if (abort_) {
            *error = kCancelled;
            return false;
        }
        const int n = int(qMin<qint64>(batch, e.start + e.length - at));
        const qint64 bytes = qint64(n) * e.sectorSize;
        QString why;
        if (e.zeroOnly) {
            std::fill_n(buf.data(), bytes, '\0');
        } else if (!reader_.readSectors(at, n, buf.data(), e.sectorSize, why)) {
            // Find the sectors at fault one by one; the others of the batch are kept.
            for (int i = 0; i < n; ++i) {
                char *sector = buf.data() + qint64(i) * e.sectorSize;
                if (!readOne(at + i, e.sectorSize, sector, options, &why)) {
                    std::fill_n(sector, e.sectorSize, '\0');
                    bad->append(at + i);
                }
            }
        }
        if (out.write(buf.constData(), bytes) != bytes) {
            *error = QStringLiteral("Cannot write the image file: %1").arg(out.errorString());
            return false;
        }
        at += n;
        done_ += n;
        if (progress_) progress_(total_ > 0 ? float(done_ * 100.0 / total_) : 100.0f, done_, total_);
    }
    return true;
}

bool ImageCreator::create(const QString &imagePath, const ReadOptions &options, QString *error)
{
    notes_.clear();
    done_ = total_ = 0;
    QString why;
    auto fail = [&](const QString &text) {
        if (error) *error = text.isEmpty() ? QStringLiteral("The copy failed") : text;
        return false;
    };
    DiscToc toc;
    if (!reader_.readToc(toc, why)) return fail(QStringLiteral("Cannot read the table of contents: %1").arg(why));
    QVector<Extent> extents;
    if (!plan(toc, options, &extents, &why)) return fail(why);
    for (const Extent &e : extents) total_ += e.length;

    reader_.setHardwareRetries(options.errors.ErrorCorrection ? qMax(0, options.errors.HardwareRetryCount) : 0);
    reader_.setReadSpeed(options.readSpeed);

    const QString partPath = imagePath + QStringLiteral(".part");
    QFile out(partPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Cannot create \"%1\": %2").arg(imagePath, out.errorString()));
    auto discard = [&](const QString &text) {
        out.close();
        QFile::remove(partPath);
        return fail(text);
    };
    if (progress_) progress_(0.0f, 0, total_);
    QVector<qint64> bad;
    for (const Extent &e : extents) {
        if (!readExtent(e, out, options, &bad, &why)) return discard(why);
    }
    if (!out.flush()) return discard(QStringLiteral("Cannot write the image file: %1").arg(out.errorString()));
    if (!bad.isEmpty()) {
        const QString list = sectorRanges(bad);
        if (!options.errors.BlankBadSectors)
            return discard(QStringLiteral("%1 sectors could not be read: %2").arg(bad.size()).arg(list));
        notes_ << QStringLiteral("%1 unreadable sectors were replaced by blank sectors: %2").arg(bad.size()).arg(list);
    }
    out.close();

    // The CUE sheet of a CD's BIN image: file positions follow the tracks as they were stored.
    QString cuePart;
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
            c.index1 = offset + (t.start - e.start);
            // The pause before the track: INDEX 00 for the part the BIN holds (everything before track 1
            // from address 0 on, or the end of the previous track's extent when it reaches this track),
            // PREGAP for the rest (the pause before the first track of a later session). The two
            // seconds before address 0 are implied by every sheet and not written.
            if (i == 0) {
                if (t.start > e.start) c.index0 = offset;
            } else {
                const bool adjoining = extents[i - 1].start + extents[i - 1].length == t.start;
                const qint64 held = adjoining ? qMin(t.pregap, extents[i - 1].length) : 0;
                if (held > 0) c.index0 = c.index1 - held;
                c.pregap = t.pregap - held;
            }
            sheet.tracks << c;
            offset += e.length;
        }
        cuePart = cuePathFor(imagePath) + QStringLiteral(".part");
        QFile cue(cuePart);
        const QByteArray text = audio::writeCueSheet(sheet).toUtf8();
        if (!cue.open(QIODevice::WriteOnly | QIODevice::Truncate) || cue.write(text) != text.size() || !cue.flush()) {
            const QString e = cue.errorString();
            cue.close();
            QFile::remove(cuePart);
            QFile::remove(partPath);
            return fail(QStringLiteral("Cannot write the CUE sheet: %1").arg(e));
        }
    }
    QFile::remove(imagePath);
    if (!QFile::rename(partPath, imagePath)) {
        QFile::remove(partPath);
        if (!cuePart.isEmpty()) QFile::remove(cuePart);
        return fail(QStringLiteral("Cannot create \"%1\"").arg(imagePath));
    }
    if (!cuePart.isEmpty()) {
        const QString cuePath = cuePathFor(imagePath);
        QFile::remove(cuePath);
        if (!QFile::rename(cuePart, cuePath)) {
            QFile::remove(cuePart);
            QFile::remove(imagePath);   // a BIN without its sheet is not a complete image
            return fail(QStringLiteral("Cannot create \"%1\"").arg(cuePath));
        }
    }
    if (progress_) progress_(100.0f, done_, total_);
    return true;
}

}  // namespace tessamond::reading

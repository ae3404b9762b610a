#include "engine/audio/DiscStream.h"

#include "engine/audio/CueSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

namespace tessamond::audio {

DiscStream::DiscStream(const AudioDiscLayout &layout) : layout_(layout) {}
DiscStream::~DiscStream() = default;

qint64 DiscStream::readSectors(char *dst, qint64 maxSectors)
{
    qint64 done = 0;
    while (done < maxSectors && track_ < layout_.tracks.size()) {
        const AudioTrackLayout &t = layout_.tracks[track_];
        char *out = dst + done * kCdSectorBytes;
        if (lba_ < t.index1) {   // pause
            const qint64 n = qMin(maxSectors - done, t.index1 - lba_);
            std::memset(out, 0, size_t(n * kCdSectorBytes));
            done += n;
            lba_ += n;
            continue;
        }
        if (!started_) {
            // The tracks of one file (a rip and its CUE sheet) go on with its decoder.
            started_ = true;
            if (!stream_ || !stream_->follow(t.sourcePath, t.firstFrame, t.frames, t.toFileEnd)) {
                stream_ = std::make_unique<TrackStream>();
                if (!stream_->open(t.sourcePath, t.firstFrame, t.frames, t.toFileEnd)) {
                    error_ = stream_->errorText();
                    return -1;
                }
            }
        }
        const qint64 n = stream_->read(out, (maxSectors - done) * kCdSectorBytes);
        if (n < 0) {
            error_ = stream_->errorText();
            return -1;
        }
        if (n == 0) {   // track complete
            notes_ << stream_->notes();
            started_ = false;
            ++track_;
            continue;
        }
        done += n / kCdSectorBytes;
        lba_ += n / kCdSectorBytes;
    }
    return done;
}

QString audioCueSheet(const AudioDiscLayout &layout, const QString &binFileName, const QString &cdTextFileName)
{
    CueSheet sheet;
    sheet.binFile = binFileName;
    sheet.catalog = layout.catalog;
    sheet.cdTextFile = cdTextFileName;
    for (const AudioTrackLayout &t : layout.tracks) {
        CueTrack c;
        c.number = t.number;
        c.isrc = t.isrc;
        c.index0 = qMax<qint64>(0, t.index0);
        c.index1 = t.index1;
        sheet.tracks << c;
    }
    return writeCueSheet(sheet);
}

namespace {

QString withSuffix(const QString &binPath, const QString &suffix)
{
    const QFileInfo fi(binPath);
    return fi.dir().filePath(fi.completeBaseName() + suffix);
}

bool writeSmallFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size() && f.flush()) return true;
    if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString());
    return false;
}

}  // namespace

bool writeAudioDiscImage(const AudioDiscLayout &layout, const QString &binPath,
                         const std::function<void(qint64, qint64)> &progress, const std::atomic_bool *abort,
                         QString *error, QStringList *notes)
{
    const QString cuePath = withSuffix(binPath, QStringLiteral(".cue"));
    const QString cdtPath = withSuffix(binPath, QStringLiteral(".cdt"));
    const bool withText = !layout.cdTextPacks.isEmpty();
    const QStringList finals = withText ? QStringList{binPath, cuePath, cdtPath} : QStringList{binPath, cuePath};
    auto cleanUp = [&] {
        for (const QString &p : finals) QFile::remove(p + QStringLiteral(".part"));
    };
    auto failWith = [&](const QString &text) {
        cleanUp();
        if (error) *error = text;
        return false;
    };
    QFile bin(binPath + QStringLiteral(".part"));
    if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return failWith(QStringLiteral("Cannot create \"%1\": %2").arg(binPath, bin.errorString()));
    DiscStream stream(layout);
    constexpr qint64 kBatch = 75;
    QByteArray buf(kBatch * kCdSectorBytes, Qt::Uninitialized);
    for (;;) {
        if (abort && abort->load()) {
            bin.close();
            return failWith(QStringLiteral("The burn was cancelled"));
        }
        const qint64 n = stream.readSectors(buf.data(), kBatch);
        if (n < 0) {
            bin.close();
            return failWith(stream.errorText());
        }
        if (n == 0) break;
        if (bin.write(buf.constData(), n * kCdSectorBytes) != n * kCdSectorBytes) {
            const QString why = bin.errorString();
            bin.close();
            return failWith(QStringLiteral("Cannot write \"%1\": %2").arg(binPath, why));
        }
        if (progress) progress(stream.position(), stream.totalSectors());
    }
    if (!bin.flush()) {
        bin.close();
        return failWith(QStringLiteral("Cannot write \"%1\": %2").arg(binPath, bin.errorString()));
    }
    bin.close();
    const QString cue = audioCueSheet(layout, QFileInfo(binPath).fileName(),
                                      withText ? QFileInfo(cdtPath).fileName() : QString());
    QString why;
    if (!writeSmallFile(cuePath + QStringLiteral(".part"), cue.toUtf8(), &why)) return failWith(why);
    if (withText && !writeSmallFile(cdtPath + QStringLiteral(".part"), layout.cdTextPacks, &why)) return failWith(why);
    for (const QString &p : finals) {
        QFile::remove(p);
        if (!QFile::rename(p + QStringLiteral(".part"), p)) return failWith(QStringLiteral("Cannot create \"%1\"").arg(p));
    }
    if (!withText) QFile::remove(cdtPath);   // a stale text file of an earlier disc must not be read back
    if (notes) *notes << layout.notes << stream.notes();
    return true;
}

}  // namespace tessamond::audio

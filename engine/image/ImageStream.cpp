// Streams a prepared image in LBA order: writer sectors, file data read straight from the sources,
// zeros in between.
#include "engine/image/PreparedImage.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessamond::image {

namespace {

class Stream : public ImageStream {
public:
    explicit Stream(std::shared_ptr<const PreparedImage> img) : img_(std::move(img)) {}
    ~Stream() override { closeFile(); }

    qint64 sizeBytes() const override { return img_->sizeBytes(); }
    qint64 position() const override { return pos_; }

    bool read(char *buf, qint64 maxBytes, qint64 &got, QString &error) override
    {
        got = 0;
        if (failed_) {
            error = error_;
            return false;
        }
        const auto &res = img_->reservations;
        const auto &runs = img_->runs;
        const qint64 size = sizeBytes();
        while (got < maxBytes && pos_ < size) {
            const quint32 lba = img_->first + quint32(pos_ / SectorSize);
            while (nextRes_ < res.size() && res[nextRes_].lba + res[nextRes_].count <= lba)
                ++nextRes_;
            while (nextRun_ < runs.size() && runs[nextRun_].lba + runs[nextRun_].count <= lba)
                ++nextRun_;
            const Reservation *r = nextRes_ < res.size() && res[nextRes_].lba <= lba ? &res[nextRes_] : nullptr;
            const DataRun *d = nextRun_ < runs.size() && runs[nextRun_].lba <= lba ? &runs[nextRun_] : nullptr;
            qint64 n = 0;
            if (r && r->owner) {
                n = writerBytes(*r, lba, buf + got, maxBytes - got);
            } else if (r) {
                n = fileBytes(Segment{r->lba, r->count, r->fileSize, NoNode, &r->file}, buf + got, maxBytes - got);
            } else if (d) {
                n = fileBytes(Segment{d->lba, d->count, img_->tree->node(d->node).size, d->node, nullptr}, buf + got, maxBytes - got);
            } else {
                quint32 gapEnd = img_->end;
                if (nextRes_ < res.size())
                    gapEnd = std::min(gapEnd, res[nextRes_].lba);
                if (nextRun_ < runs.size())
                    gapEnd = std::min(gapEnd, runs[nextRun_].lba);
                n = std::min(maxBytes - got, qint64(gapEnd - img_->first) * SectorSize - pos_);
                memset(buf + got, 0, size_t(n));
            }
            if (n < 0) {
                failed_ = true;
                closeFile();
                error = error_;
                return false;
            }
            got += n;
            pos_ += n;
        }
        return true;
    }

private:
    // File data: of a tree file (node set) or of a local file (file set).
    struct Segment {
        quint32 lba;
        quint32 count;
        qint64 size;
        NodeId node;
        const QByteArray *file;
    };

    qint64 writerBytes(const Reservation &r, quint32 lba, char *out, qint64 room)
    {
        const qint64 inSector = pos_ % SectorSize;
        if (inSector == 0 && room >= SectorSize) {
            const quint32 count = quint32(std::min<qint64>({room / SectorSize, qint64(r.lba + r.count - lba), 256}));
            if (!r.owner->emitSectors(r, lba, count, out, error_))
                return -1;
            return qint64(count) * SectorSize;
        }
        // A part of a sector: go through a scratch sector.
        if (scratchLba_ != lba) {
            scratch_.resize(int(SectorSize));
            if (!r.owner->emitSectors(r, lba, 1, scratch_.data(), error_))
                return -1;
            scratchLba_ = lba;
        }
        const qint64 n = std::min(room, SectorSize - inSector);
        memcpy(out, scratch_.constData() + inSector, size_t(n));
        return n;
    }

    QByteArray localPath(const Segment &s) const { return s.node != NoNode ? img_->tree->sourcePath(s.node) : *s.file; }

    QString sourceName(const Segment &s) const
    {
        if (s.node != NoNode)
            return QStringLiteral("\"%1\" (%2)").arg(img_->tree->path(s.node), QFile::decodeName(localPath(s)));
        return QStringLiteral("\"%1\"").arg(QFile::decodeName(localPath(s)));
    }

    qint64 fileBytes(const Segment &r, char *out, qint64 room)
    {
        const qint64 runStart = qint64(r.lba - img_->first) * SectorSize;
        const qint64 off = pos_ - runStart;
        const qint64 runBytes = qint64(r.count) * SectorSize;
        if (off >= r.size) {   // the tail of the last sector
            const qint64 n = std::min(room, runBytes - off);
            memset(out, 0, size_t(n));
            return n;
        }
        if (fd_ < 0 || openLba_ != r.lba) {
            closeFile();
            fd_ = ::open(localPath(r).constData(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                error_ = QStringLiteral("Cannot read the file %1: %2.").arg(sourceName(r), QString::fromLocal8Bit(strerror(errno)));
                return -1;
            }
            openLba_ = r.lba;
            // A large file is checked before it is read; a small one by reading it (below).
            if (r.size > (1 << 20)) {
                struct stat st{};
                if (::fstat(fd_, &st) != 0 || st.st_size != r.size) {
                    error_ = QStringLiteral("The file %1 changed since the compilation was prepared: it had %2 bytes and now has %3.")
                                 .arg(sourceName(r))
                                 .arg(r.size)
                                 .arg(qint64(st.st_size));
                    return -1;
                }
            }
        }
        const qint64 want = std::min(room, r.size - off);
        const bool lastPiece = off + want == r.size;
        // Asking for one byte more than the file should have shows a file that grew.
        const bool probe = lastPiece && room > want;
        const qint64 ask = want + (probe ? 1 : 0);
        qint64 done = 0;
        while (done < ask) {
            const ssize_t k = ::pread(fd_, out + done, size_t(ask - done), off + done);
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0) {
                error_ = QStringLiteral("Cannot read the file %1: %2.").arg(sourceName(r), QString::fromLocal8Bit(strerror(errno)));
                return -1;
            }
            if (k == 0 && done >= want)
                break;
            if (k == 0) {
                error_ = QStringLiteral("The file %1 changed since the compilation was prepared: it ended after %2 of %3 bytes.")
                             .arg(sourceName(r))
                             .arg(off + done)
                             .arg(r.size);
                return -1;
            }
            done += k;
        }
        struct stat st{};
        if (done > want || (lastPiece && !probe && (::fstat(fd_, &st) != 0 || st.st_size != r.size))) {
            error_ = QStringLiteral("The file %1 changed since the compilation was prepared: it no longer has %2 bytes.")
                         .arg(sourceName(r))
                         .arg(r.size);
            return -1;
        }
        if (lastPiece)
            closeFile();
        return want;
    }

    void closeFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        openLba_ = 0xFFFFFFFFu;
    }

    std::shared_ptr<const PreparedImage> img_;
    qint64 pos_ = 0;
    size_t nextRes_ = 0;
    size_t nextRun_ = 0;
    int fd_ = -1;
    quint32 openLba_ = 0xFFFFFFFFu;
    QByteArray scratch_;
    quint32 scratchLba_ = 0xFFFFFFFFu;
    bool failed_ = false;
    QString error_;
};

} // namespace

std::unique_ptr<ImageStream> makeImageStream(std::shared_ptr<const PreparedImage> image)
{
    return std::make_unique<Stream>(std::move(image));
}

} // namespace tessamond::image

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
        const qint64 size = sizeBytes();
        while (got < maxBytes && pos_ < size) {
            const quint32 lba = img_->first + quint32(pos_ / SectorSize);
            while (next_ < res.size() && res[next_].lba + res[next_].count <= lba) {
                closeFile();
                ++next_;
            }
            qint64 n = 0;
            if (next_ >= res.size() || res[next_].lba > lba) {
                const qint64 gapEnd = qint64((next_ < res.size() ? res[next_].lba : img_->end) - img_->first) * SectorSize;
                n = std::min(maxBytes - got, gapEnd - pos_);
                memset(buf + got, 0, size_t(n));
            } else if (res[next_].owner) {
                n = writerBytes(res[next_], lba, buf + got, maxBytes - got);
            } else {
                n = fileBytes(res[next_], buf + got, maxBytes - got);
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

    QString sourceName(const Reservation &r) const
    {
        if (r.fileNode != NoNode)
            return QStringLiteral("\"%1\" (%2)").arg(img_->tree->path(r.fileNode), QFile::decodeName(img_->tree->node(r.fileNode).source));
        return QStringLiteral("\"%1\"").arg(QFile::decodeName(r.file));
    }

    qint64 fileBytes(const Reservation &r, char *out, qint64 room)
    {
        const qint64 runStart = qint64(r.lba - img_->first) * SectorSize;
        const qint64 off = pos_ - runStart;
        const qint64 runBytes = qint64(r.count) * SectorSize;
        if (off >= r.fileSize) {   // the tail of the last sector
            const qint64 n = std::min(room, runBytes - off);
            memset(out, 0, size_t(n));
            return n;
        }
        if (fd_ < 0 || openRes_ != &r) {
            closeFile();
            const QByteArray &path = r.fileNode != NoNode ? img_->tree->node(r.fileNode).source : r.file;
            fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) {
                error_ = QStringLiteral("Cannot read the file %1: %2.").arg(sourceName(r), QString::fromLocal8Bit(strerror(errno)));
                return -1;
            }
            openRes_ = &r;
            struct stat st{};
            if (::fstat(fd_, &st) != 0 || st.st_size != r.fileSize) {
                error_ = QStringLiteral("The file %1 changed since the compilation was prepared: it had %2 bytes and now has %3.")
                             .arg(sourceName(r))
                             .arg(r.fileSize)
                             .arg(qint64(st.st_size));
                return -1;
            }
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        }
        const qint64 want = std::min(room, r.fileSize - off);
        qint64 done = 0;
        while (done < want) {
            const ssize_t k = ::pread(fd_, out + done, size_t(want - done), off + done);
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0) {
                error_ = QStringLiteral("Cannot read the file %1: %2.").arg(sourceName(r), QString::fromLocal8Bit(strerror(errno)));
                return -1;
            }
            if (k == 0) {
                error_ = QStringLiteral("The file %1 changed since the compilation was prepared: it ended after %2 of %3 bytes.")
                             .arg(sourceName(r))
                             .arg(off + done)
                             .arg(r.fileSize);
                return -1;
            }
            done += k;
        }
        if (off + done == r.fileSize) {
            struct stat st{};
            if (::fstat(fd_, &st) != 0 || st.st_size != r.fileSize) {
                error_ = QStringLiteral("The file %1 changed while it was being written: it had %2 bytes and now has %3.")
                             .arg(sourceName(r))
                             .arg(r.fileSize)
                             .arg(qint64(st.st_size));
                return -1;
            }
            closeFile();
        }
        return done;
    }

    void closeFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        openRes_ = nullptr;
    }

    std::shared_ptr<const PreparedImage> img_;
    qint64 pos_ = 0;
    size_t next_ = 0;
    int fd_ = -1;
    const Reservation *openRes_ = nullptr;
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

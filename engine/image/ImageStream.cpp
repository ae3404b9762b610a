// Streams a prepared image in LBA order: writer sectors, file data read straight from the sources,
// zeros in between.
#include "engine/io/BackgroundWriter.h"
#include "engine/image/PreparedImage.h"
#include "engine/image/SourceFiles.h"

#include <QFile>
#include <cerrno>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessamond::image {

namespace {

class Stream : public ImageStream {
public:
    explicit Stream(std::shared_ptr<const PreparedImage> img) : img_(std::move(img)), sources_(*img_->tree) {}
    ~Stream() override { closeFile(); }

    qint64 sizeBytes() const override { return img_->sizeBytes(); }
    qint64 position() const override { return pos_; }

    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) override
    {
        got = 0;
        if (failed_) {
            st = status_;
            return false;
        }
        const qint64 size = sizeBytes();
        while (got < maxBytes && pos_ < size) {
            const Here h = locate();
            qint64 n = 0;
            if (h.writer) {
                n = writerBytes(*h.writer, h.lba, buf + got, maxBytes - got);
            } else if (h.file.count) {
                // A small file that does not fit in what is left of buf starts the next read, so
                // that it is read in one piece.
                if (got > 0 && pos_ == runStart(h.file) && h.file.size < DirectMinimum && h.file.size > maxBytes - got)
                    break;
                n = fileBytes(h.file, buf + got, maxBytes - got);
            } else {
                n = std::min(maxBytes - got, qint64(h.gapEnd - img_->first) * SectorSize - pos_);
                memset(buf + got, 0, size_t(n));
            }
            if (n < 0)
                return fail(st);
            got += n;
            pos_ += n;
        }
        return st.set(0);
    }

    qint64 directBytes() const override
    {
        if (!direct_ || failed_ || pos_ >= sizeBytes())
            return 0;
        const Here h = locate();
        if (!h.file.count || h.file.size < DirectMinimum)
            return 0;
        return std::max<qint64>(0, h.file.size - (pos_ - runStart(h.file)));
    }

    qint64 bytesBeforeDirect(qint64 maxBytes) const override
    {
        if (!direct_ || failed_)
            return maxBytes;
        const auto &runs = img_->runs;
        const qint64 until = pos_ + maxBytes;
        for (size_t i = nextRun_; i < runs.size(); ++i) {
            const qint64 start = qint64(runs[i].lba - img_->first) * SectorSize;
            if (start >= until)
                break;
            if (img_->tree->node(runs[i].node).size >= DirectMinimum && start + img_->tree->node(runs[i].node).size > pos_)
                return std::max<qint64>(0, start - pos_);
        }
        return maxBytes;
    }

    bool copyTo(int fd, qint64 maxBytes, qint64 &got, Status &st) override
    {
        got = 0;
        if (failed_) {
            st = status_;
            return false;
        }
        const qint64 want = std::min(maxBytes, directBytes());
        if (want <= 0)
            return st.set(0);
        const Segment r = locate().file;
        if (!openSource(r, true))
            return fail(st);
        loff_t off = pos_ - runStart(r);
        while (got < want) {
            const ssize_t k = ::copy_file_range(fd_, &off, fd, nullptr, size_t(want - got), 0);
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                direct_ = false;   // the file systems refuse: read() from here on
                break;
            }
            if (k < 0) {
                // A full or limited target is the target's failure, given by its reason alone.
                const int e = errno;
                const QString why = QString::fromLocal8Bit(strerror(e));
                if (e == ENOSPC || e == EFBIG || e == EDQUOT)
                    status_.set(Err::WriteFailed, why);
                else
                    status_.set(Err::SourceUnreadable, QStringLiteral("Cannot copy the file %1: %2.").arg(sourceName(r), why));
                return fail(st);
            }
            if (k == 0)
                return fail(st, endedEarly(r, off));
            got += k;
        }
        pos_ += got;
        if (off == r.size && !finishFile(r))
            return fail(st);
        if (off < r.size && afterPiece)
            afterPiece(localPath(r), off);
        return st.set(0);
    }

private:
    // Files at least this large go through copyTo() (and start on a 4 KB boundary).
    static constexpr qint64 DirectMinimum = SectorMap::LargeFileBytes;

    // File data: of a tree file (node set) or of a local file (file set), with the identity it
    // had when it was handed over (null when it was never looked up).
    struct Segment {
        quint32 lba = 0;
        quint32 count = 0;
        qint64 size = 0;
        NodeId node = NoNode;
        const QByteArray *file = nullptr;
        const SourceIdentity *identity = nullptr;
    };

    // What lies at the position: a writer's sectors, a file's data, or zeros up to gapEnd.
    struct Here {
        quint32 lba = 0;
        const Reservation *writer = nullptr;
        Segment file;
        quint32 gapEnd = 0;
    };

    Here locate() const
    {
        const auto &res = img_->reservations;
        const auto &runs = img_->runs;
        Here h;
        h.lba = img_->first + quint32(pos_ / SectorSize);
        while (nextRes_ < res.size() && res[nextRes_].lba + res[nextRes_].count <= h.lba)
            ++nextRes_;
        while (nextRun_ < runs.size() && runs[nextRun_].lba + runs[nextRun_].count <= h.lba)
            ++nextRun_;
        const Reservation *r = nextRes_ < res.size() && res[nextRes_].lba <= h.lba ? &res[nextRes_] : nullptr;
        const DataRun *d = nextRun_ < runs.size() && runs[nextRun_].lba <= h.lba ? &runs[nextRun_] : nullptr;
        if (r && r->owner) {
            h.writer = r;
        } else if (r) {
            h.file = Segment{r->lba, r->count, r->fileSize, NoNode, &r->file, &r->fileIdentity};
        } else if (d) {
            const Node &n = img_->tree->node(d->node);
            h.file = Segment{d->lba, d->count, n.size, d->node, nullptr, (n.flags & Node::Identified) ? &n.source : nullptr};
        } else {
            h.gapEnd = img_->end;
            if (nextRes_ < res.size())
                h.gapEnd = std::min(h.gapEnd, res[nextRes_].lba);
            if (nextRun_ < runs.size())
                h.gapEnd = std::min(h.gapEnd, runs[nextRun_].lba);
        }
        return h;
    }

    qint64 runStart(const Segment &r) const { return qint64(r.lba - img_->first) * SectorSize; }

    // Finishes the stream with the failure in status_ (or `why`, when given) and hands it to st.
    bool fail(Status &st, const Status &why = {})
    {
        if (!why.ok())
            status_ = why;
        failed_ = true;
        closeFile();
        st = status_;
        return false;
    }

    qint64 writerBytes(const Reservation &r, quint32 lba, char *out, qint64 room)
    {
        const qint64 inSector = pos_ % SectorSize;
        if (inSector == 0 && room >= SectorSize) {
            const quint32 count = quint32(std::min<qint64>({room / SectorSize, qint64(r.lba + r.count - lba), 256}));
            if (!r.owner->emitSectors(r, lba, count, out, status_))
                return -1;
            return qint64(count) * SectorSize;
        }
        // A part of a sector: go through a scratch sector.
        if (scratchLba_ != lba) {
            scratch_.resize(int(SectorSize));
            if (!r.owner->emitSectors(r, lba, 1, scratch_.data(), status_))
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
        return s.node != NoNode ? shownSource(*img_->tree, s.node) : QStringLiteral("\"%1\"").arg(QFile::decodeName(*s.file));
    }

    // Opens the segment's file unless it is open. With `compareNow` the file is compared with its
    // identity at once (a file read in pieces, so that a change before the first is told apart
    // from one during the reading); a file read whole at once is compared once, after it.
    bool openSource(const Segment &r, bool compareNow)
    {
        if (fd_ >= 0 && openLba_ == r.lba)
            return true;
        closeFile();
        fd_ = r.node != NoNode ? sources_.open(r.node) : ::open(r.file->constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            status_ = openFailed(sourceName(r), errno);
            return false;
        }
        openLba_ = r.lba;
        comparedAtOpen_ = compareNow && r.identity;
        if (!comparedAtOpen_)
            return true;
        if (const QString why = sourceDifference(fd_, *r.identity); !why.isEmpty()) {
            status_ = sourceChanged(sourceName(r), why, false);
            return false;
        }
        return true;
    }

    // After the file's last byte: the file must still be the one handed over.
    bool finishFile(const Segment &r)
    {
        if (r.identity)
            if (const QString why = sourceDifference(fd_, *r.identity); !why.isEmpty()) {
                status_ = sourceChanged(sourceName(r), why, comparedAtOpen_);
                return false;
            }
        closeFile();
        return true;
    }

    // The file ended after `done` of its bytes: why, as far as its identity tells.
    Status endedEarly(const Segment &r, qint64 done) const
    {
        QString why = r.identity ? sourceDifference(fd_, *r.identity) : QString();
        if (why.isEmpty())
            why = QStringLiteral("it ended after %1 of %2 bytes").arg(done).arg(r.size);
        return sourceChanged(sourceName(r), why, comparedAtOpen_);
    }

    qint64 fileBytes(const Segment &r, char *out, qint64 room)
    {
        const qint64 off = pos_ - runStart(r);
        const qint64 runBytes = qint64(r.count) * SectorSize;
        if (off >= r.size) {   // the tail of the last sector
            const qint64 n = std::min(room, runBytes - off);
            memset(out, 0, size_t(n));
            return n;
        }
        const qint64 want = std::min(room, r.size - off);
        const bool lastPiece = off + want == r.size;
        if (!openSource(r, off > 0 || !lastPiece))
            return -1;
        qint64 done = 0;
        while (done < want) {
            const ssize_t k = ::pread(fd_, out + done, size_t(want - done), off + done);
            if (k < 0 && errno == EINTR)
                continue;
            if (k < 0) {
                status_.set(Err::SourceUnreadable, QStringLiteral("Cannot read the file %1: %2.")
                                                       .arg(sourceName(r), QString::fromLocal8Bit(strerror(errno))));
                return -1;
            }
            if (k == 0) {
                status_ = endedEarly(r, off + done);
                return -1;
            }
            done += k;
        }
        if (lastPiece && !finishFile(r))
            return -1;
        if (!lastPiece && afterPiece)
            afterPiece(localPath(r), off + want);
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
    SourceFiles sources_;
    qint64 pos_ = 0;
    mutable size_t nextRes_ = 0;   // where locate() looked last (the position only grows)
    mutable size_t nextRun_ = 0;
    bool direct_ = true;
    int fd_ = -1;
    quint32 openLba_ = 0xFFFFFFFFu;
    bool comparedAtOpen_ = false;   // the open file matched its identity before it was read
    QByteArray scratch_;
    quint32 scratchLba_ = 0xFFFFFFFFu;
    bool failed_ = false;
    Status status_;   // the failure that finished the stream
};

}   // namespace

namespace {

bool writeAll(int fd, const char *data, qint64 size, Status &st)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t k = ::write(fd, data + done, size_t(size - done));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return st.set(Err::ImageFileFailed, QStringLiteral("Cannot write the image: %1.")
                                                    .arg(QString::fromLocal8Bit(strerror(k < 0 ? errno : ENOSPC))));
        done += k;
    }
    return st.set(0);
}

}   // namespace

bool writeStream(ImageStream &stream, int fd, Status &st)
{
    constexpr qint64 BufBytes = 256 << 10;   // larger blocks fall out of the CPU caches and copy slower
    std::vector<char> buffers[2] = {std::vector<char>(BufBytes), std::vector<char>(BufBytes)};
    int current = 0;
    devices::BackgroundWriter writer(
        [fd](const char *data, qint64 size, Status &written) { return writeAll(fd, data, size, written); });
    const auto finished = [&] { return writer.finish(st); };
    for (;;) {
        if (stream.directBytes() > 0) {
            if (!finished())
                return false;
            qint64 moved = 0;
            // The target's refusal is the image file's failure, under its reason alone.
            if (!stream.copyTo(fd, 64 << 20, moved, st)) {
                if (st.code == Err::WriteFailed)
                    st.setAs(Err::ImageFileFailed, Status(st));
                return false;
            }
            if (moved > 0)
                continue;
        }
        qint64 n = std::max<qint64>(stream.bytesBeforeDirect(BufBytes), SectorSize);
        // After a copied file that ends inside a sector: up to the sector's end, so that the reads
        // after it start on sector boundaries again.
        if (const qint64 in = stream.position() % SectorSize; in != 0)
            n = std::min(n, SectorSize - in);
        char *buf = buffers[current].data();
        current ^= 1;
        qint64 got = 0;
        if (!stream.read(buf, n, got, st))
            return false;
        if (got == 0)
            return finished();
        if (!writer.write(buf, got, st))
            return false;
    }
}

std::unique_ptr<ImageStream> makeImageStream(std::shared_ptr<const PreparedImage> image)
{
    return std::make_unique<Stream>(std::move(image));
}

}   // namespace tessamond::image

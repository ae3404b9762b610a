#include "engine/lib/DiscFiles.h"

#include "engine/sessions/SessionVolume.h"

#include <QHash>

#include <cstring>

#include <list>

namespace tessamond {

bool DriveSectors::read(qint64 lba, int count, char *buf, Status &st)
{
    if (lba < 0 || count < 0 || lba + count > end_)
        return st.set(Err::ReadFailed, QStringLiteral("Sectors %1 to %2 lie outside the session").arg(lba).arg(lba + count - 1));
    constexpr qint64 size = devices::kDataSectorSize;
    const qint64 aheadCount = ahead_.size() / size;
    if (aheadStart_ >= 0 && lba >= aheadStart_ && lba + count <= aheadStart_ + aheadCount) {
        std::memcpy(buf, ahead_.constData() + (lba - aheadStart_) * size, size_t(count * size));
        return st.set(0);
    }
    if (count < kAhead) {
        // The sectors behind as well, when they read; else only those asked for.
        const int fetch = int(std::min<qint64>(kAhead, end_ - lba));
        ahead_.resize(fetch * size);
        Status ignored;
        if (d_.readSectors(lba, fetch, ahead_.data(), devices::kDataSectorSize, ignored)) {
            aheadStart_ = lba;
            std::memcpy(buf, ahead_.constData(), size_t(count * size));
            return st.set(0);
        }
        aheadStart_ = -1;
        ahead_.clear();
    }
    return readDrive(lba, count, buf, st);
}

bool DriveSectors::readDrive(qint64 lba, int count, char *buf, Status &st)
{
    Status why;
    if (d_.readSectors(lba, count, buf, devices::kDataSectorSize, why))
        return st.set(0);
    // The sectors one by one: those that read are kept, a failing one is tried again.
    for (int i = 0; i < count; ++i) {
        char *sector = buf + qint64(i) * devices::kDataSectorSize;
        bool read = false;
        for (int attempt = 0; attempt < attempts_ && !read; ++attempt)
            read = d_.readSectors(lba + i, 1, sector, devices::kDataSectorSize, why);
        if (!read)
            return attempts_ == 1 ? st.set(why.code, why.text)
                                  : st.set(why.code, QStringLiteral("%1 (read %2 times)").arg(why.text).arg(attempts_));
    }
    return st.set(0);
}

bool locateSession(devices::Drive &drive, int session, SessionPlace &place, Status &st)
{
    TMediumInfo m;
    if (!drive.mediumInfo(m, st))
        return false;
    if (m.MediumTypeCode == mtcNone)
        return st.set(Err::NoMedium, QStringLiteral("There is no disc in the drive"));
    if (m.LastSession < 1)
        return st.set(Err::NoSuchSession, QStringLiteral("The disc holds no session"));
    if (session < 0 || session > m.LastSession)
        return st.set(Err::NoSuchSession, QStringLiteral("The disc holds no session %1").arg(session));
    place.number = session == 0 ? m.LastSession : session;
    TSessionInfo si;
    if (!drive.sessionInfo(place.number, si, st))
        return false;
    place.overwritable = devices::isOverwritableMedium(m.MediumTypeCode);
    place.start = place.overwritable && place.number == m.LastSession ? 0 : si.StartAddress;
    place.end = si.StartAddress + si.SessionSize;
    return st.set(0, {});
}

namespace {

sessions::TreeKind kindOf(TDiscTree tree)
{
    switch (tree) {
    case dtUDF: return sessions::TreeKind::Udf;
    case dtJoliet: return sessions::TreeKind::Joliet;
    case dtRockRidge: return sessions::TreeKind::RockRidge;
    case dtISO9660: return sessions::TreeKind::Iso;
    case dtAuto: break;
    }
    return sessions::TreeKind::Auto;
}

QString treeName(TDiscTree tree)
{
    switch (tree) {
    case dtUDF: return QStringLiteral("UDF");
    case dtJoliet: return QStringLiteral("Joliet");
    case dtRockRidge: return QStringLiteral("Rock Ridge");
    case dtISO9660: return QStringLiteral("ISO 9660");
    case dtAuto: break;
    }
    return QString();
}

// The path "\DIR\FILE" of the forms a caller may give ("", "DIR\FILE", "\DIR\\FILE\").
QString normalPath(const QString &path)
{
    if (path.startsWith(QLatin1Char('\\')) && !path.contains(QStringLiteral("\\\\"))
        && (path.size() == 1 || !path.endsWith(QLatin1Char('\\'))))
        return path;
    return QLatin1Char('\\') + path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// The listings of the folders in use, by path, the most recent first. A walk of the tree keeps the
// folders on its way in here, so going back to a folder after one of its subfolders lists nothing
// again; the number of listings and of their entries is bounded.
class FolderCache {
public:
    struct Listing {
        QVector<sessions::Node> nodes;
        QHash<QString, int> exact;    // name -> index
        QHash<QString, int> folded;   // case-folded name -> index of the first such name
        QStringList leftOut;          // the reader's warnings: entries it could not list
    };

    const Listing *find(const QString &path)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == path) {
                entries_.splice(entries_.begin(), entries_, it);
                return &entries_.front().second;
            }
        return nullptr;
    }

    const Listing &add(const QString &path, Listing listing)
    {
        for (int i = 0; i < listing.nodes.size(); ++i) {
            const QString &name = listing.nodes[i].name;
            listing.exact.insert(name, i);
            listing.folded.insert(name.toCaseFolded(), i);   // the last wins; fixed below
        }
        for (int i = listing.nodes.size() - 1; i >= 0; --i)
            listing.folded.insert(listing.nodes[i].name.toCaseFolded(), i);
        nodes_ += listing.nodes.size();
        entries_.emplace_front(path, std::move(listing));
        while (entries_.size() > 1 && (entries_.size() > kMaxFolders || nodes_ > kMaxNodes)) {
            nodes_ -= entries_.back().second.nodes.size();
            entries_.pop_back();
        }
        return entries_.front().second;
    }

    void clear()
    {
        entries_.clear();
        nodes_ = 0;
    }

private:
    static constexpr size_t kMaxFolders = 96;   // deeper than any tree a reader accepts
    static constexpr qint64 kMaxNodes = 1 << 20;
    std::list<std::pair<QString, Listing>> entries_;
    qint64 nodes_ = 0;
};

class DriveDiscFiles : public IDiscFiles {
public:
    DriveDiscFiles(std::shared_ptr<devices::Drive> drive, qint64 end, const TReadErrorCorrectionParams &errors)
        : drive_(std::move(drive)), src_(*drive_, end, errors)
    {
    }

    bool open(const SessionPlace &place, TDiscTree tree, Status &st)
    {
        volume_.setWarningHandler([this](const QString &warning) { warnings_ << warning; });
        Status inner;   // the reader's code and text; the programs see the codes below
        const sessions::TreeKind kind = kindOf(tree);
        if (volume_.open(src_, place.start, inner, -1, kind))
            return st.set(0, {});
        const QString which = tree == dtAuto ? QString() : QStringLiteral(" (%1)").arg(treeName(tree));
        QString error = inner.text;
        if (!volume_.descriptorsError().isEmpty())
            error = volume_.descriptorsError();
        else if (tree != dtAuto && volume_.fileSystems() != 0 && !volume_.treePresent(kind))
            return st.set(Err::NoSuchTree, QStringLiteral("Session %1 has no %2 tree").arg(place.number).arg(treeName(tree)));
        return st.set(Err::IncompatibleSession,
                      QStringLiteral("Session %1%2 cannot be read: %3").arg(place.number).arg(which, error));
    }

    TFileSystemTypes fileSystems() override { return volume_.fileSystems(); }
    QString volumeLabel() override { return volume_.hasUdf() ? volume_.udfVolumeLabel() : volume_.isoVolumeLabel(); }

    bool list(const QString &dir, TFileEntries &out, Status &st) override
    {
        out.clear();
        const FolderCache::Listing *listing = nullptr;
        QString error;
        if (!folder(dir, listing, error))
            return st.set(Err::ReadFailed, QStringLiteral("Folder %1 cannot be read: %2").arg(dir, error));
        out.reserve(listing->nodes.size());
        for (const sessions::Node &n : listing->nodes)
            out.append(sessions::fileEntryOf(n));
        // The entries that could be read are listed; the folder still counts as not readable, so
        // that nothing (a verification) takes the listing for complete.
        if (!listing->leftOut.isEmpty())
            return st.set(Err::ReadFailed,
                          QStringLiteral("Folder %1 cannot be read completely: %2").arg(dir, listing->leftOut.first()));
        return st.set(0, {});
    }

    bool stat(const QString &path, bool &directory, qint64 &size, Status &st) override
    {
        const sessions::Node *node = find(path, st);
        if (!node)
            return false;
        directory = node->directory;
        size = node->directory ? 0 : node->size;
        return true;
    }

    bool read(const QString &path, qint64 offset, char *buf, qint64 len, Status &st) override
    {
        const sessions::Node *node = find(path, st);
        if (!node)
            return false;
        if (node->directory)
            return st.set(Err::InvalidArgument, QStringLiteral("%1 is a folder").arg(path));
        // The caller names the file; the reason is the reader's own.
        Status inner;
        if (!volume_.read(*node, offset, buf, len, inner))
            return st.setAs(Err::ReadFailed, inner);
        return true;
    }

    bool extents(const QString &path, QVector<QPair<qint64, qint64>> &out, Status &st) override
    {
        out.clear();
        const sessions::Node *node = find(path, st);
        if (!node)
            return false;
        if (node->directory || node->size == 0)
            return true;
        QVector<sessions::DataRun> runs;
        Status inner;
        if (!volume_.view().absoluteExtents(*node, runs, inner))
            return st.setAs(Err::ReadFailed, inner);
        for (const sessions::DataRun &r : runs)
            out.append({r.sparse ? -1 : r.block, r.bytes});
        return st.set(0, {});
    }

private:
    // The listing of the folder at `path`, from the cache or read now.
    bool folder(const QString &path, const FolderCache::Listing *&out, QString &error)
    {
        const QString key = normalPath(path);
        if ((out = cache_.find(key)))
            return true;
        sessions::Node dir;
        if (key == QLatin1String("\\")) {
            dir = volume_.root();
        } else {
            const sessions::Node *node = lookUp(key, error);
            if (!node)
                return false;
            if (!node->directory) {
                error = QStringLiteral("\"%1\" is not a folder.").arg(key);
                return false;
            }
            dir = *node;
        }
        FolderCache::Listing listing;
        warnings_.clear();
        if (Status inner; !volume_.view().list(dir, listing.nodes, inner)) {
            error = inner.text;
            return false;
        }
        listing.leftOut = warnings_;
        out = &cache_.add(key, std::move(listing));
        return true;
    }

    // The node at `path` (not the root), its folder listed through the cache.
    const sessions::Node *lookUp(const QString &path, QString &error)
    {
        const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0 || cut == path.size() - 1) {
            error = QStringLiteral("\"%1\" is not a path of the session.").arg(path);
            return nullptr;
        }
        if (path.count(QLatin1Char('\\')) > sessions::kMaxDepth) {
            error = QStringLiteral("Path \"%1\" is too deep.").arg(path);
            return nullptr;
        }
        const QString parent = cut == 0 ? QStringLiteral("\\") : path.left(cut);
        const QString name = path.mid(cut + 1);
        const FolderCache::Listing *listing = nullptr;
        if (!folder(parent, listing, error))
            return nullptr;
        // Names match exactly, or else without regard to case.
        int index = listing->exact.value(name, -1);
        if (index < 0)
            index = listing->folded.value(name.toCaseFolded(), -1);
        if (index < 0) {
            error = QStringLiteral("\"%1\" not found in the session.").arg(path);
            return nullptr;
        }
        return &listing->nodes[index];
    }

    // A link leads to what it names in the session, as the system's reader of a mounted disc
    // follows it: the file reached stands for the link. A link that leads out of the session,
    // nowhere, to a folder or round in circles stays itself (a file without data).
    void follow(QString path, sessions::Node &node)
    {
        constexpr int kMaxHops = 40;   // as many as the system follows
        for (int hop = 0; hop < kMaxHops && node.symlink; ++hop) {
            QString target;
            Status ignored;
            if (!volume_.view().linkTarget(node, target, ignored) || target.isEmpty() || target.startsWith(QLatin1Char('/')))
                return;
            QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            parts.removeLast();
            for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                if (part == QLatin1String("..")) {
                    if (parts.isEmpty())
                        return;
                    parts.removeLast();
                } else if (part != QLatin1String(".")) {
                    parts << part;
                }
            }
            QString error;
            const QString next = QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
            const sessions::Node *reached = parts.isEmpty() ? nullptr : lookUp(next, error);
            if (!reached || reached->directory)
                return;
            node = *reached;
            path = next;
        }
    }

    // The node of `path`, kept for the reads of one file.
    const sessions::Node *find(const QString &path, Status &st)
    {
        st.clear();
        if (path != cachedPath_) {
            cachedPath_.clear();
            QString error;
            const QString normal = normalPath(path);
            if (normal == QLatin1String("\\")) {
                cached_ = volume_.root();
            } else {
                const sessions::Node *node = lookUp(normal, error);
                if (!node) {
                    st.set(Err::ReadFailed, QStringLiteral("%1 cannot be found: %2").arg(path, error));
                    return nullptr;
                }
                cached_ = *node;
                follow(normal, cached_);
            }
            cachedPath_ = path;
        }
        return &cached_;
    }

    std::shared_ptr<devices::Drive> drive_;
    DriveSectors src_;
    sessions::SessionVolume volume_;
    QStringList warnings_;   // of the listing being read
    FolderCache cache_;
    QString cachedPath_;
    sessions::Node cached_;
};

}   // namespace

bool openDriveDiscFiles(const std::shared_ptr<devices::Drive> &drive, int session, TDiscTree tree,
                        const TReadErrorCorrectionParams &errors, std::unique_ptr<IDiscFiles> &out, Status &st)
{
    out.reset();
    SessionPlace place;
    if (!locateSession(*drive, session, place, st))
        return false;
    auto files = std::make_unique<DriveDiscFiles>(drive, place.end, errors);
    if (!files->open(place, tree, st))
        return false;
    out = std::move(files);
    return true;
}

}   // namespace tessamond

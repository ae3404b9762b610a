#include "engine/lib/DiscFiles.h"

#ifdef QM_HAVE_SESSIONS
#include "engine/sessions/SessionVolume.h"

namespace tessamond {

bool DriveSectors::read(qint64 lba, int count, char *buf, QString &error)
{
    if (lba < 0 || count < 0 || lba + count > end_) {
        error = QStringLiteral("Sectors %1 to %2 lie outside the session").arg(lba).arg(lba + count - 1);
        return false;
    }
    return d_.readSectors(lba, count, buf, devices::kDataSectorSize, error);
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

class DriveDiscFiles : public IDiscFiles {
public:
    DriveDiscFiles(std::shared_ptr<devices::Drive> drive, qint64 end) : drive_(std::move(drive)), src_(*drive_, end) {}

    bool open(const SessionPlace &place, Status &st)
    {
        volume_.setWarningHandler([this](const QString &warning) { leftOut_ << warning; });
        QString error;
        if (!volume_.open(src_, place.start, error))
            return st.set(Err::IncompatibleSession,
                          QStringLiteral("Session %1 cannot be read: %2").arg(place.number).arg(error));
        return st.set(0, {});
    }

    TFileSystemTypes fileSystems() override { return volume_.fileSystems(); }
    QString volumeLabel() override { return volume_.hasUdf() ? volume_.udfVolumeLabel() : volume_.isoVolumeLabel(); }

    bool list(const QString &dir, TFileEntries &out, Status &st) override
    {
        QString error;
        leftOut_.clear();
        if (!volume_.loadDirectory(dir, out, error))
            return st.set(Err::ReadFailed, QStringLiteral("Folder %1 cannot be read: %2").arg(dir, error));
        // The entries that could be read are listed; the folder still counts as not readable, so
        // that nothing (a verification) takes the listing for complete.
        if (!leftOut_.isEmpty())
            return st.set(Err::ReadFailed, QStringLiteral("Folder %1 cannot be read completely: %2").arg(dir, leftOut_.first()));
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
        QString error;
        // The caller names the file; the reason is the reader's own.
        if (!volume_.read(*node, offset, buf, len, error))
            return st.set(Err::ReadFailed, error);
        return true;
    }

private:
    // The node of `path`, looked up once for the reads of one file.
    const sessions::Node *find(const QString &path, Status &st)
    {
        st.clear();
        if (path != cachedPath_) {
            cachedPath_.clear();
            QString error;
            if (!volume_.findNode(path, cached_, error)) {
                st.set(Err::ReadFailed, QStringLiteral("%1 cannot be found: %2").arg(path, error));
                return nullptr;
            }
            cachedPath_ = path;
        }
        return &cached_;
    }

    std::shared_ptr<devices::Drive> drive_;
    DriveSectors src_;
    sessions::SessionVolume volume_;
    QStringList leftOut_;   // warnings of the last listing
    QString cachedPath_;
    sessions::Node cached_;
};

}  // namespace

bool openDriveDiscFiles(const std::shared_ptr<devices::Drive> &drive, int session, std::unique_ptr<IDiscFiles> &out,
                        Status &st)
{
    out.reset();
    SessionPlace place;
    if (!locateSession(*drive, session, place, st))
        return false;
    auto files = std::make_unique<DriveDiscFiles>(drive, place.end);
    if (!files->open(place, st))
        return false;
    out = std::move(files);
    return true;
}

}  // namespace tessamond
#endif

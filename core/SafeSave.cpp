#include "core/SafeSave.h"

#include "core/RegularFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeSave {

namespace {

constexpr int kMaxLinks = 40;   // as many as the kernel follows in one look-up

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool HaveProcFs()
{
    static const bool have = ::access("/proc/self/fd", X_OK) == 0;
    return have;
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// A name beside `path` that nobody can know in advance: "<path>.<six letters or digits>".
QByteArray RandomNameBeside(const QByteArray &path)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = path + '.';
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// What a save to a path replaces, after the links that are followed.
struct Target {
    QByteArray name;       // the name the new file takes
    bool exists = false;   // a regular file stands under it
    mode_t mode = 0;       // that file's mode
    QString refusal;       // why nothing may be written there (a sentence naming the path)
    int error = 0;         // the errno of a look-up that failed
};

Target Resolve(const QByteArray &path, Links links)
{
    Target t;
    t.name = path;
    for (int hop = 0;; ++hop) {
        struct stat st {};
        if (::lstat(t.name.constData(), &st) != 0) {
            if (errno != ENOENT)
                t.error = errno;
            return t;   // nothing there yet: the save makes a new file
        }
        const QString shown = QFile::decodeName(t.name);
        if (S_ISREG(st.st_mode)) {
            t.exists = true;
            t.mode = st.st_mode;
            return t;
        }
        if (!S_ISLNK(st.st_mode)) {
            t.refusal = QStringLiteral("\"%1\" is %2, not a regular file").arg(shown, RegularFile::KindOf(st.st_mode));
            return t;
        }
        if (links == Links::Replace)
            return t;   // the link's own name is replaced
        if (hop == kMaxLinks) {
            t.error = ELOOP;
            return t;
        }
        const QByteArray folder = FolderOf(t.name);
        struct stat f {};
        if (::stat(folder.constData(), &f) == 0 && !MayFollowLink(st.st_uid, f.st_uid, f.st_mode, ::geteuid())) {
            t.refusal = QStringLiteral("\"%1\" is a link of another user in a folder that everyone may write to; it is "
                                       "not followed")
                            .arg(shown);
            return t;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(t.name.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size()) {
            t.error = n < 0 ? errno : ENAMETOOLONG;
            return t;
        }
        target.truncate(n);
        t.name = target.startsWith('/') ? target : folder + '/' + target;
    }
}

}   // namespace

bool MayFollowLink(unsigned linkOwner, unsigned folderOwner, unsigned folderMode, unsigned follower)
{
    const bool shared = (folderMode & S_ISVTX) && (folderMode & S_IWOTH);
    return !shared || linkOwner == follower || linkOwner == folderOwner;
}

QString TargetRefusal(const QString &path, Links links) { return Resolve(QFile::encodeName(path), links).refusal; }

Writer::Writer(const QString &path, Links links) : m_path(path), m_links(links) {}

Writer::~Writer() { Discard(); }

void Writer::Discard()
{
    if (!m_named.isEmpty()) {
        ::unlink(m_named.constData());
        m_named.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);   // an unnamed file goes with its last descriptor
        m_fd = -1;
    }
}

bool Writer::Fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = reason;
    }
    Discard();
    return false;
}

bool Writer::Open()
{
    Discard();
    m_error.clear();
    m_failed = false;
    if (m_path.isEmpty())
        return Fail(QStringLiteral("No file name was given."));
    const Target t = Resolve(QFile::encodeName(m_path), m_links);
    if (!t.refusal.isEmpty())
        return Fail(t.refusal);
    if (t.error)
        return Fail(SystemReason(t.error));
    if (t.exists && ::faccessat(AT_FDCWD, t.name.constData(), W_OK, AT_EACCESS) != 0)
        return Fail(SystemReason(errno));
    m_final = t.name;
    // A new file gets the permissions the umask leaves; a replaced one keeps its own (set below,
    // nobody else can open the new file meanwhile).
    const mode_t createMode = t.exists ? 0600 : 0666;
    // An unnamed file needs /proc to get its name at the end.
    int e = EOPNOTSUPP;
    if (HaveProcFs()) {
        m_fd = ::open(FolderOf(m_final).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        e = m_fd < 0 ? errno : 0;
    }
    if (m_fd < 0 && (e == EOPNOTSUPP || e == EISDIR || e == EINVAL)) {
        // No unnamed files here: a name nobody knows, made new (never a link's target).
        for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
            m_named = RandomNameBeside(m_final);
            m_fd = ::open(m_named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
            e = m_fd < 0 ? errno : 0;
            if (e != 0 && e != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_named.clear();
    }
    if (m_fd < 0)
        return Fail(SystemReason(e));
    if (t.exists)
        ::fchmod(m_fd, t.mode & 0777);
    return true;
}

bool Writer::Write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(QStringLiteral("The file is not open for writing."));
    // A short write carries no reason; the next one for the rest fails with it.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(qMin<qint64>(size, qint64(1) << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail(written < 0 ? SystemReason(errno) : QStringLiteral("The data could not be written completely."));
        data += written;
        size -= written;
    }
    return true;
}

bool Writer::Commit()
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return Fail(QStringLiteral("The file is not open for writing."));
    // Some file systems report a full disk only when the data is synced; file systems that
    // cannot sync are no failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return Fail(SystemReason(errno));
    // An unnamed file first gets a name of its own beside the target: only a rename replaces a
    // name in one step (and replaces a link there rather than writing through it).
    if (m_named.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        int e = EEXIST;
        for (int attempt = 0; e == EEXIST && attempt < 100; ++attempt) {
            const QByteArray name = RandomNameBeside(m_final);
            e = ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            if (e == 0)
                m_named = name;
        }
        if (e != 0)
            return Fail(SystemReason(e));
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return Fail(SystemReason(errno));
    if (::rename(m_named.constData(), m_final.constData()) != 0)
        return Fail(SystemReason(errno));
    m_named.clear();
    return true;
}

bool WriteFile(const QString &path, const QByteArray &bytes, QString *error, Links links)
{
    Writer writer(path, links);
    if (writer.Open() && writer.Write(bytes) && writer.Commit())
        return true;
    if (error)
        *error = writer.ErrorString();
    return false;
}

// ---- A file and the file that describes it, put in place together ----

namespace {

// The temporary file complete on the disk, still out of place; the reason when not.
bool SyncedAhead(Writer &writer, QString *error)
{
    if (!writer.ErrorString().isEmpty() || writer.Handle() < 0) {
        *error = writer.ErrorString().isEmpty() ? QStringLiteral("The file is not open for writing.") : writer.ErrorString();
        return false;
    }
    if (::fsync(writer.Handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        *error = SystemReason(errno);
        return false;
    }
    return true;
}

}   // namespace

bool CommitPair(std::initializer_list<Writer *> data, Writer &description, QString *error, QString *failedPath,
                const PairSeam &seam)
{
    const auto fail = [&](const Writer &writer, const QString &reason) {
        *failedPath = writer.FileName();
        *error = reason;
        return false;
    };
    QString reason;
    for (Writer *file : data)
        if (!SyncedAhead(*file, &reason))
            return fail(*file, reason);
    if (!SyncedAhead(description, &reason))
        return fail(description, reason);
    // False when the seam stops the pair before `step`.
    const auto goOn = [&](PairStep step) {
        return !seam || seam(step) || fail(description, QStringLiteral("Stopped before it was put in place."));
    };
    if (!goOn(PairStep::RemoveOldDescription))
        return false;
    if (::unlink(QFile::encodeName(description.FileName()).constData()) != 0 && errno != ENOENT)
        return fail(description, SystemReason(errno));
    if (!goOn(PairStep::PlaceData))
        return false;
    for (Writer *file : data)
        if (!file->Commit())
            return fail(*file, file->ErrorString());
    if (!goOn(PairStep::PlaceDescription))
        return false;
    if (!description.Commit())
        return fail(description, description.ErrorString());
    return true;
}

}   // namespace SafeSave

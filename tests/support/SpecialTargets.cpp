/*
 * Makes the special save targets with POSIX calls, stopping the test program through Stop at the
 * first failed call. A SpecialTarget keeps the FIFO's read end or the listening socket open in
 * `m_fd` for its life and closes it in the destructor. Refusal combines Refused and Kind; Received
 * drains what a writer put into the FIFO; Unchanged checks with lstat that the path is still of
 * the kind made.
 */
#include "tests/support/SpecialTargets.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qmtest {

namespace {

// Reports errno, so it must run straight after the failing call.
[[noreturn]] void Stop(const char *what, const QString &path)
{
    qFatal("cannot make %s %s: %s", what, qPrintable(path), std::strerror(errno));
}

// Paths go to POSIX calls in the file system's encoding.
QByteArray Native(const QString &path) { return QFile::encodeName(path); }

}   // namespace

SpecialTarget::SpecialTarget(Special kind, const QString &path) : m_kind(kind), m_path(path)
{
    const QByteArray native = Native(path);
    switch (kind) {
    case Special::Folder:
        if (::mkdir(native.constData(), 0755) != 0)
            Stop("the folder", path);
        break;
    case Special::Fifo:
    case Special::FifoWithReader:
        if (::mkfifo(native.constData(), 0600) != 0)
            Stop("the FIFO", path);
        // O_NONBLOCK lets this open return without a writer; holding the read end lets a writer's
        // open succeed at once.
        if (kind == Special::FifoWithReader && (m_fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            Stop("the reader of", path);
        break;
    case Special::Device:
        if (::symlink("/dev/full", native.constData()) != 0)
            Stop("the link to a device", path);
        break;
    case Special::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // `address` is zeroed, so a path shorter than sun_path keeps its terminating zero after
        // the copy.
        if (size_t(native.size()) >= sizeof address.sun_path)
            qFatal("the socket path %s is too long", native.constData());
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(m_fd, 1) != 0)
            Stop("the socket", path);
        break;
    }
    }
}

SpecialTarget::~SpecialTarget()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The link is made to /dev/full, so that is the name a refusal gives.
QString SpecialTarget::Refused() const { return m_kind == Special::Device ? QStringLiteral("/dev/full") : m_path; }

QString SpecialTarget::Kind() const
{
    switch (m_kind) {
    case Special::Folder: return QStringLiteral("a folder");
    case Special::Fifo:
    case Special::FifoWithReader: return QStringLiteral("a FIFO");
    case Special::Device: return QStringLiteral("a device");
    case Special::Socket: return QStringLiteral("a socket");
    }
    return {};
}

QString SpecialTarget::Refusal() const { return QStringLiteral("\"%1\" is %2, not a regular file").arg(Refused(), Kind()); }

QByteArray SpecialTarget::Received() const
{
    if (m_kind != Special::FifoWithReader)
        return {};
    QByteArray got;
    char buffer[4096];
    // The read end is non-blocking: the loop ends when nothing is left, and what it reads is
    // consumed, so a second call returns only later bytes.
    for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    return got;
}

bool SpecialTarget::Unchanged() const
{
    struct stat st {};
    // lstat, not stat, so the Device link is judged as the link and not as /dev/full.
    if (::lstat(Native(m_path).constData(), &st) != 0)
        return false;
    switch (m_kind) {
    case Special::Folder: return S_ISDIR(st.st_mode);
    case Special::Fifo:
    case Special::FifoWithReader: return S_ISFIFO(st.st_mode);
    case Special::Device: return S_ISLNK(st.st_mode);
    case Special::Socket: return S_ISSOCK(st.st_mode);
    }
    return false;
}

void MakeSharedFolder(const QString &folder, unsigned owner)
{
    const QByteArray native = Native(folder);
    // An existing folder is reused; chmod follows because mkdir's mode is reduced by the umask and
    // carries no sticky bit.
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        Stop("the shared folder", folder);
    if (::chmod(native.constData(), 01777) != 0)
        Stop("the shared folder", folder);
    // Only a foreign owner needs chown.
    if (owner != ::geteuid() && ::chown(native.constData(), owner, owner) != 0)
        Stop("another user's folder", folder);
}

bool PlantLink(const QString &link, const QString &target, unsigned owner)
{
    const QByteArray native = Native(link);
    if (::symlink(Native(target).constData(), native.constData()) != 0)
        Stop("the link", link);
    // lchown changes the link itself, not its target; its failure is returned rather than stopping
    // the program.
    return owner == ::geteuid() || ::lchown(native.constData(), owner, owner) == 0;
}

}   // namespace qmtest

/*
 * Finds out what kind of file stands under a path, and opens files only after checking their kind
 * on the open descriptor. Read and OpenLockFile both open non-blocking, so a FIFO or device is
 * refused at once instead of stalling the open. Read returns the whole content. OpenLockFile
 * creates the file without following a final symbolic link and returns a blocking descriptor.
 */
#include "core/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

Kind KindOf(const QString &path)
{
    struct stat st {};
    // A name holding a NUL character cannot name a file.
    if (path.isEmpty() || path.contains(QChar(0)) || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::Regular;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

std::optional<QByteArray> Read(const QString &path, QString *error)
{
    // Every failure message in Read is prefixed with the path, as "path: reason".
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return std::nullopt;
    };
    // Opening without waiting: a named pipe without a writer would block an ordinary open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    // The kind is checked on the descriptor that was opened, not by looking the name up a second
    // time.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is no regular file"));
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor itself when it goes out of scope after
    // a successful open.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return bytes;
}

QString KindOf(unsigned mode)
{
    // Masking with S_IFMT keeps only the type bits, so a mode of 0100644 matches S_IFREG.
    switch (mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("a regular file");
    case S_IFDIR: return QStringLiteral("a folder");
    case S_IFIFO: return QStringLiteral("a FIFO");
    case S_IFCHR:
    case S_IFBLK: return QStringLiteral("a device");
    case S_IFSOCK: return QStringLiteral("a socket");
    case S_IFLNK: return QStringLiteral("a symbolic link");
    default: return QStringLiteral("a special file");
    }
}

int OpenLockFile(const QString &path, unsigned mode, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return -1;
    };
    // O_NONBLOCK: a FIFO or a device planted under the name is not waited on while it is refused.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode_t(mode));
    if (fd < 0) {
        const int e = errno;
        struct stat link {};
        // O_NOFOLLOW makes open fail with ELOOP on a final symbolic link; lstat confirms the link
        // so the message names it instead of giving the system's reason.
        if (e == ELOOP && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return fail(QStringLiteral("\"%1\" is a symbolic link; a lock file is not opened through one").arg(path));
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(fd);
        // A zero st_mode means fstat itself failed, so errno's reason is given; otherwise the
        // file's kind is named.
        return fail(st.st_mode ? QStringLiteral("\"%1\" is %2, not a regular file").arg(path, KindOf(st.st_mode))
                               : QString::fromLocal8Bit(std::strerror(e)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // O_NONBLOCK has just been cleared, so later locking and I/O on the descriptor block as usual.
    return fd;
}

}   // namespace RegularFile

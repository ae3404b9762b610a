#include "core/SafeSave.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace SafeSave {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The device's reason, or the system's last one when the device has none to give.
QString ReasonOf(const QFileDevice &file, int savedErrno)
{
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty())
        return file.errorString();
    return savedErrno ? SystemReason(savedErrno) : QStringLiteral("The data could not be written completely.");
}

}   // namespace

Writer::Writer(const QString &path) : m_file(path) {}

bool Writer::Fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_error = reason;
    }
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool Writer::Open()
{
    m_error.clear();
    m_failed = false;
    // Unbuffered: each write reaches the system at once, so its failure shows in its result.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(ReasonOf(m_file, errno));
    return true;
}

bool Writer::Write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return Fail(QStringLiteral("The file is not open for writing."));
    // A short write carries no reason; the next one for the rest fails with it.
    while (size > 0) {
        errno = 0;
        const qint64 written = m_file.write(data, size);
        if (written <= 0)
            return Fail(ReasonOf(m_file, errno));
        data += written;
        size -= written;
    }
    return true;
}

bool Writer::Commit()
{
    if (m_failed)
        return false;
    if (!m_file.isOpen())
        return Fail(QStringLiteral("The file is not open for writing."));
    errno = 0;
    if (!m_file.flush())
        return Fail(ReasonOf(m_file, errno));
    // Some file systems report a full disk only when the data is synced; file systems that
    // cannot sync are no failure.
    const int fd = m_file.handle();
    if (fd >= 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return Fail(SystemReason(errno));
    errno = 0;
    if (!m_file.commit()) {
        m_failed = true;
        m_error = ReasonOf(m_file, errno);
        return false;
    }
    return true;
}

bool WriteFile(const QString &path, const QByteArray &bytes, QString *error)
{
    Writer writer(path);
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

bool CommitPair(Writer &data, Writer &description, QString *error, QString *failedPath, const PairSeam &seam)
{
    const auto fail = [&](const Writer &writer, const QString &reason) {
        *failedPath = writer.FileName();
        *error = reason;
        return false;
    };
    QString reason;
    if (!SyncedAhead(data, &reason))
        return fail(data, reason);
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
    if (!data.Commit())
        return fail(data, data.ErrorString());
    if (!goOn(PairStep::PlaceDescription))
        return false;
    if (!description.Commit())
        return fail(description, description.ErrorString());
    return true;
}

}   // namespace SafeSave

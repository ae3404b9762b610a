/*
 * File helpers for tests: writing fixtures, changing files so their timestamps show or hide it,
 * reading contents back, counting cached pages, making repeatable bytes and listing trees and
 * product sources.
 */
#include "tests/support/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace qmtest {

QString WriteFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created, and a failed write ends the test program.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        qFatal("cannot write the fixture %s: %s", qPrintable(path), qPrintable(f.errorString()));
    return path;
}

namespace {
// Sleeps in 0.2 ms steps until the coarse real-time clock reads another value than at entry, so a
// change made next gets a later timestamp than those already on a file.
void NextTimeStampTick()
{
    timespec a{}, b{};
    clock_gettime(CLOCK_REALTIME_COARSE, &a);
    do {
        const timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
        clock_gettime(CLOCK_REALTIME_COARSE, &b);
    } while (b.tv_sec == a.tv_sec && b.tv_nsec == a.tv_nsec);
}
}   // namespace

bool RewriteInPlace(const QString &path, const QByteArray &bytes, bool cutFirst)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat before {};
    if (::stat(local.constData(), &before) != 0)
        return false;
    NextTimeStampTick();
    // With cutFirst the file is emptied before the write; without it, old bytes past the end of
    // the new data stay.
    const int fd = ::open(local.constData(), O_WRONLY | O_CLOEXEC | (cutFirst ? O_TRUNC : 0));
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    // Puts back the access and modification times read before the write, so only the content and
    // the change time show the rewrite.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    const bool timed = ::futimens(fd, times) == 0;
    return ::close(fd) == 0 && written && timed;
}

bool SwapForLink(const QString &path, const QString &target)
{
    NextTimeStampTick();
    // The link is made beside the file and renamed over it, so path never goes missing; an
    // existing .swap entry makes the link fail.
    const QString link = path + QStringLiteral(".swap");
    return QFile::link(target, link) && ::rename(QFile::encodeName(link).constData(), QFile::encodeName(path).constData()) == 0;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString ReadText(const QString &path) { return QString::fromUtf8(ReadFile(path)); }

std::optional<int> CachedPages(const QString &path, qint64 bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct statfs fs {};
    // Files on these memory-backed filesystems give no answer.
    if (::statfs(name.constData(), &fs) != 0 || fs.f_type == 0x01021994 /* tmpfs */ || fs.f_type == 0x858458f6 /* ramfs */)
        return std::nullopt;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    void *map = ::mmap(nullptr, size_t(bytes), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return std::nullopt;
    const long page = ::sysconf(_SC_PAGESIZE);
    // One entry per page, rounded up: 10000 bytes with 4096-byte pages need 3 entries. A size of 0
    // makes mmap fail, so there is no answer.
    std::vector<unsigned char> in(size_t((bytes + page - 1) / page));
    const bool ok = ::mincore(map, size_t(bytes), in.data()) == 0;
    ::munmap(map, size_t(bytes));
    if (!ok)
        return std::nullopt;
    // The low bit of each entry marks a resident page.
    return int(std::count_if(in.begin(), in.end(), [](unsigned char c) { return (c & 1) != 0; }));
}

QByteArray PatternBytes(qsizetype size, quint32 seed)
{
    // xorshift32; the seed is mixed so that neighbouring seeds start far apart.
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2463534242u ^ (seed * 2654435761u);
    // The same size and seed always give the same bytes; each byte is the low eight bits of the
    // state after one step.
    for (char &c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return b;
}

QMap<QString, QByteArray> TreeContents(const QString &root, TreeOptions options)
{
    QMap<QString, QByteArray> out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        // Keys are paths relative to root, and QMap keeps them sorted.
        const QString rel = base.relativeFilePath(fi.filePath());
        if (fi.isSymLink() && !options.followLinks) {
            // The link's own text: a relative target stays relative.
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fi.filePath()).constData(), target, sizeof target);
            // A failed readlink leaves a bare arrow.
            out[rel] = "-> " + QByteArray(target, n > 0 ? int(n) : 0);
        } else if (fi.isDir()) {
            // A folder appears only with options.folders, as its path with a trailing slash and
            // empty contents.
            if (options.folders)
                out[rel + QLatin1Char('/')] = QByteArray();
        } else {
            out[rel] = ReadFile(fi.filePath());
        }
    }
    return out;
}

const QStringList kProductFolders{"platform",   "core",        "engine",        "common",        "datacompiler",
                                  "imagemaker", "imagecopier", "audiocompiler", "mediacompiler", "launcher"};

QStringList ProductSources(const QString &root)
{
    // Returned paths are relative to root and sorted; a missing product folder adds nothing.
    const QString base = QDir(root).absolutePath() + QLatin1Char('/');
    QStringList files;
    for (const QString &top : kProductFolders) {
        QDirIterator it(base + top, {"*.h", "*.hpp", "*.inl", "*.c", "*.cpp"}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(base.size());
    }
    files.sort();
    return files;
}

}   // namespace qmtest

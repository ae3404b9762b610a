#include "common/compilation/AddingScan.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <unordered_set>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace compilation {

namespace {

QString Display(const QByteArray &path) { return QString::fromUtf8(path); }

// Why an entry of this kind cannot be added; empty for files and folders.
QString KindProblem(mode_t mode)
{
    if (S_ISREG(mode) || S_ISDIR(mode))
        return {};
    if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe (FIFO)");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device file");
    return QStringLiteral("it is not a regular file or folder");
}

bool DecodeName(const char *bytes, size_t len, QString *out)
{
    bool ascii = true;
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) { ascii = false; break; }
    if (ascii) {
        *out = QString::fromLatin1(bytes, qsizetype(len));
        return true;
    }
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = dec(QByteArrayView(bytes, qsizetype(len)));
    return !dec.hasError();
}

// What the scan needs of a folder entry (a whole struct stat per entry would triple the memory a
// folder of 100,000 files takes while it is sorted).
struct Entry {
    QByteArray name;
    struct Stat {
        mode_t mode;
        off_t size;
        std::time_t mtime;
        dev_t dev;
        ino_t ino;
    } st;
    bool ok;        // stat succeeded (following a link)
    bool link;

    void take(const struct stat &s) { st = {s.st_mode, s.st_size, s.st_mtime, s.st_dev, s.st_ino}; }
};

// The folded names of a folder: a cheap hash (the names are short and come from one folder).
struct FoldedHash {
    size_t operator()(const QString &s) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (QChar c : s) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return h;
    }
};

}  // namespace

AddingScan::AddingScan(CompilationDocument &doc, pugi::xml_node target, Totals &totals, AddingHost &host,
                       const ItemDateFormat &dates)
    : doc_(doc), target_(target), totals_(totals), host_(host), dates_(dates)
{
}

void AddingScan::AddPaths(const QStringList &paths)
{
    for (const QString &p : paths) {
        if (host_.StopRequested()) {
            stopped_ = true;
            break;
        }
        if (!p.trimmed().isEmpty())
            AddOne(p);
        if (stopped_)
            break;
    }
}

template <typename Set>
QString AddingScan::UniqueName(const Set &taken, const QString &name)
{
    if (!taken.count(FoldName(name)))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!taken.count(FoldName(candidate)))
            return candidate;
    }
}

QString AddingScan::DateOf(std::time_t mtime)
{
    // Files of a folder mostly share their times. Times before 2000 show the time of adding
    // instead, so they are not kept.
    constexpr std::time_t Year2000EverywhereOnEarth = 946771200;   // 2 January 2000, 00:00 UTC
    if (mtime == lastMtime_ && mtime >= Year2000EverywhereOnEarth)
        return lastDate_;
    lastMtime_ = mtime;
    lastDate_ = FileTimeToLocalDate(mtime, dates_);
    return lastDate_;
}

void AddingScan::AddOne(const QString &dropped)
{
    const QString path = QDir::cleanPath(dropped);
    const QByteArray native = QFile::encodeName(path);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) {
        Warn(QStringLiteral("Skipped \"%1\": the root of a file system cannot be added as an item.").arg(dropped));
        return;
    }

    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        struct stat lst;
        if (::lstat(native.constData(), &lst) == 0)
            Warn(QStringLiteral("Skipped \"%1\": the symbolic link points to nothing.").arg(path));
        else
            Warn(QStringLiteral("Skipped \"%1\": it does not exist.").arg(path));
        return;
    }
    if (const QString why = KindProblem(st.st_mode); !why.isEmpty()) {
        Warn(QStringLiteral("Skipped \"%1\": %2.").arg(path, why));
        return;
    }
    if (name.contains(QLatin1Char('\\'))) {
        const QString fixed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('_'));
        Warn(QStringLiteral("Renamed \"%1\" to \"%2\": \\ cannot be part of a name on the disc.").arg(name, fixed));
        name = fixed;
    }

    // The clash question comes only for a path that can really be added, so a missing source never
    // costs the item it would have replaced.
    if (pugi::xml_node existing = doc_.GetNode(name, target_)) {
        if (!host_.ReplacesWithoutQuestion(existing)) {
            if (answer_ == ClashAnswer::None || answer_ == ClashAnswer::Yes || answer_ == ClashAnswer::No)
                answer_ = host_.AskOverwrite(Attr(existing, "name"));
            if (answer_ != ClashAnswer::Yes && answer_ != ClashAnswer::YesToAll)
                return;
        }
        host_.Replacing(existing);
        totals_ -= doc_.RemoveItem(existing);
    }

    NewItem item;
    item.Name = name;
    item.Date = DateOf(st.st_mtime);
    item.Hidden = name.startsWith(QLatin1Char('.'));
    if (S_ISDIR(st.st_mode)) {
        ++totals_.Folders;
        ++folders_;
        host_.ItemStarted(name, path, files_);
        pugi::xml_node dir = doc_.AppendDir(target_, item);
        std::vector<DirId> ancestors{{st.st_dev, st.st_ino}};
        ScanFolder(native, dir, ancestors);
    } else {
        ++totals_.Files;
        ++files_;
        host_.ItemStarted(name, path, files_);
        item.Size = st.st_size;
        item.Source = path;
        doc_.AppendFile(target_, item);
        totals_.Size += item.Size;
    }
}

void AddingScan::ScanFolder(const QByteArray &path, pugi::xml_node parent, std::vector<DirId> &ancestors)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        Warn(QStringLiteral("The folder \"%1\" could not be read: %2.").arg(Display(path), QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    std::vector<Entry> entries;
    while (dirent *d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        Entry e{QByteArray(d->d_name), {}, false, false};
        struct stat st;
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            e.ok = true;
            if (S_ISLNK(st.st_mode)) {
                e.link = true;
                e.ok = ::fstatat(fd, d->d_name, &st, 0) == 0;
            }
            e.take(st);
        }
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });

    const QString folder = Display(path);
    // Names taken in this new folder so far, folded: the folder's own index is left unbuilt, which
    // keeps a large scan small; GetNode builds it when somebody asks.
    std::unordered_set<QString, FoldedHash> taken;
    taken.reserve(entries.size());
    for (const Entry &e : entries) {
        if (host_.StopRequested()) {
            stopped_ = true;
            return;
        }
        QByteArray full = path;
        if (!full.endsWith('/'))
            full += '/';
        full += e.name;
        QString name;
        if (!DecodeName(e.name.constData(), size_t(e.name.size()), &name)) {
            Warn(QStringLiteral("Skipped \"%1\": its name is not valid UTF-8.").arg(QString::fromUtf8(full)));
            continue;
        }
        if (!e.ok) {
            Warn(e.link ? QStringLiteral("Skipped \"%1\": the symbolic link points to nothing.").arg(Display(full))
                        : QStringLiteral("Skipped \"%1\": %2.").arg(Display(full), QStringLiteral("it cannot be examined")));
            continue;
        }
        if (const QString why = KindProblem(e.st.mode); !why.isEmpty()) {
            Warn(QStringLiteral("Skipped \"%1\": %2.").arg(Display(full), why));
            continue;
        }
        const bool isDir = S_ISDIR(e.st.mode);
        if (isDir && int(ancestors.size()) >= kMaxFolderDepth) {
            Warn(QStringLiteral("Skipped \"%1\": folders nested more than %2 levels deep.").arg(Display(full)).arg(kMaxFolderDepth));
            continue;
        }
        if (isDir && std::find(ancestors.begin(), ancestors.end(), DirId{e.st.dev, e.st.ino}) != ancestors.end()) {
            Warn(QStringLiteral("Skipped \"%1\": the symbolic link leads back into a folder that contains it.").arg(Display(full)));
            continue;
        }

        QString discName = name;
        QString reason;
        if (discName.contains(QLatin1Char('\\'))) {
            discName.replace(QLatin1Char('\\'), QLatin1Char('_'));
            reason = QStringLiteral("\\ cannot be part of a name on the disc.");
        }
        QString folded = FoldName(discName);
        if (taken.count(folded)) {
            discName = UniqueName(taken, discName);
            folded = FoldName(discName);
            reason = QStringLiteral("another item of the folder has the same name apart from letter case.");
        }
        if (!reason.isEmpty())
            Warn(QStringLiteral("Renamed \"%1\" to \"%2\" in \"%3\": %4").arg(name, discName, folder, reason));

        taken.insert(std::move(folded));
        NewItem item;
        item.Name = discName;
        item.Date = DateOf(e.st.mtime);
        item.Hidden = name.startsWith(QLatin1Char('.'));
        if (isDir) {
            ++totals_.Folders;
            ++folders_;
            host_.ItemStarted(discName, Display(full), files_);
            pugi::xml_node sub = doc_.AppendDir(parent, item);
            ancestors.push_back({e.st.dev, e.st.ino});
            ScanFolder(full, sub, ancestors);
            ancestors.pop_back();
            if (stopped_)
                return;
        } else {
            ++totals_.Files;
            ++files_;
            host_.ItemStarted(discName, folder, files_);
            item.Size = e.st.size;
            item.Source = Display(full);
            doc_.AppendFile(parent, item);
            totals_.Size += item.Size;
        }
    }
}

}  // namespace compilation

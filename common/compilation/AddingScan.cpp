#include "common/compilation/AddingScan.h"

#include "core/InParts.h"
#include "core/LocalPaths.h"
#include "common/unit_Translate.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <map>
#include <unordered_set>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace compilation {

namespace {

// A path in a message: bytes that are not valid UTF-8 shown as "\xNN".
QString Display(const QByteArray &path) { return LocalPaths::Shown(path); }

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// "Skipped "path": reason."
QString Skipped(const QString &path, const QString &why)
{
    return T("Messages2", "AddSkipped", "Skipped \"%1\": %2.").arg(path, why);
}

// Why an entry of this kind cannot be added; empty for files and folders.
QString KindProblem(mode_t mode)
{
    if (S_ISREG(mode) || S_ISDIR(mode))
        return {};
    if (S_ISFIFO(mode))
        return T("Messages2", "AddFifo", "it is a named pipe (FIFO)");
    if (S_ISSOCK(mode))
        return T("Messages2", "AddSocket", "it is a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return T("Messages2", "AddDevice", "it is a device file");
    return T("Messages2", "AddOther", "it is not a regular file or folder");
}

QString NotUtf8Text()
{
    return T("Messages2", "AddNotUtf8", "its name is not valid UTF-8; the bytes that are not were replaced.");
}

// "it cannot be examined (reason)"
QString CannotExamine(int error)
{
    return T("Messages2", "AddNoStat", "it cannot be examined") + QStringLiteral(" (")
           + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')');
}

QString Unreadable(const QString &path, const QString &why)
{
    return T("Messages2", "AddUnreadable", "The folder \"%1\" could not be read (%2); it was not added.").arg(path, why);
}

// The name as text, undecodable bytes replaced by U+FFFD; false when any was.
bool DecodeName(const char *bytes, size_t len, QString *out)
{
    bool ascii = true;
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        *out = QString::fromLatin1(bytes, qsizetype(len));
        return true;
    }
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *out = dec(QByteArrayView(bytes, qsizetype(len)));
    return !dec.hasError();
}

// `folder` + "/" + `name`, without doubling a slash that ends the folder.
QByteArray Child(const QByteArray &folder, const QByteArray &name)
{
    QByteArray full = folder;
    if (!full.endsWith('/'))
        full += '/';
    return full + name;
}

// How many folders are read ahead of the one the scan is in, per folder level: enough to keep the
// readers busy, few enough that the listings waiting to be taken stay small beside the document.
constexpr int kReadAhead = 8;

}   // namespace

// Reads the folders the scan reaches next on a few threads of its own, so that their listings and
// look-ups overlap with the building of the document (most of a scan's time is the kernel's
// look-up of each entry). A folder is taken in the order the scan reaches it; one that was not
// queued is read on the spot. Reading has no effect on the compilation, so a folder read ahead
// that the scan never reaches (a stop) is simply dropped.
class AddingScan::ReadAhead {
public:
    ReadAhead() { pool_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4)); }
    ~ReadAhead()
    {
        pool_.clear();
        pool_.waitForDone();
    }

    void Queue(const QByteArray &path)
    {
        if (pending_.count(path))
            return;
        auto task = std::make_shared<std::packaged_task<Listing()>>([path] {
            Listing l;
            l.ok = ReadFolder(path, l.entries, l.why);
            return l;
        });
        pending_.emplace(path, task->get_future());
        pool_.start([task] { (*task)(); });
    }

    // Drops the listing of `path` if it was queued and not taken.
    void Forget(const QByteArray &path) { pending_.erase(path); }

    // As ReadFolder, with the listing read ahead when it was queued.
    bool Read(const QByteArray &path, std::vector<Entry> &entries, QString &why)
    {
        const auto it = pending_.find(path);
        if (it == pending_.end())
            return ReadFolder(path, entries, why);
        Listing l = it->second.get();
        pending_.erase(it);
        entries = std::move(l.entries);
        why = l.why;
        return l.ok;
    }

private:
    struct Listing {
        bool ok = false;
        std::vector<Entry> entries;
        QString why;
    };
    QThreadPool pool_;
    std::map<QByteArray, std::future<Listing>> pending_;
};

AddingScan::AddingScan(CompilationDocument &doc, pugi::xml_node target, Totals &totals, AddingHost &host,
                       const ItemDateFormat &dates)
    : doc_(doc), target_(target), totals_(totals), host_(host), readAhead_(std::make_unique<ReadAhead>())
{
}

AddingScan::~AddingScan() = default;

void AddingScan::AddPaths(const QStringList &paths)
{
    // While the dropped paths are folders, the next ones are read ahead as folders too; a path
    // read ahead that turns out to be no folder is forgotten.
    qsizetype ahead = 0;
    bool folders = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        for (ahead = std::max(ahead, i + 1); folders && ahead < paths.size() && ahead <= i + kReadAhead; ++ahead)
            if (!paths[ahead].trimmed().isEmpty())
                readAhead_->Queue(Resolve(paths[ahead]).native);
        if (host_.StopRequested()) {
            stopped_ = true;
            break;
        }
        folders = !paths[i].trimmed().isEmpty() && AddOne(paths[i]);
        if (!folders)
            readAhead_->Forget(Resolve(paths[i]).native);
        if (stopped_)
            break;
    }
}

AddingScan::DroppedPath AddingScan::Resolve(const QString &dropped)
{
    // A path whose bytes are not UTF-8 comes as the text of its bytes (LocalPaths) and is taken as it is.
    const QByteArray raw = LocalPaths::NativePath(dropped);
    if (!LocalPaths::IsUtf8(raw))
        return {dropped, raw, true};
    const QString path = QDir::cleanPath(dropped);
    return {path, QFile::encodeName(path), false};
}

bool AddingScan::Enters(const Entry &e, const std::vector<DirId> &ancestors)
{
    return e.error == 0 && S_ISDIR(e.st.mode) && int(ancestors.size()) < kMaxFolderDepth
           && std::find(ancestors.begin(), ancestors.end(), DirId{e.st.dev, e.st.ino}) == ancestors.end();
}

QString AddingScan::UniqueName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    if (!taken(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!taken(candidate))
            return candidate;
    }
}

qint64 AddingScan::DateOf(std::time_t mtime)
{
    // Files of a folder mostly share their times.
    if (mtime == lastMtime_)
        return lastDate_;
    lastMtime_ = mtime;
    lastDate_ = RecordableFileTime(mtime);
    return lastDate_;
}

bool AddingScan::FromSameFolder(pugi::xml_node existing, const QString &name, const QString &path) const
{
    if (Attr(existing, "name") == name)
        return false;   // the same name: a clash whatever the folders
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (IsFile(existing) && Attr(existing, "parameter").isEmpty()) {
        const QString source = Attr(existing, "source");
        if (source.left(source.lastIndexOf(QLatin1Char('/')) + 1) == folder)
            return true;
    }
    const auto it = droppedFrom_.constFind(existing.internal_object());
    return it != droppedFrom_.constEnd() && *it == folder;
}

bool AddingScan::LookUp(int folder, std::vector<Entry> &entries)
{
    std::atomic<bool> denied{false};
    const auto lookUp = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && !denied; ++i) {
            Entry &e = entries[i];
            struct stat st;
            if (::fstatat(folder, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) {
                    e.link = true;
                    e.error = ::fstatat(folder, e.name.constData(), &st, 0) == 0 ? 0 : errno;
                }
                e.take(st);
            } else if (errno == EACCES) {
                denied = true;
            } else {
                e.error = errno;
            }
        }
    };
    // A large folder is looked up in parts on threads of their own: the kernel's look-ups of one
    // folder run side by side.
    core::InParts(entries.size(), 2048, 4, lookUp);
    return !denied;
}

bool AddingScan::ReadFolder(const QByteArray &path, std::vector<Entry> &entries, QString &why)
{
    entries.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    errno = 0;
    while (dirent *d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        entries.push_back(Entry{QByteArray(d->d_name), {}, 0, false});
        errno = 0;
    }
    const int readError = errno;
    // A folder that can be listed but not entered: none of its entries can be read.
    const bool denied = readError == 0 && !LookUp(fd, entries);
    ::closedir(dir);
    if (readError != 0 || denied) {
        // A listing that broke off part-way would put an incomplete folder on the disc.
        why = QString::fromLocal8Bit(std::strerror(denied ? EACCES : readError));
        entries.clear();
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return true;
}

bool AddingScan::AddOne(const QString &dropped)
{
    const auto [path, native, byBytes] = Resolve(dropped);
    const QString shown = Display(native);
    const QByteArray nameBytes = native.mid(native.lastIndexOf('/') + 1);
    QString name;
    const bool utf8 = DecodeName(nameBytes.constData(), size_t(nameBytes.size()), &name);
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) {
        Warn(Skipped(dropped, T("Messages2", "AddRoot", "the root of a file system cannot be added as an item")));
        return false;
    }

    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        const int error = errno;
        struct stat lst;
        if (error != ENOENT && error != ENOTDIR)
            Fail(Skipped(shown, CannotExamine(error)));
        else if (::lstat(native.constData(), &lst) == 0)
            Fail(Skipped(shown, T("Messages2", "AddBrokenLink", "the symbolic link points to nothing")));
        else
            Fail(Skipped(shown, T("Messages2", "AddMissing", "it does not exist")));
        return false;
    }
    // A source named on its own that is no file or folder would leave the compilation without it.
    if (const QString why = KindProblem(st.st_mode); !why.isEmpty()) {
        Fail(Skipped(shown, why));
        return false;
    }
    // A folder is read before anything changes, so one that cannot be read replaces nothing.
    std::vector<Entry> entries;
    if (S_ISDIR(st.st_mode)) {
        QString why;
        if (!readAhead_->Read(native, entries, why)) {
            Fail(Unreadable(shown, why));
            return true;
        }
    }
    if (!utf8 || name.contains(QLatin1Char('\\'))) {
        const QString fixed = QString(name).replace(QLatin1Char('\\'), QLatin1Char('_'));
        Warn(T("Messages2", "AddRenamed", "Renamed \"%1\" to \"%2\": %3")
                 .arg(Display(nameBytes), fixed,
                      utf8 ? T("Messages2", "AddBackslash", "\\ cannot be part of a name on the disc.") : NotUtf8Text()));
        name = fixed;
    }

    // The clash question comes only for a path that can really be added, so a missing source never
    // costs the item it would have replaced. Two entries of one source folder whose names differ
    // only in case are two items.
    if (pugi::xml_node existing = doc_.GetNode(name, target_); existing && !FromSameFolder(existing, name, path)) {
        if (!host_.ReplacesWithoutQuestion(existing)) {
            if (!host_.CanAsk()) {
                // Nobody answers: replacing would lose the old item, skipping the new one.
                if (Attr(existing, "name") == name) {
                    Fail(Skipped(shown, T("Messages2", "AddTaken",
                                          "an item of that name is already in the compilation, and a run "
                                          "without questions replaces nothing")));
                    return S_ISDIR(st.st_mode);
                }
                existing = {};   // the name differs in case: both are kept
            } else {
                if (answer_ == ClashAnswer::None || answer_ == ClashAnswer::Yes || answer_ == ClashAnswer::No)
                    answer_ = host_.AskOverwrite(Attr(existing, "name"));
                if (answer_ != ClashAnswer::Yes && answer_ != ClashAnswer::YesToAll)
                    return S_ISDIR(st.st_mode);
            }
        }
        if (existing) {
            host_.Replacing(existing);
            droppedFrom_.remove(existing.internal_object());
            totals_ -= doc_.RemoveItem(existing);
        }
    }

    NewItem item;
    item.Name = name;
    item.Time = DateOf(st.st_mtime);
    pugi::xml_node added;
    if (S_ISDIR(st.st_mode)) {
        ++totals_.Folders;
        ++folders_;
        host_.ItemStarted(name, shown, files_);
        if (!byBytes)   // its files' sources follow from its path
            item.SourceUtf8 = native;
        added = doc_.AppendDir(target_, item);
        std::vector<DirId> ancestors{{st.st_dev, st.st_ino}};
        ScanFolder(native, !byBytes, entries, added, ancestors);
    } else {
        ++totals_.Files;
        ++files_;
        host_.ItemStarted(name, shown, files_);
        item.Size = st.st_size;
        item.Source = path;
        added = doc_.AppendFile(target_, item);
        totals_.Size += item.Size;
    }
    droppedFrom_.insert(added.internal_object(), path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
    return S_ISDIR(st.st_mode);
}

void AddingScan::ScanFolder(const QByteArray &path, bool utf8Path, std::vector<Entry> &entries, pugi::xml_node parent,
                            std::vector<DirId> &ancestors)
{
    const QString folder = Display(path);
    // The entries' own names are distinct; only a renamed entry could meet another name. The
    // folder's index in the document is left unbuilt, which keeps a large scan small; GetNode builds
    // it when somebody asks.
    std::unordered_set<QString> renamed;
    const auto taken = [&](const QString &candidate) {
        if (renamed.count(candidate))
            return true;
        const QByteArray bytes = candidate.toUtf8();
        return std::any_of(entries.begin(), entries.end(), [&](const Entry &other) { return other.name == bytes; });
    };
    std::vector<Entry> inner;
    // The folders among the entries are read ahead, kReadAhead at a time.
    size_t cursor = 0;
    int queued = 0;
    const auto readAhead = [&] {
        for (; queued < kReadAhead && cursor < entries.size(); ++cursor)
            if (Enters(entries[cursor], ancestors)) {
                readAhead_->Queue(Child(path, entries[cursor].name));
                ++queued;
            }
    };
    readAhead();
    for (const Entry &e : entries) {
        if (host_.StopRequested()) {
            stopped_ = true;
            return;
        }
        const QByteArray full = Child(path, e.name);
        QString name;
        const bool utf8 = DecodeName(e.name.constData(), size_t(e.name.size()), &name);
        if (e.error == ENOENT) {
            // A broken link, or an entry gone since the folder was listed: nothing to add.
            Warn(Skipped(Display(full), e.link ? T("Messages2", "AddBrokenLink", "the symbolic link points to nothing")
                                               : T("Messages2", "AddGone", "it no longer exists")));
            continue;
        }
        if (e.error != 0) {
            Fail(Skipped(Display(full), CannotExamine(e.error)));
            continue;
        }
        if (const QString why = KindProblem(e.st.mode); !why.isEmpty()) {
            Warn(Skipped(Display(full), why));
            continue;
        }
        const bool isDir = S_ISDIR(e.st.mode);
        if (isDir && int(ancestors.size()) >= kMaxFolderDepth) {
            Warn(Skipped(Display(full),
                         T("Messages2", "AddTooDeep", "folders nested more than %1 levels deep").arg(kMaxFolderDepth)));
            continue;
        }
        if (isDir && std::find(ancestors.begin(), ancestors.end(), DirId{e.st.dev, e.st.ino}) != ancestors.end()) {
            Warn(
                Skipped(Display(full), T("Messages2", "AddLoop", "the symbolic link leads back into a folder that contains it")));
            continue;
        }
        if (isDir) {
            QString why;
            const bool read = readAhead_->Read(full, inner, why);
            --queued;
            readAhead();
            if (!read) {
                Fail(Unreadable(Display(full), why));
                continue;
            }
        }

        QString discName = name;
        const bool asItIs = utf8 && !discName.contains(QLatin1Char('\\'));
        if (!asItIs) {
            discName = UniqueName(QString(discName).replace(QLatin1Char('\\'), QLatin1Char('_')), taken);
            renamed.insert(discName);
            Warn(T("Messages2", "AddRenamedIn", "Renamed \"%1\" to \"%2\" in \"%3\": %4")
                     .arg(Display(e.name), discName, folder,
                          utf8 ? T("Messages2", "AddBackslash", "\\ cannot be part of a name on the disc.") : NotUtf8Text()));
        }

        NewItem item;
        item.Name = discName;
        if (asItIs)   // the entry's own bytes
            item.NameUtf8 = e.name;
        item.Time = DateOf(e.st.mtime);
        if (isDir) {
            ++totals_.Folders;
            ++folders_;
            host_.ItemStarted(discName, Display(full), files_);
            if (utf8Path && utf8)
                item.SourceUtf8 = full;
            pugi::xml_node sub = doc_.AppendDir(parent, item);
            ancestors.push_back({e.st.dev, e.st.ino});
            std::vector<Entry> children = std::move(inner);
            inner.clear();
            ScanFolder(full, utf8Path && utf8, children, sub, ancestors);
            ancestors.pop_back();
            if (stopped_)
                return;
        } else {
            ++totals_.Files;
            ++files_;
            host_.ItemStarted(discName, folder, files_);
            item.Size = e.st.size;
            if (utf8Path && utf8)
                item.SourceUtf8 = full;
            else
                item.Source = LocalPaths::SourceText(full);
            doc_.AppendFile(parent, item);
            totals_.Size += item.Size;
        }
    }
}

}   // namespace compilation

/*
 * Gives access to the files below a local mount folder through the DiscFile and DiscFiles
 * interfaces, and finds the mount folder of a block device from a mountinfo table. LocalFolder
 * maps disc paths onto the folder and opens LocalFile objects there. MountFolderOf() reads the
 * device numbers of the node and the table, then leaves the search to MountFolderIn().
 */
#include "engine/component/DiscFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

class LocalFile : public DiscFile {
public:
    bool open(const QString &path, QString &error)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly)) {
            error = file_.errorString();
            return false;
        }
        // The size is taken once, when the file is opened.
        size_ = file_.size();
        return true;
    }
    qint64 Size() const override { return size_; }
    qint64 Read(char *buf, qint64 n) override
    {
        // A failed read keeps its message for ErrorText(). A short or zero read is passed on as it
        // is.
        const qint64 got = file_.read(buf, n);
        if (got < 0)
            error_ = file_.errorString();
        return got;
    }

private:
    QFile file_;
    qint64 size_ = 0;
};

class LocalFolder : public DiscFiles {
public:
    explicit LocalFolder(QString folder) : folder_(std::move(folder)) {}
    QString Where() const override { return folder_; }
    QString Display(const QString &path) const override { return local(path); }

    bool List(const QString &dir, QVector<DiscEntry> &out, QString &error) override
    {
        out.clear();
        const QString path = local(dir);
        if (!QFileInfo(path).isDir()) {
            error = QStringLiteral("%1 is not a readable folder").arg(path);
            return false;
        }
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Links to folders are skipped, and links to files are listed with what they point to.
            if (info.isDir() && info.isSymLink())
                continue;
            // Folders are listed with size 0.
            out.append({info.fileName(), info.isDir(), info.isDir() ? 0 : info.size()});
        }
        return true;
    }

    std::unique_ptr<DiscFile> Open(const QString &path, QString &error) override
    {
        auto file = std::make_unique<LocalFile>();
        if (!file->open(local(path), error))
            return nullptr;
        return file;
    }

private:
    QString local(const QString &discPath) const
    {
        // Example: "\\DIR\\FILE.TXT" becomes the folder followed by "/DIR/FILE.TXT". A path of
        // only separators, such as "\\", gives the folder itself.
        QString rel = discPath;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rel.startsWith(QLatin1Char('/')))
            rel.remove(0, 1);
        return rel.isEmpty() ? folder_ : folder_ + QLatin1Char('/') + rel;
    }

    QString folder_;
};

// Undoes the octal escapes (\040 for a space) of a mountinfo field.
QString Unescape(const QByteArray &field)
{
    QByteArray out;
    // Each digit is checked against the field's size, so an escape cut short at the end of the
    // field is copied as plain text.
    const auto octal = [&](int i) { return i < field.size() && field[i] >= '0' && field[i] <= '7'; };
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // Three octal digits make one byte. Example: \040 gives 0*64 + 4*8 + 0 = 32, a space.
            out.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.append(field[i]);
        }
    }
    return QString::fromUtf8(out);
}

}   // namespace

std::unique_ptr<DiscFiles> FolderDiscFiles(const QString &folder) { return std::make_unique<LocalFolder>(folder); }

QString MountFolderOf(const QString &deviceNode, const QString &mountInfoPath)
{
    struct stat st {};
    // A missing node, a failed stat or anything other than a block device gives an empty result
    // without opening the table.
    if (deviceNode.isEmpty() || ::stat(QFile::encodeName(deviceNode).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    QFile table(mountInfoPath);
    if (!table.open(QIODevice::ReadOnly))
        return {};
    // The device's major and minor numbers are taken from st_rdev, the device the node stands for.
    return MountFolderIn(table.readAll(), major(st.st_rdev), minor(st.st_rdev));
}

QString MountFolderIn(const QByteArray &mountInfo, quint32 devMajor, quint32 devMinor)
{
    const QByteArray id = QByteArray::number(devMajor) + ':' + QByteArray::number(devMinor);
    // Fields: mount id, parent id, major:minor, root, mount point, ...
    for (const QByteArray &line : mountInfo.split('\n')) {
        // The fields are split on single spaces.
        const QList<QByteArray> f = line.split(' ');
        // Only a mount whose root is "/" counts, so bind mounts of a sub-folder are passed over.
        // The first matching line wins.
        if (f.size() > 4 && f[2] == id && f[3] == "/")
            return Unescape(f[4]);
    }
    return {};
}

// Reading the files of a written disc through its drive, for verification and for the programs.
//
// When the system has the drive's device mounted, the files are read from the mount folder (after
// a dismount this is the file system read afresh); otherwise, and always for emulated drives, the
// engine reads the disc's last session itself:
//
//   std::unique_ptr<DiscFiles> disc = sdk_Burner->OpenDiscFiles(index);   // index: list index + 1
//   if (!disc) { log(sdk_Burner->LastErrorText()); ... }
//   QVector<DiscEntry> entries;  disc->List("\\", entries, error);
//   auto file = disc->Open("\\DIR\\FILE.TXT", error);
//   sdk_Burner->OpenDiscTree(index, 0, dtUDF);   // one tree of the disc, always through the engine
//   while ((n = file->Read(buf, sizeof buf)) > 0) ...      // -1: read error, see file->ErrorText()
//
// Paths use "\" as separator and root. A read error is always an error: a file never ends early
// as if it were complete. Objects read through the engine stop working (with an error) once the
// component is deactivated.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

struct DiscEntry {
    QString name;
    bool directory = false;
    qint64 size = 0;
};

class DiscFile {
public:
    virtual ~DiscFile() = default;
    virtual qint64 Size() const = 0;
    // Reads up to `n` bytes from the current position: the number read, 0 at the end of the file,
    // -1 on a read error (ErrorText says why).
    virtual qint64 Read(char *buf, qint64 n) = 0;
    QString ErrorText() const { return error_; }
    // Where the file's data lies on the disc: (first sector, bytes) of each piece; empty when the
    // reader cannot tell (a mount folder) or the file has no data.
    virtual QVector<QPair<qint64, qint64>> Extents() { return {}; }

protected:
    QString error_;
};

class DiscFiles {
public:
    virtual ~DiscFiles() = default;
    // For messages: the mount folder, or "drive E:".
    virtual QString Where() const = 0;
    // A disc path as messages show it: the local path below the mount folder, or "E:\DIR\FILE".
    virtual QString Display(const QString &path) const = 0;
    // The entries of a folder, in the order the file system gives them. Links to folders are left
    // out (they would lead out of the disc or round in circles); a link to a file of the disc
    // opens as that file, as the system's reader follows it.
    virtual bool List(const QString &dir, QVector<DiscEntry> &out, QString &error) = 0;
    virtual std::unique_ptr<DiscFile> Open(const QString &path, QString &error) = 0;
};

// The files below a folder of the local file system (a mount folder).
std::unique_ptr<DiscFiles> FolderDiscFiles(const QString &folder);

// The mount folder of the file system on `deviceNode` (a block device; links are followed), looked
// up in a mountinfo table; empty when it is not mounted or is no block device.
QString MountFolderOf(const QString &deviceNode, const QString &mountInfoPath = QStringLiteral("/proc/self/mountinfo"));
// The mount folder of the whole file system of device `devMajor`:`devMinor` in the text of a mountinfo
// table (bind mounts of a sub-folder do not count); empty when it is not there.
QString MountFolderIn(const QByteArray &mountInfo, quint32 devMajor, quint32 devMinor);

// tsm_mkimage: builds an ISO 9660 image of a folder through the project API.
//   tsm_mkimage [-J] [-R] [-level 1|2|3|4] [-V label] [-b boot.img] -o image.iso folder
// Used by the benchmark scripts. -b makes the image bootable (El Torito, 1.44 MB floppy emulation).
#include "engine/image/Project.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

using namespace tessamond::image;

namespace {

bool addFolder(Project &p, const QString &local, const QString &dest)
{
    DIR *d = ::opendir(QFile::encodeName(local).constData());
    if (!d) {
        fprintf(stderr, "tsm_mkimage: cannot list %s\n", qPrintable(local));
        return false;
    }
    std::vector<std::pair<QString, bool>> items;
    while (const dirent *e = ::readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        bool dir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st{};
            dir = ::lstat((QFile::encodeName(local) + '/' + e->d_name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        items.emplace_back(QFile::decodeName(e->d_name), dir);
    }
    ::closedir(d);
    std::sort(items.begin(), items.end());
    for (const auto &[name, dir] : items) {
        const QString path = local + QLatin1Char('/') + name;
        if (dir) {
            if (!p.CreateDir(name, dest) || !addFolder(p, path, dest + QLatin1Char('\\') + name))
                return false;
        } else if (!p.AddFile(path, dest, QString())) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    PrepareSettings s;
    s.isoInfo.Level = ilLevel2;
    s.isoInfo.AllowManyDirectories = true;
    s.options.Switches.clear();
    QString out, folder;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("-J"))
            s.options.Switches.insert(osJolietFileSystem);
        else if (a == QLatin1String("-R"))
            s.options.Switches.insert(osRockRidgeFileSystem);
        else if (a == QLatin1String("-level") && i + 1 < args.size())
            s.isoInfo.Level = args[++i].toInt() - 1;
        else if (a == QLatin1String("-V") && i + 1 < args.size())
            s.options.VolumeLabel = args[++i];
        else if (a == QLatin1String("-b") && i + 1 < args.size()) {
            s.options.Switches.insert(osBootable);
            s.options.BootImage = args[++i];
        }
        else if (a == QLatin1String("-o") && i + 1 < args.size())
            out = args[++i];
        else
            folder = a;
    }
    if (out.isEmpty() || folder.isEmpty()) {
        fprintf(stderr, "usage: tsm_mkimage [-J] [-R] [-level 1-4] [-V label] [-b boot.img] -o image.iso folder\n");
        return 2;
    }
    Project p;
    p.setProjectType(ptData);
    if (!addFolder(p, QFileInfo(folder).absoluteFilePath(), QStringLiteral("\\")) || !p.prepare(s)) {
        fprintf(stderr, "tsm_mkimage: %s\n", qPrintable(p.lastError().text));
        return 1;
    }
    auto stream = p.openStream();
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "tsm_mkimage: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::vector<char> buf(256 << 10);   // larger blocks fall out of the CPU caches and copy slower
    for (;;) {
        qint64 got = 0;
        QString err;
        if (!stream->read(buf.data(), qint64(buf.size()), got, err)) {
            fprintf(stderr, "tsm_mkimage: %s\n", qPrintable(err));
            return 1;
        }
        if (got == 0)
            break;
        if (f.write(buf.data(), got) != got) {
            fprintf(stderr, "tsm_mkimage: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}

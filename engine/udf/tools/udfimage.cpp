// tsm_udfimage: builds a UDF (or ISO 9660 + UDF bridge) image of a folder through the project API.
//   tsm_udfimage [-udf 1.02|1.50|2.00|2.01|2.50|2.60] [-part physical|virtual|sparable] [-iso]
//                [-V label] -o image folder
// Used by the benchmark scripts.
#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

using namespace tessamond;

namespace {

// Lists the folder with readdir (the entry types come with the names, so no item is looked up
// twice) and adds its items in name order.
bool addFolder(image::Project &p, const QString &local, const QString &dest) {
    const QByteArray localPath = QFile::encodeName(local);
    DIR *dir = ::opendir(localPath.constData());
    if (!dir) {
        std::fprintf(stderr, "tsm_udfimage: cannot list %s\n", qPrintable(local));
        return false;
    }
    std::vector<std::pair<QString, bool>> items;
    while (const dirent *e = ::readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st{};
            isDir = ::lstat((localPath + '/' + e->d_name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        items.emplace_back(QFile::decodeName(e->d_name), isDir);
    }
    ::closedir(dir);
    std::sort(items.begin(), items.end());
    for (const auto &[name, isDir] : items) {
        const QString path = local + QLatin1Char('/') + name;
        const QString sub = dest == QLatin1String("\\") ? dest + name : dest + QLatin1Char('\\') + name;
        if (isDir) {
            if (!p.CreateDir(name, dest) || !addFolder(p, path, sub)) return false;
        } else if (!p.AddFile(path, dest, QString())) {
            return false;
        }
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: tsm_udfimage [-udf 1.02|1.50|2.00|2.01|2.50|2.60] [-part physical|virtual|sparable] [-iso] [-V label] -o image folder\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QStringList versions = {QStringLiteral("1.02"), QStringLiteral("1.50"), QStringLiteral("2.00"),
                                  QStringLiteral("2.01"), QStringLiteral("2.50"), QStringLiteral("2.60")};
    const QStringList parts = {QStringLiteral("physical"), QStringLiteral("virtual"), QStringLiteral("sparable")};
    image::PrepareSettings s;
    s.isoInfo.Level = ilLevel3;
    s.isoInfo.AllowManyDirectories = true;
    s.options.Switches.clear();
    s.udfOptions.Version = uv201;
    s.udfWriter = udf::writerFactory();
    TProjectType type = ptUDFDVD;
    QString out, folder;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("-udf") && more) {
            s.udfOptions.Version = int(versions.indexOf(args[++i]));
            if (s.udfOptions.Version < 0) return usage();
        } else if (a == QLatin1String("-part") && more) {
            s.udfOptions.PartitionType = int(parts.indexOf(args[++i]));
            if (s.udfOptions.PartitionType < 0) return usage();
        } else if (a == QLatin1String("-iso")) {
            type = ptISOUDF;
        } else if (a == QLatin1String("-V") && more) {
            s.options.VolumeLabel = args[++i];
        } else if (a == QLatin1String("-o") && more) {
            out = args[++i];
        } else if (!a.startsWith(QLatin1Char('-'))) {
            folder = a;
        } else {
            return usage();
        }
    }
    if (out.isEmpty() || folder.isEmpty()) return usage();
    image::Project p;
    p.setProjectType(type);
    if (!addFolder(p, QFileInfo(folder).absoluteFilePath(), QStringLiteral("\\")) || !p.prepare(s)) {
        std::fprintf(stderr, "tsm_udfimage: %s\n", qPrintable(p.lastError().text));
        return 1;
    }
    auto stream = p.openStream();
    QFile f(out);
    if (!stream || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "tsm_udfimage: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::vector<char> buf(256 << 10);
    for (;;) {
        qint64 got = 0;
        QString err;
        if (!stream->read(buf.data(), qint64(buf.size()), got, err)) {
            std::fprintf(stderr, "tsm_udfimage: %s\n", qPrintable(err));
            return 1;
        }
        if (got == 0) break;
        if (f.write(buf.data(), got) != got) {
            std::fprintf(stderr, "tsm_udfimage: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}

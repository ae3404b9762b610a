// tsm_udfimage: builds a UDF (or ISO 9660 + UDF bridge) image of a folder through the project API.
//   tsm_udfimage [-udf 1.02|1.50|2.00|2.01|2.50|2.60] [-part physical|virtual|sparable] [-iso]
//                [-V label] -o image folder
// Used by the benchmark scripts.
#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace tessamond;

namespace {

// Prints the usage line to stderr and returns exit code 2, which main returns for any argument it
// cannot use.
int usage()
{
    std::fprintf(stderr, "usage: tsm_udfimage [-udf 1.02|1.50|2.00|2.01|2.50|2.60] [-part physical|virtual|sparable] [-iso] [-V "
                         "label] -o image folder\n");
    return 2;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name so that only the options and the folder are parsed.
    const QStringList args = app.arguments().mid(1);
    // The position of the given text in this list is stored as the UDF version, so "-udf 2.50"
    // stores 4.
    const QStringList versions = {QStringLiteral("1.02"), QStringLiteral("1.50"), QStringLiteral("2.00"),
                                  QStringLiteral("2.01"), QStringLiteral("2.50"), QStringLiteral("2.60")};
    const QStringList parts = {QStringLiteral("physical"), QStringLiteral("virtual"), QStringLiteral("sparable")};
    image::PrepareSettings s;
    s.isoInfo.Level = ilLevel3;
    s.isoInfo.AllowManyDirectories = true;
    s.options.Switches.clear();
    // Without -udf the volume is UDF 2.01.
    s.udfOptions.Version = uv201;
    s.udfWriter = udf::writerFactory();
    // UDF only, unless -iso asks for the ISO 9660 + UDF bridge.
    TProjectType type = ptUDFDVD;
    QString out, folder;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that needs a value but comes last falls through to the usage branch, since it
        // starts with '-'.
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("-udf") && more) {
            // indexOf gives -1 for a text not in the list, so "-udf 3.00" ends in usage.
            s.udfOptions.Version = int(versions.indexOf(args[++i]));
            if (s.udfOptions.Version < 0)
                return usage();
        } else if (a == QLatin1String("-part") && more) {
            s.udfOptions.PartitionType = int(parts.indexOf(args[++i]));
            if (s.udfOptions.PartitionType < 0)
                return usage();
        } else if (a == QLatin1String("-iso")) {
            type = ptISOUDF;
        } else if (a == QLatin1String("-V") && more) {
            s.options.VolumeLabel = args[++i];
        } else if (a == QLatin1String("-o") && more) {
            out = args[++i];
        } else if (!a.startsWith(QLatin1Char('-'))) {
            // Any argument without a leading '-' is the folder; a later one replaces an earlier
            // one.
            folder = a;
        } else {
            return usage();
        }
    }
    if (out.isEmpty() || folder.isEmpty())
        return usage();
    image::Project p;
    p.setProjectType(type);
    // The folder's contents go under the root, and prepare lays out the image; a failure of either
    // is reported from lastError.
    if (!p.AddFolder(folder, QStringLiteral("\\")) || !p.prepare(s)) {
        std::fprintf(stderr, "tsm_udfimage: %s\n", qPrintable(p.lastError().text));
        return 1;
    }
    auto stream = p.openStream();
    // The file is opened only when a stream exists, so a missing stream is reported as "cannot
    // write". O_TRUNC replaces an existing image.
    const int fd = stream ? ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        std::fprintf(stderr, "tsm_udfimage: cannot write %s\n", qPrintable(out));
        return 1;
    }
    Status err;
    // A failed close also counts as a failed write; when the writer left no error text, the
    // generic message names the file.
    if (!image::writeStream(*stream, fd, err) || ::close(fd) != 0) {
        std::fprintf(stderr, "tsm_udfimage: %s\n",
                     qPrintable(err.text.isEmpty() ? QStringLiteral("cannot write %1").arg(out) : err.text));
        return 1;
    }
    return 0;
}

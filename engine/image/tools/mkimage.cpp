// tsm_mkimage: builds an ISO 9660 image of a folder through the project API.
//   tsm_mkimage [-J] [-R] [-level 1|2|3|4] [-V label] [-b boot.img] -o image.iso folder
// Used by the benchmark scripts. -b makes the image bootable (El Torito, 1.44 MB floppy emulation).
#include "engine/image/Project.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace tessamond::image;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    PrepareSettings s;
    // Without -level the image uses ilLevel2; a given "-level N" is stored as N minus one, so
    // "-level 3" stores 2.
    s.isoInfo.Level = ilLevel2;
    s.isoInfo.AllowManyDirectories = true;
    // Cleared so that only the -J, -R and -b given on the command line end up set.
    s.options.Switches.clear();
    QString out, folder;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        // An option that needs a value counts only when a value follows it. Otherwise it, like any
        // other word, becomes the folder, and the last such word wins: a trailing "-o" is taken as
        // the folder.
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
        } else if (a == QLatin1String("-o") && i + 1 < args.size())
            out = args[++i];
        else
            folder = a;
    }
    // Usage errors exit with 2; failures later on exit with 1.
    if (out.isEmpty() || folder.isEmpty()) {
        fprintf(stderr, "usage: tsm_mkimage [-J] [-R] [-level 1-4] [-V label] [-b boot.img] -o image.iso folder\n");
        return 2;
    }
    Project p;
    p.setProjectType(ptData);
    // The folder goes in at the image root, and prepare runs only after AddFolder succeeded.
    // Either failure is reported through the project's lastError.
    if (!p.AddFolder(folder, QStringLiteral("\\")) || !p.prepare(s)) {
        fprintf(stderr, "tsm_mkimage: %s\n", qPrintable(p.lastError().text));
        return 1;
    }
    auto stream = p.openStream();
    // An existing file is truncated; a new one gets mode 0644.
    const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fprintf(stderr, "tsm_mkimage: cannot write %s\n", qPrintable(out));
        return 1;
    }
    tessamond::Status err;
    // close is checked as well because a write error can surface only there. With no text in err,
    // a generic message names the file.
    if (!writeStream(*stream, fd, err) || ::close(fd) != 0) {
        fprintf(stderr, "tsm_mkimage: %s\n",
                qPrintable(err.text.isEmpty() ? QStringLiteral("cannot write %1").arg(out) : err.text));
        return 1;
    }
    return 0;
}

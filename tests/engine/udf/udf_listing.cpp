// Test helper: lists a UDF image through libudfread, one line per item in path order:
//   V <volume identifier>
//   D <path>
//   F <path> <size> <md5 of the data>
// Exit status 0 on success, 1 when the image cannot be opened or a file cannot be read.
#include <udfread/udfread.h>

#include <QCryptographicHash>
#include <QStringList>
#include <cstdio>
#include <vector>

// Recursively walks one folder and its subfolders, adding a D line for each folder and an F line
// for each file; it keeps going after a failure and returns false if any open or read failed.
static bool walk(udfread *u, const QString &path, QStringList &out)
{
    // The root is opened as "/", and children of the root get paths like "/name" because the empty
    // path is joined with a slash.
    UDFDIR *dir = udfread_opendir(u, path.isEmpty() ? "/" : path.toUtf8().constData());
    if (!dir) {
        std::fprintf(stderr, "cannot open folder %s\n", qPrintable(path));
        return false;
    }
    udfread_dirent ent;
    bool ok = true;
    while (udfread_readdir(dir, &ent)) {
        const QString name = QString::fromUtf8(ent.d_name);
        // Skipping "." and ".." keeps the recursion from looping back on the same folder or its
        // parent.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString p = path + QLatin1Char('/') + name;
        if (ent.d_type == UDF_DT_DIR) {
            out << QStringLiteral("D %1").arg(p);
            // The recursive call comes first so that subfolders are still walked after an earlier
            // failure.
            ok = walk(u, p, out) && ok;
            continue;
        }
        UDFFILE *f = udfread_file_open(u, p.toUtf8().constData());
        if (!f) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(p));
            ok = false;
            continue;
        }
        const qint64 size = udfread_file_size(f);
        QCryptographicHash h(QCryptographicHash::Md5);
        std::vector<char> buf(1 << 20);
        qint64 total = 0;
        for (;;) {
            // A negative return is a read error and 0 is the end of the file; each chunk is hashed
            // as it arrives.
            const ssize_t n = udfread_file_read(f, buf.data(), buf.size());
            if (n < 0) {
                ok = false;
                std::fprintf(stderr, "read error in %s\n", qPrintable(p));
                break;
            }
            if (n == 0)
                break;
            h.addData(QByteArrayView(buf.data(), n));
            total += n;
        }
        udfread_file_close(f);
        // A file that reads fewer or more bytes than its reported size counts as a failure, but
        // its F line is still listed.
        if (total != size) {
            ok = false;
            std::fprintf(stderr, "%s: read %lld of %lld bytes\n", qPrintable(p), total, size);
        }
        out << QStringLiteral("F %1 %2 %3").arg(p).arg(size).arg(QString::fromLatin1(h.result().toHex()));
    }
    udfread_closedir(dir);
    return ok;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: udf_listing IMAGE\n");
        return 2;
    }
    udfread *u = udfread_init();
    if (!u || udfread_open(u, argv[1]) < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QStringList out;
    const bool ok = walk(u, QString(), out);
    // Sorting makes the output independent of the order in which the image stores its folder
    // entries.
    out.sort();
    // The volume line is printed before the sorted D and F lines.
    std::printf("V %s\n", udfread_get_volume_id(u));
    for (const QString &l : out)
        std::printf("%s\n", l.toUtf8().constData());
    udfread_close(u);
    return ok ? 0 : 1;
}

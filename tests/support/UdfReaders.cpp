/*
 * Lists UDF images with outside readers (7z through ExtractImage, udfclient driven by a script on
 * its standard input, udfinfo) and brings each result into the one sorted text form that
 * ListFolder builds, so tests can compare readers line by line. Reading with udfclient takes two
 * runs: the first finds the name of the volume's folder in the root listing. The second changes
 * into that folder, sets a temporary folder as the local target and fetches each requested
 * top-level item. Extracted files live in a QTemporaryDir that is removed when the function
 * returns, so only the listing is kept.
 */
#include "tests/support/UdfReaders.h"

#include "tests/support/Images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace qmtest {

namespace {

// A reader with time for the largest images of the tests.
ProcessRun RunReader(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    // Five minutes instead of RunProcess's default of two.
    return RunProcess(program, args, {.timeoutMs = 300000, .input = input});
}

}   // namespace

QString Md5OfFile(const QString &path, qint64 *size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    // The whole file is hashed through the device; its size is taken after reading.
    h.addData(&f);
    if (size)
        *size = f.size();
    return QString::fromLatin1(h.result().toHex());
}


QStringList ListFolder(const QString &root)
{
    QStringList out;
    // Hidden and System bring in dot files and entries such as links, and Subdirectories walks the
    // whole tree.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        // For a root such as "/tmp/x" and an entry "/tmp/x/a/b.txt" this gives "/a/b.txt", always
        // starting with "/".
        const QString rel = p.mid(root.size());
        if (fi.isDir()) {
            out << QStringLiteral("D %1").arg(rel);
        } else {
            qint64 size = 0;
            const QString md5 = Md5OfFile(p, &size);
            out << QStringLiteral("F %1 %2 %3").arg(rel).arg(size).arg(md5);
        }
    }
    // Sorting removes any dependence on the iteration order; since lines start with "D " or "F ",
    // all folders sort before all files.
    out.sort();
    return out;
}


QStringList ReadWith7z(const QString &image, QString &error)
{
    QTemporaryDir out;
    if (!ExtractImage(image, out.path(), ImageReader::SevenZip, error))
        return {};
    return ListFolder(out.path());
}


// udfclient shows each volume as a folder named after its identifiers; finds that name.
static QString UdfclientVolume(const QString &image, QString &error)
{
    const ProcessRun probe = RunReader(QStringLiteral("udfclient"), {QStringLiteral("-b"), QStringLiteral("2048"), image},
                                       "ls\nquit\n");
    const int at = probe.output.indexOf(QLatin1String("Directory listing of /"));
    const QStringList after = at < 0 ? QStringList() : probe.output.mid(at).split(QLatin1Char('\n'));
    // "drwxrwxrwx     -1     -1        1004  <volume name>"
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+(.*)$")).match(after.value(1));
    if (!m.hasMatch())
        error = QStringLiteral("udfclient shows no volume:\n") + probe.output;
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}


QStringList ReadWithUdfclient(const QString &image, const QStringList &topLevel, QString &error, QString *rootListing)
{
    const QString volume = UdfclientVolume(image, error);
    if (volume.isEmpty())
        return {};
    QTemporaryDir out;
    // The first "ls" runs in the volume's root and is what rootListing is cut from; "lcd" sends
    // the later mget copies into the temporary folder.
    QByteArray script = "cd \"" + volume.toUtf8() + "\"\nls\nlcd " + out.path().toUtf8() + "\n";
    for (const QString &t : topLevel)
        script += "mget \"" + t.toUtf8() + "\"\n";
    script += "quit\n";
    const ProcessRun r = RunReader(QStringLiteral("udfclient"), {QStringLiteral("-b"), QStringLiteral("2048"), image}, script);
    // The error is recorded, but whatever was copied out is still listed.
    if (!r.ok)
        error = r.output;
    if (rootListing) {
        // The output of "ls" in the volume's root: from its listing header to the next prompt.
        const int cd = r.output.indexOf(QLatin1String("working directory is     /") + volume);
        const int from = cd < 0 ? -1 : r.output.indexOf(QLatin1String("Directory listing of"), cd);
        const int to = from < 0 ? -1 : r.output.indexOf(QLatin1String("UDF>"), from);
        *rootListing = from < 0 ? QString() : r.output.mid(from, to < 0 ? -1 : to - from);
    }
    return ListFolder(out.path());
}


QStringList AsciiOnly(const QStringList &listing, int *others)
{
    QStringList out;
    int n = 0;
    for (const QString &l : listing) {
        bool ascii = true;
        // A line is ASCII only when every character is below 128; one accented letter, for
        // example, moves it to the count.
        for (QChar c : l)
            ascii = ascii && c.unicode() < 128;
        // udfclient shows names it cannot show in ASCII with a "#" and a checksum.
        if (ascii && !l.contains(QLatin1Char('#')))
            out << l;
        else
            ++n;
    }
    if (others)
        *others = n;
    return out;
}


QMap<QString, QString> Udfinfo(const QString &image, QString &error)
{
    QMap<QString, QString> m;
    const ProcessRun r = RunReader(QStringLiteral("udfinfo"), {image});
    if (!r.ok) {
        error = r.output;
        return m;
    }
    // Only the first "=" splits a line, so values may contain "="; lines without one, or starting
    // with one, are dropped, and a repeated key keeps its last value.
    for (const QString &line : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            m.insert(line.left(eq), line.mid(eq + 1));
    }
    return m;
}

}   // namespace qmtest

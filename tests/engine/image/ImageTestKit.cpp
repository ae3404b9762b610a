/*
 * Helpers for image tests: they run external tools, snapshot a folder tree as a map of path to
 * bytes, parse isoinfo listings into entries per directory, and compare trees or single files.
 * Maps from snapshot feed diff, which names each difference, and contents, which keeps only the
 * bytes.
 */
#include "ImageTestKit.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace imagetest {

// Gives the tool's exit code, and writes its output only when out is non-null.
int run(const QString &program, const QStringList &args, QString *out, int timeoutMs)
{
    const qmtest::ProcessRun r = qmtest::RunProcess(program, args, {.timeoutMs = timeoutMs});
    if (out)
        *out = r.output;
    return r.exitCode;
}

QMap<QString, QByteArray> snapshot(const QString &root, bool followLinks)
{
    return qmtest::TreeContents(root, {.folders = true, .followLinks = followLinks});
}

QMap<QString, QList<Listed>> isoinfoList(const QString &image, const QString &view)
{
    QStringList args{QStringLiteral("-l")};
    if (!view.isEmpty())
        args << view;
    args << QStringLiteral("-i") << image;
    QString text;
    // The exit code is not checked here; only the printed text is parsed.
    run(QStringLiteral("isoinfo"), args, &text);
    QMap<QString, QList<Listed>> out;
    QString dir;
    // "drwxr-xr-x ... [     23 02]  name" (isoinfo prints some flag values wider and drops the "]").
    static const QRegularExpression row(QStringLiteral("^(.).*\\[ *[0-9]+ ([0-9A-F]+)\\]? +(.*)$"));
    // Each "Directory listing of " line sets the current directory, and out[dir] adds it even when
    // no rows follow, so empty directories still appear.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Directory listing of "))) {
            dir = line.mid(21);
            out[dir];
            continue;
        }
        const auto m = row.match(line);
        // Rows before the first directory header belong to no directory and are skipped.
        if (!m.hasMatch() || dir.isEmpty())
            continue;
        QString name = m.captured(3);
        if (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        // A name holding " -> " is cut there, keeping only the part before it.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        Listed l;
        l.name = name;
        l.dir = m.captured(1) == QLatin1String("d");
        // Only the last two hex digits count, so a wider field such as "102" gives flags 0x02.
        l.flags = int(m.captured(2).right(2).toUInt(nullptr, 16));
        out[dir] << l;
    }
    return out;
}

QStringList diff(const QMap<QString, QByteArray> &want, const QMap<QString, QByteArray> &got)
{
    QStringList d;
    // Keys of want that are absent or different in got come first, then keys found only in got,
    // each reported as extra.
    for (auto it = want.begin(); it != want.end(); ++it) {
        if (!got.contains(it.key()))
            d << QStringLiteral("missing: %1").arg(it.key());
        else if (got[it.key()] != it.value())
            d << QStringLiteral("differs: %1 (%2 vs %3 bytes)").arg(it.key()).arg(it.value().size()).arg(got[it.key()].size());
    }
    for (auto it = got.begin(); it != got.end(); ++it)
        if (!want.contains(it.key()))
            d << QStringLiteral("extra: %1").arg(it.key());
    return d;
}

QList<QByteArray> contents(const QMap<QString, QByteArray> &snap)
{
    QList<QByteArray> out;
    for (auto it = snap.begin(); it != snap.end(); ++it)
        if (!it.key().endsWith(QLatin1Char('/')))
            out << it.value();
    // Sorting makes the result depend only on the bytes, not on the names or paths.
    std::sort(out.begin(), out.end());
    return out;
}

bool sameContent(const QString &a, const QString &b, QString &why)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return (why = QStringLiteral("cannot open %1 or %2").arg(a, b), false);
    if (fa.size() != fb.size())
        return (why = QStringLiteral("sizes differ: %1 and %2").arg(fa.size()).arg(fb.size()), false);
    std::vector<char> x(8 << 20), y(8 << 20);
    // `at` counts the bytes already matched, so a reported offset is the start of the first
    // differing 8 MiB chunk.
    for (qint64 at = 0;;) {
        const qint64 n = fa.read(x.data(), qint64(x.size()));
        // Sizes are equal, so the end of a is the end of both.
        if (n <= 0)
            return true;
        if (fb.read(y.data(), n) != n || memcmp(x.data(), y.data(), size_t(n)) != 0)
            return (why = QStringLiteral("contents differ after byte %1").arg(at), false);
        at += n;
    }
}

}   // namespace imagetest

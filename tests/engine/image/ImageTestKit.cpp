#include "ImageTestKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <unistd.h>
#include <vector>

namespace imagetest {

int run(const QString &program, const QStringList &args, QString *out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        if (out)
            *out = QStringLiteral("%1 did not run").arg(program);
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool writeImage(tessamond::image::Project &p, const QString &path, QString &error)
{
    auto s = p.openStream();
    if (!s) {
        error = p.lastError().text;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    std::vector<char> buf(1 << 20);
    const std::vector<char> zero(buf.size(), 0);
    qint64 got = 0, pos = 0;
    while (s->read(buf.data(), qint64(buf.size()), got, error)) {
        if (got == 0) {
            f.resize(pos);
            return pos == p.imageSizeBytes() || (error = QStringLiteral("image has %1 bytes, expected %2").arg(pos).arg(p.imageSizeBytes()), false);
        }
        if (got == qint64(buf.size()) && memcmp(buf.data(), zero.data(), buf.size()) == 0)
            f.seek(pos + got);
        else if (f.write(buf.data(), got) != got)
            return (error = QStringLiteral("cannot write %1").arg(path), false);
        pos += got;
    }
    return false;
}

QMap<QString, QByteArray> snapshot(const QString &root, bool followLinks)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const QString rel = base.relativeFilePath(fi.filePath());
        if (fi.isSymLink() && !followLinks) {
            char buf[4096];
            const ssize_t n = ::readlink(QFile::encodeName(fi.filePath()).constData(), buf, sizeof buf);
            out[rel] = "-> " + QByteArray(buf, n > 0 ? int(n) : 0);
        } else if (fi.isDir()) {
            out[rel + QLatin1Char('/')] = QByteArray();
        } else {
            QFile f(fi.filePath());
            f.open(QIODevice::ReadOnly);
            out[rel] = f.readAll();
        }
    }
    return out;
}

QMap<QString, QList<Listed>> isoinfoList(const QString &image, const QString &view)
{
    QStringList args{QStringLiteral("-l")};
    if (!view.isEmpty())
        args << view;
    args << QStringLiteral("-i") << image;
    QString text;
    run(QStringLiteral("isoinfo"), args, &text);
    QMap<QString, QList<Listed>> out;
    QString dir;
    // "drwxr-xr-x ... [     23 02]  name" (isoinfo prints some flag values wider and drops the "]").
    static const QRegularExpression row(QStringLiteral("^(.).*\\[ *[0-9]+ ([0-9A-F]+)\\]? +(.*)$"));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Directory listing of "))) {
            dir = line.mid(21);
            out[dir];
            continue;
        }
        const auto m = row.match(line);
        if (!m.hasMatch() || dir.isEmpty())
            continue;
        QString name = m.captured(3);
        if (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        Listed l;
        l.name = name;
        l.dir = m.captured(1) == QLatin1String("d");
        l.flags = int(m.captured(2).right(2).toUInt(nullptr, 16));
        out[dir] << l;
    }
    return out;
}

QStringList diff(const QMap<QString, QByteArray> &want, const QMap<QString, QByteArray> &got)
{
    QStringList d;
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
    for (qint64 at = 0;;) {
        const qint64 n = fa.read(x.data(), qint64(x.size()));
        if (n <= 0)
            return true;
        if (fb.read(y.data(), n) != n || memcmp(x.data(), y.data(), size_t(n)) != 0)
            return (why = QStringLiteral("contents differ after byte %1").arg(at), false);
        at += n;
    }
}

} // namespace imagetest

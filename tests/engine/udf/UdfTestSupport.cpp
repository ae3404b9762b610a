#include "UdfTestSupport.h"

#include "tests/support/Images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

using namespace tessamond;

namespace udftest {

static QString enginePath(const QString &rel) {
    QString p = rel;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('\\') + p;
}

static QString parentOf(const QString &rel) {
    const int i = rel.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QStringLiteral("\\") : enginePath(rel.left(i));
}

static QString nameOf(const QString &rel) { return rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1); }

SourceTree::SourceTree(image::Project &p) : p_(p) {
    if (!dir_.isValid()) fail(QStringLiteral("no temporary folder"));
}

void SourceTree::fail(const QString &what) {
    if (ok_) error_ = what;
    ok_ = false;
}

// Folders that AddFile creates on the way are part of the expected listing too.
void SourceTree::noteParents(const QString &path) {
    for (int i = path.indexOf(QLatin1Char('/')); i > 0; i = path.indexOf(QLatin1Char('/'), i + 1))
        if (!dirs_.contains(path.left(i))) dirs_ << path.left(i);
}

void SourceTree::dir(const QString &path, bool hidden) {
    if (!p_.CreateDir(nameOf(path), parentOf(path))) return fail(QStringLiteral("CreateDir %1: %2").arg(path, p_.lastError().text));
    if (hidden && !p_.SetFileAttr(enginePath(path), ftHidden | ftDirectory)) return fail(QStringLiteral("SetFileAttr %1").arg(path));
    noteParents(path);
    if (!dirs_.contains(path)) dirs_ << path;
}

void SourceTree::file(const QString &path, const QByteArray &content, bool hidden) {
    const QString local = dir_.filePath(QStringLiteral("f%1").arg(files_.size()));
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return fail(QStringLiteral("cannot write %1").arg(local));
    f.close();
    if (!p_.AddFile(local, parentOf(path), nameOf(path))) return fail(QStringLiteral("AddFile %1: %2").arg(path, p_.lastError().text));
    noteParents(path);
    if (hidden && !p_.SetFileAttr(enginePath(path), ftHidden)) return fail(QStringLiteral("SetFileAttr %1").arg(path));
    files_ << path + QLatin1Char('\n') + local;
}

void SourceTree::sparseFile(const QString &path, qint64 size, const QList<QPair<qint64, QByteArray>> &patches) {
    const QString local = dir_.filePath(QStringLiteral("f%1").arg(files_.size()));
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) return fail(QStringLiteral("cannot make %1").arg(local));
    for (const auto &pt : patches)
        if (!f.seek(pt.first) || f.write(pt.second) != pt.second.size()) return fail(QStringLiteral("cannot patch %1").arg(local));
    f.close();
    if (!p_.AddFile(local, parentOf(path), nameOf(path))) return fail(QStringLiteral("AddFile %1: %2").arg(path, p_.lastError().text));
    noteParents(path);
    files_ << path + QLatin1Char('\n') + local;
}

QString md5OfFile(const QString &path, qint64 *size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    if (size) *size = f.size();
    return QString::fromLatin1(h.result().toHex());
}

QStringList SourceTree::expected() const {
    QStringList out;
    for (const QString &d : dirs_) out << QStringLiteral("D /%1").arg(d);
    for (const QString &e : files_) {
        const QStringList parts = e.split(QLatin1Char('\n'));
        qint64 size = 0;
        const QString md5 = md5OfFile(parts[1], &size);
        out << QStringLiteral("F /%1 %2 %3").arg(parts[0]).arg(size).arg(md5);
    }
    out.sort();
    return out;
}

bool writeImage(image::Project &p, TProjectType type, const TUDFOptions &udf, const QString &label, const QString &path,
                QString &error, bool forceUppercase) {
    p.setProjectType(type);
    image::PrepareSettings s;
    s.udfOptions = udf;
    s.options.VolumeLabel = label;
    s.dvdVideoOptions.ForceUppercase = forceUppercase;
    s.isoInfo.Level = ilLevel3;
    s.isoInfo.AllowManyDirectories = true;
    s.options.Switches.insert(osJolietFileSystem);
    s.udfWriter = udf::writerFactory();
    if (!p.prepare(s)) {
        error = QStringLiteral("prepare: %1 (%2)").arg(p.lastError().text).arg(p.lastError().code);
        return false;
    }
    return qmtest::WriteProjectImage(p, path, error);
}

QStringList listFolder(const QString &root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = p.mid(root.size());
        if (fi.isDir()) {
            out << QStringLiteral("D %1").arg(rel);
        } else {
            qint64 size = 0;
            const QString md5 = md5OfFile(p, &size);
            out << QStringLiteral("F %1 %2 %3").arg(rel).arg(size).arg(md5);
        }
    }
    out.sort();
    return out;
}

qmtest::ProcessRun run(const QString &program, const QStringList &args, const QByteArray &input) {
    return qmtest::RunProcess(program, args, {.timeoutMs = 300000, .input = input});
}

QStringList readWithUdfread(const QString &image, QString &volumeId, QString &error) {
    const qmtest::ProcessRun r = run(QStringLiteral(UDF_LISTING_PATH), {image});
    if (!r.ok) { error = r.output; return {}; }
    QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("V "))) volumeId = lines.takeFirst().mid(2);
    return lines;
}

QStringList readWith7z(const QString &image, QString &error) {
    QTemporaryDir out;
    if (!qmtest::ExtractImage(image, out.path(), qmtest::ImageReader::SevenZip, error)) return {};
    return listFolder(out.path());
}

// udfclient shows each volume as a folder named after its identifiers; finds that name.
static QString udfclientVolume(const QString &image, QString &error) {
    const qmtest::ProcessRun probe = run(QStringLiteral("udfclient"), {QStringLiteral("-b"), QStringLiteral("2048"), image}, "ls\nquit\n");
    const int at = probe.output.indexOf(QLatin1String("Directory listing of /"));
    const QStringList after = at < 0 ? QStringList() : probe.output.mid(at).split(QLatin1Char('\n'));
    // "drwxrwxrwx     -1     -1        1004  <volume name>"
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+(.*)$")).match(after.value(1));
    if (!m.hasMatch()) error = QStringLiteral("udfclient shows no volume:\n") + probe.output;
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QStringList readWithUdfclient(const QString &image, const QStringList &topLevel, QString &error, QString *rootListing) {
    const QString volume = udfclientVolume(image, error);
    if (volume.isEmpty()) return {};
    QTemporaryDir out;
    QByteArray script = "cd \"" + volume.toUtf8() + "\"\nls\nlcd " + out.path().toUtf8() + "\n";
    for (const QString &t : topLevel) script += "mget \"" + t.toUtf8() + "\"\n";
    script += "quit\n";
    const qmtest::ProcessRun r = run(QStringLiteral("udfclient"), {QStringLiteral("-b"), QStringLiteral("2048"), image}, script);
    if (!r.ok) error = r.output;
    if (rootListing) {
        // The output of "ls" in the volume's root: from its listing header to the next prompt.
        const int cd = r.output.indexOf(QLatin1String("working directory is     /") + volume);
        const int from = cd < 0 ? -1 : r.output.indexOf(QLatin1String("Directory listing of"), cd);
        const int to = from < 0 ? -1 : r.output.indexOf(QLatin1String("UDF>"), from);
        *rootListing = from < 0 ? QString() : r.output.mid(from, to < 0 ? -1 : to - from);
    }
    return listFolder(out.path());
}

QStringList asciiOnly(const QStringList &listing, int *others) {
    QStringList out;
    int n = 0;
    for (const QString &l : listing) {
        bool ascii = true;
        for (QChar c : l) ascii = ascii && c.unicode() < 128;
        // udfclient shows names it cannot show in ASCII with a "#" and a checksum.
        if (ascii && !l.contains(QLatin1Char('#'))) out << l;
        else ++n;
    }
    if (others) *others = n;
    return out;
}

QMap<QString, QString> udfinfo(const QString &image, QString &error) {
    QMap<QString, QString> m;
    const qmtest::ProcessRun r = run(QStringLiteral("udfinfo"), {image});
    if (!r.ok) { error = r.output; return m; }
    for (const QString &line : r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) m.insert(line.left(eq), line.mid(eq + 1));
    }
    return m;
}

}  // namespace udftest

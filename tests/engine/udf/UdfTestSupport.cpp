/*
 * Builds UDF test fixtures: a SourceTree writes each file to a temporary folder and adds it to an
 * engine project at the same path, while recording every folder and file it made. expected() later
 * turns that record into the sorted listing the readers must reproduce, with sizes and MD5 sums
 * taken from the local copies. writeImage prepares and writes the project as an image, and run and
 * readWithUdfread drive the external readers. The first failure is kept in SourceTree, and callers
 * check ok() once after building the whole tree.
 */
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

// Turns a relative path into the engine's rooted backslash form, e.g. "docs/a.txt" becomes
// "\docs\a.txt".
static QString enginePath(const QString &rel)
{
    QString p = rel;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('\\') + p;
}

// The engine folder holding rel: "docs/sub/x" gives "\docs\sub", and a name with no "/" gives the
// root "\".
static QString parentOf(const QString &rel)
{
    const int i = rel.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QStringLiteral("\\") : enginePath(rel.left(i));
}

// With no "/" lastIndexOf gives -1, so mid(0) returns the whole string.
static QString nameOf(const QString &rel) { return rel.mid(rel.lastIndexOf(QLatin1Char('/')) + 1); }

SourceTree::SourceTree(image::Project &p) : p_(p)
{
    if (!dir_.isValid())
        fail(QStringLiteral("no temporary folder"));
}

// Only the first failure's message is kept, so error() names the step that broke. Later calls
// still run against the project.
void SourceTree::fail(const QString &what)
{
    if (ok_)
        error_ = what;
    ok_ = false;
}

// Folders that AddFile creates on the way are part of the expected listing too.
void SourceTree::noteParents(const QString &path)
{
    // Adds every proper prefix ending before a "/": "a/b/c.txt" adds "a" and "a/b". The loop
    // starts at the first "/" and needs i > 0, so a leading "/" adds nothing.
    for (int i = path.indexOf(QLatin1Char('/')); i > 0; i = path.indexOf(QLatin1Char('/'), i + 1))
        if (!dirs_.contains(path.left(i)))
            dirs_ << path.left(i);
}

void SourceTree::dir(const QString &path, bool hidden)
{
    if (!p_.CreateDir(nameOf(path), parentOf(path)))
        return fail(QStringLiteral("CreateDir %1: %2").arg(path, p_.lastError().text));
    if (hidden && !p_.SetFileAttr(enginePath(path), ftHidden | ftDirectory))
        return fail(QStringLiteral("SetFileAttr %1").arg(path));
    noteParents(path);
    if (!dirs_.contains(path))
        dirs_ << path;
}

void SourceTree::file(const QString &path, const QByteArray &content, bool hidden)
{
    // Local copies are named f0, f1, … by their position in files_. Tests rely on this to reach a
    // given copy through root().
    const QString local = dir_.filePath(QStringLiteral("f%1").arg(files_.size()));
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return fail(QStringLiteral("cannot write %1").arg(local));
    f.close();
    if (!p_.AddFile(local, parentOf(path), nameOf(path)))
        return fail(QStringLiteral("AddFile %1: %2").arg(path, p_.lastError().text));
    noteParents(path);
    if (hidden && !p_.SetFileAttr(enginePath(path), ftHidden))
        return fail(QStringLiteral("SetFileAttr %1").arg(path));
    // Path and local copy are joined with a newline and split again in expected(), so a path must
    // not contain "\n".
    files_ << path + QLatin1Char('\n') + local;
}

void SourceTree::sparseFile(const QString &path, qint64 size, const QList<QPair<qint64, QByteArray>> &patches)
{
    const QString local = dir_.filePath(QStringLiteral("f%1").arg(files_.size()));
    QFile f(local);
    // resize() extends the file without writing the gap. Only the patch bytes are written, at
    // their offsets.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return fail(QStringLiteral("cannot make %1").arg(local));
    for (const auto &pt : patches)
        if (!f.seek(pt.first) || f.write(pt.second) != pt.second.size())
            return fail(QStringLiteral("cannot patch %1").arg(local));
    f.close();
    if (!p_.AddFile(local, parentOf(path), nameOf(path)))
        return fail(QStringLiteral("AddFile %1: %2").arg(path, p_.lastError().text));
    noteParents(path);
    files_ << path + QLatin1Char('\n') + local;
}


QStringList SourceTree::expected() const
{
    QStringList out;
    for (const QString &d : dirs_)
        out << QStringLiteral("D /%1").arg(d);
    for (const QString &e : files_) {
        const QStringList parts = e.split(QLatin1Char('\n'));
        qint64 size = 0;
        // Size and checksum come from the local copy as it is now, so a file changed after file()
        // is listed with its new content.
        const QString md5 = Md5OfFile(parts[1], &size);
        out << QStringLiteral("F /%1 %2 %3").arg(parts[0]).arg(size).arg(md5);
    }
    // Sorting puts "D …" lines before "F …" lines and makes the result independent of creation
    // order.
    out.sort();
    return out;
}

bool writeImage(image::Project &p, TProjectType type, const TUDFOptions &udf, const QString &label, const QString &path,
                QString &error, bool forceUppercase)
{
    p.setProjectType(type);
    image::PrepareSettings s;
    s.udfOptions = udf;
    s.options.VolumeLabel = label;
    s.dvdVideoOptions.ForceUppercase = forceUppercase;
    // ISO level 3, many directories and Joliet are set every time. Only project types that also
    // write ISO 9660 make use of them.
    s.isoInfo.Level = ilLevel3;
    s.isoInfo.AllowManyDirectories = true;
    s.options.Switches.insert(osJolietFileSystem);
    s.udfWriter = udf::writerFactory();
    if (!p.prepare(s)) {
        // The message carries the engine's text and numeric code, e.g. "prepare: … (42)".
        error = QStringLiteral("prepare: %1 (%2)").arg(p.lastError().text).arg(p.lastError().code);
        return false;
    }
    return qmtest::WriteProjectImage(p, path, error);
}


qmtest::ProcessRun run(const QString &program, const QStringList &args, const QByteArray &input)
{
    // 300000 ms gives every tool up to five minutes.
    return qmtest::RunProcess(program, args, {.timeoutMs = 300000, .input = input});
}

QStringList readWithUdfread(const QString &image, QString &volumeId, QString &error)
{
    const qmtest::ProcessRun r = run(QStringLiteral(UDF_LISTING_PATH), {image});
    if (!r.ok) {
        error = r.output;
        return {};
    }
    QStringList lines = r.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A leading "V " line carries the volume identifier. It is taken out so the rest compares
    // directly with SourceTree::expected().
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("V ")))
        volumeId = lines.takeFirst().mid(2);
    return lines;
}


}   // namespace udftest

#include "common/burn/Verify.h"

#include "common/unit_Translate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using unit_Translate::GetLangText;

namespace burn {

namespace {

QString Text(const char *section, const char *key, const char *def)
{
    return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A disc path as the mounted file system may show it: without the ";1" version and a bare final
// point, in any letter case.
QString Key(QString path)
{
    if (path.endsWith(QStringLiteral(";1")))
        path.chop(2);
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path.toCaseFolded();
}

constexpr qint64 kBlock = 65536;

class Walker {
public:
    Walker(const QHash<QString, QString> &manifest, const VerifyCallbacks &cb) : cb_(cb)
    {
        for (auto it = manifest.begin(); it != manifest.end(); ++it)
            sources_.insert(Key(it.key()), {it.key(), it.value()});
    }

    void Folder(const QString &folder, const QString &discPath)
    {
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext() && !Cancelled()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            const QString path = discPath + QLatin1Char('\\') + info.fileName();
            if (info.isDir()) {
                if (!info.isSymLink())
                    Folder(info.filePath(), path);
                continue;
            }
            File(info, path);
        }
    }

    void Missing()
    {
        for (auto it = sources_.begin(); it != sources_.end(); ++it)
            if (!seen_.contains(it.key())) {
                ++result.failed;
                Log(Text("Strings2", "Missing", "File missing on the disc:") + QLatin1Char(' ') + it.value().first);
            }
    }

    VerifyResult result;

private:
    bool Cancelled()
    {
        if (!result.cancelled && cb_.cancelled && cb_.cancelled())
            result.cancelled = true;
        return result.cancelled;
    }
    void Log(const QString &line)
    {
        if (cb_.log)
            cb_.log(line, LogKind::Error);
    }

    void File(const QFileInfo &info, const QString &path)
    {
        const QString key = Key(path);
        seen_.insert(key);
        if (cb_.fileStarted)
            cb_.fileStarted(info.fileName());
        const QString source = sources_.value(key).second;
        const QString problem = Check(info.filePath(), source);
        if (result.cancelled && problem.isEmpty())
            return;   // cut short by the cancel: neither checked nor unreadable
        ++result.checked;
        if (!problem.isEmpty()) {
            ++result.failed;
            Log(problem + QLatin1Char(' ') + info.filePath());
        }
        if (cb_.fileChecked)
            cb_.fileChecked(result.checked);
    }

    // Empty when the file reads to its end (and equals its source); else the reason. A cancel in
    // the middle gives an empty reason with result.cancelled set.
    QString Check(const QString &file, const QString &source)
    {
        const QString unreadable = Text("v7.7", "UnableRead", "Unable to read file");
        QFile disc(file);
        if (!disc.open(QIODevice::ReadOnly))
            return unreadable;
        const qint64 size = disc.size();
        QFile original(source);
        const bool compare = !source.isEmpty();
        if (compare && (!original.open(QIODevice::ReadOnly) || original.size() != size))
            return Text("Strings2", "Differs", "File differs from its source:");
        qint64 done = 0;
        while (done < size) {
            if (Cancelled())
                return QString();
            const QByteArray block = disc.read(std::min(kBlock, size - done));
            if (block.isEmpty())
                return unreadable;
            if (compare && original.read(block.size()) != block)
                return Text("Strings2", "Differs", "File differs from its source:");
            done += block.size();
            if (cb_.fileProgress)
                cb_.fileProgress(int(done * 100 / size));
        }
        return QString();
    }

    const VerifyCallbacks &cb_;
    QHash<QString, std::pair<QString, QString>> sources_;   // key: (destination path, source)
    QSet<QString> seen_;
};

}  // namespace

VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest,
                         const VerifyCallbacks &callbacks)
{
    Walker walker(manifest, callbacks);
    if (QFileInfo(mountFolder).isDir())
        walker.Folder(mountFolder, QString());
    if (!walker.result.cancelled)
        walker.Missing();
    return walker.result;
}

std::pair<QString, LogKind> VerifyResultLine(const VerifyResult &r)
{
    if (r.cancelled)
        return {Stamped(Text("Strings2", "VerifyCancelled", "Verify process cancelled")), LogKind::Error};
    if (r.failed > 0 || r.checked == 0)
        return {Stamped(Text("Messages2", "VerifyFailed", "Verify process failed")), LogKind::Error};
    return {Stamped(Text("Messages2", "VerifySuccess", "Verify process completed successfully") + QStringLiteral(" (")
                    + QString::number(r.checked) + QLatin1Char(' ') + Text("Strings2", "Checked", "files checked")
                    + QLatin1Char(')')),
            LogKind::Success};
}

}  // namespace burn

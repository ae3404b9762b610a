#include "common/burn/Verify.h"

#include "common/unit_Translate.h"

#include <QFile>
#include <QSet>

using unit_Translate::GetLangText;

namespace burn {

namespace {

QString Text(const char *section, const char *key, const char *def)
{
    return GetLangText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(def));
}

// A disc path as the mounted file system may show it: without the ";1" version and a bare final
// point. Sources are found by this key, else by the key in any letter case (an ISO 9660 tree).
QString Key(QString path)
{
    if (path.endsWith(QStringLiteral(";1")))
        path.chop(2);
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path;
}

constexpr qint64 kBlock = 65536;

class Walker {
public:
    Walker(DiscFiles &disc, const QHash<QString, QString> &manifest, const VerifyCallbacks &cb) : cb_(cb), disc_(disc)
    {
        for (auto it = manifest.begin(); it != manifest.end(); ++it) {
            sources_.insert(Key(it.key()), {it.key(), it.value()});
            anyCase_.insert(Key(it.key()).toCaseFolded(), Key(it.key()));
        }
    }

    void Folder(const QString &discPath)
    {
        const QString folder = discPath.isEmpty() ? QStringLiteral("\\") : discPath;
        QVector<DiscEntry> entries;
        QString error;
        if (!disc_.List(folder, entries, error)) {
            ++result.failed;
            Log(Text("Strings2", "UnableReadFolder", "Unable to read folder") + QLatin1Char(' ') + disc_.Display(folder)
                + QStringLiteral(": ") + error);
            return;
        }
        for (const DiscEntry &entry : entries) {
            if (Cancelled())
                return;
            const QString path = discPath + QLatin1Char('\\') + entry.name;
            if (entry.directory)
                Folder(path);
            else
                File(entry.name, path);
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

    // The manifest entry of a disc path: its own, else the first not yet seen whose path differs
    // only in letter case (names that differ only in case are two files).
    QString SourceKey(const QString &path) const
    {
        const QString key = Key(path);
        if (sources_.contains(key))
            return key;
        const QList<QString> candidates = anyCase_.values(key.toCaseFolded());
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
            if (!seen_.contains(*it))
                return *it;
        return key;
    }

    void File(const QString &name, const QString &path)
    {
        const QString key = SourceKey(path);
        seen_.insert(key);
        if (cb_.fileStarted)
            cb_.fileStarted(name);
        const QString source = sources_.value(key).second;
        QString why;
        const QString problem = Check(path, source, why);
        if (result.cancelled && problem.isEmpty())
            return;   // cut short by the cancel: neither checked nor unreadable
        ++result.checked;
        if (!problem.isEmpty()) {
            ++result.failed;
            Log(problem + QLatin1Char(' ') + disc_.Display(path) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        }
        if (cb_.fileChecked)
            cb_.fileChecked(result.checked);
    }

    // Empty when the file reads to its end (and equals its source); else the reason, with the
    // reader's own words in `why`. A cancel in the middle gives an empty reason with
    // result.cancelled set.
    QString Check(const QString &path, const QString &source, QString &why)
    {
        const QString unreadable = Text("v7.7", "UnableRead", "Unable to read file");
        const std::unique_ptr<DiscFile> disc = disc_.Open(path, why);
        if (!disc)
            return unreadable;
        const qint64 size = disc->Size();
        QFile original(source);
        const bool compare = !source.isEmpty();
        if (compare && (!original.open(QIODevice::ReadOnly) || original.size() != size))
            return Text("Strings2", "Differs", "File differs from its source:");
        QByteArray block(int(std::min(kBlock, std::max<qint64>(size, 1))), Qt::Uninitialized);
        qint64 done = 0;
        while (done < size) {
            if (Cancelled())
                return QString();
            const qint64 got = disc->Read(block.data(), std::min<qint64>(block.size(), size - done));
            if (got < 0)
                why = disc->ErrorText();
            if (got <= 0)
                return unreadable;
            if (compare && original.read(got) != QByteArrayView(block.constData(), got))
                return Text("Strings2", "Differs", "File differs from its source:");
            done += got;
            if (cb_.fileProgress)
                cb_.fileProgress(int(done * 100 / size));
        }
        return QString();
    }

    const VerifyCallbacks &cb_;
    QHash<QString, std::pair<QString, QString>> sources_;   // key: (destination path, source)
    QMultiHash<QString, QString> anyCase_;                  // the key folded: the keys
    QSet<QString> seen_;
    DiscFiles &disc_;
};

}  // namespace

VerifyResult VerifyFiles(DiscFiles &disc, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks)
{
    Walker walker(disc, manifest, callbacks);
    walker.Folder(QString());
    if (!walker.result.cancelled)
        walker.Missing();
    return walker.result;
}

VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest,
                         const VerifyCallbacks &callbacks)
{
    const std::unique_ptr<DiscFiles> disc = FolderDiscFiles(mountFolder);
    return VerifyFiles(*disc, manifest, callbacks);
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

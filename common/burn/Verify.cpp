/*
 * Verifies written file systems by walking each tree recursively through a DiscFiles reader and
 * matching every file against the manifest. A file's path is matched either exactly or in the
 * folded form a mounted system may show. Each file is then read in blocks and, when it has a
 * source, compared with it. Manifest entries never reached are reported as missing afterwards.
 * OnePass builds one Walker per tree, and VerifyDisc runs the passes in order. A SharedData object
 * outlives the passes and maps each file's data extents to the outcome of the earlier read, so
 * data shared by the trees of a bridge disc is read only once. Counts and cancellation flow back
 * through VerifyResult, and each failure is reported through the log callback as a red line.
 */
#include "common/burn/Verify.h"

#include "common/IniFile.h"
#include "core/LocalPaths.h"
#include "common/unit_Translate.h"
#include "engine/api/EngineTypes.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace burn {

namespace {

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// A disc path as a mounted file system may show it: without the ";1" version and a bare final
// point, in any letter case.
QString Key(QString path)
{
    // For example, "\DIR\FILE.TXT;1" becomes "\dir\file.txt", and "\README." becomes "\readme".
    if (path.endsWith(QStringLiteral(";1")))
        path.chop(2);
    if (path.endsWith(QLatin1Char('.')))
        path.chop(1);
    return path.toCaseFolded();
}

// Where a file's data lies, as one text.
QString ExtentKey(const QVector<QPair<qint64, qint64>> &runs)
{
    QString key;
    // One run per (sector, bytes) pair, so runs {(300, 4096), (900, 10)} give "300+4096 900+10 ".
    // Two files share a key only when their runs are equal and come in the same order.
    for (const auto &[sector, bytes] : runs)
        key += QString::number(sector) + QLatin1Char('+') + QString::number(bytes) + QLatin1Char(' ');
    return key;
}

constexpr qint64 kBlock = 65536;

// Opens the local file a source text names, by its own bytes (see LocalPaths).
bool OpenSource(QFile &file, const QString &source)
{
    // The path is opened from the bytes LocalPaths gives for the source, instead of QFile
    // converting the name itself.
    const int fd = ::open(LocalPaths::NativePath(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor once it opens. If opening fails, the
    // descriptor is closed here.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

// What the passes before have learnt of the data they read: by extent, the source it was compared
// with and whether it was found sound.
struct SharedData {
    struct Read {
        QString source;
        bool sound = false;
    };
    // The key is the ExtentKey text. The stored source must match the later file's source before
    // the entry is reused.
    QHash<QString, Read> byExtent;
    // This is false on the last pass and in VerifyFiles, so those never add extents.
    bool record = false;   // further passes follow: note the extents of what is read
};

class Walker {
public:
    Walker(DiscFiles &disc, const QHash<QString, QString> &manifest, const QString &tree, const VerifyCallbacks &cb,
           SharedData &shared)
        : cb_(cb), disc_(disc), tree_(tree), shared_(shared)
    {
        entries_.reserve(size_t(manifest.size()));
        // Each manifest entry gets one index, used by both lookups and by seen_. When two paths
        // fold to the same key, the later insert replaces the earlier in folded_, so only one of
        // them can be found by the folded lookup.
        for (auto it = manifest.begin(); it != manifest.end(); ++it) {
            const int index = int(entries_.size());
            entries_.push_back({it.key(), it.value()});
            exact_.insert(it.key(), index);
            folded_.insert(Key(it.key()), index);
        }
        seen_.resize(entries_.size());
    }

    void Folder(const QString &discPath)
    {
        // An empty path lists the root as "\". Children are still built from the empty path, so
        // the root's children become "\NAME".
        const QString folder = discPath.isEmpty() ? QStringLiteral("\\") : discPath;
        QVector<DiscEntry> entries;
        QString error;
        // A folder that cannot be listed counts as one failure. Its contents are neither read nor
        // descended into, so its manifest files are also reported as missing later.
        if (!disc_.List(folder, entries, error)) {
            ++result.failed;
            Log(T("Strings2", "UnableReadFolder", "Unable to read folder") + QLatin1Char(' ') + disc_.Display(folder) + Which()
                + QStringLiteral(": ") + error);
            return;
        }
        for (const DiscEntry &entry : entries) {
            // The cancel is checked before each entry, so a cancel stops the walk between files
            // and also between folders of the recursion.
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
        // Every manifest entry no listed file matched counts as one failure. OnePass skips this
        // step after a cancel.
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!seen_[i]) {
                ++result.failed;
                Log(T("Strings2", "Missing", "File missing on the disc:") + QLatin1Char(' ') + disc_.Display(entries_[i].first)
                    + Which());
            }
    }

    VerifyResult result;

private:
    bool Cancelled()
    {
        // Once the flag is set it stays set, and the callback is not asked again.
        if (!result.cancelled && cb_.cancelled && cb_.cancelled())
            result.cancelled = true;
        return result.cancelled;
    }
    void Log(const QString &line)
    {
        if (cb_.log)
            cb_.log(line, LogKind::Error);
    }
    // The tree name is added to every error line only when VerifyDisc names the pass.
    QString Which() const { return tree_.isEmpty() ? QString() : QStringLiteral(" (") + tree_ + QLatin1Char(')'); }

    // The manifest entry of a disc path: by its exact name, else as a mounted system shows it.
    int EntryOf(const QString &path) const
    {
        const int index = exact_.value(path, -1);
        return index >= 0 ? index : folded_.value(Key(path), -1);
    }

    void File(const QString &name, const QString &path)
    {
        const int index = EntryOf(path);
        // A file that is not in the manifest gets an empty source, so it is read to its end but
        // not compared.
        const QString source = index >= 0 ? entries_[size_t(index)].second : QString();
        if (index >= 0)
            seen_[size_t(index)] = true;
        if (cb_.fileStarted)
            cb_.fileStarted(name);
        QString why;
        bool counted = true;
        const QString problem = Check(path, source, why, counted);
        // A file cut short by a cancel is neither counted nor reported, and fileChecked is not
        // called for it.
        if (result.cancelled && problem.isEmpty())
            return;   // cut short by the cancel: neither checked nor unreadable
        if (!problem.isEmpty()) {
            ++result.failed;
            Log(problem + QLatin1Char(' ') + disc_.Display(path) + Which()
                + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        } else if (counted) {
            ++result.checked;
        }
        // The callback receives the running total after every finished file, whether that file
        // passed or failed.
        if (cb_.fileChecked)
            cb_.fileChecked(result.checked);
    }

    // Empty when the file reads to its end (and equals its source); else the reason, with the
    // reader's own words in `why`. A cancel in the middle gives an empty reason with
    // result.cancelled set. `counted` is cleared for a file whose data an earlier pass found
    // unsound: it was reported there.
    QString Check(const QString &path, const QString &source, QString &why, bool &counted)
    {
        const QString unreadable = T("v7.7", "UnableRead", "Unable to read file");
        const QString differs = T("Strings2", "Differs", "File differs from its source:");
        const std::unique_ptr<DiscFile> disc = disc_.Open(path, why);
        if (!disc)
            return unreadable;
        const qint64 size = disc->Size();
        QString extent;
        // Extents are only fetched when there is something to record or something earlier to
        // match. A single pass never asks for them.
        if (shared_.record || !shared_.byExtent.isEmpty()) {
            const auto runs = disc->Extents();
            extent = runs.isEmpty() ? QString() : ExtentKey(runs);
        }
        if (!extent.isEmpty()) {
            const auto known = shared_.byExtent.constFind(extent);
            // Data already read for the same source is not read again. Its earlier verdict decides
            // whether it counts. An unsound earlier read returns no problem here, so it is neither
            // counted nor failed a second time.
            if (known != shared_.byExtent.cend() && known->source == source) {
                counted = known->sound;
                return QString();
            }
        }
        const QString problem = Read(*disc, size, source, differs, unreadable, why);
        // A read cut short by a cancel is not recorded, so a later pass will still read that data.
        if (!extent.isEmpty() && shared_.record && !(result.cancelled && problem.isEmpty()))
            shared_.byExtent.insert(extent, {source, problem.isEmpty()});
        return problem;
    }

    QString Read(DiscFile &disc, qint64 size, const QString &source, const QString &differs, const QString &unreadable,
                 QString &why)
    {
        QFile original;
        const bool compare = !source.isEmpty();
        // A source that cannot be opened, or whose size differs, is reported as different without
        // reading the disc copy.
        if (compare && (!OpenSource(original, source) || original.size() != size))
            return differs;
        // The buffer is at least one byte, so an empty file still gets a valid buffer. For such a
        // file the loop does not run and the file passes.
        QByteArray block(int(std::min(kBlock, std::max<qint64>(size, 1))), Qt::Uninitialized);
        qint64 done = 0;
        while (done < size) {
            if (Cancelled())
                return QString();
            const qint64 got = disc.Read(block.data(), std::min<qint64>(block.size(), size - done));
            // Only a negative result carries the reader's error text. A zero-byte read before the
            // end is reported as unreadable with no further reason.
            if (got < 0)
                why = disc.ErrorText();
            if (got <= 0)
                return unreadable;
            // The source is read in the same amount as the disc just gave, so blocks of the two
            // files line up even after short reads.
            if (compare && original.read(got) != QByteArrayView(block.constData(), got))
                return differs;
            done += got;
            if (cb_.fileProgress)
                cb_.fileProgress(int(done * 100 / size));
        }
        return QString();
    }

    const VerifyCallbacks &cb_;
    DiscFiles &disc_;
    QString tree_;
    SharedData &shared_;
    std::vector<std::pair<QString, QString>> entries_;   // (disc path, source)
    QHash<QString, int> exact_, folded_;
    std::vector<bool> seen_;
};

VerifyResult OnePass(DiscFiles &disc, const QHash<QString, QString> &manifest, const QString &tree,
                     const VerifyCallbacks &callbacks, SharedData &shared)
{
    // Each pass gets a fresh Walker, with its own seen_ and counts. Only `shared` carries over
    // from earlier passes.
    Walker walker(disc, manifest, tree, callbacks, shared);
    walker.Folder(QString());
    if (!walker.result.cancelled)
        walker.Missing();
    return walker.result;
}

}   // namespace

VerifyResult VerifyDisc(std::vector<VerifyPass> &passes, const VerifyCallbacks &callbacks)
{
    VerifyResult total;
    // The flag starts true only when there are passes. Each pass reached must then be complete
    // with an empty manifest for it to stay true.
    total.emptyAsExpected = !passes.empty();
    SharedData shared;
    for (size_t i = 0; i < passes.size() && !total.cancelled; ++i) {
        VerifyPass &pass = passes[i];
        total.emptyAsExpected = total.emptyAsExpected && pass.complete && pass.manifest.isEmpty();
        // An unreadable tree counts as one failure, and the remaining passes still run.
        if (!pass.disc) {
            ++total.failed;
            if (callbacks.log)
                callbacks.log(T("Strings2", "UnableReadTree", "Unable to read the file system")
                                  + (pass.name.isEmpty() ? QString() : QStringLiteral(" (") + pass.name + QLatin1Char(')'))
                                  + QStringLiteral(": ") + pass.openError,
                              LogKind::Error);
            continue;
        }
        // Every pass but the last records extents for the passes after it.
        shared.record = i + 1 < passes.size();
        // The tree name goes into the log lines only when there is more than one pass.
        const VerifyResult r = OnePass(*pass.disc, pass.manifest, passes.size() > 1 ? pass.name : QString(), callbacks, shared);
        // The trees list the same files, so checked takes the largest pass rather than a sum.
        // Failures add up across the passes.
        total.checked = std::max(total.checked, r.checked);
        total.failed += r.failed;
        total.cancelled = r.cancelled;
    }
    return total;
}

VerifyResult VerifyFiles(DiscFiles &disc, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks)
{
    SharedData shared;
    // A fresh SharedData with record off keeps this single pass from collecting extents.
    return OnePass(disc, manifest, QString(), callbacks, shared);
}

VerifyResult VerifyFiles(const QString &mountFolder, const QHash<QString, QString> &manifest, const VerifyCallbacks &callbacks)
{
    const std::unique_ptr<DiscFiles> disc = FolderDiscFiles(mountFolder);
    return VerifyFiles(*disc, manifest, callbacks);
}

std::pair<QString, LogKind> VerifyResultLine(const VerifyResult &r)
{
    if (r.cancelled)
        return {Stamped(T("Strings2", "VerifyCancelled", "Verify process cancelled")), LogKind::Error};
    // Nothing checked fails the run unless an empty disc was expected, so a disc that shows no
    // files counts as a failure.
    if (r.failed > 0 || (r.checked == 0 && !r.emptyAsExpected))
        return {Stamped(T("Messages2", "VerifyFailed", "Verify process failed")), LogKind::Error};
    return {Stamped(T("Messages2", "VerifySuccess", "Verify process completed successfully") + QStringLiteral(" (")
                    + QString::number(r.checked) + QLatin1Char(' ') + T("Strings2", "Checked", "files checked")
                    + QLatin1Char(')')),
            LogKind::Success};
}

TReadErrorCorrectionParams ReadErrorSettings(const IniFile &ini)
{
    const QString section = QStringLiteral("Quellmore");
    TReadErrorCorrectionParams p;
    p.ErrorCorrection = ini.ReadBool(section, QStringLiteral("Retry"), true);
    // Stored values are clamped to 0..4 and then raised by one, so the counts run from 1 to 5. The
    // default of 1 gives 2.
    p.HardwareRetryCount = qBound(0, ini.ReadInteger(section, QStringLiteral("HardwareRetry"), 1), 4) + 1;
    p.SoftwareRetryCount = qBound(0, ini.ReadInteger(section, QStringLiteral("SoftwareRetry"), 1), 4) + 1;
    return p;
}

}   // namespace burn

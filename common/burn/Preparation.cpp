#include "common/burn/Preparation.h"

#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"
#include "core/LocalPaths.h"
#include "common/unit_Translate.h"
#include "engine/component/TFoxBurnerSDK.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

namespace burn {

// ---- the engine ------------------------------------------------------------------------------

bool SdkProjectEngine::CreateDir(const QString &Dir, const QString &DestinationPath)
{
    return sdk_.CreateDir(Dir, DestinationPath);
}
bool SdkProjectEngine::AddFile(const QString &SourceFilePath, const QString &DestinationPath, const QString &FileName)
{
    return sdk_.AddFile(SourceFilePath, DestinationPath, FileName, false, spDontSavePath);
}
void SdkProjectEngine::CheckSource(const QString &source, TSourceCheck &check, TSourceLookup &lookup) const
{
    if (source.isEmpty())
        return;   // AddFile refuses it by itself
    check.Local = LocalPaths::NativePath(source);
    lookup.Take(check);
}
bool SdkProjectEngine::AddCheckedFile(const QString &source, const TSourceCheck &check, const QString &destination,
                                      const QString &name)
{
    return sdk_.AddFile(source, check, destination, name);
}
bool SdkProjectEngine::SetFileAttr(const QString &FilePath, TFileAttributes Attributes)
{
    return sdk_.SetFileAttr(FilePath, Attributes);
}
bool SdkProjectEngine::SetFileTimes(const QString &FilePath, const QDateTime &Created, const QDateTime &Modified,
                                    const QDateTime &Accessed)
{
    return sdk_.SetFileTimes(FilePath, Created, Modified, Accessed);
}
bool SdkProjectEngine::SetFileUserParam(const QString &FilePath, qint64 UserParam)
{
    return sdk_.SetFileUserParam(FilePath, UserParam);
}
bool SdkProjectEngine::Prepare() { return sdk_.Prepare(); }
bool SdkProjectEngine::RecordedFiles(QVector<TRecordedTree> &trees) { return sdk_.GetRecordedFiles(trees); }
int SdkProjectEngine::LastError() const { return sdk_.LastError(); }
QString SdkProjectEngine::LastErrorText() const { return sdk_.LastErrorText(); }

// ---- names -----------------------------------------------------------------------------------

namespace {

// The first `count` characters of `text`, never splitting a surrogate pair.
QString LeftChars(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    if (count >= text.size())
        return text;
    if (text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

// The extension (from the last point) when it leaves room for at least one other character
// within `maxChars` (0: no limit); empty otherwise.
QString Extension(const QString &name, int maxChars)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = name.mid(dot);
    if (maxChars > 0 && ext.size() >= maxChars)
        return QString();
    return ext;
}

QString Join(const QString &folderPath, const QString &name)
{
    return folderPath == QStringLiteral("\\") ? QLatin1Char('\\') + name : folderPath + QLatin1Char('\\') + name;
}

constexpr auto T = unit_Translate::Text;   // a text of the language file, with its English default

// A compilation path in a log line: "/" as separator, a control character as U+FFFD, so that one
// item stays one line.
QString Shown(const QString &path)
{
    QString out = compilation::DisplayPath(path);
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    return out;
}

}   // namespace

void FolderNames::Reserve(const QString &name) { used_.insert(name); }

bool FolderNames::Taken(const QString &name) const { return used_.contains(name); }

bool FolderNames::ReserveFree(const QString &name)
{
    // One look-up of the hash: the set grows only where the name was free.
    const qsizetype before = used_.size();
    used_.insert(name);
    return used_.size() != before;
}

QString FolderNames::Unique(const QString &name, bool isFile)
{
    if (ReserveFree(name))
        return name;
    const QString fullExt = isFile ? Extension(name, maxChars_) : QString();
    // The numbers are tried in order from 2. The numbered names of one count of digits share the
    // cut stem and the extension: such a family's names follow from its numbers alone, and a name
    // once taken stays taken, so a family goes on from the number it reached last instead of
    // trying every number from 2 again for each clashing name (which made a folder of thousands
    // of equal names take quadratic time). Each number is tried once per family, and each name
    // gets the same number as before.
    qint64 low = 2, high = 10;   // the numbers of `digits` digits
    for (int digits = 1;; ++digits, low = high, high *= 10) {
        // An extension that leaves no room for a character and the number counts as part of the stem.
        const QString ext = maxChars_ > 0 && fullExt.size() + digits >= maxChars_ ? QString() : fullExt;
        const QString stem = name.left(name.size() - ext.size());
        QString base = stem;
        if (maxChars_ > 0 && base.size() + digits + ext.size() > maxChars_)
            base = LeftChars(stem, maxChars_ - digits - ext.size());
        qint64 &next = reached_[base + QChar(u'\0') + ext + QChar(char16_t(digits))];
        for (next = std::max(next, low); next < high; ++next) {
            const QString candidate = base + QString::number(next) + ext;
            if (ReserveFree(candidate)) {
                ++next;
                return candidate;
            }
        }
    }
}

QString ShortIsoName(const QString &name, bool isFile)
{
    const QString upper = name.toUpper();
    const qsizetype dot = isFile ? upper.lastIndexOf(QLatin1Char('.')) : -1;
    QString rest = dot < 0 ? upper : upper.left(dot);
    for (QChar &c : rest)
        if (c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('-'))
            c = QLatin1Char('_');
    return dot < 0 ? rest : rest + upper.mid(dot);
}

QString WithoutControlCharacters(const QString &name)
{
    const auto control = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    const auto first = std::find_if(name.begin(), name.end(), control);
    if (first == name.end())
        return name;   // the usual case, without a copy
    QString out = name;
    for (auto c = out.begin() + (first - name.begin()); c != out.end(); ++c)
        if (control(*c))
            *c = QLatin1Char('_');
    return out;
}

QString JolietCharacters(const QString &name) { return DiscNames::Characters(name, DiscNames::Rules::ForJoliet()); }

QString CutFileName(const QString &name, int maxChars)
{
    if (maxChars <= 0 || name.size() < maxChars)
        return name;
    const QString ext = Extension(name, maxChars);
    return LeftChars(name, maxChars - ext.size()) + ext;
}

QString TreeName(TDiscTree tree)
{
    switch (tree) {
    case dtUDF: return QStringLiteral("UDF");
    case dtRockRidge: return QStringLiteral("Rock Ridge");
    case dtJoliet: return QStringLiteral("Joliet");
    case dtISO9660: return QStringLiteral("ISO 9660");
    case dtAuto: break;
    }
    return QString();
}

QString CheckingFilesText(qint64 checked, qint64 total)
{
    return T("v6.7", "CheckingFiles", "Checking files") + QStringLiteral("... ") + QString::number(checked) + QLatin1Char(' ')
           + T("Strings", "Of", "of") + QLatin1Char(' ') + QString::number(total);
}

// ---- the walk --------------------------------------------------------------------------------

Preparation::Preparation(IProjectEngine &engine, PrepareSettings settings, LogSink log)
    : engine_(engine), s_(std::move(settings)), log_(std::move(log))
{
    cannotFile_ = T("Strings", "CannotFile", "Cannot add file");
    cannotFolder_ = T("Strings", "CannotFolder", "Cannot add folder");
    nameChanged_ = T("Strings", "NameChanged", "Name changed on the disc:");
    jolietFolderCut_ = T("Messages2", "JolietFolderCut", "Folder name cut to 64 characters in Joliet:");
    shortNames_ = s_.shortNameConversion && (s_.maxChars == 12 || s_.maxChars == 31);
    if (!s_.startTime.isValid())
        s_.startTime = QDateTime::currentDateTime();
    // Handed over as UTC: a local time would make every conversion look at the system's zone again.
    for (QDateTime *d : {&s_.startTime, &s_.compilationDate, &s_.customCreated, &s_.customModified, &s_.customAccessed})
        if (d->isValid())
            *d = d->toUTC();
    dateFormat_ = s_.datePattern.isEmpty() ? std::make_unique<compilation::ItemDateFormat>()
                                           : std::make_unique<compilation::ItemDateFormat>(s_.datePattern);
}

Preparation::~Preparation() = default;

void Preparation::Run(pugi::xml_node root, bool addData)
{
    if (addData) {
        log_(Stamped(T("v6.7", "CheckingFiles", "Checking files")), LogKind::Normal);
        HandOver(root);
        if (errors_ > 0 || cancelled_)
            return;
    }
    const QString preparing = T("Messages", "Prepare", "Preparing compilation");
    log_(Stamped(preparing), LogKind::Normal);
    if (OnStatus)
        OnStatus(preparing + QStringLiteral("..."));
    discManifest_.clear();
    try {
        if (!engine_.Prepare()) {
            Error(QStringLiteral("(Error %1) ").arg(engine_.LastError()) + T("v3.0", "PrepareFailed", "Prepare process failed"));
            return;
        }
    } catch (const std::exception &e) {
        Error(Stamped(QStringLiteral("Error... ") + QString::fromUtf8(e.what())));
        return;
    }
    // The names each tree gives the files; an engine that cannot tell leaves the verification to
    // the destination paths.
    QVector<TRecordedTree> trees;
    if (!s_.recordNames || !engine_.RecordedFiles(trees))
        return;
    for (const TRecordedTree &tree : std::as_const(trees)) {
        ManifestTree t;
        t.tree = tree.Tree;
        t.files.reserve(tree.Files.size());
        for (const TRecordedFile &f : tree.Files)
            t.files.insert(f.RecordedPath, f.SourcePath);
        discManifest_.append(std::move(t));
    }
}

QString Preparation::FinalName(const QString &name, bool isFile, FolderNames &names, TreeNames &trees, const QString &folderPath,
                               QStringList &lines) const
{
    const QString plain = WithoutControlCharacters(name);
    const QString converted = shortNames_ ? ShortIsoName(plain, isFile) : plain;
    const QString cut = isFile ? CutFileName(converted, s_.maxChars) : converted;
    const QString final = names.Unique(cut, isFile);
    // Where the ISO 9660 tree is the disc's only one, its line says what the disc shows.
    if (!s_.isoOnly && final != name && (final != converted || plain != name))
        lines << Stamped(NameChangedLine(name, folderPath) + final);
    const QString isoExpected = !shortNames_ ? name : plain == name ? converted : ShortIsoName(name, isFile);
    TreeName(name, final, isoExpected, isFile, trees, folderPath, lines);
    return final;
}

QString Preparation::NameChangedLine(const QString &name, const QString &folderPath) const
{
    return nameChanged_ + QLatin1Char(' ') + Shown(Join(folderPath, name)) + QStringLiteral(" -> ");
}

void Preparation::TreeName(const QString &name, const QString &final, const QString &isoExpected, bool isFile, TreeNames &trees,
                           const QString &folderPath, QStringList &lines) const
{
    if (s_.isoOnly) {
        const DiscNames::Rules &rules = *s_.isoOnly;
        const QString recorded = trees.iso.Make(DiscNames::Convert(final, !isFile, rules), !isFile, rules);
        if (recorded != (rules.lowercase ? isoExpected : DiscNames::UpperAscii(isoExpected)))
            lines << Stamped(NameChangedLine(name, folderPath) + recorded);
    }
    if (!s_.joliet)
        return;
    const DiscNames::Rules rules = DiscNames::Rules::ForJoliet();
    const QString recorded = trees.joliet.Make(DiscNames::Convert(final, !isFile, rules), !isFile, rules);
    const QString joliet = QStringLiteral(" (Joliet)");
    if (isFile || final.size() <= PrepareSettings::kJolietNameLimit) {
        if (recorded != final)
            lines << Stamped(NameChangedLine(name, folderPath) + recorded + joliet);
        return;
    }
    // A long folder name: its characters, then its cut.
    if (const QString held = DiscNames::Characters(final, rules); held != final)
        lines << Stamped(NameChangedLine(name, folderPath) + held + joliet);
    lines << Stamped(jolietFolderCut_ + QLatin1Char(' ') + Shown(Join(folderPath, name)) + QStringLiteral(" -> ") + recorded);
}

void Preparation::TakeTreeName(const QString &name, bool isDir, TreeNames &trees) const
{
    if (s_.isoOnly)
        trees.iso.Make(DiscNames::Convert(name, isDir, *s_.isoOnly), isDir, *s_.isoOnly);
    if (s_.joliet) {
        const DiscNames::Rules rules = DiscNames::Rules::ForJoliet();
        trees.joliet.Make(DiscNames::Convert(name, isDir, rules), isDir, rules);
    }
}

QString Preparation::ConvertedFile(pugi::xml_node item) const { return s_.convertedItems.value(item.hash_value()); }

// ---- the hand-over ------------------------------------------------------------------------------
//
// The walk is shared out: a planner of its own goes through the document and works out each item's
// name on the disc (the names of a folder, the renumbering, the lines that say so); checkers then
// take the planned items a chunk at a time, each chunk on whichever is free, and look each file's
// source up and read each item's properties; this thread hands the chunks to the engine in the
// document's order, logging each item's lines before its own call. The engine's calls are all that
// is left on this thread; the log and the calls keep the order of a walk on one thread.

struct Preparation::Properties {
    qint64 priority = 0;   // 0: none set
    bool hidden = false;
    QDateTime when;   // the item's own date (date mode 0)
};

struct Preparation::Step {
    enum Kind : quint8 { Folder, File, Imported, LeftOut };
    Kind kind = File;
    pugi::xml_node item;
    QStringList lines;    // logged before the step: names changed, the image left out
    QString name;         // the item's own name
    QString folderPath;   // the destination folder
    QString final;        // the name on the disc
    QString path;         // folderPath + final (an imported file: + name)
    QString source;       // a file's source as the document holds it
    QString addSource;    // what the engine gets: the source or its converted file
    TSourceCheck check;   // the checker's look-up of addSource
    Properties properties;
};

class Preparation::StepQueue {
public:
    static constexpr size_t kChunk = 128;   // steps handed on at once
    static constexpr size_t kChunks = 4;    // chunks planned and not yet handed over, at most

    // Planner: queues `chunk` for a checker, waiting while kChunks are on their way; false once the
    // walk stopped.
    bool Put(std::vector<Step> &chunk)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || put_ - taken_ < kChunks; });
        if (stopped_)
            return false;
        toCheck_.emplace_back(put_++, std::move(chunk));
        chunk.clear();
        chunk.reserve(kChunk);
        planned_.notify_one();
        return true;
    }
    // Planner: no more chunks come.
    void Finish()
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        planned_.notify_all();
        checked_.notify_all();
    }
    explicit StepQueue(int checkers) : spent_(size_t(checkers)) {}

    // Checker `checker`: the next planned chunk with its number; false when none will come. The
    // chunks it checked before and that have been handed over are freed on its own thread, which
    // allocated most of what they hold (a free elsewhere waits for the allocator's lock).
    bool TakeToCheck(int checker, std::vector<Step> &chunk, quint64 &number)
    {
        std::unique_lock lock(mutex_);
        planned_.wait(lock, [&] { return stopped_ || finished_ || !toCheck_.empty(); });
        if (stopped_ || toCheck_.empty())
            return false;
        number = toCheck_.front().first;
        chunk = std::move(toCheck_.front().second);
        toCheck_.pop_front();
        std::deque<std::vector<Step>> spent;
        spent.swap(spent_[size_t(checker)]);
        lock.unlock();   // the spent chunks are freed here, off the lock
        return true;
    }
    void Checked(int checker, quint64 number, std::vector<Step> &&chunk)
    {
        const std::lock_guard lock(mutex_);
        ready_.emplace(number, std::make_pair(checker, std::move(chunk)));
        if (number == taken_)
            checked_.notify_one();
    }
    // The handing thread: the next chunk in the planner's order; false once all are taken or the
    // walk stopped.
    bool Take(std::vector<Step> &chunk)
    {
        std::unique_lock lock(mutex_);
        const auto next = [&] { return ready_.find(taken_); };
        checked_.wait(lock, [&] { return stopped_ || next() != ready_.end() || (finished_ && taken_ == put_); });
        const auto it = next();
        if (stopped_ || it == ready_.end())
            return false;
        if (!chunk.empty())
            spent_[size_t(handedBy_)].push_back(std::move(chunk));
        handedBy_ = it->second.first;
        chunk = std::move(it->second.second);
        ready_.erase(it);
        ++taken_;
        room_.notify_one();
        return true;
    }
    void Stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
        planned_.notify_all();
        checked_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable planned_, checked_, room_;
    std::deque<std::pair<quint64, std::vector<Step>>> toCheck_;
    std::map<quint64, std::pair<int, std::vector<Step>>> ready_;   // by number: the checker, the chunk
    std::vector<std::deque<std::vector<Step>>> spent_;             // handed over, by checker
    int handedBy_ = 0;                                             // the checker of the chunk taken last
    quint64 put_ = 0, taken_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
};

void Preparation::HandOver(pugi::xml_node root)
{
    const int checkers = std::clamp(int(std::thread::hardware_concurrency()) - 2, 1, 4);
    StepQueue queue(checkers);
    std::mutex failureMutex;
    std::exception_ptr failure;   // the first of the helpers', thrown here once they have ended
    const auto fail = [&](bool stop) {
        {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
        if (stop)   // a chunk a checker drops would be waited for forever
            queue.Stop();
    };
    std::vector<std::thread> helpers;
    // The planner and the checkers are stopped and waited for on every way out, also when a step
    // throws: a thread left joinable would end the process.
    const auto endHelpers = [&] {
        queue.Stop();
        for (std::thread &t : helpers)
            t.join();
    };
    try {
        helpers.emplace_back([&] {
            std::vector<Step> chunk;
            chunk.reserve(StepQueue::kChunk);
            try {
                if (Plan(root, QStringLiteral("\\"),
                         [&](Step &&step) {
                             chunk.push_back(std::move(step));
                             return chunk.size() < StepQueue::kChunk || queue.Put(chunk);
                         })
                    && !chunk.empty())
                    queue.Put(chunk);
            } catch (...) {
                fail(false);   // what was planned is handed over first
            }
            queue.Finish();
        });
        for (int i = 0; i < checkers; ++i)
            helpers.emplace_back([&, i] {
                try {
                    std::vector<Step> chunk;
                    quint64 number = 0;
                    TSourceLookup lookup;
                    while (queue.TakeToCheck(i, chunk, number)) {
                        for (Step &step : chunk)
                            Check(step, lookup);
                        queue.Checked(i, number, std::move(chunk));
                    }
                } catch (...) {
                    fail(true);
                }
            });
        std::vector<Step> chunk;
        bool stopped = false;
        while (!stopped && queue.Take(chunk)) {
            for (const Step &step : chunk) {
                if (Stop()) {
                    stopped = true;
                    break;
                }
                HandOverStep(step);
            }
        }
    } catch (...) {
        endHelpers();
        throw;
    }
    endHelpers();
    if (failure)
        std::rethrow_exception(failure);
}

bool Preparation::Plan(pugi::xml_node folder, const QString &folderPath, const std::function<bool(Step &&)> &put)
{
    using compilation::Attr;
    const auto children = folder.children();
    const qsizetype count = std::distance(children.begin(), children.end());
    FolderNames names(s_.maxChars, count);
    // The engine holds an imported session's items before the others.
    TreeNames trees{DiscNames::Unique(size_t(count)), DiscNames::Unique(size_t(count))};
    for (pugi::xml_node child : children)
        if ((compilation::IsDir(child) || compilation::IsFile(child)) && *child.attribute("parameter").value()) {
            names.Reserve(Attr(child, "name"));
            TakeTreeName(Attr(child, "name"), compilation::IsDir(child), trees);
        }

    for (pugi::xml_node child : children) {
        if (cancelled_)
            return false;
        const bool isDir = compilation::IsDir(child);
        if (!isDir && !compilation::IsFile(child))
            continue;
        Step step;
        step.item = child;
        step.name = Attr(child, "name");
        step.folderPath = folderPath;
        const bool imported = *child.attribute("parameter").value() != 0;
        if (isDir) {
            step.kind = Step::Folder;
            step.final = imported ? step.name : FinalName(step.name, false, names, trees, folderPath, step.lines);
            step.path = Join(folderPath, step.final);
            const QString path = step.path;
            if (!put(std::move(step)) || !Plan(child, path, put))
                return false;
            continue;
        }
        if (imported) {
            step.kind = Step::Imported;
        } else {
            if (!s_.leaveOut.isEmpty())   // else a checker reads the source
                step.source = Attr(child, "source");
            if (!s_.leaveOut.isEmpty() && s_.leaveOut.contains(step.source)) {
                step.kind = Step::LeftOut;
                step.lines << Stamped(
                    QStringLiteral("The image file is not added to itself: %1").arg(Shown(Join(folderPath, step.name))));
            } else if (const QString converted = ConvertedFile(child); !converted.isEmpty()) {
                step.addSource = converted;
                step.final = names.Unique(QFileInfo(converted).fileName(), true);
                TreeName(step.name, step.final, step.final, true, trees, folderPath, step.lines);
            } else {
                step.final = FinalName(step.name, true, names, trees, folderPath, step.lines);
            }
        }
        if (!put(std::move(step)))
            return false;
    }
    return true;
}

void Preparation::Check(Step &step, TSourceLookup &lookup) const
{
    switch (step.kind) {
    case Step::LeftOut: return;
    case Step::Folder: break;
    case Step::Imported: step.path = Join(step.folderPath, step.name); break;
    case Step::File:
        if (s_.leaveOut.isEmpty())   // the planner read it otherwise
            step.source = compilation::Attr(step.item, "source");
        if (step.addSource.isEmpty())
            step.addSource = step.source;
        step.path = Join(step.folderPath, step.final);
        engine_.CheckSource(step.addSource, step.check, lookup);
        break;
    }
    step.properties = ReadProperties(step.item);
}

void Preparation::HandOverStep(const Step &step)
{
    for (const QString &line : step.lines)
        log_(line, LogKind::Normal);
    switch (step.kind) {
    case Step::Folder:
        if (engine_.CreateDir(step.final, step.folderPath))
            ApplyProperties(step.properties, step.path, true);
        else
            Error(QStringLiteral("(Error %1) ").arg(engine_.LastError()) + cannotFolder_ + QLatin1Char(' ') + step.name);
        return;
    case Step::Imported:
        ++filesChecked_;
        ApplyProperties(step.properties, step.path, false);
        return;
    case Step::LeftOut: ++filesChecked_; return;
    case Step::File: break;
    }
    ++filesChecked_;
    if (engine_.AddCheckedFile(step.addSource, step.check, step.folderPath, step.final)) {
        if (s_.recordNames)
            manifest_.insert(step.path, step.addSource);
        ApplyProperties(step.properties, step.path, false);
        return;
    }
    const int code = engine_.LastError();
    Error(QStringLiteral("(Error %1) ").arg(code) + cannotFile_ + QLatin1Char(' ')
          + (step.source.isEmpty() ? step.name : step.source));
    if (code == 9)
        log_(Shown(step.folderPath), LogKind::Error);
}

Preparation::Properties Preparation::ReadProperties(pugi::xml_node item) const
{
    Properties p;
    const char *priorityText = compilation::ItemValue(item, "priority");
    if (qstrcmp(priorityText, "0") != 0) {   // most items keep the priority they were added with
        bool numeric = false;
        const qint64 priority = QByteArray(priorityText).trimmed().toLongLong(&numeric);
        if (numeric)
            p.priority = priority;
    }
    p.hidden = qstrcmp(compilation::ItemValue(item, "hidden"), "1") == 0;
    if (s_.dateMode == 0) {
        qint64 seconds = 0;
        bool known = compilation::ItemSeconds(item, seconds);
        if (!known) {   // a date text from a file list
            const QString text = compilation::ItemDateText(item, *dateFormat_);
            known = !text.isEmpty() && dateFormat_->ParseSeconds(text, seconds);
        }
        p.when = known ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : s_.startTime;
    }
    return p;
}

void Preparation::ApplyProperties(const Properties &p, const QString &path, bool isDir)
{
    if (p.priority != 0)
        engine_.SetFileUserParam(path, p.priority);
    if (p.hidden)
        engine_.SetFileAttr(path, isDir ? (ftHidden | ftDirectory) : ftHidden);
    switch (s_.dateMode) {
    case 1: engine_.SetFileTimes(path, s_.compilationDate, s_.compilationDate, s_.compilationDate); break;
    case 2: engine_.SetFileTimes(path, s_.customCreated, s_.customModified, s_.customAccessed); break;
    default: engine_.SetFileTimes(path, p.when, p.when, p.when); break;
    }
}

}   // namespace burn

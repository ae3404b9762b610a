#include "common/editor/SessionImport.h"

#include "common/burn/BeforeBurn.h"
#include "common/editor/ChangeJournal.h"
#include "common/editor/SessionEngine.h"
#include "common/unit_Translate.h"
#include "engine/api/EngineErrors.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace editor {

using compilation::CompilationDocument;
using compilation::Totals;
using unit_Translate::GetLangText;

ContinueOffer ContinuationOffer(bool dataMode, bool noDisc, const TMediumInfo &medium, TFileSystemTypes track1FileSystem)
{
    if (!dataMode || noDisc || medium.MediumUsedSize <= 0)
        return ContinueOffer::None;
    if (burn::IsAppendable(medium.MediumTypeCode))
        return medium.MediumStatus == mtIncompleteDisk ? ContinueOffer::Appendable : ContinueOffer::None;
    if (burn::IsOverwritable(medium.MediumTypeCode))
        return (track1FileSystem & (fstISO9660 | fstJoliet | fstUDF)) ? ContinueOffer::Overwritable : ContinueOffer::None;
    return ContinueOffer::None;
}

QStringList SessionChoiceEntries(int firstSession, int lastSession)
{
    QStringList entries;
    const QString load = GetLangText(QStringLiteral("v3.1.2"), QStringLiteral("LoadData"),
                                     QStringLiteral("Load data from session #"));
    for (int s = firstSession; s < lastSession; ++s)
        entries << load + QString::number(s);
    if (lastSession >= firstSession)
        entries << GetLangText(QStringLiteral("v3.1.2"), QStringLiteral("Continue"),
                               QStringLiteral("Continue multisession disc"));
    return entries;
}

QString UpdateQuestionText()
{
    return GetLangText(QStringLiteral("v4.1"), QStringLiteral("Data"),
                       QStringLiteral("The inserted disc contains data, which can be updated."))
           + QStringLiteral("\r\r")
           + GetLangText(QStringLiteral("v4.1"), QStringLiteral("Update"),
                         QStringLiteral("Would you like to update existing data on the disc?"));
}

QString IncompatibleSessionText()
{
    return GetLangText(QStringLiteral("v4.1"), QStringLiteral("Session"),
                       QStringLiteral("The file system of the disc is not compatible with current compilation."));
}

ProbeResult ProbeSession(ISessionEngine &engine, int session)
{
    engine.SetSessionToContinue(-1);
    engine.SetProjectType(ptNone);
    engine.SetSessionToContinue(session);
    static const TProjectType kinds[] = {ptUDFDVD, ptData, ptISOUDF};
    ProbeResult result;
    bool readError = false;
    for (int i = 0; i < 3; ++i) {
        engine.SetProjectType(kinds[i]);
        if (engine.LastError() == 0)
            return {true, i, {}};
        // Why the type that suits the disc failed says more than the refusal of the others.
        if (!readError) {
            result.error = engine.LastErrorText();
            readError = engine.LastError() != tessamond::Err::IncompatibleSession;
        }
    }
    engine.SetSessionToContinue(-1);
    engine.SetProjectType(ptNone);
    return result;
}

namespace {

// Whether a name of the disc can be the name of a compilation item.
bool UsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('\\'));
}

// Walks the session's folders into the document. Entries a compilation cannot hold (no name, "."
// or "..", a "\" in the name) are left out with a warning; a folder that cannot be listed fails
// the walk.
class Importer {
public:
    Importer(ISessionEngine &engine, CompilationDocument &doc) : engine_(engine), doc_(doc) {}

    bool Import(const QString &path, pugi::xml_node element, int depth)
    {
        if (depth > compilation::kMaxFolderDepth) {
            error_ =
                QStringLiteral("The folders of the disc are nested more than %1 levels deep.").arg(compilation::kMaxFolderDepth);
            return false;
        }
        TFileEntries entries;
        if (!engine_.LoadDirectory(path, entries) || engine_.LastError() != 0) {
            const QString why = engine_.LastErrorText();
            error_ = QStringLiteral("The folder \"%1\" of the disc could not be read").arg(compilation::DisplayPath(path))
                     + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
            return false;
        }
        const QString base = path == QLatin1String("\\") ? QString() : path;
        for (const TFileEntry &e : entries) {
            const QString childPath = base + QLatin1Char('\\') + e.FileName;
            if (!UsableName(e.FileName)) {
                warnings_ << QStringLiteral("Left out \"%1\": the name cannot be used in a compilation.")
                                 .arg(compilation::DisplayPath(base) + QLatin1Char('/') + e.FileName);
                continue;
            }
            compilation::NewItem item;
            item.Name = e.FileName;
            item.Time = e.DateTime.isValid() ? e.DateTime.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
            item.Parameter = QStringLiteral("m");
            item.Hidden = (e.Attrib & ftHidden) != 0;
            if (e.Attrib & ftDirectory) {
                ++added_.Folders;
                pugi::xml_node dir = doc_.AppendDir(element, item);
                if (!Import(childPath, dir, depth + 1))
                    return false;
            } else {
                ++added_.Files;
                item.Size = e.FileSize;
                item.Source = childPath;
                doc_.AppendFile(element, item);
            }
        }
        return true;
    }

    Totals added_;
    QString error_;
    QStringList warnings_;

private:
    ISessionEngine &engine_;
    CompilationDocument &doc_;
};

}   // namespace

ImportResult ImportSession(ISessionEngine &engine, CompilationDocument &doc, pugi::xml_node root, int session, Totals &totals,
                           const compilation::ItemDateFormat &dates)
{
    ImportResult result;
    const ProbeResult probe = ProbeSession(engine, session);
    if (!probe.ok) {
        // The engine's reason for the last type it refused says what is wrong with the disc.
        result.error = probe.error.isEmpty() ? IncompatibleSessionText() : probe.error;
        engine.ClearAll();
        return result;
    }
    engine.SetDiskSession(0);
    QString label;
    if (engine.VolumeLabel(true, label) || engine.VolumeLabel(false, label))
        result.label = label;

    // Remember what the root held, so that a failed walk takes back exactly what it added.
    std::vector<pugi::xml_node> before;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        before.push_back(c);
    Importer importer(engine, doc);
    const bool ok = importer.Import(QStringLiteral("\\"), root, 1);
    result.warnings = importer.warnings_;
    if (!ok) {
        std::vector<pugi::xml_node> added;
        for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
            if (std::find(before.begin(), before.end(), c) == before.end())
                added.push_back(c);
        for (pugi::xml_node c : added)
            doc.RemoveItem(c);
        result.error = importer.error_;
        engine.SetSessionToContinue(-1);
        engine.SetProjectType(ptNone);
        engine.ClearAll();
        return result;
    }
    totals += importer.added_;
    engine.ClearAll();
    result.ok = true;
    result.fsIndex = probe.fsIndex;
    if (probe.fsIndex != 0) {   // UDF alone has neither
        result.rockRidge = engine.HasTree(session, dtRockRidge);
        result.joliet = engine.HasTree(session, dtJoliet);
    }
    return result;
}

ContinuationOutcome OfferContinuation(ISessionEngine &engine, CompilationDocument &doc, Totals &totals, const TMediumInfo &medium,
                                      bool dataMode, bool noDisc, const compilation::ItemDateFormat &dates,
                                      const ContinuationAsk &ask)
{
    ContinuationOutcome out;
    const bool overwritable = !noDisc && burn::IsOverwritable(medium.MediumTypeCode);
    const TFileSystemTypes fs = dataMode && overwritable && medium.MediumUsedSize > 0 ? engine.TrackFileSystem(1) : 0;
    const ContinueOffer offer = ContinuationOffer(dataMode, noDisc, medium, fs);
    if (offer == ContinueOffer::None)
        return out;

    std::optional<int> session;
    if (offer == ContinueOffer::Appendable && medium.LastSession > 1) {
        if (ask.ChooseSession)
            session = ask.ChooseSession(medium.FirstSession, medium.LastSession);
    } else if (ask.AskUpdate && ask.AskUpdate()) {
        session = 0;
    }

    if (session) {
        out.sessionToImport = *session;
        out.import = ImportSession(engine, doc, doc.RootElement(), *session, totals, dates);
        if (out.import.ok) {
            out.multisession = true;
            out.multiDVD = offer == ContinueOffer::Overwritable;
        } else {
            out.warning = out.import.error == IncompatibleSessionText()
                              ? out.import.error
                              : IncompatibleSessionText() + QStringLiteral("\r\r") + out.import.error;
        }
    } else if (offer == ContinueOffer::Appendable) {
        out.newSession = true;
    }
    if (out.import.ok || out.newSession)
        out.sessionUsedSize = medium.MediumSize - medium.MediumFreeSize;
    return out;
}

namespace {

// The items of a compilation folder by their exact names: names that differ in letter case are
// two items, on the disc as in the compilation.
QHash<QString, pugi::xml_node> ItemsByName(pugi::xml_node folder)
{
    QHash<QString, pugi::xml_node> items;
    for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling())
        if (compilation::IsDir(c) || compilation::IsFile(c))
            items.insert(compilation::Attr(c, "name"), c);   // of two items of one name, the first
    return items;
}

// Every item marked "m" (kept from the disc) in `folder` and below it, as the compilation's paths.
void KeptBelow(pugi::xml_node folder, const QString &path, QStringList &out)
{
    for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling()) {
        if (!compilation::IsDir(c) && !compilation::IsFile(c))
            continue;
        const QString itemPath = path + QLatin1Char('\\') + compilation::Attr(c, "name");
        if (IsImported(c))
            out << itemPath;
        else if (compilation::IsDir(c))
            KeptBelow(c, itemPath, out);
    }
}

// Makes the engine's folder `path` hold what `folder` of the compilation keeps of the loaded
// session: every item of the session that the folder does not hold as an item of the same kind is
// removed, and the folders it holds are gone through in turn. Items the compilation keeps ("m")
// that the session lacks go to `missing`.
bool MatchSession(ISessionEngine &engine, const QString &path, pugi::xml_node folder, int depth, QStringList &missing,
                  QString &error)
{
    if (depth > compilation::kMaxFolderDepth) {
        error = QStringLiteral("The folders of the disc are nested more than %1 levels deep.").arg(compilation::kMaxFolderDepth);
        return false;
    }
    TFileEntries entries;
    if (!engine.LoadDirectory(path, entries) || engine.LastError() != 0) {
        error = QStringLiteral("The folder \"%1\" of the session could not be read: %2")
                    .arg(compilation::DisplayPath(path), engine.LastErrorText());
        return false;
    }
    const QString base = path == QLatin1String("\\") ? QString() : path;
    QHash<QString, pugi::xml_node> items = ItemsByName(folder);
    for (const TFileEntry &e : std::as_const(entries)) {
        if (!UsableName(e.FileName))
            continue;   // left out of the compilation with a warning when it was imported
        const bool dir = e.Attrib & ftDirectory;
        const QString itemPath = base + QLatin1Char('\\') + e.FileName;
        const auto it = items.constFind(e.FileName);
        if (it != items.cend() && compilation::IsDir(*it) == dir) {
            const pugi::xml_node kept = *it;
            items.erase(it);
            if (dir && !MatchSession(engine, itemPath, kept, depth + 1, missing, error))
                return false;
            continue;
        }
        const bool removed = dir ? engine.RemoveDir(itemPath) : engine.RemoveFile(e.FileName, path);
        if (!removed || engine.LastError() != 0) {
            error = QStringLiteral("\"%1\" of the disc could not be left out of the new session: %2")
                        .arg(compilation::DisplayPath(itemPath), engine.LastErrorText());
            return false;
        }
    }
    // What the compilation keeps of the disc must be there: a kept item the session lacks would
    // be missing from the new session without a word.
    for (pugi::xml_node c = folder.first_child(); c; c = c.next_sibling()) {
        const QString name = compilation::Attr(c, "name");
        if (const auto left = items.constFind(name); left == items.cend() || *left != c)
            continue;   // found on the disc, or no item
        const QString itemPath = base + QLatin1Char('\\') + name;
        if (IsImported(c))
            missing << itemPath;
        else if (compilation::IsDir(c))
            KeptBelow(c, itemPath, missing);
    }
    return true;
}

// "The compilation keeps "/a", "/b" of the disc, ..." naming at most ten of them.
QString MissingKeptText(const QStringList &paths)
{
    constexpr qsizetype kNamed = 10;
    QStringList shown;
    for (qsizetype i = 0; i < std::min(paths.size(), kNamed); ++i)
        shown << QLatin1Char('"') + compilation::DisplayPath(paths.at(i)) + QLatin1Char('"');
    if (paths.size() > kNamed)
        shown << QStringLiteral("%1 more").arg(paths.size() - kNamed);
    return QStringLiteral("The compilation keeps %1 of the disc, but the disc does not hold %2. The disc was not "
                          "written, so the files already on it are kept.")
        .arg(shown.join(QStringLiteral(", ")), paths.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

}   // namespace

ReloadResult ReloadSession(ISessionEngine &engine, int session, const ChangeJournal &journal, pugi::xml_node root)
{
    if (const ProbeResult probe = ProbeSession(engine, session); !probe.ok) {
        const QString which = session > 0 ? QStringLiteral("Session #%1 of the disc").arg(session)
                                          : QStringLiteral("The session of the disc");
        return {false, which + QStringLiteral(" could not be loaded")
                           + (probe.error.isEmpty() ? QString() : QStringLiteral(" (") + probe.error + QLatin1Char(')'))
                           + QStringLiteral("; the disc was not written, so the files already on it are kept.")};
    }
    const ReplayResult replay = ReplayJournal(journal, engine);
    if (!replay.ok)
        return {false, replay.error};
    if (root) {
        QString error;
        QStringList missing;
        if (!MatchSession(engine, QStringLiteral("\\"), root, 1, missing, error))
            return {false, error};
        if (!missing.isEmpty())
            return {false, MissingKeptText(missing)};
    }
    return {true, {}};
}

}   // namespace editor

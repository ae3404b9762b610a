// Continuing a multisession disc: the offer when a data compilation begins, the session choice,
// the probe of the file system by project type, the import of the session's tree into the
// compilation as items marked "m", and the reload of the session (with the change journal
// replayed) before each burn of a continued compilation.
//
// The main window's new-compilation road:
//
//     editor::SdkSessionEngine engine(sdk_Burner);
//     editor::ContinuationAsk ask;
//     ask.AskUpdate = [&] { return Messages().Show(this, Question, editor::UpdateQuestionText(), Yes | No) == Yes; };
//     ask.ChooseSession = [&](int first, int last) { ... Tfrm_Multisession ... };
//     const auto out = editor::OfferContinuation(engine, xml_Compilation, totals, sdk_Burner.MediumInformation,
//                                                 dataMode, sdk_NoDisc, dates, ask);
//     if (!out.warning.isEmpty()) Messages().Show(this, Warning, out.warning);
//     if (out.import.ok) { cb_FS->setCurrentIndex(out.import.fsIndex); cb_FS->setEnabled(false); ... }
//
// and before each burn of a continued compilation (SuccessImport):
//
//     const auto r = editor::ReloadSession(engine, SessionToImport, journal);
//     if (!r.ok) { AddToLog(time + r.error, red); end this copy as failed; }
#pragma once

#include "common/compilation/CompilationDocument.h"
#include "common/compilation/ItemDate.h"
#include "engine/api/EngineTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace editor {

class ISessionEngine;
class ChangeJournal;

// Which kind of continuation the disc in the drive allows in a data compilation.
enum class ContinueOffer {
    None,
    Appendable,     // an incomplete disc with data: one session is asked, several are chosen from
    Overwritable,   // a rewritable DVD or BD whose track 1 holds ISO 9660, Joliet or UDF
};
ContinueOffer ContinuationOffer(bool dataMode, bool noDisc, const TMediumInfo &medium, TFileSystemTypes track1FileSystem);

// The entries of the session choice, FirstSession to LastSession: "Load data from session #n" and,
// for the last, "Continue multisession disc". The last entry is the one to select.
QStringList SessionChoiceEntries(int firstSession, int lastSession);
// The session of the chosen entry.
inline int SessionOfChoice(int firstSession, int index) { return firstSession + index; }

// "The inserted disc contains data, which can be updated." CR CR "Would you like to update ...?"
QString UpdateQuestionText();
// "The file system of the disc is not compatible with current compilation."
QString IncompatibleSessionText();

struct ProbeResult {
    bool ok = false;
    int fsIndex = -1;   // the file-system choice that fits: 0 UDF, 1 ISO, 2 ISO+UDF; -1 none
    // The engine's reason: why the type that suits the disc could not take its session (a read
    // error), else why the last type was refused.
    QString error;
};
// Sets the session to continue and tries the project types UDF, ISO, ISO+UDF in this order; the
// first the engine accepts decides. On failure the engine continues no session.
ProbeResult ProbeSession(ISessionEngine &engine, int session);

struct ImportResult {
    bool ok = false;
    int fsIndex = -1;       // the file-system choice the disc takes; -1 after a failure, so the
                            // user's own choice stays as it was
    QString label;          // the session's volume label, UDF before ISO
    QString error;          // why nothing was imported (the engine's reason when it gave one)
    QStringList warnings;   // disc entries that a compilation cannot hold, left out
    // The session's Rock Ridge and Joliet trees, which a new session carries on.
    bool rockRidge = false;
    bool joliet = false;
};

// Probes `session` and, when it can be continued, appends its tree below `root` as items marked
// "m" (counted in the files and folders of `totals`, not in their size). A folder that cannot be
// listed undoes the whole import. The engine is cleared afterwards either way.
ImportResult ImportSession(ISessionEngine &engine, compilation::CompilationDocument &doc, pugi::xml_node root, int session,
                           compilation::Totals &totals, const compilation::ItemDateFormat &dates);

struct ContinuationAsk {
    // The yes/no question of UpdateQuestionText(); true continues.
    std::function<bool()> AskUpdate;
    // The session choice for a disc of several sessions: the session chosen, or none to start a
    // new session.
    std::function<std::optional<int>(int firstSession, int lastSession)> ChooseSession;
};

struct ContinuationOutcome {
    bool multisession = false;    // the compilation continues the disc
    bool multiDVD = false;        // ... a rewritable DVD or BD
    bool newSession = false;      // appendable, but the user starts a new session
    int sessionToImport = 0;      // 0: the disc's only (last) session
    ImportResult import;          // import.ok is SuccessImport
    QString warning;              // to show when the import failed
    qint64 sessionUsedSize = 0;   // bytes of the disc already used, for the capacity meter
};

// The offer and import of a new data compilation (the document is new and empty).
ContinuationOutcome OfferContinuation(ISessionEngine &engine, compilation::CompilationDocument &doc, compilation::Totals &totals,
                                      const TMediumInfo &medium, bool dataMode, bool noDisc,
                                      const compilation::ItemDateFormat &dates, const ContinuationAsk &ask);

struct ReloadResult {
    bool ok = false;
    QString error;   // for the red line that ends the copy
};

// Before each burn of a continued compilation: loads `session` into the engine again as the base
// of the new session and replays the journal. A session that cannot be loaded fails the copy: the
// burn must never go on without the disc's old files. With `root`, the compilation then decides:
// every item of the session that the compilation below `root` does not hold (a file list loaded
// over the import, say) is removed from the engine too, so that the new session holds exactly
// what the compilation shows.
ReloadResult ReloadSession(ISessionEngine &engine, int session, const ChangeJournal &journal, pugi::xml_node root = {});

}   // namespace editor

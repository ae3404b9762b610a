// The window side of continuing a disc: the question or the session choice when a new data
// compilation begins, the import window while the session is read, the warning of a failed
// import; and the reload of the session (with the change journal replayed) before a burn.
//
// New compilation (the document just emptied, the journal cleared):
//
//     editor::SdkSessionEngine engine(sdk_Burner);
//     const auto out = corvale::OfferDiscContinuation(this, engine, xml_Compilation, totals,
//                                                     sdk_Burner.MediumInformation, dataMode, sdk_NoDisc, dates);
//     if (out.import.ok) { cb_FS->setCurrentIndex(out.import.fsIndex); cb_FS->setEnabled(false); ... }
//
// Each burn of a continued compilation, before the preparation:
//
//     const auto r = corvale::ReloadContinuedSession(this, engine, int_SessionToImport, lw_ToDo, RootElement);
//     if (!r.ok) -> red log line with r.error, the copy fails
#pragma once

#include "common/editor/SessionImport.h"

class QWidget;

namespace corvale {

editor::ContinuationOutcome OfferDiscContinuation(QWidget *owner, editor::ISessionEngine &engine,
                                                  compilation::CompilationDocument &doc, compilation::Totals &totals,
                                                  const TMediumInfo &medium, bool dataMode, bool noDisc,
                                                  const compilation::ItemDateFormat &dates);

// `root`: the compilation, which decides what of the session the new one keeps.
editor::ReloadResult ReloadContinuedSession(QWidget *owner, editor::ISessionEngine &engine, int session,
                                            const editor::ChangeJournal &journal, pugi::xml_node root);

}   // namespace corvale

/*
 * Puts windows around editor::OfferContinuation and editor::ReloadSession. It supplies the
 * question and the session-choice callbacks, shows the import window as soon as the user agrees,
 * and keeps that window up until the continuation returns. It then shows at most one warning.
 * ReloadContinuedSession runs the reload while the import window is up.
 */
#include "datacompiler/editing/ContinueDisc.h"

#include "datacompiler/editing/unit_Import.h"
#include "datacompiler/editing/unit_Multisession.h"
#include "platform/Services.h"

#include <memory>

namespace corvale {

editor::ContinuationOutcome OfferDiscContinuation(QWidget *owner, editor::ISessionEngine &engine,
                                                  compilation::CompilationDocument &doc, compilation::Totals &totals,
                                                  const TMediumInfo &medium, bool dataMode, bool noDisc,
                                                  const compilation::ItemDateFormat &dates)
{
    // The import runs right after the user agreed; the window stays up until it has ended.
    std::unique_ptr<Tfrm_Import> importing;
    // Replaces any earlier import window; `false` marks a first import, not a reload.
    const auto beginImport = [&](int session) {
        importing = std::make_unique<Tfrm_Import>(owner, session, false);
        importing->Begin();
    };
    editor::ContinuationAsk ask;
    // Yes is the default button; a yes imports the last session, which is why the session number
    // passed is 0.
    ask.AskUpdate = [&] {
        const bool yes = platform::Messages().Show(owner, QMessageBox::Question, editor::UpdateQuestionText(),
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                         == QMessageBox::Yes;
        if (yes)
            beginImport(0);
        return yes;
    };
    // No session means a new session, so no import window is opened.
    ask.ChooseSession = [&](int first, int last) {
        const std::optional<int> session = Tfrm_Multisession::Choose(owner, first, last);
        if (session)
            beginImport(*session);
        return session;
    };
    const editor::ContinuationOutcome out = editor::OfferContinuation(engine, doc, totals, medium, dataMode, noDisc, dates, ask);
    // The application-modal import window is destroyed before any warning box appears.
    importing.reset();
    // The continuation's own warning wins; the import warnings, joined one per line, are shown
    // only when there is none.
    if (!out.warning.isEmpty())
        platform::Messages().Show(owner, QMessageBox::Warning, out.warning);
    else if (!out.import.warnings.isEmpty())
        platform::Messages().Show(owner, QMessageBox::Warning, out.import.warnings.join(QLatin1Char('\n')));
    return out;
}

editor::ReloadResult ReloadContinuedSession(QWidget *owner, editor::ISessionEngine &engine, int session,
                                            const editor::ChangeJournal &journal, pugi::xml_node root)
{
    // `importOnly` is true for the reload; the window lives only while Run executes the work.
    return Tfrm_Import::Run(owner, session, true, [&] { return editor::ReloadSession(engine, session, journal, root); });
}

}   // namespace corvale

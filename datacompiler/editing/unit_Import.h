// The borderless window "Loading session #n..." shown while a session of the disc is imported into
// a new compilation or, before a burn of a continued compilation, loaded into the engine again.
// The work runs on the main thread; the window is application-modal while it is up, so nothing
// else can be started meanwhile.
#pragma once

#include "common/dialogs/DialogChrome.h"

class Tfrm_Import : public TGuardedDialog {
    Q_OBJECT
public:
    // `sessionNumber` 0 is the disc's last session; `importOnly` for the reload before a burn.
    Tfrm_Import(QWidget *owner, int sessionNumber, bool importOnly);
    ~Tfrm_Import() override;

    TStatusPanel *pnl_Scan;
    const int int_SessionNumber;
    const bool bool_ImportOnly;

    // "Loading session #2...", "Loading session..." for session 0.
    static QString StatusText(int sessionNumber);

    // Shows the window, runs `work` and closes the window again.
    template <typename F>
    static auto Run(QWidget *owner, int sessionNumber, bool importOnly, F work)
    {
        Tfrm_Import window(owner, sessionNumber, importOnly);
        window.Begin();
        return work();
    }

    void Begin();
};

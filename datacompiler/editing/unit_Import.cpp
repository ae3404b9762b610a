/*
 * Builds the import wait window with its caption. Begin shows the window, centres it and paints it
 * at once, because the work that follows blocks the main thread.
 */
#include "datacompiler/editing/unit_Import.h"

Tfrm_Import::Tfrm_Import(QWidget *owner, int sessionNumber, bool importOnly)
    : TGuardedDialog(owner), int_SessionNumber(sessionNumber), bool_ImportOnly(importOnly)
{
    setObjectName(QStringLiteral("frm_Import"));
    pnl_Scan = MakeWaitWindow(this, QStringLiteral("pnl_Scan"));
    pnl_Scan->setCaption(StatusText(sessionNumber));
    setWindowModality(Qt::ApplicationModal);
}

// Closing in the destructor makes a stack or unique_ptr window vanish when it goes out of scope.
Tfrm_Import::~Tfrm_Import() { close(); }

QString Tfrm_Import::StatusText(int sessionNumber)
{
    // For example, 2 gives "Loading session #2..."; 0 or less adds no number.
    return DialogChrome::Text("Captions2", "LoadSession", "Loading session")
           + (sessionNumber > 0 ? QStringLiteral(" #%1").arg(sessionNumber) : QString()) + QStringLiteral("...");
}

void Tfrm_Import::Begin()
{
    show();
    DialogChrome::CenterOnOwner(this);
    DialogChrome::PaintNow(this);   // drawn before the work runs, without handling other events
}

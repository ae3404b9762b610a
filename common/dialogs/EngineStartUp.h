#pragma once
// The engine start-up of a task program: the start-up dialog activates the engine and lists the
// drives; when that fails, the failure advice explains why.

#include "common/HostContract.h"
#include "common/dialogs/unit_InitFix.h"

#include <functional>

class QWidget;

// Runs the start-up dialog for `window`. False after a failure, once the advice was given: the
// caller closes its window. The advice is the advice window, or for a run that nobody watches
// (`unattended` given) the advice handed to `unattended`, which writes it where it is read.
bool RunEngineStartUp(QWidget *window, IHostInit &host, const std::function<void(const unit_InitFix::Advice &)> &unattended = {});

#pragma once
// The engine start-up of a task program: the start-up dialog activates the engine and lists the
// drives; when that fails, the failure advice explains why.

#include "common/HostContract.h"

class QWidget;

// Runs the start-up dialog for `window`. False after a failure, once the advice was shown: the
// caller closes its window.
bool RunEngineStartUp(QWidget *window, IHostInit &host);

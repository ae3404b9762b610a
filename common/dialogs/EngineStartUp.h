#pragma once
// The engine start-up of a task program: the start-up dialog activates the engine and lists the
// drives; when that fails, the failure advice explains why.

#include "common/HostContract.h"

#include <QString>

class QWidget;

// Runs the start-up dialog for `window`. False after a failure, once the advice was shown: the
// caller closes its window. An unattended run (`showAdvice` false) shows no advice dialog; the
// caller reports the failure (UnattendedAdviceText) and ends.
bool RunEngineStartUp(QWidget *window, IHostInit &host, bool showAdvice = true);

// The failure advice of a failed start-up as one text for the log: the failure and its remedies.
QString UnattendedAdviceText(const QString &failureText);

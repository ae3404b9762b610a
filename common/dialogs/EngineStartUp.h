#pragma once
// The engine start-up of a task program: the start-up dialog activates the engine and lists the
// drives; when that fails, the failure advice explains why.

#include "common/HostContract.h"

#include <QString>

class QWidget;
class TFoxBurnerSDK;

// Runs the start-up dialog for `window`. False after a failure, once the advice was shown: the
// caller closes its window. An unattended run starts the engine as soon as the dialog is shown and
// shows no advice dialog; the caller reports the failure (UnattendedAdviceText) and ends.
bool RunEngineStartUp(QWidget *window, IHostInit &host, bool unattended = false);

// The failure advice of a failed start-up as one text for the log: the failure, the engine's
// reason and the remedies. `sdk` is the engine that failed to start (its last error).
QString UnattendedAdviceText(const QString &failureText, const TFoxBurnerSDK &sdk);

// A program that starts its engine without the dialogs: its message with the engine's reason
// (LastErrorText) on a line of its own.
QString EngineFailureText(const QString &message, const QString &reason);

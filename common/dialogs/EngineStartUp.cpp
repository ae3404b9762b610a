/*
 * Runs a task program's engine start-up and turns a start-up failure into advice. RunEngineStartUp
 * shows the start-up dialog and reads failure from the host's init message; it then shows the fix
 * dialog, unless the run is unattended. UnattendedAdviceText builds the same advice as one log
 * sentence.
 */
#include "common/dialogs/EngineStartUp.h"

#include "common/dialogs/unit_Init.h"
#include "common/dialogs/unit_InitFix.h"

#include <QStringList>

QString UnattendedAdviceText(const QString &failureText, const TFoxBurnerSDK &sdk)
{
    // Whether an optical drive exists is asked only for the no-drive failure. Admin rights are
    // checked only for that failure too, and other failures pass true.
    const bool noDrive = failureText == QLatin1String(unit_Init::NoDriveText);
    const unit_InitFix::Advice advice = unit_InitFix::BuildAdvice(
        failureText, noDrive && Tfrm_InitFix::HasOpticalDrive(),
        !noDrive || unit_InitFix::IsUserAdmin(unit_InitFix::AdministratorsRID), unit_InitFix::EngineFault::Of(sdk));
    QStringList parts;
    for (const unit_InitFix::AdviceLine &line : advice.Lines) {
        if (line.Text.isEmpty())
            continue;
        // Each advice line ends up with closing punctuation, and empty lines are skipped before
        // the lines are joined with spaces.
        const bool closed = line.Text.endsWith(QLatin1Char('.')) || line.Text.endsWith(QLatin1Char('!'));
        parts << (closed ? line.Text : line.Text + QLatin1Char('.'));
    }
    return parts.join(QLatin1Char(' '));
}

QString EngineFailureText(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

bool RunEngineStartUp(QWidget *window, IHostInit &host, bool unattended)
{
    // Success is read as this message staying empty, so a message left from an earlier run must
    // not remain.
    host.str_InitMessage().clear();
    {
        // The inner scope destroys the start-up dialog before the message is read or the fix
        // dialog is shown.
        Tfrm_Init init(window, host, unattended);
        init.exec();
    }
    if (host.str_InitMessage().isEmpty())
        return true;
    if (unattended)
        return false;
    Tfrm_InitFix fix(window);
    fix.Fault = unit_InitFix::EngineFault::Of(host.sdk_Burner());
    fix.setWindowTitle(host.str_InitMessage());
    fix.exec();
    return false;
}

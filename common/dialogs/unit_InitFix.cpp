/*
 * Turns a failed start-up into advice lines. On its first show, Tfrm_InitFix reads the failure
 * text from its own caption. Only for the "no drive" failure does it ask the system whether an
 * optical drive exists and whether the user may write to it. It passes these answers and Fault to
 * BuildAdvice, whose caption, bold message and coloured lines replace the placeholders. Later
 * shows change nothing.
 */
#include "common/dialogs/unit_InitFix.h"

#include "common/dialogs/LogColors.h"
#include "common/dialogs/unit_Init.h"
#include "engine/api/EngineErrors.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "platform/Services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace unit_InitFix {

// Only AdministratorsRID is answered; any other group gives false. The answer comes from whether
// the system info reports that this user can write to the optical drives, not from a group
// membership.
bool IsUserAdmin(int RID)
{
    if (RID != AdministratorsRID)
        return false;
    return platform::SystemInfo().CanWriteOpticalDrives();
}

EngineFault EngineFault::Of(const TFoxBurnerSDK &sdk)
{
    EngineFault f;
    f.Reason = sdk.LastErrorText();
    // Library is true when the engine gives no reason text at all or its last error is
    // LibraryUnavailable. So an empty text counts as a library fault whatever the error code is.
    f.Library = f.Reason.isEmpty() || sdk.LastError() == tessamond::Err::LibraryUnavailable;
    return f;
}

Advice BuildAdvice(const QString &failureText, bool hasOpticalDrive, bool isAdmin, const EngineFault &fault)
{
    using DialogChrome::Text;
    Advice a;
    const QString initFailed = Text("v15.5", "InitFailed", "Initialization failed");
    const QString error = Text("v6.4", "Error", "Error");
    // The comparison works because Tfrm_Init returns the NoDriveText constant unchanged, whatever
    // the other texts are translated to.
    if (failureText == QLatin1String(unit_Init::NoDriveText)) {
        // For example, caption "Error 452", bold message "Initialization failed" and first line
        // "Initialization failed 452" in the error colour.
        a.Caption = error + QStringLiteral(" 452");
        a.Message = initFailed;
        a.Lines << AdviceLine{a.Message + QStringLiteral(" 452"), LogColors::Error};
        // A drive that the system lists but the engine cannot use points to access rights; no
        // drive at all points to the connection.
        if (hasOpticalDrive) {
            a.Lines << AdviceLine{Text("v15.5", "NoAccess", "Optical drive found, but cannot be accessed"), LogColors::Error}
                    << AdviceLine{QString(), LogColors::Normal}
                    << AdviceLine{Text("v15.5", "Security", "Check system security settings and allow access to optical drive."),
                                  LogColors::Navy};
        } else {
            a.Lines << AdviceLine{Text("v15.5", "NoDrive", "Optical drive cannot be detected"), LogColors::Error}
                    << AdviceLine{QString(), LogColors::Normal}
                    << AdviceLine{Text("v15.5", "Connected", "Make sure that optical device is connected to the computer."),
                                  LogColors::Navy};
        }
        // This blank line follows either branch. The run-as-administrator hint is added only when
        // isAdmin is false.
        a.Lines << AdviceLine{QString(), LogColors::Normal};
        if (!isAdmin)
            a.Lines << AdviceLine{Text("v10.3", "RunAsAdmin", "Run the program as administrator."), LogColors::Success};
        return a;
    }
    // Any other failure text, such as "SCSI error 5", becomes both the bold message and the first
    // line. A blank line follows, then the engine's reason, or the not-found text when the reason
    // is empty.
    a.Caption = error;
    a.Message = failureText;
    // The engine's reason (the library it could not load, the drive description it refused, the
    // scan's error); reinstalling helps only when the library itself is at fault.
    a.Lines << AdviceLine{failureText, LogColors::Error} << AdviceLine{QString(), LogColors::Normal}
            << AdviceLine{fault.Reason.isEmpty() ? Text("Trial", "NotFound", "The engine library could not be found.")
                                                 : fault.Reason,
                          LogColors::Normal};
    // EngineFault::Of sets Library for an empty reason, so the not-found line and the reinstall
    // hint appear together. A default EngineFault also has an empty Reason and Library true, so a
    // caller passing no fault gets both lines.
    if (fault.Library)
        a.Lines << AdviceLine{QString(), LogColors::Normal}
                << AdviceLine{Text("v3.0", "Reinstall", "Try to re-install the software."), LogColors::Success};
    return a;
}

}   // namespace unit_InitFix

Tfrm_InitFix::Tfrm_InitFix(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frm_InitFix"));
    setFont(DialogChrome::IconFont());
    setFixedSize(385, 247);
    setWindowTitle(DialogChrome::Text("v6.4", "Error", "Error"));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    lbl_Message = new QLabel(this);
    lbl_Message->setObjectName(QStringLiteral("lbl_Message"));
    QFont bold = lbl_Message->font();
    bold.setBold(true);
    lbl_Message->setFont(bold);
    // Placeholder text, replaced in showEvent by the advice message.
    lbl_Message->setText(DialogChrome::Text("v15.5", "InitFailed", "Initialization failed"));

    mem_MainLog = new QTextEdit(this);
    mem_MainLog->setObjectName(QStringLiteral("mem_MainLog"));
    mem_MainLog->setReadOnly(true);
    mem_MainLog->setFont(DialogChrome::IconFont());
    mem_MainLog->setLineWrapMode(QTextEdit::WidgetWidth);
    mem_MainLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    btn_Close = new QPushButton(DialogChrome::Text("Buttons", "Close", "Close"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::reject);   // also the Escape key

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lbl_Message, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btn_Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mem_MainLog, 1);
    layout->addLayout(bottom);
}

bool Tfrm_InitFix::HasOpticalDrive() { return !platform::SystemInfo().OpticalDrives().isEmpty(); }

void Tfrm_InitFix::AddToLog(const QString &Line, const QColor &Color) { LogColors::AddToLog(mem_MainLog, Line, Color); }

void Tfrm_InitFix::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_shown limits the advice to the first show. Without it, a second show would read the
    // replaced caption as the failure text and append all the lines again.
    if (m_shown)
        return;
    m_shown = true;
    DialogChrome::CenterOnOwner(this);
    // The failure text arrives as the window title set before the dialog is shown. It is read here
    // and then overwritten by the advice caption.
    const QString failure = windowTitle();
    const bool noDrive = failure == QLatin1String(unit_Init::NoDriveText);
    // HasOpticalDrive and IsUserAdmin are queried only for the no-drive failure. For any other
    // failure, isAdmin is passed as true, and BuildAdvice reads neither flag outside the no-drive
    // branch.
    const unit_InitFix::Advice advice = unit_InitFix::BuildAdvice(
        failure, noDrive && HasOpticalDrive(), !noDrive || unit_InitFix::IsUserAdmin(unit_InitFix::AdministratorsRID), Fault);
    setWindowTitle(advice.Caption);
    lbl_Message->setText(advice.Message);
    for (const auto &line : advice.Lines)
        AddToLog(line.Text, line.Color);
}

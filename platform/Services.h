#pragma once
// Every effect this suite has on the system goes through one of these interfaces. The product
// uses the Linux implementations (installed by default); tests install the recording fakes of
// platform/Fakes.h. Each real implementation degrades to a logged no-op when its service (the
// D-Bus session or system bus, UDisks2, logind) is missing.

#include "platform/SystemServices.h"

#include <QMessageBox>
#include <QString>
#include <memory>

class QWidget;

namespace platform {

// ---- message boxes and questions (caption "Quellmore") ----
class IMessages {
public:
    virtual ~IMessages() = default;
    // Shows `text` with `icon` and `buttons`; returns the button chosen (Escape/close gives the
    // escape button Qt picks, or NoButton).
    virtual QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
};

// ---- the registry of active implementations ----
IMessages &Messages();

// The window-free services' setters (SetShell, ..., SetSystemInfo) come from SystemServices.
class Services : public SystemServices {
public:
    // Install an implementation; nullptr restores the Linux one.
    static void SetMessages(std::shared_ptr<IMessages> impl);
    // Restores every Linux implementation, the message boxes' too.
    static void ResetAll();
};

// The caption of every message box of the suite.
inline const char *MessageCaption = "Quellmore";

}   // namespace platform

#pragma once
// Every effect this suite has on the system goes through one of these interfaces. The product
// uses the Linux implementations (installed by default); tests install the recording fakes of
// platform/Fakes.h. Each real implementation degrades to a logged no-op when its service (the
// D-Bus session or system bus, UDisks2, logind) is missing.

#include "platform/SystemServices.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QWidget;

namespace platform {

// ---- message boxes and questions (caption "Quellmore") ----
class IMessages {
public:
    virtual ~IMessages() = default;
    // Shows `text` with `icon` and `buttons`; returns the button chosen (Escape/close gives the
    // escape button Qt picks, or NoButton).
    virtual QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon,
                                             const QString &text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
};

// ---- the registry of active implementations ----
IMessages &Messages();

class Services {
public:
    // Install an implementation; nullptr restores the Linux one.
    static void SetMessages(std::shared_ptr<IMessages> impl);
    static void SetShell(std::shared_ptr<IShell> impl);
    static void SetPower(std::shared_ptr<IPower> impl);
    static void SetTaskbar(std::shared_ptr<ITaskbar> impl);
    static void SetVolumes(std::shared_ptr<IVolumes> impl);
    static void SetSounds(std::shared_ptr<ISounds> impl);
    static void SetInstanceChannel(std::shared_ptr<IInstanceChannel> impl);
    static void SetSystemInfo(std::shared_ptr<ISystemInfo> impl);
    // Restores every Linux implementation.
    static void ResetAll();
};

// The caption of every message box of the suite.
inline const char *MessageCaption = "Quellmore";

} // namespace platform

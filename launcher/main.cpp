// quellmore: the launcher of the suite's disc tasks.
#include "common/services/FileIcons.h"
#include "launcher/Instance.h"
#include "launcher/unit_Main.h"
#include "platform/InstanceChannel.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    services::UseDesktopIconTheme();
    app.setApplicationName(QStringLiteral("quellmore"));
    app.setOrganizationName(QStringLiteral("Quellmore"));
    platform::InstanceServer instance;
    // When ClaimInstance fails, main ends with status 0 before any window is built; otherwise the
    // server lives for the whole run and forwards later messages to the window's InstanceMessage.
    if (!launcher::ClaimInstance(instance, platform::InstanceChannelName()))
        return 0;
    auto *frm_Main = new launcher::Tfrm_Main;
    // The window deletes itself once closed; main keeps no pointer to it.
    frm_Main->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(&instance, &platform::InstanceServer::MessageReceived, frm_Main, &launcher::Tfrm_Main::InstanceMessage);
    frm_Main->show();
    return app.exec();
}

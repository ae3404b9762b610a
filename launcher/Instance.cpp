#include "launcher/Instance.h"

#include "platform/InstanceChannel.h"

namespace launcher {

bool ClaimInstance(platform::InstanceServer &server, const QString &channel)
{
    const QString raise = QString::fromLatin1(platform::kRaiseMessage);
    if (platform::SendInstanceMessage(channel, raise))
        return false;
    if (server.Listen(channel))
        return true;
    // Another launcher began to listen in between: it gets the message, this one ends.
    platform::SendInstanceMessage(channel, raise);
    return false;
}

}  // namespace launcher

#include "launcher/Instance.h"

#include "platform/InstanceChannel.h"

namespace launcher {

bool ClaimInstance(platform::InstanceServer &server, const QString &channel)
{
    // Listening fails while another launcher answers on the channel: it gets the message and
    // this process ends.
    if (server.Listen(channel))
        return true;
    platform::SendInstanceMessage(channel, QString::fromLatin1(platform::kRaiseMessage));
    return false;
}

}  // namespace launcher

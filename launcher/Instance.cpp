#include "launcher/Instance.h"

#include "platform/InstanceChannel.h"

namespace launcher {

bool ClaimInstance(platform::InstanceServer &server, const QString &channel)
{
    // Listening fails while another launcher answers on the channel: it gets the message and
    // this process ends.
    if (server.Listen(channel))
        return true;
    if (platform::SendInstanceMessage(channel, QString::fromLatin1(platform::kRaiseMessage)))
        return false;
    // Nobody answered, yet the channel cannot be taken (something that is no channel stands in
    // its place): this launcher still starts, only without bringing a second one forward.
    qWarning("quellmore: the single-instance channel %s cannot be used; a second launcher will not find this one",
             qPrintable(channel));
    return true;
}

}   // namespace launcher

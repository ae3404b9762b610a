// The launcher's single instance: the first launcher listens on the per-user channel; a later one
// hands over to it and ends before it makes a window.
#pragma once

#include <QString>

namespace platform {
class InstanceServer;
}

namespace launcher {

// True when this process now listens on `channel` as the one launcher, or when nobody answers
// there but the channel cannot be taken (the launcher then runs without it). False when another
// launcher answered the "raise" message (this process then ends).
bool ClaimInstance(platform::InstanceServer &server, const QString &channel);

}   // namespace launcher

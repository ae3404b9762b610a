#pragma once
// The Linux implementations that need the window system: the message boxes, and the calls the
// window-free services hand over to it (platform/WindowSystem.h), which this part installs.

#include "platform/Services.h"

namespace platform::linux_impl {

std::shared_ptr<IMessages> MakeMessages();

}   // namespace platform::linux_impl

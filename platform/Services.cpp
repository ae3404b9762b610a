/*
 * Keeps the message-box slot, built from the Linux implementation on first use, and extends reset
 * to clear it along with the window-free services.
 */
#include "platform/Services.h"

#include "platform/LinuxWindows.h"
#include "platform/ServiceSlot.h"

namespace platform {

namespace {

ServiceSlot<IMessages> g_messages;

}   // namespace

IMessages &Messages() { return g_messages.get(&linux_impl::MakeMessages); }

void Services::SetMessages(std::shared_ptr<IMessages> impl) { g_messages.set(std::move(impl)); }

void Services::ResetAll()
{
    SetMessages(nullptr);
    SystemServices::ResetAll();
}

}   // namespace platform

/*
 * Keeps one slot per window-free service and one table of window-system calls, all file-local.
 * Each accessor asks its slot for the installed implementation and passes it that service's Linux
 * factory. Each setter hands its slot a new implementation, and nullptr is how ResetAll goes back
 * to the Linux ones. DeviceForLetter, ReleaseVolume and ShutdownWindows are built on these
 * accessors, so fakes installed by tests reach them too.
 */
#include "platform/SystemServices.h"

#include "platform/Linux.h"
#include "platform/ServiceSlot.h"
#include "platform/WindowSystem.h"

namespace platform {

namespace {

ServiceSlot<IShell> g_shell;
ServiceSlot<IPower> g_power;
ServiceSlot<ITaskbar> g_taskbar;
ServiceSlot<IVolumes> g_volumes;
ServiceSlot<ISounds> g_sounds;
ServiceSlot<IInstanceChannel> g_instance;
ServiceSlot<ISystemInfo> g_system;

// Copied by value in SetWindowSystem; both function pointers stay null until the window part
// installs its calls.
WindowSystemCalls g_windowSystem;

}   // namespace

IShell &Shell() { return g_shell.get(&linux_impl::MakeShell); }
IPower &Power() { return g_power.get(&linux_impl::MakePower); }
ITaskbar &Taskbar() { return g_taskbar.get(&linux_impl::MakeTaskbar); }
IVolumes &Volumes() { return g_volumes.get(&linux_impl::MakeVolumes); }
ISounds &Sounds() { return g_sounds.get(&linux_impl::MakeSounds); }
IInstanceChannel &InstanceChannel() { return g_instance.get(&linux_impl::MakeInstanceChannel); }
ISystemInfo &SystemInfo() { return g_system.get(&linux_impl::MakeSystemInfo); }

void SystemServices::SetShell(std::shared_ptr<IShell> impl) { g_shell.set(std::move(impl)); }
void SystemServices::SetPower(std::shared_ptr<IPower> impl) { g_power.set(std::move(impl)); }
void SystemServices::SetTaskbar(std::shared_ptr<ITaskbar> impl) { g_taskbar.set(std::move(impl)); }
void SystemServices::SetVolumes(std::shared_ptr<IVolumes> impl) { g_volumes.set(std::move(impl)); }
void SystemServices::SetSounds(std::shared_ptr<ISounds> impl) { g_sounds.set(std::move(impl)); }
void SystemServices::SetInstanceChannel(std::shared_ptr<IInstanceChannel> impl) { g_instance.set(std::move(impl)); }
void SystemServices::SetSystemInfo(std::shared_ptr<ISystemInfo> impl) { g_system.set(std::move(impl)); }

// Covers only the seven window-free slots; the message boxes are reset by Services::ResetAll.
void SystemServices::ResetAll()
{
    SetShell(nullptr);
    SetPower(nullptr);
    SetTaskbar(nullptr);
    SetVolumes(nullptr);
    SetSounds(nullptr);
    SetInstanceChannel(nullptr);
    SetSystemInfo(nullptr);
}

const WindowSystemCalls &WindowSystem() { return g_windowSystem; }
void SetWindowSystem(const WindowSystemCalls &calls) { g_windowSystem = calls; }

QString DeviceForLetter(QChar letter)
{
    const QStringList drives = SystemInfo().OpticalDrives();
    // Letters count from D: 'e' becomes 'E', and 'E' - 'D' gives 1, so it names the second listed
    // drive. 'C' gives -1 and falls outside the list.
    const int index = letter.toUpper().unicode() - u'D';
    return index >= 0 && index < drives.size() ? drives.at(index) : QString();
}

bool ReleaseVolume(QChar letter, bool eject)
{
    const QString device = DeviceForLetter(letter);
    // The short circuit means an unknown letter returns false without calling the volume service.
    return !device.isEmpty() && Volumes().ReleaseVolume(device, eject);
}

bool ShutdownWindows(int flags)
{
    // The flags are ignored: any value powers off through the installed IPower.
    Q_UNUSED(flags);
    return Power().PowerOff();
}

}   // namespace platform

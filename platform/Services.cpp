#include "platform/Services.h"

#include "platform/Linux.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

template <class I>
struct Slot {
    QMutex mutex;
    std::shared_ptr<I> impl;

    I &get(std::shared_ptr<I> (*make)())
    {
        QMutexLocker lock(&mutex);
        if (!impl)
            impl = make();
        return *impl;
    }
    void set(std::shared_ptr<I> i)
    {
        QMutexLocker lock(&mutex);
        impl = std::move(i);   // nullptr: the Linux implementation is made again on next use
    }
};

Slot<IMessages> g_messages;
Slot<IShell> g_shell;
Slot<IPower> g_power;
Slot<ITaskbar> g_taskbar;
Slot<IVolumes> g_volumes;
Slot<ISounds> g_sounds;
Slot<IInstanceChannel> g_instance;
Slot<ISystemInfo> g_system;

} // namespace

IMessages &Messages() { return g_messages.get(&linux_impl::MakeMessages); }
IShell &Shell() { return g_shell.get(&linux_impl::MakeShell); }
IPower &Power() { return g_power.get(&linux_impl::MakePower); }
ITaskbar &Taskbar() { return g_taskbar.get(&linux_impl::MakeTaskbar); }
IVolumes &Volumes() { return g_volumes.get(&linux_impl::MakeVolumes); }
ISounds &Sounds() { return g_sounds.get(&linux_impl::MakeSounds); }
IInstanceChannel &InstanceChannel() { return g_instance.get(&linux_impl::MakeInstanceChannel); }
ISystemInfo &SystemInfo() { return g_system.get(&linux_impl::MakeSystemInfo); }

void Services::SetMessages(std::shared_ptr<IMessages> impl) { g_messages.set(std::move(impl)); }
void Services::SetShell(std::shared_ptr<IShell> impl) { g_shell.set(std::move(impl)); }
void Services::SetPower(std::shared_ptr<IPower> impl) { g_power.set(std::move(impl)); }
void Services::SetTaskbar(std::shared_ptr<ITaskbar> impl) { g_taskbar.set(std::move(impl)); }
void Services::SetVolumes(std::shared_ptr<IVolumes> impl) { g_volumes.set(std::move(impl)); }
void Services::SetSounds(std::shared_ptr<ISounds> impl) { g_sounds.set(std::move(impl)); }
void Services::SetInstanceChannel(std::shared_ptr<IInstanceChannel> impl) { g_instance.set(std::move(impl)); }
void Services::SetSystemInfo(std::shared_ptr<ISystemInfo> impl) { g_system.set(std::move(impl)); }

void Services::ResetAll()
{
    SetMessages(nullptr);
    SetShell(nullptr);
    SetPower(nullptr);
    SetTaskbar(nullptr);
    SetVolumes(nullptr);
    SetSounds(nullptr);
    SetInstanceChannel(nullptr);
    SetSystemInfo(nullptr);
}

QString DeviceForLetter(QChar letter)
{
    const QStringList drives = SystemInfo().OpticalDrives();
    const int index = letter.toUpper().unicode() - u'D';
    return index >= 0 && index < drives.size() ? drives.at(index) : QString();
}

bool ReleaseVolume(QChar letter, bool eject)
{
    const QString device = DeviceForLetter(letter);
    return !device.isEmpty() && Volumes().ReleaseVolume(device, eject);
}

bool ShutdownWindows(int flags)
{
    Q_UNUSED(flags);
    return Power().PowerOff();
}

} // namespace platform

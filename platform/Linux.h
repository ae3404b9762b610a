#pragma once
// The Linux implementations of the window-free platform services (installed by default). The
// message boxes' is in platform/LinuxWindows.h.

#include "platform/SystemServices.h"

#include <QByteArray>

namespace platform::linux_impl {

std::shared_ptr<IShell> MakeShell();
std::shared_ptr<IPower> MakePower();
std::shared_ptr<ITaskbar> MakeTaskbar();
std::shared_ptr<IVolumes> MakeVolumes();
std::shared_ptr<ISounds> MakeSounds();
std::shared_ptr<IInstanceChannel> MakeInstanceChannel();
std::shared_ptr<ISystemInfo> MakeSystemInfo();

// The optical drives listed by the kernel text of /proc/sys/dev/cdrom/info ("drive name:" line),
// as device nodes; exposed for tests.
QStringList ParseCdromInfo(const QByteArray &text);

}   // namespace platform::linux_impl

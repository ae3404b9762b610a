#pragma once
// The effects of this suite on the system other than message boxes, without any widget: starting
// programs, power, taskbar progress, volumes and trays, sounds, the launcher's channel, drives and
// disk space, and the registry that installs their implementations (the Linux ones or the fakes of
// tests). Window-free code (the job road) uses these and links qm_platform_core only;
// platform/Services.h (qm_platform_widgets) adds the message boxes.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace platform {

// ---- starting programs and opening documents ----
class IShell {
public:
    virtual ~IShell() = default;
    // Starts `program` without a shell and does not wait; false when it could not be started.
    virtual bool StartProgram(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {}) = 0;
    // Opens a file, folder or web address with the desktop's handler.
    virtual bool OpenUrl(const QUrl &url) = 0;
};

// ---- shut-down and standby ----
class IPower {
public:
    virtual ~IPower() = default;
    // Powers the machine off; false when refused or not possible.
    virtual bool PowerOff() = 0;
    // Keeps the system out of standby (and idle suspend) while on is true.
    virtual bool SetSleepPrevented(bool on, const QString &reason = {}) = 0;
    virtual bool SleepPrevented() const = 0;
};

// ---- taskbar progress ----
enum class TaskbarState { None, Normal, Indeterminate, Paused, Error };
class ITaskbar {
public:
    virtual ~ITaskbar() = default;
    virtual void SetProgressState(TaskbarState state) = 0;
    virtual void SetProgressValue(qint64 done, qint64 total) = 0;
};

// ---- volumes and trays (by device node, e.g. "/dev/sr0") ----
class IVolumes {
public:
    virtual ~IVolumes() = default;
    // Unmounts the file system of the medium in `device` (nothing to unmount counts as done) and,
    // with `eject`, ejects the medium afterwards. False when the device cannot be opened, holds
    // no medium, or a step fails.
    virtual bool ReleaseVolume(const QString &device, bool eject) = 0;
    virtual bool EjectTray(const QString &device) = 0;
    virtual bool LockTray(const QString &device, bool lock) = 0;
    // Mount point of the medium's file system, empty when not mounted.
    virtual QString MountPoint(const QString &device) = 0;
};

// ---- system sounds ----
enum class SoundKind { Default, Error };
class ISounds {
public:
    virtual ~ISounds() = default;
    virtual void Play(SoundKind kind) = 0;
};

// ---- the single-instance channel of the launcher ----
class IInstanceChannel {
public:
    virtual ~IInstanceChannel() = default;
    // Hands `message` to the running launcher; false when no launcher listens.
    virtual bool SendToLauncher(const QString &message) = 0;
};

// ---- drives, disk space, permissions ----
class ISystemInfo {
public:
    virtual ~ISystemInfo() = default;
    // Free bytes for the user on the file system holding `path` (the nearest existing folder
    // above it); -1 when unknown.
    virtual qint64 FreeDiskSpace(const QString &path) = 0;
    // Device nodes of the optical drives the kernel lists, in name order ("/dev/sr0", ...).
    virtual QStringList OpticalDrives() = 0;
    // Whether this user can open every optical drive for writing (the counterpart of being an
    // administrator for raw device access); true when there is no drive.
    virtual bool CanWriteOpticalDrives() = 0;
};

IShell &Shell();
IPower &Power();
ITaskbar &Taskbar();
IVolumes &Volumes();
ISounds &Sounds();
IInstanceChannel &InstanceChannel();
ISystemInfo &SystemInfo();

// The registry of the window-free services. platform::Services (platform/Services.h) adds the
// message boxes to it.
class SystemServices {
public:
    // Install an implementation; nullptr restores the Linux one.
    static void SetShell(std::shared_ptr<IShell> impl);
    static void SetPower(std::shared_ptr<IPower> impl);
    static void SetTaskbar(std::shared_ptr<ITaskbar> impl);
    static void SetVolumes(std::shared_ptr<IVolumes> impl);
    static void SetSounds(std::shared_ptr<ISounds> impl);
    static void SetInstanceChannel(std::shared_ptr<IInstanceChannel> impl);
    static void SetSystemInfo(std::shared_ptr<ISystemInfo> impl);
    // Restores the Linux implementation of every service above.
    static void ResetAll();
};

// The device node of a real drive letter: real drives are lettered D, E, ... in the order of the
// optical drives the kernel lists. Empty when the letter names no such drive.
QString DeviceForLetter(QChar letter);
// Dismounts the medium of a drive letter; with `eject` also ejects it after the dismount.
bool ReleaseVolume(QChar letter, bool eject);
// Shuts the computer down (the programs pass 5: shut down, forced); false when refused.
bool ShutdownWindows(int flags);

}   // namespace platform

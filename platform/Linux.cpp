/*
 * Implements the window-free platform services on Linux. Programs start detached through QProcess;
 * URLs and beeps go to calls installed by the window-system part. Power-off and sleep inhibition
 * use logind on the system bus. Taskbar progress goes out as launcher-entry signals on the session
 * bus. Disc release, eject and tray locking use UDisks2, with cdrom ioctls for medium checks and
 * as a fallback. Drive lists come from /proc or /sys. The factory functions at the end hand each
 * caller a new instance.
 */
#include "platform/Linux.h"

#include "platform/InstanceChannel.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStorageInfo>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

// What the platform layer notes about the system (no system bus in a container, no medium to
// release) is no news on a terminal: its information lines show only when asked for
// (QT_LOGGING_RULES="qm.platform.info=true"); warnings always do.
Q_LOGGING_CATEGORY(lcPlatform, "qm.platform", QtWarningMsg)

namespace platform::linux_impl {

namespace {

// ---------------------------------------------------------------- programs and documents
class Shell : public IShell {
public:
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override
    {
        const bool ok = QProcess::startDetached(program, arguments, workingFolder);
        if (!ok)
            qCWarning(lcPlatform) << "cannot start" << program;
        return ok;
    }
    bool OpenUrl(const QUrl &url) override
    {
        // openUrl is empty unless the window-system part installed it; without it the call fails.
        if (const auto open = WindowSystem().openUrl)
            return open(url);
        qCWarning(lcPlatform) << "cannot open without a window system:" << url;
        return false;
    }
};

// ---------------------------------------------------------------- power (systemd-logind)
const QString kLogin1Service = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");

class Power : public IPower {
public:
    bool PowerOff() override
    {
        // Either variable refuses before any bus call is made.
        if (qEnvironmentVariableIsSet("QM_TEST_TMP") || qEnvironmentVariableIsSet("QUELLMORE_NO_POWEROFF")) {
            qCWarning(lcPlatform) << "power-off refused in a test environment";
            return false;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            qCWarning(lcPlatform) << "power-off: no system bus";
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kLogin1Manager,
                                                           QStringLiteral("PowerOff"));
        call << false;   // not interactive
        // Blocks until logind answers; only an error reply counts as failure.
        const QDBusMessage reply = bus.call(call);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            qCWarning(lcPlatform) << "power-off failed:" << reply.errorMessage();
            return false;
        }
        return true;
    }

    bool SetSleepPrevented(bool on, const QString &reason) override
    {
        if (!on) {
            m_inhibitor = QDBusUnixFileDescriptor();   // closing our copy ends the inhibition
            return true;
        }
        // A second request while one is held returns true without asking again, so inhibitors
        // never stack.
        if (m_inhibitor.isValid())
            return true;
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            qCInfo(lcPlatform) << "standby prevention: no system bus";
            return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin1Service, kLogin1Path, kLogin1Manager,
                                                           QStringLiteral("Inhibit"));
        // Inhibit takes what, who, why and mode; an empty reason gets a default text.
        call << QStringLiteral("sleep:idle") << QStringLiteral("Quellmore")
             << (reason.isEmpty() ? QStringLiteral("Writing a disc") : reason) << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call);
        if (!reply.isValid()) {
            qCInfo(lcPlatform) << "standby prevention failed:" << reply.error().message();
            return false;
        }
        // The inhibition lasts as long as this descriptor is held; an invalid one from logind
        // reports failure.
        m_inhibitor = reply.value();
        return m_inhibitor.isValid();
    }

    bool SleepPrevented() const override { return m_inhibitor.isValid(); }

private:
    // Valid exactly while sleep is prevented; SleepPrevented reads it directly.
    QDBusUnixFileDescriptor m_inhibitor;
};

// ---------------------------------------------------------------- taskbar (launcher entry)
class Taskbar : public ITaskbar {
public:
    void SetProgressState(TaskbarState state) override
    {
        m_state = state;
        QVariantMap props;
        // A bar shows only for states with a measurable fraction; Error also marks the entry
        // urgent.
        props.insert(QStringLiteral("progress-visible"), state != TaskbarState::None && state != TaskbarState::Indeterminate);
        props.insert(QStringLiteral("urgent"), state == TaskbarState::Error);
        Send(props);
    }
    void SetProgressValue(qint64 done, qint64 total) override
    {
        // A value with no state set first switches to Normal.
        if (m_state == TaskbarState::None)
            m_state = TaskbarState::Normal;
        // Example: done 50, total 200 gives 0.25. A done above total clamps to 1, and a total of 0
        // or less gives 0.
        const double fraction = total > 0 ? qBound(0.0, double(done) / double(total), 1.0) : 0.0;
        QVariantMap props;
        props.insert(QStringLiteral("progress"), fraction);
        props.insert(QStringLiteral("progress-visible"), true);
        Send(props);
    }

private:
    static QString AppUri()
    {
        // QGuiApplication's property; none without a window system
        const QCoreApplication *app = QCoreApplication::instance();
        QString desktop = app ? app->property("desktopFileName").toString() : QString();
        if (desktop.isEmpty())
            desktop = QCoreApplication::applicationName();
        if (!desktop.endsWith(QLatin1String(".desktop")))
            desktop += QLatin1String(".desktop");
        return QStringLiteral("application://") + desktop;
    }
    static void Send(const QVariantMap &props)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;   // no desktop session: nothing shows progress
        const QString uri = AppUri();
        // The object path is the MD5 hex of the URI, so each application keeps one fixed path. The
        // signal is sent with no reply awaited.
        const QString path = QStringLiteral("/com/canonical/unity/launcherentry/")
                             + QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        signal << uri << props;
        bus.send(signal);
    }
    TaskbarState m_state = TaskbarState::None;
};

// ---------------------------------------------------------------- volumes and trays
const QString kUDisks = QStringLiteral("org.freedesktop.UDisks2");

QString CanonicalDevice(const QString &device)
{
    // canonicalFilePath resolves links and is empty for a missing path; the name is then used as
    // given.
    const QString c = QFileInfo(device).canonicalFilePath();
    return c.isEmpty() ? device : c;
}

class Fd {
public:
    // O_NONBLOCK lets a cdrom node open without a medium. A failed open leaves -1, which ok()
    // reports and the destructor skips.
    explicit Fd(const QString &device) : m_fd(::open(QFile::encodeName(device).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
private:
    int m_fd;
};

// The UDisks2 block object of a device node, empty when UDisks2 is not reachable.
QString UDisksBlock(const QString &device)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(kUDisks, QStringLiteral("/org/freedesktop/UDisks2/Manager"),
                                                       QStringLiteral("org.freedesktop.UDisks2.Manager"),
                                                       QStringLiteral("ResolveDevice"));
    QVariantMap spec;
    spec.insert(QStringLiteral("path"), device);
    call << spec << QVariantMap();
    // Asks UDisks2 for the block objects matching the node path and takes the first.
    const QDBusReply<QList<QDBusObjectPath>> reply = bus.call(call);
    if (!reply.isValid() || reply.value().isEmpty())
        return {};
    return reply.value().first().path();
}

bool UDisksCall(const QString &object, const QString &interface, const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kUDisks, object, interface, method);
    call << QVariantMap();
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPlatform) << method << object << "failed:" << reply.errorMessage();
        return false;
    }
    return true;
}

QString UDisksDriveOf(const QString &block)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kUDisks, block, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.UDisks2.Block") << QStringLiteral("Drive");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::systemBus().call(call);
    if (!reply.isValid())
        return {};
    // UDisks2 gives "/" when the block has no drive; that becomes empty.
    const QString path = qvariant_cast<QDBusObjectPath>(reply.value().variant()).path();
    return path == QLatin1String("/") ? QString() : path;
}

class Volumes : public IVolumes {
public:
    bool ReleaseVolume(const QString &device, bool eject) override
    {
        Fd fd(device);
        if (!fd.ok()) {
            qCInfo(lcPlatform) << "release: cannot open" << device;
            return false;
        }
        // Any status other than a readable disc, including an open tray or an ioctl error, stops
        // before unmounting.
        if (::ioctl(fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT) != CDS_DISC_OK) {
            qCInfo(lcPlatform) << "release: no medium in" << device;
            return false;
        }
        if (!Unmount(device))
            return false;
        // Ejects only after a successful unmount; with eject false the result is the unmount's.
        return !eject || EjectTray(device);
    }

    bool EjectTray(const QString &device) override
    {
        const QString block = UDisksBlock(device);
        const QString drive = block.isEmpty() ? QString() : UDisksDriveOf(block);
        // The UDisks2 eject is tried first; when UDisks2 is unreachable, has no drive or fails,
        // the tray is unlocked and ejected by ioctl.
        if (!drive.isEmpty() && UDisksCall(drive, QStringLiteral("org.freedesktop.UDisks2.Drive"), QStringLiteral("Eject")))
            return true;
        Fd fd(device);
        if (!fd.ok())
            return false;
        ::ioctl(fd.get(), CDROM_LOCKDOOR, 0);
        return ::ioctl(fd.get(), CDROMEJECT, 0) == 0;
    }

    bool LockTray(const QString &device, bool lock) override
    {
        Fd fd(device);
        if (!fd.ok())
            return false;
        return ::ioctl(fd.get(), CDROM_LOCKDOOR, lock ? 1 : 0) == 0;
    }

    QString MountPoint(const QString &device) override
    {
        const QString dev = CanonicalDevice(device);
        // Canonical paths on both sides, so a link such as /dev/cdrom matches a volume mounted
        // from /dev/sr0. Empty when nothing is mounted.
        for (const QStorageInfo &s : QStorageInfo::mountedVolumes())
            if (CanonicalDevice(QString::fromLocal8Bit(s.device())) == dev)
                return s.rootPath();
        return {};
    }

private:
    bool Unmount(const QString &device)
    {
        // An unmounted device counts as success, with no bus call.
        if (MountPoint(device).isEmpty())
            return true;
        const QString block = UDisksBlock(device);
        if (block.isEmpty()) {
            qCWarning(lcPlatform) << "unmount: UDisks2 not reachable for" << device;
            return false;
        }
        return UDisksCall(block, QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("Unmount"));
    }
};

// ---------------------------------------------------------------- sounds
class Sounds : public ISounds {
public:
    // The kind is ignored; every sound is the same beep, and nothing plays without the window
    // system.
    void Play(SoundKind) override
    {
        if (const auto beep = WindowSystem().beep)
            beep();
    }
};

// ---------------------------------------------------------------- single instance
class InstanceChannelImpl : public IInstanceChannel {
public:
    bool SendToLauncher(const QString &message) override { return SendInstanceMessage(InstanceChannelName(), message); }
};

// ---------------------------------------------------------------- drives and disk space
class SystemInfoImpl : public ISystemInfo {
public:
    qint64 FreeDiskSpace(const QString &path) override
    {
        QFileInfo fi(path);
        QString existing = fi.absoluteFilePath();
        // Climbs to the nearest existing ancestor: for /mnt/x/new/out with only /mnt/x present,
        // space is measured on /mnt/x. When the root is reached, parent equals existing and -1 is
        // returned.
        while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
            const QString parent = QFileInfo(existing).absolutePath();
            if (parent == existing)
                return -1;
            existing = parent;
        }
        const QStorageInfo storage(existing);
        return storage.isValid() ? storage.bytesAvailable() : -1;
    }

    QStringList OpticalDrives() override
    {
        // The /proc list is preferred. The sr* entries of /sys/block are used when it cannot be
        // read or names no drive.
        QFile info(QStringLiteral("/proc/sys/dev/cdrom/info"));
        if (info.open(QIODevice::ReadOnly)) {
            const QStringList drives = ParseCdromInfo(info.readAll());
            if (!drives.isEmpty())
                return drives;
        }
        QStringList drives;
        for (const QString &name :
             QDir(QStringLiteral("/sys/block")).entryList({QStringLiteral("sr*")}, QDir::AllEntries | QDir::System))
            drives << QStringLiteral("/dev/") + name;
        return SortDrives(drives);
    }

    bool CanWriteOpticalDrives() override
    {
        // Every drive must be readable and writable; with no drives the answer is true.
        for (const QString &node : OpticalDrives())
            if (::access(QFile::encodeName(node).constData(), R_OK | W_OK) != 0)
                return false;
        return true;
    }

    static QStringList SortDrives(QStringList drives)
    {
        std::sort(drives.begin(), drives.end(), [](const QString &a, const QString &b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;   // sr2 before sr10
        });
        return drives;
    }
};

}   // namespace

QStringList ParseCdromInfo(const QByteArray &text)
{
    QStringList drives;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith("drive name:"))
            continue;
        // Example: "drive name:\tsr1\tsr0" is simplified and split into /dev/sr1 and /dev/sr0,
        // then sorted to /dev/sr0, /dev/sr1. Lines without the prefix are skipped.
        for (const QByteArray &name : line.mid(int(qstrlen("drive name:"))).simplified().split(' '))
            if (!name.isEmpty())
                drives << QStringLiteral("/dev/") + QString::fromLatin1(name);
    }
    return SystemInfoImpl::SortDrives(drives);
}

// Each call makes a fresh instance, so Power's inhibitor and Taskbar's state belong to whichever
// instance the registry keeps.
std::shared_ptr<IShell> MakeShell() { return std::make_shared<Shell>(); }
std::shared_ptr<IPower> MakePower() { return std::make_shared<Power>(); }
std::shared_ptr<ITaskbar> MakeTaskbar() { return std::make_shared<Taskbar>(); }
std::shared_ptr<IVolumes> MakeVolumes() { return std::make_shared<Volumes>(); }
std::shared_ptr<ISounds> MakeSounds() { return std::make_shared<Sounds>(); }
std::shared_ptr<IInstanceChannel> MakeInstanceChannel() { return std::make_shared<InstanceChannelImpl>(); }
std::shared_ptr<ISystemInfo> MakeSystemInfo() { return std::make_shared<SystemInfoImpl>(); }

}   // namespace platform::linux_impl

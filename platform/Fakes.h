#pragma once
// Recording fakes of the platform services for tests. `FakePlatform` installs all of them for
// its lifetime:
//
//     platform::FakePlatform fake;
//     fake.messages->answers << QMessageBox::Yes;   // next question answers Yes
//     ... run the code ...
//     QCOMPARE(fake.messages->shown.size(), 1);
//     QVERIFY(fake.power->powerOffCalls == 0);

#include "platform/Services.h"

#include <QList>
#include <QMutex>
#include <QUrl>

namespace platform {

class FakeMessages : public IMessages {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };
    QMessageBox::StandardButton Show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) override;
    // Answers given in order; when empty, a box answers its default button, else its first one.
    QList<QMessageBox::StandardButton> answers;
    QList<Shown> shown;
};

class FakeShell : public IShell {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    bool StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder) override;
    bool OpenUrl(const QUrl &url) override;
    bool startResult = true;
    bool openResult = true;
    QList<Started> started;
    QList<QUrl> opened;
};

class FakePower : public IPower {
public:
    bool PowerOff() override
    {
        ++powerOffCalls;
        return powerOffResult;
    }
    bool SetSleepPrevented(bool on, const QString &reason) override;
    bool SleepPrevented() const override { return prevented; }
    int powerOffCalls = 0;
    bool powerOffResult = true;
    bool prevented = false;
    QList<bool> sleepCalls;   // every SetSleepPrevented argument
};

class FakeTaskbar : public ITaskbar {
public:
    void SetProgressState(TaskbarState s) override
    {
        states << s;
        state = s;
    }
    void SetProgressValue(qint64 d, qint64 t) override
    {
        done = d;
        total = t;
        ++valueCalls;
    }
    TaskbarState state = TaskbarState::None;
    QList<TaskbarState> states;
    qint64 done = 0, total = 0;
    int valueCalls = 0;
};

class FakeVolumes : public IVolumes {
public:
    bool ReleaseVolume(const QString &device, bool eject) override;
    bool EjectTray(const QString &device) override
    {
        calls << "eject " + device;
        return result;
    }
    bool LockTray(const QString &device, bool lock) override;
    QString MountPoint(const QString &device) override { return mountPoints.value(device); }
    bool result = true;
    QStringList calls;   // "release <dev>", "release+eject <dev>", "eject <dev>", "lock <dev>", "unlock <dev>"
    QHash<QString, QString> mountPoints;
};

class FakeSounds : public ISounds {
public:
    void Play(SoundKind kind) override { played << kind; }
    QList<SoundKind> played;
};

class FakeInstanceChannel : public IInstanceChannel {
public:
    bool SendToLauncher(const QString &message) override
    {
        sent << message;
        return launcherRunning;
    }
    bool launcherRunning = false;
    QStringList sent;
};

class FakeSystemInfo : public ISystemInfo {
public:
    qint64 FreeDiskSpace(const QString &path) override;
    QStringList OpticalDrives() override { return drives; }
    bool CanWriteOpticalDrives() override { return canWrite; }
    qint64 freeSpace = qint64(100) << 30;   // used for every path not in freeByPath
    QHash<QString, qint64> freeByPath;      // exact path -> free bytes
    QStringList drives;
    bool canWrite = true;
};

// Installs every fake for its lifetime, restores the Linux implementations afterwards.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    std::shared_ptr<FakeMessages> messages;
    std::shared_ptr<FakeShell> shell;
    std::shared_ptr<FakePower> power;
    std::shared_ptr<FakeTaskbar> taskbar;
    std::shared_ptr<FakeVolumes> volumes;
    std::shared_ptr<FakeSounds> sounds;
    std::shared_ptr<FakeInstanceChannel> instance;
    std::shared_ptr<FakeSystemInfo> system;
};

}   // namespace platform

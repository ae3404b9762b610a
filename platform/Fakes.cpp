/*
 * Records every platform-service call the fakes receive and returns results that tests can set.
 * FakePlatform installs all eight fakes in the Services registry when it is built, and resets the
 * registry when it is destroyed. A test queues answers or sets result fields first, runs the code,
 * then reads the recorded lists.
 */
#include "platform/Fakes.h"

namespace platform {

QMessageBox::StandardButton FakeMessages::Show(QWidget *, QMessageBox::Icon icon, const QString &text,
                                               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // The box is recorded before an answer is chosen, so boxes answered from the queue are counted
    // too.
    shown.append({icon, text, buttons, defaultButton});
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    // Walks the single-bit button values from FirstButton to LastButton, doubling each time, so it
    // returns the lowest-valued button in buttons. For Yes|No with no default this is Yes. An
    // empty set falls through to NoButton.
    for (quint32 b = QMessageBox::FirstButton; b <= QMessageBox::LastButton; b <<= 1)
        if (buttons.testFlag(QMessageBox::StandardButton(b)))
            return QMessageBox::StandardButton(b);
    return QMessageBox::NoButton;
}

bool FakeShell::StartProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    started.append({program, arguments, workingFolder});
    return startResult;
}

bool FakeShell::OpenUrl(const QUrl &url)
{
    opened.append(url);
    return openResult;
}

bool FakePower::SetSleepPrevented(bool on, const QString &)
{
    sleepCalls << on;
    prevented = on;
    return true;
}

bool FakeVolumes::ReleaseVolume(const QString &device, bool eject)
{
    calls << (eject ? QStringLiteral("release+eject ") : QStringLiteral("release ")) + device;
    return result;
}

bool FakeVolumes::LockTray(const QString &device, bool lock)
{
    calls << (lock ? QStringLiteral("lock ") : QStringLiteral("unlock ")) + device;
    return result;
}

// Only an exact path match counts. With freeByPath {"/a": 5}, "/a" gives 5 but "/a/b" gives
// freeSpace.
qint64 FakeSystemInfo::FreeDiskSpace(const QString &path) { return freeByPath.value(path, freeSpace); }

FakePlatform::FakePlatform()
    : messages(std::make_shared<FakeMessages>()), shell(std::make_shared<FakeShell>()), power(std::make_shared<FakePower>()),
      taskbar(std::make_shared<FakeTaskbar>()), volumes(std::make_shared<FakeVolumes>()), sounds(std::make_shared<FakeSounds>()),
      instance(std::make_shared<FakeInstanceChannel>()), system(std::make_shared<FakeSystemInfo>())
{
    Services::SetMessages(messages);
    Services::SetShell(shell);
    Services::SetPower(power);
    Services::SetTaskbar(taskbar);
    Services::SetVolumes(volumes);
    Services::SetSounds(sounds);
    Services::SetInstanceChannel(instance);
    Services::SetSystemInfo(system);
}

// Empties the message slot, so the next Messages() builds the Linux implementation again, and
// hands the window-free services to SystemServices::ResetAll.
FakePlatform::~FakePlatform() { Services::ResetAll(); }

}   // namespace platform

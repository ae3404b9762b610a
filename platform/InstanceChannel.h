#pragma once
// The per-user local channel named after the launcher. The running launcher listens on it; a
// second launcher or a task program's "Return to Welcome Screen" sends it a message ("activate")
// and the launcher brings its window forward.

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// The messages of the channel: a task program's return command asks the launcher to show its
// window and bring it forward; a second launcher asks it to come forward when it is visible.
inline constexpr const char *kActivateMessage = "activate";
inline constexpr const char *kRaiseMessage = "raise";

// Whether `folder` is a real folder (no link) of this user that nobody else may enter or write.
bool IsPrivateFolder(const QString &folder);
// The user's own folder for the channel: $XDG_RUNTIME_DIR when it is private, else
// $XDG_CACHE_HOME (or ~/.cache) + "/quellmore-runtime", made with access for the user only. Never
// the shared temporary folder, where another user could take the channel's name first.
QString PrivateRuntimeFolder();
// Full socket path of the channel: PrivateRuntimeFolder() + "/quellmore-<uid>".
QString InstanceChannelName(const QString &base = QStringLiteral("quellmore"));

// Connects to the channel and delivers `message`; true when a listener accepted it.
bool SendInstanceMessage(const QString &name, const QString &message, int timeoutMs = 2000);

// The listening end.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;
    // Listens on `name`; a stale socket left by a crashed process is removed first. False when
    // another process already listens there.
    bool Listen(const QString &name);
    bool IsListening() const;
    void Close();

signals:
    void MessageReceived(const QString &message);

private:
    void OnNewConnection();
    QLocalServer *m_server = nullptr;
};

}   // namespace platform

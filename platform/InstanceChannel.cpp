/*
 * Builds a per-user local socket channel inside a folder only the current user may enter. A sender
 * writes one newline-terminated line and succeeds only on an exact "ok\n" reply. InstanceServer
 * listens on the path, acknowledges each line and emits MessageReceived with it. Listen must
 * succeed before messages arrive, and Close, also run by the destructor, deletes the server.
 */
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "qm.instance")

namespace platform {

namespace {
// SendInstanceMessage compares the whole reply with this, byte for byte.
const QByteArray kAck = "ok\n";
// Cap on buffered bytes without a newline; past it the connection is aborted.
constexpr int kMaxMessage = 64 * 1024;
}   // namespace

bool IsPrivateFolder(const QString &folder)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(folder);
    // lstat does not follow links, so a symlink fails S_ISDIR. Group and other bits must all be
    // clear, so mode 0700 passes and 0750 fails. Empty or relative paths fail before any system
    // call.
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString PrivateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // Not the shared temporary folder, where anybody could take the name first: a folder of the
    // user's own cache, which only the user can create.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = QDir::cleanPath(cache) + QStringLiteral("/quellmore-runtime");
    // mkpath may fail, or the folder may already exist with wider rights. Only a real folder owned
    // by this user is narrowed to 0700. The path is returned even when it is still not private,
    // with only a warning.
    QDir().mkpath(folder);
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    if (!IsPrivateFolder(folder))
        qCWarning(lcInstance) << "no private folder for the single-instance channel:" << folder;
    return folder;
}

QString InstanceChannelName(const QString &base)
{
    // Example: folder /run/user/1000, base "x", uid 1000 gives "/run/user/1000/x-1000".
    return PrivateRuntimeFolder() + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(::getuid());
}

bool SendInstanceMessage(const QString &name, const QString &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray data = message.toUtf8();
    // Newlines become spaces so the message stays one line, since the receiver reads up to the
    // first newline.
    data.replace('\n', ' ');
    socket.write(data + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    // Gathers reads until the reply ends with a newline or a wait times out. A partial reply then
    // fails the comparison with kAck.
    while (!reply.endsWith('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            break;
        reply += socket.readAll();
    }
    socket.disconnectFromServer();
    return reply == kAck;
}

InstanceServer::InstanceServer(QObject *parent) : QObject(parent) {}

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::Listen(const QString &name)
{
    Close();
    // Listening replaces the socket file, so first ask whether somebody answers there.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        // If a connection succeeds within 500 ms, another process is serving. Its socket file is
        // left alone and Listen fails.
        if (probe.waitForConnected(500))
            return false;
    }
    // Runs only after the probe found no listener.
    QLocalServer::removeServer(name);   // a socket left behind by a crashed process
    m_server = new QLocalServer(this);
    // Limits connections to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcInstance) << "cannot listen on" << name << m_server->errorString();
        Close();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
    return true;
}

bool InstanceServer::IsListening() const { return m_server && m_server->isListening(); }

void InstanceServer::Close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void InstanceServer::OnNewConnection()
{
    // Drains every pending connection. Each socket deletes itself on disconnect.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a whole line. Unterminated input larger than kMaxMessage aborts the
            // connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine()).chopped(1);
            // The acknowledgement is written and flushed before the signal, so the sender's wait
            // ends whatever the slot does.
            socket->write(kAck);
            socket->flush();
            emit MessageReceived(message);
        });
    }
}

}   // namespace platform

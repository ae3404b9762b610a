#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "qm.instance")

namespace platform {

namespace {
const QByteArray kAck = "ok\n";
constexpr int kMaxMessage = 64 * 1024;
} // namespace

QString InstanceChannelName(const QString &base)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + base + QLatin1Char('-') + QString::number(::getuid());
}

bool SendInstanceMessage(const QString &name, const QString &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray data = message.toUtf8();
    data.replace('\n', ' ');
    socket.write(data + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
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
        if (probe.waitForConnected(500))
            return false;
    }
    QLocalServer::removeServer(name);           // a socket left behind by a crashed process
    m_server = new QLocalServer(this);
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
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine()).chopped(1);
            socket->write(kAck);
            socket->flush();
            emit MessageReceived(message);
        });
    }
}

} // namespace platform

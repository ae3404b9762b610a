// A small HTTP and HTTPS server on 127.0.0.1 for tests of web fetches: it answers each request
// from a table of paths (status, body, extra headers, or no answer at all; a body streamed
// without end or trickled a byte at a time), records every request and counts the connections
// the client closed. HTTPS uses a key and a self-signed certificate made with openssl in a
// temporary folder, trusted by this process's default TLS configuration.
#pragma once

#include <QHash>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace testing {

class LoopbackServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool never = false;   // keep the connection open without an answer
        // More than 0: a body of this many bytes ("1" repeated) without a length, sent as fast as
        // the client takes it, as a server that keeps sending does.
        qint64 stream = 0;
        // More than 0: the body (with its length announced) one byte at a time, this many ms apart,
        // as a server does that keeps a client waiting without ever falling silent.
        int trickleMs = 0;
    };
    struct Request {
        QByteArray method, target;
        QHash<QByteArray, QByteArray> headers;   // names in lower case
        QByteArray Header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
    };

    // Plain HTTP, or HTTPS with a certificate made now (see MakeCertificate).
    bool Listen(bool tls = false)
    {
        if (tls) {
            if (!MakeCertificate())
                return false;
            auto *server = new QSslServer;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(m_certificate);
            config.setPrivateKey(m_key);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(config);
            m_server.reset(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        m_tls = tls;
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                Serve(socket);
        });
        return m_server->listen(QHostAddress::LocalHost);
    }
    quint16 Port() const { return m_server->serverPort(); }
    QString Url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(Port())
            .arg(path);
    }

    // The answer to a request target (the path, or the whole address when asked as a proxy).
    void Set(const QByteArray &target, const Response &response) { m_responses[target] = response; }
    // Answers every request instead of the table when set.
    std::function<Response(const Request &)> Handler;

    QList<Request> requests;
    int closedByClient = 0;
    qint64 streamed = 0;   // the bytes of streamed bodies handed to the connections
    qint64 trickled = 0;   // the bytes of trickled bodies handed to the connections

private:
    bool MakeCertificate()
    {
        const QString key = m_dir.filePath(QStringLiteral("key.pem")), cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                       "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        QFile keyFile(key), certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        m_key = QSslKey(keyFile.readAll(), QSsl::Ec);
        m_certificate = QSslCertificate(certFile.readAll());
        if (m_key.isNull() || m_certificate.isNull())
            return false;
        // Trusted by this process for the rest of the test.
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(m_certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
        return true;
    }

    void Serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, answered] {
            if (!*answered)
                ++closedByClient;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || *answered)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
            requests << request;
            const Response response = Handler ? Handler(request)
                                              : m_responses.value(request.target, Response{404, "missing", {}, false});
            if (response.never)
                return;
            *answered = true;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            for (const auto &h : response.headers)
                reply += h.first + ": " + h.second + "\r\n";
            if (response.stream > 0) {
                socket->write(reply + "Connection: close\r\n\r\n");
                Stream(socket, response.stream);
                return;
            }
            reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            if (response.trickleMs > 0) {
                socket->write(reply);
                Trickle(socket, response.body, response.trickleMs);
                return;
            }
            socket->write(reply + response.body);
            socket->disconnectFromHost();
        });
    }

    // Sends `body` a byte every `ms` until it has all gone out or the client has gone.
    void Trickle(QTcpSocket *socket, const QByteArray &body, int ms)
    {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, sent] {
            if (socket->state() != QAbstractSocket::ConnectedState || *sent == body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, 1));
            ++*sent;
            ++trickled;
        });
        timer->start(ms);
    }

    // Keeps up to 256 KiB queued until `total` bytes have gone out or the client has gone.
    void Stream(QTcpSocket *socket, qint64 total)
    {
        auto left = std::make_shared<qint64>(total);
        auto *tls = qobject_cast<QSslSocket *>(socket);
        const auto queued = [socket, tls] { return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0); };
        const auto more = [this, socket, left, queued] {
            static const QByteArray chunk(16 * 1024, '1');
            while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && queued() < 256 * 1024) {
                const QByteArray part = chunk.left(qMin<qint64>(chunk.size(), *left));
                socket->write(part);
                *left -= part.size();
                streamed += part.size();
            }
            if (*left == 0 && queued() == 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        if (tls)
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
        more();
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QTemporaryDir m_dir;
    QSslKey m_key;
    QSslCertificate m_certificate;
    QHash<QByteArray, Response> m_responses;
};

}   // namespace testing

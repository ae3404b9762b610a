/*
 * Fetches the address of each enabled item into a local file, reads it back and cuts the item's
 * data out of it. It also gathers the image and link addresses of every page. Collect runs on the
 * caller's thread or, through ThreadCollectData, on the TWorkerThread. It makes one
 * QNetworkAccessManager per run. Items that follow one another with the same address reuse the
 * file just fetched, and temporary files are removed once their last user is done.
 * DownloadUrlToFile runs a local event loop per request and streams the body into the file under a
 * size limit and a deadline. Abort and the events share m_gate, so no event runs once Abort has
 * returned.
 */
#include "platform/WebData.h"

#include <QAuthenticator>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

// A failed fetch is no message for the user: its details show only when asked for
// (QT_LOGGING_RULES="qm.webdata.debug=true").
Q_LOGGING_CATEGORY(lcWebData, "qm.webdata", QtInfoMsg)

namespace {

// The system's proxy settings for every request (environment or desktop configuration).
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    // Asks the system's configuration again for every query instead of fixing one proxy up front.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

// Statuses whose body is taken: success, and 500, whose body servers use for a message too.
bool AcceptedStatus(int status) { return status < 300 || status == 500; }

// A failure of the transfer itself (connection, timeout, abort, TLS, refused redirect), as opposed
// to an HTTP status that Qt reports as an error.
bool TransportFailed(QNetworkReply::NetworkError error)
{
    const int e = int(error);
    // Qt reports HTTP statuses as content errors (201–299, for example 404 becomes
    // ContentNotFoundError) or server errors (401–499, for example 500 becomes
    // InternalServerError). Only the other non-zero codes, such as a timeout or an abort, count as
    // a failed transfer.
    return e != QNetworkReply::NoError && !(e >= 201 && e <= 299) && !(e >= 401 && e <= 499);
}

}   // namespace

namespace WebData {

// Example: for the text "a=1;b=2;" with first "b", from "=" and to ";", "b" is at 4 and "=" is at
// 5. The cut starts at 6 and ";" is at 7, giving "2".
std::optional<QString> CutOut(const QString &text, const QString &first, const QString &from, const QString &to)
{
    if (first.isEmpty())
        return text;
    qsizetype at = text.indexOf(first);
    if (at < 0 || from.isEmpty())
        return std::nullopt;
    // The search starts after `first`, so `from` cannot match inside the first marker itself.
    at = text.indexOf(from, at + first.size());
    if (at < 0 || to.isEmpty())
        return std::nullopt;
    const qsizetype start = at + from.size();
    const qsizetype end = text.indexOf(to, start);
    if (end < 0)
        return std::nullopt;
    return text.mid(start, end - start);
}

}   // namespace WebData

// ---------------------------------------------------------------- items

TWebDataItem &TWebDataCollection::Add()
{
    // A deque keeps references to earlier items valid when a new one is added at the end.
    m_items.emplace_back();
    return m_items.back();
}

// ---------------------------------------------------------------- component

TWebData::TWebData(QObject *owner) : QObject(owner)
{
    // OnTerminate reaches this object on its own thread, so OnCollectDone is emitted there and not
    // on the worker.
    m_worker.OnExecute = [this](TWorkerThread &) { Collect(); };
    connect(&m_worker, &TWorkerThread::OnTerminate, this, &TWebData::OnCollectDone);
}

TWebData::~TWebData()
{
    // Aborting first ends a transfer in progress at once; otherwise the wait could last until its
    // deadline.
    Abort();
    m_worker.WaitFor();
}

bool TWebData::Running() const { return m_worker.Running(); }

void TWebData::CollectData()
{
    // An Abort from an earlier run would otherwise skip every item of this one.
    m_aborted = false;
    Collect();
}

bool TWebData::ThreadCollectData()
{
    if (Running())
        return false;
    m_aborted = false;
    return m_worker.Start();
}

void TWebData::Abort()
{
    QMutexLocker lock(&m_gate);
    m_aborted = true;
    // The abort is posted to the reply's thread, where the download's event loop runs it. m_reply
    // is set only while a transfer is in hand.
    if (m_reply)
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool TWebData::Wait(int msecs) { return m_worker.WaitFor(msecs); }

void TWebData::Fire(const std::function<void()> &event)
{
    // The gate is held while the event runs, so Abort waits for it to finish. Because the mutex is
    // recursive, an event that calls Abort on the same thread does not block itself.
    QMutexLocker lock(&m_gate);
    if (!m_aborted)
        event();
}

void TWebData::SetUpProxy(QNetworkAccessManager &manager)
{
    if (Proxy.isEmpty()) {
        // The manager takes ownership of the factory.
        manager.setProxyFactory(new SystemProxyFactory);
    } else {
        const QUrl proxy = QUrl::fromUserInput(Proxy);
        // When the address carries no port, 8080 is used.
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), quint16(proxy.port(8080))));
    }
}

void TWebData::Collect()
{
    // With no items, ImageRefs and Hyperlinks keep the results of the previous run.
    if (Data.Count() == 0)
        return;
    ImageRefs.clear();
    Hyperlinks.clear();
    // The manager belongs to the thread running Collect, and so do its replies, which Abort
    // reaches through queued calls.
    QNetworkAccessManager manager;
    SetUpProxy(manager);
    // A proxy that asks for credentials gets them once per request; a refusal ends the request.
    bool credentialsGiven = false;
    // credentialsGiven is reset for each new address, so a proxy that rejects the credentials gets
    // no second try, and the request ends.
    connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
            [this, &credentialsGiven](const QNetworkProxy &, QAuthenticator *auth) {
                if (ProxyUserID.isEmpty() || credentialsGiven)
                    return;
                credentialsGiven = true;
                auth->setUser(ProxyUserID);
                auth->setPassword(ProxyPassword);
            });

    QString lastUrl, lastFile;
    bool deleteLast = false;   // the AutoDelete of the last item that used lastFile
    QList<int> tempUsers;      // the items that got lastFile as a new temporary file
    // A deleted temporary file's name leaves its items, so a later fetch makes a new file instead
    // of writing to a name another process could have taken meanwhile.
    const auto dropLastFile = [&] {
        // The file is removed only if the last item that used it asked for AutoDelete. Items whose
        // FileName was a fresh temporary file lose that name.
        if (lastFile.isEmpty() || !deleteLast)
            return;
        QFile::remove(lastFile);
        for (int user : tempUsers)
            Data.Items(user).FileName.clear();
    };
    for (int i = 0; i < Data.Count() && !Aborted(); ++i) {
        TWebDataItem &item = Data.Items(i);
        // Success is reset on every item, including disabled ones, so stale results never show as
        // current.
        item.Success = false;
        if (!item.Enable)
            continue;
        bool ok = true;
        if (lastUrl.isEmpty() || item.URL != lastUrl) {
            dropLastFile();
            tempUsers.clear();
            lastFile = item.FileName;
            if (lastFile.isEmpty()) {
                lastFile = WebData::NewTempFile();
                tempUsers << i;
            }
            credentialsGiven = false;
            // Without a file to write to, the item fails with -1 and no request is sent.
            if (lastFile.isEmpty()) {
                Fire([&] {
                    if (OnCollectError)
                        OnCollectError(i, -1);
                });
                ok = false;
            } else {
                ok = DownloadUrlToFile(manager, item.URL, i, lastFile);
            }
        } else if (!tempUsers.isEmpty()) {
            // If the first item gave its own FileName, tempUsers stays empty, and the later item
            // simply takes that name.
            tempUsers << i;
        }
        // The name is set even when the fetch failed.
        item.FileName = lastFile;
        // A failed fetch clears lastUrl, so the next item with the same address tries again
        // instead of reading a stale file.
        lastUrl = ok ? item.URL : QString();
        deleteLast = item.AutoDelete;
        if (!ok || Aborted() || !QFile::exists(lastFile))
            continue;
        QFile file(lastFile);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // One character per byte.
        const QString text = QString::fromLatin1(file.readAll());
        file.close();
        item.Data.clear();
        Fire([&] {
            if (OnProgress)
                OnProgress(i);
        });
        item.FullPageCode = text;
        // When a marker is missing, Data stays cleared and Success stays false, but the text is
        // still scanned for images and links.
        if (const std::optional<QString> cut = WebData::CutOut(text, item.ScanFirst, item.ScanFrom, item.ScanTo)) {
            item.Data = *cut;
            item.Success = true;
            Fire([&] {
                if (OnData)
                    OnData(i, item.Data);
            });
        }
        CollectImages(text, item.URL);
        CollectLinks(text, item.URL);
    }
    // Runs after an Abort too, so the last temporary file is still removed.
    dropLastFile();
}

bool TWebData::DownloadUrlToFile(QNetworkAccessManager &manager, const QString &url, int i, const QString &fileName)
{
    // Fires OnCollectError with the code and returns false, so each failure path reports through
    // this one call.
    const auto error = [&](int code) {
        Fire([&] {
            if (OnCollectError)
                OnCollectError(i, code);
        });
        return false;
    };
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // Only absolute http or https addresses with a host are requested; anything else fails with -1
    // without any network traffic.
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return error(-1);

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, Agent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects are followed unless they would go from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // This timeout fires only after Timeout ms without data; the overall limit is the Deadline
    // timer below.
    request.setTransferTimeout(Timeout);

    QFile out(fileName);
    bool opened = false, written = true, tooLarge = false;
    qint64 bytes = 0;
    // The reply is owned here and deleted when the function returns.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    {
        QMutexLocker lock(&m_gate);
        m_reply = reply.get();
        if (m_aborted)
            QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
    // The body of an accepted status goes into the file as it arrives, up to the limit: an answer
    // that announces or brings more is stopped there.
    const auto take = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Bodies of rejected statuses, such as a 404 page, are never written.
        if (tooLarge || !status.isValid() || !AcceptedStatus(status.toInt()))
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // Example with a limit of 16 MiB: 10 MiB already taken plus 7 MiB available makes 17 MiB,
        // so the reply stops. A Content-Length of 20 MiB stops it on the first chunk, before
        // anything is written.
        if (MaxSize > 0
            && (bytes + reply->bytesAvailable() > MaxSize || (announced.isValid() && announced.toLongLong() > MaxSize))) {
            tooLarge = true;
            reply->abort();
            return;
        }
        // The file is opened at the first accepted chunk, so a rejected answer never truncates it.
        if (!opened) {
            opened = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            written = opened;
        }
        const QByteArray chunk = reply->readAll();
        if (opened && out.write(chunk) != chunk.size())
            written = false;
        // bytes counts what arrived, even when writing failed; the written flag reports that
        // failure.
        bytes += chunk.size();
    };
    QEventLoop loop;
    connect(reply.get(), &QIODevice::readyRead, &loop, take);
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The deadline of the whole transfer; the transfer timeout only sees a server fall silent.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        if (reply->isFinished())
            return;
        late = true;
        reply->abort();
    });
    if (Deadline > 0)
        deadline.start(Deadline);
    // If the reply has already finished, its finished signal has passed, and exec would wait
    // forever.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    {
        QMutexLocker lock(&m_gate);
        // Cleared before the reply is destroyed, so Abort no longer reaches it.
        m_reply = nullptr;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!tooLarge && !late && !TransportFailed(reply->error()) && status.isValid() && AcceptedStatus(status.toInt()))
        take();   // what arrived with the end
    if (tooLarge || late) {
        if (tooLarge)
            qCDebug(lcWebData) << url << "answered more than" << MaxSize << "bytes: stopped and discarded";
        else
            qCDebug(lcWebData) << url << "did not answer in full within" << Deadline << "ms: stopped and discarded";
        // The file is emptied so that no partial body is read as a page.
        if (opened)
            out.resize(0);
        return error(-1);
    }
    if (TransportFailed(reply->error()) || !status.isValid()) {
        qCDebug(lcWebData) << url << "failed:" << reply->errorString();
        // A refused redirect keeps its status.
        return error(status.isValid() && !AcceptedStatus(status.toInt()) ? status.toInt() : -1);
    }
    if (!AcceptedStatus(status.toInt()))
        return error(status.toInt());
    // Opening the file here truncates it, so an empty answer leaves an empty file instead of old
    // content.
    if (!opened)   // an empty body still leaves the (empty) file
        written = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!written || !out.flush()) {
        qCWarning(lcWebData) << "cannot write" << fileName << out.errorString();
        return error(-1);
    }
    // An empty body fires no error, yet the item is treated as failed: Collect skips it and
    // fetches its address again for the next item.
    return bytes > 0;
}

void TWebData::CollectImages(const QString &text, const QString &pageUrl)
{
    ImageRefs << WebData::ImageAddresses(text, pageUrl, ImageType);
}

void TWebData::CollectLinks(const QString &text, const QString &pageUrl)
{
    Hyperlinks << WebData::LinkAddresses(text, pageUrl, HyperLinkType);
}

namespace WebData {

// Both scans stop where the marker they look for no longer occurs: every later tag would look for
// it in vain, and looking again from each of them would take time in the square of the text's length.
QStringList ImageAddresses(const QString &text, const QString &pageUrl, TImageType type)
{
    // Indexed by the type less itGIF: itGIF gives ".GIF", itJPG gives ".JPG" and itPNG gives
    // ".PNG".
    const QLatin1String types[] = {QLatin1String(".GIF"), QLatin1String(".JPG"), QLatin1String(".PNG")};
    QStringList found;
    qsizetype pos = 0;
    for (qsizetype at; (at = text.indexOf(QLatin1String("<IMG"), pos, Qt::CaseInsensitive)) >= 0;) {
        // The next search starts just past this tag's start, so the same tag is never found twice.
        pos = at + 1;
        // Only a double-quoted SRC counts. It may belong to a later tag when this one has none.
        const qsizetype src = text.indexOf(QLatin1String("SRC=\""), pos, Qt::CaseInsensitive);
        if (src < 0)
            break;
        // 5 is the length of SRC=".
        const qsizetype start = src + 5;
        pos = start;
        const qsizetype end = text.indexOf(QLatin1Char('"'), start);
        if (end < 0)
            break;
        const QString address = ResolveUrl(pageUrl, text.mid(start, end - start));
        // The check uses contains, so "a.png?v=2" counts as PNG as well.
        if (type == TImageType::itAll || address.contains(types[int(type) - int(TImageType::itGIF)], Qt::CaseInsensitive))
            found << address;
    }
    return found;
}

QStringList LinkAddresses(const QString &text, const QString &pageUrl, const QString &linkType)
{
    QStringList found;
    qsizetype pos = 0;
    for (qsizetype at; (at = text.indexOf(QLatin1String("<A"), pos, Qt::CaseInsensitive)) >= 0;) {
        pos = at + 1;
        const qsizetype href = text.indexOf(QLatin1String("HREF="), pos, Qt::CaseInsensitive);
        if (href < 0)
            break;
        // 5 is the length of HREF=.
        qsizetype start = href + 5;
        pos = start;
        if (text.mid(start, 1) == QLatin1String("\""))
            ++start;
        const qsizetype quote = text.indexOf(QLatin1Char('"'), start);
        const qsizetype close = text.indexOf(QLatin1Char('>'), start);
        if (quote < 0 || close < 0)
            break;
        // The address ends at the first quote or '>'. Example: HREF=page.html> ends at '>' and
        // gives "page.html".
        const QString link = ResolveUrl(pageUrl, text.mid(start, qMin(quote, close) - start));
        if (linkType.isEmpty() || link.contains(linkType, Qt::CaseInsensitive))
            found << link;
    }
    return found;
}

QString ResolveUrl(const QString &pageUrl, const QString &link)
{
    const QUrl base(pageUrl, QUrl::TolerantMode);
    const QUrl relative(link.trimmed(), QUrl::TolerantMode);
    // A relative or invalid page address cannot serve as a base, so the link is returned
    // unchanged.
    if (!base.isValid() || base.isRelative() || !relative.isValid())
        return link;
    return base.resolved(relative).toString();
}

QString NewTempFile()
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("WDXXXXXX")));
    // The file outlives this object; Collect removes it through dropLastFile once its items are
    // done.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

}   // namespace WebData

#pragma once
// TWebData: a web fetch component over Qt Network. It fetches a list of web addresses (items) into
// local files, hands the text of each to an event, can cut a part out of the text between markers,
// and collects the image and link addresses of the pages.
//
//     TWebData web;
//     TWebDataItem &item = web.Data.Add();
//     item.URL = "https://host/update.ver";
//     web.OnData = [](int iItem, const QString &data) { ... };   // on the worker thread
//     QObject::connect(&web, &TWebData::OnCollectDone, ...);     // on the owner's thread
//     web.ThreadCollectData();
//
// Requests use the system's proxy settings (or `Proxy`), never a cache, a transfer timeout and an
// overall deadline, and follow redirects except from HTTPS to HTTP. Proxy credentials go to the proxy when it asks for
// them, never into the address sent to the server.

#include "platform/WorkerThread.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Which image addresses a fetch collects.
enum class TImageType { itAll, itGIF, itJPG, itPNG };

struct TWebDataItem {
    QString URL;
    // The part cut out of the text: after ScanFirst, then after ScanFrom, up to ScanTo
    // (case-sensitive). An empty ScanFirst delivers the whole text.
    QString ScanFirst, ScanFrom, ScanTo;
    QString Data;             // the result
    QString FullPageCode;     // the whole fetched text
    bool Success = false;     // data was delivered
    QString FileName;         // the local file; empty: a new temporary file
    bool AutoDelete = true;   // delete the local file after use
    bool Enable = true;
    int Tag = 0;
    QString GetDisplayName() const { return URL; }
};

// The items of a TWebData; references stay valid while items are added.
class TWebDataCollection {
public:
    TWebDataItem &Add();
    TWebDataItem &Items(int index) { return m_items.at(size_t(index)); }
    const TWebDataItem &Items(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    std::deque<TWebDataItem> m_items;
};

class TWebData : public QObject {
    Q_OBJECT
public:
    explicit TWebData(QObject *owner = nullptr);
    // Aborts a running fetch and waits for its worker.
    ~TWebData() override;

    QString Agent = QStringLiteral("WebData");   // the User-Agent header
    QString Proxy;                               // "host:port"; empty: the system's settings
    QString ProxyUserID, ProxyPassword;          // given to the proxy when it asks
    TWebDataCollection Data;
    TImageType ImageType = TImageType::itAll;
    QString HyperLinkType;   // collect only links containing it (any case)
    int Timeout = 30000;     // ms without data before a transfer fails
    // The most ms one transfer may take in all, from the request to its last byte: a server that
    // trickles its answer (a byte now and then, never silent for Timeout) fails there like a
    // silent one (the item fails with -1, its data discarded). 0: no deadline.
    int Deadline = 60000;
    // The most bytes one answer may have; a longer one is stopped as soon as it is known to be
    // longer, and its data is discarded (the item fails with -1). 0: no limit.
    qint64 MaxSize = 16 * 1024 * 1024;
    // The component's version, 1.2.3.0.
    static QString Version() { return QStringLiteral("1.2.3.0"); }

    // Filled by a fetch.
    QStringList ImageRefs, Hyperlinks;

    // Events. Started by ThreadCollectData they run on the worker thread: they must not touch a
    // window nor wait for the owner's thread. None runs after Abort() has returned.
    std::function<void(int iItem)> OnProgress;                    // an item's text is about to be processed
    std::function<void(int iItem, const QString &data)> OnData;   // an item's data is ready
    std::function<void(int iItem, int errcode)> OnCollectError;   // HTTP status, or -1 without one

    // Fetches and processes every enabled item in the calling thread.
    void CollectData();
    // Runs CollectData on a worker thread; OnCollectDone follows on this object's thread when
    // that thread has ended. False while a fetch is still running.
    bool ThreadCollectData();
    // From any thread: stops the transfer in hand, skips the remaining items and silences the
    // events; local files are still cleaned up.
    void Abort();
    // Waits up to `msecs` for the worker thread; true when none runs any more.
    bool Wait(int msecs);
    bool Running() const;

signals:
    void OnCollectDone();

private:
    void Collect();
    bool DownloadUrlToFile(QNetworkAccessManager &manager, const QString &url, int i, const QString &fileName);
    void SetUpProxy(QNetworkAccessManager &manager);
    void CollectImages(const QString &text, const QString &pageUrl);
    void CollectLinks(const QString &text, const QString &pageUrl);
    // Runs an event unless the fetch was aborted; holds the gate so Abort waits for it.
    void Fire(const std::function<void()> &event);
    bool Aborted() const { return m_aborted; }

    TWorkerThread m_worker;             // the fetch's thread (ThreadCollectData)
    QRecursiveMutex m_gate;             // guards m_reply and the events against Abort
    QNetworkReply *m_reply = nullptr;   // the transfer in hand
    std::atomic<bool> m_aborted{false};
};

namespace WebData {

// The part of a fetched text an item asks for (TWebDataItem::ScanFirst, ScanFrom, ScanTo): after
// `first`, then after `from`, up to `to`. None when a marker is missing (an empty `from` or `to`
// counts as missing); the whole text when `first` is empty.
std::optional<QString> CutOut(const QString &text, const QString &first, const QString &from, const QString &to);
// The addresses of a page's images (<IMG ... SRC="...">) of the given type, and of its links
// (<A ... HREF=...> containing `linkType` in any case, every link when it is empty), made absolute
// against the page's address.
QStringList ImageAddresses(const QString &text, const QString &pageUrl, TImageType type);
QStringList LinkAddresses(const QString &text, const QString &pageUrl, const QString &linkType);
// `link` made absolute against the address of the page it was found on, by the rules of URLs
// (relative paths, "..", absolute paths, protocol-relative and complete addresses).
QString ResolveUrl(const QString &pageUrl, const QString &link);
// A new empty file in the temporary folder whose name begins with "WD"; empty when none could be made.
QString NewTempFile();
}   // namespace WebData

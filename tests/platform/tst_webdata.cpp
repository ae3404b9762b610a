// The web fetch component against a loopback server: statuses, cutting by markers, one download
// for repeated addresses, local files (temporary ones never left behind), image and link
// collection with URL rules, redirects, proxy credentials, the transfer timeout, the deadline of a
// trickled answer and the abort of a running fetch, the size limit of an answer, and the silence
// of a failed fetch.
#include "platform/WebData.h"
#include "tests/support/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using testing::LoopbackServer;

namespace {

using DataList = QList<QPair<int, QString>>;
using ErrorList = QList<QPair<int, int>>;

// What the events of one fetch reported.
struct Events {
    // Each OnData call, as the item index and the delivered text.
    DataList data;
    // Each OnCollectError, as the item index and a code: an HTTP status, or -1 for the timeout,
    // deadline and size failures below.
    ErrorList errors;
    // The item indexes for which OnProgress fired, in order.
    QList<int> progress;
    void Attach(TWebData &web)
    {
        // The handlers capture this, so the Events object must outlive every fetch it is attached
        // to.
        web.OnData = [this](int i, const QString &d) { data << qMakePair(i, d); };
        web.OnCollectError = [this](int i, int code) { errors << qMakePair(i, code); };
        web.OnProgress = [this](int i) { progress << i; };
    }
};

// The error events of item 0: none for code 0.
ErrorList ErrorOf(int code) { return code ? ErrorList{{0, code}} : ErrorList{}; }
// The data events of item 0: none for "-".
DataList DataOf(const QString &data) { return data == QLatin1String("-") ? DataList{} : DataList{{0, data}}; }

// Files in the temporary folder whose names begin with WD; the tests take an empty list as proof
// that no temporary file of a fetch was left behind.
QStringList TempFiles() { return QDir(QDir::tempPath()).entryList({QStringLiteral("WD*")}, QDir::Files); }

// Fetches `url` with `web` into a file that is kept, recording the events; the size the file has
// afterwards.
qint64 FetchIntoKeptFile(TWebData &web, const QString &url, Events &events)
{
    events.Attach(web);
    QTemporaryDir dir;
    TWebDataItem &kept = web.Data.Add();
    kept.URL = url;
    kept.FileName = dir.filePath(QStringLiteral("answer"));
    // With AutoDelete false the named file stays after CollectData, so its size shows what the
    // component left in it.
    kept.AutoDelete = false;
    // CollectData returns only after the fetch has ended, so the events are already recorded.
    web.CollectData();
    // The size is read while dir still exists, because its destructor removes the folder and the
    // answer with it; a missing file gives 0, which matches the checks for refused answers.
    return QFileInfo(kept.FileName).size();
}

}   // namespace

class TestWebData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statuses_data();
    void statuses();
    void cutting_data();
    void cutting();
    void sameAddressFetchedOnce();
    void givenFileKeptOrDeleted();
    void imagesAndLinks();
    void resolveUrl_data();
    void resolveUrl();
    void redirects_data();
    void redirects();
    void proxyCredentialsGoToTheProxy();
    void systemProxySettings();
    void timeoutEndsASilentServer();
    void deadlineEndsATrickle_data();
    void deadlineEndsATrickle();
    void abortStopsTheWorker();
    void sizeLimit_data();
    void sizeLimit();
    void failureIsNoMessage();

private:
    // The folder that initTestCase points TMPDIR at, for all tests of this class.
    QTemporaryDir m_tmp;
};

void TestWebData::initTestCase()
{
    // Temporary files of the fetches go here, where the tests can see what is left.
    QVERIFY(m_tmp.isValid());
    // QDir::tempPath reads TMPDIR on Unix, so from here on the fetches' temporary files land in
    // m_tmp.
    qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
    // Comparing with the canonical path confirms that TMPDIR took effect.
    QCOMPARE(QDir::tempPath(), QDir(m_tmp.path()).canonicalPath());
}

void TestWebData::statuses_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("data");   // "-" for none
    QTest::addColumn<int>("error");      // 0 for none
    QTest::newRow("200") << false << 200 << QByteArray("19.2") << "19.2" << 0;
    QTest::newRow("200 over https") << true << 200 << QByteArray("19.2") << "19.2" << 0;
    // Bytes that are not valid UTF-8 arrive as the same Latin-1 characters, one character per
    // byte.
    QTest::newRow("bytes are characters") << false << 200 << QByteArray("\xe9t\xe9") << QString::fromLatin1("\xe9t\xe9") << 0;
    QTest::newRow("404") << true << 404 << QByteArray("not here") << "-" << 404;
    // 500 delivers its body like 200, while 404 and 503 give no data and report the status as the
    // error code, so the status alone does not decide failure.
    QTest::newRow("500 delivers its body") << true << 500 << QByteArray("19.2") << "19.2" << 0;
    QTest::newRow("503") << false << 503 << QByteArray("busy") << "-" << 503;
    // An empty 200 answer counts as no success, yet raises no error.
    QTest::newRow("empty body: no data, no error") << false << 200 << QByteArray() << "-" << 0;
}

void TestWebData::statuses()
{
    QFETCH(bool, tls);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    LoopbackServer server;
    QVERIFY(server.Listen(tls));
    // The fields given are status, body, extra headers and a flag that keeps the server silent.
    server.Set("/update.ver", {status, body, {}, false});
    TWebData web;
    web.Agent = QStringLiteral("QuellmoreTest");
    Events events;
    events.Attach(web);
    // Only the URL is set, so no cutting applies and the whole page is delivered.
    web.Data.Add().URL = server.Url(QStringLiteral("/update.ver"));
    web.CollectData();

    QFETCH(QString, data);
    QFETCH(int, error);
    // Success is true exactly when a data event is expected.
    QCOMPARE(web.Data.Items(0).Success, data != QLatin1String("-"));
    QCOMPARE(events.data, DataOf(data));
    if (data != QLatin1String("-"))
        QCOMPARE(web.Data.Items(0).FullPageCode, data);
    QCOMPARE(events.errors, ErrorOf(error));
    // One request, never from a cache, with the agent; the temporary file is gone.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].Header("User-Agent"), QByteArray("QuellmoreTest"));
    // Every request carries Cache-Control: no-cache.
    QCOMPARE(server.requests[0].Header("Cache-Control"), QByteArray("no-cache"));
    QVERIFY(TempFiles().isEmpty());
}

void TestWebData::cutting_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("data");   // "-" when nothing is delivered
    // An empty ScanFirst turns cutting off: From and To are ignored, even though "x" and "y" do
    // not occur in the page.
    QTest::newRow("no markers: whole text") << ""
                                            << "x"
                                            << "y"
                                            << "<p>a<b>1</b> <b>2</b></p>";
    // The text after ScanFirst, then after ScanFrom, up to ScanTo: <p>, then <b>, then up to </b>
    // gives 1.
    QTest::newRow("part after first and from") << "<p>"
                                               << "<b>"
                                               << "</b>"
                                               << "1";
    // ScanFrom is searched for only after the ScanFirst match: after the first "</b> ", the next
    // <b> holds 2.
    QTest::newRow("from searched after first") << "</b> "
                                               << "<b>"
                                               << "</b>"
                                               << "2";
    // Matching is case-sensitive: <P> is not found, so nothing is delivered.
    QTest::newRow("case matters") << "<P>"
                                  << "<b>"
                                  << "</b>"
                                  << "-";
    // With ScanFirst set, an empty ScanFrom or ScanTo fails the item instead of taking the rest of
    // the text.
    QTest::newRow("empty from") << "<p>"
                                << ""
                                << "</b>"
                                << "-";
    QTest::newRow("empty to") << "<p>"
                              << "<b>"
                              << ""
                              << "-";
    // ScanTo must be found after ScanFrom, and <i> never occurs.
    QTest::newRow("to missing") << "<p>"
                                << "<b>"
                                << "<i>"
                                << "-";
}

void TestWebData::cutting()
{
    LoopbackServer server;
    QVERIFY(server.Listen());
    server.Set("/page", {200, "<p>a<b>1</b> <b>2</b></p>", {}, false});
    TWebData web;
    Events events;
    events.Attach(web);
    TWebDataItem &item = web.Data.Add();
    item.URL = server.Url(QStringLiteral("/page"));
    QFETCH(QString, first);
    QFETCH(QString, from);
    QFETCH(QString, to);
    item.ScanFirst = first;
    item.ScanFrom = from;
    item.ScanTo = to;
    web.CollectData();
    QFETCH(QString, data);
    // Success follows the cut, and there is one data event exactly when it succeeds.
    QCOMPARE(item.Success, data != QLatin1String("-"));
    QCOMPARE(events.data.size(), item.Success ? 1 : 0);
    if (item.Success)
        QCOMPARE(item.Data, data);
    // The whole text and the progress event come either way.
    QCOMPARE(item.FullPageCode, QStringLiteral("<p>a<b>1</b> <b>2</b></p>"));
    // A failed cut is not an error: progress still fires for item 0, and no error event comes.
    QCOMPARE(events.progress, QList<int>{0});
    QVERIFY(events.errors.isEmpty());
}

void TestWebData::sameAddressFetchedOnce()
{
    LoopbackServer server;
    QVERIFY(server.Listen());
    server.Set("/a", {200, "<x>one</x><y>two</y>", {}, false});
    server.Set("/b", {200, "bee", {}, false});
    TWebData web;
    Events events;
    events.Attach(web);
    const QString a = server.Url(QStringLiteral("/a"));
    const struct {
        QString url;
        const char *first, *from, *to;
        bool enable;
    } items[] = {{a, "", "", "", true},
                 {a, "<x>", "", "", true},
                 {a, "</x>", "<y>", "</y>", true},
                 {server.Url(QStringLiteral("/b")), "", "", "", false},
                 {server.Url(QStringLiteral("/b")), "", "", "", true},
                 {server.Url(QStringLiteral("/gone")), "", "", "", true},
                 {server.Url(QStringLiteral("/gone")), "", "", "", true}};
    // Indexes 0 to 6 in order: three items for /a, a disabled and an enabled /b, and two /gone,
    // for which the server has no answer and gives 404.
    for (const auto &i : items) {
        TWebDataItem &item = web.Data.Add();
        item.URL = i.url;
        item.ScanFirst = QString::fromLatin1(i.first);
        item.ScanFrom = QString::fromLatin1(i.from);
        item.ScanTo = QString::fromLatin1(i.to);
        item.Enable = i.enable;
    }
    web.CollectData();
    // The three items of /a share one download; a disabled item fetches nothing; a failed address
    // is fetched again for the next item.
    QStringList targets;
    for (const auto &r : server.requests)
        targets << QString::fromLatin1(r.target);
    QCOMPARE(targets, (QStringList{"/a", "/b", "/gone", "/gone"}));
    // Item 1 has only ScanFirst, so it fails like the empty-marker rows of cutting; item 2 cuts
    // "two" from the shared page; item 3 is disabled; item 4 reads /b.
    QCOMPARE(events.data, (DataList{{0, "<x>one</x><y>two</y>"}, {2, "two"}, {4, "bee"}}));
    // Each /gone item gets its own 404 event.
    QCOMPARE(events.errors, (ErrorList{{5, 404}, {6, 404}}));
    QVERIFY(!web.Data.Items(1).Success && !web.Data.Items(3).Success);
    // The deleted temporary files' names left the items: the next fetch makes new files.
    for (int i = 0; i < web.Data.Count(); ++i)
        QVERIFY2(web.Data.Items(i).FileName.isEmpty(), qPrintable(QString::number(i)));
    // Shared and failed downloads alike leave no temporary file behind.
    QVERIFY(TempFiles().isEmpty());
}

void TestWebData::givenFileKeptOrDeleted()
{
    LoopbackServer server;
    QVERIFY(server.Listen());
    server.Set("/a", {200, "alpha", {}, false});
    server.Set("/b", {200, "beta", {}, false});
    QTemporaryDir dir;
    TWebData web;
    TWebDataItem &kept = web.Data.Add();
    kept.URL = server.Url(QStringLiteral("/a"));
    kept.FileName = dir.filePath(QStringLiteral("a.txt"));
    // Kept: the answer stays in the given file.
    kept.AutoDelete = false;
    TWebDataItem &deleted = web.Data.Add();
    deleted.URL = server.Url(QStringLiteral("/b"));
    deleted.FileName = dir.filePath(QStringLiteral("b.txt"));
    web.CollectData();
    QFile a(kept.FileName);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("alpha"));
    // This item leaves AutoDelete untouched, and its caller-named file is gone after the fetch,
    // while Data still holds the text.
    QVERIFY(!QFile::exists(deleted.FileName));
    QCOMPARE(deleted.Data, QStringLiteral("beta"));
}

void TestWebData::imagesAndLinks()
{
    LoopbackServer server;
    QVERIFY(server.Listen());
    // The page mixes tag and attribute case, double, single and missing quotes, protocol-relative
    // addresses, an img without src and an a without href.
    const QByteArray page = "<html><IMG alt=x SRC=\"logo.PNG\"><img src=\"/pics/a.gif\"><img src='single.jpg'>"
                            "<img src=\"//cdn.example/b.jpg\"><img class=\"c\">"
                            "<a href=\"next.html\">n</a> <A HREF=\"../up/index.html\">u</A> <a href=/root.html>r</a>"
                            "<a href=\"https://secure.example/x\">s</a> <a href=\"//other.example/y\">o</a>"
                            "<a href=\"?page=2\">q</a> <a name=\"anchor\">no link</a></html>";
    server.Set("/docs/sub/page.html", {200, page, {}, false});
    const QString url = server.Url(QStringLiteral("/docs/sub/page.html"));
    // The server's root address with an empty path, put in front of each expected local address.
    const QString base = server.Url(QString());

    TWebData web;
    web.Data.Add().URL = url;
    web.CollectData();
    // Only double-quoted src values are collected, so single.jpg is missing and the img without
    // src adds nothing; relative names resolve against the page's folder, and //cdn gets the
    // page's http scheme.
    QCOMPARE(web.ImageRefs, (QStringList{base + "/docs/sub/logo.PNG", base + "/pics/a.gif", "http://cdn.example/b.jpg"}));
    // The unquoted href=/root.html is still collected; ../ climbs one folder; ?page=2 attaches to
    // the page's own path; the anchor without href adds nothing.
    QCOMPARE(web.Hyperlinks,
             (QStringList{base + "/docs/sub/next.html", base + "/docs/up/index.html", base + "/root.html",
                          "https://secure.example/x", "http://other.example/y", base + "/docs/sub/page.html?page=2"}));
    // The filters: one image type, links containing a text in any letter case.
    web.ImageType = TImageType::itGIF;
    // The upper-case EXAMPLE still matches the two external links, and the loopback addresses do
    // not contain it.
    web.HyperLinkType = QStringLiteral("EXAMPLE");
    // A second CollectData replaces both lists instead of appending to them.
    web.CollectData();
    QCOMPARE(web.ImageRefs, QStringList{base + "/pics/a.gif"});
    QCOMPARE(web.Hyperlinks, (QStringList{"https://secure.example/x", "http://other.example/y"}));
}

void TestWebData::resolveUrl_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    // The base page has a port, a path and a query; relative links drop the query and the last
    // path segment.
    const QString page = QStringLiteral("https://host.example:8443/a/b/page.html?x=1");
    QTest::newRow("relative") << page << "c.html"
                              << "https://host.example:8443/a/b/c.html";
    QTest::newRow("parent") << page << "../c.html"
                            << "https://host.example:8443/a/c.html";
    QTest::newRow("absolute path keeps https") << page << "/c.html"
                                               << "https://host.example:8443/c.html";
    // A protocol-relative link takes the page's https scheme, and the page's port does not carry
    // over to the new host.
    QTest::newRow("protocol-relative") << page << "//cdn.example/c.png"
                                       << "https://cdn.example/c.png";
    // Scheme and host become lower case, while the path keeps its case.
    QTest::newRow("complete") << page << "HTTP://Other.example/Z"
                              << "http://other.example/Z";
    QTest::newRow("query only") << page << "?y=2"
                                << "https://host.example:8443/a/b/page.html?y=2";
    // A mailto link passes through unchanged.
    QTest::newRow("mail address stays") << page << "mailto:a@b.example"
                                        << "mailto:a@b.example";
    // A page path ending in / keeps that folder; a page with no path resolves as if its path were
    // /.
    QTest::newRow("page ends in a folder") << "http://h.example/dir/"
                                           << "f"
                                           << "http://h.example/dir/f";
    QTest::newRow("page without path") << "http://h.example"
                                       << "f"
                                       << "http://h.example/f";
}

void TestWebData::resolveUrl()
{
    QFETCH(QString, page);
    QFETCH(QString, link);
    // QTEST compares the result with the "url" column of the current row.
    QTEST(WebData::ResolveUrl(page, link), "url");
}

void TestWebData::redirects_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("location");   // %1: an http address of the plain server
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("error");
    QTest::newRow("same server") << true << "/moved"
                                 << "moved here" << 0;
    QTest::newRow("http to http") << false << "%1"
                                  << "plain" << 0;
    // A redirect from https down to http is not followed: the 302 itself becomes the error, and
    // the plain server never sees a request.
    QTest::newRow("https to http refused") << true << "%1"
                                           << "-" << 302;
}

void TestWebData::redirects()
{
    QFETCH(bool, tls);
    QFETCH(QString, location);
    LoopbackServer plain;
    QVERIFY(plain.Listen());
    plain.Set("/plain", {200, "plain", {}, false});
    LoopbackServer server;
    QVERIFY(server.Listen(tls));
    server.Set("/moved", {200, "moved here", {}, false});
    // Rows with %1 get the plain server's /plain address as their Location.
    if (location.contains(QLatin1String("%1")))
        location = location.arg(plain.Url(QStringLiteral("/plain")));
    // The start page answers 302 with an empty body and a Location header.
    server.Set("/start", {302, "", {{"Location", location.toLatin1()}}, false});
    TWebData web;
    Events events;
    events.Attach(web);
    web.Data.Add().URL = server.Url(QStringLiteral("/start"));
    web.CollectData();
    QFETCH(QString, data);
    QFETCH(int, error);
    QCOMPARE(events.data, DataOf(data));
    QCOMPARE(events.errors, ErrorOf(error));
    if (error)
        QVERIFY(plain.requests.isEmpty());
}

void TestWebData::proxyCredentialsGoToTheProxy()
{
    // A proxy that wants Basic credentials.
    LoopbackServer proxy;
    QVERIFY(proxy.Listen());
    // Basic credentials are the base64 of user:password.
    const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
    // The Handler answers every request itself, so no paths are Set: without the right
    // Proxy-Authorization it asks with a 407 and a Basic challenge.
    proxy.Handler = [&](const LoopbackServer::Request &r) {
        if (r.Header("Proxy-Authorization") != expected)
            return LoopbackServer::Response{407, "", {{"Proxy-Authenticate", "Basic realm=\"proxy\""}}, false};
        return LoopbackServer::Response{200, "through the proxy", {}, false};
    };
    TWebData web;
    Events events;
    events.Attach(web);
    // The proxy is given as host:port, without a scheme.
    web.Proxy = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    web.ProxyUserID = QStringLiteral("user");
    web.ProxyPassword = QStringLiteral("secret");
    // The target host is never looked up: the request goes to the proxy with the full address as
    // its target.
    web.Data.Add().URL = QStringLiteral("http://server.example/file.txt");
    web.CollectData();
    QCOMPARE(events.data, (DataList{{0, "through the proxy"}}));
    QVERIFY(!proxy.requests.isEmpty());
    for (const auto &r : proxy.requests) {
        QCOMPARE(r.target, QByteArray("http://server.example/file.txt"));   // no credentials in the address
        // The credentials only ever go in the proxy header, never in Authorization.
        QVERIFY(!r.Header("Authorization").size());
    }
    // The last request carries them, while earlier ones may have gone without and been answered
    // with 407.
    QCOMPARE(proxy.requests.last().Header("Proxy-Authorization"), expected);

    // Wrong credentials: refused once more, then the item fails without looping.
    web.ProxyPassword = QStringLiteral("wrong");
    proxy.requests.clear();
    // Empties the recorded lists before the second run.
    events = {};
    events.Attach(web);
    web.CollectData();
    QVERIFY(events.data.isEmpty());
    QCOMPARE(events.errors, (ErrorList{{0, 407}}));
    // At most three requests: repeated 407 answers must end the item instead of retrying forever.
    QVERIFY(proxy.requests.size() <= 3);
    QVERIFY(TempFiles().isEmpty());
}

void TestWebData::systemProxySettings()
{
    // Without a proxy of its own the component asks the system, which here reads the environment.
    LoopbackServer proxy;
    QVERIFY(proxy.Listen());
    // The proxy gets the full address as the request target, so the answer is set under that whole
    // URL.
    proxy.Set("http://system.example/v", {200, "via the system's proxy", {}, false});
    // http_proxy is set only for this fetch and removed right after, before any assertion can
    // return early.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.Port()).toLatin1());
    TWebData web;
    Events events;
    events.Attach(web);
    web.Data.Add().URL = QStringLiteral("http://system.example/v");
    web.CollectData();
    qunsetenv("http_proxy");
    QCOMPARE(events.data, (DataList{{0, "via the system's proxy"}}));
}

void TestWebData::timeoutEndsASilentServer()
{
    LoopbackServer server;
    QVERIFY(server.Listen());
    // true makes the server take the request and never answer.
    server.Set("/silent", {200, "", {}, true});
    TWebData web;
    // A short Timeout ends the silent transfer; the failure is reported as -1, with no data and no
    // file left.
    web.Timeout = 300;
    Events events;
    events.Attach(web);
    web.Data.Add().URL = server.Url(QStringLiteral("/silent"));
    web.CollectData();
    QCOMPARE(events.errors, (ErrorList{{0, -1}}));
    QVERIFY(events.data.isEmpty());
    QVERIFY(TempFiles().isEmpty());
}

void TestWebData::deadlineEndsATrickle_data()
{
    QTest::addColumn<int>("deadline");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");
    // A byte every 100 ms never lets the transfer timeout see silence: 100 bytes would take 10 s.
    QTest::newRow("a trickle past the deadline") << 500 << QByteArray(100, '1') << false;
    QTest::newRow("a trickle done in time") << 30000 << QByteArray("19.2") << true;
    // A Deadline of 0 means no deadline.
    QTest::newRow("no deadline") << 0 << QByteArray("19.2") << true;
}

void TestWebData::deadlineEndsATrickle()
{
    QFETCH(int, deadline);
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    LoopbackServer server;
    QVERIFY(server.Listen());
    LoopbackServer::Response trickle{200, body};
    trickle.trickleMs = 100;
    server.Set("/update.ver", trickle);
    TWebData web;
    // The Timeout is longer than any gap between bytes, so only the deadline can end the trickle.
    web.Timeout = 5000;
    web.Deadline = deadline;
    Events events;
    const qint64 kept = FetchIntoKeptFile(web, server.Url(QStringLiteral("/update.ver")), events);
    QCOMPARE(events.data, delivered ? DataOf(QString::fromLatin1(body)) : DataList());
    QCOMPARE(events.errors, delivered ? ErrorList() : ErrorOf(-1));
    // What came before the deadline is not kept as if it were the answer.
    QCOMPARE(kept, delivered ? body.size() : 0);
    if (!delivered)
        QVERIFY2(server.trickled < body.size(), qPrintable(QString::number(server.trickled)));
}

void TestWebData::abortStopsTheWorker()
{
    LoopbackServer server;
    // Listen(true) makes this a TLS server.
    QVERIFY(server.Listen(true));
    server.Set("/silent", {200, "", {}, true});
    server.Set("/fine", {200, "later", {}, false});
    TWebData web;
    Events events;
    events.Attach(web);
    web.Data.Add().URL = server.Url(QStringLiteral("/silent"));
    web.Data.Add().URL = server.Url(QStringLiteral("/fine"));
    QSignalSpy done(&web, &TWebData::OnCollectDone);
    // ThreadCollectData starts the fetch in the background and returns at once.
    QVERIFY(web.ThreadCollectData());
    QVERIFY(!web.ThreadCollectData());   // one fetch at a time
    // Waits until the worker is inside the silent request before aborting it.
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(web.Running());
    web.Abort();
    // Wait returns true once the worker has stopped within the limit.
    QVERIFY(web.Wait(5000));
    QVERIFY(!web.Running());
    // The transfer was dropped, the rest skipped, and no event ran after the abort.
    QTRY_COMPARE(server.closedByClient, 1);
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(events.data.isEmpty() && events.errors.isEmpty());
    // OnCollectDone still fires once for the aborted fetch.
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(TempFiles().isEmpty());
    // A new fetch after the abort runs normally.
    web.Data.Items(0).Enable = false;
    QVERIFY(web.ThreadCollectData());
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(events.data, (DataList{{1, "later"}}));
}

void TestWebData::sizeLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("stream");   // bytes a server keeps sending without a length
    QTest::addColumn<bool>("delivered");
    // A body of exactly MaxSize bytes is accepted; one byte more refuses the answer.
    QTest::newRow("at the limit") << qint64(8) << QByteArray("12345678") << qint64(0) << true;
    QTest::newRow("one byte over") << qint64(8) << QByteArray("123456789") << qint64(0) << false;
    // A MaxSize of 0 turns the limit off, so 100000 bytes pass.
    QTest::newRow("no limit") << qint64(0) << QByteArray(100000, 'x') << qint64(0) << true;
    // With no body and a 256 MiB stream, the server keeps sending without a length, and the limit
    // of 64 must end it early.
    QTest::newRow("a server that keeps sending") << qint64(64) << QByteArray() << qint64(256) * 1024 * 1024 << false;
    // -1 leaves MaxSize at its default, which must refuse a 64 MiB stream.
    QTest::newRow("the default limit") << qint64(-1) << QByteArray() << qint64(64) * 1024 * 1024 << false;
}

void TestWebData::sizeLimit()
{
    QFETCH(qint64, limit);
    QFETCH(QByteArray, body);
    QFETCH(qint64, stream);
    QFETCH(bool, delivered);
    LoopbackServer server;
    QVERIFY(server.Listen());
    // The fifth field is the number of bytes the server streams without a length.
    server.Set("/answer", {200, body, {}, false, stream});
    TWebData web;
    if (limit >= 0)
        web.MaxSize = limit;
    Events events;
    const qint64 kept = FetchIntoKeptFile(web, server.Url(QStringLiteral("/answer")), events);
    QCOMPARE(events.data, delivered ? DataOf(QString::fromLatin1(body)) : DataList());
    QCOMPARE(events.errors, delivered ? ErrorList() : ErrorOf(-1));
    // Nothing of a refused answer stays in the file.
    QCOMPARE(kept, delivered ? body.size() : 0);
    if (stream > 0) {
        // Stopped at the limit, not after the server's bytes: what went out is the limit and a
        // few socket buffers, far below what the server had to send.
        QVERIFY2(server.streamed < stream / 2, qPrintable(QString::number(server.streamed)));
    }
}

void TestWebData::failureIsNoMessage()
{
    // A fetch that finds no server shows nothing on the terminal unless asked for.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    // Listening and closing again gives a local port that nothing listens on, so the connection is
    // refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    TWebData web;
    web.Data.Add().URL = QStringLiteral("http://127.0.0.1:%1/update.ver").arg(port);
    web.CollectData();
    // The previous handler comes back before the checks, so a failing check prints through it.
    qInstallMessageHandler(previous);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY(!web.Data.Items(0).Success);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, without widgets or a display.
QTEST_GUILESS_MAIN(TestWebData)
#include "tst_webdata.moc"

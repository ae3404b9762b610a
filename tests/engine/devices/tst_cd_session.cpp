// What a real drive's audio CD session hands to libburn, recorded through the session's calls: the
// write type of each write method, the catalogue number, the CD-Text packs, and per track its
// pregap (the pause), its ISRC and the data it reads from the disc's stream, read the way libburn
// reads the tracks (one after the other). The stream marks every sector with its address, so a
// track that reads a pause, or the wrong part of the disc, shows.
#include "engine/devices/CdSession.h"

#include <QtTest>

using namespace tessamond::devices;
using tessamond::Status;

namespace {

constexpr int kSector = 2352;

// The disc's stream: each sector of a track holds its address; the sectors of a pause are silence.
class Stream : public DataSource {
public:
    Stream(qint64 sectors, QVector<std::pair<qint64, qint64>> pauses) : sectors_(sectors), pauses_(std::move(pauses)) {}
    qint64 sizeBytes() const override { return sectors_ * kSector; }
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &) override
    {
        got = 0;
        // In pieces smaller than a sector at times, as a source may hand them out.
        const qint64 piece = std::min<qint64>(maxBytes, 1000);
        for (; got < piece && at_ < sectors_ * kSector; ++got, ++at_)
            buf[got] = ByteAt(at_);
        return true;
    }
    char ByteAt(qint64 offset) const
    {
        const qint64 lba = offset / kSector;
        for (const auto &[from, to] : pauses_)
            if (lba >= from && lba < to)
                return 0;
        return char(1 + lba % 251);
    }

private:
    qint64 sectors_;
    QVector<std::pair<qint64, qint64>> pauses_;   // [from, to) silent
    qint64 at_ = 0;
};

// The calls as libburn would take them. write() reads every track as libburn does.
class Recorder : public CdSessionCalls {
public:
    QStringList calls;
    QVector<QByteArray> data;   // what each track read
    bool setWriteType(int writeType, int blockType) override
    {
        calls << QStringLiteral("write type %1 %2").arg(writeType).arg(blockType);
        return true;
    }
    void setMediaCatalog(const QByteArray &digits) override { calls << "catalog " + QString::fromLatin1(digits); }
    bool setLeadinText(const QByteArray &packs) override
    {
        calls << QStringLiteral("cd-text %1 packs").arg(packs.size() / 18);
        return true;
    }
    void addAudioTrack(CdTrackSource &source) override
    {
        calls << QStringLiteral("track %1 bytes").arg(source.size());
        sources_ << &source;
    }
    bool setPregapSize(int track, int sectors) override
    {
        calls << QStringLiteral("pregap %1: %2").arg(track + 1).arg(sectors);
        return true;
    }
    bool setIsrc(int track, const QByteArray &isrc) override
    {
        calls << QStringLiteral("isrc %1: %2").arg(track + 1).arg(QString::fromLatin1(isrc));
        return true;
    }
    bool write(qint64 totalBytes, Status &st) override
    {
        calls << QStringLiteral("write %1").arg(totalBytes);
        for (CdTrackSource *s : sources_) {
            QByteArray bytes;
            unsigned char buf[4096];
            int n;
            while ((n = s->read(buf, sizeof buf)) > 0)
                bytes.append(reinterpret_cast<const char *>(buf), n);
            if (n < 0)
                return st.setAs(tessamond::Err::ReadFailed, s->status());
            data << bytes;
        }
        return st.set(0, {});
    }

private:
    QVector<CdTrackSource *> sources_;
};

}   // namespace

class TestCdSession : public QObject {
    Q_OBJECT
private slots:
    void session_data();
    void session();
    void refusedWriteType();
};

void TestCdSession::session_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("firstPause");   // seconds before track 1 (at least the two every CD has)
    // "write type W B": libburn's write type and block type (2 16384: session-at-once; 3 8: raw, the
    // 96-byte subchannel made by libburn; 1 256: track-at-once).
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<qint64>>("firstSectors");   // the disc address each track's data begins at
    // Three tracks of 400, 500 and 300 sectors; pauses of 2 s before track 2 and 5 s before track 3.
    QTest::newRow("disc-at-once: the pauses are pregaps")
        << int(wmDAO) << 2
        << QStringList{"write type 2 16384",   "catalog 0012345678905", "cd-text 12 packs", "track 940800 bytes",
                       "isrc 1: USABC2400001", "track 1176000 bytes",   "pregap 2: 150",    "track 705600 bytes",
                       "pregap 3: 375",        "isrc 3: USABC2400003",  "write 2822400"}
        << QList<qint64>{0, 550, 1425};
    QTest::newRow("disc-at-once with the 96-byte subchannel")
        << int(wmDAO96) << 2
        << QStringList{"write type 3 8",       "catalog 0012345678905", "cd-text 12 packs", "track 940800 bytes",
                       "isrc 1: USABC2400001", "track 1176000 bytes",   "pregap 2: 150",    "track 705600 bytes",
                       "pregap 3: 375",        "isrc 3: USABC2400003",  "write 2822400"}
        << QList<qint64>{0, 550, 1425};
    // The first track's pause beyond the two seconds before address 0 is its pregap too.
    QTest::newRow("a pause of 4 s before track 1")
        << int(wmDAO) << 4
        << QStringList{"write type 2 16384", "catalog 0012345678905", "cd-text 12 packs",     "track 940800 bytes",
                       "pregap 1: 300",      "isrc 1: USABC2400001",  "track 1176000 bytes",  "pregap 2: 150",
                       "track 705600 bytes", "pregap 3: 375",         "isrc 3: USABC2400003", "write 2822400"}
        << QList<qint64>{150, 700, 1575};
    // The drive writes its own gaps: the pauses stay silence in the stream, each at the end of the
    // track before it.
    QTest::newRow("track-at-once") << int(wmTAO) << 2
                                   << QStringList{"write type 1 256",    "catalog 0012345678905", "cd-text 12 packs",
                                                  "track 1293600 bytes", "isrc 1: USABC2400001",  "track 2058000 bytes",
                                                  "track 705600 bytes",  "isrc 3: USABC2400003",  "write 4057200"}
                                   << QList<qint64>{0, 550, 1425};
}

void TestCdSession::session()
{
    QFETCH(int, method);
    QFETCH(int, firstPause);
    QFETCH(QList<qint64>, firstSectors);
    const qint64 extra = (firstPause - 2) * 75;   // silence from address 0 before track 1
    AudioSessionPlan plan;
    const qint64 lengths[] = {400, 500, 300};
    const qint64 pregaps[] = {firstPause * 75, 150, 375};
    const char *isrcs[] = {"USABC2400001", "", "USABC2400003"};
    qint64 at = extra;
    for (int i = 0; i < 3; ++i) {
        AudioTrackPlan t;
        if (i > 0)
            at += pregaps[i];
        t.start = at;
        t.pregap = pregaps[i];
        t.isrc = QString::fromLatin1(isrcs[i]);
        t.sectors = lengths[i] + (i < 2 ? pregaps[i + 1] : 0);
        plan.tracks << t;
        at += lengths[i];
    }
    plan.catalog = "0012345678905";
    plan.cdTextPacks = QByteArray(12 * 18, '\x8f');
    Stream stream(at, {{0, extra}, {extra + 400, extra + 550}, {extra + 1050, extra + 1425}});
    WriteParams params;
    params.writeMethod = method;
    Recorder calls;
    Status st;
    QVERIFY2(writeCdAudioSession(calls, stream, plan, params, "D:", st), qPrintable(st.text));
    QTEST(calls.calls, "calls");

    // Each track reads its own sectors of the stream, from its first one on.
    QCOMPARE(calls.data.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray &d = calls.data[i];
        const qint64 from = firstSectors[i];
        for (qint64 k = 0; k < d.size(); k += 997)
            QVERIFY2(d[k] == stream.ByteAt(from * kSector + k),
                     qPrintable(QStringLiteral("track %1, byte %2").arg(i + 1).arg(k)));
        QCOMPARE(d.at(d.size() - 1), stream.ByteAt(from * kSector + d.size() - 1));
    }
    if (method != wmTAO) {   // no track holds a pause's silence
        for (const QByteArray &d : calls.data)
            QCOMPARE(d.count('\0'), 0);
    }
}

void TestCdSession::refusedWriteType()
{
    struct Refusing : Recorder {
        bool setWriteType(int, int) override { return false; }
    } calls;
    AudioSessionPlan plan;
    plan.tracks << AudioTrackPlan{0, 300, 150, {}, {}};
    Stream stream(300, {});
    WriteParams params;
    params.writeMethod = wmDAO96;
    Status st;
    QVERIFY(!writeCdAudioSession(calls, stream, plan, params, "D:", st));
    QCOMPARE(st.text, QString("The drive D: cannot write an audio CD disc-at-once with the 96-byte subchannel"));
    QVERIFY(calls.calls.isEmpty());
}

QTEST_GUILESS_MAIN(TestCdSession)
#include "tst_cd_session.moc"

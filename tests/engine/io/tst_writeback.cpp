// Write-back while a long file is written: the chunks behind the writer are on the disk and out of
// the page cache, the file is whole, a descriptor that cannot be written back by range is written
// as it is, and a failure is told with the system's reason.
#include "engine/io/Writeback.h"
#include "tests/support/Files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using tessamond::devices::Writeback;

namespace {

constexpr qint64 kChunk = 64 << 10;

QByteArray Piece(int n) { return QByteArray(16 << 10, char('a' + n % 26)); }

}   // namespace

class TestWriteback : public QObject {
    Q_OBJECT
private slots:
    void writtenBackWhileWritten_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");   // empty: every piece succeeds
        QTest::newRow("a file") << "file" << QString();
        QTest::newRow("a pipe (no write-back by range)") << "pipe" << QString();
        QTest::newRow("a closed descriptor") << "closed" << QString::fromLocal8Bit(strerror(EBADF));
    }
    void writtenBackWhileWritten()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("image.iso");
        int fd = -1, readEnd = -1;
        if (target == "pipe") {
            int ends[2];
            QCOMPARE(::pipe(ends), 0);
            readEnd = ends[0];
            fd = ends[1];
            QVERIFY(::fcntl(fd, F_SETPIPE_SZ, 1 << 20) > 0);
        } else {
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            if (target == "closed")
                ::close(fd);
        }
        // 16 pieces of 16 KiB: four chunks.
        Writeback wb(fd, kChunk);
        QByteArray all;
        tessamond::Status st;
        bool ok = true;
        for (int i = 0; i < 16 && ok; ++i) {
            const QByteArray piece = Piece(i);
            if (target != "closed")
                QCOMPARE(::write(fd, piece.constData(), size_t(piece.size())), ssize_t(piece.size()));
            all += piece;
            ok = wb.Written(piece.size(), st);
        }
        QCOMPARE(ok, reason.isEmpty());
        QCOMPARE(st.code, reason.isEmpty() ? 0 : int(tessamond::Err::WriteFailed));
        QCOMPARE(st.text, reason);
        if (target == "closed")
            return;
        ::close(fd);
        if (target == "pipe") {
            QByteArray back(all.size(), '\0');
            QCOMPARE(::read(readEnd, back.data(), size_t(back.size())), ssize_t(back.size()));
            ::close(readEnd);
            QCOMPARE(back, all);
            return;
        }
        // The first two chunks were waited for and dropped (a file system in memory keeps them).
        if (const auto cached = qmtest::CachedPages(path, 2 * kChunk))
            QCOMPARE(*cached, 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), all);
    }
};

QTEST_GUILESS_MAIN(TestWriteback)
#include "tst_writeback.moc"

// The safe save: a write that fails (a file-size limit, a full file system) leaves the earlier file
// as it was, leaves no temporary file behind and gives the system's reason.
#include "core/SafeSave.h"
#include "tests/support/WriteFailures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Saves `size` bytes of 'n' in pieces of `piece` bytes; the reason of a failure, or "saved".
QString Save(const QString &path, qint64 size, qint64 piece)
{
    SafeSave::Writer w(path);
    bool ok = w.Open();
    const QByteArray chunk(int(piece), 'n');
    for (qint64 done = 0; ok && done < size; done += piece)
        ok = w.Write(chunk.constData(), qMin(piece, size - done));
    ok = ok && w.Commit();
    return ok ? QStringLiteral("saved") : w.ErrorString();
}

// The child of fullFileSystem: runs inside the tiny file system.
int RunSaveChild(const QString &path, qint64 size)
{
    std::printf("%s\n", qPrintable(Save(path, size, 4096)));
    return 0;
}

}   // namespace

class TestSafeSave : public QObject {
    Q_OBJECT

private slots:
    void failedWriteLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QByteArray>("before");   // "<missing>": no earlier file
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("piece");
        const QByteArray earlier("[Quellmore]\nTheme=Dark\n");
        // The last piece fails: what a buffered save used to lose.
        QTest::newRow("one piece") << earlier << qint64(100000) << qint64(100000);
        QTest::newRow("many small pieces") << earlier << qint64(100000) << qint64(3000);
        QTest::newRow("piece ending at the limit, then one more") << earlier << qint64(65537) << qint64(65536);
        QTest::newRow("no earlier file") << QByteArray("<missing>") << qint64(100000) << qint64(7000);
    }
    void failedWriteLeavesTheFileAsItWas()
    {
        QFETCH(QByteArray, before);
        QFETCH(qint64, size);
        QFETCH(qint64, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath("target.ini");
        if (before != "<missing>")
            WriteAll(path, before);
        QString result;
        {
            FileSizeLimit limit(65536);
            QVERIFY(limit.ok());
            result = Save(path, size, piece);
        }
        QCOMPARE(result, QStringLiteral("File too large"));
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 before == "<missing>" ? QStringList() : QStringList{"target.ini"});
    }

    void successfulSaveReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.vrel");
        WriteAll(path, "old content that is longer than the new one");
        QString error;
        QVERIFY2(SafeSave::WriteFile(path, "new", &error), qPrintable(error));
        QCOMPARE(ReadAll(path), QByteArray("new"));
        QVERIFY2(SafeSave::WriteFile(path, {}, &error), qPrintable(error));
        QCOMPARE(ReadAll(path), QByteArray());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.vrel"});
    }

    void writesAfterAFailureDoNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x");
        WriteAll(path, "kept");
        SafeSave::Writer w(path);
        QVERIFY(w.Open());
        {
            FileSizeLimit limit(10);
            QVERIFY(!w.Write(QByteArray(20, 'a')));
        }
        const QString reason = w.ErrorString();
        QVERIFY(!w.Write(QByteArray("b")));
        QVERIFY(!w.Commit());
        QCOMPARE(w.ErrorString(), reason);
        QCOMPARE(ReadAll(path), QByteArray("kept"));
    }

    void openFailureGivesTheReason()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!SafeSave::WriteFile(dir.filePath("missing/x.ini"), "x", &error));
        QVERIFY2(error.contains("No such file or directory"), qPrintable(error));
    }

    // A real full file system: a tmpfs with 8 KiB free, in a namespace of its own.
    void fullFileSystem()
    {
        if (!TinyFileSystem::Available())
            QSKIP("this system lets no user mount a small file system (unshare -rm)");
        QTemporaryDir dir;
        const QString folder = dir.filePath("full");
        QDir().mkpath(folder);
        WriteAll(folder + "/quellmore.ini", "[Quellmore]\nTheme=Dark\n");
        QString output;
        const int code = TinyFileSystem::Run(folder, 1 << 20, 8192, QCoreApplication::applicationFilePath(),
                                             {"--save", folder + "/quellmore.ini", "100000"},
                                             QProcessEnvironment::systemEnvironment(), &output);
        QCOMPARE(code, 0);
        QCOMPARE(output.trimmed(), QStringLiteral("No space left on device"));
        QCOMPARE(ReadAll(folder + "/quellmore.ini"), QByteArray("[Quellmore]\nTheme=Dark\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"quellmore.ini"});
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--save") == 0)
        return RunSaveChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    QCoreApplication app(argc, argv);
    TestSafeSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safesave.moc"

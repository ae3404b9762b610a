// UDF images made through the layout engine, read back by independent readers.
#include "UdfTestSupport.h"

#include <QtTest>

using namespace tessamond;
using namespace udftest;

Q_DECLARE_METATYPE(TProjectType)

namespace {

const char *versionText(int v) {
    static const char *t[] = {"1.02", "1.50", "2.00", "2.01", "2.50", "2.60"};
    return t[v];
}

// A tree that exercises names, depth, sizes and attributes.
void fillMixedTree(SourceTree &t) {
    t.file(QStringLiteral("readme.txt"), "Quellmore UDF test\n");
    t.file(QStringLiteral("empty.dat"), QByteArray());
    t.file(QStringLiteral(".hidden-file"), "secret", true);
    t.file(QStringLiteral("one-sector.bin"), QByteArray(2048, 'a'));
    t.file(QStringLiteral("one-sector-plus.bin"), QByteArray(2049, 'b'));
    t.file(QString(120, QLatin1Char('L')) + QStringLiteral(".txt"), "long name");
    t.dir(QStringLiteral("names"));
    t.file(QString::fromUtf8("names/Ünïcödé – 東京 ☃.txt"), "unicode name");
    t.file(QString::fromUtf8("names/café crème.txt"), "latin-1 name");
    t.file(QString::fromUtf8("names/長") + QString(80, QChar(0x540D)), "long 16-bit name");
    t.dir(QStringLiteral("Hidden Folder"), true);
    t.file(QStringLiteral("Hidden Folder/inside.txt"), "in a hidden folder");
    QString deep;
    for (int i = 0; i < 12; ++i) {
        deep += (i ? QStringLiteral("/") : QString()) + QStringLiteral("level%1").arg(i);
        t.dir(deep);
    }
    t.file(deep + QStringLiteral("/leaf.bin"), QByteArray(70000, 'z'));
    t.dir(QStringLiteral("many"));
    for (int i = 0; i < 300; ++i)
        t.file(QStringLiteral("many/small file number %1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray::number(i * 7919));
    t.dir(QStringLiteral("empty folder"));
}

const QStringList kMixedTopLevel = {
    QStringLiteral("readme.txt"), QStringLiteral("empty.dat"), QStringLiteral(".hidden-file"), QStringLiteral("one-sector.bin"),
    QStringLiteral("one-sector-plus.bin"), QString(120, QLatin1Char('L')) + QStringLiteral(".txt"), QStringLiteral("names"),
    QStringLiteral("Hidden Folder"), QStringLiteral("level0"), QStringLiteral("many"), QStringLiteral("empty folder")};

}  // namespace

class tst_UdfImage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readersSeeEveryFile_data();
    void readersSeeEveryFile();

private:
    QTemporaryDir work_;
};

void tst_UdfImage::initTestCase() {
    QVERIFY(work_.isValid());
    // UDF_TEST_KEEP=1 keeps the images for a look with other tools.
    if (qEnvironmentVariableIsSet("UDF_TEST_KEEP")) {
        work_.setAutoRemove(false);
        qInfo("images in %s", qPrintable(work_.path()));
    }
    for (const char *tool : {"udfinfo", "udfclient", "7z"})
        if (!haveTool(QString::fromLatin1(tool))) QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
}

void tst_UdfImage::readersSeeEveryFile_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("partition");
    const char *parts[] = {"physical", "virtual", "sparable"};
    for (int v = uv102; v <= uv260; ++v)
        for (int p = upPhysical; p <= upSparable; ++p)
            QTest::addRow("%s-%s", versionText(v), parts[p]) << v << p;
}

void tst_UdfImage::readersSeeEveryFile() {
    QFETCH(int, version);
    QFETCH(int, partition);
    image::Project project;
    SourceTree tree(project);
    fillMixedTree(tree);
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    const QString img = work_.filePath(QStringLiteral("mixed-%1-%2.img").arg(version).arg(partition));
    QString error;
    TUDFOptions o;
    o.Version = version;
    o.PartitionType = partition;
    QVERIFY2(writeImage(project, ptUDFDVD, o, QStringLiteral("Quellmore Test"), img, error), qPrintable(error));
    const QStringList expected = tree.expected();

    // Volume level: revision and label as udfinfo sees them (a virtual or sparable partition
    // needs at least UDF 1.50).
    QMap<QString, QString> info = udfinfo(img, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int expectedVersion = partition != upPhysical && version == uv102 ? uv150 : version;
    QCOMPARE(info.value(QStringLiteral("udfrev")), QString::fromLatin1(versionText(expectedVersion)));
    QCOMPARE(info.value(QStringLiteral("label")), QStringLiteral("Quellmore Test"));

    if (partition == upPhysical) {
        QString volumeId;
        error.clear();
        QCOMPARE(readWithUdfread(img, volumeId, error), expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(volumeId, QStringLiteral("Quellmore Test"));
        QCOMPARE(readWith7z(img, error), expected);
    }
    // udfclient reads every partition type. It shows non-ASCII names in a form of its own, so
    // those are only counted; its "ls" leaves out items marked hidden.
    error.clear();
    QString rootListing;
    int expectedOthers = 0, gotOthers = 0;
    const QStringList got = asciiOnly(readWithUdfclient(img, kMixedTopLevel, error, &rootListing), &gotOthers);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(got, asciiOnly(expected, &expectedOthers));
    QVERIFY2(rootListing.contains(QLatin1String(" readme.txt")) && rootListing.contains(QLatin1String(" many")), qPrintable(rootListing));
    QVERIFY2(!rootListing.contains(QLatin1String(".hidden-file")) && !rootListing.contains(QLatin1String("Hidden Folder")), qPrintable(rootListing));
    QCOMPARE(gotOthers, expectedOthers);
}

QTEST_GUILESS_MAIN(tst_UdfImage)
#include "tst_udf_image.moc"

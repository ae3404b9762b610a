// A file over 4 GiB (a sparse source): several extents at ISO level 3, refused at the other levels.
#include "ImageTestKit.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tessamond;
using namespace tessamond::image;
using namespace imagetest;

namespace {
constexpr qint64 BigSize = (qint64(4) << 30) + 3000;
// Marks on both sides of the first extent's end and at the file's end.
const qint64 Marks[] = {0, 0xFFFFF800ll - 5, 0xFFFFF800ll + 5, (qint64(4) << 30) - 1, BigSize - 9};
}

class TstImageBigFile : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString big_;

private slots:
    void initTestCase()
    {
        big_ = tmp_.filePath("big.bin");
        QFile f(big_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(BigSize));   // sparse
        for (qint64 m : Marks) {
            f.seek(m);
            f.write(QByteArray::number(m).left(8).leftJustified(8, '#'));
        }
    }

    void levels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("code");   // 175: the number the programs explain (Err::FileTooLargeForIsoLevel)
        QTest::newRow("level 1") << int(ilLevel1) << 175;
        QTest::newRow("level 2") << int(ilLevel2) << 175;
        QTest::newRow("Romeo") << int(ilLevelRomeo) << 175;
        QTest::newRow("level 3") << int(ilLevel3) << 0;
    }
    void levels()
    {
        QFETCH(int, level);
        QFETCH(int, code);
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(big_, "\\video", "big.bin"));
        PrepareSettings s;
        s.options.Switches = {osJolietFileSystem};
        s.isoInfo.Level = level;
        QCOMPARE(p.prepare(s), code == 0);
        QCOMPARE(p.lastError().code, code);
        if (code) {
            QVERIFY(p.lastError().text.contains("2GB"));
            QVERIFY(p.lastError().text.contains("\\video\\big.bin"));
            return;
        }
        const QString img = tmp_.filePath("big.iso");
        QString err, out;
        QVERIFY2(qmtest::WriteProjectImage(p, img, err), qPrintable(err));

        // isoinfo lists two records of one name whose sizes add up to the file.
        const auto listing = isoinfoList(img, "");
        QCOMPARE(listing.value("/VIDEO/").size(), 2);
        QCOMPARE(run("isoinfo", {"-l", "-i", img}, &out), 0);
        QVERIFY2(out.contains(QString::number(0xFFFFF800ll)) && out.contains(QString::number(BigSize - 0xFFFFF800ll)),
                 qPrintable(out));

        // xorriso joins the extents; the extracted file equals the source.
        const QString back = tmp_.filePath("back");
        const int rc = run("xorriso",
                           {"-abort_on", "NEVER", "-return_with", "WARNING", "32", "-osirrox", "on:sparse=1m", "-indev", img,
                            "-extract", "/video", back},
                           &out);
        QVERIFY2(rc == 0, qPrintable(out));
        QFile b(back + "/big.bin");   // xorriso reads the Joliet tree
        QVERIFY2(b.open(QIODevice::ReadOnly), qPrintable(out));
        QCOMPARE(b.size(), BigSize);
        QFile a(big_);
        QVERIFY(a.open(QIODevice::ReadOnly));
        for (qint64 m : Marks) {
            a.seek(m);
            b.seek(m);
            QCOMPARE(b.read(8), a.read(8));
        }
        QVERIFY2(sameContent(big_, back + "/big.bin", err), qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TstImageBigFile)
#include "tst_image_bigfile.moc"

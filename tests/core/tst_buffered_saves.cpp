// Every file the suite saves goes through SafeSave. A buffered QSaveFile commits a file cut short by
// a full disk and reports success (and writes through a link at its target), so the build's
// product objects create none: the objects of every program and of the engine library are searched
// for a reference to QSaveFile's constructor. The search must find the one this test makes itself,
// or it proves nothing.
#include "tests/support/Tools.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtTest>

using namespace qmtest;

namespace {

const QString kBuild = QStringLiteral(QM_BUILD_DIR);

// The objects compiled from the product's own code: everything of the build tree outside the
// tests and the benchmarks.
QStringList ProductObjects()
{
    QStringList objects;
    QDirIterator it(kBuild, {QStringLiteral("*.o")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(kBuild.size() + 1);
        if (!rel.startsWith(QLatin1String("tests/")) && !rel.startsWith(QLatin1String("bench/")))
            objects << path;
    }
    objects.sort();
    return objects;
}

// The objects among `objects` that construct a QSaveFile, relative to the build folder.
QStringList Constructing(const QStringList &objects, QString &error)
{
    static const QRegularExpression constructor(QStringLiteral("^(.+\\.o): +U QSaveFile::QSaveFile\\("));
    QStringList found;
    for (qsizetype at = 0; at < objects.size(); at += 200) {
        const ProcessRun nm = RunProcess("nm", QStringList{"-A", "-C", "--undefined-only"} + objects.mid(at, 200),
                                         {.separateErrors = true});
        if (!nm.ok) {
            error = nm.output + nm.errors;
            return {};
        }
        for (const QString &line : nm.output.split('\n', Qt::SkipEmptyParts))
            if (const QRegularExpressionMatch m = constructor.match(line); m.hasMatch())
                found << m.captured(1).mid(kBuild.size() + 1);
    }
    found.removeDuplicates();
    return found;
}

}   // namespace

// A save file of the test's own: its object is where the search must see a constructor.
bool MakesASaveFile(const QString &path)
{
    QSaveFile probe(path);
    return probe.open(QIODevice::WriteOnly);
}

class TestBufferedSaves : public QObject {
    Q_OBJECT
private slots:
    void onlyTheSafeSaveMakesASaveFile()
    {
        QM_REQUIRE_TOOLS("nm");
        const QStringList objects = ProductObjects();
        // The objects of the programs this test depends on are there; a search of nothing proves nothing.
        QVERIFY2(objects.size() > 100, qPrintable(QStringLiteral("only %1 objects below %2").arg(objects.size()).arg(kBuild)));
        QString error;
        const QStringList found = Constructing(objects, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(found, QStringList());
        // The search sees a constructor where there is one: in this test's own object.
        const QString own = QStringLiteral("tests/core/CMakeFiles/tst_buffered_saves.dir/tst_buffered_saves.cpp.o");
        QCOMPARE(Constructing({kBuild + QLatin1Char('/') + own}, error), QStringList{own});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestBufferedSaves)
#include "tst_buffered_saves.moc"

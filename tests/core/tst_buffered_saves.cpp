// Every file the suite saves goes through SafeSave. A buffered QSaveFile commits a file cut short by
// a full disk and reports success, so the build's product objects may create one only inside the
// safe save itself: the objects of every program and of the engine library are searched for a
// reference to QSaveFile's constructor.
#include "tests/support/Tools.h"

#include <QDirIterator>
#include <QRegularExpression>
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
        // The safe save itself is found: the search sees a constructor where there is one.
        QCOMPARE(found, QStringList{"core/CMakeFiles/qm_core.dir/SafeSave.cpp.o"});
    }
};

QTEST_GUILESS_MAIN(TestBufferedSaves)
#include "tst_buffered_saves.moc"

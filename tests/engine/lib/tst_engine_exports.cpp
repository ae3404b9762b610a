// The engine library exports its entry points and nothing else: the programs reach the engine only
// through the contract of engine/api, and none of the engine's own symbols can clash with, or be
// taken over by, a symbol of the program that loads it.
#include "engine/api/EngineInterface.h"
#include "tests/support/Tools.h"

#include <QtTest>

using namespace qmtest;

class TestEngineExports : public QObject {
    Q_OBJECT
private slots:
    void onlyTheEntryPointsAreExported()
    {
        QM_REQUIRE_TOOLS("nm");
        const QString library = QStringLiteral(QM_BIN_DIR "/libtessamond.so");
        const ProcessRun nm = RunProcess("nm", {"-D", "--defined-only", library}, {.separateErrors = true});
        QVERIFY2(nm.ok, qPrintable(nm.output + nm.errors));
        // "0000000000012a40 T tessamond_create": address, type, name.
        QStringList exported, notFunctions;
        for (const QString &line : nm.output.split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
            exported << fields.last();
            if (fields.size() != 3 || fields[1] != "T")
                notFunctions << line;
        }
        exported.sort();
        QStringList entryPoints{tessamond::kAbiVersionSymbol, tessamond::kCreateSymbol, tessamond::kDestroySymbol};
        entryPoints.sort();
        QCOMPARE(exported, entryPoints);
        QVERIFY2(notFunctions.isEmpty(), qPrintable(notFunctions.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestEngineExports)
#include "tst_engine_exports.moc"

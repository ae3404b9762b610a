// The window-free targets (the engine side, the foundation, the job road, the programs' window-free
// parts) link no widget: qm_forbid_widgets stops the configure step when one does, however the link
// runs, and the built libraries reference no symbol of Qt Widgets.
#include "tests/support/Tools.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace qmtest;

namespace {

// A small project with three static libraries a, b, c; `links` links them, and a is checked.
QByteArray Project(const QByteArray &links)
{
    return "cmake_minimum_required(VERSION 3.25)\n"
           "project(window_free LANGUAGES CXX)\n"
           "find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)\n"
           "include(\"" QM_SOURCE_DIR "/cmake/QuellmoreBuild.cmake\")\n"
           "file(WRITE ${CMAKE_BINARY_DIR}/unit.cpp \"int unit() { return 0; }\\n\")\n"
           "foreach(name a b c)\n"
           "  add_library(${name} STATIC ${CMAKE_BINARY_DIR}/unit.cpp)\n"
           "endforeach()\n"
           + links + "\nqm_forbid_widgets(a)\n";
}

// The symbols `nm` lists for a library: undefined ones, or the defined ones a shared library
// exports; without their version ("@@Qt_6").
QSet<QString> Symbols(const QString &library, bool defined, QString *error)
{
    const bool shared = library.contains(QLatin1String(".so"));
    QStringList args;
    if (shared)
        args << QStringLiteral("-D");
    args << (defined ? QStringLiteral("--defined-only") : QStringLiteral("--undefined-only")) << library;
    const ProcessRun nm = RunProcess(QStringLiteral("nm"), args, {.separateErrors = true});
    if (!nm.ok) {
        *error = nm.output + nm.errors;
        return {};
    }
    QSet<QString> symbols;
    for (const QString &line : nm.output.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;   // an archive member's name ("Job.cpp.o:")
        symbols.insert(fields.last().section('@', 0, 0));
    }
    return symbols;
}

}   // namespace

class TestWindowFree : public QObject {
    Q_OBJECT
private slots:
    void configureStopsAtWidgets_data();
    void configureStopsAtWidgets();
    void librariesUseNoWidgets_data();
    void librariesUseNoWidgets();
};

void TestWindowFree::configureStopsAtWidgets_data()
{
    QTest::addColumn<QByteArray>("links");
    QTest::addColumn<QString>("chain");   // empty: the configure step succeeds

    QTest::newRow("directly") << QByteArray("target_link_libraries(a PRIVATE Qt6::Widgets)") << "a -> Qt6::Widgets";
    QTest::newRow("through public links") << QByteArray("target_link_libraries(a PUBLIC b)\ntarget_link_libraries(b PUBLIC c)\n"
                                                        "target_link_libraries(c PUBLIC Qt6::Widgets)")
                                          << "a -> b -> c -> Qt6::Widgets";
    QTest::newRow("through a static library's private link")
        << QByteArray("target_link_libraries(a PRIVATE b)\ntarget_link_libraries(b PRIVATE Qt6::Widgets)")
        << "a -> b -> Qt6::Widgets";
    // An installed static library states its private links as $<LINK_ONLY:...> only.
    QTest::newRow("through an installed static library's private link")
        << QByteArray("add_library(installed STATIC IMPORTED)\n"
                      "set_target_properties(installed PROPERTIES IMPORTED_LOCATION /nowhere/libinstalled.a\n"
                      "  INTERFACE_LINK_LIBRARIES \"$<LINK_ONLY:Qt6::Widgets>\")\n"
                      "target_link_libraries(a PUBLIC b)\ntarget_link_libraries(b PUBLIC installed)")
        << "a -> b -> installed -> Qt6::Widgets";
    QTest::newRow("Qt Core and Gui, no widgets")
        << QByteArray("target_link_libraries(a PUBLIC b)\ntarget_link_libraries(b PRIVATE c Qt6::Core)\n"
                      "target_link_libraries(c PUBLIC Qt6::Gui)")
        << "";
}

void TestWindowFree::configureStopsAtWidgets()
{
    QFETCH(QByteArray, links);
    QFETCH(QString, chain);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("CMakeLists.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Project(links));
    file.close();

    const ProcessRun cmake = RunProcess(QStringLiteral(QM_CMAKE_COMMAND),
                                        {QStringLiteral("-S"), dir.path(), QStringLiteral("-B"), dir.filePath("build"),
                                         QStringLiteral("-G"), QStringLiteral(QM_CMAKE_GENERATOR),
                                         QStringLiteral("-DQt6_DIR=" QM_QT6_DIR)});
    QVERIFY2(cmake.finished, qPrintable(cmake.output));
    const QString output = cmake.output.simplified();   // CMake wraps long messages
    if (chain.isEmpty()) {
        QVERIFY2(cmake.ok, qPrintable(cmake.output));
        QVERIFY2(!output.contains(QLatin1String("must not use widgets")), qPrintable(cmake.output));
    } else {
        QVERIFY2(!cmake.ok, qPrintable(cmake.output));
        QVERIFY2(output.contains(QStringLiteral("a must not use widgets, but links Qt Widgets: ") + chain),
                 qPrintable(cmake.output));
    }
}

void TestWindowFree::librariesUseNoWidgets_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("usesWidgets");
    // "qm_burn=/…/libqm_burn.a,…": every window-free library the build makes.
    for (const QString &entry : QStringLiteral(QM_WINDOW_FREE_LIBRARIES).split(',', Qt::SkipEmptyParts))
        QTest::newRow(qPrintable(entry.section('=', 0, 0))) << entry.section('=', 1) << false;
    // The part that shows message boxes does use widgets: the check sees them.
    QTest::newRow("qm_platform_widgets") << QStringLiteral(QM_PLATFORM_WIDGETS_LIBRARY) << true;
}

void TestWindowFree::librariesUseNoWidgets()
{
    QM_REQUIRE_TOOLS("nm");
    QFETCH(QString, library);
    QFETCH(bool, usesWidgets);
    static QSet<QString> widgets;
    QString error;
    if (widgets.isEmpty())
        widgets = Symbols(QStringLiteral(QM_WIDGETS_LIBRARY), true, &error);
    QVERIFY2(!widgets.isEmpty(), qPrintable(QStringLiteral("no symbols in " QM_WIDGETS_LIBRARY ": ") + error));

    const QSet<QString> used = Symbols(library, false, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList fromWidgets = QSet<QString>(used).intersect(widgets).values();
    fromWidgets.sort();
    if (usesWidgets)
        QVERIFY2(!fromWidgets.isEmpty(), qPrintable(library));
    else
        QVERIFY2(fromWidgets.isEmpty(), qPrintable(library + ":\n" + fromWidgets.mid(0, 20).join('\n')));
}

QTEST_GUILESS_MAIN(TestWindowFree)
#include "tst_window_free.moc"

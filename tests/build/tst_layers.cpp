// No include of the product points up or sideways: every source's #include "..." lines name only
// the folders its layer may use (ARCHITECTURE.md, "Targets and layers"). core/ uses nothing of ours,
// the engine itself and core/ only, common/ never a program, a program never another program, platform/ nothing of
// ours above it, and inside common/ each part only the parts below it. Where a folder holds a
// window-free library beside one with windows (platform/, the programs' *_core libraries), the
// build's list of their files (QM_LAYER_FILES) adds: a window-free source includes no header of a
// library with windows.
#include "tests/support/Files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

// A pattern ending in '/' names a folder and everything below it; "common/*" names the files
// directly in common/ (the foundation, qm_common).
struct Layer {
    QString folder;     // the sources this rule is for
    QStringList uses;   // what they may include
};

const QStringList kPrograms{"datacompiler/", "imagemaker/", "imagecopier/", "audiocompiler/", "mediacompiler/", "launcher/"};

QList<Layer> Layers()
{
    const QStringList component{"engine/api/", "engine/component/"};
    const QStringList foundation{"common/*", "core/"};
    const QStringList road = foundation + QStringList{"common/compilation/", "common/burn/", "platform/"} + component;
    QList<Layer> layers{
        {"platform/", {"platform/"}},
        {"core/", {"core/"}},
        {"engine/", {"engine/", "core/"}},
        {"common/*", foundation},
        {"common/compilation/", foundation + QStringList{"common/compilation/"}},
        {"common/playlists/", foundation + QStringList{"common/playlists/"}},
        {"common/burn/", road},
        {"common/editor/", road + QStringList{"common/editor/"}},
        {"common/dialogs/", foundation + QStringList{"common/compilation/", "common/dialogs/", "platform/"} + component},
        {"common/services/", road + QStringList{"common/dialogs/", "common/services/"}},
        {"common/options/", road + QStringList{"common/dialogs/", "common/services/", "common/options/"}},
        {"common/mainwindow/", road + QStringList{"common/editor/", "common/dialogs/", "common/services/", "common/mainwindow/"}},
    };
    for (const QString &program : kPrograms)
        layers.append({program, QStringList{program, "core/", "common/", "platform/"} + component});
    return layers;
}

bool Matches(const QString &pattern, const QString &path)
{
    if (pattern.endsWith(QLatin1Char('*'))) {
        const QString folder = pattern.chopped(1);
        return path.startsWith(folder) && !path.mid(folder.size()).contains(QLatin1Char('/'));
    }
    return path.startsWith(pattern);
}

// The rule for a source: the one of its folder (the folders of the table do not overlap).
std::optional<Layer> LayerOf(const QString &file)
{
    for (const Layer &layer : Layers())
        if (Matches(layer.folder, file))
            return layer;
    return std::nullopt;
}

// The build's list of the window-free libraries' sources and the other libraries' headers, from
// lines "free <file>" and "window <file>".
struct LayerFiles {
    QSet<QString> windowFree;
    QSet<QString> windowHeaders;
};

LayerFiles ParseLayerFiles(const QString &text)
{
    LayerFiles files;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        const QString file = line.section(QLatin1Char(' '), 1);
        (kind == QLatin1String("free") ? files.windowFree : files.windowHeaders).insert(file);
    }
    return files;
}

// The includes of `text` (the source `file`, from the source root) that its layer may not use, as
// "<file>:<line>: <include>"; a source of a folder without a rule is one violation itself.
QStringList Violations(const QString &file, const QString &text, const LayerFiles &files)
{
    const std::optional<Layer> layer = LayerOf(file);
    if (!layer)
        return {file + QStringLiteral(": no layer rule for its folder")};
    const bool windowFree = files.windowFree.contains(file);
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QStringList violations;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = include.match(lines[i]);
        if (!m.hasMatch())
            continue;
        const QString target = m.captured(1);
        if (std::none_of(layer->uses.begin(), layer->uses.end(), [&](const QString &p) { return Matches(p, target); }))
            violations << QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(target);
        else if (windowFree && files.windowHeaders.contains(target))
            violations << QStringLiteral("%1:%2: %3 (a window in a window-free library)").arg(file).arg(i + 1).arg(target);
    }
    return violations;
}

}   // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void productIncludes();
};

void TestLayers::rules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("violations");   // the includes refused

    auto row = [](const char *name, const char *file, const QString &includes, const QStringList &refused) {
        QTest::newRow(name) << QString::fromLatin1(file) << includes << refused;
    };
    row("engine uses itself and the safe save", "engine/image/Writer.cpp",
        "#include \"engine/image/Writer.h\"\n#include \"engine/io/Background.h\"\n#include \"core/SafeSave.h\"\n", {});
    row("engine uses the job road", "engine/reading/Reader.cpp", "#include \"common/burn/Job.h\"\n", {"common/burn/Job.h"});
    row("engine uses the platform", "engine/devices/Drive.cpp", "#include \"platform/SystemServices.h\"\n",
        {"platform/SystemServices.h"});
    row("engine uses the foundation", "engine/lib/Engine.cpp", "  #  include \"common/IniFile.h\"\n", {"common/IniFile.h"});
    row("platform uses the core", "platform/Linux.cpp", "#include \"core/SafeSave.h\"\n", {"core/SafeSave.h"});
    row("the core uses the foundation", "core/SafeSave.cpp", "#include \"common/IniFile.h\"\n", {"common/IniFile.h"});
    row("common uses a program", "common/burn/Job.cpp", "#include \"mediacompiler/MediaModes.h\"\n",
        {"mediacompiler/MediaModes.h"});
    row("the foundation uses the compilation", "common/IniFile.cpp", "#include \"common/compilation/FileList.h\"\n",
        {"common/compilation/FileList.h"});
    row("the job road uses a window", "common/burn/Job.cpp",
        "#include \"common/burn/Job.h\"\n#include \"platform/SystemServices.h\"\n#include \"common/dialogs/Erase.h\"\n",
        {"common/dialogs/Erase.h"});
    row("a program uses another program's playlists", "mediacompiler/MediaPlaylists.cpp",
        "#include \"mediacompiler/MediaPlaylists.h\"\n#include \"audiocompiler/playlists/PlaylistReader.h\"\n",
        {"audiocompiler/playlists/PlaylistReader.h"});
    row("a program uses common, the platform and the component", "audiocompiler/unit_Main.cpp",
        "#include \"common/playlists/PlaylistReader.h\"\n#include \"common/mainwindow/ProcessPanel.h\"\n"
        "#include \"platform/Services.h\"\n#include \"engine/component/FoxBurner.h\"\n",
        {});
    row("a program uses an engine module", "imagecopier/DiscPanel.cpp", "#include \"engine/devices/Drive.h\"\n",
        {"engine/devices/Drive.h"});
    row("an include not from the source root", "audiocompiler/TrackList.cpp", "#include \"TrackList.h\"\n", {"TrackList.h"});
    row("an include in a comment is none", "engine/udf/Udf.cpp", "// #include \"common/burn/Job.h\"\n", {});
    row("a folder without a rule", "common/newpart/Part.cpp", "#include \"common/IniFile.h\"\n",
        {"no layer rule for its folder"});
    row("system headers are not ours", "engine/udf/Udf.cpp", "#include <QWidget>\n", {});
    row("a core library uses its program's window", "imagecopier/DiscCopyRoad.cpp",
        "#include \"imagecopier/DiscCopyRoad.h\"\n#include \"common/burn/Job.h\"\n#include \"imagecopier/unit_Main.h\"\n",
        {"imagecopier/unit_Main.h (a window in a window-free library)"});
    row("a core library uses a shared window", "audiocompiler/TrackScan.cpp",
        "#include \"common/playlists/PlaylistPaths.h\"\n#include \"common/dialogs/DialogChrome.h\"\n",
        {"common/dialogs/DialogChrome.h (a window in a window-free library)"});
    row("the platform's core uses its message boxes", "platform/Linux.cpp",
        "#include \"platform/SystemServices.h\"\n#include \"platform/Services.h\"\n",
        {"platform/Services.h (a window in a window-free library)"});
    row("a window library uses its program's core and windows", "imagecopier/unit_Main.cpp",
        "#include \"imagecopier/DiscCopyRoad.h\"\n#include \"imagecopier/unit_Main.h\"\n#include \"platform/Services.h\"\n", {});
}

void TestLayers::rules()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QStringList, violations);
    // A small list of the build's: the window-free files these rows use and some window headers.
    const LayerFiles files = ParseLayerFiles(QStringLiteral("free imagecopier/DiscCopyRoad.cpp\n"
                                                            "free audiocompiler/TrackScan.cpp\n"
                                                            "free platform/Linux.cpp\n"
                                                            "window imagecopier/unit_Main.h\n"
                                                            "window common/dialogs/DialogChrome.h\n"
                                                            "window platform/Services.h\n"));
    QStringList refused;
    for (const QString &v : Violations(file, text, files))
        refused << v.section(QStringLiteral(": "), 1);
    QCOMPARE(refused, violations);
}

// Every source of the product, read from the source tree.
void TestLayers::productIncludes()
{
    const QString root = QStringLiteral(QM_SOURCE_DIR "/");
    QFile list(QStringLiteral(QM_LAYER_FILES));
    QVERIFY2(list.open(QIODevice::ReadOnly), QM_LAYER_FILES);
    const LayerFiles layerFiles = ParseLayerFiles(QString::fromUtf8(list.readAll()));
    QVERIFY2(layerFiles.windowFree.size() > 100 && layerFiles.windowHeaders.size() > 20,
             qPrintable(QStringLiteral("%1 window-free sources, %2 window headers in " QM_LAYER_FILES)
                            .arg(layerFiles.windowFree.size())
                            .arg(layerFiles.windowHeaders.size())));
    QStringList violations;
    const QStringList sources = qmtest::ProductSources(root);
    for (const QString &file : sources) {
        QFile source(root + file);
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(root + file));
        violations << Violations(file, QString::fromUtf8(source.readAll()), layerFiles);
    }
    const qsizetype files = sources.size();
    QVERIFY2(files > 100, qPrintable(QStringLiteral("only %1 sources under %2").arg(files).arg(root)));
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"

// corvale_addtool add <list.vrel> <path>...   adds the paths to a new compilation and saves it
// corvale_addtool open <list.vrel>            opens a file list and prints its totals
// Prints the step times in seconds and the totals on standard output.
#include "common/compilation/AddingScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace compilation;

namespace {
struct KeepExisting : AddingHost {
    ClashAnswer AskOverwrite(const QString &) override { return ClashAnswer::No; }
};
}   // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args[1] != QLatin1String("add") && args[1] != QLatin1String("open"))) {
        std::fprintf(stderr, "usage: corvale_addtool add <list.vrel> <path>... | open <list.vrel>\n");
        return 2;
    }
    CompilationDocument doc;
    QString error;
    QElapsedTimer timer;
    if (args[1] == QLatin1String("open")) {
        timer.start();
        if (!doc.LoadFileList(args[2], &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const Totals t = CompilationDocument::CountTotals(doc.RootElement());
        std::printf("open %.3f\nfiles %lld folders %lld size %lld\n", timer.nsecsElapsed() / 1e9, t.Files, t.Folders, t.Size);
        return 0;
    }
    Totals totals;
    KeepExisting host;
    const ItemDateFormat dates;
    timer.start();
    AddingScan scan(doc, doc.RootElement(), totals, host, dates);
    scan.AddPaths(args.mid(3));
    const double add = timer.nsecsElapsed() / 1e9;
    timer.restart();
    if (!doc.SaveFileList(args[2], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const double save = timer.nsecsElapsed() / 1e9;
    std::printf("add %.3f\nsave %.3f\nfiles %lld folders %lld size %lld warnings %lld\n", add, save, totals.Files, totals.Folders,
                totals.Size, qint64(scan.Warnings().size()));
    return 0;
}

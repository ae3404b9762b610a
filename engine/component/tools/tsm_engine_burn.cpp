// Burns one file or folder tree through the engine component to the first drive (an emulated one
// when QUELLMORE_EMULATED_DRIVES is set), as a program would. Used by bench/engine_burn.sh and
// bench/corvale_burn.sh.
//   tsm_engine_burn [--wait] [-J] [-level 1|2|3] <file-or-folder>...
// --wait: after the preparation, prints "prepared" and burns only when a line comes on standard
// input (tests hold two jobs between their preparation and their burn). -J adds a Joliet tree,
// -level sets the ISO 9660 level (a file of 4 GB or more needs level 3).
#include "engine/component/TFoxBurnerSDK.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool addTree(TFoxBurnerSDK &sdk, const QString &path, const QString &destination)
{
    const QFileInfo fi(path);
    if (!fi.isDir())
        return sdk.AddFile(fi.absoluteFilePath(), destination, QString());
    const QString folder = destination == "\\" ? "\\" + fi.fileName() : destination + "\\" + fi.fileName();
    if (!sdk.CreateDir(fi.fileName(), destination))
        return false;
    for (const auto &e : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (!addTree(sdk, e.absoluteFilePath(), folder))
            return false;
    return true;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool wait = false, joliet = false;
    int level = -1;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--wait"))
            wait = true;
        else if (option == QLatin1String("-J"))
            joliet = true;
        else if (option == QLatin1String("-level") && !args.isEmpty())
            level = args.takeFirst().toInt() - 1;
        else
            args.clear();
    }
    if (args.isEmpty()) {
        fprintf(stderr, "usage: tsm_engine_burn [--wait] [-J] [-level 1|2|3] <file-or-folder>...\n");
        return 2;
    }
    TFoxBurnerSDK sdk;
    sdk.LibraryFolder = QStringLiteral(QM_BIN_DIR);
    sdk.SetActive(true);
    auto fail = [&](const char *step) {
        fprintf(stderr, "%s: %s\n", step, qPrintable(sdk.LastErrorText()));
        return 1;
    };
    if (sdk.LastError())
        return fail("activation");
    if (!sdk.GetDevices() || sdk.DeviceCount() < 1)
        return fail("drive scan");
    sdk.SetBurnDevice(1);
    sdk.GetMediumInformation(0);
    sdk.SetProjectType(ptData);
    if (joliet)
        sdk.Options.Switches.insert(osJolietFileSystem);
    if (level >= 0)
        sdk.ISOInfo.Level = level;
    for (const auto &a : args)
        if (!addTree(sdk, a, "\\"))
            return fail("adding files");
    QString doneError = QStringLiteral("no result");
    QObject::connect(&sdk, &TFoxBurnerSDK::OnBurnDone, &sdk, [&](const QString &e) { doneError = e; });
    bool ok = false;
    QThread *worker = QThread::create([&] {
        ok = sdk.Prepare();
        if (ok && wait) {
            printf("prepared\n");
            fflush(stdout);
            std::string line;
            std::getline(std::cin, line);
        }
        ok = ok && sdk.Burn();
    });
    QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
    worker->start();
    app.exec();
    worker->wait();
    delete worker;
    if (!ok)
        return fail("burn");
    if (!doneError.isEmpty()) {
        fprintf(stderr, "burn: %s\n", qPrintable(doneError));
        return 1;
    }
    printf("%lld bytes burned\n", sdk.ImageSize());
    return 0;
}

// Converts one video file as Pellamy's conversion window does: the encoder component, its worker
// at the lowest priority, the DVD parameters of the chosen norm.
//
//   pellamy_convert [--pal] [--no-resize] SOURCE TARGET
//   pellamy_convert [--pal] [--no-resize] --options     prints the option text of those parameters
//
// Exit status 0 only when the converted file was written.
#include "mediacompiler/conversion/ConversionParameters.h"
#include "mediacompiler/conversion/FFEncoder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool pal = args.removeAll(QStringLiteral("--pal")) > 0;
    const bool resize = args.removeAll(QStringLiteral("--no-resize")) == 0;
    const conversion::ConversionParameters params = conversion::DvdParameters(pal, resize);
    if (args == QStringList{QStringLiteral("--options")}) {
        std::printf("%s\n", qPrintable(conversion::OptionText(params)));
        return 0;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: pellamy_convert [--pal] [--no-resize] SOURCE TARGET | --options\n");
        return 2;
    }

    TFFDecoder decoder;
    if (!decoder.LoadFile(args[0])) {
        std::fprintf(stderr, "%s\n", qPrintable(decoder.LastErrMsg()));
        return 1;
    }
    TFFEncoder encoder;
    const int task = encoder.AddTask(args[0]);
    if (task < 0 || encoder.SetOutput(task, args[1], params) < 0 || !encoder.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(encoder.LastErrMsg()));
        return 1;
    }
    int status = 1;
    QObject::connect(&encoder, &TFFEncoder::OnTerminate, &app, [&](const TTerminateInfo &info) {
        if (info.TaskIndex >= 0) {
            status = info.Finished && !info.Exception ? 0 : 1;
            if (info.Exception)
                std::fprintf(stderr, "%s\n", qPrintable(info.ExceptionMsg));
        } else {
            app.exit(status);
        }
    });
    return app.exec();
}

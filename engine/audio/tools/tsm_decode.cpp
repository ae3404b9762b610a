// Decodes an audio file to raw CD audio (44.1 kHz, 16-bit little-endian, stereo, padded to whole
// sectors): tsm_decode <input> <output>. Used by the benchmarks.
#include "engine/audio/AudioDecoder.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tsm_decode <input> <output>\n");
        return 2;
    }
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[2]));
        return 1;
    }
    tessamond::Status error;
    const qint64 n = tessamond::audio::decodeToCdAudio(
        args[1], [&](const char *data, qint64 size) { return out.write(data, size) == size; }, error);
    if (n < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error.text));
        return 1;
    }
    return 0;
}

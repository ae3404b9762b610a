// Audio fixtures: sine tones made by ffmpeg's generator.
#pragma once

#include <QString>
#include <QStringList>

namespace qmtest {

struct Tone {
    double seconds = 1;
    int frequency = 440;   // Hz
    int sampleRate = 0;    // 0: the generator's own (44.1 kHz)
    QStringList output;    // ffmpeg's output options: {"-ac", "2", "-c:a", "flac"}, ...
};

// Writes `tone` to `path` (the format follows the file name and the output options). False with
// ffmpeg's message in `error`.
bool MakeTone(const QString &path, const Tone &tone, QString *error = nullptr);

}   // namespace qmtest

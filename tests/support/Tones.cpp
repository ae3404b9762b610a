/*
 * Makes a sine tone file by running ffmpeg with its lavfi sine source.
 */
#include "tests/support/Tones.h"

#include "tests/support/Tools.h"

namespace qmtest {

bool MakeTone(const QString &path, const Tone &tone, QString *error)
{
    // The defaults give "sine=frequency=440:duration=1"; ":sample_rate=…" is added only for a rate
    // above 0.
    QString source = QStringLiteral("sine=frequency=%1:duration=%2").arg(tone.frequency).arg(tone.seconds);
    if (tone.sampleRate > 0)
        source += QStringLiteral(":sample_rate=%1").arg(tone.sampleRate);
    // Input options, then the caller's output options, then the path; -y overwrites an existing
    // file.
    const ProcessRun run = RunProcess(QStringLiteral("ffmpeg"),
                                      QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}
                                          + tone.output + QStringList{path},
                                      {.timeoutMs = 60000});
    if (!run.ok && error)
        *error = run.output;
    return run.ok;
}

}   // namespace qmtest

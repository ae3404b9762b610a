// Fuzz harness of Drevik's completion of the CUE sheet the engine wrote beside an audio CD's BIN
// image (CompleteCueLines, CompleteCueFile): the sheet read in any encoding, the disc's and the
// tracks' CD-Text inserted, the sheet written back.
//
// Input: the sheet, a NUL byte, the track range (two bytes: first and last track, each taken
// modulo 100 as a disc gives them), then the texts separated by NUL bytes: the disc's title and
// performer, then the title and performer of each track of the range in turn.
//
// Rules: every line of the sheet stays, in its order, the TRACK lines of the range only indented;
// each inserted line is a TITLE or PERFORMER line whose text is quoted and holds no other double
// quote and no line break; the file is written back as UTF-8, beginning with the disc's title.
#include "imagecopier/CueCompletion.h"
#include "FuzzSupport.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdint>

namespace {

QStringList Lines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool InsertedLine(const QString &line)
{
    const QString t = line.trimmed();
    return (t.startsWith(QLatin1String("TITLE \"")) || t.startsWith(QLatin1String("PERFORMER \"")))
           && t.endsWith(QLatin1Char('"')) && t.count(QLatin1Char('"')) == 2 && !line.contains(QLatin1Char('\r'))
           && !line.contains(QLatin1Char('\n'));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (256 << 10))
        return 0;
    const QList<QByteArray> parts = fuzz::SplitAtNul(fuzz::Bytes(data, size), 2);
    const QByteArray &sheet = parts[0];
    const QByteArray rest = parts[1];
    const int first = rest.size() > 0 ? quint8(rest[0]) % 100 : 1;
    const int last = rest.size() > 1 ? quint8(rest[1]) % 100 : 1;
    const QList<QByteArray> texts = rest.size() > 2 ? rest.mid(2).split('\0') : QList<QByteArray>();
    const auto text = [&](qsizetype i) { return i < texts.size() ? QString::fromUtf8(texts[i]) : QString(); };
    drevik::CueTexts disc{text(0), text(1)};
    QMap<int, drevik::CueTexts> tracks;
    for (int n = first, i = 2; n <= last; ++n, i += 2)
        tracks[n] = {text(i), text(i + 1)};

    // The completion of the lines themselves.
    const QStringList before = Lines(sheet);
    const QStringList after = drevik::CompleteCueLines(before, disc, tracks, first, last);
    qsizetype kept = 0;
    for (const QString &line : after) {
        if (kept < before.size()
            && (line == before[kept]
                || (before[kept].trimmed().startsWith(QLatin1String("TRACK "))
                    && line == QStringLiteral("  ") + before[kept].trimmed()))) {
            ++kept;
            continue;
        }
        FUZZ_CHECK(InsertedLine(line));
    }
    FUZZ_CHECK(kept == before.size());

    // The file: read in its encoding, written back as UTF-8 in full.
    const QString path = fuzz::WriteScratch(QStringLiteral("disc.cue"), sheet);
    FUZZ_CHECK(!path.isEmpty());
    QString error;
    FUZZ_CHECK(drevik::CompleteCueFile(path, disc, tracks, first, last, &error));
    QFile written(path);
    FUZZ_CHECK(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    FUZZ_CHECK(!utf8.hasError());
    if (!disc.title.isEmpty())
        FUZZ_CHECK(decoded.startsWith(QLatin1String("TITLE \"")));
    return 0;
}

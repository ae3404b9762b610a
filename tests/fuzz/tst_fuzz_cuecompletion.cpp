// Fuzz harness of Drevik's completion of the CUE sheet the engine writes beside an audio CD's BIN
// image (CompleteCueLines, CompleteCueText), and of the completed sheet as the engine encodes it
// for the file (tessamond::audio::encodeCueSheet).
//
// Input: the sheet (its bytes read as the engine reads a sheet), a NUL byte, the track range (two
// bytes: first and last track, each taken modulo 100 as a disc gives them), then the texts
// separated by NUL bytes: the disc's title, performer and songwriter, then the title, performer and
// songwriter of each track of the range in turn.
//
// Rules: every line of the sheet stays, in its order, the TRACK lines of the range only indented;
// each inserted line is a TITLE, PERFORMER or SONGWRITER line whose text is quoted and holds no
// other double quote and no line break; the completed text begins with the disc's title; encoded
// for the file it begins with no byte-order mark, and both the programs' reader
// (TextCodec::DecodeAuto) and the engine's read it back as the same text.
#include "common/TextCodec.h"
#include "engine/audio/CueSheet.h"
#include "imagecopier/CueCompletion.h"
#include "FuzzSupport.h"

#include <cstdint>

namespace {

QStringList Lines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool InsertedLine(const QString &line)
{
    const QString t = line.trimmed();
    return (t.startsWith(QLatin1String("TITLE \"")) || t.startsWith(QLatin1String("PERFORMER \""))
            || t.startsWith(QLatin1String("SONGWRITER \"")))
           && t.endsWith(QLatin1Char('"')) && t.count(QLatin1Char('"')) == 2 && !line.contains(QLatin1Char('\r'))
           && !line.contains(QLatin1Char('\n'));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (256 << 10))
        return 0;
    const QList<QByteArray> parts = fuzz::SplitAtNul(fuzz::Bytes(data, size), 2);
    const QString sheet = tessamond::audio::decodeCueSheet(parts[0]);
    const QByteArray rest = parts[1];
    const int first = rest.size() > 0 ? quint8(rest[0]) % 100 : 1;
    const int last = rest.size() > 1 ? quint8(rest[1]) % 100 : 1;
    const QList<QByteArray> texts = rest.size() > 2 ? rest.mid(2).split('\0') : QList<QByteArray>();
    const auto text = [&](qsizetype i) { return i < texts.size() ? QString::fromUtf8(texts[i]) : QString(); };
    drevik::CueTexts disc{text(0), text(1), text(2)};
    QMap<int, drevik::CueTexts> tracks;
    for (int n = first, i = 3; n <= last; ++n, i += 3)
        tracks[n] = {text(i), text(i + 1), text(i + 2)};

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

    // The text as the file holds it: read back the same (a text that begins with U+FEFF, which no
    // sheet of the engine does, cannot be told from a byte-order mark).
    const QString completed = drevik::CompleteCueText(sheet, disc, tracks, first, last);
    if (!disc.title.isEmpty())
        FUZZ_CHECK(completed.startsWith(QLatin1String("TITLE \"")));
    if (completed.startsWith(QChar(0xFEFF)))
        return 0;
    const QByteArray bytes = tessamond::audio::encodeCueSheet(completed);
    FUZZ_CHECK(TextCodec::DetectBom(bytes) == TextCodec::Bom::None);
    FUZZ_CHECK(TextCodec::DecodeAuto(bytes) == completed);
    FUZZ_CHECK(tessamond::audio::decodeCueSheet(bytes) == completed);
    return 0;
}

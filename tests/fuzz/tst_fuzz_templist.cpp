// Fuzz harness of the temporary list templist.tmp: the bytes are the list another program left in
// the settings folder. Rules: reading never fails on content; the file is gone afterwards; there is
// one entry a line of the decoded text (a final line break opens no empty entry) and no entry holds
// a line break.
#include "common/TextCodec.h"
#include "common/compilation/TempList.h"
#include "FuzzSupport.h"

#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QString::fromLatin1(compilation::kTempListName), bytes);
    FUZZ_CHECK(!path.isEmpty());
    QString error;
    const QStringList lines = compilation::LoadTempList(fuzz::ScratchFolder(), &error);
    FUZZ_CHECK(error.isEmpty());
    FUZZ_CHECK(!QFile::exists(path));
    const QString text = TextCodec::DecodeAuto(bytes);
    const qsizetype expected = text.count(QLatin1Char('\n')) + (text.isEmpty() || text.endsWith(QLatin1Char('\n')) ? 0 : 1);
    FUZZ_CHECK(lines.size() == expected);
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    return 0;
}

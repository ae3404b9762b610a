// Fuzz harness of the update check's answer: what the web fetch component does with a fetched text
// (the part an item asks for, CutOut; the scan for image and link addresses) and the launcher's
// reading of the version file (ParseVersion, IsNewerVersion).
//
// Input: the answer as the server sends it, then optionally, each after a NUL byte, the three
// markers of an item's part (ScanFirst, ScanFrom, ScanTo). The component reads an answer one
// character per byte.
//
// Rules: the part is the whole answer without a first marker, else a piece of the answer; a version
// is read only from "major.minor" in decimal digits and reads back the same; every address found
// comes from a tag of its kind, so there are never more of them than such tags.
#include "launcher/UpdateCheck.h"
#include "platform/WebData.h"
#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QList<QByteArray> parts = fuzz::SplitAtNul(fuzz::Bytes(data, size), 4);
    const QString text = QString::fromLatin1(parts[0]);
    const QString page = launcher::UpdateAddress().toString();

    // The launcher's item asks for the whole text.
    const std::optional<QString> whole = WebData::CutOut(text, {}, {}, {});
    FUZZ_CHECK(whole && *whole == text);
    const std::optional<QString> cut = WebData::CutOut(text, QString::fromLatin1(parts[1]), QString::fromLatin1(parts[2]),
                                                       QString::fromLatin1(parts[3]));
    FUZZ_CHECK(parts[1].isEmpty() ? cut == text : !cut || text.contains(*cut));

    const std::optional<launcher::Version> version = launcher::ParseVersion(text);
    if (version) {
        FUZZ_CHECK(version->Major >= 0 && version->Minor >= 0);
        const std::optional<launcher::Version> again = launcher::ParseVersion(
            QStringLiteral("%1.%2").arg(version->Major).arg(version->Minor));
        FUZZ_CHECK(again && again->Major == version->Major && again->Minor == version->Minor);
    }
    const launcher::Version current = launcher::CurrentVersion();
    FUZZ_CHECK(!launcher::IsNewerVersion(text, current) || version);
    FUZZ_CHECK(!launcher::IsNewerVersion(QStringLiteral("%1.%2").arg(current.Major).arg(current.Minor), current));

    const qsizetype images = text.count(QLatin1String("<IMG"), Qt::CaseInsensitive);
    for (TImageType type : {TImageType::itAll, TImageType::itGIF, TImageType::itJPG, TImageType::itPNG})
        FUZZ_CHECK(WebData::ImageAddresses(text, page, type).size() <= images);
    const qsizetype links = text.count(QLatin1String("<A"), Qt::CaseInsensitive);
    FUZZ_CHECK(WebData::LinkAddresses(text, page, {}).size() <= links);
    FUZZ_CHECK(WebData::LinkAddresses(text, page, QStringLiteral(".ver")).size() <= links);
    return 0;
}

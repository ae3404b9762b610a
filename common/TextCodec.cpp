/*
 * Turns bytes into text by Windows code page number. A byte-order mark always overrides the page.
 * Otherwise UTF-8, UTF-16 and 1252 are decoded by Qt or a table, and any other page goes to iconv
 * under a name built from the number. Decode fails on any invalid byte, DecodeReplacing retries
 * with replacement characters, and DecodeAuto never fails.
 */
#include "common/TextCodec.h"

#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace TextCodec {

namespace {

// Windows-1252 bytes 0x80-0x9F; the five bytes Windows leaves undefined map to the C1 controls of
// the same value, as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte gives one character: 0x80 to 0x9F go through the table and every other byte keeps its
// value, so this never fails.
QString DecodeCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

std::optional<QString> DecodeStrict(QStringConverter::Encoding enc, QByteArrayView bytes)
{
    // Stateless, so nothing carries over between calls; any invalid sequence sets hasError and
    // fails the whole text.
    QStringDecoder decoder(enc, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// 28591 to 28606 become ISO-8859-1 to -16, so 28605 gives ISO-8859-15. Any other number becomes
// "CP" plus the number, so 1251 gives "CP1251".
QByteArray IconvName(int codePage)
{
    switch (codePage) {
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 10000: return "MACINTOSH";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    return "CP" + QByteArray::number(codePage);
}

// Owns an iconv descriptor that converts to UTF-8. iconv_open reports failure as (iconv_t)-1,
// which valid() checks so the destructor never closes it.
struct Iconv {
    iconv_t cd;
    explicit Iconv(const QByteArray &from) : cd(iconv_open("UTF-8", from.constData())) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(cd);
    }
    bool valid() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// With `replace`, a byte the code page does not define becomes U+FFFD and the rest is decoded;
// without it such a byte fails the whole text.
std::optional<QString> DecodeIconv(int codePage, QByteArrayView bytes, bool replace = false)
{
    Iconv conv(IconvName(codePage));
    if (!conv.valid())
        return std::nullopt;
    QByteArray out;
    // Four output bytes per input byte plus slack covers typical text; grow() handles the rest.
    out.resize(bytes.size() * 4 + 16);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *dst = out.data();
    size_t outLeft = size_t(out.size());
    const auto grow = [&] {
        // The offset is kept because resizing may move the buffer and leave dst pointing at freed
        // memory.
        const qsizetype used = dst - out.data();
        out.resize(out.size() * 2);
        dst = out.data() + used;
        outLeft = size_t(out.size() - used);
    };
    while (inLeft > 0) {
        if (iconv(conv.cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        if (!replace)
            return std::nullopt;   // invalid or incomplete sequence
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        while (outLeft < sizeof kReplacement)
            grow();
        std::memcpy(dst, kReplacement, sizeof kReplacement - 1);
        dst += sizeof kReplacement - 1;
        outLeft -= sizeof kReplacement - 1;
        // Skips exactly the one offending byte and resumes after it.
        ++in;
        --inLeft;
    }
    // The call with no input flushes any pending shift state; if it fails, the text fails even in
    // replacing mode.
    if (iconv(conv.cd, nullptr, nullptr, &dst, &outLeft) == size_t(-1))
        return std::nullopt;
    out.resize(dst - out.data());
    return QString::fromUtf8(out);
}

}   // namespace

// The length is set to the mark's size, or 0 when there is no mark.
Bom DetectBom(const QByteArray &bytes, int *length)
{
    Bom bom = Bom::None;
    int len = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom = Bom::Utf8;
        len = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        bom = Bom::Utf16LE;
        len = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        bom = Bom::Utf16BE;
        len = 2;
    }
    if (length)
        *length = len;
    return bom;
}

bool IsValidUtf8(const QByteArray &bytes) { return DecodeStrict(QStringConverter::Utf8, bytes).has_value(); }

bool IsKnownCodePage(int codePage)
{
    if (codePage == 65001 || codePage == 1200 || codePage == 1201 || codePage == 1252)
        return true;
    // Any other page counts as known when iconv can open a converter for its name.
    return codePage > 0 && Iconv(IconvName(codePage)).valid();
}

std::optional<QString> Decode(const QByteArray &bytes, int codePage)
{
    int bomLength = 0;
    const QByteArrayView body = QByteArrayView(bytes);
    // A mark wins over codePage, and the body after it is decoded strictly in the mark's encoding.
    switch (DetectBom(bytes, &bomLength)) {
    case Bom::Utf8: return DecodeStrict(QStringConverter::Utf8, body.sliced(bomLength));
    case Bom::Utf16LE: return DecodeStrict(QStringConverter::Utf16LE, body.sliced(bomLength));
    case Bom::Utf16BE: return DecodeStrict(QStringConverter::Utf16BE, body.sliced(bomLength));
    case Bom::None: break;
    }
    // Without a given page, strict UTF-8 is tried, then 1252, which cannot fail; so without a mark
    // this never returns nothing.
    if (codePage <= 0) {
        if (auto utf8 = DecodeStrict(QStringConverter::Utf8, body))
            return utf8;
        return DecodeCp1252(bytes);
    }
    switch (codePage) {
    case 65001: return DecodeStrict(QStringConverter::Utf8, body);
    case 1200: return DecodeStrict(QStringConverter::Utf16LE, body);
    case 1201: return DecodeStrict(QStringConverter::Utf16BE, body);
    case 1252: return DecodeCp1252(bytes);
    default: return DecodeIconv(codePage, body);
    }
}

std::optional<QString> DecodeReplacing(const QByteArray &bytes, int codePage)
{
    if (auto text = Decode(bytes, codePage))
        return text;
    // Qt's decoders put U+FFFD for what they cannot decode.
    int bomLength = 0;
    const QByteArrayView body = QByteArrayView(bytes);
    switch (DetectBom(bytes, &bomLength)) {
    case Bom::Utf8: return QStringDecoder(QStringConverter::Utf8).decode(body.sliced(bomLength));
    case Bom::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE).decode(body.sliced(bomLength));
    case Bom::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE).decode(body.sliced(bomLength));
    case Bom::None: break;
    }
    // A page of 0 or below, or 1252, cannot get here without a mark, since Decode never fails for
    // them.
    switch (codePage) {
    case 65001: return QStringDecoder(QStringConverter::Utf8).decode(body);
    case 1200: return QStringDecoder(QStringConverter::Utf16LE).decode(body);
    case 1201: return QStringDecoder(QStringConverter::Utf16BE).decode(body);
    default: return DecodeIconv(codePage, body, true);
    }
}

QString DecodeAuto(const QByteArray &bytes)
{
    if (auto text = Decode(bytes, 0))
        return *text;
    // A byte-order mark followed by damaged data: keep what can be read.
    int bomLength = 0;
    // Decode with page 0 fails only after a mark, so the default branch serves a damaged UTF-8
    // mark, and mid skips the mark's bytes.
    switch (DetectBom(bytes, &bomLength)) {
    case Bom::Utf16LE: return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(bomLength));
    case Bom::Utf16BE: return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(bomLength));
    default: return QStringDecoder(QStringConverter::Utf8).decode(bytes.mid(bomLength));
    }
}

}   // namespace TextCodec

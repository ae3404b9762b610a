#include "engine/audio/CdText.h"

#include <QMap>
#include <algorithm>
#include <iconv.h>

namespace tessamond::audio {

namespace {

constexpr int kTextBytes = 12;
constexpr int kSizePacks = 3;
constexpr int kMaxTextPacks = kCdTextMaxPacksPerBlock - kSizePacks;
constexpr int kLanguageEnglish = 0x09;
constexpr int kLanguageJapanese = 0x69;
const char *const kFieldNames[kCdTextFieldCount] = {"title",    "performer", "songwriter", "composer",
                                                    "arranger", "message",   "code"};

int packType(int field) { return field == ctCode ? 0x8E : 0x80 + field; }

// Converts with iconv, replacing every character the target lacks by '?'.
QByteArray iconvConvert(const QByteArray &in, const char *to, const char *from, bool *replaced)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out(in.size() * 4 + 8, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break;   // cannot happen with the room given
        // Skip one character of the source (a whole UTF-8 sequence, or one byte) and put '?'.
        size_t skip = 1;
        if (from[0] == 'U') {
            while (skip < srcLeft && (uchar(src[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        src += skip;
        srcLeft -= skip;
        if (dstLeft > 0) {
            *dst++ = '?';
            --dstLeft;
        }
        if (replaced)
            *replaced = true;
    }
    iconv_close(cd);
    out.resize(out.size() - int(dstLeft));
    return out;
}

QString cleaned(QString s)
{
    // A NUL would end the text early and a lone TAB means "same as the previous track".
    for (QChar &c : s)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return s;
}

QByteArray encode(const QString &text, CdTextCharset cs, bool *replaced)
{
    const QString s = cleaned(text);
    if (cs == CdTextCharset::MsJis)
        return iconvConvert(s.toUtf8(), "CP932", "UTF-8", replaced);
    QByteArray out = s.toLatin1();
    for (QChar c : s)
        if (c.unicode() > (cs == CdTextCharset::Ascii ? 0x7F : 0xFF))
            *replaced = true;
    return out;
}

QString decode(const QByteArray &bytes, CdTextCharset cs)
{
    if (cs == CdTextCharset::MsJis)
        return QString::fromUtf8(iconvConvert(bytes, "UTF-8", "CP932", nullptr));
    return QString::fromLatin1(bytes);
}

void putCrc(char *pack)
{
    const quint16 crc = cdTextCrc(pack);
    pack[16] = char(crc >> 8);
    pack[17] = char(crc & 0xFF);
}

// Where a text's characters end once encoded: bytesAt[k] and unitsAt[k] are the bytes and the
// QString length of its first k + 1 characters (a character beyond the BMP is one character, never
// split). `encoded` is encode()'s result for the whole text.
struct CharSizes {
    QVector<qsizetype> bytesAt, unitsAt;
};

CharSizes charSizes(const QString &text, const QByteArray &encoded, CdTextCharset cs)
{
    CharSizes c;
    c.bytesAt.reserve(text.size());
    c.unitsAt.reserve(text.size());
    // MS-JIS: each character of the source is one character of the result, of one byte or of two
    // (a lead byte 0x81-0x9F or 0xE0-0xFC). toLatin1 gives one byte for each QChar.
    const bool msJis = cs == CdTextCharset::MsJis;
    qsizetype at = 0, bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
        qsizetype n = pair ? 2 : 1;
        if (msJis) {
            const uchar lead = at < encoded.size() ? uchar(encoded[at]) : 0;
            n = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
        }
        at += n;
        bytes += n;
        c.bytesAt.append(bytes);
        c.unitsAt.append(i);
    }
    // A result that does not match counts two bytes for every character: never less than it takes.
    if (msJis && at != encoded.size())
        for (qsizetype k = 0; k < c.bytesAt.size(); ++k)
            c.bytesAt[k] = (k + 1) * 2;
    return c;
}

struct BlockPlan {
    int block = 0;
    CdTextCharset charset = CdTextCharset::Latin1;
    int language = kLanguageEnglish;
    QByteArray textPacks;   // without the size packs
    int packCount[16] = {};
};

// One block's texts, shortened until they fit, as packs (CRC set, size packs still missing).
BlockPlan planBlock(const CdTextData &data, int block, CdTextCharset cs, QStringList *notes)
{
    BlockPlan plan;
    plan.block = block;
    plan.charset = cs;
    plan.language = cs == CdTextCharset::MsJis ? kLanguageJapanese : kLanguageEnglish;
    const bool dbcs = cs == CdTextCharset::MsJis;
    const int tracks = int(data.tracks.size());
    const int firstTrack = data.firstTrack;
    // texts[field][t]: t = 0 the disc, t >= 1 the tracks in order.
    QVector<QVector<QString>> texts(kCdTextFieldCount, QVector<QString>(tracks + 1));
    QVector<QVector<QByteArray>> bytes(kCdTextFieldCount, QVector<QByteArray>(tracks + 1));
    for (int f = 0; f < kCdTextFieldCount; ++f) {
        for (int t = 0; t <= tracks; ++t) {
            texts[f][t] = t == 0 ? data.disc[f] : data.tracks[t - 1][f];
            // Codes are plain ASCII in every block.
            bool ignored = false;
            bytes[f][t] = encode(texts[f][t], f == ctCode ? CdTextCharset::Ascii : cs, &ignored);
        }
    }
    // In a double-byte block readers take the text two bytes at a time and end it at two NULs on
    // an even offset; MS-JIS writes ASCII in one byte, so a text of an odd number of bytes gets one
    // NUL after it (which ends the text as well) before its terminator, keeping the next text aligned.
    auto storedBytes = [dbcs](int f, qsizetype size) {
        if (!dbcs || f == ctCode)
            return int(size) + 1;
        return int(size + size % 2) + 2;
    };
    auto stored = [&](int f, const QByteArray &b) { return storedBytes(f, b.size()); };
    auto fieldUsed = [&](int f) {
        return std::any_of(bytes[f].begin(), bytes[f].end(), [](const QByteArray &b) { return !b.isEmpty(); });
    };
    auto packsNeeded = [&]() {
        int total = 0;
        for (int f = 0; f < kCdTextFieldCount; ++f) {
            if (!fieldUsed(f))
                continue;
            qint64 n = 0;
            for (const QByteArray &b : bytes[f])
                n += stored(f, b);
            total += int((n + kTextBytes - 1) / kTextBytes);
        }
        return total;
    };
    // Texts that do not fit are cut to one length, the longest first: the largest length at which
    // the block fits is searched (each text's encoded size at every length is known beforehand, so
    // a try costs one step per text), then texts cut to it get one character back while they fit.
    // Codes are never shortened (99 ISRCs need 107 packs).
    QMap<QPair<int, int>, int> shortened;   // (field, t) -> original length
    if (packsNeeded() > kMaxTextPacks) {
        QVector<QVector<CharSizes>> sizes(ctCode, QVector<CharSizes>(tracks + 1));
        qsizetype longest = 0;
        for (int f = 0; f < ctCode; ++f)
            for (int t = 0; t <= tracks; ++t) {
                sizes[f][t] = charSizes(cleaned(texts[f][t]), bytes[f][t], cs);
                longest = std::max(longest, sizes[f][t].bytesAt.size());
            }
        // Packs needed with every text cut to `length` characters, or to its own entry of `lengths`.
        auto packsAt = [&](qsizetype length, const QVector<QVector<qsizetype>> *lengths) {
            int total = 0;
            for (int f = 0; f < kCdTextFieldCount; ++f) {
                qint64 n = 0;
                bool used = false;
                for (int t = 0; t <= tracks; ++t) {
                    qsizetype size = bytes[f][t].size();
                    if (f != ctCode) {
                        const CharSizes &c = sizes[f][t];
                        const qsizetype k = lengths ? (*lengths)[f][t] : std::min(length, c.bytesAt.size());
                        size = k == 0 ? 0 : c.bytesAt[k - 1];
                    }
                    used = used || size > 0;
                    n += storedBytes(f, size);
                }
                if (used)
                    total += int((n + kTextBytes - 1) / kTextBytes);
            }
            return total;
        };
        qsizetype low = 0, high = longest;   // fits at low; high does not fit
        while (high - low > 1) {
            const qsizetype mid = low + (high - low) / 2;
            (packsAt(mid, nullptr) <= kMaxTextPacks ? low : high) = mid;
        }
        QVector<QVector<qsizetype>> lengths(ctCode, QVector<qsizetype>(tracks + 1));
        for (int f = 0; f < ctCode; ++f)
            for (int t = 0; t <= tracks; ++t)
                lengths[f][t] = std::min(low, sizes[f][t].bytesAt.size());
        for (int f = 0; f < ctCode; ++f)
            for (int t = 0; t <= tracks; ++t) {
                if (lengths[f][t] >= sizes[f][t].bytesAt.size())
                    continue;
                ++lengths[f][t];
                if (packsAt(0, &lengths) > kMaxTextPacks)
                    --lengths[f][t];
            }
        for (int f = 0; f < ctCode; ++f)
            for (int t = 0; t <= tracks; ++t) {
                const CharSizes &c = sizes[f][t];
                if (lengths[f][t] >= c.bytesAt.size())
                    continue;
                shortened.insert({f, t}, int(texts[f][t].size()));
                texts[f][t].truncate(lengths[f][t] == 0 ? 0 : c.unitsAt[lengths[f][t] - 1]);
            }
    }
    bool replaced = false;
    for (int f = 0; f < kCdTextFieldCount; ++f)
        for (int t = 0; t <= tracks; ++t)
            bytes[f][t] = encode(texts[f][t], f == ctCode ? CdTextCharset::Ascii : cs, &replaced);
    if (replaced) {
        *notes << QStringLiteral("CD-Text block %1 (%2): characters it cannot hold were replaced by '?'")
                      .arg(block)
                      .arg(dbcs ? QStringLiteral("MS-JIS") : QStringLiteral("ISO 8859-1"));
    }
    for (auto it = shortened.cbegin(); it != shortened.cend(); ++it) {
        const int f = it.key().first, t = it.key().second;
        const QString owner = t == 0 ? QStringLiteral("the disc")
                                     : QStringLiteral("track %1").arg(firstTrack + t - 1, 2, 10, QLatin1Char('0'));
        *notes << QStringLiteral("CD-Text too long: the %1 of %2 was shortened from %3 to %4 characters")
                      .arg(QLatin1String(kFieldNames[f]), owner)
                      .arg(it.value())
                      .arg(texts[f][t].size());
    }
    // Lay the packs out.
    int seq = 0;
    for (int f = 0; f < kCdTextFieldCount; ++f) {
        if (!fieldUsed(f))
            continue;
        const bool pairs = dbcs && f != ctCode;
        QByteArray stream;
        QVector<int> owner;      // per byte: index t of the text it belongs to
        QVector<int> position;   // per byte: characters of that text before it
        for (int t = 0; t <= tracks; ++t) {
            const QByteArray &b = bytes[f][t];
            const int n = stored(f, b);
            for (int i = 0; i < n; ++i) {
                owner.append(t);
                position.append(pairs ? i / 2 : i);
            }
            stream += b;
            stream += QByteArray(n - b.size(), '\0');
        }
        const int packs = int((stream.size() + kTextBytes - 1) / kTextBytes);
        stream.append(QByteArray(packs * kTextBytes - stream.size(), '\0'));
        for (int p = 0; p < packs; ++p) {
            char pack[kCdTextPackSize] = {};
            const int at = p * kTextBytes;
            const int t = owner[at];
            pack[0] = char(packType(f));
            pack[1] = char(t == 0 ? 0 : firstTrack + t - 1);
            pack[2] = char(seq++);
            pack[3] = char((pairs ? 0x80 : 0) | (block << 4) | qMin(position[at], 15));
            std::copy_n(stream.constData() + at, kTextBytes, pack + 4);
            putCrc(pack);
            plan.textPacks.append(pack, kCdTextPackSize);
        }
        plan.packCount[packType(f) - 0x80] = packs;
    }
    plan.packCount[0x0F] = kSizePacks;
    return plan;
}

// True when ISO 8859-1 holds every text: the second block would then repeat the first.
bool fitsLatin1(const CdTextData &data)
{
    auto fits = [](const CdTextFields &f) {
        return std::all_of(f.begin(), f.end(), [](const QString &s) {
            return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 0xFF; });
        });
    };
    return fits(data.disc) && std::all_of(data.tracks.begin(), data.tracks.end(), fits);
}

}   // namespace

bool CdTextData::isEmpty() const
{
    auto empty = [](const CdTextFields &f) {
        return std::all_of(f.begin(), f.end(), [](const QString &s) { return s.isEmpty(); });
    };
    return empty(disc) && std::all_of(tracks.begin(), tracks.end(), empty);
}

CdTextFields CdTextData::fieldsOf(int track) const
{
    if (track == 0)
        return disc;
    const int i = track - firstTrack;
    return i >= 0 && i < tracks.size() ? tracks[i] : CdTextFields{};
}

quint16 cdTextCrc(const char *pack)
{
    quint16 crc = 0;
    for (int i = 0; i < 16; ++i) {
        crc ^= quint16(uchar(pack[i])) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return quint16(~crc);
}

CdTextPacked packCdText(const CdTextData &data, bool unicodeMode)
{
    CdTextPacked result;
    if (data.isEmpty())
        return result;
    QVector<BlockPlan> plans;
    plans << planBlock(data, 0, CdTextCharset::Latin1, &result.notes);
    if (unicodeMode && !fitsLatin1(data))
        plans << planBlock(data, 1, CdTextCharset::MsJis, &result.notes);
    const int lastTrack = data.firstTrack + qMax(0, int(data.tracks.size()) - 1);
    for (const BlockPlan &plan : plans) {
        uchar info[3 * kTextBytes] = {};
        info[0] = uchar(plan.charset);
        info[1] = uchar(data.firstTrack);
        info[2] = uchar(data.tracks.isEmpty() ? data.firstTrack : lastTrack);
        info[3] = 0;   // no copy protection flags
        for (int i = 0; i < 16; ++i)
            info[4 + i] = uchar(plan.packCount[i]);
        for (const BlockPlan &other : plans) {
            info[20 + other.block] = uchar(other.textPacks.size() / kCdTextPackSize + kSizePacks - 1);
            info[28 + other.block] = uchar(other.language);
        }
        result.packs += plan.textPacks;
        int seq = int(plan.textPacks.size() / kCdTextPackSize);
        for (int p = 0; p < kSizePacks; ++p) {
            char pack[kCdTextPackSize] = {};
            pack[0] = char(0x8F);
            pack[1] = char(p);
            pack[2] = char(seq++);
            pack[3] = char(plan.block << 4);
            std::copy_n(reinterpret_cast<const char *>(info) + p * kTextBytes, kTextBytes, pack + 4);
            putCrc(pack);
            result.packs.append(pack, kCdTextPackSize);
        }
    }
    return result;
}

QVector<CdTextBlock> parseCdText(const QByteArray &packs, int *badPacks)
{
    if (badPacks)
        *badPacks = 0;
    // Good packs by block, keyed by sequence number.
    QMap<int, QMap<int, QByteArray>> blocks;
    for (qsizetype at = 0; at + kCdTextPackSize <= packs.size(); at += kCdTextPackSize) {
        const char *p = packs.constData() + at;
        const quint16 crc = quint16((uchar(p[16]) << 8) | uchar(p[17]));
        const int type = uchar(p[0]);
        if (cdTextCrc(p) != crc || type < 0x80 || type > 0x8F) {
            if (badPacks)
                ++*badPacks;
            continue;
        }
        blocks[(uchar(p[3]) >> 4) & 7].insert(uchar(p[2]), QByteArray(p, kCdTextPackSize));
    }
    QVector<CdTextBlock> result;
    for (auto b = blocks.cbegin(); b != blocks.cend(); ++b) {
        CdTextBlock block;
        block.block = b.key();
        QByteArray info;
        for (const QByteArray &p : b.value())
            if (uchar(p[0]) == 0x8F && uchar(p[1]) < kSizePacks)
                info.append(p.mid(4, kTextBytes));
        int first = 1, last = 0;
        if (info.size() >= 3 * kTextBytes) {
            const int cs = uchar(info[0]);
            block.charset = cs == 0x80 ? CdTextCharset::MsJis : cs == 0x01 ? CdTextCharset::Ascii : CdTextCharset::Latin1;
            first = qMax(1, int(uchar(info[1])));
            last = uchar(info[2]);
            block.language = uchar(info[28 + block.block]);
        }
        block.data.firstTrack = first;
        auto fieldsFor = [&](int track) -> CdTextFields * {
            if (track == 0)
                return &block.data.disc;
            if (track < first || track > 99)
                return nullptr;
            while (block.data.tracks.size() <= track - first)
                block.data.tracks.append(CdTextFields{});
            return &block.data.tracks[track - first];
        };
        for (int f = 0; f < kCdTextFieldCount; ++f) {
            // Packs of one type follow each other; a gap in their sequence numbers means lost packs.
            // Each unbroken run restarts at its first pack's track; a text cut by the gap is dropped
            // rather than given to the wrong track.
            QVector<QByteArray> run;
            int lastSeq = -2;
            auto flush = [&] {
                if (run.isEmpty())
                    return;
                const QByteArray &head = run.first();
                const bool dbcs = (uchar(head[3]) & 0x80) != 0;
                const bool partial = (uchar(head[3]) & 0x0F) != 0;
                int track = uchar(head[1]) & 0x7F;
                QByteArray stream;
                for (const QByteArray &p : run)
                    stream += p.mid(4, kTextBytes);
                run.clear();
                const CdTextCharset cs = f == ctCode ? CdTextCharset::Ascii : block.charset;
                QString previous;
                bool skip = partial;
                qsizetype i = 0;
                while (i < stream.size() && (last == 0 || track <= last)) {
                    QByteArray raw;
                    bool terminated = false;
                    if (dbcs) {
                        // Two bytes at a time; two NULs end the text, a single NUL (the filler after
                        // an odd number of bytes) ends its characters.
                        for (; i + 1 < stream.size(); i += 2) {
                            if (stream[i] == '\0' && stream[i + 1] == '\0') {
                                terminated = true;
                                i += 2;
                                break;
                            }
                            raw += stream[i];
                            raw += stream[i + 1];
                        }
                        if (!terminated)
                            i = stream.size();
                        if (const qsizetype nul = raw.indexOf('\0'); nul >= 0)
                            raw.truncate(nul);
                    } else {
                        qsizetype end = i;
                        while (end < stream.size() && stream[end] != '\0')
                            ++end;
                        raw = stream.mid(i, end - i);
                        terminated = end < stream.size();
                        i = end + 1;
                    }
                    if (!terminated)
                        break;   // a text cut off by a lost pack, or padding
                    if (!skip) {
                        const QString text = (raw == "\t" || raw == "\t\t") ? previous : decode(raw, cs);
                        if (CdTextFields *target = fieldsFor(track))
                            (*target)[f] = text;
                        previous = text;
                    }
                    skip = false;
                    ++track;
                }
            };
            for (auto it = b.value().cbegin(); it != b.value().cend(); ++it) {
                if (uchar(it.value()[0]) != packType(f))
                    continue;
                if (it.key() != lastSeq + 1)
                    flush();
                run << it.value();
                lastSeq = it.key();
            }
            flush();
        }
        if (last >= first) {
            while (block.data.tracks.size() < last - first + 1)
                block.data.tracks.append(CdTextFields{});
        }
        result.append(block);
    }
    return result;
}

}   // namespace tessamond::audio

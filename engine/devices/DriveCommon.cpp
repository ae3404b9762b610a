/*
 * Shared helpers behind the Drive interface. They classify medium type codes and give their
 * defaults, hold a drive and take its medium mark before a write, read and store pieces of a
 * DataSource, derive the extended medium type from a TrackMix, find file systems by their volume
 * descriptors, and build raw Mode 1 sectors. The range tests depend on the declaration order of
 * the mtc codes. storePiece chooses between a direct file copy and buffered reads through
 * readUpTo, draining the BackgroundWriter before any copy. makeRawMode1Sector and eccBlock share
 * tables that are built once, and the P parity must be in place before the Q parity is computed
 * over it.
 */
#include "engine/io/BackgroundWriter.h"
#include "engine/devices/Drive.h"

#include <array>
#include <cstring>

namespace tessamond::devices {

QString mediumTypeText(int code)
{
    switch (code) {
    case mtcNone: return QStringLiteral("No disc");
    case mtcCD_ROM: return QStringLiteral("CD-ROM");
    case mtcCD_R: return QStringLiteral("CD-R");
    case mtcCD_RW: return QStringLiteral("CD-RW");
    case mtcDVD_ROM: return QStringLiteral("DVD-ROM");
    case mtcDVD_R: return QStringLiteral("DVD-R");
    case mtcDVD_RAM: return QStringLiteral("DVD-RAM");
    case mtcDVD_RW_RO: return QStringLiteral("DVD-RW (restricted overwrite)");
    case mtcDVD_RW: return QStringLiteral("DVD-RW");
    case mtcDVD_RW_SR: return QStringLiteral("DVD-RW (sequential)");
    case mtcDVD_PLUS_RW: return QStringLiteral("DVD+RW");
    case mtcDVD_PLUS_R: return QStringLiteral("DVD+R");
    case mtcDDCD_ROM: return QStringLiteral("DDCD-ROM");
    case mtcDDCD_R: return QStringLiteral("DDCD-R");
    case mtcDDCD_RW: return QStringLiteral("DDCD-RW");
    case mtcDVD_RDL_Plus: return QStringLiteral("DVD+R DL");
    case mtcDVD_RWDL_Plus: return QStringLiteral("DVD+RW DL");
    case mtcDVD_MRDL: return QStringLiteral("DVD-R DL");
    case mtcBluray_R: return QStringLiteral("BD-R");
    case mtcBluray_RE: return QStringLiteral("BD-RE");
    case mtcBluray_ROM: return QStringLiteral("BD-ROM");
    case mtcBluray_R_RRM: return QStringLiteral("BD-R RRM");
    case mtcHDDVD_ROM: return QStringLiteral("HD DVD-ROM");
    case mtcHDDVD_R: return QStringLiteral("HD DVD-R");
    case mtcHDDVD_RAM: return QStringLiteral("HD DVD-RAM");
    case mtcHDDVD_RW: return QStringLiteral("HD DVD-RW");
    case mtcHDDVD_R_DL: return QStringLiteral("HD DVD-R DL");
    case mtcHDDVD_RW_DL: return QStringLiteral("HD DVD-RW DL");
    default: return QStringLiteral("Unknown disc");
    }
}

// These three range tests hold only as long as the mtc codes keep their declaration order.
bool isCdMedium(int code) { return code >= mtcCD_ROM && code <= mtcCD_RW; }
bool isDvdMedium(int code) { return code >= mtcDVD_ROM && code <= mtcDVD_MRDL; }
bool isBluRayMedium(int code) { return code >= mtcBluray_R && code <= mtcHDDVD_RW_DL; }

bool isOverwritableMedium(int code)
{
    switch (code) {
    case mtcDVD_RW_RO:
    case mtcDVD_RW:
    case mtcDVD_RW_SR:
    case mtcDVD_PLUS_RW:
    case mtcDVD_RWDL_Plus:
    case mtcBluray_RE: return true;
    default: return false;
    }
}

// Every overwritable medium, and CD-RW, which is rewritten only after an erase.
bool isErasableMedium(int code) { return code == mtcCD_RW || isOverwritableMedium(code); }

bool isWritableMedium(int code)
{
    switch (code) {
    case mtcNone:
    case mtcCD_ROM:
    case mtcDVD_ROM:
    case mtcDDCD_ROM:
    case mtcBluray_ROM:
    case mtcHDDVD_ROM: return false;
    // Any other code from 1 to mtcHDDVD_RW_DL counts as writable; zero, negative codes and codes
    // past the last known one do not.
    default: return code > 0 && code <= mtcHDDVD_RW_DL;
    }
}

int speedUnitForMedium(int code)
{
    // 150 KB/s is a CD's 1x. Only BD-R and BD-RE get 4495; every other code, unknown ones
    // included, falls back to 1385.
    if (isCdMedium(code))
        return 150;
    if (code == mtcBluray_R || code == mtcBluray_RE)
        return 4495;
    return 1385;
}

QString writeMethodName(int method)
{
    switch (method) {
    case wmTAO: return QStringLiteral("tao");
    case wmDAO: return QStringLiteral("dao");
    case wmDAO96: return QStringLiteral("dao96");
    default: return {};
    }
}

qint64 defaultCapacitySectors(int code)
{
    if (isCdMedium(code))
        return 359847;   // 80 minutes
    // The switch runs before the DVD range test, so these codes keep their own capacities. The
    // DDCD codes get twice the CD figure.
    switch (code) {
    case mtcDVD_RDL_Plus:
    case mtcDVD_RWDL_Plus:
    case mtcDVD_MRDL: return 4173824;
    case mtcDDCD_ROM:
    case mtcDDCD_R:
    case mtcDDCD_RW: return 2 * 359847;
    default: break;
    }
    if (isDvdMedium(code))
        return 2295104;
    if (isBluRayMedium(code))
        return 12219392;
    // mtcNone, and any code that matches no test, gives 0.
    return 0;
}

int mediumCodeForProfile(int profile)
{
    // The profiles 0x15 and 0x16 both give mtcDVD_MRDL. Some codes, such as mtcDVD_RW and the DDCD
    // ones, come from no profile.
    switch (profile) {
    case 0x08: return mtcCD_ROM;
    case 0x09: return mtcCD_R;
    case 0x0A: return mtcCD_RW;
    case 0x10: return mtcDVD_ROM;
    case 0x11: return mtcDVD_R;
    case 0x12: return mtcDVD_RAM;
    case 0x13: return mtcDVD_RW_RO;
    case 0x14: return mtcDVD_RW_SR;
    case 0x15:
    case 0x16: return mtcDVD_MRDL;
    case 0x1A: return mtcDVD_PLUS_RW;
    case 0x1B: return mtcDVD_PLUS_R;
    case 0x2A: return mtcDVD_RWDL_Plus;
    case 0x2B: return mtcDVD_RDL_Plus;
    case 0x40: return mtcBluray_ROM;
    case 0x41: return mtcBluray_R;
    case 0x42: return mtcBluray_R_RRM;
    case 0x43: return mtcBluray_RE;
    case 0x50: return mtcHDDVD_ROM;
    case 0x51: return mtcHDDVD_R;
    case 0x52: return mtcHDDVD_RAM;
    case 0x53: return mtcHDDVD_RW;
    case 0x58: return mtcHDDVD_R_DL;
    case 0x5A: return mtcHDDVD_RW_DL;
    default: return mtcNone;
    }
}

bool holdAndMark(Drive &drive, std::shared_ptr<void> &held, QByteArray &mark, Status &st)
{
    mark.clear();
    if (!drive.hold(held, st))
        return false;
    // A separate Status keeps a failing mediumMark from overwriting st. The empty mark that
    // results means WriteParams::placedOn is not compared.
    Status unknown;
    if (!drive.mediumMark(mark, unknown))
        mark.clear();
    // Success depends only on the hold.
    return st.set(0, {});
}

bool refuseChangedMedium(const QString &drive, Status &st)
{
    return st.set(Err::MediumChanged, QStringLiteral("The disc in drive %1 was written or erased by another job after "
                                                     "this burn was prepared; nothing was written. Start the burn again.")
                                          .arg(drive));
}

// Loops because read() may return fewer bytes than asked. A read of 0 stops early, so filled <
// want means the source ended, yet the call still succeeds.
bool readUpTo(DataSource &source, char *buf, qint64 want, qint64 &filled, Status &st)
{
    filled = 0;
    while (filled < want) {
        qint64 got = 0;
        if (!source.read(buf + filled, want - filled, got, st))
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    return st.set(0);
}

bool storePiece(DataSource &source, int fd, BackgroundWriter &writer, char *buf, qint64 bufBytes, qint64 want, qint64 &got,
                bool &copied, Status &st)
{
    got = 0;
    copied = false;
    // A negative fd, or a source with no direct data at its position, goes straight to the
    // buffered read.
    if (fd >= 0 && source.directBytes() > 0) {
        // Waiting for the writer also means it no longer reads buf, so buf can be refilled below.
        if (!writer.finish(st))
            return false;
        if (!source.copyTo(fd, std::min(want, source.directBytes()), got, st))
            return false;
        // got 0 means the file systems refused the copy; the same bytes then go through the
        // buffered read.
        copied = got > 0;
        if (copied)
            return true;
    }
    // Up to where such data begins; at least a sector, so that a source never stalls. A piece
    // meant for a copy (much larger than buf) is read through buf when the copy was refused.
    want = std::min(want, bufBytes);
    // With want 1048576 and bufBytes 262144: if bytesBeforeDirect gives 4096, then want =
    // max(4096, 2048) = 4096; if it gives 0, then want = max(0, 2048) = 2048, so at least one
    // sector is always read.
    want = std::max(std::min(want, source.bytesBeforeDirect(want)), std::min<qint64>(want, kDataSectorSize));
    return readUpTo(source, buf, want, got, st);
}

void TrackMix::add(bool isAudio, bool inFirstSession)
{
    // tracks counts every call, which lets extendedMediumType recognise a disc without tracks.
    ++tracks;
    (isAudio ? audio : data) = true;
    if (inFirstSession)
        (isAudio ? firstAudio : firstData) = true;
}

// The tests run in this order and the first match wins. For example, an audio first session
// followed by a data session has firstData false and gives emtEnhanced, whatever the session
// count.
int extendedMediumType(const TrackMix &mix, int sessions)
{
    if (mix.tracks == 0)
        return emtUnknown;
    if (mix.audio && !mix.data)
        return emtAudioCD;
    if (mix.firstAudio && mix.firstData)
        return emtMixedMode;
    if (mix.firstAudio && mix.data)
        return emtEnhanced;
    if (sessions > 1)
        return emtMultisession;
    return emtData;
}

TFileSystemTypes detectFileSystems(SectorReader &reader, qint64 startLba, qint64 trackSectors)
{
    TFileSystemTypes fs = 0;
    QByteArray sector(kDataSectorSize, 0);
    Status st;
    // Volume descriptors from sector 16; the UDF recognition sequence follows the ISO terminator.
    for (qint64 s = 16; s < 16 + 64 && s < trackSectors; ++s) {
        if (!reader.readSectors(startLba + s, 1, sector.data(), kDataSectorSize, st))
            break;
        const auto *p = reinterpret_cast<const unsigned char *>(sector.constData());
        const QByteArray id = sector.mid(1, 5);
        // A CD001 descriptor of any other type, such as the terminator, adds nothing but lets the
        // scan go on to the UDF sequence.
        if (id == "CD001") {
            if (p[0] == 1) {
                fs |= fstISO9660;
            } else if (p[0] == 0 && sector.mid(7, 23).startsWith("EL TORITO SPECIFICATION")) {
                fs |= fstBootable;
            } else if (p[0] == 2) {
                // A supplementary descriptor counts as Joliet only when one of the three Joliet
                // escape sequences sits at offset 88.
                const char *esc = sector.constData() + 88;
                if (esc[0] == '%' && esc[1] == '/' && (esc[2] == '@' || esc[2] == 'C' || esc[2] == 'E'))
                    fs |= fstJoliet;
            }
        } else if (id == "NSR02" || id == "NSR03") {
            fs |= fstUDF;
        } else if (id == "BEA01" || id == "TEA01" || id == "BOOT2" || id == "CDW02") {
            // parts of the UDF recognition sequence
        } else {
            // The first unknown identifier ends the scan, so descriptors after it are never seen.
            break;
        }
    }
    // Returns fstUnknown instead of 0 when nothing was recognised.
    return fs == 0 ? TFileSystemTypes(fstUnknown) : fs;
}

// ---- raw Mode 1 sectors (ECMA-130): EDC and the P and Q parity of the Reed-Solomon product code.
namespace {

// f[i] is i shifted left one bit, reduced by the constant when bit 7 was set. b is indexed by i ^
// f[i] and gives back i. edc[i] is the remainder of byte i after eight one-bit steps, for the
// byte-at-a-time EDC.
struct EccTables {
    std::array<quint8, 256> f{};
    std::array<quint8, 256> b{};
    std::array<quint32, 256> edc{};
    EccTables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            const quint32 j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            f[i] = quint8(j);
            b[i ^ j] = quint8(i);
            quint32 e = i;
            for (int k = 0; k < 8; ++k)
                e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};

const EccTables &tables()
{
    // A function-local static, so the tables are built on first use, and C++ guarantees they are
    // initialised only once, even across threads.
    static const EccTables t;
    return t;
}

// Computes two parity bytes for each of majorCount vectors of minorCount bytes. Each vector steps
// by minorInc and wraps modulo the size it covers. The results go to dest[major] and dest[major +
// majorCount].
void eccBlock(const quint8 *src, quint32 majorCount, quint32 minorCount, quint32 majorMult, quint32 minorInc, quint8 *dest)
{
    const auto &t = tables();
    const quint32 size = majorCount * minorCount;
    for (quint32 major = 0; major < majorCount; ++major) {
        // Vectors start in byte pairs: majorMult 2 gives starts 0, 1, 2, 3…, and majorMult 86
        // gives 0, 1, 86, 87….
        quint32 index = (major >> 1) * majorMult + (major & 1);
        quint8 a = 0, b = 0;
        for (quint32 minor = 0; minor < minorCount; ++minor) {
            const quint8 v = src[index];
            index += minorInc;
            // Q vectors are diagonals: with size 52 * 43 = 2236, index 2240 wraps to 4.
            if (index >= size)
                index -= size;
            a ^= v;
            b ^= v;
            a = t.f[a];
        }
        a = t.b[t.f[a] ^ b];
        dest[major] = a;
        dest[major + majorCount] = a ^ b;
    }
}

// Handles only two decimal digits, so v must be 0..99; for example, 42 gives 0x42.
quint8 toBcd(int v) { return quint8(((v / 10) << 4) | (v % 10)); }

}   // namespace

void makeRawMode1Sector(qint64 lba, const char *userData, char *raw)
{
    auto *s = reinterpret_cast<quint8 *>(raw);
    std::memset(s, 0, kRawSectorSize);
    s[0] = 0;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0;
    // The address plus 150, as minutes, seconds and frames at 75 frames per second: lba 0 gives
    // 00:02:00, and lba 16 gives a = 166, i.e. 00:02:16. lba must be at least -150 and the minute
    // below 100.
    const qint64 a = lba + 150;
    s[12] = toBcd(int(a / (75 * 60)));
    s[13] = toBcd(int((a / 75) % 60));
    s[14] = toBcd(int(a % 75));
    s[15] = 1;
    std::memcpy(s + 16, userData, kDataSectorSize);
    quint32 edc = 0;
    const auto &t = tables();
    // The EDC covers sync, header and user data (bytes 0..2063) and is stored least significant
    // byte first at 0x810. The eight bytes after it stay zero from the memset.
    for (int i = 0; i < 16 + kDataSectorSize; ++i)
        edc = (edc >> 8) ^ t.edc[(edc ^ s[i]) & 0xFF];
    s[0x810] = quint8(edc);
    s[0x811] = quint8(edc >> 8);
    s[0x812] = quint8(edc >> 16);
    s[0x813] = quint8(edc >> 24);
    // P covers bytes 12..0x81B as 86 columns of 24 and must be written first, because Q covers
    // 12..0x8C7 as 52 diagonals of 43, which includes the P bytes. Q then fills the sector up to
    // its last byte.
    eccBlock(s + 12, 86, 24, 2, 86, s + 0x81C);
    eccBlock(s + 12, 52, 43, 86, 88, s + 0x8C8);
}

}   // namespace tessamond::devices

// Types shared by the engine component (linked into every program) and the engine library.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// ---- device access -------------------------------------------------------------------------

enum TASPIType { atSPTI = 0, atWinASPI = 1 };   // atWinASPI: the alternative scan method

struct TDeviceInfo {
    QString VendorID;
    QString ProductID;
    QString Revision;
    QChar DriveLetter;
    QString DeviceNode;   // e.g. /dev/sr0, or the emulated drive's name
    bool CanWrite = false;
    int MaxWriteSpeed = 0;   // KB/s
    int MaxReadSpeed = 0;    // KB/s
};

// ---- medium --------------------------------------------------------------------------------

enum TMediumTypeCode {
    mtcNone = 0,
    mtcCD_ROM = 1,
    mtcCD_R = 2,
    mtcCD_RW = 3,
    mtcDVD_ROM = 4,
    mtcDVD_R = 5,
    mtcDVD_RAM = 6,
    mtcDVD_RW_RO = 7,
    mtcDVD_RW = 8,
    mtcDVD_RW_SR = 9,
    mtcDVD_PLUS_RW = 10,
    mtcDVD_PLUS_R = 11,
    mtcDDCD_ROM = 12,
    mtcDDCD_R = 13,
    mtcDDCD_RW = 14,
    mtcDVD_RDL_Plus = 15,
    mtcDVD_RWDL_Plus = 16,
    mtcDVD_MRDL = 17,
    mtcBluray_R = 18,
    mtcBluray_RE = 19,
    mtcBluray_ROM = 20,
    mtcBluray_R_RRM = 21,
    mtcHDDVD_ROM = 22,
    mtcHDDVD_R = 23,
    mtcHDDVD_RAM = 24,
    mtcHDDVD_RW = 25,
    mtcHDDVD_R_DL = 26,
    mtcHDDVD_RW_DL = 27,
};

enum TMediumStatus { mtEmptyDisk = 0, mtIncompleteDisk = 1, mtCompleteDisk = 2, mtOtherDisk = 3 };

enum TExtendedMediumType { emtUnknown = 0, emtData = 1, emtAudioCD = 2, emtMixedMode = 3, emtEnhanced = 4, emtMultisession = 5 };

// Sizes of media, sessions and tracks count sectors, the disc's addressable blocks (on a CD a
// sector is 1/75 s: 2048 bytes of data in Mode 1, 2352 bytes of audio). The byte figures of
// TMediumInfo are sectors x 2048 on every medium, audio CDs included, so that a CD's used space,
// its sessions and its tracks add up in one unit. (A BIN image of an audio CD takes 2352 bytes a
// sector; the progress of a burn counts the bytes streamed, 2352 a sector for audio.)
struct TMediumInfo {
    int MediumTypeCode = mtcNone;
    QString MediumType;   // display text, e.g. "DVD+R"
    int MediumStatus = mtEmptyDisk;
    int ExtendedMediumType = emtUnknown;
    qint64 MediumSize = 0;       // bytes: sectors x 2048
    qint64 MediumUsedSize = 0;   // bytes: sectors x 2048
    qint64 MediumFreeSize = 0;   // bytes: sectors x 2048
    int FirstSession = 0;
    int LastSession = 0;
    int FirstTrack = 0;
    int LastTrack = 0;
};

// Track file-system set: bit values.
enum TFileSystemType { fstUnknown = 1, fstISO9660 = 2, fstJoliet = 4, fstUDF = 8, fstBootable = 16 };
using TFileSystemTypes = int;

enum TTrackFormat { tfUnknown = 0, tfAudio = 1, tfMode1 = 2, tfMode2 = 3, tfDVD = 4 };

struct TSessionInfo {
    int SessionSize = 0;   // sectors (see TMediumInfo), the sum of its tracks' sizes
    int FirstTrack = 0;
    int LastTrack = 0;
    int StartAddress = 0;   // first sector of the session
};

struct TTrackInfo {
    int Size = 0;   // sectors (see TMediumInfo), up to the next track's start; 0 = empty track
    int Format = tfUnknown;
    TFileSystemTypes FileSystem = 0;
    int StartAddress = 0;
    int Session = 0;
};

struct TVolumeInfo {
    QString VolumeLabel;
};

// One directory tree of a data session, read on its own. dtAuto: the one the engine prefers (UDF,
// then Joliet, then Rock Ridge, then plain ISO 9660).
enum TDiscTree { dtAuto = 0, dtUDF = 1, dtJoliet = 2, dtRockRidge = 3, dtISO9660 = 4 };

// A file of a prepared project as one tree of the disc records it.
struct TRecordedFile {
    QString Path;           // in the project ("\DIR\FILE")
    QString RecordedPath;   // as the tree names it ("\DIR\FILE.TXT", without a version suffix)
    QString SourcePath;     // the local file it is written from; empty for a file of an earlier session
    qint64 Size = 0;
};
using TRecordedFiles = QVector<TRecordedFile>;
// The files of one tree of a prepared project.
struct TRecordedTree {
    TDiscTree Tree = dtAuto;
    TRecordedFiles Files;
};

// A source file looked up ahead of AddFile, on any thread, so that the thread that builds the
// project does not wait for the file system: the source's bytes as the file system names it and
// what lstat said. AddFile given a taken look-up trusts it instead of looking again: it is the
// source as the compilation is handed over, which the burn compares with what it reads (a source
// gone or changed since then fails the burn, as one changed after AddFile does).
struct TSourceCheck {
    QByteArray Local;       // the source path's own bytes
    struct stat Lstat {};   // valid when Error is 0
    int Error = -1;         // -1 not looked up; 0 found; otherwise lstat's errno

    bool Taken() const { return Error >= 0; }
    void Take() { Error = ::lstat(Local.constData(), &Lstat) == 0 ? 0 : (errno ? errno : ENOENT); }
    // The same, `leaf` looked up in the open folder `folder`.
    void TakeIn(int folder, const char *leaf)
    {
        Error = ::fstatat(folder, leaf, &Lstat, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : (errno ? errno : ENOENT);
    }
};

// Takes TSourceCheck look-ups by the source's folder: the folder of the last source stays open, so
// that a source of the same folder is found by its name alone instead of a walk of every folder of
// its path (sources mostly come folder by folder). One per thread, for one hand-over: a folder
// replaced later is not seen through a descriptor kept from before.
class TSourceLookup {
public:
    TSourceLookup() = default;
    ~TSourceLookup()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TSourceLookup(const TSourceLookup &) = delete;
    TSourceLookup &operator=(const TSourceLookup &) = delete;

    void Take(TSourceCheck &check)
    {
        const qsizetype slash = check.Local.lastIndexOf('/');
        const QByteArrayView folder(check.Local.constData(), slash + 1);
        if (slash < 0 || slash + 1 == check.Local.size()) {
            check.Take();   // no folder of its own, or a name ending in "/": as the path says
            return;
        }
        if (folder != QByteArrayView(folder_)) {
            if (fd_ >= 0)
                ::close(fd_);
            folder_ = folder.toByteArray();
            fd_ = ::open(folder_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd_ < 0)
            check.Take();   // the folder's own failure, as lstat of the path reports it
        else
            check.TakeIn(fd_, check.Local.constData() + slash + 1);
    }

private:
    QByteArray folder_;
    int fd_ = -1;
};

// ---- options -------------------------------------------------------------------------------

enum TBurnOption : uint32_t {
    osJolietFileSystem = 1u << 0,
    osRockRidgeFileSystem = 1u << 1,
    osFinalize = 1u << 2,
    osUnderrunProtection = 1u << 3,
    osPerformOPC = 1u << 4,
    osBootable = 1u << 5,
    osVerifyAfterBurn = 1u << 6,
    osEjectAfterBurn = 1u << 7,
    osTestWrite = 1u << 8,
};

// A set of TBurnOption values.
class TBurnOptionSet {
public:
    constexpr TBurnOptionSet() = default;
    constexpr TBurnOptionSet(std::initializer_list<TBurnOption> l)
    {
        for (auto o : l)
            bits_ |= o;
    }
    constexpr bool contains(TBurnOption o) const { return (bits_ & o) != 0; }
    constexpr void insert(TBurnOption o) { bits_ |= o; }
    constexpr void remove(TBurnOption o) { bits_ &= ~uint32_t(o); }
    constexpr void set(TBurnOption o, bool on) { on ? insert(o) : remove(o); }
    constexpr void clear() { bits_ = 0; }
    constexpr uint32_t bits() const { return bits_; }
    constexpr bool operator==(const TBurnOptionSet &) const = default;
private:
    uint32_t bits_ = 0;
};

enum TWriteMethod { wmDefault = 0, wmTAO = 1, wmDAO = 2, wmDAO96 = 3 };

struct TBurningOptions {
    int CacheSize = 4194304;   // bytes
    TBurnOptionSet Switches{osUnderrunProtection};
    QString BootImage;
    QString VolumeLabel;
    int WriteMethod = wmDefault;
    int Copies = 0;
};

enum TISOLevel { ilLevel1 = 0, ilLevel2 = 1, ilLevel3 = 2, ilLevelRomeo = 3 };

struct TISOInfo {
    int Level = ilLevel1;
    bool AddSuffix = false;
    bool AllowManyDirectories = false;
    bool AllowLowercaseNames = false;
    bool AllowLongISO9660Names = false;
    QString AbstractFileIdentifier;
    QString ApplicationIdentifier;
    QString BiblioIdentifier;
    QString CopyrightFileIdentifier;
    QString DataPreparerIdentifier;
    QString PublisherIdentifier;
    QString SetIdentifier;
    QString SystemIdentifier;
};

enum TBootPlatform { bp80x86 = 0, bpPowerPC = 1, bpMac = 2 };
// El Torito emulation: 0 none, 1 1.2 MB floppy, 2 1.44 MB floppy, 3 2.88 MB floppy, 4 hard disk.
enum TBootEmulation { beNoEmulation = 0, beFloppy12 = 1, beFloppy144 = 2, beFloppy288 = 3, beHardDisk = 4 };

struct TBootInfo {
    bool BootIndicator = true;
    QString DeveloperID;
    int LoadSegment = 0x7C0;   // 1984
    int PlatformID = bp80x86;
    int SectorCount = 1;
    int Emulation = beFloppy144;
};

enum TUDFVersion { uv102 = 0, uv150 = 1, uv200 = 2, uv201 = 3, uv250 = 4, uv260 = 5 };
enum TUDFPartitionType { upPhysical = 0, upVirtual = 1, upSparable = 2 };

struct TUDFOptions {
    int Version = uv102;
    int PartitionType = upPhysical;
    bool IsAvchdDisc = false;
};

struct TDVDVideoOptions {
    bool ForceUppercase = true;
};

struct TReadErrorCorrectionParams {
    bool ErrorCorrection = false;
    bool BlankBadSectors = false;
    int HardwareRetryCount = 1;
    int SoftwareRetryCount = 1;
};

// ---- project -------------------------------------------------------------------------------

enum TProjectType { ptNone = 0, ptData = 1, ptUDFDVD = 2, ptISOUDF = 3, ptVideoDVD = 4, ptAudio = 5 };
enum TSavePath { spDontSavePath = 0, spSavePath = 1 };
enum TFileAttribute : uint32_t { ftHidden = 1u << 0, ftDirectory = 1u << 1, ftReadOnly = 1u << 2 };
using TFileAttributes = uint32_t;

struct TFileEntry {
    QString FileName;
    QDateTime DateTime;
    qint64 FileSize = 0;
    TFileAttributes Attrib = 0;
    qint64 UserParam = 0;
    QString SourcePath;   // where the data comes from; empty for imported items and folders
};
using TFileEntries = QVector<TFileEntry>;

// ---- reading -------------------------------------------------------------------------------

enum TImageFormat { ffISO = 0, ffBin = 1 };

struct TCDTextTags {
    QString Title;
    QString Performer;
    QString Songwriter;
    QString Composer;
    QString Arranger;
    QString Message;
    QString UPC_EAN;   // disc: catalogue number; track: ISRC
};

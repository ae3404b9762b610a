// The engine's error codes and the one value every module reports a failure with.
//
// Each code is defined here once, with its meaning. A failure always carries a code and a clear
// text (Status); the component hands both to the programs as LastError and LastErrorText.
// The codes the programs interpret keep their numbers: 5, 9, 145 and 175. Every other code is
// the engine's own; new ones go into the block of their module (numbers free inside each block).
#pragma once

#include <QString>

namespace tessamond {

namespace Err {
constexpr int None = 0;

// ---- engine and devices (2-49) ------------------------------------------------------------------
constexpr int NotActive = 2;                // the engine is not active
constexpr int NoDevice = 3;                 // device number out of range, or no burn device selected
constexpr int ScanFailed = 5;               // the device scan failed (interpreted by the programs)
constexpr int NoMedium = 20;                // no disc in the drive
constexpr int MediumQueryFailed = 21;       // the disc could not be queried
constexpr int NotWriter = 22;               // the drive cannot write (or erase)
constexpr int MediumNotWritable = 23;       // closed, read-only or of the wrong kind
constexpr int NotErasable = 24;             // the disc cannot be erased
constexpr int EraseFailed = 25;             // erasing failed
constexpr int WriteFailed = 26;             // writing to the disc failed
constexpr int ReadFailed = 27;              // reading from the disc failed
constexpr int Aborted = 28;                 // stopped by the caller (Abort, cancel of a preparation)
constexpr int Busy = 29;                    // a burn, erase or image job already runs
constexpr int NoSuchSession = 30;           // the disc holds no such session
constexpr int NoSuchTrack = 31;             // the disc holds no such track
constexpr int CloseFailed = 32;             // closing the session failed
constexpr int NotPrepared = 33;             // burn, image or stream before a successful preparation
constexpr int ImageFileFailed = 34;         // the image file cannot be created or written
constexpr int NoSuchTree = 35;              // the session or project has no such directory tree
constexpr int MediumChanged = 36;           // the disc was written or erased after the session was placed on it
constexpr int NotAvailable = 40;            // the module behind the call is not part of this build
constexpr int ActivationFailed = 41;        // the engine library cannot be loaded or started
constexpr int DeviceCommandFailed = 42;     // a drive command failed
constexpr int InvalidArgument = 43;         // a value out of range, a call the engine refuses
constexpr int IncompatibleSession = 44;     // the session's file systems do not suit the project type
constexpr int LibraryUnavailable = 45;      // the engine library cannot be found, loaded or bound: reinstall

// ---- project: adding items, preparing (interpreted by the programs) ------------------------------
constexpr int AddFileFailed = 9;            // AddFile: missing or unreadable source, bad destination
constexpr int NotEnoughSpace = 145;         // Prepare: the compilation does not fit the disc
constexpr int FileTooLargeForIsoLevel = 175; // Prepare: a file too large for the chosen ISO level

// ---- audio CD project (301-399) ------------------------------------------------------------------
constexpr int NoTracks = 301;               // an audio CD without tracks
constexpr int UnknownTrack = 302;           // no track of that name
constexpr int InvalidIsrc = 303;            // not an ISRC
constexpr int InvalidCatalog = 304;         // not a catalogue number (UPC/EAN)
constexpr int InvalidPause = 305;           // a pause out of range
constexpr int TooManyTracks = 306;          // more than 99 tracks
constexpr int TrackTooShort = 307;          // a track of less than 4 seconds of audio
constexpr int InvalidRange = 308;           // a part of a source file that the file does not hold

// ---- project tree and image layout (1001-1099) ---------------------------------------------------
constexpr int BadPath = 1001;               // a path or name that is empty, malformed or has "\" or "/"
constexpr int NotFound = 1002;              // no item at that path
constexpr int AlreadyExists = 1003;         // a file of that name (or a folder where a file is meant)
constexpr int NotAFolder = 1004;            // the destination is a file
constexpr int TooDeep = 1005;               // folders deeper than 8 levels without AllowManyDirectories
constexpr int BootImageMissing = 1006;      // osBootable without a readable boot image
constexpr int BootImageSize = 1007;         // boot image size does not match the emulation
constexpr int BootSettings = 1008;          // platform, emulation, load segment or sector count invalid
constexpr int NoProjectType = 1009;         // Prepare with ptNone
constexpr int UnsupportedProjectType = 1010; // a type the layout cannot build (ptAudio) or no UDF writer
constexpr int SourceChanged = 1012;         // a source file vanished or changed size since it was added
constexpr int SourceUnreadable = 1013;      // a source file cannot be opened or read
constexpr int ImageTooLarge = 1014;         // more sectors than a 32-bit sector address can hold
constexpr int LayoutConflict = 1015;        // two writers want the same sectors (a program fault)
constexpr int NameTooLong = 1016;           // a name too long for the project or for a file system
constexpr int TooManyFolders = 1018;        // more folders than an ISO 9660 path table can number

// ---- UDF writer (1101-1199) ----------------------------------------------------------------------
constexpr int MissingVideoTs = 1101;        // DVD-Video without VIDEO_TS\VIDEO_TS.IFO
constexpr int FileTooLarge = 1103;          // more extents than one UDF file entry can list
constexpr int LinkTooLong = 1104;           // a symbolic link target that does not fit its entry

// ---- DVD-Video layout (1201-1299) ----------------------------------------------------------------
constexpr int DvdVideoIfoUnreadable = 1201; // an IFO file of VIDEO_TS that cannot be read or is not one
constexpr int DvdVideoLayout = 1202;        // the IFO files give addresses the files cannot be placed at
}  // namespace Err

// The result of an engine operation: code 0 = success, else an Err code with a clear text.
// A failing step sets it and returns false in one go: `return st.set(Err::NotFound, text);`.
struct Status {
    int code = 0;
    QString text;
    bool ok() const { return code == 0; }
    bool set(int c, const QString &t)
    {
        code = c;
        text = t;
        return c == 0;
    }
    void clear()
    {
        code = 0;
        text.clear();
    }
};

}  // namespace tessamond

// The engine's error codes and the one value every module reports a failure with.
//
// Each code is defined once, in the table below: its name, number, severity and the text a
// failure carries when its step has nothing more precise to say. A failure always carries a code
// and a clear text (Status); the component hands both to the programs as LastError and
// LastErrorText. The codes the programs interpret keep their numbers: 5, 9, 145 and 175 (and the
// programs compare against IncompatibleSession and LibraryUnavailable by name). Every other code
// is the engine's own; new ones go into the block of their module (numbers free inside each
// block). Two codes with one number do not compile.
#pragma once

#include <QString>

namespace tessamond {

// How grave a code is: Error a failed step, Warning a job that stopped or a part that is missing
// without anything being wrong, Note no failure at all.
enum class Severity { Note, Warning, Error };

// X(name, number, severity, default text)
#define TSM_ENGINE_ERRORS(X)                                                                                                     \
    X(None, 0, Note, "No error")                                                                                                 \
    /* ---- engine and devices (2-49) ---- */                                                                                    \
    X(NotActive, 2, Error, "The engine is not active")                                                                           \
    X(NoDevice, 3, Error, "No such device, or no burn device selected")                                                          \
    X(ScanFailed, 5, Error, "The device scan failed")                                                                            \
    X(NoMedium, 20, Error, "There is no disc in the drive")                                                                      \
    X(MediumQueryFailed, 21, Error, "The disc could not be queried")                                                             \
    X(NotWriter, 22, Error, "The drive cannot write")                                                                            \
    X(MediumNotWritable, 23, Error, "The disc cannot be written (closed, read-only or of the wrong kind)")                       \
    X(NotErasable, 24, Error, "The disc cannot be erased")                                                                       \
    X(EraseFailed, 25, Error, "Erasing the disc failed")                                                                         \
    X(WriteFailed, 26, Error, "Writing to the disc failed")                                                                      \
    X(ReadFailed, 27, Error, "Reading the disc failed")                                                                          \
    X(Aborted, 28, Warning, "The job was cancelled")                                                                             \
    X(Busy, 29, Error, "The engine is busy with another job")                                                                    \
    X(NoSuchSession, 30, Error, "The disc holds no such session")                                                                \
    X(NoSuchTrack, 31, Error, "The disc holds no such track")                                                                    \
    X(CloseFailed, 32, Error, "Closing the session failed")                                                                      \
    X(NotPrepared, 33, Error, "The project was not prepared")                                                                    \
    X(ImageFileFailed, 34, Error, "The image file cannot be created or written")                                                 \
    X(NoSuchTree, 35, Error, "The session has no such directory tree")                                                           \
    X(MediumChanged, 36, Error, "The disc was written or erased after the session was placed on it")                             \
    X(NotAvailable, 40, Warning, "This is not available")                                                                        \
    X(ActivationFailed, 41, Error, "The engine cannot be started")                                                               \
    X(DeviceCommandFailed, 42, Error, "A drive command failed")                                                                  \
    X(InvalidArgument, 43, Error, "A value out of range, or a call the engine refuses")                                          \
    X(IncompatibleSession, 44, Error, "The session's file systems do not suit the project type")                                 \
    X(LibraryUnavailable, 45, Error, "The engine library cannot be loaded: reinstall the program")                               \
    X(DriveFileUnusable, 46, Error, "An emulated drive's description or medium file cannot be read or written")                  \
    /* ---- project: adding items, preparing (interpreted by the programs) ---- */                                               \
    X(AddFileFailed, 9, Error, "The file cannot be added")                                                                       \
    X(NotEnoughSpace, 145, Error, "The compilation does not fit the disc")                                                       \
    X(FileTooLargeForIsoLevel, 175, Error, "A file is too large for the chosen ISO level")                                       \
    /* ---- audio CD project (301-399) ---- */                                                                                   \
    X(NoTracks, 301, Error, "The audio CD has no tracks")                                                                        \
    X(UnknownTrack, 302, Error, "There is no track of that name")                                                                \
    X(InvalidIsrc, 303, Error, "Not an ISRC")                                                                                    \
    X(InvalidCatalog, 304, Error, "Not a catalogue number (UPC/EAN)")                                                            \
    X(InvalidPause, 305, Error, "A pause out of range")                                                                          \
    X(TooManyTracks, 306, Error, "More than 99 tracks")                                                                          \
    X(TrackTooShort, 307, Error, "A track of less than 4 seconds of audio")                                                      \
    X(InvalidRange, 308, Error, "A part of a source file that the file does not hold")                                           \
    X(AudioFileMissing, 309, Error, "The audio file does not exist or cannot be read")                                           \
    X(NotAudio, 310, Error, "The file holds no audio of a format the decoder knows")                                             \
    X(FfmpegUnavailable, 311, Error, "The FFmpeg libraries cannot be loaded")                                                    \
    X(AudioDamaged, 312, Error, "The audio file is damaged and cannot be decoded to its end")                                    \
    X(DecoderFailed, 313, Error, "The audio decoder cannot be started")                                                          \
    X(CueSheetInvalid, 314, Error, "A CUE sheet the reader does not accept")                                                     \
    /* ---- project tree and image layout (1001-1099) ---- */                                                                    \
    X(BadPath, 1001, Error, "A path or name that is empty or malformed")                                                         \
    X(NotFound, 1002, Error, "No item at that path")                                                                             \
    X(AlreadyExists, 1003, Error, "An item of that name exists already")                                                         \
    X(NotAFolder, 1004, Error, "The destination is a file")                                                                      \
    X(TooDeep, 1005, Error, "Folders nest deeper than 8 levels")                                                                 \
    X(BootImageMissing, 1006, Error, "The boot image is missing or unreadable")                                                  \
    X(BootImageSize, 1007, Error, "The boot image's size does not match its emulation")                                          \
    X(BootSettings, 1008, Error, "The boot settings are not valid")                                                              \
    X(NoProjectType, 1009, Error, "The project has no type")                                                                     \
    X(UnsupportedProjectType, 1010, Error, "The project type cannot be built")                                                   \
    X(SourceChanged, 1012, Error, "A source file vanished, was replaced or was changed since it was added")                      \
    X(SourceUnreadable, 1013, Error, "A source file cannot be opened or read")                                                   \
    X(ImageTooLarge, 1014, Error, "The image has more sectors than a 32-bit sector address can hold")                            \
    X(LayoutConflict, 1015, Error, "Two parts of the image want the same sectors")                                               \
    X(NameTooLong, 1016, Error, "A name too long for the project or for a file system")                                          \
    X(TooManyFolders, 1018, Error, "More folders than an ISO 9660 path table can number")                                        \
    /* ---- UDF writer (1101-1199) ---- */                                                                                       \
    X(MissingVideoTs, 1101, Error, "A DVD-Video without VIDEO_TS\\VIDEO_TS.IFO")                                                 \
    X(FileTooLarge, 1103, Error, "A file has more extents than one UDF file entry can list")                                     \
    X(LinkTooLong, 1104, Error, "A symbolic link's target does not fit its entry")                                               \
    /* ---- DVD-Video layout (1201-1299) ---- */                                                                                 \
    X(DvdVideoIfoUnreadable, 1201, Error, "An IFO file of VIDEO_TS cannot be read or is not one")                                \
    X(DvdVideoLayout, 1202, Error, "The IFO files give addresses the files cannot be placed at")

namespace Err {
#define TSM_ERROR_CONSTANT(name, number, severity, text) constexpr int name = number;
TSM_ENGINE_ERRORS(TSM_ERROR_CONSTANT)
#undef TSM_ERROR_CONSTANT
}   // namespace Err

struct ErrorCode {
    int number;
    const char *name;
    Severity severity;
    const char *text;   // UTF-8
};

inline constexpr ErrorCode kErrorCodes[] = {
#define TSM_ERROR_ENTRY(name, number, severity, text) {number, #name, Severity::severity, text},
    TSM_ENGINE_ERRORS(TSM_ERROR_ENTRY)
#undef TSM_ERROR_ENTRY
};

namespace detail {
constexpr bool errorNumbersUnique()
{
    for (const ErrorCode &a : kErrorCodes)
        for (const ErrorCode &b : kErrorCodes)
            if (&a != &b && a.number == b.number)
                return false;
    return true;
}
}   // namespace detail
static_assert(detail::errorNumbersUnique(), "two error codes in TSM_ENGINE_ERRORS share one number");

// The table's entry of a code; null for a number the table does not hold.
constexpr const ErrorCode *errorCode(int number)
{
    for (const ErrorCode &e : kErrorCodes)
        if (e.number == number)
            return &e;
    return nullptr;
}

// The code's name ("ReadFailed"); "Unknown" for a number the table does not hold.
inline QString errorName(int number)
{
    const ErrorCode *e = errorCode(number);
    return e ? QString::fromLatin1(e->name) : QStringLiteral("Unknown");
}

// A number the table does not hold is a failure all the same.
constexpr Severity errorSeverity(int number)
{
    const ErrorCode *e = errorCode(number);
    return e ? e->severity : Severity::Error;
}

// The code's default text; "Unknown error <number>" for a number the table does not hold.
inline QString errorText(int number)
{
    const ErrorCode *e = errorCode(number);
    return e ? QString::fromUtf8(e->text) : QStringLiteral("Unknown error %1").arg(number);
}

// The result of an engine operation: code 0 = success, else an Err code with a clear text.
// A failing step sets it and returns false in one go: `return st.set(Err::NotFound, text);`,
// or `return st.set(Err::NotFound);` with the table's text.
struct Status {
    int code = 0;
    QString text;
    bool ok() const { return code == 0; }
    QString name() const { return errorName(code); }
    Severity severity() const { return errorSeverity(code); }
    bool set(int c, const QString &t)
    {
        code = c;
        text = t;
        return c == 0;
    }
    bool set(int c) { return set(c, c == 0 ? QString() : errorText(c)); }
    // A caller that reports its own code for whatever its inner step failed with: the inner
    // step's text (the table's text of `c` when it has none) under the code `c`.
    bool setAs(int c, const Status &inner) { return c == 0 ? set(0) : set(c, inner.text.isEmpty() ? errorText(c) : inner.text); }
    void clear()
    {
        code = 0;
        text.clear();
    }
};

}   // namespace tessamond

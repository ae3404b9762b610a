// The interface between the engine component (linked into every program) and the engine library
// libtessamond.so, which the component loads with dlopen and binds by name:
//
//   int tessamond_abi_version();                         must equal tessamond::kAbiVersion
//   tessamond::IEngine *tessamond_create(tessamond::IEngineEvents *events);
//   void tessamond_destroy(tessamond::IEngine *engine);
//
// Both sides are built by the same compiler from this header, so C++ types cross the boundary.
// Every IEngine operation returns a Boolean and fills a Status (code 0 = success); the component
// turns it into LastError / LastErrorText. The engine calls IEngineEvents on the thread that runs
// the operation (Burn, CreateImage) or on its own thread (Erase); the component moves the events
// to its own thread.
#pragma once

#include "engine/api/EngineErrors.h"
#include "engine/api/EngineTypes.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

namespace tessamond {

constexpr int kAbiVersion = 3;

constexpr const char *kAbiVersionSymbol = "tessamond_abi_version";
constexpr const char *kCreateSymbol = "tessamond_create";
constexpr const char *kDestroySymbol = "tessamond_destroy";

// Everything an operation needs from the component's option objects.
struct JobOptions {
    TBurningOptions Options;
    TISOInfo ISOInfo;
    TBootInfo BootInfo;
    TUDFOptions UDFOptions;
    TDVDVideoOptions DVDVideoOptions;
    TReadErrorCorrectionParams ReadErrorCorrectionParams;
    int ReadSpeed = -1;
    int SessionToContinue = -1;
    QString TempPath;
    // createImage of an audio CD: the engine's CUE sheet in, the sheet put beside the BIN out (see
    // TFoxBurnerSDK::CueSheetCompletion); none keeps the engine's.
    std::function<QString(const QString &sheet)> CueSheetCompletion;
};

class IEngineEvents {
public:
    virtual ~IEngineEvents() = default;
    virtual void process(float percent, float deviceBuffer, float cache, double written, double total) = 0;
    virtual void finalize() = 0;
    virtual void burnDone(const QString &error) = 0;
    virtual void eraseDone(const QString &error) = 0;
    // True when a file comparator is bound; compareFiles then says whether a goes before b.
    // Called on the engine's thread.
    virtual bool hasFileComparator() = 0;
    virtual bool compareFiles(const TFileEntry &a, const TFileEntry &b) = 0;
};

// The files of one session of a drive's disc, read through the engine's own file-system readers
// (for a disc the system has not mounted, or an emulated drive's). Paths are "\", "\DIR",
// "\DIR\FILE". Reads never return short data as success. The object keeps the drive alive; it
// must be destroyed before the engine is.
class IDiscFiles {
public:
    virtual ~IDiscFiles() = default;
    virtual TFileSystemTypes fileSystems() = 0;
    virtual QString volumeLabel() = 0;
    // The entries of a folder (ftDirectory set for folders). When an entry of it cannot be read, the
    // others are listed and the call fails (Err::ReadFailed) naming the one left out.
    virtual bool list(const QString &dir, TFileEntries &out, Status &st) = 0;
    // Whether `path` names a file or a folder, and a file's size.
    virtual bool stat(const QString &path, bool &directory, qint64 &size, Status &st) = 0;
    // Reads exactly `len` bytes of a file from `offset`, or fails (Err::ReadFailed on a read error).
    virtual bool read(const QString &path, qint64 offset, char *buf, qint64 len, Status &st) = 0;
    // Where a file's data lies on the disc: (first sector, bytes) of each of its pieces, in order.
    // Two trees of a session that point at the same pieces share the data.
    virtual bool extents(const QString &path, QVector<QPair<qint64, qint64>> &out, Status &st)
    {
        Q_UNUSED(path);
        out.clear();
        return st.set(Err::NotAvailable, QStringLiteral("This reader does not tell where a file lies"));
    }
};

class IEngine {
public:
    virtual ~IEngine() = default;

    // Starts the engine with the given scan method: the first call after tessamond_create.
    virtual bool start(TASPIType method, Status &st) = 0;
    virtual void setTempPath(const QString &path) = 0;

    // ---- devices ----
    virtual bool scanDevices(bool burningOnly, bool imageDevice, Status &st) = 0;
    virtual int deviceCount() = 0;
    virtual QString deviceEntry(int index) = 0;
    virtual bool deviceInfo(int index, TDeviceInfo &info, Status &st) = 0;
    virtual bool setBurnDevice(int index, Status &st) = 0;
    virtual int burnDevice() = 0;
    virtual bool lockDevice(int index, bool lock, Status &st) = 0;
    virtual bool ejectDevice(int index, Status &st) = 0;
    virtual bool loadMedium(int index, Status &st) = 0;

    virtual bool mediumInfo(int index, TMediumInfo &info, Status &st) = 0;
    virtual bool sessionInfo(int index, int session, TSessionInfo &info, Status &st) = 0;
    virtual bool trackInfo(int index, int track, TTrackInfo &info, Status &st) = 0;

    virtual bool setBurnSpeed(int kbs, Status &st) = 0;
    virtual int burnSpeed() = 0;
    virtual QString speedToText(int kbs) = 0;
    virtual int maxReadSpeed() = 0;

    // Starts erasing the burn device's medium on the engine's own thread and returns; exactly one
    // eraseDone follows. False (nothing follows) when it cannot start.
    virtual bool erase(bool fast, bool ejectAfter, Status &st) = 0;
    virtual bool closeSession(int index, Status &st) = 0;
    // Never blocks: raises the cancel flag of the running burn, image or erase.
    virtual void abort() = 0;
    // True while a job runs on the engine's own thread (an erase, until its event was delivered).
    virtual bool busy() = 0;

    // ---- project ----
    // With sessionToContinue >= 0 (0: the last session) the session of the burn device's disc is
    // imported as the base of the project; the call fails when its file systems do not suit type.
    virtual bool setProjectType(TProjectType type, int sessionToContinue, Status &st) = 0;
    virtual TProjectType projectType() = 0;
    virtual bool setDiskSession(int session, Status &st) = 0;
    virtual int diskSession() = 0;
    virtual bool clearAll(Status &st) = 0;
    virtual bool createDir(const QString &dir, const QString &destination, Status &st) = 0;
    // `checked`: the source's look-up made ahead, or null (TSourceCheck).
    virtual bool addFile(const QString &source, const QString &destination, const QString &name, bool videoFile,
                         TSavePath savePath, const TSourceCheck *checked, Status &st) = 0;
    virtual bool setFileAttr(const QString &path, TFileAttributes attributes, Status &st) = 0;
    virtual bool setFileTimes(const QString &path, const QDateTime &creation, const QDateTime &modification,
                              const QDateTime &access, Status &st) = 0;
    virtual bool setFileUserParam(const QString &path, qint64 userParam, Status &st) = 0;
    virtual bool removeFile(const QString &file, const QString &destination, Status &st) = 0;
    virtual bool removeDir(const QString &destination, Status &st) = 0;
    virtual bool renameFile(const QString &source, const QString &destination, Status &st) = 0;
    virtual bool renameDir(const QString &source, const QString &destination, Status &st) = 0;
    virtual bool loadDirectory(const QString &dir, TFileEntries &contents, Status &st) = 0;
    virtual int directoryCount() = 0;
    virtual bool prepare(const JobOptions &options, Status &st) = 0;
    // Bytes the prepared project streams: sectors x 2048 for a data disc, x 2352 for an audio CD.
    virtual qint64 imageSize() = 0;
    virtual bool setImageFilePath(const QString &path, Status &st) = 0;
    virtual QString imageFilePath() = 0;
    // Runs on the calling thread; burnDone is delivered exactly once before it returns.
    virtual bool burn(const JobOptions &options, Status &st) = 0;

    // ---- imported sessions ----
    virtual bool isoVolumeInfo(TVolumeInfo &info, Status &st) = 0;
    virtual bool udfVolumeInfo(TVolumeInfo &info, Status &st) = 0;

    // ---- reading discs ----
    virtual bool createImage(const QString &imagePath, const QString &secondPath, TImageFormat format,
                             const QVector<int> &imageType, int flags, bool fullCapacity, const JobOptions &options,
                             Status &st) = 0;
    virtual bool cdTextTags(int index, TCDTextTags &disc, Status &st) = 0;
    virtual bool cdTextTrackTags(int track, TCDTextTags &tags, Status &st) = 0;
    // Opens session `session` (0: the last one, as the system would mount it) of the disc in device
    // `index` (0: the burn device) for reading its files.
    virtual bool openDiscFiles(int index, int session, std::unique_ptr<IDiscFiles> &out, Status &st)
    {
        Q_UNUSED(index);
        Q_UNUSED(session);
        out.reset();
        return st.set(Err::NotAvailable, QStringLiteral("Reading the files of a disc is not part of this engine"));
    }

    // ---- audio ----
    virtual int playTime(const QString &path) = 0;
    virtual bool setAudioFileProperty(const QString &name, const TCDTextTags &tags, int pause, const QVector<int> &indexes,
                                      Status &st) = 0;
    virtual bool setWriteCDTextInUnicode(bool on, Status &st) = 0;
    // Makes track `name` the part of its file of `frames` CD frames (1/44100 s) from `firstFrame`;
    // frames < 0: to the end of the file (a rip of one file with its CUE sheet).
    virtual bool setAudioTrackRange(const QString &name, qint64 firstFrame, qint64 frames, Status &st)
    {
        Q_UNUSED(name);
        Q_UNUSED(firstFrame);
        Q_UNUSED(frames);
        return st.set(Err::NotAvailable, QStringLiteral("Parts of audio files are not part of this engine"));
    }
    // Appends to track `name` the part of another file of `frames` CD frames from `firstFrame`
    // (frames < 0: to its end): a track of an album ripped to one file per track that ends in the
    // next track's file, where the gap before that track lies.
    virtual bool addAudioTrackPart(const QString &name, const QString &path, qint64 firstFrame, qint64 frames, Status &st)
    {
        Q_UNUSED(name);
        Q_UNUSED(path);
        Q_UNUSED(firstFrame);
        Q_UNUSED(frames);
        return st.set(Err::NotAvailable, QStringLiteral("Parts of audio files are not part of this engine"));
    }
    // What the engine changed of an audio CD to write it, one line each: the last prepare's (CD-Text
    // shortened or with characters replaced, the write method changed), then its burn's (damaged
    // audio skipped, a file that ended early). Empty when nothing.
    virtual QStringList audioNotes() { return {}; }
    // Of the last burn's audioNotes(), those of a file that ended before its measured length (and
    // was not changed since it was added): part of its track is silence. Empty when none.
    virtual QStringList audioShortTracks() { return {}; }

    // ---- reading discs, continued ----
    // What the last createImage noted beside its result (unreadable sectors replaced by blank
    // ones, audio tracks left out of an ISO image); empty when nothing. Read after its burnDone.
    virtual QStringList imageNotes() { return {}; }

    // ---- written discs ----
    // Opens one tree of session `session` of device `index` (as openDiscFiles), reading failed
    // sectors again as `errors` says (ErrorCorrection: SoftwareRetryCount more tries each).
    // Err::NoSuchTree when the session has no such tree.
    virtual bool openDiscTree(int index, int session, TDiscTree tree, const TReadErrorCorrectionParams &errors,
                              std::unique_ptr<IDiscFiles> &out, Status &st)
    {
        Q_UNUSED(errors);
        if (tree == dtAuto)
            return openDiscFiles(index, session, out, st);
        out.reset();
        return st.set(Err::NotAvailable, QStringLiteral("Reading one tree of a disc is not part of this engine"));
    }
    // Each tree the prepared project writes (UDF, Rock Ridge, Joliet, ISO 9660, in this order) with
    // its files as the new session records them.
    virtual bool recordedFiles(QVector<TRecordedTree> &out, Status &st)
    {
        out.clear();
        return st.set(Err::NotAvailable, QStringLiteral("The recorded names are not part of this engine"));
    }
};

}   // namespace tessamond

extern "C" {
using tessamond_abi_version_fn = int (*)();
using tessamond_create_fn = tessamond::IEngine *(*)(tessamond::IEngineEvents *events);
using tessamond_destroy_fn = void (*)(tessamond::IEngine *engine);
}

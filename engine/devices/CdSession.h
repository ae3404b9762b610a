// An audio CD session as libburn takes it: composed through the libburn calls it needs, behind an
// interface, so that a test can record what a real drive would be handed (LibburnDrive makes the
// calls on a grabbed drive).
//
// The write method chooses libburn's write type: disc-at-once is its session-at-once, disc-at-once
// with the 96-byte subchannel its raw writing, track-at-once its track-at-once. Disc-at-once (both
// kinds): each pause is its track's pregap, which libburn writes as silence itself, so the silence
// of the pause in the session's stream is passed over; the first track's pregap is the two seconds
// before address 0, enlarged for a longer pause. Track-at-once: the drive writes its own gap before
// each track and libburn sets none, so a pause stays silence in the stream, at the end of the track
// before it (the first track's at its start).
// The catalogue number goes into the Q sub-channel, each ISRC with its track, the CD-Text packs into
// the lead-in as they are.
#pragma once

#include "engine/devices/Drive.h"

#include <QByteArray>
#include <QString>

namespace tessamond::devices {

// The data of one track: the tracks read the session's one stream in turn (libburn reads them one
// after the other); the silence of the track's pause in the stream is passed over first.
class CdTrackSource {
public:
    CdTrackSource(DataSource &stream, qint64 skipBytes, qint64 bytes) : stream_(stream), skip_(skipBytes), bytes_(bytes) {}
    qint64 size() const { return bytes_; }
    qint64 skipBytes() const { return skip_; }
    // Up to `size` bytes: the count, 0 at the end, -1 when the stream failed or ended early
    // (status(): Err::SourceUnreadable or the stream's code, with its text).
    int read(unsigned char *buffer, int size);
    const Status &status() const { return status_; }

private:
    DataSource &stream_;
    qint64 skip_;
    qint64 bytes_;
    qint64 done_ = 0;
    Status status_;
};

// The libburn calls of one audio session, one to one. Tracks count from 0.
class CdSessionCalls {
public:
    virtual ~CdSessionCalls() = default;
    // burn_write_opts_set_write_type; false when the drive cannot write so.
    virtual bool setWriteType(int writeType, int blockType) = 0;
    // burn_write_opts_set_mediacatalog with burn_write_opts_set_has_mediacatalog(1).
    virtual void setMediaCatalog(const QByteArray &digits) = 0;
    // burn_write_opts_set_leadin_text with the packs.
    virtual bool setLeadinText(const QByteArray &packs) = 0;
    // burn_track_create, burn_track_define_data (audio, the last sector padded), a burn_source that
    // reads `source`, burn_session_add_track. The source outlives the write.
    virtual void addAudioTrack(CdTrackSource &source) = 0;
    // burn_track_set_pregap_size.
    virtual bool setPregapSize(int track, int sectors) = 0;
    // burn_track_set_isrc_string.
    virtual bool setIsrc(int track, const QByteArray &isrc) = 0;
    // burn_write_opts_auto_write_type checking the type set, burn_disc_write, and the wait until the
    // drive is idle again; false with st set (a track source's error among the reasons).
    virtual bool write(qint64 totalBytes, Status &st) = 0;
};

// libburn's write type and block type for a write method (wmDefault: disc-at-once).
void cdWriteType(int writeMethod, int &writeType, int &blockType);

// Composes the session of `plan` on `calls` and writes it. `stream` holds every sector from
// address 0 to the lead-out.
bool writeCdAudioSession(CdSessionCalls &calls, DataSource &stream, const AudioSessionPlan &plan, const WriteParams &params,
                         const QString &driveName, Status &st);

}   // namespace tessamond::devices

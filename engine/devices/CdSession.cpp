/*
 * Turns an AudioSessionPlan into a sequence of CdSessionCalls, with one CdTrackSource per track,
 * all reading the same DataSource. writeCdAudioSession sets the write and block type, the
 * catalogue and the CD-Text. It then walks the tracks, computing each track's byte range and
 * pregap, and ends with a single write() call. Each CdTrackSource first discards its pause silence
 * and then serves exactly its own bytes, so the sources must be read in plan order.
 */
#include "engine/devices/CdSession.h"

#include <QVector>
#include <algorithm>
#include <deque>
#include <libburn/libburn.h>

namespace tessamond::devices {

int CdTrackSource::read(unsigned char *buffer, int size)
{
    // The pause's silence, which the drive writes as the pregap.
    while (skip_ > 0) {
        char silence[kRawSectorSize * 8];
        qint64 got = 0;
        if (!readUpTo(stream_, silence, std::min<qint64>(skip_, sizeof silence), got, status_))
            return -1;
        if (got == 0) {
            status_.set(Err::SourceUnreadable, QStringLiteral("The audio data ended before a track's pause"));
            return -1;
        }
        skip_ -= got;
    }
    qint64 filled = 0;
    // The request never passes bytes_. Once done_ reaches bytes_ the request is 0, and the
    // returned 0 marks the end of the track.
    if (!readUpTo(stream_, reinterpret_cast<char *>(buffer), std::min<qint64>(size, bytes_ - done_), filled, status_))
        return -1;
    done_ += filled;
    // A short count is an error only while the track is incomplete: with bytes_ 4704 and done_
    // 2352, a request of 4096 asks for 2352, and getting all 2352 is fine.
    if (filled < size && done_ < bytes_) {
        status_.set(Err::SourceUnreadable,
                    QStringLiteral("The audio data ended after %1 of %2 bytes of a track").arg(done_).arg(bytes_));
        return -1;
    }
    return int(filled);
}

void cdWriteType(int writeMethod, int &writeType, int &blockType)
{
    switch (writeMethod) {
    case wmTAO:
        // libburn takes the block type of each track from its mode when writing track-at-once.
        writeType = burn::BURN_WRITE_TAO;
        blockType = burn::BURN_BLOCK_MODE1;
        return;
    case wmDAO96:
        writeType = burn::BURN_WRITE_RAW;
        blockType = burn::BURN_BLOCK_RAW96R;
        return;
    default:
        writeType = burn::BURN_WRITE_SAO;
        blockType = burn::BURN_BLOCK_SAO;
        return;
    }
}

bool writeCdAudioSession(CdSessionCalls &calls, DataSource &stream, const AudioSessionPlan &plan, const WriteParams &params,
                         const QString &driveName, Status &st)
{
    if (plan.tracks.isEmpty())
        return st.set(Err::InvalidArgument, QStringLiteral("An audio CD without tracks cannot be written"));
    int writeType = 0, blockType = 0;
    cdWriteType(params.writeMethod, writeType, blockType);
    if (!calls.setWriteType(writeType, blockType))
        return st.set(Err::MediumNotWritable,
                      QStringLiteral("The drive %1 cannot write an audio CD %2")
                          .arg(driveName, writeType == burn::BURN_WRITE_TAO ? QStringLiteral("track-at-once")
                                          : writeType == burn::BURN_WRITE_RAW
                                              ? QStringLiteral("disc-at-once with the 96-byte subchannel")
                                              : QStringLiteral("disc-at-once")));
    // Only the disc-at-once types take libburn pregaps. With track-at-once, the pause bytes stay
    // at the end of the track before.
    const bool pregaps = writeType != burn::BURN_WRITE_TAO;
    // A catalogue of any other length, empty included, sets nothing; likewise an ISRC needs
    // exactly 12 characters.
    if (plan.catalog.size() == 13)
        calls.setMediaCatalog(plan.catalog.toLatin1());
    if (!plan.cdTextPacks.isEmpty() && !calls.setLeadinText(plan.cdTextPacks))
        return st.set(Err::InvalidArgument, QStringLiteral("The drive access library refused the CD-Text of the disc"));

    // Where each track's data lies in the stream: from its start (or, track-at-once, from the end
    // of the track before it) to the next track's pause (or its start).
    constexpr qint64 kLeadIn = 150;
    // A deque, because emplace_back never moves existing elements, and addAudioTrack keeps a
    // reference to each source until write() returns.
    std::deque<CdTrackSource> sources;
    qint64 at = 0, total = 0;
    for (int i = 0; i < plan.tracks.size(); ++i) {
        const AudioTrackPlan &t = plan.tracks[i];
        // Track 1's pregap includes the 150 sectors before address 0. So a pregap of 225 leaves 75
        // silent sectors at the stream's start, while 150 leaves none.
        const qint64 pauseInStream = i == 0 ? std::max<qint64>(0, t.pregap - kLeadIn) : t.pregap;
        const bool last = i + 1 == plan.tracks.size();
        // Disc-at-once example: if track 2 starts at 20000 with pregap 150, track 1 ends at 19850;
        // track 2 then skips 150 sectors, so its from is 20000.
        const qint64 end = last ? t.start + t.sectors : plan.tracks[i + 1].start - (pregaps ? plan.tracks[i + 1].pregap : 0);
        const qint64 skip = pregaps ? pauseInStream : 0;
        const qint64 from = at + skip;
        sources.emplace_back(stream, skip * kRawSectorSize, (end - from) * kRawSectorSize);
        calls.addAudioTrack(sources.back());
        // A pregap is passed only when there is a pause beyond the first track's standard 150
        // sectors, or any pause on a later track.
        if (pregaps && (i == 0 ? t.pregap > kLeadIn : t.pregap > 0) && !calls.setPregapSize(i, int(t.pregap)))
            return st.set(Err::InvalidArgument,
                          QStringLiteral("The drive access library refused the pause of track %1").arg(i + 1));
        if (t.isrc.size() == 12 && !calls.setIsrc(i, t.isrc.toLatin1()))
            return st.set(Err::InvalidArgument,
                          QStringLiteral("The drive access library refused the ISRC of track %1").arg(i + 1));
        // total counts only the bytes the sources deliver, not the skipped silence.
        total += (end - from) * kRawSectorSize;
        at = end;
    }
    return calls.write(total, st);
}

}   // namespace tessamond::devices

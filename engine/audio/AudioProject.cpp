/*
 * Keeps an audio CD compilation: its tracks, each a range of one audio file with optional parts of
 * other files appended, and the disc's CD-Text. Files are decoded and measured when added, so
 * every track and part holds its length in CD frames and the file identity taken then. Tracks are
 * named by their position and addressed later by that name through find(). prepare() runs last: it
 * checks counts, lengths and codes, lays the tracks out in sectors, packs CD-Text and picks the
 * write method, filling the layout only on success.
 */
#include "engine/audio/AudioProject.h"

#include "engine/audio/AudioDecoder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace tessamond::audio {

// The brace list fills the array in order, so it must follow the ct indices that cdTextRecord
// reads back; UPC_EAN lands in the code slot.
CdTextFields cdTextFields(const TCDTextTags &t)
{
    return {t.Title, t.Performer, t.Songwriter, t.Composer, t.Arranger, t.Message, t.UPC_EAN};
}

TCDTextTags cdTextRecord(const CdTextFields &f)
{
    TCDTextTags t;
    t.Title = f[ctTitle];
    t.Performer = f[ctPerformer];
    t.Songwriter = f[ctSongwriter];
    t.Composer = f[ctComposer];
    t.Arranger = f[ctArranger];
    t.Message = f[ctMessage];
    t.UPC_EAN = f[ctCode];
    return t;
}

// Upper-cases and drops dashes and spaces before matching, so "us-abc-12-34567" becomes
// "USABC1234567"; anything else that fails the pattern yields an empty string.
QString normalizedIsrc(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z]{2}[A-Z0-9]{3}[0-9]{2}[0-9]{5}$"));
    QString s = text.toUpper();
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char(' '));
    return re.match(s).hasMatch() ? s : QString();
}

// Accepts 12 or 13 digits after removing spaces and dashes; a 12-digit UPC gets a leading zero, so
// "123456789012" becomes "0123456789012". Any other input yields an empty string.
QString normalizedCatalog(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{12,13}$"));
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('-'));
    if (!re.match(s).hasMatch())
        return {};
    return s.size() == 12 ? QLatin1Char('0') + s : s;
}

namespace {
// Always returns false, so callers can write "return fail(...)"; the status is filled only when a
// pointer is given.
bool fail(Status *f, int code, const QString &text)
{
    if (f)
        *f = Status{code, text};
    return false;
}

// The inner step's text under the project's own code.
bool failAs(Status *f, int code, const Status &inner)
{
    if (f)
        f->setAs(code, inner);
    return false;
}

QString isrcError(const QString &track, const QString &isrc)
{
    return QStringLiteral("The ISRC \"%1\" of track %2 is not valid: it needs 12 characters, country (2 letters), "
                          "owner (3 letters or digits), year (2 digits) and number (5 digits)")
        .arg(isrc, track);
}

// Whole seconds, rounded down: 4500 sectors are 60 s, shown as "01:00". The width of 2 is a
// minimum, so minutes above 99 show all their digits.
QString playTime(qint64 sectors)
{
    const qint64 seconds = sectors / kCdSectorsPerSecond;
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString catalogError(const QString &mcn)
{
    return QStringLiteral("The catalogue number \"%1\" is not valid: it needs 13 digits").arg(mcn);
}
}   // namespace

// The unicode_ setting used by prepare() is kept.
void AudioProject::clear()
{
    tracks_.clear();
    disc_ = CdTextFields{};
}

// The name is the two-digit position at the time of adding: the third track becomes "03". The
// track starts as the whole file. On a failed measure nothing is added.
bool AudioProject::addTrack(const QString &path, QString *name, Status *failure)
{
    AudioTrack t;
    if (!measure(path, &t.identity, &t.fileFrames, failure))
        return false;
    t.name = QStringLiteral("%1").arg(tracks_.size() + 1, 2, 10, QLatin1Char('0'));
    t.sourcePath = path;
    t.frames = t.fileFrames;
    tracks_ << t;
    if (name)
        *name = t.name;
    return true;
}

bool AudioProject::measure(const QString &path, FileIdentity *identity, qint64 *frames, Status *failure)
{
    // The identity first: a file that changes while it is measured is no longer the one the burn finds.
    const bool identified = fileIdentity(path, identity);
    Status why;
    // A decoding failure is reported with the decoder's own text even when the identity was also
    // missing; only a decodable file without an identity gets the "cannot be read" text.
    if (!checkDecodable(path, why))
        return failAs(failure, Err::AddFileFailed, why);
    if (!identified)
        return fail(failure, Err::AddFileFailed, QStringLiteral("Cannot decode \"%1\": the file cannot be read").arg(path));
    *frames = measureFrames(path, why);
    // A non-positive count with a good status means the file was measured and is empty; otherwise
    // measureFrames failed and its text is passed on.
    if (*frames <= 0 && why.ok())
        return fail(failure, Err::AddFileFailed, QStringLiteral("Cannot decode \"%1\": it holds no audio").arg(path));
    if (*frames <= 0)
        return failAs(failure, Err::AddFileFailed, why);
    return true;
}

TFileEntries AudioProject::directory() const
{
    TFileEntries out;
    for (const AudioTrack &t : tracks_) {
        TFileEntry e;
        e.FileName = t.name;
        // The size covers the track's own range and its appended parts, in whole sectors: 1000
        // frames need 2 sectors, 4704 bytes.
        e.FileSize = sectorsForFrames(framesOf(t)) * kCdSectorBytes;
        e.SourcePath = t.sourcePath;
        out << e;
    }
    return out;
}

// A leading backslash is ignored, so "\01" and "01" find the same track. The pointer stays valid
// only while tracks_ is not changed.
AudioTrack *AudioProject::find(const QString &name)
{
    QString n = name;
    if (n.startsWith(QLatin1Char('\\')))
        n.remove(0, 1);
    for (AudioTrack &t : tracks_)
        if (t.name == n)
            return &t;
    return nullptr;
}

bool AudioProject::setProperty(const QString &name, const CdTextFields &fields, int pauseSeconds, Status *failure)
{
    // An empty name or a lone backslash addresses the disc. Its fields are stored before the
    // catalogue check, so an invalid code is kept as well as reported; prepare() checks it again.
    if (name.isEmpty() || name == QLatin1String("\\")) {
        disc_ = fields;
        if (!fields[ctCode].isEmpty() && normalizedCatalog(fields[ctCode]).isEmpty())
            return fail(failure, Err::InvalidCatalog, catalogError(fields[ctCode]));
        return true;
    }
    AudioTrack *t = find(name);
    if (!t)
        return fail(failure, Err::UnknownTrack, QStringLiteral("There is no track \"%1\"").arg(name));
    // A negative pause is rejected before any field changes. An invalid ISRC, however, is stored
    // and then reported.
    if (pauseSeconds < 0)
        return fail(failure, Err::InvalidPause, QStringLiteral("The pause of track %1 cannot be negative").arg(t->name));
    t->text = fields;
    t->pauseSeconds = pauseSeconds;
    if (!fields[ctCode].isEmpty() && normalizedIsrc(fields[ctCode]).isEmpty())
        return fail(failure, Err::InvalidIsrc, isrcError(t->name, fields[ctCode]));
    return true;
}

bool AudioProject::setRange(const QString &name, qint64 firstFrame, qint64 frames, Status *failure)
{
    AudioTrack *t = find(name);
    if (!t)
        return fail(failure, Err::UnknownTrack, QStringLiteral("There is no track \"%1\"").arg(name));
    if (!holdsPart(*t, false, t->sourcePath, t->fileFrames, firstFrame, frames, failure))
        return false;
    t->firstFrame = firstFrame;
    // A negative frames means "to the end of the file": with 441000 file frames and firstFrame
    // 44100 the track keeps 396900 frames.
    t->frames = frames < 0 ? t->fileFrames - firstFrame : frames;
    return true;
}

bool AudioProject::addPart(const QString &name, const QString &path, qint64 firstFrame, qint64 frames, Status *failure)
{
    AudioTrack *t = find(name);
    if (!t)
        return fail(failure, Err::UnknownTrack, QStringLiteral("There is no track \"%1\"").arg(name));
    AudioPart part;
    part.sourcePath = path;
    // The part is measured as a file of its own, and its range is checked against that file's
    // length, not the track's file.
    if (!measure(path, &part.identity, &part.fileFrames, failure)
        || !holdsPart(*t, true, path, part.fileFrames, firstFrame, frames, failure))
        return false;
    part.firstFrame = firstFrame;
    part.frames = frames < 0 ? part.fileFrames - firstFrame : frames;
    t->more << part;
    return true;
}

bool AudioProject::holdsPart(const AudioTrack &t, bool appended, const QString &path, qint64 fileFrames, qint64 firstFrame,
                             qint64 frames, Status *failure)
{
    const qint64 available = fileFrames - firstFrame;
    // Accepts a start inside the file and a nonzero length that does not pass its end. A negative
    // length passes as "to the end". With 100 file frames and a start of 40, a length of 60 passes
    // and 61 fails.
    if (firstFrame >= 0 && available > 0 && frames != 0 && frames <= available)
        return true;
    const auto at = [](qint64 f) { return QString::number(double(f) / kCdSampleRate, 'f', 2); };
    return fail(failure, Err::InvalidRange,
                QStringLiteral("Track %1 cannot %2 the part of \"%3\" from %4 s%5: the file lasts %6 s")
                    .arg(t.name, appended ? QStringLiteral("end with") : QStringLiteral("be"), QFileInfo(path).fileName(),
                         at(firstFrame), frames < 0 ? QString() : QStringLiteral(" to %1 s").arg(at(firstFrame + frames)),
                         at(fileFrames)));
}

qint64 AudioProject::framesOf(const AudioTrack &t)
{
    qint64 frames = t.frames;
    for (const AudioPart &p : t.more)
        frames += p.frames;
    return frames;
}

bool AudioProject::prepare(qint64 capacitySectors, int writeMethod, AudioDiscLayout *layout, Status *failure) const
{
    if (tracks_.isEmpty())
        return fail(failure, Err::NoTracks, QStringLiteral("The compilation holds no tracks"));
    if (tracks_.size() > kMaxAudioTracks) {
        return fail(failure, Err::TooManyTracks,
                    QStringLiteral("The compilation holds %1 tracks; an audio CD holds at most %2")
                        .arg(tracks_.size())
                        .arg(kMaxAudioTracks));
    }
    for (const AudioTrack &t : tracks_) {
        // The minimum applies to the whole track, its appended parts included.
        if (framesOf(t) < qint64(kMinTrackSectors) * kCdFramesPerSector) {
            return fail(failure, Err::TrackTooShort,
                        QStringLiteral("Track %1 (\"%2\") lasts %3 seconds; a track of an audio CD must last at least 4 seconds")
                            .arg(t.name, QFileInfo(t.sourcePath).fileName())
                            .arg(double(framesOf(t)) / kCdSampleRate, 0, 'f', 2));
        }
    }
    AudioDiscLayout out;
    if (!disc_[ctCode].isEmpty()) {
        out.catalog = normalizedCatalog(disc_[ctCode]);
        if (out.catalog.isEmpty())
            return fail(failure, Err::InvalidCatalog, catalogError(disc_[ctCode]));
    }
    // Track 1's pregap is at least kLeadInPregapSectors, so starting there puts its index 1 at
    // sector 0 when it has no longer pause. A longer pause moves index 1 forward by the excess.
    qint64 at = -kLeadInPregapSectors;
    for (int i = 0; i < tracks_.size(); ++i) {
        const AudioTrack &t = tracks_[i];
        AudioTrackLayout l;
        l.number = i + 1;
        l.sourcePath = t.sourcePath;
        l.identity = t.identity;
        l.firstFrame = t.firstFrame;
        l.frames = t.frames;
        // Set when the range reaches the end of the file.
        l.toFileEnd = t.firstFrame + t.frames >= t.fileFrames;
        l.more = t.more;
        // Pause seconds become sectors at 75 per second: 2 s are 150 sectors.
        l.pregapSectors = qint64(t.pauseSeconds) * kCdSectorsPerSecond;
        if (i == 0)
            l.pregapSectors = qMax<qint64>(l.pregapSectors, kLeadInPregapSectors);
        l.index0 = at;
        l.index1 = at + l.pregapSectors;
        // Rounded up to whole sectors: 589 frames take 2 sectors.
        l.lengthSectors = sectorsForFrames(framesOf(t));
        if (!t.text[ctCode].isEmpty()) {
            l.isrc = normalizedIsrc(t.text[ctCode]);
            if (l.isrc.isEmpty())
                return fail(failure, Err::InvalidIsrc, isrcError(t.name, t.text[ctCode]));
        }
        // The next track's index 0 follows this track's last sector directly; after the loop, this
        // position is the lead-out.
        at = l.index1 + l.lengthSectors;
        out.tracks << l;
    }
    out.leadOut = at;
    // A capacity of zero or less skips the space check.
    if (capacitySectors > 0 && out.totalSectors() > capacitySectors) {
        return fail(failure, Err::NotEnoughSpace,
                    QStringLiteral("There is not enough space on the disc: the tracks and pauses need %1 (%2 sectors), "
                                   "the disc holds %3 (%4 sectors)")
                        .arg(playTime(out.totalSectors()))
                        .arg(out.totalSectors())
                        .arg(playTime(capacitySectors))
                        .arg(capacitySectors));
    }
    // CD-Text: the six texts decide whether the disc carries any; the codes go with them.
    CdTextData text;
    text.disc = disc_;
    // The code slots carry the normalized catalogue number and ISRCs, or stay empty.
    text.disc[ctCode] = out.catalog;
    for (int i = 0; i < tracks_.size(); ++i) {
        CdTextFields f = tracks_[i].text;
        f[ctCode] = out.tracks[i].isrc;
        text.tracks << f;
    }
    auto hasText = [](const CdTextFields &f) {
        // Only the fields before ctCode count, so a disc whose texts are all empty carries no
        // CD-Text even when it has catalogue or ISRC codes.
        return std::any_of(f.begin(), f.begin() + ctCode, [](const QString &s) { return !s.isEmpty(); });
    };
    const bool withText = hasText(text.disc) || std::any_of(text.tracks.begin(), text.tracks.end(), hasText);
    if (withText) {
        CdTextPacked packed = packCdText(text, unicode_);
        out.cdTextPacks = packed.packs;
        out.cdText = text;
        out.notes << packed.notes;
    }
    // The default method becomes DAO. TAO with CD-Text is also changed to DAO, with a note
    // explaining why.
    out.writeMethod = writeMethod == wmDefault ? wmDAO : writeMethod;
    if (out.writeMethod == wmTAO && withText) {
        out.writeMethod = wmDAO;
        out.notes << QStringLiteral("CD-Text can only be written disc-at-once: writing in DAO mode instead of TAO");
    }
    *layout = out;
    return true;
}

}   // namespace tessamond::audio

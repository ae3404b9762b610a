// Emulated drive descriptions: the JSON file that QUELLMORE_EMULATED_DRIVES names, and the medium
// state files the emulated drives keep beside it. Tests build a Description and hand it to
// useDescription, which writes it and points the environment variable at it. The format is documented in the
// README ("Emulated drives").
//
//   using namespace tessamond::devices::emu;
//   Description d;
//   Drive w; w.letter = 'D'; w.product = "Writer"; w.medium.type = mtcDVD_PLUS_R;   // blank DVD+R
//   d.drives << w;
//   Status st;
//   useDescription(dir + "/drives.json", d, st);
//
// What a burn writes is stored in "<description>.media/<letter>/" (medium.json and one image file
// per track), so a later process sees it; readMedium() loads it for checks.
#pragma once

#include "engine/api/EngineErrors.h"
#include "engine/api/EngineTypes.h"

#include <QString>
#include <QVector>

class QFile;
class QJsonObject;

namespace tessamond::devices::emu {

struct Track {
    int format = tfMode1;   // tfAudio tracks hold raw 2352-byte sectors, others 2048-byte ones
    qint64 start = -1;      // first sector; -1: right after the previous track (sessions apart)
    qint64 sectors = 0;     // 0: taken from the size of the file
    QString file;           // contents; relative paths are relative to the JSON file. Empty: zeros
    qint64 offset = 0;      // sectors of the file before the track's first one
    TCDTextTags cdText;
    QString isrc;
    int writeSpeed = 0;   // KB/s the track was written at (kept by a burn); 0: not known
    qint64 pregap = 0;    // sectors of the pause (INDEX 00) right before start; track 1: from address 0
    // The control bits of its table-of-contents entry: digital copy permitted, pre-emphasis (audio).
    bool copyPermitted = false;
    bool preEmphasis = false;
};

struct Session {
    QVector<Track> tracks;
};

struct Medium {
    int type = mtcNone;    // medium type code; 0 = no disc
    int status = -1;       // 0 empty, 1 incomplete, 2 complete, 3 other; -1: from the sessions
    qint64 capacity = 0;   // sectors of 2048 bytes; 0: the usual capacity of the type
    QVector<Session> sessions;
    // Disc CD-Text: as described, or as a burn was handed it (kept for the record). A drive reads
    // the CD-Text from cdTextPacks where the medium has them, else from these texts.
    TCDTextTags cdText;
    // The lead-in's CD-Text packs as a burn wrote them; empty: none.
    QByteArray cdTextPacks;
    QString catalog;       // media catalogue number (13 digits); empty: none
    QString writeMethod;   // how an audio CD was written ("tao", "dao", "dao96"); empty: not known
};

struct Unreadable {
    qint64 lba = 0;
    int count = 1;
    int retries = -1;   // reads that fail before one succeeds; -1: never readable
};

struct Faults {
    int mediumQueryError = 0;   // non-zero: the medium query fails with this code
    QString eraseRefused;       // non-empty: erasing fails with this text
    qint64 writeErrorAtSector = -1;
    QVector<Unreadable> unreadable;
};

struct Drive {
    QChar letter;
    QString vendor = QStringLiteral("QMEMU");
    QString product = QStringLiteral("Emulated Writer");
    QString revision = QStringLiteral("1.00");
    bool writer = true;
    QVector<int> writeSpeeds;   // KB/s, fastest first; empty: usual speeds of the medium class
    QVector<int> readSpeeds;
    Medium medium;
    Faults faults;
};

struct Description {
    QString activationError;   // non-empty: starting the engine fails with this text
    int scanError = 0;         // non-zero: the drive scan fails with this code
    double pace = 0;           // 0: as fast as possible; 1: real time at the chosen speed
    QVector<Drive> drives;
};

// The description and medium files fail with Err::DriveFileUnusable and a text naming the file;
// the engine's steps report their own codes with that text (Status::setAs).
bool writeDescription(const QString &path, const Description &description, Status &st);
// Writes the description and points QUELLMORE_EMULATED_DRIVES at it, so the engine of this
// process and of the programs it starts lists these drives.
bool useDescription(const QString &path, const Description &description, Status &st);
bool readDescription(const QString &path, Description &description, Status &st);

// Opens `file` (its name set) for reading when it is a regular file; anything else (a FIFO, a
// device, a folder) is refused at once with Err::DriveFileUnusable and the reason alone, never
// waited on.
bool openRegularFile(QFile &file, Status &st);

// The folder holding the medium state of a drive.
QString mediumFolder(const QString &descriptionPath, QChar letter);
// The medium a drive holds now: the stored state when a burn or erase changed it, else the
// described one. Track files come back as absolute paths.
bool readMedium(const QString &descriptionPath, QChar letter, Medium &medium, Status &st);
// Stores the medium a drive holds now (atomically).
bool saveMediumState(const QString &descriptionPath, QChar letter, const Medium &medium, Status &st);

// JSON form, shared with the medium state files; relative file names are resolved against baseDir.
QJsonObject mediumToJson(const Medium &medium, const QString &baseDir);
Medium mediumFromJson(const QJsonObject &o, const QString &baseDir);

// Convenience: a data track holding an image file, an audio track holding raw CD audio.
Track dataTrack(const QString &imageFile);
Track audioTrack(const QString &rawFile, const TCDTextTags &cdText = {});

}   // namespace tessamond::devices::emu

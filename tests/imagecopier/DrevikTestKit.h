// What Drevik's tests on emulated drives share: disc contents, reading files back, and a job host
// that answers from a script.
#pragma once

#include "common/burn/Job.h"
#include "engine/devices/EmulatedDriveFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TFoxBurnerSDK;

namespace drevik_test {

// `bytes` of a pattern that differs with `seed` and along the data, so that a misplaced sector shows.
QByteArray Pattern(qint64 bytes, int seed);
void WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadAll(const QString &path);

// A reading drive with a pressed disc of the given medium type and sessions of tracks.
tessamond::devices::emu::Drive Reader(QChar letter, int mediumType,
                                      const QVector<tessamond::devices::emu::Session> &sessions = {});
// A data track of `sectors` 2048-byte sectors stored in `path`, or an audio track of 2352-byte ones.
tessamond::devices::emu::Track DataTrack(const QString &path, int sectors, int seed);
tessamond::devices::emu::Track AudioTrack(const QString &path, int sectors, int seed, const QString &title,
                                          const QString &performer);

// Answers the job's questions from a script (true for OK and Yes) and notes each question and
// message as "<kind>: <first line>".
class ScriptedHost : public burn::IJobHost {
public:
    explicit ScriptedHost(TFoxBurnerSDK &sdk) : sdk_(sdk) {}
    bool ReadMedium() override;
    bool InsertDisc(const QString &message, const QString &media) override;
    bool Confirm(burn::Question question, const QString &text) override;
    void Notify(burn::Notice kind, const QString &text) override;
    QString EraseDisc() override;

    QStringList asked;
    QList<bool> answers;   // an empty script answers Cancel or No

private:
    TFoxBurnerSDK &sdk_;
};

}   // namespace drevik_test

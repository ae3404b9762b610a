/*
 * Builds what the copy tests put on emulated drives and how they observe a job. Pattern makes
 * reproducible bytes, WriteFile stores them, and DataTrack and AudioTrack write a track's file
 * before describing the track, so the file exists by the time the track is used. Reader wraps the
 * tracks' sessions in a reading drive. ScriptedHost stands in for the user: it logs each question
 * or notice in `asked` and answers Confirm from `answers` front first.
 */
#include "DrevikTestKit.h"

#include "engine/component/TFoxBurnerSDK.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tessamond::devices::emu;

namespace drevik_test {

QByteArray Pattern(qint64 bytes, int seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    // Each seed step moves the starting state by 7919, so seed 1 and seed 2 give different
    // streams.
    quint32 x = 2463534242u + quint32(seed) * 7919u;
    for (qint64 i = 0; i < bytes; ++i) {
        // A xorshift step with shifts 13, 17 and 5; the low byte of each new state is stored, so
        // the same size and seed always give the same bytes.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x);
    }
    return data;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A file that cannot be written in full stops the whole test run, so no test goes on with a
    // short track.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing image fails a comparison instead
    // of aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Drive Reader(QChar letter, int mediumType, const QVector<Session> &sessions)
{
    Drive d;
    d.letter = letter;
    d.product = QStringLiteral("Reader");
    d.writer = false;
    d.readSpeeds = {7200};
    d.medium.type = mediumType;
    d.medium.status = mediumType == mtcNone ? 0 : 2;
    d.medium.sessions = sessions;
    return d;
}

Track DataTrack(const QString &path, int sectors, int seed)
{
    WriteFile(path, Pattern(qint64(sectors) * 2048, seed));
    return dataTrack(path);
}

Track AudioTrack(const QString &path, int sectors, int seed, const QString &title, const QString &performer)
{
    WriteFile(path, Pattern(qint64(sectors) * 2352, seed));
    TCDTextTags texts;
    texts.Title = title;
    texts.Performer = performer;
    return audioTrack(path, texts);
}

bool ScriptedHost::ReadMedium()
{
    sdk_.GetMediumInformation(0);
    // A medium counts as present only when the information query left no error and its type code
    // is not mtcNone.
    return sdk_.LastError() == 0 && sdk_.MediumInformation.MediumTypeCode != mtcNone;
}

bool ScriptedHost::InsertDisc(const QString &message, const QString &)
{
    // Never waits for a disc: the request is noted and declined, and the media argument is not
    // used.
    asked << QStringLiteral("insert: ") + message;
    return false;
}

bool ScriptedHost::Confirm(burn::Question question, const QString &text)
{
    // Any question other than GoOn, ReplaceFile and CancelRun is noted as "erase: ".
    const char *kind = question == burn::Question::GoOn          ? "go on: "
                       : question == burn::Question::ReplaceFile ? "replace: "
                       : question == burn::Question::CancelRun   ? "cancel: "
                                                                 : "erase: ";
    asked << QString::fromLatin1(kind) + text.section(QLatin1Char('\n'), 0, 0);
    // Answers are used from the front; once the script runs out, every further question gets
    // false.
    return answers.isEmpty() ? false : answers.takeFirst();
}

void ScriptedHost::Notify(burn::Notice, const QString &text)
{
    asked << QStringLiteral("notice: ") + text.section(QLatin1Char('\n'), 0, 0);
}

QString ScriptedHost::EraseDisc()
{
    asked << QStringLiteral("erase");
    return {};
}

}   // namespace drevik_test

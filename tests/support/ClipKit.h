// Video clips for the tests, generated with ffmpeg's lavfi sources (testsrc2, sine).
#pragma once

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace clipkit {

// Runs ffmpeg quietly; the error output when it fails.
inline QString Ffmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ffmpeg %1 failed: %2").arg(args.join(' '), QString::fromUtf8(p.readAllStandardError()));
    return QString();
}

// Picture and tone of `seconds`: `size` at `rate` frames per second, with `channels` of a sine at
// `sampleRate` (no audio when channels is 0), written with the codecs of `codecArgs`.
inline QString MakeClip(const QString &path, const QString &size, int rate, double seconds, int channels, int sampleRate,
                        const QStringList &codecArgs, const QStringList &extraInputs = {})
{
    if (QFile::exists(path))
        return QString();
    QStringList args{"-f", "lavfi", "-i",
                     QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
    if (channels > 0)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds);
    args << extraInputs << "-map"
         << "0:v";
    if (channels > 0)
        args << "-map"
             << "1:a"
             << "-ac" << QString::number(channels);
    if (!extraInputs.isEmpty())
        args << "-map" << QStringLiteral("%1:s").arg(channels > 0 ? 2 : 1);
    return Ffmpeg(args + codecArgs + QStringList{path});
}

// DVD MPEG-2 of `seconds` (PAL, with sound) at a constant 6 Mbit/s, as a film's VOBs are: a clip
// of two seconds passes 1 MiB.
inline QString MakeDvdClip(const QString &path, int seconds)
{
    const QString length = QString::number(seconds);
    return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=" + length, "-f", "lavfi", "-i",
                   "sine=duration=" + length, "-target", "pal-dvd", "-b:v", "6000k", "-minrate", "6000k", "-maxrate", "6000k",
                   "-bufsize", "1835k", path});
}

// Bytes that no demuxer takes for a video.
inline bool MakeGarbage(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator random(25);
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    return f.write(data) == bytes;
}

}   // namespace clipkit

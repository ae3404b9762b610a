// Preview playback stays harmless whatever the machine offers: no file, no sound output.
#include "engine/audio/AudioPreview.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using tessamond::audio::AudioPreview;

class TestAudioPreview : public QObject {
    Q_OBJECT
private slots:
    void harmlessWithoutFileOrOutput()
    {
        QTemporaryDir dir;
        AudioPreview preview;
        QVERIFY(!preview.play(dir.filePath("missing.mp3")));
        QVERIFY(!preview.playing());
        preview.stop();   // nothing plays: no effect

        const QString tone = dir.filePath("tone.wav");
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", tone});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        preview.play(tone);   // plays where a sound output exists, does nothing elsewhere
        preview.stop();
        QVERIFY(!preview.playing());
    }
};

QTEST_MAIN(TestAudioPreview)
#include "tst_audiopreview.moc"

// Preview playback stays harmless whatever the machine offers: no file, no sound output.
#include "engine/audio/AudioPreview.h"
#include "tests/support/Tones.h"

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
        QString error;
        QVERIFY2(qmtest::MakeTone(tone, {.seconds = 1}, &error), qPrintable(error));
        preview.play(tone);   // plays where a sound output exists, does nothing elsewhere
        preview.stop();
        QVERIFY(!preview.playing());
    }
};

QTEST_MAIN(TestAudioPreview)
#include "tst_audiopreview.moc"

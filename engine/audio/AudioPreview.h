// Preview playback of one audio file for PlayAudioFile, AudioFileStop and AudioPlaying. The engine
// component owns one instance on the main thread. Without an audio output (a server without sound,
// offscreen tests) play() does nothing and playing() stays false.
#pragma once

#include <QObject>
#include <QString>

class QMediaPlayer;
class QAudioOutput;

namespace tessamond::audio {

class AudioPreview : public QObject {
    Q_OBJECT
public:
    explicit AudioPreview(QObject *parent = nullptr);
    ~AudioPreview() override;
    // Starts playing path from its beginning, stopping what played before. False when the file is
    // missing or no audio output exists.
    bool play(const QString &path);
    void stop();
    bool playing() const;

private:
    bool ensurePlayer();
    QMediaPlayer *player_ = nullptr;
    QAudioOutput *output_ = nullptr;
};

}   // namespace tessamond::audio

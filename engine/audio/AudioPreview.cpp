/*
 * Plays one file at a time. The media player and its audio output are created on the first play()
 * that finds a default output, as children of this object. Until then, stop() does nothing and
 * playing() returns false.
 */
#include "engine/audio/AudioPreview.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace tessamond::audio {

AudioPreview::AudioPreview(QObject *parent) : QObject(parent) {}

AudioPreview::~AudioPreview() { stop(); }

bool AudioPreview::ensurePlayer()
{
    if (player_)
        return true;
    // This check runs on each call until a player exists, so play() can succeed once an output
    // appears later.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return false;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    return true;
}

bool AudioPreview::play(const QString &path)
{
    if (!QFileInfo(path).isFile() || !ensurePlayer())
        return false;
    player_->stop();
    player_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    player_->play();
    return true;
}

void AudioPreview::stop()
{
    if (player_)
        player_->stop();
}

bool AudioPreview::playing() const { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }

}   // namespace tessamond::audio

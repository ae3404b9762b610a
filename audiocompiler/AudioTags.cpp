#include "audiocompiler/AudioTags.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/fileref.h>
#include <taglib/tdebuglistener.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace sonvell {

namespace {

// TagLib reports damaged files on the error output; the scan reports what matters itself.
class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String &) override {}
};

void SilenceTagLib()
{
    static QuietListener listener;
    static const bool set = (TagLib::setDebugListener(&listener), true);
    Q_UNUSED(set);
}

QString FromTagLib(const TagLib::String &s) { return QString::fromStdWString(s.toWString()); }

AudioTags FromTag(const TagLib::Tag *tag)
{
    if (!tag)
        return {};
    return {FromTagLib(tag->artist()), FromTagLib(tag->title())};
}

// A WAV file: its RIFF INFO list first, then an ID3 tag in the file.
AudioTags ReadWav(TagLib::IOStream *stream)
{
    TagLib::RIFF::WAV::File f(stream, false);
    if (!f.isValid())
        return {};
    AudioTags t = FromTag(f.InfoTag());
    if (t.Artist.isEmpty() && t.Title.isEmpty() && f.hasID3v2Tag())
        t = FromTag(f.ID3v2Tag());
    return t;
}

// FFmpeg reports what it finds odd in a file on the error output, a line for each damaged frame.
void SilenceFFmpeg()
{
    static const bool set = (av_log_set_level(AV_LOG_QUIET), true);
    Q_UNUSED(set);
}

QString Metadata(AVDictionary *dict, const char *key)
{
    const AVDictionaryEntry *e = av_dict_get(dict, key, nullptr, 0);
    return e ? QString::fromUtf8(e->value) : QString();
}

AudioTags ReadWithFFmpeg(const QByteArray &name)
{
    SilenceFFmpeg();
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, name.constData(), nullptr, nullptr) != 0)
        return {};
    AudioTags t{Metadata(ctx->metadata, "artist"), Metadata(ctx->metadata, "title")};
    // Some containers keep the tags with the audio stream.
    for (unsigned i = 0; i < ctx->nb_streams && t.Artist.isEmpty() && t.Title.isEmpty(); ++i)
        t = {Metadata(ctx->streams[i]->metadata, "artist"), Metadata(ctx->streams[i]->metadata, "title")};
    avformat_close_input(&ctx);
    return t;
}

}   // namespace

AudioTags ReadAudioTags(const QString &path)
{
    SilenceTagLib();
    const QByteArray name = QFile::encodeName(path);
    // The user's file is only read: TagLib's own opening would ask for write access first.
    TagLib::FileStream stream(name.constData(), true);
    if (!stream.isOpen())
        return {};
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("WAV") || ext == QLatin1String("WAVE"))
        return ReadWav(&stream);
    const TagLib::FileRef ref(&stream, false);
    if (ref.isNull())
        return ReadWithFFmpeg(name);
    return FromTag(ref.tag());
}

}   // namespace sonvell

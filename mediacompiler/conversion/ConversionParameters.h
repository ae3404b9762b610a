// What a converted video holds: an MPEG-2 program stream of the DVD flavour (2048-byte packs) with
// MPEG-2 video at 5,000 kbit/s (at most 9,000 kbit/s, a buffer of 1,835,008 bits, a GOP of 15
// pictures for PAL and 18 for NTSC), 720 x 576 at 25 frames per second (PAL) or 720 x 480 at
// 30000/1001 (NTSC) shown at one of the two display aspects DVD-Video allows, 4:3 or 16:9, with
// the source's picture in its own shape inside it (black bars above and below or at the sides,
// see PlaceInFrame), and AC-3 stereo audio at 48 kHz and 192 kbit/s; no subtitle stream.
//
// The conversion works from this set. The option text of a conversion, in FFmpeg's command-line
// syntax, is written from the same set by OptionText; nothing ever parses it.
#pragma once

#include <QString>

namespace conversion {

struct ConversionParameters {
    bool Pal = false;              // bool_PAL: PAL, else NTSC
    bool ScaleToDvdFrame = true;   // bool_DVDVideo: the option text names the scale filter and -sn

    // Program stream.
    const char *Muxer = "dvd";
    int PacketSize = 2048;      // bytes of one pack
    int MuxRate = 10'080'000;   // bit/s

    // Video.
    const char *VideoEncoder = "mpeg2video";
    int Width = 720;
    int Height = 480;
    int FrameRateNum = 30000;
    int FrameRateDen = 1001;
    int GopSize = 18;
    qint64 VideoBitRate = 5'000'000;   // bit/s
    qint64 VideoMaxRate = 9'000'000;
    qint64 VideoMinRate = 0;
    int VideoBufferSize = 1'835'008;   // bits

    // Audio.
    const char *AudioEncoder = "ac3";
    qint64 AudioBitRate = 192'000;
    int SampleRate = 48'000;
    int Channels = 2;

    bool Subtitles = false;
};

// The parameters of bool_PAL and bool_DVDVideo.
ConversionParameters DvdParameters(bool pal, bool dvdVideo);

// Where a source picture goes in the frame: the frame's display aspect (4:3 or 16:9, whichever is
// nearer to the source's) and its sample aspect ratio, and the rectangle the picture is scaled
// to, which keeps the source's shape (the rest of the frame is black).
struct FramePlacement {
    int AspectNum = 4, AspectDen = 3;   // display aspect of the whole frame
    int SarNum = 1, SarDen = 1;         // sample aspect ratio of the frame
    int Width = 0, Height = 0;          // the picture, even sizes
    int X = 0, Y = 0;                   // its top left corner, even
};
// The placement of a picture of `width` x `height` samples whose samples are `sarNum`:`sarDen`
// wide (1:1 when unknown) in the frame of `p`. The picture's height and its top are multiples of
// `rowStep` (2, or 4 for a picture kept as two fields, so that each field keeps whole lines of
// 4:2:0 colour).
FramePlacement PlaceInFrame(int width, int height, int sarNum, int sarDen, const ConversionParameters &p, int rowStep = 2);

// How a source stores its pictures, as far as the way into the DVD frame depends on it.
struct SourcePicture {
    int Width = 0, Height = 0;      // samples as stored
    int SarNum = 1, SarDen = 1;     // shape of a stored sample, 1:1 when unknown
    int RateNum = 0, RateDen = 1;   // pictures per second, 0 when unknown
    // Shown upright by mirroring it top to bottom first when Mirrored, then turning it clockwise
    // by QuarterTurns quarters (0 to 3), as its container's display matrix says.
    int QuarterTurns = 0;
    bool Mirrored = false;
    enum class Scan { Progressive, TopFieldFirst, BottomFieldFirst };
    Scan Fields = Scan::Progressive;   // two fields of different times, the one shown first
};

// The filters from a decoded picture to the encoder's, and how the encoder codes their output.
//
// Progressive pictures are set to the frame rate, turned upright, scaled into their place
// (PlaceInFrame) and padded. Interlaced pictures are kept as two fields when the target has their
// norm and their lines (576 at 25 pictures a second for PAL, 480 at 29.97 for NTSC) and need no
// turn: each field is scaled on its own and the encoder codes interlaced pictures in the source's
// field order, so the motion keeps its 50 or 59.94 steps a second as on any DVD made from video.
// Other interlaced pictures (1080i, a norm of the other rate, a turned picture) are deinterlaced
// into one picture per picture before anything else, so that no scale blends their two fields.
struct VideoFilters {
    QString Chain;                // FFmpeg's filter syntax, from the buffer source to the sink
    bool Interlaced = false;      // the encoder codes pictures of two fields
    bool TopFieldFirst = false;   // and shows the top one first
};
VideoFilters FiltersFor(const SourcePicture &src, const ConversionParameters &p);

// The output options in FFmpeg's syntax, for example
//   -b:a 192k -b:v 5000k -ac 2 -ar 44100 -r 25 -c:a mp2 -target pal-dvd -c:v mpeg2video
// followed, when the picture is scaled to the DVD frame, by  -vf "scale=720:576" -sn.
// The text asks for MP2 audio at 44.1 kHz before -target, whose AC-3 at 48 kHz comes later and
// is what FFmpeg takes; bit rates, channels, frame rate and frame size are those of the set.
QString OptionText(const ConversionParameters &p);

}   // namespace conversion

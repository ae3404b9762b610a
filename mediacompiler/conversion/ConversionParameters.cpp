#include "mediacompiler/conversion/ConversionParameters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace conversion {

ConversionParameters DvdParameters(bool pal, bool dvdVideo)
{
    ConversionParameters p;
    p.Pal = pal;
    p.ScaleToDvdFrame = dvdVideo;
    if (pal) {
        p.Height = 576;
        p.FrameRateNum = 25;
        p.FrameRateDen = 1;
        p.GopSize = 15;
    }
    return p;
}

namespace {

// The nearest multiple of `step` to num / den (all positive).
int NearestMultiple(qint64 num, qint64 den, int step) { return int((2 * num + step * den) / (2 * step * den) * step); }

}   // namespace

FramePlacement PlaceInFrame(int width, int height, int sarNum, int sarDen, const ConversionParameters &p, int rowStep)
{
    FramePlacement f;
    if (width <= 0 || height <= 0)
        width = height = 1;
    if (sarNum <= 0 || sarDen <= 0)
        sarNum = sarDen = 1;
    // The source's display aspect is (width * sarNum) : (height * sarDen). 16:9 when it is wider
    // than the geometric mean of 4:3 and 16:9, which leaves the smaller share of the frame black.
    const qint64 shapeNum = qint64(width) * sarNum, shapeDen = qint64(height) * sarDen;
    if (double(shapeNum) / double(shapeDen) > std::sqrt(4.0 / 3.0 * 16.0 / 9.0)) {
        f.AspectNum = 16;
        f.AspectDen = 9;
    }
    const qint64 sarN = qint64(f.AspectNum) * p.Height, sarD = qint64(f.AspectDen) * p.Width;
    const qint64 g = std::gcd(sarN, sarD);
    f.SarNum = int(sarN / g);
    f.SarDen = int(sarD / g);
    // Wider than the frame: full width, bars above and below; else full height, bars at the sides.
    if (shapeNum * f.AspectDen > shapeDen * f.AspectNum) {
        f.Width = p.Width;
        f.Height = std::clamp(NearestMultiple(qint64(p.Height) * f.AspectNum * shapeDen, qint64(f.AspectDen) * shapeNum, rowStep),
                              rowStep, p.Height);
    } else {
        f.Height = p.Height;
        f.Width = std::clamp(NearestMultiple(qint64(p.Width) * f.AspectDen * shapeNum, qint64(f.AspectNum) * shapeDen, 2), 2,
                             p.Width);
    }
    f.X = (p.Width - f.Width) / 4 * 2;
    f.Y = (p.Height - f.Height) / (2 * rowStep) * rowStep;
    return f;
}

namespace {

// Whether `src` comes at the frame rate of `p`, to one picture in two thousand (29.97 written
// as 2997/100 is NTSC's 30000/1001).
bool SameRate(const SourcePicture &src, const ConversionParameters &p)
{
    if (src.RateNum <= 0 || src.RateDen <= 0)
        return false;
    const double ratio = double(src.RateNum) * p.FrameRateDen / (double(src.RateDen) * p.FrameRateNum);
    return std::abs(ratio - 1) < 1.0 / 2000;
}

// The filters that show a picture stored under `src`'s turn upright.
QString UprightFilters(const SourcePicture &src)
{
    static const char *const turned[4] = {"", "transpose=clock,", "hflip,vflip,", "transpose=cclock,"};
    // Mirrored top to bottom, then turned.
    static const char *const mirrored[4] = {"vflip,", "transpose=cclock_flip,", "hflip,", "transpose=clock_flip,"};
    const int turns = ((src.QuarterTurns % 4) + 4) % 4;
    return QString::fromLatin1(src.Mirrored ? mirrored[turns] : turned[turns]);
}

}   // namespace

VideoFilters FiltersFor(const SourcePicture &src, const ConversionParameters &p)
{
    const bool upright = src.QuarterTurns % 4 == 0 && !src.Mirrored;
    const bool interlaced = src.Fields != SourcePicture::Scan::Progressive;
    const bool topFirst = src.Fields == SourcePicture::Scan::TopFieldFirst;
    VideoFilters v;
    v.Interlaced = interlaced && upright && src.Height == p.Height && SameRate(src, p);
    v.TopFieldFirst = v.Interlaced && topFirst;

    // Turned a quarter, the stored width is the shown height, and a sample's shape turns with it.
    const bool across = src.QuarterTurns % 2 != 0;
    const FramePlacement at = PlaceInFrame(across ? src.Height : src.Width, across ? src.Width : src.Height,
                                           across ? src.SarDen : src.SarNum, across ? src.SarNum : src.SarDen, p,
                                           v.Interlaced ? 4 : 2);
    if (interlaced && !v.Interlaced)
        v.Chain = QStringLiteral("bwdif=mode=send_frame:parity=%1:deint=all,").arg(QLatin1String(topFirst ? "tff" : "bff"));
    // The deinterlacer sees the pictures as they come, each with its true neighbours; then the
    // frame rate, so that dropped pictures are never turned or scaled.
    v.Chain += QStringLiteral("fps=%1/%2,").arg(p.FrameRateNum).arg(p.FrameRateDen);
    v.Chain += UprightFilters(src);
    v.Chain += QStringLiteral("scale=%1:%2:flags=bicubic%3,pad=%4:%5:%6:%7:black,setsar=%8/%9,format=yuv420p")
                   .arg(at.Width)
                   .arg(at.Height)
                   .arg(v.Interlaced ? QStringLiteral(":interl=1") : QString())
                   .arg(p.Width)
                   .arg(p.Height)
                   .arg(at.X)
                   .arg(at.Y)
                   .arg(at.SarNum)
                   .arg(at.SarDen);
    return v;
}

namespace {

QString Kilo(qint64 bitRate) { return QString::number(bitRate / 1000) + QLatin1Char('k'); }

// 25 as "25", 30000/1001 as "29.97".
QString RateText(int num, int den)
{
    if (den == 1)
        return QString::number(num);
    return QString::number(double(num) / den, 'f', 2);
}

}   // namespace

QString OptionText(const ConversionParameters &p)
{
    QString text = QStringLiteral("-b:a %1 -b:v %2 -ac %3 -ar 44100 -r %4 -c:a mp2 -target %5 -c:v %6")
                       .arg(Kilo(p.AudioBitRate), Kilo(p.VideoBitRate), QString::number(p.Channels),
                            RateText(p.FrameRateNum, p.FrameRateDen),
                            p.Pal ? QStringLiteral("pal-dvd") : QStringLiteral("ntsc-dvd"), QString::fromLatin1(p.VideoEncoder));
    if (p.ScaleToDvdFrame)
        text += QStringLiteral(" -vf \"scale=%1:%2\" -sn").arg(p.Width).arg(p.Height);
    return text;
}

}   // namespace conversion

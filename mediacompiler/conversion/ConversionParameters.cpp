#include "mediacompiler/conversion/ConversionParameters.h"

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

QString Kilo(qint64 bitRate) { return QString::number(bitRate / 1000) + QLatin1Char('k'); }

// 25 as "25", 30000/1001 as "29.97".
QString RateText(int num, int den)
{
    if (den == 1)
        return QString::number(num);
    return QString::number(double(num) / den, 'f', 2);
}

}  // namespace

QString OptionText(const ConversionParameters &p)
{
    QString text = QStringLiteral("-b:a %1 -b:v %2 -ac %3 -ar 44100 -r %4 -c:a mp2 -target %5 -c:v %6")
                       .arg(Kilo(p.AudioBitRate), Kilo(p.VideoBitRate), QString::number(p.Channels),
                            RateText(p.FrameRateNum, p.FrameRateDen),
                            p.Pal ? QStringLiteral("pal-dvd") : QStringLiteral("ntsc-dvd"),
                            QString::fromLatin1(p.VideoEncoder));
    if (p.ScaleToDvdFrame)
        text += QStringLiteral(" -vf \"scale=%1:%2\" -sn").arg(p.Width).arg(p.Height);
    return text;
}

}  // namespace conversion

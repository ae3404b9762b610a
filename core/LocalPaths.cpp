#include "core/LocalPaths.h"

#include <QFile>

namespace LocalPaths {

namespace {

const char kUrl[] = "file://";

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
qsizetype SequenceAt(const QByteArray &b, qsizetype at)
{
    // Reading past the end yields 0, which fails every range check, so a sequence cut off by the
    // end of the bytes counts as invalid.
    const auto byte = [&](qsizetype i) { return i < b.size() ? quint8(b.at(i)) : quint8(0); };
    const quint8 c = byte(at);
    if (c > 0 && c < 0x80)
        return 1;
    qsizetype len = 0;
    // The lead byte narrows the second byte's range: E0 needs A0 or higher (no overlong forms),
    // and F4 allows at most 8F (nothing above U+10FFFF); C0, C1 and F5 and above are never lead
    // bytes.
    quint8 low = 0x80, high = 0xBF;   // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;   // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < len; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return len;
}

}   // namespace

bool IsUtf8(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = SequenceAt(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString SourceText(const QByteArray &native)
{
    if (IsUtf8(native))
        return QString::fromUtf8(native);
    return QString::fromLatin1(kUrl) + QString::fromLatin1(native.toPercentEncoding("/"));
}

QByteArray NativePath(const QString &source)
{
    if (!source.startsWith(QLatin1String(kUrl)))
        return QFile::encodeName(source);
    return QByteArray::fromPercentEncoding(source.mid(int(sizeof kUrl) - 1).toUtf8());
}

QString Shown(const QByteArray &native)
{
    if (IsUtf8(native))
        return QString::fromUtf8(native);
    QString out;
    for (qsizetype i = 0; i < native.size();) {
        const qsizetype n = SequenceAt(native, i);
        if (n == 0) {
            // Example: byte 0x5 gives "\x05", because rightJustified pads to two digits.
            out += QStringLiteral("\\x")
                   + QString::number(quint8(native.at(i)), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            ++i;
            continue;
        }
        out += QString::fromUtf8(native.constData() + i, n);
        i += n;
    }
    return out;
}

}   // namespace LocalPaths

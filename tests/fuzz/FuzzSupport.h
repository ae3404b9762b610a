// Helpers of the fuzz harnesses: a check that stops the run on a broken rule (so the fuzzer and the
// corpus replay both report it), and a scratch folder for parsers that read files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                                    \
    do {                                                                                                                         \
        if (!(condition)) {                                                                                                      \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);                              \
            std::abort();                                                                                                        \
        }                                                                                                                        \
    } while (false)

namespace fuzz {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// One folder for the whole run, removed at exit.
inline QString ScratchFolder()
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir.path();
}

// Writes `bytes` to the file `name` of the scratch folder; empty when that cannot be done (a name
// the input chose may be no usable file name).
inline QString WriteScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = ScratchFolder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// Splits `bytes` at the first `parts - 1` NUL bytes; missing parts are empty.
inline QList<QByteArray> SplitAtNul(const QByteArray &bytes, int parts)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (int i = 0; i < parts - 1; ++i) {
        const qsizetype nul = bytes.indexOf('\0', start);
        if (nul < 0) {
            out << bytes.mid(start);
            start = bytes.size();
            continue;
        }
        out << bytes.mid(start, nul - start);
        start = nul + 1;
    }
    out << bytes.mid(start);
    return out;
}

}   // namespace fuzz

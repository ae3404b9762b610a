// Little helpers to read fields of on-disc structures.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tessamond::sessions {

// None of these helpers checks lengths, so the caller must supply 2, 4 or 8 readable bytes; the
// be16 form serves big-endian fields such as Joliet characters.
inline quint16 le16(const uchar *p) { return quint16(p[0] | (p[1] << 8)); }
inline quint16 be16(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
inline quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
inline quint64 le64(const uchar *p) { return quint64(le32(p)) | (quint64(le32(p + 4)) << 32); }
inline const uchar *bytes(const QByteArray &a) { return reinterpret_cast<const uchar *>(a.constData()); }

}   // namespace tessamond::sessions

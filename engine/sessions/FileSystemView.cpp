/*
 * Holds the parts of FileSystemView that do not depend on the format: range-checked reads of a
 * node's data, the translation of its runs to absolute sectors, and a whole-file read. read walks
 * the node's runs in order and turns each requested chunk into sectors through the virtual
 * mapBlocks. The base mapBlocks accepts only partition -1 and maps blocks one to one.
 * absoluteExtents uses the same mapping to build merged absolute runs, and readAll sizes a buffer
 * and hands it to read. All three check every mapped address against src_.sectorCount() before
 * touching the medium.
 */
#include "engine/sessions/FileSystemView.h"

#include <cstring>

namespace tessamond::sessions {

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Partition -1 means `block` is already a sector address, so the whole count is reported
// contiguous; any other partition is an error here.
bool FileSystemView::mapBlocks(int partition, qint64 block, qint64 count, qint64 &lba, qint64 &contiguous, Status &st)
{
    if (partition != -1) {
        return st.set(Err::ReadFailed, QStringLiteral("Unknown partition %1.").arg(partition));
    }
    lba = block;
    contiguous = count;
    return st.set(0);
}

bool FileSystemView::read(const Node &node, qint64 offset, char *buf, qint64 len, Status &st)
{
    // `len > node.size - offset` is used instead of adding, so large values cannot overflow; size
    // 100, offset 90, len 20 is refused because 20 > 10.
    if (offset < 0 || len < 0 || offset > node.size || len > node.size - offset) {
        return st.set(Err::InvalidArgument, QStringLiteral("Read of %1 bytes at %2 lies past the end of \"%3\" (%4 bytes).")
                                                .arg(len)
                                                .arg(offset)
                                                .arg(node.name)
                                                .arg(node.size));
    }
    // Returning before the medium checks lets an empty read succeed even on a node whose size is
    // damaged.
    if (len == 0)
        return st.set(0);
    // A size beyond the whole medium is damage (it would also make a read-back run for ever
    // through unrecorded extents).
    if (!node.embedded && node.size > src_.sectorCount() * kSectorSize) {
        return st.set(Err::ReadFailed,
                      QStringLiteral("\"%1\" claims %2 bytes, more than the medium can hold.").arg(node.name).arg(node.size));
    }
    if (node.embedded) {
        // node.size may claim more than the bytes actually held, so the range is checked against
        // inlineData itself.
        if (offset + len > node.inlineData.size()) {
            return st.set(Err::ReadFailed,
                          QStringLiteral("The embedded data of \"%1\" is shorter than its size.").arg(node.name));
        }
        std::memcpy(buf, node.inlineData.constData() + offset, size_t(len));
        return st.set(0);
    }

    const qint64 srcSectors = src_.sectorCount();
    QByteArray sector(kSectorSize, Qt::Uninitialized);
    qint64 runStart = 0;   // byte position of the current run within the node
    for (const DataRun &run : node.runs) {
        if (len == 0)
            break;
        const qint64 runEnd = runStart + run.bytes;
        // Runs that end at or before `offset` are skipped, with runStart moving to their end.
        if (offset >= runEnd) {
            runStart = runEnd;
            continue;
        }
        // inRun is the read position relative to this run's start; the inner loop advances it
        // together with offset, buf and len.
        qint64 inRun = offset - runStart;
        while (len > 0 && inRun < run.bytes) {
            const qint64 chunk = qMin(len, run.bytes - inRun);
            // Sparse runs are filled with zeros and never reach mapBlocks or the medium.
            if (run.sparse) {
                std::memset(buf, 0, size_t(chunk));
            } else {
                // Map the sectors this chunk touches and copy them piece by piece.
                const qint64 firstBlock = run.block + inRun / kSectorSize;
                // Counts every sector the chunk touches, including a partial first one: inRun 3000
                // and chunk 5000 give firstBlock run.block + 1 and (952 + 5000 + 2047) / 2048 = 3
                // sectors.
                const qint64 blocks = (inRun % kSectorSize + chunk + kSectorSize - 1) / kSectorSize;
                qint64 lba = 0, contiguous = 0;
                if (!mapBlocks(run.partition, firstBlock, blocks, lba, contiguous, st))
                    return false;
                // The clamp keeps a mapper's answer of 0 or of more than requested from stalling
                // the loop or reading past the chunk.
                contiguous = qBound<qint64>(1, contiguous, blocks);
                if (lba < 0 || lba >= srcSectors || contiguous > srcSectors - lba) {
                    return st.set(Err::ReadFailed,
                                  QStringLiteral("Data of \"%1\" lies outside the medium (sector %2).").arg(node.name).arg(lba));
                }
                const qint64 skip = inRun % kSectorSize;
                // A piece stays within the contiguous stretch after `skip`, and one call never
                // reads more than 256 sectors.
                const qint64 piece = qMin(qMin(chunk, contiguous * kSectorSize - skip), qint64(256) * kSectorSize);
                // Only a sector-aligned piece of whole sectors is read straight into the caller's
                // buffer.
                if (skip == 0 && piece % kSectorSize == 0) {
                    if (!src_.read(lba, int(piece / kSectorSize), buf, st))
                        return false;
                } else {
                    // Unaligned head or tail: go through one sector.
                    if (!src_.read(lba, 1, sector.data(), st))
                        return false;
                    // At most the rest of this sector is copied; for skip 952 that is 1096 bytes,
                    // after which inRun is aligned and the next pass may take the direct path.
                    const qint64 n = qMin(piece, kSectorSize - skip);
                    std::memcpy(buf, sector.constData() + skip, size_t(n));
                    buf += n;
                    len -= n;
                    inRun += n;
                    offset += n;
                    continue;
                }
                buf += piece;
                len -= piece;
                inRun += piece;
                offset += piece;
                // The loop maps again from the new position, because `contiguous` may have covered
                // only part of the chunk.
                continue;
            }
            buf += chunk;
            len -= chunk;
            inRun += chunk;
            offset += chunk;
        }
        runStart = runEnd;
    }
    // Runs that cover less than the requested range are an error, so short data is never returned
    // as success.
    if (len > 0) {
        return st.set(Err::ReadFailed, QStringLiteral("The recorded extents of \"%1\" end before its size.").arg(node.name));
    }
    return st.set(0);
}

bool FileSystemView::absoluteExtents(const Node &node, QVector<DataRun> &out, Status &st)
{
    out.clear();
    if (node.embedded) {
        return st.set(Err::InvalidArgument, QStringLiteral("The data of \"%1\" is embedded in its entry.").arg(node.name));
    }
    const qint64 srcSectors = src_.sectorCount();
    for (const DataRun &run : node.runs) {
        // Sparse runs are passed through unchanged, keeping their own partition field.
        if (run.sparse) {
            out.append(run);
            continue;
        }
        qint64 block = run.block;
        qint64 left = run.bytes;
        while (left > 0) {
            const qint64 blocks = (left + kSectorSize - 1) / kSectorSize;
            qint64 lba = 0, contiguous = 0;
            if (!mapBlocks(run.partition, block, blocks, lba, contiguous, st))
                return false;
            contiguous = qBound<qint64>(1, contiguous, blocks);
            if (lba < 0 || lba >= srcSectors || contiguous > srcSectors - lba) {
                return st.set(Err::ReadFailed,
                              QStringLiteral("Data of \"%1\" lies outside the medium (sector %2).").arg(node.name).arg(lba));
            }
            // The last piece of a run may end inside a sector, because bytes is capped at what is
            // left.
            const qint64 bytes = qMin(left, contiguous * kSectorSize);
            DataRun *last = out.isEmpty() ? nullptr : &out.last();
            // Joins only after a previous piece that ends on a sector boundary exactly where this
            // one starts; block 100 with 4096 bytes ends at 102, so lba 102 extends it.
            if (last && !last->sparse && last->bytes % kSectorSize == 0 && last->block + last->bytes / kSectorSize == lba) {
                last->bytes += bytes;
            } else {
                // The kMaxRuns cap counts only new entries; joined pieces do not add to it.
                if (out.size() >= kMaxRuns) {
                    return st.set(Err::ReadFailed, QStringLiteral("\"%1\" is split into too many pieces.").arg(node.name));
                }
                out.append(DataRun{-1, lba, bytes, false});
            }
            block += contiguous;
            left -= bytes;
        }
    }
    return st.set(0);
}

bool FileSystemView::readAll(const Node &node, qint64 limit, QByteArray &out, Status &st)
{
    // Both size checks come before the resize, so a damaged size cannot make the buffer grow past
    // the limit or past what the medium and inline data could hold.
    if (node.size > limit || node.size > src_.sectorCount() * kSectorSize + node.inlineData.size()) {
        return st.set(Err::ReadFailed,
                      QStringLiteral("\"%1\" claims %2 bytes, more than the medium can hold.").arg(node.name).arg(node.size));
    }
    out.resize(node.size);
    return read(node, 0, out.data(), node.size, st);
}

}   // namespace tessamond::sessions

// Fuzz harness of the VIDEO_TS layout: the IFO files of a DVD-Video folder read for the places of
// its files (planVideoTs), and the compilation laid out with them (a DVD-Video project prepared
// with its UDF and ISO 9660 trees).
//
// Input: records of one byte naming the file (its value modulo the names below), a u32 LE size,
// and for an IFO or BUP file that many bytes of its content (fewer when the input ends); a VOB file
// is that many bytes of zeros (at most 1 GiB, sparse). A later record of a name replaces the file.
//
// Rules: a folder refused says why, with the code of an unreadable IFO or of a layout that cannot
// be met; a folder accepted has every file it places at the sector its IFO gives, counted from the
// first sector of VIDEO_TS.IFO, and no two placed files overlap.
#include "engine/image/DvdVideoLayout.h"
#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>

using namespace tessamond;

namespace {

const char *const kNames[] = {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB",
                              "VTS_01_2.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP", "README.TXT"};
constexpr int kNameCount = int(sizeof kNames / sizeof *kNames);

bool HasContent(const QString &name) { return !name.endsWith(QLatin1String(".VOB")); }

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QString folder = fuzz::ScratchFolder() + QStringLiteral("/VIDEO_TS");
    QDir(folder).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(folder));
    QStringList present;
    for (size_t at = 0; at + 5 <= size;) {
        const QString name = QString::fromLatin1(kNames[data[at] % kNameCount]);
        const quint32 length = quint32(data[at + 1]) | quint32(data[at + 2]) << 8 | quint32(data[at + 3]) << 16
                               | quint32(data[at + 4]) << 24;
        at += 5;
        QFile f(folder + QLatin1Char('/') + name);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (HasContent(name)) {
            const size_t n = std::min<size_t>(length, size - at);
            FUZZ_CHECK(f.write(reinterpret_cast<const char *>(data + at), qint64(n)) == qint64(n));
            at += n;
        } else {
            FUZZ_CHECK(f.resize(std::min<qint64>(length, qint64(1) << 30)));
        }
        if (!present.contains(name))
            present << name;
    }
    if (!present.contains(QStringLiteral("VIDEO_TS.IFO")))
        return 0;

    image::Project project;
    project.setProjectType(ptVideoDVD);
    FUZZ_CHECK(project.CreateDir(QStringLiteral("VIDEO_TS"), QStringLiteral("\\")));
    for (const QString &name : present)
        FUZZ_CHECK(project.AddFile(folder + QLatin1Char('/') + name, QStringLiteral("\\VIDEO_TS"), name));
    image::PrepareSettings s;
    s.options.VolumeLabel = QStringLiteral("FUZZ");
    s.udfWriter = udf::writerFactory();
    if (!project.prepare(s)) {
        FUZZ_CHECK(!project.lastError().text.isEmpty());
        return 0;
    }

    image::dvdvideo::Plan plan;
    Status err;
    FUZZ_CHECK(image::dvdvideo::planVideoTs(project.tree(), plan, err));
    const image::Tree &tree = project.tree();
    const image::NodeId dir = tree.findIgnoringCase(image::RootNode, QStringLiteral("VIDEO_TS"));
    const quint32 base = tree.node(tree.findIgnoringCase(dir, QStringLiteral("VIDEO_TS.IFO"))).dataLba;
    quint64 end = 0;
    for (const image::dvdvideo::Placement &p : plan.files) {
        const image::Node &node = tree.node(p.node);
        if (node.dataSectors() == 0)
            continue;
        FUZZ_CHECK(node.dataLba == base + p.offset);
        FUZZ_CHECK(node.dataLba >= end);
        end = quint64(node.dataLba) + node.dataSectors();
    }
    return 0;
}

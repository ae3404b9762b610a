// Sources that change while a prepared compilation is written: every file is compared with the
// file as it was handed over when it is opened and again after its last byte was read, so that an
// image or a disc never holds a mixture of two versions of a file, and the write fails naming it.
#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "engine/image/Project.h"
#include "engine/udf/UdfWriter.h"
#include "tests/support/EmulatedDrives.h"
#include "tests/support/Files.h"
#include "tests/support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tessamond;
using namespace tessamond::image;
namespace emu = tessamond::devices::emu;

namespace {

// Selects the writer under test: an ISO or UDF image written to a file, or an ISO+UDF project
// burned as one data session on an emulated DVD+R drive and read back.
enum class Target { IsoImage, UdfImage, BridgeBurnedOnDrive };
// When the victim changes: before the write starts, between two pieces of its own data, or
// between two pieces of the data of the file laid out before it.
enum class When { BeforeTheWrite, WhileItIsRead, WhileTheFileBeforeIsRead };
// RewrittenInPlace and CutAndGrownBack both keep the file's size and put new bytes in;
// SwappedForALink puts a link to other/same-size.bin, also 600000 bytes, in the file's place, so
// only the file's identity differs.
enum class Change { None, RewrittenInPlace, CutAndGrownBack, SwappedForALink };

// The prepared image as a drive's source.
class StreamSource : public devices::DataSource {
public:
    // Every DataSource call is passed straight to the stream, so the drive reads exactly what a
    // file target would get through read() or copyTo().
    explicit StreamSource(ImageStream &s) : s_(s) {}
    qint64 sizeBytes() const override { return s_.sizeBytes(); }
    bool read(char *buf, qint64 maxBytes, qint64 &got, Status &st) override { return s_.read(buf, maxBytes, got, st); }
    qint64 directBytes() const override { return s_.directBytes(); }
    qint64 bytesBeforeDirect(qint64 maxBytes) const override { return s_.bytesBeforeDirect(maxBytes); }
    bool copyTo(int fd, qint64 maxBytes, qint64 &got, Status &st) override { return s_.copyTo(fd, maxBytes, got, st); }

private:
    // Held by reference, not owned: the stream must outlive the source, as it does within Write().
    ImageStream &s_;
};

// Ignores progress and never cancels, so a burn only ends by finishing or by a failure in its
// Status.
class Observer : public devices::JobObserver {
public:
    void progress(qint64, qint64, float) override {}
    void finalizing() override {}
    bool cancelled() override { return false; }
};

}   // namespace

class TstSourceChanges : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;

    // The whole stream, read with plain read() calls.
    static QByteArray ReadAll(ImageStream &s)
    {
        // 100000 bytes per read(); the total is built up piece by piece.
        QByteArray all, buf(100000, '\0');
        qint64 got = 0;
        Status st;
        // The loop stops on a failed read or on a read of zero bytes, the end of the stream.
        while (s.read(buf.data(), buf.size(), got, st) && got > 0)
            all += buf.left(int(got));
        // A failure gives an empty array, which the caller's isEmpty() check rejects.
        return st.ok() ? all : QByteArray();
    }

    // Writes the stream where the target puts it; the bytes written, or the failure in st.
    QByteArray Write(Target target, ImageStream &stream, Status &st)
    {
        // Image targets go to out.img through writeStream(); the bytes are read back from that
        // file only when the whole write succeeded.
        if (target != Target::BridgeBurnedOnDrive) {
            const QString out = tmp_.filePath("out.img");
            const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const bool written = fd >= 0 && writeStream(stream, fd, st);
            ::close(fd);
            return written ? qmtest::ReadFile(out) : QByteArray();
        }
        // One emulated DVD+R drive at letter D, written out as drives.json for the backend to
        // load.
        emu::Description d;
        d.drives << qmtest::MakeDrive('D', mtcDVD_PLUS_R);
        const QString desc = tmp_.filePath("drives.json");
        // A description that cannot be written is a broken test setup rather than the behaviour
        // under test, so the run stops.
        if (Status error; !emu::writeDescription(desc, d, error))
            qFatal("%s", qPrintable(error.text));
        devices::EmulatedBackend backend(desc);
        QVector<std::shared_ptr<devices::Drive>> drives;
        if (!backend.start(st) || !backend.scan(atSPTI, drives, st))
            return {};
        StreamSource source(stream);
        Observer observer;
        if (!drives.first()->writeDataSession(source, devices::WriteParams{}, observer, st))
            return {};
        // The session is read back from sector 0 for the stream's size, so the result can be
        // compared byte for byte with the image as handed over.
        const int sectors = int(stream.sizeBytes() / SectorSize);
        QByteArray back(stream.sizeBytes(), '\0');
        if (!drives.first()->readSectors(0, sectors, back.data(), int(SectorSize), st))
            return {};
        return back;
    }

private slots:
    // Empties and recreates the temporary folder, so that sources, links and outputs from an
    // earlier run are not carried over.
    void init()
    {
        QDir(tmp_.path()).removeRecursively();
        QDir().mkpath(tmp_.path());
    }

    void aSourceChangedDuringTheWriteFailsIt_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("when");
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("failure");   // empty: the write succeeds with the bytes as handed over
        // Two message templates: a change caught between pieces of the file, and one caught when
        // the file is opened. {name} and {source} are filled in by the test.
        const QString whileRead = "The file \"/docs/{name}\" ({source}) changed while it was read: ";
        const QString sinceAdded = "The file \"/docs/{name}\" ({source}) changed since it was added: ";
        const std::pair<Target, const char *> targets[] = {{Target::IsoImage, "ISO image"},
                                                           {Target::UdfImage, "UDF image"},
                                                           {Target::BridgeBurnedOnDrive, "ISO+UDF burn"}};
        for (const auto &[target, name] : targets) {
            // Each row name starts with the target's name, for example "UDF image, unchanged".
            const auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", name, what); };
            row("rewritten in place with its time put back")
                << int(target) << int(Change::RewrittenInPlace) << int(When::WhileItIsRead) << "a.bin"
                << whileRead + "it was modified.";
            row("cut and grown back between two pieces") << int(target) << int(Change::CutAndGrownBack)
                                                         << int(When::WhileItIsRead) << "a.bin" << whileRead + "it was modified.";
            // b.bin is swapped while a.bin is read, so the swap is already done when b.bin is
            // opened and is reported as a change since it was added.
            row("swapped for a link to a file of its size before it is read")
                << int(target) << int(Change::SwappedForALink) << int(When::WhileTheFileBeforeIsRead) << "b.bin"
                << sinceAdded + "it is another file now.";
            row("small file rewritten in place since it was added")
                << int(target) << int(Change::RewrittenInPlace) << int(When::BeforeTheWrite) << "c.txt"
                << sinceAdded + "it was modified.";
            if (target != Target::UdfImage)   // the boot image as the layout read it
                row("boot image rewritten in place since the layout")
                    << int(target) << int(Change::RewrittenInPlace) << int(When::BeforeTheWrite) << "boot.img"
                    << "The file \"{source}\" changed since it was added: it was modified.";
            // Here a.bin is swapped between two of its own pieces, which gives the "removed or
            // replaced" text.
            row("swapped for a link while it is read") << int(target) << int(Change::SwappedForALink) << int(When::WhileItIsRead)
                                                       << "a.bin" << whileRead + "it was removed or replaced.";
            // With no change the burned or written bytes must equal the bytes read before, with no
            // error.
            row("unchanged") << int(target) << int(Change::None) << int(When::BeforeTheWrite) << "a.bin" << QString();
        }
    }
    void aSourceChangedDuringTheWriteFailsIt()
    {
        QFETCH(int, target);
        QFETCH(int, change);
        QFETCH(int, when);
        QFETCH(QString, victim);
        QFETCH(QString, failure);
        // Files of 600 KB go through read() in pieces of 256 KB, whoever writes them.
        const QString a = qmtest::WriteFile(tmp_.filePath("src/a.bin"), qmtest::PatternBytes(600000, 1));
        const QString b = qmtest::WriteFile(tmp_.filePath("src/b.bin"), qmtest::PatternBytes(600000, 2));
        const QString c = qmtest::WriteFile(tmp_.filePath("src/c.txt"), qmtest::PatternBytes(1000, 3));
        const QString boot = qmtest::WriteFile(tmp_.filePath("src/boot.img"), qmtest::PatternBytes(4 * 2048, 5));
        // A second file of the same size as a.bin and b.bin, the target of the swap links.
        const QString other = qmtest::WriteFile(tmp_.filePath("other/same-size.bin"), qmtest::PatternBytes(600000, 4));
        const QString victimPath = tmp_.filePath("src/" + victim);
        Project p;
        // Target picks the project type: ptData for ISO, ptUDFDVD for UDF, ptISOUDF for the burn.
        p.setProjectType(Target(target) == Target::IsoImage ? ptData : Target(target) == Target::UdfImage ? ptUDFDVD : ptISOUDF);
        for (const QString &source : {a, b, c})
            QVERIFY2(p.AddFile(source, "\\docs", ""), qPrintable(p.lastError().text));
        PrepareSettings s;
        s.udfWriter = udf::writerFactory();
        // Only the boot row makes the image bootable, using boot.img with no emulation.
        if (victim == "boot.img") {
            s.options.Switches = {osBootable};
            s.options.BootImage = boot;
            s.bootInfo.Emulation = beNoEmulation;
        }
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        // Reads a first stream to the end before anything changes; these bytes are the reference
        // for the unchanged rows.
        const QByteArray handedOver = ReadAll(*p.openStream());
        QVERIFY(!handedOver.isEmpty());

        // Set on the first call, so the afterPiece hook changes the victim only once, even though
        // it runs after every piece.
        bool changed = false;
        const auto makeChange = [&] {
            changed = true;
            switch (Change(change)) {
            case Change::None: return true;
            case Change::RewrittenInPlace:
                // Pattern 9 at the file's current size: the content differs and the size does not.
                return qmtest::RewriteInPlace(victimPath, qmtest::PatternBytes(QFileInfo(victimPath).size(), 9), false);
            case Change::CutAndGrownBack:
                return qmtest::RewriteInPlace(victimPath, qmtest::PatternBytes(QFileInfo(victimPath).size(), 9), true);
            case Change::SwappedForALink: return qmtest::SwapForLink(victimPath, other);
            }
            return false;
        };
        // A fresh stream for the write; the stream read into handedOver is not reused.
        auto stream = p.openStream();
        if (When(when) == When::BeforeTheWrite)
            QVERIFY(makeChange());
        // For WhileItIsRead the victim's own first piece triggers the change; otherwise a.bin's
        // first piece does. For BeforeTheWrite, changed is already true and the hook does nothing.
        const QByteArray carrier = QFile::encodeName(When(when) == When::WhileItIsRead ? victimPath : a);
        bool changeMade = true;
        // Compared against the encoded source path the stream passes after each piece.
        stream->afterPiece = [&](const QByteArray &source, qint64) {
            if (!changed && source == carrier)
                changeMade = makeChange();
        };
        Status st;
        const QByteArray written = Write(Target(target), *stream, st);
        // Both must hold, so that a row cannot pass merely because the hook never ran or the
        // change could not be made.
        QVERIFY(changed && changeMade);
        if (failure.isEmpty()) {
            QVERIFY2(st.ok(), qPrintable(st.text));
            QVERIFY(written == handedOver);
            return;
        }
        // Every failing target hands back no bytes.
        QVERIFY(written.isEmpty());
        // For example, the boot row expects the text "The file \"<tmp>/src/boot.img\" changed
        // since it was added: it was modified."
        QCOMPARE(st.text, QString(failure).replace("{name}", victim).replace("{source}", victimPath));
        // The drive reports its source's failure as its own read failure.
        QCOMPARE(st.code, Target(target) == Target::BridgeBurnedOnDrive ? Err::ReadFailed : Err::SourceChanged);
    }

    // A large file's data copied by the kernel in pieces: a file cut and grown back with other
    // bytes between two pieces, its time put back, fails the copy, as does a change before the
    // first piece; copied unchanged, the pieces are the file.
    void aLargeFileChangedBetweenCopiedPieces_data()
    {
        // Each row sets the change, the moment it is made, and the expected text; %1 takes
        // big.bin's path.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("when");
        QTest::addColumn<QString>("failure");
        const QString whileRead = "The file \"/big.bin\" (%1) changed while it was read: ";
        QTest::newRow("cut and grown back") << int(Change::CutAndGrownBack) << int(When::WhileItIsRead)
                                            << whileRead + "it was modified.";
        QTest::newRow("rewritten in place") << int(Change::RewrittenInPlace) << int(When::WhileItIsRead)
                                            << whileRead + "it was modified.";
        QTest::newRow("rewritten before the first piece")
            << int(Change::RewrittenInPlace) << int(When::BeforeTheWrite)
            << "The file \"/big.bin\" (%1) changed since it was added: it was modified.";
        QTest::newRow("unchanged") << int(Change::None) << int(When::WhileItIsRead) << QString();
    }
    void aLargeFileChangedBetweenCopiedPieces()
    {
        QFETCH(int, change);
        QFETCH(int, when);
        QFETCH(QString, failure);
        // 3 MiB plus 5 bytes: three 1 MiB pieces and a final piece of 5 bytes.
        const QByteArray bytes = qmtest::PatternBytes(3 * 1024 * 1024 + 5, 7);
        const QString big = qmtest::WriteFile(tmp_.filePath("big.bin"), bytes);
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(big, "\\", ""));
        // Prepared with default settings; the only file is big.bin at the root.
        QVERIFY(p.prepare({}));
        auto stream = p.openStream();
        // Returns true without touching the file for the unchanged row, so the check after the
        // first piece still passes.
        const auto makeChange = [&] {
            return Change(change) == Change::None
                   || qmtest::RewriteInPlace(big, qmtest::PatternBytes(bytes.size(), 8),
                                             Change(change) == Change::CutAndGrownBack);
        };
        if (When(when) == When::BeforeTheWrite)
            QVERIFY(makeChange());
        const QString out = tmp_.filePath("copied.bin");
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        // The image up to the file's data through read(), then the file in pieces of 1 MB.
        QByteArray head(int(stream->bytesBeforeDirect(1 << 20)), '\0');
        qint64 got = 0;
        Status st;
        // The head must come in a single read(), so the next byte of the stream is the first byte
        // of the file's data.
        QVERIFY(stream->read(head.data(), head.size(), got, st) && got == head.size());
        // The part left for copyTo() is exactly the file's bytes.
        QVERIFY(stream->directBytes() == bytes.size());
        int pieces = 0;
        bool ok = true;
        while (ok && stream->directBytes() > 0) {
            ok = stream->copyTo(fd, 1 << 20, got, st);
            // A successful copy of zero bytes means the kernel copy is not available here. The
            // descriptor is closed before QM_TOOL_LACKS is reached.
            if (ok && got == 0) {
                ::close(fd);
                QM_TOOL_LACKS("copy_file_range between two files of the test's folder");
            }
            // pieces only counts successful copies, and the change is made after the first of
            // them. With BeforeTheWrite, the first copyTo() already fails.
            if (ok && ++pieces == 1 && When(when) == When::WhileItIsRead)
                QVERIFY(makeChange());
        }
        ::close(fd);
        if (failure.isEmpty()) {
            QVERIFY2(ok, qPrintable(st.text));
            // 3 MiB + 5 bytes in pieces of 1 MiB gives 1 + 1 + 1 MiB and then 5 bytes: 4 pieces.
            QCOMPARE(pieces, 4);
            QVERIFY(qmtest::ReadFile(out) == bytes);
            return;
        }
        QVERIFY(!ok);
        // The copy reports the source's own code, Err::SourceChanged; in the other test, the drive
        // reports Err::ReadFailed.
        QCOMPARE(st.code, Err::SourceChanged);
        QCOMPARE(st.text, failure.arg(big));
        QVERIFY(!stream->read(head.data(), head.size(), got, st));   // the stream stays failed
    }
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TstSourceChanges)
#include "tst_source_changes.moc"

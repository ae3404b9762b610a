// Handing the compilation to the engine: names, properties, errors and the engine's own project.
#include "common/burn/EngineOptions.h"
#include "tests/support/Tools.h"
#include "common/burn/Preparation.h"
#include "common/burn/Verify.h"
#include "core/LocalPaths.h"
#include "common/compilation/CompilationDocument.h"
#include "engine/component/TFoxBurnerSDK.h"
#include "engine/devices/EmulatedDriveFile.h"
#include "platform/WorkerThread.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace burn;
using compilation::NewItem;

namespace {

// Records every call; AddFile fails for sources named in `failing` with error 9.
class FakeEngine : public IProjectEngine {
public:
    // Every engine call in the order made, each as a verb followed by its arguments. Calls()
    // selects the entries for one verb.
    QStringList calls;
    // Sources for which AddFile records error 9 and returns false. The tests use it to make the
    // engine refuse chosen files.
    QSet<QString> failing;
    // The error Prepare reports. Zero lets Prepare succeed; prepareFailureAndCancel sets 145 to
    // make it fail.
    int prepareError = 0;
    // Overwritten by every recorded call, so LastError always reports the latest call and is 0
    // after a call that succeeded.
    int lastError = 0;

    bool CreateDir(const QString &dir, const QString &dest) override { return Call("dir " + dest + " " + dir, 0); }
    bool AddFile(const QString &src, const QString &dest, const QString &name) override
    {
        // Recorded as "file DEST NAME <- SRC". The tests split this on the first space and on " <-
        // " to recover the name the engine was given.
        return Call("file " + dest + " " + name + " <- " + src, failing.contains(src) ? 9 : 0);
    }
    // The look-up made ahead names its source; AddCheckedFile notes each file whose look-up was
    // missing or was another file's.
    void CheckSource(const QString &src, TSourceCheck &check, TSourceLookup &) const override
    {
        // The look-up result names its own source in Local with no error. AddCheckedFile can then
        // tell whether the check it receives belongs to the file being added.
        check.Local = src.toUtf8();
        check.Error = 0;
    }
    bool AddCheckedFile(const QString &src, const TSourceCheck &check, const QString &dest, const QString &name) override
    {
        // Counts every checked add before falling through to AddFile, so these files still appear
        // in `calls` as "file" entries.
        ++checkedAdds;
        // A check that Taken() rejects, or one whose Local names another source, means the look-up
        // made ahead did not travel with this file.
        if (!check.Taken() || check.Local != src.toUtf8())
            notLookedUp << src;
        return AddFile(src, dest, name);
    }
    int checkedAdds = 0;
    QStringList notLookedUp;
    // Hidden items show up here as "attr PATH 1", as propertiesAndTimes and
    // importedItemsKeepTheirNames expect.
    bool SetFileAttr(const QString &path, TFileAttributes a) override { return Call(QString("attr %1 %2").arg(path).arg(a), 0); }
    bool SetFileTimes(const QString &path, const QDateTime &c, const QDateTime &m, const QDateTime &a) override
    {
        // All three times are converted to local time and printed in ISO form without a zone. The
        // expected strings are the local wall-clock values the tests build with QDateTime.
        return Call("times " + path + " " + c.toLocalTime().toString(Qt::ISODate) + " " + m.toLocalTime().toString(Qt::ISODate)
                        + " " + a.toLocalTime().toString(Qt::ISODate),
                    0);
    }
    // Recorded as "param PATH VALUE". propertiesAndTimes expects this call only for a priority
    // other than 0.
    bool SetFileUserParam(const QString &path, qint64 p) override { return Call(QString("param %1 %2").arg(path).arg(p), 0); }
    // Recorded as "prepare" even when it fails, so tests can see whether the walk reached Prepare
    // at all.
    bool Prepare() override { return Call("prepare", prepareError); }
    int LastError() const override { return lastError; }
    QString LastErrorText() const override { return "text"; }

    QStringList Calls(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix + " "))
                out << c.mid(prefix.size() + 1);
        return out;
    }

private:
    // Appends the text and stores the error. It returns true only when the error is zero, which is
    // what every bool engine method passes on.
    bool Call(const QString &text, int error)
    {
        calls << text;
        lastError = error;
        return error == 0;
    }
};

// Collects every logged line with its kind, in arrival order, for assertions after the run.
struct Log {
    QList<std::pair<QString, LogKind>> lines;
    LogSink Sink()
    {
        // The sink captures `this`, so the Log must outlive every Preparation or callback that
        // holds the sink.
        return [this](const QString &line, LogKind kind) { lines << std::pair{line, kind}; };
    }
    int Count(LogKind kind) const
    {
        // Counts the lines of one kind. errorsAreCountedAndTheWalkStopsAfterTheLimit uses it to
        // see two error lines for each refused file.
        return int(std::count_if(lines.begin(), lines.end(), [&](const auto &l) { return l.second == kind; }));
    }
    bool Has(const QString &needle) const
    {
        // True when any line contains the needle as a substring, so a test can match part of a
        // line without its time stamp.
        return std::any_of(lines.begin(), lines.end(), [&](const auto &l) { return l.first.contains(needle); });
    }
};

// Builds a file item. The default source "/src/x" is shared by many files, which FakeEngine does
// not mind unless that source is in `failing`. importedItemsKeepTheirNames passes the parameter
// "m" with an empty source.
NewItem File(const QString &name, const QString &source = "/src/x", int priority = 0, bool hidden = false,
             const QString &parameter = {})
{
    NewItem i;
    i.Name = name;
    i.Source = source;
    i.Priority = priority;
    i.Hidden = hidden;
    i.Parameter = parameter;
    return i;
}
NewItem Dir(const QString &name, const QString &parameter = {})
{
    NewItem i;
    i.Name = name;
    i.Parameter = parameter;
    return i;
}

// A disc in memory: one tree of files ("\\DIR\\FILE" -> data), each file at the sectors `extents`
// gives it. Counts the bytes read.
class MemoryDisc : public DiscFiles {
public:
    // Keys are full backslash paths from the root, such as "\\b.dat". Folders exist only as
    // prefixes of these keys.
    QMap<QString, QByteArray> files;
    QMap<QString, qint64> sectors;   // where each file's data lies; none: the reader cannot tell
    // One counter is shared by every file opened. Both discs in verificationReadsEveryTree point
    // at the same one, and it must be set before any Read because Read writes through it.
    qint64 *bytesRead = nullptr;

    QString Where() const override { return "drive M:"; }
    // Turns "\\B.TXT" into "M:/B.TXT", the form that appears in the verification lines the tests
    // expect.
    QString Display(const QString &path) const override { return "M:" + QString(path).replace('\\', '/'); }
    bool List(const QString &dir, QVector<DiscEntry> &out, QString &) override
    {
        // Lists the direct children of `dir`. A key with no further backslash is a file; otherwise
        // its first segment is a subfolder.
        out.clear();
        // The root already ends in a separator, and other folders get one appended. Without it,
        // listing "\\A" would also pick up keys under "\\AB".
        const QString prefix = dir == "\\" ? "\\" : dir + "\\";
        QSet<QString> folders;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            const QString rest = it.key().mid(prefix.size());
            const qsizetype cut = rest.indexOf('\\');
            if (cut < 0)
                out.append({rest, false, it.value().size()});
            else if (!folders.contains(rest.left(cut)))
                folders.insert(rest.left(cut)), out.append({rest.left(cut), true, 0});
        }
        return true;
    }
    std::unique_ptr<DiscFile> Open(const QString &path, QString &error) override
    {
        // An unknown path returns no file and sets the error to "not found".
        if (!files.contains(path))
            return error = "not found", nullptr;
        // A path missing from `sectors` gets -1. The file then reports no extents, as a reader
        // that cannot tell where data lies would.
        return std::make_unique<File>(files.value(path), sectors.value(path, -1), bytesRead);
    }

private:
    // An in-memory reader over one file's bytes, keeping its own read position.
    class File : public DiscFile {
    public:
        File(QByteArray data, qint64 sector, qint64 *read) : data_(std::move(data)), sector_(sector), read_(read) {}
        qint64 Size() const override { return data_.size(); }
        qint64 Read(char *buf, qint64 n) override
        {
            // Clamps the request to the bytes left. For example, with 5000 bytes and pos_ at 4096,
            // a request for 4096 returns 904, and the next call returns 0.
            n = std::min<qint64>(n, data_.size() - pos_);
            memcpy(buf, data_.constData() + pos_, size_t(n));
            pos_ += n;
            *read_ += n;
            return n;
        }
        // A single extent: the start sector and the file's size in bytes. An empty list tells the
        // verifier that sharing cannot be detected, which doubles the bytes read in the "no
        // sectors" row.
        QVector<QPair<qint64, qint64>> Extents() override
        {
            if (sector_ < 0)
                return {};
            return {{sector_, qint64(data_.size())}};
        }

    private:
        QByteArray data_;
        qint64 sector_;
        qint64 *read_;
        qint64 pos_ = 0;
    };
};

// The numbering as it has always been, trying every number from 2 for each name: the names a
// folder's items get must stay these, so that the same compilation gives the same image.
class NumberingAsBefore {
public:
    explicit NumberingAsBefore(int maxChars) : maxChars_(maxChars) {}
    // The first use of a name keeps it. Each later use tries 2, 3, … until a name is free. Within
    // maxChars, the stem is cut first, then the extension is dropped. For example, with 12
    // characters and "LONGFILE.TXT": n=2 gives keep=12-1-4=7, so "LONGFIL2.TXT"; n=10 gives
    // keep=6, so "LONGFI10.TXT".
    QString Unique(const QString &name, bool isFile)
    {
        if (Take(name))
            return name;
        QString fullExt;
        // Only files have an extension, taken from the last dot. An extension at least maxChars
        // long counts as part of the stem from the start. For "X.ABCDEFGHIJ" it is 11 characters,
        // so it is kept at first.
        if (const qsizetype dot = isFile ? name.lastIndexOf('.') : -1; dot >= 0)
            fullExt = maxChars_ > 0 && name.size() - dot >= maxChars_ ? QString() : name.mid(dot);
        for (qint64 n = 2;; ++n) {
            const QString digits = QString::number(n);
            // Drops the extension once it and the digits together reach the limit. For
            // "X.ABCDEFGHIJ" at n=2, 11+1 reaches 12, so the whole name becomes the stem and is
            // cut to "X.ABCDEFGHI2".
            const QString ext = maxChars_ > 0 && fullExt.size() + digits.size() >= maxChars_ ? QString() : fullExt;
            const QString stem = name.left(name.size() - ext.size());
            QString base = stem;
            // A maxChars of 0 means no limit, so the stem is never cut. The "no limit" row relies
            // on this.
            if (maxChars_ > 0 && base.size() + digits.size() + ext.size() > maxChars_) {
                qsizetype keep = std::max<qsizetype>(0, maxChars_ - digits.size() - ext.size());
                // Avoids cutting between the two halves of a character beyond 16 bits. For
                // "abcde😀.t" with 9 characters, keep=9-1-2=6 would split the emoji, so keep
                // becomes 5 and the result is "abcde2.t".
                if (keep > 0 && keep < stem.size() && stem.at(keep - 1).isHighSurrogate())
                    --keep;
                base = stem.left(keep);
            }
            if (Take(base + digits + ext))
                return base + digits + ext;
        }
    }

private:
    // The set is case-sensitive, so "a.txt" and "A.txt" are two names here, as the "case" row
    // expects.
    bool Take(const QString &name)
    {
        if (used_.contains(name))
            return false;
        used_.insert(name);
        return true;
    }
    QSet<QString> used_;
    int maxChars_;
};

}   // namespace

// Each slot with a _data twin runs once for every row added there.
class TestPrepare : public QObject {
    Q_OBJECT
private slots:
    void namesWithinOneFolder_data();
    void namesWithinOneFolder();
    void numberedNamesAsBefore_data();
    void numberedNamesAsBefore();
    void childrenGoBelowTheFolderFinalName();
    void jolietCharacters_data();
    void jolietCharacters();
    void changedNamesAreLoggedOnce_data();
    void changedNamesAreLoggedOnce();
    void aLargeTreeKeepsTheWalksOrder();
    void anEngineThatThrowsEndsTheWalk_data();
    void anEngineThatThrowsEndsTheWalk();
    void propertiesAndTimes_data();
    void propertiesAndTimes();
    void importedItemsKeepTheirNames();
    void convertedVideosAreAddedUnderTheirOwnName();
    void errorsAreCountedAndTheWalkStopsAfterTheLimit();
    void prepareFailureAndCancel();
    void runsOnAWorkerWithLinesOnTheMainThread();
    void sourcesOnTheEngine_data();
    void sourcesOnTheEngine();
    void preparedOnTheEngineAndVerifiedFromTheImage();
    void verificationReadsEveryTree_data();
    void verificationReadsEveryTree();
};

void TestPrepare::namesWithinOneFolder_data()
{
    // 12, 31, 64 and 127 stand for ISO level 1, ISO level 2, Joliet and UDF, as the row names say.
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");   // folders first, then files

    // "my report-final.txt" becomes "MY_REPOR.TXT": upper-cased, the space and hyphen turned into
    // "_", and the stem cut to eight characters.
    QTest::newRow("level 1: converted and cut")
        << 12 << QStringList{"my docs"} << QStringList{"my report-final.txt", "ABCDEFGH.TXT"}
        << QStringList{"MY_DOCS", "MY_REPOR.TXT", "ABCDEFGH.TXT"};
    // The third name differs only in case, yet it is numbered too. Level-1 names are compared
    // after upper-casing.
    QTest::newRow("level 1: cut names collide")
        << 12 << QStringList{} << QStringList{"LongFileName1.txt", "LongFileName2.txt", "longfilename3.txt"}
        << QStringList{"LONGFILE.TXT", "LONGFIL2.TXT", "LONGFIL3.TXT"};
    QTest::newRow("level 2: replaced characters collide")
        << 31 << QStringList{} << QStringList{"a b.txt", "a-b.txt", "a.b.txt"} << QStringList{"A_B.TXT", "A_B2.TXT", "A_B3.TXT"};
    QTest::newRow("level 2: upper-casing collides beyond A-Z")
        << 31 << QStringList{} << QStringList{"\u00e9t\u00e9.txt", "\u00c9t\u00c9.txt"}
        << QStringList{"\u00c9T\u00c9.TXT", "\u00c9T\u00c92.TXT"};
    // Folders and files draw from one set of names. The file "My Docs" becomes MY_DOCS3, after the
    // two folders, while "my.docs" keeps its dot and is free.
    QTest::newRow("level 1: folders and files share the folder")
        << 12 << QStringList{"my docs", "my-docs"} << QStringList{"My Docs", "my.docs"}
        << QStringList{"MY_DOCS", "MY_DOCS2", "MY_DOCS3", "MY.DOCS"};
    QTest::newRow("level 1: folder against extensionless file")
        << 12 << QStringList{"a b"} << QStringList{"A_B"} << QStringList{"A_B", "A_B2"};
    // The 16-character extension is cut to the 12 allowed. On the clash, the extension has no room
    // for a digit, so the cut name itself is numbered.
    QTest::newRow("level 1: extension longer than the limit")
        << 12 << QStringList{} << QStringList{"x.abcdefghijklmno", "x.abcdefghijklmnp"}
        << QStringList{"X.ABCDEFGHIJ", "X.ABCDEFGHI2"};
    // 70 a's plus "1.txt" are cut to 60 a's plus ".txt", 64 in all. The second name meets the
    // first after the cut, and "2" takes one more a.
    QTest::newRow("Joliet: cut without upper-casing")
        << 64 << QStringList{} << QStringList{QString(70, 'a') + "1.txt", QString(70, 'a') + "2.txt"}
        << QStringList{QString(60, 'a') + ".txt", QString(59, 'a') + "2.txt"};
    // Two items of a Linux folder: the engine keeps both names in UDF and Rock Ridge.
    QTest::newRow("Joliet: names that differ in case are two")
        << 64 << QStringList{} << QStringList{QString(70, 'a') + ".txt", QString(70, 'A') + ".TXT"}
        << QStringList{QString(60, 'a') + ".txt", QString(60, 'A') + ".TXT"};
    QTest::newRow("UDF: short names untouched")
        << 127 << QStringList{"my docs"} << QStringList{"my report-final.txt"} << QStringList{"my docs", "my report-final.txt"};
    QTest::newRow("UDF: names that differ in case are two")
        << 127 << QStringList{"Docs", "docs"} << QStringList{"Same.txt", "same.TXT"}
        << QStringList{"Docs", "docs", "Same.txt", "same.TXT"};
    // The tab is replaced with "_". The item that really is named "tab_here.txt" comes second, so
    // it is the one numbered. DEL is replaced in UDF names, although jolietCharacters keeps it.
    QTest::newRow("UDF: control characters replaced")
        << 127 << QStringList{"new\nline"} << QStringList{"tab\there.txt", "tab_here.txt", "del\x7f.txt"}
        << QStringList{"new_line", "tab_here.txt", "tab_here2.txt", "del_.txt"};
}

// Runs one folder through the whole walk with names recorded. It then reads back every name the
// engine received, folders first, then files.
void TestPrepare::namesWithinOneFolder()
{
    QFETCH(int, maxChars);
    QFETCH(QStringList, dirs);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    compilation::CompilationDocument doc;
    for (const QString &d : dirs)
        doc.AppendDir(doc.RootElement(), Dir(d));
    for (const QString &f : files)
        doc.AppendFile(doc.RootElement(), File(f));
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    s.maxChars = maxChars;
    s.recordNames = true;
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    QCOMPARE(p.Errors(), 0);
    QStringList actual;
    // A dir entry is "DEST NAME", so section 1 is the name. A file entry also needs everything
    // from " <- " on removed.
    for (const QString &c : engine.Calls("dir"))
        actual << c.section(' ', 1);
    for (const QString &c : engine.Calls("file"))
        actual << c.section(' ', 1).section(" <- ", 0, 0);
    QCOMPARE(actual, expected);
    // The manifest has one entry per added file. FilesChecked counts the same files, and a clean
    // run ends in Prepare.
    QCOMPARE(p.Manifest().size(), files.size());
    QCOMPARE(p.FilesChecked(), files.size());
    QCOMPARE(engine.calls.last(), QString("prepare"));
}

void TestPrepare::numberedNamesAsBefore_data()
{
    // The names a folder's items bring, in their order, each as "file:NAME" or "dir:NAME", with
    // "*N" for N items of that name.
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("some");   // "i=NAME": the name the item at index i gets

    // 31 characters, exactly the level-2 limit. At n=2 the stem must lose its last "_", giving
    // "..._12_13" + "2" + ".PNG".
    const QString shot = "SCREENSHOT_FROM_2026_12_13_.PNG";
    QTest::newRow("clashes from 2") << 31 << QStringList{"file:" + shot + "*3"}
                                    << QStringList{"0=" + shot, "1=SCREENSHOT_FROM_2026_12_132.PNG",
                                                   "2=SCREENSHOT_FROM_2026_12_133.PNG"};
    // Index 8 still fits with a single-digit number. Index 9 needs "10", so the stem loses one
    // more character.
    QTest::newRow("clashes past 10: the stem gives way to the digits")
        << 12 << QStringList{"file:LONGFILE.TXT*12"} << QStringList{"8=LONGFIL9.TXT", "9=LONGFI10.TXT", "11=LONGFI12.TXT"};
    // "..._12_13" + "2" is "..._12_1" + "32", and "..._12_1" + "10" is "..._12_" + "110": numbers
    // 32 to 39 and 110 to 199 are taken when their turn comes.
    QTest::newRow("clashes past 100 and 1000, where shorter stems meet numbered names")
        << 31 << QStringList{"file:" + shot + "*1200"}
        << QStringList{"9=SCREENSHOT_FROM_2026_12_110.PNG", "31=SCREENSHOT_FROM_2026_12_140.PNG",
                       "91=SCREENSHOT_FROM_2026_12_100.PNG", "101=SCREENSHOT_FROM_2026_12_200.PNG",
                       "1199=SCREENSHOT_FROM_2026_121298.PNG"};
    // The real items "a3.txt", "a5.txt", "a7.txt" and "a2.txt" hold numbers the copies of "a.txt"
    // would take, so those copies skip to a4, a6 and so on. A real "a7.txt" arriving after a copy
    // took that name is numbered itself as "a72.txt". The last two copies get a8 and a9.
    QTest::newRow("gaps: numbered names that real files hold")
        << 127
        << QStringList{"file:a.txt", "file:a3.txt", "file:a5.txt", "file:a.txt*4", "file:a7.txt", "file:a2.txt", "file:a.txt*2"}
        << QStringList{"3=a2.txt", "4=a4.txt", "5=a6.txt", "6=a7.txt", "7=a72.txt", "8=a22.txt", "10=a9.txt"};
    QTest::newRow("case: names that differ in case are two, and so are their numbers")
        << 127 << QStringList{"file:a.txt", "file:A.txt", "file:a.txt", "file:A.txt", "file:a.TXT*2"}
        << QStringList{"2=a2.txt", "3=A2.txt", "4=a.TXT", "5=a2.TXT"};
    // A folder has no extension, so the folder "A.B" becomes "A.B2". A second file "A.B" numbers
    // its stem instead, giving "A2.B".
    QTest::newRow("a folder and a file of one name number apart")
        << 12 << QStringList{"file:A.B", "dir:A.B", "file:A.B", "dir:A.B*2"}
        << QStringList{"1=A.B2", "2=A2.B", "3=A.B3", "4=A.B4"};
    QTest::newRow("two stems whose cut stems meet")
        << 12 << QStringList{"file:ABCDEFGH.TXT*3", "file:ABCDEFGX.TXT*3", "file:ABCDEFGH.TXT*12"}
        << QStringList{"1=ABCDEFG2.TXT", "3=ABCDEFGX.TXT", "4=ABCDEFG4.TXT", "17=ABCDEF17.TXT"};
    // "ABCDEF" + "10" is where the longer stem's numbers of two digits go; the shorter stem's own
    // numbers of one digit are still free.
    QTest::newRow("a stem one character shorter than another's")
        << 12 << QStringList{"file:ABCDEFG.TXT*11", "file:ABCDEF.TXT*2"}
        << QStringList{"9=ABCDEF10.TXT", "10=ABCDEF11.TXT", "11=ABCDEF.TXT", "12=ABCDEF2.TXT"};
    // "X.ABCDEFGHIJ" fits 12 characters. Every numbered copy loses the extension and cuts the
    // whole name instead.
    QTest::newRow("an extension that leaves no room for the number")
        << 12 << QStringList{"file:X.ABCDEFGHIJ*11"} << QStringList{"1=X.ABCDEFGHI2", "10=X.ABCDEFGH11"};
    QTest::newRow("a character beyond 16 bits at the cut")
        << 9 << QStringList{"file:abcde\U0001F600.t*12"} << QStringList{"1=abcde2.t", "9=abcde10.t"};
    // With no limit nothing is cut, so 150 folders give same, same2 … same150.
    QTest::newRow("no limit") << 0 << QStringList{"dir:same*150"} << QStringList{"1=same2", "149=same150"};
}

// Feeds the same names to FolderNames and to the reference numbering and requires identical
// answers. It then checks the chosen indices and that no two names repeat.
void TestPrepare::numberedNamesAsBefore()
{
    QFETCH(int, maxChars);
    QFETCH(QStringList, items);
    QFETCH(QStringList, some);
    FolderNames names(maxChars);
    NumberingAsBefore before(maxChars);
    QStringList given, expected;
    for (const QString &item : std::as_const(items)) {
        const bool isFile = item.startsWith("file:");
        // Parses "file:NAME*3" into the name and a count. Without "*" the count is 1.
        const QString name = item.section(':', 1).section('*', 0, 0);
        const int count = item.contains('*') ? item.section('*', 1).toInt() : 1;
        for (int i = 0; i < count; ++i) {
            given << names.Unique(name, isFile);
            expected << before.Unique(name, isFile);
        }
    }
    QCOMPARE(given, expected);
    for (const QString &s : std::as_const(some))
        QCOMPARE(given.value(s.section('=', 0, 0).toInt()), s.section('=', 1));
    // The set is as large as the list only when every name handed out is distinct.
    QCOMPARE(QSet<QString>(given.begin(), given.end()).size(), given.size());
}

// The second folder becomes MY_DOCS2. Its subfolder and file must be placed under that final name,
// not under the name "my-docs" converts to.
void TestPrepare::childrenGoBelowTheFolderFinalName()
{
    compilation::CompilationDocument doc;
    doc.AppendDir(doc.RootElement(), Dir("my docs"));
    const auto second = doc.AppendDir(doc.RootElement(), Dir("my-docs"));
    const auto inner = doc.AppendDir(second, Dir("sub dir"));
    doc.AppendFile(inner, File("notes.txt", "/src/notes"));
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    s.maxChars = 12;
    s.recordNames = true;
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    QCOMPARE(engine.Calls("dir"), (QStringList{"\\ MY_DOCS", "\\ MY_DOCS2", "\\MY_DOCS2 SUB_DIR"}));
    QCOMPARE(engine.Calls("file"), QStringList{"\\MY_DOCS2\\SUB_DIR NOTES.TXT <- /src/notes"});
    // Manifest keys are full disc paths with the final names. Values are the source of each file.
    QCOMPARE(p.Manifest().value("\\MY_DOCS2\\SUB_DIR\\NOTES.TXT"), QString("/src/notes"));
}

void TestPrepare::jolietCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joliet");
    // The six characters * / : ; ? and backslash each become "_".
    QTest::newRow("the six characters Joliet holds not") << QString("a*b/c:d;e?f\\g") << QString("a_b_c_d_e_f_g");
    // Their neighbouring characters, including quotes, pipe, angle brackets and DEL, are kept.
    QTest::newRow("their neighbours are held") << QString("+)<>[]|\"'.,!~ \x7f") << QString("+)<>[]|\"'.,!~ \x7f");
    QTest::newRow("control characters") << QString("a\x01") + "b\x1f" << QString("a_b_");
    // A character beyond 16 bits gives one "_", not one per UTF-16 half. A lone surrogate, in the
    // next row, gives one "_" each.
    QTest::newRow("beyond 16 bits: one mark per character") << QString("x\U0001F600\U0001F601y") << QString("x__y");
    QTest::newRow("a lone surrogate") << QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) << QString("a_b_");
    QTest::newRow("accents and other scripts") << QString("déjà 東京") << QString("déjà 東京");
}

// QTEST compares the result with the "joliet" column of the current row.
void TestPrepare::jolietCharacters()
{
    QFETCH(QString, name);
    QTEST(JolietCharacters(name), "joliet");
}

void TestPrepare::changedNamesAreLoggedOnce_data()
{
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");     // in that folder
    QTest::addColumn<QStringList>("added");     // the names the engine is given
    QTest::addColumn<QStringList>("changes");   // the lines about changed names, after the time
    QTest::addColumn<bool>("joliet");           // the disc gets a Joliet tree
    // Every reported line starts with this prefix, followed by the item's path, " -> " and the new
    // name.
    const QString changed = "Name changed on the disc: ";
    // Upper-casing alone is expected with short names and not reported.
    QTest::newRow("short names cut and numbered")
        << 12 << "sub" << QStringList{"short.txt", "a very long name.txt", "A very long name!.txt"}
        << QStringList{"SHORT.TXT", "A_VERY_L.TXT", "A_VERY_2.TXT"}
        << QStringList{changed + "/SUB/a very long name.txt -> A_VERY_L.TXT",
                       changed + "/SUB/A very long name!.txt -> A_VERY_2.TXT"}
        << false;
    // A control character is burned as "_"; the line shows it as a replacement mark, so that one
    // item stays one line.
    QTest::newRow("control characters") << 127 << "sub" << QStringList{"a\tb.txt", "line\nbreak", "plain"}
                                        << QStringList{"a_b.txt", "line_break", "plain"}
                                        << QStringList{changed + "/sub/a\uFFFDb.txt -> a_b.txt",
                                                       changed + "/sub/line\uFFFDbreak -> line_break"}
                                        << false;
    // Joliet holds no * : ; ? and nothing beyond 16 bits: the item keeps its name (UDF and Rock
    // Ridge hold it), and the line tells what the Joliet tree shows.
    QTest::newRow("characters Joliet cannot hold")
        << 64 << "sub" << QStringList{"what?.txt", "a:b*c;d", "emoji \U0001F600.txt", "plain é.txt"}
        << QStringList{"what?.txt", "a:b*c;d", "emoji \U0001F600.txt", "plain é.txt"}
        << QStringList{changed + "/sub/what?.txt -> what_.txt (Joliet)", changed + "/sub/a:b*c;d -> a_b_c_d (Joliet)",
                       changed + "/sub/emoji \U0001F600.txt -> emoji _.txt (Joliet)"}
        << true;
    // The same names with maxChars 127 and no Joliet tree produce no lines, because UDF keeps them
    // as they are.
    QTest::newRow("the same names without a Joliet tree")
        << 127 << "sub" << QStringList{"what?.txt", "a:b*c;d"} << QStringList{"what?.txt", "a:b*c;d"} << QStringList{} << false;
    // One item can give two lines. The first is for the burned name (tab to "_"); the second is
    // for the Joliet tree, which also replaces "?".
    QTest::newRow("a control character and a question mark")
        << 64 << "sub" << QStringList{"why\t?"} << QStringList{"why_?"}
        << QStringList{changed + "/sub/why\uFFFD? -> why_?", changed + "/sub/why\uFFFD? -> why__ (Joliet)"} << true;
    // Folders get the same lines, and one more when Joliet cuts their name.
    const QString longFolder = QString(70, 'f') + "?";
    // A 71-character folder name gives the Joliet rename line, and a second line about its cut to
    // 64 characters.
    QTest::newRow("a long folder name with a question mark")
        << 127 << longFolder << QStringList{"x"} << QStringList{"x"}
        << QStringList{changed + "/" + longFolder + " -> " + QString(70, 'f') + "_ (Joliet)",
                       "Folder name cut to 64 characters in Joliet: /" + longFolder + " -> " + QString(64, 'f')}
        << true;
    QTest::newRow("a folder name with a tab")
        << 127 << "a\tb" << QStringList{"x"} << QStringList{"x"} << QStringList{changed + "/a\uFFFDb -> a_b"} << false;
}

// Puts the files in one folder below the root, so every line's path begins with that folder.
void TestPrepare::changedNamesAreLoggedOnce()
{
    QFETCH(int, maxChars);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    compilation::CompilationDocument doc;
    const auto dir = doc.AppendDir(doc.RootElement(), Dir(folder));
    for (const QString &f : files)
        doc.AppendFile(dir, File(f));
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    s.maxChars = maxChars;
    QFETCH(bool, joliet);
    s.joliet = joliet;
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    QCOMPARE(p.Errors(), 0);
    QStringList added, changes;
    for (const QString &c : engine.Calls("file"))
        added << c.section(' ', 1).section(" <- ", 0, 0);
    // Every line starts with "[HH:MM:SS] ", 11 characters, which mid(11) strips. The checking and
    // preparing lines are dropped, leaving only lines about names.
    static const QRegularExpression stamp("^\\[\\d\\d:\\d\\d:\\d\\d\\] ");
    for (const auto &[line, kind] : log.lines) {
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        const QString text = line.mid(11);
        if (!text.startsWith("Checking files") && !text.startsWith("Preparing compilation"))
            changes << text;
    }
    QTEST(added, "added");
    QTEST(changes, "changes");
}

// Thousands of items, folders among them: the engine gets them in the document's order, each
// item's lines about its name just before it, each refusal just after it.
void TestPrepare::aLargeTreeKeepsTheWalksOrder()
{
    compilation::CompilationDocument doc;
    QStringList expected;
    // Runs across every folder, so each file gets a distinct source "/src/N" and the failure rule
    // depends on the global count.
    int source = 0;
    // `count` files in `folder`; every seventh has its predecessor's name and is renumbered,
    // every 97th source is refused.
    FakeEngine engine;
    // For i%7==6 the file reuses the previous name, which forces a renumbered name and a "renamed"
    // line before its "file" entry. Sources with N%97==40 are refused, giving a "refused" entry
    // just after the file.
    const auto addFiles = [&](pugi::xml_node folder, int count) {
        QString last;
        for (int i = 0; i < count; ++i, ++source) {
            const QString src = QString("/src/%1").arg(source);
            const bool same = i % 7 == 6;
            const QString name = same ? last : QString("n%1.txt").arg(source, 5, 10, QChar('0'));
            doc.AppendFile(folder, File(name, src));
            if (same)
                expected << "renamed " + name;
            expected << "file " + src;
            if (source % 97 == 40) {
                engine.failing.insert(src);
                expected << "refused " + src;
            }
            last = name;
        }
    };
    // Records the folder before any of its files, because the walk must create a folder before
    // adding into it.
    const auto addDir = [&](pugi::xml_node parent, const QString &name) {
        expected << "dir " + name;
        return doc.AppendDir(parent, Dir(name));
    };
    const auto root = doc.RootElement();
    addFiles(root, 500);
    const auto first = addDir(root, "first");
    addFiles(first, 300);
    addFiles(addDir(first, "inner"), 400);
    // More files follow the subfolder "inner" inside "first", so the walk must keep document order
    // rather than putting folders before files.
    addFiles(first, 100);
    addFiles(root, 500);
    addFiles(addDir(root, "second"), 700);
    addFiles(root, 300);

    QStringList trace;
    const LogSink sink = [&](const QString &line, LogKind) {
        // Captures the original name, the last path segment before " -> ". Together with the
        // engine's calls this yields one trace comparable to `expected`.
        static const QRegularExpression renamed("Name changed on the disc: .*/([^/]+) -> ");
        static const QRegularExpression refused("Cannot add file (\\S+)$");
        if (const auto m = renamed.match(line); m.hasMatch())
            trace << "renamed " + m.captured(1);
        else if (const auto r = refused.match(line); r.hasMatch())
            trace << "refused " + r.captured(1);
    };
    // The engine's calls go into the same trace.
    struct TracingEngine : FakeEngine {
        QStringList *trace = nullptr;
        bool CreateDir(const QString &dir, const QString &dest) override
        {
            *trace << "dir " + dir;
            return FakeEngine::CreateDir(dir, dest);
        }
        bool AddFile(const QString &src, const QString &dest, const QString &name) override
        {
            *trace << "file " + src;
            return FakeEngine::AddFile(src, dest, name);
        }
        // The first files are slow to look up, so that later chunks are ready before the first.
        void CheckSource(const QString &src, TSourceCheck &check, TSourceLookup &lookup) const override
        {
            // mid(5) strips "/src/" to leave the number. Only sources below 200 sleep, so later
            // look-ups finish before earlier ones.
            if (src.mid(5).toInt() < 200)
                QThread::usleep(100);
            FakeEngine::CheckSource(src, check, lookup);
        }
    } tracing;
    tracing.trace = &trace;
    // `engine` exists only so addFiles could collect the refused sources before `tracing` was
    // declared. They are copied here.
    tracing.failing = engine.failing;
    Preparation p(tracing, PrepareSettings{}, sink);
    p.Run(doc.RootElement(), true);
    // Sources 40, 137, … 2756 are refused: 29 of the 2800 files. That is below the count at which
    // errorsAreCountedAndTheWalkStopsAfterTheLimit sees the walk stop.
    QCOMPARE(p.Errors(), int(engine.failing.size()));
    QCOMPARE(p.FilesChecked(), qint64(source));
    // Comparing sizes first reports a simple count mismatch before the full list is compared.
    QCOMPARE(trace.size(), expected.size());
    QCOMPARE(trace, expected);
    // Each file was looked up ahead, and its own look-up reached the engine with it.
    QCOMPARE(tracing.checkedAdds, source);
    // Every file came through AddCheckedFile with the look-up that named its own source.
    QCOMPARE(tracing.notLookedUp, QStringList());
}

// An engine call that throws ends the walk with its exception, the planner stopped and joined on
// the way (it waits on a full queue of planned items by then).
void TestPrepare::anEngineThatThrowsEndsTheWalk_data()
{
    // Chooses whether CheckSource throws at source 3000, or AddFile throws at source 10.
    QTest::addColumn<bool>("lookingUp");   // the look-up made ahead throws, else AddFile
    QTest::newRow("AddFile throws") << false;
    QTest::newRow("the look-up ahead throws") << true;
}

void TestPrepare::anEngineThatThrowsEndsTheWalk()
{
    QFETCH(bool, lookingUp);
    compilation::CompilationDocument doc;
    // Far more items than the walk plans ahead, so the planner is still blocked when the exception
    // arrives.
    for (int i = 0; i < 5000; ++i)
        doc.AppendFile(doc.RootElement(), File(QString("f%1").arg(i), QString("/src/%1").arg(i)));
    struct ThrowingEngine : FakeEngine {
        bool lookingUp = false;
        bool AddFile(const QString &src, const QString &dest, const QString &name) override
        {
            // The throw happens before FakeEngine records the call. Sources 0 to 9 are therefore
            // exactly the 10 file entries.
            if (!lookingUp && src == "/src/10")
                throw std::runtime_error("engine gone");
            return FakeEngine::AddFile(src, dest, name);
        }
        void CheckSource(const QString &src, TSourceCheck &check, TSourceLookup &lookup) const override
        {
            if (lookingUp && src == "/src/3000")
                throw std::runtime_error("engine gone");
            FakeEngine::CheckSource(src, check, lookup);
        }
    } engine;
    engine.lookingUp = lookingUp;
    Log log;
    Preparation p(engine, PrepareSettings{}, log.Sink());
    // The exception must leave Run as it was thrown, not be turned into a logged error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, p.Run(doc.RootElement(), true));
    const qsizetype added = engine.Calls("file").size();
    // Look-ups run ahead of adding, so any item before source 3000 may or may not have been added
    // when the throw arrives.
    if (lookingUp)   // the items before it may reach the engine, none after it
        QVERIFY2(added <= 3000, qPrintable(QString::number(added)));
    else
        QCOMPARE(added, 10);
    // A walk ended by an exception never reaches Prepare.
    QVERIFY(!engine.calls.contains("prepare"));
}

void TestPrepare::propertiesAndTimes_data()
{
    // 0 takes each item's own date, 1 the compilation date, 2 the three custom dates.
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QStringList>("expected");
    // The start time, used whenever an item's date cannot be read.
    const QString start = "2030-01-01T00:00:00";
    QTest::newRow("own date, priority 75, hidden")
        << 0 << "2024-06-07 08:09:10"
        << "75" << true
        << QStringList{"param \\f.txt 75", "attr \\f.txt 1",
                       "times \\f.txt 2024-06-07T08:09:10 2024-06-07T08:09:10 2024-06-07T08:09:10"};
    // A date given as a plain number is read as seconds since the epoch.
    QTest::newRow("own date kept as a number")
        << 0 << QString::number(QDateTime(QDate(2024, 6, 7), QTime(8, 9, 10)).toSecsSinceEpoch()) << "0" << false
        << QStringList{"times \\f.txt 2024-06-07T08:09:10 2024-06-07T08:09:10 2024-06-07T08:09:10"};
    // A leading quote keeps the text from being read as a number, and the text does not match
    // datePattern, so the start time is used.
    QTest::newRow("a date text of the file list that looks like a number")
        << 0 << "'20240607"
        << "0" << false << QStringList{"times \\f.txt " + start + " " + start + " " + start};
    QTest::newRow("priority 0 sets none") << 0 << "2024-06-07 08:09:10"
                                          << "0" << false
                                          << QStringList{
                                                 "times \\f.txt 2024-06-07T08:09:10 2024-06-07T08:09:10 2024-06-07T08:09:10"};
    // An unreadable priority sets no parameter, but the hidden attribute is still set.
    QTest::newRow("unreadable date and priority: start time, nothing else lost")
        << 0 << "yesterday"
        << "high" << true << QStringList{"attr \\f.txt 1", "times \\f.txt " + start + " " + start + " " + start};
    QTest::newRow("compilation date") << 1 << "2024-06-07 08:09:10"
                                      << "25" << false
                                      << QStringList{"param \\f.txt 25",
                                                     "times \\f.txt 2029-05-05T05:05:05 2029-05-05T05:05:05 2029-05-05T05:05:05"};
    // Custom dates ignore the item's date, so it is left empty.
    QTest::newRow("custom dates") << 2 << ""
                                  << "100" << false
                                  << QStringList{"param \\f.txt 100",
                                                 "times \\f.txt 2001-01-01T01:01:01 2002-02-02T02:02:02 2003-03-03T03:03:03"};
}

void TestPrepare::propertiesAndTimes()
{
    QFETCH(int, dateMode);
    QFETCH(QString, date);
    QFETCH(QString, priority);
    QFETCH(bool, hidden);
    QFETCH(QStringList, expected);
    compilation::CompilationDocument doc;
    // One hidden or visible file in the root, so every property call names "\\f.txt".
    auto f = doc.AppendFile(doc.RootElement(), File("f.txt", "/src/f", 0, hidden));
    compilation::SetItemAttr(f, "priority", priority.toUtf8().constData());
    // The date is written straight into the item's XML attribute, as a file list would hold it.
    f.attribute("date").set_value(date.toUtf8().constData());
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    s.dateMode = dateMode;
    s.datePattern = "yyyy-MM-dd HH:mm:ss";
    s.startTime = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    s.compilationDate = QDateTime(QDate(2029, 5, 5), QTime(5, 5, 5));
    s.customCreated = QDateTime(QDate(2001, 1, 1), QTime(1, 1, 1));
    s.customModified = QDateTime(QDate(2002, 2, 2), QTime(2, 2, 2));
    s.customAccessed = QDateTime(QDate(2003, 3, 3), QTime(3, 3, 3));
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    // Drops AddFile at the front and Prepare at the end. What remains are the property calls in
    // the order param, attr, times.
    QStringList actual = engine.calls;
    actual.removeFirst();   // the AddFile
    actual.removeLast();    // Prepare
    QCOMPARE(actual, expected);
}

void TestPrepare::importedItemsKeepTheirNames()
{
    compilation::CompilationDocument doc;
    // "m" marks items already on the disc. The folder keeps "Old Photos", space included, while
    // added files are converted ("new pic.jpg" becomes "NEW_PIC.JPG").
    const auto old = doc.AppendDir(doc.RootElement(), Dir("Old Photos", "m"));
    doc.AppendFile(old, File("img 1.jpg", "", 0, true, "m"));
    doc.AppendFile(old, File("new pic.jpg", "/src/new"));
    // The imported README holds its name, so the added "readme" becomes README2, even though it
    // sits later in the same folder.
    doc.AppendFile(doc.RootElement(), File("README", "", 0, false, "m"));
    doc.AppendFile(doc.RootElement(), File("readme", "/src/readme"));
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    s.maxChars = 31;
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    QCOMPARE(engine.Calls("dir"), QStringList{"\\ Old Photos"});
    QCOMPARE(engine.Calls("file"), (QStringList{"\\Old Photos NEW_PIC.JPG <- /src/new", "\\ README2 <- /src/readme"}));
    // An imported file is never added through AddFile, but its hidden attribute is still set under
    // its kept name.
    QVERIFY(engine.Calls("attr").contains(QString("\\Old Photos\\img 1.jpg 1")));
    // Imported items count as checked too: two imported files and two added ones.
    QCOMPARE(p.FilesChecked(), 4);

    // The engine holds an imported item before the added ones, so in the Joliet tree an added
    // case twin is the one numbered, wherever the list holds it.
    compilation::CompilationDocument twins;
    twins.AppendFile(twins.RootElement(), File("same.TXT", "/src/same"));
    twins.AppendFile(twins.RootElement(), File("Same.txt", "", 0, false, "m"));
    FakeEngine twinEngine;
    Log twinLog;
    PrepareSettings j;
    j.joliet = true;
    Preparation withJoliet(twinEngine, j, twinLog.Sink());
    withJoliet.Run(twins.RootElement(), true);
    // The imported "Same.txt" keeps its Joliet name. The added "same.TXT", listed first, is the
    // one given "~1".
    QVERIFY(twinLog.Has("Name changed on the disc: /same.TXT -> same~1.TXT (Joliet)"));
}

void TestPrepare::convertedVideosAreAddedUnderTheirOwnName()
{
    // Converted files go by the item they were made from: two items of one source each get their
    // own, and a source named like another in other letter case is another file.
    compilation::CompilationDocument doc;
    const auto videos = doc.AppendDir(doc.RootElement(), Dir("Videos"));
    doc.AppendFile(videos, File("clip.mpg", "/src/other.mpg"));
    // Hidden, with priority 50. Both must follow the file to its converted name.
    const auto clip = doc.AppendFile(videos, File("clip.avi", "/src/Clip.avi", 50, true));
    const auto copy = doc.AppendFile(videos, File("copy.avi", "/src/Clip.avi"));
    doc.AppendFile(videos, File("lower.avi", "/src/clip.avi"));
    FakeEngine engine;
    Log log;
    PrepareSettings s;
    // Keeps names from being upper-cased, so the converted names reach the engine as the
    // conversion wrote them.
    s.shortNameConversion = false;
    // The names as the conversion gives them, numbered by the same rule as any other clash.
    s.convertedItems.insert(clip.hash_value(), "/tmp/out/1/clip2.mpg");
    s.convertedItems.insert(copy.hash_value(), "/tmp/out/2/copy.mpg");
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    // "lower.avi" has a source that differs from the converted one only in case, so it is added
    // unconverted under its own name.
    QCOMPARE(engine.Calls("file"),
             (QStringList{"\\Videos clip.mpg <- /src/other.mpg", "\\Videos clip2.mpg <- /tmp/out/1/clip2.mpg",
                          "\\Videos copy.mpg <- /tmp/out/2/copy.mpg", "\\Videos lower.avi <- /src/clip.avi"}));
    QVERIFY(engine.Calls("param").contains(QString("\\Videos\\clip2.mpg 50")));
    QVERIFY(engine.Calls("attr").contains(QString("\\Videos\\clip2.mpg 1")));
    // Names taken from the conversion are not reported as changed.
    QVERIFY(!log.Has("Name changed"));
}

void TestPrepare::errorsAreCountedAndTheWalkStopsAfterTheLimit()
{
    compilation::CompilationDocument doc;
    FakeEngine engine;
    // Every source is refused, so each file adds an error until the limit.
    for (int i = 0; i < 150; ++i) {
        const QString src = QString("/missing/%1").arg(i);
        doc.AppendFile(doc.RootElement(), File(QString("f%1").arg(i), src));
        engine.failing.insert(src);
    }
    Log log;
    Preparation p(engine, PrepareSettings{}, log.Sink());
    p.Run(doc.RootElement(), true);
    // The 101st error ends the walk. No more files are offered and Prepare is never called.
    QCOMPARE(p.Errors(), 101);
    QCOMPARE(engine.Calls("file").size(), 101);
    QVERIFY(!engine.calls.contains("prepare"));
    QVERIFY(log.Has("(Error 9) Cannot add file /missing/0"));
    // Error 9 names the destination folder on a second line.
    QCOMPARE(log.Count(LogKind::Error), 202);
}

void TestPrepare::prepareFailureAndCancel()
{
    compilation::CompilationDocument doc;
    doc.AppendFile(doc.RootElement(), File("a"));
    {
        FakeEngine engine;
        // A failing Prepare counts as one error and logs its code with the engine's text.
        engine.prepareError = 145;
        Log log;
        Preparation p(engine, PrepareSettings{}, log.Sink());
        p.Run(doc.RootElement(), true);
        QCOMPARE(p.Errors(), 1);
        QVERIFY(log.Has("(Error 145) Prepare process failed"));
    }
    {
        FakeEngine engine;
        Log log;
        Preparation p(engine, PrepareSettings{}, log.Sink());
        // Cancelling before Run leaves the engine untouched, so not even Prepare is called.
        p.Cancel();
        p.Run(doc.RootElement(), true);
        QVERIFY(engine.calls.isEmpty());
        QVERIFY(p.Cancelled());
    }
    {
        // Without adding, Cancel does not stop the layout.
        FakeEngine engine;
        Log log;
        Preparation p(engine, PrepareSettings{}, log.Sink());
        p.Cancel();
        // With adding off, the walk makes no add calls and a pending cancel does not stop it, so
        // only Prepare reaches the engine.
        p.Run(doc.RootElement(), false);
        QCOMPARE(engine.calls, QStringList{"prepare"});
    }
}

void TestPrepare::runsOnAWorkerWithLinesOnTheMainThread()
{
    compilation::CompilationDocument doc;
    for (int i = 0; i < 20; ++i)
        doc.AppendFile(doc.RootElement(), File(QString("a long file name %1.txt").arg(i)));
    FakeEngine engine;
    QStringList lines;
    bool offMain = false;
    TWorkerThread thr;
    // The settings come from an immediately invoked lambda, so only maxChars differs from the
    // defaults.
    Preparation p(
        engine,
        [&] {
            PrepareSettings s;
            s.maxChars = 12;
            return s;
        }(),
        [&](const QString &line, LogKind) {
            // Each line is handed to the main thread. offMain becomes true if any line ran
            // elsewhere, and stays true.
            thr.Synchronize([&] {
                offMain = offMain || QThread::currentThread() != qApp->thread();
                lines << line;
            });
        });
    QStringList status;
    p.OnStatus = [&](const QString &text) { thr.Synchronize([&] { status << text; }); };
    // Run happens on the worker thread; its lines and status come back through Synchronize.
    thr.OnExecute = [&](TWorkerThread &) { p.Run(doc.RootElement(), true); };
    bool done = false;
    connect(&thr, &TWorkerThread::OnTerminate, this, [&] { done = true; });
    QVERIFY(thr.Start());
    // QTRY_VERIFY processes events while it polls until the worker reports it has finished.
    QTRY_VERIFY(done);
    QVERIFY(!offMain);
    // All 20 names exceed 12 characters, so each gives a changed-name line besides the two
    // progress lines.
    QCOMPARE(lines.size(), 2 + 20);   // checking, preparing, and the 20 cut names
    QCOMPARE(status, QStringList{"Preparing compilation..."});
    const QStringList added = engine.Calls("file");
    // After cutting, the 20 names would collide; numbering must leave all of them distinct.
    QCOMPARE(QSet<QString>(added.begin(), added.end()).size(), 20);
}

// Each file's source as the engine's own project takes it, looked up ahead of the engine's call on
// another thread: what is there is added with its size, what is not is refused with Error 9.
void TestPrepare::sourcesOnTheEngine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");   // empty: added
    QTest::newRow("a file") << "file"
                            << "";
    QTest::newRow("a name that is not UTF-8") << "latin1"
                                              << "";
    QTest::newRow("a link to a file") << "link"
                                      << "";
    QTest::newRow("a missing file") << "missing"
                                    << "the file does not exist";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("a device") << "device"
                              << "not a regular file";
}

void TestPrepare::sourcesOnTheEngine()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir tmp;
    // Raw bytes, so names that are not UTF-8 can be built and passed to POSIX calls.
    const QByteArray dir = QFile::encodeName(tmp.path()) + '/';
    // Creates a 3000-byte file with POSIX calls, which accept any byte name. It returns true only
    // if every byte was written and the file closed.
    const auto write = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const QByteArray bytes(3000, 'd');
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        return ::close(fd) == 0 && written;
    };
    // "first.bin" always exists. It is the file every row adds successfully, and the target of the
    // link.
    QVERIFY(write(dir + "first.bin"));
    QByteArray local;
    if (kind == "file") {
        local = dir + "source.bin";
        QVERIFY(write(local));
    } else if (kind == "latin1") {
        // The byte 0xE9 alone is not valid UTF-8, so QFile cannot name this file.
        local = dir + "caf\xe9.bin";
        QVERIFY(write(local));
    } else if (kind == "link") {
        local = dir + "link.bin";
        QVERIFY(::symlink((dir + "first.bin").constData(), local.constData()) == 0);
    } else if (kind == "missing") {
        local = dir + "gone.bin";
    } else if (kind == "folder") {
        // The temporary folder itself, without the trailing slash.
        local = dir.chopped(1);
    } else {
        local = "/dev/null";
    }
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto removeLatin1 = qScopeGuard([&] { ::unlink((dir + "caf\xe9.bin").constData()); });
    // The document's text for the byte path, which the engine must map back to the same bytes.
    const QString source = LocalPaths::SourceText(local);
    compilation::CompilationDocument doc;
    const auto folder = doc.AppendDir(doc.RootElement(), Dir("in"));
    doc.AppendFile(folder, File("first.bin", QFile::decodeName(dir + "first.bin")));
    doc.AppendFile(folder, File("second.bin", source));

    // The real engine, loaded from the build's binary folder, with a data project cleared before
    // the walk.
    TFoxBurnerSDK sdk;
    sdk.LibraryFolder = QM_BIN_DIR;
    sdk.SetActive(true);
    QVERIFY2(sdk.Active() && sdk.LastError() == 0, qPrintable(sdk.LastErrorText()));
    QVERIFY(sdk.SetProjectType(ptData));
    QVERIFY(sdk.ClearAll());
    SdkProjectEngine engine(sdk);
    Log log;
    Preparation p(engine, PrepareSettings{}, log.Sink());
    p.Run(doc.RootElement(), true);
    // Captured right after Run, before LoadDirectory can replace the engine's last error.
    const QString engineError = sdk.LastErrorText();
    TFileEntries added;
    QVERIFY(sdk.LoadDirectory("\\in", added));
    QStringList names;
    for (const TFileEntry &e : std::as_const(added)) {
        names << e.FileName;
        // Every added entry has the size found by the look-up. For the link, that is the size of
        // its target.
        QCOMPARE(e.FileSize, 3000);   // the size of the look-up made ahead
    }
    names.sort();
    if (error.isEmpty()) {
        QVERIFY2(p.Errors() == 0, qPrintable(log.lines.isEmpty() ? QString() : log.lines.last().first));
        QCOMPARE(names, (QStringList{"first.bin", "second.bin"}));
    } else {
        QCOMPARE(p.Errors(), 1);
        // Error 9 logged with the source, while the engine's own text gives the reason from the
        // row.
        QVERIFY(log.Has("(Error 9) Cannot add file " + source));
        QVERIFY2(engineError.contains(error), qPrintable(engineError));
        QVERIFY(log.Has("/in"));   // the folder on a line of its own
        QCOMPARE(names, QStringList{"first.bin"});
    }
    sdk.SetActive(false);
}

void TestPrepare::preparedOnTheEngineAndVerifiedFromTheImage()
{
    // Skips unless xorriso is installed; it reads the image back independently of the engine.
    QM_REQUIRE_TOOLS("xorriso");
    const QString xorriso = qmtest::ToolPath("xorriso");
    QTemporaryDir tmp;
    namespace emu = tessamond::devices::emu;
    // Describes one emulated drive D: holding DVD+R media and writes it to drives.json for the
    // engine to use.
    emu::Description d;
    emu::Drive w;
    w.letter = 'D';
    w.medium.type = mtcDVD_PLUS_R;
    d.drives << w;
    tessamond::Status error;
    QVERIFY(emu::useDescription(tmp.filePath("drives.json"), d, error));

    TFoxBurnerSDK sdk;
    sdk.LibraryFolder = QM_BIN_DIR;
    sdk.EnableImageDevice = true;
    sdk.BurningDevicesOnly = false;
    sdk.SetActive(true);
    QVERIFY2(sdk.Active() && sdk.LastError() == 0, qPrintable(sdk.LastErrorText()));

    // Sources whose names collide once converted for ISO level 1.
    QDir(tmp.path()).mkpath("src");
    compilation::CompilationDocument doc;
    const auto docs = doc.AppendDir(doc.RootElement(), Dir("my docs"));
    doc.AppendDir(doc.RootElement(), Dir("my-docs"));
    const QStringList names{"quarterly report-2024.txt", "Quarterly Report-2025.txt", "notes.txt", "notes-1.txt"};
    for (int i = 0; i < names.size(); ++i) {
        QFile f(tmp.filePath("src/" + QString::number(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sizes 1000, 6000, 11000 and 16000 bytes of one letter each, with priorities 0, 25, 50
        // and 75. The first two go into "my docs".
        f.write(QByteArray(1000 + i * 5000, char('a' + i)));
        f.close();
        doc.AppendFile(i < 2 ? docs : doc.RootElement(), File(names[i], f.fileName(), i * 25));
    }

    OptionFields fields;
    fields.AutoISO = false;
    fields.FileLength = 0;
    fields.ISOFileSystem = 0;
    int maxChars = 0;
    // With these fields an ISO project gets 12 characters per name, the level-1 limit the names
    // below rely on.
    ApplyEngineOptions(fields, false, fsISO, Program::Corvale, EngineOptionObjects::Of(sdk), maxChars);
    QCOMPARE(maxChars, 12);
    QVERIFY(sdk.SetProjectType(ProjectTypeFor(false, fsISO)));
    QVERIFY(sdk.ClearAll());

    SdkProjectEngine engine(sdk);
    Log log;
    PrepareSettings s;
    s.maxChars = maxChars;
    s.recordNames = true;
    Preparation p(engine, s, log.Sink());
    p.Run(doc.RootElement(), true);
    QVERIFY2(p.Errors() == 0, qPrintable(log.lines.isEmpty() ? QString() : log.lines.last().first));
    TFileEntries root;
    QVERIFY(sdk.LoadDirectory("\\", root));
    QStringList rootNames;
    for (const TFileEntry &e : root)
        rootNames << e.FileName;
    rootNames.sort();
    // "my-docs" clashes with "my docs" and is numbered. "notes-1.txt" becomes NOTES_1.TXT and
    // meets nothing.
    QCOMPARE(rootNames, (QStringList{"MY_DOCS", "MY_DOCS2", "NOTES.TXT", "NOTES_1.TXT"}));
    TFileEntries inner;
    QVERIFY(sdk.LoadDirectory("\\MY_DOCS", inner));
    QCOMPARE(inner.size(), 2);

    // Write the image and read it back through an independent reader.
    const QString image = tmp.filePath("out.iso");
    QVERIFY(sdk.GetDevices());
    int imageDevice = 0;
    // Devices are numbered from 1. The last entry whose name contains "Image" is chosen.
    for (int i = 1; i <= sdk.DeviceCount(); ++i)
        if (sdk.GetDevicesEntry(i).contains("Image", Qt::CaseInsensitive))
            imageDevice = i;
    QVERIFY2(imageDevice > 0, "the engine lists no image writer");
    QVERIFY(sdk.SetBurnDevice(imageDevice));
    QVERIFY(sdk.SetImageFilePath(image));
    QString burnError = "none";
    // burnError starts as "none", so unless OnBurnDone reports an empty error the comparison below
    // fails.
    connect(&sdk, &TFoxBurnerSDK::OnBurnDone, this, [&](const QString &e) { burnError = e; });
    TWorkerThread thr;
    thr.OnExecute = [&](TWorkerThread &) { sdk.Burn(); };
    QVERIFY(thr.Start());
    // Waits up to a minute while processing events, since the burn runs on the worker.
    QTRY_VERIFY_WITH_TIMEOUT(!thr.Running(), 60000);
    QCOMPARE(burnError, QString());

    const QString out = tmp.filePath("disc");
    QProcess x;
    x.start(xorriso, {"-osirrox", "on", "-indev", image, "-extract", "/", out});
    QVERIFY(x.waitForFinished(60000));
    QCOMPARE(x.exitCode(), 0);
    VerifyCallbacks cb;
    Log verifyLog;
    cb.log = verifyLog.Sink();
    // Compares every extracted file with its source through the manifest.
    VerifyResult r = VerifyFiles(out, p.Manifest(), cb);
    QCOMPARE(r.checked, 4);
    QCOMPARE(r.failed, 0);
    // The names the disc records are the engine's own: the manifest of the disc's one tree holds
    // exactly the files of the image.
    QCOMPARE(p.Recorded().size(), 1);
    QCOMPARE(p.Recorded().first().tree, dtISO9660);
    QStringList recorded = p.Recorded().first().files.keys();
    QStringList extracted;
    QDirIterator files(out, QDir::Files, QDirIterator::Subdirectories);
    // Turns extracted paths into the manifest's form, for example "NOTES.TXT" into "\\NOTES.TXT".
    while (files.hasNext())
        extracted << "\\" + QDir(out).relativeFilePath(files.next()).replace('/', '\\');
    recorded.sort();
    extracted.sort();
    QCOMPARE(recorded, extracted);
    QCOMPARE(p.Recorded().first().files.value("\\NOTES.TXT"), tmp.filePath("src/2"));

    // A damaged copy is caught by the comparison with its source.
    QFile::setPermissions(out + "/NOTES.TXT", QFile::ReadOwner | QFile::WriteOwner);
    QFile damaged(out + "/NOTES.TXT");
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // One byte at offset 500 changed is enough for the comparison with the source to fail.
    damaged.seek(500);
    damaged.write("X");
    damaged.close();
    r = VerifyFiles(out, p.Manifest(), cb);
    QCOMPARE(r.failed, 1);
    QVERIFY(verifyLog.Has("File differs from its source:"));
    sdk.SetActive(false);
    // Clears the variable naming emulated drives so it does not carry into later tests.
    qunsetenv("QUELLMORE_EMULATED_DRIVES");
}

// The passes of a disc of two trees (UDF and ISO 9660 names, as a bridge disc holds them): the data
// the first has read is not read again, every failure is reported once and names its tree, and an
// empty compilation is verified by finding nothing.
void TestPrepare::verificationReadsEveryTree_data()
{
    QTest::addColumn<QString>("disc");
    QTest::addColumn<qint64>("bytesRead");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<bool>("success");
    // Each tree holds a 3000-byte and a 5000-byte file. Reading each once gives 8000 bytes.
    const qint64 both = 3000 + 5000;
    QTest::newRow("shared data is read once") << "bridge" << both << 2 << QStringList{} << true;
    // Without sectors the second tree cannot be matched to data already read, so every byte is
    // read twice: 16000.
    QTest::newRow("a reader that cannot tell the sectors reads again") << "no sectors" << 2 * both << 2 << QStringList{} << true;
    QTest::newRow("a file missing from one tree")
        << "missing" << both << 2 << QStringList{"File missing on the disc: M:/B.TXT (ISO 9660)"} << false;
    // Both trees hold the damaged data at one sector, so the failure is reported once, from UDF,
    // and only the intact file counts as checked.
    QTest::newRow("a damaged file is reported once")
        << "damaged" << both << 1 << QStringList{"File differs from its source: M:/b.dat (UDF)"} << false;
    // The ISO tree fails to open. Its error is reported once with the tree's name, while UDF still
    // checks both files.
    QTest::newRow("a tree that cannot be read")
        << "no ISO tree" << both << 2
        << QStringList{"Unable to read the file system (ISO 9660): Session 1 cannot be read: Unreadable sector 16"} << false;
    QTest::newRow("empty compilation") << "empty" << qint64(0) << 0 << QStringList{} << true;
    // The manifests name four files but both discs are empty, so each file is reported missing in
    // its tree.
    QTest::newRow("an empty disc where files belong")
        << "lost" << qint64(0) << 0
        << QStringList{"File missing on the disc: M:/a.txt (UDF)", "File missing on the disc: M:/b.dat (UDF)",
                       "File missing on the disc: M:/A.TXT (ISO 9660)", "File missing on the disc: M:/B.TXT (ISO 9660)"}
        << false;
}

void TestPrepare::verificationReadsEveryTree()
{
    QFETCH(QString, disc);
    QFETCH(qint64, bytesRead);
    QFETCH(int, checked);
    QFETCH(QStringList, red);
    QFETCH(bool, success);
    QTemporaryDir tmp;
    const QByteArray a(3000, 'a'), b(5000, 'b');
    const QString srcA = tmp.filePath("a"), srcB = tmp.filePath("b");
    // Writes the two sources the manifests point to.
    for (const auto &[path, data] : {std::pair{srcA, a}, std::pair{srcB, b}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    }
    qint64 read = 0;
    auto udf = std::make_unique<MemoryDisc>();
    auto iso = std::make_unique<MemoryDisc>();
    // One counter for both discs, so data already read in the first pass would show if the second
    // pass read it again.
    udf->bytesRead = iso->bytesRead = &read;
    const bool empty = disc == "empty" || disc == "lost";
    if (!empty) {
        udf->files = {{"\\a.txt", a}, {"\\b.dat", disc == "damaged" ? QByteArray(5000, 'x') : b}};
        // The ISO names share UDF's data, including damaged data, just as a bridge disc's two
        // trees share one copy.
        iso->files = {{"\\A.TXT", a}, {"\\B.TXT", udf->files.value("\\b.dat")}};
        if (disc == "missing")
            iso->files.remove("\\B.TXT");
        if (disc != "no sectors") {
            // Identical sectors in both trees are what let the second pass recognise data it has
            // already read.
            udf->sectors = {{"\\a.txt", 300}, {"\\b.dat", 302}};
            iso->sectors = {{"\\A.TXT", 300}, {"\\B.TXT", 302}};
        }
    }
    std::vector<VerifyPass> passes(2);
    passes[0].name = "UDF";
    passes[0].disc = std::move(udf);
    passes[1].name = "ISO 9660";
    passes[1].disc = std::move(iso);
    if (disc != "empty") {
        // "empty" leaves both manifests empty. "lost" keeps them while the discs hold nothing.
        passes[0].manifest = {{"\\a.txt", srcA}, {"\\b.dat", srcB}};
        passes[1].manifest = {{"\\A.TXT", srcA}, {"\\B.TXT", srcB}};
    }
    // A complete manifest names every file, so an empty disc with an empty manifest counts as
    // verified.
    passes[0].complete = passes[1].complete = true;
    if (disc == "no ISO tree") {
        // A pass without a disc carries the reason it could not be opened.
        passes[1].disc.reset();
        passes[1].openError = "Session 1 cannot be read: Unreadable sector 16";
    }
    VerifyCallbacks cb;
    Log log;
    cb.log = log.Sink();
    const VerifyResult r = VerifyDisc(passes, cb);
    QStringList lines;
    for (const auto &[line, kind] : log.lines)
        lines << line;
    // Sorted, because the tests fix which lines appear, not their order.
    lines.sort();
    red.sort();
    QCOMPARE(lines, red);
    QCOMPARE(read, bytesRead);
    QCOMPARE(r.checked, qint64(checked));
    // Each reported line is one failure.
    QCOMPARE(r.failed, qint64(red.size()));
    QCOMPARE(VerifyResultLine(r).second == LogKind::Success, success);
    if (disc == "empty") {
        QVERIFY(VerifyResultLine(r).first.endsWith("Verify process completed successfully (0 files checked)"));
        // Without a manifest that names every file, finding nothing is no proof.
        passes[0].complete = passes[1].complete = false;
        QCOMPARE(VerifyResultLine(VerifyDisc(passes, cb)).second, LogKind::Error);
    }
}

QTEST_MAIN(TestPrepare)
#include "tst_burn_prepare.moc"

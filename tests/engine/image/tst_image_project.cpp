// The project tree as the programs edit it: paths, name lookup, errors, listings, arrangement.
#include "core/LocalPaths.h"
#include "engine/image/Project.h"
#include "tests/support/Files.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

using namespace tessamond;
using namespace tessamond::image;

// Tests the Project API end to end: editing the tree, looking up sources, preparing a layout and
// reading the image stream. Every slot builds its own Project; only tmp_, the directory the source
// files are written into, is shared, so a name reused by two slots or rows points at the same file
// on disk.
class TstImageProject : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    // Writes content to name inside tmp_ and returns the path qmtest::WriteFile reports; tests
    // compare SourcePath with a second call of the same name, which writes the file again and
    // yields the same path.
    QString file(const QString &name, const QByteArray &content = "x") { return qmtest::WriteFile(tmp_.filePath(name), content); }
    // Flattens a LoadDirectory listing into names in the listed order, marking folders with a
    // trailing backslash so folders and files compare in one QStringList. A failed listing becomes
    // the single item "<error N>", so a QCOMPARE prints the error code instead of an empty list.
    static QStringList names(Project &p, const QString &dir)
    {
        TFileEntries e;
        if (!p.LoadDirectory(dir, e))
            return {QStringLiteral("<error %1>").arg(p.lastError().code)};
        QStringList out;
        for (const auto &x : e)
            out << x.FileName + ((x.Attrib & ftDirectory) ? "\\" : "");
        return out;
    }

private slots:
    // Items clash only when their names match exactly: "Docs" and "DOCS" are two folders and
    // "Same.txt" and "same.TXT" two files, while adding "Same.txt" again replaces that item's
    // source.
    void namesDifferingInCaseAreTwoItems()
    {
        Project p;
        QVERIFY(p.CreateDir("Docs", "\\"));
        QVERIFY(p.CreateDir("Docs", "\\"));   // the same folder: succeeds, adds nothing
        QVERIFY(p.CreateDir("DOCS", "\\"));   // another folder
        QVERIFY(p.AddFile(file("a.txt"), "\\Docs", "Same.txt"));
        QVERIFY(p.AddFile(file("b.txt"), "\\Docs\\", "same.TXT"));   // a second file
        QVERIFY(p.AddFile(file("c.txt"), "\\Docs", "Same.txt"));     // the same name: replaces the first
        QCOMPARE(names(p, "\\"), (QStringList{"Docs\\", "DOCS\\"}));
        // The exact spelling wins the lookup: "\\DOCS" lists the empty folder, not the one holding
        // the files.
        QCOMPARE(names(p, "\\DOCS"), QStringList{});
        QCOMPARE(names(p, "\\Docs"), (QStringList{"same.TXT", "Same.txt"}));
        // Two folders, Docs and DOCS, give 2, so the root itself is not counted.
        QCOMPARE(p.GetDirectoryCount(), 2);
        TFileEntries e;
        QVERIFY(p.LoadDirectory("\\Docs", e));
        // The replacing add put c.txt's source into the item listed second, "Same.txt", instead of
        // adding a third entry.
        QCOMPARE(e[1].SourcePath, file("c.txt"));
        // Renaming onto an exact existing name is refused, but a third spelling that differs from
        // both only in case is accepted.
        QVERIFY(!p.RenameFile("\\Docs\\same.TXT", "Same.txt"));   // taken
        QVERIFY(p.RenameFile("\\Docs\\same.TXT", "SAME.TXT"));
        QCOMPARE(names(p, "\\Docs"), (QStringList{"SAME.TXT", "Same.txt"}));
    }

    // Each row names one editing call that must fail on the tree built in editingErrors and the
    // code it must set. The first row spells the code as the literal 9 while the others use
    // Err::AddFileFailed, so the table also pins that enum's value.
    void editingErrors_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("code");
        // 9 (Err::AddFileFailed) is the number after which the programs log the destination.
        QTest::newRow("add missing source") << "addMissing" << 9;
        QTest::newRow("add a folder as file") << "addFolder" << Err::AddFileFailed;
        QTest::newRow("add below a file") << "addBelowFile" << Err::AddFileFailed;
        QTest::newRow("add with a bad name") << "addBadName" << Err::AddFileFailed;
        QTest::newRow("folder where a file is") << "dirOverFile" << Err::AlreadyExists;
        QTest::newRow("file over a folder") << "fileOverDir" << Err::AddFileFailed;
        QTest::newRow("remove missing file") << "removeMissing" << Err::NotFound;
        QTest::newRow("remove the root") << "removeRoot" << Err::BadPath;
        QTest::newRow("rename onto an existing name") << "renameClash" << Err::AlreadyExists;
        QTest::newRow("move a folder into itself") << "moveIntoSelf" << Err::BadPath;
        QTest::newRow("attributes of a missing item") << "attrMissing" << Err::NotFound;
        QTest::newRow("list a missing folder") << "listMissing" << Err::NotFound;
    }
    // Runs the row's call against a fixed tree and checks that it fails, sets the row's code and a
    // non-empty text, and leaves the item count as it was, so no failure leaves part of its change
    // behind.
    void editingErrors()
    {
        QFETCH(QString, op);
        QFETCH(int, code);
        Project p;
        QVERIFY(p.CreateDir("d", "\\"));
        QVERIFY(p.CreateDir("e", "\\d"));
        // An empty name keeps the source's own file name, so these add \d\f.txt and \d\g.txt.
        QVERIFY(p.AddFile(file("f.txt"), "\\d", ""));
        QVERIFY(p.AddFile(file("g.txt"), "\\d", ""));
        // The root is not counted (ClearAll gives 0), so this fixture gives 4: d, e, f.txt and
        // g.txt.
        const qint64 before = p.tree().itemCount();
        TFileEntries e;
        // r starts true, so an op string that matches no branch makes QVERIFY(!r) fail instead of
        // passing unnoticed.
        bool r = true;
        if (op == "addMissing")
            r = p.AddFile(tmp_.filePath("nope"), "\\", "");
        if (op == "addFolder")
            r = p.AddFile(tmp_.path(), "\\", "");
        if (op == "addBelowFile")
            r = p.AddFile(file("h.txt"), "\\d\\f.txt", "");
        if (op == "addBadName")
            r = p.AddFile(file("h.txt"), "\\", "a/b");
        if (op == "dirOverFile")
            r = p.CreateDir("f.txt", "\\d");
        if (op == "fileOverDir")
            r = p.AddFile(file("h.txt"), "\\d", "e");
        if (op == "removeMissing")
            r = p.RemoveFile("x.txt", "\\d");
        if (op == "removeRoot")
            r = p.RemoveDir("\\");
        if (op == "renameClash")
            r = p.RenameFile("\\d\\f.txt", "\\d\\g.txt");
        // The destination lies inside the folder being moved, so the move is refused with BadPath.
        if (op == "moveIntoSelf")
            r = p.RenameDir("\\d", "\\d\\e\\d2");
        if (op == "attrMissing")
            r = p.SetFileAttr("\\d\\x.txt", ftHidden);
        if (op == "listMissing")
            r = p.LoadDirectory("\\zz", e);
        QVERIFY(!r);
        QCOMPARE(p.lastError().code, code);
        QVERIFY(!p.lastError().text.isEmpty());
        QCOMPARE(p.tree().itemCount(), before);
    }

    // Adding to \x\y creates both folders; renaming \x\y to \z moves it to the root and leaves \x
    // empty; removal then finds "\\Z" and "\\X" in other letter case. ClearAll drops every item
    // but keeps the project type.
    void renameRemoveAndClear()
    {
        Project p;
        p.setProjectType(ptISOUDF);
        QVERIFY(p.AddFile(file("a.txt"), "\\x\\y", ""));   // folders made on the way
        QVERIFY(p.RenameFile("\\x\\y\\a.txt", "b.txt"));
        QVERIFY(p.RenameDir("\\x\\y", "\\z"));   // moved to the root
        QCOMPARE(names(p, "\\"), (QStringList{"x\\", "z\\"}));
        QCOMPARE(names(p, "\\z"), QStringList{"b.txt"});
        TFileEntries e;
        QVERIFY(p.LoadDirectory("\\z", e));
        QCOMPARE(e[0].SourcePath, file("a.txt"));   // a new name, the same source
        // No item is spelled "Z", so the lookup falls back to a match that ignores case and finds
        // \z.
        QVERIFY(p.RemoveFile("b.txt", "\\Z"));
        QVERIFY(p.RemoveDir("\\X"));
        QCOMPARE(names(p, "\\"), QStringList{"z\\"});
        QVERIFY(p.ClearAll());
        QCOMPARE(p.tree().itemCount(), 0);
        QCOMPARE(p.projectType(), ptISOUDF);
    }

    // Each row makes one change between AddFile and the setting of times; found says whether
    // \d\a.txt must still be reachable afterwards.
    void theFileJustAddedIsFoundOnlyWhileItIsThere_data()
    {
        QTest::addColumn<QString>("change");   // between the adding and the setting of its times
        QTest::addColumn<bool>("found");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("file removed") << "remove file" << false;
        QTest::newRow("file renamed") << "rename file" << false;
        QTest::newRow("folder removed") << "remove folder" << false;
        QTest::newRow("folder renamed") << "rename folder" << false;
        QTest::newRow("cleared") << "clear" << false;
        QTest::newRow("a name differing in case added after it") << "add other case" << true;
    }

    // The times of the file just added are set by its path without a search; every change here
    // must stop that path standing for a.txt, except adding A.txt, after which A.txt is the last
    // file added and a.txt is reached by the normal search.
    void theFileJustAddedIsFoundOnlyWhileItIsThere()
    {
        QFETCH(QString, change);
        QFETCH(bool, found);
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(file("a.txt"), "\\d", ""));
        // RemoveFile takes the whole path here with an empty folder argument; other tests pass
        // name and folder separately.
        if (change == "remove file")
            QVERIFY(p.RemoveFile("\\d\\a.txt", ""));
        else if (change == "rename file")
            QVERIFY(p.RenameFile("\\d\\a.txt", "b.txt"));
        else if (change == "remove folder")
            QVERIFY(p.RemoveDir("\\d"));
        else if (change == "rename folder")
            QVERIFY(p.RenameDir("\\d", "\\e"));
        else if (change == "clear")
            QVERIFY(p.ClearAll());
        else if (change == "add other case")
            QVERIFY(p.AddFile(file("A.txt"), "\\d", ""));
        // A fixed UTC time, so the listed DateTime can be compared after toUTC whatever the local
        // zone.
        const QDateTime t(QDate(2021, 6, 7), QTime(8, 9, 10), QTimeZone::utc());
        QCOMPARE(p.SetFileTimes("\\d\\a.txt", t, t, t), found);
        QCOMPARE(p.SetFileAttr("\\d\\a.txt", ftHidden), found);
        if (found) {
            TFileEntries e;
            QVERIFY(p.LoadDirectory("\\d", e));
            // In the "add other case" row the folder also lists A.txt, which must keep default
            // time and attributes; this catches the times landing on the newer file.
            for (const TFileEntry &f : e) {   // only a.txt has them
                const bool mine = f.FileName == QLatin1String("a.txt");
                QCOMPARE(f.DateTime.toUTC() == t, mine);
                QCOMPARE(f.Attrib, mine ? TFileAttributes(ftHidden) : TFileAttributes());
            }
        }
    }

    // The times of the file just added are set by its path without a search; any other path,
    // also one of the same length, goes by the search.
    void timesOfTheFileJustAdded_data()
    {
        // The last two rows give paths that agree with the added file in length (\docs\a.txt and
        // \docsXa.txt are 11 characters each) or in their ending ("a.txt"), and must still not be
        // taken for it.
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::newRow("in the root") << QString("\\") << QString("\\a.txt") << true;
        QTest::newRow("in a folder") << QString("\\docs") << QString("\\docs\\a.txt") << true;
        QTest::newRow("folder given with a separator") << QString("\\docs\\") << QString("\\docs\\a.txt") << true;
        QTest::newRow("in other letter case") << QString("\\docs") << QString("\\DOCS\\A.TXT") << true;
        QTest::newRow("same length, no separator") << QString("\\docs") << QString("\\docsXa.txt") << false;
        QTest::newRow("a longer name ending the same") << QString("\\docs") << QString("\\docs\\ba.txt") << false;
    }
    // dest holds only a.txt, so the single listed entry carries the time exactly when the path was
    // taken for it.
    void timesOfTheFileJustAdded()
    {
        QFETCH(QString, dest);
        QFETCH(QString, path);
        QFETCH(bool, found);
        Project p;
        QVERIFY(p.AddFile(file("a.txt"), dest, ""));
        const QDateTime t(QDate(2020, 2, 2), QTime(2, 2, 2), QTimeZone::utc());
        QCOMPARE(p.SetFileTimes(path, t, t, t), found);
        TFileEntries e;
        QVERIFY(p.LoadDirectory(dest, e));
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].DateTime.toUTC() == t, found);
    }

    void timesAfterAFailedAdd()
    {
        // An add that fails in another folder (of a name as long) leaves the last file's path to
        // that file alone.
        Project p;
        QVERIFY(p.AddFile(file("a.txt"), "\\docs", ""));
        // \misc\a.txt is a folder whose path is as long as \docs\a.txt, 11 characters each.
        QVERIFY(p.CreateDir("a.txt", "\\misc"));
        QVERIFY(!p.AddFile(file("a.txt"), "\\misc", ""));   // a folder of that name is there
        const QDateTime t(QDate(2020, 2, 2), QTime(2, 2, 2), QTimeZone::utc());
        QVERIFY(p.SetFileTimes("\\misc\\a.txt", t, t, t));   // the folder
        TFileEntries e;
        QVERIFY(p.LoadDirectory("\\docs", e));
        // \docs\a.txt keeps its own time: the failed add left no path pointing at it for
        // \misc\a.txt, and the set reached the folder by search.
        QVERIFY(e[0].DateTime.toUTC() != t);
        QVERIFY(p.LoadDirectory("\\misc", e));
        QCOMPARE(e[0].DateTime.toUTC(), t);
    }

    // One file and one folder at the root, listed a.txt first, then d. The ftDirectory flag must
    // match the item's kind: refused on the file, accepted on the folder.
    void attributesTimesAndParams()
    {
        Project p;
        QVERIFY(p.AddFile(file("a.txt", "12345"), "\\", ""));
        QVERIFY(p.CreateDir("d", "\\"));
        QVERIFY(p.SetFileAttr("\\a.txt", ftHidden));
        QVERIFY(!p.SetFileAttr("\\a.txt", ftHidden | ftDirectory));   // a file is not a folder
        QVERIFY(p.SetFileAttr("\\d", ftHidden | ftDirectory));
        const QDateTime t(QDate(2021, 6, 7), QTime(8, 9, 10), QTimeZone::utc());
        // Three times are given: t, t plus 60 seconds and an invalid QDateTime; the listed
        // DateTime below is the second one, so the test tells which argument the listing shows and
        // that an invalid third time is accepted.
        QVERIFY(p.SetFileTimes("\\a.txt", t, t.addSecs(60), QDateTime()));
        QVERIFY(p.SetFileUserParam("\\a.txt", 75));
        TFileEntries e;
        QVERIFY(p.LoadDirectory("\\", e));
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].Attrib, TFileAttributes(ftHidden));
        // FileSize 5 is the length of "12345"; UserParam comes back as set.
        QCOMPARE(e[0].FileSize, 5);
        QCOMPARE(e[0].UserParam, 75);
        QCOMPARE(e[0].DateTime.toUTC(), t.addSecs(60));
        QCOMPARE(e[1].Attrib, TFileAttributes(ftHidden | ftDirectory));
    }

    // Priorities 0, 50, 100, 50 and 25 for o0 to o4 with a handler placing higher priorities
    // first; reading the root's children by data LBA gives o2 (100), then o1 and o3 (50, kept in
    // the order added), o4 (25) and o0 (0).
    void arrangementOrdersTheData()
    {
        Project p;
        p.setProjectType(ptData);
        const int prio[] = {0, 50, 100, 50, 25};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(p.AddFile(file(QString("o%1").arg(i), QByteArray(3000, char('a' + i))), "\\", ""));
            QVERIFY(p.SetFileUserParam(QString("\\o%1").arg(i), prio[i]));
        }
        PrepareSettings s;
        // The handler answers whether a goes before b: higher UserParam first.
        s.order = [](const TFileEntry &a, const TFileEntry &b) { return a.UserParam > b.UserParam; };
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        QStringList byLba;
        // Pairs of LBA and name; sorting them by LBA turns the layout into the order the data was
        // placed in.
        std::vector<std::pair<quint32, QString>> v;
        for (NodeId id : p.tree().children(RootNode))
            v.emplace_back(p.tree().node(id).dataLba, p.tree().node(id).name);
        std::sort(v.begin(), v.end());
        for (auto &x : v)
            byLba << x.second;
        QCOMPARE(byLba, (QStringList{"o2", "o1", "o3", "o4", "o0"}));   // stable among equals

        // A handler that answers at random still gives every file one place.
        s.order = [](const TFileEntry &, const TFileEntry &) { return QRandomGenerator::global()->bounded(2) == 1; };
        // Prepared again on the same project with a handler that answers inconsistently; five
        // distinct LBAs show no file was dropped or placed twice.
        QVERIFY(p.prepare(s));
        QSet<quint32> lbas;
        for (NodeId id : p.tree().children(RootNode))
            lbas.insert(p.tree().node(id).dataLba);
        QCOMPARE(lbas.size(), 5);
    }

    // The data's order is a stable sort by the handler's answers, whatever the priorities' shape,
    // and a compilation already in order asks the handler about once per file.
    void arrangementMatchesAStableSort_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("fewQuestions");
        QTest::newRow("all equal") << "equal" << true;
        QTest::newRow("already in order") << "descending" << true;
        QTest::newRow("reversed") << "ascending" << false;
        QTest::newRow("mixed") << "random" << false;
    }

    // Adds 300 files with priorities shaped by the row, builds the expected order with
    // std::stable_sort over the insertion order using the same comparison, and requires the data
    // order by LBA to equal it. The handler counts its calls; the count must stay below 300 for
    // equal and descending priorities and is not checked for the other shapes.
    void arrangementMatchesAStableSort()
    {
        QFETCH(QString, shape);
        QFETCH(bool, fewQuestions);
        constexpr int n = 300;
        Project p;
        p.setProjectType(ptData);
        // A fixed seed keeps the "mixed" row the same on every run; bounded(4) gives priorities 0
        // to 3, so most files tie and stability decides their order.
        QRandomGenerator random(7);
        std::vector<std::pair<int, QString>> expected;
        for (int i = 0; i < n; ++i) {
            // descending gives 300, 299 down to 1, already in the handler's order; ascending gives
            // 0 to 299, the reverse.
            const int prio = shape == "equal" ? 5 : shape == "descending" ? n - i : shape == "ascending" ? i : random.bounded(4);
            // Zero-padded to three digits: i = 7 gives "s007".
            const QString name = QString("s%1").arg(i, 3, 10, QChar('0'));
            // Sources go into a "sort" subfolder of tmp_; every row writes the same 300 names.
            QVERIFY(p.AddFile(file("sort/" + name), "\\", ""));
            QVERIFY(p.SetFileUserParam("\\" + name, prio));
            expected.emplace_back(prio, name);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        int questions = 0;
        PrepareSettings s;
        s.order = [&questions](const TFileEntry &a, const TFileEntry &b) {
            ++questions;
            return a.UserParam > b.UserParam;
        };
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        std::vector<std::pair<quint32, QString>> byLba;
        for (NodeId id : p.tree().children(RootNode))
            byLba.emplace_back(p.tree().node(id).dataLba, p.tree().node(id).name);
        std::sort(byLba.begin(), byLba.end());
        QStringList got, want;
        for (int i = 0; i < n; ++i) {
            got << byLba[size_t(i)].second;
            want << expected[size_t(i)].second;
        }
        QCOMPARE(got, want);
        if (fewQuestions)
            QVERIFY2(questions < n, qPrintable(QString::number(questions)));
    }

    // Each file gets its own UTC time; a handler that records every entry it is shown and always
    // answers false lets the layout run, and each recorded DateTime is then checked against
    // localtime_r for that second.
    void arrangementSeesEachFilesLocalDate()
    {
        // Files on both sides of a change to summer time, before 1970 and far ahead: the handler
        // gets each file's own local date and offset, as the zone gives them.
        const QByteArray old = qgetenv("TZ");
        // TZ plus tzset makes the C library's local time follow Europe/Berlin for localtime_r
        // below.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The guard restores the old TZ and calls tzset again on every exit, including a failing
        // QCOMPARE that returns early.
        const auto restore = qScopeGuard([old] {
            qputenv("TZ", old);
            tzset();
        });
        // The first three are consecutive seconds, as are the next two; -86399 lies before 1970.
        const qint64 seconds[] = {1711846799, 1711846800, 1711846801, 1729990799, 1729990800, -86399, 4102444799};
        Project p;
        p.setProjectType(ptData);
        for (qint64 s : seconds) {
            const QString name = QString::number(s);
            QVERIFY(p.AddFile(file(name), "\\", ""));
            const QDateTime t = QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc());
            QVERIFY(p.SetFileTimes("\\" + name, t, t, t));
        }
        QHash<QString, QDateTime> seen;
        PrepareSettings s;
        s.order = [&seen](const TFileEntry &a, const TFileEntry &b) {
            seen.insert(a.FileName, a.DateTime);
            seen.insert(b.FileName, b.DateTime);
            // false for every pair says no file needs to go before another.
            return false;
        };
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        // All seven names were shown to the handler at least once.
        QCOMPARE(seen.size(), int(std::size(seconds)));
        for (qint64 t : seconds) {
            const QDateTime d = seen.value(QString::number(t));
            const time_t tt = time_t(t);
            // tm_year counts from 1900 and tm_mon from 0, hence the additions below.
            struct tm want {};
            localtime_r(&tt, &want);
            QCOMPARE(d.toSecsSinceEpoch(), t);
            QCOMPARE(d.offsetFromUtc(), int(want.tm_gmtoff));
            QCOMPARE(d.date(), QDate(want.tm_year + 1900, want.tm_mon + 1, want.tm_mday));
            QCOMPARE(d.time(), QTime(want.tm_hour, want.tm_min, want.tm_sec));
        }
    }

    // Lays out a video DVD project with a UDF writer that reserves and builds nothing, so only the
    // placement of file data is checked: VIDEO_TS files must follow the player order their IFO
    // contents give, and the file outside VIDEO_TS comes last.
    void videoTsFilesComeFirst()
    {
        // Given through s.udfWriter; every reservation and the build report success without adding
        // sectors. This test reads no stream.
        struct NoUdf : FileSystemWriter {
            QString name() const override { return "none"; }
            bool reserveFixed(SectorMap &, Status &) override { return true; }
            bool reserveMetadata(SectorMap &, Status &) override { return true; }
            bool reserveTail(SectorMap &, Status &) override { return true; }
            bool build(const SectorMap &, Status &) override { return true; }
            bool emitSectors(const Reservation &, quint32, quint32, char *, Status &) const override { return false; }
        };
        Project p;
        p.setProjectType(ptVideoDVD);
        QVERIFY(p.AddFile(file("extra.txt"), "\\", ""));
        const QStringList added{"VTS_01_1.VOB", "VTS_01_0.BUP", "VIDEO_TS.BUP", "VTS_01_0.IFO", "video_ts.ifo",
                                "VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_02_0.IFO", "VTS_01_2.VOB"};
        // Files of 2 sectors. The IFO fields place them in player order (DvdVideoLayout.h): the video
        // manager in sectors 0-5, title set 1 (the only one a title uses) from sector 6 to 15.
        auto ifo = [](const char *id, quint32 lastOfSet, quint32 menu, quint32 c4) {
            // 3000 bytes, two 2048-byte sectors, with id written at the start and the arguments at
            // fixed offsets.
            QByteArray b(3000, '\0');
            b.replace(0, 12, id);
            // Stores v high byte first over four bytes: put(at, 6) writes 0, 0, 0, 6.
            auto put = [&](int at, quint32 v) {
                for (int i = 0; i < 4; ++i)
                    b[at + i] = char(v >> (24 - 8 * i));
            };
            put(0x0C, lastOfSet);
            put(0x1C, 1);
            put(0xC0, menu);
            put(0xC4, c4);
            // Only the video manager gets its second sector filled; byte 2048 starts sector 1,
            // where the one-title table described above is written.
            if (QByteArray(id) == "DVDVIDEO-VMG") {   // title table in sector 1: one title in title set 1 at 6
                b[2049] = 1;
                b[2048 + 8 + 6] = 1;
                put(2048 + 8 + 8, 6);
            }
            return b;
        };
        for (const QString &n : added) {
            // 3000 bytes round up to the 2 sectors of 2048 counted in the comment above.
            QByteArray content(3000, 'v');
            // Compared upper-cased, so the lowercase "video_ts.ifo" gets the video manager
            // contents; VTS_02_0.IFO keeps plain content.
            if (n.toUpper() == "VIDEO_TS.IFO")
                content = ifo("DVDVIDEO-VMG", 5, 2, 1);
            if (n == "VTS_01_0.IFO")
                content = ifo("DVDVIDEO-VTS", 9, 2, 4);
            QVERIFY(p.AddFile(file(n, content), "\\VIDEO_TS", n));
        }
        PrepareSettings s;
        s.udfWriter = [](const LayoutContext &) { return std::make_unique<NoUdf>(); };
        QVERIFY2(p.prepare(s), qPrintable(p.lastError().text));
        std::vector<std::pair<quint32, QString>> v;
        // walk visits every node; only files are kept, since only their data order is compared.
        p.tree().walk([&](NodeId id, int) {
            if (!p.tree().node(id).isDir())
                v.emplace_back(p.tree().node(id).dataLba, p.tree().node(id).name);
        });
        std::sort(v.begin(), v.end());
        QStringList order;
        for (auto &x : v)
            order << x.second;
        QCOMPARE(order, (QStringList{"video_ts.ifo", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
                                     "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "extra.txt"}));
    }

    // capacity -1 is passed unchanged; -2 and -3 are markers that prepareErrors turns into one
    // byte below and exactly the image size. 145 is the programs' "not enough space" code.
    void prepareErrors_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<int>("code");
        QTest::newRow("no project type") << int(ptNone) << qint64(-1) << Err::NoProjectType;
        QTest::newRow("audio has no file system") << int(ptAudio) << qint64(-1) << Err::UnsupportedProjectType;
        QTest::newRow("UDF without its writer") << int(ptUDFDVD) << qint64(-1) << Err::UnsupportedProjectType;
        QTest::newRow("one byte too little") << int(ptData) << qint64(-2) << 145;   // the programs' "not enough space"
        QTest::newRow("exactly fits") << int(ptData) << qint64(-3) << 0;
    }
    // Prepares once as ptData to learn the exact image size, then sets the row's type and capacity
    // and prepares again. Each failing row follows that first success, so a null openStream shows
    // a failed preparation keeps no stream of the earlier one, and code 0 after success shows
    // lastError is reset.
    void prepareErrors()
    {
        QFETCH(int, type);
        QFETCH(qint64, capacity);
        QFETCH(int, code);
        Project p;
        QVERIFY(p.AddFile(file("cap.bin", QByteArray(10000, 'c')), "\\", ""));
        PrepareSettings s;
        p.setProjectType(ptData);
        QVERIFY(p.prepare(s));
        const qint64 exact = p.imageSizeBytes();
        // If exact were 100000 bytes, "one byte too little" sets 99999 and must fail, "exactly
        // fits" sets 100000 and must pass.
        s.capacityBytes = capacity == -2 ? exact - 1 : capacity == -3 ? exact : capacity;
        p.setProjectType(TProjectType(type));
        QCOMPARE(p.prepare(s), code == 0);
        QCOMPARE(p.lastError().code, code);
        QCOMPARE(p.openStream() != nullptr, code == 0);
    }

    // A source removed, cut short or grown after the preparation: the stream fails with
    // SourceChanged and a text that names the file and what changed, and stays failed.
    void streamFailsWhenASourceChanges_data()
    {
        // %1 is filled with the source path later; "/dir/victim.bin" is the image path with '/'
        // separators. The 2000000-byte files exceed the 1 MiB (1048576-byte) buffer, so the change
        // is met across reads; the 2048-byte buffer reads one sector per call.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<QString>("text");
        const QString changed = "The file \"/dir/victim.bin\" (%1) changed since it was added: ";
        QTest::newRow("removed") << "remove" << 9000 << (1 << 20) << changed + "it no longer exists.";
        QTest::newRow("large file removed") << "remove" << 2000000 << (1 << 20) << changed + "it no longer exists.";
        QTest::newRow("shorter") << "shrink" << 9000 << (1 << 20) << changed + "it had 9000 bytes and now has 100.";
        QTest::newRow("longer") << "grow" << 9000 << (1 << 20) << changed + "it had 9000 bytes and now has 20000.";
        QTest::newRow("longer, read sector by sector")
            << "grow" << 8192 << 2048 << changed + "it had 8192 bytes and now has 20000.";
        QTest::newRow("shorter, read sector by sector")
            << "shrink" << 8192 << 2048 << changed + "it had 8192 bytes and now has 100.";
        QTest::newRow("large file shorter") << "shrink" << 2000000 << (1 << 20)
                                            << changed + "it had 2000000 bytes and now has 100.";
    }
    // Prepares with default settings, then removes or resizes the source and reads until the
    // stream fails.
    void streamFailsWhenASourceChanges()
    {
        QFETCH(QString, change);
        QFETCH(int, size);
        QFETCH(int, buffer);
        QFETCH(QString, text);
        Project p;
        p.setProjectType(ptData);
        // The name carries change and size so rows never share a source file.
        const QString src = file("vanish-" + change + QString::number(size), QByteArray(size, 'v'));
        QVERIFY(p.AddFile(src, "\\dir", "victim.bin"));
        QVERIFY(p.prepare({}));
        if (change == "remove")
            QFile::remove(src);
        else
            QFile(src).resize(change == "shrink" ? 100 : 20000);
        auto s = p.openStream();
        QByteArray buf(buffer, '\0');
        qint64 got = 0, total = 0;
        Status err;
        bool ok = true;
        // The loop ends on failure or on got == 0; the next check requires that it ended on
        // failure.
        while ((ok = s->read(buf.data(), buf.size(), got, err)) && got > 0)
            total += got;
        QVERIFY(!ok);
        QCOMPARE(err.code, Err::SourceChanged);
        QCOMPARE(err.text, text.arg(src));
        // The failure came before the end of the image.
        QVERIFY(total < p.imageSizeBytes());
        Status again;
        QVERIFY(!s->read(buf.data(), buf.size(), got, again));   // stays failed
        QCOMPARE(again.code, Err::SourceChanged);
        QCOMPARE(again.text, err.text);
    }

    // Two files so the layout has a pair for the handler to compare. cancel from inside the
    // handler fails prepare with Aborted and leaves no stream; the next prepare without the
    // handler succeeds, so the cancel does not carry over.
    void cancelStopsPrepare()
    {
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(file("c1.bin"), "\\", ""));
        QVERIFY(p.AddFile(file("c2.bin"), "\\", ""));
        PrepareSettings s;
        s.order = [&p](const TFileEntry &, const TFileEntry &) {
            p.cancel();   // as another thread would, while the layout runs
            return false;
        };
        QVERIFY(!p.prepare(s));
        QCOMPARE(p.lastError().code, Err::Aborted);
        QVERIFY(!p.openStream());
        s.order = nullptr;
        QVERIFY(p.prepare(s));   // the next preparation starts afresh
    }

    // A tree of thousands of files is looked up on several threads: every file gets its own size
    // and time, and of several missing sources the first in the tree's order is the one named.
    void aLargeTreeIsLookedUpWhole_data()
    {
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<int>("named");   // -1: the layout succeeds
        QTest::newRow("every source there") << QList<int>{} << -1;
        QTest::newRow("one gone near the end") << QList<int>{9000} << 9000;
        QTest::newRow("two gone: the first is named") << QList<int>{2500, 9000} << 2500;
    }
    // Creates 10000 files with POSIX calls, file i being 1 + i % 3000 bytes with mtime kBase + i,
    // adds the folder, then removes the row's files so only preparation can notice the loss.
    void aLargeTreeIsLookedUpWhole()
    {
        QFETCH(QList<int>, missing);
        QFETCH(int, named);
        constexpr int kFiles = 10000;
        constexpr time_t kBase = 1600000000;
        QTemporaryDir big;
        // Five digits: i = 2500 gives "f02500.bin".
        const auto name = [](int i) { return QStringLiteral("f%1.bin").arg(i, 5, 10, QLatin1Char('0')); };
        // i = 4500 gives 1501 bytes; sizes stay between 1 and 3000.
        const auto sizeOf = [](int i) { return 1 + i % 3000; };
        for (int i = 0; i < kFiles; ++i) {
            const QByteArray path = QFile::encodeName(big.filePath(name(i)));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(::ftruncate(fd, sizeOf(i)) == 0);
            // Access and modification time both kBase + i seconds, 0 nanoseconds.
            const struct timespec times[2] = {{kBase + i, 0}, {kBase + i, 0}};
            QVERIFY(::futimens(fd, times) == 0);
            ::close(fd);
        }
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFolder(big.path(), "\\big"));
        for (int i : missing)
            QVERIFY(QFile::remove(big.filePath(name(i))));
        if (named >= 0) {
            QVERIFY(!p.prepare({}));
            QCOMPARE(p.lastError().code, Err::SourceChanged);
            // With 2500 and 9000 both removed, the text must name f02500.bin, the first in tree
            // order, whichever thread meets its loss first.
            QVERIFY2(p.lastError().text.contains(name(named)), qPrintable(p.lastError().text));
            return;
        }
        QVERIFY(p.prepare({}));
        // Emptied after the layout: a file the layout did not look up would be looked up now.
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(::truncate(QFile::encodeName(big.filePath(name(i))).constData(), 0) == 0);
        TFileEntries entries;
        QVERIFY(p.LoadDirectory("\\big", entries));
        QCOMPARE(entries.size(), kFiles);
        for (const TFileEntry &e : std::as_const(entries)) {
            // mid(1, 5) takes the digits of "f02500.bin", giving 2500.
            const int i = e.FileName.mid(1, 5).toInt();
            // Sizes and times match the values set before the truncation, so the listing used the
            // layout's look-up, not a new one.
            QCOMPARE(e.FileSize, qint64(sizeOf(i)));
            QCOMPARE(e.DateTime.toSecsSinceEpoch(), qint64(kBase + i));
        }
    }

    // A source removed after it was handed over: the layout takes it as it was then, without a
    // look-up of its own, and the stream fails naming it.
    void missingSourceFailsTheStream()
    {
        Project p;
        p.setProjectType(ptData);
        const QString src = file("gone.bin");
        QVERIFY(p.AddFile(src, "\\", ""));
        // Removed after AddFile and before prepare: preparation still succeeds on AddFile's
        // look-up, unlike a file added through AddFolder, which preparation looks up again.
        QFile::remove(src);
        QVERIFY(p.prepare({}));
        QByteArray buf(1 << 20, '\0');
        qint64 got = 0;
        Status err;
        auto s = p.openStream();
        // Reads to the end or the first failure; the error must be SourceChanged naming the file.
        while (s->read(buf.data(), buf.size(), got, err) && got > 0) {
        }
        QCOMPARE(err.code, Err::SourceChanged);
        QVERIFY2(err.text.contains("gone.bin"), qPrintable(err.text));
    }

    // A look-up made ahead of AddFile stands for AddFile's own: the source as it was then, which
    // the stream compares with what it reads.
    void addFileTrustsALookUpMadeAhead_data()
    {
        QTest::addColumn<bool>("thereAhead");
        QTest::addColumn<QString>("since");   // what happens to the source between the look-up and AddFile
        QTest::addColumn<bool>("added");
        QTest::addColumn<int>("streamError");
        QTest::newRow("there ahead, removed since: the stream fails") << true << "remove" << true << int(Err::SourceChanged);
        QTest::newRow("missing ahead, there since: refused") << false << "write" << false << 0;
        QTest::newRow("there ahead, rewritten since: the stream fails") << true << "write" << true << int(Err::SourceChanged);
        QTest::newRow("there ahead and unchanged") << true << "" << true << 0;
    }
    // Takes the look-up into a TSourceCheck before AddFile and changes the source in between;
    // AddFile goes by the check's result and does not look again.
    void addFileTrustsALookUpMadeAhead()
    {
        QFETCH(bool, thereAhead);
        QFETCH(QString, since);
        QFETCH(bool, added);
        QFETCH(int, streamError);
        const QString src = tmp_.filePath("ahead.bin");
        // Removes a file left by an earlier row, so "missing ahead" finds nothing.
        QFile::remove(src);
        if (thereAhead)
            file("ahead.bin", QByteArray(5000, 'a'));
        TSourceCheck check;
        check.Local = QFile::encodeName(src);
        // Take performs the look-up; Error 0 means the source was found.
        check.Take();
        QCOMPARE(check.Error == 0, thereAhead);
        if (since == "write")
            file("ahead.bin", QByteArray(7000, 'b'));
        else if (since == "remove")
            QFile::remove(src);
        Project p;
        p.setProjectType(ptData);
        QCOMPARE(p.AddFile(src, "\\", "", false, spDontSavePath, &check), added);
        if (!added) {
            // Refused from the look-up's result, though the file exists by now.
            QCOMPARE(p.lastError().code, Err::AddFileFailed);
            QVERIFY(p.lastError().text.contains("does not exist"));
            return;
        }
        QVERIFY(p.prepare({}));   // laid out as the look-up found it: no look-up again
        // 5000 is the size at look-up time, even where the file has since been rewritten at 7000
        // bytes or removed.
        QCOMPARE(p.tree().node(p.tree().find(RootNode, "ahead.bin")).size, 5000);
        QByteArray buf(1 << 20, '\0');
        qint64 got = 0;
        Status err;
        auto s = p.openStream();
        while (s->read(buf.data(), buf.size(), got, err) && got > 0) {
        }
        // streamError 0 for the unchanged row means the stream reached its end with no error.
        QCOMPARE(err.code, streamError);
    }

    void danglingLink_data()
    {
        QTest::addColumn<bool>("rockRidge");
        QTest::addColumn<int>("code");
        QTest::newRow("stored as a link") << true << 0;
        QTest::newRow("nothing to follow") << false << Err::SourceChanged;
    }
    // With Rock Ridge the link itself is stored, so its missing target does not matter; without it
    // the target is needed and preparation fails with SourceChanged.
    void danglingLink()
    {
        QFETCH(bool, rockRidge);
        QFETCH(int, code);
        const QString link = tmp_.filePath("dangling");
        // QFile::link does not replace an existing entry, so the link from the earlier row is
        // removed first.
        QFile::remove(link);
        QVERIFY(QFile::link(tmp_.filePath("no-such-target"), link));
        Project p;
        p.setProjectType(ptData);
        // A destination with a trailing separator is accepted.
        QVERIFY(p.AddFile(link, "\\sub\\", ""));
        PrepareSettings s;
        s.options.Switches = rockRidge ? TBurnOptionSet{osRockRidgeFileSystem} : TBurnOptionSet{};
        QCOMPARE(p.prepare(s), code == 0);
        QCOMPARE(p.lastError().code, code);
        if (code)   // the path as the user sees it, with '/'
            QVERIFY2(p.lastError().text.contains("\"/sub/dangling\" is a link to")
                         && p.lastError().text.contains("no-such-target"),
                     qPrintable(p.lastError().text));
    }

    // Opens the stream, then clears and destroys the project; the stream must still yield the
    // whole image of the earlier preparation.
    void streamOutlivesTheProject()
    {
        auto p = std::make_unique<Project>();
        p->setProjectType(ptData);
        QVERIFY(p->AddFile(file("keep.bin", QByteArray(5000, 'k')), "\\", ""));
        QVERIFY(p->prepare({}));
        auto s = p->openStream();
        const qint64 size = p->imageSizeBytes();
        // ClearAll also drops the prepared layout: no new stream can be opened.
        QVERIFY(p->ClearAll());
        QVERIFY(!p->openStream());
        p.reset();
        QByteArray all;
        QByteArray buf(777, '\0');   // odd reads cross sector borders
        qint64 got = 0;
        Status err;
        while (s->read(buf.data(), buf.size(), got, err) && got > 0)
            all += buf.left(int(got));
        QVERIFY2(err.ok(), qPrintable(err.text));
        QCOMPARE(all.size(), size);
        QVERIFY(all.contains(QByteArray(5000, 'k')));
        // 16 * 2048 + 1 = 32769: ISO 9660 puts the first volume descriptor in sector 16, with
        // "CD001" starting at its second byte.
        QCOMPARE(all.mid(16 * 2048 + 1, 5), QByteArray("CD001"));
    }

    // Each file is read from its own source: files of several folders, added in turns, under their
    // own names, other names, names beyond ASCII and names that are not UTF-8.
    void sourcesOfSeveralFolders()
    {
        Project p;
        p.setProjectType(ptData);
        QDir().mkpath(tmp_.filePath("src/b"));
        // The last name byte 0xff cannot appear in UTF-8, so the file is made with POSIX open on
        // the raw bytes instead of through a QString path; the guard unlinks it on every exit.
        const QByteArray raw = QFile::encodeName(tmp_.filePath("src/b/n")) + "\xff.bin";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        const QByteArray rawBytes(3000, '6');
        QCOMPARE(::write(fd, rawBytes.constData(), size_t(rawBytes.size())), ssize_t(rawBytes.size()));
        ::close(fd);
        const auto cleanUp = qScopeGuard([&] { ::unlink(raw.constData()); });
        // Sources alternate between src/a and src/b; each holds 3000 copies of its own digit, '1'
        // to '6', so the check below finds every file's data in the stream by content alone.
        const QList<std::pair<QString, QString>> added = {
            {file("src/a/x.bin", QByteArray(3000, '1')), ""},
            {file("src/b/y.bin", QByteArray(3000, '2')), ""},
            {file("src/a/z.bin", QByteArray(3000, '3')), "other.bin"},
            {file("src/b/\u00fcn\u00ef.bin", QByteArray(3000, '4')), ""},
            {file("src/a/w.bin", QByteArray(3000, '5')), "\u00fc.bin"},
            {LocalPaths::SourceText(raw), "nn.bin"},   // as many characters as the source has bytes
        };
        // An empty name keeps the source's own name.
        for (const auto &[source, name] : added)
            QVERIFY2(p.AddFile(source, "\\", name), qPrintable(p.lastError().text));
        QVERIFY2(p.prepare({}), qPrintable(p.lastError().text));
        auto s = p.openStream();
        QVERIFY(s);
        QByteArray all;
        QByteArray buf(64 * 1024, '\0');
        qint64 got = 0;
        Status err;
        while (s->read(buf.data(), buf.size(), got, err) && got > 0)
            all += buf.left(int(got));
        QVERIFY2(err.ok(), qPrintable(err.text));
        for (char c = '1'; c <= '6'; ++c)
            QVERIFY2(all.contains(QByteArray(3000, c)), QByteArray(1, c).constData());
    }

    // Builds adding/ with z.txt, a.bin, sub/c.txt and a relative link to a.bin, gives a.bin a
    // fixed mtime and adds the folder over an existing \dest\z.txt; then checks the listing, the
    // sources, the link kept under Rock Ridge and the error for a missing folder.
    void addFolderAddsTheTreeInNameOrder()
    {
        const QString root = tmp_.filePath("adding");
        QVERIFY(QDir().mkpath(root + "/sub"));
        file("adding/z.txt", "zz");
        file("adding/a.bin", "abc");
        file("adding/sub/c.txt", "c");
        QVERIFY(QFile::link("a.bin", root + "/link"));   // relative: it stays a link on the disc
        {
            QFile a(root + "/a.bin");
            QVERIFY(a.open(QIODevice::ReadWrite));
            QVERIFY(a.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC), QFileDevice::FileModificationTime));
        }
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(file("old.txt"), "\\dest", "z.txt"));   // replaced by the folder's z.txt
        // A source folder given with a trailing '/' is accepted.
        QVERIFY(p.AddFolder(root + "/", "\\dest"));
        QCOMPARE(names(p, "\\dest"), (QStringList{"a.bin", "link", "sub\\", "z.txt"}));
        QCOMPARE(names(p, "\\dest\\sub"), QStringList{"c.txt"});
        TFileEntries e;
        QVERIFY(p.LoadDirectory("\\dest", e));   // listed: looked up now
        // a.bin holds "abc", 3 bytes.
        QCOMPARE(e[0].FileSize, 3);
        QCOMPARE(e[0].DateTime.toUTC(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
        QCOMPARE(e[0].SourcePath, root + "/a.bin");
        // e[3] is z.txt, whose source is now the folder's file in place of old.txt.
        QCOMPARE(e[3].SourcePath, root + "/z.txt");
        PrepareSettings s;
        s.options.Switches = {osRockRidgeFileSystem};
        QVERIFY(p.prepare(s));
        QVERIFY(p.tree().node(p.tree().find(p.tree().find(RootNode, "dest"), "link")).isSymlink());
        // A missing source folder fails with AddFileFailed and a text naming it.
        QVERIFY(!p.AddFolder(root + "/none", "\\"));
        QCOMPARE(p.lastError().code, Err::AddFileFailed);
        QVERIFY2(p.lastError().text.contains("none"), qPrintable(p.lastError().text));
    }

    void addFolderLooksFilesUpWhenPrepared_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("grown") << "grow";
        QTest::newRow("times set") << "times";
        QTest::newRow("removed") << "remove";
    }
    // Adds a one-file folder, then changes the file or its times before preparation: growth to
    // 5000 bytes is seen by prepare, a removal fails it with SourceChanged, and times set on the
    // project win over the file's own.
    void addFolderLooksFilesUpWhenPrepared()
    {
        QFETCH(QString, change);
        const QString root = tmp_.filePath("later-" + change);
        QVERIFY(QDir().mkpath(root));
        const QString f = file("later-" + change + "/f.bin", QByteArray(10, 'f'));
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFolder(root, "\\"));
        const QDateTime when(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC);
        if (change == "grow")
            QVERIFY(QFile(f).resize(5000));
        else if (change == "times")
            QVERIFY(p.SetFileTimes("\\f.bin", when, when, when));
        else
            QVERIFY(QFile::remove(f));
        const bool prepared = p.prepare({});
        QCOMPARE(prepared, change != "remove");
        if (!prepared) {
            QCOMPARE(p.lastError().code, Err::SourceChanged);
            return;
        }
        const Node &n = p.tree().node(p.tree().find(RootNode, "f.bin"));
        QCOMPARE(n.size, change == "grow" ? 5000 : 10);
        if (change == "times")
            QCOMPARE(n.modified, when.toMSecsSinceEpoch());   // what was set stays
        else
            QCOMPARE(n.modified, QFileInfo(f).lastModified().toMSecsSinceEpoch());
    }

    // Large files go from their source into the image file with copy_file_range; an output that
    // refuses it (opened for appending) gets the same bytes through read(). A source changed since
    // the preparation fails as SourceChanged, an image file that takes no more (the file-size
    // limit, inside the large file) as ImageFileFailed.
    void writeStreamCopiesLargeFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString changed = "changed since it was added";
        // EFBIG's text from the C library, what a write beyond the file-size limit reports.
        const QString tooLarge = QString::fromLocal8Bit(strerror(EFBIG));
        QTest::newRow("copied") << "" << false << 0 << "";
        QTest::newRow("read where copying is refused") << "" << true << 0 << "";
        QTest::newRow("grown") << "grow" << false << Err::SourceChanged << changed;
        QTest::newRow("shrunk") << "shrink" << false << Err::SourceChanged << changed;
        QTest::newRow("shrunk, read") << "shrink" << true << Err::SourceChanged << changed;
        QTest::newRow("image file full, copied") << "full" << false << Err::ImageFileFailed << tooLarge;
        QTest::newRow("image file full, written")
            << "full" << true << Err::ImageFileFailed << "Cannot write the image: " + tooLarge + ".";
    }
    // Builds a 3 MiB + 5-byte source between two small files, prepares from sector 301 with Joliet
    // and Rock Ridge, records the image as read() alone produces it, applies the row's change,
    // then writes the stream to a file opened with or without O_APPEND and compares.
    void writeStreamCopiesLargeFiles()
    {
        QFETCH(QString, change);
        QFETCH(bool, append);
        QFETCH(int, code);
        QFETCH(QString, text);
        QByteArray big(3 * 1024 * 1024 + 5, '\0');
        // Byte i is i * 7 + i / 4096 cut to a char, so each 4096-byte block differs from the next
        // and a block written one block off would not match.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 7 + i / 4096);
        // The name carries change and append so rows never share a source.
        const QString src = file("big-" + change + QString::number(append), big);
        Project p;
        p.setProjectType(ptData);
        QVERIFY(p.AddFile(file("small1", "one"), "\\", ""));
        QVERIFY(p.AddFile(src, "\\", "big.bin"));
        QVERIFY(p.AddFile(file("small2", QByteArray(3000, 's')), "\\", ""));
        PrepareSettings s;
        s.options.Switches = {osJolietFileSystem, osRockRidgeFileSystem};
        s.firstSector = 301;   // a later session: the large file starts on a 4 KB boundary of the image
        QVERIFY(p.prepare(s));
        // 301 is odd; the large file's distance from the first sector must be even, a multiple of
        // 4096 bytes. Were it at 320, 320 - 301 = 19 and the check would fail.
        QCOMPARE((p.tree().node(p.tree().find(RootNode, "big.bin")).dataLba - p.firstSector()) % 2, 0u);
        // What read() alone produces.
        QByteArray want;
        {
            auto r = p.openStream();
            QByteArray buf(100000, '\0');
            qint64 got = 0;
            Status err;
            while (r->read(buf.data(), buf.size(), got, err) && got > 0)
                want += buf.left(int(got));
            // The baseline, taken before the source changes.
            QCOMPARE(want.size(), p.imageSizeBytes());
        }
        // Changes the source by 10 bytes either way after the baseline is taken.
        if (change == "grow")
            QVERIFY(QFile(src).resize(big.size() + 10));
        else if (change == "shrink")
            QVERIFY(QFile(src).resize(big.size() - 10));
        const QString out = tmp_.filePath("written.iso");
        QFile::remove(out);
        // O_APPEND makes copy_file_range refuse the output, so the append rows take the read()
        // path.
        const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | (append ? O_APPEND : 0), 0644);
        QVERIFY(fd >= 0);
        auto stream = p.openStream();
        Status err;
        bool ok = false;
        {
            // The limit object lives only in this block around writeStream: 2 << 20 = 2097152
            // bytes, below the 3 MiB source.
            std::optional<FileSizeLimit> full;
            if (change == "full")
                full.emplace(2 << 20);
            ok = writeStream(*stream, fd, err);
        }
        ::close(fd);
        QCOMPARE(ok, code == 0);
        QCOMPARE(err.code, code);
        // The "full" rows compare the whole text; other failures need only name big.bin and
        // contain the row's text.
        if (change == "full")
            QCOMPARE(err.text, text);
        else if (!ok)
            QVERIFY2(err.text.contains("big.bin") && err.text.contains(text), qPrintable(err.text));
        if (!ok)
            return;
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The written file must equal the read()-only baseline byte for byte.
        QVERIFY(f.readAll() == want);
    }

    void localPartsAreTheZonesTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("UTC") << QByteArray("UTC") << qint64(951782400);   // 29 Feb 2000
        QTest::newRow("Berlin, summer time begins") << QByteArray("Europe/Berlin") << qint64(1711846799);
        QTest::newRow("Berlin, first second of summer time") << QByteArray("Europe/Berlin") << qint64(1711846800);
        QTest::newRow("Berlin, winter time again") << QByteArray("Europe/Berlin") << qint64(1729990800);
        QTest::newRow("half-hour zone") << QByteArray("America/St_Johns") << qint64(1700000123);
        QTest::newRow("half-hour summer time") << QByteArray("Australia/Lord_Howe") << qint64(1696089600);
        QTest::newRow("before 1970") << QByteArray("America/New_York") << qint64(-1234567);
        // +1:19:32 to +1:20 at 22:40:28 UTC: a change inside a quarter hour.
        QTest::newRow("change at an odd second") << QByteArray("Europe/Amsterdam") << qint64(-1025745572);
        QTest::newRow("far future") << QByteArray("Asia/Tokyo") << qint64(4102444799);
    }
    // For each zone and second, compares localParts and localOffsetMinutes with localtime_r over
    // 30 minutes either side. Stepping 61 from seconds - 1800 gives 60 samples, the last at
    // seconds + 1799, and the odd step moves the seconds field too.
    void localPartsAreTheZonesTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        for (qint64 t = seconds - 1800; t <= seconds + 1800; t += 61) {
            const time_t tt = time_t(t);
            struct tm want {};
            localtime_r(&tt, &want);
            // t * 1000 + 999 is the last millisecond of second t: the parts must still be those of
            // t, also before 1970 where the value is negative.
            const struct tm got = localParts(t * 1000 + 999);
            QCOMPARE(got.tm_year, want.tm_year);
            QCOMPARE(got.tm_mon, want.tm_mon);
            QCOMPARE(got.tm_mday, want.tm_mday);
            QCOMPARE(got.tm_hour, want.tm_hour);
            QCOMPARE(got.tm_min, want.tm_min);
            QCOMPARE(got.tm_sec, want.tm_sec);
            QCOMPARE(got.tm_gmtoff, want.tm_gmtoff);
            // Whole minutes by integer division: the +1:19:32 offset, 4772 seconds, gives 79.
            QCOMPARE(localOffsetMinutes(t * 1000), int(want.tm_gmtoff / 60));
        }
        // TZ is put back only here, after the loop.
        qputenv("TZ", old);
        tzset();
    }

    void manyItemsStayFast()
    {
        // 100,000 items in one folder: lookups must not degrade to a linear search.
        Project p;
        const QString src = file("many.txt");
        for (int i = 0; i < 100000; ++i)
            QVERIFY(p.AddFile(src, "\\big", QString("file%1.txt").arg(i)));
        // The path in other letter case reaches the last file through the lookup that ignores
        // case.
        QVERIFY(p.SetFileUserParam("\\BIG\\FILE99999.TXT", 1));
        // 100000 files plus the folder \big.
        QCOMPARE(p.tree().itemCount(), 100001);
        // Removing and renaming half of them keeps every other name findable.
        for (int i = 0; i < 100000; i += 2)
            QVERIFY(p.RemoveFile(QString("file%1.txt").arg(i), "\\big"));
        // Renames the odd i with i % 4 == 1, 25000 files.
        for (int i = 1; i < 100000; i += 4)
            QVERIFY(p.RenameFile(QString("\\big\\file%1.txt").arg(i), QString("renamed%1.txt").arg(i)));
        // Each original name is found only for i % 4 == 3; each renamed name, asked in upper case,
        // only for i % 4 == 1. The test measures no time.
        for (int i = 0; i < 100000; ++i) {
            const bool gone = i % 2 == 0, renamed = i % 4 == 1;
            QCOMPARE(p.SetFileUserParam(QString("\\big\\file%1.txt").arg(i), 2), !gone && !renamed);
            QCOMPARE(p.SetFileUserParam(QString("\\big\\RENAMED%1.TXT").arg(i), 2), renamed);
        }
        // 100000 - 50000 removed leaves 50000 files plus the folder.
        QCOMPARE(p.tree().itemCount(), 50001);
    }
};

// Runs every private slot without a GUI application object; the .moc include supplies the
// meta-object code for the class declared in this .cpp.
QTEST_GUILESS_MAIN(TstImageProject)
#include "tst_image_project.moc"

// Playlists and CUE sheets as other players write them, read into entries; playlists written and
// read back; damaged files read without harm.
#include "common/playlists/PlaylistFuzz.h"
#include "common/playlists/PlaylistPaths.h"
#include "common/playlists/PlaylistReader.h"
#include "common/playlists/PlaylistWriter.h"
#include "tests/support/Files.h"
#include "tests/support/WriteFailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace playlists;
using qmtest::ReadFile;
using qmtest::WriteFile;

namespace {

// One entry as the tests describe it: status letter, path (relative to the test folder when it
// does not begin with '/'), performer and title ("-" for none).
QString Describe(const Entry &e, const QString &root)
{
    const char *status = e.status == EntryStatus::Usable        ? "ok"
                         : e.status == EntryStatus::NotFound    ? "missing"
                         : e.status == EntryStatus::NotAccepted ? "refused"
                                                                : "remote";
    // Only paths under the parent of m_root (the temporary folder) are shortened, so the file one
    // level up prints as "../up.mp3", while "C:/Music/a.mp3" and "/nowhere/z.mp3" fall outside it
    // and stay absolute.
    QString path = e.path;
    if (path.startsWith(QFileInfo(root).path() + QLatin1Char('/')))
        path = QDir(root).relativeFilePath(path);
    // An entry with an empty path, such as a stream, prints its raw line instead. Performer and
    // title print "-" only when they are absent, so an empty title prints as nothing, as in "ok
    // b.flac | - | ".
    return QStringLiteral("%1 %2 | %3 | %4")
        .arg(QLatin1String(status), path.isEmpty() ? e.line : path, e.performer.value_or(QStringLiteral("-")),
             e.title.value_or(QStringLiteral("-")));
}

// Joins the one-line descriptions in playlist order, so the expected lists also check the order of
// entries.
QStringList DescribeAll(const Playlist &p, const QString &root)
{
    QStringList out;
    for (const Entry &e : p.entries)
        out << Describe(e, root);
    return out;
}

// The file filter a program gives the reader: audio files by their suffix.
bool IsAudioName(const QString &path)
{
    // The suffix is lowercased before lookup. This filter passes a directory named folder.mp3, so
    // marking it missing is left to the reader, while cover.jpg is refused here.
    static const QStringList kSuffixes{"mp3", "flac", "ogg", "wav", "m4a"};
    return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

QByteArray Utf16LE(const QString &text)
{
    // Starts with the little-endian byte-order mark, then writes each UTF-16 unit low byte first;
    // 'Ü' (U+00DC), for example, gives DC 00.
    QByteArray b("\xFF\xFE");
    for (QChar c : text) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

}   // namespace

class TestPlaylists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resolveLine_data();
    void resolveLine();
    void readPlaylists_data();
    void readPlaylists();
    void cueCdTextIsrcAndPauses_data();
    void cueCdTextIsrcAndPauses();
    void cueRips_data();
    void cueRips();
    void cueTimesThatAreNoneRefuseTheSheet_data();
    void cueTimesThatAreNoneRefuseTheSheet();
    void plsCountCannotRunPastEntries();
    void saveThenOpen_data();
    void saveThenOpen();
    void saveFailsCleanly();
    void saveOnAFullDiskKeepsTheOldPlaylist_data();
    void saveOnAFullDiskKeepsTheOldPlaylist();
    void corpusReplay();

private:
    // Lives as long as the test object, so the fixtures that initTestCase writes stay in place for
    // every test below.
    QTemporaryDir m_dir;
    QString m_root;   // <tmp>/music, the folder of the playlists
};

void TestPlaylists::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("music"));
    // The fixture names cover blanks, a leading underscore, a leading dot, letters outside ASCII,
    // hyphens around " - ", a file the audio filter refuses, and the image.wav that the CUE rows
    // point at.
    for (const char *name : {"a.mp3", "b.flac", "c d.ogg", "_under.wav", ".hidden.m4a", "sub/e.mp3", "Ünï çødé.flac",
                             "Jean-Michel - Oxygène.mp3", "cover.jpg", "image.wav"})
        WriteFile(m_root + QLatin1Char('/') + QString::fromUtf8(name), "x");
    WriteFile(m_dir.filePath(QStringLiteral("up.mp3")), "x");
    // A directory with an audio suffix: the name filter accepts it, yet the "streams, folders and
    // other files" row expects it reported as missing.
    QDir().mkpath(m_root + QStringLiteral("/folder.mp3"));
}

void TestPlaylists::resolveLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    // Every row resolves against /m/pl, so a bare name lands in /m/pl and each ".." climbs one
    // level: "..\\..\\x\\a.mp3" goes /m/pl to /m to / and ends at /x/a.mp3.
    const int local = int(LineKind::Local);
    QTest::newRow("absolute") << "/srv/music/a.mp3" << local << "/srv/music/a.mp3";
    QTest::newRow("relative") << "a.mp3" << local << "/m/pl/a.mp3";
    QTest::newRow("dot slash") << "./a.mp3" << local << "/m/pl/a.mp3";
    QTest::newRow("parent, Linux") << "../a.mp3" << local << "/m/a.mp3";
    QTest::newRow("parent, Windows") << "..\\a.mp3" << local << "/m/a.mp3";
    QTest::newRow("two parents") << "..\\..\\x\\a.mp3" << local << "/x/a.mp3";
    QTest::newRow("sub folder, Windows") << "sub\\e.mp3" << local << "/m/pl/sub/e.mp3";
    // A line rooted with a backslash but no drive becomes an absolute path on this system.
    QTest::newRow("rooted, Windows") << "\\music\\a.mp3" << local << "/music/a.mp3";
    QTest::newRow("underscore") << "_under.wav" << local << "/m/pl/_under.wav";
    QTest::newRow("dot file") << ".hidden.m4a" << local << "/m/pl/.hidden.m4a";
    QTest::newRow("letter outside ASCII") << "Ünï.flac" << local << "/m/pl/Ünï.flac";
    // Blanks and tabs around the line are trimmed before it is resolved.
    QTest::newRow("blanks around") << "  a.mp3 \t" << local << "/m/pl/a.mp3";
    // A drive letter keeps its own kind, with backslashes turned to slashes, and is not joined to
    // the base folder.
    QTest::newRow("drive") << "C:\\Music\\a.mp3" << int(LineKind::Drive) << "C:/Music/a.mp3";
    // A colon after more than one letter is part of the file name, not a drive.
    QTest::newRow("colon in a name") << "a:b.mp3" << local << "/m/pl/a:b.mp3";
    // File addresses are percent-decoded, so "%20" becomes a blank.
    QTest::newRow("file address") << "file:///srv/my%20music/a.mp3" << local << "/srv/my music/a.mp3";
    QTest::newRow("file address with localhost") << "file://localhost/srv/my%20music/a.mp3" << local << "/srv/my music/a.mp3";
    QTest::newRow("file address in capitals") << "FILE://LOCALHOST/srv/a.mp3" << local << "/srv/a.mp3";
    QTest::newRow("file address with one slash") << "file:/srv/%C3%9Cn%C3%AF.flac" << local << "/srv/Ünï.flac";
    // A file address naming any host other than localhost is not local and resolves to no path.
    QTest::newRow("file on another host") << "file://nas/srv/a.mp3" << int(LineKind::NotLocal) << "";
    QTest::newRow("stream") << "http://radio.example/stream.mp3" << int(LineKind::NotLocal) << "";
    // A line of only blanks is Empty, with no path.
    QTest::newRow("empty") << "   " << int(LineKind::Empty) << "";
}

void TestPlaylists::resolveLine()
{
    QFETCH(QString, line);
    const ResolvedLine r = ResolveLine(line, QStringLiteral("/m/pl"));
    QTEST(int(r.kind), "kind");
    QTEST(r.path, "path");
}

void TestPlaylists::readPlaylists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("disc");   // CUE: performer | title

    // With "\r\n" line ends, the blank line at the end gives no entry.
    QTest::newRow("m3u, bare relative lines") << "list.m3u" << QByteArray("a.mp3\r\nsub/e.mp3\r\n\r\n")
                                              << QStringList{"ok a.mp3 | - | -", "ok sub/e.mp3 | - | -"} << "";
    QTest::newRow("m3u, extended, absolute lines")
        << "list.m3u" << QByteArray("#EXTM3U\n#EXTINF:200,Band - Song\n@/b.flac\n#EXTINF:-1,Just A Title\n@/a.mp3\n")
        << QStringList{"ok b.flac | Band | Song", "ok a.mp3 | - | Just A Title"} << "";
    QTest::newRow("m3u, Windows player") << "list.m3u"
                                         << QByteArray("#EXTM3U\r\n#EXTINF:10,X - Y\r\n..\\up.mp3\r\nsub\\e.mp3\r\n"
                                                       "C:\\Music\\a.mp3\r\n\\nowhere\\z.mp3\r\n")
                                         << QStringList{"ok ../up.mp3 | X | Y", "ok sub/e.mp3 | - | -",
                                                        "missing C:/Music/a.mp3 | - | -", "missing /nowhere/z.mp3 | - | -"}
                                         << "";
    QTest::newRow("m3u, Linux player: file addresses, dot paths")
        << "list.m3u"
        << QByteArray("#EXTM3U\n#EXTINF:5,Ünï - çødé\nfile://@/%C3%9Cn%C3%AF%20%C3%A7%C3%B8d%C3%A9.flac\n./c d.ogg\n"
                      "_under.wav\n.hidden.m4a\n")
        << QStringList{"ok Ünï çødé.flac | Ünï | çødé", "ok c d.ogg | - | -", "ok _under.wav | - | -", "ok .hidden.m4a | - | -"}
        << "";
    QTest::newRow("m3u8 with byte-order mark")
        << "list.m3u8" << QByteArray("\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,Ünï - çødé\nÜnï çødé.flac\n")
        << QStringList{"ok Ünï çødé.flac | Ünï | çødé"} << "";
    QTest::newRow("m3u8 without mark") << "list.m3u8" << QByteArray("#EXTINF:1,Ünï - çødé\nÜnï çødé.flac\n")
                                       << QStringList{"ok Ünï çødé.flac | Ünï | çødé"} << "";
    // Bytes that are not valid UTF-8 in a .m3u are expected to decode as Windows-1252, so 0xDC
    // reads as 'Ü'.
    QTest::newRow("m3u in Windows-1252") << "list.m3u"
                                         << QByteArray("#EXTINF:1,\xDCn\xEF - x\n\xDCn\xEF \xE7\xF8"
                                                       "d\xE9.flac\n")
                                         << QStringList{"ok Ünï çødé.flac | Ünï | x"} << "";
    QTest::newRow("m3u in UTF-16 with mark") << "list.m3u" << Utf16LE(QStringLiteral("#EXTINF:1,Ünï - y\r\nÜnï çødé.flac\r\n"))
                                             << QStringList{"ok Ünï çødé.flac | Ünï | y"} << "";
    // Only the first " - " splits performer from title, so "Oxygène - Pt. 4" stays whole as the
    // title.
    QTest::newRow("hyphens inside names split at the first ' - ' only")
        << "list.m3u" << QByteArray("#EXTINF:61,Jean-Michel - Oxygène - Pt. 4\nJean-Michel - Oxygène.mp3\n")
        << QStringList{"ok Jean-Michel - Oxygène.mp3 | Jean-Michel | Oxygène - Pt. 4"} << "";
    // A comment that looks like tags gives none, and a #EXTVLCOPT line between #EXTINF and its
    // path does not drop the tags.
    QTest::newRow("only #EXTINF lines give tags")
        << "list.m3u" << QByteArray("#Band - Song\na.mp3\n#EXTINF:3,Band - Song\n#EXTVLCOPT:network-caching=1000\nb.flac\n")
        << QStringList{"ok a.mp3 | - | -", "ok b.flac | Band | Song"} << "";
    QTest::newRow("streams, folders and other files")
        << "list.m3u" << QByteArray("http://radio.example/live\nfolder.mp3\ncover.jpg\nmissing.mp3\n")
        << QStringList{"remote http://radio.example/live | - | -", "missing folder.mp3 | - | -", "refused cover.jpg | - | -",
                       "missing missing.mp3 | - | -"}
        << "";

    // An empty Title2 is kept as an empty title, not as none.
    QTest::newRow("pls version 2 with titles")
        << "list.pls"
        << QByteArray("[playlist]\r\nFile1=a.mp3\r\nTitle1=First\r\nLength1=10\r\nFile2=@/b.flac\r\nTitle2=\r\n"
                      "Length2=-1\r\nNumberOfEntries=2\r\nVersion=2\r\n")
        << QStringList{"ok a.mp3 | - | First", "ok b.flac | - | "} << "";
    // Key case does not matter, File2 with no value gives no entry, and entries come out in index
    // order, not in the order the keys appear in the file.
    QTest::newRow("pls version 2 without titles, keys out of order and in any case")
        << "list.pls" << QByteArray("[Playlist]\nnumberofentries=3\nfile3=c d.ogg\nFILE1=file://@/a.mp3\nFile2=\nVersion=2\n")
        << QStringList{"ok a.mp3 | - | -", "ok c d.ogg | - | -"} << "";
    QTest::newRow("pls with keys written twice: the first counts")
        << "list.pls"
        << QByteArray("[playlist]\nNumberOfEntries=2\nFile1=a.mp3\nTitle1=One\nfile1=b.flac\nTITLE1=Two\nFile2=c d.ogg\n")
        << QStringList{"ok a.mp3 | - | One", "ok c d.ogg | - | -"} << "";
    // With no NumberOfEntries the row expects no entries at all, even though File1 is present.
    QTest::newRow("pls without NumberOfEntries") << "list.pls" << QByteArray("[playlist]\nFile1=a.mp3\n") << QStringList{} << "";
    QTest::newRow("pls entries past NumberOfEntries")
        << "list.pls" << QByteArray("[playlist]\nNumberOfEntries=1\nFile1=a.mp3\nFile2=b.flac\n")
        << QStringList{"ok a.mp3 | - | -"} << "";

    QTest::newRow("cue, one FILE per track")
        << "album.cue"
        << QByteArray("REM GENRE Rock\nPERFORMER \"The Band\"\nTITLE \"The Album\"\nFILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n"
                      "    TITLE \"First Song\"\n    PERFORMER \"Singer\"\n    INDEX 01 00:00:00\nFILE \"b.flac\" WAVE\n"
                      "  TRACK 02 AUDIO\n    TITLE \"Second Song\"\n    INDEX 01 00:00:00\n")
        << QStringList{"ok a.mp3 | Singer | First Song", "ok b.flac | - | Second Song"} << "The Band | The Album";
    QTest::newRow("cue, several TRACKs in one FILE")
        << "image.cue"
        << QByteArray("PERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\nFILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                      "    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
                      "    PERFORMER \"Guest\"\r\n    INDEX 01 03:00:00\r\n")
        << QStringList{"ok image.wav | - | One", "ok image.wav | Guest | Two"} << "The Band | The Album";
    // Only a line starting with the word FILE, in any case, names a file: CDTEXTFILE and a TITLE
    // whose text holds "FILE" do not.
    QTest::newRow("cue, a TITLE holding FILE and a CD-Text file are no FILE lines")
        << "album.cue"
        << QByteArray("CDTEXTFILE \"album.cdt\"\nTITLE \"FILE UNDER: JAZZ\"\nfile \"_under.wav\" wave\n  TRACK 01 AUDIO\n"
                      "    TITLE \"Song\"\n")
        << QStringList{"ok _under.wav | - | Song"} << "- | FILE UNDER: JAZZ";
    QTest::newRow("cue, unquoted names, an absolute FILE and a missing one")
        << "album.cue"
        << QByteArray("FILE a.mp3 MP3\nTRACK 01 AUDIO\nTITLE Plain words\nFILE \"@/c d.ogg\" WAVE\nFILE gone.wav WAVE\n")
        << QStringList{"ok a.mp3 | - | Plain words", "ok c d.ogg | - | -", "missing gone.wav | - | -"} << "- | -";
    // TRACK 02 starts in a.mp3 with only INDEX 00, but its INDEX 01 lies in b.flac, so b.flac is
    // where the track is listed.
    QTest::newRow("cue, a track starting in the next file")
        << "gaps.cue"
        << QByteArray("FILE \"a.mp3\" MP3\n TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                      "  TITLE \"Two\"\n  INDEX 00 04:00:00\nFILE \"b.flac\" WAVE\n  INDEX 01 00:00:00\n")
        << QStringList{"ok a.mp3 | - | One", "ok b.flac | - | Two"} << "- | -";
}

void TestPlaylists::readPlaylists()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    bytes.replace("@", QFile::encodeName(m_root));
    const QString file = m_root + QLatin1Char('/') + name;
    WriteFile(file, bytes);
    Playlist p;
    QString error;
    ReadOptions options;
    // With this filter the reader refuses files that are not audio; without it (as in
    // cueCdTextIsrcAndPauses) nothing is refused by name.
    options.accept = IsAudioName;
    QVERIFY2(ReadPlaylistFile(file, p, &error, options), qPrintable(error));
    QTEST(DescribeAll(p, m_root), "entries");
    QFETCH(QString, disc);
    // An empty disc column skips the disc check; rows for M3U and PLS use it because those formats
    // carry no disc data.
    if (!disc.isEmpty())
        QCOMPARE(p.discPerformer.value_or("-") + " | " + p.discTitle.value_or("-"), disc);
    QFile::remove(file);
}

void TestPlaylists::cueCdTextIsrcAndPauses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");   // songwriter|composer|arranger|message|ISRC|pause, "-" for none
    QTest::addColumn<QString>("disc");          // songwriter|composer|arranger|message|catalog
    // Sheet-level texts and CATALOG go to discMore and catalog, and each track keeps only its own
    // texts. A track without PREGAP gets pause 0, not none. PREGAP 00:02:00 gives 2, and 00:04:40
    // (4 s plus 40 of 75 frames) is expected as 5.
    QTest::newRow("every text, ISRCs and pauses")
        << QByteArray("CATALOG 4006381333931\nPERFORMER \"Band\"\nTITLE \"Album\"\nSONGWRITER \"Writer\"\n"
                      "COMPOSER \"Comp\"\nARRANGER \"Arr\"\nMESSAGE \"Hello\"\n"
                      "FILE \"a.mp3\" MP3\n  TRACK 01 AUDIO\n    ISRC USABC2400001\n    SONGWRITER \"W1\"\n"
                      "    COMPOSER \"C1\"\n    ARRANGER \"A1\"\n    MESSAGE \"M1\"\n    INDEX 01 00:00:00\n"
                      "FILE \"b.flac\" WAVE\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
                      "FILE \"c d.ogg\" WAVE\n  TRACK 03 AUDIO\n    PREGAP 00:04:40\n    INDEX 01 00:00:00\n")
        << QStringList{"W1|C1|A1|M1|USABC2400001|0", "-|-|-|-|-|2", "-|-|-|-|-|5"} << "Writer|Comp|Arr|Hello|4006381333931";
    // The second track has no COMPOSER of its own and prints "-", so disc-level texts are not
    // copied into tracks.
    QTest::newRow("a rip: each track its own texts, code and pause")
        << QByteArray("SONGWRITER \"Writer\"\nCOMPOSER \"Comp\"\nFILE \"image.wav\" WAVE\n TRACK 01 AUDIO\n"
                      "  ISRC USABC2400001\n  COMPOSER \"C1\"\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  ARRANGER \"A2\"\n"
                      "  PREGAP 00:02:00\n  INDEX 01 03:00:00\n")
        << QStringList{"-|C1|-|-|USABC2400001|0", "-|-|A2|-|-|2"} << "Writer|Comp|-|-|-";
}

void TestPlaylists::cueCdTextIsrcAndPauses()
{
    QFETCH(QByteArray, bytes);
    const QString file = m_root + QStringLiteral("/texts.cue");
    WriteFile(file, bytes);
    Playlist p;
    QString error;
    // No ReadOptions are passed, so every listed file is taken without a name filter.
    QVERIFY2(ReadPlaylistFile(file, p, &error), qPrintable(error));
    const auto text = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("-")); };
    QStringList entries;
    for (const Entry &e : p.entries)
        entries << QStringList{text(e.more.songwriter),
                               text(e.more.composer),
                               text(e.more.arranger),
                               text(e.more.message),
                               text(e.isrc),
                               e.pause ? QString::number(*e.pause) : QStringLiteral("-")}
                       .join('|');
    QTEST(entries, "entries");
    const QString disc = QStringList{text(p.discMore.songwriter), text(p.discMore.composer), text(p.discMore.arranger),
                                     text(p.discMore.message), text(p.catalog)}
                             .join('|');
    QTEST(disc, "disc");
    QFile::remove(file);
}

// The tracks of one file: each is the part of the file from its INDEX 01 to where the next one
// begins; a gap (INDEX 00 to 01) is the next track's pause in whole seconds, what is left of it
// stays at the end of the track before, so every track begins where the sheet puts it.
void TestPlaylists::cueRips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");   // TRACK first sector+sectors (or +end), pause (- for none), title
    // At 75 sectors a second, INDEX 00 03:58:00 is 238*75 = 17850 and INDEX 01 04:00:00 is 18000.
    // Track 1 ends at 17850 with a 2 s pause. Track 3's gap runs 31530 to 31650, which is 120
    // sectors or 1.6 s: the pause is 1 s (75 sectors), the other 45 stay in track 2, and 31575 -
    // 18000 = 13575.
    QTest::newRow("a rip with gaps of 2 s and of 1.6 s")
        << QByteArray("FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 00 03:58:00\n    INDEX 01 04:00:00\n"
                      "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 00 07:00:30\n    INDEX 01 07:02:00\n")
        << QStringList{"01 0+17850 0 One", "02 18000+13575 2 Two", "03 31650+end 1 Three"};
    // 02:10:37 is 130*75 + 37 = 9787 and 05:00:74 is 300*75 + 74 = 22574. Without INDEX 00 there
    // is no pause, and track 2 covers 22574 - 9787 = 12787 sectors.
    QTest::newRow("a rip without gaps, as a player writes it")
        << QByteArray("PERFORMER \"Band\"\r\nFILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                      "  TRACK 02 AUDIO\r\n    INDEX 01 02:10:37\r\n  TRACK 03 AUDIO\r\n    INDEX 01 05:00:74\r\n")
        << QStringList{"01 0+9787 0 -", "02 9787+12787 0 -", "03 22574+end 0 -"};
    // INDEX 01 at 00:30:00 is sector 2250. The 30 s before it become track 1's pause, and track 1
    // runs to track 2 at 18000, which is 15750 sectors.
    QTest::newRow("a hidden first track: its gap is its pause")
        << QByteArray("FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:30:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 01 04:00:00\n")
        << QStringList{"01 2250+15750 30 -", "02 18000+end 0 -"};
    // The gap of a track in the file before (one file per track, the gaps left at the files' ends)
    // whose length is not known: that file is played whole, nothing is cut, no pause is made.
    QTest::newRow("one file per track, gaps at the ends of the files")
        << QByteArray("FILE \"a.mp3\" MP3\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 00 04:00:00\n"
                      "FILE \"b.flac\" WAVE\n  INDEX 01 00:00:00\n")
        << QStringList{"01 0+end 0 -", "02 0+end 0 -"};
    // b.flac's INDEX 01 at 00:02:00 is sector 150, so track 2 starts there with a 2 s pause and
    // runs to the end of its file.
    QTest::newRow("one file per track, gaps at the starts of the files")
        << QByteArray("FILE \"a.mp3\" MP3\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE \"b.flac\" WAVE\n TRACK 02 AUDIO\n"
                      "  INDEX 00 00:00:00\n  INDEX 01 00:02:00\n")
        << QStringList{"01 0+end 0 -", "02 150+end 2 -"};
    // INDEX 00 01:00:00 is 4500 and INDEX 01 01:03:00 is 4725, a 3 s gap. The gap is cut from
    // track 1 (0+4500), and adding the 1 s PREGAP, which is not in the file, makes a 4 s pause.
    QTest::newRow("a PREGAP and a gap add up") << QByteArray("FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                             "  TRACK 02 AUDIO\n    PREGAP 00:01:00\n    INDEX 00 01:00:00\n"
                                                             "    INDEX 01 01:03:00\n")
                                               << QStringList{"01 0+4500 0 -", "02 4725+end 4 -"};
}

void TestPlaylists::cueRips()
{
    QFETCH(QByteArray, bytes);
    // The sheet is parsed from bytes with m_root as the base folder, and no file is written. A
    // negative sectors value means the track runs to the end of its file, printed "end".
    const Playlist p = ParseCUE(bytes, m_root);
    QStringList entries;
    for (const Entry &e : p.entries)
        entries << QStringLiteral("%1 %2+%3 %4 %5")
                       .arg(e.track, 2, 10, QLatin1Char('0'))
                       .arg(e.firstSector)
                       .arg(e.sectors < 0 ? QStringLiteral("end") : QString::number(e.sectors),
                            e.pause ? QString::number(*e.pause) : QStringLiteral("-"), e.title.value_or("-"));
    QTEST(entries, "entries");
}

// A time that is none would place a track or a pause where the sheet does not: the sheet is
// refused, naming the line and what is wrong with its time.
void TestPlaylists::cueTimesThatAreNoneRefuseTheSheet_data()
{
    QTest::addColumn<QByteArray>("line");   // the third track's INDEX 01 or PREGAP line
    QTest::addColumn<QString>("error");
    QTest::newRow("frames of 75 and over") << QByteArray("INDEX 01 00:30:80")
                                           << "line 9, \"INDEX 01 00:30:80\": \"00:30:80\": its frames run from 00 to 74";
    QTest::newRow("seconds of 60 and over") << QByteArray("INDEX 01 02:61:00")
                                            << "line 9, \"INDEX 01 02:61:00\": \"02:61:00\": its seconds run from 00 to 59";
    QTest::newRow("words") << QByteArray("INDEX 01 two minutes")
                           << "line 9, \"INDEX 01 two minutes\": \"two\": it is not a time of the form mm:ss:ff";
    QTest::newRow("a sign") << QByteArray("INDEX 01 -1:00:00")
                            << "line 9, \"INDEX 01 -1:00:00\": \"-1:00:00\": it is not a time of the form mm:ss:ff";
    QTest::newRow("no time") << QByteArray("INDEX 01") << "line 9, \"INDEX 01\": \"\": it is not a time of the form mm:ss:ff";
    QTest::newRow("no index number") << QByteArray("INDEX A 03:00:00")
                                     << "line 9, \"INDEX A 03:00:00\": \"A\" is not an index number";
    QTest::newRow("a PREGAP in words") << QByteArray("PREGAP 2 seconds")
                                       << "line 9, \"PREGAP 2 seconds\": \"2\": it is not a time of the form mm:ss:ff";
    QTest::newRow("a PREGAP of 61 seconds") << QByteArray("PREGAP 00:61:00")
                                            << "line 9, \"PREGAP 00:61:00\": \"00:61:00\": its seconds run from 00 to 59";
}

void TestPlaylists::cueTimesThatAreNoneRefuseTheSheet()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    const QByteArray sheet = "FILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
                             "    INDEX 00 02:58:20\r\n    INDEX 01 03:00:00\r\n  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    "
                             + line + "\r\n";
    QString why;
    // The whole sheet is refused, with no entries, even though the first two tracks are valid.
    // ParseCUE's reason names the line but no file.
    QCOMPARE(ParseCUE(sheet, m_root, {}, &why).entries.size(), 0);
    QCOMPARE(why, error);
    const QString file = m_root + QStringLiteral("/bad times.cue");
    WriteFile(file, sheet);
    Playlist p;
    QVERIFY(!ReadPlaylistFile(file, p, &why));
    // When read through the file, the same reason comes back prefixed with the sheet's path, and
    // the playlist passed in stays empty.
    QCOMPARE(why, QStringLiteral("The CUE sheet %1 cannot be used: %2").arg(file, error));
    QVERIFY(p.entries.isEmpty());
    QFile::remove(file);
}

void TestPlaylists::plsCountCannotRunPastEntries()
{
    // A count far beyond the entries the file holds ends with the entries that are there.
    const QByteArray bytes = "[playlist]\nNumberOfEntries=2147483647\nFile1=a.mp3\nFile2147483647=b.flac\n";
    // The count is the largest int. The test expects both a.mp3 and the entry keyed 2147483647 to
    // be found, and nothing in between.
    const Playlist p = ParsePLS(bytes, m_root);
    QCOMPARE(DescribeAll(p, m_root), (QStringList{"ok a.mp3 | - | -", "ok b.flac | - | -"}));
    // A negative count gives no entries, even when File1 is present.
    QCOMPARE(ParsePLS("[playlist]\nNumberOfEntries=-5\nFile1=a.mp3\n", m_root).entries.size(), 0);
}

void TestPlaylists::saveThenOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    // PLS has no performer field, so only the title is written. Length is the row's seconds, and
    // an empty title is written as "Title3=".
    QTest::newRow("pls") << "out.pls"
                         << QByteArray("[playlist]\nNumberOfEntries=3\nFile1=@/a.mp3\nTitle1=Song\nLength1=61\n"
                                       "File2=@/Ünï çødé.flac\nTitle2=Jean-Michel - Oxygène\nLength2=7507\n"
                                       "File3=@/c d.ogg\nTitle3=\nLength3=0\n");
    // An empty expected value skips the byte comparison and leaves only the round trip. "OUT.PLS"
    // checks that a suffix in capitals still picks the PLS form.
    QTest::newRow("pls in upper case") << "OUT.PLS" << QByteArray();
    // M3U writes "performer - title" after #EXTINF, so with both fields empty the line is
    // "#EXTINF:0, - ". Reading it back splits at the first " - " and returns both fields as empty
    // strings.
    QTest::newRow("m3u") << "out.m3u"
                         << QByteArray("#EXTM3U\n#EXTINF:61,Band - Song\n@/a.mp3\n#EXTINF:7507,Ünï - Jean-Michel - Oxygène\n"
                                       "@/Ünï çødé.flac\n#EXTINF:0, - \n@/c d.ogg\n");
    QTest::newRow("m3u8 is written as M3U") << "out.m3u8" << QByteArray();
}

void TestPlaylists::saveThenOpen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    const QVector<WriteEntry> rows{{m_root + "/a.mp3", "Band", "Song", 61},
                                   {m_root + "/Ünï çødé.flac", "Ünï", "Jean-Michel - Oxygène", 7507},
                                   {m_root + "/c d.ogg", "", "", 0}};
    const QString file = m_dir.filePath(name);
    QString error;
    QVERIFY2(SavePlaylistFile(file, rows, &error), qPrintable(error));
    const QByteArray saved = ReadFile(file);
    if (!expected.isEmpty())
        QCOMPARE(saved, expected.replace("@", m_root.toUtf8()));
    // No byte-order mark is written for any form, .m3u8 included.
    QVERIFY(!saved.startsWith("\xEF\xBB\xBF"));

    Playlist p;
    QVERIFY2(ReadPlaylistFile(file, p, &error), qPrintable(error));
    // Every saved path must come back usable and in order, which needs the fixture files to exist
    // in m_root.
    QCOMPARE(p.UsablePaths(), (QStringList{rows[0].path, rows[1].path, rows[2].path}));
    // The form is chosen from the file name, so the .m3u8 row is treated as M3U here.
    const bool pls = WriteFormOf(name) == WriteForm::PLS;
    QVector<WriteEntry> again;
    for (int i = 0; i < p.entries.size(); ++i) {
        const Entry &e = p.entries[i];
        QCOMPARE(e.title.value_or("?"), rows[i].title);
        // PLS has no performer: the rows keep their own.
        if (pls)
            QVERIFY(!e.performer);
        else
            QCOMPARE(e.performer.value_or("?"), rows[i].performer);
        // The rows are rebuilt from what was read back. For PLS the performer is taken from the
        // original rows, and the seconds always are. Dereferencing title relies on every entry
        // read back having one, which the check above on value_or("?") confirms.
        again.append({e.path, e.performer.value_or(rows[i].performer), *e.title, rows[i].seconds});
    }
    const QString second = m_dir.filePath("again." + QFileInfo(name).suffix());
    QVERIFY(SavePlaylistFile(second, again, &error));
    // Saving what was read must give the same bytes as the first save, so read and write agree in
    // both directions.
    QCOMPARE(ReadFile(second), saved);
}

void TestPlaylists::saveFailsCleanly()
{
    QString error;
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // Mode 0500 leaves the folder readable but not writable, so creating list.m3u inside it should
    // fail.
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0500) == 0);
    const bool written = SavePlaylistFile(locked + "/list.m3u", {{"/a.mp3", "", "", 1}}, &error);
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    // Root ignores permission bits and the write may succeed, so the failure is only checked for
    // other users. Permissions are restored first so the temporary folder can still be removed.
    if (::geteuid() != 0) {
        QVERIFY(!written);
        QVERIFY(error.contains(locked + "/list.m3u"));
    }
    const QString file = m_dir.filePath(QStringLiteral("kept.pls"));
    WriteFile(file, "old");
    // A path with a line break cannot be written in either form. The save fails with a reason, and
    // the file that was there keeps its old bytes.
    QVERIFY(!SavePlaylistFile(file, {{"/a\nb.mp3", "", "", 1}}, &error));
    QVERIFY(error.contains("line break"));
    QCOMPARE(ReadFile(file), QByteArray("old"));
}

void TestPlaylists::saveOnAFullDiskKeepsTheOldPlaylist_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("PLS") << "kept.pls";
    QTest::newRow("M3U") << "kept.m3u";
}

// The save of a long list fails part way (a file-size limit stands in for a full disk): the
// playlist that was there stays as it was, the reason is given and nothing else is left behind.
void TestPlaylists::saveOnAFullDiskKeepsTheOldPlaylist()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // The old content is M3U even for the .pls row, so the test only checks that these bytes
    // survive unchanged.
    const QByteArray old = "#EXTM3U\n#EXTINF:61,Band - Song\n/music/a.mp3\n";
    WriteFile(file, old);
    QVector<WriteEntry> rows;
    // About 200 entries of roughly 50 bytes or more each give well over the 4096-byte limit, so
    // the write has to fail part way.
    for (int i = 0; i < 200; ++i)
        rows.append({QStringLiteral("/music/track %1.flac").arg(i), "Band", QStringLiteral("Title %1").arg(i), 200});
    QString error;
    bool saved = true;
    {
        // Scoped so the limit is lifted before the file is read back and the folder listed.
        FileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        saved = SavePlaylistFile(file, rows, &error);
    }
    QVERIFY(!saved);
    QCOMPARE(error, QStringLiteral("Cannot write %1: File too large").arg(file));
    QCOMPARE(ReadFile(file), old);
    // Hidden files are listed too, so a leftover temporary file from the failed save would appear
    // next to the kept playlist.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestPlaylists::corpusReplay()
{
    // Every damaged input of the fuzz corpus runs through the entry point of the fuzz harness and
    // through the file readers (the sanitizer build turns any fault into a failure).
    const QDir corpus(QStringLiteral(QM_FIXTURES_DIR "/playlists/corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    // A floor on the count, so a missing or empty corpus folder fails instead of passing with
    // nothing run.
    QVERIFY(files.size() >= 10);
    for (const QString &name : files) {
        const QByteArray bytes = ReadFile(corpus.filePath(name));
        // The fuzz entry point is expected to return 0 for every input, however damaged.
        QCOMPARE(FuzzPlaylist(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())), 0);
        for (const char *ext : {"m3u", "pls", "cue"}) {
            // Each input is also written under all three suffixes, so it goes through each file
            // reader in turn.
            const QString file = m_root + "/corpus." + ext;
            WriteFile(file, bytes);
            Playlist p;
            // A sheet with a time that is none is refused with the line, and no entries.
            QString why;
            const bool read = ReadPlaylistFile(file, p, &why);
            // Any input may read successfully. Only a CUE reading may fail, and then its reason
            // must name a line and the playlist must hold no entries.
            QVERIFY2(read || (QLatin1String(ext) == "cue" && why.contains(": line ") && p.entries.isEmpty()),
                     qPrintable(name + ": " + why));
        }
    }
}

QTEST_GUILESS_MAIN(TestPlaylists)
#include "tst_playlists.moc"

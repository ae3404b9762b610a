// CD-Text packs: CRC, layout of the blocks, and the round trip packer -> parser in both text modes.
#include "engine/audio/CdText.h"

#include <QtTest>

using namespace tessamond::audio;

Q_DECLARE_METATYPE(CdTextData)

namespace {

CdTextFields fields(const QString &title, const QString &performer, const QString &songwriter = {}, const QString &composer = {},
                    const QString &arranger = {}, const QString &message = {}, const QString &code = {})
{
    return {title, performer, songwriter, composer, arranger, message, code};
}

// Whether the test texts survive a character code: ISO 8859-1 holds Latin-1, the MS-JIS block ASCII
// and Japanese (none of the accented letters used here).
bool representable(const QString &s, CdTextCharset cs)
{
    for (QChar c : s) {
        if (cs == CdTextCharset::Latin1 && c.unicode() > 0xFF)
            return false;
        if (cs == CdTextCharset::MsJis && c.unicode() >= 0x80 && c.unicode() < 0x3000)
            return false;
    }
    return true;
}

CdTextData album(int tracks, int titleLength)
{
    CdTextData d;
    d.disc = fields("Album", "Band");
    for (int i = 1; i <= tracks; ++i)
        d.tracks << fields(QStringLiteral("Song %1 ").arg(i).leftJustified(titleLength, QLatin1Char('x')), "Band");
    return d;
}

}   // namespace

class TestCdText : public QObject {
    Q_OBJECT
private slots:
    // Size-information packs of a published two-track example, with their CRCs.
    void crcMatchesKnownPacks_data()
    {
        QTest::addColumn<QByteArray>("pack");
        QTest::newRow("size 0") << QByteArray::fromHex("8f000800000102000503000000000000f300");
        QTest::newRow("size 1") << QByteArray::fromHex("8f010900"
                                                       "00000000000000030a000000"
                                                       "361b");
        QTest::newRow("size 2") << QByteArray::fromHex("8f020a0000000000090000000000000087ed");
    }
    void crcMatchesKnownPacks()
    {
        QFETCH(QByteArray, pack);
        QCOMPARE(pack.size(), kCdTextPackSize);
        QCOMPARE(cdTextCrc(pack.constData()), quint16((uchar(pack[16]) << 8) | uchar(pack[17])));
    }

    void roundTrip_data()
    {
        QTest::addColumn<CdTextData>("input");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<bool>("shortened");

        CdTextData full;
        full.disc = fields("Greatest Hits", "The Band", "Writer", "Composer", "Arranger", "Disc message", "0123456789012");
        full.tracks << fields("Opening", "The Band", "W1", "C1", "A1", "M1", "USABC9900001")
                    << fields("Café Olé", "Ünïcödé Latin", {}, {}, {}, {}, "USABC9900002") << fields({}, "Performer only");
        QTest::newRow("all fields, ISO 8859-1") << full << false << false;
        QTest::newRow("all fields in Latin-1, Unicode mode: one block") << full << true << false;

        CdTextData japanese;
        japanese.disc = fields("日本のアルバム", "歌手");
        japanese.tracks << fields("さくら", "歌手") << fields("Tokyo", "Band");
        QTest::newRow("japanese, both blocks") << japanese << true << false;

        // MS-JIS writes ASCII in one byte: texts of odd byte counts, with empty ones between them.
        CdTextData mixed;
        mixed.disc = fields("Album アルバム", "Band 歌手");
        mixed.tracks << fields("A さくら", "歌手", "x") << fields({}, "Band") << fields("ab東", {}, "y") << fields("T", "P");
        QTest::newRow("mixed ASCII and japanese, both blocks") << mixed << true << false;

        // A text longer than one pack, starting in the middle of a pack, and many tracks.
        QTest::newRow("long texts that fit") << album(12, 60) << false << false;
        QTest::newRow("texts that overflow") << album(30, 120) << false << true;
        CdTextData longJapanese = album(30, 120);
        longJapanese.disc[ctTitle] = "長いアルバム";
        QTest::newRow("texts that overflow, both blocks") << longJapanese << true << true;
    }

    void roundTrip()
    {
        QFETCH(CdTextData, input);
        QFETCH(bool, unicode);
        QFETCH(bool, shortened);
        const CdTextPacked packed = packCdText(input, unicode);
        QCOMPARE(packed.packs.size() % kCdTextPackSize, 0);

        // Every pack: a valid CRC, its block's sequence numbers in order, types ascending.
        QMap<int, int> nextSeq;
        QMap<int, int> lastType;
        for (qsizetype at = 0; at < packed.packs.size(); at += kCdTextPackSize) {
            const char *p = packed.packs.constData() + at;
            QCOMPARE(cdTextCrc(p), quint16((uchar(p[16]) << 8) | uchar(p[17])));
            const int block = (uchar(p[3]) >> 4) & 7;
            QCOMPARE(int(uchar(p[2])), nextSeq[block]++);
            QVERIFY(uchar(p[0]) >= lastType.value(block, 0x80));
            lastType[block] = uchar(p[0]);
        }
        bool latin1 = true;
        for (int t = 0; t <= input.tracks.size(); ++t)
            for (const QString &text : input.fieldsOf(t))
                latin1 = latin1 && representable(text, CdTextCharset::Latin1);
        const int blockCount = unicode && !latin1 ? 2 : 1;
        QCOMPARE(nextSeq.size(), blockCount);
        for (int count : nextSeq)
            QVERIFY(count <= kCdTextMaxPacksPerBlock);

        int bad = -1;
        const QVector<CdTextBlock> blocks = parseCdText(packed.packs, &bad);
        QCOMPARE(bad, 0);
        QCOMPARE(blocks.size(), blockCount);
        QCOMPARE(blocks[0].charset, CdTextCharset::Latin1);
        if (blockCount == 2)
            QCOMPARE(blocks[1].charset, CdTextCharset::MsJis);

        QCOMPARE(packed.notes.join('\n').contains("shortened"), shortened);
        for (const CdTextBlock &b : blocks) {
            QCOMPARE(b.data.firstTrack, 1);
            QCOMPARE(b.data.tracks.size(), input.tracks.size());
            bool replaced = false;
            for (int t = 0; t <= input.tracks.size(); ++t) {
                const CdTextFields want = input.fieldsOf(t), got = b.data.fieldsOf(t);
                for (int f = 0; f < kCdTextFieldCount; ++f) {
                    const QString ctx = QStringLiteral("block %1 track %2 field %3: '%4' vs '%5'")
                                            .arg(b.block)
                                            .arg(t)
                                            .arg(f)
                                            .arg(got[f], want[f]);
                    const bool exact = f == ctCode || representable(want[f], b.charset);
                    replaced |= !exact;
                    QString shown = want[f];
                    for (QChar &c : shown)
                        if (f != ctCode && !representable(QString(c), b.charset))
                            c = '?';
                    if (shortened)
                        QVERIFY2(shown.startsWith(got[f]), qPrintable(ctx));
                    else if (!exact)
                        QVERIFY2(got[f].size() == want[f].size() && got[f].contains('?'), qPrintable(ctx));
                    else
                        QVERIFY2(got[f] == want[f], qPrintable(ctx));
                }
            }
            // A note tells when characters were replaced, naming the block.
            QCOMPARE(packed.notes.join('\n').contains(QStringLiteral("block %1").arg(b.block)), replaced);
        }
        if (shortened) {   // the disc texts are short and stay whole; only the long titles lose their ends
            QCOMPARE(blocks.last().data.disc[ctTitle], input.disc[ctTitle]);
            QVERIFY(blocks[0].data.tracks[0][ctTitle].size() < input.tracks[0][ctTitle].size());
        }
    }

    // Texts far too long for a block are cut to what fits and no shorter: the block is full (one
    // character more would need another pack), the shortest texts stay whole, and a note gives
    // each shortened text's lengths.
    void shortensNoMoreThanNeeded_data()
    {
        QTest::addColumn<CdTextData>("input");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QString>("note");
        CdTextData huge = album(3, 10);
        huge.tracks[1][ctTitle] = QString(200000, QLatin1Char('t'));
        QTest::newRow("a title of 200,000 characters") << huge << false << "the title of track 02 was shortened from 200000 to ";
        CdTextData japanese = album(3, 10);
        japanese.tracks[0][ctPerformer] = QString(100000, QChar(0x6771)) + "x";   // 東...: two bytes each in MS-JIS
        QTest::newRow("a Japanese performer of 100,001 characters, both blocks")
            << japanese << true << "the performer of track 01 was shortened from 100001 to ";
        CdTextData many = album(40, 3000);
        many.disc[ctMessage] = QString(50000, QLatin1Char('m'));
        QTest::newRow("forty long titles and a long message") << many << false << "the message of the disc was shortened";
    }
    void shortensNoMoreThanNeeded()
    {
        QFETCH(CdTextData, input);
        QFETCH(bool, unicode);
        QFETCH(QString, note);
        const CdTextPacked packed = packCdText(input, unicode);
        QVERIFY2(packed.notes.join('\n').contains(note), qPrintable(packed.notes.join('\n')));
        QMap<int, int> packs;
        for (qsizetype at = 0; at < packed.packs.size(); at += kCdTextPackSize)
            ++packs[(uchar(packed.packs[at + 3]) >> 4) & 7];
        for (int count : packs)
            QCOMPARE(count, kCdTextMaxPacksPerBlock);
        int bad = -1;
        const QVector<CdTextBlock> blocks = parseCdText(packed.packs, &bad);
        QCOMPARE(bad, 0);
        for (const CdTextBlock &b : blocks) {
            QCOMPARE(b.data.disc[ctTitle], input.disc[ctTitle]);   // "Album": short texts stay whole
            QCOMPARE(b.data.fieldsOf(1)[ctCode], input.tracks[0][ctCode]);
        }
    }

    void damagedPacksAreLeftOut()
    {
        CdTextData d;
        d.disc = fields("Album", "Band");
        d.tracks << fields("One", "Band") << fields("Two", "Band");
        QByteArray packs = packCdText(d, false).packs;
        packs[4] = 'X';   // the first title pack (disc title and part of track 1) no longer matches its CRC
        int bad = 0;
        const QVector<CdTextBlock> blocks = parseCdText(packs, &bad);
        QCOMPARE(bad, 1);
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].data.disc[ctPerformer], QString("Band"));
        // The titles in the lost pack are missing, and the tail "o" of "Two" is not taken for a title.
        QVERIFY(blocks[0].data.disc[ctTitle].isEmpty());
        QVERIFY(blocks[0].data.fieldsOf(2)[ctTitle].isEmpty());
        QCOMPARE(blocks[0].data.fieldsOf(2)[ctPerformer], QString("Band"));
    }

    void emptyTextsGiveNoPacks()
    {
        CdTextData d;
        d.tracks << CdTextFields{} << CdTextFields{};
        QVERIFY(packCdText(d, true).packs.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCdText)
#include "tst_cdtext.moc"

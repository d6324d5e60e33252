#include "split/PieceNames.h"
#include "TestFiles.h"
#include "join/SeriesFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TestFiles::writeFile;

} // namespace

// What the folder of a series holds: piece names, the numbers present, gaps,
// the pieces of an earlier series and their removal.
class TestSeriesFolder : public QObject
{
    Q_OBJECT

private slots:
    void pieceNumberOf_data();
    void pieceNumberOf();
    void piecesPresent();
    void piecesPresentInAMissingFolder();
    void gapAfter_data();
    void gapAfter();
    void earlierSeriesBeyondANewCount();
    void removePieces();
};

void TestSeriesFolder::pieceNumberOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("piece 1") << QStringLiteral("Setup.exe.Snabbed_1") << 1;
    QTest::newRow("piece 32760") << QStringLiteral("Setup.exe.Snabbed_32760") << 32760;
    QTest::newRow("beyond the piece limit") << QStringLiteral("Setup.exe.Snabbed_99999") << 99999;
    QTest::newRow("largest number") << QStringLiteral("Setup.exe.Snabbed_2147483647") << 2147483647;
    QTest::newRow("too large") << QStringLiteral("Setup.exe.Snabbed_2147483648") << 0;
    QTest::newRow("eleven digits") << QStringLiteral("Setup.exe.Snabbed_10000000000") << 0;
    QTest::newRow("leading zero") << QStringLiteral("Setup.exe.Snabbed_01") << 0;
    QTest::newRow("zero") << QStringLiteral("Setup.exe.Snabbed_0") << 0;
    QTest::newRow("sign") << QStringLiteral("Setup.exe.Snabbed_+3") << 0;
    QTest::newRow("letter after the number") << QStringLiteral("Setup.exe.Snabbed_3a") << 0;
    QTest::newRow("no number") << QStringLiteral("Setup.exe.Snabbed_") << 0;
    QTest::newRow("the big file itself") << QStringLiteral("Setup.exe") << 0;
    QTest::newRow("another series") << QStringLiteral("Setup.exe.old.Snabbed_2") << 0;
    QTest::newRow("other letter case") << QStringLiteral("setup.exe.Snabbed_2") << 0;
    QTest::newRow("other ending") << QStringLiteral("Setup.exe.part2") << 0;
    QTest::newRow("a piece of a piece") << QStringLiteral("Setup.exe.Snabbed_1.Snabbed_2") << 0;
}

void TestSeriesFolder::pieceNumberOf()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(PieceNumberOf(name, QStringLiteral("Setup.exe"), DefaultEnding), number);
}

void TestSeriesFolder::piecesPresent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("Setup.exe"));
    for (int j : {1, 2, 4, 5, 12})
        QVERIFY(writeFile(PieceName(base, DefaultEnding, j), "x"));
    // Not pieces of the series, or not files: a folder under a piece's name.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Setup.exe")), "big"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Setup.exe.Snabbed_07")), "x"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Other.Snabbed_30")), "x"));
    QVERIFY(QDir().mkdir(PieceName(base, DefaultEnding, 40)));
    QVERIFY(QFile::link(PieceName(base, DefaultEnding, 40), PieceName(base, DefaultEnding, 41)));
    // A link that points nowhere is in the way of a split all the same.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), PieceName(base, DefaultEnding, 20)));

    QCOMPARE(PiecesPresent(base, DefaultEnding), (QList<int>{1, 2, 4, 5, 12, 20}));
    QCOMPARE(HighestPiecePresent(base, DefaultEnding), 20);
    QCOMPARE(PiecesPresent(base, QStringLiteral(".part")), QList<int>{});
    QCOMPARE(HighestPiecePresent(dir.filePath(QStringLiteral("Other")), DefaultEnding), 30);
    QCOMPARE(HighestPiecePresent(dir.filePath(QStringLiteral("Nothing")), DefaultEnding), 0);
    QCOMPARE(PiecesPresent(QString(), DefaultEnding), QList<int>{});
}

void TestSeriesFolder::piecesPresentInAMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(PiecesPresent(dir.filePath(QStringLiteral("nowhere/Setup.exe")), DefaultEnding),
             QList<int>{});
}

void TestSeriesFolder::gapAfter_data()
{
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");   // 0: no gap
    QTest::addColumn<int>("highest");
    QTest::newRow("piece 3 missing, 4 and 5 there") << QList<int>{1, 2, 4, 5} << 2 << 3 << 5;
    QTest::newRow("whole series") << QList<int>{1, 2, 3} << 3 << 0 << 0;
    QTest::newRow("nothing beyond the gap") << QList<int>{1, 2} << 2 << 0 << 0;
    QTest::newRow("far beyond") << QList<int>{1, 15} << 1 << 2 << 15;
    QTest::newRow("longer than counted, no hole") << QList<int>{1, 2, 3, 4} << 2 << 0 << 0;
    QTest::newRow("longer than counted, then a hole") << QList<int>{1, 2, 3, 5} << 2 << 4 << 5;
    QTest::newRow("asked count below the pieces") << QList<int>{1, 7} << 3 << 4 << 7;
    QTest::newRow("nothing present") << QList<int>{} << 0 << 0 << 0;
}

void TestSeriesFolder::gapAfter()
{
    QFETCH(QList<int>, present);
    QFETCH(int, count);
    QFETCH(int, missing);
    QFETCH(int, highest);
    const std::optional<SeriesGap> gap = GapAfter(present, count);
    QCOMPARE(gap.has_value(), missing != 0);
    if (gap) {
        QCOMPARE(gap->missing, missing);
        QCOMPARE(gap->highest, highest);
    }
}

void TestSeriesFolder::earlierSeriesBeyondANewCount()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("big"));
    for (int j = 1; j <= 15; ++j)
        QVERIFY(writeFile(PieceName(base, DefaultEnding, j), "old"));
    const EarlierSeries earlier = EarlierSeriesAt(base, DefaultEnding);
    QCOMPARE(earlier.first(), 1);
    QCOMPARE(earlier.highest(), 15);
    QCOMPARE(earlier.above(3), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    QCOMPARE(earlier.above(15), QList<int>{});
    QCOMPARE(earlier.above(0).size(), 15);

    const EarlierSeries none = EarlierSeriesAt(dir.filePath(QStringLiteral("new")), DefaultEnding);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.first(), 0);
    QCOMPARE(none.highest(), 0);
}

void TestSeriesFolder::removePieces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("a"));
    for (int j = 1; j <= 6; ++j)
        QVERIFY(writeFile(PieceName(base, DefaultEnding, j), "old"));
    // The big file bears the name of piece 5; piece 6 is a link to it.
    const QString big = PieceName(base, DefaultEnding, 5);
    QVERIFY(QFile::remove(PieceName(base, DefaultEnding, 6)));
    QVERIFY(QFile::link(big, PieceName(base, DefaultEnding, 6)));
    // A link to a piece is removed, not the piece it points to.
    QVERIFY(QFile::remove(PieceName(base, DefaultEnding, 3)));
    QVERIFY(QFile::link(PieceName(base, DefaultEnding, 1), PieceName(base, DefaultEnding, 3)));

    const QStringList left = RemovePieces(base, DefaultEnding, {3, 4, 5, 6, 7}, big);
    QCOMPARE(left, (QStringList{big, PieceName(base, DefaultEnding, 6)}));
    QVERIFY(QFile::exists(big));
    QVERIFY(QFile::exists(PieceName(base, DefaultEnding, 1)));
    QVERIFY(!QFileInfo(PieceName(base, DefaultEnding, 3)).isSymLink());
    QVERIFY(!QFile::exists(PieceName(base, DefaultEnding, 4)));
    QCOMPARE(PiecesPresent(base, DefaultEnding), (QList<int>{1, 2, 5, 6}));
}

QTEST_APPLESS_MAIN(TestSeriesFolder)
#include "tst_seriesfolder.moc"

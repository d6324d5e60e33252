#include "split/PiecePlan.h"

#include <QTest>

#include <numeric>

namespace {

constexpr qint64 Diskette = 1457664;

qint64 sumOfPieces(const QList<qint64> &sizes, int count)
{
    return std::accumulate(sizes.begin() + 1, sizes.begin() + 1 + count, qint64(0));
}

} // namespace

Q_DECLARE_METATYPE(PlanOutcome)

// Cutting a big file into pieces of a base size, with single pieces changed by hand.
class TestPiecePlan : public QObject
{
    Q_OBJECT

private slots:
    void factoryBaseSizes();
    void freshPlan_data();
    void freshPlan();
    void changedPieces();
    void keptPiecesTooBig();
    void tooManyPieces_data();
    void tooManyPieces();
    void noBigFile_data();
    void noBigFile();
};

void TestPiecePlan::factoryBaseSizes()
{
    const QList<BaseSizeEntry> factory = FactoryBaseSizes();
    QCOMPARE(factory.size(), 6);
    const QList<int> values = {730112, 1457664, 109850624, 125958144, 267612160, 1070284800};
    const QStringList texts = {
        QStringLiteral("720 kB 3.5'' single"), QStringLiteral("1.44 MB 3.5'' double"),
        QStringLiteral("105 MB SyQuest"),      QStringLiteral("120 MB SuperDisk"),
        QStringLiteral("270 MB SyQuest"),      QStringLiteral("1 GB Jaz Drive"),
    };
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(factory.at(n).value, values.at(n));
        QCOMPARE(factory.at(n).text, texts.at(n));
    }
    // Two apostrophes, never a double quote.
    QVERIFY(!factory.at(0).text.contains(QLatin1Char('"')));
    QCOMPARE(FactoryBaseSizeIndex, 1);
    // The diskettes' data areas: 1426 and 2847 sectors of 512 bytes.
    QCOMPARE(factory.at(0).value, 1426 * 512);
    QCOMPARE(factory.at(1).value, 2847 * 512);
}

void TestPiecePlan::freshPlan_data()
{
    QTest::addColumn<qint64>("bigSize");
    QTest::addColumn<qint64>("baseSize");
    QTest::addColumn<QList<qint64>>("pieces");

    QTest::newRow("two full and a rest") << qint64(3000000) << Diskette
                                         << QList<qint64>{Diskette, Diskette, 84672};
    QTest::newRow("exactly two base sizes") << qint64(2 * Diskette) << Diskette
                                            << QList<qint64>{Diskette, Diskette};
    QTest::newRow("one byte over") << qint64(2 * Diskette + 1) << Diskette
                                   << QList<qint64>{Diskette, Diskette, 1};
    QTest::newRow("smaller than the base") << qint64(100) << Diskette << QList<qint64>{100};
    QTest::newRow("equal to the base") << Diskette << Diskette << QList<qint64>{Diskette};
    QTest::newRow("one byte") << qint64(1) << Diskette << QList<qint64>{1};
    QTest::newRow("base of one byte") << qint64(3) << qint64(1) << QList<qint64>{1, 1, 1};
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << qint64(2000000000)
                                    << QList<qint64>{2000000000, 2000000000, 1000000000};
}

void TestPiecePlan::freshPlan()
{
    QFETCH(qint64, bigSize);
    QFETCH(qint64, baseSize);
    QFETCH(QList<qint64>, pieces);

    // Leftovers of an earlier, longer plan must not survive.
    int count = 7;
    QList<qint64> sizes(8, 99);
    QCOMPARE(PlanPieceSizes(bigSize, baseSize, 0, count, sizes), PlanOutcome::Planned);
    QCOMPARE(count, int(pieces.size()));
    QCOMPARE(sizes.size(), count + 1);
    QCOMPARE(sizes.mid(1), pieces);
    QCOMPARE(sumOfPieces(sizes, count), bigSize);
}

void TestPiecePlan::changedPieces()
{
    int count = 0;
    QList<qint64> sizes;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 0, count, sizes), PlanOutcome::Planned);
    QCOMPARE(count, 3);

    // Piece 1 made smaller: the rest is cut again from piece 2 on.
    sizes[1] = 1000000;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 1, count, sizes), PlanOutcome::Planned);
    QCOMPARE(count, 3);
    QCOMPARE(sizes.mid(1), (QList<qint64>{1000000, Diskette, 542336}));

    // Pieces 1 and 2 now hold the whole file: the series ends at piece 2.
    sizes[2] = 2000000;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 2, count, sizes), PlanOutcome::Planned);
    QCOMPARE(count, 2);
    QCOMPARE(sizes, (QList<qint64>{0, 1000000, 2000000}));

    // The last piece made smaller: a new piece takes what is left.
    sizes[2] = 1999999;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 2, count, sizes), PlanOutcome::Planned);
    QCOMPARE(sizes.mid(1), (QList<qint64>{1000000, 1999999, 1}));
}

void TestPiecePlan::keptPiecesTooBig()
{
    int count = 0;
    QList<qint64> sizes;
    PlanPieceSizes(3000000, Diskette, 0, count, sizes);

    sizes[1] = 3500000;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 1, count, sizes), PlanOutcome::KeptTooBig);
    QCOMPARE(count, 3);
    QCOMPARE(sizes, (QList<qint64>{0, Diskette, Diskette, 84672}));

    // Two kept pieces that together exceed the file are thrown away as well.
    sizes[1] = 2000000;
    sizes[2] = 1000001;
    QCOMPARE(PlanPieceSizes(3000000, Diskette, 2, count, sizes), PlanOutcome::KeptTooBig);
    QCOMPARE(sizes, (QList<qint64>{0, Diskette, Diskette, 84672}));
}

void TestPiecePlan::tooManyPieces_data()
{
    QTest::addColumn<qint64>("bigSize");
    QTest::addColumn<qint64>("baseSize");
    QTest::addColumn<int>("keep");
    QTest::addColumn<PlanOutcome>("outcome");
    QTest::addColumn<int>("count");

    QTest::newRow("40000 pieces of 1 byte") << qint64(40000) << qint64(1) << 0
                                            << PlanOutcome::TooMany << 0;
    QTest::newRow("one piece over the limit") << qint64(MaxPieceCount + 1) << qint64(1) << 0
                                              << PlanOutcome::TooMany << 0;
    QTest::newRow("exactly at the limit") << qint64(MaxPieceCount) << qint64(1) << 0
                                          << PlanOutcome::Planned << MaxPieceCount;
    QTest::newRow("at the limit with a short last piece")
        << qint64(MaxPieceCount) * 10 - 9 << qint64(10) << 0 << PlanOutcome::Planned
        << MaxPieceCount;
    // One changed piece of 2 bytes frees room for one piece more.
    QTest::newRow("kept piece counts") << qint64(MaxPieceCount + 1) << qint64(1) << 1
                                       << PlanOutcome::Planned << MaxPieceCount;
    QTest::newRow("no usable base size") << qint64(10) << qint64(0) << 0
                                         << PlanOutcome::TooMany << 0;
}

void TestPiecePlan::tooManyPieces()
{
    QFETCH(qint64, bigSize);
    QFETCH(qint64, baseSize);
    QFETCH(int, keep);
    QFETCH(PlanOutcome, outcome);
    QFETCH(int, count);

    int planned = 5;
    QList<qint64> sizes = {0, 2, 1, 1, 1, 1};
    QCOMPARE(PlanPieceSizes(bigSize, baseSize, keep, planned, sizes), outcome);
    QCOMPARE(planned, count);
    QCOMPARE(sizes.size(), planned + 1);
    if (outcome == PlanOutcome::Planned) {
        QCOMPARE(sumOfPieces(sizes, planned), bigSize);
        QVERIFY(std::all_of(sizes.begin() + 1, sizes.end(), [](qint64 s) { return s >= 1; }));
    }
}

void TestPiecePlan::noBigFile_data()
{
    QTest::addColumn<qint64>("bigSize");
    QTest::newRow("empty file") << qint64(0);
    QTest::newRow("unreadable file") << qint64(-1);
}

void TestPiecePlan::noBigFile()
{
    QFETCH(qint64, bigSize);
    int count = 2;
    QList<qint64> sizes = {0, 5, 6};
    QCOMPARE(PlanPieceSizes(bigSize, Diskette, 0, count, sizes), PlanOutcome::NoBigFile);
    QCOMPARE(count, 2);
    QCOMPARE(sizes, (QList<qint64>{0, 5, 6}));
}

QTEST_APPLESS_MAIN(TestPiecePlan)
#include "tst_pieceplan.moc"

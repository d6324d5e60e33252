#include "check/PairedSha256.h"
#include "check/CheckFile.h"
#include "check/Sha256.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

// Two sums given the same bytes in one pass, or each its own: every result
// is the SHA-256 of exactly what that sum was given, wherever the bytes,
// the pieces' ends and the sums' blocks fall against each other.
class TestPairedSha256 : public QObject
{
    Q_OBJECT

private slots:
    void eachSumIsTheSumOfItsBytes_data();
    void eachSumIsTheSumOfItsBytes();
    void knownSums();
};

namespace {

// One step given to the two sums: bytes to the first, the second or both,
// or a result taken.
struct Step
{
    enum Kind { Both, First, Second, FirstResult, SecondResult } kind;
    qint64 size = 0;
};

QList<Step> piecesOf(qint64 total, qint64 pieceSize, qint64 chunk)
{
    QList<Step> steps;
    qint64 inPiece = 0;
    for (qint64 at = 0; at < total;) {
        const qint64 size = std::min({chunk, pieceSize - inPiece, total - at});
        steps.append(Step{Step::Both, size});
        at += size;
        inPiece += size;
        if (inPiece == pieceSize || at == total) {
            steps.append(Step{Step::SecondResult});
            inPiece = 0;
        }
    }
    steps.append(Step{Step::FirstResult});
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

void TestPairedSha256::eachSumIsTheSumOfItsBytes_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // A split's blocks of 1 MiB: pieces ending on a block of the sums
    // (1,457,664 bytes) and off it (1,000,003 bytes), so that the two sums
    // take their blocks at the same offsets or at different ones.
    QTest::newRow("diskette pieces in ring blocks") << piecesOf(5 << 20, 1457664, 1 << 20);
    QTest::newRow("odd pieces in ring blocks") << piecesOf(5 << 20, 1000003, 1 << 20);
    QTest::newRow("odd pieces, odd chunks") << piecesOf(300000, 4099, 777);
    QTest::newRow("one byte at a time") << piecesOf(300, 7, 1);
    QTest::newRow("pieces shorter than a block") << piecesOf(10000, 63, 10000);
    QTest::newRow("pieces of one block") << piecesOf(10000, 64, 200);

    // The padding: a sum's last block with room for the length or not.
    QList<Step> lengths;
    for (qint64 size = 0; size <= 130; ++size)
        lengths << Step{Step::Both, size} << Step{Step::SecondResult};
    lengths << Step{Step::FirstResult};
    QTest::newRow("every length up to two blocks") << lengths;

    // The two sums apart, then together again.
    QTest::newRow("first alone after the pieces")
        << QList<Step>{{Step::Both, 100000}, {Step::SecondResult}, {Step::First, 70001},
                       {Step::FirstResult}};
    QTest::newRow("each catches up with the other")
        << QList<Step>{{Step::First, 1000}, {Step::Second, 999}, {Step::Both, 5000},
                       {Step::Second, 1}, {Step::First, 64}, {Step::Both, 4096},
                       {Step::SecondResult}, {Step::FirstResult}};
    QTest::newRow("nothing given") << QList<Step>{{Step::SecondResult}, {Step::FirstResult}};

    // Steps drawn at random, with a seed that keeps them the same.
    QRandomGenerator generator(20);
    QList<Step> random;
    for (int i = 0; i < 400; ++i) {
        const quint32 choice = generator.bounded(10);
        const qint64 size = generator.bounded(3) == 0 ? generator.bounded(130) : generator.bounded(70000);
        if (choice < 6)
            random.append(Step{Step::Both, size});
        else if (choice == 6)
            random.append(Step{Step::First, size});
        else if (choice == 7)
            random.append(Step{Step::Second, size});
        else if (choice == 8)
            random.append(Step{Step::SecondResult});
        else
            random.append(Step{Step::FirstResult});
    }
    random << Step{Step::SecondResult} << Step{Step::FirstResult};
    QTest::newRow("random steps") << random;
}

void TestPairedSha256::eachSumIsTheSumOfItsBytes()
{
    QFETCH(QList<Step>, steps);
    qint64 total = 0;
    for (const Step &step : steps)
        total += step.size;
    QByteArray bytes(total, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &c : bytes)
        c = char(generator.bounded(256));

    PairedSha256 paired;
    Sha256 first;
    Sha256 second;
    qint64 at = 0;
    int results = 0;
    for (const Step &step : steps) {
        const char *data = bytes.constData() + at;
        switch (step.kind) {
        case Step::Both:
            paired.addBoth(data, step.size);
            first.add(data, step.size);
            second.add(data, step.size);
            break;
        case Step::First:
            paired.addFirst(data, step.size);
            first.add(data, step.size);
            break;
        case Step::Second:
            paired.addSecond(data, step.size);
            second.add(data, step.size);
            break;
        case Step::FirstResult:
            QCOMPARE(HexOf(paired.firstResult()), HexOf(first.result()));
            ++results;
            break;
        case Step::SecondResult:
            QCOMPARE(HexOf(paired.secondResult()), HexOf(second.result()));
            ++results;
            break;
        }
        at += step.size;
    }
    QVERIFY(results > 0);
}

// Published sums, whichever way the processor takes them.
void TestPairedSha256::knownSums()
{
    PairedSha256 paired;
    const QByteArray abc("abc");
    paired.addBoth(abc.constData(), abc.size());
    QCOMPARE(HexOf(paired.firstResult()),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    QCOMPARE(HexOf(paired.secondResult()),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    const QByteArray two("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    paired.addSecond(two.constData(), two.size());
    QCOMPARE(HexOf(paired.secondResult()),
             QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    QCOMPARE(HexOf(paired.firstResult()),
             QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

QTEST_GUILESS_MAIN(TestPairedSha256)
#include "tst_pairedsha256.moc"

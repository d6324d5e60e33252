#include "check/SeriesHasher.h"
#include "check/CheckFile.h"
#include "FewProcessors.h"
#include "check/Sha256.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The sums taken beside a copy: a split's, read from the big file in order
// (each piece's and the whole file's, holes and all); a join's, read from
// the pieces on threads or seen in the copy's buffer; and the stop at a
// piece that differs.
class TestSeriesHasher : public QObject
{
    Q_OBJECT

private slots:
    void sumsEveryPieceAndTheWhole_data();
    void sumsEveryPieceAndTheWhole();
    void holesAreSummedAsZeros_data();
    void holesAreSummedAsZeros();
    void readsEveryPieceBeforeLettingGo_data();
    void readsEveryPieceBeforeLettingGo();
    void stopsAtThePieceThatDiffers_data();
    void stopsAtThePieceThatDiffers();
    void anUnfinishedPieceGetsNoSum();
    void aStreamIsSummedAsItPasses_data();
    void aStreamIsSummedAsItPasses();
    void piecesSeenInTheBufferAreSummedEachAlone();
    void largePiecesAreReadBesideTheirCopy_data();
    void largePiecesAreReadBesideTheirCopy();
    void finishesWithoutAnyByte();
    void letsGoOfEveryPiece();

private:
    QTemporaryDir m_folder;
};

namespace {

QByteArray sumOf(const QByteArray &bytes)
{
    Sha256 sum;
    sum.add(bytes.constData(), bytes.size());
    return sum.result();
}

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

int openFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

PieceBytes pieceAt(int piece, int source, qint64 offset, qint64 size,
                   const struct stat *opened = nullptr, const QList<qint64> *plan = nullptr)
{
    PieceBytes bytes;
    bytes.piece = piece;
    bytes.source = source;
    bytes.offset = offset;
    bytes.size = size;
    bytes.opened = opened;
    bytes.plan = plan;
    return bytes;
}

// How a split's pieces reach its hasher: as each copy starts (the sums then
// run while the copy would), or all planned with the first (the sums run
// ahead of the copy); with every processor or with two (where the copy
// keeps one busy, so that the two sums share the other).
enum class Handing { AtStart, AtStartOnTwoProcessors, Planned, PlannedOnTwoProcessors };

bool onTwoProcessors(Handing handing)
{
    return handing == Handing::AtStartOnTwoProcessors || handing == Handing::PlannedOnTwoProcessors;
}

void addHandings(const char *name, const QList<qint64> &sizes)
{
    QTest::addRow("%s, from each copy's start", name) << sizes << Handing::AtStart;
    QTest::addRow("%s, from each copy's start on two processors", name)
        << sizes << Handing::AtStartOnTwoProcessors;
    QTest::addRow("%s, planned", name) << sizes << Handing::Planned;
    QTest::addRow("%s, planned, on two processors", name) << sizes << Handing::PlannedOnTwoProcessors;
}

// Hands the pieces of a big file to a split's hasher as the engine does.
void splitPieces(SeriesHasher &hasher, int big, const QList<qint64> &sizes, Handing handing)
{
    const bool planned = handing == Handing::Planned || handing == Handing::PlannedOnTwoProcessors;
    struct stat opened;
    QCOMPARE(::fstat(big, &opened), 0);
    qint64 at = 0;
    for (qsizetype j = 1; j < sizes.size(); ++j) {
        const PieceBytes bytes = pieceAt(int(j), big, at, sizes[j], &opened,
                                         planned && j == 1 ? &sizes : nullptr);
        QVERIFY(!hasher.pieceOpened(bytes));   // the big file is read, not shown
        QCOMPARE(hasher.pieceDone(bytes), 0);
        hasher.releasePieces(false);   // as before a medium's question
        at += sizes[j];
    }
    hasher.releasePieces(true);
}

} // namespace

Q_DECLARE_METATYPE(Handing)

void TestSeriesHasher::sumsEveryPieceAndTheWhole_data()
{
    QTest::addColumn<QList<qint64>>("sizes");   // 1-based
    QTest::addColumn<Handing>("handing");
    addHandings("one byte pieces", {0, 1, 1, 1, 2999});
    addHandings("engine's default pieces", {0, 1457664, 1457664, 84672});
    addHandings("pieces larger than the ring", {0, 9 << 20, (1 << 20) + 1});
    // Pieces that end off the sums' 64-byte blocks, within the ring's
    // blocks and on them.
    addHandings("odd pieces across the ring's blocks", {0, 1000003, 1048573, 2097155, 5});
    addHandings("empty pieces between", {0, 0, 5, 0, 0, 7});
    addHandings("many small pieces", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130});
    QList<qint64> thousands{0};
    for (int j = 0; j < 3000; ++j)
        thousands.append(j % 7);
    addHandings("thousands of tiny pieces", thousands);
}

void TestSeriesHasher::sumsEveryPieceAndTheWhole()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(Handing, handing);
    qint64 total = 0;
    for (qsizetype j = 1; j < sizes.size(); ++j)
        total += sizes[j];
    const QByteArray big = randomBytes(total, 7);
    const int fd = openFile(m_folder.filePath(QStringLiteral("big")), big);
    QVERIFY(fd >= 0);
    std::optional<FewProcessors> two;
    if (onTwoProcessors(handing))
        two.emplace(2);
    SeriesHasher hasher(true);
    splitPieces(hasher, fd, sizes, handing);
    ::close(fd);   // the hasher reads through a descriptor of its own
    hasher.finish();

    const QList<QByteArray> sums = hasher.pieceSums();
    QCOMPARE(sums.size(), sizes.size());
    qint64 at = 0;
    for (qsizetype j = 1; j < sizes.size(); ++j) {
        QCOMPARE(HexOf(sums[j]), HexOf(sumOf(big.mid(at, sizes[j]))));
        at += sizes[j];
    }
    QCOMPARE(HexOf(hasher.wholeSum()), HexOf(sumOf(big)));
    QCOMPARE(hasher.damagedPiece(), 0);
}

void TestSeriesHasher::holesAreSummedAsZeros_data()
{
    QTest::addColumn<Handing>("handing");
    QTest::newRow("from each copy's start") << Handing::AtStart;
    QTest::newRow("from each copy's start on two processors") << Handing::AtStartOnTwoProcessors;
    QTest::newRow("planned") << Handing::Planned;
    QTest::newRow("planned, on two processors") << Handing::PlannedOnTwoProcessors;
}

// A sparse big file: its holes count as the zeros they read as.
void TestSeriesHasher::holesAreSummedAsZeros()
{
    QFETCH(Handing, handing);
    const QString path = m_folder.filePath(QStringLiteral("sparse"));
    const QByteArray data = randomBytes(70000, 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.seek(5 << 20));
    QCOMPARE(file.write(data), data.size());
    QVERIFY(file.resize((9 << 20) + 12345));
    file.close();
    QByteArray bytes((9 << 20) + 12345, '\0');
    bytes.replace(5 << 20, data.size(), data);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const QList<qint64> sizes{0, 3 << 20, 3 << 20, bytes.size() - (6 << 20)};
    std::optional<FewProcessors> two;
    if (onTwoProcessors(handing))
        two.emplace(2);
    SeriesHasher hasher(true);
    splitPieces(hasher, fd, sizes, handing);
    ::close(fd);
    hasher.finish();
    const QList<QByteArray> sums = hasher.pieceSums();
    QCOMPARE(HexOf(sums[1]), HexOf(sumOf(bytes.mid(0, 3 << 20))));
    QCOMPARE(HexOf(sums[2]), HexOf(sumOf(bytes.mid(3 << 20, 3 << 20))));
    QCOMPARE(HexOf(sums[3]), HexOf(sumOf(bytes.mid(6 << 20))));
    QCOMPARE(HexOf(hasher.wholeSum()), HexOf(sumOf(bytes)));
}

void TestSeriesHasher::readsEveryPieceBeforeLettingGo_data()
{
    QTest::addColumn<Handing>("handing");
    QTest::newRow("from the copy's start") << Handing::AtStart;
    QTest::newRow("from the copy's start on two processors") << Handing::AtStartOnTwoProcessors;
    QTest::newRow("planned, on two processors") << Handing::PlannedOnTwoProcessors;
}

// Once a split's hasher has let go, it has read every piece copied: the
// big file may be checked for changes then, and what changes afterwards is
// not in the sums. A piece far smaller than the ring wakes no thread when
// it is handed over.
void TestSeriesHasher::readsEveryPieceBeforeLettingGo()
{
    QFETCH(Handing, handing);
    const QString path = m_folder.filePath(QStringLiteral("changing"));
    const QByteArray before = randomBytes(250000, 5);
    const int fd = openFile(path, before);
    QVERIFY(fd >= 0);
    std::optional<FewProcessors> two;
    if (onTwoProcessors(handing))
        two.emplace(2);
    SeriesHasher hasher(true);
    // The hasher's threads wait for work by now, as they do when a piece
    // comes after a question.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Planned, the piece after it is there to be read too, but is not
    // waited for.
    const QList<qint64> plan{0, 100000, 150000};
    const PieceBytes first =
        pieceAt(1, fd, 0, 100000, nullptr, handing == Handing::PlannedOnTwoProcessors ? &plan : nullptr);
    QVERIFY(!hasher.pieceOpened(first));
    QCOMPARE(hasher.pieceDone(first), 0);
    hasher.releasePieces(false);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(randomBytes(250000, 6)), 250000);
    file.close();
    ::close(fd);
    hasher.finish();
    QCOMPARE(HexOf(hasher.pieceSums().value(1)), HexOf(sumOf(before.left(100000))));
}

void TestSeriesHasher::stopsAtThePieceThatDiffers_data()
{
    QTest::addColumn<QList<qint64>>("sizes");   // 1-based
    QTest::addColumn<int>("damaged");
    QTest::addColumn<bool>("eachPiece");
    // Piece 3 empty, never damaged; pieces 1 and 4 small enough to be seen
    // in the copy's buffer, 2 read by the hasher.
    const QList<qint64> mixed{0, 30000, 2 << 20, 0, 12345};
    const QList<qint64> many = QList<qint64>(21, 100000);
    // Piece 2 large enough to be read beside its copy.
    const QList<qint64> large{0, 30000, (16 << 20) + 5, 12345};
    for (const bool eachPiece : {true, false}) {
        const char *mode = eachPiece ? "answered each piece" : "answered at the end";
        QTest::addRow("first, %s", mode) << mixed << 1 << eachPiece;
        QTest::addRow("middle, %s", mode) << mixed << 2 << eachPiece;
        QTest::addRow("last, %s", mode) << mixed << 4 << eachPiece;
        QTest::addRow("none, %s", mode) << mixed << 0 << eachPiece;
        QTest::addRow("13 of 20, %s", mode) << many << 13 << eachPiece;
        QTest::addRow("none of 20, %s", mode) << many << 0 << eachPiece;
        QTest::addRow("read beside its copy, %s", mode) << large << 2 << eachPiece;
        QTest::addRow("none, one read beside its copy, %s", mode) << large << 0 << eachPiece;
    }
}

void TestSeriesHasher::stopsAtThePieceThatDiffers()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, damaged);
    QFETCH(bool, eachPiece);
    const int pieces = int(sizes.size()) - 1;
    QList<QByteArray> expected{QByteArray()};
    QList<QByteArray> bytes{QByteArray()};
    for (int j = 1; j <= pieces; ++j) {
        bytes.append(randomBytes(sizes[j], quint32(j)));
        QByteArray listed = bytes[j];
        if (j == damaged)
            listed[listed.size() / 2] = char(listed[listed.size() / 2] ^ 1);
        expected.append(sumOf(listed));
    }

    SeriesHasher hasher(false);
    hasher.expectSums(expected, eachPiece);
    QList<int> answers;
    for (int j = 1; j <= pieces; ++j) {
        // As the engine hands a piece over: opened, shown in the buffer when
        // the hasher asks, and done once its copy has passed.
        const int fd = openFile(m_folder.filePath(QStringLiteral("piece%1").arg(j)), bytes[j]);
        QVERIFY(fd >= 0);
        struct stat opened;
        QCOMPARE(::fstat(fd, &opened), 0);
        const PieceBytes piece = pieceAt(j, fd, 0, sizes[j], &opened);
        if (hasher.pieceOpened(piece)) {
            for (qint64 at = 0; at < sizes[j]; at += 1000)
                hasher.bytesCopied(j, bytes[j].constData() + at, qMin<qint64>(1000, sizes[j] - at));
        }
        answers.append(hasher.pieceDone(piece));
        ::close(fd);
        if (answers.last() != 0)
            break;
    }
    hasher.releasePieces(true);
    hasher.finish();
    QCOMPARE(hasher.damagedPiece(), damaged);
    QVERIFY(hasher.wholeSum().isEmpty());
    if (damaged == 0) {
        QCOMPARE(answers, QList<int>(pieces, 0));
        return;
    }
    // Every piece before the damaged one is let through; the transfer
    // stops at the damaged piece itself when each piece is answered, else
    // at the latest with the last piece, and the answer names it.
    QVERIFY(answers.size() >= damaged);
    QCOMPARE(answers.mid(0, damaged - 1), QList<int>(damaged - 1, 0));
    QCOMPARE(answers.last(), damaged);
    QCOMPARE(answers.size() - answers.count(0), 1);
    if (eachPiece)
        QCOMPARE(answers.size(), damaged);
}

// A piece the split left unfinished (the transfer ended before it was
// done) has no sum.
void TestSeriesHasher::anUnfinishedPieceGetsNoSum()
{
    const QByteArray big = randomBytes((3 << 20) + 2000, 1);
    const int fd = openFile(m_folder.filePath(QStringLiteral("big")), big);
    QVERIFY(fd >= 0);
    SeriesHasher hasher(true);
    const PieceBytes first = pieceAt(1, fd, 0, 3 << 20);
    hasher.pieceOpened(first);
    QCOMPARE(hasher.pieceDone(first), 0);
    hasher.pieceOpened(pieceAt(2, fd, 3 << 20, 2000));
    hasher.releasePieces(true);
    ::close(fd);
    hasher.finish();
    const QList<QByteArray> sums = hasher.pieceSums();
    QCOMPARE(sums.size(), 3);
    QCOMPARE(sums[1], sumOf(big.left(3 << 20)));
    QVERIFY(sums[2].isEmpty());
}

void TestSeriesHasher::aStreamIsSummedAsItPasses_data()
{
    QTest::addColumn<qint64>("pieceSize");   // as planned; the last one the rest
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("chunk");       // the bytes shown at once
    QTest::addColumn<int>("processors");     // 0: all there are
    const qint64 mib = qint64(1) << 20;
    for (const int processors : {0, 2, 1}) {
        const QByteArray on = processors == 0 ? QByteArray("all processors")
                                              : QByteArray::number(processors) + " processors";
        QTest::addRow("diskette pieces, ending within one, %s", on.constData())
            << qint64(1457664) << 5 * qint64(1457664) - 1000 << qint64(65536) << processors;
        // The ring holds 8 MiB: the copy waits for the sums to make room.
        QTest::addRow("pieces larger than the ring in odd chunks, %s", on.constData())
            << 9 * mib + 7 << 20 * mib + 3 << qint64(100003) << processors;
        QTest::addRow("ending with a full piece, %s", on.constData())
            << 3 * mib << 6 * mib << mib << processors;
        QTest::addRow("one-byte pieces, %s", on.constData()) << qint64(1) << qint64(3000) << qint64(1)
                                                            << processors;
    }
}

// A stream's bytes are seen only in the copy's buffer and cannot be read
// again: each piece's sum and the whole's are taken from them as they pass,
// on the sums' own threads, the last piece as long as the stream went on.
void TestSeriesHasher::aStreamIsSummedAsItPasses()
{
    QFETCH(qint64, pieceSize);
    QFETCH(qint64, total);
    QFETCH(qint64, chunk);
    QFETCH(int, processors);
    std::optional<FewProcessors> few;
    if (processors > 0)
        few.emplace(processors);
    const QByteArray big = randomBytes(total, 31);
    SeriesHasher hasher(true);
    QList<qint64> sizes{0};
    for (qint64 at = 0; at < total; at += pieceSize) {
        const int piece = int(sizes.size());
        PieceBytes bytes = pieceAt(piece, -1, 0, pieceSize);
        QVERIFY(hasher.pieceOpened(bytes));   // a stream's bytes are always shown
        bytes.size = qMin(pieceSize, total - at);
        // The copy's buffer is used again: what was shown is gone.
        QByteArray buffer;
        for (qint64 done = 0; done < bytes.size; done += chunk) {
            buffer = big.mid(at + done, qMin(chunk, bytes.size - done));
            hasher.bytesCopied(piece, buffer.constData(), buffer.size());
            buffer.fill('\xff');
        }
        QCOMPARE(hasher.pieceDone(bytes), 0);
        sizes.append(bytes.size);
    }
    hasher.releasePieces(true);
    hasher.finish();
    const QList<QByteArray> sums = hasher.pieceSums();
    QCOMPARE(sums.size(), sizes.size());
    qint64 at = 0;
    for (qsizetype j = 1; j < sizes.size(); ++j) {
        QCOMPARE(HexOf(sums[j]), HexOf(sumOf(big.mid(at, sizes[j]))));
        at += sizes[j];
    }
    QCOMPARE(HexOf(hasher.wholeSum()), HexOf(sumOf(big)));
}

// A join's small pieces are summed from the copy's buffer, one after
// another with one running sum: no byte of a piece counts for the next, not
// even of a piece whose copy was left unfinished (shown in part, never
// done), and an empty piece is the sum of nothing.
void TestSeriesHasher::piecesSeenInTheBufferAreSummedEachAlone()
{
    SeriesHasher hasher(false);
    const QByteArray one = randomBytes(3000, 11);
    const QByteArray left = randomBytes(500, 12);
    const QByteArray three = randomBytes(2, 13);
    const QByteArray six = randomBytes(1, 16);
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);   // never read: the bytes are shown
    QVERIFY(fd >= 0);
    bool askedForAll = true;
    auto show = [&](int piece, const QByteArray &bytes, qint64 size) {
        const PieceBytes shown = pieceAt(piece, fd, 0, size);
        askedForAll = hasher.pieceOpened(shown) && askedForAll;
        if (!bytes.isEmpty())
            hasher.bytesCopied(piece, bytes.constData(), bytes.size());
        return shown;
    };
    const PieceBytes first = show(1, one.left(1000), one.size());
    hasher.bytesCopied(1, one.constData() + 1000, 2000);
    QCOMPARE(hasher.pieceDone(first), 0);
    show(2, left, 3000);                                       // piece 2 is left unfinished
    QCOMPARE(hasher.pieceDone(show(3, three, three.size())), 0);
    show(4, left, 3000);                                       // and so is piece 4
    QCOMPARE(hasher.pieceDone(show(5, QByteArray(), 0)), 0);   // which is empty
    QCOMPARE(hasher.pieceDone(show(6, six, six.size())), 0);
    hasher.releasePieces(true);
    ::close(fd);
    QVERIFY(askedForAll);
    hasher.finish();
    const QList<QByteArray> sums = hasher.pieceSums();
    QCOMPARE(sums.size(), 7);
    QCOMPARE(HexOf(sums[1]), HexOf(sumOf(one)));
    QVERIFY(sums[2].isEmpty());
    QCOMPARE(HexOf(sums[3]), HexOf(sumOf(three)));
    QVERIFY(sums[4].isEmpty());
    QCOMPARE(HexOf(sums[5]), HexOf(sumOf(QByteArray())));
    QCOMPARE(HexOf(sums[6]), HexOf(sumOf(six)));
}

void TestSeriesHasher::largePiecesAreReadBesideTheirCopy_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("copy passed") << QStringLiteral("passed");
    QTest::newRow("changed since it was opened") << QStringLiteral("changed");
    QTest::newRow("copy refused by the engine") << QStringLiteral("refused");
}

// A large piece of a join is handed over when it is opened and read while
// the engine copies it. Its sum counts only once the engine says that the
// copy passed, and only when the piece is still in the state it was opened
// in once read: a piece changed meanwhile gets no sum (and so is refused),
// one whose copy the engine refused is no concern of the check.
void TestSeriesHasher::largePiecesAreReadBesideTheirCopy()
{
    QFETCH(QString, what);
    const qint64 size = qint64(16) << 20;
    const QByteArray bytes = randomBytes(size, 21);
    QByteArray listed = bytes;
    listed[7] = char(listed[7] ^ 1);   // never the sum the piece has
    SeriesHasher hasher(false);
    hasher.expectSums({QByteArray(), what == QLatin1String("refused") ? sumOf(listed) : sumOf(bytes)},
                      true);
    const QString path = m_folder.filePath(QStringLiteral("large"));
    const int fd = openFile(path, bytes);
    QVERIFY(fd >= 0);
    struct stat opened;
    QCOMPARE(::fstat(fd, &opened), 0);
    if (what == QLatin1String("changed")) {
        // Its time moves on as a copy onto it still running would move it.
        opened.st_mtim.tv_nsec = opened.st_mtim.tv_nsec == 0 ? 1 : opened.st_mtim.tv_nsec - 1;
    }
    const PieceBytes piece = pieceAt(1, fd, 0, size, &opened);
    QVERIFY(!hasher.pieceOpened(piece));
    if (what != QLatin1String("refused"))
        QCOMPARE(hasher.pieceDone(piece), what == QLatin1String("passed") ? 0 : 1);
    ::close(fd);
    hasher.releasePieces(true);
    hasher.finish();
    const QList<QByteArray> sums = hasher.pieceSums();
    if (what == QLatin1String("passed")) {
        QCOMPARE(HexOf(sums.value(1)), HexOf(sumOf(bytes)));
        QCOMPARE(hasher.damagedPiece(), 0);
    } else if (what == QLatin1String("changed")) {
        QVERIFY(sums.value(1).isEmpty());
        QCOMPARE(hasher.damagedPiece(), 1);
    } else {
        QVERIFY(sums.value(1).isEmpty());
        QCOMPARE(hasher.damagedPiece(), 0);
    }
}

void TestSeriesHasher::finishesWithoutAnyByte()
{
    SeriesHasher hasher(true);
    hasher.finish();
    hasher.finish();
    QCOMPARE(hasher.pieceSums().size(), 1);
    QCOMPARE(hasher.wholeSum(), sumOf(QByteArray()));
}

// Once it has let go, the join's hasher holds no piece open: each can be
// removed and its medium taken out.
void TestSeriesHasher::letsGoOfEveryPiece()
{
    SeriesHasher hasher(false);
    QList<QByteArray> sums{QByteArray()};
    for (int j = 1; j <= 12; ++j) {
        const QByteArray bytes = randomBytes(300000, quint32(j));
        sums.append(sumOf(bytes));
        const int fd = openFile(m_folder.filePath(QStringLiteral("held%1").arg(j)), bytes);
        QVERIFY(fd >= 0);
        const PieceBytes piece = pieceAt(j, fd, 0, bytes.size());
        QVERIFY(!hasher.pieceOpened(piece));
        QCOMPARE(hasher.pieceDone(piece), 0);
        ::close(fd);
    }
    hasher.releasePieces(false);
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &entry : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        QVERIFY2(!entry.symLinkTarget().contains(QStringLiteral("/held")), qPrintable(entry.symLinkTarget()));
    hasher.finish();
    const QList<QByteArray> found = hasher.pieceSums();
    for (int j = 1; j <= 12; ++j)
        QCOMPARE(HexOf(found[j]), HexOf(sums[j]));
}

QTEST_GUILESS_MAIN(TestSeriesHasher)
#include "tst_serieshasher.moc"

/*
 * Checks the recovery sets made for a series of split pieces, from the field arithmetic and the
 * slice layout up to the files on disk. The set tests write repeatable pieces into a temporary
 * folder, feed their joined bytes through a RecoveryCreator, and hold the result against the par2
 * command-line tool or against a set made elsewhere. The creator is driven in a fixed order: a
 * layout and the digests of the pieces, then add() over the whole series, then finish(), then
 * write(). Tests that run par2 skip themselves where it is not installed.
 */
#include "recovery/Galois16.h"
#include "recovery/Par2Packets.h"
#include "recovery/Par2Set.h"
#include "Par2Tool.h"
#include "recovery/RecoveryCreator.h"
#include "recovery/RecoveryPlan.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// paths and names run parallel, entry j of both belonging to piece j, and whole is the pieces
// joined in that same order, which is the order the creator must be fed in.
struct Series
{
    QStringList paths;
    QStringList names;
    QByteArray whole;
};

Series writeSeries(const QString &folder, const QList<qint64> &sizes, int seed)
{
    Series series;
    for (int j = 0; j < sizes.size(); ++j) {
        const QString name = QStringLiteral("big.bin.Snabbed_%1").arg(j + 1);
        // The pattern number is seed * 100 + j, so each piece of a series has its own.
        // par2RepairsOurSet passes seed 2 and later asks for pattern 200 + j, so this formula and
        // that check have to change together.
        const QByteArray bytes = TestFiles::pattern(sizes.at(j), seed * 100 + j);
        TestFiles::writeFile(QDir(folder).filePath(name), bytes);
        series.paths.append(QDir(folder).filePath(name));
        series.names.append(name);
        series.whole += bytes;
    }
    return series;
}

QList<QByteArray> namesOf(const Series &series)
{
    QList<QByteArray> names;
    for (const QString &name : series.names)
        names.append(name.toUtf8());
    return names;
}

// Our set for the series with the given slice size and count, fed in
// uneven steps; the written files' paths.
QStringList createOurs(const Series &series, const QList<qint64> &sizes, qint64 sliceSize,
                       int count, const QString &base, qint64 memoryCap)
{
    RecoveryLayout layout;
    layout.sliceSize = sliceSize;
    layout.fileSizes = sizes;
    layout.fileNames = namesOf(series);
    layout.recoverySlices = count;
    // A single volume holds all the recovery slices, with exponents 0 to count - 1. With the index
    // file that makes two files, the number packetsAsPar2Makes expects.
    layout.volumes = {{0, count}};
    // The digests are taken by path, so the pieces must already be on disk here, although their
    // contents are fed in from memory below.
    RecoveryCreator creator(layout, FirstBytesDigestsOf(series.paths), memoryCap);
    // The fixed seed gives the same steps on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (qint64 at = 0; at < series.whole.size();) {
        // A step is 1 to 300000 bytes, cut to what is left. It takes no heed of slice or piece
        // ends, so one add() may cover several pieces, and being at least 1 it always brings the
        // loop to its end.
        const qint64 step = std::min<qint64>(series.whole.size() - at, 1 + random() % 300000);
        creator.add(series.whole.constData() + at, step);
        at += step;
    }
    // An empty list tells the caller of the failure; a helper that returns a value cannot use the
    // QVERIFY macros.
    if (!creator.finish())
        return {};
    return creator.write(base, series.paths).paths;
}

QByteArray sliceBytes(const Par2Set &set, quint32 exponent)
{
    const Par2Set::RecoverySlice where = set.recoverySlices().value(exponent);
    QFile file(where.path);
    // dataOffset points at the slice data, behind the packet header. Stepping back by the header's
    // size takes the header into the comparison as well as the data.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(where.dataOffset - Par2::RecoveryHeaderSize))
        return {};
    return file.read(Par2::RecoveryHeaderSize + set.sliceSize());
}

} // namespace

// Qt Test runs each private slot as a test, and a slot of the same name ending in _data supplies
// its rows. A new test therefore needs only its declaration here and its body.
class TestRecoveryCreator : public QObject
{
    Q_OBJECT

private slots:
    void fieldIsPar2s();
    void packetsAsPar2Makes_data();
    void packetsAsPar2Makes();
    void layoutFitsAPiece_data();
    void layoutFitsAPiece();
    void par2RepairsOurSet_data();
    void par2RepairsOurSet();
    void writesOnlyFilesOfItsOwn_data();
    void writesOnlyFilesOfItsOwn();
};

// gf-complete's standard 16-bit field must be PAR2's (0x1100B), in its
// region code too, which the recovery slices are made with.
void TestRecoveryCreator::fieldIsPar2s()
{
    const Galois16 &field = Galois16::instance();
    // 0x8000 times 2 is 0x10000, one bit too long for the field; XOR with 0x1100B leaves 0x100B.
    // Another field polynomial would leave another remainder.
    QCOMPARE(field.multiply(0x8000, 2), quint16(0x100B));
    QCOMPARE(field.sliceConstant(0), quint16(2));
    // The constants are powers of 2 whose exponents share no factor with 65535 = 3 * 5 * 17 * 257.
    // The exponents begin 1, 2, 4, 7, so slice 0 has 2 and slice 2 has 2 to the 4th.
    QCOMPARE(field.sliceConstant(2), field.exp2(4));   // 3 is passed over
    alignas(64) quint16 source[512];
    alignas(64) quint16 sum[512] = {};
    std::mt19937 random(3);
    for (quint16 &word : source)
        word = quint16(random());
    for (quint16 value : {quint16(1), quint16(2), quint16(0x1234), quint16(0xFFFF)}) {
        // The sum starts out non-zero to show that multiplyAdd adds to what is there, by XOR, and
        // does not overwrite it.
        std::fill(std::begin(sum), std::end(sum), quint16(0x5A5A));
        field.multiplyAdd(source, sum, value, sizeof source);
        for (int i = 0; i < 512; ++i)
            QCOMPARE(sum[i], quint16(0x5A5A ^ field.multiply(source[i], value)));
        // A source aligned otherwise than the sum goes through a copy.
        std::fill(std::begin(sum), std::end(sum), quint16(0));
        // The source begins one word in, so sum[i] answers to source[i + 1], and only 511 of the
        // 512 words are covered.
        field.multiplyAdd(reinterpret_cast<const char *>(source) + 2, sum, value, sizeof source - 2);
        for (int i = 0; i < 511; ++i)
            QCOMPARE(sum[i], field.multiply(source[i + 1], value));
    }
}

void TestRecoveryCreator::packetsAsPar2Makes_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("sliceSize");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("memoryCap");
    QTest::newRow("one piece, one slice") << QList<qint64>{4000} << qint64(4000) << 1 << (qint64(1) << 30);
    QTest::newRow("three even pieces") << QList<qint64>{65536, 65536, 65536} << qint64(16384) << 4 << (qint64(1) << 30);
    // The full pieces fill four slices each, and the last piece fills less than half of one, so
    // its slice has to be padded with zeros.
    QTest::newRow("uneven last piece, odd end") << QList<qint64>{100000, 100000, 12345} << qint64(25000) << 5 << (qint64(1) << 30);
    // Slices of 1 MiB and 4 bytes drift against 1 MiB steps: a 3 MiB piece takes three, the last
    // 12 bytes short, and the second piece ends 19 bytes short.
    QTest::newRow("slices across block ends") << QList<qint64>{3 << 20, (3 << 20) - 7} << qint64((1 << 20) + 4) << 3 << (qint64(1) << 30);
    // A file description holds a digest of the first 16 KiB, which for pieces this short is the
    // whole piece. The 3-byte piece still takes a slice of its own.
    QTest::newRow("pieces under 16 KiB") << QList<qint64>{9000, 9001, 3} << qint64(4096) << 3 << (qint64(1) << 30);
    // The cap leaves 4096 bytes for each of the six recovery slices of 40000, so they cannot all
    // be held whole at once.
    QTest::newRow("windows under the cap") << QList<qint64>{200000, 150001} << qint64(40000) << 6 << qint64(6 * 4096);
}

// Where the format fixes every byte (all but the creator's text), our
// packets are par2's for the same slice size and recovery slices.
void TestRecoveryCreator::packetsAsPar2Makes()
{
    if (!Par2Tool::installed())
        QSKIP("par2 is not installed");
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, sliceSize);
    QFETCH(int, count);
    QFETCH(qint64, memoryCap);
    QTemporaryDir dir;
    const Series series = writeSeries(dir.path(), sizes, 1);
    const QStringList ours = createOurs(series, sizes, sliceSize, count,
                                        dir.filePath(QStringLiteral("big.bin.Snabbed")), memoryCap);
    QCOMPARE(ours.size(), 2);
    // Slice size, slice count and the single recovery file (-n1) match the layout in createOurs.
    // The pieces are named without a folder, since the names go into the packets.
    QStringList arguments{QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-q"),
                          QStringLiteral("-s%1").arg(sliceSize), QStringLiteral("-c%1").arg(count),
                          QStringLiteral("-n1"), QStringLiteral("theirs.par2")};
    arguments += series.names;
    QCOMPARE(Par2Tool::run(dir.path(), arguments), 0);
    const Par2Set mine = Par2Set::read(ours);
    const Par2Set theirs = Par2Set::read(Par2FilesOf(dir.filePath(QStringLiteral("theirs.par2"))));
    QVERIFY(mine.usable());
    QVERIFY(theirs.usable());
    // The set's id is a digest of the Main packet's body, which holds the slice size and the file
    // ids, so a difference in either shows here first.
    QCOMPARE(mine.setId(), theirs.setId());
    for (Par2::PacketType type : {Par2::PacketType::Main, Par2::PacketType::FileDescription,
                                  Par2::PacketType::SliceChecksums}) {
        QList<QByteArray> a = mine.packets(type);
        QList<QByteArray> b = theirs.packets(type);
        // The format leaves the order of packets in a file free, so both lists are sorted before
        // they are compared.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
    }
    QCOMPARE(mine.recoverySlices().keys(), theirs.recoverySlices().keys());
    for (quint32 exponent : mine.recoverySlices().keys())
        QCOMPARE(sliceBytes(mine, exponent), sliceBytes(theirs, exponent));
}

void TestRecoveryCreator::layoutFitsAPiece_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("lost");
    QTest::newRow("ten even pieces, one lost") << QList<qint64>(10, 1 << 20) << 1;
    QTest::newRow("uneven pieces, two lost") << QList<qint64>{1457664, 1457664, 1000000, 7} << 2;
    QTest::newRow("free-space sizes") << QList<qint64>{5000000, 4000001, 6000003, 100} << 3;
    QTest::newRow("all lost") << QList<qint64>{300000, 300000, 299999} << 3;
    QTest::newRow("small pieces") << QList<qint64>(20, 600) << 1;
    // A piece takes whole slices of its own, so 5000 pieces need at least 5000 input slices, and
    // too small a slice size would pass the limit the test checks.
    QTest::newRow("many pieces") << QList<qint64>(5000, 100000) << 4;
}

// Any `lost` pieces can be rebuilt (the recovery slices are at least the
// slices of the `lost` pieces of most slices), no recovery file is larger
// than the largest piece, and the slice size is a multiple of 4.
void TestRecoveryCreator::layoutFitsAPiece()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, lost);
    QList<QByteArray> names;
    for (int j = 0; j < sizes.size(); ++j)
        names.append(QByteArrayLiteral("name.Snabbed_") + QByteArray::number(j + 1));
    const std::optional<RecoveryLayout> layout = PlanRecovery(sizes, names, lost);
    QVERIFY(layout);
    QCOMPARE(layout->sliceSize % 4, 0);
    QVERIFY(layout->inputSlices() <= Galois16::MaximumSlices);
    QList<int> slices;
    for (int f = 0; f < sizes.size(); ++f)
        slices.append(layout->slicesOf(f));
    // The worst loss is of the pieces with the most slices. With counts 4, 3, 4, 1 and two lost,
    // sorting gives 4, 4, 3, 1 and 8 slices are needed.
    std::sort(slices.begin(), slices.end(), std::greater<int>());
    int needed = 0;
    // lost may be at most the number of pieces; the row "all lost" stands at that limit.
    for (int i = 0; i < lost; ++i)
        needed += slices.at(i);
    QVERIFY(layout->recoverySlices >= needed);
    const qint64 largest = *std::max_element(sizes.begin(), sizes.end());
    int exponents = 0;
    for (const RecoveryLayout::Volume &volume : layout->volumes) {
        // The volumes must follow each other without gap or overlap: counts of 1, 2 and 4 begin at
        // exponents 0, 1 and 3, and add up to 7.
        QCOMPARE(qint64(volume.firstExponent), qint64(exponents));
        exponents += volume.count;
        QVERIFY2(layout->volumeBytes(volume) <= largest,
                 qPrintable(QStringLiteral("%1 > %2").arg(layout->volumeBytes(volume)).arg(largest)));
    }
    QCOMPARE(exponents, layout->recoverySlices);
}

void TestRecoveryCreator::par2RepairsOurSet_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("lost");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<QList<int>>("damaged");
    QTest::newRow("one missing") << QList<qint64>{70000, 70000, 70000, 1234} << 1 << QList<int>{1} << QList<int>{};
    QTest::newRow("one damaged") << QList<qint64>{70000, 70000, 70000, 1234} << 1 << QList<int>{} << QList<int>{0};
    // The numbers are indexes into sizes, counted from 0. A damaged piece counts as lost like a
    // missing one, so the two together use up the allowance of 2.
    QTest::newRow("two lost of uneven") << QList<qint64>{50000, 80001, 64000, 20} << 2 << QList<int>{1} << QList<int>{2};
}

// par2 verifies our set whole, and repairs the pieces from it.
void TestRecoveryCreator::par2RepairsOurSet()
{
    if (!Par2Tool::installed())
        QSKIP("par2 is not installed");
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, lost);
    QFETCH(QList<int>, missing);
    QFETCH(QList<int>, damaged);
    QTemporaryDir dir;
    const Series series = writeSeries(dir.path(), sizes, 2);
    const std::optional<RecoveryLayout> layout = PlanRecovery(sizes, namesOf(series), lost);
    QVERIFY(layout);
    RecoveryCreator creator(*layout, FirstBytesDigestsOf(series.paths), qint64(1) << 30);
    // The whole series goes in as one add(), where createOurs feeds it in steps.
    creator.add(series.whole.constData(), series.whole.size());
    QVERIFY(creator.finish());
    const QString index = dir.filePath(QStringLiteral("big.bin.Snabbed.par2"));
    QCOMPARE(creator.write(dir.filePath(QStringLiteral("big.bin.Snabbed")), series.paths).paths.first(), index);
    // Verifying before any harm is done keeps a faulty set apart from a failed repair.
    QCOMPARE(Par2Tool::run(dir.path(), {QStringLiteral("verify"), QStringLiteral("-q"), index}), 0);
    for (int j : missing)
        QVERIFY(QFile::remove(series.paths.at(j)));
    for (int j : damaged) {
        QFile piece(series.paths.at(j));
        // ReadWrite keeps the contents, where WriteOnly would empty the file. Six bytes change in
        // the middle, 35000 to 35005 of a 70000-byte piece, and the size stays, so only the
        // contents give the damage away.
        QVERIFY(piece.open(QIODevice::ReadWrite));
        piece.seek(piece.size() / 2);
        piece.write("damage");
    }
    QByteArray said;
    QCOMPARE(Par2Tool::run(dir.path(), {QStringLiteral("repair"), QStringLiteral("-q"), index}, &said), 0);
    for (int j = 0; j < sizes.size(); ++j)
        QCOMPARE(TestFiles::readFile(series.paths.at(j)), TestFiles::pattern(sizes.at(j), 200 + j));
}

void TestRecoveryCreator::writesOnlyFilesOfItsOwn_data()
{
    // What another user put first under the names of the hidden files the
    // set is written in, in a folder anyone may write into.
    QTest::addColumn<QString>("madeFirst");
    QTest::newRow("another user's files") << "other user";
    QTest::newRow("hard links of a victim") << "hard link";
    QTest::newRow("links to a victim") << "link";
}

// The recovery files are the user's own new files, whatever lay under the
// names of their hidden files: nothing is written into another user's file
// nor through a link, and the files put there stay as they were.
void TestRecoveryCreator::writesOnlyFilesOfItsOwn()
{
    QFETCH(QString, madeFirst);
    if (madeFirst == QLatin1String("other user") && ::geteuid() != 0)
        QSKIP("Making another user's file needs root.");
    const QList<qint64> sizes{50000, 50000, 20000};
    QTemporaryDir named;
    // Made in a folder of its own, this set gives the names the files will have and the bytes to
    // expect. The second series uses the same seed and sizes, so its set must come out the same.
    const Series first = writeSeries(named.path(), sizes, 3);
    const QStringList names = createOurs(first, sizes, 4096, 4, QDir(named.path()).filePath(QStringLiteral("big.bin.Snabbed")),
                                         qint64(1) << 30);
    QVERIFY(!names.isEmpty());

    QTemporaryDir dir;
    // QTemporaryDir gives its folder to the owner alone; this opens it to everyone.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const Series series = writeSeries(dir.path(), sizes, 3);
    const QString victim = QDir(dir.path()).filePath(QStringLiteral("victim.txt"));
    QVERIFY(TestFiles::writeFile(victim, "precious\n"));
    QList<std::shared_ptr<QFile>> held;
    for (const QString &name : names) {
        // For big.bin.Snabbed.par2 this is .big.bin.Snabbed.par2.tmp. It has to follow the naming
        // of the creator's hidden files, or the files put here would not be in its way.
        const QString hidden = QDir(dir.path()).filePath(QLatin1Char('.') + QFileInfo(name).fileName() + QStringLiteral(".tmp"));
        const QByteArray path = QFile::encodeName(hidden);
        if (madeFirst == QLatin1String("other user")) {
            QVERIFY(TestFiles::writeFile(hidden, "theirs\n"));
            QVERIFY(::chown(path.constData(), 65534, 65534) == 0 && ::chmod(path.constData(), 0666) == 0);
            held.append(std::make_shared<QFile>(hidden));
        } else if (madeFirst == QLatin1String("hard link")) {
            QCOMPARE(::link(QFile::encodeName(victim).constData(), path.constData()), 0);
        } else {
            // This makes a symbolic link, and the branch takes any row value that is not named
            // above.
            QVERIFY(QFile::link(victim, hidden));
        }
    }
    // The files are opened before the set is written, because an open handle stays with its file
    // even when the name is removed or given to another.
    held.append(std::make_shared<QFile>(victim));
    for (const std::shared_ptr<QFile> &file : held)
        QVERIFY(file->open(QIODevice::ReadOnly));

    const QStringList written = createOurs(series, sizes, 4096, 4, QDir(dir.path()).filePath(QStringLiteral("big.bin.Snabbed")),
                                           qint64(1) << 30);
    QCOMPARE(written.size(), names.size());
    for (const std::shared_ptr<QFile> &file : held) {
        file->seek(0);
        QCOMPARE(file->readAll(), QByteArray(file->fileName() == victim ? "precious\n" : "theirs\n"));
    }
    for (int i = 0; i < written.size(); ++i) {
        struct stat status;
        // lstat does not follow a link, so a symbolic link left under the final name would fail
        // the S_ISREG check.
        QCOMPARE(::lstat(QFile::encodeName(written.at(i)).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        // A count above 1 would mean that the file still shares its contents with another name, as
        // the hard links to the victim do.
        QCOMPARE(status.st_nlink, nlink_t(1));
        QCOMPARE(TestFiles::readFile(written.at(i)), TestFiles::readFile(names.at(i)));
    }
}

QTEST_APPLESS_MAIN(TestRecoveryCreator)
#include "tst_recoverycreator.moc"

#include "recovery/PairedMd5.h"
#include "recovery/Par2Packets.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

// Two MD5 sums given the same bytes in one pass, or each its own: every
// result is the MD5 of exactly what that sum was given, wherever the
// bytes, the slices' ends and the sums' blocks fall against each other.
class TestPairedMd5 : public QObject
{
    Q_OBJECT

private slots:
    void knownSums();
    void eachSumIsTheSumOfItsBytes_data();
    void eachSumIsTheSumOfItsBytes();
};

void TestPairedMd5::knownSums()
{
    // RFC 1321's examples.
    const QList<QPair<QByteArray, QByteArray>> known = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    PairedMd5 sums;
    for (const auto &[text, hex] : known) {
        sums.addBoth(text.constData(), text.size());
        QCOMPARE(sums.firstResult().toHex(), hex);
        QCOMPARE(sums.secondResult().toHex(), hex);
        sums.addFirst(text.constData(), text.size());
        QCOMPARE(sums.firstResult().toHex(), hex);
        sums.addSecond(text.constData(), text.size());
        QCOMPARE(sums.secondResult().toHex(), hex);
    }
}

void TestPairedMd5::eachSumIsTheSumOfItsBytes_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("sliceSize");
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<qint64>("padding");
    // The first sum takes every byte, the second each slice's alone, the
    // last slice with zeros after it: slices ending on a block of the sums
    // and off it, so that the two take their blocks at the same offsets or
    // at different ones.
    QTest::newRow("slices on blocks") << qint64(3 << 20) << qint64(1 << 20) << qint64(65536) << qint64(0);
    QTest::newRow("slices off blocks") << qint64(3'000'017) << qint64(1'000'004) << qint64(1 << 20) << qint64(7);
    QTest::newRow("small odd chunks") << qint64(100'003) << qint64(9'996) << qint64(61) << qint64(129);
    QTest::newRow("one byte at a time") << qint64(777) << qint64(200) << qint64(1) << qint64(3);
}

void TestPairedMd5::eachSumIsTheSumOfItsBytes()
{
    QFETCH(qint64, total);
    QFETCH(qint64, sliceSize);
    QFETCH(qint64, chunk);
    QFETCH(qint64, padding);
    QByteArray bytes(int(total), Qt::Uninitialized);
    QRandomGenerator random{quint32(total)};
    for (char &byte : bytes)
        byte = char(random.generate());
    const QByteArray zeros(int(padding), '\0');
    PairedMd5 paired;
    Par2::Md5 whole;
    Par2::Md5 slice;
    qint64 inSlice = 0;
    for (qint64 at = 0; at < total;) {
        const qint64 size = std::min({chunk, sliceSize - inSlice, total - at});
        paired.addBoth(bytes.constData() + at, size);
        whole.add(bytes.constData() + at, size);
        slice.add(bytes.constData() + at, size);
        at += size;
        inSlice += size;
        if (inSlice == sliceSize || at == total) {
            if (at == total) {
                paired.addSecond(zeros.constData(), zeros.size());
                slice.add(zeros.constData(), zeros.size());
            }
            QCOMPARE(paired.secondResult(), slice.take());
            inSlice = 0;
        }
    }
    QCOMPARE(paired.firstResult(), whole.take());
}

QTEST_APPLESS_MAIN(TestPairedMd5)
#include "tst_pairedmd5.moc"

#include "split/BigSizeText.h"

#include <QTest>

// The size label of the big file in its four units.
class TestBigSizeText : public QObject
{
    Q_OBJECT

private slots:
    void unitDivisor_data();
    void unitDivisor();
    void scaledSize_data();
    void scaledSize();
    void text_data();
    void text();
    void decimalComma_data();
    void decimalComma();
    void unknownUnitKeepsCaption_data();
    void unknownUnitKeepsCaption();
};

void TestBigSizeText::unitDivisor_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("divisor");

    QTest::newRow("B") << 1 << qint64(1);
    QTest::newRow("kB") << 2 << qint64(1024);
    QTest::newRow("MB") << 3 << qint64(1048576);
    QTest::newRow("GB") << 4 << qint64(1073741824);
    QTest::newRow("zero") << 0 << qint64(0);
    QTest::newRow("five") << 5 << qint64(0);
    QTest::newRow("negative") << -1 << qint64(0);
}

void TestBigSizeText::unitDivisor()
{
    QFETCH(int, unit);
    QFETCH(qint64, divisor);
    QCOMPARE(UnitDivisor(unit), divisor);
}

void TestBigSizeText::scaledSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<double>("expected");

    QTest::newRow("kB rounds up") << qint64(3000000) << qint64(1024) << 2929.688;
    QTest::newRow("MB") << qint64(3000000) << qint64(1048576) << 2.861;
    QTest::newRow("GB") << qint64(3000000) << qint64(1073741824) << 0.003;
    QTest::newRow("exact MB") << qint64(1048576) << qint64(1048576) << 1.0;
    QTest::newRow("half") << qint64(1536) << qint64(1024) << 1.5;
    // 64 B is 62.5 thousandths of a kB: exactly on the half, which rounds up.
    QTest::newRow("half a thousandth rounds up") << qint64(64) << qint64(1024) << 0.063;
    QTest::newRow("below half a thousandth") << qint64(100) << qint64(1073741824) << 0.0;
    QTest::newRow("no unit") << qint64(100) << qint64(0) << 0.0;
}

void TestBigSizeText::scaledSize()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, divisor);
    QFETCH(double, expected);
    QCOMPARE(ScaledSize(bytes, divisor), expected);
}

void TestBigSizeText::text_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("3000000 B") << qint64(3000000) << 1 << QStringLiteral("3000000");
    QTest::newRow("3000000 kB") << qint64(3000000) << 2 << QStringLiteral("2929.688");
    QTest::newRow("3000000 MB") << qint64(3000000) << 3 << QStringLiteral("2.861");
    QTest::newRow("3000000 GB") << qint64(3000000) << 4 << QStringLiteral("0.003");
    QTest::newRow("100 GB too small") << qint64(100) << 4 << QStringLiteral("0.000");
    QTest::newRow("1 B") << qint64(1) << 1 << QStringLiteral("1");
    QTest::newRow("1 B in kB") << qint64(1) << 2 << QStringLiteral("0.001");
    QTest::newRow("1 B in MB too small") << qint64(1) << 3 << QStringLiteral("0.000");
    QTest::newRow("exact MB, no decimals") << qint64(1048576) << 3 << QStringLiteral("1");
    QTest::newRow("one and a half kB") << qint64(1536) << 2 << QStringLiteral("1.5");
    QTest::newRow("0 B") << qint64(0) << 1 << QStringLiteral(" ");
    QTest::newRow("0 MB") << qint64(0) << 3 << QStringLiteral(" ");
    QTest::newRow("largest 32-bit B") << qint64(2147483647) << 1 << QStringLiteral("2147483647");
    QTest::newRow("largest 32-bit kB, no group separator") << qint64(2147483647) << 2
                                                           << QStringLiteral("2097151.999");
    QTest::newRow("largest 32-bit GB") << qint64(2147483647) << 4 << QStringLiteral("2");
    QTest::newRow("beyond 32 bits B") << qint64(5000000000) << 1 << QStringLiteral("5000000000");
    QTest::newRow("beyond 32 bits MB") << qint64(5000000000) << 3 << QStringLiteral("4768.372");
    // An unreadable file measures -1 bytes: plain -1 in bytes, and in the
    // larger units a rounded 0 that is not turned into "0.000" or "-0".
    QTest::newRow("unreadable B") << qint64(-1) << 1 << QStringLiteral("-1");
    QTest::newRow("unreadable kB") << qint64(-1) << 2 << QStringLiteral("0");
    QTest::newRow("unreadable MB") << qint64(-1) << 3 << QStringLiteral("0");
    QTest::newRow("unreadable GB") << qint64(-1) << 4 << QStringLiteral("0");
}

void TestBigSizeText::text()
{
    QFETCH(qint64, bytes);
    QFETCH(int, unit);
    QFETCH(QString, expected);
    QCOMPARE(BigSizeText(bytes, unit, QStringLiteral("old"), QLocale::c()), expected);
    // English groups thousands by default; the label never does.
    QCOMPARE(BigSizeText(bytes, unit, QStringLiteral("old"), QLocale(QLocale::English)), expected);
}

void TestBigSizeText::decimalComma_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("MB") << qint64(3000000) << 3 << QStringLiteral("2,861");
    QTest::newRow("kB, no group separator") << qint64(3000000) << 2 << QStringLiteral("2929,688");
    QTest::newRow("B, no group separator") << qint64(3000000) << 1 << QStringLiteral("3000000");
    QTest::newRow("big kB, no group separator") << qint64(2000000000) << 2
                                                << QStringLiteral("1953125");
    QTest::newRow("too small") << qint64(100) << 4 << QStringLiteral("0,000");
    QTest::newRow("whole") << qint64(1048576) << 3 << QStringLiteral("1");
}

void TestBigSizeText::decimalComma()
{
    QFETCH(qint64, bytes);
    QFETCH(int, unit);
    QFETCH(QString, expected);
    QCOMPARE(BigSizeText(bytes, unit, QString(), QLocale(QLocale::German)), expected);
}

void TestBigSizeText::unknownUnitKeepsCaption_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unit 0") << qint64(3000000) << 0 << QStringLiteral("2.861")
                            << QStringLiteral("2.861");
    QTest::newRow("unit 5") << qint64(3000000) << 5 << QStringLiteral("2929.688")
                            << QStringLiteral("2929.688");
    // The blank of an empty file and the "0.000" of a tiny one still apply.
    QTest::newRow("unit 5, empty file") << qint64(0) << 5 << QStringLiteral("2.861")
                                        << QStringLiteral(" ");
    QTest::newRow("unit 5, caption 0") << qint64(10) << 5 << QStringLiteral("0")
                                       << QStringLiteral("0.000");
}

void TestBigSizeText::unknownUnitKeepsCaption()
{
    QFETCH(qint64, bytes);
    QFETCH(int, unit);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(BigSizeText(bytes, unit, caption, QLocale::c()), expected);
}

QTEST_APPLESS_MAIN(TestBigSizeText)
#include "tst_bigsizetext.moc"

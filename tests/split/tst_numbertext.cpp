#include "split/NumberText.h"

#include <QTest>

#include <limits>

// Reading numbers typed by the user: mapped, never rejected.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void readDecimal_data();
    void readDecimal();
    void readDecimalInt_data();
    void readDecimalInt();
    void readTypedSize_data();
    void readTypedSize();
};

void TestNumberText::readDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();

    QTest::newRow("plain") << QStringLiteral("1457664") << qint64(1457664);
    QTest::newRow("leading blanks") << QStringLiteral("   42") << qint64(42);
    QTest::newRow("leading tab and newline") << QStringLiteral("\t\n7") << qint64(7);
    QTest::newRow("plus sign") << QStringLiteral("+15") << qint64(15);
    QTest::newRow("minus sign") << QStringLiteral("-15") << qint64(-15);
    QTest::newRow("blanks then sign") << QStringLiteral("  -3") << qint64(-3);
    QTest::newRow("stops at decimal point") << QStringLiteral("1.44") << qint64(1);
    QTest::newRow("stops at letter") << QStringLiteral("12kB") << qint64(12);
    QTest::newRow("stops at inner blank") << QStringLiteral("1 000") << qint64(1);
    QTest::newRow("trailing blank") << QStringLiteral("5 ") << qint64(5);
    QTest::newRow("leading zeros") << QStringLiteral("007") << qint64(7);
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("blanks only") << QStringLiteral("   ") << qint64(0);
    QTest::newRow("no digits") << QStringLiteral("abc") << qint64(0);
    QTest::newRow("sign only") << QStringLiteral("-") << qint64(0);
    QTest::newRow("two signs") << QStringLiteral("--5") << qint64(0);
    QTest::newRow("sign then blank") << QStringLiteral("- 5") << qint64(0);
    QTest::newRow("other script digits are not digits") << QStringLiteral("\u0661\u0662")
                                                        << qint64(0);
    QTest::newRow("largest") << QStringLiteral("9223372036854775807") << highest;
    QTest::newRow("above largest saturates") << QStringLiteral("9223372036854775808") << highest;
    QTest::newRow("far above saturates") << QStringLiteral("99999999999999999999999") << highest;
    QTest::newRow("smallest") << QStringLiteral("-9223372036854775808") << lowest;
    QTest::newRow("below smallest saturates") << QStringLiteral("-9223372036854775809") << lowest;
    QTest::newRow("far below saturates") << QStringLiteral("-99999999999999999999999") << lowest;
}

void TestNumberText::readDecimal()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(ReadDecimal(text), expected);
}

void TestNumberText::readDecimalInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("inside") << QStringLiteral(" 1457664 bytes") << 1457664;
    QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
    QTest::newRow("above largest") << QStringLiteral("2147483648") << 2147483647;
    QTest::newRow("far above") << QStringLiteral("99999999999999999999") << 2147483647;
    QTest::newRow("smallest") << QStringLiteral("-2147483648") << std::numeric_limits<int>::min();
    QTest::newRow("below smallest") << QStringLiteral("-2147483649")
                                    << std::numeric_limits<int>::min();
    QTest::newRow("no digits") << QStringLiteral("x") << 0;
}

void TestNumberText::readDecimalInt()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(ReadDecimalInt(text), expected);
}

void TestNumberText::readTypedSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<qint64>("expected");
    const QChar comma = QLatin1Char(',');
    const QChar point = QLatin1Char('.');

    QTest::newRow("plain") << QStringLiteral("1457664") << point << qint64(1457664);
    QTest::newRow("blanks around") << QStringLiteral(" 1457664 ") << comma << qint64(1457664);
    QTest::newRow("unit") << QStringLiteral("700K") << point << qint64(716800);
    QTest::newRow("point and unit") << QStringLiteral("1.44MB") << point << qint64(1440000);
    QTest::newRow("point where a comma is written") << QStringLiteral("1.44MB") << comma << qint64(1440000);
    QTest::newRow("comma and unit") << QStringLiteral("1,44MB") << comma << qint64(1440000);
    QTest::newRow("comma where a point is written") << QStringLiteral("1,44MB") << point << qint64(1);
    QTest::newRow("comma without unit") << QStringLiteral("1,44") << comma << qint64(1);
    QTest::newRow("blank before the unit") << QStringLiteral("1,44 MB") << comma << qint64(1440000);
    QTest::newRow("no-break space before the unit") << QStringLiteral("700\u00a0K") << comma << qint64(716800);
    QTest::newRow("two blanks") << QStringLiteral("700  K") << comma << qint64(700);
    QTest::newRow("blank and nothing after it") << QStringLiteral("700 ") << comma << qint64(700);
    // What is no size reads as a plain number does.
    QTest::newRow("sign") << QStringLiteral("-5") << comma << qint64(-5);
    QTest::newRow("unknown unit") << QStringLiteral("12xB") << comma << qint64(12);
    QTest::newRow("grouped") << QStringLiteral("1 457 664") << comma << qint64(1);
    QTest::newRow("empty") << QString() << comma << qint64(0);
    QTest::newRow("too large") << QStringLiteral("99999999999999999999") << comma
                               << std::numeric_limits<qint64>::max();
}

void TestNumberText::readTypedSize()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(qint64, expected);
    QCOMPARE(ReadTypedSize(text, separator), expected);
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"

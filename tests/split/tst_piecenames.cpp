#include "split/Convert.h"
#include "split/PieceNames.h"

#include <QTest>

// Piece names, file-name parts and the joining of folders and names.
class TestPieceNames : public QObject
{
    Q_OBJECT

private slots:
    void pieceName_data();
    void pieceName();
    void seriesIsWalkedByNumber();
    void namingForms_data();
    void namingForms();
    void notAPieceOfTheNaming_data();
    void notAPieceOfTheNaming();
    void namingForSplit_data();
    void namingForSplit();
    void fileNamePart_data();
    void fileNamePart();
    void joinFolder_data();
    void joinFolder();
    void folderOf_data();
    void folderOf();
    void resizeKeepsAndZeroFills();
};

void TestPieceNames::pieceName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first") << QStringLiteral("/tmp/Setup.exe") << DefaultEnding << 1
                           << QStringLiteral("/tmp/Setup.exe.Snabbed_1");
    QTest::newRow("ninth") << QStringLiteral("/tmp/Setup.exe") << DefaultEnding << 9
                           << QStringLiteral("/tmp/Setup.exe.Snabbed_9");
    QTest::newRow("tenth, no fill") << QStringLiteral("/tmp/Setup.exe") << DefaultEnding << 10
                                    << QStringLiteral("/tmp/Setup.exe.Snabbed_10");
    QTest::newRow("limit") << QStringLiteral("/Setup.exe") << DefaultEnding << 32760
                           << QStringLiteral("/Setup.exe.Snabbed_32760");
    QTest::newRow("own ending") << QStringLiteral("/m/a") << QStringLiteral(".part") << 3
                                << QStringLiteral("/m/a.part3");
    QTest::newRow("empty base") << QString() << DefaultEnding << 1
                                << QStringLiteral(".Snabbed_1");
}

void TestPieceNames::pieceName()
{
    QFETCH(QString, base);
    QFETCH(QString, ending);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(PieceName(base, ending, number), expected);
}

Q_DECLARE_METATYPE(PieceNaming)

void TestPieceNames::namingForms_data()
{
    QTest::addColumn<PieceNaming>("naming");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("suffix");

    const PieceNaming own(DefaultEnding);
    QTest::newRow("own 1") << own << 1 << QStringLiteral(".Snabbed_1");
    QTest::newRow("own 12") << own << 12 << QStringLiteral(".Snabbed_12");
    const PieceNaming zeros2 = PieceNaming::OwnWithDigits(DefaultEnding, 2);
    QTest::newRow("own, 2 digits, 1") << zeros2 << 1 << QStringLiteral(".Snabbed_01");
    QTest::newRow("own, 2 digits, 12") << zeros2 << 12 << QStringLiteral(".Snabbed_12");
    QTest::newRow("own, 2 digits, beyond") << zeros2 << 123 << QStringLiteral(".Snabbed_123");
    const PieceNaming zeros5 = PieceNaming::OwnWithDigits(QStringLiteral(".part"), 5);
    QTest::newRow("own, 5 digits, limit") << zeros5 << 32760 << QStringLiteral(".part32760");
    QTest::newRow("own, 5 digits, 7") << zeros5 << 7 << QStringLiteral(".part00007");

    const PieceNaming sevenZip = PieceNaming::Numbered(QStringLiteral("."), 3, 1);
    QTest::newRow("BASE.001") << sevenZip << 1 << QStringLiteral(".001");
    QTest::newRow("BASE.012") << sevenZip << 12 << QStringLiteral(".012");
    QTest::newRow("BASE.999") << sevenZip << 999 << QStringLiteral(".999");
    QTest::newRow("BASE.001 runs out") << sevenZip << 1000 << QString();
    const PieceNaming fromZero = PieceNaming::Numbered(QStringLiteral("."), 3, 0);
    QTest::newRow("BASE.000") << fromZero << 1 << QStringLiteral(".000");
    QTest::newRow("BASE.000, 12") << fromZero << 12 << QStringLiteral(".011");
    QTest::newRow("BASE.000 runs out") << fromZero << 1001 << QString();
    const PieceNaming gnuDigits = PieceNaming::Numbered(QString(), 2, 0);
    QTest::newRow("x00") << gnuDigits << 1 << QStringLiteral("00");
    QTest::newRow("x99") << gnuDigits << 100 << QStringLiteral("99");
    const PieceNaming wide = PieceNaming::Numbered(QStringLiteral("."), 1, 1);
    QTest::newRow("BASE.1 of one digit") << wide << 9 << QStringLiteral(".9");

    const PieceNaming letters = PieceNaming::Lettered(2);
    QTest::newRow("xaa") << letters << 1 << QStringLiteral("aa");
    QTest::newRow("xab") << letters << 2 << QStringLiteral("ab");
    QTest::newRow("xaz") << letters << 26 << QStringLiteral("az");
    QTest::newRow("xba") << letters << 27 << QStringLiteral("ba");
    QTest::newRow("xzz") << letters << 676 << QStringLiteral("zz");
    QTest::newRow("xzz runs out") << letters << 677 << QString();
    const PieceNaming three = PieceNaming::Lettered(3);
    QTest::newRow("xaaa") << three << 1 << QStringLiteral("aaa");
    QTest::newRow("xabc") << three << 29 << QStringLiteral("abc");
    QTest::newRow("xzzz") << three << 17576 << QStringLiteral("zzz");

    // GNU split's names when it chooses their length: as split 9.1 names
    // the pieces of split -b 1 (letters) and split -b 1 -d (digits).
    const PieceNaming widening = PieceNaming::Widening(false);
    QTest::newRow("widening xaa") << widening << 1 << QStringLiteral("aa");
    QTest::newRow("widening xyz") << widening << 650 << QStringLiteral("yz");
    QTest::newRow("widening xzaaa") << widening << 651 << QStringLiteral("zaaa");
    QTest::newRow("widening xzaab") << widening << 652 << QStringLiteral("zaab");
    QTest::newRow("widening xzyzz") << widening << 17550 << QStringLiteral("zyzz");
    QTest::newRow("widening xzzaaaa") << widening << 17551 << QStringLiteral("zzaaaa");
    QTest::newRow("widening xzzaaab") << widening << 17552 << QStringLiteral("zzaaab");
    const PieceNaming wideningDigits = PieceNaming::Widening(true);
    QTest::newRow("widening x00") << wideningDigits << 1 << QStringLiteral("00");
    QTest::newRow("widening x89") << wideningDigits << 90 << QStringLiteral("89");
    QTest::newRow("widening x9000") << wideningDigits << 91 << QStringLiteral("9000");
    QTest::newRow("widening x9899") << wideningDigits << 990 << QStringLiteral("9899");
    QTest::newRow("widening x990000") << wideningDigits << 991 << QStringLiteral("990000");
    QTest::newRow("widening x998999") << wideningDigits << 9990 << QStringLiteral("998999");
    QTest::newRow("widening x99900000") << wideningDigits << 9991 << QStringLiteral("99900000");
    QTest::newRow("widening BASE.9000")
        << PieceNaming::Widening(true, QStringLiteral(".")) << 91 << QStringLiteral(".9000");
    QTest::newRow("widening the piece limit") << widening << 32760 << QStringLiteral("zzawmz");
}

void TestPieceNames::namingForms()
{
    QFETCH(PieceNaming, naming);
    QFETCH(int, number);
    QFETCH(QString, suffix);
    QCOMPARE(naming.suffix(number), suffix);
    QCOMPARE(PieceName(QStringLiteral("/t/x"), naming, number),
             suffix.isEmpty() ? QString() : QStringLiteral("/t/x") + suffix);
    // Every name gives its number back.
    if (!suffix.isEmpty())
        QCOMPARE(naming.numberOf(suffix), number);
}

void TestPieceNames::notAPieceOfTheNaming_data()
{
    QTest::addColumn<PieceNaming>("naming");
    QTest::addColumn<QString>("suffix");

    const PieceNaming own(DefaultEnding);
    QTest::newRow("own, leading zero") << own << QStringLiteral(".Snabbed_01");
    QTest::newRow("own, zero") << own << QStringLiteral(".Snabbed_0");
    QTest::newRow("own, letter") << own << QStringLiteral(".Snabbed_3a");
    QTest::newRow("own, no number") << own << QStringLiteral(".Snabbed_");
    QTest::newRow("own, other case") << own << QStringLiteral(".SNABBED_1");
    QTest::newRow("own, beyond 32 bits") << own << QStringLiteral(".Snabbed_2147483648");
    const PieceNaming zeros2 = PieceNaming::OwnWithDigits(DefaultEnding, 2);
    QTest::newRow("2 digits, without zero") << zeros2 << QStringLiteral(".Snabbed_1");
    QTest::newRow("2 digits, three") << zeros2 << QStringLiteral(".Snabbed_001");
    QTest::newRow("2 digits, 00") << zeros2 << QStringLiteral(".Snabbed_00");
    const PieceNaming sevenZip = PieceNaming::Numbered(QStringLiteral("."), 3, 1);
    QTest::newRow("BASE.000 in a series from 1") << sevenZip << QStringLiteral(".000");
    QTest::newRow("BASE.01 in a series of 3 digits") << sevenZip << QStringLiteral(".01");
    QTest::newRow("BASE.0001 in a series of 3 digits") << sevenZip << QStringLiteral(".0001");
    QTest::newRow("BASE001 without the dot") << sevenZip << QStringLiteral("001");
    const PieceNaming letters = PieceNaming::Lettered(2);
    QTest::newRow("one letter") << letters << QStringLiteral("a");
    QTest::newRow("three letters") << letters << QStringLiteral("aaa");
    QTest::newRow("capitals") << letters << QStringLiteral("AB");
    QTest::newRow("digits") << letters << QStringLiteral("01");
    // Past xyz and x89 only the longer names are in a widening series;
    // a longer name needs its run of highest characters in front.
    const PieceNaming widening = PieceNaming::Widening(false);
    QTest::newRow("widening, xza") << widening << QStringLiteral("za");
    QTest::newRow("widening, xzz") << widening << QStringLiteral("zz");
    QTest::newRow("widening, xaaaa") << widening << QStringLiteral("aaaa");
    QTest::newRow("widening, xzzaaa") << widening << QStringLiteral("zzaaa");
    QTest::newRow("widening, xzaa") << widening << QStringLiteral("zaa");
    QTest::newRow("widening, xzzzz") << widening << QStringLiteral("zzzz");
    const PieceNaming wideningDigits = PieceNaming::Widening(true);
    QTest::newRow("widening, x90") << wideningDigits << QStringLiteral("90");
    QTest::newRow("widening, x99") << wideningDigits << QStringLiteral("99");
    QTest::newRow("widening, x0000") << wideningDigits << QStringLiteral("0000");
    QTest::newRow("widening, x9900") << wideningDigits << QStringLiteral("9900");
    QTest::newRow("widening, letters") << wideningDigits << QStringLiteral("ab");
    QTest::newRow("widening, x9000 without the dot")
        << PieceNaming::Widening(true, QStringLiteral(".")) << QStringLiteral("9000");
    QTest::newRow("widening, beyond 32 bits") << widening << QStringLiteral("zzzzzzzzzzzzzzaaaaaaaaaaaaaaaa");
}

void TestPieceNames::notAPieceOfTheNaming()
{
    QFETCH(PieceNaming, naming);
    QFETCH(QString, suffix);
    QCOMPARE(naming.numberOf(suffix), 0);
}

void TestPieceNames::namingForSplit_data()
{
    QTest::addColumn<int>("minimumDigits");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("no zeros") << 0 << qint64(12) << QStringLiteral(".Snabbed_1") << QStringLiteral(".Snabbed_12");
    QTest::newRow("as the count needs, 12") << 1 << qint64(12) << QStringLiteral(".Snabbed_01") << QStringLiteral(".Snabbed_12");
    QTest::newRow("as the count needs, 9") << 1 << qint64(9) << QStringLiteral(".Snabbed_1") << QStringLiteral(".Snabbed_9");
    QTest::newRow("as the count needs, 10") << 1 << qint64(10) << QStringLiteral(".Snabbed_01") << QStringLiteral(".Snabbed_10");
    QTest::newRow("as the count needs, limit") << 1 << qint64(32760) << QStringLiteral(".Snabbed_00001") << QStringLiteral(".Snabbed_32760");
    QTest::newRow("3 digits") << 3 << qint64(12) << QStringLiteral(".Snabbed_001") << QStringLiteral(".Snabbed_012");
    // Fewer digits than the count needs would not sort: the count decides.
    QTest::newRow("2 digits, 150 pieces") << 2 << qint64(150) << QStringLiteral(".Snabbed_001") << QStringLiteral(".Snabbed_150");
}

void TestPieceNames::namingForSplit()
{
    QFETCH(int, minimumDigits);
    QFETCH(qint64, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const PieceNaming naming = NamingForSplit(DefaultEnding, minimumDigits, count);
    QCOMPARE(naming.suffix(1), first);
    QCOMPARE(naming.suffix(int(count)), last);
    // With leading zeros, text order is number order.
    if (minimumDigits > 0) {
        for (int j = 1; j < count; j += qMax<int>(1, int(count / 50)))
            QVERIFY(naming.suffix(j) < naming.suffix(j + 1));
    }
}

void TestPieceNames::seriesIsWalkedByNumber()
{
    // Text order puts piece 10 before piece 9; only counting gives the series.
    const QString base = QStringLiteral("/tmp/Setup.exe");
    const QString ninth = PieceName(base, DefaultEnding, 9);
    const QString tenth = PieceName(base, DefaultEnding, 10);
    QVERIFY(tenth < ninth);
    QCOMPARE(tenth, ninth.chopped(1) + QStringLiteral("10"));
}

void TestPieceNames::fileNamePart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder and name") << QStringLiteral("/home/u/Setup.exe")
                                     << QStringLiteral("Setup.exe");
    QTest::newRow("in root") << QStringLiteral("/Setup.exe") << QStringLiteral("Setup.exe");
    QTest::newRow("no separator") << QStringLiteral("Setup.exe") << QStringLiteral("Setup.exe");
    QTest::newRow("trailing separator") << QStringLiteral("/home/u/") << QString();
    QTest::newRow("root alone") << QStringLiteral("/") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("piece name") << QStringLiteral("/m/a.Snabbed_12")
                                << QStringLiteral("a.Snabbed_12");
}

void TestPieceNames::fileNamePart()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileNamePart(path), expected);
}

void TestPieceNames::joinFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder") << QStringLiteral("/tmp") << QStringLiteral("Setup.exe")
                            << QStringLiteral("/tmp/Setup.exe");
    QTest::newRow("root, no doubled separator") << QStringLiteral("/") << QStringLiteral("Setup.exe")
                                                << QStringLiteral("/Setup.exe");
    QTest::newRow("folder ending in separator") << QStringLiteral("/tmp/")
                                                << QStringLiteral("Setup.exe")
                                                << QStringLiteral("/tmp/Setup.exe");
    QTest::newRow("empty name") << QStringLiteral("/tmp") << QString() << QStringLiteral("/tmp/");
    QTest::newRow("root, empty name") << QStringLiteral("/") << QString() << QStringLiteral("/");
}

void TestPieceNames::joinFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(JoinFolder(folder, name), expected);
}

void TestPieceNames::folderOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder") << QStringLiteral("/tmp/Setup.exe") << QStringLiteral("/tmp");
    QTest::newRow("deeper") << QStringLiteral("/a/b/c") << QStringLiteral("/a/b");
    QTest::newRow("root keeps separator") << QStringLiteral("/Setup.exe") << QStringLiteral("/");
    QTest::newRow("no separator") << QStringLiteral("Setup.exe") << QString();
#ifndef Q_OS_WIN
    // A colon is an ordinary character in a name here, not a drive.
    QTest::newRow("colon in name") << QStringLiteral("c:/Setup.exe") << QStringLiteral("c:");
#endif
}

void TestPieceNames::folderOf()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FolderOf(path), expected);
    // A folder and its file name join back into the path.
    if (!expected.isEmpty())
        QCOMPARE(JoinFolder(FolderOf(path), FileNamePart(path)), path);
}

void TestPieceNames::resizeKeepsAndZeroFills()
{
    Convert job;
    job.ResizePieceSizes(3);
    QCOMPARE(job.PieceSizes.size(), 4);
    job.PieceSizes[1] = 10;
    job.PieceSizes[3] = 30;
    job.ResizePieceSizes(5);
    QCOMPARE(job.PieceSizes, (QList<qint64>{0, 10, 0, 30, 0, 0}));
    job.ResizePieceSizes(1);
    QCOMPARE(job.PieceSizes, (QList<qint64>{0, 10}));
    job.ResizePieceSizes(0);
    QCOMPARE(job.PieceSizes.size(), 1);
}

QTEST_APPLESS_MAIN(TestPieceNames)
#include "tst_piecenames.moc"

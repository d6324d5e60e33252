#include "base/Drives.h"
#include "TestFiles.h"
#include "i18n/Help.h"
#include "OddPieces.h"
#include "split/PieceNames.h"
#include "join/Series.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

// Writes a file of size bytes; false when it could not be written whole.
bool writeFile(const QString &path, qint64 size)
{
    return TestFiles::writeFile(path, QByteArray(size, 'x'));
}

} // namespace

// Locating a piece series: its base path from any one piece, whether its
// length is asked or counted, and counting and measuring it.
class TestSeries : public QObject
{
    Q_OBJECT

private slots:
    void derivePieceBase_data();
    void derivePieceBase();
    void countMustBeAsked_data();
    void countMustBeAsked();
    void countSeries_data();
    void countSeries();
    void anyPieceGivesTheSameSeries();
    void locateSeries_data();
    void locateSeries();
    void folderEndsTheSeries();
    void oddPieceIsNamed_data();
    void oddPieceIsNamed();
    void linkToAFileIsAPiece();
    void relativeBaseCountsFromTheWorkingFolder();
};

void TestSeries::derivePieceBase_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("base");

    const QString snabbed = DefaultEnding;

    QTest::newRow("first piece") << QStringLiteral("/T/Setup.exe.Snabbed_1") << snabbed
                                 << QStringLiteral("/T/Setup.exe");
    QTest::newRow("two-digit number") << QStringLiteral("/T/Setup.exe.Snabbed_12") << snabbed
                                      << QStringLiteral("/T/Setup.exe");
    QTest::newRow("ending twice, later one") << QStringLiteral("/T/a.Snabbed_1.Snabbed_2")
                                             << snabbed << QStringLiteral("/T/a.Snabbed_1");
    QTest::newRow("nothing after the ending") << QStringLiteral("/T/Setup.exe.Snabbed_")
                                              << snabbed << QString();
    QTest::newRow("other letter case") << QStringLiteral("/T/SETUP.EXE.SNABBED_1") << snabbed
                                       << QString();
    QTest::newRow("no ending at all") << QStringLiteral("/T/Setup.exe") << snabbed << QString();
    // The same shapes as written on the system the program was designed for.
    QTest::newRow("drive path") << QStringLiteral("C:\\T\\Setup.exe.Snabbed_1") << snabbed
                                << QStringLiteral("C:\\T\\Setup.exe");
    QTest::newRow("drive path, two digits") << QStringLiteral("C:\\T\\Setup.exe.Snabbed_12")
                                            << snabbed << QStringLiteral("C:\\T\\Setup.exe");
    QTest::newRow("drive path, ending twice") << QStringLiteral("C:\\T\\a.Snabbed_1.Snabbed_2")
                                              << snabbed << QStringLiteral("C:\\T\\a.Snabbed_1");
    QTest::newRow("drive path, bare ending") << QStringLiteral("C:\\T\\Setup.exe.Snabbed_")
                                             << snabbed << QString();
    QTest::newRow("drive path, upper case") << QStringLiteral("C:\\T\\SETUP.EXE.SNABBED_1")
                                            << snabbed << QString();
    // The last occurrence has nothing after it, so the one before counts.
    QTest::newRow("ending repeated at the end") << QStringLiteral("/T/x.Snabbed_.Snabbed_")
                                                << snabbed << QStringLiteral("/T/x");
    QTest::newRow("any character after the ending") << QStringLiteral("/T/x.Snabbed_a")
                                                    << snabbed << QStringLiteral("/T/x");
    QTest::newRow("piece in the root") << QStringLiteral("/Setup.exe.Snabbed_3") << snabbed
                                       << QStringLiteral("/Setup.exe");
    QTest::newRow("ending at the start") << QStringLiteral(".Snabbed_1") << snabbed << QString();
    QTest::newRow("shorter than the ending") << QStringLiteral("_1") << snabbed << QString();
    QTest::newRow("empty path") << QString() << snabbed << QString();
    QTest::newRow("own ending") << QStringLiteral("/m/film.avi.part7") << QStringLiteral(".part")
                                << QStringLiteral("/m/film.avi");
    QTest::newRow("overlapping occurrences") << QStringLiteral("xaaa") << QStringLiteral("aa")
                                             << QStringLiteral("x");
    QTest::newRow("empty ending") << QStringLiteral("/T/Setup.exe") << QString() << QString();
}

void TestSeries::derivePieceBase()
{
    QFETCH(QString, chosen);
    QFETCH(QString, ending);
    QFETCH(QString, base);
    QCOMPARE(DerivePieceBase(chosen, ending), base);
}

void TestSeries::countMustBeAsked_data()
{
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<bool>("onDiskette");
    QTest::addColumn<bool>("asked");

    QTest::newRow("always, fixed disk") << 0 << false << true;
    QTest::newRow("always, diskette") << 0 << true << true;
    QTest::newRow("sometimes, diskette") << 1 << true << true;
    QTest::newRow("sometimes, fixed disk") << 1 << false << false;
    QTest::newRow("never, diskette") << 2 << true << false;
    QTest::newRow("never, fixed disk") << 2 << false << false;
}

void TestSeries::countMustBeAsked()
{
    QFETCH(int, pauseMode);
    QFETCH(bool, onDiskette);
    QFETCH(bool, asked);

    const QString base = QStringLiteral("/media/floppy/Setup.exe");
    QStringList probed;
    const DisketteProbe previous = SetDisketteProbe([&](const QString &pieceBase) {
        probed.append(pieceBase);
        return onDiskette;
    });
    const bool result = CountMustBeAsked(PauseModeFrom(pauseMode), base);
    SetDisketteProbe(previous);

    QCOMPARE(result, asked);
    // Only the "sometimes" mode looks at where the pieces are.
    QCOMPARE(probed, pauseMode == 1 ? QStringList{base} : QStringList{});
}

void TestSeries::countSeries_data()
{
    QTest::addColumn<QList<qint64>>("present");   // size of piece n at index n - 1; -1 for none
    QTest::addColumn<bool>("firstFound");
    QTest::addColumn<QList<qint64>>("counted");
    QTest::addColumn<int>("firstMissing");

    QTest::newRow("three pieces") << QList<qint64>{5, 3, 7} << true << QList<qint64>{5, 3, 7} << 4;
    QTest::newRow("zero-length piece 2 counted") << QList<qint64>{5, 0, 7} << true
                                                 << QList<qint64>{5, 0, 7} << 4;
    QTest::newRow("gap after piece 2") << QList<qint64>{1, 2, -1, 4} << true
                                       << QList<qint64>{1, 2} << 3;
    QTest::newRow("single piece") << QList<qint64>{9} << true << QList<qint64>{9} << 2;
    QTest::newRow("zero-length single piece") << QList<qint64>{0} << true << QList<qint64>{0} << 2;
    QTest::newRow("piece 1 missing") << QList<qint64>{-1, 2, 3} << false << QList<qint64>{} << 1;
    QTest::newRow("no pieces") << QList<qint64>{} << false << QList<qint64>{} << 1;
    QTest::newRow("past nine") << QList<qint64>(11, 1) << true << QList<qint64>(11, 1) << 12;

    // Past the first 1,024 pieces a series is measured in blocks of 1,024
    // on several threads; the sizes must still come in the series' order.
    const auto sizesUpTo = [](int count, int missing = 0) {
        QList<qint64> sizes;
        for (int n = 1; n <= count; ++n)
            sizes << (n == missing ? -1 : qint64(n % 7));
        return sizes;
    };
    QTest::newRow("long series") << sizesUpTo(4500) << true << sizesUpTo(4500) << 4501;
    QTest::newRow("long series ending at a block's end")
        << sizesUpTo(3072) << true << sizesUpTo(3072) << 3073;
    QTest::newRow("gap in a later block, pieces beyond it")
        << sizesUpTo(4500, 2900) << true << sizesUpTo(2899) << 2900;
    QTest::newRow("gap at the first piece measured in blocks")
        << sizesUpTo(3000, 1025) << true << sizesUpTo(1024) << 1025;
}

void TestSeries::countSeries()
{
    QFETCH(QList<qint64>, present);
    QFETCH(bool, firstFound);
    QFETCH(QList<qint64>, counted);
    QFETCH(int, firstMissing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("Setup.exe"));
    for (int n = 1; n <= present.size(); ++n) {
        if (present.at(n - 1) >= 0)
            QVERIFY(writeFile(PieceName(base, DefaultEnding, n), present.at(n - 1)));
    }

    const SeriesCount series = CountSeries(base, DefaultEnding);
    QCOMPARE(series.firstFound, firstFound);
    QCOMPARE(series.count(), int(counted.size()));
    QCOMPARE(series.sizes.size(), counted.size() + 1);
    QCOMPARE(series.sizes.mid(1), counted);
    QCOMPARE(series.total, std::accumulate(counted.begin(), counted.end(), qint64(0)));
    QCOMPARE(series.firstMissing, PieceName(base, DefaultEnding, firstMissing));
}

void TestSeries::anyPieceGivesTheSameSeries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("Setup.exe"));
    for (int n = 1; n <= 12; ++n)
        QVERIFY(writeFile(PieceName(base, DefaultEnding, n), n));

    const QString fromFirst = DerivePieceBase(PieceName(base, DefaultEnding, 1), DefaultEnding);
    for (int chosen : {7, 12}) {
        QCOMPARE(DerivePieceBase(PieceName(base, DefaultEnding, chosen), DefaultEnding),
                 fromFirst);
    }
    QCOMPARE(fromFirst, base);

    const SeriesCount series = CountSeries(fromFirst, DefaultEnding);
    QCOMPARE(series.count(), 12);
    QCOMPARE(series.total, qint64(12 * 13 / 2));
    QCOMPARE(series.sizes.at(10), qint64(10));
}

// Every naming form, found from each of its pieces: the files in the
// folder, the base name found, the pattern after it, whether the big file
// needs a name, and the count.
void TestSeries::locateSeries_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("needsName");
    QTest::addColumn<int>("count");

    const auto names = [](const QString &prefix, std::initializer_list<const char *> suffixes) {
        QStringList list;
        for (const char *suffix : suffixes)
            list.append(prefix + QLatin1String(suffix));
        return list;
    };
    QStringList twelve;
    QStringList twelveZeros;
    for (int j = 1; j <= 12; ++j) {
        twelve << QStringLiteral("Setup.exe.Snabbed_%1").arg(j);
        twelveZeros << QStringLiteral("Setup.exe.Snabbed_%1").arg(j, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("own") << twelve << "Setup.exe" << ".Snabbed_*" << false << 12;
    QTest::newRow("own with leading zeros") << twelveZeros << "Setup.exe" << ".Snabbed_*" << false << 12;
    QTest::newRow("own, 3 digits") << names(QStringLiteral("a.Snabbed_"), {"001", "002", "003"})
                                   << "a" << ".Snabbed_*" << false << 3;
    QTest::newRow("7-Zip volumes") << names(QStringLiteral("file.zip."), {"001", "002", "003"})
                                   << "file.zip" << ".*" << false << 3;
    QTest::newRow("from .000") << names(QStringLiteral("big.bin."), {"000", "001", "002"})
                               << "big.bin" << ".*" << false << 3;
    QTest::newRow("one digit") << names(QStringLiteral("d.tar."), {"1", "2"}) << "d.tar" << ".*" << false << 2;
    QTest::newRow("four digits") << names(QStringLiteral("d.tar."), {"0001", "0002"})
                                 << "d.tar" << ".*" << false << 2;
    QTest::newRow("GNU letters") << names(QStringLiteral("x"), {"aa", "ab", "ac"}) << "x" << "*" << true << 3;
    QTest::newRow("GNU letters, own prefix") << names(QStringLiteral("big.bin"), {"aa", "ab", "ac"})
                                             << "big.bin" << "*" << false << 3;
    QTest::newRow("GNU letters, 3") << names(QStringLiteral("x"), {"aaa", "aab"}) << "x" << "*" << true << 2;
    QTest::newRow("GNU digits") << names(QStringLiteral("x"), {"00", "01", "02"}) << "x" << "*" << true << 3;
    QTest::newRow("GNU digits, own prefix") << names(QStringLiteral("part"), {"00", "01"})
                                            << "part" << "*" << false << 2;
    // The series ends at the first gap, whatever its names.
    QTest::newRow("7-Zip volumes with a gap") << names(QStringLiteral("f.7z."), {"001", "002", "004"})
                                              << "f.7z" << ".*" << false << 2;
    QTest::newRow("letters with a gap") << names(QStringLiteral("x"), {"aa", "ab", "ad"}) << "x" << "*" << true << 2;

    // GNU split without -a makes its names longer past xyz and x89 (xzaaa,
    // x9000); with -a 2 it goes on to xzz and x99.
    const auto gnu = [](const QString &prefix, int count, char low, char high) {
        QStringList list;
        const int radix = high - low + 1;
        for (int first = 0; first < radix - 1 && list.size() < count; ++first)
            for (int second = 0; second < radix && list.size() < count; ++second)
                list << prefix + QLatin1Char(char(low + first)) + QLatin1Char(char(low + second));
        for (int n = 0; list.size() < count; ++n) {
            QString longer = QLatin1Char(high) + QString(3, QLatin1Char(low));
            for (int at = 3, rest = n; at >= 1; --at, rest /= radix)
                longer[at] = QLatin1Char(char(low + rest % radix));
            list << prefix + longer;
        }
        return list;
    };
    QTest::newRow("GNU letters past xyz") << gnu(QStringLiteral("x"), 700, 'a', 'z') << "x" << "*" << true << 700;
    QTest::newRow("GNU digits past x89") << gnu(QStringLiteral("x"), 100, '0', '9') << "x" << "*" << true << 100;
    QTest::newRow("GNU digits past 89, own prefix")
        << gnu(QStringLiteral("big.bin."), 100, '0', '9') << "big.bin" << ".*" << false << 100;
    QStringList fixedLetters;
    for (char first = 'a'; first <= 'z'; ++first)
        for (char second = 'a'; second <= 'z'; ++second)
            fixedLetters << QStringLiteral("x") + QLatin1Char(first) + QLatin1Char(second);
    QTest::newRow("GNU letters -a 2 to xzz") << fixedLetters << "x" << "*" << true << 676;
    QStringList gapAtLonger = gnu(QStringLiteral("x"), 660, 'a', 'z');
    gapAtLonger.removeAt(650);
    QTest::newRow("GNU letters past xyz, gap at xzaaa") << gapAtLonger << "x" << "*" << true << 650;
}

void TestSeries::locateSeries()
{
    QFETCH(QStringList, files);
    QFETCH(QString, base);
    QFETCH(QString, pattern);
    QFETCH(bool, needsName);
    QFETCH(int, count);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : files)
        QVERIFY(writeFile(dir.filePath(name), 10));
    for (const QString &chosen : files) {
        const LocatedSeries located = LocateSeries(dir.filePath(chosen), DefaultEnding);
        QCOMPARE(located.pieceBase, dir.filePath(base));
        QCOMPARE(located.naming.pattern(), pattern);
        QCOMPARE(located.needsName, needsName);
        const SeriesCount series = CountSeries(located.pieceBase, located.naming);
        QCOMPARE(series.count(), count);
        QCOMPARE(series.total, qint64(10 * count));
        QCOMPARE(PieceName(located.pieceBase, located.naming, 1), dir.filePath(files.first()));
    }
}

void TestSeries::folderEndsTheSeries()
{
    // Something under a piece's name that is not a file cannot be opened as
    // a piece: the series ends before it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("Setup.exe"));
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 1), 4));
    QVERIFY(QDir().mkdir(PieceName(base, DefaultEnding, 2)));
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 3), 4));

    const SeriesCount series = CountSeries(base, DefaultEnding);
    QCOMPARE(series.count(), 1);
    QCOMPARE(series.total, qint64(4));
    QCOMPARE(series.firstMissing, PieceName(base, DefaultEnding, 2));
}

void TestSeries::oddPieceIsNamed_data()
{
    OddPieces::addColumn();
    OddPieces::addRows();
}

void TestSeries::oddPieceIsNamed()
{
    // What lies under piece 2's name is not a file to read, yet the series
    // does not end there: the count says so, and the text names it, whether
    // or not a piece 3 follows.
    QFETCH(int, kind);
    Help().FillCatalogue(DefaultEnding);
    for (const bool higherPiece : {true, false}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.filePath(QStringLiteral("s.bin"));
        QVERIFY(writeFile(PieceName(base, DefaultEnding, 1), 1000));
        QVERIFY(OddPieces::make(kind, PieceName(base, DefaultEnding, 2)));
        if (higherPiece)
            QVERIFY(writeFile(PieceName(base, DefaultEnding, 3), 1000));

        const SeriesCount series = CountSeries(base, DefaultEnding);
        QCOMPARE(series.count(), 1);
        QCOMPARE(series.notRegular, 2);
        QCOMPARE(NotRegularPieceText(series),
                 QStringLiteral("This smaller file is not a regular file (a link that points nowhere, a "
                                "folder, a pipe, a socket or a device): ")
                     + PieceName(base, DefaultEnding, 2));
    }
}

void TestSeries::linkToAFileIsAPiece()
{
    // A link to a regular file is read as the file; a missing number is no
    // odd piece.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("s.bin"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("elsewhere")), 7));
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 1), 5));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), PieceName(base, DefaultEnding, 2)));
    const SeriesCount series = CountSeries(base, DefaultEnding);
    QCOMPARE(series.count(), 2);
    QCOMPARE(series.total, qint64(12));
    QCOMPARE(series.notRegular, 0);
    QVERIFY(NotRegularPieceText(series).isEmpty());
}

void TestSeries::relativeBaseCountsFromTheWorkingFolder()
{
    // A piece base without a folder names pieces in the working folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(writeFile(PieceName(QStringLiteral("Setup.exe"), DefaultEnding, n), 10 * n));
    const SeriesCount series = CountSeries(QStringLiteral("Setup.exe"), DefaultEnding);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(series.count(), 3);
    QCOMPARE(series.total, qint64(60));
    QCOMPARE(series.firstMissing, PieceName(QStringLiteral("Setup.exe"), DefaultEnding, 4));
}

QTEST_APPLESS_MAIN(TestSeries)
#include "tst_series.moc"

#include "Convert.h"
#include "PieceNames.h"

#include <QTest>

// Piece names, file-name parts and the joining of folders and names.
class TestPieceNames : public QObject
{
    Q_OBJECT

private slots:
    void pieceName_data();
    void pieceName();
    void seriesIsWalkedByNumber();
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

#include "check/CheckFile.h"
#include "split/Convert.h"
#include "transfer/Engine.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "check/Sha256.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The check file's part in a split and a join, on the engine.
class TestSeriesCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void splitWritesSumsOfWhatWasCopied();
    void failedSplitAndTheEarlierCheckFile_data();
    void failedSplitAndTheEarlierCheckFile();
    void joinComparesBeforeWriting_data();
    void joinComparesBeforeWriting();
    void noCheckFileNoObserver();

private:
    QString path(const QString &name) const { return m_folder->filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const;
    // A check file listing pieces 1..count of "s" with sums of "j".
    void writeCheckFile(int count) const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSeriesCheck::initTestCase()
{
    Help().FillCatalogue(DefaultEnding);
}

void TestSeriesCheck::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestSeriesCheck::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestSeriesCheck::writeCheckFile(int count) const
{
    QList<CheckEntry> entries;
    for (int j = 1; j <= count; ++j) {
        Sha256 sum;
        const QByteArray bytes = QByteArray::number(j);
        sum.add(bytes.constData(), bytes.size());
        entries.append({sum.result(), QStringLiteral("s.Snabbed_%1").arg(j)});
    }
    QVERIFY(WriteCheckFile(CheckFilePath(path(QStringLiteral("s")), DefaultEnding),
                           FormatCheckFile(entries)));
}

void TestSeriesCheck::splitWritesSumsOfWhatWasCopied()
{
    QByteArray content(250000, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    write(QStringLiteral("big"), content);
    Convert job;
    job.BigPath = path(QStringLiteral("big"));
    job.PieceBase = path(QStringLiteral("s"));
    job.PieceCount = 3;
    job.PieceSizes = {0, 100000, 100000, 50000};
    SplitCheck check(true, job, DefaultEnding);
    QVERIFY(check.observer());
    const int outcome = Engine::Split(job, {.bufferLimit = 4096, .observer = check.observer()}).code;
    QCOMPARE(outcome, 0);
    QCOMPARE(check.finish(job, outcome, false), SplitCheck::Result::Written);
    QCOMPARE(check.path(), path(QStringLiteral("s.Snabbed.sha256")));
    QCOMPARE(SplitDoneText(SplitCheck::Result::Written, check.path()), Msg(37));

    QFile file(check.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<QList<CheckEntry>> entries = ParseCheckFile(file.readAll());
    QVERIFY(entries);
    QCOMPARE(entries->size(), 4);
    for (int j = 1; j <= 3; ++j) {
        QCOMPARE(entries->at(j - 1).name, QStringLiteral("s.Snabbed_%1").arg(j));
        QCOMPARE(entries->at(j - 1).sum, Sha256::ofFile(path(QStringLiteral("s.Snabbed_%1").arg(j))));
    }
    QCOMPARE(entries->at(3).name, QStringLiteral("s"));
    QCOMPARE(entries->at(3).sum, Sha256::ofFile(job.BigPath));
}

void TestSeriesCheck::failedSplitAndTheEarlierCheckFile_data()
{
    QTest::addColumn<bool>("bigFileThere");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing written: kept") << false << true;
    QTest::newRow("piece 1 written over: removed") << true << false;
}

// A split that fails leaves the check file of an earlier series of that name
// as long as it has not touched that series' pieces.
void TestSeriesCheck::failedSplitAndTheEarlierCheckFile()
{
    QFETCH(bool, bigFileThere);
    QFETCH(bool, kept);
    write(QStringLiteral("s.Snabbed_1"), "1");
    writeCheckFile(1);
    if (bigFileThere)
        write(QStringLiteral("big"), QByteArray(3000, 'b'));
    // Piece 2 cannot be created: a folder has its name.
    QVERIFY(QDir().mkdir(path(QStringLiteral("s.Snabbed_2"))));
    Convert job;
    job.BigPath = path(QStringLiteral("big"));
    job.PieceBase = path(QStringLiteral("s"));
    job.PieceCount = 2;
    job.PieceSizes = {0, 2000, 1000};
    SplitCheck check(true, job, DefaultEnding);
    const int outcome = Engine::Split(job, {.bufferLimit = 4096, .observer = check.observer()}).code;
    QCOMPARE(outcome, bigFileThere ? 2 : -89);
    QCOMPARE(check.finish(job, outcome, false), SplitCheck::Result::NotSplit);
    QCOMPARE(QFile::exists(check.path()), kept);
}

void TestSeriesCheck::joinComparesBeforeWriting_data()
{
    QTest::addColumn<int>("listed");   // 0: a check file of other pieces
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("pieceCount");
    QTest::addColumn<int>("message");   // 0: the join may go ahead
    QTest::addColumn<QStringList>("named");
    const QString third = QStringLiteral("s.Snabbed_3");
    const QString fourth = QStringLiteral("s.Snabbed_4");
    QTest::newRow("matches") << 4 << QList<int>{1, 2, 3, 4} << 4 << 0 << QStringList();
    QTest::newRow("two missing at the end")
        << 4 << QList<int>{1, 2} << 2 << 404 << QStringList{third, fourth};
    QTest::newRow("gap before a present piece")
        << 4 << QList<int>{1, 2, 4} << 2 << 404 << QStringList{third};
    QTest::newRow("count given for pieces on other disks")
        << 4 << QList<int>{1, 2, 3, 4} << 3 << 404 << QStringList{fourth};
    QTest::newRow("two stale pieces")
        << 2 << QList<int>{1, 2, 3, 4} << 4 << 405 << QStringList{third, fourth};
    QTest::newRow("check file of other pieces")
        << 0 << QList<int>{1, 2} << 2 << 408 << QStringList{QStringLiteral("s.Snabbed.sha256")};
}

void TestSeriesCheck::joinComparesBeforeWriting()
{
    QFETCH(int, listed);
    QFETCH(QList<int>, present);
    QFETCH(int, pieceCount);
    QFETCH(int, message);
    QFETCH(QStringList, named);
    for (int j : present)
        write(QStringLiteral("s.Snabbed_%1").arg(j), QByteArray::number(j));
    if (listed > 0)
        writeCheckFile(listed);
    else
        write(QStringLiteral("s.Snabbed.sha256"),
              FormatCheckFile({{QByteArray(32, 'x'), QStringLiteral("t.Snabbed_1")}}));

    JoinCheck check(path(QStringLiteral("s")), DefaultEnding, pieceCount, false);
    QVERIFY(check.present());
    if (message == 0) {
        QVERIFY(check.refusal().isEmpty());
        QVERIFY(check.observer());
        return;
    }
    QStringList expected;
    for (const QString &name : named)
        expected.append(Msg(message) + path(name));
    expected.append(Msg(407));
    QCOMPARE(check.refusal(), expected.join(QLatin1Char('\n')));
    QVERIFY(!check.observer());
}

void TestSeriesCheck::noCheckFileNoObserver()
{
    write(QStringLiteral("s.Snabbed_1"), "1");
    JoinCheck check(path(QStringLiteral("s")), DefaultEnding, 1, false);
    QVERIFY(!check.present());
    QVERIFY(check.refusal().isEmpty());
    QVERIFY(!check.observer());
    QCOMPARE(check.damagedPiece(), 0);
    QVERIFY(check.damageText().isEmpty());
}

QTEST_GUILESS_MAIN(TestSeriesCheck)
#include "tst_seriescheck.moc"

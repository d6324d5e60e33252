#include "check/CheckFile.h"
#include "split/Convert.h"
#include "base/Drives.h"
#include "jobs/JobQuestions.h"
#include "jobs/JoinJob.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "jobs/SplitJob.h"
#include "TestFiles.h"
#include "transfer/TransferUi.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

using namespace TestFiles;

// The jobs as both front ends run them: prepare, transfer, finish, with
// the decisions each takes once before anything is written.
class TestJobs : public QObject
{
    Q_OBJECT

private slots:
    void mediaAreLookedAtOnce_data();
    void mediaAreLookedAtOnce();
    void checkFileHasOneLimitForEveryReader_data();
    void checkFileHasOneLimitForEveryReader();

private:
    QTemporaryDir m_folder;
};

namespace {

// Says Yes to every question of the engine and counts those for a medium.
class CountingUi final : public TransferUi
{
public:
    void pieceStarted(int, const QString &, qint64) override {}
    Answer askYesNo(const QString &, const QString &, Icon) override
    {
        ++questions;
        return Answer::Yes;
    }
    int questions = 0;
};

} // namespace

void TestJobs::mediaAreLookedAtOnce_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("firstAnswer");   // the probe's first answer; it changes at each look
    QTest::newRow("split, first seen removable") << true << true;
    QTest::newRow("split, first seen fixed") << true << false;
    QTest::newRow("join, first seen removable") << false << true;
    QTest::newRow("join, first seen fixed") << false << false;
}

// A medium that seems to change between two looks (a probe whose answer
// flips each time) gets one answer per job: the pause before each piece
// follows the first look, for every piece, and each place is looked at
// once.
void TestJobs::mediaAreLookedAtOnce()
{
    QFETCH(bool, splitting);
    QFETCH(bool, firstAnswer);
    const QString folder = m_folder.filePath(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    // A join rebuilds the big file in a folder of its own: a second place to look at.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/out")));
    const QString base = folder + QStringLiteral("/big.bin");
    const QString big = splitting ? base : folder + QStringLiteral("/out/big.bin");
    const QByteArray data = pattern(9000, 3);
    QStringList looked;
    bool answer = firstAnswer;
    const DisketteProbe previous = SetDisketteProbe([&](const QString &place) {
        looked << place;
        answer = !answer;
        return !answer;
    });
    CountingUi ui;
    Convert job;
    job.Ui = &ui;
    job.BigPath = big;
    job.PieceBase = base;
    job.PieceCount = 3;
    job.ResizePieceSizes(3);
    for (int j = 1; j <= 3; ++j)
        job.PieceSizes[j] = 3000;
    TransferOptions options;
    options.pauseMode = PauseMode::RemovableOnly;
    AnsweredBy yes([](const JobQuestion &) { return true; });
    int code = -1;
    if (splitting) {
        QVERIFY(writeFile(big, data));
        job.BigSize = data.size();
        SplitJob split(job, SplitSettings{options, false});
        QVERIFY(split.prepare(yes));
        code = split.transfer().code;
        split.finish();
    } else {
        for (int j = 1; j <= 3; ++j)
            QVERIFY(writeFile(PieceName(base, DefaultEnding, j), data.mid((j - 1) * 3000, 3000)));
        JoinJob join(job, JoinSettings{options, false});
        QVERIFY(join.prepare(yes));
        code = join.transfer().code;
        join.finish();
    }
    SetDisketteProbe(previous);
    QCOMPARE(code, 0);
    QCOMPARE(ui.questions, firstAnswer ? 3 : 0);
    QCOMPARE(looked.size(), splitting ? 1 : 2);
    QCOMPARE(looked.first(), base);
    QCOMPARE(readFile(splitting ? PieceName(base, DefaultEnding, 2) : big),
             splitting ? data.mid(3000, 3000) : data);
}

void TestJobs::checkFileHasOneLimitForEveryReader_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("64 MiB") << (qint64(64) << 20) << true;
    QTest::newRow("a byte more") << (qint64(64) << 20) + 1 << false;
}

// A check file is read by one rule for the join, its check and a join that
// goes on: one of more than 64 MiB is unfit for each alike (it was once
// read in part for the sums of a resume, whole or not at all for the join).
void TestJobs::checkFileHasOneLimitForEveryReader()
{
    QFETCH(qint64, size);
    QFETCH(bool, fits);
    const QString folder = m_folder.filePath(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/v.bin");
    const QByteArray data = pattern(6000, 5);
    QByteArray lines;
    QList<QByteArray> sums{QByteArray()};
    for (int j = 1; j <= 2; ++j) {
        const QByteArray piece = data.mid((j - 1) * 3000, 3000);
        QVERIFY(writeFile(PieceName(base, DefaultEnding, j), piece));
        sums << QCryptographicHash::hash(piece, QCryptographicHash::Sha256);
        lines += sums.last().toHex() + "  " + FileNamePart(PieceName(base, DefaultEnding, j)).toUtf8() + '\n';
    }
    // Blank lines, which every reader passes over, up to the size.
    lines += QByteArray(size - lines.size(), '\n');
    QVERIFY(writeFile(CheckFilePath(base, DefaultEnding), lines));

    QCOMPARE(CheckFileSums(base, DefaultEnding), fits ? sums : QList<QByteArray>());
    CheckList list;
    QCOMPARE(ReadCheckList(CheckFilePath(base, DefaultEnding), base, DefaultEnding, list),
             fits ? CheckFileFound::Read : CheckFileFound::Unfit);
    JoinCheck check(base, DefaultEnding, 2, false);
    QCOMPARE(check.sums(), fits ? sums : QList<QByteArray>());
    QCOMPARE(check.refusal().isEmpty(), fits);
}

QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"

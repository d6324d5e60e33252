#include "check/CheckFile.h"
#include "split/Convert.h"
#include "base/Drives.h"
#include "jobs/JobQuestions.h"
#include "jobs/JoinJob.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "jobs/SeriesChoice.h"
#include "jobs/SplitJob.h"
#include "i18n/MessageTexts.h"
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
    void seriesIsLocatedAndCounted_data();
    void seriesIsLocatedAndCounted();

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

void TestJobs::seriesIsLocatedAndCounted_data()
{
    // What lies in the folder (pieces 1..3 of 1000 bytes but for the change
    // named), the piece chosen, the count given (0: counted), and what both
    // front ends get: the count, or the words why the series cannot be
    // joined ("piece N" stands for that piece's path).
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("problem");
    QTest::newRow("counted from piece 1") << QString() << "v.bin.Snabbed_2" << 0 << 3 << QString();
    QTest::newRow("chosen piece not there") << QString() << "v.bin.Snabbed_7" << 0 << 0 << "95 piece 7";
    QTest::newRow("no piece's name") << QString() << "v.bin" << 0 << 0 << "not a piece";
    QTest::newRow("first piece gone") << "gone 1" << "v.bin.Snabbed_2" << 0 << 0 << "95 piece 1";
    QTest::newRow("first pieces in a partly rebuilt file")
        << "gone 1 partial" << "v.bin.Snabbed_2" << 0 << 3 << QString();
    QTest::newRow("a folder under a piece's name") << "folder 2" << "v.bin.Snabbed_1" << 0 << 0 << "750 piece 2";
    QTest::newRow("as many as given") << QString() << "v.bin.Snabbed_1" << 3 << 3 << QString();
    QTest::newRow("fewer than given") << QString() << "v.bin.Snabbed_1" << 4 << 0 << "95 piece 4";
    QTest::newRow("more than given") << QString() << "v.bin.Snabbed_1" << 2 << 0 << "902 piece 3";
    QTest::newRow("given across media") << "media" << "v.bin.Snabbed_1" << 5 << 5 << QString();
}

// How the window and snabber-cli find the series of a chosen piece: the
// same functions, the same words.
void TestJobs::seriesIsLocatedAndCounted()
{
    QFETCH(QString, change);
    QFETCH(QString, chosen);
    QFETCH(int, given);
    QFETCH(int, count);
    QFETCH(QString, problem);
    const QString folder = m_folder.filePath(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/v.bin");
    const QByteArray data = pattern(3000, 9);
    for (int j = 1; j <= 3; ++j)
        QVERIFY(writeFile(PieceName(base, DefaultEnding, j), data.mid((j - 1) * 1000, 1000)));
    if (problem == QLatin1String("not a piece"))
        QVERIFY(writeFile(folder + QLatin1Char('/') + chosen, data));
    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("gone"))
        QVERIFY(QFile::remove(PieceName(base, DefaultEnding, words.value(1).toInt())));
    if (words.contains(QStringLiteral("partial")))
        QVERIFY(writeFile(base + QStringLiteral(".partial"), data.left(1000)));
    if (words.value(0) == QLatin1String("folder")) {
        const QString piece = PieceName(base, DefaultEnding, words.value(1).toInt());
        QVERIFY(QFile::remove(piece));
        QVERIFY(QDir().mkpath(piece));
    }
    const auto piecePath = [&](const QString &text) {
        const QStringList parts = text.split(QStringLiteral(" piece "));
        return Msg(parts[0].toInt()) + PieceName(base, DefaultEnding, parts[1].toInt());
    };

    ChosenSeries series = LocateChosenSeries(folder + QLatin1Char('/') + chosen, DefaultEnding);
    if (problem == QLatin1String("not a piece")) {
        QVERIFY(series.problem.isEmpty());
        QVERIFY(series.pieceBase.isEmpty());
        return;
    }
    if (chosen.endsWith(QLatin1String("_7"))) {
        QCOMPARE(series.problem, piecePath(problem));
        return;
    }
    QCOMPARE(series.pieceBase, base);
    bool usable = true;
    if (change == QLatin1String("media")) {
        TakeGivenCount(series, given);
        QVERIFY(series.acrossMedia);
    } else {
        usable = CountChosenSeries(series, base);
        if (usable && given > 0)
            usable = HasCount(series, given);
    }
    QCOMPARE(usable, problem.isEmpty());
    QCOMPARE(series.usable(), problem.isEmpty());
    if (!problem.isEmpty()) {
        QCOMPARE(series.problem, piecePath(problem));
        return;
    }
    QCOMPARE(series.count.count(), count);
    qint64 total = 0;
    for (int j = 1; j <= count; ++j)
        total += series.count.sizes[j];
    QCOMPARE(series.count.total, total);
    QCOMPARE(total, change == QLatin1String("media") ? 0 : change.isEmpty() ? 3000 : 2000);
}

QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"

#include "CliProcess.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include "OddPieces.h"
#include "SeriesDamage.h"
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

// The check file through the built snabber-cli: written with a split, read by
// sha256sum, heeded by the join and read by verify.
class TestCheckCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitWritesWhatSha256sumAccepts();
    void everyWayOfSummingFindsTheDamage_data();
    void everyWayOfSummingFindsTheDamage();
    void damagedSeriesIsNamed_data();
    void damagedSeriesIsNamed();
    void pieceReplacedAfterItsSumWasReadAhead();
    void damagedSeriesWithDeletion_data();
    void damagedSeriesWithDeletion();
    void verifyNamesEveryPiece_data();
    void verifyNamesEveryPiece();
    void verifyWithoutACheckFile();
    void oddPieceStopsEveryCommand_data();
    void oddPieceStopsEveryCommand();
    void checkFileThatCannotBeUsed_data();
    void checkFileThatCannotBeUsed();
    void seriesWithoutCheckFileJoinsAsBefore();
    void theSwitch_data();
    void theSwitch();
    void aNewSplitLeavesNoOldCheckFile();
    void aBigFileNamedLikeTheCheckFileStays();
    void badSwitches_data();
    void badSwitches();

private:
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    Result run(const QStringList &arguments);
    QString path(const QString &name) const { return m_work->filePath(name); }
    QStringList files() const;
    // Splits Setup.exe into the five pieces of the damage table with their
    // check file, and moves Setup.exe out of the way.
    void splitSeries();
    // big.bin of size bytes from a pattern seeded with seed; its bytes, empty
    // when it could not be written.
    QByteArray writeBigBin(qint64 size, quint32 seed);

    QByteArray m_big;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
};

namespace {

const QString Big = QStringLiteral("Setup.exe");
const QString CheckName = QStringLiteral("Setup.exe.Snabbed.sha256");

QString piece(int j)
{
    return Big + QStringLiteral(".Snabbed_") + QString::number(j);
}

} // namespace

void TestCheckCli::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(SNABBER_CLI)).isExecutable());
    m_big.resize(SeriesDamage::BigSize);
    quint32 state = 777;
    for (char &c : m_big) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 23);
    }
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestCheckCli::init()
{
    m_settings = std::make_unique<TestSettings>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QFile file(path(Big));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(m_big), m_big.size());
}

void TestCheckCli::cleanup()
{
    m_work.reset();
    m_settings.reset();
}

TestCheckCli::Result TestCheckCli::run(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    const CliRun run = RunToEnd(process, QStringLiteral(SNABBER_CLI), arguments, std::nullopt, 60000);
    Result result;
    result.exitCode = run.exitCode;
    result.out = QString::fromUtf8(run.out);
    result.err = QString::fromUtf8(run.err);
    return result;
}

QStringList TestCheckCli::files() const
{
    return QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray TestCheckCli::writeBigBin(qint64 size, quint32 seed)
{
    QByteArray big(size, Qt::Uninitialized);
    for (char &c : big) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    QFile file(path(QStringLiteral("big.bin")));
    if (!file.open(QIODevice::WriteOnly) || file.write(big) != big.size())
        return {};
    return big;
}

void TestCheckCli::splitSeries()
{
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(SeriesDamage::PieceSize), QStringLiteral("--pause"),
                              QStringLiteral("never")});
    QCOMPARE(split.exitCode, 0);
    QVERIFY(QFile::exists(path(CheckName)));
    QVERIFY(QFile::rename(path(Big), path(QStringLiteral("kept.original"))));
}

void TestCheckCli::splitWritesWhatSha256sumAccepts()
{
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(SeriesDamage::PieceSize)});
    QCOMPARE(split.exitCode, 0);
    QVERIFY2(split.out.startsWith(QStringLiteral("The file has been split!\n")), qPrintable(split.out));
    QStringList expected{Big, CheckName};
    for (int j = 1; j <= SeriesDamage::Pieces; ++j)
        expected.append(piece(j));
    QCOMPARE(files(), expected);

    // Pieces in number order, then the big file; every line checks out.
    QFile check(path(CheckName));
    QVERIFY(check.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = check.readAll().split('\n');
    QCOMPARE(lines.size(), SeriesDamage::Pieces + 2);
    QVERIFY(lines.last().isEmpty());
    for (int j = 1; j <= SeriesDamage::Pieces; ++j)
        QVERIFY2(lines[j - 1].endsWith("  " + piece(j).toUtf8()), lines[j - 1].constData());
    QVERIFY(lines[SeriesDamage::Pieces].endsWith("  Setup.exe"));

    bool checked = false;
    for (const QStringList &tool : {QStringList{QStringLiteral("sha256sum"), QStringLiteral("-c")},
                                    QStringList{QStringLiteral("shasum"), QStringLiteral("-a"),
                                                QStringLiteral("256"), QStringLiteral("-c")}}) {
        const QString program = QStandardPaths::findExecutable(tool.first());
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setWorkingDirectory(m_work->path());
        process.start(program, tool.mid(1) + QStringList{CheckName});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString report = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(report.count(QStringLiteral(": OK\n")), SeriesDamage::Pieces + 1);
        checked = true;
    }
    if (!checked)
        QSKIP("neither sha256sum nor shasum is installed");
}

void TestCheckCli::everyWayOfSummingFindsTheDamage_data()
{
    QTest::addColumn<qint64>("pieceSize");
    QTest::addColumn<qint64>("bigSize");
    QTest::addColumn<bool>("deleting");
    for (const bool deleting : {false, true}) {
        const char *mode = deleting ? "deleting" : "keeping";
        // Summed in the copy's buffer and written many to a write.
        QTest::addRow("one-byte pieces, %s", mode) << qint64(1) << qint64(3000) << deleting;
        QTest::addRow("4,096-byte pieces, %s", mode) << qint64(4096) << qint64(50000) << deleting;
        // Read for their sums after their copy, on the pool of threads.
        QTest::addRow("100,000-byte pieces, %s", mode) << qint64(100000) << qint64(450000) << deleting;
        // Read for their sums beside their copy.
        QTest::addRow("16 MiB pieces, %s", mode)
            << qint64(16) * 1024 * 1024 << qint64(32) * 1024 * 1024 + 1000 << deleting;
    }
}

// Whichever way the join takes a piece's sum, a whole series is rebuilt
// byte for byte, and a byte flipped in piece 2 stops it there, named: no
// file is put in place, and only piece 1 is in the partly restored file
// (gone from the folder when the join deletes its pieces).
void TestCheckCli::everyWayOfSummingFindsTheDamage()
{
    QFETCH(qint64, pieceSize);
    QFETCH(qint64, bigSize);
    QFETCH(bool, deleting);
    const QByteArray big = writeBigBin(bigSize, 4242);
    QVERIFY(!big.isEmpty());
    const QString first = QStringLiteral("big.bin.Snabbed_1");
    const QStringList join{QStringLiteral("join"), first, QStringLiteral("--pause"), QStringLiteral("never")};
    const QStringList deletion = deleting ? QStringList{QStringLiteral("--delete-pieces")} : QStringList();
    const auto splitAgain = [&] {
        const Result split = run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                                  QString::number(pieceSize), QStringLiteral("--pause"), QStringLiteral("never")});
        QCOMPARE(split.exitCode, 0);
        QVERIFY(QFile::exists(path(QStringLiteral("big.bin.Snabbed.sha256"))));
        QVERIFY(QFile::remove(path(QStringLiteral("big.bin"))));
    };

    splitAgain();
    const Result whole = run(join + deletion);
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
    QFile rebuilt(path(QStringLiteral("big.bin")));
    QVERIFY(rebuilt.open(QIODevice::ReadOnly));
    QVERIFY(rebuilt.readAll() == big);
    rebuilt.close();
    QCOMPARE(QFile::exists(path(first)), !deleting);

    // The series again, from the rebuilt file where the join took it away.
    if (deleting)
        splitAgain();
    else
        QVERIFY(QFile::remove(path(QStringLiteral("big.bin"))));
    QFile second(path(QStringLiteral("big.bin.Snabbed_2")));
    QVERIFY(second.open(QIODevice::ReadWrite));
    const qint64 at = pieceSize / 2;
    QVERIFY(second.seek(at));
    char byte = 0;
    QVERIFY(second.getChar(&byte));
    QVERIFY(second.seek(at));
    QVERIFY(second.putChar(char(byte ^ 0x40)));
    second.close();
    const Result damaged = run(join + deletion);
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(damaged.err.contains(QStringLiteral("does not match the check file")), qPrintable(damaged.err));
    QVERIFY2(damaged.err.contains(path(QStringLiteral("big.bin.Snabbed_2"))), qPrintable(damaged.err));
    QVERIFY(!QFile::exists(path(QStringLiteral("big.bin"))));
    QFile partial(path(QStringLiteral("big.bin.partial")));
    QVERIFY(partial.open(QIODevice::ReadOnly));
    QVERIFY(partial.readAll() == big.left(pieceSize));
    QCOMPARE(QFile::exists(path(first)), !deleting);
    QVERIFY(QFile::exists(path(QStringLiteral("big.bin.Snabbed_2"))));
}

// A join into a stream checks each piece before the next goes out, and
// reads the sums of the next ones ahead of the copy. A piece replaced after
// its sum was read ahead (a file of the same size, one byte changed) is
// read again: the stream ends with it, and the join fails naming it. The join is held at piece 2 by a reader that takes nothing
// until the replacement is made.
void TestCheckCli::pieceReplacedAfterItsSumWasReadAhead()
{
    constexpr qint64 PieceSize = qint64(1) << 20;
    constexpr int Count = 8;
    constexpr int Replaced = 6;
    const QByteArray big = writeBigBin(PieceSize * Count, 99);
    QVERIFY(!big.isEmpty());
    QCOMPARE(run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                  QString::number(PieceSize), QStringLiteral("--pause"), QStringLiteral("never")})
                 .exitCode,
             0);
    QVERIFY(QFile::remove(path(QStringLiteral("big.bin"))));

    QProcess join;
    join.setWorkingDirectory(m_work->path());
    join.setStandardInputFile(QProcess::nullDevice());
    join.start(QStringLiteral(SNABBER_CLI), {QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1"),
                                             QStringLiteral("--output"), QStringLiteral("-"),
                                             QStringLiteral("--pause"), QStringLiteral("never")});
    QVERIFY(join.waitForStarted());
    // Nothing is read meanwhile: the pipe fills within the first pieces, and
    // the sums ahead of them are read.
    QTest::qSleep(1500);
    const QString name = path(QStringLiteral("big.bin.Snabbed_%1").arg(Replaced));
    QByteArray changed = big.mid((Replaced - 1) * PieceSize, PieceSize);
    changed[1000] = char(changed[1000] ^ 0x20);
    QFile replacement(name + QStringLiteral(".new"));
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    QCOMPARE(replacement.write(changed), changed.size());
    replacement.close();
    QVERIFY(::rename(QFile::encodeName(replacement.fileName()).constData(), QFile::encodeName(name).constData())
            == 0);
    QByteArray out;
    while (join.state() != QProcess::NotRunning || join.bytesAvailable() > 0) {
        join.waitForReadyRead(100);
        out += join.readAllStandardOutput();
    }
    out += join.readAllStandardOutput();
    const QString err = QString::fromUtf8(join.readAllStandardError());
    QCOMPARE(join.exitCode(), 1);
    QVERIFY2(err.contains(name), qPrintable(err));
    // The replaced piece went out as it was copied, and nothing after it.
    QCOMPARE(out.size(), Replaced * PieceSize);
    QVERIFY(out == big.left((Replaced - 1) * PieceSize) + changed);
}

void TestCheckCli::damagedSeriesIsNamed_data()
{
    SeriesDamage::addColumns();
    SeriesDamage::addRows();
}

void TestCheckCli::damagedSeriesIsNamed()
{
    QFETCH(int, damage);
    QFETCH(int, named);
    QFETCH(bool, beforeWriting);
    splitSeries();
    QVERIFY(SeriesDamage::apply(damage, path(Big)));
    const QList<QByteArray> before = SeriesDamage::pieceBytes(path(Big));
    const QStringList filesBefore = files();

    const Result join = run({QStringLiteral("join"), path(piece(1))});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(path(piece(named))), qPrintable(join.err));
    QVERIFY2(join.err.startsWith(QStringLiteral("snabber-cli: ")), qPrintable(join.err));
    if (beforeWriting) {
        QVERIFY2(join.err.contains(QStringLiteral("Nothing has been restored.")), qPrintable(join.err));
        QVERIFY2(!join.err.contains(QStringLiteral("Ready")), qPrintable(join.err));
    } else {
        QVERIFY2(join.err.contains(QStringLiteral("does not match the check file")), qPrintable(join.err));
    }
    QVERIFY(join.out.isEmpty());

    // Every piece kept as it was; no big file, whole or in part.
    QCOMPARE(SeriesDamage::pieceBytes(path(Big)), before);
    // The pieces before the damaged one are kept in the partly restored
    // file, for a join that goes on from it.
    QStringList expected = filesBefore;
    if (!beforeWriting && named > 1) {
        expected << Big + QStringLiteral(".partial");
        QFile partial(path(Big + QStringLiteral(".partial")));
        QVERIFY(partial.open(QIODevice::ReadOnly));
        QVERIFY(partial.readAll() == before.mid(0, named - 1).join());
    }
    QStringList after = files();
    after.sort();
    expected.sort();
    QCOMPARE(after, expected);
    QVERIFY(!QFile::exists(path(Big)));
}

void TestCheckCli::damagedSeriesWithDeletion_data()
{
    SeriesDamage::addColumns();
    SeriesDamage::addRows();
}

// With deletion on, pieces go only while they match: the named piece and
// those after it stay.
void TestCheckCli::damagedSeriesWithDeletion()
{
    QFETCH(int, damage);
    QFETCH(int, named);
    QFETCH(bool, beforeWriting);
    splitSeries();
    QVERIFY(SeriesDamage::apply(damage, path(Big)));
    const QList<QByteArray> before = SeriesDamage::pieceBytes(path(Big));

    const Result join = run({QStringLiteral("join"), path(piece(1)), QStringLiteral("--delete-pieces")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(path(piece(named))), qPrintable(join.err));
    const QList<QByteArray> after = SeriesDamage::pieceBytes(path(Big));
    for (int j = beforeWriting ? 1 : named; j <= SeriesDamage::Pieces + 1; ++j)
        QVERIFY2(after[j - 1] == before[j - 1], qPrintable(piece(j)));
    QVERIFY(QFile::exists(path(CheckName)));
    // The pieces that went are in the kept partial file, whole and in order:
    // no byte of the series is lost.
    QByteArray gone;
    for (int j = 1; !beforeWriting && j < named; ++j)
        gone += before[j - 1];
    QFile partial(path(Big + QStringLiteral(".partial")));
    QCOMPARE(partial.exists(), named > 1 && !beforeWriting);
    if (partial.exists()) {
        QVERIFY(partial.open(QIODevice::ReadOnly));
        QVERIFY(partial.readAll() == gone);
    }
}

void TestCheckCli::verifyNamesEveryPiece_data()
{
    SeriesDamage::addColumns();
    QTest::newRow("undamaged") << -1 << 0 << false
                               << QStringList{QStringLiteral("ok"), QStringLiteral("ok"),
                                              QStringLiteral("ok"), QStringLiteral("ok"),
                                              QStringLiteral("ok")};
    SeriesDamage::addRows();
    QTest::newRow("sum of piece 2 other in its last digit")
        << int(SeriesDamage::Piece2SumOtherInLastDigit) << 2 << false
        << QStringList{QStringLiteral("ok"), QStringLiteral("damaged"), QStringLiteral("ok"), QStringLiteral("ok"),
                       QStringLiteral("ok")};
}

void TestCheckCli::verifyNamesEveryPiece()
{
    QFETCH(int, damage);
    QFETCH(QStringList, verdicts);
    splitSeries();
    if (damage >= 0)
        QVERIFY(SeriesDamage::apply(damage, path(Big)));
    const QStringList filesBefore = files();

    // Any piece names the series, even one that is missing.
    const Result verify = run({QStringLiteral("verify"), piece(3)});
    QStringList expected;
    for (int j = 1; j <= verdicts.size(); ++j)
        expected.append(path(piece(j)) + QStringLiteral(": ") + verdicts[j - 1]);
    QCOMPARE(verify.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(verify.exitCode, damage >= 0 ? 1 : 0);
    QCOMPARE(files(), filesBefore);
}

void TestCheckCli::verifyWithoutACheckFile()
{
    QVERIFY(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("200000"),
                 QStringLiteral("--no-check-file")}).exitCode == 0);
    const Result verify = run({QStringLiteral("verify"), piece(1)});
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.err.contains(QStringLiteral("There is no check file for this series: ")
                                 + path(CheckName)),
             qPrintable(verify.err));

    QFile foreign(path(CheckName));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a check file\n");
    foreign.close();
    const Result unfit = run({QStringLiteral("verify"), piece(1)});
    QCOMPARE(unfit.exitCode, 1);
    QVERIFY2(unfit.err.contains(QStringLiteral("does not fit")), qPrintable(unfit.err));
    const Result join = run({QStringLiteral("join"), piece(1), QStringLiteral("--output"),
                             QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(QStringLiteral("Nothing has been restored.")), qPrintable(join.err));
    QVERIFY(!QFile::exists(path(QStringLiteral("Rebuilt.exe"))));
}

void TestCheckCli::oddPieceStopsEveryCommand_data()
{
    OddPieces::addColumn();
    OddPieces::addRows();
}

// Piece 2 replaced by something that is no regular file: nothing joins the
// pieces around it as if the series ended there, nothing waits on it, and
// nothing is deleted or written.
void TestCheckCli::oddPieceStopsEveryCommand()
{
    QFETCH(int, kind);
    splitSeries();
    QVERIFY(OddPieces::make(kind, path(piece(2))));
    const auto entries = [this] {
        return QDir(m_work->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    };
    const QStringList before = entries();
    const QString named = QStringLiteral("This smaller file is not a regular file (a link that points nowhere, "
                                         "a folder, a pipe, a socket or a device): ")
                          + path(piece(2));

    const Result verify = run({QStringLiteral("verify"), piece(3)});
    QCOMPARE(verify.exitCode, 1);
    QStringList expected;
    for (int j = 1; j <= SeriesDamage::Pieces; ++j)
        expected.append(path(piece(j)) + QStringLiteral(": ")
                        + (j == 2 ? QStringLiteral("not a regular file") : QStringLiteral("ok")));
    QCOMPARE(verify.out, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    const QList<QStringList> refused = {
        {QStringLiteral("join"), piece(3), QStringLiteral("--delete-pieces"), QStringLiteral("--no-check-file")},
        {QStringLiteral("join"), piece(3), QStringLiteral("--delete-pieces"), QStringLiteral("--yes")},
        {QStringLiteral("batch"), piece(3), QStringLiteral("--shell")},
        {QStringLiteral("batch"), piece(1)},
    };
    for (const QStringList &arguments : refused) {
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(named), qPrintable(result.err));
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    }
    QCOMPARE(entries(), before);
}

void TestCheckCli::checkFileThatCannotBeUsed_data()
{
    QTest::addColumn<QByteArray>("content");   // empty with unreadable: a FIFO
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<QString>("said");

    QTest::newRow("empty") << QByteArray() << false << QStringLiteral("The check file is empty: ");
    QTest::newRow("blank lines") << QByteArray("\n\n") << false << QStringLiteral("The check file is empty: ");
    QTest::newRow("FIFO") << QByteArray() << true << QStringLiteral("The check file cannot be read: ");
    QTest::newRow("foreign lines") << QByteArray("not a check file\n") << false
                                   << QStringLiteral("The check file does not fit this series of smaller files: ");
}

void TestCheckCli::checkFileThatCannotBeUsed()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fifo);
    QFETCH(QString, said);
    splitSeries();
    QVERIFY(QFile::remove(path(CheckName)));
    if (fifo) {
        QVERIFY(::mkfifo(QFile::encodeName(path(CheckName)).constData(), 0600) == 0);
    } else {
        QFile check(path(CheckName));
        QVERIFY(check.open(QIODevice::WriteOnly));
        QCOMPARE(check.write(content), content.size());
    }
    for (const QString &command : {QStringLiteral("verify"), QStringLiteral("join")}) {
        const Result result = run({command, piece(1)});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(said + path(CheckName)), qPrintable(result.err));
    }
    QVERIFY(!QFile::exists(path(Big)));
}

// Pieces without a check file (an older version, another tool) join as
// before; so does a series whose check file the join is told to pass over.
void TestCheckCli::seriesWithoutCheckFileJoinsAsBefore()
{
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QStringLiteral("200000"), QStringLiteral("--no-check-file")});
    QCOMPARE(split.exitCode, 0);
    QVERIFY(!QFile::exists(path(CheckName)));
    const Result join = run({QStringLiteral("join"), piece(2), QStringLiteral("--output"),
                             QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 0);
    QVERIFY2(join.out.startsWith(QStringLiteral("The file is restored!\n")), qPrintable(join.out));

    QFile rebuilt(path(QStringLiteral("Rebuilt.exe")));
    QVERIFY(rebuilt.open(QIODevice::ReadOnly));
    QVERIFY(rebuilt.readAll() == m_big);
    rebuilt.close();

    QVERIFY(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("200000"),
                 QStringLiteral("--force")})
                .exitCode == 0);
    QVERIFY(SeriesDamage::apply(SeriesDamage::FlippedByteInPiece2, path(Big)));
    const Result heedless = run({QStringLiteral("join"), piece(1), QStringLiteral("--output"),
                                 QStringLiteral("Rebuilt.exe"), QStringLiteral("--no-check-file"),
                                 QStringLiteral("--force")});
    QCOMPARE(heedless.exitCode, 0);
    QVERIFY2(heedless.out.startsWith(QStringLiteral("The file is restored!\n")), qPrintable(heedless.out));
}

void TestCheckCli::theSwitch_data()
{
    QTest::addColumn<QVariant>("stored");   // invalid: nothing stored
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("written");
    QTest::newRow("default") << QVariant() << QString() << true;
    QTest::newRow("stored off") << QVariant(0) << QString() << false;
    QTest::newRow("stored on") << QVariant(1) << QString() << true;
    QTest::newRow("stored off, asked for") << QVariant(0) << QStringLiteral("--check-file") << true;
    QTest::newRow("turned off") << QVariant() << QStringLiteral("--no-check-file") << false;
}

void TestCheckCli::theSwitch()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, option);
    QFETCH(bool, written);
    if (stored.isValid())
        m_settings->store(QStringLiteral("CheckFile"), QStringLiteral("WriteCheckFile"), stored);
    QStringList arguments{QStringLiteral("split"), Big, QStringLiteral("--size"),
                          QStringLiteral("300000")};
    if (!option.isEmpty())
        arguments.append(option);
    const QStringList keysBefore = m_settings->keys();
    QCOMPARE(run(arguments).exitCode, 0);
    QCOMPARE(QFile::exists(path(CheckName)), written);
    QCOMPARE(m_settings->keys(), keysBefore);
}

// A new split never leaves the check file of an earlier series of that name
// beside its own pieces, even when it writes none itself.
void TestCheckCli::aNewSplitLeavesNoOldCheckFile()
{
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("100000")})
                 .exitCode, 0);
    QVERIFY(QFile::exists(path(CheckName)));
    for (int j = 1; j <= SeriesDamage::Pieces; ++j)
        QVERIFY(QFile::remove(path(piece(j))));
    QFile big(path(Big));
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(150000, 'n'));
    big.close();

    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("100000"),
                  QStringLiteral("--no-check-file")})
                 .exitCode, 0);
    QVERIFY(!QFile::exists(path(CheckName)));
    QCOMPARE(run({QStringLiteral("join"), piece(1), QStringLiteral("--output"),
                  QStringLiteral("Rebuilt.exe")})
                 .exitCode, 0);
}

// A big file that bears the name the series' check file would get is not
// written over by a split; and a join never rebuilds a file over the
// series' own check file, even with --force.
void TestCheckCli::aBigFileNamedLikeTheCheckFileStays()
{
    const QString named = QStringLiteral("B.Snabbed.sha256");
    QVERIFY(QFile::rename(path(Big), path(named)));
    const Result split = run({QStringLiteral("split"), named, QStringLiteral("--size"),
                              QString::number(SeriesDamage::PieceSize), QStringLiteral("--name"),
                              QStringLiteral("B"), QStringLiteral("--check-file")});
    QCOMPARE(split.exitCode, 0);
    QVERIFY2(split.out.contains(path(named)), qPrintable(split.out));
    QFile big(path(named));
    QVERIFY(big.open(QIODevice::ReadOnly));
    QVERIFY(big.readAll() == m_big);
    big.close();

    // A series with its check file, to be rebuilt at the check file's path.
    QVERIFY(QFile::rename(path(named), path(Big)));
    const Result second = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                               QString::number(SeriesDamage::PieceSize), QStringLiteral("--name"),
                               QStringLiteral("B"), QStringLiteral("--check-file"),
                               QStringLiteral("--force")});
    QCOMPARE(second.exitCode, 0);
    QVERIFY(big.open(QIODevice::ReadOnly));
    const QByteArray checkFile = big.readAll();
    big.close();
    const QStringList before = files();
    const Result join = run({QStringLiteral("join"), QStringLiteral("B.Snabbed_1"),
                             QStringLiteral("--output"), named, QStringLiteral("--force"),
                             QStringLiteral("--delete-pieces")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(Msg(937) + path(named)), qPrintable(join.err));
    QCOMPARE(files(), before);
    QVERIFY(big.open(QIODevice::ReadOnly));
    QVERIFY(big.readAll() == checkFile);
}

void TestCheckCli::badSwitches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("both switches")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("9"),
                       QStringLiteral("--check-file"), QStringLiteral("--no-check-file")};
    QTest::newRow("verify takes no size")
        << QStringList{QStringLiteral("verify"), piece(1), QStringLiteral("--size"), QStringLiteral("9")};
    QTest::newRow("verify needs a piece") << QStringList{QStringLiteral("verify")};
    QTest::newRow("verify takes one piece") << QStringList{QStringLiteral("verify"), piece(1), piece(2)};
}

void TestCheckCli::badSwitches()
{
    QFETCH(QStringList, arguments);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_checkcli.moc"

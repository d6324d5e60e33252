#include "CliProcess.h"
#include "TestSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A join that stopped, run again through the built snabber-cli: it goes on
// from its partly restored file when that file is the start of the series,
// and refuses with a clear message, losing nothing, when it is not. And a
// series cut short never replaces the file it came from.
class TestResumeCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stoppedJoinGoesOn_data();
    void stoppedJoinGoesOn();
    void unfinishedSplitNeverReplacesItsFile_data();
    void unfinishedSplitNeverReplacesItsFile();

private:
    struct Result
    {
        int exitCode = -1;
        QString err;
    };
    Result run(const QStringList &arguments);
    QString path(const QString &name) const { return m_work->filePath(name); }
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes);
    QMap<QString, QByteArray> everyFile() const;

    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
};

namespace {

constexpr int PieceSize = 100000;
constexpr int Pieces = 5;
const QString Big = QStringLiteral("v.bin");

QString piece(int j)
{
    return Big + QStringLiteral(".Snabbed_") + QString::number(j);
}

QByteArray content(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    return bytes;
}

} // namespace

void TestResumeCli::init()
{
    m_settings = std::make_unique<TestSettings>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
}

void TestResumeCli::cleanup()
{
    m_work.reset();
    m_settings.reset();
}

TestResumeCli::Result TestResumeCli::run(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    const CliRun run = RunToEnd(process, QStringLiteral(SNABBER_CLI),
                                arguments + QStringList{QStringLiteral("--pause"), QStringLiteral("never")},
                                std::nullopt, 60000);
    Result result;
    result.exitCode = run.exitCode;
    result.err = QString::fromUtf8(run.err);
    return result;
}

QByteArray TestResumeCli::read(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestResumeCli::write(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QMap<QString, QByteArray> TestResumeCli::everyFile() const
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(m_work->path()).entryList(QDir::Files))
        files.insert(name, read(name));
    return files;
}

void TestResumeCli::stoppedJoinGoesOn_data()
{
    // How the stop is made, the join run again, and what it must do: go on
    // (then "says" is a line of its and the file comes out whole), or refuse
    // with "says" and leave every file as it was.
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QStringList>("again");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("says");

    const QStringList deleting{QStringLiteral("--delete-pieces")};
    QTest::newRow("piece 2 damaged with deletion, then replaced")
        << "damaged 2" << deleting << true
        << "Goes on from smaller file number 2 with the partly restored file: ";
    // Restored under a name so long that the partly restored file's must be
    // shortened to fit the folder.
    QTest::newRow("piece 2 damaged with deletion, a name too long for its partial file")
        << "damaged 2 long" << deleting << true
        << "Goes on from smaller file number 2 with the partly restored file: ";
    QTest::newRow("stopped in piece 4 without deletion (all pieces there)")
        << "cut 350000" << QStringList() << true
        << "Goes on from smaller file number 4 with the partly restored file: ";
    QTest::newRow("stopped in piece 4 with deletion (pieces 1, 2 gone)")
        << "cut 350000 gone 2" << deleting << true
        << "It holds the smaller files from number 1 to 3.";
    QTest::newRow("stopped in the last piece with deletion, no check file")
        << "cut 470000 gone 3 nocheck" << (deleting + QStringList{QStringLiteral("--accept-gap")}) << true
        << "It holds the smaller files from number 1 to 4.";
    QTest::newRow("pieces gone, no check file, without --accept-gap")
        << "cut 250000 gone 2 nocheck" << deleting << false
        << "Nothing was restored: give --accept-gap to go on from it unchecked.";
    // --yes answers the media questions of a script; it takes no bytes unchecked.
    QTest::newRow("pieces gone, no check file, --yes")
        << "cut 250000 gone 2 nocheck" << (deleting + QStringList{QStringLiteral("--yes")}) << false
        << "Nothing was restored: give --accept-gap to go on from it unchecked.";
    QTest::newRow("a newer partial file of another series beside a good one")
        << "cut 350000 newer" << QStringList() << true
        << "Goes on from smaller file number 4 with the partly restored file: ";
    QTest::newRow("a partial file of another series")
        << "foreign 250000" << QStringList() << false
        << "Its bytes differ from smaller file number 3.";
    QTest::newRow("a partial file of another series, whole pieces long")
        << "foreign 200000" << QStringList() << false
        << "Its bytes do not match the check file at smaller file number 1.";
    QTest::newRow("another series, then --restart")
        << "foreign 250000" << QStringList{QStringLiteral("--restart")} << true
        << "Starts again and replaces the partly restored file: ";
    QTest::newRow("bytes that differ from the check file, pieces gone")
        << "cut 300000 gone 2 flip 150000" << deleting << false
        << "Its bytes do not match the check file at smaller file number 2.";
    QTest::newRow("longer than the series")
        << "cut 500000 extra" << QStringList() << false << "It is longer than the whole series.";
    QTest::newRow("a length whose pieces cannot be told apart")
        << "cut 470000 gone 4 nocheck trim 7" << (deleting + QStringList{QStringLiteral("--accept-gap")}) << false
        << "Where its whole smaller files end cannot be told from the sizes of the series.";
}

void TestResumeCli::stoppedJoinGoesOn()
{
    QFETCH(QString, stop);
    QFETCH(QStringList, again);
    QFETCH(bool, goesOn);
    QFETCH(QString, says);
    const QStringList words = stop.split(QLatin1Char(' '));
    const auto number = [&](const QString &word) {
        const qsizetype at = words.indexOf(word);
        return at < 0 ? -1 : words.value(at + 1).toInt();
    };
    const QByteArray original = content(Pieces * PieceSize, 19);
    write(Big, original);
    QStringList split{QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(PieceSize)};
    if (words.contains(QStringLiteral("nocheck")))
        split << QStringLiteral("--no-check-file");
    QCOMPARE(run(split).exitCode, 0);
    QFile::remove(path(Big));

    // The file restored, and where it is given.
    const QString restored = words.contains(QStringLiteral("long")) ? QString(250, QLatin1Char('L')) : Big;
    const QStringList output = restored == Big ? QStringList() : QStringList{QStringLiteral("--output"), restored};
    const QString partial = Big + QStringLiteral(".partial");
    if (words.first() == QStringLiteral("damaged")) {
        const QByteArray good = read(piece(2));
        QByteArray bad = good;
        bad[1000] = char(~bad[1000]);
        write(piece(2), bad);
        const Result first = run(QStringList{QStringLiteral("join"), piece(1), QStringLiteral("--delete-pieces")}
                                 + output);
        QCOMPARE(first.exitCode, 1);
        QVERIFY2(first.err.contains(QStringLiteral("Restore again to go on from smaller file number 2.")),
                 qPrintable(first.err));
        QVERIFY(!QFile::exists(path(piece(1))));
        write(piece(2), good);
    } else {
        // What a join killed at that byte leaves: the bytes so far, and the
        // pieces it had deleted gone.
        QByteArray bytes = words.first() == QStringLiteral("foreign")
                               ? content(number(QStringLiteral("foreign")), 7)
                               : original.left(number(QStringLiteral("cut")));
        if (words.contains(QStringLiteral("extra")))
            bytes += "more";
        if (const int at = number(QStringLiteral("flip")); at >= 0)
            bytes[at] = char(~bytes[at]);
        if (const int cut = number(QStringLiteral("trim")); cut > 0)
            bytes.chop(cut);
        write(partial, bytes);
        if (words.contains(QStringLiteral("newer"))) {
            // Written later by a join of another series of the same name.
            write(partial + QLatin1Char('2'), content(250000, 7));
            QFile newer(path(partial + QLatin1Char('2')));
            QVERIFY(newer.open(QIODevice::ReadWrite));
            QVERIFY(newer.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        for (int j = 1; j <= number(QStringLiteral("gone")); ++j)
            QVERIFY(QFile::remove(path(piece(j))));
    }

    const QMap<QString, QByteArray> before = everyFile();
    int first = 1;
    while (!QFile::exists(path(piece(first))))
        ++first;
    const QString from = piece(first);
    const Result result = run(QStringList{QStringLiteral("join"), from} + again + output);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    if (!goesOn) {
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(everyFile(), before);
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QVERIFY(read(restored) == original);
    // No partly restored file of this series is left behind, under any
    // name; one of another series is left as it was.
    const QStringList others = stop.contains(QStringLiteral("newer")) ? QStringList{partial + QLatin1Char('2')}
                                                                      : QStringList();
    QCOMPARE(QDir(m_work->path()).entryList({QStringLiteral("*.partial*")}, QDir::Files), others);
    for (const QString &other : others)
        QCOMPARE(read(other), before.value(other));
    const bool deleted = again.contains(QStringLiteral("--delete-pieces"));
    for (int j = 1; j <= Pieces; ++j)
        QCOMPARE(QFile::exists(path(piece(j))), !deleted);
}

void TestResumeCli::unfinishedSplitNeverReplacesItsFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("says");
    QTest::newRow("--force") << QStringList{QStringLiteral("--force")}
                             << "--force does not replace a file whose split is unfinished.";
    QTest::newRow("--yes --force --accept-gap, a gap")
        << QStringList{QStringLiteral("--yes"), QStringLiteral("--force"), QStringLiteral("--accept-gap"),
                       QStringLiteral("gap")}
        << "The smaller files are an unfinished split of the file where the big file is to be restored";
    QTest::newRow("--yes with a gap, no file in the way")
        << QStringList{QStringLiteral("--yes"), QStringLiteral("gap"), QStringLiteral("moved")}
        << "Nothing was restored: give --accept-gap to restore the big file from the smaller files before the gap.";
}

// A split stopped after two of five pieces (or with piece 3 missing): the
// file it came from stays as it is, whatever the options.
void TestResumeCli::unfinishedSplitNeverReplacesItsFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, says);
    const QByteArray original = content(Pieces * PieceSize, 23);
    write(Big, original);
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(PieceSize),
                  QStringLiteral("--no-check-file")}).exitCode, 0);
    const bool gap = options.removeAll(QStringLiteral("gap")) > 0;
    for (int j = gap ? 3 : 3; j <= (gap ? 3 : Pieces); ++j)
        QVERIFY(QFile::remove(path(piece(j))));
    if (options.removeAll(QStringLiteral("moved")) > 0)
        QVERIFY(QFile::rename(path(Big), path(QStringLiteral("kept.bin"))));
    const QMap<QString, QByteArray> before = everyFile();
    const Result result = run(QStringList{QStringLiteral("join"), piece(1), QStringLiteral("--no-check-file")}
                              + options);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(says), qPrintable(result.err));
    QCOMPARE(everyFile(), before);
}

QTEST_MAIN(TestResumeCli)
#include "tst_resumecli.moc"

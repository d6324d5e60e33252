#include "CliProcess.h"
#include "FakeMedium.h"
#include "Par2Tool.h"
#include "TerminalSession.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

// snabber-cli's recovery files: written by split --recovery, used by join,
// verify and repair, and by par2; par2's own sets serve our join too.
class TestRecoveryCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void splitWritesWhatPar2Accepts_data();
    void splitWritesWhatPar2Accepts();
    void joinRepairs_data();
    void joinRepairs();
    void verifyAndRepair();
    void repairPutsOnlyItsOwnFileInPlace_data();
    void repairPutsOnlyItsOwnFileInPlace();
    void rebuiltPieceMustMatchTheCheckFile();
    void recoveryFilesGoOntoMediaOfTheirOwn();
    void joinOverMediaGoesPastALostOne_data();
    void joinOverMediaGoesPastALostOne();
    void fullDiskKeepsTheBigFile();
    void newSeriesTakesTheOldRecoveryFilesAway();

private:
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Result run(const QStringList &arguments, const QByteArray &input = QByteArray(),
               const QStringList &environment = {});
    QString path(const QString &name) const { return m_work->filePath(name); }
    QString piece(int j) const { return path(QStringLiteral("big.bin.Snabbed_%1").arg(j)); }
    void damage(const QString &what);
    // A split onto media with a pause before each piece and --recovery 1:
    // the files end on the medium's shelf.
    void splitOntoMedia(FakeMedium &medium);

    std::unique_ptr<QTemporaryDir> m_work;
    QByteArray m_big;
};

namespace {

constexpr qint64 PieceSize = 300000;
constexpr int Pieces = 5;

} // namespace

void TestRecoveryCli::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_big = TestFiles::pattern(PieceSize * (Pieces - 1) + 12345, 9);
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("big.bin")), m_big));
}

void TestRecoveryCli::cleanup()
{
    m_work.reset();
}

TestRecoveryCli::Result TestRecoveryCli::run(const QStringList &arguments, const QByteArray &input,
                                             const QStringList &environment)
{
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    if (!environment.isEmpty())
        process.setEnvironment(QProcess::systemEnvironment() + environment);
    const CliRun run = RunToEnd(process, QStringLiteral(SNABBER_CLI), arguments, input);
    return {run.exitCode, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

// "missing:J", "damaged:J", "short:J", "volume" (the middle of the first
// recovery file overwritten).
void TestRecoveryCli::damage(const QString &what)
{
    const QString kind = what.section(QLatin1Char(':'), 0, 0);
    const int j = what.section(QLatin1Char(':'), 1).toInt();
    if (kind == QLatin1String("missing")) {
        QVERIFY(QFile::remove(piece(j)));
    } else if (kind == QLatin1String("damaged")) {
        QFile file(piece(j));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write("damaged");
    } else if (kind == QLatin1String("short")) {
        QVERIFY(QFile(piece(j)).resize(PieceSize / 3));
    } else if (kind == QLatin1String("volume")) {
        const QStringList volumes = QDir(m_work->path()).entryList({QStringLiteral("*.vol*.par2")}, QDir::Files, QDir::Name);
        QFile file(path(volumes.first()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() / 2);
        file.write(QByteArray(100, 'v'));
    }
}

void TestRecoveryCli::splitWritesWhatPar2Accepts_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<int>("lost");
    QTest::newRow("planned, one") << false << 1;
    QTest::newRow("planned, three") << false << 3;
    QTest::newRow("standard input") << true << 2;
}

// The split's recovery files lie beside the pieces, none larger than the
// largest piece, and par2 finds the series whole and rebuilds it from them.
void TestRecoveryCli::splitWritesWhatPar2Accepts()
{
    if (!Par2Tool::installed())
        QSKIP("par2 is not installed");
    QFETCH(bool, stream);
    QFETCH(int, lost);
    const QStringList size{QStringLiteral("--size"), QString::number(PieceSize),
                           QStringLiteral("--recovery"), QString::number(lost)};
    const Result split = stream
        ? run(QStringList{QStringLiteral("split"), QStringLiteral("-"), QStringLiteral("--name"),
                          QStringLiteral("big.bin")} + size, m_big)
        : run(QStringList{QStringLiteral("split"), QStringLiteral("big.bin")} + size);
    QCOMPARE(split.exitCode, 0);
    const QString index = path(QStringLiteral("big.bin.Snabbed.par2"));
    QVERIFY2(split.out.contains(index), qPrintable(split.out));
    const QStringList volumes = QDir(m_work->path()).entryList({QStringLiteral("big.bin.Snabbed.vol*.par2")}, QDir::Files);
    QVERIFY(!volumes.isEmpty());
    for (const QString &volume : volumes)
        QVERIFY(QFileInfo(path(volume)).size() <= PieceSize);
    QCOMPARE(Par2Tool::run(m_work->path(), {QStringLiteral("verify"), QStringLiteral("-q"), index}), 0);
    for (int j = 1; j <= lost; ++j)
        QVERIFY(QFile::remove(piece(j + 1)));
    QCOMPARE(Par2Tool::run(m_work->path(), {QStringLiteral("repair"), QStringLiteral("-q"), index}), 0);
    for (int j = 1; j <= lost; ++j)
        QCOMPARE(TestFiles::readFile(piece(j + 1)), m_big.mid((j) * PieceSize, PieceSize));
}

void TestRecoveryCli::joinRepairs_data()
{
    QTest::addColumn<QString>("maker");     // "ours" or "par2"
    QTest::addColumn<int>("recovery");
    QTest::addColumn<QStringList>("damages");
    QTest::addColumn<bool>("restored");
    QTest::newRow("one missing") << QStringLiteral("ours") << 1 << QStringList{QStringLiteral("missing:3")} << true;
    QTest::newRow("the first missing") << QStringLiteral("ours") << 1 << QStringList{QStringLiteral("missing:1")} << true;
    QTest::newRow("one damaged") << QStringLiteral("ours") << 1 << QStringList{QStringLiteral("damaged:2")} << true;
    QTest::newRow("one cut short") << QStringLiteral("ours") << 1 << QStringList{QStringLiteral("short:4")} << true;
    QTest::newRow("two lost") << QStringLiteral("ours") << 2
                              << QStringList{QStringLiteral("missing:2"), QStringLiteral("damaged:5")} << true;
    QTest::newRow("too little") << QStringLiteral("ours") << 1
                                << QStringList{QStringLiteral("missing:2"), QStringLiteral("damaged:4")} << false;
    QTest::newRow("a damaged recovery file") << QStringLiteral("ours") << 2
                                             << QStringList{QStringLiteral("volume"), QStringLiteral("missing:1")} << true;
    QTest::newRow("par2's set") << QStringLiteral("par2") << 0
                                << QStringList{QStringLiteral("missing:2"), QStringLiteral("short:3")} << true;
}

// A join rebuilds what the recovery files can rebuild and says which; with
// too little it refuses, and neither the big file nor any piece changes.
void TestRecoveryCli::joinRepairs()
{
    QFETCH(QString, maker);
    QFETCH(int, recovery);
    QFETCH(QStringList, damages);
    QFETCH(bool, restored);
    if (maker == QLatin1String("par2") && !Par2Tool::installed())
        QSKIP("par2 is not installed");
    QCOMPARE(run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                  QString::number(PieceSize), QStringLiteral("--recovery"), QString::number(recovery)})
                 .exitCode, 0);
    if (maker == QLatin1String("par2")) {
        QStringList arguments{QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-q"),
                              QStringLiteral("-s40000"), QStringLiteral("-r60"), QStringLiteral("big.bin.Snabbed.par2")};
        for (int j = 1; j <= Pieces; ++j)
            arguments.append(QStringLiteral("big.bin.Snabbed_%1").arg(j));
        QCOMPARE(Par2Tool::run(m_work->path(), arguments), 0);
    }
    QVERIFY(QFile::rename(path(QStringLiteral("big.bin")), path(QStringLiteral("original"))));
    for (const QString &what : damages)
        damage(what);
    QHash<int, QByteArray> before;
    for (int j = 1; j <= Pieces; ++j)
        before.insert(j, TestFiles::readFile(piece(j)));
    const QString named = QFile::exists(piece(1)) ? piece(1) : piece(2);
    const Result join = run({QStringLiteral("join"), named});
    if (!restored) {
        QCOMPARE(join.exitCode, 1);
        QVERIFY2(join.err.contains(QStringLiteral("more recovery pieces are needed")), qPrintable(join.err));
        QVERIFY(!QFile::exists(path(QStringLiteral("big.bin"))));
        QCOMPARE(QDir(m_work->path()).entryList({QStringLiteral("*.partial"), QStringLiteral(".*rebuilt")},
                                                QDir::Files | QDir::Hidden).size(), 0);
        for (int j = 1; j <= Pieces; ++j)
            QCOMPARE(TestFiles::readFile(piece(j)), before.value(j));
        return;
    }
    QVERIFY2(join.exitCode == 0, qPrintable(join.err));
    QVERIFY2(join.err.contains(QStringLiteral("Rebuilt from the recovery files")), qPrintable(join.err));
    for (const QString &what : damages) {
        if (what.contains(QLatin1Char(':')))
            QVERIFY(join.err.contains(QStringLiteral("big.bin.Snabbed_") + what.section(QLatin1Char(':'), 1)));
    }
    QCOMPARE(TestFiles::readFile(path(QStringLiteral("big.bin"))), m_big);
}

// verify says what the recovery files can do and exits 3 for repairable
// damage; repair rebuilds the pieces themselves.
void TestRecoveryCli::verifyAndRepair()
{
    QCOMPARE(run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                  QString::number(PieceSize), QStringLiteral("--recovery"), QStringLiteral("1")})
                 .exitCode, 0);
    QCOMPARE(run({QStringLiteral("verify"), piece(1)}).exitCode, 0);
    damage(QStringLiteral("missing:2"));
    Result verify = run({QStringLiteral("verify"), piece(1)});
    QCOMPARE(verify.exitCode, 3);
    QVERIFY2(verify.out.contains(QStringLiteral("1 smaller files damaged; repairable with 2 of 2 recovery pieces")),
             qPrintable(verify.out));
    damage(QStringLiteral("damaged:3"));
    verify = run({QStringLiteral("verify"), piece(1)});
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.out.contains(QStringLiteral("not repairable")), qPrintable(verify.out));
    QCOMPARE(run({QStringLiteral("repair"), piece(1)}).exitCode, 1);
    QVERIFY(!QFile::exists(piece(2)));
    // With the damaged piece back as it was, one is repairable.
    QFile file(piece(3));
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(file.size() / 2);
    file.write(m_big.mid(2 * PieceSize + PieceSize / 2, 7));
    file.close();
    const Result repair = run({QStringLiteral("repair"), piece(1)});
    QVERIFY2(repair.exitCode == 0, qPrintable(repair.err));
    QVERIFY(repair.out.contains(QStringLiteral("big.bin.Snabbed_2")));
    QCOMPARE(TestFiles::readFile(piece(2)), m_big.mid(PieceSize, PieceSize));
    QCOMPARE(run({QStringLiteral("verify"), piece(1)}).exitCode, 0);
    QCOMPARE(run({QStringLiteral("repair"), piece(1)}).out.trimmed(),
             QStringLiteral("Every smaller file is whole; nothing was rebuilt."));
}

void TestRecoveryCli::repairPutsOnlyItsOwnFileInPlace_data()
{
    QTest::addColumn<QString>("intruder");
    QTest::newRow("another file") << QStringLiteral("file");
    QTest::newRow("a link") << QStringLiteral("link");
}

// A rebuilt piece takes the piece's name only while its hidden name still
// holds the file that was made and checked: whatever took that name after
// the check (another file, a link to a file elsewhere) is never renamed
// into the series, and the file a link points to stays as it was.
void TestRecoveryCli::repairPutsOnlyItsOwnFileInPlace()
{
    QFETCH(QString, intruder);
    QCOMPARE(run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                  QString::number(PieceSize), QStringLiteral("--recovery"), QStringLiteral("1")})
                 .exitCode, 0);
    damage(QStringLiteral("missing:2"));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    const QByteArray elsewhereBytes("not a piece of the series");
    QVERIFY(TestFiles::writeFile(elsewhere, elsewhereBytes));
    const QString hidden = path(QStringLiteral(".big.bin.Snabbed_2.rebuilt"));
    const Result repair = run({QStringLiteral("repair"), piece(1)}, QByteArray(),
                              {QStringLiteral("LD_PRELOAD=") + QStringLiteral(SNABBER_SWAPREBUILT_SHIM),
                               QStringLiteral("SNABBER_TEST_SWAP_REBUILT=") + intruder,
                               QStringLiteral("SNABBER_TEST_SWAP_TARGET=") + elsewhere,
                               QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")});
    QCOMPARE(repair.exitCode, 1);
    QVERIFY2(repair.err.contains(QStringLiteral("It was replaced by another file")), qPrintable(repair.err));
    QVERIFY2(repair.err.contains(hidden), qPrintable(repair.err));
    QVERIFY(!QFileInfo(piece(2)).exists() && !QFileInfo(piece(2)).isSymLink());
    QCOMPARE(TestFiles::readFile(elsewhere), elsewhereBytes);
    // What took the hidden name is not the program's to delete.
    QCOMPARE(QFileInfo(hidden).isSymLink(), intruder == QLatin1String("link"));
    for (int j = 1; j <= Pieces; ++j) {
        if (j != 2)
            QCOMPARE(TestFiles::readFile(piece(j)), m_big.mid((j - 1) * PieceSize, PieceSize));
    }
    // Run again, the name left there is taken away and the piece rebuilt.
    const Result again = run({QStringLiteral("repair"), piece(1)});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QCOMPARE(TestFiles::readFile(piece(2)), m_big.mid(PieceSize, PieceSize));
    QVERIFY(!QFileInfo(hidden).exists() && !QFileInfo(hidden).isSymLink());
    QCOMPARE(TestFiles::readFile(elsewhere), elsewhereBytes);
}

// A rebuilt piece that matches the recovery files but not the check file's
// sum is never put in place, and no hidden file of it is left behind.
void TestRecoveryCli::rebuiltPieceMustMatchTheCheckFile()
{
    QCOMPARE(run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                  QString::number(PieceSize), QStringLiteral("--check-file"), QStringLiteral("--recovery"),
                  QStringLiteral("1")})
                 .exitCode, 0);
    const QString checkFile = path(QStringLiteral("big.bin.Snabbed.sha256"));
    QList<QByteArray> lines = TestFiles::readFile(checkFile).split('\n');
    bool changed = false;
    for (QByteArray &line : lines) {
        if (line.endsWith("big.bin.Snabbed_2")) {
            line[0] = line.at(0) == '0' ? '1' : '0';
            changed = true;
        }
    }
    QVERIFY(changed);
    QVERIFY(TestFiles::writeFile(checkFile, lines.join('\n')));
    damage(QStringLiteral("missing:2"));
    const Result repair = run({QStringLiteral("repair"), piece(1)});
    QCOMPARE(repair.exitCode, 1);
    QVERIFY2(repair.err.contains(QStringLiteral("does not match the check file")), qPrintable(repair.err));
    QVERIFY(!QFileInfo::exists(piece(2)));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral(".big.bin.Snabbed_2.rebuilt"))));
    for (int j = 1; j <= Pieces; ++j) {
        if (j != 2)
            QCOMPARE(TestFiles::readFile(piece(j)), m_big.mid((j - 1) * PieceSize, PieceSize));
    }
}

// With a pause before each piece, each recovery file is asked for as a
// piece is and goes onto the medium put in for it; the files gathered from
// the media are a whole set, and they rebuild a lost medium's piece.
void TestRecoveryCli::recoveryFilesGoOntoMediaOfTheirOwn()
{
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")));
    TerminalSession terminal;
    QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI),
                           {QStringLiteral("split"), path(QStringLiteral("big.bin")), QStringLiteral("--size"),
                            QString::number(PieceSize), QStringLiteral("--dir"), medium.path(),
                            QStringLiteral("--pause"), QStringLiteral("always"), QStringLiteral("--recovery"),
                            QStringLiteral("1")},
                           m_work->path()));
    QStringList perMedium;
    for (int prompt = 1; prompt <= Pieces + 3; ++prompt) {
        QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
        perMedium.append(QDir(medium.path()).entryList(QDir::Files).join(QLatin1Char(' ')));
        medium.change();
        terminal.type("y\n");
    }
    QCOMPARE(terminal.finish(), 0);
    perMedium.append(QDir(medium.path()).entryList(QDir::Files).join(QLatin1Char(' ')));
    medium.change();
    const QString output = terminal.output();
    QVERIFY2(output.contains(QStringLiteral("Ready for the recovery file big.bin.Snabbed.par2?")), qPrintable(output));
    // Before the first question nothing; then a piece to each medium, the
    // last with the check file, then a recovery file to each.
    QCOMPARE(perMedium.first(), QString());
    QCOMPARE(perMedium.at(Pieces), QStringLiteral("big.bin.Snabbed.sha256 big.bin.Snabbed_5"));
    QCOMPARE(perMedium.at(Pieces + 1), QStringLiteral("big.bin.Snabbed.par2"));
    QVERIFY(perMedium.at(Pieces + 2).startsWith(QStringLiteral("big.bin.Snabbed.vol")));
    QVERIFY(perMedium.at(Pieces + 3).startsWith(QStringLiteral("big.bin.Snabbed.vol")));

    // One medium lost: the rest, gathered, rebuild it.
    QVERIFY(QFile::remove(QDir(medium.shelf()).filePath(QStringLiteral("big.bin.Snabbed_3"))));
    QVERIFY(QFile::rename(path(QStringLiteral("big.bin")), path(QStringLiteral("original"))));
    const Result join = run({QStringLiteral("join"), QDir(medium.shelf()).filePath(QStringLiteral("big.bin.Snabbed_1")),
                             QStringLiteral("--output"), path(QStringLiteral("big.bin"))});
    QVERIFY2(join.exitCode == 0, qPrintable(join.err));
    QCOMPARE(TestFiles::readFile(path(QStringLiteral("big.bin"))), m_big);
}

void TestRecoveryCli::splitOntoMedia(FakeMedium &medium)
{
    TerminalSession terminal;
    QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI),
                           {QStringLiteral("split"), path(QStringLiteral("big.bin")), QStringLiteral("--size"),
                            QString::number(PieceSize), QStringLiteral("--dir"), medium.path(),
                            QStringLiteral("--pause"), QStringLiteral("always"), QStringLiteral("--recovery"),
                            QStringLiteral("1")},
                           m_work->path()));
    // A question for each piece and each recovery file, until it ends.
    while (terminal.waitFor(QStringLiteral("[y/n] "))) {
        medium.change();
        terminal.type("y\n");
    }
    QCOMPARE(terminal.finish(), 0);
    medium.change();
}

void TestRecoveryCli::joinOverMediaGoesPastALostOne_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("recoveryGiven");
    QTest::newRow("a middle one") << Pieces << 3 << true;
    QTest::newRow("the first") << Pieces << 1 << true;
    QTest::newRow("the last, with the check file") << Pieces << Pieces << true;
    QTest::newRow("no recovery files given") << Pieces << 3 << false;
    // Its hole is first as short as the last piece: the bytes after it move.
    QTest::newRow("the first of two") << 2 << 1 << true;
}

// A join that asks for the media one by one, the medium changed at every
// question and one of them lost: told so, the join goes on without that
// piece, asks for the recovery files after the last piece, rebuilds the
// piece's bytes in the rebuilt file and puts it in place checked. Without
// recovery files it ends as a lost medium always did: no big file, and
// the partly rebuilt file holds only the pieces before the lost one.
void TestRecoveryCli::joinOverMediaGoesPastALostOne()
{
    QFETCH(int, pieces);
    QFETCH(int, lost);
    QFETCH(bool, recoveryGiven);
    m_big = m_big.left(PieceSize * (pieces - 1) + 12345);
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("big.bin")), m_big));
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")));
    splitOntoMedia(medium);
    QVERIFY(QFile::rename(path(QStringLiteral("big.bin")), path(QStringLiteral("original"))));
    QStringList recovery = QDir(medium.shelf()).entryList({QStringLiteral("*.par2")}, QDir::Files, QDir::Name);
    QVERIFY(recovery.size() >= 2);
    // The piece named is on the medium in when the join starts.
    const QString named = QStringLiteral("big.bin.Snabbed_%1").arg(lost == 1 ? 2 : 1);
    QVERIFY(medium.insert(named));
    TerminalSession terminal;
    QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI),
                           {QStringLiteral("join"), QDir(medium.path()).filePath(named),
                            QStringLiteral("--count"), QString::number(pieces), QStringLiteral("--pause"),
                            QStringLiteral("always"), QStringLiteral("--output"), path(QStringLiteral("big.bin"))},
                           m_work->path()));
    int next = 1;   // the piece whose medium goes in next
    bool leftOut = false;
    for (int prompt = 0; prompt < 40; ++prompt) {
        if (!terminal.waitFor(QStringLiteral("[y/n] ")))
            break;
        const QString asked = terminal.output().section(QStringLiteral("[y/n] "), -2, -2);
        medium.change();
        if (asked.contains(QStringLiteral("Go on without diskette/file number %1?").arg(lost))) {
            leftOut = true;
            terminal.type("y\n");
        } else if (asked.contains(QStringLiteral("Ready for the recovery files?"))) {
            QVERIFY2(leftOut, qPrintable(terminal.output()));
            if (!recoveryGiven || recovery.isEmpty()) {
                terminal.type("n\n");
                continue;
            }
            QVERIFY(medium.insert(recovery.takeFirst()));
            terminal.type("y\n");
        } else if (asked.contains(QStringLiteral("File is missing"))) {
            // The lost medium: not to be had.
            QCOMPARE(next, lost + 1);
            terminal.type("n\n");
        } else {
            QVERIFY2(asked.contains(QStringLiteral("Ready for diskette/file number %1?").arg(next)), qPrintable(asked));
            // The check file is on the last piece's medium, lost with it.
            if (next != lost) {
                QVERIFY(medium.insert(QStringLiteral("big.bin.Snabbed_%1").arg(next)));
                if (next == pieces)
                    QVERIFY(medium.insert(QStringLiteral("big.bin.Snabbed.sha256")));
            }
            ++next;
            terminal.type("y\n");
        }
    }
    const int status = terminal.finish();
    const QString output = terminal.output();
    QVERIFY2(leftOut, qPrintable(output));
    if (!recoveryGiven) {
        QCOMPARE(status, 1);
        QVERIFY2(output.contains(QStringLiteral("no recovery files of the series were given to rebuild big.bin.Snabbed_3")),
                 qPrintable(output));
        QVERIFY(!QFile::exists(path(QStringLiteral("big.bin"))));
        const QByteArray kept = TestFiles::readFile(path(QStringLiteral("big.bin.partial")));
        QCOMPARE(kept, m_big.left((lost - 1) * PieceSize));
        return;
    }
    QVERIFY2(status == 0, qPrintable(output.right(700)));
    QVERIFY2(output.contains(QStringLiteral("Rebuilt from the recovery files: big.bin.Snabbed_%1").arg(lost)),
             qPrintable(output));
    QCOMPARE(TestFiles::readFile(path(QStringLiteral("big.bin"))), m_big);
    QCOMPARE(QDir(m_work->path()).entryList({QStringLiteral(".*par2*"), QStringLiteral("*.partial")},
                                            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Recovery files that do not fit (a full 2 MiB tmpfs) are said to be
// missing with the system's reason; no half-written file is left, the
// pieces stay whole, and --delete-big keeps the big file.
void TestRecoveryCli::fullDiskKeepsTheBigFile()
{
    if (::geteuid() != 0)
        QSKIP("mounting a tmpfs needs root");
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")));
    QVERIFY(medium.mountTmpfs());
    const Result split = run({QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                              QString::number(PieceSize), QStringLiteral("--dir"), medium.path(),
                              QStringLiteral("--recovery"), QStringLiteral("3"), QStringLiteral("--delete-big"),
                              QStringLiteral("--pause"), QStringLiteral("never")});
    const QString said = split.out + split.err;
    QVERIFY2(said.contains(QStringLiteral("No space left on device")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("The big file is kept, since its recovery files could not be written first")),
             qPrintable(said));
    QVERIFY(QFile::exists(path(QStringLiteral("big.bin"))));
    QCOMPARE(TestFiles::readFile(path(QStringLiteral("big.bin"))), m_big);
    const QStringList left = QDir(medium.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.endsWith(QStringLiteral(".tmp")) && !name.endsWith(QStringLiteral(".par2")), qPrintable(name));
    QByteArray pieces;
    for (int j = 1; j <= Pieces; ++j)
        pieces += TestFiles::readFile(QDir(medium.path()).filePath(QStringLiteral("big.bin.Snabbed_%1").arg(j)));
    QCOMPARE(pieces, m_big);
    QVERIFY(::umount(QFile::encodeName(medium.path()).constData()) == 0);
}

// A split over a series that had recovery files takes them away, with or
// without new ones: they would rebuild the old pieces over the new.
void TestRecoveryCli::newSeriesTakesTheOldRecoveryFilesAway()
{
    const QStringList split{QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                            QString::number(PieceSize), QStringLiteral("--force"), QStringLiteral("--no-check-file")};
    QCOMPARE(run(split + QStringList{QStringLiteral("--recovery"), QStringLiteral("2")}).exitCode, 0);
    QVERIFY(!QDir(m_work->path()).entryList({QStringLiteral("*.par2")}).isEmpty());
    m_big = TestFiles::pattern(m_big.size(), 77);
    QVERIFY(TestFiles::writeFile(path(QStringLiteral("big.bin")), m_big));
    QCOMPARE(run(split).exitCode, 0);
    QCOMPARE(QDir(m_work->path()).entryList({QStringLiteral("*.par2")}), QStringList());
    QVERIFY(QFile::rename(path(QStringLiteral("big.bin")), path(QStringLiteral("new"))));
    QCOMPARE(run({QStringLiteral("join"), piece(1)}).exitCode, 0);
    QCOMPARE(TestFiles::readFile(path(QStringLiteral("big.bin"))), m_big);
}

QTEST_GUILESS_MAIN(TestRecoveryCli)
#include "tst_recoverycli.moc"

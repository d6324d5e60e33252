#include "CliProcess.h"
#include "i18n/MessageTexts.h"
#include "transfer/SeriesLock.h"
#include "TestFiles.h"
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

// Pieces are handed around on shared folders, so whatever lies beside a
// series may have been put there by someone else. Through the built
// snabber-cli: nothing that lies in a folder steers a write. A link, another
// user's file or a file with another name is never written through nor taken
// over, the series' own files are never the output, and the series' lock
// cannot be turned off by a folder made first in the temporary folder.
class TestSharedFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partialFileIsNeverTakenOver_data();
    void partialFileIsNeverTakenOver();
    void splitNeverWritesThroughAPieceName_data();
    void splitNeverWritesThroughAPieceName();
    void joinReplacesALinkAtTheBigFilesName_data();
    void joinReplacesALinkAtTheBigFilesName();
    void joinNeverWritesOverItsSeries_data();
    void joinNeverWritesOverItsSeries();
    void lockFolderMadeFirstByAnother_data();
    void lockFolderMadeFirstByAnother();

private:
    struct Result
    {
        int exitCode = -1;
        QString err;
    };
    // Runs snabber-cli in the work folder; standard output goes to
    // outputFile (appended to, never emptied) when one is given.
    Result run(const QStringList &arguments, const QString &outputFile = QString());
    QString path(const QString &name) const { return m_work->filePath(name); }
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes);
    // The series big.bin.Snabbed_1.._3 of 300,000 bytes with its check
    // file (and what more the split's options ask for); the big file removed.
    void makeSeries(const QStringList &options = {});
    QMap<QString, QByteArray> everyFile() const;

    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
    QByteArray m_big;
    QProcessEnvironment m_environment;
    mode_t m_umask = 022;
};

namespace {

constexpr uid_t OtherUser = 65534;   // nobody
constexpr int PieceSize = 100000;

bool lstatOf(const QString &path, struct stat &status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

bool giveToOtherUser(const QString &path, mode_t mode)
{
    return ::chown(QFile::encodeName(path).constData(), OtherUser, OtherUser) == 0
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What a file holds, read from a descriptor opened before the run: the file
// itself, whatever name it has afterwards.
QByteArray heldBytes(QFile &file)
{
    file.seek(0);
    return file.readAll();
}

} // namespace

void TestSharedFolders::init()
{
    m_settings = std::make_unique<TestSettings>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_big = TestFiles::pattern(3 * PieceSize, 5);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_umask = ::umask(022);
}

void TestSharedFolders::cleanup()
{
    ::umask(m_umask);
    m_work.reset();
    m_settings.reset();
}

TestSharedFolders::Result TestSharedFolders::run(const QStringList &arguments, const QString &outputFile)
{
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setProcessEnvironment(m_environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, QIODevice::Append);
    const bool transfer = arguments.value(0) != QLatin1String("batch");
    const CliRun run = RunToEnd(process, QStringLiteral(SNABBER_CLI),
                                arguments + (transfer ? QStringList{QStringLiteral("--pause"), QStringLiteral("never")}
                                                      : QStringList()),
                                std::nullopt, 60000);
    Result result;
    result.exitCode = run.exitCode;
    result.err = QString::fromUtf8(run.err);
    return result;
}

QByteArray TestSharedFolders::read(const QString &name) const
{
    return TestFiles::readFile(path(name));
}

void TestSharedFolders::write(const QString &name, const QByteArray &bytes)
{
    QVERIFY(TestFiles::writeFile(path(name), bytes));
}

void TestSharedFolders::makeSeries(const QStringList &options)
{
    write(QStringLiteral("big.bin"), m_big);
    const Result split = run(QStringList{QStringLiteral("split"), QStringLiteral("big.bin"), QStringLiteral("--size"),
                                         QString::number(PieceSize), QStringLiteral("-q")}
                             + options);
    QCOMPARE(split.exitCode, 0);
    QVERIFY(QFile::remove(path(QStringLiteral("big.bin"))));
}

QMap<QString, QByteArray> TestSharedFolders::everyFile() const
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, read(name));
    return files;
}

void TestSharedFolders::partialFileIsNeverTakenOver_data()
{
    // What lies under the partly restored file's name (big.bin.partial), and
    // whether the join is told to start again in it. The victim is the file
    // that a join writing through the name would change; "starts like piece
    // 1" makes it one a join without --restart would go on from.
    QTest::addColumn<QString>("partial");
    QTest::addColumn<bool>("startsLikePiece1");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<int>("reason");

    QTest::newRow("a link to a file, --restart") << "link" << false << true << 930;
    QTest::newRow("a link to a file that starts like piece 1") << "link" << true << false << 930;
    QTest::newRow("another user's file holding piece 1, in a folder anyone may write")
        << "other" << true << false << 931;
    QTest::newRow("another user's file, --restart") << "other" << true << true << 931;
    QTest::newRow("a hard link of a file that starts like piece 1") << "hard link" << true << false << 932;
}

void TestSharedFolders::partialFileIsNeverTakenOver()
{
    QFETCH(QString, partial);
    QFETCH(bool, startsLikePiece1);
    QFETCH(bool, restart);
    QFETCH(int, reason);

    if (partial == QLatin1String("other") && ::geteuid() != 0)
        QSKIP("Making another user's file needs root.");
    makeSeries();
    const QString partialPath = path(QStringLiteral("big.bin.partial"));
    const QString victimPath = path(QStringLiteral("victim.txt"));
    const QByteArray victim =
        startsLikePiece1 ? read(QStringLiteral("big.bin.Snabbed_1")) : QByteArrayLiteral("precious\n");
    struct stat before {};
    if (partial == QLatin1String("other")) {
        // A folder anyone may write into, not sticky, and a file of another
        // user's that anyone may write.
        QVERIFY(::chmod(QFile::encodeName(m_work->path()).constData(), 0777) == 0);
        write(QStringLiteral("big.bin.partial"), victim);
        QVERIFY(giveToOtherUser(partialPath, 0666));
        QVERIFY(lstatOf(partialPath, before));
    } else {
        write(QStringLiteral("victim.txt"), victim);
        if (partial == QLatin1String("link"))
            QVERIFY(QFile::link(victimPath, partialPath));
        else
            QCOMPARE(::link(QFile::encodeName(victimPath).constData(), QFile::encodeName(partialPath).constData()), 0);
    }
    QFile held(partial == QLatin1String("other") ? partialPath : victimPath);
    QVERIFY(held.open(QIODevice::ReadOnly));

    QStringList arguments{QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1")};
    if (restart)
        arguments << QStringLiteral("--restart");
    const Result join = run(arguments);

    // Restored in a new file of the user's own, the name left as it was and
    // the file behind it unchanged.
    QCOMPARE(join.exitCode, 0);
    QVERIFY2(join.err.contains(Msg(934) + partialPath), qPrintable(join.err));
    QVERIFY2(join.err.contains(Msg(905) + Msg(reason)), qPrintable(join.err));
    QVERIFY(heldBytes(held) == victim);
    QVERIFY(read(QStringLiteral("big.bin")) == m_big);
    struct stat restored;
    QVERIFY(lstatOf(path(QStringLiteral("big.bin")), restored));
    QVERIFY(S_ISREG(restored.st_mode));
    QCOMPARE(restored.st_uid, ::geteuid());
    QCOMPARE(restored.st_nlink, nlink_t(1));
    QCOMPARE(restored.st_mode & 0777, mode_t(0644));   // 0666 less the umask
    struct stat after;
    QVERIFY(lstatOf(partialPath, after));
    if (partial == QLatin1String("link")) {
        QCOMPARE(QFile::symLinkTarget(partialPath), victimPath);
    } else if (partial == QLatin1String("other")) {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, OtherUser);
        QCOMPARE(after.st_mode & 07777, mode_t(0666));
    } else {
        QCOMPARE(after.st_nlink, nlink_t(2));
    }
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("big.bin.partial2"))));
}

void TestSharedFolders::splitNeverWritesThroughAPieceName_data()
{
    // What lies under piece 2's name in the shared folder, and whether
    // --force is given.
    QTest::addColumn<QString>("piece2");
    QTest::addColumn<bool>("force");

    QTest::newRow("a link to the victim, --force") << "link" << true;
    QTest::newRow("a link to the victim, without --force") << "link" << false;
    QTest::newRow("a hard link of the victim, --force") << "hard link" << true;
    QTest::newRow("another user's file, --force") << "other" << true;
    QTest::newRow("a named pipe, --force") << "pipe" << true;
}

void TestSharedFolders::splitNeverWritesThroughAPieceName()
{
    QFETCH(QString, piece2);
    QFETCH(bool, force);

    if (piece2 == QLatin1String("other") && ::geteuid() != 0)
        QSKIP("Making another user's file needs root.");
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("shared")));
    write(QStringLiteral("shared/big"), m_big);
    const QString victimPath = path(QStringLiteral("victim.txt"));
    const QString piecePath = path(QStringLiteral("shared/big.Snabbed_2"));
    const QByteArray victim = QByteArrayLiteral("precious\n");
    if (piece2 == QLatin1String("pipe")) {
        // Neither written nor replaced: the split says what it is.
        QCOMPARE(::mkfifo(QFile::encodeName(piecePath).constData(), 0600), 0);
        const Result split = run({QStringLiteral("split"), QStringLiteral("shared/big"), QStringLiteral("--size"),
                                  QString::number(PieceSize), QStringLiteral("--force")});
        QCOMPARE(split.exitCode, 1);
        QVERIFY2(split.err.contains(Msg(905) + Msg(909)), qPrintable(split.err));
        struct stat pipe;
        QVERIFY(lstatOf(piecePath, pipe));
        QVERIFY(S_ISFIFO(pipe.st_mode));
        return;
    }
    if (piece2 == QLatin1String("other")) {
        QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("shared"))).constData(), 0777) == 0);
        write(QStringLiteral("shared/big.Snabbed_2"), victim);
        QVERIFY(giveToOtherUser(piecePath, 0666));
    } else {
        write(QStringLiteral("victim.txt"), victim);
        if (piece2 == QLatin1String("link"))
            QVERIFY(QFile::link(victimPath, piecePath));
        else
            QCOMPARE(::link(QFile::encodeName(victimPath).constData(), QFile::encodeName(piecePath).constData()), 0);
    }
    QFile held(piece2 == QLatin1String("other") ? piecePath : victimPath);
    QVERIFY(held.open(QIODevice::ReadOnly));

    QStringList arguments{QStringLiteral("split"), QStringLiteral("shared/big"), QStringLiteral("--size"),
                          QString::number(PieceSize)};
    if (force)
        arguments << QStringLiteral("--force");
    const Result split = run(arguments);

    QVERIFY(heldBytes(held) == victim);
    // The question, and --force too, names the links among the pieces in the way.
    const QString namesLink = Msg(936) + QLatin1Char('\n') + piecePath;
    QCOMPARE(split.err.contains(namesLink), piece2 == QLatin1String("link"));
    if (!force) {
        QCOMPARE(split.exitCode, 1);
        QCOMPARE(QFile::symLinkTarget(piecePath), victimPath);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("shared/big.Snabbed_1"))));
        return;
    }
    QCOMPARE(split.exitCode, 0);
    struct stat piece;
    QVERIFY(lstatOf(piecePath, piece));
    QVERIFY(S_ISREG(piece.st_mode));
    QCOMPARE(piece.st_uid, ::geteuid());
    QCOMPARE(piece.st_nlink, nlink_t(1));
    QVERIFY(read(QStringLiteral("shared/big.Snabbed_1")) + read(QStringLiteral("shared/big.Snabbed_2"))
                + read(QStringLiteral("shared/big.Snabbed_3"))
            == m_big);
}

void TestSharedFolders::joinReplacesALinkAtTheBigFilesName_data()
{
    QTest::addColumn<bool>("force");
    QTest::newRow("asked, without --force") << false;
    QTest::newRow("--force") << true;
}

void TestSharedFolders::joinReplacesALinkAtTheBigFilesName()
{
    QFETCH(bool, force);

    // big.bin -> victim.txt: the rebuilt file takes the link's place and the
    // victim stays as it was.
    makeSeries();
    const QByteArray victim = QByteArrayLiteral("precious\n");
    write(QStringLiteral("victim.txt"), victim);
    QVERIFY(QFile::link(path(QStringLiteral("victim.txt")), path(QStringLiteral("big.bin"))));
    QStringList arguments{QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1")};
    if (force)
        arguments << QStringLiteral("--force");
    const Result join = run(arguments);

    QVERIFY2(join.err.contains(Msg(939)), qPrintable(join.err));
    QVERIFY(read(QStringLiteral("victim.txt")) == victim);
    if (!force) {
        QCOMPARE(join.exitCode, 1);
        QCOMPARE(QFile::symLinkTarget(path(QStringLiteral("big.bin"))), path(QStringLiteral("victim.txt")));
        return;
    }
    QCOMPARE(join.exitCode, 0);
    QVERIFY(QFileInfo(path(QStringLiteral("big.bin"))).isFile());
    QVERIFY(!QFileInfo(path(QStringLiteral("big.bin"))).isSymLink());
    QVERIFY(read(QStringLiteral("big.bin")) == m_big);
}

void TestSharedFolders::joinNeverWritesOverItsSeries_data()
{
    // The output of the join: a name given with --output (and --force), or
    // standard output opened on that file; or another name of that file (a
    // link, a hard link) given with --output.
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("standardOutput");
    QTest::addColumn<QString>("alias");

    QTest::newRow("--output the check file --force") << "big.bin.Snabbed.sha256" << false << "";
    QTest::newRow("--output - onto the check file") << "big.bin.Snabbed.sha256" << true << "";
    QTest::newRow("--output a link to the check file --force") << "big.bin.Snabbed.sha256" << false << "link";
    QTest::newRow("--output a hard link of the check file --force")
        << "big.bin.Snabbed.sha256" << false << "hard link";
    QTest::newRow("--output the self-uniting script --force") << "SelfUnit.sh" << false << "";
    QTest::newRow("--output - onto the self-uniting script") << "SelfUnit.sh" << true << "";
    QTest::newRow("--output the partly restored file --force") << "big.bin.partial" << false << "";
    QTest::newRow("--output - onto the partly restored file") << "big.bin.partial" << true << "";
    QTest::newRow("--output the recovery index --force") << "big.bin.Snabbed.par2" << false << "";
    QTest::newRow("--output - onto the recovery index") << "big.bin.Snabbed.par2" << true << "";
    QTest::newRow("--output a recovery volume --force") << "big.bin.Snabbed.vol01+01.par2" << false << "";
}

void TestSharedFolders::joinNeverWritesOverItsSeries()
{
    QFETCH(QString, output);
    QFETCH(bool, standardOutput);
    QFETCH(QString, alias);

    makeSeries({QStringLiteral("--recovery"), QStringLiteral("1")});
    QCOMPARE(run({QStringLiteral("batch"), QStringLiteral("big.bin.Snabbed_1"), QStringLiteral("--shell")}).exitCode, 0);
    write(QStringLiteral("big.bin.partial"), read(QStringLiteral("big.bin.Snabbed_1")));
    QString given = output;
    if (!alias.isEmpty()) {
        given = QStringLiteral("elsewhere.bin");
        if (alias == QLatin1String("link"))
            QVERIFY(QFile::link(path(output), path(given)));
        else
            QCOMPARE(::link(QFile::encodeName(path(output)).constData(), QFile::encodeName(path(given)).constData()), 0);
    }
    const QMap<QString, QByteArray> before = everyFile();

    const Result join =
        standardOutput
            ? run({QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1"), QStringLiteral("--output"),
                   QStringLiteral("-")},
                  path(output))
            : run({QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1"), QStringLiteral("--output"),
                   given, QStringLiteral("--force")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(Msg(937) + path(output)), qPrintable(join.err));
    QCOMPARE(everyFile(), before);
}

void TestSharedFolders::lockFolderMadeFirstByAnother_data()
{
    // What another user made first at the fallback lock folder's name
    // (TMPDIR/the-file-snabber-UID) when XDG_RUNTIME_DIR is not set, and
    // where the user's cache folder is.
    QTest::addColumn<QString>("madeFirst");
    QTest::addColumn<bool>("cacheUsable");

    QTest::newRow("another user's folder") << "folder" << true;
    QTest::newRow("a file") << "file" << true;
    QTest::newRow("a link to a private folder") << "link" << true;
    QTest::newRow("a link that points nowhere") << "dangling" << true;
    QTest::newRow("a file, and no cache folder to be had") << "file" << false;
}

void TestSharedFolders::lockFolderMadeFirstByAnother()
{
    QFETCH(QString, madeFirst);
    QFETCH(bool, cacheUsable);

    if (madeFirst == QLatin1String("folder") && ::geteuid() != 0)
        QSKIP("Making another user's folder needs root.");
    makeSeries();
    QDir work(m_work->path());
    QVERIFY(work.mkdir(QStringLiteral("tmp")));
    const QString fallbackName = QStringLiteral("tmp/the-file-snabber-") + QString::number(::geteuid());
    const QString fallback = path(fallbackName);
    if (madeFirst == QLatin1String("folder")) {
        QVERIFY(work.mkdir(fallback));
        QVERIFY(giveToOtherUser(fallback, 0777));
    } else if (madeFirst == QLatin1String("file")) {
        write(fallbackName, QByteArrayLiteral("not a folder\n"));
    } else if (madeFirst == QLatin1String("link")) {
        QVERIFY(work.mkdir(QStringLiteral("private")));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("private")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(path(QStringLiteral("private")), fallback));
    } else {
        QVERIFY(QFile::link(path(QStringLiteral("gone")), fallback));
    }
    struct stat before;
    QVERIFY(lstatOf(fallback, before));
    if (!cacheUsable)
        write(QStringLiteral("cache"), QByteArrayLiteral("not a folder\n"));
    const QString cache = path(QStringLiteral("cache"));

    // This process and snabber-cli alike: no runtime folder, the temporary
    // folder and the cache folder of the case.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temporary = qgetenv("TMPDIR");
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"TMPDIR", temporary},
                                          std::pair{"XDG_CACHE_HOME", cacheHome}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    m_environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);

    const QStringList join{QStringLiteral("join"), QStringLiteral("big.bin.Snabbed_1")};
    if (!cacheUsable) {
        // Never without a lock: nothing is written.
        const Result refused = run(join);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(Msg(938)), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("big.bin"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("big.bin.partial"))));
        return;
    }
    {
        // A transfer of the series holds its lock: a second one is refused.
        SeriesLock::State state = SeriesLock::State::Unavailable;
        const SeriesLock lock = SeriesLock::take(path(QStringLiteral("big.bin")), QStringLiteral(".Snabbed_"), state);
        QVERIFY(state == SeriesLock::State::Held);
        QVERIFY(SeriesLock::lockFolder().startsWith(cache + QLatin1Char('/')));
        const Result second = run(join);
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(Msg(320)), qPrintable(second.err));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("big.bin"))));
    }
    QCOMPARE(run(join).exitCode, 0);
    QVERIFY(read(QStringLiteral("big.bin")) == m_big);
    // What the other user made is left as it was.
    struct stat after;
    QVERIFY(lstatOf(fallback, after));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
}

QTEST_GUILESS_MAIN(TestSharedFolders)
#include "tst_sharedfolders.moc"

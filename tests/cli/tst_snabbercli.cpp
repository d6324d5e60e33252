#include "CliProcess.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "settings/StoredValues.h"
#include "check/SeriesCheck.h"
#include "check/CheckFile.h"
#include "TestFiles.h"

#include "FakeMedium.h"
#include "FewProcessors.h"
#include "ReadOnlyFolder.h"
#include "TerminalSession.h"
#include "TestSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The built snabber-cli, run as a user runs it: in a folder of its own, with a
// private settings store and no terminal.
class TestSnabberCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splitsIntoThePlannedPieces();
    void joinRebuildsFromAnyPiece_data();
    void joinRebuildsFromAnyPiece();
    void piecesAreNamedByFolderNameAndEnding_data();
    void piecesAreNamedByFolderNameAndEnding();
    void storedSettingsAreTheDefaults();
    void questionsWithoutATerminalAreAnsweredNo();
    void deletionsOnRequest();
    void batchWritesTheSelfUnitingFile_data();
    void batchWritesTheSelfUnitingFile();
    void batchRefusals_data();
    void batchRefusals();
    void unusableNameIsSaid();
    void damagedSettingsActAsTheirDefaults_data();
    void damagedSettingsActAsTheirDefaults();
    void givenOptionWinsWithoutReadingTheStoredValue();
    void yesNeverAsksForSpaceForever();
    void catalogueTable();
    void refusedUnlessAllowed_data();
    void refusedUnlessAllowed();
    void refusalsInTheStoredLanguage();
    void failures_data();
    void failures();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void bigFileChangingWhileSplitSaysSo_data();
    void bigFileChangingWhileSplitSaysSo();
    void emptyFileIsNotSplit_data();
    void emptyFileIsNotSplit();
    void piecesLikeGnuSplit_data();
    void piecesLikeGnuSplit();
    void failingFilterEndsTheSplit();
    void refusingTargetEndsAtOnce_data();
    void refusingTargetEndsAtOnce();
    void fileGoneBeforeItsLockIsRefused_data();
    void fileGoneBeforeItsLockIsRefused();
    void checkFileComesBeforeTheBigFileGoes_data();
    void checkFileComesBeforeTheBigFileGoes();
    void mediumChangedAtEveryPrompt_data();
    void mediumChangedAtEveryPrompt();
    void badArguments_data();
    void badArguments();
    void helpAndVersion();
    void manualNamesEveryOption();
    void failedWriteOfAStreamIsAnError_data();
    void failedWriteOfAStreamIsAnError();
    void quietPrintsNothingButFailures();
    void verboseNamesEachPiece();
    void progressLineOnATerminal();
    void progressLineNeverFullBeforeADamagedPiece_data();
    void progressLineNeverFullBeforeADamagedPiece();
    void otherToolsSeriesJoinFromAnyPiece_data();
    void otherToolsSeriesJoinFromAnyPiece();
    void threeLettersPastTheTwoLetterNames();
    void otherToolsSeriesIsVerifiedByItsCheckFile();
    void widenedGnuSeriesIsFollowed_data();
    void widenedGnuSeriesIsFollowed();
    void leadingZerosSortAsTheShellDoes_data();
    void leadingZerosSortAsTheShellDoes();
    void systemLanguageWhileNoneIsStored_data();
    void systemLanguageWhileNoneIsStored();
    void pipes_data();
    void pipes();
    void carriesOnWhatTheSystemRefuses_data();
    void carriesOnWhatTheSystemRefuses();
    void sumsAPipeWhateverThreadsItGets_data();
    void sumsAPipeWhateverThreadsItGets();
    void splitKeepsInStepWithASlowDevice_data();
    void splitKeepsInStepWithASlowDevice();
    void originalsStayWhenAFolderFlushFails_data();
    void originalsStayWhenAFolderFlushFails();
    void joinKilledBeforeItsFileIsPlacedGoesOn();
    void mediaJoinChecksTheSumsOfTheLastMedium_data();
    void mediaJoinChecksTheSumsOfTheLastMedium();
    void mediaJoinRunAgainGoesOnFromItsPartialFile_data();
    void mediaJoinRunAgainGoesOnFromItsPartialFile();
    void mixedSpellingsStopWhereTheyChange();
    void ioErrorsNameTheFileThatFailed_data();
    void ioErrorsNameTheFileThatFailed();
    void unreadablePieceIsNotCalledDamaged();
    void splitOverALongerSeriesKilledLosesNothing_data();
    void splitOverALongerSeriesKilledLosesNothing();

private:
    struct Result
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs snabber-cli; childSetup runs in the child before the program starts.
    Result run(const QStringList &arguments, const std::function<void()> &childSetup = {},
               int timeoutMilliseconds = 120000, const QStringList &environment = {});
    // Runs snabber-cli under strace with the given -e expressions (faults
    // injected into system calls); exitCode -1 when it was killed. Skips the
    // test where strace is missing or cannot trace.
    // onlyPath: the faults hit only the calls on that file.
    Result traced(const QStringList &expressions, const QStringList &arguments, const QString &onlyPath = {});
    QString path(const QString &name) const { return m_work->filePath(name); }
    // The name of a path in the work folder.
    static QString FileNamePartOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    // Setup.exe and its three pieces of 1,457,664, 1,457,664 and 84,672 bytes.
    void makeSeries() const;
    QStringList files() const;
    // Runs a shell command line in the work folder; its exit status.
    int shell(const QString &command) const;
    // Runs snabber-cli with input on a pipe as its standard input; out holds
    // its standard output's bytes (Latin-1), err its standard error.
    // environment: NAME=VALUE to set, NAME to remove.
    Result runPiped(const QStringList &arguments, const QByteArray &input,
                    const QStringList &environment = {});

    static constexpr qint64 BigSize = 3000000;
    static constexpr qint64 BaseSize = 1457664;
    QByteArray m_big;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
};

namespace {

const QString Big = QStringLiteral("Setup.exe");
const QString DefaultCheckFile = QStringLiteral("Setup.exe.Snabbed.sha256");

QStringList pieceNames(const QString &base, const QString &ending, int count)
{
    QStringList names;
    for (int j = 1; j <= count; ++j)
        names.append(base + ending + QString::number(j));
    return names;
}

QStringList defaultPieces()
{
    return pieceNames(Big, QStringLiteral(".Snabbed_"), 3);
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

} // namespace

void TestSnabberCli::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(SNABBER_CLI)).isExecutable());
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    // Bytes that repeat neither within a piece nor from piece to piece.
    m_big.resize(BigSize);
    quint32 state = 12345;
    for (qint64 i = 0; i < BigSize; ++i) {
        state = state * 1103515245u + 12345u;
        m_big[i] = char(state >> 23);
    }
}

void TestSnabberCli::init()
{
    m_settings = std::make_unique<TestSettings>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    write(Big, m_big);
}

void TestSnabberCli::cleanup()
{
    m_work.reset();
    m_settings.reset();
}

TestSnabberCli::Result TestSnabberCli::run(const QStringList &arguments,
                                           const std::function<void()> &childSetup,
                                           int timeoutMilliseconds, const QStringList &environment)
{
    QProcess process;
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString &entry : environment)
            variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(variables);
    }
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(SNABBER_CLI), arguments);
    Result result;
    if (!process.waitForFinished(timeoutMilliseconds)) {
        process.kill();
        process.waitForFinished();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

TestSnabberCli::Result TestSnabberCli::traced(const QStringList &expressions, const QStringList &arguments,
                                              const QString &onlyPath)
{
    Result result;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return result;
    QStringList words{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    if (!onlyPath.isEmpty())
        words << QStringLiteral("-P") << onlyPath;
    for (const QString &expression : expressions)
        words << QStringLiteral("-e") << expression;
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(strace, words + QStringList{QStringLiteral(SNABBER_CLI)} + arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    result.err = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

TestSnabberCli::Result TestSnabberCli::runPiped(const QStringList &arguments, const QByteArray &input,
                                                const QStringList &environment)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment) {
        if (variable.contains(QLatin1Char('=')))
            variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        else
            variables.remove(variable);
    }
    process.setProcessEnvironment(variables);
    process.setWorkingDirectory(m_work->path());
    const CliRun run = RunToEnd(process, QStringLiteral(SNABBER_CLI), arguments, input);
    Result result;
    result.exitCode = run.exitCode;
    result.out = QString::fromLatin1(run.out);
    result.err = QString::fromUtf8(run.err);
    return result;
}

QByteArray TestSnabberCli::read(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSnabberCli::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestSnabberCli::makeSeries() const
{
    const QStringList pieces = defaultPieces();
    write(pieces[0], m_big.left(BaseSize));
    write(pieces[1], m_big.mid(BaseSize, BaseSize));
    write(pieces[2], m_big.mid(2 * BaseSize));
}

int TestSnabberCli::shell(const QString &command) const
{
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList TestSnabberCli::files() const
{
    QStringList names = QDir(m_work->path()).entryList(QDir::Files | QDir::System, QDir::Name);
    return names;
}

void TestSnabberCli::splitsIntoThePlannedPieces()
{
    const Result result = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                               QString::number(BaseSize), QStringLiteral("--pause"),
                               QStringLiteral("never")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(QStringLiteral("The file has been split!\nNr. of files: 3\n")),
             qPrintable(result.out));
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));

    QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + defaultPieces()));
    const QStringList pieces = defaultPieces();
    QCOMPARE(QFileInfo(path(pieces[0])).size(), qint64(1457664));
    QCOMPARE(QFileInfo(path(pieces[1])).size(), qint64(1457664));
    QCOMPARE(QFileInfo(path(pieces[2])).size(), qint64(84672));
    QVERIFY(read(pieces[0]) + read(pieces[1]) + read(pieces[2]) == m_big);
    QCOMPARE(read(Big), m_big);

    // It writes no setting.
    QVERIFY(m_settings->keys().isEmpty());
}

void TestSnabberCli::joinRebuildsFromAnyPiece_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("rebuilt");
    QTest::newRow("piece 2, to a new file")
        << QStringLiteral("Setup.exe.Snabbed_2")
        << QStringList{QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")}
        << QStringLiteral("Rebuilt.exe");
    QTest::newRow("piece 3, to the base path")
        << QStringLiteral("Setup.exe.Snabbed_3") << QStringList() << Big;
    QTest::newRow("piece 1, byte by byte, to an absolute path")
        << QStringLiteral("Setup.exe.Snabbed_1")
        << QStringList{QStringLiteral("--buffer"), QStringLiteral("0"), QStringLiteral("--output"),
                       QStringLiteral("@/sub/../Again.exe")}
        << QStringLiteral("Again.exe");
}

void TestSnabberCli::joinRebuildsFromAnyPiece()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, options);
    QFETCH(QString, rebuilt);
    makeSeries();
    QFile::remove(path(Big));
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("sub")));
    options.replaceInStrings(QStringLiteral("@"), m_work->path());

    const Result result = run(QStringList{QStringLiteral("join"), piece} + options);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(QStringLiteral("The file is restored!\nNr. of files: 3\n")),
             qPrintable(result.out));
    QVERIFY(read(rebuilt) == m_big);
    // The pieces stay unless asked otherwise.
    for (const QString &name : defaultPieces())
        QVERIFY(QFileInfo::exists(path(name)));
}

void TestSnabberCli::piecesAreNamedByFolderNameAndEnding_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("other folder")
        << QStringList{QStringLiteral("--dir"), QStringLiteral("out")}
        << pieceNames(QStringLiteral("out/Setup.exe"), QStringLiteral(".Snabbed_"), 3);
    QTest::newRow("other name")
        << QStringList{QStringLiteral("--name"), QStringLiteral("Part")}
        << pieceNames(QStringLiteral("Part"), QStringLiteral(".Snabbed_"), 3);
    QTest::newRow("other ending")
        << QStringList{QStringLiteral("--ending"), QStringLiteral(" piece ")}
        << pieceNames(Big, QStringLiteral(" piece "), 3);
    QTest::newRow("all three")
        << QStringList{QStringLiteral("--dir"), QStringLiteral("out/"), QStringLiteral("--name"),
                       QStringLiteral("x"), QStringLiteral("--ending"), QStringLiteral(".")}
        << pieceNames(QStringLiteral("out/x"), QStringLiteral("."), 3);
    QTest::newRow("ten pieces")
        << QStringList{QStringLiteral("--name"), QStringLiteral("t"), QStringLiteral("--size"),
                       QStringLiteral("300000")}
        << pieceNames(QStringLiteral("t"), QStringLiteral(".Snabbed_"), 10);
}

void TestSnabberCli::piecesAreNamedByFolderNameAndEnding()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, pieces);
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral("out")));
    if (!options.contains(QStringLiteral("--size")))
        options += {QStringLiteral("--size"), QString::number(BaseSize)};

    const Result result = run(QStringList{QStringLiteral("split"), Big} + options);
    QCOMPARE(result.exitCode, 0);
    QByteArray joined;
    for (const QString &piece : pieces) {
        QVERIFY2(QFileInfo::exists(path(piece)), qPrintable(piece));
        joined += read(piece);
    }
    QVERIFY(joined == m_big);
    const QString count = QString::number(pieces.size());
    QVERIFY(!QFileInfo::exists(path(pieces.last().chopped(count.size())
                                    + QString::number(pieces.size() + 1))));

    // Joining under the same ending finds the series again.
    QStringList joinOptions{QStringLiteral("join"), pieces.last(), QStringLiteral("--output"),
                            QStringLiteral("Rebuilt.exe")};
    const qsizetype ending = options.indexOf(QStringLiteral("--ending"));
    if (ending >= 0)
        joinOptions += options.mid(ending, 2);
    QCOMPARE(run(joinOptions).exitCode, 0);
    QVERIFY(read(QStringLiteral("Rebuilt.exe")) == m_big);
}

void TestSnabberCli::storedSettingsAreTheDefaults()
{
    m_settings->store(QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"),
                      QStringLiteral(".stored_"));
    m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), 1);
    m_settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 1000);
    const QStringList keysBefore = m_settings->keys();

    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize)});
    QCOMPARE(split.exitCode, 0);
    const QStringList pieces = pieceNames(Big, QStringLiteral(".stored_"), 3);
    QCOMPARE(files(), (QStringList{Big, Big + QStringLiteral(".stored.sha256")} + pieces));

    Help().FillCatalogue(QStringLiteral(".stored_"));
    QVERIFY2(split.out.startsWith(MsgIn(1, 37) + QLatin1Char('\n') + MsgIn(1, 68)
                                  + QStringLiteral("3\n")),
             qPrintable(split.out));

    const Result join = run({QStringLiteral("join"), pieces[1], QStringLiteral("--output"),
                             QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 0);
    QVERIFY2(join.out.startsWith(MsgIn(1, 409) + QLatin1Char('\n')), qPrintable(join.out));
    QVERIFY(read(QStringLiteral("Rebuilt.exe")) == m_big);

    QCOMPARE(m_settings->keys(), keysBefore);
}

void TestSnabberCli::questionsWithoutATerminalAreAnsweredNo()
{
    m_settings->store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 0);
    const QStringList split{QStringLiteral("split"), Big, QStringLiteral("--size"),
                            QString::number(BaseSize)};

    const Result refused = run(split);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(
                 QStringLiteral("Change diskette: Ready for diskette/file number 1?")),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("Not all diskettes were entered.")),
             qPrintable(refused.err));
    QCOMPARE(files(), QStringList{Big});

    // The command line overrides the stored pause mode.
    QCOMPARE(run(split + QStringList{QStringLiteral("--pause"), QStringLiteral("never")}).exitCode,
             0);
    QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + defaultPieces()));
    for (const QString &piece : defaultPieces())
        QFile::remove(path(piece));

    const Result answered = run(split + QStringList{QStringLiteral("--yes")});
    QCOMPARE(answered.exitCode, 0);
    QCOMPARE(answered.err.count(QStringLiteral("Change diskette: ")), 3);
    QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + defaultPieces()));

    // Joining asks before every piece as well.
    const Result join = run({QStringLiteral("join"), defaultPieces()[0], QStringLiteral("--output"),
                             QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY(join.err.contains(QStringLiteral("Not all diskettes were entered.")));
}

void TestSnabberCli::deletionsOnRequest()
{
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize), QStringLiteral("--delete-big")});
    QCOMPARE(split.exitCode, 0);
    QCOMPARE(files(), QStringList{DefaultCheckFile} + defaultPieces());

    const Result join = run({QStringLiteral("join"), defaultPieces()[2],
                             QStringLiteral("--delete-pieces")});
    QCOMPARE(join.exitCode, 0);
    QCOMPARE(files(), QStringList{Big});
    QVERIFY(read(Big) == m_big);
}

void TestSnabberCli::batchWritesTheSelfUnitingFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("batch file beside the pieces") << QStringList() << QStringLiteral("SelfUnit.bat") << false;
    QTest::newRow("batch file of another name")
        << QStringList{QStringLiteral("--output"), QStringLiteral("Join.bat"), QStringLiteral("--delete-pieces")}
        << QStringLiteral("Join.bat") << true;
    QTest::newRow("shell script") << QStringList{QStringLiteral("--shell"), QStringLiteral("--delete-pieces")}
        << QStringLiteral("SelfUnit.sh") << true;
    QTest::newRow("shell script by its name") << QStringList{QStringLiteral("--output"), QStringLiteral("Join.sh")}
        << QStringLiteral("Join.sh") << false;
}

// The self-uniting file of a series on disk, counted from piece 1, in the
// stored language.
void TestSnabberCli::batchWritesTheSelfUnitingFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, written);
    QFETCH(bool, deletes);
    m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), 1);
    makeSeries();
    QVERIFY(QFile::remove(path(Big)));

    const Result result = run(QStringList{QStringLiteral("batch"), defaultPieces()[1]} + options);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("Självåterskapande fil skapad\nAntal filer: 3\n") + path(written)
                             + QLatin1Char('\n'));
    QCOMPARE(files(), QStringList{written} + defaultPieces());

    const QByteArray bytes = read(written);
    if (written.endsWith(QLatin1String(".bat"))) {
        QVERIFY(bytes.startsWith("@echo off\r\n"));
        QVERIFY(bytes.contains("\r\necho Sj\x84lv\x86terskapande fil f\x94r: Setup.exe (3000000 byte)\r\n"));
        QVERIFY(bytes.contains("\r\ncopy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\"\r\n"));
        QCOMPARE(bytes.contains("\r\ndel \"Setup.exe.Snabbed_3\"\r\n"), deletes);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dash")).isEmpty())
        QSKIP("dash is not installed");
    QProcess shell;
    shell.setWorkingDirectory(m_work->path());
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.start(QStringLiteral("dash"), {written});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(read(Big) == m_big);
    const QStringList after = deletes ? QStringList{written, Big} : QStringList{written, Big} + defaultPieces();
    QCOMPARE(files(), after);
}

void TestSnabberCli::batchRefusals_data()
{
    QTest::addColumn<QString>("base");       // the pieces' name
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a Windows name") << QStringLiteral("x>y.bin") << QStringList()
        << QStringLiteral("Windows cannot hold a file of this name: x>y.bin");
    QTest::newRow("outside the code page") << QStringLiteral("日本.bin") << QStringList()
        << QStringLiteral("This name holds a character that a batch file for Windows cannot hold: 日本.bin");
    QTest::newRow("over a piece") << Big << QStringList{QStringLiteral("--output"), QStringLiteral("Setup.exe.Snabbed_2")}
        << QStringLiteral("The self-uniting file would replace a file it needs: @/Setup.exe.Snabbed_2");
    // The check file is the one sum of the pieces kept apart from them.
    QTest::newRow("over the check file") << Big
        << QStringList{QStringLiteral("--output"), QStringLiteral("Setup.exe.Snabbed.sha256")}
        << QStringLiteral("The self-uniting file would replace a file it needs: @/Setup.exe.Snabbed.sha256");
    QTest::newRow("shell script over the check file") << Big
        << QStringList{QStringLiteral("--shell"), QStringLiteral("--output"), QStringLiteral("Setup.exe.Snabbed.sha256")}
        << QStringLiteral("The self-uniting file would replace a file it needs: @/Setup.exe.Snabbed.sha256");
    QTest::newRow("no series") << QStringLiteral("Other.bin") << QStringList()
        << QStringLiteral("snabber-cli: File is missing: @/Other.bin.Snabbed_1");
}

void TestSnabberCli::batchRefusals()
{
    QFETCH(QString, base);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    makeSeries();
    const QStringList pieces = defaultPieces();
    for (int j = 0; j < 3; ++j) {
        if (base != Big && base != QLatin1String("Other.bin"))
            QVERIFY(QFile::rename(path(pieces[j]), path(base + QStringLiteral(".Snabbed_") + QString::number(j + 1))));
    }
    if (base == QLatin1String("Other.bin"))
        write(base + QStringLiteral(".Snabbed_2"), "x");
    write(DefaultCheckFile, "the check file's lines\n");
    const QStringList before = files();
    const QByteArray piece2 = read(pieces[1]);

    const Result result = run(QStringList{QStringLiteral("batch"), base + QStringLiteral(".Snabbed_2")} + options);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QString(message).replace(QStringLiteral("@/"), m_work->path() + QLatin1Char('/'))
                             + QLatin1Char('\n'));
    QCOMPARE(files(), before);
    if (base == Big)
        QCOMPARE(read(pieces[1]), piece2);
    QCOMPARE(read(DefaultCheckFile), QByteArray("the check file's lines\n"));
}

void TestSnabberCli::unusableNameIsSaid()
{
    // A file whose name is not UTF-8 is there and readable, but its name
    // cannot be held by the program: that is what every command says.
    const QByteArray name = QByteArray("a\xff") + "b.bin";
    const QByteArray full = QFile::encodeName(m_work->path()) + '/' + name;
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    // The temporary folder cannot remove a name it cannot hold either.
    const auto removeIt = qScopeGuard([full] { ::unlink(full.constData()); });
    QCOMPARE(::write(fd, "0123456789", 10), ssize_t(10));
    ::close(fd);
    const QStringList before = files();
    for (const char *command : {"split --size 5", "join", "batch", "verify"}) {
        QProcess process;
        process.setWorkingDirectory(m_work->path());
        process.setStandardInputFile(QProcess::nullDevice());
        // The raw bytes of the name reach the program through the shell.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1 \"$(printf 'a\\377b.bin')\"")
                                                 .arg(QLatin1String(command)),
                       QStringLiteral(SNABBER_CLI)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("The name of this file cannot be used: it is not valid UTF-8.")),
                 qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Could not read the big file")), qPrintable(err));
    }
    QCOMPARE(files(), before);
}

void TestSnabberCli::damagedSettingsActAsTheirDefaults_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored");
    const auto row = [](const char *tag, const char *group, const char *name, const QVariant &value) {
        QTest::newRow(tag) << QString::fromLatin1(group) << QString::fromLatin1(name) << value;
    };
    row("language not a number", "Language", "Language", QStringLiteral("zz"));
    row("language without texts", "Language", "Language", 7);
    row("memory beyond 32 bits", "Memory", "MaxRAM", QStringLiteral("1000000000000"));
    row("memory negative", "Memory", "MaxRAM", -1);
    row("memory not a number", "Memory", "MaxRAM", QStringLiteral("lots"));
    row("ending leaving the folder", "AddedFileType", "AddedFileType", QStringLiteral("/../../escaped_"));
    row("ending with a refused character", "AddedFileType", "AddedFileType", QStringLiteral(".a:b"));
    row("ending empty", "AddedFileType", "AddedFileType", QString());
    row("ending a list", "AddedFileType", "AddedFileType", QStringList{QStringLiteral("a"), QStringLiteral("b")});
    row("pause not a number", "ChangeDisk", "ChangeDisk", QStringLiteral("often"));
    row("check file switch not a number", "CheckFile", "WriteCheckFile", QStringLiteral("yes"));
}

// Each damaged value is taken as its default, named once on the error
// stream; the split and the join that follows still work.
void TestSnabberCli::damagedSettingsActAsTheirDefaults()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    m_settings->store(group, name, stored);

    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize)}, {}, 10000);
    QCOMPARE(split.exitCode, 0);
    QVERIFY2(split.err.contains(MsgIn(0, 341) + QLatin1Char(' ') + SettingMeaning(group, name)), qPrintable(split.err));
    QCOMPARE(split.err.count(MsgIn(0, 341)), 1);
    QVERIFY2(split.out.contains(MsgIn(0, 37)), qPrintable(split.out));
    QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + defaultPieces()));

    QFile::rename(path(Big), path(QStringLiteral("original")));
    const Result join = run({QStringLiteral("join"), defaultPieces()[0]}, {}, 10000);
    QCOMPARE(join.exitCode, 0);
    QVERIFY(read(Big) == m_big);
    // The program reads the store and never writes it.
    QCOMPARE(m_settings->stored(group, name), stored);
}

void TestSnabberCli::givenOptionWinsWithoutReadingTheStoredValue()
{
    m_settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), QStringLiteral("1000000000000"));
    m_settings->store(QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"), QStringLiteral("/x"));
    const Result result = run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("1457664B"),
                               QStringLiteral("--buffer"), QStringLiteral("4KiB"),
                               QStringLiteral("--ending"), QStringLiteral(".p")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.err.contains(MsgIn(0, 341)), qPrintable(result.err));
    QCOMPARE(files(), (QStringList{Big, Big + QStringLiteral(".p.sha256")}
                       + pieceNames(Big, QStringLiteral(".p"), 3)));
}

// A full disk and --yes: the question for space is answered Yes once, and No
// when it comes again with nothing changed, so the split ends.
void TestSnabberCli::yesNeverAsksForSpaceForever()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    const QString disk = path(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=1m"), QStringLiteral("tmpfs"), disk});
    if (!mount.waitForFinished() || mount.exitCode() != 0)
        QSKIP("no tmpfs can be mounted here");
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });
    // Fill the disk to the last block.
    {
        QFile filler(disk + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

    const Result result = run({QStringLiteral("split"), Big, QStringLiteral("--free-space"),
                               QStringLiteral("--yes"), QStringLiteral("--dir"), disk}, {}, 10000);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(MsgIn(0, 91)), qPrintable(result.err.left(2000)));
    QVERIFY2(result.err.count(QLatin1Char('\n')) < 10, qPrintable(result.err.left(2000)));
    QVERIFY(result.err.contains(QStringLiteral(" no (asked again with nothing changed)")));
}

void TestSnabberCli::catalogueTable()
{
    const Result result = run({QStringLiteral("catalogue")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.endsWith(QLatin1Char('\n')));
    QVERIFY(!result.out.contains(QLatin1Char('\r')));
    const QStringList lines = result.out.chopped(1).split(QLatin1Char('\n'));
    QCOMPARE(lines[0], QStringLiteral("number\tEnglish\tSwedish\tGerman"));

    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    int changedByEscaping = 0;
    qsizetype row = 1;
    for (int n = 0; n < CatalogueColumns; ++n) {
        if (!IsCatalogueEntry(n))
            continue;
        QString expected = QString::number(n);
        for (int language = 0; language < CatalogueLanguages; ++language) {
            expected += QLatin1Char('\t') + escaped(MsgIn(language, n));
            if (escaped(MsgIn(language, n)) != MsgIn(language, n))
                ++changedByEscaping;
        }
        QVERIFY(row < lines.size());
        QCOMPARE(lines[row], expected);
        QCOMPARE(lines[row].count(QLatin1Char('\t')), 3);
        ++row;
    }
    QCOMPARE(lines.size(), row);
    QCOMPARE(lines[38], QStringLiteral("37\tThe file has been split!\t") + MsgIn(1, 37)
                            + QLatin1Char('\t') + MsgIn(2, 37));
    // The guide's texts hold line breaks, so the escaping is exercised.
    QVERIFY(changedByEscaping > 0);
}

void TestSnabberCli::refusedUnlessAllowed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prepare");      // "gap", "unrelated big file" or "older series"
    QTest::addColumn<QString>("allow");        // the option that lets it go ahead
    QTest::addColumn<QStringList>("messages");  // lines of the refusal
    QTest::addColumn<QStringList>("after");    // the files once allowed
    QTest::addColumn<QString>("rebuilt");      // a file that then holds the big file's first bytes

    const QString size = QString::number(BaseSize);
    QTest::newRow("gap with pieces beyond")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"),
                       QStringLiteral("--output"), QStringLiteral("Rebuilt.exe"),
                       QStringLiteral("--delete-pieces")}
        << QStringLiteral("gap") << QStringLiteral("--accept-gap")
        << QStringList{QStringLiteral("A smaller file is missing: @/Setup.exe.Snabbed_2"),
                       QStringLiteral("The series goes on up to: @/Setup.exe.Snabbed_3"),
                       QStringLiteral("Nothing was restored: give --accept-gap to restore the big file "
                                      "from the smaller files before the gap.")}
        << QStringList{QStringLiteral("Rebuilt.exe"), Big, QStringLiteral("Setup.exe.Snabbed_3")}
        << QStringLiteral("Rebuilt.exe");
    QTest::newRow("unrelated big file in the way")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_2")}
        << QStringLiteral("unrelated big file") << QStringLiteral("--force")
        << QStringList{QStringLiteral("Replace the big file that already exists? @/Setup.exe"),
                       QStringLiteral("Nothing was restored: give --force to replace it.")}
        << QStringList{Big} + defaultPieces() << Big;
    QTest::newRow("longer older series in the way")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), size,
                       QStringLiteral("--pause"), QStringLiteral("never")}
        << QStringLiteral("older series") << QStringLiteral("--force")
        << QStringList{QStringLiteral("Replace the smaller files of an earlier series that are in "
                                      "the way? @/Setup.exe.Snabbed_1 ... @/Setup.exe.Snabbed_15"),
                       QStringLiteral("Nothing was split: give --force to replace them.")}
        << QStringList{Big, DefaultCheckFile} + defaultPieces() << QStringLiteral("Setup.exe.Snabbed_1");
    QTest::newRow("older series in the way of free-space sizing")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--free-space"),
                       QStringLiteral("--pause"), QStringLiteral("never")}
        << QStringLiteral("older series") << QStringLiteral("--force")
        << QStringList{QStringLiteral("Replace the smaller files of an earlier series that are in "
                                      "the way? @/Setup.exe.Snabbed_1 ... @/Setup.exe.Snabbed_15"),
                       QStringLiteral("Nothing was split: give --force to replace them.")}
        << QStringList{Big, DefaultCheckFile, QStringLiteral("Setup.exe.Snabbed_1")}
        << QStringLiteral("Setup.exe.Snabbed_1");
}

void TestSnabberCli::refusedUnlessAllowed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prepare);
    QFETCH(QString, allow);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    QFETCH(QString, rebuilt);
    if (prepare == QStringLiteral("gap")) {
        makeSeries();
        QFile::remove(path(defaultPieces()[1]));
    } else if (prepare == QStringLiteral("unrelated big file")) {
        makeSeries();
        write(Big, "notes of my own");
    } else {
        for (int j = 1; j <= 15; ++j)
            write(Big + QStringLiteral(".Snabbed_") + QString::number(j), QByteArray(7, char('a' + j)));
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : files())
        before.insert(name, read(name));

    const Result refused = run(arguments);
    QCOMPARE(refused.exitCode, 1);
    for (QString line : messages) {
        line.replace(QLatin1Char('@'), m_work->path());
        QVERIFY2(refused.err.contains(line + QLatin1Char('\n')), qPrintable(refused.err));
    }
    QVERIFY2(refused.err.contains(allow), qPrintable(refused.err));
    QCOMPARE(files(), before.keys());
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY2(read(file.key()) == file.value(), qPrintable(file.key()));

    const Result allowed = run(arguments + QStringList{allow});
    QVERIFY2(allowed.exitCode == 0, qPrintable(allowed.err));
    after.sort();
    QCOMPARE(files(), after);
    QVERIFY(read(rebuilt) == m_big.left(read(rebuilt).size()));
    QVERIFY(!read(rebuilt).isEmpty());
}

// What the program says about the user's files is in the language of the
// window's settings, as its other texts are.
void TestSnabberCli::refusalsInTheStoredLanguage()
{
    m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), 1);
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    write(Big + QStringLiteral(".Snabbed_1"), "an older piece");
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize)});
    QCOMPARE(split.exitCode, 1);
    QVERIFY2(split.err.contains(MsgIn(1, 338)), qPrintable(split.err));

    const Result join = run({QStringLiteral("join"), Big});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(MsgIn(1, 437) + path(Big) + QLatin1Char('\n')
                               + MsgIn(1, 438) + QStringLiteral(".Snabbed_")),
             qPrintable(join.err));
}

void TestSnabberCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prepare");    // "series", "series without 1", "link", or none
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("intact");     // a file that must keep its bytes

    const QString size = QString::number(BaseSize);
    QTest::newRow("big file missing")
        << QStringList{QStringLiteral("split"), QStringLiteral("Missing.exe"),
                       QStringLiteral("--size"), size}
        << QString() << QStringLiteral("snabber-cli: @/Missing.exe: Could not read the big file: No such file or directory\n")
        << QString();
    QTest::newRow("big file is a folder")
        << QStringList{QStringLiteral("split"), QStringLiteral("."), QStringLiteral("--free-space")}
        << QString() << QStringLiteral("snabber-cli: @: Could not read the big file: Is a directory\n") << QString();
    QTest::newRow("pieces' folder missing")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), size,
                       QStringLiteral("--dir"), QStringLiteral("nowhere")}
        << QString()
        << QStringLiteral("Possible invalid path! Could not create smaller file number 1")
        << Big;
    QTest::newRow("too many pieces")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"),
                       QStringLiteral("91")}
        << QString()
        << QStringLiteral("Too many files! Use a larger --size: at most 32760 smaller files can be made.")
        << Big;
    // The file of 1,457,664 bytes would be piece 2 of its own three pieces.
    QTest::newRow("big file bears its own piece name")
        << QStringList{QStringLiteral("split"), QStringLiteral("Setup.exe.Snabbed_2"),
                       QStringLiteral("--name"), Big, QStringLiteral("--size"), QStringLiteral("700000")}
        << QStringLiteral("series")
        << QStringLiteral("Possible invalid path! Could not create smaller file number 2")
        << QStringLiteral("Setup.exe.Snabbed_2");
    QTest::newRow("piece missing")
        << QStringList{QStringLiteral("join"), QStringLiteral("Other.Snabbed_1")} << QString()
        << QStringLiteral("File is missing: ") << QString();
    QTest::newRow("piece 1 missing")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_2"),
                       QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")}
        << QStringLiteral("series without 1")
        << QStringLiteral("File is missing: ") + QStringLiteral("@/Setup.exe.Snabbed_1")
        << QStringLiteral("Setup.exe.Snabbed_2");
    QTest::newRow("not named like a piece")
        << QStringList{QStringLiteral("join"), Big} << QString()
        << QStringLiteral("This file is not named like a smaller file: ") << Big;
    // --count names the whole series when its pieces are all here.
    QTest::newRow("fewer pieces than the count")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_2"), QStringLiteral("--count"),
                       QStringLiteral("4"), QStringLiteral("--pause"), QStringLiteral("never")}
        << QStringLiteral("series")
        << QStringLiteral("snabber-cli: File is missing: @/Setup.exe.Snabbed_4")
        << QStringLiteral("Setup.exe.Snabbed_1");
    QTest::newRow("more pieces than the count")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("--count"),
                       QStringLiteral("2"), QStringLiteral("--pause"), QStringLiteral("never")}
        << QStringLiteral("series")
        << QStringLiteral("snabber-cli: The series has more smaller files than --count says: "
                          "@/Setup.exe.Snabbed_3")
        << QStringLiteral("Setup.exe.Snabbed_3");
    QTest::newRow("counted piece missing")
        << QStringList{QStringLiteral("join"), QStringLiteral("Other.Snabbed_1"), QStringLiteral("--count"),
                       QStringLiteral("2")}
        << QString() << QStringLiteral("snabber-cli: File is missing: @/Other.Snabbed_1") << QString();
    QTest::newRow("counted file not named like a piece")
        << QStringList{QStringLiteral("join"), Big, QStringLiteral("--count"), QStringLiteral("2")} << QString()
        << QStringLiteral("This file is not named like a smaller file: @/") + Big << Big;
    QTest::newRow("batch of a missing piece")
        << QStringList{QStringLiteral("batch"), QStringLiteral("Other.Snabbed_1")} << QString()
        << QStringLiteral("snabber-cli: File is missing: @/Other.Snabbed_1") << QString();
    QTest::newRow("batch of a file not named like a piece")
        << QStringList{QStringLiteral("batch"), Big} << QString()
        << QStringLiteral("This file is not named like a smaller file: @/") + Big << Big;
    QTest::newRow("batch of a series without piece 1")
        << QStringList{QStringLiteral("batch"), QStringLiteral("Setup.exe.Snabbed_2")}
        << QStringLiteral("series without 1")
        << QStringLiteral("snabber-cli: File is missing: @/Setup.exe.Snabbed_1")
        << QStringLiteral("Setup.exe.Snabbed_2");
    QTest::newRow("join onto a piece")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_2"),
                       QStringLiteral("--output"), QStringLiteral("Setup.exe.Snabbed_1")}
        << QStringLiteral("series")
        << QStringLiteral("snabber-cli: @/Setup.exe.Snabbed_1: Possible invalid path! Could not restore the big "
                          "file: It would overwrite one of the smaller files\n")
        << QStringLiteral("Setup.exe.Snabbed_1");
    QTest::newRow("join onto a piece through a link")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"),
                       QStringLiteral("--output"), QStringLiteral("Link.exe")}
        << QStringLiteral("link")
        << QStringLiteral("snabber-cli: @/Link.exe: Possible invalid path! Could not restore the big file: "
                          "It would overwrite one of the smaller files\n")
        << QStringLiteral("Setup.exe.Snabbed_3");
    QTest::newRow("rebuilt file not creatable")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"),
                       QStringLiteral("--output"), QStringLiteral("nowhere/Rebuilt.exe")}
        << QStringLiteral("series")
        << QStringLiteral("snabber-cli: @/nowhere/Rebuilt.exe: Possible invalid path! Could not restore the big "
                          "file: No such file or directory\n") << QString();
}

void TestSnabberCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prepare);
    QFETCH(QString, message);
    QFETCH(QString, intact);
    if (prepare.startsWith(QStringLiteral("series")) || prepare == QStringLiteral("link"))
        makeSeries();
    if (prepare == QStringLiteral("series without 1"))
        QFile::remove(path(defaultPieces()[0]));
    if (prepare == QStringLiteral("link"))
        QVERIFY(QFile::link(path(defaultPieces()[2]), path(QStringLiteral("Link.exe"))));
    message.replace(QLatin1Char('@'), m_work->path());
    const QByteArray before = intact.isEmpty() ? QByteArray() : read(intact);
    const QStringList filesBefore = files();

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    if (!intact.isEmpty())
        QVERIFY(read(intact) == before);
    QCOMPARE(files(), filesBefore);
}

void TestSnabberCli::failureSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prepare");   // what to make first
    QTest::addColumn<QString>("message");   // the designed text
    QTest::addColumn<QString>("file");      // the file named (a prefix for a full volume)
    QTest::addColumn<QString>("reason");    // an errno's name, or the engine's own text

    const QString longName(250, QLatin1Char('N'));
    const auto split = [](const QStringList &more) {
        return QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("300000"),
                           QStringLiteral("--pause"), QStringLiteral("never")}
               + more;
    };
    const QString join = QStringLiteral("join");
    const QString piece1 = QStringLiteral("Setup.exe.Snabbed_1");
    const QString sizesDiffer = QStringLiteral("The sizes of the files differ. The disk may be full.");
    const QString noPiece = QStringLiteral("Possible invalid path! Could not create smaller file number 1");
    const QString noBig = QStringLiteral("Possible invalid path! Could not restore the big file.");

    QTest::newRow("split into a full volume")
        << split({QStringLiteral("--dir"), QStringLiteral("tiny")}) << QStringLiteral("tiny")
        << sizesDiffer << QStringLiteral("@/tiny/Setup.exe.Snabbed_") << QStringLiteral("ENOSPC");
    QTest::newRow("split past ulimit -f")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("2500000")}
        << QStringLiteral("ulimit") << sizesDiffer << QStringLiteral("@/Setup.exe.Snabbed_1")
        << QStringLiteral("EFBIG");
    QTest::newRow("big file missing")
        << QStringList{QStringLiteral("split"), QStringLiteral("Missing.exe"), QStringLiteral("--size"),
                       QStringLiteral("1000")}
        << QString() << QStringLiteral("Could not read the big file.") << QStringLiteral("@/Missing.exe")
        << QStringLiteral("ENOENT");
    QTest::newRow("big file is a folder")
        << QStringList{QStringLiteral("split"), QStringLiteral("folder"), QStringLiteral("--free-space")}
        << QStringLiteral("folder") << QStringLiteral("Could not read the big file.")
        << QStringLiteral("@/folder") << QStringLiteral("EISDIR");
    QTest::newRow("big file is a FIFO")
        << QStringList{QStringLiteral("split"), QStringLiteral("fifo"), QStringLiteral("--size"),
                       QStringLiteral("1000")}
        << QStringLiteral("fifo") << QStringLiteral("Could not read the big file.") << QStringLiteral("@/fifo")
        << QStringLiteral("Not a regular file (a pipe, a socket or a device)");
    QTest::newRow("--dir /proc") << split({QStringLiteral("--dir"), QStringLiteral("/proc")}) << QString()
                                 << noPiece << QStringLiteral("/proc/Setup.exe.Snabbed_1")
                                 << QStringLiteral("ENOENT");
    QTest::newRow("--dir read-only") << split({QStringLiteral("--dir"), QStringLiteral("ro")})
                                     << QStringLiteral("read-only") << noPiece
                                     << QStringLiteral("@/ro/Setup.exe.Snabbed_1") << QStringLiteral("read-only");
    QTest::newRow("--name too long") << split({QStringLiteral("--name"), longName}) << QString() << noPiece
                                     << QStringLiteral("@/") + longName + QStringLiteral(".Snabbed_1")
                                     << QStringLiteral("ENAMETOOLONG");
    QTest::newRow("big file bears its own piece name")
        << QStringList{QStringLiteral("split"), QStringLiteral("Setup.exe.Snabbed_2"), QStringLiteral("--name"),
                       Big, QStringLiteral("--size"), QStringLiteral("700000")}
        << QStringLiteral("series") << QStringLiteral("Possible invalid path! Could not create smaller file number 2")
        << QStringLiteral("@/Setup.exe.Snabbed_2")
        << QStringLiteral("It would overwrite the big file or another of the smaller files");
    QTest::newRow("join into a full volume")
        << QStringList{join, piece1, QStringLiteral("--output"), QStringLiteral("tiny/Setup.exe"),
                       QStringLiteral("--pause"), QStringLiteral("never")}
        << QStringLiteral("series tiny") << sizesDiffer << QStringLiteral("@/tiny/Setup.exe")
        << QStringLiteral("ENOSPC");
    QTest::newRow("join into a read-only folder")
        << QStringList{join, piece1, QStringLiteral("--output"), QStringLiteral("ro/Setup.exe")}
        << QStringLiteral("series read-only") << noBig << QStringLiteral("@/ro/Setup.exe")
        << QStringLiteral("read-only");
    QTest::newRow("join to a name too long")
        << QStringList{join, piece1, QStringLiteral("--output"), QString(256, QLatin1Char('N'))}
        << QStringLiteral("series") << noBig << QStringLiteral("@/") + QString(256, QLatin1Char('N'))
        << QStringLiteral("ENAMETOOLONG");
}

void TestSnabberCli::failureSaysWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prepare);
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(QString, reason);

    // One line on standard error, as GNU tools say a failure: the program,
    // the file concerned, the designed text and the system's reason, once;
    // no count of pieces after it.
    std::optional<ReadOnlyFolder> readOnly;
    const QString tiny = path(QStringLiteral("tiny"));
    if (prepare.contains(QLatin1String("tiny"))) {
        if (::geteuid() != 0)
            QSKIP("a small volume of its own needs root (tmpfs)");
        QDir().mkpath(tiny);
        QCOMPARE(::mount("tmpfs", QFile::encodeName(tiny).constData(), "tmpfs", 0, "size=1m"), 0);
    }
    const auto unmount = qScopeGuard([&] {
        if (prepare.contains(QLatin1String("tiny")))
            ::umount2(QFile::encodeName(tiny).constData(), MNT_DETACH);
    });
    if (prepare.contains(QLatin1String("read-only"))) {
        readOnly.emplace(path(QStringLiteral("ro")));
        if (readOnly->error() == 0)
            QSKIP("no read-only folder can be made here");
        reason = QString::fromLocal8Bit(std::strerror(readOnly->error()));
    }
    if (prepare.startsWith(QLatin1String("series")))
        makeSeries();
    if (prepare == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
    if (prepare == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    const std::map<QString, int> errors{{QStringLiteral("ENOSPC"), ENOSPC}, {QStringLiteral("EFBIG"), EFBIG},
                                        {QStringLiteral("ENOENT"), ENOENT}, {QStringLiteral("EISDIR"), EISDIR},
                                        {QStringLiteral("ENAMETOOLONG"), ENAMETOOLONG}};
    if (const auto known = errors.find(reason); known != errors.end())
        reason = QString::fromLocal8Bit(std::strerror(known->second));
    file.replace(QLatin1Char('@'), m_work->path());
    // As a shell's "ulimit -f 2048" leaves it.
    const std::function<void()> limitFileSize = [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{2048 * 1024, 2048 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };

    const Result result = run(arguments, prepare == QLatin1String("ulimit") ? limitFileSize : std::function<void()>());
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = result.err.split(QLatin1Char('\n'));
    QVERIFY2(lines[0].startsWith(QStringLiteral("snabber-cli: ") + file), qPrintable(result.err));
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    QVERIFY2(lines[0].endsWith(QStringLiteral(": ") + message + QStringLiteral(": ") + reason), qPrintable(result.err));
    QCOMPARE(result.err.count(reason), 1);
    QVERIFY2(!result.err.contains(QStringLiteral("Nr. of files")), qPrintable(result.err));
}

void TestSnabberCli::bigFileChangingWhileSplitSaysSo_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("grew") << BigSize + 1000;
    QTest::newRow("shrank") << BigSize - 1000000;
}

void TestSnabberCli::bigFileChangingWhileSplitSaysSo()
{
    QFETCH(qint64, newSize);

    // The big file changes while the split waits for the second medium: the
    // split says that it changed, not that the disk may be full.
    TerminalSession terminal;
    QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI),
                           {QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize),
                            QStringLiteral("--pause"), QStringLiteral("always")},
                           m_work->path()));
    QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
    terminal.type("y\n");
    QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
    QVERIFY(QFile::resize(path(Big), newSize));
    terminal.type("y\n");
    if (newSize > BigSize) {
        QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
        terminal.type("y\n");
    }
    QCOMPARE(terminal.finish(), 1);
    const QString output = terminal.output();
    QVERIFY2(output.contains(QStringLiteral("snabber-cli: ") + path(Big)
                             + QStringLiteral(": The big file changed while it was being "
                                              "split (or since it was chosen), so the smaller files do not "
                                              "hold it. Split it again when it no longer changes.")),
             qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("The disk may be full")));
}

// --number and --filter cut the big file as GNU split's -n and --filter do:
// the same bytes in the same order, by GNU split's own run on the same file;
// with --filter no piece is made here but by the command, which also gets
// the check file, whose sums are those of the bytes it got.
void TestSnabberCli::piecesLikeGnuSplit_data()
{
    QTest::addColumn<QStringList>("ours");
    QTest::addColumn<QStringList>("gnu");
    QTest::addColumn<bool>("piped");
    const QString filter = QStringLiteral("--filter=cat > \"$FILE.x\"");
    QTest::newRow("--number 3") << QStringList{QStringLiteral("--number"), QStringLiteral("3")}
                                << QStringList{QStringLiteral("-n"), QStringLiteral("3")} << false;
    QTest::newRow("-n 7") << QStringList{QStringLiteral("-n"), QStringLiteral("7")}
                          << QStringList{QStringLiteral("-n"), QStringLiteral("7")} << false;
    QTest::newRow("--size with --filter")
        << QStringList{QStringLiteral("--size"), QStringLiteral("1M"), filter}
        << QStringList{QStringLiteral("-b"), QStringLiteral("1M"), filter} << false;
    QTest::newRow("--number with --filter")
        << QStringList{QStringLiteral("--number"), QStringLiteral("4"), filter}
        << QStringList{QStringLiteral("-n"), QStringLiteral("4"), filter} << false;
    QTest::newRow("a pipe through --filter")
        << QStringList{QStringLiteral("--size"), QStringLiteral("700000"), filter}
        << QStringList{QStringLiteral("-b"), QStringLiteral("700000"), filter} << true;
}

void TestSnabberCli::piecesLikeGnuSplit()
{
    QFETCH(QStringList, ours);
    QFETCH(QStringList, gnu);
    QFETCH(bool, piped);
    const QString split = QStandardPaths::findExecutable(QStringLiteral("split"));
    if (split.isEmpty())
        QSKIP("GNU split is not installed");
    const bool filtered = ours.last().startsWith(QLatin1String("--filter"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("gnu"))));
    QProcess gnuSplit;
    gnuSplit.setWorkingDirectory(path(QStringLiteral("gnu")));
    gnuSplit.setStandardInputFile(path(Big));
    gnuSplit.start(split, gnu + QStringList{piped ? QStringLiteral("-") : path(Big), QStringLiteral("g.")});
    QVERIFY(gnuSplit.waitForFinished(60000));
    QCOMPARE(gnuSplit.exitCode(), 0);
    QDir gnuFolder(path(QStringLiteral("gnu")));
    const QStringList gnuPieces = gnuFolder.entryList(QDir::Files, QDir::Name);
    QVERIFY(gnuPieces.size() > 1);

    // Ours, its command run in the work folder.
    const QStringList arguments = QStringList{QStringLiteral("split"), piped ? QStringLiteral("-") : path(Big),
                                              QStringLiteral("--name"), QStringLiteral("o")} + ours;
    const Result result = piped ? runPiped(arguments, m_big) : run(arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(QStringLiteral("Nr. of files: %1\n").arg(gnuPieces.size())), qPrintable(result.out));
    const QString suffix = filtered ? QStringLiteral(".x") : QString();
    const QString local = path(QStringLiteral("o"));
    QList<CheckEntry> sums;
    for (int j = 1; j <= gnuPieces.size(); ++j) {
        const QByteArray piece = TestFiles::readFile(local + QStringLiteral(".Snabbed_%1").arg(j) + suffix);
        QVERIFY2(piece == TestFiles::readFile(gnuFolder.filePath(gnuPieces[j - 1])), qPrintable(gnuPieces[j - 1]));
        sums.append({QCryptographicHash::hash(piece, QCryptographicHash::Sha256),
                     QStringLiteral("o.Snabbed_%1").arg(j)});
    }
    QVERIFY(!QFile::exists(local + QStringLiteral(".Snabbed_%1").arg(gnuPieces.size() + 1) + suffix));
    if (filtered) {
        // Nothing but what the command wrote; the check file went the same way.
        QVERIFY(!QFile::exists(path(QStringLiteral("o.Snabbed_1"))));
        sums.append({QCryptographicHash::hash(m_big, QCryptographicHash::Sha256), QStringLiteral("o")});
        QCOMPARE(TestFiles::readFile(path(QStringLiteral("o.Snabbed.sha256.x"))), FormatCheckFile(sums));
    }
}

// A command that fails ends the split at that piece: a clear error naming
// it, the pieces before it the only ones counted, no check file sent.
void TestSnabberCli::failingFilterEndsTheSplit()
{
    const QStringList arguments{QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("1M"),
                                QStringLiteral("--filter"),
                                QStringLiteral("case $FILE in *_2) exit 3;; esac; cat > \"$FILE.x\"")};
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QStringLiteral("snabber-cli: Setup.exe.Snabbed_2: The command of --filter failed with exit "
                                        "status 3\nThe smaller files do not make a complete series. The last one "
                                        "written is number 1.\n"));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(read(QStringLiteral("Setup.exe.Snabbed_1.x")), m_big.left(1 << 20));
    QCOMPARE(files(), (QStringList{Big, QStringLiteral("Setup.exe.Snabbed_1.x")}));
    QCOMPARE(read(Big), m_big);

    // A command that cannot be started says why.
    const Result unstarted = run(arguments, {}, 120000, {QStringLiteral("SHELL=/nonexistent/sh")});
    QCOMPARE(unstarted.exitCode, 1);
    QVERIFY2(unstarted.err.startsWith(QStringLiteral("snabber-cli: Setup.exe.Snabbed_1: The command of --filter "
                                                      "could not be started: ")
                                      + QString::fromLocal8Bit(std::strerror(ENOENT))),
             qPrintable(unstarted.err));
}

void TestSnabberCli::emptyFileIsNotSplit_data()
{
    QTest::addColumn<QString>("sizing");
    QTest::newRow("planned size") << QStringLiteral("--size");
    QTest::newRow("free space") << QStringLiteral("--free-space");
}

void TestSnabberCli::emptyFileIsNotSplit()
{
    QFETCH(QString, sizing);
    write(QStringLiteral("Empty.txt"), QByteArray());
    QStringList arguments{QStringLiteral("split"), QStringLiteral("Empty.txt"), sizing};
    if (sizing == QLatin1String("--size"))
        arguments << QStringLiteral("1000");
    const QStringList before = files();
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("There is nothing to split in this empty file: ")), qPrintable(result.err));
    QCOMPARE(files(), before);
}

void TestSnabberCli::refusingTargetEndsAtOnce_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("fullVolume");   // else a limit on the size of a file

    for (const bool fullVolume : {false, true}) {
        for (const bool splitting : {true, false}) {
            for (const bool deleting : {false, true}) {
                QTest::addRow("%s, %s, %s", splitting ? "split" : "join",
                              deleting ? "deleting" : "keeping",
                              fullVolume ? "2 MiB volume" : "ulimit -f 2048")
                    << splitting << deleting << fullVolume;
            }
        }
    }
}

void TestSnabberCli::refusingTargetEndsAtOnce()
{
    QFETCH(bool, splitting);
    QFETCH(bool, deleting);
    QFETCH(bool, fullVolume);

    // The 3,000,000-byte file in pieces of 300,000 bytes (split under the
    // file-size limit: 2,500,000 bytes, beyond the limit), written where only
    // 2 MiB fit. Such a transfer once hung for good with a full kernel pipe.
    const QString volume = path(QStringLiteral("volume"));
    QDir().mkpath(volume);
    if (fullVolume) {
        if (::geteuid() != 0)
            QSKIP("a small volume of its own needs root (tmpfs)");
        QCOMPARE(::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=2m"), 0);
    }
    const auto unmount = qScopeGuard([&] {
        if (fullVolume)
            ::umount2(QFile::encodeName(volume).constData(), MNT_DETACH);
    });
    // As a shell's "ulimit -f 2048" leaves it: the limit's signal, which
    // would end the program, at its default.
    const std::function<void()> limitFileSize = [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{2048 * 1024, 2048 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };

    QStringList arguments{splitting ? QStringLiteral("split") : QStringLiteral("join")};
    if (splitting) {
        arguments << Big << QStringLiteral("--size")
                  << (fullVolume ? QStringLiteral("300000") : QStringLiteral("2500000"))
                  << QStringLiteral("--dir") << volume;
        if (deleting)
            arguments << QStringLiteral("--delete-big");
    } else {
        QVERIFY(run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                     QStringLiteral("300000")}).exitCode == 0);
        arguments << QStringLiteral("Setup.exe.Snabbed_1") << QStringLiteral("--output")
                  << volume + QStringLiteral("/Setup.exe");
        if (deleting)
            arguments << QStringLiteral("--delete-pieces");
    }
    arguments << QStringLiteral("--pause") << QStringLiteral("never");
    const Result result = run(arguments, fullVolume ? std::function<void()>() : limitFileSize);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("The sizes of the files differ.")),
             qPrintable(result.err));

    if (splitting) {
        QVERIFY(read(Big) == m_big);
        // Only whole pieces are left, and the series is said to be unfinished.
        const QStringList left = QDir(volume)
                                     .entryList({QStringLiteral("Setup.exe.Snabbed_*")}, QDir::Files);
        if (!left.isEmpty())
            QVERIFY2(result.err.contains(QStringLiteral("The smaller files do not make a complete "
                                                        "series. The last one written is number %1.")
                                             .arg(left.size())),
                     qPrintable(result.err));
        return;
    }
    QVERIFY(!QFileInfo::exists(volume + QStringLiteral("/Setup.exe")));
    // The pieces joined are kept in the partly restored file, with or
    // without deletion, and the text says how to go on.
    const QString partial = volume + QStringLiteral("/Setup.exe.partial");
    QByteArray kept = read(QStringLiteral("volume/Setup.exe.partial"));
    const int held = int(kept.size() / 300000);
    QVERIFY(held >= 1);
    QCOMPARE(kept.size(), held * 300000);
    QVERIFY2(result.err.contains(QStringLiteral("The partly restored file is kept: ") + partial),
             qPrintable(result.err));
    QVERIFY(result.err.contains(held == 1 ? QStringLiteral("It holds smaller file number 1.")
                                          : QStringLiteral("It holds the smaller files from number 1 to %1.").arg(held)));
    QVERIFY(result.err.contains(
        QStringLiteral("The smaller files from number %1 on are still there.").arg(held + 1)));
    QVERIFY(result.err.contains(
        QStringLiteral("Restore again to go on from smaller file number %1.").arg(held + 1)));
    if (deleting)
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Setup.exe.Snabbed_1"))));
    for (int j = held + 1; j <= 10; ++j)
        kept += read(QStringLiteral("Setup.exe.Snabbed_%1").arg(j));
    QVERIFY(kept == m_big);
}

void TestSnabberCli::fileGoneBeforeItsLockIsRefused_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::newRow("split: big file deleted") << true;
    QTest::newRow("join: piece 1 deleted") << false;
}

void TestSnabberCli::fileGoneBeforeItsLockIsRefused()
{
    // Another run may end between this one's opening of a file and its lock
    // on it: a split that deletes the big file, a join that deletes the
    // pieces. The lock is then had on a file that is gone, and must not be
    // taken as leave to go on: a split that went on once rewrote the other
    // run's pieces from the deleted file, and losing it part-way lost bytes.
    // The lock is held back here (strace delays the first flock) while the
    // file is deleted, as the other run would. A join takes the series' lock
    // before it opens any piece, so there the other run's deletion comes
    // while the lock is on its way, and the piece is then missing.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is needed to hold the lock back");
    QFETCH(bool, splitting);
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("1000000")}).exitCode, 0);
    QMap<QString, QByteArray> before;
    for (const QString &name : files())
        before[name] = read(name);
    const QString gone = splitting ? Big : defaultPieces().first();
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                          QStringLiteral("-e"), QStringLiteral("trace=flock"), QStringLiteral("-e"),
                          QStringLiteral("inject=flock:delay_enter=1500000:when=1"), QStringLiteral(SNABBER_CLI)};
    if (splitting)
        arguments << QStringLiteral("split") << Big << QStringLiteral("--size") << QStringLiteral("300000")
                  << QStringLiteral("--force");
    else
        arguments << QStringLiteral("join") << gone << QStringLiteral("--output") << QStringLiteral("Rebuilt")
                  << QStringLiteral("--delete-pieces");

    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(strace, arguments);
    QVERIFY(process.waitForStarted());
    // Wait until the program holds the file open (its lock is then on its
    // way), or, joining, the series' lock file.
    const QString target = QFileInfo(path(gone)).canonicalFilePath();
    const auto isTarget = [&](const QString &open) {
        return splitting ? open == target
                         : open.contains(QLatin1String("/series-")) && open.endsWith(QLatin1String(".lock"));
    };
    const auto holdsOpen = [&] {
        const QString tracer = QStringLiteral("/proc/%1/task/%1/children").arg(process.processId());
        QFile children(tracer);
        if (!children.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            const QString fds = QStringLiteral("/proc/%1/fd").arg(QString::fromLatin1(pid.trimmed()));
            for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (isTarget(fd.symLinkTarget()))
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsOpen() || process.state() == QProcess::NotRunning, 2500);
    if (process.state() == QProcess::NotRunning)
        QSKIP("strace cannot trace here");
    QVERIFY(QFile::remove(path(gone)));
    before.remove(gone);
    QVERIFY(process.waitForFinished(10000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(splitting ? QStringLiteral("Another split or restore is using this file")
                                    : QStringLiteral("Could not read smaller file number: 1")),
             qPrintable(err));
    QCOMPARE(files(), before.keys());
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        QVERIFY2(read(file.key()) == file.value(), qPrintable(file.key()));
}

void TestSnabberCli::checkFileComesBeforeTheBigFileGoes_data()
{
    QTest::addColumn<bool>("fullVolume");   // else: the check file's name is too long
    QTest::newRow("no room for it beside the last piece") << true;
    QTest::newRow("its name is too long") << false;
}

void TestSnabberCli::checkFileComesBeforeTheBigFileGoes()
{
    // With --delete-big the check file is written before the big file goes.
    // When it cannot be written (pieces that fill their volume to the last
    // block, a name one too long for it), the big file stays, and the split
    // says so. It was once deleted first, leaving pieces that nothing could
    // check; and a check file without room was left empty, so that every
    // later restore refused the series.
    QFETCH(bool, fullVolume);
    if (fullVolume && ::geteuid() != 0)
        QSKIP("a small volume of its own needs root (tmpfs)");
    QString folder = m_work->path();
    QString big = path(Big);
    QByteArray whole = m_big;
    std::optional<QScopeGuard<std::function<void()>>> unmount;
    if (fullVolume) {
        folder = path(QStringLiteral("volume"));
        QDir().mkpath(folder);
        QCOMPARE(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=2m"), 0);
        unmount.emplace([folder] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
        whole = m_big.left(2 * 1024 * 1024);
        write(Big, whole);
    } else {
        big = path(QString(241, QLatin1Char('M')) + QStringLiteral(".bin"));
        write(FileNamePartOf(big), whole);
    }
    const QString name = big.mid(big.lastIndexOf(QLatin1Char('/')) + 1);

    const Result split = run({QStringLiteral("split"), big, QStringLiteral("--size"), QStringLiteral("1048576"),
                              QStringLiteral("--dir"), folder, QStringLiteral("--delete-big")});
    QCOMPARE(split.exitCode, 0);
    const QString said = split.out + split.err;
    const QString check = folder + QLatin1Char('/') + name + QStringLiteral(".Snabbed.sha256");
    QVERIFY2(said.contains(QStringLiteral("The check file could not be written: ") + check), qPrintable(said));
    QVERIFY2(said.contains(Msg(570) + big), qPrintable(said));
    QVERIFY(!QFileInfo::exists(check));
    QVERIFY(read(FileNamePartOf(big)) == whole);
    const QString rebuilt = path(QStringLiteral("rebuilt"));
    const Result join = run({QStringLiteral("join"), folder + QLatin1Char('/') + name + QStringLiteral(".Snabbed_1"),
                             QStringLiteral("--output"), rebuilt});
    QCOMPARE(join.exitCode, 0);
    QVERIFY(read(QStringLiteral("rebuilt")) == whole);
}

void TestSnabberCli::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList() << QStringLiteral("No command given");
    QTest::newRow("no sizing") << QStringList{QStringLiteral("split"), Big}
                               << QStringLiteral("exactly one of --size");
    QTest::newRow("bad size") << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"),
                                             QStringLiteral("1.44Q")}
                              << QStringLiteral("--size needs");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("join"), Big,
                                                   QStringLiteral("--overwrite")}
                                    << QStringLiteral("overwrite");
}

void TestSnabberCli::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("Try 'snabber-cli --help'.")));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(files(), QStringList{Big});
}

void TestSnabberCli::helpAndVersion()
{
    const Result help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    for (const char *option : {"split FILE", "join PIECE", "catalogue", "--size", "--free-space",
                               "--dir", "--name", "--ending", "--buffer", "--delete-big",
                               "--output", "--delete-pieces", "--pause", "--yes", "--version",
                               "Exit status"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    for (const char *text : {"cat $(ls -v Setup.exe.Snabbed_*)", "--digits", "powers of 1024", "BASE.001"})
        QVERIFY2(help.out.contains(QLatin1String(text)), text);

    const Result version = run({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("snabber-cli (The File Snabber) 1.11\n"));
}

// The manual page keeps up with --help: every option that --help names is
// described there.
void TestSnabberCli::manualNamesEveryOption()
{
    QFile manual(QStringLiteral(SNABBER_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // roff writes a dash in an option as "\-".
    const QString page = QString::fromUtf8(manual.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const Result help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    static const QRegularExpression optionPattern(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList options;
    for (const QRegularExpressionMatch &match : optionPattern.globalMatch(help.out))
        options << match.captured();
    options.removeDuplicates();
    QVERIFY(options.contains(QStringLiteral("--quiet")) && options.contains(QStringLiteral("-v")));
    for (const QString &option : options)
        QVERIFY2(page.contains(option), qPrintable(option));
}

void TestSnabberCli::failedWriteOfAStreamIsAnError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stream");       // "out" or "err"
    QTest::addColumn<bool>("closed");          // closed, or /dev/full
    QTest::addColumn<bool>("damagedSetting");  // a note on the error stream
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("reason");           // errno named on the error stream, 0 none

    const QStringList split{QStringLiteral("split"), Big, QStringLiteral("--size"),
                            QString::number(BaseSize)};
    QTest::newRow("split > /dev/full") << split << "out" << false << false << 1 << ENOSPC;
    QTest::newRow("split >&-") << split << "out" << true << false << 1 << EBADF;
    QTest::newRow("quiet split >&-: nothing to write")
        << (split + QStringList{QStringLiteral("-q")}) << "out" << true << false << 0 << 0;
    QTest::newRow("--help > /dev/full") << QStringList{QStringLiteral("--help")} << "out" << false
                                        << false << 1 << ENOSPC;
    QTest::newRow("catalogue >&-") << QStringList{QStringLiteral("catalogue")} << "out" << true
                                   << false << 1 << EBADF;
    QTest::newRow("join --output - >&-")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("--output"),
                       QStringLiteral("-")}
        << "out" << true << false << 1 << EBADF;
    QTest::newRow("note 2> /dev/full") << split << "err" << false << true << 1 << 0;
    QTest::newRow("note 2>&-") << split << "err" << true << true << 1 << 0;
    QTest::newRow("nothing on 2>&-") << split << "err" << true << false << 0 << 0;
}

// As a GNU tool does: output that could not be written is a failure, said on
// the error stream when that still works. The split itself is complete, and
// a closed descriptor is never taken by a piece.
void TestSnabberCli::failedWriteOfAStreamIsAnError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, stream);
    QFETCH(bool, closed);
    QFETCH(bool, damagedSetting);
    QFETCH(int, exitCode);
    QFETCH(int, reason);
    if (!closed && !QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    if (damagedSetting)
        m_settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), QStringLiteral("lots"));
    const bool joining = arguments.first() == QLatin1String("join");
    if (joining)
        makeSeries();

    const int descriptor = stream == QLatin1String("out") ? STDOUT_FILENO : STDERR_FILENO;
    QProcess process;
    process.setWorkingDirectory(m_work->path());
    process.setStandardInputFile(QProcess::nullDevice());
    if (closed)
        process.setChildProcessModifier([descriptor] { ::close(descriptor); });
    else if (descriptor == STDOUT_FILENO)
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    else
        process.setStandardErrorFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(SNABBER_CLI), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    if (reason != 0) {
        Help().FillCatalogue(QStringLiteral(".Snabbed_"));
        QCOMPARE(err, QStringLiteral("snabber-cli: ") + MsgIn(0, 700)
                          + QString::fromLocal8Bit(std::strerror(reason)) + QLatin1Char('\n'));
    } else if (descriptor == STDOUT_FILENO) {
        QVERIFY2(err.isEmpty(), qPrintable(err));
    }
    if (joining)
        QCOMPARE(files(), (QStringList{Big} + defaultPieces()));
    if (arguments.first() == QLatin1String("split")) {
        const QStringList pieces = defaultPieces();
        QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + pieces));
        QVERIFY(read(pieces[0]) + read(pieces[1]) + read(pieces[2]) == m_big);
    }
}

void TestSnabberCli::quietPrintsNothingButFailures()
{
    m_settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), QStringLiteral("lots"));
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize), QStringLiteral("--quiet")});
    QCOMPARE(split.exitCode, 0);
    QVERIFY2(split.out.isEmpty(), qPrintable(split.out));
    QVERIFY2(split.err.isEmpty(), qPrintable(split.err));   // not even the note on the setting
    const QStringList pieces = defaultPieces();
    QCOMPARE(files(), (QStringList{Big, DefaultCheckFile} + pieces));

    const Result join = run({QStringLiteral("join"), pieces[1], QStringLiteral("-q"),
                             QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 0);
    QVERIFY(join.out.isEmpty() && join.err.isEmpty());
    QVERIFY(read(QStringLiteral("Rebuilt.exe")) == m_big);

    const Result verified = run({QStringLiteral("verify"), pieces[0], QStringLiteral("-q")});
    QCOMPARE(verified.exitCode, 0);
    QVERIFY(verified.out.isEmpty() && verified.err.isEmpty());

    // A failure is still said; verify names only the pieces that are not ok.
    QByteArray damaged = read(pieces[1]);
    damaged[10] = char(damaged[10] ^ 1);
    write(pieces[1], damaged);
    const Result damagedVerify = run({QStringLiteral("verify"), pieces[0], QStringLiteral("-q")});
    QCOMPARE(damagedVerify.exitCode, 1);
    QCOMPARE(damagedVerify.out, path(pieces[1]) + QStringLiteral(": ")
                                    + VerdictText(PieceVerdict::State::Damaged) + QLatin1Char('\n'));
    const Result refused = run({QStringLiteral("join"), pieces[0], QStringLiteral("-q"),
                                QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(refused.out.isEmpty());
    QVERIFY2(refused.err.contains(MsgIn(0, 335)), qPrintable(refused.err));
}

void TestSnabberCli::verboseNamesEachPiece()
{
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize), QStringLiteral("-v")});
    QCOMPARE(split.exitCode, 0);
    const QStringList pieces = defaultPieces();
    QString named;
    for (const QString &piece : pieces)
        named += QStringLiteral("Writing: ") + path(piece) + QLatin1Char('\n');
    QVERIFY2(split.out.startsWith(named + MsgIn(0, 37) + QLatin1Char('\n')), qPrintable(split.out));
    QVERIFY2(split.err.isEmpty(), qPrintable(split.err));

    // In the stored language.
    m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), 2);
    const Result join = run({QStringLiteral("join"), pieces[2], QStringLiteral("--verbose"),
                             QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")});
    QCOMPARE(join.exitCode, 0);
    named.clear();
    for (const QString &piece : pieces)
        named += QStringLiteral("Wird gelesen: ") + path(piece) + QLatin1Char('\n');
    QVERIFY2(join.out.startsWith(named), qPrintable(join.out));
    QVERIFY(read(QStringLiteral("Rebuilt.exe")) == m_big);
}

// With its error stream on a terminal (a pty 60 columns wide) the split keeps
// one progress line there and takes it away at the end: nothing, and no 0%,
// after the full bar but the blanks that clear it. The results go to the
// output as ever.
void TestSnabberCli::progressLineOnATerminal()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        QSKIP("no pseudo-terminal");
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    const QByteArray terminal = ::ptsname(master);
    const Result result = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                               QString::number(BaseSize)},
                              [terminal] {
                                  const int slave = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
                                  struct winsize size{};
                                  size.ws_col = 60;
                                  size.ws_row = 24;
                                  ::ioctl(slave, TIOCSWINSZ, &size);
                                  ::dup2(slave, STDERR_FILENO);
                                  ::close(slave);
                              });
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(MsgIn(0, 37)), qPrintable(result.out));

    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
    QVERIFY2(shown.startsWith("\r  0%  0 B of 2.9 MiB"), shown.constData());
    const qsizetype full = shown.lastIndexOf("\r100%  2.9 MiB of 2.9 MiB");
    QVERIFY2(full >= 0, shown.constData());
    const QByteArray after = shown.mid(full + 1);
    const qsizetype cleared = after.indexOf('\r');
    QVERIFY2(cleared > 0 && cleared < 60, shown.constData());
    QCOMPARE(after.mid(cleared), '\r' + QByteArray(after.mid(cleared + 1).size() - 1, ' ') + '\r');
    QCOMPARE(after.mid(cleared).size(), cleared + 2);
    QVERIFY(!after.mid(4).contains('%'));
}

// The full bar says that every piece is in and matched its sum: a join whose
// piece was found damaged once the later ones were read names it on a line
// that never showed 100%; the same series undamaged still ends on one.
void TestSnabberCli::progressLineNeverFullBeforeADamagedPiece_data()
{
    QTest::addColumn<int>("damaged");   // 0: none
    QTest::addColumn<QString>("verbosity");
    QTest::newRow("piece 1, verbose") << 1 << QStringLiteral("-v");
    QTest::newRow("piece 2, verbose") << 2 << QStringLiteral("-v");
    QTest::newRow("last piece") << 3 << QString();
    QTest::newRow("none, verbose") << 0 << QStringLiteral("-v");
}

void TestSnabberCli::progressLineNeverFullBeforeADamagedPiece()
{
    QFETCH(int, damaged);
    QFETCH(QString, verbosity);
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize)}).exitCode, 0);
    const QStringList pieces = defaultPieces();
    QCOMPARE(pieces.size(), 3);
    if (damaged > 0) {
        QByteArray bytes = read(pieces[damaged - 1]);
        bytes[10] = char(bytes[10] ^ 1);
        write(pieces[damaged - 1], bytes);
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        QSKIP("no pseudo-terminal");
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    const QByteArray terminal = ::ptsname(master);
    QStringList arguments{QStringLiteral("join"), pieces[0], QStringLiteral("--output"), QStringLiteral("Rebuilt.exe")};
    if (!verbosity.isEmpty())
        arguments << verbosity;
    const Result result = run(arguments, [terminal] {
        const int slave = ::open(terminal.constData(), O_RDWR | O_NOCTTY);
        struct winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ::ioctl(slave, TIOCSWINSZ, &size);
        ::dup2(slave, STDERR_FILENO);
        ::close(slave);
    });
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, got);
    QVERIFY2(shown.startsWith("\r  0%"), shown.constData());
    if (damaged == 0) {
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(shown.contains("\r100%  2.9 MiB of 2.9 MiB"), shown.constData());
        QVERIFY(read(QStringLiteral("Rebuilt.exe")) == m_big);
        return;
    }
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(!shown.contains("100%"), shown.constData());
    QVERIFY2(shown.contains(path(pieces[damaged - 1]).toLocal8Bit()), shown.constData());
    QVERIFY(!QFile::exists(QStringLiteral("Rebuilt.exe")));
}

// Threads the system will not give, and a kernel copy that fails: a split
// with its check file, its verified join and a verify still finish, and
// only a target's own refusal (a full or broken disk) ends a transfer, at
// once and with the full-disk text. The same with the program kept to one
// or two processors (as under taskset), where the split's two sums share
// one while the kernel copies.
void TestSnabberCli::carriesOnWhatTheSystemRefuses_data()
{
    QTest::addColumn<QString>("shim");
    QTest::addColumn<QString>("setting");   // the shim's NAME=value
    QTest::addColumn<bool>("finishes");
    QTest::addColumn<int>("processors");    // 0: all there are

    const QString threads = QStringLiteral(SNABBER_NOTHREADS_SHIM);
    const QString copy = QStringLiteral(SNABBER_KERNELCOPY_SHIM);
    QTest::newRow("no thread at all") << threads << QStringLiteral("SNABBER_TEST_THREADS=0") << true << 0;
    QTest::newRow("one thread") << threads << QStringLiteral("SNABBER_TEST_THREADS=1") << true << 0;
    QTest::newRow("two threads") << threads << QStringLiteral("SNABBER_TEST_THREADS=2") << true << 0;
    for (const char *error : {"EPERM", "ENOSYS", "EXDEV"})
        QTest::addRow("kernel copy refused with %s", error)
            << copy << QStringLiteral("SNABBER_TEST_COPY_ERROR=") + QLatin1String(error) << true << 0;
    for (const char *error : {"ENOSPC", "EIO"})
        QTest::addRow("kernel copy failing with %s", error)
            << copy << QStringLiteral("SNABBER_TEST_COPY_ERROR=") + QLatin1String(error) << false << 0;
    for (const auto &[processors, name] : {std::pair{1, "one processor"}, std::pair{2, "two processors"}}) {
        QTest::addRow("on %s", name) << QString() << QString() << true << processors;
        QTest::addRow("kernel copy failing with ENOSPC on %s", name)
            << copy << QStringLiteral("SNABBER_TEST_COPY_ERROR=ENOSPC") << false << processors;
    }
}

void TestSnabberCli::carriesOnWhatTheSystemRefuses()
{
    QFETCH(QString, shim);
    QFETCH(QString, setting);
    QFETCH(bool, finishes);
    QFETCH(int, processors);
    std::optional<FewProcessors> few;
    if (processors > 0)
        few.emplace(processors);
    // In English whatever language an earlier test left in the environment.
    QStringList environment{QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"),
                            QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8")};
    if (!shim.isEmpty())
        environment << QStringLiteral("LD_PRELOAD=") + shim << setting;
    const Result split = run({QStringLiteral("split"), Big, QStringLiteral("--size"),
                              QString::number(BaseSize), QStringLiteral("--pause"), QStringLiteral("never")},
                             {}, 120000, environment);
    if (!finishes) {
        QCOMPARE(split.exitCode, 1);
        // A full disk is said as such; another error as the disk's refusal,
        // the sentence before the system's reason.
        QVERIFY2(split.err.contains(Msg(setting.endsWith(QLatin1String("ENOSPC")) ? 94 : 912).chopped(1)
                                    + QStringLiteral(": ")),
                 qPrintable(split.err));
        // Stopped at the first piece, which goes cut short: no piece, no check file.
        QCOMPARE(files(), QStringList{Big});
        return;
    }
    QVERIFY2(split.exitCode == 0, qPrintable(split.err));
    const QStringList pieces = defaultPieces();
    QVERIFY(read(pieces[0]) + read(pieces[1]) + read(pieces[2]) == m_big);
    QList<QByteArray> lines = read(DefaultCheckFile).split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[3], QCryptographicHash::hash(m_big, QCryptographicHash::Sha256).toHex() + "  " + Big.toUtf8());
    QCOMPARE(lines[1], QCryptographicHash::hash(read(pieces[1]), QCryptographicHash::Sha256).toHex() + "  "
                           + pieces[1].toUtf8());

    const Result verify = run({QStringLiteral("verify"), pieces[0]}, {}, 120000, environment);
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.out + verify.err));
    QVERIFY(QFile::rename(path(Big), path(QStringLiteral("original"))));
    const Result join = run({QStringLiteral("join"), pieces[0]}, {}, 120000, environment);
    QVERIFY2(join.exitCode == 0, qPrintable(join.err));
    QVERIFY2(join.out.startsWith(Msg(409)), qPrintable(join.out));
    QVERIFY(read(Big) == m_big);
}

// A split of a pipe sums its bytes on the sums' threads as they pass, and
// the check file is right however many threads the system gives (none: the
// copy takes the sums itself whenever the ring is full) and on one or two
// processors; the stream, four times the ring's 8 MiB, ends within a piece.
void TestSnabberCli::sumsAPipeWhateverThreadsItGets_data()
{
    QTest::addColumn<QString>("threads");   // SNABBER_TEST_THREADS; empty: all asked for
    QTest::addColumn<int>("processors");    // 0: all there are
    QTest::newRow("no thread given") << QStringLiteral("0") << 0;
    QTest::newRow("one thread given") << QStringLiteral("1") << 0;
    QTest::newRow("two threads given") << QStringLiteral("2") << 0;
    QTest::newRow("one processor") << QString() << 1;
    QTest::newRow("two processors") << QString() << 2;
}

void TestSnabberCli::sumsAPipeWhateverThreadsItGets()
{
    QFETCH(QString, threads);
    QFETCH(int, processors);
    std::optional<FewProcessors> few;
    if (processors > 0)
        few.emplace(processors);
    QStringList environment{QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")};
    if (!threads.isEmpty())
        environment << QStringLiteral("LD_PRELOAD=") + QStringLiteral(SNABBER_NOTHREADS_SHIM)
                    << QStringLiteral("SNABBER_TEST_THREADS=") + threads;
    QByteArray input;
    for (quint32 seed = 1; input.size() < (qint64(32) << 20) + 12345; ++seed) {
        QByteArray part(1 << 20, Qt::Uninitialized);
        QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(part.data()), part.size() / 4);
        input += part;
    }
    input.chop((1 << 20) - 12345);
    const qint64 pieceSize = 5000000;
    const Result result = runPiped({QStringLiteral("split"), QStringLiteral("-"), QStringLiteral("--name"),
                                    QStringLiteral("Piped"), QStringLiteral("--size"),
                                    QString::number(pieceSize), QStringLiteral("--check-file")},
                                   input, environment);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const QList<QByteArray> lines = read(QStringLiteral("Piped.Snabbed.sha256")).split('\n');
    const int pieces = int((input.size() + pieceSize - 1) / pieceSize);
    QCOMPARE(lines.size(), pieces + 2);   // and the empty rest after the last line
    for (int j = 1; j <= pieces; ++j) {
        const QByteArray bytes = input.mid((j - 1) * pieceSize, pieceSize);
        QVERIFY(read(QStringLiteral("Piped.Snabbed_%1").arg(j)) == bytes);
        QCOMPARE(lines[j - 1], QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()
                                   + "  Piped.Snabbed_" + QByteArray::number(j));
    }
    QCOMPARE(lines[pieces], QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex() + "  Piped");
}

// A device that takes the pieces far slower than memory does (a USB stick)
// is found out once the first few MiB are written, or, where its cache
// took those at once, when a later judgement (each time the bytes written
// have doubled) finds it out; from then on the split keeps in step with
// it: the pieces written before it was found out go to it then, each later
// chunk before the next, so that the split's last flush finds nothing of
// them left to write (the progress counted none that was not on the
// device). A fast device is timed once for a small file and never waited
// for, except that each piece is on it before the next medium is
// asked for, and every piece before the big file goes; so is a fast device
// whose flush waits long for what other programs wrote there.
void TestSnabberCli::splitKeepsInStepWithASlowDevice_data()
{
    QTest::addColumn<qint64>("pieceSize");
    QTest::addColumn<qint64>("bytesPerSecond");   // 0: as fast as memory
    QTest::addColumn<qint64>("burst");            // what the device's cache takes at once
    QTest::addColumn<int>("copies");              // of the test file in the big file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("others");           // other programs' bytes a volume flush finds
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("statistics");         // the device's statistics are to be had
    const QStringList never{QStringLiteral("--pause"), QStringLiteral("never")};
    const qint64 slow = qint64(16) << 20;

    QTest::newRow("found slow within a piece after five")
        << qint64(1457664) << slow << qint64(0) << 4 << never << qint64(0) << false << true;
    QTest::newRow("found slow among small pieces")
        << qint64(300000) << slow << qint64(0) << 4 << never << qint64(0) << false << true;
    QTest::newRow("found slow within the only piece")
        << qint64(20000000) << slow << qint64(0) << 4 << never << qint64(0) << false << true;
    // The first few MiB of a piece fit the device's cache: what was written
    // before them is timed too.
    QTest::newRow("found slow behind a burst")
        << qint64(1457664) << (qint64(8) << 20) << (qint64(4) << 20) << 4 << never << qint64(0) << false << true;
    // The cache takes the first judgement whole: a later one finds it out,
    // however much of the cache has emptied itself meanwhile.
    QTest::newRow("found slow when a burst is past")
        << qint64(1457664) << (qint64(8) << 20) << (qint64(8) << 20) << 14 << never << qint64(0) << false << true;
    // Other programs' bytes on a slow device make it no faster.
    QTest::newRow("found slow among other programs' bytes")
        << qint64(1457664) << slow << qint64(0) << 4 << never << (qint64(16) << 20) << false << true;
    QTest::newRow("fast") << qint64(1457664) << qint64(0) << qint64(0) << 4 << never << qint64(0) << true << true;
    QTest::newRow("fast, asked for each medium")
        << qint64(1457664) << qint64(0) << qint64(0) << 4
        << QStringList{QStringLiteral("--pause"), QStringLiteral("always"), QStringLiteral("--yes")} << qint64(0)
        << true << true;
    QTest::newRow("fast, the big file deleted") << qint64(1457664) << qint64(0) << qint64(0) << 4
                                                << never + QStringList{QStringLiteral("--delete-big")} << qint64(0)
                                                << true << true;
    // 4 GiB of others' at 2 GiB/s: the first judgement's flush takes two
    // seconds for the split's 8 MiB.
    QTest::newRow("fast, busy with other programs' bytes among tiny pieces")
        << qint64(3052) << (qint64(2) << 30) << qint64(0) << 4 << never << (qint64(4) << 30) << true << true;
    // Where the device's statistics are not to be had (a network
    // filesystem), a fast device busy with others' bytes is taken for slow
    // at first; the flushes of the split's own chunks show it fast, and it
    // is let go.
    QTest::newRow("fast, busy with others' bytes, no statistics")
        << qint64(1457664) << (qint64(100) << 20) << qint64(0) << 32 << never << (qint64(64) << 20) << false
        << false;
}

void TestSnabberCli::splitKeepsInStepWithASlowDevice()
{
    QFETCH(qint64, pieceSize);
    QFETCH(qint64, bytesPerSecond);
    QFETCH(qint64, burst);
    QFETCH(int, copies);
    QFETCH(QStringList, options);
    QFETCH(qint64, others);
    QFETCH(bool, fast);
    QFETCH(bool, statistics);
    // Past the first 8 MiB, after which the device is timed.
    const QByteArray big = m_big.repeated(copies);
    write(Big, big);
    const QString log = path(QStringLiteral("flushes.log"));
    const QStringList environment{QStringLiteral("LD_PRELOAD=") + QStringLiteral(SNABBER_SLOWDEVICE_SHIM),
                                  QStringLiteral("SNABBER_TEST_DEVICE_RATE=") + QString::number(bytesPerSecond),
                                  QStringLiteral("SNABBER_TEST_DEVICE_BURST=") + QString::number(burst),
                                  QStringLiteral("SNABBER_TEST_DEVICE_OTHERS=") + QString::number(others),
                                  QStringLiteral("SNABBER_TEST_DEVICE_STATS=") + QString::number(int(statistics)),
                                  QStringLiteral("SNABBER_TEST_FLUSH_LOG=") + log,
                                  QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"),
                                  QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8")};
    const Result split = run(QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"),
                                         QString::number(pieceSize)}
                                 + options,
                             {}, 120000, environment);
    QVERIFY2(split.exitCode == 0, qPrintable(split.err));
    const bool deleteBig = options.contains(QStringLiteral("--delete-big"));
    QCOMPARE(QFile::exists(path(Big)), !deleteBig);
    const int count = int((big.size() + pieceSize - 1) / pieceSize);
    QByteArray rebuilt;
    for (const QString &piece : pieceNames(Big, QStringLiteral(".Snabbed_"), count))
        rebuilt += read(piece);
    QVERIFY(rebuilt == big);

    // What each flush found not yet on the device, in order; the bytes
    // never flushed last. Apart, what was not on it at each question and
    // each deletion.
    QList<QPair<QByteArray, qint64>> flushes;
    QList<QPair<QByteArray, qint64>> moments;
    for (const QByteArray &line : read(QStringLiteral("flushes.log")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            (fields[0] == "said" || fields[0] == "delete" ? moments : flushes)
                .append({fields[0], fields[1].toLongLong()});
    }
    QVERIFY(!flushes.isEmpty());
    QCOMPARE(flushes.last().first, QByteArray("left"));
    const qint64 left = flushes.takeLast().second;
    const QByteArray waited = deleteBig ? "delete" : options.contains(QStringLiteral("always")) ? "said" : "";
    if (!waited.isEmpty()) {
        // Each question, and the big file's deletion, finds every piece
        // written so far on the device.
        const qsizetype seen = std::count_if(moments.cbegin(), moments.cend(),
                                             [&](const auto &moment) { return moment.first == waited; });
        QVERIFY(seen >= (deleteBig ? 1 : count));
        for (const auto &moment : std::as_const(moments)) {
            if (moment.first == waited)
                QCOMPARE(moment.second, qint64(0));
        }
        return;
    }
    if (!statistics) {
        // Followed for a while, then let go: far fewer of its bytes were
        // brought to the device chunk by chunk than were written after the
        // first judgement.
        qint64 followed = 0;
        for (const auto &flush : std::as_const(flushes)) {
            if (flush.first == "range")
                followed += flush.second;
        }
        QVERIFY2(followed > 0 && followed <= big.size() / 3, qPrintable(QString::number(followed)));
        return;
    }
    if (fast) {
        // The one timed flush of the volume, beside the copy, and no chunk
        // followed: what the judgement did not find is left to the system.
        QCOMPARE(qsizetype(std::count_if(flushes.cbegin(), flushes.cend(),
                                         [](const auto &flush) { return flush.second > 0; })),
                 qsizetype(1));
        QVERIFY(std::none_of(flushes.cbegin(), flushes.cend(),
                             [](const auto &flush) { return flush.first == "range"; }));
        return;
    }
    QCOMPARE(left, qint64(0));
    const auto lastVolume = std::find_if(flushes.crbegin(), flushes.crend(),
                                         [](const auto &flush) { return flush.first == "volume"; });
    QVERIFY(lastVolume != flushes.crend());
    QCOMPARE(lastVolume->second, qint64(0));
}

QTEST_GUILESS_MAIN(TestSnabberCli)

// Series that GNU split made are joined from any of their pieces; a series
// under split's own prefix "x" names no big file, so the join needs --output.
void TestSnabberCli::otherToolsSeriesJoinFromAnyPiece_data()
{
    QTest::addColumn<QString>("splitOptions");
    QTest::addColumn<QString>("rebuilt");   // empty: --output is needed
    QTest::newRow("numbered from 1, 3 digits")
        << "-b 1000000 -d -a 3 --numeric-suffixes=1 Setup.exe Setup.exe." << "Setup.exe";
    QTest::newRow("numbered from 0") << "-b 1000000 -d -a 3 Setup.exe Setup.exe." << "Setup.exe";
    QTest::newRow("letters under x") << "-b 1000000 Setup.exe" << QString();
    QTest::newRow("numbers under x") << "-b 1000000 -d Setup.exe" << QString();
    QTest::newRow("letters under a prefix") << "-b 700000 Setup.exe part" << "part";
    // formulaaa reads as formul + aaa and as formula + aa: split's default
    // two letters are taken, and so are they where -a 3 was given.
    QTest::newRow("prefix ending in a") << "-b 700000 Setup.exe formula" << "formula";
    QTest::newRow("prefix ending in aa") << "-b 700000 Setup.exe formulaa" << "formulaa";
    QTest::newRow("three letters under a prefix") << "-b 700000 -a 3 Setup.exe part" << "parta";
    QTest::newRow("three letters under x") << "-b 1000000 -a 3 Setup.exe" << QString();
}

void TestSnabberCli::otherToolsSeriesJoinFromAnyPiece()
{
    QFETCH(QString, splitOptions);
    QFETCH(QString, rebuilt);
    if (QStandardPaths::findExecutable(QStringLiteral("split")).isEmpty())
        QSKIP("split is not installed");
    QCOMPARE(shell(QStringLiteral("split ") + splitOptions + QStringLiteral(" && rm Setup.exe")), 0);
    const QStringList pieces = files();
    QVERIFY(pieces.size() >= 3);
    for (const QString &piece : pieces) {
        QStringList arguments{QStringLiteral("join"), piece};
        if (rebuilt.isEmpty()) {
            const Result refused = run(arguments);
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains(Msg(808) + path(pieces.first())), qPrintable(refused.err));
            arguments << QStringLiteral("--output") << Big;
        }
        const Result join = run(arguments);
        QVERIFY2(join.exitCode == 0, qPrintable(piece + QLatin1Char(' ') + join.err));
        QVERIFY2(join.out.contains(Msg(68) + QString::number(pieces.size())), qPrintable(join.out));
        const QString big = rebuilt.isEmpty() ? Big : rebuilt;
        QVERIFY2(read(big) == m_big, qPrintable(piece));
        QVERIFY(QFile::remove(path(big)));
        QCOMPARE(files(), pieces);
    }
}

// A series of split -a 3 that goes on past partazz (to partbaa and beyond)
// is one that only three letters read: its big file is part, from any piece.
void TestSnabberCli::threeLettersPastTheTwoLetterNames()
{
    if (QStandardPaths::findExecutable(QStringLiteral("split")).isEmpty())
        QSKIP("split is not installed");
    QCOMPARE(shell(QStringLiteral("split -b 4000 -a 3 Setup.exe part && rm Setup.exe")), 0);
    const QStringList pieces = files();
    QVERIFY(pieces.size() > 26 * 26);
    QCOMPARE(pieces.first(), QStringLiteral("partaaa"));
    QVERIFY(pieces.contains(QStringLiteral("partbaa")));
    for (const QString &piece : {pieces.first(), QStringLiteral("partazz"), pieces.last()}) {
        const Result join = run({QStringLiteral("join"), piece});
        QVERIFY2(join.exitCode == 0, qPrintable(piece + QLatin1Char(' ') + join.err));
        QVERIFY2(join.out.contains(Msg(68) + QString::number(pieces.size())), qPrintable(join.out));
        QVERIFY2(read(QStringLiteral("part")) == m_big, qPrintable(piece));
        QVERIFY(QFile::remove(path(QStringLiteral("part"))));
    }
}

// A check file made with sha256sum beside the volumes: BASE.sha256.
void TestSnabberCli::otherToolsSeriesIsVerifiedByItsCheckFile()
{
    if (QStandardPaths::findExecutable(QStringLiteral("split")).isEmpty())
        QSKIP("split is not installed");
    QCOMPARE(shell(QStringLiteral("split -b 1000000 -d -a 3 --numeric-suffixes=1 Setup.exe Setup.exe. && "
                                  "sha256sum Setup.exe.0* Setup.exe > Setup.exe.sha256")), 0);
    const Result verified = run({QStringLiteral("verify"), QStringLiteral("Setup.exe.002")});
    QCOMPARE(verified.exitCode, 0);
    QCOMPARE(verified.out.count(QStringLiteral(": ") + Msg(410)), 3);

    write(QStringLiteral("Setup.exe.003"), "damaged");
    const Result damaged = run({QStringLiteral("verify"), QStringLiteral("Setup.exe.001")});
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(damaged.out.contains(path(QStringLiteral("Setup.exe.003: ")) + Msg(412)), qPrintable(damaged.out));
    // The join refuses it before anything is written.
    QVERIFY(QFile::remove(path(Big)));
    const Result join = run({QStringLiteral("join"), QStringLiteral("Setup.exe.001")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY(!QFileInfo::exists(path(Big)));
}

// GNU split without -a makes longer names past xyz and x89: join, verify
// (with a check file of sha256sum) and batch take the whole series from a
// piece of either length.
void TestSnabberCli::widenedGnuSeriesIsFollowed_data()
{
    QTest::addColumn<QString>("splitOptions");
    QTest::addColumn<QString>("rebuilt");   // empty: --output is needed
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("letters under x") << "-b 4000 Setup.exe" << QString() << 750
                                     << QStringList{QStringLiteral("xaa"), QStringLiteral("xyz"),
                                                    QStringLiteral("xzaaa"), QStringLiteral("xzadv")};
    QTest::newRow("numbers under x") << "-b 30000 -d Setup.exe" << QString() << 100
                                     << QStringList{QStringLiteral("x00"), QStringLiteral("x89"),
                                                    QStringLiteral("x9000"), QStringLiteral("x9009")};
    QTest::newRow("numbers under a prefix") << "-b 30000 -d Setup.exe Setup.exe." << "Setup.exe" << 100
                                            << QStringList{QStringLiteral("Setup.exe.45"),
                                                           QStringLiteral("Setup.exe.9009")};
    QTest::newRow("letters under a prefix") << "-b 4000 Setup.exe part" << "part" << 750
                                            << QStringList{QStringLiteral("partab"), QStringLiteral("partzadu")};
}

void TestSnabberCli::widenedGnuSeriesIsFollowed()
{
    QFETCH(QString, splitOptions);
    QFETCH(QString, rebuilt);
    QFETCH(int, count);
    QFETCH(QStringList, chosen);
    if (QStandardPaths::findExecutable(QStringLiteral("split")).isEmpty())
        QSKIP("split is not installed");
    QCOMPARE(shell(QStringLiteral("split ") + splitOptions + QStringLiteral(" && rm Setup.exe")), 0);
    const QStringList pieces = files();
    QCOMPARE(pieces.size(), count);
    for (const QString &piece : chosen) {
        QVERIFY2(pieces.contains(piece), qPrintable(piece));
        QStringList arguments{QStringLiteral("join"), piece};
        if (rebuilt.isEmpty())
            arguments << QStringLiteral("--output") << Big;
        const Result join = run(arguments);
        QVERIFY2(join.exitCode == 0, qPrintable(piece + QLatin1Char(' ') + join.err));
        QVERIFY2(join.out.contains(Msg(68) + QString::number(count)), qPrintable(join.out));
        const QString big = rebuilt.isEmpty() ? Big : rebuilt;
        QVERIFY2(read(big) == m_big, qPrintable(piece));
        QVERIFY(QFile::remove(path(big)));
    }

    // The series' check file, made by sha256sum: BASE.sha256.
    const QString base = rebuilt.isEmpty() ? QStringLiteral("x") : rebuilt;
    QCOMPARE(shell(QStringLiteral("sha256sum -- * > ") + base + QStringLiteral(".sha256")), 0);
    const Result verified = run({QStringLiteral("verify"), chosen.last()});
    QVERIFY2(verified.exitCode == 0, qPrintable(verified.out + verified.err));
    QCOMPARE(verified.out.count(QStringLiteral(": ") + Msg(410)), count);
    if (rebuilt.isEmpty())
        return;   // batch names the file it rebuilds
    const Result batch = run({QStringLiteral("batch"), chosen.first(), QStringLiteral("--shell")});
    QVERIFY2(batch.exitCode == 0, qPrintable(batch.err));
    const QByteArray script = read(QStringLiteral("SelfUnit.sh"));
    QVERIFY(script.contains("'" + pieces.first().toUtf8() + "'"));
    QVERIFY(script.contains("'" + pieces.last().toUtf8() + "'"));
}

// Twelve pieces: with leading zeros the shell's own order is the series'
// order; without, only a numeric sort (ls -v) gives it.
void TestSnabberCli::leadingZerosSortAsTheShellDoes_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("twelfth");
    QTest::addColumn<bool>("globSorts");
    QTest::newRow("without") << QStringList() << false << "Setup.exe.Snabbed_12" << false;
    QTest::newRow("stored choice") << QStringList() << true << "Setup.exe.Snabbed_12" << true;
    QTest::newRow("--digits 3") << QStringList{QStringLiteral("--digits"), QStringLiteral("3")} << false
                                << "Setup.exe.Snabbed_012" << true;
    QTest::newRow("--digits 0 over the stored choice")
        << QStringList{QStringLiteral("--digits"), QStringLiteral("0")} << true << "Setup.exe.Snabbed_12" << false;
}

void TestSnabberCli::leadingZerosSortAsTheShellDoes()
{
    QFETCH(QStringList, options);
    QFETCH(bool, stored);
    QFETCH(QString, twelfth);
    QFETCH(bool, globSorts);
    if (stored)
        m_settings->store(QStringLiteral("AddedFileType"), QStringLiteral("LeadingZeros"), 1);
    const Result split = run(QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"),
                                         QStringLiteral("250000")} + options);
    QVERIFY2(split.exitCode == 0, qPrintable(split.err));
    QVERIFY(QFileInfo::exists(path(twelfth)));
    QCOMPARE(files().filter(QStringLiteral(".Snabbed")).size(), 13);   // and the check file

    QCOMPARE(shell(QStringLiteral("cat $(ls -v Setup.exe.Snabbed_[0-9]*) > ls-v.out")), 0);
    QVERIFY(read(QStringLiteral("ls-v.out")) == m_big);
    QCOMPARE(shell(QStringLiteral("cat Setup.exe.Snabbed_[0-9]* > glob.out")), 0);
    QCOMPARE(read(QStringLiteral("glob.out")) == m_big, globSorts);

    // Joined from any piece, and checked against the check file on the way.
    QVERIFY(QFile::remove(path(Big)));
    const Result join = run({QStringLiteral("join"), twelfth});
    QVERIFY2(join.exitCode == 0, qPrintable(join.err));
    QVERIFY2(join.out.contains(Msg(409)), qPrintable(join.out));
    QVERIFY(read(Big) == m_big);
    const Result verify = run({QStringLiteral("verify"), twelfth});
    QCOMPARE(verify.exitCode, 0);
    QCOMPARE(verify.out.count(QStringLiteral(": ") + Msg(410)), 12);
    const Result batch = run({QStringLiteral("batch"), twelfth, QStringLiteral("--shell")});
    QCOMPARE(batch.exitCode, 0);
    QVERIFY(read(QStringLiteral("SelfUnit.sh")).contains(twelfth.toUtf8()));
}

// While no language is stored, the system's is used when it is one of the
// catalogue's; a stored one goes first.
void TestSnabberCli::systemLanguageWhileNoneIsStored_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("stored");     // -1: none
    QTest::addColumn<int>("language");
    QTest::newRow("German system") << "de_DE.UTF-8" << -1 << 2;
    QTest::newRow("Swedish system") << "sv_SE.UTF-8" << -1 << 1;
    QTest::newRow("French system") << "fr_FR.UTF-8" << -1 << 0;
    QTest::newRow("stored English on a German system") << "de_DE.UTF-8" << 0 << 0;
    QTest::newRow("stored Swedish on a German system") << "de_DE.UTF-8" << 1 << 1;
}

void TestSnabberCli::systemLanguageWhileNoneIsStored()
{
    QFETCH(QString, lang);
    QFETCH(int, stored);
    QFETCH(int, language);
    if (stored >= 0)
        m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), stored);
    // Given as the child's environment: set by a child modifier instead, the
    // language stayed in this process's environment too, and every later
    // test ran the program in it.
    const Result join = runPiped({QStringLiteral("join"), Big}, QByteArray(),
                                 {QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"),
                                  QStringLiteral("LANG=") + lang});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(MsgIn(language, 437)), qPrintable(join.err));
}

#include "tst_snabbercli.moc"

void TestSnabberCli::mediumChangedAtEveryPrompt_data()
{
    QTest::addColumn<QString>("command");   // split or join
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("checkFile");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("tmpfs");   // a real medium, unmounted at every prompt (root only)
    QTest::addColumn<bool>("piped");   // split: the big file comes on standard input

    for (const bool tmpfs : {false, true}) {
    const QString on = tmpfs ? QStringLiteral(", a tmpfs") : QString();
    QTest::addRow("split by base size%s", qPrintable(on))
        << QStringLiteral("split") << QStringList{QStringLiteral("--size"), QStringLiteral("1457664"),
                                                  QStringLiteral("--pause"), QStringLiteral("always")}
        << false << 3 << tmpfs << false;
    QTest::addRow("split by free space, asked when the medium is full%s", qPrintable(on))
        << QStringLiteral("split") << QStringList{QStringLiteral("--free-space"), QStringLiteral("--pause"),
                                                  QStringLiteral("never")}
        << false << 2 << tmpfs << false;
    QTest::addRow("restore of three pieces, one at a time%s", qPrintable(on))
        << QStringLiteral("join") << QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                                 QStringLiteral("--pause"), QStringLiteral("always")}
        << false << 3 << tmpfs << false;
    QTest::addRow("restore checked by the check file on the first medium%s", qPrintable(on))
        << QStringLiteral("join") << QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                                 QStringLiteral("--pause"), QStringLiteral("always")}
        << true << 3 << tmpfs << false;
    QTest::addRow("split of standard input by free space, answered on the terminal%s", qPrintable(on))
        << QStringLiteral("split") << QStringList{QStringLiteral("--free-space"), QStringLiteral("--pause"),
                                                  QStringLiteral("never")}
        << false << 2 << tmpfs << true;
    QTest::addRow("split of standard input asked before every piece%s", qPrintable(on))
        << QStringLiteral("split") << QStringList{QStringLiteral("--size"), QStringLiteral("1457664"),
                                                  QStringLiteral("--pause"), QStringLiteral("always")}
        << false << 3 << tmpfs << true;
    }
}

void TestSnabberCli::mediumChangedAtEveryPrompt()
{
    QFETCH(QString, command);
    QFETCH(QStringList, options);
    QFETCH(bool, checkFile);
    QFETCH(int, prompts);
    QFETCH(bool, tmpfs);
    QFETCH(bool, piped);

    // The medium holds 1,457,664 bytes; at every prompt it is taken out (its
    // files go to the shelf) and the next one put in (a new folder at the
    // same path). The program must hold nothing on it then, and the pieces
    // must rebuild the file.
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")), BaseSize);
    if (tmpfs && (::geteuid() != 0 || !medium.mountTmpfs()))
        QSKIP("a tmpfs can only be mounted by root");
    const bool splitting = command == QLatin1String("split");
    QStringList arguments{command};
    if (splitting) {
        arguments << Big << QStringLiteral("--dir") << medium.path() << QStringLiteral("--no-check-file");
    } else {
        makeSeries();
        if (checkFile)
            QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("1457664"),
                          QStringLiteral("--force")}).exitCode, 0);
        for (const QString &name : defaultPieces())
            QVERIFY(QFile::rename(path(name), medium.shelf() + QLatin1Char('/') + name));
        if (checkFile)
            QVERIFY(QFile::rename(path(DefaultCheckFile), medium.path() + QLatin1Char('/') + DefaultCheckFile));
        // Piece 1 is on the first medium when the restore starts.
        QVERIFY(medium.insert(defaultPieces().first()));
        arguments << medium.path() + QLatin1Char('/') + defaultPieces().first() << QStringLiteral("--output")
                  << path(QStringLiteral("Rebuilt"));
    }
    arguments << options;

    // Standard input from a pipe that the shell's own process, replaced by
    // the program, reads: the questions must come on the terminal.
    QString program = QStringLiteral(SNABBER_CLI);
    if (piped) {
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
        arguments[1] = QStringLiteral("-");
        arguments << QStringLiteral("--name") << Big;
        QString line = QStringLiteral("cat Setup.exe > pipe & exec '%1'").arg(program);
        for (const QString &argument : arguments)
            line += QStringLiteral(" '") + argument + QLatin1Char('\'');
        arguments = QStringList{QStringLiteral("-c"), line + QStringLiteral(" < pipe")};
        program = QStringLiteral("/bin/sh");
    }
    TerminalSession terminal;
    QVERIFY(terminal.start(program, arguments, m_work->path(),
                           {QStringLiteral("LD_PRELOAD=") + QStringLiteral(SNABBER_FREESPACE_SHIM),
                            QStringLiteral("SNABBER_TEST_MEDIUM=") + medium.path(),
                            QStringLiteral("SNABBER_TEST_CAPACITY=%1").arg(BaseSize),
                            QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")}));
    QStringList heldAtPrompts;
    for (int prompt = 1; prompt <= prompts; ++prompt) {
        QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
        heldAtPrompts += medium.openBelow(terminal.pid());
        medium.change();
        if (!splitting)
            QVERIFY(medium.insert(defaultPieces()[prompt - 1]));
        terminal.type("y\n");
    }
    QCOMPARE(terminal.finish(), 0);
    const QString output = terminal.output();
    QCOMPARE(output.count(QStringLiteral("[y/n] ")), prompts);
    QVERIFY2(heldAtPrompts.isEmpty(), qPrintable(heldAtPrompts.join(QLatin1Char('\n'))));
    QCOMPARE(medium.busyChanges(), 0);
    if (splitting) {
        QVERIFY2(output.contains(QStringLiteral("The file has been split!")), qPrintable(output));
        medium.change();
        QVERIFY(medium.joined(defaultPieces()) == m_big);
    } else {
        QVERIFY2(output.contains(checkFile ? Msg(409) : QStringLiteral("The file is restored!")),
                 qPrintable(output));
        QVERIFY(read(QStringLiteral("Rebuilt")) == m_big);
    }
}

// The pipes: a split of standard input makes pieces of the size (or of the
// free space) until the input ends, the check file at the end; a join into
// standard output gives the file's bytes there and nothing else, every
// result line on standard error, and leaves no file.
void TestSnabberCli::pipes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("input");           // the big file on standard input, else an empty pipe
    QTest::addColumn<QString>("series");       // before: none, plain, checked (with its check file), damaged
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<qint64>>("pieces"); // split: the sizes of Piped.Snabbed_1, 2, ...
    QTest::addColumn<bool>("checkFile");       // split: Piped.Snabbed.sha256 written
    QTest::addColumn<qint64>("outBytes");      // join: the big file's first bytes on standard output
    QTest::addColumn<QString>("errHas");

    const QString size = QString::number(BaseSize);
    const QStringList split{QStringLiteral("split"), QStringLiteral("-"), QStringLiteral("--name"),
                            QStringLiteral("Piped")};
    const QStringList join{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_2"),
                           QStringLiteral("--output"), QStringLiteral("-")};
    const QList<qint64> planned{BaseSize, BaseSize, BigSize - 2 * BaseSize};
    QTest::newRow("split of a pipe with the check file")
        << split + QStringList{QStringLiteral("--size"), size} << true << "none" << 0 << planned << true
        << qint64(0) << QString();
    QTest::newRow("split of a pipe without the check file")
        << split + QStringList{QStringLiteral("--size"), size, QStringLiteral("--no-check-file")} << true
        << "none" << 0 << planned << false << qint64(0) << QString();
    QTest::newRow("split of a pipe ending with a full piece")
        << split + QStringList{QStringLiteral("--size"), QStringLiteral("1000000")} << true << "none" << 0
        << QList<qint64>{1000000, 1000000, 1000000} << true << qint64(0) << QString();
    // One read of the pipe gives the bytes of several pieces.
    QTest::newRow("split of a pipe into pieces smaller than one read")
        << split + QStringList{QStringLiteral("--size"), QStringLiteral("7000"), QStringLiteral("--buffer"),
                               QStringLiteral("100000")}
        << true << "none" << 0 << (QList<qint64>(428, 7000) << 4000) << true << qint64(0) << QString();
    QTest::newRow("split of a pipe by free space")
        << split + QStringList{QStringLiteral("--free-space"), QStringLiteral("--dir"), QStringLiteral("disk")}
        << true << "none" << 0 << QList<qint64>{BigSize} << true << qint64(0) << QString();
    QTest::newRow("split of an empty pipe")
        << split + QStringList{QStringLiteral("--size"), size} << false << "none" << 1 << QList<qint64>{}
        << false << qint64(0) << MsgIn(0, 436) + MsgIn(0, 581);
    QTest::newRow("join into a pipe with the check file")
        << join << true << "checked" << 0 << QList<qint64>{} << false << BigSize << MsgIn(0, 409);
    QTest::newRow("join into a pipe without the check file")
        << join << true << "plain" << 0 << QList<qint64>{} << false << BigSize << MsgIn(0, 71);
    QTest::newRow("join into a pipe of a damaged piece")
        << join << true << "damaged" << 1 << QList<qint64>{} << false << 2 * BaseSize
        << MsgIn(0, 406) + QStringLiteral("@/Setup.exe.Snabbed_2");
    QTest::newRow("join into a pipe that deletes the pieces")
        << join + QStringList{QStringLiteral("--delete-pieces")} << true << "checked" << 2
        << QList<qint64>{} << false << qint64(0) << MsgIn(0, 584);
}

void TestSnabberCli::pipes()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, input);
    QFETCH(QString, series);
    QFETCH(int, exitCode);
    QFETCH(QList<qint64>, pieces);
    QFETCH(bool, checkFile);
    QFETCH(qint64, outBytes);
    QFETCH(QString, errHas);

    if (series != QLatin1String("none")) {
        makeSeries();
        if (series != QLatin1String("plain"))
            QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize),
                          QStringLiteral("--force")}).exitCode, 0);
        QVERIFY(QFile::remove(path(Big)));
    }
    if (series == QLatin1String("damaged")) {
        QByteArray damaged = read(defaultPieces()[1]);
        damaged[10] = char(damaged[10] ^ 1);
        write(defaultPieces()[1], damaged);
    }
    const QString disk = path(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    const QStringList before = files();
    // Free-space sizing measures the folder "disk" as a medium of 4,000,000 bytes.
    const Result result = runPiped(arguments, input ? m_big : QByteArray(),
                                   {QStringLiteral("LD_PRELOAD=") + QStringLiteral(SNABBER_FREESPACE_SHIM),
                                    QStringLiteral("SNABBER_TEST_MEDIUM=") + disk,
                                    QStringLiteral("SNABBER_TEST_CAPACITY=4000000"),
                                    QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")});
    QCOMPARE(result.exitCode, exitCode);
    QString expectedErr = errHas;
    expectedErr.replace(QLatin1Char('@'), m_work->path());
    QVERIFY2(result.err.contains(expectedErr), qPrintable(result.err));

    const bool splitting = arguments.first() == QLatin1String("split");
    if (splitting) {
        const QString folder = arguments.contains(QStringLiteral("--dir")) ? disk : m_work->path();
        QStringList written;
        QByteArray joined;
        for (int j = 1; j <= pieces.size(); ++j) {
            const QString piece = folder + QStringLiteral("/Piped.Snabbed_") + QString::number(j);
            QCOMPARE(QFileInfo(piece).size(), pieces[j - 1]);
            QFile file(piece);
            QVERIFY(file.open(QIODevice::ReadOnly));
            joined += file.readAll();
        }
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Piped.Snabbed_")
                                   + QString::number(pieces.size() + 1)));
        const QString check = folder + QStringLiteral("/Piped.Snabbed.sha256");
        QCOMPARE(QFileInfo::exists(check), checkFile);
        if (exitCode != 0) {
            QCOMPARE(files(), before);
            QVERIFY(QDir(disk).isEmpty());
            QVERIFY2(!result.out.contains(MsgIn(0, 37)), qPrintable(result.out));
            return;
        }
        QVERIFY(joined == m_big);
        QVERIFY2(result.out.startsWith(MsgIn(0, 37) + QStringLiteral("\nNr. of files: ")
                                       + QString::number(pieces.size()) + QLatin1Char('\n')),
                 qPrintable(result.out));
        if (checkFile) {
            // It sums the bytes that came, under the name given.
            const Result verified = run({QStringLiteral("verify"), folder + QStringLiteral("/Piped.Snabbed_1")});
            QCOMPARE(verified.exitCode, 0);
            QFile file(check);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray whole = QCryptographicHash::hash(m_big, QCryptographicHash::Sha256).toHex();
            QVERIFY(file.readAll().endsWith(whole + "  Piped\n"));
        }
        return;
    }

    // Standard output holds the file's bytes and nothing else (a damaged
    // piece's among them, when the check ends there); no file is made and
    // no piece goes.
    const QByteArray out = result.out.toLatin1();
    QCOMPARE(out.size(), outBytes);
    QVERIFY(out.left(BaseSize) == m_big.left(qMin(outBytes, BaseSize)));
    if (exitCode == 0)
        QVERIFY(out == m_big);
    QCOMPARE(files(), before);
    if (exitCode == 0) {
        QVERIFY2(result.err.contains(QStringLiteral("Nr. of files: 3\nstandard output\n")), qPrintable(result.err));
    } else {
        // Nothing is claimed done.
        QVERIFY2(!result.err.contains(MsgIn(0, 71)) && !result.err.contains(MsgIn(0, 409)),
                 qPrintable(result.err));
    }
}

// A folder flush that fails (the disk's error on fsync of a folder) means the
// new names may not outlive a crash: the originals stay, and the run fails.
void TestSnabberCli::originalsStayWhenAFolderFlushFails_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault");
    const QString first = QStringLiteral("inject=fsync:error=EIO:when=1");
    const QString every = QStringLiteral("inject=fsync:error=EIO");
    const QStringList split{QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize),
                            QStringLiteral("--delete-big")};
    const QStringList join{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"),
                           QStringLiteral("--delete-pieces")};
    QTest::newRow("split --delete-big, the first fsync") << split << first;
    QTest::newRow("split --delete-big, every fsync") << split << every;
    QTest::newRow("split --delete-big --no-check-file") << split + QStringList{QStringLiteral("--no-check-file")}
                                                        << first;
    QTest::newRow("split --delete-big --pause always")
        << split + QStringList{QStringLiteral("--pause"), QStringLiteral("always"), QStringLiteral("--yes")}
        << first;
    QTest::newRow("join --delete-pieces, the first fsync") << join << first;
    QTest::newRow("join --delete-pieces, every fsync") << join << every;
}

void TestSnabberCli::originalsStayWhenAFolderFlushFails()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is needed to make fsync fail");
    const bool splitting = arguments.first() == QLatin1String("split");
    QMap<QString, QByteArray> originals;
    if (splitting) {
        originals[Big] = m_big;
    } else {
        makeSeries();
        QVERIFY(QFile::remove(path(Big)));
        for (const QString &piece : defaultPieces())
            originals[piece] = read(piece);
    }
    const Result result = traced({fault}, arguments);
    // The failed flush of the check file's folder keeps the big file as a
    // check file not written does; any other fails the run.
    const QString said = result.out + result.err;
    QVERIFY2((result.exitCode > 0 && said.contains(QLatin1String("Input/output error")))
                 || (splitting && said.contains(QLatin1String("The big file is kept, since its check file could not be written first"))),
             qPrintable(said));
    for (auto original = originals.cbegin(); original != originals.cend(); ++original)
        QVERIFY2(read(original.key()) == original.value(), qPrintable(original.key()));
}

// A join killed just before it puts the rebuilt file in place has deleted
// only pieces whose bytes the partly rebuilt file holds on disk; the last
// two are still there, and a join of them finishes the file.
void TestSnabberCli::joinKilledBeforeItsFileIsPlacedGoesOn()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is needed to kill the join at its rename");
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("750000")}).exitCode, 0);
    QVERIFY(QFile::rename(path(Big), path(QStringLiteral("original"))));
    const QStringList pieces = pieceNames(Big, QStringLiteral(".Snabbed_"), 4);
    const Result killed = traced({QStringLiteral("inject=rename,renameat,renameat2:signal=KILL")},
                                 {QStringLiteral("join"), pieces[0], QStringLiteral("--delete-pieces")});
    QCOMPARE(killed.exitCode, -1);
    QVERIFY(!QFile::exists(path(Big)));
    QVERIFY(QFile::exists(path(Big + QStringLiteral(".partial"))));
    QVERIFY(QFile::exists(path(pieces[2])));
    QVERIFY(QFile::exists(path(pieces[3])));

    const Result again = run({QStringLiteral("join"), pieces[3], QStringLiteral("--delete-pieces")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QVERIFY(read(Big) == m_big);
    QCOMPARE(files(), QStringList({Big, QStringLiteral("original")}));
}

// A split that deletes the big file, over an earlier series of more pieces,
// killed at any of its deletions: the big file is there, or the series it
// leaves rebuilds it, with no earlier piece joined to its end.
void TestSnabberCli::splitOverALongerSeriesKilledLosesNothing_data()
{
    QTest::addColumn<int>("deletion");
    for (int deletion = 1; deletion <= 4; ++deletion)
        QTest::newRow(qPrintable(QStringLiteral("killed at deletion %1").arg(deletion))) << deletion;
}

void TestSnabberCli::splitOverALongerSeriesKilledLosesNothing()
{
    QFETCH(int, deletion);
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is needed to kill the split at a deletion");
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("600000"),
                  QStringLiteral("--no-check-file")})
                 .exitCode,
             0);
    QCOMPARE(pieceNames(Big, QStringLiteral(".Snabbed_"), 5).size(), 5);
    QVERIFY(QFile::exists(path(QStringLiteral("Setup.exe.Snabbed_5"))));
    traced({QStringLiteral("inject=unlink,unlinkat:signal=KILL:when=%1").arg(deletion)},
           {QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("1000000"),
            QStringLiteral("--delete-big"), QStringLiteral("--force"), QStringLiteral("--no-check-file")});
    if (QFile::exists(path(Big))) {
        QVERIFY(read(Big) == m_big);
        return;
    }
    const Result join = run({QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("--output"),
                             QStringLiteral("rebuilt"), QStringLiteral("--no-check-file"), QStringLiteral("--yes")});
    QVERIFY2(join.exitCode == 0, qPrintable(join.out + join.err));
    QVERIFY(read(QStringLiteral("rebuilt")) == m_big);
}

// A split onto media writes the check file beside the last piece, on the
// last medium: a join of the media finds it there and compares every piece
// with it before the file is put in place.
void TestSnabberCli::mediaJoinChecksTheSumsOfTheLastMedium_data()
{
    QTest::addColumn<int>("foreign");   // the piece replaced by other bytes of its size; 0: none
    QTest::addColumn<int>("empty");     // the piece whose medium is first given empty; 0: none;
                                        // -j: No at the question for piece j
    QTest::newRow("every piece as split") << 0 << 0;
    QTest::newRow("a foreign piece 2") << 2 << 0;
    QTest::newRow("a foreign last piece") << 3 << 0;
    // An empty medium is asked for again, not taken as the end.
    QTest::newRow("an empty medium given for piece 2") << 0 << 2;
    // No at the question for piece 3: what is left does not promise a go-on
    // that a restore of media does not make.
    QTest::newRow("stopped at the question for piece 3") << 0 << -3;
}

void TestSnabberCli::mediaJoinChecksTheSumsOfTheLastMedium()
{
    QFETCH(int, foreign);
    QFETCH(int, empty);
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")), BaseSize);
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize)}).exitCode, 0);
    const QStringList pieces = defaultPieces();
    for (const QString &name : pieces + QStringList{DefaultCheckFile})
        QVERIFY(QFile::rename(path(name), medium.shelf() + QLatin1Char('/') + name));
    if (foreign > 0) {
        QFile piece(medium.shelf() + QLatin1Char('/') + pieces[foreign - 1]);
        QVERIFY(piece.open(QIODevice::ReadWrite));
        const QByteArray bytes = piece.readAll();
        QVERIFY(piece.seek(0));
        QCOMPARE(piece.write(QByteArray(bytes.size(), 'f')), bytes.size());
    }
    QVERIFY(medium.insert(pieces.first()));
    TerminalSession terminal;
    QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI),
                           {QStringLiteral("join"), medium.path() + QLatin1Char('/') + pieces.first(),
                            QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--pause"),
                            QStringLiteral("always"), QStringLiteral("--output"), path(QStringLiteral("Rebuilt"))},
                           m_work->path(), {QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")}));
    for (int prompt = 1; prompt <= 3; ++prompt) {
        QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
        medium.change();
        if (prompt == -empty) {
            terminal.type("n\n");
            break;
        }
        if (prompt == empty) {
            terminal.type("y\n");
            QVERIFY2(terminal.waitFor(QStringLiteral("File is missing: ") + medium.path() + QLatin1Char('/')
                                      + pieces[prompt - 1]),
                     qPrintable(terminal.output()));
            QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
        }
        QVERIFY(medium.insert(pieces[prompt - 1]));
        if (prompt == 3)
            QVERIFY(medium.insert(DefaultCheckFile));
        terminal.type("y\n");
    }
    const int status = terminal.finish();
    const QString output = terminal.output();
    if (empty < 0) {
        QCOMPARE(status, 1);
        QVERIFY2(output.contains(QStringLiteral("The partly restored file is kept: ")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Restore again to go on")), qPrintable(output));
        QVERIFY2(output.contains(Msg(915).arg(3)), qPrintable(output));
        return;
    }
    if (foreign == 0) {
        QCOMPARE(status, 0);
        QVERIFY2(output.contains(Msg(409)), qPrintable(output));
        QVERIFY(read(QStringLiteral("Rebuilt")) == m_big);
        return;
    }
    QCOMPARE(status, 1);
    QVERIFY2(output.contains(Msg(406) + medium.path() + QLatin1Char('/')
                             + pieces[foreign - 1]),
             qPrintable(output));
    QVERIFY(!QFile::exists(path(QStringLiteral("Rebuilt"))));
    QVERIFY(!output.contains(QStringLiteral("The file is restored!")));
}

void TestSnabberCli::mediaJoinRunAgainGoesOnFromItsPartialFile_data()
{
    QTest::addColumn<bool>("damaged");     // a piece the partly restored file holds changed
    QTest::addColumn<bool>("checkFile");   // the check file on the last medium
    QTest::addColumn<bool>("acceptGap");
    QTest::addColumn<bool>("yes");         // --yes, every medium there at once

    QTest::newRow("pieces as joined") << false << true << false << false;
    QTest::newRow("a damaged kept piece") << true << true << false << false;
    QTest::newRow("no check file") << false << false << false << false;
    QTest::newRow("no check file, --accept-gap") << false << false << true << false;
    QTest::newRow("no check file, --yes takes nothing unchecked") << false << false << false << true;
}

// A restore of media stopped at the question for piece 3, run again with
// the first medium in: it goes on in the same partly restored file and asks
// only for the media from piece 3 on; the pieces it holds are compared once
// the check file turns up, and without one are taken only with --accept-gap
// (not with --yes, which answers the media questions).
void TestSnabberCli::mediaJoinRunAgainGoesOnFromItsPartialFile()
{
    QFETCH(bool, damaged);
    QFETCH(bool, checkFile);
    QFETCH(bool, acceptGap);
    QFETCH(bool, yes);
    constexpr int Count = 5;
    FakeMedium medium(path(QStringLiteral("medium")), path(QStringLiteral("shelf")), BaseSize);
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("600000")}).exitCode, 0);
    const QStringList pieces = pieceNames(Big, QStringLiteral(".Snabbed_"), Count);
    for (const QString &name : pieces + QStringList{DefaultCheckFile})
        QVERIFY(QFile::rename(path(name), medium.shelf() + QLatin1Char('/') + name));
    if (!checkFile)
        QVERIFY(QFile::remove(medium.shelf() + QLatin1Char('/') + DefaultCheckFile));
    QStringList arguments{QStringLiteral("join"), medium.path() + QLatin1Char('/') + pieces.first(),
                          QStringLiteral("--count"), QString::number(Count), QStringLiteral("--pause"),
                          QStringLiteral("always"), QStringLiteral("--output"), path(QStringLiteral("Rebuilt"))};
    const QStringList environment{QStringLiteral("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")};
    const QString partial = path(QStringLiteral("Rebuilt.partial"));
    {
        QVERIFY(medium.insert(pieces.first()));
        TerminalSession terminal;
        QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI), arguments, m_work->path(), environment));
        for (int prompt = 1; prompt <= 3; ++prompt) {
            QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
            medium.change();
            if (prompt == 3) {
                terminal.type("n\n");
                break;
            }
            QVERIFY(medium.insert(pieces[prompt - 1]));
            terminal.type("y\n");
        }
        QCOMPARE(terminal.finish(), 1);
        QVERIFY2(terminal.output().contains(Msg(915).arg(3)), qPrintable(terminal.output()));
        QCOMPARE(read(QStringLiteral("Rebuilt.partial")), m_big.left(2 * 600000));
    }
    if (damaged) {
        QFile file(partial);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(600000 + 10));
        QCOMPARE(file.write("x"), qint64(1));
    }
    if (acceptGap)
        arguments << QStringLiteral("--accept-gap");
    QVERIFY(medium.insert(pieces.first()));
    int status = -1;
    QString output;
    if (yes) {
        for (int piece = 3; piece <= Count; ++piece)
            QVERIFY(medium.insert(pieces[piece - 1]));
        const Result result = run(arguments << QStringLiteral("--yes"), {}, 120000, environment);
        status = result.exitCode;
        output = result.out + result.err;
    } else {
        TerminalSession terminal;
        QVERIFY(terminal.start(QStringLiteral(SNABBER_CLI), arguments, m_work->path(), environment));
        for (int piece = 3; piece <= Count; ++piece) {
            QVERIFY2(terminal.waitFor(Msg(55) + QString::number(piece) + QLatin1Char('?')),
                     qPrintable(terminal.output()));
            QVERIFY2(terminal.waitFor(QStringLiteral("[y/n] ")), qPrintable(terminal.output()));
            medium.change();
            QVERIFY(medium.insert(pieces[piece - 1]));
            if (piece == Count && checkFile)
                QVERIFY(medium.insert(DefaultCheckFile));
            terminal.type("y\n");
        }
        status = terminal.finish();
        output = terminal.output();
    }
    QVERIFY2(!output.contains(Msg(55) + QStringLiteral("1?"))
                 && !output.contains(Msg(55) + QStringLiteral("2?")),
             qPrintable(output));
    QVERIFY2(output.contains(Msg(974).arg(3) + partial), qPrintable(output));
    QVERIFY(!QFile::exists(path(QStringLiteral("Rebuilt.partial2"))));
    if (damaged || (!checkFile && !acceptGap)) {
        QCOMPARE(status, 1);
        QVERIFY(!QFile::exists(path(QStringLiteral("Rebuilt"))));
        QVERIFY2(output.contains(damaged ? Msg(406) + medium.path() + QLatin1Char('/') + pieces[1] : Msg(999)),
                 qPrintable(output));
        // Nothing is lost: the file keeps the pieces before the damaged one,
        // or all it held.
        QCOMPARE(read(QStringLiteral("Rebuilt.partial")).size(), damaged ? 600000 : (Count - 1) * 600000);
        return;
    }
    QCOMPARE(status, 0);
    QVERIFY(read(QStringLiteral("Rebuilt")) == m_big);
    QVERIFY(!QFile::exists(partial));
    if (checkFile)
        QVERIFY2(output.contains(Msg(409)), qPrintable(output));
}

// A series whose names change from leading zeros to none (_01 _02 _3) is
// not taken as ending where the spelling changes: the join stops there as
// at a gap, naming the piece missing and the last one beyond it.
void TestSnabberCli::mixedSpellingsStopWhereTheyChange()
{
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QStringLiteral("600000"),
                  QStringLiteral("--no-check-file")})
                 .exitCode,
             0);
    for (const int j : {1, 2})
        QVERIFY(QFile::rename(path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)),
                              path(QStringLiteral("Setup.exe.Snabbed_0%1").arg(j))));
    const QStringList before = files();
    const Result join = run({QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_01"), QStringLiteral("--output"),
                             QStringLiteral("rebuilt")});
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(path(QStringLiteral("Setup.exe.Snabbed_03")))
                 && join.err.contains(path(QStringLiteral("Setup.exe.Snabbed_5"))),
             qPrintable(join.err));
    QCOMPARE(files(), before);
}

// A disk that fails a read or a flush is not said to be full, nor the
// sizes to differ: the file that failed is named with the system's reason.
void TestSnabberCli::ioErrorsNameTheFileThatFailed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("named");
    QTest::newRow("join: piece 1 cannot be read")
        << QStringList{QStringLiteral("join"), QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("--output"),
                       QStringLiteral("rebuilt"), QStringLiteral("--no-check-file")}
        << QStringList{QStringLiteral("inject=copy_file_range,read,pread64:error=EIO")}
        << QStringLiteral("A file could not be read") << QStringLiteral("Setup.exe.Snabbed_1");
    QTest::newRow("split: piece 1 not flushed")
        << QStringList{QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize),
                       QStringLiteral("--delete-big"), QStringLiteral("--force")}
        << QStringList{QStringLiteral("inject=fdatasync:error=EIO:when=1")}
        << QStringLiteral("The disk did not take the bytes written to it") << QStringLiteral("Setup.exe.Snabbed_1");
}

void TestSnabberCli::ioErrorsNameTheFileThatFailed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, faults);
    QFETCH(QString, said);
    QFETCH(QString, named);
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is needed to make the disk fail");
    makeSeries();
    const Result result = traced(faults, arguments, arguments.first() == QLatin1String("join") ? path(named) : QString());
    QCOMPARE(result.exitCode, 1);
    // On one line: the file, what failed, the system's reason.
    QVERIFY2(result.err.contains(QStringLiteral("snabber-cli: ") + path(named) + QStringLiteral(": ") + said
                                 + QStringLiteral(": Input/output error\n")),
             qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("The disk may be full")), qPrintable(result.err));
    QVERIFY(read(Big) == m_big);
}

// A piece that cannot be read is said to be so, by verify and by a join
// that checks it against the check file, not called damaged or missing.
void TestSnabberCli::unreadablePieceIsNotCalledDamaged()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is needed to make the piece unreadable");
    QCOMPARE(run({QStringLiteral("split"), Big, QStringLiteral("--size"), QString::number(BaseSize)}).exitCode, 0);
    const QStringList pieces = defaultPieces();
    const QStringList fault{QStringLiteral("inject=read,pread64:error=EIO")};
    const Result verify = traced(fault, {QStringLiteral("verify"), pieces[0]}, path(pieces[1]));
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.out.contains(path(pieces[1]) + QStringLiteral(": not readable")), qPrintable(verify.out));
    const Result join = traced(fault, {QStringLiteral("join"), pieces[0], QStringLiteral("--output"),
                                       QStringLiteral("rebuilt")},
                               path(pieces[1]));
    QCOMPARE(join.exitCode, 1);
    QVERIFY2(join.err.contains(QStringLiteral("This smaller file could not be read: ") + path(pieces[1])),
             qPrintable(join.err));
    QVERIFY2(!join.err.contains(QStringLiteral("damaged")), qPrintable(join.err));
    QVERIFY(!QFile::exists(path(QStringLiteral("rebuilt"))));
}

// The self-uniting files run by real interpreters: the batch file in Wine's
// cmd, the shell script in dash, bash and busybox sh. Each run takes a fresh
// folder that holds only the pieces and the file, with the big file moved
// away, and compares the rebuilt file byte for byte and the folder before and
// after.

#include "batch/BatchFile.h"
#include "TestFiles.h"
#include "check/CheckFile.h"
#include "check/Sha256.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "recovery/RecoveryCreator.h"
#include "recovery/RecoveryPlan.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using TestFiles::pattern;
using TestFiles::writeFile;
// A short name for the helper that reads a whole file back; the tests compare its result with the
// bytes they laid down.
const auto readAll = TestFiles::readFile;

// What one interpreter run left behind: its exit code and its standard output and error in one
// text.
struct Run
{
    // Stays -1 when the run was killed after its time limit or crashed. Such a run fails a check
    // for 0 but passes a check for "not 0", so the failure tests also look for the expected
    // sentences in output.
    int exitCode = -1;
    QString output;
};

// Names everything in folder, hidden and system entries included, so that a stray file or folder
// made by a script shows up. The explicit sort gives the same order as the sort() on the expected
// list in rebuildsEveryName; without it two equal sets could compare as different.
QStringList listing(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                 | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

// Each test has the same course: its _data function makes rows for the interpreters that
// initTestCase found, lay() writes the pieces and then the self-uniting file, an interpreter runs
// it, and the exit code, the output and the folder are checked. The wine prefix is shared by all
// rows, while the folder with the pieces is new for each row.
class TestSelfUnitingRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void rebuildsEveryName_data();
    void rebuildsEveryName();
    void keepsEveryPieceWhenOneIsMissingOrShort_data();
    void keepsEveryPieceWhenOneIsMissingOrShort();
    void keepsEveryPieceOnAFullDisk_data();
    void keepsEveryPieceOnAFullDisk();
    void consoleShowsTheTextsAndGetsItsCodePageBack();
    void shellScriptChecksTheSumsFirst_data();
    void shellScriptChecksTheSumsFirst();
    void shellScriptRepairsWithPar2_data();
    void shellScriptRepairsWithPar2();

private:
    // Adds the column that every _data function here has first, since the rows stream the
    // interpreter before their other values.
    void addInterpreterColumn();
    // The pieces of data under the input's names in folder, and the
    // self-uniting file for them; false when one could not be written.
    bool lay(const QString &folder, const BatchFileInput &input, const QList<QByteArray> &pieces,
             const QString &interpreter);
    // Starts the file that lay() wrote in folder and waits for its end. The name "wine ready" is a
    // special case that only prints a word and needs no such file.
    Run run(const QString &folder, const QString &interpreter);
    QProcessEnvironment wineEnvironment() const;

    QString m_wine;
    QString m_wineServer;
    // Holds the Windows environment that wine sets up for itself. It lives as long as the test
    // object, so the slow first start is paid once.
    QTemporaryDir m_prefix;
    // Wine's server keeps its socket in a folder it makes in TMPDIR and
    // leaves behind when it is ended: this one goes with the test.
    QTemporaryDir m_wineTemporary;
    QStringList m_interpreters;   // those found on this machine
};

// Runs before any _data function, which is why these can build their rows from m_interpreters. An
// interpreter that is not found adds no name to the list and so no rows, rather than failing ones.
void TestSelfUnitingRun::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    for (const char *shell : {"dash", "bash", "busybox"}) {
        if (!QStandardPaths::findExecutable(QLatin1String(shell)).isEmpty())
            m_interpreters << QLatin1String(shell);
    }

    // Given a list of folders, findExecutable looks only in those, so a second call without them
    // is needed for the search path.
    const QStringList wineDirs = {QStringLiteral("/usr/lib/wine"), QStringLiteral("/usr/lib64/wine"),
                                  QStringLiteral("/opt/wine-stable/bin")};
    m_wine = QStandardPaths::findExecutable(QStringLiteral("wine64"), wineDirs);
    if (m_wine.isEmpty())
        m_wine = QStandardPaths::findExecutable(QStringLiteral("wine64"));
    m_wineServer = QStandardPaths::findExecutable(QStringLiteral("wineserver"), wineDirs);
    if (m_wineServer.isEmpty())
        m_wineServer = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    // The list then holds shells only, and the rows for wine are left out everywhere.
    if (m_wine.isEmpty() || !m_prefix.isValid() || !m_wineTemporary.isValid())
        return;
    // One prefix for every run: the first start fills it.
    QTemporaryDir folder;
    // This folder is empty: the call shows whether wine's cmd starts at all, and lets it fill the
    // prefix before a real row is run against the time limit.
    const Run ready = run(folder.path(), QStringLiteral("wine ready"));
    // Both are asked for, as an exit code of 0 alone would not show that cmd ran the command. Only
    // here does "wine" enter the list, so its presence there means that wine has worked on this
    // machine.
    if (ready.exitCode == 0 && ready.output.contains(QLatin1String("ready")))
        m_interpreters.prepend(QStringLiteral("wine"));
    else
        qWarning("wine64 did not start: %s", qPrintable(ready.output));
}

// Ends the wine server that outlives the single runs. When wine never got into the list there is
// nothing to check, and the two folders go with the test object.
void TestSelfUnitingRun::cleanupTestCase()
{
    if (m_wineServer.isEmpty() || !m_prefix.isValid() || !m_interpreters.contains(QLatin1String("wine")))
        return;
    // The server is ended, and waited for, before its folder goes.
    for (const char *option : {"-k", "-w"}) {
        QProcess server;
        // The prefix in the environment decides which server is meant. Without it the option -k
        // would end the server of the user's own prefix.
        server.setProcessEnvironment(wineEnvironment());
        server.start(m_wineServer, {QLatin1String(option)});
        QVERIFY(server.waitForFinished(20000));
    }
    // What wine made for its server is in the test's own folder, not in /tmp.
    QVERIFY(!QDir(m_wineTemporary.path()).entryList({QStringLiteral("wine-*")}, QDir::Dirs).isEmpty());
    // Removed by hand so that a failure is seen; the destructor would pass over it silently.
    QVERIFY(m_wineTemporary.remove());
}

// Called after every row, also after one that failed halfway. Without the reset a Swedish or
// German row would leave its language to the next test, whose English sentences would then not be
// found.
void TestSelfUnitingRun::cleanup()
{
    LanguageIndex = 0;
}

void TestSelfUnitingRun::addInterpreterColumn()
{
    QTest::addColumn<QString>("interpreter");
}

bool TestSelfUnitingRun::lay(const QString &folder, const BatchFileInput &input,
                             const QList<QByteArray> &pieces, const QString &interpreter)
{
    for (int i = 1; i <= int(pieces.size()); ++i) {
        if (!writeFile(QDir(folder).filePath(input.pieceName(i)), pieces.at(i - 1)))
            return false;
    }
    // Only "wine" gets the batch file; any other name is taken for a shell. run() starts the file
    // by these same two names, so a change here must be made there too.
    const bool batch = interpreter == QLatin1String("wine");
    const QString file = QDir(folder).filePath(batch ? QStringLiteral("SelfUnit.bat") : QStringLiteral("SelfUnit.sh"));
    // The big file was split elsewhere and is not in the folder.
    const SelfUnitingOutcome outcome =
        WriteSelfUnitingFile(file, batch ? SelfUnitingKind::Batch : SelfUnitingKind::Shell, input, folder,
                             QStringLiteral("/nonexistent/") + input.bigName);
    // The reason goes to the log, as the caller sees only false and fails its QVERIFY without a
    // text.
    if (!outcome.refusal.isEmpty())
        qWarning("refused: %s", qPrintable(outcome.refusal));
    return outcome.written;
}

// Runs the file to its end or for at most 60 seconds. Nothing is judged here: a bad exit code, a
// crash and a time-out all come back in the Run for the caller to check.
Run TestSelfUnitingRun::run(const QString &folder, const QString &interpreter)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Anything that waits for a key or a line meets the end of the input at once, so a question
    // cannot hold up the test.
    process.setStandardInputFile(QProcess::nullDevice());
    // Error messages of the interpreter and its tools land in the same text, so the callers can
    // search for them and show them when a check fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Matches "wine" as well as "wine ready"; the next step tells the two apart.
    if (interpreter.startsWith(QLatin1String("wine"))) {
        process.setProcessEnvironment(wineEnvironment());
        const QString command = interpreter == QLatin1String("wine ready") ? QStringLiteral("echo ready")
                                                                             : QStringLiteral("SelfUnit.bat");
        // With /c, cmd ends after the command instead of waiting for more input.
        process.start(m_wine, {QStringLiteral("cmd"), QStringLiteral("/c"), command});
    } else {
        process.setProcessEnvironment(environment);
        QStringList arguments = {QStringLiteral("SelfUnit.sh")};
        QString program = interpreter;
        // busybox takes the applet as its first argument, so the call becomes "busybox sh
        // SelfUnit.sh", while dash and bash get the script alone.
        if (interpreter == QLatin1String("busybox"))
            arguments.prepend(QStringLiteral("sh"));
        process.start(program, arguments);
    }
    Run result;
    // Also false when the program could not be started, so the text "timed out" can stand for that
    // case too.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The killed process is waited for, so that it is gone before its QProcess and the folder
        // it worked in are destroyed.
        process.waitForFinished();
        result.output = QStringLiteral("timed out");
        return result;
    }
    // After a crash exitCode() means nothing, so -1 is put in its place.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Belongs to each wine and wineserver process the test starts: processes with another prefix or
// TMPDIR would not meet at the same server, and cleanupTestCase would not find its folder.
QProcessEnvironment TestSelfUnitingRun::wineEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), m_prefix.path());
    environment.insert(QStringLiteral("TMPDIR"), m_wineTemporary.path());
    // Switches off wine's own diagnostics. They go to the error output and, with the channels
    // merged, would mix with the texts of the batch file.
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No display, no downloads of Mono or Gecko; UTF-8 file names.
    environment.insert(QStringLiteral("DISPLAY"), QString());
    // Nothing after the equals sign means that neither library is loaded.
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// Crosses every case with every interpreter found, so 22 cases give 88 rows with wine and three
// shells. A row is called, for example, "dash: percent", and can be run alone by that name.
void TestSelfUnitingRun::rebuildsEveryName_data()
{
    addInterpreterColumn();
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("deletePieces");

    // One set of names and options, written once and repeated for each interpreter.
    struct Case
    {
        const char *row;
        QString big;
        QString base;   // empty: the big file's name
        QString ending;
        // The value for LanguageIndex: 0 is English, 1 Swedish and 2 German.
        int language;
        bool deletePieces;
    };
    const QString snabbed = QStringLiteral(".Snabbed_");
    // Most of these names hold characters that cmd or a shell would otherwise act on: brackets,
    // percent and exclamation marks, ampersands, carets, quotes, a leading dash. Where a name
    // contains "mkdir injected", running that part would make a folder, which the comparison of
    // the folder in rebuildsEveryName then finds. Both kinds of file get all the names, also those
    // aimed at the other kind.
    const QList<Case> cases = {
        {"plain", QStringLiteral("Setup.exe"), QString(), snabbed, 0, true},
        {"plain, pieces kept", QStringLiteral("Setup.exe"), QString(), snabbed, 0, false},
        {"Swedish", QStringLiteral("Setup.exe"), QString(), snabbed, 1, true},
        {"German", QStringLiteral("Setup.exe"), QString(), snabbed, 2, true},
        {"letters of the code page", QStringLiteral("Größe_åäö.bin"), QString(), snabbed, 1, true},
        {"more letters", QStringLiteral("ÅÄÖ Ü é ñ ç.dat"), QStringLiteral("Ärende"), QStringLiteral(".del_"), 2, true},
        {"brackets", QStringLiteral("Setup (1).exe"), QString(), snabbed, 0, true},
        {"command in brackets", QStringLiteral("(mkdir injected).bin"), QString(), snabbed, 0, true},
        {"closing bracket", QStringLiteral("a) & mkdir injected & (b.bin"), QString(), snabbed, 0, true},
        {"percent", QStringLiteral("100%done%.bin"), QString(), snabbed, 0, true},
        {"variable", QStringLiteral("%PATH%.bin"), QString(), QStringLiteral(".%TEMP%_"), 0, true},
        {"loop variable", QStringLiteral("%F %%F %~zF.bin"), QString(), snabbed, 0, true},
        {"exclamation marks", QStringLiteral("Hello!world!.bin"), QStringLiteral("!PATH!"), snabbed, 0, true},
        {"ampersand", QStringLiteral("Tom & Jerry.avi"), QString(), snabbed, 0, true},
        {"ampersands run nothing", QStringLiteral("a&mkdir injected&b.bin"), QString(), snabbed, 0, true},
        {"caret", QStringLiteral("x^y^.bin"), QString(), snabbed, 0, true},
        {"separators", QStringLiteral("semi;colon,comma=equals.bin"), QString(), QStringLiteral(";,="), 0, true},
        {"plus signs", QStringLiteral("C++ Primer+.pdf"), QStringLiteral("a + b"), QStringLiteral("+"), 0, true},
        {"slash option look-alike", QStringLiteral("-b +a ~1.bin"), QStringLiteral("x ~y"), QStringLiteral(".~"), 0, true},
        {"quotes for the shell", QStringLiteral("it's `id` $HOME.bin"), QString(), snabbed, 0, true},
        {"leading dash and blanks", QStringLiteral("-n  two  blanks.bin"), QString(), snabbed, 0, true},
        {"one piece", QStringLiteral("single.bin"), QString(), snabbed, 0, true},
    };
    for (const Case &c : cases) {
        for (const QString &interpreter : std::as_const(m_interpreters)) {
            // The values are streamed in the order of the columns above; an empty base is replaced
            // by the big file's name here, so the test itself never sees it empty.
            QTest::newRow(qPrintable(interpreter + QStringLiteral(": ") + QLatin1String(c.row)))
                << interpreter << c.big << (c.base.isEmpty() ? c.big : c.base) << c.ending << c.language
                << c.deletePieces;
        }
    }
}

// Cuts data into pieces, has the interpreter join them, and expects success, the same bytes and
// exactly the expected folder.
void TestSelfUnitingRun::rebuildsEveryName()
{
    QFETCH(QString, interpreter);
    QFETCH(QString, big);
    QFETCH(QString, base);
    QFETCH(QString, ending);
    QFETCH(int, language);
    QFETCH(bool, deletePieces);
    LanguageIndex = language;

    // 10537 bytes cut at 3000 give four pieces of 3000, 3000, 3000 and 1537 bytes. The 3000 bytes
    // of single.bin give just one, the case where there is nothing to join.
    const QByteArray data = pattern(big == QLatin1String("single.bin") ? 3000 : 10537, int(big.size()));
    QList<QByteArray> pieces;
    // mid() stops at the end of the data, so the last piece needs no case of its own.
    for (qsizetype at = 0; at < data.size(); at += 3000)
        pieces << data.mid(at, 3000);

    BatchFileInput input;
    input.pieceCount = int(pieces.size());
    input.bigName = big;
    input.pieceBaseName = base;
    input.naming = ending;
    input.bigSize = data.size();
    input.deletePieces = deletePieces;
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");

    QTemporaryDir dir;
    QVERIFY(lay(dir.path(), input, pieces, interpreter));
    // Taken after lay(), so the pieces and the self-uniting file are both in it.
    const QStringList before = listing(dir.path());

    const Run result = run(dir.path(), interpreter);
    QVERIFY2(result.exitCode == 0, qPrintable(result.output));
    QCOMPARE(readAll(dir.filePath(big)), data);

    // The pieces go only when asked to, and nothing else appears.
    QStringList after = deletePieces ? QStringList{before.filter(QRegularExpression(QStringLiteral("^SelfUnit")))}
                                     : before;
    // With the pieces deleted, the filter has left only the self-uniting file, which stays in the
    // folder. For Setup.exe under dash the list is then SelfUnit.sh and Setup.exe; with the pieces
    // kept, it is all that was there plus Setup.exe.
    after << big;
    after.sort();
    QCOMPARE(listing(dir.path()), after);
    // The sentences are compared in English only. For the other languages the exit code, the bytes
    // and the folder decide.
    if (language == 0) {
        QVERIFY2(result.output.contains(QLatin1String("The file is restored!")), qPrintable(result.output));
        QVERIFY2(!result.output.contains(QLatin1String("Could not")), qPrintable(result.output));
    }
}

// Five rows for each interpreter: each of the four pieces missing in turn, so that the first and
// the last are covered too, and one piece that is there but too short.
void TestSelfUnitingRun::keepsEveryPieceWhenOneIsMissingOrShort_data()
{
    addInterpreterColumn();
    QTest::addColumn<int>("damaged");
    QTest::addColumn<bool>("cutShort");   // one byte shorter, or else missing
    for (const QString &interpreter : std::as_const(m_interpreters)) {
        for (int damaged = 1; damaged <= 4; ++damaged) {
            QTest::newRow(qPrintable(QStringLiteral("%1: piece %2 missing").arg(interpreter).arg(damaged)))
                << interpreter << damaged << false;
        }
        // No check file: the rebuilt size alone finds it out.
        QTest::newRow(qPrintable(QStringLiteral("%1: piece 2 cut short").arg(interpreter)))
            << interpreter << 2 << true;
    }
}

// Asks for deletion of the pieces and then makes the rebuilding fail, since a failed run must
// delete none of them.
void TestSelfUnitingRun::keepsEveryPieceWhenOneIsMissingOrShort()
{
    QFETCH(QString, interpreter);
    QFETCH(int, damaged);
    QFETCH(bool, cutShort);
    // Four pieces, the last one shorter, as in a real series.
    const QByteArray data = pattern(4500, damaged);
    QList<QByteArray> pieces;
    // Gives 1200, 1200, 1200 and 900 bytes.
    for (qsizetype at = 0; at < data.size(); at += 1200)
        pieces << data.mid(at, 1200);

    BatchFileInput input;
    input.pieceCount = 4;
    input.bigName = QStringLiteral("Setup.exe");
    input.pieceBaseName = input.bigName;
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = data.size();
    input.deletePieces = true;
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");

    QTemporaryDir dir;
    // The file is written while the series is still whole and so expects 4500 bytes; the damage
    // comes after it.
    QVERIFY(lay(dir.path(), input, pieces, interpreter));
    const QString damagedPath = dir.filePath(input.pieceName(damaged));
    if (cutShort) {
        // The copy in memory is cut as well, to 1199 bytes, because the last loop compares the
        // files with it. The rebuilt file can then reach 4499 bytes at most, one less than
        // expected.
        pieces[damaged - 1].chop(1);
        QVERIFY(QFile::resize(damagedPath, pieces.at(damaged - 1).size()));
    } else {
        QVERIFY(QFile::remove(damagedPath));
    }
    const QStringList before = listing(dir.path());

    const Run result = run(dir.path(), interpreter);
    QVERIFY2(result.exitCode != 0, qPrintable(result.output));
    // A missing piece is reported by its name, a short one only through the size of the result.
    const QString said = cutShort ? QStringLiteral("The restored file does not have the size of 4500 bytes.")
                                  : QLatin1String("File is missing: ") + input.pieceName(damaged);
    QVERIFY2(result.output.contains(said), qPrintable(result.output));
    QVERIFY2(result.output.contains(QLatin1String("Could not restore the big file!")), qPrintable(result.output));
    QVERIFY2(result.output.contains(QLatin1String("No smaller file has been deleted.")), qPrintable(result.output));
    QVERIFY2(!result.output.contains(QLatin1String("The file is restored!")), qPrintable(result.output));
    // Nothing was deleted; with every piece there, the short big file was
    // copied.
    QStringList after = listing(dir.path());
    // Takes the big file out of the list if it is there and does nothing if not. For a missing
    // piece it is not taken out, so there even a partly rebuilt file makes the comparison fail.
    if (cutShort)
        after.removeOne(input.bigName);
    QCOMPARE(after, before);
    // The removed piece is the one that cannot be read back.
    for (int i = 1; i <= 4; ++i) {
        if (cutShort || i != damaged)
            QCOMPARE(readAll(dir.filePath(input.pieceName(i))), pieces.at(i - 1));
    }
}

void TestSelfUnitingRun::keepsEveryPieceOnAFullDisk_data()
{
    addInterpreterColumn();
    for (const QString &interpreter : std::as_const(m_interpreters))
        QTest::newRow(qPrintable(interpreter)) << interpreter;
}

// Runs in a tiny file system of its own, so that writing fails for lack of room, with deletion of
// the pieces asked for.
void TestSelfUnitingRun::keepsEveryPieceOnAFullDisk()
{
    QFETCH(QString, interpreter);
    if (::geteuid() != 0)
        QSKIP("A small file system needs root to be mounted.");
    QTemporaryDir dir;
    QProcess mount;
    // 96 KiB hold the four pieces of 16 KiB each, 64 KiB together, and leave less than 32 KiB
    // beside the script. The rebuilt file would need another 64 KiB.
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=96k"), QStringLiteral("tmpfs"), dir.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        QSKIP("No tmpfs could be mounted here.");
    // Made after dir and so destroyed before it: the file system is unmounted before the temporary
    // folder is removed. It also runs when a QVERIFY leaves the function early.
    auto unmount = qScopeGuard([&dir] {
        QProcess::execute(QStringLiteral("umount"), {dir.path()});
    });

    // Four pieces fill most of the disk, so the rebuilt file cannot be
    // written whole.
    const QByteArray data = pattern(4 * 16384, 7);
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < data.size(); at += 16384)
        pieces << data.mid(at, 16384);
    BatchFileInput input;
    input.pieceCount = 4;
    input.bigName = QStringLiteral("Setup.exe");
    input.pieceBaseName = input.bigName;
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = data.size();
    input.deletePieces = true;
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");
    QVERIFY(lay(dir.path(), input, pieces, interpreter));

    const Run result = run(dir.path(), interpreter);
    QVERIFY2(result.exitCode != 0, qPrintable(result.output));
    // Either sentence will do, as it depends on the interpreter whether the failed write or the
    // wrong size is noticed. The folder is not compared, since part of the big file may be left in
    // it.
    QVERIFY2(result.output.contains(QLatin1String("The restored file does not have the size of 65536 bytes."))
                 || result.output.contains(QLatin1String("Could not restore the big file!")),
             qPrintable(result.output));
    QVERIFY2(result.output.contains(QLatin1String("No smaller file has been deleted.")), qPrintable(result.output));
    QVERIFY2(!result.output.contains(QLatin1String("The file is restored!")), qPrintable(result.output));
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(readAll(dir.filePath(input.pieceName(i))), pieces.at(i - 1));
}

// Without a console cmd cannot change the code page and reads the file in the
// OEM code page, which holds these letters on the same places. In a console
// (a terminal given by "script") the texts show in their own letters and the
// console has its code page back afterwards.
void TestSelfUnitingRun::consoleShowsTheTextsAndGetsItsCodePageBack()
{
    if (!m_interpreters.contains(QLatin1String("wine")))
        QSKIP("wine64 is not installed");
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script (util-linux) is not installed");
    // Swedish, so that the texts hold letters outside ASCII; cleanup() sets the language back,
    // also when a check fails.
    LanguageIndex = 1;
    const QByteArray data = pattern(5000, 3);
    BatchFileInput input;
    input.pieceCount = 2;
    input.bigName = QStringLiteral("Größe_åäö (1).bin");
    input.pieceBaseName = input.bigName;
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = data.size();
    input.deletePieces = true;
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");
    QTemporaryDir dir;
    QVERIFY(lay(dir.path(), input, {data.left(3000), data.mid(3000)}, QStringLiteral("wine")));

    QProcess console;
    console.setWorkingDirectory(dir.path());
    console.setProcessEnvironment(wineEnvironment());
    console.setProcessChannelMode(QProcess::MergedChannels);
    // script runs the command in a terminal of its own: -q leaves out its own messages, -e hands
    // on the exit code and -c gives the command, while the record goes to /dev/null. The chcp
    // after the ampersand runs in the same console once the batch file has ended, and prints the
    // code page that is set then.
    console.start(script, {QStringLiteral("-qec"), m_wine + QStringLiteral(" cmd /c \"SelfUnit.bat & chcp\""),
                           QStringLiteral("/dev/null")});
    QByteArray output;
    // A key for "pause" once it asks.
    while (!output.contains("continue") && console.waitForReadyRead(20000))
        output += console.readAll();
    console.write("x\r");
    QVERIFY(console.waitForFinished(20000));
    output += console.readAll();
    // The terminal output carries control sequences between the letters, such as ESC [ ? 2 5 l for
    // hiding the cursor. They are taken out, as they could split a sentence that is looked for.
    const QString shown = QString::fromUtf8(output).remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;?]*[A-Za-z]")));

    QVERIFY2(shown.contains(QStringLiteral("Självåterskapande fil för: Größe_åäö (1).bin (5000 byte)")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Filen är återskapad!")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Kolla storleken på Größe_åäö (1).bin")), qPrintable(shown));
    QCOMPARE(readAll(dir.filePath(input.bigName)), data);
    // The code page the console had before, 437 for Wine in English.
    const qsizetype last = shown.lastIndexOf(QLatin1String("Active code page: "));
    QVERIFY2(last >= 0, qPrintable(shown));
    // "Active code page: " is 18 characters long, so the number starts at last + 18. The last
    // match is used because it comes from the chcp after the batch file.
    QCOMPARE(shown.mid(last + 18, 3), QStringLiteral("437"));
}

// Only the shell script is tested here, so wine is passed over. dash and bash get six rows each,
// busybox five.
void TestSelfUnitingRun::shellScriptChecksTheSumsFirst_data()
{
    addInterpreterColumn();
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<QString>("checker");   // the only checker on the search path; empty: none
    QTest::addColumn<QByteArray>("answer");  // what the user types, when asked
    const QString sha256sum = QStringLiteral("sha256sum");
    for (const QString &interpreter : std::as_const(m_interpreters)) {
        if (interpreter == QLatin1String("wine"))
            continue;
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": sums match"))) << interpreter << false << sha256sum << QByteArray();
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": piece 2 damaged"))) << interpreter << true << sha256sum << QByteArray();
        // busybox has no shasum applet.
        if (interpreter != QLatin1String("busybox"))
            QTest::newRow(qPrintable(interpreter + QStringLiteral(": piece 2 damaged, shasum")))
                << interpreter << true << QStringLiteral("shasum") << QByteArray();
        // The piece is damaged in this row, yet the run is expected to succeed: without a checker
        // only the size is compared, and a changed bit leaves the size as it was.
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": no checker, no answer")))
            << interpreter << true << QString() << QByteArray();
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": no checker, answered no")))
            << interpreter << true << QString() << QByteArray("n\n");
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": no checker, deletion confirmed")))
            << interpreter << false << QString() << QByteArray("y\n");
    }
}

// With the series' check file beside the pieces, the script checks them
// with sha256sum before anything is copied. Without a checker it says that
// the sums cannot be checked, rebuilds with the size check alone and says
// so, and deletes the pieces only when the user confirms it.
void TestSelfUnitingRun::shellScriptChecksTheSumsFirst()
{
    QFETCH(QString, interpreter);
    QFETCH(bool, damaged);
    QFETCH(QString, checker);
    QFETCH(QByteArray, answer);
    const bool busybox = interpreter == QLatin1String("busybox");
    // For busybox the checker is one of its own applets, so there is nothing to look for on the
    // system.
    if (!checker.isEmpty() && !busybox && QStandardPaths::findExecutable(checker).isEmpty())
        QSKIP("the checker is not installed");
    const QByteArray data = pattern(4500, 7);
    QList<QByteArray> pieces;
    QList<CheckEntry> sums;
    BatchFileInput input;
    input.pieceCount = 4;
    input.bigName = QStringLiteral("Setup.exe");
    input.pieceBaseName = input.bigName;
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = data.size();
    input.deletePieces = true;
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");
    for (int i = 1; i <= 4; ++i) {
        // Offsets 0, 1200, 2400 and 3600; the last piece gets the remaining 900 bytes.
        pieces << data.mid((i - 1) * 1200, 1200);
        Sha256 sum;
        sum.add(pieces.last().constData(), pieces.last().size());
        // The sums are taken before the damage below, so they describe the good pieces.
        sums.append({sum.result(), input.pieceName(i)});
    }
    Sha256 whole;
    whole.add(data.constData(), data.size());
    // The check file also lists the big file, which does not exist yet when the script starts.
    sums.append({whole.result(), input.bigName});
    // Flips one bit in the middle of piece 2, whose size stays 1200. As it happens before lay(),
    // the damaged bytes are on the disk and in pieces alike, and the comparisons below expect
    // them.
    if (damaged)
        pieces[1][600] = char(pieces[1][600] ^ 1);

    QTemporaryDir dir;
    QVERIFY(lay(dir.path(), input, pieces, interpreter));
    // Written after the script, so the script has to find it when it runs.
    QVERIFY(WriteCheckFile(dir.filePath(QStringLiteral("Setup.exe.Snabbed.sha256")), FormatCheckFile(sums)));
    const QStringList before = listing(dir.path());

    QProcess process;
    process.setWorkingDirectory(dir.path());
    // A folder apart from the pieces, so that the typed lines do not show up in the listing.
    QTemporaryDir typedInput;
    if (answer.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
    } else {
        // The first line answers "Press Enter", the second the question.
        const QString typed = typedInput.filePath(QStringLiteral("typed"));
        // For the answer "y" the file holds an empty line and then "y".
        QVERIFY(writeFile(typed, "\n" + answer));
        process.setStandardInputFile(typed);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Only the tools the script needs, and the one checker: busybox's own
    // applets under their names, or the system's.
    QTemporaryDir tools;
    QStringList needed = {QStringLiteral("cat"), QStringLiteral("wc"), QStringLiteral("tr"),
                          QStringLiteral("head"), QStringLiteral("dirname"), QStringLiteral("ls"),
                          QStringLiteral("rm")};
    if (!checker.isEmpty())
        needed << checker;
    // Looked up here as a full path, because the search path given to the process holds only the
    // linked tools.
    const QString program = QStandardPaths::findExecutable(interpreter);
    for (const QString &tool : std::as_const(needed)) {
        const QString found = busybox ? program : QStandardPaths::findExecutable(tool);
        QVERIFY2(!found.isEmpty(), qPrintable(tool));
        // busybox chooses its applet by the name it is called under, so links named cat, wc and so
        // on to the one program are enough.
        QVERIFY(QFile::link(found, tools.filePath(tool)));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the search path instead of adding to it. An installed sha256sum or shasum is thus
    // out of sight unless this row linked it.
    environment.insert(QStringLiteral("PATH"), tools.path());
    process.setProcessEnvironment(environment);
    process.start(program, busybox ? QStringList{QStringLiteral("sh"), QStringLiteral("SelfUnit.sh")}
                                   : QStringList{QStringLiteral("SelfUnit.sh")});
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(process.readAll());

    if (damaged && !checker.isEmpty()) {
        QVERIFY2(process.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("Setup.exe.Snabbed_2: FAILED")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("No smaller file has been deleted.")), qPrintable(output));
        // The same listing as before also means that no big file was begun.
        QCOMPARE(listing(dir.path()), before);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(readAll(dir.filePath(input.pieceName(i))), pieces.at(i - 1));
        return;
    }
    // What remains is the row with matching sums and all rows without a checker; each of them ends
    // with a rebuilt file.
    QVERIFY2(process.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("The file is restored!")), qPrintable(output));
    // Compared with the pieces and not with data: when a damaged piece goes unnoticed for want of
    // a checker, the changed bit is in the big file too.
    QCOMPARE(readAll(dir.filePath(input.bigName)), pieces.join());
    QCOMPARE(output.contains(QLatin1String("Setup.exe.Snabbed_1: OK")), !checker.isEmpty());
    const QString notCheckable = QStringLiteral(
        "The sums of the smaller files cannot be checked: neither sha256sum nor shasum is installed.");
    const QString onlySize = QStringLiteral(
        "The file is restored!\nOnly the size of the restored file has been checked, not the sums of the smaller files.");
    QCOMPARE(output.contains(notCheckable), checker.isEmpty());
    QCOMPARE(output.contains(onlySize), checker.isEmpty());
    // With a checker and matching sums the pieces are deleted without a question. Without one,
    // only an answer that begins with y deletes them; "n" and no answer at all keep them.
    const bool kept = checker.isEmpty() && !answer.startsWith('y');
    QCOMPARE(output.contains(QLatin1String("No smaller file has been deleted.")), kept);
    for (int i = 1; i <= 4; ++i) {
        // Every piece must share the same fate: all there when kept, none otherwise.
        QCOMPARE(QFile::exists(dir.filePath(input.pieceName(i))), kept);
        if (kept)
            QCOMPARE(readAll(dir.filePath(input.pieceName(i))), pieces.at(i - 1));
    }
}

// Three rows for each shell. Wine is passed over, as only the shell script is tested here.
void TestSelfUnitingRun::shellScriptRepairsWithPar2_data()
{
    addInterpreterColumn();
    QTest::addColumn<QString>("damage");   // "missing" or "damaged"
    QTest::addColumn<bool>("par2");        // par2 on the search path
    for (const QString &interpreter : std::as_const(m_interpreters)) {
        if (interpreter == QLatin1String("wine"))
            continue;
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": missing, par2"))) << interpreter << QStringLiteral("missing") << true;
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": damaged, par2"))) << interpreter << QStringLiteral("damaged") << true;
        QTest::newRow(qPrintable(interpreter + QStringLiteral(": missing, no par2"))) << interpreter << QStringLiteral("missing") << false;
    }
}

// With the series' recovery files beside the pieces, the script has par2
// rebuild a missing or damaged piece before it checks and joins them; without
// par2 it says why the missing piece stays missing, and rebuilds nothing.
void TestSelfUnitingRun::shellScriptRepairsWithPar2()
{
    QFETCH(QString, interpreter);
    QFETCH(QString, damage);
    QFETCH(bool, par2);
    // Looked up even for the rows without par2, but only those that use it are skipped when it is
    // not installed.
    const QString par2Program = QStandardPaths::findExecutable(QStringLiteral("par2"));
    if (par2 && par2Program.isEmpty())
        QSKIP("par2 is not installed");
    const bool busybox = interpreter == QLatin1String("busybox");
    const QByteArray data = pattern(50000, 11);
    BatchFileInput input;
    input.pieceCount = 4;
    input.bigName = QStringLiteral("Setup.exe");
    input.pieceBaseName = input.bigName;
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = data.size();
    input.createdAt = QStringLiteral("2026-12-22 12:34:57");
    QList<QByteArray> pieces;
    QList<qint64> sizes;
    QList<QByteArray> names;
    QList<CheckEntry> sums;
    for (int i = 1; i <= 4; ++i) {
        // Cuts 50000 bytes into three pieces of 13000 and one of 11000.
        pieces << data.mid((i - 1) * 13000, 13000);
        sizes << pieces.last().size();
        names << input.pieceName(i).toUtf8();
        Sha256 sum;
        sum.add(pieces.last().constData(), pieces.last().size());
        sums.append({sum.result(), input.pieceName(i)});
    }
    QTemporaryDir dir;
    QVERIFY(lay(dir.path(), input, pieces, interpreter));
    QVERIFY(WriteCheckFile(dir.filePath(QStringLiteral("Setup.exe.Snabbed.sha256")), FormatCheckFile(sums)));
    // May come back empty, so it is checked before the creator below takes its value.
    const std::optional<RecoveryLayout> layout = PlanRecovery(sizes, names, 1);
    QVERIFY(layout);
    QStringList paths;
    for (int i = 1; i <= 4; ++i)
        paths << dir.filePath(input.pieceName(i));
    // The recovery data is made from the whole series, before any damage: the bytes go in with
    // add(), finish() completes the calculation and write() puts the files beside the pieces. The
    // digests are read from the pieces on the disk, which lay() must have written by now.
    RecoveryCreator creator(*layout, FirstBytesDigestsOf(paths), qint64(1) << 30);
    creator.add(data.constData(), data.size());
    QVERIFY(creator.finish());
    QVERIFY(creator.write(dir.filePath(QStringLiteral("Setup.exe.Snabbed")), paths).ok);
    // paths counts from 0, so place 2 is the third piece.
    if (damage == QLatin1String("missing")) {
        QVERIFY(QFile::remove(paths.at(2)));
    } else {
        QFile piece(paths.at(2));
        QVERIFY(piece.open(QIODevice::ReadWrite));
        // Overwrites the six bytes from 100 to 105. The piece keeps its 13000 bytes, so its size
        // gives nothing away and only its content differs. The file is closed at the end of this
        // block, before the script starts.
        piece.seek(100);
        piece.write("damage");
    }

    QTemporaryDir tools;
    QStringList needed = {QStringLiteral("cat"), QStringLiteral("wc"), QStringLiteral("tr"),
                          QStringLiteral("head"), QStringLiteral("dirname"), QStringLiteral("ls"),
                          QStringLiteral("sha256sum")};
    const QString program = QStandardPaths::findExecutable(interpreter);
    for (const QString &tool : std::as_const(needed))
        QVERIFY(QFile::link(busybox ? program : QStandardPaths::findExecutable(tool), tools.filePath(tool)));
    // Without this link par2 cannot be found through the script's search path, even if it is
    // installed on the machine.
    if (par2)
        QVERIFY(QFile::link(par2Program, tools.filePath(QStringLiteral("par2"))));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools.path());
    process.setProcessEnvironment(environment);
    process.start(program, busybox ? QStringList{QStringLiteral("sh"), QStringLiteral("SelfUnit.sh")}
                                   : QStringList{QStringLiteral("SelfUnit.sh")});
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The missing piece is the only damage used without par2, so the run has to fail and must not
    // leave a big file.
    if (!par2) {
        QVERIFY2(process.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("par2 is not installed")), qPrintable(output));
        QVERIFY(!QFile::exists(dir.filePath(input.bigName)));
        return;
    }
    QVERIFY2(process.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("par2 rebuilds it from the recovery files")), qPrintable(output));
    // Compared with the undamaged data, so the third piece must have been restored exactly and not
    // merely accepted.
    QCOMPARE(readAll(dir.filePath(input.bigName)), data);
}

// Makes a main() without a graphical interface, so the test needs no display. The moc file is
// included below it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestSelfUnitingRun)
#include "tst_selfunitingrun.moc"

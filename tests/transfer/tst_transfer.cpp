#include "split/Convert.h"
#include "transfer/Engine.h"
#include "transfer/CopyObserver.h"
#include "base/FileOps.h"
#include "base/Drives.h"
#include "FakeMedium.h"
#include "TestFiles.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "jobs/JobOutcome.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"
#include "ReadOnlyFolder.h"
#include "transfer/SeriesLock.h"
#include "transfer/TransferUi.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TestFiles::pattern;
using TestFiles::readFile;
using TestFiles::writeFile;
using Answer = TransferUi::Answer;
using Icon = TransferUi::Icon;

// Records every call of the engine and answers its questions from a script
// (Yes once the script has run out).
class RecordingUi : public TransferUi
{
public:
    struct Question
    {
        QString text;
        QString caption;
        Icon icon;
    };

    void transferStarted() override
    {
        events << QStringLiteral("clear") << QStringLiteral("range %1").arg(TransferProgressMaximum);
    }
    void progressed(int position, qint64 bytesDone, qint64 bytesTotal) override
    {
        events << QStringLiteral("progress %1").arg(position);
        positions << position;
        lastBytes = {bytesDone, bytesTotal};
    }
    void pieceStarted(int piece, const QString &path, qint64 size) override
    {
        events << QStringLiteral("path ") + path << QStringLiteral("row %1").arg(size)
               << QStringLiteral("select %1").arg(piece - 1);
        rows << QString::number(size);
        selected << piece - 1;
    }
    void piecesEnded(bool allTransferred) override
    {
        if (!allTransferred)
            return;
        events << QStringLiteral("select -1");
        selected << -1;
    }
    Answer askYesNo(const QString &text, const QString &caption, Icon icon) override
    {
        events << QStringLiteral("ask");
        questions.append({text, caption, icon});
        if (whileAsking)
            whileAsking();
        return script.isEmpty() ? Answer::Yes : script.takeFirst();
    }
    bool cancelRequested() override
    {
        ++cancelQuestions;
        if (afterChunk)
            afterChunk(cancelQuestions);
        return cancelAfter >= 0 && cancelQuestions > cancelAfter;
    }

    // The last position shown before each event that starts with the prefix.
    QList<int> positionsBefore(const QString &prefix) const
    {
        QList<int> found;
        int last = 0;
        for (const QString &event : events) {
            if (event.startsWith(QLatin1String("progress ")))
                last = event.mid(9).toInt();
            else if (event.startsWith(prefix))
                found << last;
        }
        return found;
    }

    QStringList events;
    QList<int> positions;
    QPair<qint64, qint64> lastBytes{0, 0};   // done and total of the last progress
    QStringList rows;
    QList<int> selected;
    QList<Question> questions;
    QList<Answer> script;
    std::function<void()> whileAsking;   // runs while a question is open
    std::function<void(int)> afterChunk;   // runs after each chunk, with its number
    int cancelAfter = -1;   // the cancel comes after this many chunks; -1 never
    int cancelQuestions = 0;
};

QList<qint64> sizesList(const QList<qint64> &sizes)
{
    return QList<qint64>{0} + sizes;
}

// A job set up for a split of the given file into planned pieces.
void planSplit(Convert &job, const QString &bigPath, const QString &pieceBase,
               const QList<qint64> &plan)
{
    job.BigPath = bigPath;
    job.PieceBase = pieceBase;
    job.PieceCount = int(plan.size());
    job.PieceSizes = sizesList(plan);
}

// The media plan a job makes by the stored pause setting, for a job set up
// as it is to be run.
MediaPlan mediaPlanned(int pauseMode, const Convert &job, bool splitting)
{
    return PlanMedia(PauseModeFrom(pauseMode), job.PieceBase, splitting ? job.PieceBase : job.BigPath);
}

// A job set up for a join of the given pieces into bigPath.
void planJoin(Convert &job, const QString &bigPath, const QString &pieceBase,
              const QList<qint64> &sizes)
{
    job.BigPath = bigPath;
    job.PieceBase = pieceBase;
    job.PieceCount = int(sizes.size());
    job.PieceSizes = sizesList(sizes);
}

// Writes pieces 1..n of the given sizes under pieceBase and returns what
// they hold together.
QByteArray makePieces(const QString &pieceBase, const QList<qint64> &sizes)
{
    QByteArray all;
    for (int j = 1; j <= sizes.size(); ++j) {
        const QByteArray bytes = pattern(sizes[j - 1], j);
        writeFile(PieceName(pieceBase, DefaultEnding, j), bytes);
        all += bytes;
    }
    return all;
}

// What a transfer run in a child process ended with.
struct ChildOutcome
{
    bool finished = false;   // false: it hung (ended by the alarm) or crashed
    int outcome = 0;
    QString partialPath;
    int partialPieces = 0;
    int lastPieceWritten = 0;
    QStringList notDeleted;
    int osError = 0;         // the system's reason the transfer kept
    QString path;            // the file it named
};

// Runs a transfer of job in a child process, optionally under a limit on
// the size of any file it writes, set as a shell's "ulimit -f" sets it: the
// limit's signal left at its default, which ends the process unless the
// transfer turns it into EFBIG from the write (as on a volume with a
// file-size limit). Reports how the transfer ended. One that does not end
// within five seconds is stopped and counts as hung, one that dies as
// crashed.
ChildOutcome runInChild(Convert &job, rlim_t fileSizeLimit,
                        const std::function<TransferResult(Convert &)> &transfer)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(5);
        if (fileSizeLimit > 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const TransferResult outcome = transfer(job);
        const QByteArray report = QByteArray::number(outcome.code) + '\n'
                                  + job.PartialPath.toUtf8() + '\n'
                                  + QByteArray::number(job.PartialPieces) + '\n'
                                  + QByteArray::number(job.LastPieceWritten) + '\n'
                                  + job.NotDeleted.join(QLatin1Char('|')).toUtf8() + '\n'
                                  + QByteArray::number(outcome.osError) + '\n'
                                  + outcome.path.toUtf8() + '\n';
        if (::write(channel[1], report.constData(), size_t(report.size())) != report.size())
            ::_exit(2);
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char block[4096];
    ssize_t got;
    while ((got = ::read(channel[0], block, sizeof block)) > 0)
        report.append(block, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildOutcome result;
    const QList<QByteArray> lines = report.split('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lines.size() < 7)
        return result;
    result.finished = true;
    result.outcome = lines[0].toInt();
    result.partialPath = QString::fromUtf8(lines[1]);
    result.partialPieces = lines[2].toInt();
    result.lastPieceWritten = lines[3].toInt();
    if (!lines[4].isEmpty())
        result.notDeleted = QString::fromUtf8(lines[4]).split(QLatin1Char('|'));
    result.osError = lines[5].toInt();
    result.path = QString::fromUtf8(lines[6]);
    return result;
}

// Sees the bytes as the engine copies them (shown through the buffer, or
// read from the source at the place the engine names), and may refuse a piece.
class RecordingObserver : public CopyObserver
{
public:
    bool pieceOpened(const PieceBytes &bytes) override
    {
        opened << bytes.piece;
        streamed = streamed || bytes.source < 0;
        return showBytes;
    }
    void bytesCopied(int piece, const char *data, qint64 size) override
    {
        record(piece, QByteArray(data, size));
    }
    int pieceDone(const PieceBytes &bytes) override
    {
        if (!showBytes && bytes.source >= 0) {
            QByteArray read(bytes.size, Qt::Uninitialized);
            if (::pread(bytes.source, read.data(), size_t(bytes.size), off_t(bytes.offset))
                != ssize_t(bytes.size))
                read = "unreadable";
            record(bytes.piece, read);
        }
        done << bytes.piece;
        if (onDone)
            onDone(bytes.piece);
        return bytes.piece == refuse ? bytes.piece : 0;
    }
    void releasePieces(bool ended) override
    {
        if (ended)
            ++ends;
    }

    QList<int> opened;
    int ends = 0;               // the transfer's ends told
    bool streamed = false;      // a piece came with no descriptor to read
    QList<QByteArray> pieces;   // element j - 1: the bytes of piece j seen
    QList<int> done;
    bool order = true;          // bytes came piece after piece
    int refuse = 0;             // pieceDone refuses this piece
    bool showBytes = false;     // the bytes pass the engine's buffer
    std::function<void(int)> onDone;

private:
    void record(int piece, const QByteArray &bytes)
    {
        if (piece != done.size() + 1)
            order = false;   // piece j's bytes come after piece j - 1 was done
        if (pieces.size() < piece)
            pieces.resize(piece);
        pieces[piece - 1].append(bytes);
    }
};

// A screen that takes its time over every piece and every step of the bar,
// so that a transfer of a few hundred KiB lasts long enough to be killed
// part-way.
class SlowUi : public RecordingUi
{
public:
    void pieceStarted(int, const QString &, qint64) override { ::usleep(2000); }
    void progressed(int, qint64, qint64) override { ::usleep(100); }
};

// Keeps files in a folder from being deleted: for root an immutable folder,
// for others one without write permission. Undone on destruction.
class UndeletableFolder
{
public:
    explicit UndeletableFolder(const QString &folder) : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_active = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_active = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~UndeletableFolder()
    {
        if (m_fd >= 0) {
            int flags = 0;
            if (m_active && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(m_fd);
        } else if (m_active) {
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    bool active() const { return m_active; }

private:
    QString m_folder;
    int m_fd = -1;
    bool m_active = false;
};

// Holds an advisory lock on a file, as a transfer running elsewhere does.
class HeldLock
{
public:
    explicit HeldLock(const QString &path, bool take = true)
        : m_fd(take ? ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC) : -1)
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// The transfer engine: splitting and joining, its buffer, prompts, progress,
// size checks, deletions and outcome codes, and the pause rule.
class TestTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void splitAndJoinRestoreTheBytes();
    void bufferLimits_data();
    void bufferLimits();
    void allocationFailuresHalveTheBuffer_data();
    void allocationFailuresHalveTheBuffer();
    void pausePrompts_data();
    void pausePrompts();
    void noAtFirstPrompt_data();
    void noAtFirstPrompt();
    void missingFolderForPieces();
    void joinWithMissingPiece_data();
    void joinWithMissingPiece();
    void deletingJoinKeepsWhatItsFileLost();
    void deleteBigOnlyAfterSuccess_data();
    void deleteBigOnlyAfterSuccess();
    void pieceChangedAfterMeasuring_data();
    void pieceChangedAfterMeasuring();
    void shortSourceWritesOnlyWhatWasRead_data();
    void shortSourceWritesOnlyWhatWasRead();
    void targetRefusingBytes_data();
    void targetRefusingBytes();
    void noSpacePromptRepeats_data();
    void noSpacePromptRepeats();
    void freeSpaceSizing_data();
    void freeSpaceSizing();
    void freeSpaceOfRealVolume();
    void pausedJoinProgress();
    void mediumChangedAtEveryQuestion_data();
    void pieceChangingWhileReadStopsTheRestore_data();
    void pieceChangingWhileReadStopsTheRestore();
    void mediumChangedAtEveryQuestion();
    void zeroTotalJoin_data();
    void zeroTotalJoin();
    void splitNeverOverwritesItsSource_data();
    void splitNeverOverwritesItsSource();
    void joinNeverTruncatesAPiece_data();
    void joinNeverTruncatesAPiece();
    void joinTakesOverOnlyTheFileChecked_data();
    void joinTakesOverOnlyTheFileChecked();
    void joinReplacesAnOldFileOnlyWhenDone_data();
    void joinReplacesAnOldFileOnlyWhenDone();
    void longestNameIsRestored_data();
    void longestNameIsRestored();
    void splitRefusesAliasedPieces_data();
    void splitRefusesAliasedPieces();
    void bigFileGoesOnlyWithItsPiecesIntact_data();
    void bigFileGoesOnlyWithItsPiecesIntact();
    void secondTransferRefused_data();
    void secondTransferRefused();
    void lockFolderGoesWithTheLastLock_data();
    void lockFolderGoesWithTheLastLock();
    void concurrentTransfers_data();
    void concurrentTransfers();
    void cancelEndsCleanly_data();
    void cancelEndsCleanly();
    void noSpaceHeldBeyondTheEnd_data();
    void noSpaceHeldBeyondTheEnd();
    void observerSeesEveryByte_data();
    void observerSeesEveryByte();
    void everyObserverSeesAStream();
    void holesStayHoles();
    void killedTransferLosesNothing_data();
    void killedTransferLosesNothing();
    void failedDeletionsAreReported_data();
    void failedDeletionsAreReported();
    void bigFileNotOpened_data();
    void bigFileNotOpened();
    void failureKeepsFileAndReason_data();
    void failureKeepsFileAndReason();
    void partialNamesFitTheFolder_data();
    void partialNamesFitTheFolder();
    void existingPieceOverwrittenSilently();
    void fileSize_data();
    void fileSize();
    void sizesBeyondFourGiB();
    void pauseRule_data();
    void pauseRule();
    void nearestExistingFolder();

private:
    QTemporaryDir m_dir;
    QString m_smallVolume;   // a 64 KiB tmpfs, mounted only when running as root
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A fresh folder for one test row.
    QString freshFolder();
    int m_folders = 0;
};

void TestTransfer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Help().FillCatalogue(DefaultEnding);
    LanguageIndex = 0;
    if (::geteuid() == 0) {
        const QString volume = path(QStringLiteral("small-volume"));
        QDir().mkpath(volume);
        if (::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=64k") == 0)
            m_smallVolume = volume;
    }
}

void TestTransfer::cleanupTestCase()
{
    if (!m_smallVolume.isEmpty())
        ::umount2(QFile::encodeName(m_smallVolume).constData(), MNT_DETACH);
}

QString TestTransfer::freshFolder()
{
    const QString folder = path(QStringLiteral("case%1").arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

void TestTransfer::splitAndJoinRestoreTheBytes()
{
    const QString folder = freshFolder();
    const QByteArray data = pattern(3000000);
    const QString big = folder + QStringLiteral("/Setup.exe");
    QVERIFY(writeFile(big, data));
    const QString base = folder + QStringLiteral("/pieces/Setup.exe");
    QDir().mkpath(FolderOf(base));

    const mode_t previousMask = ::umask(027);
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, big, base, {1457664, 1457664, 84672});
    const int outcome = Engine::Split(job, {.bufferLimit = 100000}).code;
    ::umask(previousMask);
    QCOMPARE(outcome, 0);

    QByteArray joined;
    const QList<qint64> expected{1457664, 1457664, 84672};
    for (int j = 1; j <= 3; ++j) {
        const QString piece = PieceName(base, DefaultEnding, j);
        QCOMPARE(QFileInfo(piece).size(), expected[j - 1]);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(piece).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0640));   // 0666 less the umask
        joined += readFile(piece);
    }
    QVERIFY(joined == data);
    QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 4)));
    QCOMPARE(job.PiecePath, PieceName(base, DefaultEnding, 3));
    QVERIFY(QFileInfo::exists(big));

    QCOMPARE(ui.events.mid(0, 3),
             QStringList({QStringLiteral("clear"), QStringLiteral("range 1000"),
                          QStringLiteral("progress 0")}));
    QCOMPARE(ui.rows, QStringList({QStringLiteral("1457664"), QStringLiteral("1457664"),
                                   QStringLiteral("84672")}));
    QCOMPARE(ui.selected, QList<int>({0, 1, 2, -1}));
    QCOMPARE(ui.positionsBefore(QStringLiteral("select -1")), QList<int>{1000});
    QCOMPARE(ui.positions.last(), 0);
    for (qsizetype i = 1; i < ui.positions.size(); ++i) {
        QVERIFY2(ui.positions[i] != ui.positions[i - 1], "progress repeated without a change");
        QVERIFY(ui.positions[i] >= 0 && ui.positions[i] <= 1000);
    }
    QVERIFY(ui.questions.isEmpty());

    // Join the series back, from the sizes measured on disk.
    Convert back;
    RecordingUi joinUi;
    back.Ui = &joinUi;
    back.BigPath = folder + QStringLiteral("/Rebuilt.exe");
    back.PieceBase = base;
    back.PieceCount = 3;
    back.PieceSizes = sizesList(expected);
    QCOMPARE(Engine::Join(back, {.bufferLimit = 100000}).code, 0);
    QVERIFY(readFile(back.BigPath) == data);
    QCOMPARE(joinUi.positionsBefore(QStringLiteral("select -1")), QList<int>{1000});
    QCOMPARE(joinUi.positions.last(), 0);
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
}

void TestTransfer::bufferLimits_data()
{
    QTest::addColumn<int>("bufferLimit");
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<QList<qint64>>("requests");

    QTest::newRow("0: byte by byte") << 0 << true << QList<qint64>{};
    QTest::newRow("smaller than every piece") << 1000 << false << QList<qint64>{1000, 1000, 1000};
    QTest::newRow("between the pieces") << 6500 << false << QList<qint64>{6500, 6500, 6000};
    QTest::newRow("larger than every piece") << 100000 << false << QList<qint64>{7000, 7000, 6000};
    // The kernel copies without any buffer of the program's.
    QTest::newRow("kernel copy, small limit") << 1000 << true << QList<qint64>{};
    QTest::newRow("kernel copy, large limit") << 100000 << true << QList<qint64>{};
}

void TestTransfer::bufferLimits()
{
    QFETCH(int, bufferLimit);
    QFETCH(bool, kernelCopy);
    QFETCH(QList<qint64>, requests);

    const QString folder = freshFolder();
    const QByteArray data = pattern(20000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));

    QList<qint64> asked;
    const auto recordingAllocator = [&asked](qint64 size) {
        asked << size;
        return std::unique_ptr<char[]>(new char[size]);
    };

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.AllocateBuffer = recordingAllocator;
    job.UseKernelCopy = kernelCopy;
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"),
              {7000, 7000, 6000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = bufferLimit}).code, 0);
    QCOMPARE(asked, requests);

    // The join back moves the same chunks in the other direction.
    asked.clear();
    job.BigPath = folder + QStringLiteral("/rebuilt");
    QCOMPARE(Engine::Join(job, {.bufferLimit = bufferLimit}).code, 0);
    QCOMPARE(asked, requests);
    QVERIFY(readFile(job.BigPath) == data);
    QCOMPARE(ui.positions.last(), 0);
}

void TestTransfer::allocationFailuresHalveTheBuffer_data()
{
    QTest::addColumn<qint64>("largestGranted");
    QTest::addColumn<QList<qint64>>("requests");

    QTest::newRow("granted at or below 3000")
        << qint64(3000) << QList<qint64>{7000, 3500, 1750, 7000, 3500, 1750, 6000, 3000};
    QList<qint64> neverGranted;
    for (const qint64 piece : {7000, 7000, 6000}) {
        for (qint64 size = piece; size > 0; size /= 2)
            neverGranted << size;
    }
    QTest::newRow("no memory at all: byte by byte") << qint64(0) << neverGranted;
}

void TestTransfer::allocationFailuresHalveTheBuffer()
{
    QFETCH(qint64, largestGranted);
    QFETCH(QList<qint64>, requests);

    const QString folder = freshFolder();
    const QByteArray data = pattern(20000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));

    QList<qint64> asked;
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.UseKernelCopy = false;
    job.AllocateBuffer = [&](qint64 size) {
        asked << size;
        return size > largestGranted ? nullptr : std::unique_ptr<char[]>(new char[size]);
    };
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"),
              {7000, 7000, 6000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000}).code, 0);
    QCOMPARE(asked, requests);
    QByteArray joined;
    for (int j = 1; j <= 3; ++j)
        joined += readFile(PieceName(job.PieceBase, DefaultEnding, j));
    QVERIFY(joined == data);
}

void TestTransfer::pausePrompts_data()
{
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<bool>("onDiskette");
    QTest::addColumn<int>("prompts");

    QTest::newRow("always") << 0 << false << 3;
    QTest::newRow("sometimes, on a diskette") << 1 << true << 3;
    QTest::newRow("sometimes, on a fixed disk") << 1 << false << 0;
    QTest::newRow("never, even on a diskette") << 2 << true << 0;
}

void TestTransfer::pausePrompts()
{
    QFETCH(int, pauseMode);
    QFETCH(bool, onDiskette);
    QFETCH(int, prompts);

    const QString folder = freshFolder();
    const QByteArray data = pattern(9000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    const DisketteProbe previous = SetDisketteProbe([onDiskette](const QString &) { return onDiskette; });

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"),
              {3000, 3000, 3000});
    const int outcome = Engine::Split(job, {.bufferLimit = 100000, .media = mediaPlanned(pauseMode, job, true)}).code;
    SetDisketteProbe(previous);
    QCOMPARE(outcome, 0);

    QCOMPARE(ui.questions.size(), prompts);
    for (int j = 1; j <= prompts; ++j) {
        const RecordingUi::Question &question = ui.questions[j - 1];
        QCOMPARE(question.text, Msg(55) + QString::number(j) + QLatin1Char('?'));
        QCOMPARE(question.caption, Msg(56));
        QCOMPARE(question.icon, Icon::Question);
    }
    // Each Yes is followed by the piece it asked for.
    if (prompts > 0) {
        const qsizetype ask = ui.events.indexOf(QStringLiteral("ask"));
        QCOMPARE(ui.events.at(ask + 1), QStringLiteral("path ") + PieceName(job.PieceBase, DefaultEnding, 1));
    }
}

void TestTransfer::noAtFirstPrompt_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::newRow("split") << true;
    QTest::newRow("join") << false;
}

void TestTransfer::noAtFirstPrompt()
{
    QFETCH(bool, splitting);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    Convert job;
    RecordingUi ui;
    ui.script = {Answer::No};
    job.Ui = &ui;
    int outcome;
    const QByteArray data = pattern(9000);
    if (splitting) {
        QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
        planSplit(job, folder + QStringLiteral("/big"), base, {3000, 3000, 3000});
        outcome = Engine::Split(job, {.bufferLimit = 100000, .media = {.pauseBeforeEachPiece = true}}).code;
        QVERIFY(readFile(job.BigPath) == data);
        QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
    } else {
        makePieces(base, {3000, 3000});
        job.BigPath = folder + QStringLiteral("/big");
        job.PieceBase = base;
        job.PieceCount = 2;
        job.ResizePieceSizes(2);
        outcome = Engine::Join(job, {.bufferLimit = 100000, .media = {.pauseBeforeEachPiece = true}, .deletePieces = true}).code;
        // Nothing was rebuilt, so nothing is left where the big file goes.
        QVERIFY(!QFileInfo::exists(job.BigPath));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
    }
    QCOMPARE(outcome, -91);
    QCOMPARE(ui.questions.size(), 1);
    QCOMPARE(ui.questions[0].text, QStringLiteral("Ready for diskette/file number 1?"));
    QCOMPARE(ui.questions[0].caption, QStringLiteral("Change diskette"));
    QCOMPARE(ui.questions[0].icon, Icon::Question);
    QVERIFY(!ui.events.contains(QStringLiteral("path ") + PieceName(job.PieceBase, DefaultEnding, 1)));
    QCOMPARE(ui.events.last(), QStringLiteral("progress 0"));
}

void TestTransfer::missingFolderForPieces()
{
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QStringLiteral("/big"), pattern(5000)));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/missing/big"),
              {2500, 2500});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true}).code, 1);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/missing")));
    QVERIFY(QFileInfo::exists(job.BigPath));
    QVERIFY(ui.rows.isEmpty());
    QCOMPARE(ui.events.last(), QStringLiteral("progress 0"));
}

void TestTransfer::joinWithMissingPiece_data()
{
    QTest::addColumn<bool>("deletePieces");
    QTest::newRow("keep pieces") << false;
    QTest::newRow("delete pieces") << true;
}

void TestTransfer::joinWithMissingPiece()
{
    QFETCH(bool, deletePieces);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QList<qint64> sizes{1000, 1100, 1200, 1300, 1400};
    makePieces(base, sizes);
    const QByteArray firstTwo = readFile(PieceName(base, DefaultEnding, 1))
                                + readFile(PieceName(base, DefaultEnding, 2));
    QFile::remove(PieceName(base, DefaultEnding, 3));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = base;
    job.PieceCount = 5;
    job.PieceSizes = sizesList(sizes);
    QCOMPARE(Engine::Join(job, {.bufferLimit = 100000, .deletePieces = deletePieces}).code, 3);
    // The file that holds the pieces joined is kept and named, with or
    // without deletion, for a join that goes on from it.
    QVERIFY(!QFileInfo::exists(job.BigPath));
    QVERIFY(readFile(job.PartialPath) == firstTwo);
    QCOMPARE(job.PartialPieces, 2);
    QCOMPARE(FolderOf(job.PartialPath), folder);
    if (!deletePieces)
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);
    QCOMPARE(QFileInfo::exists(PieceName(base, DefaultEnding, 1)), !deletePieces);
    QCOMPARE(QFileInfo::exists(PieceName(base, DefaultEnding, 2)), !deletePieces);
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 4)));
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 5)));
    // The last piece's row stays selected.
    QCOMPARE(ui.selected.last(), 1);
    QCOMPARE(job.PiecePath, PieceName(base, DefaultEnding, 3));
    QCOMPARE(ui.positions.last(), 0);
}

// Another process cuts the partly rebuilt file back to piece 1 while the
// join deletes its pieces: piece 2, whose bytes the file no longer holds,
// stays, and so do those after it.
void TestTransfer::deletingJoinKeepsWhatItsFileLost()
{
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    // Large enough to go into the file one by one, not held together.
    const QList<qint64> sizes{70000, 70000, 70000, 70000};
    makePieces(base, sizes);
    QList<QByteArray> before;
    for (int j = 1; j <= 4; ++j)
        before << readFile(PieceName(base, DefaultEnding, j));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    RecordingObserver observer;
    observer.onDone = [&](int piece) {
        if (piece == 2)
            QFile::resize(folder + QStringLiteral("/big.partial"), sizes[0]);
    };
    planJoin(job, folder + QStringLiteral("/big"), base, sizes);
    QVERIFY(Engine::Join(job, {.bufferLimit = 100000, .deletePieces = true, .observer = &observer}).code
            != 0);
    QVERIFY(!QFileInfo::exists(job.BigPath));
    for (int j = 2; j <= 4; ++j)
        QVERIFY2(readFile(PieceName(base, DefaultEnding, j)) == before[j - 1], qPrintable(QString::number(j)));
}

void TestTransfer::deleteBigOnlyAfterSuccess_data()
{
    QTest::addColumn<QList<qint64>>("plan");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("rewritten");   // a byte changed during the split, its times set back

    QTest::newRow("sizes add up") << QList<qint64>{4000, 4000, 2000} << 0 << false;
    QTest::newRow("plan one byte short") << QList<qint64>{4000, 4000, 1999} << -1 << false;
    QTest::newRow("a byte rewritten, the times set back") << QList<qint64>{4000, 4000, 2000} << -1 << true;
}

void TestTransfer::deleteBigOnlyAfterSuccess()
{
    QFETCH(QList<qint64>, plan);
    QFETCH(int, outcome);
    QFETCH(bool, rewritten);

    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QStringLiteral("/big"), pattern(10000)));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    if (rewritten) {
        ui.afterChunk = [&](int chunk) {
            if (chunk != 1)
                return;
            const QByteArray path = QFile::encodeName(job.BigPath);
            struct stat before;
            ::stat(path.constData(), &before);
            QFile big(job.BigPath);
            if (big.open(QIODevice::ReadWrite) && big.seek(9000))
                big.putChar('!');
            big.close();
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::utimensat(AT_FDCWD, path.constData(), times, 0);
        };
    }
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"), plan);
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .deletePieces = true, .deleteBig = true}).code, outcome);
    QCOMPARE(QFileInfo::exists(job.BigPath), outcome != 0);
    // deletePieces has no effect on a split.
    QVERIFY(QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, 3)));
}

void TestTransfer::pieceChangedAfterMeasuring_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<int>("bufferLimit");
    QTest::addColumn<bool>("kernelCopy");

    for (const bool kernelCopy : {true, false}) {
        const char *path = kernelCopy ? "kernel copy" : "through the buffer";
        QTest::addRow("grew, %s", path) << qint64(5100) << 1000 << kernelCopy;
        QTest::addRow("shrank, %s", path) << qint64(4900) << 1000 << kernelCopy;
        QTest::addRow("emptied, %s", path) << qint64(0) << 1000 << kernelCopy;
    }
    QTest::newRow("shrank, byte by byte") << qint64(4900) << 0 << false;
}

void TestTransfer::pieceChangedAfterMeasuring()
{
    QFETCH(qint64, newSize);
    QFETCH(int, bufferLimit);
    QFETCH(bool, kernelCopy);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    makePieces(base, {5000, 5000, 5000});
    const QByteArray changed = pattern(newSize, 9);
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 2), changed));
    const QByteArray first = readFile(PieceName(base, DefaultEnding, 1));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = base;
    job.PieceCount = 3;
    job.PieceSizes = sizesList({5000, 5000, 5000});
    job.UseKernelCopy = kernelCopy;
    QCOMPARE(Engine::Join(job, {.bufferLimit = bufferLimit, .deletePieces = true}).code, -1);
    // The kept file holds piece 1, whose bytes exist nowhere else now; the
    // changed piece and the rest stay.
    QVERIFY(!QFileInfo::exists(job.BigPath));
    QVERIFY(readFile(job.PartialPath) == first);
    QCOMPARE(job.PartialPieces, 1);
    QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 2)));
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 3)));
    QCOMPARE(ui.selected.last(), 1);
}

void TestTransfer::shortSourceWritesOnlyWhatWasRead_data()
{
    QTest::addColumn<int>("bufferLimit");
    QTest::addColumn<bool>("kernelCopy");

    QTest::newRow("kernel copy") << 1000 << true;
    QTest::newRow("through the buffer") << 1000 << false;
    QTest::newRow("byte by byte") << 0 << false;
}

void TestTransfer::shortSourceWritesOnlyWhatWasRead()
{
    QFETCH(int, bufferLimit);
    QFETCH(bool, kernelCopy);

    // The plan promises more bytes than the big file has: the last piece gets
    // only the bytes there are, and the size check reports it.
    const QString folder = freshFolder();
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.UseKernelCopy = kernelCopy;
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"), {6000, 6000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = bufferLimit, .deleteBig = true}).code, -1);
    // The piece cut short is not left as if it were whole.
    QVERIFY(!QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, 2)));
    QVERIFY(readFile(PieceName(job.PieceBase, DefaultEnding, 1)) == data.left(6000));
    QCOMPARE(job.LastPieceWritten, 1);
    QVERIFY(QFileInfo::exists(job.BigPath));
    QCOMPARE(ui.positions.last(), 0);
    for (const int position : ui.positions)
        QVERIFY(position <= 1000);
}

void TestTransfer::targetRefusingBytes_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("kernelCopy");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("fullVolume");   // a full small volume, else a file-size limit
    // A join checked piece by piece: the small pieces' bytes pass the
    // buffer for the check and go into the rebuilt file many to a write.
    QTest::addColumn<bool>("observed");

    for (const bool splitting : {true, false}) {
        for (const bool fullVolume : {false, true}) {
            for (const bool kernelCopy : {true, false}) {
                for (const bool deleting : {false, true}) {
                    QTest::addRow("%s, %s, %s, %s", splitting ? "split" : "join",
                                  fullVolume ? "full volume" : "file-size limit",
                                  kernelCopy ? "kernel copy" : "through the buffer",
                                  deleting ? "deleting" : "keeping")
                        << splitting << kernelCopy << deleting << fullVolume << false;
                }
            }
        }
    }
    for (const bool fullVolume : {false, true}) {
        for (const bool deleting : {false, true}) {
            QTest::addRow("join, %s, checked, %s", fullVolume ? "full volume" : "file-size limit",
                          deleting ? "deleting" : "keeping")
                << false << true << deleting << fullVolume << true;
        }
    }
}

void TestTransfer::targetRefusingBytes()
{
    QFETCH(bool, splitting);
    QFETCH(bool, kernelCopy);
    QFETCH(bool, deleting);
    QFETCH(bool, fullVolume);
    QFETCH(bool, observed);

    // The target refuses bytes part-way, as a full disk or a file-size limit
    // (FAT's 4 GiB) does, with many pieces still to come. The transfer must
    // end at once with the size check's outcome, and every byte of the
    // original must still exist in the big file or the pieces and the kept
    // file: nothing is deleted on the strength of bytes that did not land.
    QString targetFolder;
    if (fullVolume) {
        if (m_smallVolume.isEmpty())
            QSKIP("a small volume of its own needs root (tmpfs)");
        targetFolder = m_smallVolume;
        for (const QString &name : QDir(targetFolder).entryList(QDir::Files))
            QFile::remove(targetFolder + QLatin1Char('/') + name);
    }
    const QString folder = freshFolder();
    if (targetFolder.isEmpty())
        targetFolder = folder;
    const rlim_t fileSizeLimit = fullVolume ? 0 : 6000;

    Convert job;
    job.UseKernelCopy = kernelCopy;
    ChildOutcome result;
    QByteArray original;
    if (splitting) {
        original = pattern(100000);
        QVERIFY(writeFile(folder + QStringLiteral("/big"), original));
        QList<qint64> plan{8000};
        while (plan.size() < 24)
            plan << 4000;
        planSplit(job, folder + QStringLiteral("/big"), targetFolder + QStringLiteral("/p"), plan);
        result = runInChild(job, fileSizeLimit, [&](Convert &child) {
            return Engine::Split(child, {.bufferLimit = 1000, .deleteBig = deleting});
        });
    } else {
        const QString base = folder + QStringLiteral("/p");
        original = makePieces(base, QList<qint64>(25, 4000));
        job.BigPath = targetFolder + QStringLiteral("/big");
        job.PieceBase = base;
        job.PieceCount = 25;
        job.PieceSizes = sizesList(QList<qint64>(25, 4000));
        RecordingObserver observer;
        observer.showBytes = true;
        result = runInChild(job, fileSizeLimit, [&](Convert &child) {
            return Engine::Join(child, {.bufferLimit = 100000, .deletePieces = deleting,
                                        .observer = observed ? &observer : nullptr});
        });
    }
    QVERIFY2(result.finished, "the transfer did not end");
    QCOMPARE(result.outcome, -1);
    // The refusal's own reason is kept, with the file it refused.
    QCOMPARE(result.osError, fullVolume ? ENOSPC : EFBIG);
    // (A split names the piece it refused, which is gone after the whole ones.)
    QCOMPARE(result.path, splitting ? PieceName(job.PieceBase, DefaultEnding, result.lastPieceWritten + 1)
                                    : job.BigPath);

    if (splitting) {
        QVERIFY(readFile(job.BigPath) == original);
        // The piece that was refused is gone; those before it are whole.
        QVERIFY(result.lastPieceWritten >= 0 && result.lastPieceWritten < job.PieceCount);
        for (int j = 1; j <= result.lastPieceWritten; ++j)
            QCOMPARE(QFileInfo(PieceName(job.PieceBase, DefaultEnding, j)).size(), job.PieceSizes[j]);
        QVERIFY(!QFileInfo::exists(
            PieceName(job.PieceBase, DefaultEnding, result.lastPieceWritten + 1)));
    } else {
        QVERIFY(!QFileInfo::exists(job.BigPath));
        // The pieces joined are kept in the partly rebuilt file, with or
        // without deletion.
        QByteArray kept;
        QVERIFY(result.partialPieces >= 1);
        kept = readFile(result.partialPath);
        QCOMPARE(kept.size(), result.partialPieces * 4000);
        QCOMPARE(QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, 1)), !deleting);
        for (int j = result.partialPieces + 1; j <= job.PieceCount; ++j)
            kept += readFile(PieceName(job.PieceBase, DefaultEnding, j));
        QVERIFY(kept == original);
    }
}

void TestTransfer::noSpacePromptRepeats_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("prompts");

    QTest::newRow("Yes, Yes, then room") << QList<Answer>{Answer::Yes, Answer::Yes} << 0 << 2;
    QTest::newRow("No at once") << QList<Answer>{Answer::No} << -91 << 1;
    QTest::newRow("Yes, then No") << QList<Answer>{Answer::Yes, Answer::No} << -91 << 2;
}

void TestTransfer::noSpacePromptRepeats()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(int, outcome);
    QFETCH(int, prompts);

    const QString folder = freshFolder();
    const QByteArray data = pattern(5000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    QStringList measured;
    int calls = 0;
    Convert job;
    RecordingUi ui;
    ui.script = answers;
    job.Ui = &ui;
    job.MeasureFreeSpace = [&](const QString &where) {
        measured << where;
        return ++calls <= 2 ? qint64(0) : qint64(1) << 40;
    };
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = folder + QStringLiteral("/p");
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .useFreeSpace = true}).code, outcome);

    QCOMPARE(ui.questions.size(), prompts);
    for (const RecordingUi::Question &question : ui.questions) {
        QCOMPARE(question.text, QStringLiteral("No available space on this diskette! "
                                               "Ready for diskette/file number 1?"));
        QCOMPARE(question.caption, Msg(56));
        QCOMPARE(question.icon, Icon::Warning);
    }
    QCOMPARE(measured.first(), folder);
    QCOMPARE(job.PieceDrive, folder);
    QCOMPARE(QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, 1)), outcome == 0);
    if (outcome == 0)
        QVERIFY(readFile(PieceName(job.PieceBase, DefaultEnding, 1)) == data);
    QCOMPARE(ui.positions.last(), 0);
}

void TestTransfer::freeSpaceSizing_data()
{
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<QList<qint64>>("pieces");

    QTest::newRow("room for all") << (qint64(1) << 40) << QList<qint64>{10000};
    QTest::newRow("exactly room for all") << qint64(10000) << QList<qint64>{10000};
    QTest::newRow("room for 4000 at a time") << qint64(4000) << QList<qint64>{4000, 4000, 2000};
    QTest::newRow("room for 5000 at a time") << qint64(5000) << QList<qint64>{5000, 5000};
}

void TestTransfer::freeSpaceSizing()
{
    QFETCH(qint64, freeSpace);
    QFETCH(QList<qint64>, pieces);

    const QString folder = freshFolder();
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.MeasureFreeSpace = [freeSpace](const QString &) { return freeSpace; };
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = folder + QStringLiteral("/p");
    job.PieceCount = 7;   // an older plan, replaced by the sizing
    job.ResizePieceSizes(7);
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .useFreeSpace = true}).code, 0);

    QCOMPARE(job.PieceCount, int(pieces.size()));
    QCOMPARE(job.PieceSizes, sizesList(pieces));
    QByteArray joined;
    for (int j = 1; j <= job.PieceCount; ++j) {
        const QString piece = PieceName(job.PieceBase, DefaultEnding, j);
        QCOMPARE(QFileInfo(piece).size(), pieces[j - 1]);
        joined += readFile(piece);
    }
    QVERIFY(joined == data);
    QVERIFY(!QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, job.PieceCount + 1)));
    QVERIFY(ui.questions.isEmpty());
}

void TestTransfer::freeSpaceOfRealVolume()
{
    // A folder yet to be created is measured at its nearest existing parent.
    const QString folder = freshFolder();
    const qint64 free = FreeSpace(folder);
    QVERIFY(free > 0);
    QVERIFY(FreeSpace(folder + QStringLiteral("/not/yet")) > 0);

    QVERIFY(writeFile(folder + QStringLiteral("/big"), pattern(3000)));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = folder + QStringLiteral("/p");
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .useFreeSpace = true}).code, 0);
    QCOMPARE(job.PieceCount, 1);
    QCOMPARE(job.PieceSizes, QList<qint64>({0, 3000}));
}

void TestTransfer::pausedJoinProgress()
{
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QList<qint64> sizes{1000, 3000, 500, 2000};
    const QByteArray all = makePieces(base, sizes);
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = base;
    job.PieceCount = 4;
    job.ResizePieceSizes(4);   // diskettes: each piece is measured when inserted
    QCOMPARE(Engine::Join(job, {.bufferLimit = 100, .media = {.pauseBeforeEachPiece = true}}).code, 0);
    QVERIFY(readFile(job.BigPath) == all);
    QCOMPARE(job.PieceSizes, sizesList(sizes));

    // After each piece: before the next prompt, and before the final deselection.
    QList<int> afterPiece = ui.positionsBefore(QStringLiteral("ask")).mid(1);
    afterPiece += ui.positionsBefore(QStringLiteral("select -1"));
    QCOMPARE(afterPiece, QList<int>({285, 571, 857, 1000}));
    QCOMPARE(ui.positions.last(), 0);
}

void TestTransfer::zeroTotalJoin_data()
{
    QTest::addColumn<int>("pauseMode");
    QTest::newRow("measured series") << 2;
    QTest::newRow("diskettes") << 0;
}

void TestTransfer::zeroTotalJoin()
{
    QFETCH(int, pauseMode);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    makePieces(base, {0, 0, 0});
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = folder + QStringLiteral("/big");
    job.PieceBase = base;
    job.PieceCount = 3;
    job.ResizePieceSizes(3);
    QCOMPARE(Engine::Join(job, {.bufferLimit = 100000, .media = mediaPlanned(pauseMode, job, false)}).code, 0);
    QVERIFY(QFileInfo::exists(job.BigPath));
    QCOMPARE(QFileInfo(job.BigPath).size(), 0);
    for (const int position : ui.positions)
        QCOMPARE(position, 0);
    QCOMPARE(ui.rows, QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
}

void TestTransfer::splitNeverOverwritesItsSource_data()
{
    QTest::addColumn<QString>("bigName");
    QTest::addColumn<QString>("pieceBase");   // relative to the case's folder
    QTest::addColumn<QString>("linkedPiece");  // a piece made a symbolic link to the big file
    QTest::addColumn<bool>("useFreeSpace");
    QTest::addColumn<int>("outcome");

    QTest::newRow("piece 1 through ./") << QStringLiteral("data.Snabbed_1")
                                        << QStringLiteral("./data") << QString() << false << 1;
    QTest::newRow("piece 3 through a linked folder") << QStringLiteral("data.Snabbed_3")
                                                     << QStringLiteral("link/data") << QString()
                                                     << false << 3;
    QTest::newRow("piece 2 a symbolic link") << QStringLiteral("data") << QStringLiteral("out/data")
                                             << QStringLiteral("out/data.Snabbed_2") << false << 2;
    QTest::newRow("free-space sizing reaches piece 2") << QStringLiteral("data.Snabbed_2")
                                                       << QStringLiteral("./data") << QString()
                                                       << true << 2;
}

void TestTransfer::splitNeverOverwritesItsSource()
{
    QFETCH(QString, bigName);
    QFETCH(QString, pieceBase);
    QFETCH(QString, linkedPiece);
    QFETCH(bool, useFreeSpace);
    QFETCH(int, outcome);

    const QString folder = freshFolder();
    const QString big = folder + QLatin1Char('/') + bigName;
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(big, data));
    QVERIFY(QFile::link(folder, folder + QStringLiteral("/link")));
    QDir().mkpath(folder + QStringLiteral("/out"));
    if (!linkedPiece.isEmpty())
        QVERIFY(QFile::link(big, folder + QLatin1Char('/') + linkedPiece));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.MeasureFreeSpace = [](const QString &) { return qint64(4000); };
    planSplit(job, big, folder + QLatin1Char('/') + pieceBase, {4000, 4000, 2000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .useFreeSpace = useFreeSpace, .deleteBig = true}).code, outcome);
    QVERIFY(readFile(big) == data);
    if (!useFreeSpace) {
        // Refused before anything was written or shown.
        QVERIFY(ui.events.isEmpty());
        if (outcome != 1)
            QVERIFY(!QFileInfo::exists(PieceName(job.PieceBase, DefaultEnding, 1)));
    }
}

void TestTransfer::joinTakesOverOnlyTheFileChecked_data()
{
    // What the partly rebuilt file's name holds by the time the join opens
    // it, after the job checked the file under it; whether the join goes on
    // from it or starts again in it; the reason the join gives.
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<int>("reason");
    QTest::newRow("another file of the user's, going on") << "other file" << true << 933;
    QTest::newRow("another file of the user's, starting again") << "other file" << false << 933;
    QTest::newRow("a link to the file checked") << "link" << true << 930;
    QTest::newRow("another user's file") << "other user" << false << 931;
}

void TestTransfer::joinTakesOverOnlyTheFileChecked()
{
    QFETCH(QString, now);
    QFETCH(bool, resuming);
    QFETCH(int, reason);
    if (now == QLatin1String("other user") && ::geteuid() != 0)
        QSKIP("Making another user's file needs root.");

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QByteArray all = makePieces(base, {3000, 3000, 3000});
    const QString partial = base + QStringLiteral(".partial");
    const QString checked = folder + QStringLiteral("/checked");
    QVERIFY(writeFile(checked, all.left(3000)));
    const FileOps::FileIdentity identity = FileOps::identityOfPath(checked);
    if (now == QLatin1String("link")) {
        QVERIFY(QFile::link(checked, partial));
    } else {
        QVERIFY(writeFile(partial, all.left(3000)));
        if (now == QLatin1String("other user"))
            QCOMPARE(::chown(QFile::encodeName(partial).constData(), 65534, 65534), 0);
    }
    const FileOps::FileIdentity there = FileOps::identityOfPath(partial);

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = base;
    job.PieceBase = base;
    job.PieceCount = 3;
    job.PieceSizes = sizesList({3000, 3000, 3000});
    TransferOptions options{.bufferLimit = 100000, .pauseMode = PauseMode::Never};
    (resuming ? options.resumePath : options.replacePartial) = partial;
    options.resumeAfter = resuming ? 1 : 0;
    options.resumeLength = resuming ? 3000 : 0;
    options.keptIdentity = now == QLatin1String("other user") ? there : identity;
    const TransferResult result = Engine::Join(job, options);
    QCOMPARE(result.code, BigFileNotCreatableOutcome);
    QCOMPARE(result.reasonMessage, reason);
    QCOMPARE(result.path, partial);
    // Both files as they were, and nothing made beside them.
    QVERIFY(readFile(checked) == all.left(3000));
    QVERIFY(readFile(partial) == all.left(3000));
    QVERIFY(!QFileInfo::exists(base));
    QVERIFY(ui.events.isEmpty());
}

void TestTransfer::joinNeverTruncatesAPiece_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("big file a hard link of piece 2") << true;
    QTest::newRow("big file a symbolic link to piece 2") << false;
}

void TestTransfer::joinNeverTruncatesAPiece()
{
    QFETCH(bool, hardLink);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    makePieces(base, {3000, 3000, 3000});
    const QString second = PieceName(base, DefaultEnding, 2);
    const QByteArray secondBytes = readFile(second);
    const QString big = folder + QStringLiteral("/big");
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(second).constData(), QFile::encodeName(big).constData()), 0);
    else
        QVERIFY(QFile::link(second, big));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = big;
    job.PieceBase = base;
    job.PieceCount = 3;
    job.PieceSizes = sizesList({3000, 3000, 3000});
    QCOMPARE(Engine::Join(job, {.bufferLimit = 100000, .deletePieces = true}).code, -90);
    QVERIFY(readFile(second) == secondBytes);
    QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
    QVERIFY(ui.events.isEmpty());
}

void TestTransfer::joinReplacesAnOldFileOnlyWhenDone_data()
{
    QTest::addColumn<QString>("ending");   // how the join is made to end
    QTest::addColumn<int>("outcome");

    QTest::newRow("every piece in") << QStringLiteral("success") << 0;
    QTest::newRow("piece 3 missing") << QStringLiteral("missing") << 3;
    QTest::newRow("No at the second prompt") << QStringLiteral("no") << -91;
    QTest::newRow("cancelled") << QStringLiteral("cancel") << CancelledOutcome;
    QTest::newRow("a piece changed size") << QStringLiteral("changed") << -1;
    QTest::newRow("no pieces at all (no diskette count)") << QStringLiteral("none") << -91;
}

void TestTransfer::joinReplacesAnOldFileOnlyWhenDone()
{
    QFETCH(QString, ending);
    QFETCH(int, outcome);

    // The big file's place usually holds the original: a join that does not
    // finish leaves it as it was, and leaves nothing of its own behind.
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/pieces/p");
    QDir().mkpath(FolderOf(base));
    const QByteArray all = makePieces(base, {3000, 3000, 3000, 3000});
    const QString big = folder + QStringLiteral("/big");
    const QByteArray old = pattern(7000, 3);
    QVERIFY(writeFile(big, old));
    QVERIFY(QFile::setPermissions(big, QFile::ReadOwner | QFile::WriteOwner));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = big;
    job.PieceBase = base;
    job.PieceCount = 4;
    job.PieceSizes = sizesList({3000, 3000, 3000, 3000});
    int pauseMode = 2;
    if (ending == QLatin1String("missing"))
        QFile::remove(PieceName(base, DefaultEnding, 3));
    if (ending == QLatin1String("no")) {
        pauseMode = 0;
        ui.script = {Answer::Yes, Answer::No};
    }
    if (ending == QLatin1String("cancel"))
        ui.cancelAfter = 2;
    if (ending == QLatin1String("changed"))
        QVERIFY(writeFile(PieceName(base, DefaultEnding, 4), pattern(2999)));
    if (ending == QLatin1String("none")) {
        job.PieceCount = 0;
        job.ResizePieceSizes(0);
    }
    QCOMPARE(Engine::Join(job, {.bufferLimit = 1000, .media = mediaPlanned(pauseMode, job, false)}).code, outcome);

    // Beside the old file, at most the partly rebuilt file with the whole
    // pieces joined before the stop.
    QStringList expected{QStringLiteral("big")};
    if (job.PartialPieces > 0)
        expected << QStringLiteral("big.partial");
    QCOMPARE(filesIn(folder), expected);
    if (outcome == 0) {
        QVERIFY(readFile(big) == all);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(big).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));   // the replaced file's permissions
    } else {
        QVERIFY(readFile(big) == old);
    }
    if (job.PieceCount > 0)
        QCOMPARE(ui.positions.last(), 0);
    else
        QVERIFY(ui.events.isEmpty());
}

void TestTransfer::longestNameIsRestored_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<bool>("failing");   // piece 3 of 4 a byte short, pieces deleted
    QTest::newRow("new file") << false << false;
    QTest::newRow("over an old file") << true << false;
    QTest::newRow("failing after deletions") << true << true;
}

void TestTransfer::longestNameIsRestored()
{
    QFETCH(bool, oldFile);
    QFETCH(bool, failing);

    // A big file may bear the longest name its folder allows, with pieces
    // named shorter elsewhere: the file it is rebuilt in beside it must fit
    // as well.
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/pieces/p");
    QDir().mkpath(FolderOf(base));
    QByteArray all = makePieces(base, {3000, 3000, 3000, 3000});
    const QString name(255, QLatin1Char('b'));
    const QString big = folder + QLatin1Char('/') + name;
    const QByteArray old = pattern(7000, 3);
    if (oldFile)
        QVERIFY(writeFile(big, old));
    if (failing)
        QVERIFY(writeFile(PieceName(base, DefaultEnding, 3), pattern(2999)));

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.BigPath = big;
    job.PieceBase = base;
    job.PieceCount = 4;
    job.PieceSizes = sizesList({3000, 3000, 3000, 3000});
    const int outcome = Engine::Join(job, {.bufferLimit = 1000, .deletePieces = failing}).code;
    if (!failing) {
        QCOMPARE(outcome, 0);
        QCOMPARE(filesIn(folder), QStringList{name});
        QVERIFY(readFile(big) == all);
        return;
    }
    QCOMPARE(outcome, -1);
    QVERIFY(readFile(big) == old);
    QCOMPARE(job.PartialPieces, 2);
    QCOMPARE(FolderOf(job.PartialPath), folder);
    QCOMPARE(filesIn(folder), (QStringList{FileNamePart(job.PartialPath), name}));
    QVERIFY(readFile(job.PartialPath) + readFile(PieceName(base, DefaultEnding, 3))
                + readFile(PieceName(base, DefaultEnding, 4))
            == all.left(6000) + pattern(2999) + all.mid(9000));
}

void TestTransfer::splitRefusesAliasedPieces_data()
{
    QTest::addColumn<bool>("useFreeSpace");
    QTest::newRow("planned sizes: refused before writing") << false;
    QTest::newRow("free-space sizing: piece 1 made anew") << true;
}

void TestTransfer::splitRefusesAliasedPieces()
{
    QFETCH(bool, useFreeSpace);

    // Piece 2 of an older series is a hard link to piece 1: writing piece 2
    // would overwrite piece 1, and the big file would be deleted with its
    // bytes in no piece at all. Planned, the split is refused before
    // anything is written; sized by free space, piece 1 is one of two names
    // and is replaced by a new file, so that writing piece 2 changes
    // nothing of it.
    const QString folder = freshFolder();
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    const QString base = folder + QStringLiteral("/p");
    const QByteArray older = pattern(500, 7);
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 1), older));
    QCOMPARE(::link(QFile::encodeName(PieceName(base, DefaultEnding, 1)).constData(),
                    QFile::encodeName(PieceName(base, DefaultEnding, 2)).constData()),
             0);

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.MeasureFreeSpace = [](const QString &) { return qint64(4000); };
    planSplit(job, folder + QStringLiteral("/big"), base, {4000, 4000, 2000});
    const int outcome = Engine::Split(job, {.bufferLimit = 100000, .useFreeSpace = useFreeSpace, .deleteBig = true}).code;
    if (useFreeSpace) {
        QCOMPARE(outcome, 0);
        QVERIFY(readFile(PieceName(base, DefaultEnding, 1)) + readFile(PieceName(base, DefaultEnding, 2))
                    + readFile(PieceName(base, DefaultEnding, 3))
                == data);
        return;
    }
    QCOMPARE(outcome, 2);
    QVERIFY(readFile(job.BigPath) == data);
    QVERIFY(readFile(PieceName(base, DefaultEnding, 1)) == older);
    QVERIFY(ui.events.isEmpty());
    QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 3)));
}

void TestTransfer::bigFileGoesOnlyWithItsPiecesIntact_data()
{
    QTest::addColumn<int>("shortened");
    QTest::newRow("the first piece") << 1;
    QTest::newRow("the last piece") << 3;
}

void TestTransfer::bigFileGoesOnlyWithItsPiecesIntact()
{
    QFETCH(int, shortened);
    // Another run shortens a piece after it was written and checked: the
    // split with deleteBig must find that out and keep the big file.
    const QString folder = freshFolder();
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    RecordingObserver observer;
    observer.onDone = [&](int piece) {
        if (piece == 3)
            QFile(PieceName(job.PieceBase, DefaultEnding, shortened)).resize(100);
    };
    planSplit(job, folder + QStringLiteral("/big"), folder + QStringLiteral("/p"), {4000, 4000, 2000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true, .observer = &observer}).code, -1);
    QVERIFY(readFile(job.BigPath) == data);
}

void TestTransfer::secondTransferRefused_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<QString>("locked");   // the file another transfer holds

    // "series": the lock another transfer on the series holds.
    QTest::newRow("split of a file being split") << true << QStringLiteral("big");
    QTest::newRow("split into a series being restored") << true << QStringLiteral("series");
    QTest::newRow("restore of a series being restored") << false << QStringLiteral("series");
    QTest::newRow("restore onto a file being split") << false << QStringLiteral("big");
}

void TestTransfer::secondTransferRefused()
{
    QFETCH(bool, splitting);
    QFETCH(QString, locked);

    const QString folder = freshFolder();
    const QByteArray data = pattern(6000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    const QString base = folder + QStringLiteral("/p");
    const QByteArray pieces = makePieces(base, {1000, 2000});
    const bool series = locked == QLatin1String("series");
    const HeldLock other(folder + QLatin1Char('/') + (series ? QStringLiteral("big") : locked),
                         !series);
    SeriesLock::State state = SeriesLock::State::Unavailable;
    const SeriesLock otherSeries =
        series ? SeriesLock::take(base, DefaultEnding, state) : SeriesLock();
    QVERIFY(series ? state == SeriesLock::State::Held : other.held());

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, folder + QStringLiteral("/big"), base, {3000, 3000});
    int outcome;
    if (splitting) {
        outcome = Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true}).code;
    } else {
        job.PieceSizes = sizesList({1000, 2000});
        outcome = Engine::Join(job, {.bufferLimit = 100000, .deletePieces = true}).code;
    }
    QCOMPARE(outcome, InUseOutcome);
    QCOMPARE(OutcomeText(outcome, 92), Msg(320));
    // Nothing changed: the big file, both pieces, no other file.
    QVERIFY(readFile(job.BigPath) == data);
    QVERIFY(readFile(PieceName(base, DefaultEnding, 1)) + readFile(PieceName(base, DefaultEnding, 2))
            == pieces);
    QCOMPARE(filesIn(folder).size(), 3);
}

void TestTransfer::lockFolderGoesWithTheLastLock_data()
{
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("in the session's runtime folder") << true;
    QTest::newRow("in the temporary folder") << false;
}

// A run leaves no empty folder behind where the locks live: the folder goes
// with the last lock in it, and the next lock makes it anew.
void TestTransfer::lockFolderGoesWithTheLastLock()
{
    QFETCH(bool, runtimeFolder);
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    if (runtimeFolder) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(home.path()));
    }
    const auto restore = qScopeGuard([&] {
        oldRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);
        oldTemporary.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemporary);
    });
    const QString lockFolder = SeriesLock::lockFolder();
    QCOMPARE(QFileInfo(lockFolder).path(), home.path());
    QVERIFY(QDir(lockFolder).removeRecursively());

    const QString folder = freshFolder();
    for (int round = 0; round < 2; ++round) {
        SeriesLock::State state = SeriesLock::State::Unavailable;
        std::optional<SeriesLock> first(SeriesLock::take(folder + QStringLiteral("/a"), DefaultEnding, state));
        QCOMPARE(state, SeriesLock::State::Held);
        std::optional<SeriesLock> second(SeriesLock::take(folder + QStringLiteral("/b"), DefaultEnding, state));
        QCOMPARE(state, SeriesLock::State::Held);
        QCOMPARE(QDir(lockFolder).entryList(QDir::Files).size(), 2);
        first.reset();
        QVERIFY(QFileInfo::exists(lockFolder));
        second.reset();
        QVERIFY2(!QFileInfo::exists(lockFolder), qPrintable(lockFolder));
    }
    QVERIFY(QDir(home.path()).isEmpty());
}

void TestTransfer::concurrentTransfers_data()
{
    QTest::addColumn<bool>("secondSplits");
    QTest::newRow("a second split of the file into the same folder") << true;
    QTest::newRow("a restore with deletion of the series being written") << false;
}

void TestTransfer::concurrentTransfers()
{
    QFETCH(bool, secondSplits);

    // A split with deleteBig runs in another process; a second transfer on
    // the same file or series starts while it runs. One of them is refused,
    // and no byte is lost whichever it is.
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QList<qint64> sizes(24, 4096);
    const QByteArray data = pattern(24 * 4096, 2);
    const QString big = folder + QStringLiteral("/big");
    QVERIFY(writeFile(big, data));

    int channel[2];
    QCOMPARE(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Convert first;
        SlowUi ui;
        first.Ui = &ui;
        planSplit(first, big, base, sizes);
        const int outcome = Engine::Split(first, {.bufferLimit = 100000, .deleteBig = true}).code;
        const bool written = ::write(channel[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    QVERIFY(child > 0);
    QElapsedTimer started;
    started.start();
    while (!QFileInfo::exists(PieceName(base, DefaultEnding, 2)) && started.elapsed() < 2000)
        ::usleep(500);

    Convert second;
    RecordingUi ui;
    second.Ui = &ui;
    planSplit(second, big, base, sizes);
    const int secondOutcome = secondSplits
                                  ? Engine::Split(second, {.bufferLimit = 100000, .deleteBig = true}).code
                                  : Engine::Join(second, {.bufferLimit = 100000, .deletePieces = true}).code;
    int firstOutcome = 1;
    QCOMPARE(::read(channel[0], &firstOutcome, sizeof firstOutcome), ssize_t(sizeof firstOutcome));
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);

    QCOMPARE(firstOutcome, 0);
    QCOMPARE(secondOutcome, InUseOutcome);
    // The first split finished and deleted the big file: its pieces hold it all.
    QVERIFY(!QFileInfo::exists(big));
    QByteArray joined;
    for (int j = 1; j <= 24; ++j)
        joined += readFile(PieceName(base, DefaultEnding, j));
    QVERIFY(joined == data);
}

void TestTransfer::cancelEndsCleanly_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("deleting");

    QTest::newRow("split") << true << false;
    QTest::newRow("split, deleting the big file") << true << true;
    QTest::newRow("join") << false << false;
    QTest::newRow("join, deleting pieces") << false << true;
}

void TestTransfer::cancelEndsCleanly()
{
    QFETCH(bool, splitting);
    QFETCH(bool, deleting);

    // The cancel comes in piece 3 (chunks of 1000 bytes, pieces of 2000).
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QByteArray data = pattern(8000);
    Convert job;
    RecordingUi ui;
    ui.cancelAfter = 5;
    job.Ui = &ui;
    job.UseKernelCopy = false;
    const QList<qint64> sizes{2000, 2000, 2000, 2000};
    int outcome;
    if (splitting) {
        QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
        planSplit(job, folder + QStringLiteral("/big"), base, sizes);
        outcome = Engine::Split(job, {.bufferLimit = 1000, .deleteBig = deleting}).code;
    } else {
        makePieces(base, sizes);
        job.BigPath = folder + QStringLiteral("/big");
        job.PieceBase = base;
        job.PieceCount = 4;
        job.PieceSizes = sizesList(sizes);
        outcome = Engine::Join(job, {.bufferLimit = 1000, .deletePieces = deleting}).code;
    }
    QCOMPARE(outcome, CancelledOutcome);
    QCOMPARE(ui.cancelQuestions, 6);   // asked after every chunk, and no further
    QCOMPARE(ui.positions.last(), 0);
    if (splitting) {
        // The big file stays; the whole pieces so far are there and
        // reported as an incomplete series, and the one cut short is gone.
        QVERIFY(readFile(job.BigPath) == data);
        QVERIFY(readFile(PieceName(base, DefaultEnding, 1)) == data.left(2000));
        QVERIFY(readFile(PieceName(base, DefaultEnding, 2)) == data.mid(2000, 2000));
        QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 3)));
        QCOMPARE(job.LastPieceWritten, 2);
        QCOMPARE(LeftBehindText(LeftBehindOf(job)), Msg(326) + QStringLiteral("2."));
    } else {
        // The whole pieces joined are kept in the partly rebuilt file, with
        // or without deletion, and the details say how to go on.
        QCOMPARE(QFileInfo::exists(PieceName(base, DefaultEnding, 2)), !deleting);
        QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 3)));
        QCOMPARE(filesIn(folder).size(), deleting ? 3 : 5);
        QCOMPARE(job.PartialPieces, 2);
        QCOMPARE(QFileInfo(job.PartialPath).size(), 4000);
        QVERIFY(!QFileInfo::exists(job.BigPath));
        QCOMPARE(LeftBehindText(LeftBehindOf(job)),
                 Msg(321) + job.PartialPath + QLatin1Char('\n') + Msg(971).arg(2) + QLatin1Char('\n')
                     + Msg(323) + QLatin1Char('3') + Msg(324) + QLatin1Char('\n') + Msg(972).arg(3));
    }
}

void TestTransfer::noSpaceHeldBeyondTheEnd_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<int>("cancelAfter");   // chunks of 256 KiB; -1 never
    QTest::addColumn<bool>("shortBigFile");
    QTest::addColumn<int>("outcome");

    QTest::newRow("split") << true << 2 << -1 << false << 0;
    QTest::newRow("split, cancelled in piece 2") << true << 2 << 5 << false << CancelledOutcome;
    QTest::newRow("split, big file shorter than planned") << true << 2 << -1 << true << -1;
    QTest::newRow("join") << false << 2 << -1 << false << 0;
    QTest::newRow("join, cancelled in piece 2") << false << 2 << 5 << false << CancelledOutcome;
    QTest::newRow("join with a pause, cancelled in piece 2")
        << false << 0 << 5 << false << CancelledOutcome;
}

void TestTransfer::noSpaceHeldBeyondTheEnd()
{
    QFETCH(bool, splitting);
    QFETCH(int, pauseMode);
    QFETCH(int, cancelAfter);
    QFETCH(bool, shortBigFile);
    QFETCH(int, outcome);

    // On ext4 the engine sets aside the blocks of the bytes a file is about
    // to take. A file the transfer leaves shorter than planned (a cancel, a
    // big file that has shrunk) must give the rest back: blocks beyond a
    // file's end are disk space its size does not show.
    const QString folder = freshFolder();
    struct statfs volume;
    QVERIFY(::statfs(QFile::encodeName(folder).constData(), &volume) == 0);
    if (volume.f_type != EXT4_SUPER_MAGIC)
        QSKIP("blocks are set aside only on ext4");

    constexpr qint64 MiB = qint64(1) << 20;
    const QString base = folder + QStringLiteral("/p");
    const QList<qint64> sizes{MiB, MiB, MiB};
    Convert job;
    RecordingUi ui;
    ui.cancelAfter = cancelAfter;
    job.Ui = &ui;
    job.UseKernelCopy = false;   // chunks of the buffer's size, so that the cancel falls mid-piece
    if (splitting) {
        QVERIFY(writeFile(folder + QStringLiteral("/big"), pattern(shortBigFile ? 5 * MiB / 2 : 3 * MiB)));
        planSplit(job, folder + QStringLiteral("/big"), base, sizes);
        QCOMPARE(Engine::Split(job, {.bufferLimit = int(MiB / 4), .media = mediaPlanned(pauseMode, job, true)}).code, outcome);
    } else {
        makePieces(base, sizes);
        planJoin(job, folder + QStringLiteral("/big"), base, sizes);
        QCOMPARE(Engine::Join(job, {.bufferLimit = int(MiB / 4), .media = mediaPlanned(pauseMode, job, false), .deletePieces = true}).code, outcome);
    }
    QVERIFY(!filesIn(folder).isEmpty());
    for (const QString &name : filesIn(folder)) {
        struct stat status;
        QVERIFY(::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &status) == 0);
        const qint64 held = qint64(status.st_blocks) * 512;
        const qint64 needed = (qint64(status.st_size) + status.st_blksize - 1) / status.st_blksize
                              * status.st_blksize;
        if (held > needed + 64 * 1024)
            QFAIL(qPrintable(QStringLiteral("%1 holds %2 bytes of disk for %3 bytes")
                                 .arg(name).arg(held).arg(status.st_size)));
    }
}

void TestTransfer::observerSeesEveryByte_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<int>("refuse");   // the piece the observer refuses, 0 none
    QTest::addColumn<bool>("showBytes");
    // Beside a first observer that takes the bytes the other way, both fed
    // by one fan.
    QTest::addColumn<bool>("fanned");

    for (const bool fanned : {false, true}) {
        for (const bool show : {false, true}) {
            const char *how = show ? "shown" : "read";
            const char *beside = fanned ? ", second of two" : "";
            QTest::addRow("split, %s%s", how, beside) << true << 0 << show << fanned;
            QTest::addRow("split, piece 2 refused, %s%s", how, beside) << true << 2 << show << fanned;
            QTest::addRow("join, %s%s", how, beside) << false << 0 << show << fanned;
            QTest::addRow("join, piece 2 refused, %s%s", how, beside) << false << 2 << show << fanned;
        }
    }
}

void TestTransfer::observerSeesEveryByte()
{
    QFETCH(bool, splitting);
    QFETCH(int, refuse);
    QFETCH(bool, showBytes);
    QFETCH(bool, fanned);

    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    const QList<qint64> sizes{3000, 0, 2500, 4500};
    QByteArray data = pattern(10000);
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    RecordingObserver first;
    first.showBytes = !showBytes;
    RecordingObserver observer;
    observer.refuse = refuse;
    observer.showBytes = showBytes;
    ObserverFan fan;
    if (fanned)
        fan.add(&first);
    fan.add(&observer);
    CopyObserver *const watching = fan.forEngine();
    QCOMPARE(watching == &fan, fanned);
    int outcome;
    if (splitting) {
        QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
        planSplit(job, folder + QStringLiteral("/big"), base, sizes);
        outcome = Engine::Split(job, {.bufferLimit = 1000, .deleteBig = true, .observer = watching}).code;
    } else {
        data = makePieces(base, sizes);
        job.BigPath = folder + QStringLiteral("/big");
        job.PieceBase = base;
        job.PieceCount = 4;
        job.PieceSizes = sizesList(sizes);
        outcome = Engine::Join(job, {.bufferLimit = 1000, .deletePieces = true, .observer = watching}).code;
    }
    QCOMPARE(outcome, refuse);
    const int last = refuse ? refuse : 4;
    QList<int> pieces;
    for (int j = 1; j <= last; ++j)
        pieces << j;
    for (const RecordingObserver *seer : fanned ? QList{&first, &observer} : QList{&observer}) {
        QVERIFY(seer->order);
        // Every piece is opened before it is done, and the end told once.
        QCOMPARE(seer->opened, pieces);
        QCOMPARE(seer->done, pieces);
        QCOMPARE(seer->ends, 1);
        qint64 at = 0;
        for (int j = 1; j <= last; ++j) {
            const QByteArray seen = j <= seer->pieces.size() ? seer->pieces[j - 1] : QByteArray();
            QVERIFY(seen == data.mid(at, sizes[j - 1]));
            at += sizes[j - 1];
        }
    }
    if (splitting) {
        // A refused piece keeps the big file.
        QCOMPARE(QFileInfo::exists(job.BigPath), refuse != 0);
    } else if (refuse) {
        // Nothing of the refused piece was deleted; the big file is not in place.
        QVERIFY(QFileInfo::exists(PieceName(base, DefaultEnding, 2)));
        QVERIFY(!QFileInfo::exists(PieceName(base, DefaultEnding, 1)));
        QVERIFY(!QFileInfo::exists(job.BigPath));
        QCOMPARE(job.PartialPieces, 1);
    } else {
        QVERIFY(readFile(job.BigPath) == data);
    }
}

// A stream's bytes cannot be read again: they pass the buffer to every
// observer, whether it asked for them or not.
void TestTransfer::everyObserverSeesAStream()
{
    const QString folder = freshFolder();
    const QByteArray data = pattern(10000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, QString(), folder + QStringLiteral("/p"), {4000});
    const int stream = ::open(QFile::encodeName(folder + QStringLiteral("/big")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(stream >= 0);
    job.BigStream = stream;
    RecordingObserver reading;
    RecordingObserver shown;
    shown.showBytes = true;
    ObserverFan fan;
    fan.add(&reading);
    fan.add(&shown);
    const int outcome = Engine::Split(job, {.bufferLimit = 1000, .observer = &fan}).code;
    ::close(stream);
    QCOMPARE(outcome, 0);
    QCOMPARE(job.PieceCount, 3);
    for (const RecordingObserver *seer : {&reading, &shown}) {
        QVERIFY(seer->streamed);
        QVERIFY(seer->order);
        QCOMPARE(seer->done, (QList<int>{1, 2, 3}));
        QCOMPARE(seer->pieces.size(), 3);
        QVERIFY(seer->pieces[0] + seer->pieces[1] + seer->pieces[2] == data);
        QCOMPARE(seer->pieces[2].size(), 2000);
    }
}

// A sparse big file (a disk image) keeps its holes in the pieces and in the
// file rebuilt from them: only its data takes blocks.
void TestTransfer::holesStayHoles()
{
    const QString folder = freshFolder();
    const QString big = folder + QStringLiteral("/image");
    constexpr qint64 Size = qint64(64) << 20;
    const QByteArray data = pattern(1 << 20);
    {
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.seek(Size / 2 + 4096));
        QCOMPARE(file.write(data), data.size());
        QVERIFY(file.resize(Size));
    }
    const auto blocksOf = [](const QString &path) {
        struct stat status;
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_blocks) * 512 : -1;
    };
    if (blocksOf(big) > 4 * data.size())
        QSKIP("this filesystem keeps no holes");
    const QByteArray bytes = readFile(big);
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    const QString base = folder + QStringLiteral("/p");
    planSplit(job, big, base, {Size / 4, Size / 4, Size / 4, Size / 4});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000}).code, 0);
    qint64 used = 0;
    for (int j = 1; j <= 4; ++j)
        used += blocksOf(PieceName(base, DefaultEnding, j));
    QVERIFY2(used <= 2 * data.size(), qPrintable(QString::number(used)));
    QVERIFY(QFile::remove(big));
    Convert join;
    join.Ui = &ui;
    join.BigPath = big;
    join.PieceBase = base;
    join.PieceCount = 4;
    join.PieceSizes = sizesList({Size / 4, Size / 4, Size / 4, Size / 4});
    // Nor is more space taken meanwhile than the data needs: other writers
    // on the disk would find it full.
    qint64 mostTaken = 0;
    RecordingObserver observer;
    observer.onDone = [&](int) {
        mostTaken = qMax(mostTaken, blocksOf(big + QStringLiteral(".partial")));
    };
    QCOMPARE(Engine::Join(join, {.bufferLimit = 100000, .observer = &observer}).code, 0);
    QVERIFY(readFile(big) == bytes);
    QVERIFY2(blocksOf(big) <= 2 * data.size(), qPrintable(QString::number(blocksOf(big))));
    QVERIFY2(mostTaken > 0 && mostTaken <= 2 * data.size(), qPrintable(QString::number(mostTaken)));
}

void TestTransfer::killedTransferLosesNothing_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::newRow("split, deleting the big file") << true;
    QTest::newRow("join, deleting the pieces") << false;
}

void TestTransfer::killedTransferLosesNothing()
{
    QFETCH(bool, splitting);

    // A transfer killed at any moment: every byte of the original still
    // exists, in the big file or in the pieces and the kept rebuilt file.
    const QList<qint64> sizes(48, 4096);
    const QByteArray data = pattern(48 * 4096, 5);
    QRandomGenerator random(splitting ? 8 : 14);
    for (int round = 0; round < 5; ++round) {
        const QString folder = freshFolder();
        const QString base = folder + QStringLiteral("/p");
        Convert job;
        SlowUi ui;
        job.Ui = &ui;
        job.UseKernelCopy = round % 2 == 0;
        job.BigPath = folder + QStringLiteral("/big");
        job.PieceBase = base;
        job.PieceCount = int(sizes.size());
        job.PieceSizes = sizesList(sizes);
        if (splitting)
            QVERIFY(writeFile(job.BigPath, data));
        else
            makePieces(base, sizes);
        const QByteArray original = splitting ? data : [&] {
            QByteArray all;
            for (int j = 1; j <= job.PieceCount; ++j)
                all += readFile(PieceName(base, DefaultEnding, j));
            return all;
        }();

        const pid_t child = ::fork();
        if (child == 0) {
            const int outcome = splitting ? Engine::Split(job, {.bufferLimit = 512, .deleteBig = true}).code
                                          : Engine::Join(job, {.bufferLimit = 512, .deletePieces = true}).code;
            ::_exit(outcome == 0 ? 0 : 1);
        }
        QVERIFY(child > 0);
        ::usleep(useconds_t(random.bounded(2000, 140000)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        if (splitting) {
            if (QFileInfo::exists(job.BigPath)) {
                QVERIFY(readFile(job.BigPath) == original);
                continue;
            }
            QByteArray joined;
            for (int j = 1; j <= job.PieceCount; ++j)
                joined += readFile(PieceName(base, DefaultEnding, j));
            QVERIFY2(joined == original, "the big file went before its pieces were whole");
            continue;
        }
        if (QFileInfo::exists(job.BigPath)) {
            QVERIFY(readFile(job.BigPath) == original);
            continue;
        }
        // Pieces 1..d are gone; the rebuilt file holds at least their bytes.
        int deleted = 0;
        while (deleted < job.PieceCount
               && !QFileInfo::exists(PieceName(base, DefaultEnding, deleted + 1)))
            ++deleted;
        QByteArray kept;
        if (deleted > 0) {
            kept = readFile(job.BigPath + QStringLiteral(".partial"));
            QVERIFY(kept.size() >= deleted * 4096);
            kept.truncate(deleted * 4096);
        }
        for (int j = deleted + 1; j <= job.PieceCount; ++j)
            kept += readFile(PieceName(base, DefaultEnding, j));
        QVERIFY2(kept == original, qPrintable(QStringLiteral("round %1, %2 pieces deleted")
                                                  .arg(round).arg(deleted)));
    }
}

void TestTransfer::failedDeletionsAreReported_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::newRow("split: the big file") << true;
    QTest::newRow("join: the pieces") << false;
}

void TestTransfer::failedDeletionsAreReported()
{
    QFETCH(bool, splitting);

    // The files to delete lie in a folder where nothing can be deleted (a
    // read-only medium): the transfer succeeds and says what it could not delete.
    const QString folder = freshFolder();
    const QString source = folder + QStringLiteral("/source");
    const QString target = folder + QStringLiteral("/target");
    QDir().mkpath(source);
    QDir().mkpath(target);
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    const QList<qint64> sizes{1000, 2000};
    QStringList expected;
    if (splitting) {
        QVERIFY(writeFile(source + QStringLiteral("/big"), pattern(3000)));
        planSplit(job, source + QStringLiteral("/big"), target + QStringLiteral("/p"), sizes);
        expected << job.BigPath;
    } else {
        makePieces(source + QStringLiteral("/p"), sizes);
        job.BigPath = target + QStringLiteral("/big");
        job.PieceBase = source + QStringLiteral("/p");
        job.PieceCount = 2;
        job.PieceSizes = sizesList(sizes);
        expected << PieceName(job.PieceBase, DefaultEnding, 1)
                 << PieceName(job.PieceBase, DefaultEnding, 2);
    }
    int outcome;
    {
        const UndeletableFolder locked(source);
        if (!locked.active())
            QSKIP("this filesystem cannot keep files from being deleted");
        outcome = splitting ? Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true}).code
                            : Engine::Join(job, {.bufferLimit = 100000, .deletePieces = true}).code;
    }
    QCOMPARE(outcome, 0);
    QCOMPARE(job.NotDeleted, expected);
    QCOMPARE(LeftBehindText(LeftBehindOf(job)), Msg(325) + expected.join(QLatin1Char('\n') + Msg(325)));
    for (const QString &file : expected)
        QVERIFY(QFileInfo::exists(file));
}

void TestTransfer::bigFileNotOpened_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<QString>("bigName");
    QTest::addColumn<int>("outcome");

    QTest::newRow("split: missing") << true << QStringLiteral("missing") << -89;
    QTest::newRow("split: a folder") << true << QStringLiteral("folder") << -89;
    QTest::newRow("join: missing folder") << false << QStringLiteral("missing/big") << -90;
    QTest::newRow("join: a folder") << false << QStringLiteral("folder") << -90;
}

void TestTransfer::bigFileNotOpened()
{
    QFETCH(bool, splitting);
    QFETCH(QString, bigName);
    QFETCH(int, outcome);

    const QString folder = freshFolder();
    QDir().mkpath(folder + QStringLiteral("/folder"));
    const QString base = folder + QStringLiteral("/p");
    makePieces(base, {100, 100});
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, folder + QLatin1Char('/') + bigName, base, {100, 100});
    const int result = splitting ? Engine::Split(job, {.bufferLimit = 100000, .media = {.pauseBeforeEachPiece = true}, .deletePieces = true, .deleteBig = true}).code
                                 : Engine::Join(job, {.bufferLimit = 100000, .media = {.pauseBeforeEachPiece = true}, .deletePieces = true}).code;
    QCOMPARE(result, outcome);
    // Nothing else was touched: no call of the screen, no piece changed.
    QVERIFY(ui.events.isEmpty());
    QCOMPARE(QFileInfo(PieceName(base, DefaultEnding, 1)).size(), 100);
    QVERIFY(QFileInfo(folder + QStringLiteral("/folder")).isDir());
}

void TestTransfer::partialNamesFitTheFolder_data()
{
    QTest::addColumn<QString>("name");      // the big file's
    QTest::addColumn<int>("longest");       // bytes the folder takes in a name
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("expected");  // the partial file's name
    const QString ascii(250, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("big.iso") << 255 << 1 << QStringLiteral("big.iso.partial");
    QTest::newRow("short, third") << QStringLiteral("big.iso") << 255 << 3 << QStringLiteral("big.iso.partial3");
    QTest::newRow("fits to the byte") << ascii.left(247) << 255 << 1 << ascii.left(247) + QStringLiteral(".partial");
    QTest::newRow("one too long") << ascii.left(248) << 255 << 1 << ascii.left(247) + QStringLiteral(".partial");
    QTest::newRow("shorter still for a longer number")
        << ascii << 255 << 100 << ascii.left(244) + QStringLiteral(".partial100");
    // Two bytes a character: cut at a whole character.
    const QString umlauts(200, QChar(0xF6));
    QTest::newRow("two-byte characters") << umlauts << 255 << 1 << umlauts.left(123) + QStringLiteral(".partial");
    // A character outside the first plane is two UTF-16 units, never parted.
    const QString emoji = QString(122, QChar(0xF6)) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("z");
    QTest::newRow("pair at the cut") << emoji << 255 << 1 << emoji.left(122) + QStringLiteral(".partial");
    // A medium that counts characters takes 255 of them, whatever its bytes.
    QTest::newRow("characters counted") << umlauts + umlauts << 1530 << 1 << (umlauts + umlauts).left(247) + QStringLiteral(".partial");
    QTest::newRow("never below one character") << ascii << 5 << 1 << QStringLiteral("a.partial");
}

// The name a join's partly rebuilt file gets (and is looked for by) fits
// the folder, shortened by whole characters from the end of the big file's.
void TestTransfer::partialNamesFitTheFolder()
{
    QFETCH(QString, name);
    QFETCH(int, longest);
    QFETCH(int, attempt);
    QFETCH(QString, expected);
    QCOMPARE(FileOps::partialFileName(QStringLiteral("/media/stick/") + name, attempt, longest),
             QStringLiteral("/media/stick/") + expected);
    QCOMPARE(FileOps::partialFileName(name, attempt, longest), expected);
}

void TestTransfer::failureKeepsFileAndReason_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("file");         // relative to the row's folder
    QTest::addColumn<int>("osError");          // -1: that of the read-only folder
    QTest::addColumn<int>("reasonMessage");

    using Cause = TransferResult::Cause;
    const auto row = [](const char *name, const char *situation, int outcome, Cause cause,
                        const char *file, int osError, int reasonMessage = 0) {
        QTest::newRow(name) << QByteArray(name).startsWith("split") << QString::fromLatin1(situation)
                            << outcome << int(cause)
                            << QString::fromLatin1(file) << osError << reasonMessage;
    };
    row("split: big file missing", "big missing", -89, Cause::BigFileNotReadable, "big", ENOENT);
    row("split: big file is a folder", "big folder", -89, Cause::BigFileNotReadable, "big", EISDIR);
    row("split: big file is a FIFO", "big fifo", -89, Cause::BigFileNotReadable, "big", 0, 909);
    row("split: read-only folder", "pieces read-only", 1, Cause::PieceNotOpened, "ro/p.Snabbed_1", -1);
    row("split: name too long", "pieces long", 1, Cause::PieceNotOpened, "LONG.Snabbed_1", ENAMETOOLONG);
    row("split: a piece is the big file", "piece is big", 2, Cause::PieceNotOpened, "p.Snabbed_2", 0, 907);
    row("split: big file grew", "big grows", -1, Cause::BigFileChanged, "big", 0);
    row("split: big file shrank", "big shrinks", -1, Cause::BigFileChanged, "big", 0);
    row("join: piece missing", "piece missing", 2, Cause::PieceNotOpened, "p.Snabbed_2", ENOENT);
    row("join: piece is a FIFO", "piece fifo", 2, Cause::PieceNotOpened, "p.Snabbed_2", 0, 909);
    row("join: read-only folder", "big read-only", -90, Cause::BigFileNotCreatable, "ro/big", -1);
    row("join: name too long", "big long", -90, Cause::BigFileNotCreatable, "LONG", ENAMETOOLONG);
}

void TestTransfer::failureKeepsFileAndReason()
{
    QFETCH(bool, splitting);
    QFETCH(QString, situation);
    QFETCH(int, outcome);
    QFETCH(int, cause);
    QFETCH(QString, file);
    QFETCH(int, osError);
    QFETCH(int, reasonMessage);

    // Each way a transfer fails keeps the file concerned and the system's
    // reason (or, where the system has none, the engine's own).
    const QString folder = freshFolder();
    // A piece's name too long by its ending; a big file's too long by itself.
    const QString longName(splitting ? 250 : 256, QLatin1Char('N'));
    file.replace(QLatin1String("LONG"), longName);
    QString big = folder + QStringLiteral("/big");
    QString base = folder + QStringLiteral("/p");
    std::optional<ReadOnlyFolder> readOnly;
    if (situation.contains(QLatin1String("read-only"))) {
        readOnly.emplace(folder + QStringLiteral("/ro"));
        if (readOnly->error() == 0)
            QSKIP("no read-only folder can be made here");
        osError = readOnly->error();
    }
    const QByteArray data = pattern(6000);
    if (splitting && situation != QLatin1String("big missing")) {
        if (situation == QLatin1String("big folder"))
            QVERIFY(QDir().mkpath(big));
        else if (situation == QLatin1String("big fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(big).constData(), 0600), 0);
        else
            QVERIFY(writeFile(big, data));
    }
    if (situation == QLatin1String("pieces read-only"))
        base = folder + QStringLiteral("/ro/p");
    if (situation == QLatin1String("pieces long"))
        base = folder + QLatin1Char('/') + longName;
    if (situation == QLatin1String("piece is big"))
        QCOMPARE(::link(QFile::encodeName(big).constData(),
                        QFile::encodeName(PieceName(base, DefaultEnding, 2)).constData()), 0);

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.UseKernelCopy = false;
    TransferResult result;
    if (splitting) {
        planSplit(job, big, base, {3000, 3000});
        // The big file changes while piece 1 is copied, a chunk of 1000 bytes at a time.
        ui.afterChunk = [&](int chunk) {
            if (chunk != 1)
                return;
            if (situation == QLatin1String("big grows"))
                QVERIFY(writeFile(big, data + QByteArray(10, 'x')));
            else if (situation == QLatin1String("big shrinks"))
                QCOMPARE(::truncate(QFile::encodeName(big).constData(), 4000), 0);
        };
        result = Engine::Split(job, {.bufferLimit = 1000});
    } else {
        makePieces(base, {3000, 3000, 3000});
        if (situation == QLatin1String("piece missing"))
            QVERIFY(QFile::remove(PieceName(base, DefaultEnding, 2)));
        if (situation == QLatin1String("piece fifo")) {
            QVERIFY(QFile::remove(PieceName(base, DefaultEnding, 2)));
            QCOMPARE(::mkfifo(QFile::encodeName(PieceName(base, DefaultEnding, 2)).constData(), 0600), 0);
        }
        if (situation == QLatin1String("big read-only"))
            big = folder + QStringLiteral("/ro/big");
        if (situation == QLatin1String("big long"))
            big = folder + QLatin1Char('/') + longName;
        planJoin(job, big, base, {3000, 3000, 3000});
        result = Engine::Join(job, {.bufferLimit = 100000});
    }
    QCOMPARE(result.code, outcome);
    QCOMPARE(int(result.cause), cause);
    QCOMPARE(result.path, folder + QLatin1Char('/') + file);
    QCOMPARE(result.osError, osError);
    QCOMPARE(result.reasonMessage, reasonMessage);
}

void TestTransfer::existingPieceOverwrittenSilently()
{
    const QString folder = freshFolder();
    const QByteArray data = pattern(6000);
    QVERIFY(writeFile(folder + QStringLiteral("/big"), data));
    const QString base = folder + QStringLiteral("/p");
    QVERIFY(writeFile(PieceName(base, DefaultEnding, 1), pattern(50000, 5)));
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, folder + QStringLiteral("/big"), base, {3000, 3000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000}).code, 0);
    QVERIFY(readFile(PieceName(base, DefaultEnding, 1)) == data.left(3000));
    QVERIFY(ui.questions.isEmpty());
}

void TestTransfer::fileSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");

    QTest::newRow("file") << QStringLiteral("file") << qint64(1234);
    QTest::newRow("empty file") << QStringLiteral("empty") << qint64(0);
    QTest::newRow("missing") << QStringLiteral("missing") << qint64(-1);
    QTest::newRow("folder") << QStringLiteral("folder") << qint64(-1);
    QTest::newRow("named pipe") << QStringLiteral("pipe") << qint64(-1);
    QTest::newRow("device") << QStringLiteral("/dev/null") << qint64(-1);
    QTest::newRow("empty path") << QString() << qint64(-1);
}

void TestTransfer::fileSize()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);

    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + QStringLiteral("/file"), pattern(1234)));
    QVERIFY(writeFile(folder + QStringLiteral("/empty"), QByteArray()));
    QDir().mkpath(folder + QStringLiteral("/folder"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
    const QString path = name.isEmpty() || name.startsWith(QLatin1Char('/'))
                             ? name : folder + QLatin1Char('/') + name;
    QCOMPARE(FileOps::fileSize(path), size);
}

void TestTransfer::sizesBeyondFourGiB()
{
    // A sparse file: five GiB long without writing them.
    const QString folder = freshFolder();
    const qint64 fiveGiB = qint64(5) << 30;
    QFile big(folder + QStringLiteral("/big"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    if (!big.resize(fiveGiB))
        QSKIP("the temporary folder's volume cannot hold a sparse file of 5 GiB");
    big.close();
    QCOMPARE(FileOps::fileSize(big.fileName()), fiveGiB);

    // The split of such a file is planned and checked in 64 bits: a plan one
    // piece short of the file is found out at the end, the only bytes copied
    // being the 1000 of the one small piece.
    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    planSplit(job, big.fileName(), folder + QStringLiteral("/p"), {1000});
    QCOMPARE(Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true}).code, -1);
    QVERIFY(QFileInfo::exists(big.fileName()));
    // 1000 of five GiB moves the bar by no step at all.
    QCOMPARE(ui.positions, QList<int>({0, 0}));
}

void TestTransfer::pauseRule_data()
{
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<bool>("onDiskette");
    QTest::addColumn<bool>("pause");

    QTest::newRow("always, fixed disk") << 0 << false << true;
    QTest::newRow("always, diskette") << 0 << true << true;
    QTest::newRow("sometimes, fixed disk") << 1 << false << false;
    QTest::newRow("sometimes, diskette") << 1 << true << true;
    QTest::newRow("never, diskette") << 2 << true << false;
    QTest::newRow("unknown mode, diskette") << 7 << true << false;
    QTest::newRow("negative mode, diskette") << -1 << true << false;
}

void TestTransfer::pauseRule()
{
    QFETCH(int, pauseMode);
    QFETCH(bool, onDiskette);
    QFETCH(bool, pause);

    QStringList asked;
    const DisketteProbe previous = SetDisketteProbe([&](const QString &pieceBase) {
        asked << pieceBase;
        return onDiskette;
    });
    const bool result = PauseBeforeEachPiece(PauseModeFrom(pauseMode), QStringLiteral("/media/stick/Setup.exe"));
    const bool seen = PiecesOnDiskette(QStringLiteral("/x"));
    SetDisketteProbe(previous);
    QCOMPARE(result, pause);
    QCOMPARE(seen, onDiskette);
    if (pauseMode == 1)
        QCOMPARE(asked.first(), QStringLiteral("/media/stick/Setup.exe"));
    // Restoring gives the system's answer back.
    QCOMPARE(PiecesOnDiskette(m_dir.path() + QStringLiteral("/p")),
             SystemPiecesOnDiskette(m_dir.path() + QStringLiteral("/p")));
}

void TestTransfer::nearestExistingFolder()
{
    const QString folder = freshFolder();
    QCOMPARE(NearestExistingFolder(folder), folder);
    QCOMPARE(NearestExistingFolder(folder + QStringLiteral("/a/b/c")), folder);
    QCOMPARE(NearestExistingFolder(QStringLiteral("/")), QStringLiteral("/"));
    QCOMPARE(NearestExistingFolder(QString()), QDir::currentPath());
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"

void TestTransfer::mediumChangedAtEveryQuestion_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<bool>("freeSpace");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("deleteBig");

    QTest::newRow("split by base size, asked before each piece") << true << 0 << false << 3 << false;
    QTest::newRow("split by base size, the big file deleted") << true << 0 << false << 3 << true;
    QTest::newRow("split by free space, asked when the medium is full") << true << 2 << true << 2 << false;
    QTest::newRow("split by free space, asked before each piece") << true << 0 << true << 3 << false;
    QTest::newRow("restore of pieces handed over one at a time") << false << 0 << false << 3 << false;
}

void TestTransfer::mediumChangedAtEveryQuestion()
{
    QFETCH(bool, splitting);
    QFETCH(int, pauseMode);
    QFETCH(bool, freeSpace);
    QFETCH(int, questions);
    QFETCH(bool, deleteBig);

    // A medium of 1,457,664 bytes and a file of 3,000,000: three pieces. At
    // every question the medium is taken out (its files go to the shelf)
    // and the next one put in (a new folder at the same path); the engine
    // must hold nothing on it then, and the pieces must rebuild the file.
    const QString folder = freshFolder();
    const qint64 capacity = 1457664;
    FakeMedium medium(folder + QStringLiteral("/medium"), folder + QStringLiteral("/shelf"), capacity);
    const QByteArray data = pattern(3000000, 7);
    const QString big = folder + QStringLiteral("/Setup.exe");
    const QString base = medium.path() + QStringLiteral("/Setup.exe");
    const QStringList names{QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("Setup.exe.Snabbed_2"),
                            QStringLiteral("Setup.exe.Snabbed_3")};

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.MeasureFreeSpace = [&medium](const QString &) { return medium.freeSpace(); };
    QStringList heldAtQuestions;
    int asked = 0;
    ui.whileAsking = [&] {
        heldAtQuestions += medium.openBelow();
        medium.change();
        ++asked;
        if (!splitting)
            medium.insert(names.value(asked - 1));
    };

    int outcome;
    if (splitting) {
        QVERIFY(writeFile(big, data));
        planSplit(job, big, base, {capacity, capacity, 3000000 - 2 * capacity});
        outcome = Engine::Split(job, {.bufferLimit = 100000, .media = mediaPlanned(pauseMode, job, true), .useFreeSpace = freeSpace, .deleteBig = deleteBig}).code;
        medium.change();   // the last medium comes out too
    } else {
        QVERIFY(writeFile(medium.shelf() + QLatin1Char('/') + names[0], data.left(capacity)));
        QVERIFY(writeFile(medium.shelf() + QLatin1Char('/') + names[1], data.mid(capacity, capacity)));
        QVERIFY(writeFile(medium.shelf() + QLatin1Char('/') + names[2], data.mid(2 * capacity)));
        planJoin(job, big, base, {0, 0, 0});
        outcome = Engine::Join(job, {.bufferLimit = 100000, .media = mediaPlanned(pauseMode, job, false)}).code;
    }

    QCOMPARE(outcome, 0);
    QCOMPARE(asked, questions);
    QVERIFY2(heldAtQuestions.isEmpty(), qPrintable(heldAtQuestions.join(QLatin1Char('\n'))));
    if (splitting) {
        QCOMPARE(job.PieceCount, 3);
        QVERIFY(medium.joined(names) == data);
        QCOMPARE(QFileInfo::exists(big), !deleteBig);
    } else {
        QVERIFY(readFile(big) == data);
    }
    QVERIFY(medium.openBelow().isEmpty());
}

void TestTransfer::pieceChangingWhileReadStopsTheRestore_data()
{
    QTest::addColumn<bool>("grows");
    QTest::newRow("a copy onto the medium still running") << true;
    QTest::newRow("bytes rewritten in place") << false;
}

void TestTransfer::pieceChangingWhileReadStopsTheRestore()
{
    QFETCH(bool, grows);

    // Piece 2 is measured when its diskette is in and changes while it is
    // read: the restore stops, names it, and puts no file in place.
    const QString folder = freshFolder();
    const QString base = folder + QStringLiteral("/p");
    makePieces(base, {5000, 5000, 5000});
    const QString second = PieceName(base, DefaultEnding, 2);

    Convert job;
    RecordingUi ui;
    job.Ui = &ui;
    job.UseKernelCopy = false;
    planJoin(job, folder + QStringLiteral("/big"), base, {0, 0, 0});
    ui.afterChunk = [&](int chunk) {
        if (chunk != 7)   // the second of piece 2's five chunks
            return;
        ::usleep(30000);   // past the clock's tick, so that the change shows
        QFile piece(second);
        QVERIFY(piece.open(grows ? QIODevice::Append : QIODevice::ReadWrite));
        piece.write(QByteArray(grows ? 1000 : 10, 'x'));
    };
    QCOMPARE(Engine::Join(job, {.bufferLimit = 1000, .media = {.pauseBeforeEachPiece = true}}).code, PieceChangedOutcome);
    QCOMPARE(job.ChangedPiece, 2);
    QCOMPARE(OutcomeText(PieceChangedOutcome, 93), Msg(900));
    QVERIFY(LeftBehindText(LeftBehindOf(job)).contains(Msg(901) + second));
    QVERIFY(!QFileInfo::exists(job.BigPath));
    // Piece 1, checked, is kept in the partly rebuilt file.
    QCOMPARE(filesIn(folder).size(), 4);
    QCOMPARE(job.PartialPieces, 1);
}

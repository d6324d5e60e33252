#include "cli/CliRunner.h"

#include "split/Convert.h"
#include "base/FileOps.h"
#include "i18n/MessageTexts.h"
#include "jobs/PassingSums.h"
#include "split/PieceNames.h"
#include "split/PiecePlan.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// split --filter=COMMAND: each piece goes to the standard input of its own
// run of COMMAND, as GNU split runs it: by the shell named in $SHELL (else
// /bin/sh) with -c COMMAND, the piece's name in $FILE (never pasted into the
// command), SIGPIPE at its default for the command. A command that stops
// reading early ends its piece, as with GNU split; one that fails ends the
// split, and the pieces before it are the ones handed over. The check file
// goes last, the same way.

namespace {

constexpr int SplitDoneMessage = 37;
constexpr int NumberOfFilesMessage = 68;
constexpr int BigFileNotReadableMessage = 89;
constexpr int IncompleteSeriesMessage = 326;
constexpr int FilterFailedMessage = 714;
constexpr int FilterSignalMessage = 715;
constexpr int FilterNotStartedMessage = 716;
constexpr int TooManyFilesMessage = 48;
constexpr qint64 ChunkLimit = 1 << 20;

// One run of the command with its input open for writing.
class FilterRun
{
public:
    // Starts the command with FILE=name; errno tells why when it could not.
    bool start(const QByteArray &shell, const QByteArray &command, const QString &name)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        m_input = ends[1];
        QByteArray file = "FILE=" + QFile::encodeName(name);
        std::vector<char *> environment;
        for (char **variable = environ; variable && *variable; ++variable) {
            if (std::strncmp(*variable, "FILE=", 5) != 0)
                environment.push_back(*variable);
        }
        environment.push_back(file.data());
        environment.push_back(nullptr);
        QByteArray shellName = shell.mid(shell.lastIndexOf('/') + 1);
        QByteArray dashC = "-c";
        QByteArray commandText = command;
        char *arguments[] = {shellName.data(), dashC.data(), commandText.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const int error = posix_spawn(&m_child, shell.constData(), &actions, &attributes, arguments,
                                      environment.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[0]);
        if (error != 0) {
            ::close(std::exchange(m_input, -1));
            errno = error;
            return false;
        }
        return true;
    }

    // Hands the bytes over; bytes the command no longer reads are passed by.
    // False when the pipe failed otherwise (errno set).
    bool write(const char *data, qint64 size)
    {
        if (m_stoppedReading)
            return true;
        int error = 0;
        if (FileOps::writeBlock(m_input, data, size, error) == size)
            return true;
        m_stoppedReading = error == EPIPE;
        errno = error;
        return m_stoppedReading;
    }

    // Closes its input and waits for it: its wait status.
    int finish()
    {
        if (m_input >= 0)
            ::close(std::exchange(m_input, -1));
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }

    ~FilterRun()
    {
        if (m_input >= 0)
            finish();
    }

private:
    int m_input = -1;
    pid_t m_child = -1;
    bool m_stoppedReading = false;
};

// Reads size bytes, fewer only at the end; -1 on an error (errno set).
qint64 readFully(int fd, char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        int error = 0;
        const qint64 got = FileOps::readSome(fd, data + done, size - done, error);
        if (got == 0 && error != 0) {
            errno = error;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

int CliRunner::splitThroughFilter(const CliRequest &request, const Options &options, Convert &job)
{
    const bool stream = request.readsStandardInput();
    const int source = stream ? job.BigStream : ::open(QFile::encodeName(job.BigPath).constData(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return reportFailure(job.BigPath + QStringLiteral(": ") + Msg(BigFileNotReadableMessage).chopped(1)
                             + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    const auto closeSource = qScopeGuard([&] {
        if (!stream)
            ::close(source);
    });
    // The names $FILE gets: the pieces' names, in the folder only when one was given.
    const QString name = request.name.isEmpty() ? FileNamePart(job.BigPath) : request.name;
    const QString base = request.folder.isEmpty() ? name : JoinFolder(request.folder, name);
    const char *shellVariable = std::getenv("SHELL");
    const QByteArray shell = shellVariable && *shellVariable ? QByteArray(shellVariable) : QByteArray("/bin/sh");
    const QByteArray command = request.filter.toLocal8Bit();
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto restorePipe = qScopeGuard([&] { std::signal(SIGPIPE, previousPipe); });

    TerminalUi ui = terminalUi(request, job);
    const qint64 total = stream ? -1 : job.BigSize;
    QByteArray buffer(int(qMin<qint64>(ChunkLimit, qMax(options.bufferLimit, 65536))), Qt::Uninitialized);
    PassingSums sums;
    qint64 done = 0;
    int handedOver = 0;

    // Runs the command for one file with the bytes next gives; the failure
    // said, or nothing.
    const auto send = [&](const QString &file,
                          const std::function<qint64(char *, qint64)> &next) -> std::optional<QString> {
        FilterRun run;
        if (!run.start(shell, command, file))
            return file + QStringLiteral(": ") + Msg(FilterNotStartedMessage) + QStringLiteral(": ")
                   + QString::fromLocal8Bit(std::strerror(errno));
        for (;;) {
            const qint64 got = next(buffer.data(), buffer.size());
            if (got < 0) {
                const int error = errno;
                run.finish();
                return job.BigPath + QStringLiteral(": ") + Msg(BigFileNotReadableMessage).chopped(1)
                       + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
            }
            if (got == 0)
                break;
            if (!run.write(buffer.constData(), got)) {
                const int error = errno;
                run.finish();
                return file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
            }
        }
        const int status = run.finish();
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return file + QStringLiteral(": ") + Msg(FilterFailedMessage).arg(WEXITSTATUS(status));
        // A command ended by SIGPIPE stopped reading, as GNU split lets it.
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGPIPE)
            return file + QStringLiteral(": ") + Msg(FilterSignalMessage).arg(WTERMSIG(status));
        return std::nullopt;
    };

    ui.transferStarted();
    std::optional<QString> failure;
    QByteArray ahead;   // a stream's first byte of the next piece, read to know there is one
    for (int j = 1; stream || j <= job.PieceCount; ++j) {
        const qint64 size = stream ? job.PieceSizes[1] : job.PieceSizes[j];
        if (stream) {
            char first;
            const qint64 got = readFully(source, &first, 1);
            if (got == 0 && j > 1)
                break;
            if (got <= 0) {
                failure = got < 0 ? job.BigPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))
                                  : QString();
                break;
            }
            ahead = QByteArray(1, first);
            if (j > MaxPieceCount) {
                failure = base + QStringLiteral(": ") + Msg(TooManyFilesMessage);
                break;
            }
        }
        const QString file = PieceName(base, job.Naming, j);
        ui.pieceStarted(j, file, size);
        qint64 left = size;
        const auto next = [&](char *data, qint64 room) -> qint64 {
            qint64 given = 0;
            if (!ahead.isEmpty() && left > 0 && room > 0) {
                data[0] = ahead[0];
                ahead.clear();
                given = 1;
                --left;
            }
            const qint64 got = left > 0 ? readFully(source, data + given, qMin(room - given, left)) : 0;
            if (got < 0)
                return -1;
            left -= got;
            given += got;
            done += given;
            sums.add(data, given);
            ui.progressed(total > 0 ? int(done * TransferProgressMaximum / total) : 0, done, total);
            return given;
        };
        failure = send(file, next);
        if (failure)
            break;
        if (!stream && left > 0) {   // the big file ended before its planned size
            failure = job.BigPath + QStringLiteral(": ") + Msg(94).chopped(1);
            break;
        }
        sums.pieceDone(FileNamePart(file));
        handedOver = j;
    }
    if (!failure && options.checkFile) {
        const QByteArray text = sums.checkFileText(FileNamePart(base));
        qint64 at = 0;
        failure = send(PassingSums::checkFilePath(base, job.Naming), [&](char *data, qint64 room) {
            const qint64 part = qMin(room, qint64(text.size()) - at);
            std::memcpy(data, text.constData() + at, size_t(part));
            at += part;
            return part;
        });
    }
    ui.finish();
    if (failure) {
        if (!failure->isEmpty())
            reportFailure(*failure);
        if (handedOver > 0)
            print(m_streams.messages, Msg(IncompleteSeriesMessage) + QString::number(handedOver) + QLatin1Char('.'));
        return 1;
    }
    print(m_streams.output, Msg(SplitDoneMessage));
    print(m_streams.output, Msg(NumberOfFilesMessage) + QString::number(handedOver));
    print(m_streams.output, base + job.Naming.pattern());
    return 0;
}

// The transfer engine: the operations of Convert that move the bytes between
// the big file and its pieces, measure files and free space, and check what
// they wrote.

#include "Convert.h"

#include "Drives.h"
#include "MessageTexts.h"
#include "PieceNames.h"
#include "TransferUi.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <limits>
#include <new>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {

// Catalogue numbers of the engine's prompts.
constexpr int ReadyForPieceMessage = 55;
constexpr int ChangeDisketteMessage = 56;
constexpr int NoSpaceMessage = 230;

// Outcome codes besides 0 and the piece numbers.
constexpr int BigFileNotReadable = -89;
constexpr int BigFileNotCreatable = -90;
constexpr int NotAllDiskettes = -91;
constexpr int SizesDiffer = -1;

constexpr int ProgressMaximum = 1000;

// Stands in when no screen was attached: shows nothing and declines every
// question, so that a transfer that would need the user ends instead of
// waiting for an answer nobody can give.
class SilentTransferUi final : public TransferUi
{
public:
    void clearPieceList() override {}
    int setProgressRange(int max) override { return max; }
    void setProgress(int) override {}
    void showPiecePath(const QString &) override {}
    void addPieceRow(const QString &) override {}
    void selectPieceRow(int) override {}
    void repaintPieceList() override {}
    Answer askYesNo(const QString &, const QString &, Icon) override { return Answer::No; }
    void repaintMainWindow() override {}
};

// Which file a path or an open stream really is (device and inode), so that
// links and differently spelt paths to one file compare equal.
struct FileIdentity
{
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;

    bool sameFileAs(const FileIdentity &other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

#ifdef Q_OS_UNIX

FileIdentity identityOf(const struct stat &status)
{
    return {true, quint64(status.st_dev), quint64(status.st_ino)};
}

FileIdentity identityOfPath(const QString &path)
{
    struct stat status;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return identityOf(status);
}

FileIdentity identityOfStream(const QFile &stream)
{
    struct stat status;
    if (::fstat(stream.handle(), &status) != 0)
        return {};
    return identityOf(status);
}

int openDescriptor(const QString &path, int flags)
{
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens a regular file as an unbuffered stream: for reading, or created or
// truncated for writing. Non-blocking opening keeps a named pipe from halting
// the program; anything that is not a regular file is refused.
std::unique_ptr<QFile> openStream(const QString &path, bool forWriting)
{
    if (path.isEmpty())
        return nullptr;
    const int flags = O_CLOEXEC | O_NONBLOCK
                      | (forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY);
    const int fd = openDescriptor(path, flags);
    if (fd < 0)
        return nullptr;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto stream = std::make_unique<QFile>();
    const QIODevice::OpenMode mode = (forWriting ? QIODevice::WriteOnly : QIODevice::ReadOnly)
                                     | QIODevice::Unbuffered;
    if (!stream->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (!forWriting)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return stream;
}

qint64 streamSize(const QFile &stream)
{
    struct stat status;
    return ::fstat(stream.handle(), &status) == 0 ? qint64(status.st_size) : -1;
}

// Reads up to n bytes; fewer only at the end of the file or on an error.
qint64 readBlock(QFile &source, char *buffer, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::read(source.handle(), buffer + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

// Writes n bytes; returns how many were written before a failure.
qint64 writeBlock(QFile &target, const char *buffer, qint64 n)
{
    qint64 put = 0;
    while (put < n) {
        const ssize_t w = ::write(target.handle(), buffer + put, size_t(n - put));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        put += w;
    }
    return put;
}

#ifdef Q_OS_LINUX
// A pipe through which the kernel moves a piece's chunks from one file to the
// other (splice), so that the bytes are never copied through the program's
// memory. Each chunk is one splice in and one splice out.
class KernelPipe
{
public:
    explicit KernelPipe(qint64 chunkSize)
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0) {
            m_ends[0] = m_ends[1] = -1;
            return;
        }
        // A bigger pipe takes a whole chunk at once; without one, a chunk
        // simply crosses in several steps.
        constexpr qint64 Largest = 1 << 20;
        ::fcntl(m_ends[1], F_SETPIPE_SZ, int(qMin(chunkSize, Largest)));
    }
    ~KernelPipe()
    {
        for (int end : m_ends) {
            if (end >= 0)
                ::close(end);
        }
    }
    KernelPipe(const KernelPipe &) = delete;
    KernelPipe &operator=(const KernelPipe &) = delete;

    bool isOpen() const { return m_ends[0] >= 0; }
    int readEnd() const { return m_ends[0]; }
    int writeEnd() const { return m_ends[1]; }

private:
    int m_ends[2];
};

// Lets the kernel move up to n bytes from source to target. Clears
// kernelCopy when the kernel cannot splice these files, before any byte of
// the chunk has moved, so that the caller moves the chunk through its buffer.
qint64 copyInKernel(QFile &source, QFile &target, qint64 n, bool &kernelCopy, KernelPipe &pipe)
{
    qint64 moved = 0;
    while (moved < n) {
        const ssize_t in = ::splice(source.handle(), nullptr, pipe.writeEnd(), nullptr,
                                    size_t(n - moved), SPLICE_F_MOVE);
        if (in < 0 && errno == EINTR)
            continue;
        if (in < 0 && moved == 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            kernelCopy = false;
        if (in <= 0)
            break;
        // Only what came in goes out: a source that ends early leaves the
        // target short.
        qint64 left = in;
        while (left > 0) {
            const ssize_t out = ::splice(pipe.readEnd(), nullptr, target.handle(), nullptr,
                                         size_t(left), SPLICE_F_MOVE);
            if (out < 0 && errno == EINTR)
                continue;
            if (out <= 0)
                return moved + (in - left);   // the target refuses bytes
            left -= out;
        }
        moved += in;
    }
    return moved;
}
#endif

#else // not Unix: the streams' own unbuffered reads and writes

FileIdentity identityOfPath(const QString &) { return {}; }
FileIdentity identityOfStream(const QFile &) { return {}; }

std::unique_ptr<QFile> openStream(const QString &path, bool forWriting)
{
    if (path.isEmpty() || (!forWriting && !QFileInfo(path).isFile()))
        return nullptr;
    auto stream = std::make_unique<QFile>(path);
    const QIODevice::OpenMode mode =
        (forWriting ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::ReadOnly)
        | QIODevice::Unbuffered;
    if (!stream->open(mode))
        return nullptr;
    return stream;
}

qint64 streamSize(const QFile &stream) { return stream.size(); }

qint64 readBlock(QFile &source, char *buffer, qint64 n)
{
    return qMax<qint64>(0, source.read(buffer, n));
}

qint64 writeBlock(QFile &target, const char *buffer, qint64 n)
{
    return qMax<qint64>(0, target.write(buffer, n));
}

#endif

#ifndef Q_OS_LINUX
// Without splice every chunk goes through the buffer.
class KernelPipe
{
public:
    explicit KernelPipe(qint64) {}
    bool isOpen() const { return false; }
};

qint64 copyInKernel(QFile &, QFile &, qint64, bool &kernelCopy, KernelPipe &)
{
    kernelCopy = false;
    return 0;
}
#endif

// The progress bar during one transfer: position = done × numerator /
// denominator, truncated, within 0..maximum, and shown only when it changes.
// Exact integer arithmetic, so that the last byte lands on the full bar.
class ProgressMeter
{
public:
    ProgressMeter(TransferUi &ui, int maximum) : m_ui(ui), m_maximum(maximum) {}

    void setScale(qint64 numerator, qint64 denominator)
    {
        m_numerator = numerator;
        m_denominator = denominator;
    }

    void advance(qint64 bytes)
    {
        m_done += bytes;
        if (m_denominator <= 0)
            return;   // nothing to measure against (only empty pieces)
#ifdef __SIZEOF_INT128__
        const __int128 scaled = __int128(m_done) * m_numerator / m_denominator;
        const int position = int(qBound<__int128>(0, scaled, m_maximum));
#else
        const long double scaled = (long double)m_done * m_numerator / m_denominator;
        const int position = int(qBound<long double>(0, scaled, m_maximum));
#endif
        if (position != m_shown) {
            m_shown = position;
            m_ui.setProgress(position);
        }
    }

    void reset()
    {
        m_shown = 0;
        m_ui.setProgress(0);
    }

private:
    TransferUi &m_ui;
    int m_maximum;
    qint64 m_numerator = 0;
    qint64 m_denominator = 0;
    qint64 m_done = 0;
    int m_shown = 0;
};

// Copies up to size bytes from source to target in chunks of at most
// chunkSize bytes, one read and one write (or, given an open pipe, one splice
// in and out) per chunk. Only bytes actually read are written: a source that
// ends early leaves the target short. Returns the bytes written.
qint64 copyChunks(QFile &source, QFile &target, qint64 size, char *buffer, qint64 chunkSize,
                  KernelPipe *pipe, ProgressMeter &progress)
{
    bool kernelCopy = pipe && pipe->isOpen();
    qint64 copied = 0;
    while (copied < size) {
        const qint64 n = qMin(chunkSize, size - copied);
        qint64 moved = kernelCopy ? copyInKernel(source, target, n, kernelCopy, *pipe) : 0;
        if (!kernelCopy && moved < n) {
            const qint64 got = readBlock(source, buffer, n - moved);
            moved += writeBlock(target, buffer, got);
        }
        if (moved > 0) {
            copied += moved;
            progress.advance(moved);
        }
        if (moved < n)
            break;   // the source has ended or the target is refusing bytes
    }
    return copied;
}

} // namespace

qint64 Convert::FileSize(const QString &path)
{
    if (path.isEmpty())
        return -1;
#ifdef Q_OS_UNIX
    const int fd = openDescriptor(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular ? qint64(status.st_size) : -1;
#else
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
#endif
}

qint64 Convert::FreeSpace(const QString &folder)
{
    const QString existing = NearestExistingFolder(folder);
#ifdef Q_OS_UNIX
    struct statvfs volume;
    if (::statvfs(QFile::encodeName(existing).constData(), &volume) != 0)
        return 0;
    const quint64 available = quint64(volume.f_bavail) * quint64(volume.f_frsize);
    return qint64(qMin<quint64>(available, quint64(std::numeric_limits<qint64>::max())));
#else
    QStorageInfo volume(existing);
    volume.refresh();
    return volume.isValid() ? qMax<qint64>(0, volume.bytesAvailable()) : 0;
#endif
}

int Convert::Split(int bufferLimit, const QString &ending, int pauseMode, bool useFreeSpace,
                   bool deletePieces, bool deleteBig)
{
    return Transfer(Direction::Split, bufferLimit, ending, pauseMode, useFreeSpace, deletePieces,
                    deleteBig);
}

int Convert::Join(int bufferLimit, const QString &ending, int pauseMode, bool deletePieces)
{
    return Transfer(Direction::Join, bufferLimit, ending, pauseMode, false, deletePieces, false);
}

int Convert::Transfer(Direction direction, int bufferLimit, const QString &ending, int pauseMode,
                      bool useFreeSpace, bool deletePieces, bool deleteBig)
{
    const bool splitting = direction == Direction::Split;
    useFreeSpace = useFreeSpace && splitting;
    deletePieces = deletePieces && !splitting;
    deleteBig = deleteBig && splitting;
    if (PieceSizes.size() < qsizetype(PieceCount) + 1)
        ResizePieceSizes(PieceCount);

    SilentTransferUi silent;
    TransferUi &ui = Ui ? *Ui : silent;
    const auto freeSpace = [this](const QString &folder) {
        return MeasureFreeSpace ? MeasureFreeSpace(folder) : FreeSpace(folder);
    };
    const auto closeStreams = [this] {
        Source = nullptr;
        Target = nullptr;
        PieceStream.reset();
        BigStream.reset();
    };

    // The big file. The engine never overwrites its own source: a piece that
    // is the big file itself (through a link or another spelling of its path)
    // ends the transfer before anything is opened for writing.
    FileIdentity bigIdentity;
    if (splitting) {
        BigStream = openStream(BigPath, false);
        if (!BigStream)
            return BigFileNotReadable;
        Source = BigStream.get();
        bigIdentity = identityOfStream(*BigStream);
        if (!useFreeSpace) {
            for (int j = 1; j <= PieceCount; ++j) {
                if (identityOfPath(PieceName(PieceBase, ending, j)).sameFileAs(bigIdentity)) {
                    closeStreams();
                    return j;
                }
            }
        }
    } else {
        const FileIdentity big = identityOfPath(BigPath);
        for (int j = 1; big.known && j <= PieceCount; ++j) {
            if (identityOfPath(PieceName(PieceBase, ending, j)).sameFileAs(big))
                return BigFileNotCreatable;
        }
        BigStream = openStream(BigPath, true);
        if (!BigStream)
            return BigFileNotCreatable;
        Target = BigStream.get();
    }

    const bool pause = PauseBeforeEachPiece(pauseMode, PieceBase);
    std::optional<KernelPipe> pipe;

    qint64 remaining = 0;
    if (useFreeSpace) {
        remaining = qMax<qint64>(0, FileSize(BigPath));
        PieceCount = 1;
        ResizePieceSizes(1);
        PieceDrive = FolderOf(PieceBase);
    }

    ui.clearPieceList();
    ProgressMeter progress(ui, ui.setProgressRange(ProgressMaximum));
    ui.setProgress(0);
    const auto fail = [&](int code) {
        closeStreams();
        progress.reset();
        return code;
    };

    const bool pieceByPieceProgress = !splitting && pause;
    if (!pieceByPieceProgress) {
        qint64 total = 0;
        if (splitting) {
            total = FileSize(BigPath);
        } else {
            for (int j = 1; j <= PieceCount; ++j)
                total += PieceSizes[j];
        }
        progress.setScale(ProgressMaximum, total);
    }

    qint64 pieceTotal = 0;
    qint64 measuredSoFar = 0;   // pieces measured on insertion, for a paused join
    for (int j = 1; j <= PieceCount; ++j) {
        const QString number = QString::number(j);

        if (pause) {
            if (ui.askYesNo(Msg(ReadyForPieceMessage) + number + QLatin1Char('?'),
                            Msg(ChangeDisketteMessage), TransferUi::Icon::Question)
                == TransferUi::Answer::No)
                return fail(NotAllDiskettes);
            ui.repaintMainWindow();
        }

        if (useFreeSpace) {
            while (freeSpace(PieceDrive) <= 0) {
                if (ui.askYesNo(Msg(NoSpaceMessage) + Msg(ReadyForPieceMessage) + number
                                    + QLatin1Char('?'),
                                Msg(ChangeDisketteMessage), TransferUi::Icon::Warning)
                    == TransferUi::Answer::No)
                    return fail(NotAllDiskettes);
            }
            const qint64 free = qMax<qint64>(0, freeSpace(PieceDrive));
            if (free >= remaining) {
                PieceSizes[j] = remaining;
                remaining = 0;
            } else {
                PieceSizes[j] = free;
                remaining -= free;
                ++PieceCount;
                ResizePieceSizes(PieceCount);
            }
        }

        PiecePath = PieceName(PieceBase, ending, j);
        if (splitting) {
            // Checked again for each piece: free-space sizing knows its pieces
            // only now, and a changed medium may hold other files.
            if (identityOfPath(PiecePath).sameFileAs(bigIdentity))
                return fail(j);
            PieceStream = openStream(PiecePath, true);
            Target = PieceStream.get();
        } else {
            if (pause) {
                PieceSizes[j] = FileSize(PiecePath);
                measuredSoFar += PieceSizes[j];
                if (j < PieceCount) {
                    // 1000 × j / (PieceCount − 0.5), spread over the bytes so far
                    progress.setScale(2 * qint64(ProgressMaximum) * j,
                                      (2 * qint64(PieceCount) - 1) * measuredSoFar);
                } else {
                    progress.setScale(ProgressMaximum, measuredSoFar);
                }
            }
            PieceStream = openStream(PiecePath, false);
            Source = PieceStream.get();
        }
        if (!PieceStream)
            return fail(j);

        ui.showPiecePath(PiecePath);
        ui.addPieceRow(QString::number(PieceSizes[j]));
        ui.selectPieceRow(j - 1);
        ui.repaintPieceList();

        const qint64 size = PieceSizes[j];
        qint64 bufferSize = qMin<qint64>(size, bufferLimit);
        std::unique_ptr<char[]> buffer;
        while (!buffer && bufferSize > 0) {
            buffer = AllocateBuffer ? AllocateBuffer(bufferSize)
                                    : std::unique_ptr<char[]>(new (std::nothrow) char[bufferSize]);
            if (!buffer)
                bufferSize /= 2;
        }
        if (buffer) {
            // One pipe serves the whole transfer; a piece that ended with
            // bytes left in it (a target refusing them) ends the transfer.
            if (UseKernelCopy && !pipe)
                pipe.emplace(qMin<qint64>(bufferLimit, std::numeric_limits<int>::max()));
            copyChunks(*Source, *Target, size, buffer.get(), bufferSize,
                       UseKernelCopy ? &*pipe : nullptr, progress);
        } else {
            char byte;
            copyChunks(*Source, *Target, size, &byte, 1, nullptr, progress);
        }
        buffer.reset();

        PieceStream.reset();
        if (splitting)
            Target = nullptr;
        else
            Source = nullptr;
        const qint64 pieceSize = FileSize(PiecePath);
        if (pieceSize != size)
            return fail(SizesDiffer);
        pieceTotal += pieceSize;

        if (deletePieces) {
            // A piece goes only once the big file is known to hold it.
            if (streamSize(*BigStream) != pieceTotal)
                return fail(SizesDiffer);
            QFile::remove(PiecePath);
        }
    }

    ui.selectPieceRow(-1);
    closeStreams();
    progress.reset();
    if (FileSize(BigPath) != pieceTotal)
        return SizesDiffer;
    if (deleteBig)
        QFile::remove(BigPath);
    return 0;
}

// The transfer engine: the operations of Convert that move the bytes between
// the big file and its pieces, measure files and free space, and check what
// they wrote.
//
// What it guards against, besides copying: a target that refuses bytes (a
// full disk, a file-size limit) ends the transfer at once; a join rebuilds
// into a file of its own beside the big file and puts it in place only when
// every piece is in, so an old file at that path survives a failed join; a
// piece or the big file is deleted only after the bytes it gave are on the
// disk and checked; a file that is another piece or the big file under a
// second name is never written; and a second transfer on the same big file
// or series is refused while one runs (advisory locks: on the big file, and
// for the series in the user's runtime folder).
//
// Whenever the user is asked something during a transfer, the engine holds
// nothing on the pieces' medium: no piece, no folder open, everything
// written so far flushed, so that the medium can be unmounted and changed.

#include "Convert.h"

#include "CopyObserver.h"
#include "Drives.h"
#include "MessageTexts.h"
#include "Outcome.h"
#include "PieceNames.h"
#include "SeriesLock.h"
#include "TransferUi.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>
#include <limits>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace {

// Catalogue numbers of the engine's prompts.
constexpr int ReadyForPieceMessage = 55;
constexpr int ChangeDisketteMessage = 56;
constexpr int NoSpaceMessage = 230;

constexpr int ProgressMaximum = 1000;

// Up to this many pieces, a split that deletes the big file flushes each
// piece as it is done; a longer series is flushed once per volume.
constexpr int ManyPiecesToFlushOneByOne = 256;

// The kernel moves a piece in chunks of whole MiB: whole pages and whole
// blocks of any common filesystem, so that every chunk after the first stays
// aligned wherever the piece starts aligned, whatever the memory limit. A
// chunk grows while it takes little time (a block-sharing copy, a fast disk:
// fewer calls) and shrinks when it takes long (a slow medium), so that the
// bar moves and a cancel is seen several times a second either way.
constexpr qint64 SmallestKernelChunk = qint64(1) << 20;
constexpr qint64 LargestKernelChunk = qint64(64) << 20;
constexpr auto QuickChunk = std::chrono::milliseconds(20);
constexpr auto SlowChunk = std::chrono::milliseconds(100);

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

// An open file descriptor, closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Which file a path or an open descriptor really is (device and inode), so
// that links and differently spelt paths to one file compare equal.
struct FileIdentity
{
    bool known = false;
    quint64 device = 0;
    quint64 inode = 0;

    bool sameFileAs(const FileIdentity &other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

size_t qHash(const FileIdentity &identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.device, identity.inode);
}

FileIdentity identityOf(const struct stat &status)
{
    return {true, quint64(status.st_dev), quint64(status.st_ino)};
}

bool statPath(const QString &path, struct stat &status)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

FileIdentity identityOfPath(const QString &path)
{
    struct stat status;
    return statPath(path, status) ? identityOf(status) : FileIdentity{};
}

// Opens a regular file with the given flags; anything that is not a regular
// file is refused. Opening without blocking keeps a named pipe from halting
// the program; on a regular file the flag changes nothing else, so it stays.
// status receives the file's state at the opening. A relative path counts
// from the folder descriptor given, else from the working directory.
Descriptor openRegular(const QString &path, int flags, struct stat &status, int folder = AT_FDCWD)
{
    if (path.isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    Descriptor file(fd);
    if (!file || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return file;
}

// Takes the advisory lock that keeps two transfers off one file, opened from
// path. False when another open file holds it, and when the file is no
// longer the one at path: another transfer that ended between the opening
// and the lock may have deleted or replaced it. A filesystem without locks
// does not stop the transfer.
bool lockFile(int fd, const QString &path)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK)
        return false;
    struct stat status;
    return ::fstat(fd, &status) == 0 && status.st_nlink > 0
           && identityOfPath(path).sameFileAs(identityOf(status));
}

qint64 sizeOf(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? qint64(status.st_size) : -1;
}

// Whether the open file is still as it was when status was taken: same size,
// no change to its bytes since.
bool unchangedSince(int fd, const struct stat &status)
{
    struct stat now;
    return ::fstat(fd, &now) == 0 && now.st_size == status.st_size
           && now.st_mtim.tv_sec == status.st_mtim.tv_sec
           && now.st_mtim.tv_nsec == status.st_mtim.tv_nsec;
}

// Brings the file's bytes to the disk; false when the disk did not take them.
bool flushData(int fd)
{
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL;   // EINVAL: a file that cannot be flushed at all
}

// Brings everything written to the volume holding fd to the disk: one call
// for all the pieces of a split however many there are.
bool flushVolume(int fd)
{
#ifdef Q_OS_LINUX
    return ::syncfs(fd) == 0;
#else
    return flushData(fd);
#endif
}

// Makes the entries of a folder (a file just created or renamed) durable.
void flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether the volume holding fd takes a file's bytes faster into blocks set
// aside for them in one go than into blocks found one by one as the bytes
// come: ext2, ext3 and ext4 (one magic number), where a 1 GiB join ran about
// 15 % faster so. Filesystems that share blocks with the source (btrfs, XFS)
// are left alone: there the set-aside blocks would be given up again, or
// would need room a shared copy does not.
bool reservingSpeedsUp(int fd)
{
#ifdef Q_OS_LINUX
    struct statfs volume;
    return ::fstatfs(fd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC;
#else
    Q_UNUSED(fd);
    return false;
#endif
}

// Setting blocks aside pays only for large writes: every write into them
// updates the file's size on disk, which a write of a few KiB does not earn
// back (32,760 one-byte pieces joined 30 % slower so; from 64 KiB a write it
// pays).
constexpr qint64 SmallestWriteIntoReserve = qint64(64) << 10;

// Sets aside the blocks for length bytes from offset on in the file, leaving
// its size alone, so that the size checks still see only bytes written. Only
// a help: when it fails (a full disk among others), the bytes find their
// blocks as they are written, and a disk that cannot take them refuses the
// write as it would have anyway.
void reserveSpace(int fd, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    if (length <= 0)
        return;
    int result;
    do {
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
    } while (result != 0 && errno == EINTR);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

// Gives back the blocks set aside beyond the end of a file that was left
// shorter than planned, which would else hold disk space its size does not
// show.
void releaseReserve(int fd)
{
    const qint64 size = sizeOf(fd);
    if (size >= 0)
        ::ftruncate(fd, off_t(size));
}

// A limit on the size of a file (a shell's "ulimit -f") is met like a full
// disk: the write that passes it fails with EFBIG and the transfer ends with
// its size check and report, instead of the limit's signal ending the
// program with the files it wrote unreported. A handler of the program's
// own is left in place.
void meetFileSizeLimitAsAnError()
{
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

bool removeFile(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

// Reads up to n bytes; fewer only at the end of the file or on an error.
qint64 readBlock(int source, char *buffer, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::read(source, buffer + got, size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

// Writes n bytes; returns how many the target took before refusing.
qint64 writeBlock(int target, const char *buffer, qint64 n)
{
    qint64 put = 0;
    while (put < n) {
        const ssize_t w = ::write(target, buffer + put, size_t(n - put));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        put += w;
    }
    return put;
}

// Whether the source has been read to its end.
bool atEnd(int source)
{
    const off_t position = ::lseek(source, 0, SEEK_CUR);
    return position < 0 || position >= sizeOf(source);
}

// Lets the kernel move up to n bytes from source to target at their current
// positions (on btrfs and XFS by sharing the blocks). Returns the bytes moved:
// fewer than n when the source ends or the target refuses bytes. Sets
// fallBack when the kernel cannot copy between these files, so that the
// caller moves the rest through its buffer.
qint64 copyInKernel(int source, int target, qint64 n, bool &fallBack)
{
    qint64 moved = 0;
#ifdef Q_OS_LINUX
    while (moved < n) {
        const ssize_t r = ::copy_file_range(source, nullptr, target, nullptr, size_t(n - moved), 0);
        if (r > 0) {
            moved += r;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            fallBack = errno == EXDEV || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
        else
            fallBack = !atEnd(source);   // some filesystems answer 0 rather than an error
        break;
    }
#else
    Q_UNUSED(source);
    Q_UNUSED(target);
    Q_UNUSED(n);
    fallBack = true;
#endif
    return moved;
}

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
        using Wide = __int128;
#else
        using Wide = long double;
#endif
        const Wide scaled = Wide(m_done) * m_numerator / m_denominator;
        const int position = scaled <= 0 ? 0 : scaled >= m_maximum ? m_maximum : int(scaled);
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

// Moves the bytes of one piece after another. The kernel copies while it
// can and no observer needs to see the bytes; otherwise they go through a
// buffer of at most the memory limit, allocated per piece (halved while the
// allocation fails, down to one byte at a time). After every chunk the
// progress moves and the user's cancel is asked.
class PieceCopier
{
public:
    PieceCopier(const Convert &job, TransferUi &ui, ProgressMeter &progress, int bufferLimit)
        : m_job(job), m_ui(ui), m_progress(progress), m_bufferLimit(bufferLimit),
          m_kernelCopy(job.UseKernelCopy && !job.Observer && bufferLimit > 0)
    {
    }

    // Copies up to size bytes of piece `piece` from source to target at
    // their positions. Only bytes that were read are written, so a source
    // that ends early leaves the target short. Returns the bytes the target
    // took.
    qint64 copy(int piece, int source, int target, qint64 size)
    {
        m_buffer.reset();
        m_bufferSize = -1;
        qint64 copied = 0;
        while (copied < size) {
            const qint64 left = size - copied;
            qint64 wanted;
            qint64 moved;
            bool fellBack = false;
            if (m_kernelCopy) {
                wanted = qMin(m_kernelChunk, left);
                const auto start = std::chrono::steady_clock::now();
                moved = copyInKernel(source, target, wanted, fellBack);
                const auto taken = std::chrono::steady_clock::now() - start;
                if (fellBack)
                    m_kernelCopy = false;   // for the rest of the transfer
                else if (moved == m_kernelChunk && taken < QuickChunk)
                    m_kernelChunk = qMin(2 * m_kernelChunk, LargestKernelChunk);
                else if (taken > SlowChunk)
                    m_kernelChunk = qMax(m_kernelChunk / 2, SmallestKernelChunk);
            } else {
                char *block = blockFor(size);
                wanted = qMin(m_bufferSize > 0 ? m_bufferSize : 1, left);
                moved = writeBlock(target, block, readBlock(source, block, wanted));
                if (moved > 0 && m_job.Observer)
                    m_job.Observer->bytesCopied(piece, block, moved);
            }
            if (moved > 0) {
                copied += moved;
                m_progress.advance(moved);
            }
            if (m_ui.cancelRequested()) {
                m_cancelled = true;
                break;
            }
            if (moved < wanted && !fellBack)
                break;   // the source has ended or the target refuses bytes
        }
        m_buffer.reset();
        return copied;
    }

    bool cancelled() const { return m_cancelled; }

    // The most a single write puts into the target of a piece of this size:
    // the whole piece or a kernel chunk of at least 1 MiB, else the buffer.
    qint64 writeSizeFor(qint64 pieceSize) const
    {
        return m_kernelCopy ? pieceSize : qMin<qint64>(pieceSize, qMax(m_bufferLimit, 1));
    }

private:
    // The piece's buffer, allocated at its first use: the piece's size or
    // the limit when that is smaller, halved while the allocation fails.
    // Without one, the single byte.
    char *blockFor(qint64 pieceSize)
    {
        if (m_bufferSize < 0) {
            m_bufferSize = qMax<qint64>(0, qMin<qint64>(pieceSize, m_bufferLimit));
            while (!m_buffer && m_bufferSize > 0) {
                m_buffer = m_job.AllocateBuffer
                               ? m_job.AllocateBuffer(m_bufferSize)
                               : std::unique_ptr<char[]>(new (std::nothrow) char[m_bufferSize]);
                if (!m_buffer)
                    m_bufferSize /= 2;
            }
        }
        return m_buffer ? m_buffer.get() : &m_byte;
    }

    const Convert &m_job;
    TransferUi &m_ui;
    ProgressMeter &m_progress;
    const int m_bufferLimit;
    bool m_kernelCopy;
    qint64 m_kernelChunk = SmallestKernelChunk;
    bool m_cancelled = false;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bufferSize = -1;
    char m_byte = 0;
};

// Where a join rebuilds the big file: a new file beside it, in the same
// folder and so on the same filesystem, named after it and never one that
// exists already. Its name is cut short where the folder allows no longer
// one: the big file may bear the longest name there is.
Descriptor createRebuildFile(const QString &bigPath, QString &created)
{
    QString stem = bigPath;
    const qsizetype shortest = bigPath.size() - FileNamePart(bigPath).size() + 1;
    for (int attempt = 1; attempt <= 100;) {
        QString name = stem + QLatin1String(".partial");
        if (attempt > 1)
            name += QString::number(attempt);
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            created = name;
            return Descriptor(fd);
        }
        if (errno == ENAMETOOLONG && stem.size() > shortest) {
            stem.chop(stem.back().isLowSurrogate() && stem.size() > shortest + 1 ? 2 : 1);
            continue;
        }
        if (errno != EEXIST && errno != EINTR)
            break;
        ++attempt;
    }
    return {};
}

// One split or join, from opening the big file to the final check.
class TransferRun
{
public:
    TransferRun(Convert &job, TransferUi &ui, bool splitting, int bufferLimit,
                const QString &ending, int pauseMode, bool useFreeSpace, bool deletePieces,
                bool deleteBig)
        : m_job(job), m_ui(ui), m_splitting(splitting), m_bufferLimit(bufferLimit),
          m_ending(ending), m_pauseMode(pauseMode), m_useFreeSpace(useFreeSpace),
          m_deletePieces(deletePieces), m_deleteBig(deleteBig)
    {
    }

    int run();

private:
    int openBigFileForSplit();
    int openBigFileForJoin();
    int lockSeries();
    // Asks the user, with nothing held on the pieces' medium meanwhile.
    // Returns 0 for Yes, NotAllDiskettesOutcome for No, or the code of a
    // failure to bring what was written to the medium before asking.
    int askWithMediumFree(const QString &text, TransferUi::Icon icon);
    // Closes everything that is open on the pieces' medium, after flushing
    // what is still to be written there; false when the medium refused it.
    bool releaseMedium();
    Descriptor openPiece(int j, int flags, struct stat &status, bool lookUpFolder);
    int transferPieces(ProgressMeter &progress);
    int finishSplit();
    int finishJoin();
    // Leaves what a failed transfer wrote as the failure rules say; returns code.
    int leaveBehind(int code);
    void noteNotDeleted(const QString &path) { m_job.NotDeleted << path; }
    qint64 freeSpace(const QString &folder) const
    {
        return m_job.MeasureFreeSpace ? m_job.MeasureFreeSpace(folder)
                                      : Convert::FreeSpace(folder);
    }

    Convert &m_job;
    TransferUi &m_ui;
    const bool m_splitting;
    const int m_bufferLimit;
    const QString m_ending;
    const int m_pauseMode;
    const bool m_useFreeSpace;
    const bool m_deletePieces;
    const bool m_deleteBig;

    Descriptor m_big;            // the big file: read when splitting
    FileIdentity m_bigIdentity;
    qint64 m_bigSize = 0;        // splitting: the big file's size at the opening
    SeriesLock m_seriesLock;     // the series, for the whole run
    Descriptor m_pieceFolder;    // the pieces' folder, while no question is open
    std::map<quint64, Descriptor> m_pieceVolumes;   // to flush at the end: a piece on each volume
    Descriptor m_oldBig;         // joining: the file already at the big file's path, locked
    QString m_bigTarget;         // joining: the path the rebuilt file goes to
    QString m_rebuildPath;       // joining: the file it is rebuilt in until then
    Descriptor m_rebuild;
    std::vector<FileIdentity> m_pieceIdentities;   // splitting: element j is piece j's
    // Splitting: the pieces written on the medium now in. Files on another
    // medium are no longer comparable (a new medium may reuse the numbers
    // that name a file on the last one).
    QSet<FileIdentity> m_written;
    int m_firstOnMedium = 1;
    qint64 m_pieceTotal = 0;     // bytes of the pieces finished and checked
    int m_piecesDone = 0;        // pieces finished and checked
    int m_piecesDeleted = 0;     // joining: pieces deleted after their check
};

int TransferRun::run()
{
    m_job.PartialPath.clear();
    m_job.PartialPieces = 0;
    m_job.LastPieceWritten = 0;
    m_job.NotDeleted.clear();
    m_job.ChangedPiece = 0;
    if (m_job.PieceSizes.size() < qsizetype(m_job.PieceCount) + 1)
        m_job.ResizePieceSizes(m_job.PieceCount);

    // A join of no pieces at all (a diskette count never given) has nothing
    // to rebuild and must not replace a file with an empty one.
    if (!m_splitting && m_job.PieceCount <= 0)
        return NotAllDiskettesOutcome;
    // Nothing else has been touched when the big file or the series lock
    // fails here.
    if (const int code = m_splitting ? openBigFileForSplit() : lockSeries())
        return code;
    if (const int code = m_splitting ? lockSeries() : openBigFileForJoin())
        return code;

    if (m_useFreeSpace) {
        m_job.PieceCount = 1;
        m_job.ResizePieceSizes(1);
        m_job.PieceDrive = FolderOf(m_job.PieceBase);
    }

    m_ui.clearPieceList();
    ProgressMeter progress(m_ui, m_ui.setProgressRange(ProgressMaximum));
    m_ui.setProgress(0);

    if (const int code = transferPieces(progress)) {
        progress.reset();
        return leaveBehind(code);
    }
    m_ui.selectPieceRow(-1);
    progress.reset();
    if (const int code = m_splitting ? finishSplit() : finishJoin())
        return leaveBehind(code);
    m_job.LastPieceWritten = 0;
    return 0;
}

int TransferRun::openBigFileForSplit()
{
    struct stat status;
    m_big = openRegular(m_job.BigPath, O_RDONLY, status);
    if (!m_big)
        return BigFileNotReadableOutcome;
    if (!lockFile(m_big.get(), m_job.BigPath))
        return InUseOutcome;
    m_bigIdentity = identityOf(status);
    m_bigSize = qint64(status.st_size);
    ::posix_fadvise(m_big.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // The engine never writes over its own source or one piece over another:
    // a planned piece that is the big file, or an earlier piece, under
    // another name (a link, another spelling of the path) ends the split
    // before anything is written. Each piece is checked again when opened.
    if (!m_useFreeSpace) {
        QSet<FileIdentity> seen{m_bigIdentity};
        for (int j = 1; j <= m_job.PieceCount; ++j) {
            const FileIdentity piece = identityOfPath(PieceName(m_job.PieceBase, m_ending, j));
            if (!piece.known)
                continue;
            if (seen.contains(piece))
                return j;
            seen.insert(piece);
        }
    }
    return 0;
}

int TransferRun::openBigFileForJoin()
{
    // A link at the big file's path is followed: the file it names is replaced.
    m_bigTarget = m_job.BigPath;
    const QFileInfo info(m_job.BigPath);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        m_bigTarget = info.canonicalFilePath();

    struct stat status;
    const bool exists = statPath(m_bigTarget, status);
    if (m_bigTarget.isEmpty() || (exists && !S_ISREG(status.st_mode)))
        return BigFileNotCreatableOutcome;
    if (exists) {
        // An old file there must be one this user may replace, and never one
        // of the pieces.
        if (::access(QFile::encodeName(m_bigTarget).constData(), W_OK) != 0)
            return BigFileNotCreatableOutcome;
        const FileIdentity old = identityOf(status);
        for (int j = 1; j <= m_job.PieceCount; ++j) {
            if (identityOfPath(PieceName(m_job.PieceBase, m_ending, j)).sameFileAs(old))
                return BigFileNotCreatableOutcome;
        }
        struct stat oldStatus;
        m_oldBig = openRegular(m_bigTarget, O_RDONLY, oldStatus);
        if (m_oldBig && !lockFile(m_oldBig.get(), m_bigTarget))
            return InUseOutcome;
    }

    m_rebuild = createRebuildFile(m_bigTarget, m_rebuildPath);
    if (!m_rebuild)
        return BigFileNotCreatableOutcome;
    if (exists)
        ::fchmod(m_rebuild.get(), status.st_mode & 07777);   // the replaced file's permissions
    if (m_deletePieces)
        flushFolder(FolderOf(m_rebuildPath));   // the file must outlive a crash once pieces go
    return 0;
}

int TransferRun::transferPieces(ProgressMeter &progress)
{
    const bool pause = PauseBeforeEachPiece(m_pauseMode, m_job.PieceBase);
    // What a piece's target holds is brought to the disk when the piece is
    // done: before the next diskette is asked for, and, when the big file is
    // to go, so that it goes only with its pieces on the disk. Only this
    // program's bytes are waited for then; a long series of small pieces,
    // where that would cost a journal commit each, is flushed once per volume
    // at the end instead.
    const bool flushEachPiece =
        pause || (m_deleteBig && m_job.PieceCount <= ManyPiecesToFlushOneByOne);
    qint64 remaining = m_useFreeSpace ? m_bigSize : 0;

    qint64 total = 0;   // the bytes to move, unless a join measures them as it goes
    if (m_splitting) {
        total = m_bigSize;
    } else if (!pause) {
        for (int j = 1; j <= m_job.PieceCount; ++j)
            total += m_job.PieceSizes[j];
    }
    if (m_splitting || !pause)
        progress.setScale(ProgressMaximum, total);
    // A join with a pause measures each piece when its diskette is in and
    // works out its scale piece by piece.

    PieceCopier copier(m_job, m_ui, progress, m_bufferLimit);

    // Where it helps, a target's blocks are set aside before its bytes come:
    // the rebuilt file's for the whole series at once (piece by piece when
    // each is measured on its diskette), each piece's when it is opened. A
    // split by free space fills the disk, so nothing is set aside there.
    const auto writesAreLarge = [&copier](qint64 bytes, qint64 pieces) {
        return pieces > 0 && copier.writeSizeFor(bytes / pieces) >= SmallestWriteIntoReserve;
    };
    const bool reserveRebuild = !m_splitting && reservingSpeedsUp(m_rebuild.get());
    if (reserveRebuild && !pause && writesAreLarge(total, m_job.PieceCount))
        reserveSpace(m_rebuild.get(), 0, total);
    std::map<quint64, bool> reserveOnVolume;   // splitting: by device of the pieces

    // Without a change of medium, the pieces are opened by name in their
    // folder, which is looked up once (again after any question).
    const bool lookUpFolder = !pause;
    if (m_splitting)
        m_pieceIdentities.assign(size_t(m_job.PieceCount) + 1, FileIdentity{});
    qint64 measuredSoFar = 0;     // pieces measured on insertion, for a paused join

    for (int j = 1; j <= m_job.PieceCount; ++j) {
        const QString number = QString::number(j);

        if (pause) {
            if (const int code = askWithMediumFree(
                    Msg(ReadyForPieceMessage) + number + QLatin1Char('?'), TransferUi::Icon::Question))
                return code;
            m_ui.repaintMainWindow();
        }

        if (m_useFreeSpace) {
            // Measured on the medium that is there now, after any answer.
            while (freeSpace(m_job.PieceDrive) <= 0) {
                if (const int code = askWithMediumFree(Msg(NoSpaceMessage) + Msg(ReadyForPieceMessage)
                                                           + number + QLatin1Char('?'),
                                                       TransferUi::Icon::Warning))
                    return code;
            }
            const qint64 free = qMax<qint64>(0, freeSpace(m_job.PieceDrive));
            if (free >= remaining) {
                m_job.PieceSizes[j] = remaining;
                remaining = 0;
            } else {
                m_job.PieceSizes[j] = free;
                remaining -= free;
                ++m_job.PieceCount;
                m_job.ResizePieceSizes(m_job.PieceCount);
                m_pieceIdentities.resize(size_t(m_job.PieceCount) + 1);
            }
        }

        m_job.PiecePath = PieceName(m_job.PieceBase, m_ending, j);
        struct stat status;
        Descriptor piece;
        if (m_splitting) {
            // Opened without truncating: a piece that turns out to be the big
            // file or an earlier piece is left as it is.
            piece = openPiece(j, O_WRONLY | O_CREAT, status, lookUpFolder);
            if (!piece)
                return j;
            const FileIdentity identity = identityOf(status);
            if (identity.sameFileAs(m_bigIdentity) || m_written.contains(identity))
                return j;
            if (status.st_size != 0 && ::ftruncate(piece.get(), 0) != 0)
                return j;
            if (!m_useFreeSpace && writesAreLarge(m_job.PieceSizes[j], 1)) {
                const auto volume = reserveOnVolume.try_emplace(identity.device, false);
                if (volume.second)
                    volume.first->second = reservingSpeedsUp(piece.get());
                if (volume.first->second)
                    reserveSpace(piece.get(), 0, m_job.PieceSizes[j]);
            }
            m_job.LastPieceWritten = j;
            m_written.insert(identity);
            m_pieceIdentities[size_t(j)] = identity;
            if (m_deleteBig && !flushEachPiece && !m_pieceVolumes.count(identity.device))
                m_pieceVolumes.emplace(identity.device, Descriptor(::dup(piece.get())));
        } else {
            piece = openPiece(j, O_RDONLY, status, lookUpFolder);
            if (!piece)
                return j;
            if (pause) {
                m_job.PieceSizes[j] = qint64(status.st_size);
                measuredSoFar += m_job.PieceSizes[j];
                if (j < m_job.PieceCount) {
                    // 1000 × j / (PieceCount − 0.5), spread over the bytes so far
                    progress.setScale(2 * qint64(ProgressMaximum) * j,
                                      (2 * qint64(m_job.PieceCount) - 1) * measuredSoFar);
                } else {
                    progress.setScale(ProgressMaximum, measuredSoFar);
                }
                if (reserveRebuild && writesAreLarge(m_job.PieceSizes[j], 1))
                    reserveSpace(m_rebuild.get(), m_pieceTotal, m_job.PieceSizes[j]);
            }
        }

        m_ui.showPiecePath(m_job.PiecePath);
        m_ui.addPieceRow(QString::number(m_job.PieceSizes[j]));
        m_ui.selectPieceRow(j - 1);
        m_ui.repaintPieceList();

        const qint64 size = m_job.PieceSizes[j];
        const int source = m_splitting ? m_big.get() : piece.get();
        const int target = m_splitting ? piece.get() : m_rebuild.get();
        const qint64 copied = copier.copy(j, source, target, size);
        if (m_splitting && copied != size)
            releaseReserve(target);   // a rebuilt file is cut or removed when the join fails
        if (copier.cancelled())
            return CancelledOutcome;

        // The size checks, on the open files: what the target took, and the
        // piece's size on disk (as written, or as found when joining).
        const qint64 pieceSize = m_splitting ? sizeOf(piece.get()) : qint64(status.st_size);
        if (copied != size || pieceSize != size)
            return SizesDifferOutcome;
        // A piece must not have changed while it was read (a copy onto its
        // medium still running): its bytes would not be the ones measured.
        if (!m_splitting && !unchangedSince(piece.get(), status)) {
            m_job.ChangedPiece = j;
            return PieceChangedOutcome;
        }
        if (flushEachPiece && !flushData(target))
            return SizesDifferOutcome;
        // Before the medium is changed, its folder must know the new piece.
        if (m_splitting && pause)
            flushFolder(FolderOf(m_job.PiecePath));
        if (m_job.Observer && !m_job.Observer->pieceDone(j))
            return j;
        m_pieceTotal += size;
        m_piecesDone = j;

        if (m_deletePieces) {
            // A piece goes only once the rebuilt file holds its bytes on disk.
            if (sizeOf(m_rebuild.get()) != m_pieceTotal
                || (!flushEachPiece && !flushData(m_rebuild.get())))
                return SizesDifferOutcome;
            if (removeFile(m_job.PiecePath))
                m_piecesDeleted = j;
            else
                noteNotDeleted(m_job.PiecePath);
        }
    }
    return 0;
}

int TransferRun::lockSeries()
{
    SeriesLock::State state;
    m_seriesLock = SeriesLock::take(m_job.PieceBase, m_ending, state);
    return state == SeriesLock::State::InUse ? InUseOutcome : 0;
}

bool TransferRun::releaseMedium()
{
    m_pieceFolder.reset();
    m_written.clear();
    m_firstOnMedium = m_piecesDone + 1;
    bool flushed = true;
    for (auto &entry : m_pieceVolumes) {
        if (entry.second && !flushVolume(entry.second.get()))
            flushed = false;
    }
    m_pieceVolumes.clear();
    return flushed;
}

int TransferRun::askWithMediumFree(const QString &text, TransferUi::Icon icon)
{
    if (!releaseMedium())
        return SizesDifferOutcome;
    return m_ui.askYesNo(text, Msg(ChangeDisketteMessage), icon) == TransferUi::Answer::No
               ? NotAllDiskettesOutcome
               : 0;
}

Descriptor TransferRun::openPiece(int j, int flags, struct stat &status, bool lookUpFolder)
{
    if (lookUpFolder && !m_pieceFolder) {
#ifdef O_PATH
        constexpr int LookUpOnly = O_PATH;
#else
        constexpr int LookUpOnly = O_RDONLY;
#endif
        m_pieceFolder = Descriptor(::open(QFile::encodeName(FolderOf(m_job.PieceBase)).constData(),
                                          LookUpOnly | O_DIRECTORY | O_CLOEXEC));
    }
    if (m_pieceFolder) {
        return openRegular(FileNamePart(m_job.PieceBase) + m_ending + QString::number(j), flags,
                           status, m_pieceFolder.get());
    }
    return openRegular(m_job.PiecePath, flags, status);
}

int TransferRun::finishSplit()
{
    if (sizeOf(m_big.get()) != m_pieceTotal)
        return SizesDifferOutcome;
    if (!m_deleteBig)
        return 0;

    // The big file goes only when every piece is on the disk, and is still
    // the file of its planned size that this split wrote (those on media
    // changed since were flushed before the change).
    for (const auto &entry : m_pieceVolumes) {
        if (!entry.second || !flushVolume(entry.second.get()))
            return SizesDifferOutcome;
    }
    for (int j = m_firstOnMedium; j <= m_job.PieceCount; ++j) {
        struct stat status;
        if (!statPath(PieceName(m_job.PieceBase, m_ending, j), status)
            || !identityOf(status).sameFileAs(m_pieceIdentities[size_t(j)])
            || qint64(status.st_size) != m_job.PieceSizes[j])
            return SizesDifferOutcome;
    }
    if (!identityOfPath(m_job.BigPath).sameFileAs(m_bigIdentity) || !removeFile(m_job.BigPath))
        noteNotDeleted(m_job.BigPath);
    return 0;
}

int TransferRun::finishJoin()
{
    if (sizeOf(m_rebuild.get()) != m_pieceTotal)
        return SizesDifferOutcome;
    if (::rename(QFile::encodeName(m_rebuildPath).constData(),
                 QFile::encodeName(m_bigTarget).constData())
        != 0)
        return BigFileNotCreatableOutcome;
    m_rebuildPath.clear();
    if (m_deletePieces)
        flushFolder(FolderOf(m_bigTarget));
    return 0;
}

int TransferRun::leaveBehind(int code)
{
    if (m_splitting || m_rebuildPath.isEmpty())
        return code;
    if (m_piecesDeleted == 0) {
        // Every piece is still there: the rebuilt file goes, and an old file
        // at the big file's path was never touched.
        m_rebuild.reset();
        removeFile(m_rebuildPath);
        return code;
    }
    // Pieces have gone: their bytes exist only in the rebuilt file, which is
    // kept holding exactly the pieces that were checked.
    if (::ftruncate(m_rebuild.get(), m_pieceTotal) == 0)
        flushData(m_rebuild.get());
    m_job.PartialPath = m_rebuildPath;
    m_job.PartialPieces = m_piecesDone;
    return code;
}

} // namespace

qint64 Convert::FileSize(const QString &path)
{
    struct stat status;
    const Descriptor file = openRegular(path, O_RDONLY, status);
    return file ? qint64(status.st_size) : -1;
}

qint64 Convert::FreeSpace(const QString &folder)
{
    const QString existing = NearestExistingFolder(folder);
    struct statvfs volume;
    if (::statvfs(QFile::encodeName(existing).constData(), &volume) != 0)
        return 0;
    const quint64 available = quint64(volume.f_bavail) * quint64(volume.f_frsize);
    return qint64(qMin<quint64>(available, quint64(std::numeric_limits<qint64>::max())));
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
    meetFileSizeLimitAsAnError();
    const bool splitting = direction == Direction::Split;
    SilentTransferUi silent;
    TransferRun run(*this, Ui ? *Ui : silent, splitting, bufferLimit, ending, pauseMode,
                    useFreeSpace && splitting, deletePieces && !splitting, deleteBig && splitting);
    return run.run();
}

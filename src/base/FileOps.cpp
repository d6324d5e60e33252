#include "base/FileOps.h"

#include "split/PieceNames.h"

#include <QFile>
#include <QHashFunctions>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace FileOps {

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void Descriptor::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

size_t qHash(const FileIdentity &identity, size_t seed)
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
// file is refused (errno EISDIR for a folder, 0 for the other kinds). Opening
// without blocking keeps a named pipe from halting the program; on a regular
// file the flag changes nothing else, so it stays. status receives the
// file's state at the opening. A relative path counts from the folder
// descriptor given, else from the working directory.
Descriptor openRegular(const QString &path, int flags, struct stat &status, int folder)
{
    if (path.isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    Descriptor file(fd);
    if (!file || ::fstat(fd, &status) != 0)
        return {};
    if (!S_ISREG(status.st_mode)) {
        file.reset();
        errno = S_ISDIR(status.st_mode) ? EISDIR : 0;
        return {};
    }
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
    return ::fstat(fd, &now) == 0 && unchangedBetween(status, now);
}

bool unchangedBetween(const struct stat &then, const struct stat &now)
{
    return now.st_size == then.st_size && now.st_mtim.tv_sec == then.st_mtim.tv_sec
           && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec && now.st_ctim.tv_sec == then.st_ctim.tv_sec
           && now.st_ctim.tv_nsec == then.st_ctim.tv_nsec;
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

qint64 deviceBytesWritten(int fd)
{
#ifdef Q_OS_LINUX
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return -1;
    // The seventh field of the device's statistics: 512-byte sectors written.
    char path[64];
    std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/stat", major(status.st_dev), minor(status.st_dev));
    const int stats = ::open(path, O_RDONLY | O_CLOEXEC);
    if (stats < 0)
        return -1;
    char text[512];
    const ssize_t length = ::read(stats, text, sizeof text - 1);
    ::close(stats);
    if (length <= 0)
        return -1;
    text[length] = '\0';
    const char *at = text;
    unsigned long long value = 0;
    for (int field = 1; field <= 7; ++field) {
        char *end = nullptr;
        value = std::strtoull(at, &end, 10);
        if (end == at)
            return -1;
        at = end;
    }
    return qint64(value) * 512;
#else
    Q_UNUSED(fd);
    return -1;
#endif
}

// Makes the entries of a folder (a file just created or renamed) durable.
bool flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result == 0 || error == EINVAL || error == EROFS;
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
    // Cut to its own size: a refusal leaves the blocks where they were, and
    // nothing else to do about it.
    const qint64 size = sizeOf(fd);
    if (size >= 0 && ::ftruncate(fd, off_t(size)) != 0)
        return;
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

bool holdsHoles(const struct stat &status)
{
    return qint64(status.st_blocks) * 512 < qint64(status.st_size);
}

bool removeFile(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

qint64 readBlockAt(int source, qint64 offset, char *buffer, qint64 n, int &error)
{
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(source, buffer + got, size_t(n - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            error = errno;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

qint64 readSome(int source, char *buffer, qint64 n, int &error)
{
    for (;;) {
        const ssize_t r = ::read(source, buffer, size_t(n));
        if (r >= 0)
            return r;
        if (errno != EINTR) {
            error = errno;
            return 0;
        }
    }
}

// Writes n bytes at the target's position (a stream's); returns how many
// the target took before refusing.
namespace {

// Writes n bytes with write(put) for the bytes from put on; returns how many
// the target took before refusing (error set; a write of nothing is a full disk).
template<typename Write>
qint64 writeAll(qint64 n, int &error, Write write)
{
    qint64 put = 0;
    while (put < n) {
        const ssize_t w = write(put);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            error = errno;
        else if (w == 0)
            error = ENOSPC;
        if (w <= 0)
            break;
        put += w;
    }
    return put;
}

} // namespace

qint64 writeBlock(int target, const char *buffer, qint64 n, int &error)
{
    return writeAll(n, error, [&](qint64 put) { return ::write(target, buffer + put, size_t(n - put)); });
}

qint64 writeBlockAt(int target, qint64 offset, const char *buffer, qint64 n, int &error)
{
    return writeAll(n, error, [&](qint64 put) {
        return ::pwrite(target, buffer + put, size_t(n - put), off_t(offset + put));
    });
}

qint64 copyInKernel(int source, qint64 sourceOffset, int target, qint64 targetOffset, qint64 n,
                    int &error)
{
    qint64 moved = 0;
#ifdef Q_OS_LINUX
    loff_t from = sourceOffset;
    loff_t to = targetOffset;
    while (moved < n) {
        const ssize_t r = ::copy_file_range(source, &from, target, &to, size_t(n - moved), 0);
        if (r > 0) {
            moved += r;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // Some filesystems answer 0 rather than an error when they cannot copy.
        error = r < 0 ? errno : from >= sizeOf(source) ? 0 : EOPNOTSUPP;
        break;
    }
#else
    Q_UNUSED(source);
    Q_UNUSED(sourceOffset);
    Q_UNUSED(target);
    Q_UNUSED(targetOffset);
    Q_UNUSED(n);
    error = ENOSYS;
#endif
    return moved;
}

bool mayHoldHoles(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0
           && qint64(status.st_blocks) * 512 < qint64(status.st_size);
}

// Asked of the file's own map (SEEK_DATA, SEEK_HOLE), which leaves its
// position wherever the answer lies: callers read and write at offsets.
qint64 runEnd(int fd, qint64 offset, bool &hole)
{
    hole = false;
    const qint64 size = sizeOf(fd);
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    const off_t data = ::lseek(fd, off_t(offset), SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
        hole = offset < size;   // a hole up to the end
        return qMax(size, offset);
    }
    if (data > offset) {
        hole = true;
        return qint64(data);
    }
    if (data == offset) {
        const off_t nextHole = ::lseek(fd, off_t(offset), SEEK_HOLE);
        if (nextHole > offset)
            return qMin(qint64(nextHole), qMax(size, offset));
    }
#else
    Q_UNUSED(fd);
#endif
    return qMax(size, offset);
}

void punchHole(int fd, qint64 offset, qint64 length)
{
#if defined(Q_OS_LINUX) && defined(FALLOC_FL_PUNCH_HOLE)
    if (length > 0)
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length));
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

bool flushRange(int fd, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    if (length <= 0)
        return true;
    int result;
    do {
        result = ::sync_file_range(fd, off_t(offset), off_t(length),
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE
                                       | SYNC_FILE_RANGE_WAIT_AFTER);
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == ESPIPE;
#else
    Q_UNUSED(offset);
    Q_UNUSED(length);
    return flushData(fd);
#endif
}

bool kernelCannotCopyHere(int error)
{
    switch (error) {
    case ENOSYS:
    case ENOTTY:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case EINVAL:
    case EBADF:
    case EXDEV:
    case ETXTBSY:
    case EPERM:    // a seccomp filter of a container or sandbox
    case EACCES:
        return true;
    default:
        return false;
    }
}

bool flushFile(const QString &path)
{
    struct stat status;
    const Descriptor file = openRegular(path, O_RDONLY, status);
    return file && flushData(file.get());
}

bool SameFile(const QString &first, const QString &second)
{
    return identityOfPath(first).sameFileAs(identityOfPath(second));
}

Untrusted untrustedFile(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return Untrusted::Link;
    if (!S_ISREG(status.st_mode))
        return Untrusted::NotRegular;
    if (status.st_uid != ::geteuid())
        return Untrusted::OtherOwner;
    if (status.st_nlink > 1)
        return Untrusted::MoreNames;
    return Untrusted::None;
}

Untrusted untrustedAt(const QString &path)
{
    struct stat status;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Untrusted::None;
    return untrustedFile(status);
}

FolderAndName openFolderOf(const QString &path)
{
#ifdef O_PATH
    constexpr int LookUpOnly = O_PATH;
#else
    constexpr int LookUpOnly = O_RDONLY;
#endif
    const QString folder = FolderOf(path);
    FolderAndName place;
    place.folder = Descriptor(::open(folder.isEmpty() ? "." : QFile::encodeName(folder).constData(),
                                     LookUpOnly | O_DIRECTORY | O_CLOEXEC));
    place.name = QFile::encodeName(FileNamePart(path));
    return place;
}

namespace {

int openNoFollow(int folder, const QByteArray &name, int flags)
{
    int fd;
    do {
        fd = ::openat(folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The errno that goes with a file refused for what it is.
int errorFor(Untrusted why, const struct stat &status)
{
    switch (why) {
    case Untrusted::Link:
        return ELOOP;
    case Untrusted::NotRegular:
        return S_ISDIR(status.st_mode) ? EISDIR : 0;
    case Untrusted::OtherOwner:
        return EPERM;
    case Untrusted::MoreNames:
        return EMLINK;
    case Untrusted::None:
        break;
    }
    return 0;
}

} // namespace

Descriptor openOwnFile(int folder, const QByteArray &name, int flags, struct stat &status,
                       Untrusted &why)
{
    why = Untrusted::None;
    Descriptor file(openNoFollow(folder, name, flags & ~O_CREAT & ~O_TRUNC));
    if (!file) {
        // O_NOFOLLOW refuses a link at the name with ELOOP.
        if (errno == ELOOP && ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(status.st_mode)) {
            why = Untrusted::Link;
            errno = ELOOP;
        }
        return {};
    }
    if (::fstat(file.get(), &status) != 0)
        return {};
    why = untrustedFile(status);
    if (why != Untrusted::None) {
        const int error = errorFor(why, status);
        file.reset();
        errno = error;
        return {};
    }
    // Emptied only once it is known to be the user's own.
    if ((flags & O_TRUNC) && ::ftruncate(file.get(), 0) != 0)
        return {};
    return file;
}

Descriptor createNewFile(int folder, const QByteArray &name, int flags)
{
    return Descriptor(openNoFollow(folder, name, flags | O_CREAT | O_EXCL));
}

Descriptor openToWriteAnew(int folder, const QByteArray &name, struct stat &status, Untrusted &found)
{
    found = Untrusted::None;
    // A few tries: someone else may put a file under the name between its
    // removal and the new one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Descriptor file(openNoFollow(folder, name, O_WRONLY | O_CREAT));
        if (file) {
            if (::fstat(file.get(), &status) != 0)
                return {};
            const Untrusted why = untrustedFile(status);
            if (why == Untrusted::None)
                return file;
            if (why == Untrusted::NotRegular) {
                file.reset();
                errno = errorFor(why, status);
                return {};
            }
            found = why;
        } else if (errno == ELOOP) {
            found = Untrusted::Link;
        } else {
            // A pipe without a reader, a device: said as what it is.
            const int error = errno;
            struct stat there;
            const bool other = ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
                               && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode);
            errno = other ? errorFor(Untrusted::NotRegular, there) : error;
            return {};
        }
        file.reset();
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno != ENOENT)
            return {};
        Descriptor made = createNewFile(folder, name);
        if (made)
            return ::fstat(made.get(), &status) == 0 ? std::move(made) : Descriptor();
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

bool truncateOwnFile(const QString &path, qint64 length)
{
    const FolderAndName place = openFolderOf(path);
    struct stat status;
    Untrusted why;
    const Descriptor file = place.folder ? openOwnFile(place.folder.get(), place.name, O_WRONLY, status, why)
                                         : Descriptor();
    return file && ::ftruncate(file.get(), off_t(length)) == 0;
}

bool stillNamedBy(int folder, const QByteArray &name, int fd)
{
    struct stat named;
    struct stat open;
    return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

mode_t currentUmask()
{
    // Linux tells it in the process's status; elsewhere it is read by
    // setting it, which is put back at once.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode, int &error)
{
    const FolderAndName place = openFolderOf(path);
    if (!place.folder || place.name.isEmpty()) {
        error = place.folder ? EISDIR : errno;
        return false;
    }
    // A folder under the name is never replaced, nor anything else that is
    // not a file; nor a file the user may not write.
    struct stat there;
    if (::fstatat(place.folder.get(), place.name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
            error = S_ISDIR(there.st_mode) ? EISDIR : EEXIST;
            return false;
        }
        if (S_ISREG(there.st_mode)
            && ::faccessat(place.folder.get(), place.name.constData(), W_OK, 0) != 0) {
            error = errno;
            return false;
        }
    }
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = '.' + place.name.left(200) + ".new" + QByteArray::number(::getpid())
                    + (attempt > 0 ? '-' + QByteArray::number(attempt) : QByteArray());
        file = createNewFile(place.folder.get(), temporary);
        if (!file && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    if (!file) {
        error = EEXIST;
        return false;
    }
    int writeError = 0;
    if (writeBlock(file.get(), bytes.constData(), bytes.size(), writeError) != bytes.size())
        error = writeError != 0 ? writeError : ENOSPC;
    else if (::fchmod(file.get(), mode & ~currentUmask() & 0777) != 0 || ::fsync(file.get()) != 0
             || ::renameat(place.folder.get(), temporary.constData(), place.folder.get(),
                           place.name.constData())
                    != 0)
        error = errno != 0 ? errno : EIO;
    else
        error = 0;
    if (error != 0) {
        ::unlinkat(place.folder.get(), temporary.constData(), 0);
        return false;
    }
    return true;
}

// Where a join rebuilds the big file: a new file beside it, in the same
// folder and so on the same filesystem, named after it and never one that
// exists already. Its name is cut short where the folder allows no longer
// one: the big file may bear the longest name there is.
qint64 fileSize(const QString &path)
{
    struct stat status;
    const Descriptor file = openRegular(path, O_RDONLY, status);
    return file ? qint64(status.st_size) : -1;
}

long longestNameIn(const QString &folder)
{
    errno = 0;
    const long longest = ::pathconf(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                                    _PC_NAME_MAX);
    return longest > 0 ? longest : 255;
}

QString partialFileName(const QString &bigPath, int attempt, long longestName)
{
    const QString name = FileNamePart(bigPath);
    const QString folderPart = bigPath.left(bigPath.size() - name.size());
    QString ending = QStringLiteral(".partial");
    if (attempt > 1)
        ending += QString::number(attempt);
    // A medium that counts a name's characters (FAT, NTFS) takes 255 of
    // them, whatever its bytes.
    constexpr qsizetype MostCharacters = 255;
    QString stem = name;
    while (stem.size() > 1
           && (stem.size() + ending.size() > MostCharacters
               || QFile::encodeName(stem + ending).size() > longestName))
        stem.chop(stem.back().isLowSurrogate() && stem.size() > 2 ? 2 : 1);
    return folderPart + stem + ending;
}

Descriptor createRebuildFile(const QString &bigPath, QString &created, int &error, Descriptor *folder)
{
    FolderAndName place = openFolderOf(bigPath);
    if (!place.folder) {
        error = errno;
        return {};
    }
    const long longest = longestNameIn(FolderOf(bigPath));
    for (int attempt = 1; attempt <= MostPartialFiles;) {
        const QString name = partialFileName(bigPath, attempt, longest);
        // Read too: pieces left out of a join are rebuilt from the others' bytes in it.
        Descriptor file = createNewFile(place.folder.get(), QFile::encodeName(FileNamePart(name)), O_RDWR);
        if (file) {
            created = name;
            if (folder)
                *folder = std::move(place.folder);
            return file;
        }
        if (errno != EEXIST && errno != EINTR) {
            error = errno;
            break;
        }
        if (errno == EEXIST)
            ++attempt;
    }
    return {};
}

} // namespace FileOps

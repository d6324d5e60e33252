#pragma once

#include <QString>
#include <QtGlobal>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

// The engine's dealings with the system's files, one call each: descriptors
// that close themselves, which file a path really is, opening without
// blocking, advisory locks, flushing, setting blocks aside, reading and
// writing whole blocks, and the kernel's own copy with the errors after
// which it gives way to reading and writing. Every failure leaves the
// system's reason (errno) where the caller can keep it.
namespace FileOps {

// An open file descriptor, closed when it goes.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset();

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
size_t qHash(const FileIdentity &identity, size_t seed = 0);

FileIdentity identityOf(const struct stat &status);
bool statPath(const QString &path, struct stat &status);
FileIdentity identityOfPath(const QString &path);
// Whether two paths name one existing file: a link, or another spelling.
bool SameFile(const QString &first, const QString &second);

// Opens a regular file with the given flags, never blocking on a named pipe
// or a device; anything that is not a regular file is refused, with errno
// EISDIR for a folder and 0 for the other kinds (a pipe, a socket, a
// device), which have no errno of their own. status receives the file's
// state at the opening. A relative path counts from the folder descriptor
// given, else from the working directory.
Descriptor openRegular(const QString &path, int flags, struct stat &status, int folder = AT_FDCWD);

// Takes the advisory lock that keeps two transfers off one file, opened from
// path. False when another open file holds it, and when the file is no
// longer the one at path. A filesystem without locks does not stop it.
bool lockFile(int fd, const QString &path);

qint64 sizeOf(int fd);
// Whether the open file is still as it was when status was taken: same
// size, no change to its bytes since.
bool unchangedSince(int fd, const struct stat &status);

// Brings the file's bytes to the disk; false when the disk did not take them.
bool flushData(int fd);
// Brings the bytes of the file at path to the disk; false when it cannot be
// opened or the disk did not take them.
bool flushFile(const QString &path);
// Brings everything written to the volume holding fd to the disk.
bool flushVolume(int fd);
// Makes the entries of a folder (a file just created or renamed) durable.
void flushFolder(const QString &folder);

// Whether the volume holding fd takes a file's bytes faster into blocks set
// aside for them in one go (ext2, ext3 and ext4).
bool reservingSpeedsUp(int fd);
// Setting blocks aside pays only for large writes: every write into them
// updates the file's size on disk, which a write of a few KiB does not earn
// back (32,760 one-byte pieces joined 30 % slower so; from 64 KiB a write it
// pays).
inline constexpr qint64 SmallestWriteIntoReserve = qint64(64) << 10;
// Sets aside the blocks for length bytes from offset on, leaving the size
// alone. Only a help: a failure changes nothing.
void reserveSpace(int fd, qint64 offset, qint64 length);
// Gives back blocks set aside beyond the end of a file left shorter than planned.
void releaseReserve(int fd);

// A limit on the size of a file (ulimit -f) is met like a full disk, with
// EFBIG from the write that passes it, instead of its signal.
void meetFileSizeLimitAsAnError();

bool removeFile(const QString &path);

// Reads what a stream has, up to n bytes, waiting only for the first one;
// 0 at its end or on an error, which sets error.
qint64 readSome(int source, char *buffer, qint64 n, int &error);
// Writes n bytes at the target's position (a stream's); returns how many
// the target took before refusing (error set).
qint64 writeBlock(int target, const char *buffer, qint64 n, int &error);

// Reads up to n bytes from offset on; fewer only at the end of the file or
// on an error, which sets error. The file's position is left alone.
qint64 readBlockAt(int source, qint64 offset, char *buffer, qint64 n, int &error);
// Writes n bytes at offset; returns how many the target took before
// refusing (error set).
qint64 writeBlockAt(int target, qint64 offset, const char *buffer, qint64 n, int &error);

// Lets the kernel move up to n bytes from source at sourceOffset to target
// at targetOffset (on btrfs and XFS by sharing the blocks). Returns the
// bytes moved: fewer than n when the source ends or the call failed, which
// sets error (0 when the source ended, or the kernel gave up without a
// reason).
qint64 copyInKernel(int source, qint64 sourceOffset, int target, qint64 targetOffset, qint64 n,
                    int &error);

// Whether the file may hold holes: fewer blocks than its size needs.
bool mayHoldHoles(int fd);
// Where the run of data or of a hole at offset ends (the next hole or the
// next data, at most at the end of the file), and whether it is a hole.
// Where the system cannot tell, everything counts as data.
qint64 runEnd(int fd, qint64 offset, bool &hole);
// Gives up the blocks of length bytes from offset on, leaving a hole (a
// target whose blocks were set aside keeps none where the source has a hole).
void punchHole(int fd, qint64 offset, qint64 length);
// Waits until the bytes from offset on, length of them, have reached the
// device, starting their write if it was still to come; false when the
// device did not take them.
bool flushRange(int fd, qint64 offset, qint64 length);

// Whether an error of the kernel's copy means only that it cannot copy
// between these files here (as cp reads it), not that the target is full
// or broken: the bytes then go through the program.
bool kernelCannotCopyHere(int error);

// How many partly rebuilt files of one big file there may be beside it.
constexpr int MostPartialFiles = 100;
// The longest file name the folder takes, in bytes of the file name
// encoding (255 where it cannot be told).
long longestNameIn(const QString &folder);
// The path of the attempt-th (1..MostPartialFiles) file a join rebuilds the
// big file at bigPath in, beside it: NAME.partial, NAME.partial2, ... The
// big file's name is shortened (to one character at the least) so that the
// whole name fits a folder that takes names of longestName bytes, and 255
// characters. Whoever makes one and whoever looks for one names it so.
QString partialFileName(const QString &bigPath, int attempt, long longestName);
// Creates the file a join rebuilds the big file in, the first of the
// partial file names that is free; created receives its path.
Descriptor createRebuildFile(const QString &bigPath, QString &created, int &error);

} // namespace FileOps

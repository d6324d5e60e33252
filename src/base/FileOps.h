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
    // Hands the descriptor over: the caller closes it.
    int release() { return std::exchange(m_fd, -1); }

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
// Whether the file has fewer blocks than its size needs: it holds holes.
bool holdsHoles(const struct stat &status);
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
// size, no change to its bytes since, its modification time set back or not
// (the change time cannot be).
bool unchangedSince(int fd, const struct stat &status);
// Whether the file seen as now is as it was seen as then: the same size,
// modification and change time (the same file is the caller's to know).
bool unchangedBetween(const struct stat &then, const struct stat &now);

// Brings the file's bytes to the disk; false when the disk did not take them.
bool flushData(int fd);
// Brings the bytes of the file at path to the disk; false when it cannot be
// opened or the disk did not take them.
bool flushFile(const QString &path);
// Brings everything written to the volume holding fd to the disk.
bool flushVolume(int fd);
// The bytes the block device holding fd's volume has written since it came
// up, by all programs; -1 where the volume lies on no block device of its
// own (a network or user-space filesystem, btrfs, an overlay).
qint64 deviceBytesWritten(int fd);
// Makes the entries of a folder (a file just created or renamed) durable;
// false when the disk did not take them. A folder that cannot be opened, or
// whose filesystem flushes no folder, is not flushed and not failed.
bool flushFolder(const QString &folder);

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

// --- The files the program writes or adopts ---
//
// What lies in a folder never steers a write. A file is written, or taken
// over to be written on (a partly rebuilt file), only when it is a regular
// file of this user's with one name, opened without following a link at its
// name, by its name in the folder that was looked at; a name holding
// anything else is replaced by a new file or refused.

// What keeps a file from being written or taken over.
enum class Untrusted {
    None,         // a regular file of this user's with one name
    Link,         // a symbolic link: writing through it would write where it points
    NotRegular,   // a folder, a pipe, a socket, a device
    OtherOwner,   // another user's file: that user could still change it
    MoreNames,    // one of several names of a file (hard links): the others would change too
};

// How a file's state, taken without following a link (lstat, or fstat of a
// file opened with O_NOFOLLOW), rates.
Untrusted untrustedFile(const struct stat &status);
// How whatever lies at path rates, looked at without following a link
// there; None also when nothing is there.
Untrusted untrustedAt(const QString &path);

// The folder of a path, opened only to look names up in, and the path's
// last part: every later step on that name goes through the one folder
// looked at, whatever is renamed above it meanwhile.
struct FolderAndName
{
    Descriptor folder;
    QByteArray name;
};
FolderAndName openFolderOf(const QString &path);

// Opens an existing file to write on or take over, by name in folder and
// without following a link there: refused (an invalid descriptor) when it
// is not a regular file of this user's with one name, and why says what it
// is (None when it could not be opened at all: errno says why). status
// receives its state.
Descriptor openOwnFile(int folder, const QByteArray &name, int flags, struct stat &status,
                       Untrusted &why);

// Creates a new file under name in folder, never one that is there (a link
// or a dangling link counts as there): the usual mode 0666 less the umask.
Descriptor createNewFile(int folder, const QByteArray &name, int flags = O_WRONLY);

// Opens the file under name in folder to write it anew, never through
// anything that lies there: a regular file of this user's with one name is
// opened as it is (not emptied); a link, another user's file or one of
// several names is removed and a new file made in its place. A folder, a
// pipe, a socket or a device is refused (errno EISDIR for a folder, 0 for
// the others). found says what lay there before; status receives the state
// of the file opened.
Descriptor openToWriteAnew(int folder, const QByteArray &name, struct stat &status, Untrusted &found);

// Cuts the file at path to length bytes when it is a regular file of this
// user's with one name (opened without following a link); false otherwise.
bool truncateOwnFile(const QString &path, qint64 length);

// Whether name in folder still names the open file itself (not a link to
// it, not a file put there meanwhile).
bool stillNamedBy(int folder, const QByteArray &name, int fd);

// Writes bytes as the file at path: into a new file of this user's beside
// it, brought to the disk, which then takes the name over, replacing
// whatever lay under it (a link is replaced itself, never followed; a
// folder, a device and a file the user may not write are not). mode less
// the umask. False with error set when the bytes could not be written
// whole; then the name is left as it was and nothing half-written stays.
bool writeNewFile(const QString &path, const QByteArray &bytes, mode_t mode, int &error);

// The umask of the process, read without changing it for other threads.
mode_t currentUmask();

// Size of a regular file in bytes, or -1 when it cannot be opened for reading.
qint64 fileSize(const QString &path);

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
// Creates the file a join rebuilds the big file in, beside it and named
// after it, never one that exists (nor a link); created receives its path
// and folder, when given, the folder it was made in.
Descriptor createRebuildFile(const QString &bigPath, QString &created, int &error,
                             Descriptor *folder = nullptr);

} // namespace FileOps

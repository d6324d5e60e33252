/* Preloaded into a program under test: the files it writes lie on a device
 * of SNABBER_TEST_DEVICE_RATE bytes per second (0: as fast as memory). The
 * bytes the program puts into files (copy_file_range, pwrite) count as
 * written to memory only; a flush (sync_file_range, fdatasync, fsync,
 * syncfs) takes as long as the device needs for those it finds there, and
 * is otherwise not made. Each flush is logged to SNABBER_TEST_FLUSH_LOG as
 * "range N", "file N" or "volume N", N being the bytes it found not yet on
 * the device; at exit "left N" tells what was never flushed. A device with
 * a cache (SNABBER_TEST_DEVICE_BURST bytes) takes that many at once, the
 * cache emptying itself at the device's rate. A flush of the volume also
 * finds SNABBER_TEST_DEVICE_OTHERS bytes that other programs wrote there,
 * and takes as long as the device needs for them too. The device's
 * statistics (/sys/dev/block/M:N/stat) count every byte a flush brought to
 * it, unless SNABBER_TEST_DEVICE_STATS is 0 (a volume on no block device of
 * its own: a network filesystem). What the
 * program says on standard error (a question, when it asks one) is logged
 * as "said N", each file it deletes as "delete N", N being the bytes of all
 * files not yet on the device then. */
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {

using FileKey = std::pair<dev_t, ino_t>;

// Never destroyed: they are still wanted when the program's exit is logged.
std::mutex &lock()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

// Bytes in memory per file, not yet on the device.
std::map<FileKey, long long> &inMemory()
{
    static auto *bytes = new std::map<FileKey, long long>;
    return *bytes;
}

bool keyOf(int fd, FileKey &key)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    key = {status.st_dev, status.st_ino};
    return true;
}

void wrote(int fd, long long bytes)
{
    FileKey key;
    if (bytes > 0 && keyOf(fd, key)) {
        const std::lock_guard<std::mutex> guard(lock());
        inMemory()[key] += bytes;
    }
}

void note(const char *kind, long long bytes)
{
    const char *path = getenv("SNABBER_TEST_FLUSH_LOG");
    if (!path)
        return;
    const int log = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
        return;
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %lld\n", kind, bytes);
    if (length > 0 && write(log, line, size_t(length)) < 0) {
    }
    close(log);
}

double now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Of the bytes a flush finds, those the device's cache takes at once: it
// holds SNABBER_TEST_DEVICE_BURST bytes and empties itself at the device's
// rate meanwhile.
long long takenByCache(long long bytes, double perSecond)
{
    const char *burst = getenv("SNABBER_TEST_DEVICE_BURST");
    const double size = burst ? atof(burst) : 0;
    if (size <= 0)
        return 0;
    static double free = -1;
    static double last = 0;
    const std::lock_guard<std::mutex> guard(lock());
    const double at = now();
    free = free < 0 ? size : free + (at - last) * perSecond;
    if (free > size)
        free = size;
    last = at;
    const double taken = double(bytes) < free ? double(bytes) : free;
    free -= taken;
    return (long long)taken;
}

// The bytes flushes brought to the device so far.
long long &deviceWritten()
{
    static long long bytes = 0;
    return bytes;
}

// The device takes the bytes found (and others, those of other programs):
// as long as it needs for those its cache does not take.
int flushed(const char *kind, long long bytes, long long others = 0)
{
    note(kind, bytes);
    bytes += others;
    {
        const std::lock_guard<std::mutex> guard(lock());
        deviceWritten() += bytes;
    }
    const char *rate = getenv("SNABBER_TEST_DEVICE_RATE");
    const double perSecond = rate ? atof(rate) : 0;
    if (perSecond > 0 && bytes > 0) {
        const double seconds = double(bytes - takenByCache(bytes, perSecond)) / perSecond;
        struct timespec pause;
        pause.tv_sec = time_t(seconds);
        pause.tv_nsec = long((seconds - double(pause.tv_sec)) * 1e9);
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
    return 0;
}

long long notOnDevice()
{
    long long bytes = 0;
    const std::lock_guard<std::mutex> guard(lock());
    for (const auto &entry : inMemory())
        bytes += entry.second;
    return bytes;
}

long long takeFile(int fd, long long most)
{
    FileKey key;
    if (!keyOf(fd, key))
        return 0;
    const std::lock_guard<std::mutex> guard(lock());
    auto found = inMemory().find(key);
    if (found == inMemory().end())
        return 0;
    const long long taken = most < found->second ? most : found->second;
    found->second -= taken;
    return taken;
}

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The device's statistics, as the kernel shows them, with the bytes the
// flushes brought to it as the sectors written.
int deviceStatistics()
{
    long long written;
    {
        const std::lock_guard<std::mutex> guard(lock());
        written = deviceWritten();
    }
    char text[256];
    const int length = snprintf(text, sizeof text, "0 0 0 0 0 0 %lld 0 0 0 0 0 0 0 0 0 0\n", written / 512);
    const int fd = memfd_create("stat", MFD_CLOEXEC);
    if (fd < 0 || length <= 0 || write(fd, text, size_t(length)) != length || lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    return fd;
}

bool isDeviceStatistics(const char *path)
{
    const size_t length = strlen(path);
    return strncmp(path, "/sys/dev/block/", 15) == 0 && length > 5 && strcmp(path + length - 5, "/stat") == 0;
}

bool statisticsShown()
{
    const char *shown = getenv("SNABBER_TEST_DEVICE_STATS");
    return !shown || strcmp(shown, "0") != 0;
}

using Opener = int (*)(const char *, int, ...);

// open and open64: the device's statistics from the model (or none, where
// they are not to be had), any other file as the system opens it.
int opened(Opener real, const char *path, int flags, va_list arguments)
{
    if (isDeviceStatistics(path)) {
        if (statisticsShown())
            return deviceStatistics();
        errno = ENOENT;
        return -1;
    }
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
    return real(path, flags, mode);
}

} // namespace

extern "C" {

ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t length,
                        unsigned int flags)
{
    using Real = ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned int);
    static const Real real = next<Real>("copy_file_range");
    const ssize_t moved = real(in, inOffset, out, outOffset, length, flags);
    wrote(out, moved);
    return moved;
}

ssize_t pwrite(int fd, const void *buffer, size_t length, off_t offset)
{
    using Real = ssize_t (*)(int, const void *, size_t, off_t);
    static const Real real = next<Real>("pwrite");
    const ssize_t put = real(fd, buffer, length, offset);
    wrote(fd, put);
    return put;
}

ssize_t pwrite64(int fd, const void *buffer, size_t length, off64_t offset)
{
    using Real = ssize_t (*)(int, const void *, size_t, off64_t);
    static const Real real = next<Real>("pwrite64");
    const ssize_t put = real(fd, buffer, length, offset);
    wrote(fd, put);
    return put;
}

int sync_file_range(int fd, off64_t, off64_t length, unsigned int)
{
    return flushed("range", takeFile(fd, length > 0 ? length : (1LL << 62)));
}

int fdatasync(int fd)
{
    return flushed("file", takeFile(fd, 1LL << 62));
}

int fsync(int fd)
{
    return flushed("file", takeFile(fd, 1LL << 62));
}

int syncfs(int)
{
    long long found = 0;
    {
        const std::lock_guard<std::mutex> guard(lock());
        for (auto &entry : inMemory()) {
            found += entry.second;
            entry.second = 0;
        }
    }
    const char *others = getenv("SNABBER_TEST_DEVICE_OTHERS");
    return flushed("volume", found, others ? atoll(others) : 0);
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    static const Opener real = next<Opener>("open");
    const int fd = opened(real, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    static const Opener real = next<Opener>("open64");
    const int fd = opened(real, path, flags, arguments);
    va_end(arguments);
    return fd;
}

size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    using Real = size_t (*)(const void *, size_t, size_t, FILE *);
    static const Real real = next<Real>("fwrite");
    if (stream == stderr)
        note("said", notOnDevice());
    return real(data, size, count, stream);
}

int unlink(const char *path)
{
    using Real = int (*)(const char *);
    static const Real real = next<Real>("unlink");
    note("delete", notOnDevice());
    return real(path);
}

__attribute__((destructor)) static void reportLeft()
{
    note("left", notOnDevice());
}
}

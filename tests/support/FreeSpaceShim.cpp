/* Preloaded into a program under test: the volume of the folder named by
 * SNABBER_TEST_MEDIUM reports SNABBER_TEST_CAPACITY bytes less the bytes of
 * the files in that folder as free, as a small removable medium would. Every
 * other path is measured as usual. */
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

extern "C" {

static int onMedium(const char *path, const char *medium)
{
    size_t n = strlen(medium);
    return strncmp(path, medium, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

static long long usedOn(const char *medium)
{
    long long used = 0;
    DIR *folder = opendir(medium);
    if (!folder)
        return 0;
    struct dirent *entry;
    while ((entry = readdir(folder)) != NULL) {
        struct stat status;
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode))
            used += static_cast<long long>(status.st_size);
    }
    closedir(folder);
    return used;
}

int statvfs(const char *path, struct statvfs *volume)
{
    static int (*real)(const char *, struct statvfs *);
    if (!real)
        real = reinterpret_cast<int (*)(const char *, struct statvfs *)>(dlsym(RTLD_NEXT, "statvfs"));
    int result = real(path, volume);
    const char *medium = getenv("SNABBER_TEST_MEDIUM");
    const char *capacity = getenv("SNABBER_TEST_CAPACITY");
    if (result == 0 && medium && capacity && onMedium(path, medium)) {
        long long free = atoll(capacity) - usedOn(medium);
        if (free < 0)
            free = 0;
        volume->f_frsize = 1;
        volume->f_bsize = 1;
        volume->f_bavail = static_cast<fsblkcnt_t>(free);
        volume->f_bfree = static_cast<fsblkcnt_t>(free);
    }
    return result;
}

int statvfs64(const char *path, struct statvfs64 *volume)
{
    static_assert(sizeof(struct statvfs64) == sizeof(struct statvfs));
    return statvfs(path, reinterpret_cast<struct statvfs *>(volume));
}

} // extern "C"

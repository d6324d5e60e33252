/* Preloaded into a program under test: once a hidden rebuilt piece
 * (".NAME.rebuilt") has been made and checked, the first time the program
 * looks its name up (fstatat) or renames it, something else takes the name
 * first, as another process in a shared folder could put it there. With
 * SNABBER_TEST_SWAP_REBUILT=file it is another file of the user's
 * ("intruder"), with =link a symbolic link to the file named by
 * SNABBER_TEST_SWAP_TARGET. Every call then goes on as the program made it. */
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> swapped{false};

bool isRebuiltName(const char *path)
{
    if (!path)
        return false;
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    const size_t length = strlen(name);
    constexpr char Ending[] = ".rebuilt";
    return name[0] == '.' && length > sizeof Ending - 1
           && strcmp(name + length - (sizeof Ending - 1), Ending) == 0;
}

// The path of name as seen from the folder descriptor.
std::string pathOf(int folder, const char *name)
{
    if (name[0] == '/' || folder == AT_FDCWD)
        return name;
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t got = readlink(link, target, sizeof target - 1);
    if (got <= 0)
        return name;
    target[got] = '\0';
    return std::string(target) + '/' + name;
}

void swapOnce(int folder, const char *name)
{
    const char *kind = getenv("SNABBER_TEST_SWAP_REBUILT");
    if (!kind || !isRebuiltName(name) || swapped.exchange(true))
        return;
    const std::string path = pathOf(folder, name);
    const std::string other = path + ".intruder";
    if (strcmp(kind, "link") == 0) {
        const char *target = getenv("SNABBER_TEST_SWAP_TARGET");
        if (!target || symlink(target, other.c_str()) != 0)
            return;
    } else {
        const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const char bytes[] = "intruder";
        if (write(fd, bytes, sizeof bytes - 1) < 0) {
            close(fd);
            return;
        }
        close(fd);
    }
    syscall(SYS_renameat, AT_FDCWD, other.c_str(), AT_FDCWD, path.c_str());
}

template<typename Function>
Function next(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" {

int rename(const char *from, const char *to)
{
    swapOnce(AT_FDCWD, from);
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    swapOnce(fromFolder, from);
    return static_cast<int>(syscall(SYS_renameat, fromFolder, from, toFolder, to));
}

int fstatat(int folder, const char *name, struct stat *status, int flags)
{
    swapOnce(folder, name);
    static const auto real = next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return real(folder, name, status, flags);
}

int fstatat64(int folder, const char *name, struct stat64 *status, int flags)
{
    swapOnce(folder, name);
    static const auto real = next<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    return real(folder, name, status, flags);
}
}

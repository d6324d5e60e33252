/* Preloaded into a program under test: copy_file_range fails with the
 * error named by SNABBER_TEST_COPY_ERROR (EPERM, ENOSYS, EXDEV, ENOSPC,
 * EIO), as a sandbox's filter, an old kernel, a full or a broken disk
 * would make it. Reads and writes are left alone. */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

static int errorNamed(const char *name)
{
    static const struct { const char *name; int error; } errors[] = {
        {"EPERM", EPERM}, {"ENOSYS", ENOSYS}, {"EXDEV", EXDEV}, {"ENOSPC", ENOSPC}, {"EIO", EIO},
    };
    for (const auto &entry : errors) {
        if (name && strcmp(name, entry.name) == 0)
            return entry.error;
    }
    return EPERM;
}

ssize_t copy_file_range(int, loff_t *, int, loff_t *, size_t, unsigned int)
{
    errno = errorNamed(getenv("SNABBER_TEST_COPY_ERROR"));
    return -1;
}
}

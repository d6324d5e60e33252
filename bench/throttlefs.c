// A slow device for the benchmark: a FUSE filesystem with one file, an
// image kept in a backing file, whose writes pass a token bucket of a given
// rate. A loop device on that file, with a filesystem on it, then behaves
// as a USB stick does: the system takes writes into memory at once, and
// they reach the image at the bucket's rate only.
//
//   throttlefs BACKING BYTES_PER_SECOND MOUNTPOINT [FUSE OPTIONS]
//
// The mount point shows the image as "disk.img". Reads and everything else
// pass unthrottled. There is no writeback cache and every open is direct,
// so that each write the loop device makes comes to this program at once
// and is held until the bucket allows it. A flush of the image is a no-op:
// what this program has taken is on the "device".

#define FUSE_USE_VERSION 35
#define _GNU_SOURCE

#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char image_path[] = "/disk.img";
static int backing = -1;
static double rate = 20e6;               // bytes per second
static const double burst = 64 * 1024;    // bytes the bucket holds when idle
static double next_free = 0;              // when the bucket is empty again, in seconds
static pthread_mutex_t bucket = PTHREAD_MUTEX_INITIALIZER;

static double now_seconds(void)
{
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    return (double)at.tv_sec + (double)at.tv_nsec / 1e9;
}

// Waits until the bucket has room for bytes: each write takes its share of
// the rate, and an idle bucket fills up to burst only.
static void take_from_bucket(size_t bytes)
{
    pthread_mutex_lock(&bucket);
    const double now = now_seconds();
    if (next_free < now - burst / rate)
        next_free = now - burst / rate;
    next_free += (double)bytes / rate;
    const double wait = next_free - now;
    pthread_mutex_unlock(&bucket);
    if (wait > 0) {
        struct timespec pause;
        pause.tv_sec = (time_t)wait;
        pause.tv_nsec = (long)((wait - (double)pause.tv_sec) * 1e9);
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

static void *throttle_init(struct fuse_conn_info *conn, struct fuse_config *config)
{
    conn->want &= ~FUSE_CAP_WRITEBACK_CACHE;
    conn->max_write = 1 << 20;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    return NULL;
}

static int throttle_getattr(const char *path, struct stat *status, struct fuse_file_info *file)
{
    (void)file;
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, image_path) != 0)
        return -ENOENT;
    struct stat backing_status;
    if (fstat(backing, &backing_status) != 0)
        return -errno;
    status->st_mode = S_IFREG | 0644;
    status->st_nlink = 1;
    status->st_size = backing_status.st_size;
    status->st_blocks = backing_status.st_blocks;
    status->st_mtim = backing_status.st_mtim;
    return 0;
}

static int throttle_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                            struct fuse_file_info *file, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)file;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    fill(buffer, image_path + 1, NULL, 0, 0);
    return 0;
}

static int throttle_open(const char *path, struct fuse_file_info *file)
{
    if (strcmp(path, image_path) != 0)
        return -ENOENT;
    file->direct_io = 1;
    file->keep_cache = 0;
    return 0;
}

static int throttle_read(const char *path, char *buffer, size_t size, off_t offset,
                         struct fuse_file_info *file)
{
    (void)path;
    (void)file;
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(backing, buffer + done, size - done, offset + (off_t)done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? (int)done : -errno;
        if (got == 0)
            break;
        done += (size_t)got;
    }
    return (int)done;
}

static int throttle_write(const char *path, const char *buffer, size_t size, off_t offset,
                          struct fuse_file_info *file)
{
    (void)path;
    (void)file;
    take_from_bucket(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t put = pwrite(backing, buffer + done, size - done, offset + (off_t)done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return done > 0 ? (int)done : -errno;
        done += (size_t)put;
    }
    return (int)done;
}

static int throttle_truncate(const char *path, off_t size, struct fuse_file_info *file)
{
    (void)file;
    if (strcmp(path, image_path) != 0)
        return -ENOENT;
    return ftruncate(backing, size) == 0 ? 0 : -errno;
}

static int throttle_fsync(const char *path, int data_only, struct fuse_file_info *file)
{
    (void)path;
    (void)data_only;
    (void)file;
    return 0;
}

static int throttle_fallocate(const char *path, int mode, off_t offset, off_t length,
                              struct fuse_file_info *file)
{
    (void)path;
    (void)file;
    return fallocate(backing, mode, offset, length) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .init = throttle_init,
    .getattr = throttle_getattr,
    .readdir = throttle_readdir,
    .open = throttle_open,
    .read = throttle_read,
    .write = throttle_write,
    .truncate = throttle_truncate,
    .fsync = throttle_fsync,
    .fallocate = throttle_fallocate,
};

int main(int argc, char *argv[])
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s BACKING BYTES_PER_SECOND MOUNTPOINT [FUSE OPTIONS]\n", argv[0]);
        return 2;
    }
    backing = open(argv[1], O_RDWR | O_CLOEXEC);
    if (backing < 0) {
        perror(argv[1]);
        return 1;
    }
    char *end = NULL;
    rate = strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(rate > 0)) {
        fprintf(stderr, "%s: not a rate in bytes per second: %s\n", argv[0], argv[2]);
        return 2;
    }
    // FUSE sees the program's name, the mount point and the options.
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &operations, NULL);
}

/* Whole small files, stamps, locks and temporary files on a POSIX system. */
#include "platform/os.h"
#include "platform/wince_internal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <string>

/* Opened without blocking, so that a FIFO or a device at the path cannot
 * hold the program; then refused unless it is a regular file (a folder
 * opened for writing is refused so too, as the other sides refuse it). */
static int os_open_regular(const char *path, int flags, mode_t mode) {
    int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0 && errno == EISDIR)
        errno = EINVAL;
    if (fd < 0)
        return -1;
    struct stat status;
    int failed = fstat(fd, &status) != 0;
    if (failed || !S_ISREG(status.st_mode)) {
        int saved = failed ? errno : EINVAL;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int os_read_file(const char *path, size_t limit, char **bytes, size_t *size) {
    int fd = os_open_regular(path, O_RDONLY, 0);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || (uint64_t)status.st_size > limit) {
        int saved = errno;
        close(fd);
        errno = (uint64_t)status.st_size > limit ? EFBIG : saved;
        return -1;
    }
    /* The file may grow while it is read: one byte beyond the limit tells. */
    size_t capacity = (size_t)status.st_size + 1, used = 0;
    // The spare byte in capacity lets the end of the file be seen without growing: a file of 10
    // bytes gets capacity 11, the first read returns 10 and the next asks for 1 and gets 0. The
    // further byte allocated here is for the closing NUL.
    char *buffer = (char *)malloc(capacity + 1);
    while (buffer) {
        if (used == capacity) {
            if (used > limit)
                break;
            // Doubling stops at limit + 1, enough to prove the file too long. With limit 100 and a
            // file first seen at 29 bytes, capacity goes 30, 60, 101.
            capacity = capacity * 2 < limit + 1 ? capacity * 2 : limit + 1;
            // A failed realloc leaves the old block allocated, so buffer must keep pointing at it
            // for the free below.
            char *grown = (char *)realloc(buffer, capacity + 1);
            if (!grown)
                break;
            buffer = grown;
        }
        ssize_t got = read(fd, buffer + used, capacity - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The caller's bytes and size are set on this path alone; after a failure they hold
            // what they held before.
            if (got == 0 && used <= limit) {
                close(fd);
                buffer[used] = '\0';
                *bytes = buffer;
                *size = used;
                return 0;
            }
            break;
        }
        used += (size_t)got;
    }
    int saved = buffer ? (used > limit ? EFBIG : errno) : ENOMEM;
    free(buffer);
    close(fd);
    errno = saved;
    return -1;
}

static int os_write_all(int fd, const void *bytes, size_t size) {
    const char *at = (const char *)bytes;
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        at += n;
        size -= (size_t)n;
    }
    return 0;
}

/* The temporary file of os_replace_file is path with this and mkstemp's six
 * characters after it, so that os_remove_leftovers knows its own. */
#define OS_LEFTOVER_MARK ".tmp."

/* How many links are followed before a path is taken for a loop (ELOOP), as
 * the kernel counts them. */
#define OS_LINKS_MAX 40

/* The file path names once its symbolic links are followed, for free(): a
 * file replaced through a link is replaced where the link points, so that
 * the link stays one. A link to nothing yet names the file to be made;
 * a path that is no link is itself. Null with errno ELOOP, ENAMETOOLONG,
 * ENOMEM. */
static char *os_link_target(const char *path) {
    std::string target = path;
    for (int links = 0;; links++) {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return strdup(target.c_str());
        if (links == OS_LINKS_MAX) {
            errno = ELOOP;
            return NULL;
        }
        char next[OS_PATH_MAX];
        ssize_t got = readlink(target.c_str(), next, sizeof next);
        if (got < 0)
            return NULL;
        if ((size_t)got >= sizeof next) {
            errno = ENAMETOOLONG;
            return NULL;
        }
        next[got] = '\0';
        size_t slash = target.rfind('/');
        if (next[0] == '/' || slash == std::string::npos)
            target = next;
        else
            target = target.substr(0, slash + 1) + next;
    }
}

/* The catchable signals are held back while the temporary file exists, so
 * that no signal (a second quit signal among them, whose default action ends
 * the process) can leave it behind. */
int os_replace_file(const char *path, const void *bytes, size_t size) {
    char *target = os_link_target(path);
    if (!target)
        return -1;
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    size_t length = strlen(target);
    char *temporary = (char *)malloc(length + sizeof OS_LEFTOVER_MARK "XXXXXX");
    int result = -1, saved = ENOMEM;
    if (temporary) {
        memcpy(temporary, target, length);
        memcpy(temporary + length, OS_LEFTOVER_MARK "XXXXXX", sizeof OS_LEFTOVER_MARK "XXXXXX");
        int fd = mkstemp(temporary);
        saved = errno;
        if (fd >= 0) {
            int failed = os_write_all(fd, bytes, size) != 0 || fsync(fd) != 0;
            saved = errno;
            failed |= close(fd) != 0;
            if (!failed && rename(temporary, target) == 0)
                result = 0;
            else
                saved = failed ? saved : errno;
            if (result != 0)
                unlink(temporary);
        }
        free(temporary);
    }
    sigprocmask(SIG_SETMASK, &before, NULL);
    free(target);
    if (result != 0)
        errno = saved;
    return result;
}

/* Beside the file the links lead to, where os_replace_file writes. */
int os_remove_leftovers(const char *path) {
    char folder_path[OS_PATH_MAX];
    char *target = os_link_target(path);
    if (!target || os_parent_folder(target, folder_path, sizeof folder_path) != 0) {
        free(target);
        return -1;
    }
    const char *slash = strrchr(target, '/');
    std::string stem = std::string(slash ? slash + 1 : target) + OS_LEFTOVER_MARK;
    free(target);
    DIR *folder = opendir(folder_path);
    if (!folder)
        return -1;
    int removed = 0;
    while (const struct dirent *entry = readdir(folder)) {
        if (strncmp(entry->d_name, stem.c_str(), stem.size()) != 0)
            continue;
        std::string leftover = std::string(folder_path) + "/" + entry->d_name;
        if (unlink(leftover.c_str()) == 0)
            removed++;
    }
    closedir(folder);
    return removed;
}

int os_file_stamp(const char *path, OsFileStamp *stamp) {
    struct stat status;
    if (stat(path, &status) != 0)
        return -1;
    stamp->size = (uint64_t)status.st_size;
    // Widened before the multiplication, so that a narrow time_t cannot overflow: 2 s and 5 ns
    // give 2000000005.
    stamp->modified = (int64_t)status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
    return 0;
}

struct OsLock {
    int fd;
};

/* Bytes [8, 16) of the lock file count the times it was taken, so that a
 * waiter sees it change hands (the first bytes are left for the byte lock
 * the Windows side takes). */
#define OS_LOCK_COUNT_AT 8

static uint64_t os_lock_count(int fd) {
    unsigned char bytes[8];
    uint64_t count = 0;
    if (pread(fd, bytes, sizeof bytes, OS_LOCK_COUNT_AT) != (ssize_t)sizeof bytes)
        return 0;
    for (int i = 7; i >= 0; i--)
        count = count << 8 | bytes[i];
    return count;
}

static void os_lock_taken(int fd) {
    uint64_t count = os_lock_count(fd) + 1;
    unsigned char bytes[8];
    for (int i = 0; i < 8; i++)
        bytes[i] = (unsigned char)(count >> (8 * i));
    (void)!pwrite(fd, bytes, sizeof bytes, OS_LOCK_COUNT_AT);
}

static int64_t os_lock_now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* A holder that dies lets go (the system drops its lock); one that is
 * alive lets go or hands over in its own time. So the wait goes on while
 * the lock changes hands, and gives up only on a holder that has kept it
 * wait_ms: one that is stuck. The pauses between looks grow from 1 ms to
 * 32 ms, so that many waiters on a slow machine leave the holder the
 * processor. */
OsLock *os_lock(const char *path, int wait_ms) {
    int fd = os_open_regular(path, O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return NULL;
    uint64_t seen = os_lock_count(fd);
    int64_t since = os_lock_now_ms();
    long pause_ms = 1;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        uint64_t count = os_lock_count(fd);
        int64_t now = os_lock_now_ms();
        if (count != seen) {
            seen = count;
            since = now;
            pause_ms = 1;
        }
        if ((error != EWOULDBLOCK && error != EINTR) || now - since >= wait_ms) {
            close(fd);
            errno = error == EWOULDBLOCK || error == EINTR ? ETIMEDOUT : error;
            return NULL;
        }
        struct timespec pause = {0, pause_ms * 1000 * 1000};
        nanosleep(&pause, NULL);
        pause_ms = pause_ms < 32 ? pause_ms * 2 : 32;
    }
    os_lock_taken(fd);
    OsLock *lock = (OsLock *)malloc(sizeof *lock);
    if (!lock) {
        close(fd);
        errno = ENOMEM;
        return NULL;
    }
    lock->fd = fd;
    return lock;
}

void os_unlock(OsLock *lock) {
    if (!lock)
        return;
    // Closing the descriptor releases the lock, so no separate LOCK_UN is needed.
    close(lock->fd);
    free(lock);
}

#define OS_TEMPORARY_PLACES 3
#define TMPFS_MAGIC_NUMBER 0x01021994
#define RAMFS_MAGIC_NUMBER 0x858458f6

static int os_in_memory(const char *folder) {
    struct statfs system;
    // A folder whose file system cannot be told counts as one on a disk.
    if (statfs(folder, &system) != 0)
        return 0;
    return (unsigned long)system.f_type == TMPFS_MAGIC_NUMBER ||
           (unsigned long)system.f_type == RAMFS_MAGIC_NUMBER;
}

/* $TMPDIR, /var/tmp, /tmp, each folder once, those on a disk first. */
static int os_temporary_places(const char *places[OS_TEMPORARY_PLACES]) {
    const char *candidates[OS_TEMPORARY_PLACES] = {getenv("TMPDIR"), "/var/tmp", "/tmp"};
    struct stat seen[OS_TEMPORARY_PLACES];
    const char *kept[OS_TEMPORARY_PLACES];
    int memory[OS_TEMPORARY_PLACES];
    int count = 0;
    for (int i = 0; i < OS_TEMPORARY_PLACES; i++) {
        struct stat status;
        const char *folder = candidates[i];
        if (!folder || folder[0] != '/' || stat(folder, &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // Device and inode are compared rather than names, so a TMPDIR of "/tmp/" or a link to
        // /tmp is recognised as the same folder.
        int again = 0;
        for (int j = 0; j < count; j++)
            again |= seen[j].st_dev == status.st_dev && seen[j].st_ino == status.st_ino;
        if (again)
            continue;
        seen[count] = status;
        memory[count] = os_in_memory(folder);
        kept[count++] = folder;
    }
    int n = 0;
    // Pass 0 takes the folders on a disk, pass 1 those in memory, each in candidate order. With
    // TMPDIR and /tmp in memory and /var/tmp on a disk, the result is /var/tmp, TMPDIR, /tmp. The
    // pointers are to literals or the environment's own string and are not to be freed.
    for (int pass = 0; pass < 2; pass++)
        for (int j = 0; j < count; j++)
            if (memory[j] == pass)
                places[n++] = kept[j];
    return n;
}

/* O_TMPFILE makes a file that never has a name; where the file system does
 * not offer it, a named one is unlinked at once. */
static int os_unnamed_file(const char *folder) {
    int fd;
#ifdef O_TMPFILE
    fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    char name[OS_PATH_MAX];
    if (snprintf(name, sizeof name, "%s/lectov-XXXXXX", folder) >= (int)sizeof name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    fd = mkostemp(name, O_CLOEXEC);
    // The open descriptor keeps the file's contents alive without a name; the system frees them at
    // the last close.
    if (fd >= 0)
        unlink(name);
    return fd;
}

HANDLE os_temporary_file(int place, char *folder, size_t folder_size) {
    const char *places[OS_TEMPORARY_PLACES];
    // The list is built anew at each call, so place means the same folder only while TMPDIR and
    // the folders stay as they are.
    int count = os_temporary_places(places);
    if (place < 0 || place >= count) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    // Written before the file is made, so the caller can name the folder even when creating the
    // file there fails.
    if (folder && snprintf(folder, folder_size, "%s", places[place]) >= (int)folder_size) {
        errno = ENAMETOOLONG;
        return INVALID_HANDLE_VALUE;
    }
    int fd = os_unnamed_file(places[place]);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    HANDLE file = wince_file_from_descriptor(fd, true);
    if (file == INVALID_HANDLE_VALUE) {
        // Having no name, the file disappears with this close.
        close(fd);
        errno = ENOMEM;
    }
    return file;
}

int os_write_file(HANDLE handle, const void *bytes, size_t size) {
    WinceFile *file = wince_file_of(handle);
    if (!file) {
        errno = EBADF;
        return -1;
    }
    return os_write_all(file->fd, bytes, size);
}

int os_disk_full(int error) {
    return error == ENOSPC || error == EDQUOT;
}

/* Linux keeps the reserved blocks past the end of the file until it is
 * closed; elsewhere there is no such call that leaves the size alone. */
int os_reserve_file(HANDLE handle, uint64_t size) {
    WinceFile *file = wince_file_of(handle);
    if (!file) {
        errno = EBADF;
        return -1;
    }
#ifdef FALLOC_FL_KEEP_SIZE
    // The range starts at offset 0, not at the file's position, so size counts from the beginning
    // of the file.
    return fallocate(file->fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)size) == 0 ? 0 : -1;
#else
    (void)size;
    // os_disk_full answers 0 for this code, so a caller can tell a missing feature from a full
    // disk.
    errno = EOPNOTSUPP;
    return -1;
#endif
}

/*
 * Implements file handles as heap records that own a POSIX descriptor. Opening turns the UTF-16
 * name into host bytes, opens it, checks that it is a regular file and only then makes the record;
 * the other calls first turn the handle back into its record by its kind tag. The file position
 * lives in the descriptor, so SetFilePointer followed by SetEndOfFile sets the length of the file.
 * CloseHandle serves both files and mapping objects.
 */
#include "platform/wince_internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The kind is the first member of both record types, so it can be read before the type is known.
// The handle must still be open, because the tag is read from its memory.
WinceFile *wince_file_of(HANDLE handle) {
    if (handle == NULL || handle == INVALID_HANDLE_VALUE)
        return NULL;
    WinceFile *file = (WinceFile *)handle;
    return file->kind == WINCE_KIND_FILE ? file : NULL;
}

WinceMapping *wince_mapping_of(HANDLE handle) {
    if (handle == NULL || handle == INVALID_HANDLE_VALUE)
        return NULL;
    WinceMapping *mapping = (WinceMapping *)handle;
    return mapping->kind == WINCE_KIND_MAPPING ? mapping : NULL;
}

static int open_flags(DWORD access, DWORD disposition) {
    // O_NONBLOCK lets the open of a FIFO return at once, so that open_regular can look at it and
    // refuse it.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (access == GENERIC_READ)
        flags |= O_RDONLY;
    else if (access == (GENERIC_READ | GENERIC_WRITE))
        flags |= O_RDWR;
    else
        return -1;
    if (disposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    else if (disposition != OPEN_EXISTING)
        return -1;
    return flags;
}

/* The UTF-16 name back in the host's bytes, in a buffer for free(). */
static char *host_name(LPCWSTR name) {
    size_t units = 0;
    while (name[units] != 0)
        units++;
    /* A unit takes at most 3 bytes; a pair, 4 for 2 units. */
    size_t size = units * 3 + 1;
    char *text = (char *)malloc(size);
    if (text == NULL) {
        wince_set_last_error(ENOMEM);
        return NULL;
    }
    DWORD error = NO_ERROR;
    // The buffer is large enough by the count above, so what fails here is a lone surrogate that
    // stands for no byte.
    if (wince_utf16_to_utf8(name, text, (int)size, &error) == 0) {
        free(text);
        wince_set_last_error(error);
        return NULL;
    }
    return text;
}

/* Opens a regular file without blocking; a directory, FIFO or device is
 * refused here rather than failing later at the mapping. */
static int open_regular(const char *name, int flags) {
    // The type is examined on the open descriptor and not on the name, so the check and later use
    // concern the same file. The process's umask narrows the mode 0666 of a file created here.
    int fd = open(name, flags, 0666);
    if (fd < 0) {
        wince_set_last_error((DWORD)errno);
        return -1;
    }
    struct stat status;
    DWORD error = NO_ERROR;
    if (fstat(fd, &status) != 0)
        error = (DWORD)errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = ENODEV;
    // The code was saved before close, which may change errno.
    if (error != NO_ERROR) {
        close(fd);
        wince_set_last_error(error);
        return -1;
    }
    return fd;
}

HANDLE CreateFileForMappingW(LPCWSTR name, DWORD access, DWORD, void *, DWORD disposition,
                             DWORD attributes, HANDLE) {
    if (wince_fault_hit(WINCE_CREATE_FILE))
        return INVALID_HANDLE_VALUE;
    int flags = open_flags(access, disposition);
    if (name == NULL || flags < 0) {
        wince_set_last_error(EINVAL);
        return INVALID_HANDLE_VALUE;
    }
    char *host = host_name(name);
    if (host == NULL)
        return INVALID_HANDLE_VALUE;
    int fd = open_regular(host, flags);
    free(host);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    WinceFile *file = (WinceFile *)malloc(sizeof *file);
    if (file == NULL) {
        // From here on the record would own the descriptor; without one it has to be closed at
        // once.
        close(fd);
        wince_set_last_error(ENOMEM);
        return INVALID_HANDLE_VALUE;
    }
    file->kind = WINCE_KIND_FILE;
    file->fd = fd;
    file->writable = (access & GENERIC_WRITE) != 0;
    file->random_access = (attributes & FILE_FLAG_RANDOM_ACCESS) != 0;
    return file;
}

HANDLE wince_file_from_descriptor(int fd, bool writable) {
    WinceFile *file = (WinceFile *)malloc(sizeof *file);
    // On failure the descriptor stays open and remains the caller's, and the last error is not
    // set.
    if (file == NULL)
        return INVALID_HANDLE_VALUE;
    file->kind = WINCE_KIND_FILE;
    file->fd = fd;
    file->writable = writable;
    file->random_access = false;
    return file;
}

/* Succeeds with NO_ERROR as the last error, so that a size whose low word is
 * INVALID_FILE_SIZE can be told from a failure. */
DWORD GetFileSize(HANDLE handle, DWORD *size_high) {
    if (wince_fault_hit(WINCE_GET_FILE_SIZE))
        return INVALID_FILE_SIZE;
    WinceFile *file = wince_file_of(handle);
    if (file == NULL) {
        wince_set_last_error(EBADF);
        return INVALID_FILE_SIZE;
    }
    struct stat status;
    if (fstat(file->fd, &status) != 0) {
        wince_set_last_error((DWORD)errno);
        return INVALID_FILE_SIZE;
    }
    // A file of 5 GiB, 0x140000000 bytes, gives a high word of 1 and returns 0x40000000.
    uint64_t size = (uint64_t)status.st_size;
    if (size_high != NULL)
        *size_high = (DWORD)(size >> 32);
    wince_set_last_error(NO_ERROR);
    return (DWORD)size;
}

/* FILE_BEGIN only. Succeeds with NO_ERROR as the last error, as GetFileSize. */
DWORD SetFilePointer(HANDLE handle, LONG distance_low, LONG *distance_high, DWORD method) {
    if (wince_fault_hit(WINCE_SET_FILE_POINTER))
        return INVALID_SET_FILE_POINTER;
    WinceFile *file = wince_file_of(handle);
    if (file == NULL) {
        wince_set_last_error(EBADF);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high word the low one is a signed 32-bit distance, so -1 becomes a negative
    // position and is refused. With one, the low word counts as unsigned: high 1 and low bits
    // 0x40000000 make 5 GiB.
    int64_t high = distance_high != NULL ? *distance_high : (distance_low < 0 ? -1 : 0);
    int64_t position = (int64_t)(((uint64_t)high << 32) | (DWORD)distance_low);
    if (method != FILE_BEGIN || position < 0) {
        wince_set_last_error(EINVAL);
        return INVALID_SET_FILE_POINTER;
    }
    off_t moved = lseek(file->fd, (off_t)position, SEEK_SET);
    if (moved < 0) {
        wince_set_last_error((DWORD)errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high != NULL)
        *distance_high = (LONG)((uint64_t)moved >> 32);
    wince_set_last_error(NO_ERROR);
    return (DWORD)moved;
}

BOOL SetEndOfFile(HANDLE handle) {
    if (wince_fault_hit(WINCE_SET_END_OF_FILE))
        return 0;
    WinceFile *file = wince_file_of(handle);
    if (file == NULL) {
        wince_set_last_error(EBADF);
        return 0;
    }
    if (!file->writable) {
        wince_set_last_error(EACCES);
        return 0;
    }
    // The new length is the current position. ftruncate also lengthens a file, and the added bytes
    // read as zeros.
    off_t position = lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd, position) != 0) {
        wince_set_last_error((DWORD)errno);
        return 0;
    }
    return 1;
}

BOOL CloseHandle(HANDLE handle) {
    WinceFile *file = wince_file_of(handle);
    WinceMapping *mapping = wince_mapping_of(handle);
    if (file == NULL && mapping == NULL) {
        wince_set_last_error(EBADF);
        return 0;
    }
    // A mapping object holds the descriptor it took from the file record, so either kind has
    // exactly one to close. Views do not need it: a POSIX mapping outlives its descriptor.
    int fd = file != NULL ? file->fd : mapping->fd;
    close(fd);
    free(handle);
    return 1;
}

/* Whole small files, stamps, locks and temporary files on Windows. */
#include "platform/windows_os.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Opened to be read whole: a folder, a pipe or a device at the path is
 * refused before anything is read from it, and opening never waits. */
static HANDLE os_open_regular(const char *path, DWORD access, DWORD share, DWORD disposition) {
    wchar_t *wide = os_wide(path);
    if (!wide)
        return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(wide, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        /* A folder is refused as access denied; it is no file to read. */
        DWORD attributes = GetFileAttributesW(wide);
        int folder =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        free(wide);
        errno = folder ? EINVAL : os_errno_from(code);
        return INVALID_HANDLE_VALUE;
    }
    free(wide);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        errno = EINVAL;
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

int os_read_file(const char *path, size_t limit, char **bytes, size_t *size) {
    HANDLE file = os_open_regular(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || (uint64_t)length.QuadPart > limit) {
        int saved = (uint64_t)length.QuadPart > limit ? EFBIG : os_errno_from_last_error();
        CloseHandle(file);
        errno = saved;
        return -1;
    }
    /* The file may grow while it is read: one byte beyond the limit tells. */
    size_t capacity = (size_t)length.QuadPart + 1, used = 0;
    char *buffer = (char *)malloc(capacity + 1);
    int saved = ENOMEM;
    while (buffer) {
        if (used == capacity) {
            if (used > limit) {
                saved = EFBIG;
                break;
            }
            capacity = capacity * 2 < limit + 1 ? capacity * 2 : limit + 1;
            char *grown = (char *)realloc(buffer, capacity + 1);
            if (!grown)
                break;
            buffer = grown;
        }
        DWORD want = capacity - used > (1u << 30) ? (1u << 30) : (DWORD)(capacity - used);
        DWORD got = 0;
        if (!ReadFile(file, buffer + used, want, &got, NULL)) {
            saved = os_errno_from_last_error();
            break;
        }
        if (got == 0) {
            if (used > limit) {
                saved = EFBIG;
                break;
            }
            CloseHandle(file);
            buffer[used] = '\0';
            *bytes = buffer;
            *size = used;
            return 0;
        }
        used += got;
    }
    free(buffer);
    CloseHandle(file);
    errno = saved;
    return -1;
}

static int os_write_all(HANDLE file, const void *bytes, size_t size) {
    const char *at = (const char *)bytes;
    while (size > 0) {
        DWORD want = size > (1u << 30) ? (1u << 30) : (DWORD)size;
        DWORD wrote = 0;
        if (!WriteFile(file, at, want, &wrote, NULL)) {
            os_errno_from_last_error();
            return -1;
        }
        if (wrote == 0) {
            errno = EIO;
            return -1;
        }
        at += wrote;
        size -= wrote;
    }
    return 0;
}

/* A name no other run of the program is using at the same time. */
static void os_unique_name(wchar_t *out, size_t units, const wchar_t *folder, const wchar_t *stem) {
    static LONG counter;
    LONG n = InterlockedIncrement(&counter);
    _snwprintf(out, units, L"%ls%ls.%lu-%ld-%lu", folder, stem,
               (unsigned long)GetCurrentProcessId(), (long)n, (unsigned long)GetTickCount());
    out[units - 1] = L'\0';
}

/* The temporary file of os_replace_file is the path with this and a unique
 * tail after it, so that os_remove_leftovers knows its own. */
#define OS_LEFTOVER_MARK L".tmp"

/* The old file may be open in another process for a moment (a reader, or
 * the system's indexer and virus scanner), which refuses the move: it is
 * tried again for up to a second. */
static BOOL os_move_over(const wchar_t *temporary, const wchar_t *target) {
    for (int tries = 0;; tries++) {
        if (MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return TRUE;
        DWORD code = GetLastError();
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || tries == 100)
            return FALSE;
        Sleep(10);
        SetLastError(code);
    }
}

/* The file path names once its links are followed, so that a file
 * replaced through a symbolic link is replaced where the link points and
 * the link stays one; a path that is no link is itself, and so is a link
 * to nothing (the system names no final path for it). */
static wchar_t *os_link_target(const char *path) {
    wchar_t *wide = os_wide(path);
    if (!wide)
        return NULL;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return wide;
    char *final_path = os_absolute_path(path);
    wchar_t *followed = final_path ? os_wide(final_path) : NULL;
    free(final_path);
    if (!followed)
        return wide;
    free(wide);
    return followed;
}

/* The bytes go to a temporary file beside the old one (beside its link's
 * target), flushed, then moved over it in one step (MoveFileExW replacing,
 * written through). A process ended between the two leaves the temporary
 * file, which os_remove_leftovers takes away later. */
int os_replace_file(const char *path, const void *bytes, size_t size) {
    wchar_t *target = os_link_target(path);
    if (!target)
        return -1;
    wchar_t temporary[OS_PATH_MAX + 64];
    os_unique_name(temporary, sizeof temporary / sizeof *temporary, target, OS_LEFTOVER_MARK);
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        os_errno_from_last_error();
        free(target);
        return -1;
    }
    int result = -1;
    int saved = 0;
    if (os_write_all(file, bytes, size) != 0)
        saved = errno;
    else if (!FlushFileBuffers(file))
        saved = os_errno_from_last_error();
    CloseHandle(file);
    if (saved == 0 && os_move_over(temporary, target))
        result = 0;
    else if (saved == 0)
        saved = os_errno_from_last_error();
    if (result != 0)
        DeleteFileW(temporary);
    free(target);
    if (result != 0)
        errno = saved;
    return result;
}

int os_remove_leftovers(const char *path) {
    wchar_t *target = os_link_target(path);
    if (!target)
        return -1;
    size_t length = wcslen(target);
    wchar_t pattern[OS_PATH_MAX + 16];
    _snwprintf(pattern, sizeof pattern / sizeof *pattern, L"%ls%ls.*", target, OS_LEFTOVER_MARK);
    pattern[sizeof pattern / sizeof *pattern - 1] = L'\0';
    /* The names found are the folder's own; the folder's part of target
     * goes before each. */
    size_t folder = length;
    while (folder > 0 && target[folder - 1] != L'\\' && target[folder - 1] != L'/')
        folder--;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    int removed = 0;
    if (search == INVALID_HANDLE_VALUE) {
        int none = GetLastError() == ERROR_FILE_NOT_FOUND;
        if (!none)
            os_errno_from_last_error();
        free(target);
        return none ? 0 : -1;
    }
    do {
        wchar_t leftover[OS_PATH_MAX + 64];
        _snwprintf(leftover, sizeof leftover / sizeof *leftover, L"%.*ls%ls", (int)folder, target,
                   found.cFileName);
        leftover[sizeof leftover / sizeof *leftover - 1] = L'\0';
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && DeleteFileW(leftover))
            removed++;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    free(target);
    return removed;
}

/* FILETIME counts 100 ns from 1601; the seam counts nanoseconds from 1970. */
#define OS_FILETIME_TO_EPOCH 116444736000000000LL

int os_file_stamp(const char *path, OsFileStamp *stamp) {
    wchar_t *wide = os_wide(path);
    if (!wide)
        return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    BOOL got = GetFileAttributesExW(wide, GetFileExInfoStandard, &data);
    free(wide);
    if (!got) {
        os_errno_from_last_error();
        return -1;
    }
    stamp->size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    int64_t ticks = (int64_t)(((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) |
                              data.ftLastWriteTime.dwLowDateTime);
    stamp->modified = (ticks - OS_FILETIME_TO_EPOCH) * 100;
    return 0;
}

struct OsLock {
    HANDLE file;
};

/* Bytes [8, 16) of the lock file count the times it was taken, so that a
 * waiter sees it change hands; they lie outside the byte locked, which
 * other handles may then neither read nor write. */
#define OS_LOCK_COUNT_AT 8

static uint64_t os_lock_count(HANDLE file) {
    unsigned char bytes[8];
    DWORD got = 0;
    OVERLAPPED at;
    memset(&at, 0, sizeof at);
    at.Offset = OS_LOCK_COUNT_AT;
    if (!ReadFile(file, bytes, sizeof bytes, &got, &at) || got != sizeof bytes)
        return 0;
    uint64_t count = 0;
    for (int i = 7; i >= 0; i--)
        count = count << 8 | bytes[i];
    return count;
}

static void os_lock_taken(HANDLE file) {
    uint64_t count = os_lock_count(file) + 1;
    unsigned char bytes[8];
    DWORD wrote = 0;
    OVERLAPPED at;
    for (int i = 0; i < 8; i++)
        bytes[i] = (unsigned char)(count >> (8 * i));
    memset(&at, 0, sizeof at);
    at.Offset = OS_LOCK_COUNT_AT;
    WriteFile(file, bytes, sizeof bytes, &wrote, &at);
}

/* LockFileEx on the file's first byte; the system lets go when the handle
 * closes, as it does when the process ends. The wait goes on while the
 * lock changes hands, and gives up only on a holder that has kept it
 * wait_ms; the pauses between looks grow from 1 ms to 32 ms. */
OsLock *os_lock(const char *path, int wait_ms) {
    HANDLE file =
        os_open_regular(path, GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return NULL;
    uint64_t seen = os_lock_count(file);
    ULONGLONG since = GetTickCount64();
    DWORD pause_ms = 1;
    for (;;) {
        OVERLAPPED at;
        memset(&at, 0, sizeof at);
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            break;
        DWORD code = GetLastError();
        uint64_t count = os_lock_count(file);
        ULONGLONG now = GetTickCount64();
        if (count != seen) {
            seen = count;
            since = now;
            pause_ms = 1;
        }
        if (code != ERROR_LOCK_VIOLATION || now - since >= (ULONGLONG)wait_ms) {
            CloseHandle(file);
            errno = code == ERROR_LOCK_VIOLATION ? ETIMEDOUT : os_errno_from(code);
            return NULL;
        }
        Sleep(pause_ms);
        pause_ms = pause_ms < 32 ? pause_ms * 2 : 32;
    }
    os_lock_taken(file);
    OsLock *lock = (OsLock *)malloc(sizeof *lock);
    if (!lock) {
        CloseHandle(file);
        errno = ENOMEM;
        return NULL;
    }
    lock->file = file;
    return lock;
}

void os_unlock(OsLock *lock) {
    if (!lock)
        return;
    CloseHandle(lock->file);
    free(lock);
}

/* GetTempPathW's folder, then the folder of the user's local state. */
static int os_temporary_folder(int place, wchar_t *out, size_t units) {
    if (place == 0) {
        DWORD got = GetTempPathW((DWORD)units, out);
        return got > 0 && got < units ? 0 : -1;
    }
    if (place == 1) {
        DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", out, (DWORD)units);
        if (got == 0 || got + 9 >= units)
            return -1;
        wcscat(out, L"\\lectov\\");
        CreateDirectoryW(out, NULL);
        return 0;
    }
    return -1;
}

/* Nobody else may open it (no sharing), and the system deletes it when its
 * last handle closes, which the end of the process does however it ends. */
HANDLE os_temporary_file(int place, char *folder, size_t folder_size) {
    wchar_t where[OS_PATH_MAX];
    if (place < 0 || os_temporary_folder(place, where, OS_PATH_MAX) != 0) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    if (folder && os_narrow(where, folder, folder_size) != 0) {
        errno = ENAMETOOLONG;
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < 16; attempt++) {
        wchar_t name[OS_PATH_MAX + 64];
        os_unique_name(name, sizeof name / sizeof *name, where, L"lectov");
        HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        if (GetLastError() != ERROR_FILE_EXISTS) {
            os_errno_from_last_error();
            return INVALID_HANDLE_VALUE;
        }
    }
    errno = EEXIST;
    return INVALID_HANDLE_VALUE;
}

int os_write_file(HANDLE file, const void *bytes, size_t size) {
    if (file == INVALID_HANDLE_VALUE || file == NULL) {
        errno = EBADF;
        return -1;
    }
    return os_write_all(file, bytes, size);
}

int os_disk_full(int error) {
    return error == ENOSPC;
}

/* The file's allocation, not its end of file, so that its size stays. A
 * refusal other than a full disk (Wine does not take it) is a system that
 * cannot, as the hint allows. */
int os_reserve_file(HANDLE file, uint64_t size) {
    FILE_ALLOCATION_INFO info;
    info.AllocationSize.QuadPart = (LONGLONG)size;
    if (SetFileInformationByHandle(file, FileAllocationInfo, &info, sizeof info))
        return 0;
    DWORD error = GetLastError();
    errno = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EOPNOTSUPP;
    return -1;
}

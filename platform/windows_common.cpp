/* UTF-8 and UTF-16 at the seam, and the system's error codes as POSIX ones. */
#include "platform/windows_os.h"

#include <errno.h>
#include <stdlib.h>

// Converts in two calls, the first only to learn the size; the length -1 makes it include the
// terminator. Bytes that are not valid UTF-8 are refused with EINVAL, not replaced. The caller
// frees the result.
wchar_t *os_wide(const char *path) {
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, NULL, 0);
    if (units <= 0) {
        errno = EINVAL;
        return NULL;
    }
    wchar_t *wide = (wchar_t *)malloc((size_t)units * sizeof(wchar_t));
    if (!wide) {
        errno = ENOMEM;
        return NULL;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, units);
    return wide;
}

int os_narrow(const wchar_t *wide, char *out, size_t size) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    // The size counts the terminator: a name of 3 bytes needs 4, and with 3 it fails with
    // ENAMETOOLONG. A failure leaves an empty string wherever there is room for one.
    if (bytes <= 0 || (size_t)bytes > size) {
        if (size > 0)
            out[0] = '\0';
        errno = bytes <= 0 ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, bytes, NULL, NULL);
    return 0;
}

char *os_narrow_copy(const wchar_t *wide) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
    // NULL here means either a failed conversion or no memory; the byte count tells them apart
    // below. The caller frees the result.
    char *out = bytes > 0 ? (char *)malloc((size_t)bytes) : NULL;
    if (!out) {
        errno = bytes > 0 ? ENOMEM : EINVAL;
        return NULL;
    }
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, bytes, NULL, NULL);
    return out;
}

// Groups system codes by the POSIX error that callers can act on, so the exact cause is lost: a
// sharing violation and a denied access both become EACCES.
int os_errno_from(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
        return EINVAL;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_TIMEOUT:
        return ETIMEDOUT;
    // Codes not listed, ERROR_SUCCESS among them, become EIO, so the result is never 0.
    default:
        return EIO;
    }
}

// Must run straight after the failed call, before another system call can replace the last error.
int os_errno_from_last_error(void) {
    errno = os_errno_from(GetLastError());
    return errno;
}

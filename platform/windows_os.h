/* Shared by the Windows side of os.h only: UTF-8 paths as the system's wide
 * strings, and the system's error codes as POSIX ones. */
#ifndef WINDOWS_OS_H
#define WINDOWS_OS_H

#include "platform/os.h"

/* path in UTF-16, in a buffer for free(); null with errno (EINVAL for text
 * that is not UTF-8, ENOMEM). */
wchar_t *os_wide(const char *path);
/* wide text in UTF-8 into out; -1 with ENAMETOOLONG when it does not fit. */
int os_narrow(const wchar_t *wide, char *out, size_t size);
/* The same in a buffer for free(). */
char *os_narrow_copy(const wchar_t *wide);

/* errno for the system's last error, set and returned. */
int os_errno_from_last_error(void);
int os_errno_from(DWORD code);

#endif

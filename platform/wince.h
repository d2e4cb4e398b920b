/* The Windows CE file-mapping, message and code-page calls that the mapped-file
 * library is written against.
 *
 * On Windows they are the system's own (<windows.h>): CreateFileForMappingW,
 * which desktop Windows lacks, opens the file with CreateFileW, and each call
 * that tests make fail on purpose (wince_fault.h) goes through a check first.
 *
 * Elsewhere they are implemented over POSIX. Each call offers what the
 * library gives it and relies on, and refuses what it cannot honour with an
 * error code (errno values) left for GetLastError.
 *
 * Handles: a file or a mapping object, or INVALID_HANDLE_VALUE (all bits set)
 * for none. A mapping object made over a file takes that file over: the file
 * handle must not be used or closed afterwards, and closing the mapping object
 * closes the file. A view stays valid after its mapping object is closed.
 * Views start on the allocation granularity (64 KiB), as Windows wants.
 *
 * The system code page is UTF-8. File names may hold any bytes: a byte that is
 * not part of valid UTF-8 becomes a lone low surrogate U+DC80..U+DCFF in UTF-16
 * and turns back into the same byte, so every byte string round-trips. */
#ifndef WINCE_H
#define WINCE_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include "platform/wince_win32.h"
#else

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef unsigned int UINT;
typedef uint16_t WCHAR; /* one UTF-16 code unit */
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *HANDLE;
typedef void *HLOCAL;
typedef void *LPVOID;
typedef const void *LPCVOID;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define NO_ERROR 0u

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u

#define PAGE_READONLY 2u
#define PAGE_READWRITE 4u
#define FILE_MAP_WRITE 2u
#define FILE_MAP_READ 4u

#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0u

#define CP_ACP 0u
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x100u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x1000u
#define LANG_USER_DEFAULT 0x400u

typedef struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwAllocationGranularity;
} SYSTEM_INFO;

/* Files: share mode, security attributes and template are accepted and not
 * used; access is GENERIC_READ, optionally with GENERIC_WRITE; disposition is
 * OPEN_EXISTING or OPEN_ALWAYS. Only regular files open; opening never blocks. */
HANDLE CreateFileForMappingW(LPCWSTR name, DWORD access, DWORD share, void *security,
                             DWORD disposition, DWORD attributes, HANDLE template_file);
DWORD GetFileSize(HANDLE file, DWORD *size_high);
DWORD SetFilePointer(HANDLE file, LONG distance_low, LONG *distance_high, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL CloseHandle(HANDLE object);

/* Mapping objects cover the whole file as large as it is when they are made
 * (maximum size 0 and 0 only); an empty file is refused. */
HANDLE CreateFileMappingW(HANDLE file, void *security, DWORD protect, DWORD max_size_high,
                          DWORD max_size_low, LPCWSTR name);
/* Views reach from the offset to the end of the mapping object (bytes 0 only);
 * the offset is a multiple of the allocation granularity. */
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                     size_t bytes);
BOOL UnmapViewOfFile(LPCVOID base);
/* A count of 0 writes back from the address to the end of its view. */
BOOL FlushViewOfFile(LPCVOID address, size_t bytes);
void GetSystemInfo(SYSTEM_INFO *info);
/* Drops the whole pages of [address, address + size) from the process; pages
 * of a file's view come back from the file on the next read. (Windows answers
 * 0 with ERROR_NOT_LOCKED for pages that were not locked, having dropped
 * them; nothing here locks pages, and callers do not examine the result.) */
BOOL VirtualUnlock(LPVOID address, size_t size);

DWORD GetLastError(void);
/* FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER only: buffer is
 * really a WCHAR ** that receives a text to be released with LocalFree. */
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language, LPWSTR buffer,
                     DWORD size, void *arguments);
HLOCAL LocalFree(HLOCAL memory);

/* CP_ACP only, no flags. A length of -1 converts the whole string with its
 * terminator. Results count the units written, 0 on failure. */
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_length, LPWSTR wide,
                        int wide_length);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_length, LPSTR text,
                        int text_length, LPCSTR default_char, BOOL *used_default);

#endif /* _WIN32 */

#endif

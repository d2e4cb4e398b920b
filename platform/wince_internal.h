/* Shared by the platform layer's own files only. */
#ifndef WINCE_INTERNAL_H
#define WINCE_INTERNAL_H

#include "platform/wince.h"
#include "platform/wince_fault.h"

#include <sys/types.h>

void wince_set_last_error(DWORD code);
/* True, with the armed code as the last error, when the next call of the
 * operation is to fail; the failure is used up. */
bool wince_fault_hit(WinceOperation operation);

/* Code-page conversions without fault injection, for the layer's own use.
 * They return the units written including the terminator, or 0 with an error
 * code stored in *error. */
int wince_utf8_to_utf16(const char *text, WCHAR *wide, int wide_length, DWORD *error);
int wince_utf16_to_utf8(const WCHAR *wide, char *text, int text_length, DWORD *error);

/* One open regular file. */
struct WinceFile {
    int kind; /* WINCE_KIND_FILE */
    int fd;
    bool writable;
    bool random_access;
};

/* A mapping object: the file it took over and its size when made. */
struct WinceMapping {
    int kind; /* WINCE_KIND_MAPPING */
    int fd;
    bool writable;
    bool random_access;
    off_t size;
};

enum { WINCE_KIND_FILE = 0x46494C45, WINCE_KIND_MAPPING = 0x4D415050 };

WinceFile *wince_file_of(HANDLE handle);
/* A file handle over a descriptor the caller opened, which it takes over;
 * INVALID_HANDLE_VALUE when the record can't be allocated. */
HANDLE wince_file_from_descriptor(int fd, bool writable);
WinceMapping *wince_mapping_of(HANDLE handle);

#endif

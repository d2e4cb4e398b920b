/*
 * Keeps the last error and the armed test failures, and turns error codes into text. The other
 * calls report through wince_set_last_error, and those that can be made to fail ask
 * wince_fault_hit before doing anything else.
 */
#include "platform/wince_internal.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

static DWORD last_error = NO_ERROR;
static DWORD armed_failure[WINCE_OPERATION_COUNT];

void wince_set_last_error(DWORD code) {
    last_error = code;
}

DWORD GetLastError(void) {
    return last_error;
}

void wince_fail_next(WinceOperation operation, DWORD code) {
    armed_failure[operation] = code;
}

void wince_fail_clear(void) {
    memset(armed_failure, 0, sizeof armed_failure);
}

bool wince_fault_hit(WinceOperation operation) {
    // NO_ERROR doubles as the mark for an operation that is not armed.
    if (armed_failure[operation] == NO_ERROR)
        return false;
    last_error = armed_failure[operation];
    armed_failure[operation] = NO_ERROR;
    return true;
}

/* The host's text for an error code, as UTF-16 in a buffer for LocalFree. */
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPWSTR buffer, DWORD, void *) {
    if (wince_fault_hit(WINCE_FORMAT_MESSAGE))
        return 0;
    const DWORD wanted = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    if (flags != wanted || buffer == NULL) {
        last_error = EINVAL;
        return 0;
    }
    const char *text = strerror((int)message_id);
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte count with terminator is
    // enough.
    int units = (int)strlen(text) + 1;
    WCHAR *wide = (WCHAR *)malloc((size_t)units * sizeof(WCHAR));
    if (wide == NULL) {
        last_error = ENOMEM;
        return 0;
    }
    DWORD error = NO_ERROR;
    int written = wince_utf8_to_utf16(text, wide, units, &error);
    if (written == 0) {
        free(wide);
        last_error = error;
        return 0;
    }
    *(WCHAR **)buffer = wide;
    // The terminator is left out of the count, though it is in the buffer.
    return (DWORD)(written - 1);
}

HLOCAL LocalFree(HLOCAL memory) {
    free(memory);
    return NULL;
}

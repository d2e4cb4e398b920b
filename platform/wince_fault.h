/* Fault injection for tests: the next call of an operation fails with a given
 * error code, as if the system had refused it. Product code never arms it. */
#ifndef WINCE_FAULT_H
#define WINCE_FAULT_H

#include "platform/wince.h"

enum WinceOperation {
    WINCE_CREATE_FILE,
    WINCE_CREATE_MAPPING,
    WINCE_MAP_VIEW,
    WINCE_UNMAP_VIEW,
    WINCE_FLUSH_VIEW,
    WINCE_GET_FILE_SIZE,
    WINCE_SET_FILE_POINTER,
    WINCE_SET_END_OF_FILE,
    WINCE_FORMAT_MESSAGE,
    WINCE_MULTI_BYTE_TO_WIDE,
    WINCE_WIDE_TO_MULTI_BYTE,
    WINCE_OPERATION_COUNT
};

/* code must not be NO_ERROR; it is what GetLastError then reports. */
void wince_fail_next(WinceOperation operation, DWORD code);
/* Disarms every pending failure. */
void wince_fail_clear(void);

#endif

/* The Windows CE calls of wince.h on desktop Windows: the system's own, each
 * that tests make fail on purpose checked first. A name in parentheses is
 * the system's call, not wince_win32.h's macro. */
#include "platform/wince.h"
#include "platform/wince_fault.h"

#include <string.h>

static DWORD armed_failure[WINCE_OPERATION_COUNT];

void wince_fail_next(WinceOperation operation, DWORD code) {
    armed_failure[operation] = code;
}

void wince_fail_clear(void) {
    memset(armed_failure, 0, sizeof armed_failure);
}

static bool wince_fault_hit(WinceOperation operation) {
    if (armed_failure[operation] == NO_ERROR)
        return false;
    SetLastError(armed_failure[operation]);
    armed_failure[operation] = NO_ERROR;
    return true;
}

HANDLE CreateFileForMappingW(LPCWSTR name, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD attributes,
                             HANDLE template_file) {
    if (wince_fault_hit(WINCE_CREATE_FILE))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(name, access, share, security, disposition, attributes, template_file);
}

/* On Windows CE a mapping object takes over the file opened for it, which the
 * caller then drops without closing; desktop Windows keeps the file open for
 * the mapping object by itself, so the caller's handle is closed here. */
HANDLE wince_CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                DWORD max_size_high, DWORD max_size_low, LPCWSTR name) {
    if (wince_fault_hit(WINCE_CREATE_MAPPING))
        return NULL;
    HANDLE mapping =
        (CreateFileMappingW)(file, security, protect, max_size_high, max_size_low, name);
    if (mapping != NULL)
        CloseHandle(file);
    return mapping;
}

LPVOID wince_MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                           SIZE_T bytes) {
    if (wince_fault_hit(WINCE_MAP_VIEW))
        return NULL;
    return (MapViewOfFile)(mapping, access, offset_high, offset_low, bytes);
}

BOOL wince_UnmapViewOfFile(LPCVOID base) {
    if (wince_fault_hit(WINCE_UNMAP_VIEW))
        return 0;
    return (UnmapViewOfFile)(base);
}

BOOL wince_FlushViewOfFile(LPCVOID address, SIZE_T bytes) {
    if (wince_fault_hit(WINCE_FLUSH_VIEW))
        return 0;
    return (FlushViewOfFile)(address, bytes);
}

/* Through GetFileSizeEx; a success leaves NO_ERROR as the last error, so that
 * a size whose low word is INVALID_FILE_SIZE can be told from a failure. */
DWORD wince_GetFileSize(HANDLE file, LPDWORD size_high) {
    if (wince_fault_hit(WINCE_GET_FILE_SIZE))
        return INVALID_FILE_SIZE;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (size_high != NULL)
        *size_high = (DWORD)((ULONGLONG)size.QuadPart >> 32);
    SetLastError(NO_ERROR);
    return (DWORD)size.QuadPart;
}

DWORD wince_SetFilePointer(HANDLE file, LONG distance_low, PLONG distance_high, DWORD method) {
    if (wince_fault_hit(WINCE_SET_FILE_POINTER))
        return INVALID_SET_FILE_POINTER;
    SetLastError(NO_ERROR);
    return (SetFilePointer)(file, distance_low, distance_high, method);
}

BOOL wince_SetEndOfFile(HANDLE file) {
    if (wince_fault_hit(WINCE_SET_END_OF_FILE))
        return 0;
    return (SetEndOfFile)(file);
}

DWORD wince_FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language,
                           LPWSTR buffer, DWORD size, va_list *arguments) {
    if (wince_fault_hit(WINCE_FORMAT_MESSAGE))
        return 0;
    return (FormatMessageW)(flags, source, message_id, language, buffer, size, arguments);
}

int wince_MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int text_length, LPWSTR wide,
                              int wide_length) {
    if (wince_fault_hit(WINCE_MULTI_BYTE_TO_WIDE))
        return 0;
    return (MultiByteToWideChar)(code_page, flags, text, text_length, wide, wide_length);
}

int wince_WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_length, LPSTR text,
                              int text_length, LPCCH default_char, LPBOOL used_default) {
    if (wince_fault_hit(WINCE_WIDE_TO_MULTI_BYTE))
        return 0;
    return (WideCharToMultiByte)(code_page, flags, wide, wide_length, text, text_length,
                                 default_char, used_default);
}

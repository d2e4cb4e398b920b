/* wince.h on Windows: the system's own calls, and the one Windows CE call that
 * desktop Windows lacks. Included by wince.h only. */
#ifndef WINCE_WIN32_H
#define WINCE_WIN32_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Windows CE opens a file to be mapped with this call; on desktop Windows it
 * is CreateFileW with the same arguments. */
HANDLE CreateFileForMappingW(LPCWSTR name, DWORD access, DWORD share,
                             LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD attributes,
                             HANDLE template_file);

/* The calls that tests make fail on purpose (wince_fault.h): each checks for
 * an armed failure, then calls the system. */
HANDLE wince_CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                DWORD max_size_high, DWORD max_size_low, LPCWSTR name);
LPVOID wince_MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low,
                           SIZE_T bytes);
BOOL wince_UnmapViewOfFile(LPCVOID base);
BOOL wince_FlushViewOfFile(LPCVOID address, SIZE_T bytes);
DWORD wince_GetFileSize(HANDLE file, LPDWORD size_high);
DWORD wince_SetFilePointer(HANDLE file, LONG distance_low, PLONG distance_high, DWORD method);
BOOL wince_SetEndOfFile(HANDLE file);
DWORD wince_FormatMessageW(DWORD flags, LPCVOID source, DWORD message_id, DWORD language,
                           LPWSTR buffer, DWORD size, va_list *arguments);
int wince_MultiByteToWideChar(UINT code_page, DWORD flags, LPCCH text, int text_length, LPWSTR wide,
                              int wide_length);
int wince_WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_length, LPSTR text,
                              int text_length, LPCCH default_char, LPBOOL used_default);

#ifdef __cplusplus
}
#endif

/* Function-like, so that the checks themselves reach the system's calls by
 * writing the name in parentheses. */
#define CreateFileMappingW(...) wince_CreateFileMappingW(__VA_ARGS__)
#define MapViewOfFile(...) wince_MapViewOfFile(__VA_ARGS__)
#define UnmapViewOfFile(...) wince_UnmapViewOfFile(__VA_ARGS__)
#define FlushViewOfFile(...) wince_FlushViewOfFile(__VA_ARGS__)
#define GetFileSize(...) wince_GetFileSize(__VA_ARGS__)
#define SetFilePointer(...) wince_SetFilePointer(__VA_ARGS__)
#define SetEndOfFile(...) wince_SetEndOfFile(__VA_ARGS__)
#define FormatMessageW(...) wince_FormatMessageW(__VA_ARGS__)
#define MultiByteToWideChar(...) wince_MultiByteToWideChar(__VA_ARGS__)
#define WideCharToMultiByte(...) wince_WideCharToMultiByte(__VA_ARGS__)

#endif

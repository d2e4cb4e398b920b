/*
 * Turns the calling thread's last Windows error into SDL's error string, falling back to a fixed
 * text when the message cannot be fetched or converted. Call it right after the failure, before
 * another system call replaces the code.
 */
#include "mapped_files/mmap_record.h"

#include <stdlib.h>

static size_t wide_length(const WCHAR *text) {
    size_t length = 0;
    while (text[length] != 0)
        length++;
    return length;
}

void set_system_error(void) {
    DWORD code = GetLastError();
    WCHAR *text = NULL;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, which LocalFree
    // must release.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, NULL, code,
                   LANG_USER_DEFAULT, (LPWSTR)&text, 0, NULL);
    char *converted = NULL;
    if (text != NULL) {
        size_t size = wide_length(text) + 1;
        converted = (char *)malloc(size);
        if (converted != NULL &&
            WideCharToMultiByte(CP_ACP, 0, text, -1, converted, (int)size, NULL, NULL) == 0) {
            free(converted);
            converted = NULL;
        }
    }
    if (converted != NULL) {
        SDL_SetError("Windows error: %s", converted);
        free(converted);
    } else {
        SDL_SetError("Windows error: Unknown");
    }
    if (text != NULL)
        LocalFree(text);
}

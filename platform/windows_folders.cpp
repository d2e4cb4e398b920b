/* Listing a folder on Windows. */
#include "platform/windows_os.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// Both separators count, since Windows takes either one in a path. The length test also keeps an
// empty string from being read before its start.
static int os_wide_ends_in_separator(const wchar_t *path) {
    size_t length = wcslen(path);
    return length > 0 && (path[length - 1] == L'\\' || path[length - 1] == L'/');
}

/* A link (reparse point) is looked at through it, as the POSIX side follows
 * symbolic links. */
static int os_entry_kind(const wchar_t *folder, const WIN32_FIND_DATAW *found) {
    DWORD attributes = found->dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The 2 is for a separator and the terminator: "C:\a" (4) and "b" (1) give 7 units, just
        // enough for "C:\a\b".
        size_t length = wcslen(folder) + wcslen(found->cFileName) + 2;
        wchar_t *path = (wchar_t *)malloc(length * sizeof(wchar_t));
        if (!path)
            return OS_ENTRY_OTHER;
        _snwprintf(path, length, L"%ls%ls%ls", folder,
                   os_wide_ends_in_separator(folder) ? L"" : L"\\", found->cFileName);
        // Access 0 asks for attributes only, so an entry that can't be read still gets a kind.
        // FILE_FLAG_BACKUP_SEMANTICS is needed for a link that leads to a folder.
        HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
        free(path);
        BY_HANDLE_FILE_INFORMATION info;
        int known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // A link whose target can't be opened is still listed, as OS_ENTRY_OTHER.
        if (!known)
            return OS_ENTRY_OTHER;
        attributes = info.dwFileAttributes;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return OS_ENTRY_FOLDER;
    return attributes & FILE_ATTRIBUTE_DEVICE ? OS_ENTRY_OTHER : OS_ENTRY_FILE;
}

// Passes each entry except "." and ".." to visit, whose nonzero return ends the listing early,
// still with result 0. The entry's name is freed after each visit, so a visitor that keeps it must
// copy it. A -1 may come after some entries have been visited.
int os_list_folder(const char *path, OsVisit visit, void *arg) {
    wchar_t *folder = os_wide(path);
    if (!folder)
        return -1;
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The error is held across free and stored in errno last, so that the cleanup can't
        // replace it.
        int error = attributes == INVALID_FILE_ATTRIBUTES ? os_errno_from_last_error() : ENOTDIR;
        free(folder);
        errno = error;
        return -1;
    }
    size_t length = wcslen(folder);
    // Three more units hold the separator, the star and the terminator: "C:\a" needs 7 for
    // "C:\a\*".
    wchar_t *pattern = (wchar_t *)malloc((length + 3) * sizeof(wchar_t));
    if (!pattern) {
        free(folder);
        errno = ENOMEM;
        return -1;
    }
    /* A root ("C:\\", "/") ends in its separator already. */
    _snwprintf(pattern, length + 3, os_wide_ends_in_separator(folder) ? L"%ls*" : L"%ls\\*",
               folder);
    pattern[length + 2] = L'\0';
    WIN32_FIND_DATAW found;
    HANDLE search =
        FindFirstFileExW(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, NULL, 0);
    free(pattern);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        free(folder);
        /* An empty folder has no entry at all, not even "." at a drive's root. */
        if (code == ERROR_FILE_NOT_FOUND)
            return 0;
        errno = os_errno_from(code);
        return -1;
    }
    int result = 0;
    for (;;) {
        int own = wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0;
        char *name = own ? NULL : os_narrow_copy(found.cFileName);
        if (name) {
            // A leading dot hides a name as on POSIX; for a link, the attribute tested is the
            // link's own, not its target's.
            int hidden = name[0] == '.' || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
            OsEntry seen = {name, os_entry_kind(folder, &found), hidden};
            int stop = visit(arg, &seen);
            free(name);
            if (stop)
                break;
        }
        // FALSE means either the end of the folder or a failure; only the error code tells them
        // apart.
        if (!FindNextFileW(search, &found)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) {
                os_errno_from_last_error();
                result = -1;
            }
            break;
        }
    }
    FindClose(search);
    free(folder);
    return result;
}

/* The program's own places on Windows: the user's local and roaming
 * application data, the folder of the running program, and paths made
 * absolute with their links resolved. */
#include "platform/windows_os.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef LECTOV_FONT_FROM_PROGRAM
// A build may define this itself, but it must be a string literal, because os_default_font_file
// joins it to the font's name at compile time.
#define LECTOV_FONT_FROM_PROGRAM ""
#endif

// The format must take exactly two strings; callers with one text pass "" for the other. snprintf
// returns the length without the terminator, so "abcd" in a buffer of 4 returns 4 and counts as
// too long. A failure empties out, so that no cut path is left to be used.
static int os_print(char *out, size_t size, const char *format, const char *a, const char *b) {
    int written = snprintf(out, size, format, a, b);
    if (written < 0 || (size_t)written >= size) {
        if (size > 0)
            out[0] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

static int os_is_separator(char c) {
    return c == '\\' || c == '/';
}

/* "C:\..." or "\\server\..." */
static int os_is_absolute(const char *path) {
    // Each test guards the next, so a short string is never read beyond its terminator. "C:x" and
    // "\x" are not absolute, as they depend on the current folder or drive.
    if (os_is_separator(path[0]) && os_is_separator(path[1]))
        return 1;
    return path[0] != '\0' && path[1] == ':' && os_is_separator(path[2]);
}

/* A folder of the user's from the environment, as UTF-8. */
static int os_environment_folder(const wchar_t *variable, char *out, size_t size) {
    wchar_t folder[OS_PATH_MAX];
    // The count is 0 for a variable that is unset or empty. When the buffer is too small, it is
    // the size needed with the terminator, hence the test with >=.
    DWORD units = GetEnvironmentVariableW(variable, folder, OS_PATH_MAX);
    if (units == 0 || units >= OS_PATH_MAX)
        return -1;
    if (os_narrow(folder, out, size) != 0 || !os_is_absolute(out))
        return -1;
    return 0;
}

// Only builds the path: neither the folder nor the file is created or looked for. An unset,
// overlong or relative variable gives ENOENT; a joined path that doesn't fit gives ENAMETOOLONG.
static int os_user_file(const wchar_t *variable, const char *name, char *out, size_t size) {
    char folder[OS_PATH_MAX];
    if (os_environment_folder(variable, folder, sizeof folder) != 0) {
        errno = ENOENT;
        return -1;
    }
    return os_print(out, size, "%s\\lectov\\%s", folder, name);
}

int os_state_file(const char *name, char *out, size_t size) {
    return os_user_file(L"LOCALAPPDATA", name, out, size);
}

// Puts into words why os_state_file failed with ENOENT, by reading the variable again. The last
// message is not checked here, so it holds only after os_state_file has refused the value.
int os_state_reason(char *out, size_t size) {
    wchar_t folder[OS_PATH_MAX];
    char value[OS_PATH_MAX];
    DWORD units = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, OS_PATH_MAX);
    if (units == 0)
        return os_print(out, size, "%s%s", "LOCALAPPDATA is not set", "");
    if (units >= OS_PATH_MAX || os_narrow(folder, value, sizeof value) != 0)
        return os_print(out, size, "%s%s", "LOCALAPPDATA is too long", "");
    return os_print(out, size, "LOCALAPPDATA is \"%s\"%s", value, ", not an absolute path");
}

// Settings go to the roaming folder, which can follow the user to another machine; state stays in
// the local one.
int os_config_file(const char *name, char *out, size_t size) {
    return os_user_file(L"APPDATA", name, out, size);
}

int os_default_font_file(char *out, size_t size) {
    wchar_t program[OS_PATH_MAX];
    DWORD units = GetModuleFileNameW(NULL, program, OS_PATH_MAX);
    // A path too long for the buffer is cut and the buffer's size returned, so a count equal to
    // OS_PATH_MAX is a failure too.
    if (units == 0 || units >= OS_PATH_MAX) {
        errno = ENOENT;
        return -1;
    }
    wchar_t *slash = wcsrchr(program, L'\\');
    if (!slash) {
        errno = ENOENT;
        return -1;
    }
    *slash = L'\0';
    char folder[OS_PATH_MAX];
    if (os_narrow(program, folder, sizeof folder) != 0)
        return -1;
    /* The font's folder seen from the program's, "" for the same one
     * (platform/font_place.cmake), in Windows' separators. */
    char from[] = LECTOV_FONT_FROM_PROGRAM "/unifont.bin";
    // from is an array with its own copy of the text, so it can be changed in place.
    for (char *c = from; *c; c++)
        if (*c == '/')
            *c = '\\';
    return os_print(out, size, "%s\\%s", folder, from[0] == '\\' ? from + 1 : from);
}

/* Where the folders below the root begin: after "C:\" or "\\server\share\". */
static size_t os_root_length(const char *path) {
    // Skips the server and the share, each with the separator after it: "\\srv\share\a" gives 12,
    // the index of "a". A path that ends sooner gives its whole length.
    if (os_is_separator(path[0]) && os_is_separator(path[1])) {
        size_t at = 2;
        for (int parts = 0; parts < 2 && path[at]; parts++) {
            while (path[at] && !os_is_separator(path[at]))
                at++;
            if (path[at])
                at++;
        }
        return at;
    }
    if (path[0] && path[1] == ':')
        return os_is_separator(path[2]) ? 3 : 2;
    return os_is_separator(path[0]) ? 1 : 0;
}

// Makes the folders above the last name, outermost first, by cutting a copy at each separator in
// turn. "C:\a\b\f" makes "C:\a", then "C:\a\b", and leaves "f" alone. Starting after the root
// keeps it from trying to create a drive or a share.
int os_make_parents(const char *path) {
    size_t length = strlen(path);
    char *part = (char *)malloc(length + 1);
    if (!part) {
        errno = ENOMEM;
        return -1;
    }
    memcpy(part, path, length + 1);
    for (size_t at = os_root_length(path); at < length; at++) {
        if (!os_is_separator(part[at]))
            continue;
        char kept = part[at];
        part[at] = '\0';
        wchar_t *wide = os_wide(part);
        int made = wide && CreateDirectoryW(wide, NULL);
        // Read before free, which may change the last error. A folder that is already there is no
        // failure.
        DWORD code = GetLastError();
        free(wide);
        part[at] = kept;
        if (!made && code != ERROR_ALREADY_EXISTS) {
            free(part);
            errno = os_errno_from(code);
            return -1;
        }
    }
    free(part);
    return 0;
}

/* The final path of the file, links followed, without the "\\?\" that the
 * system puts before it. */
char *os_absolute_path(const char *path) {
    wchar_t *wide = os_wide(path);
    if (!wide)
        return NULL;
    // The file must exist, since its final path is asked of an open handle. Access 0 needs no
    // right to read the contents, and the backup flag lets folders be opened too.
    HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    free(wide);
    if (file == INVALID_HANDLE_VALUE) {
        os_errno_from_last_error();
        return NULL;
    }
    wchar_t final_path[OS_PATH_MAX];
    DWORD units = GetFinalPathNameByHandleW(file, final_path, OS_PATH_MAX, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (units == 0 || units >= OS_PATH_MAX) {
        errno = units == 0 ? os_errno_from_last_error() : ENAMETOOLONG;
        return NULL;
    }
    const wchar_t *shown = final_path;
    // This longer prefix is tested first, as the shorter one matches it too. In
    // "\\?\UNC\srv\share" the "C" at index 6 becomes a backslash, and the text from there on reads
    // "\\srv\share".
    if (wcsncmp(shown, L"\\\\?\\UNC\\", 8) == 0) {
        shown += 6;
        final_path[6] = L'\\';
    } else if (wcsncmp(shown, L"\\\\?\\", 4) == 0) {
        shown += 4;
    }
    return os_narrow_copy(shown);
}

// Drops trailing separators, then the last name, then the separators before it, but never cuts
// into the root: "C:\a\b\" gives "C:\a", "C:\a" gives "C:\", and "C:\" stays as it is.
int os_parent_folder(const char *path, char *out, size_t size) {
    size_t root = os_root_length(path);
    size_t end = strlen(path);
    while (end > root && os_is_separator(path[end - 1]))
        end--;
    while (end > root && !os_is_separator(path[end - 1]))
        end--;
    // Nothing is left of a bare relative name such as "a"; its parent is the current folder.
    if (end == 0)
        return os_print(out, size, "%s%s", ".", "");
    while (end > root && os_is_separator(path[end - 1]))
        end--;
    if (end >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(out, path, end);
    out[end] = '\0';
    return 0;
}

const char OS_SEPARATOR[] = "\\";
// Text to show, with the variable not expanded; it has to agree with the path that os_config_file
// builds.
const char OS_CONFIG_FILE_SHOWN[] = "%APPDATA%\\lectov\\lectov.conf";

// Returns a pointer into path, not a copy, so it lasts only as long as path does. "C:f" gives "f",
// and a path that ends in a separator gives an empty name.
const char *os_base_name(const char *path) {
    const char *name = path[0] && path[1] == ':' ? path + 2 : path;
    for (const char *at = name; *at; at++)
        if (os_is_separator(*at))
            name = at + 1;
    return name;
}

/* The program's own places on a POSIX system: the XDG base directories, the
 * data folder beside the program, and paths made absolute. */
#include "platform/os.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

/* The font's folder seen from the program's (platform/font_place.cmake). */
#ifndef LECTOV_FONT_FROM_PROGRAM
#define LECTOV_FONT_FROM_PROGRAM "../share/lectov"
#endif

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

/* An XDG base directory: the variable when it is an absolute path, else the
 * fallback under $HOME. */
static int os_xdg_file(const char *variable, const char *fallback, const char *name, char *out,
                       size_t size) {
    const char *base = getenv(variable);
    const char *home = getenv("HOME");
    if (base && base[0] == '/')
        return os_print(out, size, "%s/lectov/%s", base, name);
    if (home && home[0] == '/') {
        char format[64];
        snprintf(format, sizeof format, "%%s/%s/lectov/%%s", fallback);
        return os_print(out, size, format, home, name);
    }
    errno = ENOENT;
    return -1;
}

int os_state_file(const char *name, char *out, size_t size) {
    return os_xdg_file("XDG_STATE_HOME", ".local/state", name, out, size);
}

/* What is wrong with one variable: "X is not set" or "X is "v", not an
 * absolute path" (empty counts as not set, as os_xdg_file passes it over). */
static std::string os_variable_trouble(const char *variable) {
    const char *value = getenv(variable);
    if (!value || !value[0])
        return std::string(variable) + " is not set";
    return std::string(variable) + " is \"" + value + "\", not an absolute path";
}

int os_state_reason(char *out, size_t size) {
    const char *base = getenv("XDG_STATE_HOME"), *home = getenv("HOME");
    std::string reason;
    if ((!base || !base[0]) && (!home || !home[0]))
        reason = "neither XDG_STATE_HOME nor HOME is set";
    else if (!base || !base[0])
        reason = os_variable_trouble("XDG_STATE_HOME") + " and " + os_variable_trouble("HOME");
    else
        reason = os_variable_trouble("XDG_STATE_HOME") + ", and " + os_variable_trouble("HOME");
    return os_print(out, size, "%s%s", reason.c_str(), "");
}

int os_config_file(const char *name, char *out, size_t size) {
    return os_xdg_file("XDG_CONFIG_HOME", ".config", name, out, size);
}

/* Linux names the running program under /proc; where there is no /proc the
 * font is found by the other candidates of the caller. */
int os_default_font_file(char *out, size_t size) {
    char program[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) {
        errno = ENOENT;
        return -1;
    }
    program[n] = '\0';
    char *slash = strrchr(program, '/');
    if (!slash) {
        errno = ENOENT;
        return -1;
    }
    *slash = '\0';
    const char *from = LECTOV_FONT_FROM_PROGRAM;
    return os_print(out, size, *from ? "%s/%s/unifont.bin" : "%s%s/unifont.bin", program, from);
}

int os_make_parents(const char *path) {
    size_t length = strlen(path);
    char *part = (char *)malloc(length + 1);
    if (!part)
        return -1;
    memcpy(part, path, length + 1);
    for (size_t at = 1; at < length; at++) {
        if (part[at] != '/')
            continue;
        part[at] = '\0';
        int made = mkdir(part, 0700);
        int saved = errno;
        part[at] = '/';
        if (made != 0 && saved != EEXIST) {
            free(part);
            errno = saved;
            return -1;
        }
    }
    free(part);
    return 0;
}

char *os_absolute_path(const char *path) {
    return realpath(path, NULL);
}

int os_parent_folder(const char *path, char *out, size_t size) {
    size_t end = strlen(path);
    while (end > 1 && path[end - 1] == '/')
        end--;
    while (end > 0 && path[end - 1] != '/')
        end--;
    if (end == 0)
        return os_print(out, size, "%s%s", ".", "");
    while (end > 1 && path[end - 1] == '/')
        end--;
    if (end >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(out, path, end);
    out[end] = '\0';
    return 0;
}

const char OS_SEPARATOR[] = "/";
const char OS_CONFIG_FILE_SHOWN[] = "~/.config/lectov/lectov.conf";

const char *os_base_name(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

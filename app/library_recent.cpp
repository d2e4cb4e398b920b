/* The recent books: the saved places, newest first, those still there. */
#include "app/library.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "app/command_line.h"
#include "app/saved_places.h"

typedef int (*LibraryPlaceVisit)(void *arg, const char *path);

/* Every book with a saved place, newest first, from the positions file:
 *
 *     OFFSET PATH\n        PATH with '\\' and line feeds as "\\\\" and "\\n"
 *
 * Lines that do not read as a place are passed over. */
static int library_saved_places(LibraryPlaceVisit visit, void *arg) {
    char file[OS_PATH_MAX];
    char *bytes;
    size_t size;

    if (places_file(file, sizeof file) != 0)
        return -1;
    if (os_read_file(file, (size_t)PLACES_KEPT * 2 * OS_PATH_MAX, &bytes, &size) != 0)
        return errno == ENOENT ? 0 : -1;
    for (char *line = bytes; line < bytes + size;) {
        char *end = (char *)memchr(line, '\n', (size_t)(bytes + size - line));
        char *next = end ? end + 1 : bytes + size;
        char *at = line, *out;
        if (end)
            *end = '\0';
        while (*at >= '0' && *at <= '9')
            at++;
        if (at > line && *at == ' ' && at[1] && (size_t)(next - line) == strlen(line) + !!end) {
            out = line;
            for (at++; *at; at++) {
                if (*at == '\\' && (at[1] == '\\' || at[1] == 'n'))
                    *out++ = *++at == 'n' ? '\n' : '\\';
                else
                    *out++ = *at;
            }
            *out = '\0';
            if (visit(arg, line))
                break;
        }
        line = next;
    }
    free(bytes);
    return 0;
}

static int library_recent_visit(void *arg, const char *path) {
    LibraryList *list = (LibraryList *)arg;
    OsFileStamp stamp;
    const char *name = base_name(path);

    if (os_file_stamp(path, &stamp) != 0)
        return 0;
    return library_list_add(list, LIBRARY_BOOK, name, strlen(name), path) != 0;
}

int library_list_recent(LibraryList *list) {
    library_list_free(list);
    return library_saved_places(library_recent_visit, list);
}

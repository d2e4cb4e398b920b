/* The recent books: the saved places, newest first, those still there. */
#include "app/library.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/command_line.h"
#include "app/saved_places.h"

/* Whether another book of the history that is still there has the same
 * name as book i. */
static int library_name_shared(const Place *places, const int *there, int count, int i) {
    const char *name = base_name(places[i].book);
    for (int j = 0; j < count; j++)
        if (j != i && there[j] && strcmp(base_name(places[j].book), name) == 0)
            return 1;
    return 0;
}

/* A book's row: its name, and where two books share it, the name of its
 * folder after it, "notes.txt (Travel)", so that the rows tell them apart. */
static int library_add_recent(LibraryList *list, const char *book, int shared) {
    const char *name = base_name(book);
    char folder[OS_PATH_MAX], row[OS_PATH_MAX + 8];
    if (shared && os_parent_folder(book, folder, sizeof folder) == 0) {
        int size = snprintf(row, sizeof row, "%s (%s)", name, base_name(folder));
        if (size > 0 && (size_t)size < sizeof row)
            name = row;
    }
    return library_list_add(list, LIBRARY_BOOK, name, strlen(name), book);
}

int library_list_recent(LibraryList *list) {
    Place *places;
    OsFileStamp stamp;

    library_list_free(list);
    int count = place_history(&places);
    if (count < 0)
        return -1;
    int *there = (int *)calloc((size_t)count + 1, sizeof *there);
    if (!there) {
        free(places);
        errno = ENOMEM;
        return -1;
    }
    for (int i = 0; i < count; i++)
        there[i] = os_file_stamp(places[i].book, &stamp) == 0;
    int result = 0;
    for (int i = 0; i < count && result == 0; i++)
        if (there[i] &&
            library_add_recent(list, places[i].book, library_name_shared(places, there, count, i)))
            result = -1;
    free(there);
    free(places);
    if (result != 0)
        errno = ENOMEM;
    return result;
}

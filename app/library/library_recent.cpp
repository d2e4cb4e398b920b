/* The recent books: the saved places, newest first, those still there. */
#include "app/library/library.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/settings/command_line.h"
#include "app/places/saved_places.h"

/* A book of the history that is still there: its name, its place in the
 * history, and whether another of them has the same name. */
typedef struct RecentBook {
    const char *name;
    int index;
    int shared;
} RecentBook;

static int library_recent_by_name(const void *a, const void *b) {
    const RecentBook *x = (const RecentBook *)a, *y = (const RecentBook *)b;
    int order = strcmp(x->name, y->name);
    return order ? order : x->index - y->index;
}

static int library_recent_by_index(const void *a, const void *b) {
    return ((const RecentBook *)a)->index - ((const RecentBook *)b)->index;
}

/* Books of one name lie side by side once sorted by name. */
static void library_mark_shared(RecentBook *books, int count) {
    qsort(books, (size_t)count, sizeof *books, library_recent_by_name);
    for (int i = 0; i + 1 < count; i++)
        if (strcmp(books[i].name, books[i + 1].name) == 0)
            books[i].shared = books[i + 1].shared = 1;
    qsort(books, (size_t)count, sizeof *books, library_recent_by_index);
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
    RecentBook *books = (RecentBook *)calloc((size_t)count + 1, sizeof *books);
    if (!books) {
        free(places);
        errno = ENOMEM;
        return -1;
    }
    int there = 0;
    for (int i = 0; i < count; i++)
        if (os_file_stamp(places[i].book, &stamp) == 0)
            books[there++] = RecentBook{base_name(places[i].book), i, 0};
    library_mark_shared(books, there);
    int result = 0;
    for (int i = 0; i < there && result == 0; i++)
        if (library_add_recent(list, places[books[i].index].book, books[i].shared) != 0)
            result = -1;
    free(books);
    free(places);
    if (result != 0)
        errno = ENOMEM;
    return result;
}

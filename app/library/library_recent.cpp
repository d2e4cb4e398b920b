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

/* How far the book was read, as its place was saved: " 21% CHAPTER XII";
 * nothing for a place saved without it. */
static void library_progress(const Place *place, char *out, size_t size) {
    out[0] = '\0';
    if (!(place->known & PLACE_PROGRESS) || place->percent < 0)
        return;
    int used = snprintf(out, size, " %d%%", place->percent);
    if (place->chapter[0] && used > 0 && (size_t)used < size)
        snprintf(out + used, size - (size_t)used, " %s", place->chapter);
}

/* A book's row: its name, and where two books share it, the name of its
 * folder after it, "notes.txt (Travel)", so that the rows tell them apart;
 * then how far it was read. */
static int library_add_recent(LibraryList *list, const Place *place, int shared) {
    const char *book = place->book;
    const char *name = base_name(book);
    char folder[OS_PATH_MAX], progress[PLACES_SETTING_MAX + 16], row[OS_PATH_MAX + 300];
    library_progress(place, progress, sizeof progress);
    int size = shared && os_parent_folder(book, folder, sizeof folder) == 0
                   ? snprintf(row, sizeof row, "%s (%s)%s", name, base_name(folder), progress)
                   : snprintf(row, sizeof row, "%s%s", name, progress);
    if (size > 0 && (size_t)size < sizeof row)
        name = row;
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
        if (library_add_recent(list, &places[books[i].index], books[i].shared) != 0)
            result = -1;
    free(books);
    free(places);
    if (result != 0)
        errno = ENOMEM;
    return result;
}

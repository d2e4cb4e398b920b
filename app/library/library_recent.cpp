/* The recent books: the saved places, newest first, those still there. */
#include "app/library/library.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/settings/command_line.h"
#include "app/places/saved_places.h"

/* A book of the history that is still there: its name, its place in the
 * history, and how many of its folders, counted up from its own, its row
 * shows to tell it from the books of its name (0 when it has the name to
 * itself). */
typedef struct RecentBook {
    const char *path;
    const char *name;
    int index;
    int folders;
} RecentBook;

static int library_recent_by_name(const void *a, const void *b) {
    const RecentBook *x = (const RecentBook *)a, *y = (const RecentBook *)b;
    int order = strcmp(x->name, y->name);
    return order ? order : x->index - y->index;
}

static int library_recent_by_index(const void *a, const void *b) {
    return ((const RecentBook *)a)->index - ((const RecentBook *)b)->index;
}

/* Where the last folders folders of path's folder start: "/x/A/Travel/n.txt"
 * with 2 is "A/Travel/n.txt"; the whole path when it has no more. Each step
 * takes the name before the separator that ends the part seen so far. */
static const char *library_folders_from(const char *path, int folders) {
    char before[OS_PATH_MAX];
    const char *at = base_name(path);
    for (int i = 0; i < folders; i++) {
        size_t length = (size_t)(at - path);
        if (length <= 1 || length > sizeof before)
            return path;
        memcpy(before, path, length - 1); /* the separator left out */
        before[length - 1] = '\0';
        const char *name = base_name(before);
        if (!name[0])
            return path;
        at = path + (name - before);
    }
    return at;
}

/* The folders a book shows: the fewest, from its own up, that no other
 * book of its name ends with too. */
static int library_folders_needed(const RecentBook *books, int from, int to, int self) {
    const char *path = books[self].path;
    for (int folders = 1;; folders++) {
        const char *mine = library_folders_from(path, folders);
        int alike = 0;
        for (int i = from; i < to && !alike; i++) {
            if (i == self)
                continue;
            const char *theirs = library_folders_from(books[i].path, folders);
            alike = strcmp(mine, theirs) == 0;
        }
        if (!alike || mine == path)
            return folders;
    }
}

/* Books of one name lie side by side once sorted by name. */
static void library_mark_shared(RecentBook *books, int count) {
    qsort(books, (size_t)count, sizeof *books, library_recent_by_name);
    for (int from = 0, to; from < count; from = to) {
        for (to = from + 1; to < count && strcmp(books[to].name, books[from].name) == 0;)
            to++;
        if (to - from > 1)
            for (int i = from; i < to; i++)
                books[i].folders = library_folders_needed(books, from, to, i);
    }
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

/* A book's row: its name, and where books share it, as much of its folder
 * after it as tells them apart, "notes.txt (Travel)"; then how far it was
 * read. */
static int library_add_recent(LibraryList *list, const Place *place, int folders) {
    const char *book = place->book;
    const char *name = base_name(book);
    char progress[PLACES_SETTING_MAX + 16], row[OS_PATH_MAX + PLACES_SETTING_MAX + 32];
    int size;
    library_progress(place, progress, sizeof progress);
    if (folders > 0) {
        const char *from = library_folders_from(book, folders);
        int length = (int)(name - from) - 1;
        if (length < 0)
            length = 0;
        if (length == 0 && from == book && book[0] == '/')
            length = 1; /* a book at the root: its folder is "/" */
        size = snprintf(row, sizeof row, "%s (%.*s)%s", name, length, from, progress);
    } else {
        size = snprintf(row, sizeof row, "%s%s", name, progress);
    }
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
            books[there++] = RecentBook{places[i].book, base_name(places[i].book), i, 0};
    library_mark_shared(books, there);
    int result = 0;
    for (int i = 0; i < there && result == 0; i++)
        if (library_add_recent(list, &places[books[i].index], books[i].folders) != 0)
            result = -1;
    free(books);
    free(places);
    if (result != 0)
        errno = ENOMEM;
    return result;
}

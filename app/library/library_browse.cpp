/* Going about the library: the folder shown first, into a folder and out,
 * the other list, and back from a book. */
#include "app/library/library.h"

#include <errno.h>
#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/settings/command_line.h"

LibraryList *library_shown(Library *library) {
    return library->shown == LIBRARY_RECENT ? &library->recent : &library->shelf;
}

static const LibraryList *library_shown_const(const Library *library) {
    return library->shown == LIBRARY_RECENT ? &library->recent : &library->shelf;
}

static void library_say(Library *library, const char *format, const char *name, int error) {
    snprintf(library->problem, sizeof library->problem, format, name, strerror(error));
}

/* A folder too large to list whole is told once each time it is listed. */
static void library_tell_more(const LibraryList *list, const char *folder) {
    if (list->more)
        fprintf(stderr, "Folder %s holds more than %d books and folders; %d are listed\n", folder,
                LIBRARY_ENTRIES_MAX, LIBRARY_ENTRIES_MAX);
}

/* Where a folder opens: at its first book, else its first folder, else its
 * way up, so that Enter reads what the reader came for. */
static Sint32 library_first_entry(const LibraryList *list) {
    for (int kind : {LIBRARY_BOOK, LIBRARY_FOLDER})
        for (Sint32 i = 0; i < list->count; i++)
            if (list->entries[i].kind == kind)
                return i;
    return 0;
}

/* The folder listed in place of the one shown, the entry named select
 * selected (its first book when there is none); the shelf stays as it was
 * when the folder cannot be read. */
static int library_show_folder(Library *library, const char *folder, const char *select) {
    LibraryList list;

    if (strlen(folder) >= sizeof library->folder) {
        errno = ENAMETOOLONG;
        return -1;
    }
    library_list_init(&list);
    if (library_list_folder(&list, folder) != 0) {
        int error = errno;
        fprintf(stderr, "Couldn't read folder %s: %s\n", folder, strerror(error));
        errno = error;
        return -1;
    }
    library_tell_more(&list, folder);
    library_list_free(&library->shelf);
    library->shelf = list;
    memmove(library->folder, folder, strlen(folder) + 1);
    library->folder_error = 0;
    Sint32 at = select ? library_find(&list, select) : -1;
    library_select(&library->shelf, at < 0 ? library_first_entry(&library->shelf) : at,
                   library->rows);
    return 0;
}

/* The folder's own name as its parent lists it ("sub/"); "/" for the root. */
static void library_listed_name(const char *folder, char *out, size_t size) {
    const char *name = base_name(folder);
    snprintf(out, size, "%s/", name);
}

static int library_is_root(const char *folder) {
    char parent[OS_PATH_MAX];
    return os_parent_folder(folder, parent, sizeof parent) == 0 && strcmp(parent, folder) == 0;
}

/* A folder that cannot be read is still where the reader is: it is shown
 * with its way out alone, and the caption says why. */
static void library_show_unreadable(Library *library, const char *folder, int error) {
    library_list_free(&library->shelf);
    if (!library_is_root(folder))
        library_list_add(&library->shelf, LIBRARY_PARENT, "../", 3, NULL);
    snprintf(library->folder, sizeof library->folder, "%s", folder);
    library->folder_error = error;
    library_select(&library->shelf, 0, library->rows);
}

/* The folder of the book read last, with the book's name; -1 when no book
 * with a saved place is still there. */
static int library_last_book(const Library *library, char *folder, size_t size, const char **name) {
    if (library->recent.count == 0)
        return -1;
    const char *path = library_path(&library->recent, 0);
    *name = base_name(path); /* its row may say more */
    return os_parent_folder(path, folder, size);
}

int library_begin(Library *library, const char *named, int rows) {
    char folder[OS_PATH_MAX];
    const char *select = NULL;
    char *absolute;

    memset(library, 0, sizeof *library);
    library_list_init(&library->shelf);
    library_list_init(&library->recent);
    library->rows = rows;
    library->shown = LIBRARY_SHELF;
    library_list_recent(&library->recent);
    library_select(&library->recent, 0, rows);
    if (named)
        snprintf(folder, sizeof folder, "%s", named);
    else if (library_last_book(library, folder, sizeof folder, &select) != 0)
        snprintf(folder, sizeof folder, ".");
    absolute = os_absolute_path(folder);
    if (!absolute) {
        fprintf(stderr, "Couldn't read folder %s: %s\n", folder, strerror(errno));
        return -1;
    }
    if (library_show_folder(library, absolute, select) != 0)
        library_show_unreadable(library, absolute, errno);
    free(absolute);
    return 0;
}

void library_end(Library *library) {
    library_list_free(&library->shelf);
    library_list_free(&library->recent);
}

void library_switch(Library *library) {
    library->shown = library->shown == LIBRARY_SHELF ? LIBRARY_RECENT : LIBRARY_SHELF;
}

int library_up(Library *library) {
    char folder[OS_PATH_MAX], parent[OS_PATH_MAX], child[OS_PATH_MAX], failed[OS_PATH_MAX];
    int error = 0;

    if (library->shown != LIBRARY_SHELF)
        return LIBRARY_STAYED;
    snprintf(folder, sizeof folder, "%s", library->folder);
    while (!library_is_root(folder)) {
        library_listed_name(folder, child, sizeof child);
        if (os_parent_folder(folder, parent, sizeof parent) != 0)
            break;
        if (library_show_folder(library, parent, child) == 0) {
            if (error)
                library_say(library, "can't read %s: %s", failed, error);
            return LIBRARY_MOVED;
        }
        if (!error) {
            error = errno;
            library_listed_name(parent, failed, sizeof failed);
        }
        memcpy(folder, parent, strlen(parent) + 1);
    }
    if (error)
        library_say(library, "can't read %s: %s", failed, error);
    return LIBRARY_STAYED;
}

int library_open(Library *library, char *book, size_t size) {
    LibraryList *list = library_shown(library);
    char path[OS_PATH_MAX];

    if (list->count == 0)
        return LIBRARY_STAYED;
    const LibraryEntry *entry = &list->entries[list->selected];
    const char *name = library_name(list, list->selected);
    if (entry->kind == LIBRARY_PARENT)
        return library_up(library);
    if (library_entry_path(list, list->selected, library->folder, path, sizeof path) != 0) {
        library_say(library, "can't open %s: %s", name, errno);
        return LIBRARY_STAYED;
    }
    if (entry->kind == LIBRARY_BOOK) {
        if (strlen(path) >= size) {
            library_say(library, "can't open %s: %s", name, ENAMETOOLONG);
            return LIBRARY_STAYED;
        }
        memcpy(book, path, strlen(path) + 1);
        return LIBRARY_BOOK_CHOSEN;
    }
    if (library_show_folder(library, path, NULL) != 0) {
        library_say(library, "can't read %s: %s", name, errno);
        return LIBRARY_STAYED;
    }
    return LIBRARY_MOVED;
}

/* The folder shown, read again: the entry that was selected stays selected
 * (or the one named select), and a folder gone meanwhile gives way to the
 * nearest that is still there. */
static void library_reread(Library *library, const char *select) {
    char name[OS_PATH_MAX];
    char folder[OS_PATH_MAX];
    LibraryList *shelf = &library->shelf;
    Sint32 selected = shelf->selected;

    snprintf(name, sizeof name, "%s",
             select         ? select
             : shelf->count ? library_name(shelf, selected)
                            : "");
    snprintf(folder, sizeof folder, "%s", library->folder);
    if (library_show_folder(library, folder, name) == 0) {
        if (library_find(shelf, name) < 0)
            library_select(shelf, selected, library->rows);
        return;
    }
    int error = errno;
    char listed[OS_PATH_MAX];
    library_listed_name(folder, listed, sizeof listed);
    int shown = library->shown;
    library->shown = LIBRARY_SHELF;
    if (library_up(library) == LIBRARY_MOVED)
        library_say(library, "can't read %s: %s", listed, error);
    else
        library_show_unreadable(library, folder, error);
    library->shown = shown;
}

void library_back_from(Library *library, const char *path) {
    char folder[OS_PATH_MAX];
    char *absolute = os_absolute_path(path);
    const char *select = NULL;

    if (os_parent_folder(path, folder, sizeof folder) == 0 && strcmp(folder, library->folder) == 0)
        select = base_name(path);
    library_reread(library, select);
    library_list_recent(&library->recent);
    Sint32 at = -1;
    for (Sint32 i = 0; absolute && i < library->recent.count; i++)
        if (strcmp(library_path(&library->recent, i), absolute) == 0)
            at = i;
    library_select(&library->recent, at < 0 ? 0 : at, library->rows);
    free(absolute);
}

void library_caption(const Library *library, char *out, size_t size) {
    const LibraryList *list = library_shown_const(library);
    const char *title = library->shown == LIBRARY_RECENT ? "Recent" : "Library";
    size_t used;

    char folder[OS_PATH_MAX + 8] = "";
    if (list == &library->shelf)
        snprintf(folder, sizeof folder, "%s \xE2\x80\x94 ",
                 base_name(library->folder)[0] ? base_name(library->folder) : library->folder);
    if (list->count == 0)
        snprintf(out, size, "%s: %s[0/0]", title, folder);
    else
        snprintf(out, size, "%s: %s%s [%ld/%ld]", title, folder, library_name(list, list->selected),
                 (long)list->selected + 1, (long)list->count);
    used = strlen(out);
    if (list == &library->shelf && list->more)
        used += (size_t)snprintf(out + used, size - used, " (more not listed)");
    if (used < size && list == &library->shelf && library->folder_error) {
        char listed[OS_PATH_MAX];
        library_listed_name(library->folder, listed, sizeof listed);
        used += (size_t)snprintf(out + used, size - used, " can't read %s: %s", listed,
                                 strerror(library->folder_error));
    }
    if (used < size && library->problem[0])
        snprintf(out + used, size - used, " %s", library->problem);
}

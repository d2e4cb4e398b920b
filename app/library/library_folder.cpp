/* A folder as the library lists it. No book is opened to list it: what an
 * entry is comes from the folder itself (os_list_folder). */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "app/library/library.h"

int library_is_book(const char *name) {
    size_t length = strlen(name);
    if (length < 4)
        return 0;
    const char *end = name + length - 4;
    for (int i = 1; i < 4; i++)
        if ((end[i] | 0x20) != ".txt"[i])
            return 0;
    return end[0] == '.';
}

typedef struct FolderListing {
    LibraryList *list;
    Sint32 first; /* the first entry after "../" */
    int error;
} FolderListing;

static int library_visit(void *arg, const OsEntry *entry) {
    FolderListing *listing = (FolderListing *)arg;
    LibraryList *list = listing->list;
    size_t length = strlen(entry->name);
    int kind;

    if (entry->hidden)
        return 0;
    if (entry->kind == OS_ENTRY_FOLDER)
        kind = LIBRARY_FOLDER;
    else if (entry->kind == OS_ENTRY_FILE && library_is_book(entry->name))
        kind = LIBRARY_BOOK;
    else
        return 0;
    if (list->count - listing->first >= LIBRARY_ENTRIES_MAX) {
        list->more = 1;
        return 1;
    }
    /* A folder's name is kept with a NUL where its '/' goes (its own NUL,
     * copied) until the list is sorted, so that "a b/" sorts after "a/" as
     * "a b" after "a". */
    if (library_list_add(list, kind, entry->name, length + (kind == LIBRARY_FOLDER), NULL) != 0) {
        listing->error = ENOMEM;
        return 1;
    }
    return 0;
}

static void library_sort(LibraryList *list, Sint32 first) {
    const char *text = list->text;
    std::sort(list->entries + first, list->entries + list->count,
              [text](const LibraryEntry &a, const LibraryEntry &b) {
                  if (a.kind != b.kind)
                      return a.kind < b.kind;
                  return library_compare(text + a.name, text + b.name) < 0;
              });
}

/* The root is its own parent. */
static int library_is_root(const char *folder) {
    char parent[OS_PATH_MAX];
    return os_parent_folder(folder, parent, sizeof parent) == 0 && strcmp(parent, folder) == 0;
}

int library_list_folder(LibraryList *list, const char *folder) {
    FolderListing listing = {list, 0, 0};

    library_list_free(list);
    if (!library_is_root(folder)) {
        if (library_list_add(list, LIBRARY_PARENT, "../", 3, NULL) != 0) {
            errno = ENOMEM;
            return -1;
        }
        listing.first = 1;
    }
    int listed = os_list_folder(folder, library_visit, &listing);
    if (listed != 0 || listing.error) {
        int error = listed != 0 ? errno : listing.error;
        library_list_free(list);
        errno = error;
        return -1;
    }
    library_sort(list, listing.first);
    for (Sint32 i = listing.first; i < list->count; i++)
        if (list->entries[i].kind == LIBRARY_FOLDER)
            list->text[list->entries[i].name + strlen(library_name(list, i))] = '/';
    return 0;
}

int library_entry_path(const LibraryList *list, Sint32 index, const char *folder, char *out,
                       size_t size) {
    const LibraryEntry *entry = &list->entries[index];
    const char *name = library_name(list, index);
    size_t length = strlen(name);
    int written;

    if (entry->kind == LIBRARY_PARENT)
        return os_parent_folder(folder, out, size);
    if (entry->path != entry->name)
        written = snprintf(out, size, "%s", library_path(list, index));
    else
        written = snprintf(out, size, "%s%s%.*s", folder,
                           folder[0] && !*os_base_name(folder) ? "" : OS_SEPARATOR,
                           (int)(length - (entry->kind == LIBRARY_FOLDER)), name);
    if (written < 0 || (size_t)written >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

static int library_stop(void *arg, const OsEntry *entry) {
    (void)arg;
    (void)entry;
    return 1;
}

typedef struct EntrySearch {
    const char *name;
    int kind; /* OS_ENTRY_*, or -1 until found */
} EntrySearch;

static int library_entry_kind(void *arg, const OsEntry *entry) {
    EntrySearch *search = (EntrySearch *)arg;
    if (strcmp(entry->name, search->name) != 0)
        return 0;
    search->kind = entry->kind;
    return 1;
}

/* A folder that opens is one; one that is there but refuses is told from a
 * book that refuses by its entry in the folder holding it. */
int library_is_folder(const char *path) {
    char parent[OS_PATH_MAX];
    const char *name = os_base_name(path);

    if (os_list_folder(path, library_stop, NULL) == 0)
        return 1;
    if (errno == ENOTDIR || errno == ENOENT)
        return 0;
    EntrySearch search = {name, -1};
    if (!*name || os_parent_folder(path, parent, sizeof parent) != 0 ||
        os_list_folder(parent, library_entry_kind, &search) != 0)
        return 0;
    return search.kind == OS_ENTRY_FOLDER;
}

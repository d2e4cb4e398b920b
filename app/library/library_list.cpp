/* A list of the library: its entries, the selection and the screen it is
 * on, and typing to select. */
#include <stdlib.h>
#include <string.h>

#include "app/library/library.h"
#include "app/bindings/actions.h"
#include "text_engine/utf8_lead.h"

// Keeps a growable array of entries, the selected index and the first index on screen. Names and
// paths lie in one shared text block, and entries hold offsets into it because the block may move
// as it grows. A list must be zeroed here before its first add, which reallocs whatever its
// pointers hold. Moves and typing both end in library_select, which keeps the selection and the
// screen in step.
void library_list_init(LibraryList *list) {
    memset(list, 0, sizeof *list);
}

// Zeroed again after freeing, so the list can be refilled at once, as library_list_recent does.
void library_list_free(LibraryList *list) {
    free(list->text);
    free(list->entries);
    library_list_init(list);
}

/* Room for size more bytes of text; the block at least doubles each time. */
static int library_text_room(LibraryList *list, size_t size) {
    if (list->room - list->used >= size)
        return 0;
    // With room 4096 and 4000 used, a request for 200 finds 96 left and doubles to 8192.
    size_t room = list->room ? list->room : 4096;
    while (room - list->used < size)
        room *= 2;
    // Kept apart from list->text, as a failed realloc leaves the old block in place and still
    // owned by the list.
    char *text = (char *)realloc(list->text, room);
    if (!text)
        return -1;
    list->text = text;
    list->room = room;
    return 0;
}

// The caller must already have room for size + 1 bytes; returns the offset of the copy.
static size_t library_text_add(LibraryList *list, const char *bytes, size_t size) {
    size_t at = list->used;
    memcpy(list->text + at, bytes, size);
    list->text[at + size] = '\0';
    list->used += size + 1;
    return at;
}

// Returns -1 when memory runs out, with the count unchanged. The name must not point into the
// list's own text, which may move before it is copied.
int library_list_add(LibraryList *list, int kind, const char *name, size_t size, const char *path) {
    size_t path_size = path ? strlen(path) + 1 : 0;
    if (list->count == list->capacity) {
        Sint32 capacity = list->capacity ? list->capacity * 2 : 64;
        void *entries = realloc(list->entries, (size_t)capacity * sizeof *list->entries);
        if (!entries)
            return -1;
        list->entries = (LibraryEntry *)entries;
        list->capacity = capacity;
    }
    // Room for both strings is made at once, so nothing can fail after the count goes up.
    if (library_text_room(list, size + 1 + path_size) != 0)
        return -1;
    LibraryEntry *entry = &list->entries[list->count++];
    entry->kind = kind;
    entry->name = library_text_add(list, name, size);
    // Without a path, the entry shares the name's offset.
    entry->path = path ? library_text_add(list, path, path_size - 1) : entry->name;
    return 0;
}

// The pointer holds only until the next add or free; index is not checked.
const char *library_name(const LibraryList *list, Sint32 index) {
    return list->text + list->entries[index].name;
}

const char *library_path(const LibraryList *list, Sint32 index) {
    return list->text + list->entries[index].path;
}

Sint32 library_find(const LibraryList *list, const char *name) {
    for (Sint32 i = 0; i < list->count; i++)
        if (strcmp(library_name(list, i), name) == 0)
            return i;
    return -1;
}

// rows must be above zero, as it divides the index.
void library_select(LibraryList *list, Sint32 index, int rows) {
    if (index >= list->count)
        index = list->count - 1;
    // Comes after the upper limit, so that an empty list's -1 ends as 0.
    if (index < 0)
        index = 0;
    list->selected = index;
    // Screens start at multiples of rows: index 25 with 10 rows gives top 20.
    list->top = index - index % rows;
}

/* Written as differences, so that a step of any size cannot overflow. */
void library_move(LibraryList *list, Sint32 step, int rows) {
    Sint32 at = list->selected;
    if (step > 0)
        at = list->count - 1 - at < step ? list->count - 1 : at + step;
    else
        at = at < -step ? 0 : at + step;
    library_select(list, at, rows);
}

int library_list_act(LibraryList *list, int action, int rows) {
    switch (action) {
    case ACTION_SELECT_PREVIOUS:
        library_move(list, -1, rows);
        return 1;
    case ACTION_SELECT_NEXT:
        library_move(list, 1, rows);
        return 1;
    case ACTION_SCREEN_BACK:
        library_move(list, -rows, rows);
        return 1;
    case ACTION_SCREEN_ON:
        library_move(list, rows, rows);
        return 1;
    case ACTION_SELECT_FIRST:
        library_select(list, 0, rows);
        return 1;
    case ACTION_SELECT_LAST:
        library_select(list, list->count - 1, rows);
        return 1;
    }
    return 0;
}

static void library_append(char *text, size_t size, Uint32 c) {
    size_t used = strlen(text);
    char bytes[4];
    size_t length = utf8_encode(c, bytes);

    // A character that does not fit with its terminator is dropped whole, never cut.
    if (used + length < size) {
        memcpy(text + used, bytes, length);
        text[used + length] = '\0';
    }
}

/* Whether name starts with prefix, both case folded. */
static int library_starts_with(const char *name, const char *prefix) {
    while (*prefix) {
        if (!*name ||
            library_fold(library_next_char(&name)) != library_fold(library_next_char(&prefix)))
            return 0;
    }
    return 1;
}

/* The number of characters of text. */
static size_t library_length(const char *text) {
    size_t count = 0;
    while (*text) {
        library_next_char(&text);
        count++;
    }
    return count;
}

/* The prefix to look for: the first character alone when typed is that
 * character over and over, else all of typed. */
static const char *library_prefix(const char *typed, char *one, size_t size) {
    const char *at = typed;
    library_next_char(&at);
    size_t length = (size_t)(at - typed);
    if (length >= size)
        return typed;
    // Compared as bytes: "aaa" gives "a", while "aA" stays whole.
    for (const char *next = at; *next; next += length)
        if (strncmp(next, typed, length) != 0)
            return typed;
    memcpy(one, typed, length);
    one[length] = '\0';
    return one;
}

int library_type(LibraryList *list, LibraryTyping *typing, Uint32 c, Uint32 now, int rows) {
    char one[8];

    // The unsigned difference stays right when the clock wraps round.
    if (now - typing->last > LIBRARY_TYPING_PAUSE)
        typing->typed[0] = '\0';
    typing->last = now;
    library_append(typing->typed, sizeof typing->typed, c);
    if (list->count == 0 || typing->typed[0] == '\0')
        return 0;
    const char *prefix = library_prefix(typing->typed, one, sizeof one);
    /* One character moves on from the selection; a longer prefix may still
     * be the selection's own. */
    Sint32 from = library_length(prefix) > 1 ? list->selected : list->selected + 1;
    for (Sint32 i = 0; i < list->count; i++) {
        // Wraps past the end: from 5 in a list of 5 starts at 0, and the selection itself is tried
        // last.
        Sint32 at = (Sint32)(((Sint64)from + i) % list->count);
        if (library_starts_with(library_name(list, at), prefix)) {
            library_select(list, at, rows);
            return 1;
        }
    }
    // The typed text stays, so the next character extends it unless the pause has passed.
    return 0;
}

/* The growing list of lines found as headings, and their titles, each
 * copied as it is found and ended by a NUL. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "book/chapter_found.h"

#define CHAPTER_FOUND_FIRST 64
#define CHAPTER_TITLES_FIRST 1024

static int chapter_grow(void **block, size_t *capacity, size_t needed, size_t unit, size_t first) {
    if (needed <= *capacity)
        return 0;
    size_t grown = *capacity ? *capacity : first;
    while (grown < needed)
        grown *= 2;
    void *more = grown <= SIZE_MAX / unit ? realloc(*block, grown * unit) : NULL;
    if (!more)
        return -1;
    *block = more;
    *capacity = grown;
    return 0;
}

void chapter_finds_add(ChapterFinds *finds, Sint32 offset, const Uint8 *title, Sint32 length,
                       int kind, int flags) {
    if (finds->failed)
        return;
    size_t capacity = (size_t)finds->capacity;
    if (chapter_grow((void **)&finds->found, &capacity, (size_t)finds->count + 1,
                     sizeof(ChapterFound), CHAPTER_FOUND_FIRST) < 0 ||
        chapter_grow((void **)&finds->titles, &finds->titles_capacity,
                     finds->titles_used + (size_t)length + 1, 1, CHAPTER_TITLES_FIRST) < 0) {
        finds->failed = 1;
        return;
    }
    finds->capacity = (Sint32)capacity;
    ChapterFound *found = &finds->found[finds->count++];
    found->offset = offset;
    found->title = (Uint32)finds->titles_used;
    found->kind = (Uint8)kind;
    found->flags = (Uint8)flags;
    memcpy(finds->titles + finds->titles_used, title, (size_t)length);
    finds->titles_used += (size_t)length;
    finds->titles[finds->titles_used++] = '\0';
}

void chapter_finds_forget(ChapterFinds *finds) {
    finds->count = 0;
    finds->titles_used = 0;
}

void chapter_finds_free(ChapterFinds *finds) {
    free(finds->found);
    free(finds->titles);
    memset(finds, 0, sizeof *finds);
}

/* The growing list of lines found as headings. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "book/chapter_found.h"

// Collects headings in one array that doubles when full (64, 128, 256); the first failed growth
// sets failed, after which additions are dropped and chapter_choose returns -1.
#define CHAPTER_FOUND_FIRST 64

void chapter_finds_add(ChapterFinds *finds, Sint32 offset, Sint32 size, int kind, int flags) {
    if (finds->failed)
        return;
    if (finds->count == finds->capacity) {
        Sint32 capacity = finds->capacity ? 2 * finds->capacity : CHAPTER_FOUND_FIRST;
        ChapterFound *grown =
            (size_t)capacity <= SIZE_MAX / sizeof(ChapterFound)
                ? (ChapterFound *)realloc(finds->found, (size_t)capacity * sizeof(ChapterFound))
                : NULL;
        // realloc leaves the old block allocated when it fails, so found stays valid for
        // chapter_finds_free.
        if (!grown) {
            finds->failed = 1;
            return;
        }
        finds->found = grown;
        finds->capacity = capacity;
    }
    ChapterFound *found = &finds->found[finds->count++];
    found->offset = offset;
    found->size = (Uint8)size;
    found->kind = (Uint8)kind;
    found->flags = (Uint8)flags;
}

void chapter_finds_forget(ChapterFinds *finds) {
    // The array and its capacity stay for reuse, and failed stays set.
    finds->count = 0;
}

void chapter_finds_free(ChapterFinds *finds) {
    free(finds->found);
    // Zeroing also clears failed and makes a second free harmless.
    memset(finds, 0, sizeof *finds);
}

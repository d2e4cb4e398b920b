/* The lines that the search through a book took for headings, in the
 * order of the text, before the contents are chosen from them
 * (chapter_choose). */
#ifndef BOOK_CHAPTER_FOUND_H
#define BOOK_CHAPTER_FOUND_H

#include <SDL.h>
#include <stddef.h>

#include "book/chapters.h"

enum {
    /* Less text follows it than a chapter has, before the next heading or
     * the end of the book: it is in a list of contents, or a title above
     * another heading. */
    CHAPTER_FOUND_EMPTY = 1,
    /* Two blank lines or more, or the start of the book, are before it. */
    CHAPTER_FOUND_WIDE_GAP = 2,
    /* White space is before it on its line. */
    CHAPTER_FOUND_INDENTED = 4,
};

typedef struct ChapterFound {
    Sint32 offset;
    Uint8 size; /* of its title */
    Uint8 kind; /* ChapterKind */
    Uint8 flags;
} ChapterFound;

typedef struct ChapterFinds {
    ChapterFound *found;
    Sint32 count;
    Sint32 capacity;
    int failed; /* memory ran out */
} ChapterFinds;

/* Adds a heading whose title is size bytes at offset; on failure sets
 * failed. */
void chapter_finds_add(ChapterFinds *finds, Sint32 offset, Sint32 size, int kind, int flags);
/* Forgets every heading found so far (the text before a Project Gutenberg
 * file's start mark). */
void chapter_finds_forget(ChapterFinds *finds);
void chapter_finds_free(ChapterFinds *finds);

/* Chooses the contents from finds (leaving it empty): the book's own lists
 * of contents and lines in capitals that are not titles left out, levels
 * given; every tenth of length when nothing is left. 0, or -1 when memory
 * runs out. */
int chapter_choose(ChapterFinds *finds, Sint32 length, Chapters *chapters);

#endif

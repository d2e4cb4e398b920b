/* A book's contents as a list of the library's kind: its chapter headings
 * in the order of the book, levels shown by indent, with the book's marks
 * among them where they fall, each a row, shown as the library shows books.
 *
 *   row  name in the list               offset  indent  drawn
 *   0    BOOK ONE: 1805                   1024       0  "BOOK ONE: 1805"
 *   1    CHAPTER I                        1040       2  "  CHAPTER I"
 *   2    * page 12: Well, Prince, so     30510       4  "    * page 12: Well, Prince, so"
 *   3    CHAPTER II                      41200       2  "  CHAPTER II"
 *
 * The names are the titles as the book has them, and for a mark "* page N:"
 * with the first whole words of its page, as many as a row of the designed
 * grid holds beside it, so that typing selects by them (a '*' steps through
 * the marks). A mark is indented one level below the chapter
 * it is in. A heading and a mark at one offset list the heading first. */
#ifndef APP_CONTENTS_H
#define APP_CONTENTS_H

#include <SDL.h>

#include "app/library/library.h"
#include "app/places/saved_places.h"
#include "book/chapters.h"

typedef struct ContentsRow {
    Sint32 offset; /* of the heading, or of the marked page's start */
    Uint8 indent;  /* cells */
    Uint8 mark;
} ContentsRow;

typedef struct Contents {
    LibraryList list; /* the rows' names */
    ContentsRow *rows;
    Sint32 being_read; /* the row of the chapter the page shown is in, or 0 */
} Contents;

/* The rows of chapters (null: none) and marks (null: none) in text, the
 * marks named by their pages in pages; being_read for page (the chapter
 * that page is in, reading/chapter_moves.h). Reads the text: call it where
 * the book's pages are read. 0, or -1 when memory runs out (the rows made
 * so far stay). */
int contents_build(Contents *contents, const Chapters *chapters, const SDL_MemSpan *text,
                   const Sint32 *pages, const PlaceMarks *marks, Sint32 page);
void contents_free(Contents *contents);

/* The name of the mark at offset on page: "* page 12: " and the whole words
 * the page starts with, its white space folded to single spaces. */
void contents_mark_name(const SDL_MemSpan *text, Sint32 offset, Sint32 page, char *out,
                        size_t size);

/* The rows on the canvas, a screen from the list's top, the selected one in
 * inverted colours, each name cut in the middle with an ellipsis to the row
 * beside its indent, as the library cuts its names. */
void contents_draw(Charactron *ctx, const Contents *contents);

/* "Contents: TITLE [k/N]", the selected row's name; "Contents: [0/0]". */
void contents_caption(const Contents *contents, char *out, size_t size);

#endif

/* Finding what the reader means in the bytes of a book.
 *
 * The needle and the book are compared by the keys of their units
 * (app/find_keys.h): letters of every cased script in either case, any run of
 * white space for a space, and, for a needle without accents, a letter for
 * its accented forms. A match is a stretch of the book whose keys, with the
 * units that have none left out and each run of white space read as one
 * space, are the needle's keys read the same way. */
#ifndef APP_BOOK_SEARCH_H
#define APP_BOOK_SEARCH_H

#include <SDL.h>

#include "app/find/find_classes.h"
#include "mapped_files/SDL_mmap.h"
#include "text_engine/charactron.h"

#define FIND_NEEDLE_KEYS 256

/* A needle made ready: its keys, the table they come from, and what the
 * fast search looks for first (see book_search.cpp). */
typedef struct FindNeedle {
    Uint32 keys[FIND_NEEDLE_KEYS];
    int count;
    int table; /* FIND_EXACT for a needle with accents, else FIND_LOOSE */
    int anchor;
    int width; /* keys from the anchor whose bytes are tested: 1 to 3 */
    Uint8 classes[256];
    FindClass blocks[FIND_BLOCK_CLASSES]; /* classes[] as the blocks test them */
} FindNeedle;

/* The bytes [start, end) of one match. */
typedef struct FindMatch {
    Sint32 start, end;
} FindMatch;

enum { FIND_FORWARD = 1, FIND_BACKWARD = -1 };

/* 0, or -1 when size bytes of text hold nothing to find. */
int find_needle(FindNeedle *needle, const Uint8 *text, Sint32 size);

/* The first match that starts in [from, to) of bytes[0, length): 1 and the
 * match, or 0. The reference reads the text plainly from its first byte;
 * find_first is held equal to it by the tests of BookSearch. */
int find_first(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
               FindMatch *match);
int find_first_reference(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                         Sint32 to, FindMatch *match);
/* The last match that starts in [from, to). */
int find_last(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
              FindMatch *match);
int find_last_reference(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                        Sint32 to, FindMatch *match);

/* The page holding a byte offset. */
Sint32 page_of_offset(const Sint32 *pages, Sint32 offset);

/* The match of text nearest the page shown: forward, the first from the
 * start of the next page on, then from the start of the book; backward, the
 * last before the start of the page, then from the end of the book. 1 and
 * the match, or 0 when the book holds none. */
int find_match_in_book(const Sint32 *pages, const SDL_MemSpan *span, Sint32 page, const char *text,
                       int direction, FindMatch *match);

/* The match shown in inverted colours on page, which is drawn on the
 * canvas already, laid out with reflow's breaks (null: as designed) as the
 * page table was made: the count of cells inverted, or -1 when the page does
 * not end where the page table says (laid out otherwise), and nothing is
 * shown. */
int find_highlight(Charactron *ctx, const SDL_MemSpan *span, const Sint32 *pages, Sint32 page,
                   const ReflowBreaks *breaks, const FindMatch *match);

#endif

/* A book's contents: the chapter headings found in its text, with their
 * levels and titles, or every tenth of the book where it has none.
 *
 * A heading is a line of its own, after a blank line or at the start of the
 * text (in a book of one paragraph a line, any line), that reads as one:
 *   - CHAPTER, BOOK, PART, VOLUME, PROLOGUE or EPILOGUE (in capitals, with a
 *     capital or in small letters) with a number, a numeral in words or in
 *     Roman numerals ("CHAPTER XII", "Chapter 12", "chapter.012", "BOOK ONE:
 *     1805", "PART THE FIRST", "SECOND EPILOGUE");
 *   - a Roman numeral alone, or a number and a full stop alone ("XII", "12.");
 *   - a short line in capitals between blank lines;
 *   - the Chinese 第...回/章/节/卷/部/篇/集/話 with Chinese or Arabic numerals,
 *     and 楔子, 序章, 后记 and the like;
 *   - a line that one of the reader's patterns matches.
 * Headings with no text between them where the same kind comes twice (the
 * book's own list of contents) are left out, but for those right before the
 * text; so are the header and the licence of a Project Gutenberg file, and
 * lines in capitals where the book has other headings (a letter's signature,
 * a notice), unless such a line stands right before one as its part's title.
 * Parts (BOOK, PART, VOLUME, 卷...) are level 1 above chapters at level 2
 * where the book has both; a book of one kind has them all at level 1.
 *
 * Headings are byte offsets into the book's UTF-8 text, as the page table's
 * starts are, so they hold in every layout of the book. */
#ifndef BOOK_CHAPTERS_H
#define BOOK_CHAPTERS_H

#include <SDL.h>
#include <stddef.h>

#include "mapped_files/SDL_mmap.h"

typedef struct Chapter {
    Sint32 offset; /* of the title's first byte in the text */
    Uint32 title;  /* where its title starts in the list's titles */
    int level;     /* 1, or 2 under a level-1 heading */
} Chapter;

typedef struct Chapters {
    Chapter *list;
    Sint32 count;
    char *titles;   /* every title, each ended by a NUL */
    int by_percent; /* no heading found: every tenth of the book, "0%" to "90%" */
} Chapters;

/* The reader's own heading patterns, POSIX extended regular expressions
 * each matched against a line with the white space at both of its ends
 * trimmed (anchor them with ^ and $ to match whole lines). */
typedef struct ChapterPatterns ChapterPatterns;

ChapterPatterns *chapter_patterns_new(void);
/* Adds the pattern: 0, or -1 with what is wrong with it in error (at most
 * size bytes, NUL-terminated), and the patterns as they were. */
int chapter_patterns_add(ChapterPatterns *patterns, const char *regex, char *error, size_t size);
Sint32 chapter_patterns_count(const ChapterPatterns *patterns);
void chapter_patterns_free(ChapterPatterns *patterns);

/* Finds the headings of text (with the reader's patterns, or null for none)
 * into *chapters. 0; -1 when memory runs out, with *chapters empty. */
int chapters_find(const SDL_MemSpan *text, const ChapterPatterns *patterns, Chapters *chapters);

/* The same a stretch at a time, beside pagination: chapter_scan_to reads the
 * lines before to (in the order of the text), chapter_scan_end the rest and
 * fills *chapters as chapters_find does, freeing the scan either way. What
 * has been read is given back to the system as pagination gives it back. */
typedef struct ChapterScan ChapterScan;
ChapterScan *chapter_scan_begin(const SDL_MemSpan *text, const ChapterPatterns *patterns);
void chapter_scan_to(ChapterScan *scan, Sint32 to);
int chapter_scan_end(ChapterScan *scan, Chapters *chapters);
void chapter_scan_free(ChapterScan *scan);

/* Heading i's title, as in the book with the white space at its ends
 * trimmed ("10%" for the tenths). */
const char *chapters_title(const Chapters *chapters, Sint32 i);
/* The page of a page table (pagination's) that holds heading i. */
Sint32 chapters_page(const Chapters *chapters, Sint32 i, const Sint32 *pages);
/* The heading whose chapter holds offset: the last one at or before it, or
 * -1 before the first. */
Sint32 chapters_at(const Chapters *chapters, Sint32 offset);
void chapters_free(Chapters *chapters);

#endif

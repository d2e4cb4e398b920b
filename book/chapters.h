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

/* Eight bytes a heading, as the page table has four a page: a book of a
 * gigabyte may have tens of thousands. The title is the text's own, read
 * from it when it is shown (chapters_title). */
typedef struct Chapter {
    Sint32 offset; /* of the title's first byte in the text */
    Uint8 size;    /* the title's bytes there; 0 for a tenth of the book */
    Uint8 level;   /* 1, or 2 under a level-1 heading */
} Chapter;

typedef struct Chapters {
    Chapter *list;
    Sint32 count;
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

/* The same a stretch at a time, beside pagination: chapter_scan_to reads
 * the lines before to (in the order of the text) and gives back to the
 * system the pages it read before done, as pagination gives back those it
 * has read; chapter_scan_end reads the rest and fills *chapters as
 * chapters_find does, freeing the scan either way. Beside pagination the
 * scan runs ahead of the page reached (done), so that it reads no page
 * that pagination has given back already. */
typedef struct ChapterScan ChapterScan;
ChapterScan *chapter_scan_begin(const SDL_MemSpan *text, const ChapterPatterns *patterns);
void chapter_scan_to(ChapterScan *scan, Sint32 to, Sint32 done);
int chapter_scan_end(ChapterScan *scan, Chapters *chapters);
void chapter_scan_free(ChapterScan *scan);

/* Heading i's title as in text (the book's, which the headings were found
 * in), the white space at its ends trimmed ("10%" for the tenths), into
 * title (size bytes at least CHAPTER_TITLE_MOST + 1 hold any), ended by a
 * NUL; its length. Reading text, it is read where the book's pages are. */
#define CHAPTER_TITLE_MOST 240
Sint32 chapters_title(const Chapters *chapters, Sint32 i, const SDL_MemSpan *text, char *title,
                      size_t size);
/* The page of a page table (pagination's) that holds heading i. */
Sint32 chapters_page(const Chapters *chapters, Sint32 i, const Sint32 *pages);
/* The heading whose chapter holds offset: the last one at or before it, or
 * -1 before the first. */
Sint32 chapters_at(const Chapters *chapters, Sint32 offset);
void chapters_free(Chapters *chapters);

#endif

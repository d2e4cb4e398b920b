/* A book's chapters as the reader moves by them: the chapter a page is in,
 * the next and the previous chapter's first page, and how far a page is
 * read. Pages are those of a page table (pagination's: count in element 0,
 * then each page's first byte), headings offsets into the same text, so
 * that every layout of the book answers alike.
 *
 *   page     3          4                    5
 *   text     ...|CHAPTER I ... CHAPTER II|...CHAPTER III ...|
 *   chapter  -1         1 (II: the last that starts on page 4 or before)
 *
 * A page may hold the starts of several short chapters: it is the page of
 * each of them, and moving by chapters passes over it once. */
#ifndef APP_CHAPTER_MOVES_H
#define APP_CHAPTER_MOVES_H

#include <SDL.h>

#include "book/chapters.h"

/* The offset where page ends: the next page's start, or length for the last. */
Sint32 page_end(const Sint32 *pages, Sint32 page, Sint32 length);

/* The heading of the chapter that page is in: the last that starts on it or
 * before it; -1 before the first (a title page), or with no chapters. */
Sint32 chapter_of_page(const Chapters *chapters, const Sint32 *pages, Sint32 page, Sint32 length);

/* ]: the page of the first heading after page, or page itself after the
 * last one. */
Sint32 chapter_next_page(const Chapters *chapters, const Sint32 *pages, Sint32 page, Sint32 length);

/* [: the page of the last heading before page (the start of the chapter
 * shown, or of the one before when page is its first); page 1 before the
 * first heading, and page itself on page 1 or without headings. */
Sint32 chapter_previous_page(const Chapters *chapters, const Sint32 *pages, Sint32 page,
                             Sint32 length);

/* The share of the book read at the end of page, 0 to 100 (the last page
 * is 100). */
int page_percent(const Sint32 *pages, Sint32 page, Sint32 length);

#endif

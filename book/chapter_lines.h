/* What one line of a book says to its contents: the kind of heading it
 * reads as, or that it marks where a Project Gutenberg file's book begins
 * or ends. Lines are UTF-8, with the white space at both ends trimmed. */
#ifndef BOOK_CHAPTER_LINES_H
#define BOOK_CHAPTER_LINES_H

#include <SDL.h>

#include "book/chapters.h"

/* The longest line, trimmed, that is read as a heading; a CJK heading and a
 * line in capitals are shorter still. */
#define CHAPTER_LINE_MOST CHAPTER_TITLE_MOST

typedef enum ChapterKind {
    CHAPTER_KIND_NONE = 0,
    CHAPTER_KIND_PART,     /* BOOK, PART, VOLUME; 卷, 部, 篇, 集: above chapters */
    CHAPTER_KIND_CHAPTER,  /* CHAPTER, a numeral alone; 回, 章, 話; the reader's */
    CHAPTER_KIND_SECTION,  /* 节: below chapters */
    CHAPTER_KIND_SPECIAL,  /* PROLOGUE, EPILOGUE; 楔子, 序章, 后记...: beside parts */
    CHAPTER_KIND_CAPITALS, /* a short line in capitals, a heading only between blank lines */
} ChapterKind;

/* 1 for the kinds that read as headings wherever the line stands. */
int chapter_kind_strong(int kind);

/* The kind of heading that line[0, length) reads as. */
ChapterKind chapter_line_kind(const Uint8 *line, Sint32 length);

/* Whether the line at bytes (after its white space; length bytes readable
 * from there) can be a heading or a mark, by its first byte and its first
 * word: most lines of a book are told by them alone (chapter_look.h). */
int chapter_line_may_start(const Uint8 *bytes, Sint32 length);

typedef enum ChapterMark {
    CHAPTER_MARK_NONE = 0,
    CHAPTER_MARK_START, /* "*** START OF THE PROJECT GUTENBERG EBOOK ..." */
    CHAPTER_MARK_END,   /* "*** END OF ...", "End of the Project Gutenberg EBook ..." */
} ChapterMark;

ChapterMark chapter_line_mark(const Uint8 *line, Sint32 length);

/* Whether a line matches one of the reader's patterns (chapters.h). */
struct ChapterPatterns;
int chapter_patterns_match(const struct ChapterPatterns *patterns, const Uint8 *line,
                           Sint32 length);

/* The bytes of white space at the start of bytes[0, length), and at its end
 * (spaces, tabs, carriage returns, form feeds, U+00A0, U+3000, U+FEFF). */
Sint32 chapter_white_before(const Uint8 *bytes, Sint32 length);
Sint32 chapter_white_after(const Uint8 *bytes, Sint32 length);

#endif

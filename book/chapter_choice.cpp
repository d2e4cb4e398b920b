/* Choosing a book's contents from the lines found as headings, in four
 * steps over them in the order of the text:
 *
 * 0. Indents. Where nearly all the headings of a kind (CHAPTER_ODD_ONES to
 *    one) are indented, or nearly all are not, the few others are lines of
 *    the text that begin as a heading does (a summary that repeats the
 *    chapter's title, a sentence that names one).
 * 1. Lines in capitals. Where the book has other headings, a line in
 *    capitals is a title only right before one of them with no text between
 *    (a part's title above its first chapter), after as wide a gap as that
 *    one has (not a letter's signature at the end of a chapter), and not
 *    right after one (a chapter's subtitle); the rest are signatures,
 *    notices, the book's own title. Where it has none, and some of them stand after a wider gap
 * than the rest, only those are titles. A line left out gives the text after it to the heading
 * before it.
 * 2. Lists of contents. A run of headings each with no text after it but the
 *    last is a list of contents when one rank comes twice in it (ranks:
 *    parts, prologues and lines in capitals 0, chapters 1, sections 2); then
 *    only its last heading and those of ever higher rank right before it
 *    stay: the headings of the text that follows the list. A run at the end
 *    of the book that no text follows is left out whole when it is a list
 *    or only capitals ("THE END").
 * 3. Levels. Headings of the highest rank in the book, prologues and
 *    epilogues are level 1; those of lower ranks level 2. */
#include <stdlib.h>
#include <string.h>

#include "book/chapter_found.h"
#include "book/chapter_lines.h"

#define CHAPTER_TENTHS 10
#define CHAPTER_ODD_ONES 4
#define CHAPTER_KINDS (CHAPTER_KIND_CAPITALS + 1)

static int chapter_rank(int kind) {
    return kind == CHAPTER_KIND_CHAPTER ? 1 : kind == CHAPTER_KIND_SECTION ? 2 : 0;
}

static int chapter_empty(const ChapterFound *found) {
    return (found->flags & CHAPTER_FOUND_EMPTY) != 0;
}

/* Keeps the headings of found[0, count) for which keep[i] is set, in order;
 * one left out passes the text after it to the last one kept before it.
 * Returns how many are kept. */
static Sint32 chapter_keep(ChapterFound *found, Sint32 count, const Uint8 *keep) {
    Sint32 kept = 0;
    for (Sint32 i = 0; i < count; i++) {
        if (keep[i]) {
            found[kept++] = found[i];
        } else if (kept > 0 && !chapter_empty(&found[i])) {
            found[kept - 1].flags &= (Uint8)~CHAPTER_FOUND_EMPTY;
        }
    }
    return kept;
}

static void chapter_weigh_indents(const ChapterFound *found, Sint32 count, Uint8 *keep) {
    Sint32 indented[CHAPTER_KINDS] = {0}, flush[CHAPTER_KINDS] = {0};
    for (Sint32 i = 0; i < count; i++) {
        if (found[i].flags & CHAPTER_FOUND_INDENTED)
            indented[found[i].kind]++;
        else
            flush[found[i].kind]++;
    }
    for (Sint32 i = 0; i < count; i++) {
        int kind = found[i].kind;
        keep[i] = found[i].flags & CHAPTER_FOUND_INDENTED
                      ? indented[kind] * CHAPTER_ODD_ONES >= flush[kind]
                      : flush[kind] * CHAPTER_ODD_ONES >= indented[kind];
    }
}

static void chapter_weigh_capitals(ChapterFound *found, Sint32 count, Uint8 *keep) {
    int strong = 0, wide = 0, narrow = 0;
    for (Sint32 i = 0; i < count; i++) {
        if (chapter_kind_strong(found[i].kind)) {
            strong = 1;
        } else if (found[i].flags & CHAPTER_FOUND_WIDE_GAP) {
            wide = 1;
        } else {
            narrow = 1;
        }
    }
    for (Sint32 i = 0; i < count; i++) {
        keep[i] = 1;
        if (found[i].kind != CHAPTER_KIND_CAPITALS)
            continue;
        if (strong) {
            int before =
                chapter_empty(&found[i]) && i + 1 < count && chapter_kind_strong(found[i + 1].kind);
            int after =
                i > 0 && chapter_kind_strong(found[i - 1].kind) && chapter_empty(&found[i - 1]);
            int narrower = before && !(found[i].flags & CHAPTER_FOUND_WIDE_GAP) &&
                           (found[i + 1].flags & CHAPTER_FOUND_WIDE_GAP);
            keep[i] = before && !after && !narrower;
        } else if (wide && narrow) {
            keep[i] = (found[i].flags & CHAPTER_FOUND_WIDE_GAP) != 0;
        }
    }
}

static void chapter_weigh_runs(const ChapterFound *found, Sint32 count, Uint8 *keep) {
    for (Sint32 first = 0; first < count;) {
        Sint32 last = first;
        while (last + 1 < count && chapter_empty(&found[last]))
            last++;
        int ranks = 0, repeated = 0, capitals = 1;
        for (Sint32 i = first; i <= last; i++) {
            int bit = 1 << chapter_rank(found[i].kind);
            repeated |= ranks & bit;
            ranks |= bit;
            capitals &= found[i].kind == CHAPTER_KIND_CAPITALS;
        }
        Sint32 from = first;
        if (repeated) {
            from = last;
            while (from > first &&
                   chapter_rank(found[from - 1].kind) < chapter_rank(found[from].kind))
                from--;
        }
        if (last + 1 == count && chapter_empty(&found[last]) && (repeated || capitals))
            from = last + 1;
        for (Sint32 i = first; i <= last; i++)
            keep[i] = i >= from;
        first = last + 1;
    }
}

static int chapter_tenths(Sint32 length, Chapters *chapters) {
    chapters->list = (Chapter *)malloc(CHAPTER_TENTHS * sizeof(Chapter));
    if (!chapters->list)
        return -1;
    for (int k = 0; k < CHAPTER_TENTHS; k++) {
        Chapter *chapter = &chapters->list[k];
        chapter->offset = (Sint32)((Sint64)length * k / CHAPTER_TENTHS);
        chapter->size = 0;
        chapter->level = 1;
    }
    chapters->count = CHAPTER_TENTHS;
    chapters->by_percent = 1;
    return 0;
}

int chapter_choose(ChapterFinds *finds, Sint32 length, Chapters *chapters) {
    memset(chapters, 0, sizeof *chapters);
    Sint32 count = finds->count;
    Uint8 *keep = (Uint8 *)malloc((size_t)count + 1);
    if (finds->failed || !keep) {
        free(keep);
        chapter_finds_free(finds);
        return -1;
    }
    ChapterFound *found = finds->found;
    chapter_weigh_indents(found, count, keep);
    count = chapter_keep(found, count, keep);
    chapter_weigh_capitals(found, count, keep);
    count = chapter_keep(found, count, keep);
    chapter_weigh_runs(found, count, keep);
    count = chapter_keep(found, count, keep);
    free(keep);
    if (count == 0) {
        chapter_finds_free(finds);
        return chapter_tenths(length, chapters);
    }

    int top = 2;
    for (Sint32 i = 0; i < count; i++)
        if (found[i].kind != CHAPTER_KIND_SPECIAL && chapter_rank(found[i].kind) < top)
            top = chapter_rank(found[i].kind);
    /* The headings take the place of the lines found, one for one. */
    Chapter *list = (Chapter *)malloc((size_t)count * sizeof(Chapter));
    if (!list) {
        chapter_finds_free(finds);
        return -1;
    }
    for (Sint32 i = 0; i < count; i++) {
        list[i].offset = found[i].offset;
        list[i].size = found[i].size;
        list[i].level =
            found[i].kind == CHAPTER_KIND_SPECIAL || chapter_rank(found[i].kind) <= top ? 1 : 2;
    }
    chapters->list = list;
    chapters->count = count;
    chapter_finds_free(finds);
    return 0;
}

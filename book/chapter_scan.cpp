/* The search for headings through a book's text, front to back, looking
 * only at the lines that can be headings.
 *
 * 1. The sample: the first CHAPTER_SAMPLE bytes tell the book's line break
 *    (a line feed; a carriage return where the sample has only those) and
 *    whether it is a book of one paragraph a line: one in which fewer than
 *    one line in CHAPTER_DENSE is blank.
 * 2. The lines looked at: those after a blank line and the first; in a book
 *    of one paragraph a line, every line, those after no blank line only for
 *    the kinds that need no gap (chapter_kind_strong). The masks
 *    (chapter_masks.h) give the breaks before a line that may be blank, or
 *    every break, 64 bytes at a time; a line that the quick look
 *    (chapter_look.h) tells from a heading by its first eight bytes is left
 *    at once, without finding its end.
 * 3. A line in capitals is a heading only when a blank line (or the end) is
 *    after it too. A Project Gutenberg start mark forgets what was found
 *    before it; an end mark ends the search.
 * 4. For each heading found, the lines after it are read up to the next line
 *    that is one, or until they hold CHAPTER_TEXT_LINES lines or
 *    CHAPTER_TEXT_BYTES bytes of text (lines that read as headings without a
 *    gap, as in a list of contents, are no text): less makes it empty
 *    (CHAPTER_FOUND_EMPTY). The heading that ends them is kept as read, for
 *    the search comes to it next.
 * 5. Beside pagination (chapter_scan_to) the pages read are given back to the
 *    system behind the place pagination has reached, as it gives back its
 *    own. */
#include <stdlib.h>
#include <string.h>

#include "book/chapter_found.h"
#include "book/chapter_lines.h"
#include "book/chapter_look.h"
#include "book/chapter_masks.h"
#include "mapped_files/span_pages.h"

#define CHAPTER_SAMPLE (64 << 10)
#define CHAPTER_DENSE 10
#define CHAPTER_TEXT_LINES 3
#define CHAPTER_TEXT_BYTES 200
/* A heading's line with the white space around it. */
#define CHAPTER_RAW_MOST (CHAPTER_LINE_MOST + 32)
/* The longest line of white space looked at for a blank line. */
#define CHAPTER_BLANK_MOST 64
/* As pagination gives back the pages it has read; and what the system may
 * have brought in around a page read. */
#define CHAPTER_RELEASE_STEP (2 << 20)
#define CHAPTER_RELEASE_MARGIN (256 << 10)

typedef struct ChapterLine {
    Sint32 start; /* its text, trimmed */
    Sint32 stop;
    Sint32 next; /* where the line after it begins, or the end of the text */
    int blank;
    int kind;
    int mark;
    int long_line; /* longer than any heading */
} ChapterLine;

struct ChapterScan {
    const SDL_MemSpan *text;
    const ChapterPatterns *patterns;
    ChapterMasks masks;
    ChapterFinds finds;
    Sint32 scanned;    /* the blocks before it are read */
    Sint32 end;        /* where the book ends: its length, or a Gutenberg end mark */
    Sint32 begin;      /* where the book begins: 0, or after a Gutenberg start mark */
    Sint32 released;   /* given back up to here */
    Sint32 last_break; /* the break before the line being read, every line read */
    Uint8 brk;
    int dense;
    /* The heading line that the text after the last one ended at, as it was
     * read then: the search comes to it next. */
    Sint32 ahead_at;
    int ahead_gap;
    ChapterLine ahead;
};

static int chapter_blank_from(const ChapterScan *scan, Sint32 at) {
    const Uint8 *bytes = scan->text->data;
    Sint32 length = scan->text->length;
    for (Sint32 k = at; k < length && k - at < CHAPTER_BLANK_MOST; k++) {
        if (bytes[k] == scan->brk)
            return 1;
        if (bytes[k] > 0x20)
            return 0;
    }
    return at + CHAPTER_BLANK_MOST > length;
}

/* Reads the line at at (after a blank line or the start when gap). With
 * whole, its end is found even when nothing in it can be a heading. */
static void chapter_read_line(const ChapterScan *scan, Sint32 at, int gap, int whole,
                              ChapterLine *line) {
    const Uint8 *bytes = scan->text->data;
    Sint32 length = scan->text->length;
    memset(line, 0, sizeof *line);
    Sint32 limit = length - at < CHAPTER_RAW_MOST ? length : at + CHAPTER_RAW_MOST;
    Sint32 k = at;
    while (k < limit && bytes[k] != scan->brk && bytes[k] <= 0x20)
        k++;
    if (k == length || (k < limit && bytes[k] == scan->brk)) {
        line->blank = 1;
        line->next = k < length ? k + 1 : length;
        return;
    }
    if (k == limit) {
        line->long_line = 1;
        line->next = limit;
        return;
    }
    /* U+00A0, U+3000 and U+FEFF lead with these: the line may begin after them. */
    int wide_white = bytes[k] == 0xC2 || bytes[k] == 0xE3 || bytes[k] == 0xEF;
    if (!whole && !wide_white && !scan->patterns && !chapter_line_may_start(bytes + k, limit - k))
        return;
    const Uint8 *hit = (const Uint8 *)memchr(bytes + k, scan->brk, (size_t)(limit - k));
    Sint32 stop = hit ? (Sint32)(hit - bytes) : limit;
    line->long_line = !hit && limit < length;
    line->next = hit ? stop + 1 : stop;
    line->start = k + chapter_white_before(bytes + k, stop - k);
    if (line->start == stop) {
        line->blank = !line->long_line;
        return;
    }
    Uint8 first = bytes[line->start];
    if (line->long_line)
        return;
    if (!scan->patterns && (line->start + CHAPTER_LOOK <= length
                                ? !chapter_look(bytes + line->start)
                                : !chapter_line_may_start(bytes + line->start, stop - line->start)))
        return;
    line->stop = stop - chapter_white_after(bytes + line->start, stop - line->start);
    const Uint8 *text = bytes + line->start;
    Sint32 size = line->stop - line->start;
    if (first == '*' || first == 'E' || first == 'e') {
        line->mark = chapter_line_mark(text, size);
        if (line->mark)
            return;
    }
    int kind = chapter_line_kind(text, size);
    if (kind == CHAPTER_KIND_CAPITALS && !(gap && chapter_blank_from(scan, line->next)))
        kind = CHAPTER_KIND_NONE;
    if (!gap && !chapter_kind_strong(kind))
        kind = CHAPTER_KIND_NONE;
    if (kind == CHAPTER_KIND_NONE && scan->patterns && size <= CHAPTER_LINE_MOST &&
        chapter_patterns_match(scan->patterns, text, size))
        kind = CHAPTER_KIND_CHAPTER;
    line->kind = kind;
}

/* Whether less text than a chapter's follows the line that ends before at,
 * up to the next heading or the end of the book. */
static int chapter_empty_after(ChapterScan *scan, Sint32 at) {
    const Uint8 *text = scan->text->data;
    Sint32 length = scan->text->length;
    Sint32 lines = 0, bytes = 0;
    int gap = 0;
    while (at < scan->end) {
        /* A line of text as a quick look tells it: only its end is looked for. */
        if (!scan->patterns && at + CHAPTER_LOOK <= length && text[at] > 0x20 &&
            !chapter_look(text + at)) {
            Sint32 most = CHAPTER_TEXT_BYTES - bytes;
            const Uint8 *stop = (const Uint8 *)memchr(
                text + at, scan->brk, (size_t)(length - at < most ? length - at : most));
            if (!stop)
                return length - at < most;
            lines++;
            bytes += (Sint32)(stop - text) + 1 - at;
            if (lines >= CHAPTER_TEXT_LINES || bytes >= CHAPTER_TEXT_BYTES)
                return 0;
            at = (Sint32)(stop - text) + 1;
            gap = 0;
            continue;
        }
        if (text[at] == scan->brk) {
            at++;
            gap = 1;
            continue;
        }
        ChapterLine line;
        chapter_read_line(scan, at, gap, 1, &line);
        if (line.blank) {
            at = line.next;
            gap = 1;
            continue;
        }
        if (line.mark)
            return 1;
        if (line.kind != CHAPTER_KIND_NONE && (gap || scan->dense)) {
            scan->ahead_at = at;
            scan->ahead_gap = gap;
            scan->ahead = line;
            return 1;
        }
        at = line.next;
        gap = 0;
        if (line.kind != CHAPTER_KIND_NONE)
            continue;
        if (line.long_line)
            return 0;
        lines++;
        bytes += line.next - line.start;
        if (lines >= CHAPTER_TEXT_LINES || bytes >= CHAPTER_TEXT_BYTES)
            return 0;
    }
    return 1;
}

/* Two blank lines or more before the line at at, or the book's start. */
static int chapter_wide_gap(const ChapterScan *scan, Sint32 at) {
    const Uint8 *bytes = scan->text->data;
    Sint32 stop = at - 1; /* the break that ends the line before */
    for (int blanks = 0; blanks < 2; blanks++) {
        if (stop < scan->begin)
            return 1;
        /* Back over the line's white space to the break before it. */
        Sint32 start = stop;
        while (start > scan->begin && bytes[start - 1] != scan->brk) {
            if (bytes[start - 1] > 0x20 || stop - start >= CHAPTER_BLANK_MOST)
                return 0;
            start--;
        }
        stop = start - 1;
    }
    return 1;
}

/* The line at at, after a gap or not. */
static void chapter_look_at(ChapterScan *scan, Sint32 at, int gap) {
    if (at >= scan->end)
        return;
    ChapterLine line;
    if (at == scan->ahead_at && gap == scan->ahead_gap)
        line = scan->ahead;
    else
        chapter_read_line(scan, at, gap, 0, &line);
    if (line.mark == CHAPTER_MARK_START) {
        chapter_finds_forget(&scan->finds);
        scan->begin = line.next;
        return;
    }
    if (line.mark == CHAPTER_MARK_END) {
        scan->end = at;
        return;
    }
    if (line.kind == CHAPTER_KIND_NONE)
        return;
    int flags = chapter_wide_gap(scan, at) ? CHAPTER_FOUND_WIDE_GAP : 0;
    if (line.start > at && !(at == 0 && line.start == 3 && scan->text->data[0] == 0xEF))
        flags |= CHAPTER_FOUND_INDENTED;
    if (chapter_empty_after(scan, line.next))
        flags |= CHAPTER_FOUND_EMPTY;
    chapter_finds_add(&scan->finds, line.start, line.stop - line.start, line.kind, flags);
}

/* The break at at, from the masks. */
static void chapter_at_break(ChapterScan *scan, Sint32 at) {
    const Uint8 *bytes = scan->text->data;
    Sint32 length = scan->text->length;
    if (scan->dense) {
        Sint32 from = scan->last_break + 1;
        int gap = from >= at || (bytes[from] <= 0x20 && chapter_blank_from(scan, from));
        scan->last_break = at;
        if (!scan->patterns && at + 1 + CHAPTER_LOOK <= length && bytes[at + 1] > 0x20 &&
            !chapter_look(bytes + at + 1))
            return;
        chapter_look_at(scan, at + 1, gap);
        return;
    }
    /* A blank line runs from after this break to the next: most often
     * nothing, or a carriage return, is between. */
    Sint32 k = at + 1;
    if (bytes[k] == '\r' && scan->brk == '\n' && k + 1 < length)
        k++;
    while (k < length && k - at <= CHAPTER_BLANK_MOST && bytes[k] != scan->brk && bytes[k] <= 0x20)
        k++;
    if (k + 1 >= length || bytes[k] != scan->brk)
        return;
    /* Most lines after a blank line are told by their first word; a blank
     * one is left to its own break. */
    k++;
    if (bytes[k] == scan->brk || (bytes[k] == '\r' && k + 1 < length && bytes[k + 1] == scan->brk))
        return;
    if (!scan->patterns && k + CHAPTER_LOOK <= length && !chapter_look(bytes + k))
        return;
    chapter_look_at(scan, k, 1);
}

static void chapter_scan_blocks(ChapterScan *scan, const Uint8 *bytes, Sint32 base, Sint32 blocks) {
    Uint64 rows[CHAPTER_MASKS_BLOCKS];
    for (Sint32 done = 0; done < blocks;) {
        Uint32 step =
            blocks - done < CHAPTER_MASKS_BLOCKS ? (Uint32)(blocks - done) : CHAPTER_MASKS_BLOCKS;
        Uint64 summary = scan->masks(bytes + 64 * done, step, scan->brk, scan->dense, rows);
        while (summary) {
            int k = __builtin_ctzll(summary);
            summary &= summary - 1;
            for (Uint64 row = rows[k]; row; row &= row - 1) {
                Sint32 at = base + 64 * (done + k) + __builtin_ctzll(row);
                if (at >= scan->end)
                    return;
                chapter_at_break(scan, at);
            }
        }
        done += (Sint32)step;
    }
}

static void chapter_sample(ChapterScan *scan) {
    const Uint8 *bytes = scan->text->data;
    Sint32 length = scan->text->length;
    Sint32 size = length < CHAPTER_SAMPLE ? length : CHAPTER_SAMPLE;
    scan->brk = '\n';
    if (!memchr(bytes, '\n', (size_t)size) && memchr(bytes, '\r', (size_t)size))
        scan->brk = '\r';
    Sint32 lines = 0, blanks = 0, from = 0;
    Uint64 rows[CHAPTER_MASKS_BLOCKS];
    /* Whole blocks with a byte after them; the rest of a short book is read byte by byte. */
    Sint32 blocks = size < length ? size / 64 : (size - 1) / 64;
    for (Sint32 done = 0; done < blocks; done += CHAPTER_MASKS_BLOCKS) {
        Uint32 step =
            blocks - done < CHAPTER_MASKS_BLOCKS ? (Uint32)(blocks - done) : CHAPTER_MASKS_BLOCKS;
        scan->masks(bytes + 64 * done, step, scan->brk, 1, rows);
        for (Uint32 k = 0; k < step; k++)
            for (Uint64 row = rows[k]; row; row &= row - 1) {
                Sint32 at = 64 * (done + (Sint32)k) + __builtin_ctzll(row);
                int blank = from >= at || (bytes[from] <= 0x20 && chapter_blank_from(scan, from));
                blanks += blank;
                lines += !blank;
                from = at + 1;
            }
    }
    for (Sint32 at = 64 * blocks; at < size; at++)
        if (bytes[at] == scan->brk) {
            int blank = from >= at || (bytes[from] <= 0x20 && chapter_blank_from(scan, from));
            blanks += blank;
            lines += !blank;
            from = at + 1;
        }
    scan->dense = blanks * CHAPTER_DENSE < lines;
}

ChapterScan *chapter_scan_begin(const SDL_MemSpan *text, const ChapterPatterns *patterns) {
    ChapterScan *scan = (ChapterScan *)calloc(1, sizeof *scan);
    if (!scan)
        return NULL;
    scan->text = text;
    scan->patterns = patterns && chapter_patterns_count(patterns) > 0 ? patterns : NULL;
    scan->masks = chapter_masks_chosen();
    scan->end = text->length > 0 ? text->length : 0;
    scan->last_break = -1;
    scan->ahead_at = -1;
    if (scan->end > 0) {
        chapter_sample(scan);
        chapter_look_at(scan, 0, 1);
    }
    return scan;
}

/* Gives back the pages read before done, and again those just before the
 * last stretch given back: a read that faulted a page in brought its
 * neighbours in too. */
static void chapter_give_back(ChapterScan *scan, Sint32 done) {
    if (done > scan->scanned)
        done = scan->scanned;
    if (done - scan->released < CHAPTER_RELEASE_STEP)
        return;
    Sint32 from =
        scan->released > CHAPTER_RELEASE_MARGIN ? scan->released - CHAPTER_RELEASE_MARGIN : 0;
    span_release_pages(scan->text, from, done);
    scan->released = done;
}

/* Whole blocks up to to, each with the byte after it in the text, a
 * stretch at a time. */
void chapter_scan_to(ChapterScan *scan, Sint32 to, Sint32 done) {
    Sint32 length = scan->text->length;
    if (to > length - 1)
        to = length - 1;
    while (scan->scanned < scan->end) {
        Sint32 blocks = (to - scan->scanned) / 64;
        if (blocks <= 0)
            break;
        if (blocks > CHAPTER_RELEASE_STEP / 64)
            blocks = CHAPTER_RELEASE_STEP / 64;
        chapter_scan_blocks(scan, scan->text->data + scan->scanned, scan->scanned, blocks);
        scan->scanned += 64 * blocks;
        chapter_give_back(scan, done);
    }
}

/* The last bytes, fewer than a block and the byte after it, from a copy
 * that a byte no break can be ends. */
static void chapter_scan_tail(ChapterScan *scan) {
    Sint32 rest = scan->text->length - scan->scanned;
    if (rest <= 0 || scan->scanned >= scan->end)
        return;
    Uint8 copy[2 * 64 + 1];
    memset(copy, 'x', sizeof copy);
    memcpy(copy, scan->text->data + scan->scanned, (size_t)rest);
    chapter_scan_blocks(scan, copy, scan->scanned, (rest + 63) / 64);
    scan->scanned = scan->text->length;
}

int chapter_scan_end(ChapterScan *scan, Chapters *chapters) {
    chapter_scan_to(scan, scan->text->length, scan->text->length);
    chapter_scan_tail(scan);
    int result = chapter_choose(&scan->finds, scan->text->length, chapters);
    free(scan);
    return result;
}

void chapter_scan_free(ChapterScan *scan) {
    if (!scan)
        return;
    chapter_finds_free(&scan->finds);
    free(scan);
}

int chapters_find(const SDL_MemSpan *text, const ChapterPatterns *patterns, Chapters *chapters) {
    ChapterScan *scan = chapter_scan_begin(text, patterns);
    if (!scan) {
        memset(chapters, 0, sizeof *chapters);
        return -1;
    }
    return chapter_scan_end(scan, chapters);
}

/* A book's contents as rows (contents.h): built from its headings and its
 * marks, drawn as the library draws its lists, and captioned. */
#include "app/library/contents.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/reading/chapter_moves.h"
#include "app/find/book_search.h"

/* The words of a mark's page that its name shows, at most, in bytes (with
 * "* page 1234: " and two indents, a row of the designed grid), and the
 * bytes looked through for them. */
#define CONTENTS_WORDS 28
#define CONTENTS_LOOK 1024
#define CONTENTS_NAME (CHAPTER_TITLE_MOST + 1)

void contents_free(Contents *contents) {
    library_list_free(&contents->list);
    free(contents->rows);
    contents->rows = NULL;
    contents->being_read = 0;
}

/* The start of the character that holds byte at of text. */
static size_t contents_char_start(const char *text, size_t at) {
    while (at > 0 && ((unsigned char)text[at] & 0xC0) == 0x80)
        at--;
    return at;
}

void contents_mark_name(const SDL_MemSpan *text, Sint32 offset, Sint32 page, char *out,
                        size_t size) {
    const char *bytes = (const char *)text->data;
    char words[CONTENTS_WORDS + 2];
    size_t used = 0;
    int blank = 1;
    /* The words folded, one character past the most kept, to tell whether
     * the last one is whole; at most a few lines of blanks looked through. */
    Sint32 end = text->length - offset > CONTENTS_LOOK ? offset + CONTENTS_LOOK : text->length;
    for (Sint32 i = offset; i < end && used < CONTENTS_WORDS + 1; i++) {
        unsigned char c = (unsigned char)bytes[i];
        int is_blank = c <= 0x20 || c == 0x7F;
        if (!(is_blank && blank))
            words[used++] = is_blank ? ' ' : (char)c;
        blank = is_blank;
    }
    if (used > CONTENTS_WORDS) {
        /* Cut after the last whole word, or inside a first word too long. */
        size_t cut = CONTENTS_WORDS;
        while (cut > 0 && words[cut] != ' ')
            cut--;
        used = cut > 0 ? cut : contents_char_start(words, CONTENTS_WORDS);
    }
    while (used > 0 && words[used - 1] == ' ')
        used--;
    words[used] = '\0';
    snprintf(out, size, used ? "* page %ld: %s" : "* page %ld:", (long)page, words);
}

static int contents_add(Contents *contents, Sint32 *room, const char *name, Sint32 offset,
                        int indent, int mark) {
    LibraryList *list = &contents->list;
    if (list->count == *room) {
        Sint32 more = *room ? *room * 2 : 64;
        ContentsRow *rows = (ContentsRow *)realloc(contents->rows, (size_t)more * sizeof *rows);
        if (!rows)
            return -1;
        contents->rows = rows;
        *room = more;
    }
    if (library_list_add(list, LIBRARY_BOOK, name, strlen(name), NULL) != 0)
        return -1;
    ContentsRow *row = &contents->rows[list->count - 1];
    row->offset = offset;
    row->indent = (Uint8)indent;
    row->mark = (Uint8)mark;
    return 0;
}

/* The chapters and the marks merged by offset, a heading before a mark at
 * its offset. */
int contents_build(Contents *contents, const Chapters *chapters, const SDL_MemSpan *text,
                   const Sint32 *pages, const PlaceMarks *marks, Sint32 page) {
    Sint32 headings = chapters ? chapters->count : 0, room = 0, next = 0;
    int mark_count = marks ? marks->count : 0, level = 0, m = 0;
    Sint32 reading = chapter_of_page(chapters, pages, page, text->length);
    char name[CONTENTS_NAME];

    memset(contents, 0, sizeof *contents);
    library_list_init(&contents->list);
    while (next < headings || m < mark_count) {
        int result;
        if (next < headings && (m == mark_count || chapters->list[next].offset <= marks->at[m])) {
            level = chapters->list[next].level;
            if (next == reading)
                contents->being_read = contents->list.count;
            chapters_title(chapters, next, text, name, sizeof name);
            result = contents_add(contents, &room, name, chapters->list[next].offset,
                                  2 * (level - 1), 0);
            next++;
        } else {
            contents_mark_name(text, marks->at[m], page_of_offset(pages, marks->at[m]), name,
                               sizeof name);
            result = contents_add(contents, &room, name, marks->at[m], 2 * level, 1);
            m++;
        }
        if (result != 0)
            return -1;
    }
    return 0;
}

/* The bytes from at to end; those that are not UTF-8 as U+FFFD. */
static void contents_put_bytes(Charactron *ctx, const char *at, const char *end) {
    while (at < end) {
        Uint32 c = library_next_char(&at);
        charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
    }
}

/* The name within cells, cut in the middle beside an ellipsis as the
 * library cuts its names. */
static void contents_put_name(Charactron *ctx, const char *name, int cells) {
    size_t head, tail;
    int cut = library_fit(ctx, name, cells, &head, &tail);
    contents_put_bytes(ctx, name, name + head);
    if (!cut)
        return;
    charactron_putc(ctx, LIBRARY_ELLIPSIS);
    contents_put_bytes(ctx, name + tail, name + strlen(name));
}

static void contents_put_row(Charactron *ctx, const char *name, int indent) {
    int columns = charactron_columns(ctx);
    if (indent > columns / 2)
        indent = columns / 2;
    for (int i = 0; i < indent; i++)
        charactron_putc(ctx, ' ');
    contents_put_name(ctx, name, columns - indent);
}

void contents_draw(Charactron *ctx, const Contents *contents) {
    const LibraryList *list = &contents->list;
    SDL_Color ink = charactron_getcolor(ctx, 1);
    SDL_Color paper = charactron_getcolor(ctx, 0);

    charactron_clear(ctx);
    if (list->count == 0) {
        contents_put_name(ctx, "No chapters found, and no marks.", charactron_columns(ctx));
        return;
    }
    for (Sint32 i = list->top; i < list->count && i - list->top < charactron_rows(ctx); i++) {
        if (i > list->top)
            charactron_newline(ctx);
        if (i != list->selected) {
            contents_put_row(ctx, library_name(list, i), contents->rows[i].indent);
            continue;
        }
        /* Paper and ink change places for the row selected. */
        charactron_fill_row(ctx, charactron_row(ctx), 1);
        charactron_setcolor(ctx, 1, paper);
        contents_put_row(ctx, library_name(list, i), contents->rows[i].indent);
        charactron_setcolor(ctx, 1, ink);
    }
}

void contents_caption(const Contents *contents, char *out, size_t size) {
    const LibraryList *list = &contents->list;
    if (list->count == 0)
        snprintf(out, size, "Contents: [0/0]");
    else
        snprintf(out, size, "Contents: %s [%ld/%ld]", library_name(list, list->selected),
                 (long)list->selected + 1, (long)list->count);
}

/* A book's contents as rows (contents.h): built from its headings and its
 * marks, drawn as the library draws its lists, and captioned. */
#include "app/library/contents.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/reading/chapter_moves.h"
#include "app/find/book_search.h"

/* The words of a mark's page that its name shows at most, in bytes. */
#define CONTENTS_WORDS 160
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
    Sint32 end = offset + CONTENTS_WORDS < text->length ? offset + CONTENTS_WORDS : text->length;
    int used = snprintf(out, size, "* page %ld: ", (long)page);
    size_t at = used > 0 && (size_t)used < size ? (size_t)used : 0;
    int blank = 1;
    for (Sint32 i = offset; i < end && at + 2 < size; i++) {
        unsigned char c = (unsigned char)bytes[i];
        int is_blank = c <= 0x20 || c == 0x7F;
        if (is_blank && blank)
            continue;
        out[at++] = is_blank ? ' ' : (char)c;
        blank = is_blank;
    }
    /* The last character may be cut short at the end of the words taken. */
    if (at > 0 && ((unsigned char)out[at - 1] & 0x80)) {
        size_t start = contents_char_start(out, at - 1);
        unsigned char lead = (unsigned char)out[start];
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (start + length > at)
            at = start;
    }
    while (at > 0 && out[at - 1] == ' ')
        at--;
    out[at] = '\0';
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

/* The name cut to cells beside an ellipsis; bytes that are not UTF-8 as
 * U+FFFD, as in the library. */
static void contents_put_name(Charactron *ctx, const char *name, int cells) {
    int cut;
    size_t kept = library_fit(ctx, name, cells, &cut);
    const char *at = name;
    while (at < name + kept) {
        Uint32 c = library_next_char(&at);
        charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
    }
    if (cut)
        charactron_putc(ctx, LIBRARY_ELLIPSIS);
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

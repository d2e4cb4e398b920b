/* The library on the grid: one entry a row, the selected row in inverted
 * colours, a screen of rows from the list's top. */
#include <string.h>

#include "app/library/library.h"

/* What an empty list says, on the page. */
static const char library_no_books[] =
    "No books read yet: a book you read is listed here, the last read first.";
static const char library_empty_folder[] = "No books here: .txt files and folders are listed.";

/* The name, its middle cut for an ellipsis when it is too long; bytes
 * that are not UTF-8 are shown as U+FFFD, as in the caption. */
static void library_put_bytes(Charactron *ctx, const char *from, const char *to) {
    while (from < to) {
        Uint32 c = library_next_char(&from);
        charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
    }
}

static void library_put_name(Charactron *ctx, const char *name) {
    size_t head, tail;
    int cut = library_fit(ctx, name, charactron_columns(ctx), &head, &tail);
    library_put_bytes(ctx, name, name + head);
    if (!cut)
        return;
    charactron_putc(ctx, LIBRARY_ELLIPSIS);
    library_put_bytes(ctx, name + tail, name + strlen(name));
}

/* Paper and ink change places for the row: the row is filled with the ink,
 * and its glyphs drawn in the paper's colour. */
static void library_put_inverted(Charactron *ctx, const char *name) {
    SDL_Color ink = charactron_getcolor(ctx, 1);
    SDL_Color paper = charactron_getcolor(ctx, 0);

    charactron_fill_row(ctx, charactron_row(ctx), 1);
    charactron_setcolor(ctx, 1, paper);
    library_put_name(ctx, name);
    charactron_setcolor(ctx, 1, ink);
}

/* The words of text from the cursor, at the start of a row, on; a word that
 * does not fit in what is left of its row on the next; rows beyond the grid
 * are not drawn. */
static void library_put_words(Charactron *ctx, const char *text) {
    int columns = charactron_columns(ctx), used = 0;
    const char *at = text;
    while (*at && charactron_row(ctx) < charactron_rows(ctx)) {
        const char *end = at;
        int width = 0;
        while (*end && *end != ' ')
            width += library_cells(ctx, library_next_char(&end));
        if (used > 0 && used + 1 + width > columns) {
            if (charactron_newline(ctx) != 0)
                return;
            used = 0;
        } else if (used > 0) {
            charactron_putc(ctx, ' ');
            used++;
        }
        library_put_bytes(ctx, at, end);
        used += width;
        at = *end ? end + 1 : end;
    }
}

/* An empty list says so on the page, and how to reach the other list, each
 * after a blank row. */
static void library_put_empty(Charactron *ctx, const char *text, const char *other) {
    library_put_words(ctx, text);
    if (other && other[0] && charactron_newline(ctx) == 0 && charactron_newline(ctx) == 0)
        library_put_words(ctx, other);
}

/* Whether a folder's list holds anything but its way up. */
static int library_has_entries(const LibraryList *list) {
    for (Sint32 i = 0; i < list->count; i++)
        if (list->entries[i].kind != LIBRARY_PARENT)
            return 1;
    return 0;
}

void library_draw(Charactron *ctx, Library *library, const char *other) {
    const LibraryList *list = library_shown(library);

    charactron_clear(ctx);
    if (list->count == 0 && library->shown == LIBRARY_RECENT) {
        library_put_empty(ctx, library_no_books, other);
        return;
    }
    for (Sint32 i = list->top; i < list->count && i - list->top < charactron_rows(ctx); i++) {
        if (i > list->top)
            charactron_newline(ctx);
        if (i == list->selected)
            library_put_inverted(ctx, library_name(list, i));
        else
            library_put_name(ctx, library_name(list, i));
    }
    if (library->shown == LIBRARY_SHELF && !library_has_entries(list) && !library->folder_error &&
        (list->count == 0 || (charactron_newline(ctx) == 0 && charactron_newline(ctx) == 0)))
        library_put_empty(ctx, library_empty_folder, other);
}

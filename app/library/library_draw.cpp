/* The library on the grid: one entry a row, the selected row in inverted
 * colours, a screen of rows from the list's top. */
#include <string.h>

#include "app/library/library.h"

static const char library_no_books[] = "No books read yet.";

/* The name, cut to the row beside an ellipsis when it is too long; bytes
 * that are not UTF-8 are shown as U+FFFD, as in the caption. */
static void library_put_name(Charactron *ctx, const char *name) {
    int cut;
    size_t kept = library_fit(ctx, name, charactron_columns(ctx), &cut);
    const char *at = name;

    while (at < name + kept) {
        Uint32 c = library_next_char(&at);
        charactron_putc(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
    }
    if (cut)
        charactron_putc(ctx, LIBRARY_ELLIPSIS);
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

void library_draw(Charactron *ctx, Library *library) {
    const LibraryList *list = library_shown(library);

    charactron_clear(ctx);
    if (list->count == 0 && library->shown == LIBRARY_RECENT) {
        library_put_name(ctx, library_no_books);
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
}

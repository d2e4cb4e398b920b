/* Names as the library's rows show them on the grid. */
#include "app/library/library.h"

/* Measured by the grid itself, on a copy with drawing off, so that a row
 * counts every character exactly as charactron_putc will put it. */
int library_cells(const Charactron *ctx, Uint32 c) {
    return charactron_cells(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
}

size_t library_fit(const Charactron *ctx, const char *name, int cells, int *cut) {
    int room = cells - library_cells(ctx, LIBRARY_ELLIPSIS);
    const char *at = name, *kept = name;
    int used = 0;

    *cut = 0;
    while (*at) {
        used += library_cells(ctx, library_next_char(&at));
        if (used <= room)
            kept = at;
        if (used > cells) {
            *cut = 1;
            return (size_t)(kept - name);
        }
    }
    return (size_t)(at - name);
}

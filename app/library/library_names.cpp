/* Names as the library's rows show them on the grid. */
#include "app/library/library.h"

#include <string.h>

/* Measured by the grid itself, on a copy with drawing off, so that a row
 * counts every character exactly as charactron_putc will put it. */
int library_cells(const Charactron *ctx, Uint32 c) {
    return charactron_cells(ctx, c >= LIBRARY_STRAY ? 0xFFFD : (Sint32)c);
}

/* The end keeps a third of the row, so that a name's last words and its
 * extension show: "Leo Tolstoy - War and Peace (Lou…lmer Maude).txt". */
int library_fit(const Charactron *ctx, const char *name, int cells, size_t *head, size_t *tail) {
    size_t length = strlen(name);
    int total = 0;
    for (const char *at = name; *at;)
        total += library_cells(ctx, library_next_char(&at));
    *head = length;
    *tail = length;
    if (total <= cells)
        return 0;
    int room = cells - library_cells(ctx, LIBRARY_ELLIPSIS);
    int tail_room = room > 0 ? room / 3 : 0;
    int used = 0;
    const char *at = name;
    *head = 0;
    while (*at) {
        const char *next = at;
        int width = library_cells(ctx, library_next_char(&next));
        if (used + width > room - tail_room)
            break;
        used += width;
        at = next;
    }
    *head = (size_t)(at - name);
    /* The end: the shortest run of whole characters that reaches it within
     * what the head left, found walking on with the cells still ahead. */
    int ahead = total - used;
    while (*at && ahead > room - used)
        ahead -= library_cells(ctx, library_next_char(&at));
    *tail = (size_t)(at - name);
    return 1;
}

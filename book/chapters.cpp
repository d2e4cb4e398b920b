/* Reading a book's contents: titles, the pages headings are on, the
 * chapter that holds a place. */
#include <stdlib.h>
#include <string.h>

#include "book/chapters.h"

const char *chapters_title(const Chapters *chapters, Sint32 i) {
    return chapters->titles + chapters->list[i].title;
}

/* The last page that starts at or before the heading, as the viewer finds
 * the page that holds any place. */
Sint32 chapters_page(const Chapters *chapters, Sint32 i, const Sint32 *pages) {
    Sint32 offset = chapters->list[i].offset;
    Sint32 low = 1, high = pages[0];
    while (low < high) {
        Sint32 middle = low + (high - low + 1) / 2;
        if (pages[middle] <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

Sint32 chapters_at(const Chapters *chapters, Sint32 offset) {
    Sint32 low = 0, high = chapters->count;
    while (low < high) {
        Sint32 middle = low + (high - low) / 2;
        if (chapters->list[middle].offset <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

void chapters_free(Chapters *chapters) {
    free(chapters->list);
    free(chapters->titles);
    memset(chapters, 0, sizeof *chapters);
}

/* Reading a book's contents: titles, the pages headings are on, the
 * chapter that holds a place. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "book/chapters.h"

Sint32 chapters_title(const Chapters *chapters, Sint32 i, const SDL_MemSpan *text, char *title,
                      size_t size) {
    const Chapter *chapter = &chapters->list[i];
    if (size == 0)
        return 0;
    if (chapters->by_percent)
        return snprintf(title, size, "%d%%", 10 * (int)i);
    size_t length = chapter->size < size ? chapter->size : size - 1;
    if (chapter->offset < 0 || chapter->offset + (Sint32)length > text->length)
        length = 0;
    memcpy(title, text->data + chapter->offset, length);
    title[length] = '\0';
    return (Sint32)length;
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
    memset(chapters, 0, sizeof *chapters);
}

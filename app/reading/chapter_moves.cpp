/* Moving by chapters, and the share read (chapter_moves.h). */
#include "app/reading/chapter_moves.h"

// Only pages before the last have a following entry in the table to read, so the last page takes
// length instead.
Sint32 page_end(const Sint32 *pages, Sint32 page, Sint32 length) {
    return page < pages[0] ? pages[page + 1] : length;
}

Sint32 chapter_of_page(const Chapters *chapters, const Sint32 *pages, Sint32 page, Sint32 length) {
    if (!chapters || chapters->count == 0)
        return -1;
    // Searching from the page's last byte counts a heading that starts anywhere on it; an empty
    // text has no such byte and gives -1.
    Sint32 end = page_end(pages, page, length);
    return end > 0 ? chapters_at(chapters, end - 1) : -1;
}

Sint32 chapter_next_page(const Chapters *chapters, const Sint32 *pages, Sint32 page,
                         Sint32 length) {
    if (!chapters)
        return page;
    // Before the first heading the chapter is -1, so this becomes 0, the first heading.
    Sint32 next = chapter_of_page(chapters, pages, page, length) + 1;
    return next < chapters->count ? chapters_page(chapters, next, pages) : page;
}

Sint32 chapter_previous_page(const Chapters *chapters, const Sint32 *pages, Sint32 page,
                             Sint32 length) {
    if (page <= 1 || !chapters || chapters->count == 0)
        return page;
    // Looking from the previous page passes over all headings that start on this one.
    Sint32 before = chapter_of_page(chapters, pages, page - 1, length);
    return before >= 0 ? chapters_page(chapters, before, pages) : 1;
}

int page_percent(const Sint32 *pages, Sint32 page, Sint32 length) {
    if (length <= 0)
        return 100;
    // Widened first: past 21,474,836 bytes, the product by 100 would overflow 32 bits.
    return (int)((Sint64)page_end(pages, page, length) * 100 / length);
}

/*
 * Shows a fixed help text by wrapping it in a span and having layout_page lay it out on the
 * canvas, then sets the caption and brings the frame to the screen.
 */
#include <string.h>

#include "app/reader.h"

/* One page of the 45 x 24 grid: every line fits in 45 cells. */
const char help_text[] = "Lectov keys\n"
                         "\n"
                         "Space Right Page Down  next page\n"
                         "Backspace Left Page Up previous page\n"
                         "Ctrl with those        ten pages\n"
                         "Home End               first, last page\n"
                         "/ text Enter           find text\n"
                         "n                      find it again\n"
                         "digits Enter           go to that page\n"
                         "r                      back where you left\n"
                         "? F1                   this help\n"
                         "Escape                 next book, or quit\n"
                         "\n"
                         "In a prompt Backspace deletes, Escape\n"
                         "closes it.\n"
                         "\n"
                         "Pointer or stylus: a press in the left third\n"
                         "turns back, elsewhere forward; the wheel\n"
                         "turns too; Ctrl for ten pages.\n"
                         "\n"
                         "Any key returns to the book.";

void help_show(Charactron *ctx) {
    SDL_MemSpan span = {};
    Sint32 start = 0;

    // The span only borrows the static text, so nothing is freed here. The cast takes off const
    // because data is a pointer to writable bytes; help_text itself must not be written to.
    span.data = (Uint8 *)help_text;
    // strlen leaves out the closing zero byte, so it is not laid out as text.
    span.length = (Sint32)strlen(help_text);
    layout_page(ctx, &span, &start, NULL);
    set_caption("%s [help]", book_name);
    charactron_present(ctx);
    // The flip comes last, once the page is drawn and presented.
    SDL_Flip(SDL_GetVideoSurface());
}

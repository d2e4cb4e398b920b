/* The window caption, repaired to UTF-8 (caption.h). */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <SDL.h>

#include "app/window/caption.h"
#include "text_engine/utf8_lead.h"

#define CAPTION_SIZE 1024

/* A sequence by the lead-byte rules whose value is a Unicode scalar value
 * in its shortest form: what a window system takes as UTF-8. */
size_t caption_character(const unsigned char *text) {
    Uint32 value;
    return utf8_well_formed(text, &value);
}

/* Window systems take a caption as UTF-8 and may drop one that is not: each
 * byte that does not belong to a well-formed character becomes U+FFFD. What
 * does not fit is cut at a character's start. */
void caption_repair(const char *text, char *out, size_t size) {
    const Uint8 *at = (const Uint8 *)text;
    size_t used = 0;

    while (*at) {
        size_t length = caption_character(at);
        const char *piece = length ? (const char *)at : "\xEF\xBF\xBD";
        size_t piece_size = length ? length : 3;
        if (used + piece_size >= size)
            break;
        memcpy(out + used, piece, piece_size);
        used += piece_size;
        at += length ? length : 1;
    }
    out[used] = '\0';
}

/* A caption longer than the buffer is cut to its first 1023 bytes. */
void set_caption(const char *format, ...) {
    char caption[CAPTION_SIZE];
    char shown[CAPTION_SIZE];
    va_list args;

    va_start(args, format);
    vsnprintf(caption, sizeof caption, format, args);
    va_end(args);
    caption_repair(caption, shown, sizeof shown);
    SDL_WM_SetCaption(shown, "Lectov");
}

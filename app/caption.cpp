#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <SDL.h>

#include "app/caption.h"

#define CAPTION_SIZE 1024

size_t caption_character(const unsigned char *text) {
    Uint8 lead = text[0];
    size_t size;
    Uint32 low = 0, high = 0x10FFFF, code;

    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        code = lead & 0x1F;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        code = lead & 0x0F;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        code = lead & 0x07;
        low = 0x10000;
    } else {
        return 0;
    }
    for (size_t i = 1; i < size; i++) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (text[i] & 0x3F);
    }
    if (code < low || code > high || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return size;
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

/* The scanner's warning for a code point above U+FFFF, "WARNING octet=%d\n"
 * on the standard error stream. While the warnings are held they gather in a
 * buffer and go out together, the same bytes in the same order, so that a
 * book full of such characters is not written out one line per call. */
#ifndef UTF8_WARNINGS_H
#define UTF8_WARNINGS_H

#include <SDL.h>
#include <string.h>

/* Holds the warnings until the matching release; holds nest. Whoever holds
 * them writes nothing else to the standard error stream meanwhile. */
void utf8_warnings_hold(void);
void utf8_warnings_release(void);

void utf8_warn(Uint32 value);

/* utf8_warn for each of count values in turn, each above 0xFFFF and at
 * most 0x1FFFFF, as the scanner decodes them. */
void utf8_warn_each(const Uint32 *values, int count);

/* The 14 bytes before the digits, padded to 16 so that they are copied in one
 * store; the digits are copied over the padding. */
#define UTF8_WARNING_PREFIX_SIZE 14
static const char UTF8_WARNING_PREFIX[16] = "WARNING octet=";

/* The held buffer, for the inline ways below: its bytes, how many are in
 * use, how many went out before them, and whether lines may be written into
 * it now (held and not silenced). Kept by utf8_warnings.cpp alone. */
#define UTF8_WARNINGS_BUFFER 16384
extern char utf8_warnings_buffer[UTF8_WARNINGS_BUFFER];
extern size_t utf8_warnings_used;
extern Uint64 utf8_warnings_flushed;
extern int utf8_warnings_open;

/* Room for the longest line as it is copied: the prefix, three digits and
 * the 8 bytes of the last four digits and the newline. */
#define UTF8_WARNING_LONGEST (UTF8_WARNING_PREFIX_SIZE + 3 + 8)

/* For the scanner's fast paths, lines written straight into the held
 * buffer: where count more lines may go, or null when they must go through
 * utf8_warn (not held, silenced, or too little room left); utf8_warnings_wrote
 * then says where those written end. */
static inline char *utf8_warnings_room(int count) {
    if (!utf8_warnings_open ||
        utf8_warnings_used + (size_t)count * UTF8_WARNING_LONGEST > UTF8_WARNINGS_BUFFER)
        return NULL;
    return utf8_warnings_buffer + utf8_warnings_used;
}

static inline void utf8_warnings_wrote(char *end) {
    utf8_warnings_used = (size_t)(end - utf8_warnings_buffer);
}

/* The four digits of every number below 10,000, leading zeros kept, and
 * the newline after them; and of every number from 1 to 999 the digits
 * without leading zeros with, in the top byte, where the digits after them
 * begin in a line (the prefix's size and their count); first byte lowest.
 * Made when warnings are first held. */
extern Uint64 utf8_warning_fours[10000];
extern Uint32 utf8_warning_heads[1000];

/* The line of a value from 10,000 to 9,999,999 at line, where room for
 * UTF8_WARNING_LONGEST bytes was made: five to seven digits, the last four from the fours and the
 * rest from the heads. Returns the end of the line. */
static inline char *utf8_warning_line(char *line, Uint32 value) {
    Uint32 high = value / 10000;
    Uint32 head = utf8_warning_heads[high];
    Uint64 low = SDL_SwapLE64(utf8_warning_fours[value - high * 10000]);
    char *tail = line + (head >> 24);
    head = SDL_SwapLE32(head);
    memcpy(line, UTF8_WARNING_PREFIX, sizeof UTF8_WARNING_PREFIX);
    /* The head's digits and its top byte after them, written over by the
     * last four digits and the newline (and the bytes after it, over room
     * not yet in use). */
    memcpy(line + UTF8_WARNING_PREFIX_SIZE, &head, sizeof head);
    memcpy(tail, &low, sizeof low);
    return tail + 5;
}

/* Silences the warnings until the matching unsilence (they nest): for passes
 * that read a text through the scanner for something other than its layout,
 * whose decoding the layout's own warnings do not include. */
void utf8_warnings_silence(void);
void utf8_warnings_unsilence(void);

/* While held: the count of bytes of warnings written so far, as a mark; and
 * the warnings between two marks written once more, when they are still in
 * the buffer. Returns 0, or -1 (nothing written) when they are not. */
static inline Uint64 utf8_warnings_mark(void) {
    return utf8_warnings_flushed + utf8_warnings_used;
}
int utf8_warnings_repeat(Uint64 from, Uint64 to);

#endif

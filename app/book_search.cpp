/* Finding text in the bytes of a book, as shown: ASCII letters match in
 * either case, every other byte only itself. */
#include <string.h>

#include "app/reader.h"
#include "text_engine/span_pages.h"

/* A search gives back the pages of a mapped book behind it as pagination
 * does, so that searching a large book does not leave it resident. */
#define FIND_CHUNK (2 << 20)

static int find_letter(Uint8 byte) {
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

static Uint8 find_fold(Uint8 byte) {
    return find_letter(byte) ? (Uint8)(byte | 0x20) : byte;
}

static int find_match(const Uint8 *at, const Uint8 *needle, Sint32 size) {
    for (Sint32 i = 0; i < size; i++)
        if (find_fold(at[i]) != find_fold(needle[i]))
            return 0;
    return 1;
}

/* The designed search, byte by byte: the reference the fast one is held to. */
Sint32 find_bytes_reference(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
                            const Uint8 *needle, Sint32 size) {
    if (size <= 0)
        return -1;
    for (Sint32 at = from < 0 ? 0 : from; at < to && at <= length - size; at++)
        if (find_match(bytes + at, needle, size))
            return at;
    return -1;
}

/* How often a byte is met in text, roughly: the fast search looks for the
 * needle's rarest byte and checks the whole needle only where it stands. */
static int find_commonness(Uint8 byte) {
    static const char letters[] = "zqxjkvbpygfwmucldrhsnioate";
    const char *letter;

    if (byte == ' ' || byte == '\n')
        return 100;
    if (find_letter(byte)) {
        letter = strchr(letters, byte | 0x20);
        return 20 + (int)(letter - letters) * 3;
    }
    if (byte >= 0x80)
        return byte >= 0xC0 ? 60 : 40;
    return 10;
}

static Sint32 find_rarest(const Uint8 *needle, Sint32 size) {
    Sint32 rarest = 0;
    for (Sint32 i = 1; i < size; i++)
        if (find_commonness(needle[i]) < find_commonness(needle[rarest]))
            rarest = i;
    return rarest;
}

#define FIND_ONES 0x0101010101010101ULL
#define FIND_HIGHS 0x8080808080808080ULL

/* Candidates for the rarest byte of a letter in either case, eight bytes at
 * a time: a byte ORed with 0x20 equals the lower-case letter only when it is
 * that letter in either case. Returns the first candidate at or after at, or
 * end. */
static Sint32 find_folded(const Uint8 *bytes, Sint32 at, Sint32 end, Uint8 lower) {
    Uint64 want = FIND_ONES * lower, fold = FIND_ONES * 0x20;
    for (; at + 8 <= end; at += 8) {
        Uint64 word;
        memcpy(&word, bytes + at, 8);
        Uint64 x = (word | fold) ^ want;
        if (((x - FIND_ONES) & ~x & FIND_HIGHS) != 0)
            break;
    }
    for (; at < end; at++)
        if ((bytes[at] | 0x20) == lower)
            return at;
    return end;
}

static Sint32 find_exact(const Uint8 *bytes, Sint32 at, Sint32 end, Uint8 byte) {
    const void *found = at < end ? memchr(bytes + at, byte, (size_t)(end - at)) : NULL;
    return found ? (Sint32)((const Uint8 *)found - bytes) : end;
}

/* Stands for find_bytes_reference: the rarest byte of the needle is found
 * with memchr (or eight bytes at a time for a letter) and the needle is
 * checked around it. Held equal to it by the tests of BookSearch. */
Sint32 find_bytes(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to, const Uint8 *needle,
                  Sint32 size) {
    if (size <= 0)
        return -1;
    if (from < 0)
        from = 0;
    if (to > length - size + 1)
        to = length - size + 1;
    if (from >= to)
        return -1;
    Sint32 rare = find_rarest(needle, size);
    Uint8 byte = needle[rare];
    int letter = find_letter(byte);
    Sint32 end = to + rare;
    for (Sint32 at = from + rare; at < end; at++) {
        at = letter ? find_folded(bytes, at, end, (Uint8)(byte | 0x20))
                    : find_exact(bytes, at, end, byte);
        if (at < end && find_match(bytes + at - rare, needle, size))
            return at - rare;
    }
    return -1;
}

Sint32 page_of_offset(const Sint32 *pages, Sint32 offset) {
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

static Sint32 find_range(const SDL_MemSpan *span, Sint32 from, Sint32 to, const Uint8 *needle,
                         Sint32 size) {
    Sint32 released = from;
    for (Sint32 at = from; at < to; at += FIND_CHUNK) {
        Sint32 chunk_end = to - at < FIND_CHUNK ? to : at + FIND_CHUNK;
        Sint32 found = find_bytes(span->data, span->length, at, chunk_end, needle, size);
        if (found >= 0)
            return found;
        released = span_release_pages(span, released, chunk_end);
    }
    return -1;
}

Sint32 find_in_book(const Sint32 *pages, const SDL_MemSpan *span, Sint32 page, const char *text) {
    const Uint8 *needle = (const Uint8 *)text;
    Sint32 size = (Sint32)strlen(text);
    Sint32 next = page < pages[0] ? pages[page + 1] : span->length;
    Sint32 found;

    if (size == 0)
        return 0;
    found = find_range(span, next, span->length, needle, size);
    if (found < 0)
        found = find_range(span, 0, next, needle, size);
    return found < 0 ? 0 : page_of_offset(pages, found);
}

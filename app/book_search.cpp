/* Finding text in the bytes of a book, as shown: ASCII letters match in
 * either case, every other byte only itself. */
#include <string.h>

#include "app/book_search.h"
#include "mapped_files/span_pages.h"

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

/* The plain search, byte by byte: the reference the fast one is held to. */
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
 * needle's two rarest bytes and checks the whole needle only where both
 * stand. */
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

/* The needle's rarest byte, and its next rarest (the same for one byte). */
static void find_rarest(const Uint8 *needle, Sint32 size, Sint32 *first, Sint32 *second) {
    *first = 0;
    for (Sint32 i = 1; i < size; i++)
        if (find_commonness(needle[i]) < find_commonness(needle[*first]))
            *first = i;
    *second = *first;
    for (Sint32 i = 0; i < size; i++)
        if (i != *first &&
            (*second == *first || find_commonness(needle[i]) < find_commonness(needle[*second])))
            *second = i;
}

#define FIND_ONES 0x0101010101010101ULL
#define FIND_HIGHS 0x8080808080808080ULL

/* One byte of the needle looked for in eight places at once: a byte ORed
 * with 0x20 equals a lower-case letter only when it is that letter in either
 * case, so letters fold and other bytes compare as they are. The result has
 * the high bit set in every place that holds it, and only there. */
typedef struct FindByte {
    Uint64 fold, want;
} FindByte;

static FindByte find_byte(Uint8 byte) {
    FindByte b;
    b.fold = find_letter(byte) ? FIND_ONES * 0x20 : 0;
    b.want = FIND_ONES * find_fold(byte);
    return b;
}

static inline Uint64 find_places(const Uint8 *at, FindByte b) {
    Uint64 word;
    memcpy(&word, at, 8);
    Uint64 x = (word | b.fold) ^ b.want;
    return ~(((x & ~FIND_HIGHS) + ~FIND_HIGHS) | x | ~FIND_HIGHS);
}

/* The bit number of the lowest set bit of the places, counted in the
 * order the bytes stand in memory. */
static inline int find_lowest(Uint64 places) {
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
    return __builtin_clzll(places);
#else
    return __builtin_ctzll(places);
#endif
}

/* The first of the eight starts from at whose places are set where the
 * whole needle stands, or -1. */
static Sint32 find_checked(const Uint8 *bytes, Sint32 at, Uint64 places, const Uint8 *needle,
                           Sint32 size) {
    for (; places != 0; places &= places - 1) {
        Sint32 start = at + (Sint32)(find_lowest(places) / 8);
        if (find_match(bytes + start, needle, size))
            return start;
    }
    return -1;
}

/* Stands for find_bytes_reference: sixteen starts at a time are passed over
 * unless the needle's two rarest bytes both stand where they would for one
 * of them, and the needle is checked only at those starts. Held equal to it
 * by the tests of BookSearch. */
Sint32 find_bytes(const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to, const Uint8 *needle,
                  Sint32 size) {
    Sint32 first, second;

    if (size <= 0)
        return -1;
    if (from < 0)
        from = 0;
    if (to > length - size + 1)
        to = length - size + 1;
    if (from >= to)
        return -1;
    find_rarest(needle, size, &first, &second);
    FindByte a = find_byte(needle[first]), b = find_byte(needle[second]);
    Sint32 at = from;
    /* Every word read ends before to - 1 + size <= length. */
    for (; at + 16 <= to; at += 16) {
        Uint64 low = find_places(bytes + at + first, a) & find_places(bytes + at + second, b);
        Uint64 high =
            find_places(bytes + at + 8 + first, a) & find_places(bytes + at + 8 + second, b);
        if ((low | high) == 0)
            continue;
        Sint32 found = find_checked(bytes, at, low, needle, size);
        if (found < 0)
            found = find_checked(bytes, at + 8, high, needle, size);
        if (found >= 0)
            return found;
    }
    for (; at < to; at++)
        if (find_match(bytes + at, needle, size))
            return at;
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

/* Finding text in the bytes of a book, as the reader means it: by the keys
 * of app/find_keys.h, from a needle made ready once per search. */
#include <stdlib.h>
#include <string.h>

#include "app/find/book_search.h"
#include "app/find/find_keys.h"
#include "mapped_files/span_pages.h"

/* A search gives back the pages of a mapped book behind it as pagination
 * does, so that searching a large book does not leave it resident. */
#define FIND_CHUNK (2 << 20)

/* The classes of a needle's bytes, for the fast search: the last byte of a
 * unit of the anchor key, by the unit's length (bits 0..3 for 1..4 bytes),
 * the first byte of a unit that may follow it in a match, and a byte that
 * may stand after that. */
#define FIND_TAIL 0x0F
#define FIND_NEXT 0x10
#define FIND_THIRD 0x20

static Uint32 find_unit_key(const Uint8 *bytes, Uint32 length, Uint32 at, Uint32 *size, int table) {
    return find_key(find_unit(bytes, length, at, size), table);
}

/* The reference: every unit of the text read in turn from its first byte
 * into the elements of a match, each with its bytes, the units with no key
 * left out and each run of white space one element. */
typedef struct FindElements {
    Uint32 *keys;
    Sint32 *starts, *ends;
    Sint32 count;
} FindElements;

static int find_elements(FindElements *list, const Uint8 *bytes, Sint32 length, int table) {
    Sint32 room = length > 0 ? length : 1;
    list->keys = (Uint32 *)malloc((size_t)room * sizeof(Uint32));
    list->starts = (Sint32 *)malloc((size_t)room * sizeof(Sint32));
    list->ends = (Sint32 *)malloc((size_t)room * sizeof(Sint32));
    list->count = 0;
    if (!list->keys || !list->starts || !list->ends)
        return -1;
    for (Uint32 at = 0, size; at < (Uint32)length; at += size) {
        Uint32 key = find_unit_key(bytes, (Uint32)length, at, &size, table);
        Sint32 n = list->count;
        if (key == FIND_KEY_NONE)
            continue;
        if (key == FIND_KEY_SPACE && n > 0 && list->keys[n - 1] == FIND_KEY_SPACE) {
            list->ends[n - 1] = (Sint32)(at + size);
            continue;
        }
        list->keys[n] = key;
        list->starts[n] = (Sint32)at;
        list->ends[n] = (Sint32)(at + size);
        list->count++;
    }
    return 0;
}

static void find_elements_free(FindElements *list) {
    free(list->keys);
    free(list->starts);
    free(list->ends);
}

/* The matches that start in [from, to), first or last. */
static int find_reference(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                          Sint32 to, int last, FindMatch *match) {
    FindElements list;
    int found = 0;
    if (needle->count == 0)
        return 0;
    if (find_elements(&list, bytes, length, needle->table) == 0) {
        for (Sint32 i = 0; i + needle->count <= list.count; i++) {
            if (list.starts[i] < from || list.starts[i] >= to)
                continue;
            Sint32 k = 0;
            while (k < needle->count && list.keys[i + k] == needle->keys[k])
                k++;
            if (k < needle->count)
                continue;
            match->start = list.starts[i];
            match->end = list.ends[i + needle->count - 1];
            found = 1;
            if (!last)
                break;
        }
    }
    find_elements_free(&list);
    return found;
}

int find_first_reference(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                         Sint32 to, FindMatch *match) {
    return find_reference(needle, bytes, length, from, to, 0, match);
}

int find_last_reference(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                        Sint32 to, FindMatch *match) {
    return find_reference(needle, bytes, length, from, to, 1, match);
}

/* The needle's own keys, read like the book's. */
static void find_needle_keys(FindNeedle *needle, const Uint8 *text, Uint32 size, int table) {
    needle->count = 0;
    for (Uint32 at = 0, unit; at < size; at += unit) {
        Uint32 key = find_unit_key(text, size, at, &unit, table);
        if (key == FIND_KEY_NONE)
            continue;
        if (key == FIND_KEY_SPACE && needle->count > 0 &&
            needle->keys[needle->count - 1] == FIND_KEY_SPACE)
            continue;
        if (needle->count < FIND_NEEDLE_KEYS)
            needle->keys[needle->count++] = key;
    }
}

/* With accents, when any unit's loose key is not its exact one. */
static int find_needle_table(const Uint8 *text, Uint32 size) {
    for (Uint32 at = 0, unit; at < size; at += unit) {
        Uint32 cp = find_unit(text, size, at, &unit);
        if (find_key(cp, FIND_LOOSE) != find_key(cp, FIND_EXACT))
            return FIND_EXACT;
    }
    return FIND_LOOSE;
}

/* The code points that are not their own keys, by key, made on first use
 * for each table. */
typedef struct FindMoved {
    Uint32 key, cp;
} FindMoved;

static FindMoved *find_moved[2];
static Uint32 find_moved_count[2];

static int find_moved_order(const void *a, const void *b) {
    const FindMoved *x = (const FindMoved *)a, *y = (const FindMoved *)b;
    return x->key != y->key ? (x->key < y->key ? -1 : 1) : (x->cp < y->cp ? -1 : x->cp > y->cp);
}

static const FindMoved *find_moved_list(int table, Uint32 *count) {
    if (!find_moved[table]) {
        Uint32 n = 0;
        for (Uint32 cp = 0; cp < 0x110000; cp++)
            n += find_key(cp, table) != cp;
        FindMoved *list = (FindMoved *)malloc((n ? n : 1) * sizeof *list);
        if (!list) {
            *count = 0;
            return NULL;
        }
        n = 0;
        for (Uint32 cp = 0; cp < 0x110000; cp++)
            if (find_key(cp, table) != cp)
                list[n++] = FindMoved{find_key(cp, table), cp};
        qsort(list, n, sizeof *list, find_moved_order);
        find_moved[table] = list;
        find_moved_count[table] = n;
    }
    *count = find_moved_count[table];
    return find_moved[table];
}

/* Calls each(cp, arg) for every code point whose key is key, stray bytes
 * as FIND_KEY_STRAY | byte. */
static void find_each_unit_of(Uint32 key, int table, void (*each)(Uint32, void *), void *arg) {
    Uint32 count;
    if (key >= FIND_KEY_STRAY) {
        if (key < FIND_KEY_STRAY + 0x100)
            each(key, arg);
    } else if (key >= 0x110000 || find_key(key, table) == key) {
        each(key, arg);
    }
    const FindMoved *moved = find_moved_list(table, &count);
    Uint32 low = 0, high = count;
    while (low < high) {
        Uint32 middle = low + (high - low) / 2;
        if (moved[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    for (; low < count && moved[low].key == key; low++)
        each(moved[low].cp, arg);
}

/* The last byte of each way the scanner reads cp (overlong forms too), with
 * the length of that way. */
static void find_mark_tails(Uint32 cp, void *arg) {
    Uint8 *classes = (Uint8 *)arg;
    if (cp >= FIND_KEY_STRAY) {
        classes[cp & 0xFF] |= 1;
        return;
    }
    if (cp < 0x80)
        classes[cp] |= 1;
    int shortest = cp < 0x80 ? 2 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    for (int n = shortest; n <= 4; n++)
        if (cp < 0x200000)
            classes[0x80 | (cp & 0x3F)] |= (Uint8)(1 << (n - 1));
}

/* The first byte of each way the scanner reads cp, in one class. */
typedef struct FindLeads {
    Uint8 *classes;
    Uint8 bit;
} FindLeads;

static void find_mark_leads(Uint32 cp, void *arg) {
    const FindLeads *leads = (const FindLeads *)arg;
    Uint8 *classes = leads->classes;
    if (cp >= FIND_KEY_STRAY) {
        classes[cp & 0xFF] |= leads->bit;
        return;
    }
    if (cp < 0x80)
        classes[cp] |= leads->bit;
    if (cp < 0x800)
        classes[0xC0 | cp >> 6] |= leads->bit;
    if (cp < 0x10000)
        classes[0xE0 | cp >> 12] |= leads->bit;
    if (cp < 0x200000)
        classes[0xF0 | cp >> 18] |= leads->bit;
}

static void find_mark_key_leads(const FindNeedle *needle, Uint32 key, Uint8 *classes, Uint8 bit) {
    FindLeads leads = {classes, bit};
    find_each_unit_of(key, needle->table, find_mark_leads, &leads);
}

/* How often a byte is met in books, roughly, per thousand bytes: what the
 * anchor is chosen by. */
static double find_byte_weight(Uint8 byte) {
    static const char letters[] = "zqxjkvbpygfwmucldrhsnioate";
    const char *letter;
    if (byte == ' ')
        return 160;
    if (byte == '\n')
        return 20;
    if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') {
        letter = strchr(letters, byte | 0x20);
        double weight = 0.5 + (double)((letter - letters) * (letter - letters)) / 6.0;
        return byte & 0x20 ? weight : weight / 10;
    }
    if (byte < 0x80)
        return byte >= '0' && byte <= '9' ? 3 : byte > ' ' ? 4 : 1;
    if (byte < 0xC0)
        return 12;
    if (byte < 0xE0)
        return byte == 0xD0 || byte == 0xD1 ? 150 : 8;
    if (byte < 0xF0)
        return byte >= 0xE4 && byte <= 0xE9 ? 60 : 10;
    return 1;
}

/* The share of a book's bytes in a class, roughly. */
static double find_class_weight(const Uint8 *classes, Uint8 bits) {
    double weight = 0;
    for (int b = 0; b < 256; b++)
        if (classes[b] & bits)
            weight += find_byte_weight((Uint8)b);
    return weight / 1000;
}

/* The units that may follow an anchor unit in a match: those of the next
 * key, those that have no key, and more white space after white space. */
static void find_next_classes(const FindNeedle *needle, int next, Uint8 *classes) {
    find_mark_key_leads(needle, needle->keys[next], classes, FIND_NEXT);
    find_mark_key_leads(needle, FIND_KEY_NONE, classes, FIND_NEXT);
    if (needle->keys[next - 1] == FIND_KEY_SPACE)
        find_mark_key_leads(needle, FIND_KEY_SPACE, classes, FIND_NEXT);
}

/* A byte after the unit that follows the anchor's: a continuation byte of
 * that unit, or the first byte of the unit after it, which is of the key
 * after next, of no key, of white space going on (after either key), or of
 * the next key after white space of the anchor going on. */
static void find_third_classes(const FindNeedle *needle, int next, Uint8 *classes) {
    for (int b = 0x80; b < 0xC0; b++)
        classes[b] |= FIND_THIRD;
    find_mark_key_leads(needle, needle->keys[next + 1], classes, FIND_THIRD);
    find_mark_key_leads(needle, FIND_KEY_NONE, classes, FIND_THIRD);
    if (needle->keys[next] == FIND_KEY_SPACE || needle->keys[next - 1] == FIND_KEY_SPACE)
        find_mark_key_leads(needle, FIND_KEY_SPACE, classes, FIND_THIRD);
    if (needle->keys[next - 1] == FIND_KEY_SPACE)
        find_mark_key_leads(needle, needle->keys[next], classes, FIND_THIRD);
}

/* The anchor is the key, or the two or three keys one after the other,
 * that look rarest; the fast search looks for the last byte of a unit of the
 * first, followed by a byte that may begin a unit of the next and one that
 * may stand after that. */
static void find_choose_anchor(FindNeedle *needle) {
    Uint8 classes[256];
    double best = 0;
    int last = needle->count > 1 ? needle->count - 2 : 0;
    needle->anchor = 0;
    for (int j = 0; j <= last; j++) {
        int width = needle->count - j < 3 ? needle->count - j : 3;
        memset(classes, 0, sizeof classes);
        find_each_unit_of(needle->keys[j], needle->table, find_mark_tails, classes);
        double weight = find_class_weight(classes, FIND_TAIL);
        if (width > 1) {
            find_next_classes(needle, j + 1, classes);
            weight *= find_class_weight(classes, FIND_NEXT);
        }
        if (width > 2) {
            find_third_classes(needle, j + 1, classes);
            weight *= find_class_weight(classes, FIND_THIRD);
        }
        if (j == 0 || weight < best) {
            best = weight;
            needle->anchor = j;
            needle->width = width;
            memcpy(needle->classes, classes, sizeof classes);
        }
    }
}

int find_needle(FindNeedle *needle, const Uint8 *text, Sint32 size) {
    memset(needle, 0, sizeof *needle);
    if (size <= 0)
        return -1;
    needle->table = find_needle_table(text, (Uint32)size);
    find_needle_keys(needle, text, (Uint32)size, needle->table);
    /* Without the list of every unit of a key the fast search would miss
     * some: no search at all then. */
    Uint32 moved;
    if (needle->count == 0 || !find_moved_list(needle->table, &moved)) {
        needle->count = 0;
        return -1;
    }
    find_choose_anchor(needle);
    find_class_make(&needle->blocks[0], needle->classes, FIND_TAIL);
    find_class_make(&needle->blocks[1], needle->classes, FIND_NEXT);
    find_class_make(&needle->blocks[2], needle->classes, FIND_THIRD);
    return 0;
}

/* The needle's keys from index first on, from offset at on: the end of
 * the match, or -1. */
static Sint32 find_forward(const FindNeedle *needle, const Uint8 *bytes, Uint32 length, Uint32 at,
                           int first) {
    Uint32 end = at, size, key;
    for (int i = first; i < needle->count; i++) {
        do {
            if (at >= length)
                return -1;
            key = find_unit_key(bytes, length, at, &size, needle->table);
            at += size;
        } while (key == FIND_KEY_NONE);
        if (key != needle->keys[i])
            return -1;
        end = at;
        if (key != FIND_KEY_SPACE)
            continue;
        /* The whole run, with the units of no key within it. */
        while (at < length) {
            key = find_unit_key(bytes, length, at, &size, needle->table);
            if (key != FIND_KEY_SPACE && key != FIND_KEY_NONE)
                break;
            at += size;
            if (key == FIND_KEY_SPACE)
                end = at;
        }
        at = end;
    }
    return (Sint32)end;
}

/* The key of the unit before offset at, passing over units of no key; its
 * start goes to *start. FIND_KEY_NONE when there is none. */
static Uint32 find_key_before(const FindNeedle *needle, const Uint8 *bytes, Uint32 length,
                              Uint32 at, Uint32 *start) {
    while (at > 0) {
        Uint32 size, unit = find_unit_start(bytes, length, at - 1);
        Uint32 key = find_unit_key(bytes, length, unit, &size, needle->table);
        at = unit;
        if (key != FIND_KEY_NONE) {
            *start = unit;
            return key;
        }
    }
    return FIND_KEY_NONE;
}

/* The start of the run of white space whose unit starts at at. */
static Uint32 find_run_start(const FindNeedle *needle, const Uint8 *bytes, Uint32 length,
                             Uint32 at) {
    Uint32 before;
    while (find_key_before(needle, bytes, length, at, &before) == FIND_KEY_SPACE)
        at = before;
    return at;
}

/* The needle's keys before index last, back from offset at: the start of
 * the match, or -1. */
static Sint32 find_backward(const FindNeedle *needle, const Uint8 *bytes, Uint32 length, Uint32 at,
                            int last) {
    for (int i = last - 1; i >= 0; i--) {
        Uint32 start;
        if (find_key_before(needle, bytes, length, at, &start) != needle->keys[i])
            return -1;
        at = needle->keys[i] == FIND_KEY_SPACE ? find_run_start(needle, bytes, length, start)
                                               : start;
    }
    return (Sint32)at;
}

/* A match whose anchor unit is the size bytes at p, or 0. */
static int find_at_anchor(const FindNeedle *needle, const Uint8 *bytes, Uint32 length, Uint32 p,
                          Uint32 size, FindMatch *match) {
    Uint32 unit, before;
    Uint32 key = find_unit_key(bytes, length, p, &unit, needle->table);
    if (unit != size || key != needle->keys[needle->anchor])
        return 0;
    Sint32 end = find_forward(needle, bytes, length, p, needle->anchor);
    if (end < 0)
        return 0;
    /* A stray continuation byte stands alone only outside a sequence; a run
     * of white space is met from its first unit. */
    if (size == 1 && find_continuation(bytes[p]) && find_unit_start(bytes, length, p) != p)
        return 0;
    if (key == FIND_KEY_SPACE &&
        find_key_before(needle, bytes, length, p, &before) == FIND_KEY_SPACE)
        return 0;
    Sint32 start = find_backward(needle, bytes, length, p, needle->anchor);
    if (start < 0)
        return 0;
    match->start = start;
    match->end = end;
    return 1;
}

/* Matches that start before to but whose anchor lies at or after it: each
 * starts at one of the anchor's elements before to. */
static int find_across(const FindNeedle *needle, const Uint8 *bytes, Uint32 length, Uint32 from,
                       Uint32 to, FindMatch *match) {
    Uint32 starts[FIND_NEEDLE_KEYS];
    int count = 0;
    Uint32 at = to, size, start;
    if (to < length && find_unit_start(bytes, length, to) < to) {
        Uint32 unit = find_unit_start(bytes, length, to);
        find_unit(bytes, length, unit, &size);
        at = unit + size;
    }
    while (count < needle->anchor) {
        Uint32 key = find_key_before(needle, bytes, length, at, &start);
        if (key == FIND_KEY_NONE)
            break;
        if (key == FIND_KEY_SPACE)
            start = find_run_start(needle, bytes, length, start);
        if (start < from)
            break;
        starts[count++] = start;
        at = start;
    }
    while (count-- > 0) {
        Sint32 end = find_forward(needle, bytes, length, starts[count], 0);
        if (end >= 0) {
            match->start = (Sint32)starts[count];
            match->end = end;
            return 1;
        }
    }
    return 0;
}

/* A match whose anchor unit ends at q, with the last byte of a unit of the
 * anchor there and the bytes after it in their classes. */
static int find_candidate(const FindNeedle *needle, const Uint8 *bytes, Uint32 size, Uint32 q,
                          Uint32 from, Uint32 to, FindMatch *match) {
    const Uint8 *classes = needle->classes;
    Uint8 tail = classes[bytes[q]] & FIND_TAIL;
    if (tail == 0 || size - q < (Uint32)needle->width)
        return 0;
    if (needle->width > 1 && !(classes[bytes[q + 1]] & FIND_NEXT))
        return 0;
    if (needle->width > 2 && !(classes[bytes[q + 2]] & FIND_THIRD))
        return 0;
    for (Uint32 n = 1; n <= 4; n++) {
        if (!(tail & (1 << (n - 1))) || q + 1 < n)
            continue;
        Uint32 p = q + 1 - n;
        if (p < from || p >= to)
            continue;
        if (find_at_anchor(needle, bytes, size, p, n, match) && match->start >= (Sint32)from)
            return 1;
    }
    return 0;
}

/* Stands for find_first_reference: the needle is met only where the last
 * byte of a unit of its anchor stands, followed by a byte that may begin the
 * next unit and one that may stand after that, looked for 64 bytes at a
 * time, and checked from there forward and back; then the matches that
 * reach over to are checked from their first elements. */
int find_first(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
               FindMatch *match) {
    if (needle->count == 0 || length <= 0)
        return 0;
    if (from < 0)
        from = 0;
    if (to > length)
        to = length;
    if (from >= to)
        return 0;
    const Uint32 size = (Uint32)length;
    const Uint32 last = (Uint32)to + 3 < size ? (Uint32)to + 3 : size;
    const FindBlock block = find_block_chosen();
    const Uint32 read = 63 + (Uint32)needle->width; /* bytes a block reads */
    Uint32 q = (Uint32)from;
    for (; q < last && size - q >= read; q += 64) {
        Uint64 hits = block(bytes + q, needle->blocks, needle->width);
        if (last - q < 64)
            hits &= (1ull << (last - q)) - 1;
        for (; hits != 0; hits &= hits - 1)
            if (find_candidate(needle, bytes, size, q + (Uint32)__builtin_ctzll(hits), (Uint32)from,
                               (Uint32)to, match))
                return 1;
    }
    for (; q < last; q++)
        if (find_candidate(needle, bytes, size, q, (Uint32)from, (Uint32)to, match))
            return 1;
    return find_across(needle, bytes, size, (Uint32)from, (Uint32)to, match);
}

/* Each match found after the one before it, until the last. */
static int find_last_in(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from,
                        Sint32 to, FindMatch *match) {
    FindMatch next;
    int found = 0;
    while (find_first(needle, bytes, length, from, to, &next)) {
        *match = next;
        found = 1;
        from = next.start + 1;
    }
    return found;
}

int find_last(const FindNeedle *needle, const Uint8 *bytes, Sint32 length, Sint32 from, Sint32 to,
              FindMatch *match) {
    return find_last_in(needle, bytes, length, from, to, match);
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

static int find_range(const FindNeedle *needle, const SDL_MemSpan *span, Sint32 from, Sint32 to,
                      FindMatch *match) {
    Sint32 released = from;
    for (Sint32 at = from; at < to; at += FIND_CHUNK) {
        Sint32 chunk_end = to - at < FIND_CHUNK ? to : at + FIND_CHUNK;
        if (find_first(needle, span->data, span->length, at, chunk_end, match))
            return 1;
        released = span_release_pages(span, released, chunk_end);
    }
    return 0;
}

/* From the chunk that ends at to down to the one that holds from. */
static int find_range_back(const FindNeedle *needle, const SDL_MemSpan *span, Sint32 from,
                           Sint32 to, FindMatch *match) {
    for (Sint32 at = to; at > from; at -= FIND_CHUNK) {
        Sint32 chunk_start = at - from < FIND_CHUNK ? from : at - FIND_CHUNK;
        int found = find_last_in(needle, span->data, span->length, chunk_start, at, match);
        span_release_pages(span, chunk_start, at);
        if (found)
            return 1;
    }
    return 0;
}

int find_match_in_book(const Sint32 *pages, const SDL_MemSpan *span, Sint32 page, const char *text,
                       int direction, FindMatch *match) {
    FindNeedle needle;
    if (find_needle(&needle, (const Uint8 *)text, (Sint32)strlen(text)) < 0)
        return 0;
    if (direction == FIND_BACKWARD) {
        Sint32 start = pages[page];
        return find_range_back(&needle, span, 0, start, match) ||
               find_range_back(&needle, span, start, span->length, match);
    }
    Sint32 next = page < pages[0] ? pages[page + 1] : span->length;
    return find_range(&needle, span, next, span->length, match) ||
           find_range(&needle, span, 0, next, match);
}

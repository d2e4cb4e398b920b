/* Width classes, derived per font and held for the few fonts in use.
 *
 * WIDTH_CLASS_SLOTS tables, the most recently derived or looked up first; a
 * font not among them takes the place of the oldest. Of the quarters' part,
 * which spans 3 MiB, only the 64 KiB its set indexes lie in is written. */
#include "text_engine/width_class.h"

#include <string.h>

#include "text_engine/font_bits.h"

#define WIDTH_CLASS_SLOTS 4

typedef struct WidthClassSlot {
    const Uint8 *font;
    Uint8 classes[WIDTH_CLASS_SIZE];
} WidthClassSlot;

static WidthClassSlot width_class_slots[WIDTH_CLASS_SLOTS];
static int width_class_order[WIDTH_CLASS_SLOTS] = {0, 1, 2, 3};

/* The classes by a sequence's first two bytes (width_class.h), from the
 * classes by code point and by block already filled. */
static void width_class_fill_pairs(Uint8 *pairs, const Uint8 *classes) {
    const Uint8 *blocks = classes + WIDTH_CLASS_BLOCKS;
    for (Uint32 pair = 0; pair < 0x10000; pair++) {
        const Uint32 lead = pair & 0xFF, second = pair >> 8;
        Uint8 cells;
        if (lead < 0x80 || lead >= 0xF8)
            cells = classes[lead];
        else if (lead < 0xC0)
            cells = WIDTH_CLASS_OTHER;
        else if (lead < 0xE0)
            cells = classes[(lead & 0x1F) << 6 | (second & 0x3F)];
        else if (lead < 0xF0)
            cells = blocks[lead | (0x80 | (second & 0x3F)) << 8];
        else if (lead == 0xF0 && (second & 0xF0) == 0x80)
            cells = WIDTH_CLASS_OTHER; /* an overlong form of a smaller value */
        else
            cells = classes[FONT_REPLACEMENT];
        pairs[pair] = cells;
    }
}

static void width_class_fill(Uint8 *classes, const Uint8 *font) {
    const int replacement_wide = font_table_bit(font, CHARACTRON_WIDE_TABLE, FONT_REPLACEMENT);
    for (Uint32 cp = 0; cp <= 0xFFFF; cp++) {
        int wide = font_table_bit(font, CHARACTRON_WIDE_TABLE, cp);
        int present = font_table_bit(font, CHARACTRON_PRESENCE_TABLE, cp);
        int regular = present || (!wide && !replacement_wide);
        classes[cp] = (Uint8)(regular ? 1 + wide : WIDTH_CLASS_OTHER);
    }
    memset(classes, WIDTH_CLASS_OTHER, 0x21);
    const Uint32 dropped[] = {0xA0, 0x200B, 0x200D, 0xFEFF};
    for (Uint32 cp : dropped)
        classes[cp] = WIDTH_CLASS_OTHER;

    Uint8 *blocks = classes + WIDTH_CLASS_BLOCKS;
    memset(blocks, WIDTH_CLASS_MIXED, 0x10000);
    for (Uint32 block = 0; block < 0x10000; block += 64) {
        Uint8 shared = classes[block];
        for (Uint32 cp = block + 1; cp < block + 64; cp++)
            if (classes[cp] != shared)
                shared = WIDTH_CLASS_OTHER;
        if (shared == WIDTH_CLASS_OTHER)
            shared = WIDTH_CLASS_MIXED;
        Uint32 lead = 0xE0 | block >> 12, second = 0x80 | (block >> 6 & 0x3F);
        blocks[lead | second << 8] = shared;
    }
#if WIDTH_CLASS_HAS_QUARTERS
    Uint8 *quarters = classes + WIDTH_CLASS_QUARTERS;
    for (Uint32 quarter = 0; quarter < 0x10000; quarter += 16) {
        Uint8 shared = classes[quarter];
        for (Uint32 cp = quarter + 1; cp < quarter + 16; cp++)
            if (classes[cp] != shared)
                shared = WIDTH_CLASS_OTHER;
        if (shared == WIDTH_CLASS_OTHER)
            shared = WIDTH_CLASS_MIXED;
        Uint32 lead = 0xE0 | quarter >> 12, second = 0x80 | (quarter >> 6 & 0x3F);
        Uint32 third = 0x80 | (quarter & 0x30);
        quarters[(lead | second << 8 | third << 16) & WIDTH_CLASS_QUARTER_BITS] = shared;
    }
#endif
    width_class_fill_pairs(classes + WIDTH_CLASS_PAIRS, classes);
}

/* Moves slot i to the front of the order. */
static WidthClassSlot *width_class_use(int position) {
    int slot = width_class_order[position];
    // Only the entries ahead of position shift, over its own: position 2 turns {0, 1, 2, 3} into
    // {2, 0, 1, 3}.
    memmove(width_class_order + 1, width_class_order, (size_t)position * sizeof(int));
    width_class_order[0] = slot;
    return &width_class_slots[slot];
}

// Returns a position in width_class_order, as width_class_use takes, not a slot index.
static int width_class_find(const Uint8 *font) {
    for (int i = 0; i < WIDTH_CLASS_SLOTS; i++)
        if (width_class_slots[width_class_order[i]].font == font)
            return i;
    return -1;
}

// Refills even a held font, reusing its slot so that no font has two. A returned table lasts until
// its slot is taken for another font.
const Uint8 *width_class_derive(const Uint8 *font) {
    if (font == NULL)
        return NULL;
    int found = width_class_find(font);
    WidthClassSlot *slot = width_class_use(found >= 0 ? found : WIDTH_CLASS_SLOTS - 1);
    slot->font = font;
    width_class_fill(slot->classes, font);
    return slot->classes;
}

const Uint8 *width_class_table(const Uint8 *font) {
    if (width_class_slots[width_class_order[0]].font == font && font != NULL)
        return width_class_slots[width_class_order[0]].classes;
    int found = width_class_find(font);
    if (found < 0)
        return width_class_derive(font);
    return width_class_use(found)->classes;
}

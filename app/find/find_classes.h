/* Classes of bytes tested 64 at a time, for the fast search.
 *
 * A class is held as two tables of 16 bytes, one by the low and one by the
 * high four bits of a byte: a byte is in the class when its two entries have
 * a bit in common. Up to eight groups of high halves with the same low
 * halves are held exactly; more are merged, so a class may then hold a few
 * bytes more than it was made of (never fewer). */
#ifndef APP_FIND_CLASSES_H
#define APP_FIND_CLASSES_H

#include <SDL.h>

typedef struct FindClass {
    Uint8 low[16], high[16];
} FindClass;

/* The class of the bytes b whose members[b] has a bit of bits. */
void find_class_make(FindClass *cls, const Uint8 *members, Uint8 bits);

static inline int find_class_has(const FindClass *cls, Uint8 byte) {
    return (cls->low[byte & 15] & cls->high[byte >> 4]) != 0;
}

/* Bit k set when bytes[k + i] is in classes[i] for each i below count (1 to
 * FIND_BLOCK_CLASSES); bytes[0 .. 64 + count - 2] are read. */
#define FIND_BLOCK_CLASSES 3
typedef Uint64 (*FindBlock)(const Uint8 *bytes, const FindClass *classes, int count);

enum { FIND_BLOCK_PORTABLE, FIND_BLOCK_SSSE3, FIND_BLOCK_AVX2, FIND_BLOCK_VARIANTS };

/* The way of one variant, or null where this processor has none. */
FindBlock find_block_variant(int which);
/* The fastest way this processor has, chosen once, or the way chosen last. */
FindBlock find_block_chosen(void);
void find_block_choose(FindBlock block);

#endif

/* The line breaks that the search for headings looks at, 64 bytes at a
 * time: those before a line that may be blank, or every one. Byte by byte
 * (the reference), eight bytes a word (any target), and on x86-64 by SSE2,
 * AVX2 or AVX-512BW; chapter_masks_test holds each variant the processor
 * runs equal to the reference. */
#ifndef BOOK_CHAPTER_MASKS_H
#define BOOK_CHAPTER_MASKS_H

#include <SDL.h>

/* Blocks of 64 bytes at most, so that their summary is one word. */
#define CHAPTER_MASKS_BLOCKS 64

/* For block k of blocks (at most CHAPTER_MASKS_BLOCKS) of 64 bytes from
 * bytes: bit i of rows[k] is set when byte 64 k + i is brk, the book's line
 * break, and (unless every) the byte after it is at most 0x20, white space
 * or a break, as it is before a blank line. The byte after the last block
 * is read. Returns the summary: bit k set when rows[k] is not 0. */
typedef Uint64 (*ChapterMasks)(const Uint8 *bytes, Uint32 blocks, Uint8 brk, int every,
                               Uint64 *rows);

enum {
    CHAPTER_MASKS_REFERENCE,
    CHAPTER_MASKS_WORDS,
    CHAPTER_MASKS_SSE2,
    CHAPTER_MASKS_AVX2,
    CHAPTER_MASKS_AVX512,
    CHAPTER_MASKS_VARIANTS
};

/* The variant, or null where this processor cannot run it. */
ChapterMasks chapter_masks_variant(int which);
/* The widest variant this processor runs and LECTOV_VECTORS allows
 * (vector_kinds.h), and its name. */
ChapterMasks chapter_masks_chosen(void);
const char *chapter_masks_name(int which);
int chapter_masks_chosen_kind(void);

#endif

/* The byte masks of byte_masks.h with NEON (arm64, and 32-bit ARM built for
 * NEON), sixteen bytes to a register; little-endian only. */
#ifndef BYTE_MASKS_NEON_H
#define BYTE_MASKS_NEON_H

#include <arm_neon.h>

#include <SDL.h>

#include "text_engine/byte_masks_scalar.h"

#define BYTE_MASKS_RUN_BLOCK_NEON 16

/* 0xFF in the bytes in floor + 1 .. 0x7E, else 0. */
static inline uint8x16_t byte_masks_inside_neon(uint8x16_t block, Uint8 floor) {
    return vandq_u8(vcgtq_u8(block, vdupq_n_u8(floor)), vcltq_u8(block, vdupq_n_u8(0x7F)));
}

/* Eight bytes of 0xFF or 0 to bits 0..7: each byte keeps its own bit, and
 * three pairwise additions of eight such halves sum every half to one byte. */
static const Uint8 BYTE_MASKS_BIT_OF_BYTE[8] = {1, 2, 4, 8, 16, 32, 64, 128};

static inline Uint64 byte_masks_pack64_neon(uint8x16_t b0, uint8x16_t b1, uint8x16_t b2,
                                            uint8x16_t b3) {
    const uint8x16_t bits =
        vcombine_u8(vld1_u8(BYTE_MASKS_BIT_OF_BYTE), vld1_u8(BYTE_MASKS_BIT_OF_BYTE));
    b0 = vandq_u8(b0, bits);
    b1 = vandq_u8(b1, bits);
    b2 = vandq_u8(b2, bits);
    b3 = vandq_u8(b3, bits);
    uint8x8_t p0 = vpadd_u8(vget_low_u8(b0), vget_high_u8(b0));
    uint8x8_t p1 = vpadd_u8(vget_low_u8(b1), vget_high_u8(b1));
    uint8x8_t p2 = vpadd_u8(vget_low_u8(b2), vget_high_u8(b2));
    uint8x8_t p3 = vpadd_u8(vget_low_u8(b3), vget_high_u8(b3));
    uint8x8_t sums = vpadd_u8(vpadd_u8(p0, p1), vpadd_u8(p2, p3));
    return vget_lane_u64(vreinterpret_u64_u8(sums), 0);
}

static inline Uint64 byte_masks_equal64_neon(uint8x16_t b0, uint8x16_t b1, uint8x16_t b2,
                                             uint8x16_t b3, Uint8 value) {
    const uint8x16_t v = vdupq_n_u8(value);
    return byte_masks_pack64_neon(vceqq_u8(b0, v), vceqq_u8(b1, v), vceqq_u8(b2, v),
                                  vceqq_u8(b3, v));
}

static inline void byte_masks_plain64_neon(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    uint8x16_t b0 = vld1q_u8(bytes), b1 = vld1q_u8(bytes + 16);
    uint8x16_t b2 = vld1q_u8(bytes + 32), b3 = vld1q_u8(bytes + 48);
    masks[BYTE_MASKS_WORDS] =
        byte_masks_pack64_neon(byte_masks_inside_neon(b0, ' '), byte_masks_inside_neon(b1, ' '),
                               byte_masks_inside_neon(b2, ' '), byte_masks_inside_neon(b3, ' '));
    masks[BYTE_MASKS_SPACES] = byte_masks_equal64_neon(b0, b1, b2, b3, ' ');
    masks[BYTE_MASKS_LINE_FEEDS] = byte_masks_equal64_neon(b0, b1, b2, b3, '\n');
    /* Most blocks hold nothing but printable ASCII and line feeds. */
    const uint8x16_t four = vdupq_n_u8(4);
    masks[BYTE_MASKS_TABS_RETURNS] =
        ~(masks[BYTE_MASKS_WORDS] | masks[BYTE_MASKS_SPACES] | masks[BYTE_MASKS_LINE_FEEDS])
            ? byte_masks_equal64_neon(vorrq_u8(b0, four), vorrq_u8(b1, four), vorrq_u8(b2, four),
                                      vorrq_u8(b3, four), '\r')
            : 0;
}

static inline Uint64 byte_masks_high64_neon(const Uint8 *bytes) {
    uint8x16_t b0 = vld1q_u8(bytes), b1 = vld1q_u8(bytes + 16);
    uint8x16_t b2 = vld1q_u8(bytes + 32), b3 = vld1q_u8(bytes + 48);
    const uint8x16_t zero = vdupq_n_u8(0);
    return byte_masks_pack64_neon(vcltq_s8(vreinterpretq_s8_u8(b0), vreinterpretq_s8_u8(zero)),
                                  vcltq_s8(vreinterpretq_s8_u8(b1), vreinterpretq_s8_u8(zero)),
                                  vcltq_s8(vreinterpretq_s8_u8(b2), vreinterpretq_s8_u8(zero)),
                                  vcltq_s8(vreinterpretq_s8_u8(b3), vreinterpretq_s8_u8(zero)));
}

/* Four bits for each byte, in order: narrowing the block's 16-bit lanes by
 * four bits keeps the high half of one byte and the low half of the next. */
static inline Uint32 byte_masks_run_neon(const Uint8 *bytes, Uint8 floor) {
    uint8x16_t inside = byte_masks_inside_neon(vld1q_u8(bytes), floor);
    uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(inside), 4);
    Uint64 outside = ~vget_lane_u64(vreinterpret_u64_u8(nibbles), 0);
    return outside ? (Uint32)__builtin_ctzll(outside) / 4 : BYTE_MASKS_RUN_BLOCK_NEON;
}

#endif

/* Masks of bytes for the UTF-8 scanner's fast paths (text_engine/utf8_runs.h),
 * one kind per header behind one interface:
 *
 *   byte_masks_plain64(bytes, masks)
 *       64 bytes: bit i of masks[BYTE_MASKS_WORDS] is set when byte i is
 *       0x21..0x7E, of masks[BYTE_MASKS_SPACES] when it is a space, of
 *       masks[BYTE_MASKS_LINE_FEEDS] when it is a line feed and of
 *       masks[BYTE_MASKS_TABS_RETURNS] when it is a tab or a carriage return.
 *   byte_masks_high64(bytes)
 *       64 bytes: bit i set when byte i is 0x80 or above.
 *   byte_masks_run(bytes, floor)
 *       BYTE_MASKS_RUN_BLOCK bytes: how many of them, from the first, lie in
 *       floor + 1 .. 0x7E (all of them: BYTE_MASKS_RUN_BLOCK); floor is below
 *       0x80.
 *   byte_masks_threes48(bytes)
 *       48 bytes: how many characters 1110xxxx 10xxxxxx 10xxxxxx begin them
 *       whole, up to 16 (the bytes' form only: the code points are not
 *       checked).
 *
 * The kind is chosen at compile time: SSE2 on x86, NEON where the target has
 * it (arm64, and armhf built for NEON), 64-bit SWAR anywhere else; defining
 * LECTOV_BYTE_MASKS_SWAR picks SWAR on any target. Each kind stands for the
 * byte-by-byte loops of byte_masks_scalar.h, and byte_masks_test.cpp holds
 * every kind that the target can build equal to them. */
#ifndef BYTE_MASKS_H
#define BYTE_MASKS_H

#include "text_engine/byte_masks_scalar.h"
#include "text_engine/byte_masks_swar.h"

#if defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define BYTE_MASKS_HAVE_NEON 1
#else
#define BYTE_MASKS_HAVE_NEON 0
#endif

#if !defined(LECTOV_BYTE_MASKS_SWAR) && defined(__SSE2__)
#include "text_engine/byte_masks_sse2.h"
#define BYTE_MASKS_KIND "sse2"
#define BYTE_MASKS_RUN_BLOCK BYTE_MASKS_RUN_BLOCK_SSE2
static inline void byte_masks_plain64(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    byte_masks_plain64_sse2(bytes, masks);
}
static inline Uint64 byte_masks_high64(const Uint8 *bytes) {
    return byte_masks_high64_sse2(bytes);
}
static inline Uint32 byte_masks_run(const Uint8 *bytes, Uint8 floor) {
    return byte_masks_run_sse2(bytes, floor);
}
static inline Uint32 byte_masks_threes48(const Uint8 *bytes) {
    return byte_masks_threes48_sse2(bytes);
}
#elif !defined(LECTOV_BYTE_MASKS_SWAR) && BYTE_MASKS_HAVE_NEON
#include "text_engine/byte_masks_neon.h"
#define BYTE_MASKS_KIND "neon"
#define BYTE_MASKS_RUN_BLOCK BYTE_MASKS_RUN_BLOCK_NEON
static inline void byte_masks_plain64(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    byte_masks_plain64_neon(bytes, masks);
}
static inline Uint64 byte_masks_high64(const Uint8 *bytes) {
    return byte_masks_high64_neon(bytes);
}
static inline Uint32 byte_masks_run(const Uint8 *bytes, Uint8 floor) {
    return byte_masks_run_neon(bytes, floor);
}
/* Words of eight bytes do as well here as NEON's registers would. */
static inline Uint32 byte_masks_threes48(const Uint8 *bytes) {
    return byte_masks_threes48_swar(bytes);
}
#else
#define BYTE_MASKS_KIND "swar"
#define BYTE_MASKS_RUN_BLOCK BYTE_MASKS_RUN_BLOCK_SWAR
static inline void byte_masks_plain64(const Uint8 *bytes, Uint64 masks[BYTE_MASKS_SORTS]) {
    byte_masks_plain64_swar(bytes, masks);
}
static inline Uint64 byte_masks_high64(const Uint8 *bytes) {
    return byte_masks_high64_swar(bytes);
}
static inline Uint32 byte_masks_run(const Uint8 *bytes, Uint8 floor) {
    return byte_masks_run_swar(bytes, floor);
}
static inline Uint32 byte_masks_threes48(const Uint8 *bytes) {
    return byte_masks_threes48_swar(bytes);
}
#endif

#endif

// Every kind of byte mask the target can build (SWAR always, SSE2 on x86,
// NEON on ARM with NEON) gives what the byte-by-byte reference gives, and
// the kind the engine uses is the widest the target has.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_engine/byte_masks.h"
#if defined(__SSE2__)
#include "text_engine/byte_masks_sse2.h"
#endif
#if BYTE_MASKS_HAVE_NEON
#include "text_engine/byte_masks_neon.h"
#endif

namespace {

struct Kind {
    const char *name;
    Uint32 block;
    void (*plain64)(const Uint8 *, Uint64 *);
    Uint64 (*high64)(const Uint8 *);
    Uint32 (*run)(const Uint8 *, Uint8);
    Uint32 (*threes48)(const Uint8 *);
};

const Kind KINDS[] = {
    {"swar", BYTE_MASKS_RUN_BLOCK_SWAR, byte_masks_plain64_swar, byte_masks_high64_swar,
     byte_masks_run_swar, byte_masks_threes48_swar},
#if defined(__SSE2__)
    {"sse2", BYTE_MASKS_RUN_BLOCK_SSE2, byte_masks_plain64_sse2, byte_masks_high64_sse2,
     byte_masks_run_sse2, byte_masks_threes48_sse2},
#endif
#if BYTE_MASKS_HAVE_NEON
    {"neon", BYTE_MASKS_RUN_BLOCK_NEON, byte_masks_plain64_neon, byte_masks_high64_neon,
     byte_masks_run_neon, byte_masks_threes48_swar},
#endif
};

// The bytes in floor + 1 .. 0x7E that lead the first count bytes.
Uint32 reference_run(const Uint8 *bytes, Uint32 count, Uint8 floor) {
    Uint32 n = 0;
    while (n < count && bytes[n] > floor && bytes[n] < 0x7F)
        n++;
    return n;
}

// "" when the kind's masks of the 64 bytes are the reference's, else which
// of them differ.
std::string plain64_difference(const Kind &kind, const std::vector<Uint8> &bytes) {
    Uint64 want[BYTE_MASKS_SORTS], got[BYTE_MASKS_SORTS];
    byte_masks_plain64_scalar(bytes.data(), want);
    kind.plain64(bytes.data(), got);
    const char *const names[] = {"words", "spaces", "line feeds", "tabs and carriage returns"};
    std::string differ;
    for (int m = 0; m < BYTE_MASKS_SORTS; m++)
        if (got[m] != want[m])
            differ += std::string(kind.name) + " " + names[m] + " ";
    if (kind.high64(bytes.data()) != byte_masks_high64_scalar(bytes.data()))
        differ += std::string(kind.name) + " high bytes ";
    return differ;
}

// The floors byte_masks_run takes: below 0x80.
const Uint8 FLOORS[] = {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F};

// Every byte value at every place of a block of a few backgrounds.
TEST(ByteMasks, EachByteValueAtEachPlace) {
    for (const Kind &kind : KINDS) {
        for (Uint8 background : {(Uint8)'a', (Uint8)' ', (Uint8)0x80, (Uint8)0x00, (Uint8)0xFF}) {
            for (int place = 0; place < 64; place++) {
                for (int value = 0; value < 256; value++) {
                    std::vector<Uint8> bytes(64, background);
                    bytes[place] = (Uint8)value;
                    ASSERT_EQ(plain64_difference(kind, bytes), "")
                        << std::hex << "background " << +background << " value " << value
                        << std::dec << " place " << place;
                    if (place >= (int)kind.block)
                        continue;
                    for (Uint8 floor : FLOORS)
                        ASSERT_EQ(kind.run(bytes.data(), floor),
                                  reference_run(bytes.data(), kind.block, floor))
                            << kind.name << std::hex << " background " << +background << " value "
                            << value << " floor " << +floor << std::dec << " place " << place;
                }
            }
        }
    }
}

// Random blocks, mostly of the bytes around the boundaries of the tests.
TEST(ByteMasks, RandomBlocks) {
    const Uint8 edges[] = {0x00, 0x09, 0x0A, 0x0B, 0x0D, 0x1F, 0x20, 0x21, 0x41, 0x7E,
                           0x7F, 0x80, 0x81, 0x8A, 0xA0, 0xBF, 0xE0, 0xFE, 0xFF};
    std::mt19937 random(11);
    for (int round = 0; round < 20000; round++) {
        std::vector<Uint8> bytes(64);
        for (Uint8 &b : bytes)
            b = random() % 2 ? edges[random() % sizeof edges] : (Uint8)random();
        for (const Kind &kind : KINDS) {
            ASSERT_EQ(plain64_difference(kind, bytes), "") << "round " << round;
            for (Uint8 floor : FLOORS)
                ASSERT_EQ(kind.run(bytes.data(), floor),
                          reference_run(bytes.data(), kind.block, floor))
                    << kind.name << " round " << round << " floor " << +floor;
        }
    }
}

// Sixteen characters of three bytes (U+4E2D, E4 B8 AD) with every byte value
// at every place, and with the first of them cut short at every length: how
// many whole ones begin the 48 bytes, as the byte-by-byte count has it.
TEST(ByteMasks, WholeCharactersOfThreeBytes) {
    std::vector<Uint8> threes;
    for (int k = 0; k < 16; k++)
        threes.insert(threes.end(), {0xE4, 0xB8, 0xAD});
    threes.resize(64, 0xE4);
    for (const Kind &kind : KINDS) {
        ASSERT_EQ(kind.threes48(threes.data()), 16u) << kind.name;
        for (int place = 0; place < 48; place++)
            for (int value = 0; value < 256; value++) {
                std::vector<Uint8> bytes = threes;
                bytes[place] = (Uint8)value;
                ASSERT_EQ(kind.threes48(bytes.data()), byte_masks_threes48_scalar(bytes.data()))
                    << kind.name << std::hex << " value " << value << std::dec << " place "
                    << place;
            }
    }
    // Random mixtures of whole characters, other characters and odd bytes.
    const Uint8 odd[] = {0x00, 0x0A, 0x20, 0x41, 0x7F, 0x80, 0xBF,
                         0xC3, 0xDF, 0xE0, 0xEF, 0xF0, 0xF4, 0xFF};
    std::mt19937 random(29);
    for (int round = 0; round < 20000; round++) {
        std::vector<Uint8> bytes;
        while (bytes.size() < 64) {
            if (random() % 24 == 0)
                bytes.push_back(odd[random() % sizeof odd]);
            else
                bytes.insert(bytes.end(),
                             {(Uint8)(0xE0 | random() % 16), (Uint8)(0x80 | random() % 64),
                              (Uint8)(0x80 | random() % 64)});
        }
        for (const Kind &kind : KINDS)
            ASSERT_EQ(kind.threes48(bytes.data()), byte_masks_threes48_scalar(bytes.data()))
                << kind.name << " round " << round;
    }
}

// The engine's kind, unless a build asks for SWAR: SSE2 where the compiler
// targets it, NEON on arm64 and on 32-bit ARM built for NEON.
TEST(ByteMasks, TheEngineUsesTheWidestKind) {
#if defined(LECTOV_BYTE_MASKS_SWAR)
    const char *expected = "swar";
#elif (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
    const char *expected = "sse2";
#elif defined(__aarch64__) || (defined(__arm__) && defined(__ARM_NEON))
    const char *expected = "neon";
#else
    const char *expected = "swar";
#endif
    EXPECT_STREQ(BYTE_MASKS_KIND, expected);
}

} // namespace

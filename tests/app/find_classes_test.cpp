/*
 * Tests byte classes made from a table of 256 bytes, where a mask picks the bit that marks a
 * class's members, so one table can describe several classes. One test builds a class and asks it
 * about each byte value. The other holds the block matchers, which answer for 64 positions in one
 * Uint64, to the portable matcher, and that one to single-byte tests.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/find/find_classes.h"

namespace {

// A byte present gets the value 1, which is the mask Members passes to find_class_make. Reading as
// unsigned char makes bytes from 0x80 up indexes 128 to 255, not negative ones.
std::vector<Uint8> members_of(const std::string &bytes) {
    std::vector<Uint8> members(256, 0);
    for (unsigned char b : bytes)
        members[b] = 1;
    return members;
}

/* A class holds every byte it was made of, and exactly those while its high
 * halves fall into no more than eight groups. */
TEST(FindClasses, Members) {
    const struct {
        const char *name;
        std::string bytes;
        bool exact;
    } cases[] = {
        {"one byte", "e", true},
        {"a letter in either case", "eE", true},
        {"tails of accented letters", "eE\xA8\xA9\xAA\xAB\x88\x89\x8A\x8B\x93\x92\xBD", true},
        {"every continuation byte", std::string("\x80\x90\xA0\xB0", 4), true},
        {"nothing", "", true},
        {"nine different groups", std::string("\x01\x12\x23\x34\x45\x56\x67\x78\x89", 9), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes;
        if (c.name == std::string("every continuation byte"))
            for (int b = 0x80; b < 0xC0; b++)
                bytes += (char)b;
        std::vector<Uint8> members = members_of(bytes);
        FindClass cls;
        find_class_make(&cls, members.data(), 1);
        // Counts bytes let in that were not asked for. Only the exact cases require zero, while a
        // member left out fails in any case.
        int extra = 0;
        for (int b = 0; b < 256; b++) {
            if (members[b])
                EXPECT_TRUE(find_class_has(&cls, (Uint8)b)) << "byte " << b;
            else
                extra += find_class_has(&cls, (Uint8)b);
        }
        if (c.exact)
            EXPECT_EQ(extra, 0);
    }
}

/* Every way this processor has gives the bits of the portable way, with
 * one, two and three classes, over random bytes and classes; and the
 * portable way's bits are the classes tested byte by byte. */
TEST(FindClasses, BlocksEqualPortable) {
    std::mt19937 rng(3);
    FindBlock portable = find_block_variant(FIND_BLOCK_PORTABLE);
    ASSERT_NE(portable, nullptr);
    for (int which = 0; which < FIND_BLOCK_VARIANTS; which++) {
        FindBlock block = find_block_variant(which);
        if (!block)
            continue;
        SCOPED_TRACE("variant " + std::to_string(which));
        for (int round = 0; round < 500; round++) {
            // Class i is tested at k + i, so the last start, 63, with the last class reads the
            // last of these bytes.
            std::vector<Uint8> members(256, 0), bytes(64 + FIND_BLOCK_CLASSES - 1);
            for (int k = 0, n = 1 + (int)(rng() % 12); k < n; k++)
                members[rng() % 256] |= (Uint8)(1 << rng() % FIND_BLOCK_CLASSES);
            for (Uint8 &b : bytes)
                b = rng() % 3 ? (Uint8)(rng() % 256) : (Uint8)(rng() % 4 + 'a');
            FindClass classes[FIND_BLOCK_CLASSES];
            for (int i = 0; i < FIND_BLOCK_CLASSES; i++)
                find_class_make(&classes[i], members.data(), (Uint8)(1 << i));
            for (int count = 1; count <= FIND_BLOCK_CLASSES; count++) {
                Uint64 bits = portable(bytes.data(), classes, count), want = 0;
                // Bit k stands for a run starting at k: with two classes, bit 5 needs bytes[5] in
                // the first and bytes[6] in the second.
                for (int k = 0; k < 64; k++) {
                    bool in = true;
                    for (int i = 0; i < count; i++)
                        in = in && find_class_has(&classes[i], bytes[k + i]);
                    want |= (Uint64)in << k;
                }
                ASSERT_EQ(bits, want) << count << " classes";
                ASSERT_EQ(block(bytes.data(), classes, count), bits) << count << " classes";
            }
        }
    }
    EXPECT_NE(find_block_chosen(), nullptr);
}

} // namespace

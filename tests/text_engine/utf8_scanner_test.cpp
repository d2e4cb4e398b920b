// The UTF-8 scanner, call by call: results, positions and the warning line.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_engine/charactron.h"
#include "text_engine/utf8_lead.h"

namespace {

// What one call must return and where it must leave the position. A result of -1 means that no
// character was found before the end.
struct Step {
    Sint32 result;
    Uint32 pos;
};

// The steps are successive calls sharing one position, and warnings is the whole stderr output of
// all of them together.
struct ScanCase {
    const char *name;
    std::vector<Uint8> bytes;
    Uint32 start;
    // Signed and wider than Uint32, so the marker -1 cannot be mistaken for a real end.
    Sint64 end; // -1: the number of bytes
    std::vector<Step> steps;
    const char *warnings;
};

// At the end of the range, dropped characters are consumed but malformed bytes are not. C2 A0
// gives -1 at position 2, a lone C3 gives -1 at 0, and C2 A0 80 stops at 2, just before the stray
// byte. When a character follows, both kinds are passed over.
const ScanCase SCAN_CASES[] = {
    {"empty range", {}, 0, -1, {{-1, 0}}, ""},
    {"pos at end", {0x41}, 1, -1, {{-1, 1}}, ""},
    {"pos beyond end", {0x41, 0x42}, 5, 2, {{-1, 5}}, ""},
    {"one byte", {0x41}, 0, -1, {{0x41, 1}, {-1, 1}}, ""},
    {"two bytes", {0xC3, 0xA9}, 0, -1, {{0xE9, 2}}, ""},
    {"three bytes", {0xE2, 0x82, 0xAC}, 0, -1, {{0x20AC, 3}}, ""},
    {"four bytes warn", {0xF0, 0x9F, 0x98, 0x80}, 0, -1, {{0x1F600, 4}}, "WARNING octet=128512\n"},
    {"in sequence",
     {0x41, 0xC3, 0xA9, 0x42},
     0,
     -1,
     {{0x41, 1}, {0xE9, 3}, {0x42, 4}, {-1, 4}},
     ""},
    {"no-break space dropped", {0xC2, 0xA0, 0x78}, 0, -1, {{0x78, 3}}, ""},
    {"no-break space at end consumed", {0xC2, 0xA0}, 0, -1, {{-1, 2}}, ""},
    {"byte order mark dropped", {0xEF, 0xBB, 0xBF, 0x41}, 0, -1, {{0x41, 4}}, ""},
    {"zero width space dropped", {0xE2, 0x80, 0x8B, 0x41}, 0, -1, {{0x41, 4}}, ""},
    {"zero width joiner dropped", {0xE2, 0x80, 0x8D, 0x41}, 0, -1, {{0x41, 4}}, ""},
    {"zero width non-joiner kept", {0xE2, 0x80, 0x8C}, 0, -1, {{0x200C, 3}}, ""},
    {"stray continuation", {0x80, 0x41}, 0, -1, {{0x41, 2}}, ""},
    {"lead without continuation", {0xC3, 0x41}, 0, -1, {{0x41, 2}}, ""},
    {"lone lead at end", {0xC3}, 0, -1, {{-1, 0}}, ""},
    {"cut sequence at end", {0xE2, 0x82}, 0, -1, {{-1, 0}}, ""},
    {"stray byte after text", {0x41, 0x80}, 0, -1, {{0x41, 1}, {-1, 1}}, ""},
    {"lead F8 passed over", {0xF8, 0x80, 0x80, 0x80, 0x41}, 0, -1, {{0x41, 5}}, ""},
    {"lead FF FE passed over", {0xFF, 0xFE, 0x41}, 0, -1, {{0x41, 3}}, ""},
    {"dropped only", {0xC2, 0xA0, 0xC2, 0xA0, 0xEF, 0xBB, 0xBF}, 0, -1, {{-1, 7}}, ""},
    {"inside last dropped", {0xC2, 0xA0, 0xC2, 0xA0, 0xEF, 0xBB, 0xBF}, 5, -1, {{-1, 5}}, ""},
    {"dropped then stray byte", {0xC2, 0xA0, 0x80}, 0, -1, {{-1, 2}}, ""},
    {"overlong nul", {0xC0, 0x80}, 0, -1, {{0, 2}}, ""},
    {"surrogate", {0xED, 0xA0, 0x80}, 0, -1, {{0xD800, 3}}, ""},
    {"beyond unicode", {0xF4, 0x90, 0x80, 0x80}, 0, -1, {{0x110000, 4}}, "WARNING octet=1114112\n"},
    {"largest value", {0xF7, 0xBF, 0xBF, 0xBF}, 0, -1, {{0x1FFFFF, 4}}, "WARNING octet=2097151\n"},
    {"overlong no-break space dropped", {0xE0, 0x82, 0xA0, 0x41}, 0, -1, {{0x41, 4}}, ""},
    {"overlong line feed", {0xC0, 0x8A}, 0, -1, {{0x0A, 2}}, ""},
    {"end cuts a sequence", {0xE2, 0x82, 0xAC, 0x41}, 0, 2, {{-1, 0}}, ""},
    {"end before continuation", {0x41, 0xC3, 0xA9}, 0, 2, {{0x41, 1}, {-1, 1}}, ""},
    {"warns every time",
     {0xF0, 0x9F, 0x98, 0x80, 0xF0, 0x9F, 0x98, 0x81},
     0,
     -1,
     {{0x1F600, 4}, {0x1F601, 8}, {-1, 8}},
     "WARNING octet=128512\nWARNING octet=128513\n"},
};

TEST(Utf8ScannerTest, Cases) {
    for (const ScanCase &c : SCAN_CASES) {
        SCOPED_TRACE(c.name);
        Uint32 end = c.end < 0 ? (Uint32)c.bytes.size() : (Uint32)c.end;
        Uint32 pos = c.start;
        testing::internal::CaptureStderr();
        std::vector<Step> got;
        // Results are gathered while stderr is captured and checked only afterwards, so the text
        // compared with the warnings holds just what the scanner wrote.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            Sint32 result = utf8_next(c.bytes.data(), &pos, end);
            got.push_back({result, pos});
        }
        std::string warnings = testing::internal::GetCapturedStderr();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(got[i].result, c.steps[i].result) << "call " << i;
            EXPECT_EQ(got[i].pos, c.steps[i].pos) << "call " << i;
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The shortest form of cp, written out bit by bit: the reference for the
// encoder and the scanner.
Uint32 shortest_form(Uint32 cp, Uint8 buf[4]) {
    if (cp < 0x80) {
        buf[0] = (Uint8)cp;
        return 1;
    }
    // Two bytes hold 5 + 6 bits, hence the limit 0x800. For 0xE9 the upper part is 3 and the lower
    // 0x29, giving C3 A9.
    if (cp < 0x800) {
        buf[0] = (Uint8)(0xC0 | cp >> 6);
        buf[1] = (Uint8)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buf[0] = (Uint8)(0xE0 | cp >> 12);
        buf[1] = (Uint8)(0x80 | (cp >> 6 & 0x3F));
        buf[2] = (Uint8)(0x80 | (cp & 0x3F));
        return 3;
    }
    // The lead has room for three bits, so cp must not exceed 0x1FFFFF. A larger value would spill
    // into the marker bits of the lead.
    buf[0] = (Uint8)(0xF0 | cp >> 18);
    buf[1] = (Uint8)(0x80 | (cp >> 12 & 0x3F));
    buf[2] = (Uint8)(0x80 | (cp >> 6 & 0x3F));
    buf[3] = (Uint8)(0x80 | (cp & 0x3F));
    return 4;
}

// Every code point encoded in its shortest form comes back, except the four
// that are dropped, and the scanner reads no byte at or past the end.
TEST(Utf8ScannerTest, DecodesEveryShortestForm) {
    // Values from 0x10000 up each write a warning; the capture keeps them out of the test's output
    // and its text is discarded.
    testing::internal::CaptureStderr();
    // Each value below 0x10000 is tried, surrogates included. Above that the step is one short of
    // 0x400, so the low ten bits differ from one value to the next instead of staying fixed.
    for (Uint32 cp = 0; cp <= 0x1FFFFF; cp += cp < 0x10000 ? 1 : 0x3FF) {
        Uint8 buf[4];
        Uint32 n = shortest_form(cp, buf);
        std::vector<Uint8> exact(buf, buf + n); // lets a sanitizer see a read past the end
        Uint32 pos = 0;
        Sint32 got = utf8_next(exact.data(), &pos, n);
        bool dropped = cp == 0xA0 || cp == 0x200B || cp == 0x200D || cp == 0xFEFF;
        // A dropped character is alone in its buffer, so the scanner passes it, finds nothing more
        // and returns -1, still with the position at n.
        ASSERT_EQ(got, dropped ? -1 : (Sint32)cp) << std::hex << cp;
        ASSERT_EQ(pos, n) << std::hex << cp;
    }
    testing::internal::GetCapturedStderr();
}

// Each byte's row by its count of leading one bits: none leads a lone byte,
// two to four lead that many bytes, one (a continuation) and five or more
// lead nothing; and the lead's value bits are those below its first zero.
TEST(Utf8Lead, EveryByteByItsLeadingOnes) {
    for (unsigned b = 0; b < 256; b++) {
        int ones = 0;
        while (ones < 8 && (b << ones & 0x80))
            ones++;
        // 0xE2 has three leading ones and so two continuations, 0x80 has one and gives -1, and
        // 0xF8 has five and gives -1.
        int expected = ones == 0 ? 0 : ones >= 2 && ones <= 4 ? ones - 1 : -1;
        ASSERT_EQ(utf8_continuations((Uint8)b), expected) << std::hex << b;
        ASSERT_EQ(utf8_is_continuation((Uint8)b), ones == 1) << std::hex << b;
        if (expected >= 0) {
            // The mask keeps the bits below the first zero: for 0xE2, with three ones, it is 0x0F
            // and leaves 2. A lone byte keeps all seven bits.
            ASSERT_EQ(utf8_lead_bits((Uint8)b, expected), b & ((1u << (7 - ones)) - 1))
                << std::hex << b;
        }
    }
}

TEST(Utf8Lead, EncodeWritesTheShortestForm) {
    for (Uint32 cp = 0; cp <= 0x1FFFFF; cp += cp < 0x10000 ? 1 : 0x3FF) {
        Uint8 want[4];
        // Four bytes leave no room for a terminator after the longest form, so the encoder must
        // write the sequence alone.
        char got[4];
        Uint32 n = shortest_form(cp, want);
        // The length is checked first because the comparison below covers only n bytes.
        ASSERT_EQ(utf8_encode(cp, got), n) << std::hex << cp;
        ASSERT_EQ(memcmp(got, want, n), 0) << std::hex << cp;
    }
}

} // namespace

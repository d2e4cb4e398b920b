/* The UTF-8 census: its fast path counts as the byte-by-byte reference does,
 * and the verdict keeps UTF-8 books with a few stray bytes UTF-8. */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "book/text_encoding.h"

namespace {

Utf8Census census_of(const std::string &text, bool fast) {
    const Uint8 *bytes = (const Uint8 *)text.data();
    return fast ? utf8_census(bytes, text.size()) : utf8_census_reference(bytes, text.size());
}

struct CensusCase {
    const char *name;
    std::string text;
    size_t sequences;
    size_t stray;
};

const CensusCase CENSUS_CASES[] = {
    {"empty", "", 0, 0},
    {"ascii", "plain text of more than sixteen bytes\n", 0, 0},
    {"two three four", "\xC3\xA9 \xE2\x80\x9C \xF0\x9F\x98\x80", 3, 0},
    {"lone continuation",
     "ab\x80"
     "cd",
     0, 1},
    {"lead without continuation", "caf\xE9 au lait", 0, 1},
    {"cut at the end", "abc\xE2\x80", 0, 2},
    {"bytes that lead nothing", "\xF8\xFF\xFE", 0, 3},
    {"latin1 pair", "na\xEFve \xE0 la", 0, 2},
    /* The scanner's table, not a validator's: overlong forms match it. */
    {"overlong", "\xC0\xAF", 1, 0},
};

TEST(Utf8Census, CountsSequencesAndStrayBytes) {
    for (const CensusCase &c : CENSUS_CASES) {
        SCOPED_TRACE(c.name);
        for (bool fast : {false, true}) {
            Utf8Census got = census_of(c.text, fast);
            EXPECT_EQ(got.sequences, c.sequences) << (fast ? "fast" : "reference");
            EXPECT_EQ(got.stray, c.stray) << (fast ? "fast" : "reference");
        }
    }
}

/* Every place of a sequence and of a stray byte around the 16-byte blocks
 * the fast path passes over, in ASCII and in multi-byte text. */
TEST(Utf8Census, FastPathEqualsTheReferenceAtEveryOffset) {
    const std::string pieces[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                  "\xE9",     "\x80",         "\xE4\xB8"};
    std::string chinese;
    for (int i = 0; i < 27; i++)
        chinese += "\xE4\xB8\xAD";
    for (const std::string &filler : {std::string(80, 'x'), chinese}) {
        for (const std::string &piece : pieces) {
            for (size_t at = 0; at <= filler.size(); at++) {
                std::string text = filler.substr(0, at) + piece + filler.substr(at);
                Utf8Census reference = census_of(text, false);
                Utf8Census fast = census_of(text, true);
                ASSERT_EQ(fast.sequences, reference.sequences) << "at " << at;
                ASSERT_EQ(fast.stray, reference.stray) << "at " << at;
            }
        }
    }
}

/* A book counted in steps counts as it does whole: sequences and stray
 * bytes across the step boundaries included. */
TEST(Utf8Census, ASpanCountedInStepsCountsAsAWhole) {
    /* 15 bytes a round: the first step ends inside a sequence. */
    std::string text;
    while (text.size() < (5u << 20))
        text += "\xE4\xB8\xAD\xE6\x96\x87 text\xF0\x9F\x98\x80";
    for (size_t at = (4u << 20) - 3; at <= (4u << 20) + 3; at++)
        text[at] = (char)(at % 2 ? 0x80 : 0xE4);
    SDL_MemSpan span = {};
    span.data = (Uint8 *)&text[0];
    span.length = (Sint32)text.size();
    Utf8Census whole = utf8_census(span.data, text.size());
    Utf8Census stepped = utf8_census_span(&span);
    EXPECT_GT(whole.stray, 0u);
    EXPECT_EQ(stepped.sequences, whole.sequences);
    EXPECT_EQ(stepped.stray, whole.stray);
}

/* Random mixtures of ASCII, sequences of every length, sequences cut short
 * and bytes that lead nothing. */
TEST(Utf8Census, FastPathEqualsTheReferenceOnRandomText) {
    const char *const pieces[] = {"a",
                                  " text ",
                                  "\xC3\xA9",
                                  "\xE4\xB8\xAD",
                                  "\xF0\x9F\x98\x80",
                                  "\x80",
                                  "\xBF",
                                  "\xC3",
                                  "\xE4\xB8",
                                  "\xF0\x9F\x98",
                                  "\xF8",
                                  "\xFF",
                                  "\xF5\x80\x80\x80"};
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; round++) {
        std::string text;
        size_t count = random() % 200;
        /* Mostly one kind of text, as books are, with the rest sprinkled in. */
        size_t main = random() % 5;
        for (size_t i = 0; i < count; i++)
            text += pieces[random() % 8 ? main : random() % (sizeof pieces / sizeof *pieces)];
        Utf8Census reference = census_of(text, false);
        Utf8Census fast = census_of(text, true);
        ASSERT_EQ(fast.sequences, reference.sequences) << "round " << round;
        ASSERT_EQ(fast.stray, reference.stray) << "round " << round;
    }
}

struct VerdictCase {
    const char *name;
    size_t sequences;
    size_t stray;
    int utf8;
};

const VerdictCase VERDICTS[] = {
    {"ascii", 0, 0, 1},
    {"clean multi-byte", 5000, 0, 1},
    {"a handful of stray bytes in multi-byte text", 5000, 3, 1},
    {"at the ratio", 16 * 7, 7, 1},
    {"past the ratio", 16 * 7 - 1, 7, 0},
    {"ascii with a few latin1 letters", 0, 17, 0},
    {"gbk text", 60000, 260000, 0},
};

TEST(Utf8Verdict, AFewStrayBytesAmongMultiByteTextAreStillUtf8) {
    for (const VerdictCase &v : VERDICTS) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(utf8_verdict({v.sequences, v.stray}), v.utf8);
    }
}

} // namespace

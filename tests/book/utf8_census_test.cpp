/* The UTF-8 census: its fast path counts as the byte-by-byte reference does,
 * and the verdict keeps UTF-8 books with a few stray bytes UTF-8. */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "book/text_encoding.h"

namespace {

/* The reference, and each way of counting it stands for. */
struct Way {
    const char *name;
    Utf8Census (*count)(const Uint8 *bytes, size_t length);
};

const Way WAYS[] = {
    {"reference", utf8_census_reference},
    {"words", utf8_census_words},
    {"vectors", utf8_census_vectors},
    {"wide", utf8_census_wide},
};

Utf8Census census_of(const std::string &text, const Way &way = WAYS[0]) {
    return way.count((const Uint8 *)text.data(), text.size());
}

/* "" when every way counts text as the reference does, else what differs. */
std::string ways_differ(const std::string &text) {
    Utf8Census want = census_of(text);
    std::string differ;
    for (const Way &way : WAYS) {
        Utf8Census got = census_of(text, way);
        if (got.sequences != want.sequences || got.stray != want.stray || got.shifts != want.shifts)
            differ += std::string(way.name) + ": " + std::to_string(got.sequences) + "/" +
                      std::to_string(got.stray) + "/" + std::to_string(got.shifts) + " ";
    }
    return differ.empty() ? ""
                          : differ + "reference: " + std::to_string(want.sequences) + "/" +
                                std::to_string(want.stray) + "/" + std::to_string(want.shifts);
}

struct CensusCase {
    const char *name;
    std::string text;
    size_t sequences;
    size_t stray;
    size_t shifts;
};

const CensusCase CENSUS_CASES[] = {
    {"empty", "", 0, 0, 0},
    {"ascii", "plain text of more than sixteen bytes\n", 0, 0, 0},
    {"two three four", "\xC3\xA9 \xE2\x80\x9C \xF0\x9F\x98\x80", 3, 0, 0},
    {"lone continuation",
     "ab\x80"
     "cd",
     0, 1, 0},
    {"lead without continuation", "caf\xE9 au lait", 0, 1, 0},
    {"cut at the end", "abc\xE2\x80", 0, 2, 0},
    {"bytes that lead nothing", "\xF8\xFF\xFE", 0, 3, 0},
    {"what would be a five-byte lead", "\xF8\x88\x80\x80\x80", 0, 5, 0},
    {"latin1 pair", "na\xEFve \xE0 la", 0, 2, 0},
    /* The scanner's table, not a validator's: overlong forms match it. */
    {"overlong", "\xC0\xAF", 1, 0, 0},
    {"a sequence after a lead it cuts short", "\xE4\xC3\xA9", 1, 1, 0},
    {"two continuations too many", "\xC3\xA9\x80\x80", 1, 2, 0},
    {"iso-2022 escapes", "\x1B$B$3$s\x1B(B ok", 0, 0, 2},
    {"hz shifts, and tildes that are none", "~{<:Ky~} ~ ~~{", 0, 0, 2},
};

TEST(Utf8Census, CountsSequencesStrayBytesAndShifts) {
    for (const CensusCase &c : CENSUS_CASES) {
        for (const Way &way : WAYS) {
            SCOPED_TRACE(std::string(c.name) + " by " + way.name);
            Utf8Census got = census_of(c.text, way);
            EXPECT_EQ(got.sequences, c.sequences);
            EXPECT_EQ(got.stray, c.stray);
            EXPECT_EQ(got.shifts, c.shifts);
        }
    }
}

/* Every place of a sequence, a stray byte and a shift around the words,
 * the vectors and the 64-byte blocks, in ASCII and in multi-byte text. */
TEST(Utf8Census, EveryWayEqualsTheReferenceAtEveryOffset) {
    const std::string pieces[] = {"\xC3\xA9",
                                  "\xE4\xB8\xAD",
                                  "\xF0\x9F\x98\x80",
                                  "\xE9",
                                  "\x80",
                                  "\xE4\xB8",
                                  "\x1B",
                                  "~{",
                                  "~",
                                  "\xF8",
                                  "\xF8\x80\x80\x80",
                                  "\xFF\xBF\xBF"};
    std::string chinese;
    for (int i = 0; i < 45; i++)
        chinese += "\xE4\xB8\xAD";
    for (const std::string &filler : {std::string(140, 'x'), chinese}) {
        for (const std::string &piece : pieces) {
            for (size_t at = 0; at <= filler.size(); at++) {
                std::string text = filler.substr(0, at) + piece + filler.substr(at);
                ASSERT_EQ(ways_differ(text), "") << "at " << at;
                /* And the piece cut by the end of the text. */
                ASSERT_EQ(ways_differ(text.substr(0, at + piece.size() - 1)), "")
                    << "cut at " << at;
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
    /* A "~{" across the end of the first step. */
    text[(2u << 20) - 1] = '~';
    text[2u << 20] = '{';
    SDL_MemSpan span = {};
    span.data = (Uint8 *)&text[0];
    span.length = (Sint32)text.size();
    Utf8Census whole = utf8_census(span.data, text.size());
    Utf8Census stepped;
    ASSERT_EQ(utf8_census_span(&span, NULL, NULL, &stepped), 0);
    EXPECT_GT(whole.stray, 0u);
    EXPECT_EQ(whole.shifts, 1u);
    EXPECT_EQ(stepped.sequences, whole.sequences);
    EXPECT_EQ(stepped.stray, whole.stray);
    EXPECT_EQ(stepped.shifts, whole.shifts);
}

/* Random mixtures of ASCII, sequences of every length, sequences cut short,
 * bytes that lead nothing and shifts. */
TEST(Utf8Census, EveryWayEqualsTheReferenceOnRandomText) {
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
                                  "\xF5\x80\x80\x80",
                                  "\xF8\x80\x80\x80",
                                  "\xC0\x80",
                                  "\x1B",
                                  "~",
                                  "{"};
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; round++) {
        std::string text;
        size_t count = random() % 300;
        /* Mostly one kind of text, as books are, with the rest sprinkled in. */
        size_t main = random() % 5;
        for (size_t i = 0; i < count; i++)
            text += pieces[random() % 8 ? main : random() % (sizeof pieces / sizeof *pieces)];
        ASSERT_EQ(ways_differ(text), "") << "round " << round;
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
        EXPECT_EQ(utf8_verdict({v.sequences, v.stray, 0}), v.utf8);
    }
}

} // namespace

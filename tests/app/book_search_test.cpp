/*
 * Checks a text search that works on raw UTF-8 bytes, with two ways of finding a match held
 * against each other: a fast one and a plain reference. The tables of cases give the match
 * expected by hand, and each row is put to the reference first and then to the fast search, as
 * byte offsets. A random comparison covers what the tables leave out, going through the block
 * routines the fast search can be switched between. The later tests join several texts into a
 * paged book and follow matches over page ends, round the ends of the book and over a chunk
 * boundary.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/find/book_search.h"
#include "app/find/find_keys.h"

namespace {

// The length is passed on its own, so a needle may hold broken sequences as well as whole
// characters. The callers keep the string alive for as long as they use the needle.
FindNeedle needle_of(const std::string &text) {
    FindNeedle needle;
    find_needle(&needle, (const Uint8 *)text.data(), (Sint32)text.size());
    return needle;
}

/* The first match as "start-end", or "-". */
std::string first(const std::string &text, const std::string &needle_text, Sint32 from = 0,
                  Sint32 to = -1, bool reference = false) {
    FindNeedle needle = needle_of(needle_text);
    FindMatch match;
    Sint32 size = (Sint32)text.size();
    // A negative end stands for the end of the text. The random ranges can also produce -1 or -2
    // here, and those become the whole text too; last() has no such rule and hands its bounds on
    // as they are.
    to = to < 0 ? size : to;
    const Uint8 *bytes = (const Uint8 *)text.data();
    int found = reference ? find_first_reference(&needle, bytes, size, from, to, &match)
                          : find_first(&needle, bytes, size, from, to, &match);
    // The match is read only when one was found. Its end is the offset after the last byte, so
    // "quick" in "The QUICK brown" gives "4-9".
    return found ? std::to_string(match.start) + "-" + std::to_string(match.end) : "-";
}

// There are no default bounds here: the one caller gives both, and values below zero or past the
// text reach the search unchanged.
std::string last(const std::string &text, const std::string &needle_text, Sint32 from, Sint32 to,
                 bool reference) {
    FindNeedle needle = needle_of(needle_text);
    FindMatch match;
    const Uint8 *bytes = (const Uint8 *)text.data();
    int found = reference
                    ? find_last_reference(&needle, bytes, (Sint32)text.size(), from, to, &match)
                    : find_last(&needle, bytes, (Sint32)text.size(), from, to, &match);
    return found ? std::to_string(match.start) + "-" + std::to_string(match.end) : "-";
}

// One row of a table. The expected match is compared with the std::string from first(), so by its
// characters and not by its address.
struct FindCase {
    const char *name;
    std::string text, needle;
    const char *found; /* "start-end" of the first match, or "-" */
};

/* Case folding over the cased scripts, accents, and what stays apart. */
const FindCase FOLD_CASES[] = {
    {"ASCII either way", "The QUICK brown", "quick", "4-9"},
    {"needle in capitals", "the quick brown", "BrOwN", "10-15"},
    {"only letters fold", "[x] {x}", "{X}", "4-7"},
    {"@ is not `", "a@b a`b", "A`B", "4-7"},
    {"Latin with accents, capitals", "la t\xC3\xAAte", "T\xC3\x8ATE", "3-8"},
    {"Cyrillic", "\xD0\xB2\xD1\x81\xD1\x91 \xD1\x82\xD0\xB0\xD0\xBA", "\xD0\x92\xD0\xA1\xD0\x81",
     "0-6"},
    {"Greek, final sigma", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
     "0-8"},
    {"Armenian", "\xD5\xA2\xD5\xA1\xD6\x80\xD5\xA5\xD5\xBE", "\xD4\xB2\xD4\xB1\xD5\x90", "0-6"},
    {"Georgian Mtavruli", "\xE1\x83\x90\xE1\x83\x91", "\xE1\xB2\x90\xE1\xB2\x91", "0-6"},
    {"Deseret, four bytes", "x \xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "2-6"},
    {"Kelvin sign is k", "\xE2\x84\xAAilo", "kilo", "0-6"},
    {"long s is s", "mi\xC5\xBF\xC5\xBF", "MISS", "0-6"},
    {"capital sharp s is sharp s",
     "stra\xC3\x9F"
     "e",
     "STRA\xE1\xBA\x9E"
     "E",
     "0-7"},
    {"simple folding: ss is not sharp s",
     "stra\xC3\x9F"
     "e",
     "strasse", "-"},
    {"dotless i is not i",
     "\xC4\xB1"
     "s",
     "is", "-"},
    {"CJK as it is", "\xE7\xBA\xA2\xE6\xA5\xBC\xE6\xA2\xA6", "\xE6\xA5\xBC\xE6\xA2\xA6", "3-9"},
    /* A needle without accents meets the accented letters too. */
    {"tete finds t\xC3\xAAte", "la t\xC3\xAAte", "tete", "3-8"},
    {"TETE finds T\xC3\x8ATE", "la T\xC3\x8ATE", "tete", "3-8"},
    {"all the accents of e", "\xC3\xA9\xC3\xA8\xC3\xAB\xC4\x93\xE1\xBA\xBD", "eeeee", "0-11"},
    {"Cyrillic without its diaeresis", "\xD0\xB2\xD1\x81\xD1\x91", "\xD0\xB2\xD1\x81\xD0\xB5",
     "0-6"},
    {"Greek without its tonos", "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82",
     "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "0-8"},
    {"a decomposed accent is passed over", "te\xCC\x82te", "tete", "0-6"},
    {"letters without a decomposition stay apart", "\xC3\xB8l", "ol", "-"},
    /* An accented needle matches exactly. */
    {"accented needle, plain text", "la tete", "t\xC3\xAAte", "-"},
    {"accented needle, other accent", "la t\xC3\xA8te", "t\xC3\xAAte", "-"},
    {"one accent makes the whole needle exact", "t\xC3\xAAte a tete", "t\xC3\xAAte \xC3\xA0", "-"},
    {"accented Cyrillic needle", "\xD0\xB2\xD1\x81\xD0\xB5", "\xD0\x92\xD0\xA1\xD0\x81", "-"},
    /* Units never shown are passed over; stray bytes are themselves. */
    {"zero width space within a word", "wo\xE2\x80\x8Brd", "word", "0-7"},
    {"byte order mark before a word", "\xEF\xBB\xBFword", "word", "3-7"},
    {"stray bytes break a word", "wo\x80rd", "word", "-"},
    {"a stray byte finds itself",
     "ab\x80"
     "cd",
     "b\x80"
     "c",
     "1-4"},
    {"a lead byte without its continuation",
     "\xC3"
     "a",
     "\xC3\xA1", "-"},
    {"overlong e is e",
     "t\xC1\xA5"
     "a",
     "tea", "0-4"},
    {"empty needle", "abc", "", "-"},
    {"only units never shown", "abc", "\xE2\x80\x8B", "-"},
};

/* A space meets any run of white space, and only white space. */
const FindCase SPACE_CASES[] = {
    {"a line break", "so tired\nthat she", "tired that she", "3-17"},
    {"a broken line with indents", "so tired  \r\n   that\tshe", "tired that she", "3-23"},
    {"spaces in the needle are one", "tired\nthat", "tired   that", "0-10"},
    {"no space is no match", "tiredthat", "tired that", "-"},
    {"a run of only spaces", "a \n b", "a b", "0-5"},
    {"ideographic space and no-break space",
     "a\xE3\x80\x80\xC2\xA0"
     "b",
     "a b", "0-7"},
    {"form feed", "end\fnext", "end next", "0-8"},
    {"leading space: from the start of the run", "x \n  y", " y", "1-6"},
    {"trailing space: to the end of the run", "x \n  y", "x ", "0-5"},
    {"a needle of a space", "ab  cd", " ", "2-4"},
    {"a zero width space inside a run", "a \xE2\x80\x8B b", "a b", "0-7"},
};

/* Where the fast search tests the bytes after its anchor: units of more
 * than a byte, white space going on, and units of no key right after it. */
const FindCase ANCHOR_CASES[] = {
    {"two bytes after the first key", "zz a\xC3\xA9x zz", "a\xC3\xA9x", "3-7"},
    {"three bytes of white space after it",
     "q a\xE3\x80\x80"
     "bq",
     "a b", "2-7"},
    {"a no-break space after it",
     "q a\xC2\xA0"
     "bq",
     "a b", "2-6"},
    {"a run of white space after it", "q a \n\t bq", "a b", "2-8"},
    {"white space going on after the anchor's", "zq  \n  q", "zq q", "0-8"},
    {"a mark of no key after it", "x qa\xCC\x81zx", "qaz", "2-7"},
    {"a zero width space after it", "x qa\xE2\x80\x8Bzx", "qaz", "2-8"},
    {"a Kelvin sign after it", "x q\xE2\x84\xAAzx", "qkz", "2-7"},
    {"an overlong letter after it", "x q\xC1\xA5zx", "qez", "2-6"},
};

// The reference is asked first: a row that fails only on the second line points at the fast
// search, one that fails on both at the row or at what the two share. In "q a \n\t bq" the needle
// "a b" starts at 2, its space takes bytes 3 to 6, and b ends the match at 8.
TEST(BookSearch, AfterTheAnchor) {
    for (const FindCase &c : ANCHOR_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first(c.text, c.needle, 0, -1, true), c.found);
        EXPECT_EQ(first(c.text, c.needle), c.found);
    }
}

// Offsets count bytes, not characters: in "la tête" the match starts at 3 and ends at 8, since ê
// takes two bytes. A match may also differ in length from its needle, as the three-byte Kelvin
// sign does for k.
TEST(BookSearch, Folding) {
    for (const FindCase &c : FOLD_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first(c.text, c.needle, 0, -1, true), c.found);
        EXPECT_EQ(first(c.text, c.needle), c.found);
    }
}

// One space of the needle can take many bytes of text. In the row with indents it covers bytes 8
// to 14, two spaces, the line break and three more spaces, so the match runs from 3 to 23.
TEST(BookSearch, WhiteSpace) {
    for (const FindCase &c : SPACE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first(c.text, c.needle, 0, -1, true), c.found);
        EXPECT_EQ(first(c.text, c.needle), c.found);
    }
}

TEST(BookSearch, Range) {
    const struct {
        const char *name;
        std::string text, needle;
        // Both bound where a match may start, from included and to excluded; its end may lie past
        // to. A run of white space counts from its first byte: in "a  b" the run starts at 1, so "
        // b" is not found from 2, although byte 2 is a space as well.
        Sint32 from, to;
        const char *found;
    } cases[] = {
        {"a start before from is passed over", "needle needle", "needle", 1, 13, "7-13"},
        {"a start at to is outside", "xx needle", "needle", 0, 3, "-"},
        {"a start just before to may reach past it", "xx needle", "needle", 0, 4, "3-9"},
        {"runs off the end", "xx need", "needle", 0, 7, "-"},
        {"a run that begins before from", "a  b", " b", 2, 4, "-"},
        {"the rarest key far past to", "the  \n\n   zq", "the zq", 0, 1, "0-12"},
        {"a key of many bytes across to", "\xD0\xB0\xD0\xB1", "\xD0\xB0\xD0\xB1", 0, 1, "0-4"},
        {"from inside a sequence", "\xD0\xB0\xD0\xB1", "\xD0\xB1", 3, 4, "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first(c.text, c.needle, c.from, c.to, true), c.found);
        EXPECT_EQ(first(c.text, c.needle, c.from, c.to), c.found);
    }
}

/* Texts of units that fold, carry accents, stand for white space or for
 * nothing, stray bytes among them, searched with needles cut from them (at
 * any byte, so needles may be broken too) or made of the same units, in
 * random ranges, by the fast search and by the reference. */
void fast_equals_reference(std::mt19937 &rng);

TEST(BookSearch, FastEqualsReference) {
    // The fixed seed makes a failure repeatable. The generator runs on from one variant to the
    // next, so each gets other texts, and which ones depends on how many variants before it were
    // skipped.
    std::mt19937 rng(7);
    FindBlock chosen = find_block_chosen();
    for (int which = 0; which < FIND_BLOCK_VARIANTS; which++) {
        FindBlock block = find_block_variant(which);
        if (!block)
            continue;
        SCOPED_TRACE("blocks of variant " + std::to_string(which));
        find_block_choose(block);
        fast_equals_reference(rng);
    }
    // The choice outlasts this test, so the one found at the start is put back. A failed ASSERT in
    // fast_equals_reference leaves only that function, and this line is still reached.
    find_block_choose(chosen);
}

// Returns void because the ASSERT macros need it.
void fast_equals_reference(std::mt19937 &rng) {
    // The space stands twice to be drawn more often. Units may join into others once they are side
    // by side: a lone \xC3 followed by \x80 becomes a whole two-byte letter.
    const std::vector<std::string> units = {
        "a",
        "A",
        "e",
        "E",
        "t",
        "z",
        "k",
        "K",
        " ",
        " ",
        "  ",
        "\n",
        "\t",
        "\r\n",
        "\xC3\xA9",     /* é */
        "\xC3\x89",     /* É */
        "\xC3\xAA",     /* ê */
        "\xE2\x84\xAA", /* Kelvin sign */
        "\xCC\x81",     /* combining acute */
        "\xE2\x80\x8B", /* zero width space */
        "\xE3\x80\x80", /* ideographic space */
        "\xD0\x81",
        "\xD1\x91",
        "\xD0\xB5",     /* Ё ё е */
        "\xE4\xB8\xAD", /* 中 */
        "\xF0\x90\x90\x80",
        "\xF0\x90\x90\xA8", /* Deseret */
        "\xC1\xA5",         /* overlong e */
        "\x80",
        "\xC3",
        "\xFF",
        "\xE4\xB8",
    };
    for (int round = 0; round < 3000; round++) {
        std::string text;
        // Every fourth round may have up to 199 units, the others up to 59. The count can be 0, so
        // empty texts are searched too.
        for (size_t i = 0, n = rng() % (round % 4 ? 60 : 200); i < n; i++)
            text += units[rng() % units.size()];
        std::string needle;
        // The test for an empty text must come first, as the remainder by its size below would
        // divide by zero. About two needles in three are cut from the text, so that many rounds
        // have something to find.
        if (!text.empty() && rng() % 3 != 0) {
            size_t at = rng() % text.size();
            // substr stops at the end of the text, so a cut at the last byte gives one byte.
            // Neither branch makes an empty needle; that case is left to the folding table.
            needle = text.substr(at, 1 + rng() % 10);
        } else {
            for (size_t i = 0, n = 1 + rng() % 4; i < n; i++)
                needle += units[rng() % units.size()];
        }
        Sint32 size = (Sint32)text.size();
        // The bounds go past the text on both sides. For 10 bytes, from lies between -2 and 8, and
        // to is 0 to 19 more, so at most 27; when the two are equal the range is empty.
        Sint32 from = size ? (Sint32)(rng() % (size + 1)) - 2 : 0;
        Sint32 to = from + (Sint32)(rng() % (size + 10));
        // The trace prints the bytes escaped, enough to turn a failing round into a row of a
        // table.
        SCOPED_TRACE(::testing::PrintToString(text) + " needle " +
                     ::testing::PrintToString(needle) + " from " + std::to_string(from) + " to " +
                     std::to_string(to));
        ASSERT_EQ(first(text, needle, from, to), first(text, needle, from, to, true));
        // ASSERT_EQ above has already returned if it failed in this round. HasFatalFailure looks
        // at the whole test, so this ends the work for a later variant after an earlier one has
        // failed.
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(last(text, needle, from, to, false), last(text, needle, from, to, true));
    }
}

/* A book whose pages are the given texts, one after the other. */
struct Book {
    std::string text;
    // The layout of a page table: the number of pages first, then the offset where each page
    // starts, so page n is at index n.
    std::vector<Sint32> pages;
    SDL_MemSpan span = {};

    explicit Book(const std::vector<std::string> &texts) {
        pages.push_back((Sint32)texts.size());
        for (const std::string &t : texts) {
            // Taken before the text is added, so it is the offset of the page's first byte. An
            // empty page gets the same offset as the one after it.
            pages.push_back((Sint32)text.size());
            text += t;
        }
        // Set after the last text is added, because a growing string may move its bytes. The span
        // points into this object's own string, so a copy of a Book would still point into the
        // first one.
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
    }

    // Gives the page of the match's first byte, or 0 for no match, which cannot be mistaken for a
    // page as they count from 1.
    Sint32 find(Sint32 page, const char *needle, int direction) {
        FindMatch match;
        if (!find_match_in_book(pages.data(), &span, page, needle, direction, &match))
            return 0;
        return page_of_offset(pages.data(), match.start);
    }
};

TEST(BookSearch, ForwardAndBackInTheBook) {
    // The pages start at 0, 9, 13, 24 and 29. "o thr" starts at 11, before page 3 begins at 13,
    // hence page 2 in its row.
    Book book({"one mark ", "two ", "three MARK ", "four ", "five mark "});
    const struct {
        Sint32 page;
        const char *text;
        int direction;
        Sint32 found;
    } cases[] = {
        {1, "mark", FIND_FORWARD, 3}, /* the current page's own one comes last */
        {3, "mark", FIND_FORWARD, 5},
        {5, "mark", FIND_FORWARD, 1},
        {4, "Mark", FIND_FORWARD, 5},
        {1, "one", FIND_FORWARD, 1}, /* only on the current page: found there on wrapping */
        {1, "six", FIND_FORWARD, 0},
        {1, "", FIND_FORWARD, 0},
        {1, "o thr", FIND_FORWARD, 2}, /* across a page boundary: the page of its first byte */
        {4, "e MARK f", FIND_FORWARD, 3},
        {4, "mark", FIND_BACKWARD, 3}, /* the previous one before the page shown */
        {3, "mark", FIND_BACKWARD, 1},
        {5, "mark", FIND_BACKWARD, 3},
        {1, "mark", FIND_BACKWARD, 5}, /* then from the end */
        {2, "two", FIND_BACKWARD, 2},  /* only on the current page */
        {3, "six", FIND_BACKWARD, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from page " + std::to_string(c.page) +
                     (c.direction == FIND_FORWARD ? " forward" : " back"));
        EXPECT_EQ(book.find(c.page, c.text, c.direction), c.found);
    }
}

/* A book of several of the chunks the search goes by, with a phrase whose
 * rarest key lies in the next chunk after a long run of white space. */
TEST(BookSearch, AcrossChunks) {
    // 2097152 bytes. The phrase is placed by this number, so it has to agree with the size the
    // search goes by for the test to cross a boundary.
    const size_t chunk = 2u << 20;
    std::string filler;
    while (filler.size() < chunk - 5)
        filler += "the cat ";
    // Cuts the last repeat short, so that what follows starts exactly 5 bytes before the boundary.
    filler.resize(chunk - 5);
    // "tired" fills the last 5 bytes of the first chunk, the spaces begin the second, and "quiz"
    // takes offsets chunk + 100 to chunk + 103, which puts the end of the match at chunk + 104.
    // The filler has no q or z.
    Book book({filler + "tired" + std::string(100, ' ') + "quiz" + filler + "x ", "end"});
    FindMatch match;
    // Page 2 holds only "end", so going forward the search has to wrap to the start of the book to
    // meet the phrase.
    ASSERT_TRUE(
        find_match_in_book(book.pages.data(), &book.span, 2, "tired quiz", FIND_FORWARD, &match));
    EXPECT_EQ(match.start, (Sint32)(chunk - 5));
    EXPECT_EQ(match.end, (Sint32)(chunk + 104));
    ASSERT_TRUE(
        find_match_in_book(book.pages.data(), &book.span, 2, "tired quiz", FIND_BACKWARD, &match));
    EXPECT_EQ(match.start, (Sint32)(chunk - 5));
    ASSERT_TRUE(find_match_in_book(book.pages.data(), &book.span, 2, "cat", FIND_BACKWARD, &match));
    // Many matches lie before page 2, and going back must give the last of them, not the first in
    // its chunk. rfind agrees because the filler has the word in small letters only.
    EXPECT_EQ(match.start, (Sint32)book.text.rfind("cat"));
}

TEST(BookSearch, PageOfOffset) {
    Book book({"aaaa", "bb", "", "cccccc"});
    // Pairs of offset and page, for pages starting at 0, 4, 6 and 6. Offset 6 belongs to page 4,
    // since the empty page 3 holds no byte. Offsets outside the book go to the nearest end: -5 to
    // page 1, 1000 to page 4.
    const Sint32 cases[][2] = {{0, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 4}, {11, 4}, {1000, 4}, {-5, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(page_of_offset(book.pages.data(), c[0]), c[1]) << "offset " << c[0];
}

/* The unit boundaries that the search finds from any offset are those of
 * reading from the first byte. */
TEST(BookSearch, UnitStarts) {
    // Whole sequences of one to four bytes, a stray byte, and a sequence cut short. The four-byte
    // one at 9 is followed by four more continuation bytes, 13 to 16, which look as if they went
    // on with it but are too far from its lead byte.
    const std::string text = "a\xC3\xA9\x80\xE4\xB8\xAD\xE4\xB8\xF0\x90\x90\x80\x80\x80\x80\x80z";
    std::vector<Uint32> starts;
    // find_unit sets size before the step uses it, and the loop moves on only if it is at least 1.
    for (Uint32 at = 0, size; at < text.size(); at += size) {
        find_unit((const Uint8 *)text.data(), (Uint32)text.size(), at, &size);
        // One entry for each byte of the unit, so starts can be indexed by any offset: the
        // two-byte letter at 1 adds 1 twice, and starts[2] is 1.
        for (Uint32 k = 0; k < size; k++)
            starts.push_back(at);
    }
    for (Uint32 at = 0; at < text.size(); at++)
        EXPECT_EQ(find_unit_start((const Uint8 *)text.data(), (Uint32)text.size(), at), starts[at])
            << "offset " << at;
}

} // namespace

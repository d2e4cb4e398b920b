#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/book_search.h"

namespace {

Sint32 fast(const std::string &text, Sint32 from, Sint32 to, const std::string &needle) {
    return find_bytes((const Uint8 *)text.data(), (Sint32)text.size(), from, to,
                      (const Uint8 *)needle.data(), (Sint32)needle.size());
}

Sint32 reference(const std::string &text, Sint32 from, Sint32 to, const std::string &needle) {
    return find_bytes_reference((const Uint8 *)text.data(), (Sint32)text.size(), from, to,
                                (const Uint8 *)needle.data(), (Sint32)needle.size());
}

struct FindCase {
    const char *name;
    std::string text, needle;
    Sint32 from, to, found;
};

const FindCase FIND_CASES[] = {
    {"plain", "the quick brown fox", "brown", 0, 19, 10},
    {"either case, both ways", "The QUICK brown", "quick", 0, 15, 4},
    {"needle in capitals", "the quick brown", "BrOwN", 0, 15, 10},
    {"only ASCII letters fold", "[x] {x}", "{X}", 0, 7, 4},
    {"@ is not `", "a@b a`b", "A`B", 0, 7, 4},
    {"non-ASCII exactly", "\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89", "\xC3\x89t", 0, 11, 6},
    {"no fold of UTF-8 bytes", "\xD0\x90\xD0\xB0", "\xD0\x90\xD0\x90", 0, 4, -1},
    {"start before from is passed over", "needle needle", "needle", 1, 13, 7},
    {"a start at to is outside", "xx needle", "needle", 0, 3, -1},
    {"a start just before to may reach past it", "xx needle", "needle", 0, 4, 3},
    {"runs off the end", "xx need", "needle", 0, 7, -1},
    {"at the very end", "xx needle", "needle", 0, 100, 3},
    {"empty needle finds nothing", "abc", "", 0, 3, -1},
    {"rarest byte in the middle", "aaaaqaaaa aqa", "aqa", 0, 13, 3},
    {"rarest byte repeated", "zz zaz zbz", "zbz", 0, 10, 7},
    {"long word scan with a late hit", std::string(1000, 'e') + "Ez", "ez", 0, 1002, 1000},
};

TEST(BookSearch, Cases) {
    for (const FindCase &c : FIND_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reference(c.text, c.from, c.to, c.needle), c.found);
        EXPECT_EQ(fast(c.text, c.from, c.to, c.needle), c.found);
    }
}

/* Texts of a few letters, cases, spaces and UTF-8 bytes, searched with
 * needles cut from them, at every alignment of the eight-byte steps. */
TEST(BookSearch, FastEqualsReference) {
    std::mt19937 rng(7);
    const std::string alphabet = "aAbBzZ q\n\xC3\xA9";
    for (int round = 0; round < 300; round++) {
        std::string text;
        size_t length = rng() % 200;
        for (size_t i = 0; i < length; i++)
            text += alphabet[rng() % alphabet.size()];
        std::string needle;
        if (!text.empty() && rng() % 4 != 0) {
            size_t at = rng() % text.size();
            needle = text.substr(at, 1 + rng() % 6);
        } else {
            for (size_t i = 0, n = 1 + rng() % 4; i < n; i++)
                needle += alphabet[rng() % alphabet.size()];
        }
        Sint32 size = (Sint32)text.size();
        Sint32 from = size ? (Sint32)(rng() % (size + 1)) - 2 : 0;
        Sint32 to = from + (Sint32)(rng() % (size + 10));
        SCOPED_TRACE("text \"" + text + "\" needle \"" + needle + "\" from " +
                     std::to_string(from) + " to " + std::to_string(to));
        ASSERT_EQ(fast(text, from, to, needle), reference(text, from, to, needle));
    }
}

/* A book whose pages are the given texts, one after the other. */
struct Book {
    std::string text;
    std::vector<Sint32> pages;
    SDL_MemSpan span = {};

    explicit Book(const std::vector<std::string> &texts) {
        pages.push_back((Sint32)texts.size());
        for (const std::string &t : texts) {
            pages.push_back((Sint32)text.size());
            text += t;
        }
        span.data = (Uint8 *)text.data();
        span.length = (Sint32)text.size();
    }
};

TEST(BookSearch, FromTheNextPageThenWrapping) {
    Book book({"one mark ", "two ", "three MARK ", "four ", "five mark "});
    const struct {
        Sint32 page;
        const char *text;
        Sint32 found;
    } cases[] = {
        {1, "mark", 3}, /* the current page's own one comes last */
        {3, "mark", 5},
        {5, "mark", 1},
        {4, "Mark", 5},
        {2, "one", 1},
        {1, "one", 1}, /* only on the current page: found there on wrapping */
        {1, "six", 0},
        {1, "", 0},
        /* across a page boundary: the page of its first byte */
        {1, "o thr", 2},
        {1, "e MARK f", 3},
        {4, "e MARK f", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from page " + std::to_string(c.page));
        EXPECT_EQ(find_in_book(book.pages.data(), &book.span, c.page, c.text), c.found);
    }
}

TEST(BookSearch, PageOfOffset) {
    Book book({"aaaa", "bb", "", "cccccc"});
    const Sint32 cases[][2] = {{0, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 4}, {11, 4}, {1000, 4}, {-5, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(page_of_offset(book.pages.data(), c[0]), c[1]) << "offset " << c[0];
}

} // namespace

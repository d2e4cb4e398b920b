#include <gtest/gtest.h>

#include <string>

#include "app/lectov_app.h"

namespace {

struct ColorCase {
    const char *text;
    int result;
    SDL_Color expected; /* starting from {1, 2, 3, 0xAA} */
};

/* A failed scan changes only the fields it converted, and never the fourth byte. */
const ColorCase COLOR_CASES[] = {
    {"ff8000", 0, {255, 128, 0, 0}},
    {"FF8000", 0, {255, 128, 0, 0}},
    {"ff8000zz", 0, {255, 128, 0, 0}},
    {"000000", 0, {0, 0, 0, 0}},
    {"ffffff\n", 0, {255, 255, 255, 0}},
    {"f8000", 0, {0xf8, 0x00, 0x00, 0}},
    {"12 34 56", 0, {0x12, 0x34, 0x56, 0}},
    {"ff80", -1, {255, 128, 3, 0xAA}},
    {"ff", -1, {255, 2, 3, 0xAA}},
    {"#ff8000", -1, {1, 2, 3, 0xAA}},
    {"xyz", -1, {1, 2, 3, 0xAA}},
    {"", -1, {1, 2, 3, 0xAA}},
    /* scanf's hexadecimal conversion takes a sign: "-b" is 0xF5 */
    {"-bg", -1, {0xF5, 2, 3, 0xAA}},
    {"12zz", -1, {0x12, 2, 3, 0xAA}},
};

TEST(ParseColor, CasesTable) {
    for (const ColorCase &c : COLOR_CASES) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        SDL_Color color = {1, 2, 3, 0xAA};
        EXPECT_EQ(parse_color(c.text, &color), c.result);
        EXPECT_EQ(color.r, c.expected.r);
        EXPECT_EQ(color.g, c.expected.g);
        EXPECT_EQ(color.b, c.expected.b);
        EXPECT_EQ(color.unused, c.expected.unused);
    }
}

struct NameCase {
    const char *path;
    size_t offset; /* where the name starts inside the path */
};

/* Only '/' separates directories: a backslash belongs to the name. */
const NameCase NAME_CASES[] = {
    {"war.txt", 0},
    {"books/war.txt", 6},
    {"/home/reader/books/war.txt", 19},
    {"c:\\books\\war.txt", 0},
    {"c:\\books/sub\\war.txt", 9},
    {"books\\sub/war.txt", 10},
    {"back\\slash.txt", 0},
    {"books/", 6},
    {"books\\", 0},
    {"/", 1},
    {"", 0},
    {"a//b", 3},
};

TEST(BaseName, PointsIntoThePathAfterTheLastSeparator) {
    for (const NameCase &c : NAME_CASES) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        EXPECT_EQ(base_name(c.path), c.path + c.offset);
    }
}

} // namespace

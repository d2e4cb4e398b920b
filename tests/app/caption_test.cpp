/*
 * Checks the window caption by formatting it through set_caption and reading back the title and
 * icon name. The fixture starts SDL video before each test and quits it afterwards, since a
 * caption needs a video subsystem. The cases cover formatting, the length limit and repair of
 * malformed UTF-8, then the limit applied to repaired text.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/window/caption.h"
#include "app_support.h"

namespace {

class Caption : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
    }
};

TEST_F(Caption, FormatsTheTitleAndNamesTheIcon) {
    // Variadic arguments are not converted to match the format, so %ld needs a long: hence 120L.
    set_caption("%s [%d/%ld]", "war.txt", 3, 120L);
    EXPECT_EQ(window_title(), "war.txt [3/120]");
    EXPECT_EQ(icon_title(), "Lectov");
}

/* 1023 bytes of text and the NUL fill the buffer exactly. */
TEST_F(Caption, LongTitlesAreCutToTheBuffer) {
    const struct {
        size_t name_length;
        size_t title_length;
    } cases[] = {{1016, 1023}, {1017, 1023}, {5000, 1023}, {1015, 1022}};
    for (const auto &c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.name_length) + " bytes");
        std::string name(c.name_length, 'n');
        set_caption("%s [%d/%ld]", name.c_str(), 1, 1L);
        std::string full = name + " [1/1]";
        // substr stops at the end of full, so a title that fits is compared whole: 1017 + 6 bytes
        // of suffix is 1023. With 5000 the suffix is lost.
        EXPECT_EQ(window_title(), full.substr(0, c.title_length));
        EXPECT_EQ(icon_title(), "Lectov");
    }
}

/* Bytes that are not part of a well-formed UTF-8 character each become
 * U+FFFD; well-formed text passes unchanged. */
TEST_F(Caption, NamesThatAreNotUtf8AreRepaired) {
    const struct {
        const char *name, *shown;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0.txt",
         "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0.txt"},
        {"\xF0\x9F\x93\x96 book", "\xF0\x9F\x93\x96 book"},
        {"latin1 \xE9t\xE9.txt", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD.txt"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"too high \xF4\x90\x80\x80", "too high \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"back\\slash.txt", "back\\slash.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set_caption("%s [%d/%ld]", c.name, 1, 2L);
        EXPECT_EQ(window_title(), std::string(c.shown) + " [1/2]");
    }
    /* A repaired caption that would not fit is cut before a whole character. */
    std::string bad(600, '\xFF');
    set_caption("%s", bad.c_str());
    // Each bad byte grows to three, 600 to 1800, so the limit applies after repair: 1023 / 3 = 341
    // whole characters.
    EXPECT_EQ(window_title().size(), 1023u / 3 * 3);
}

} // namespace

#include <gtest/gtest.h>

#include <string>

#include "app/lectov_app.h"
#include "app_support.h"

namespace {

class Caption : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
    }
};

TEST_F(Caption, FormatsTheTitleAndNamesTheIcon) {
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
        EXPECT_EQ(window_title(), full.substr(0, c.title_length));
        EXPECT_EQ(icon_title(), "Lectov");
    }
}

} // namespace

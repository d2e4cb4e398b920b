// Display sizes from the command line or the configuration file, and the
// grid each gives, as charactron_open derives it.
#include "text_engine/charactron_record.h"
#include "text_engine/display_profile.h"

#include <gtest/gtest.h>

#include "tests/text_engine/font_support.h"

namespace {

// A display size as text and what it must give; with a width of 0 the other numbers are not read.
struct SizeCase {
    const char *text;
    int width, height; // 0: refused
    int columns, rows;
};

class DisplaySize : public testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySize, ParsesToTheGridTheEngineMakes) {
    const SizeCase &c = GetParam();
    // Starts from the defaults so that a refused text can be shown to leave the width as it was.
    DisplayProfile profile = display_profile_default();
    int parsed = display_profile_parse(c.text, &profile);
    if (c.width == 0) {
        EXPECT_EQ(parsed, -1);
        EXPECT_EQ(profile.width, DISPLAY_WIDTH); // untouched
        return;
    }
    ASSERT_EQ(parsed, 0);
    EXPECT_EQ(profile.width, c.width);
    EXPECT_EQ(profile.height, c.height);
    // The text names no depth, and a third number such as "x16" is refused, so the depth has to be
    // the default's.
    EXPECT_EQ(profile.depth, 16);
    EXPECT_EQ(display_profile_columns(&profile), c.columns);
    EXPECT_EQ(display_profile_rows(&profile), c.rows);
}

// The accepted sizes fit three columns to 16 pixels and three rows to 32, rounded down: 320x240
// gives 60 and 22.5, so 22 rows. 682 gives 127 columns, while 683 would give 128 and is refused.
// 11 is the smallest side taken, and a capital X separates as well as a small one. Signs, leading
// spaces and numbers too large are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplaySize,
    testing::Values(SizeCase{"240x264", 240, 264, 45, 24}, SizeCase{"320x240", 320, 240, 60, 22},
                    SizeCase{"640X480", 640, 480, 120, 45}, SizeCase{"682x11", 682, 11, 127, 1},
                    SizeCase{"11x11", 11, 11, 2, 1}, SizeCase{"683x480", 0, 0, 0, 0},
                    SizeCase{"10x480", 0, 0, 0, 0}, SizeCase{"320x10", 0, 0, 0, 0},
                    SizeCase{"320x", 0, 0, 0, 0}, SizeCase{"x240", 0, 0, 0, 0},
                    SizeCase{"320x240x16", 0, 0, 0, 0}, SizeCase{"-320x240", 0, 0, 0, 0},
                    SizeCase{" 320x240", 0, 0, 0, 0}, SizeCase{"320*240", 0, 0, 0, 0},
                    SizeCase{"99999999999999999999x1", 0, 0, 0, 0}, SizeCase{"", 0, 0, 0, 0}));

// A window's size need not fit the designed grid; the designed display it
// shows is then the widest the grid fits, and never below the smallest.
TEST(DisplayProfile, AWindowOfAnySizeShowsADesignedDisplayTheGridFits) {
    // Windows are taken from 11x11 up to 8192x4096, and one pixel more on either side is refused.
    // Fitting cuts only the width, to 682: 1000x700 becomes 682x700.
    const struct {
        const char *text;
        int width, height; // 0: refused
        int fitted_width, fitted_height;
    } cases[] = {
        {"240x264", 240, 264, 240, 264}, {"1000x700", 1000, 700, 682, 700},
        {"683x480", 683, 480, 682, 480}, {"8192x4096", 8192, 4096, 682, 4096},
        {"11x11", 11, 11, 11, 11},       {"10x480", 0, 0, 0, 0},
        {"480x10", 0, 0, 0, 0},          {"8193x480", 0, 0, 0, 0},
        {"480x4097", 0, 0, 0, 0},        {"1000x", 0, 0, 0, 0},
        {"1000x700x16", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        DisplayProfile profile = display_profile_default();
        int parsed = display_profile_parse_window(c.text, &profile);
        if (c.width == 0) {
            EXPECT_EQ(parsed, -1) << c.text;
            EXPECT_EQ(profile.width, DISPLAY_WIDTH) << c.text;
            // Goes on to the next case, where a return would leave the rest of the table
            // unchecked.
            continue;
        }
        ASSERT_EQ(parsed, 0) << c.text;
        EXPECT_EQ(profile.width, c.width);
        EXPECT_EQ(profile.height, c.height);
        DisplayProfile fitted = display_profile_fitted(profile.width, profile.height);
        EXPECT_EQ(fitted.width, c.fitted_width) << c.text;
        EXPECT_EQ(fitted.height, c.fitted_height) << c.text;
        EXPECT_LE(display_profile_columns(&fitted), DISPLAY_MAX_COLUMNS);
    }
    // Passed straight to the fitting, since the parser refuses sides this small; both are raised
    // to the minimum.
    DisplayProfile tiny = display_profile_fitted(3, 2);
    EXPECT_EQ(tiny.width, DISPLAY_MIN_SIDE);
    EXPECT_EQ(tiny.height, DISPLAY_MIN_SIDE);
}

TEST(DisplayProfile, TheEngineOnTheProfilesSurfaceHasItsGrid) {
    // Called first because it brings up SDL on the dummy driver, before a surface is made below.
    ASSERT_NE(standard_display(), nullptr);
    DisplayProfile profile;
    // The profile has no starting values here, so a failed parse must end the test before they are
    // read.
    ASSERT_EQ(display_profile_parse("320x240", &profile), 0);
    SDL_Surface *display = display_profile_surface(&profile);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->format->Rmask, DISPLAY_RMASK);
    Charactron *ctx = open_quietly(build_font().data(), display);
    ASSERT_NE(ctx, nullptr);
    // The engine's own grid against the one computed from the profile: the two derivations must
    // agree, here on 60 columns and 22 rows.
    EXPECT_EQ(ctx->columns, display_profile_columns(&profile));
    EXPECT_EQ(ctx->rows, display_profile_rows(&profile));
    // The engine was opened on this surface, so it is freed before the surface is.
    charactron_free(ctx);
    SDL_FreeSurface(display);
}

} // namespace

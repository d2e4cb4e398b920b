/*
 * Checks the window icon twice over: first as raw bytes, read through small little-endian and
 * pixel helpers, then as the surface loaded from them. The byte tests need no SDL start-up, while
 * the surface tests run between SDL_Init and SDL_Quit. The pixel helper serves both halves, so the
 * loaded picture is compared with the same reading of the bytes that the border and colour tests
 * rely on.
 */
#include <gtest/gtest.h>

#include "app/window/window_icon.h"

namespace {

Uint32 le16(int at) {
    return lectov_icon.bytes[at] | lectov_icon.bytes[at + 1] << 8;
}

Uint32 le32(int at) {
    // The halves are already Uint32, so a high half of 0x8000 or more shifts without touching a
    // sign bit.
    return le16(at) | le16(at + 2) << 16;
}

/* Palette entry of pixel (x, y), y counted from the top of the picture. */
int icon_pixel(int x, int y) {
    // Pixels start at 118, after 54 header bytes and 16 palette entries of 4. A row is 32 pixels
    // at two per byte, 16 bytes, with the bottom row first. Pixel (5, 0) is in byte 118 + 31 * 16
    // + 2 = 616, and x being odd takes the low half.
    Uint8 pair = lectov_icon.bytes[118 + (31 - y) * 16 + x / 2];
    return x % 2 ? pair & 0x0F : pair >> 4;
}

TEST(WindowIcon, HeaderFields) {
    EXPECT_EQ(lectov_icon.bytes[0], 'B');
    EXPECT_EQ(lectov_icon.bytes[1], 'M');
    EXPECT_EQ(le32(2), 630u);
    EXPECT_EQ(le16(6), 0u);
    EXPECT_EQ(le16(8), 0u);
    EXPECT_EQ(le32(10), 118u);
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(le32(18), 32u);
    EXPECT_EQ(le32(22), 32u);
    EXPECT_EQ(le16(26), 1u);
    EXPECT_EQ(le16(28), 4u);
    EXPECT_EQ(le32(30), 0u);
    EXPECT_EQ(le32(34), 512u);
    EXPECT_EQ(le32(38), 2834u);
    EXPECT_EQ(le32(42), 2834u);
    EXPECT_EQ(le32(46), 16u);
    EXPECT_EQ(le32(50), 16u);
    EXPECT_EQ(118 + 32 * 16, LECTOV_ICON_SIZE);
}

TEST(WindowIcon, BackgroundIsTheEntryNearestMagenta) {
    const Uint8 *palette = lectov_icon.bytes + 54;
    const Uint8 *entry = palette + 4 * LECTOV_ICON_BACKGROUND;
    EXPECT_EQ(entry[0], 255); /* blue */
    EXPECT_EQ(entry[1], 5);   /* green */
    EXPECT_EQ(entry[2], 253); /* red */
    EXPECT_EQ(entry[3], 0);

    int nearest = -1;
    long best = 0;
    for (int i = 0; i < 16; i++) {
        const Uint8 *e = palette + 4 * i;
        // Squared distance from red 255, green 0, blue 255. The background entry gives 4 + 25 + 0
        // = 29.
        long d = (long)(e[2] - 255) * (e[2] - 255) + (long)e[1] * e[1] +
                 (long)(e[0] - 255) * (e[0] - 255);
        EXPECT_EQ(e[3], 0) << "entry " << i;
        // The strict comparison keeps the lowest index on a tie.
        if (nearest < 0 || d < best) {
            nearest = i;
            best = d;
        }
    }
    EXPECT_EQ(nearest, LECTOV_ICON_BACKGROUND);
}

TEST(WindowIcon, PictureIsSurroundedByTheBackground) {
    int drawn = 0;
    for (int i = 0; i < 32; i++) {
        EXPECT_EQ(icon_pixel(i, 0), LECTOV_ICON_BACKGROUND) << "top, x " << i;
        EXPECT_EQ(icon_pixel(i, 31), LECTOV_ICON_BACKGROUND) << "bottom, x " << i;
        EXPECT_EQ(icon_pixel(0, i), LECTOV_ICON_BACKGROUND) << "left, y " << i;
        EXPECT_EQ(icon_pixel(31, i), LECTOV_ICON_BACKGROUND) << "right, y " << i;
    }
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            drawn += icon_pixel(x, y) != LECTOV_ICON_BACKGROUND;
    EXPECT_GT(drawn, 200);
}

/* The picture's own colours: reds and greens, besides outline and page. */
TEST(WindowIcon, DrawnInRedsAndGreens) {
    const Uint8 *palette = lectov_icon.bytes + 54;
    int reds = 0, greens = 0;
    bool used[16] = {};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            used[icon_pixel(x, y)] = true;
    for (int i = 0; i < 16; i++) {
        const Uint8 *e = palette + 4 * i;
        // An entry that no pixel uses must not count towards the colours.
        if (!used[i] || i == LECTOV_ICON_BACKGROUND)
            continue;
        // Red must lead both others by more than 64: 200 against 135 counts, against 136 does not.
        reds += e[2] > e[1] + 64 && e[2] > e[0] + 64;
        greens += e[1] > e[2] + 64 && e[1] > e[0] + 64;
    }
    EXPECT_GE(reds, 2);
    EXPECT_GE(greens, 2);
}

class WindowIconSurface : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
    }
};

TEST_F(WindowIconSurface, LoadsWithTheBackgroundAsColourKey) {
    ::testing::internal::CaptureStderr();
    SDL_Surface *icon = load_window_icon();
    // The capture ends before the first ASSERT, which could leave the test early with stderr still
    // redirected.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->w, 32);
    EXPECT_EQ(icon->h, 32);
    ASSERT_NE(icon->format->palette, nullptr);
    EXPECT_EQ(icon->format->palette->ncolors, 16);
    EXPECT_TRUE(icon->flags & SDL_SRCCOLORKEY);
    // On a palette surface the key is an index, not a packed colour.
    EXPECT_EQ(icon->format->colorkey, (Uint32)LECTOV_ICON_BACKGROUND);
    /* Rows are stored bottom-up; the loaded surface is top-down. */
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(((Uint8 *)icon->pixels)[y * icon->pitch + x], icon_pixel(x, y))
                << "pixel " << x << "," << y;
    SDL_FreeSurface(icon);
}

TEST_F(WindowIconSurface, SettingTheIconReportsNothing) {
    ::testing::internal::CaptureStderr();
    set_window_icon();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace

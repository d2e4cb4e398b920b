/* The window icon's bytes (window_icon.h). */
#include "app/window/window_icon.h"

/* The window icon, an open book, as a complete Windows BMP file built at
 * compile time from the picture below:
 *   0    file header     "BM", file size, 0, 0, offset of the pixels (118)
 *   14   info header     40, 32 x 32, 1 plane, 4 bits, no compression, 512 bytes,
 *                        2834 x 2834 pixels per metre, 16 colours, 16 important
 *   54   palette         16 x (blue, green, red, 0)
 *   118  pixels          32 rows of 16 bytes, bottom row first, high nibble first
 * Each letter of the picture is the palette entry at its place in ICON_LETTERS;
 * '.' is entry 13, (253, 5, 255), the one nearest magenta, which the colour
 * key makes transparent. */
namespace {

constexpr char ICON_LETTERS[] = "kdRrphDGglmwe.xW";

constexpr Uint8 ICON_PALETTE[16][3] = {
    {0, 0, 0},       /* k outline */
    {80, 0, 0},      /* d cover, shadow */
    {144, 16, 16},   /* R cover, dark */
    {200, 32, 32},   /* r cover */
    {240, 72, 56},   /* p ribbon */
    {255, 150, 130}, /* h cover, highlight */
    {0, 56, 16},     /* D */
    {16, 104, 32},   /* G heading */
    {40, 152, 56},   /* g text */
    {104, 200, 88},  /* l */
    {184, 232, 160}, /* m */
    {248, 248, 232}, /* w page */
    {200, 200, 184}, /* e page, shade */
    {253, 5, 255},   /* . around the picture */
    {232, 240, 216}, /* x */
    {255, 255, 255}, /* W */
};

constexpr const char *ICON_PICTURE[32] = {
    "................................", "................................",
    "................................", "................................",
    "...kkkkkk..............kkkkkk...", "..kwwwwwwkkkk......kkkkwwwwwwk..",
    "..kwwwwwwwwwwkk..kkwwwwwwwwwwk..", "..kwGGGGwGGGwwwkkwwwGGGwGGGGwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwgggwgggggwwkkwwgggggwgggwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwggwgggwggwwkkwwgggwggwggwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwgggggwgggwwkkwwggwgggggwwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwggwggggwgwwkkwwgggwggggwwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwgggwggwwwwwkkwwggggwgggwwk..",
    "..kwwwwwwwwwwwwkkwwwwwwwwwwwwk..", "..kwwwwwwwwwwwekkewwwwwwwwwwwk..",
    "..kwwwwwwwwwweekkeewwwwwwwwwwk..", ".kRkkkkkkwwweekppkeewwwkkkkkkRk.",
    ".kRrrrrrrkkkkkkppkkkkkkrrrrrrRk.", ".kRhrrrrrrrrrkkppkkrrrrrrrrrrRk.",
    ".kdRRRRRRRRRRRkppkRRRRRRRRRRRdk.", "..kdddddddddddkppkdddddddddddk..",
    "...kkkkkkkkkkkkppkkkkkkkkkkkk...", "..............kppk..............",
    "..............kppk..............", "...............kk...............",
    "................................", "................................",
};

constexpr int ICON_SIDE = 32;
constexpr int ICON_PIXELS = 118;

constexpr int icon_entry(char letter) {
    for (int i = 0; i < 16; i++)
        if (ICON_LETTERS[i] == letter)
            return i;
    return -1;
}

constexpr bool icon_picture_is_valid() {
    for (int y = 0; y < ICON_SIDE; y++) {
        for (int x = 0; x < ICON_SIDE; x++)
            if (icon_entry(ICON_PICTURE[y][x]) < 0)
                return false;
        if (ICON_PICTURE[y][ICON_SIDE] != '\0')
            return false;
    }
    return true;
}

static_assert(icon_picture_is_valid(), "icon picture: 32 rows of 32 palette letters");
static_assert(icon_entry('.') == LECTOV_ICON_BACKGROUND, "'.' must be the background entry");

constexpr void icon_put16(Uint8 *at, Uint32 value) {
    at[0] = (Uint8)(value & 0xFF);
    at[1] = (Uint8)(value >> 8);
}

constexpr void icon_put32(Uint8 *at, Uint32 value) {
    icon_put16(at, value & 0xFFFF);
    icon_put16(at + 2, value >> 16);
}

constexpr IconFile icon_build() {
    IconFile icon = {};
    Uint8 *b = icon.bytes;

    b[0] = 'B';
    b[1] = 'M';
    icon_put32(b + 2, LECTOV_ICON_SIZE);
    icon_put32(b + 10, ICON_PIXELS);
    icon_put32(b + 14, 40);
    icon_put32(b + 18, ICON_SIDE);
    icon_put32(b + 22, ICON_SIDE);
    icon_put16(b + 26, 1);
    icon_put16(b + 28, 4);
    icon_put32(b + 30, 0);
    icon_put32(b + 34, ICON_SIDE * ICON_SIDE / 2);
    icon_put32(b + 38, 2834);
    icon_put32(b + 42, 2834);
    icon_put32(b + 46, 16);
    icon_put32(b + 50, 16);
    for (int i = 0; i < 16; i++) {
        b[54 + 4 * i] = ICON_PALETTE[i][2];
        b[55 + 4 * i] = ICON_PALETTE[i][1];
        b[56 + 4 * i] = ICON_PALETTE[i][0];
    }
    for (int y = 0; y < ICON_SIDE; y++) {
        const char *row = ICON_PICTURE[ICON_SIDE - 1 - y];
        for (int x = 0; x < ICON_SIDE; x += 2)
            b[ICON_PIXELS + y * 16 + x / 2] =
                (Uint8)(icon_entry(row[x]) << 4 | icon_entry(row[x + 1]));
    }
    return icon;
}

} // namespace

constexpr IconFile lectov_icon = icon_build();

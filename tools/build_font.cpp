/* build_font: turns GNU Unifont's unifont.hex into the engine's unifont.bin.
 *
 *   build_font <unifont.hex> <unifont.bin>
 *
 * unifont.hex lists one glyph per line, "XXXX:" and 32 hex digits (8 x 16,
 * one byte per pixel row) or 64 (16 x 16, two bytes per row, left byte
 * first), with 1 bits as ink. unifont.bin is read in place by the engine:
 *   offset      0  8,192 bytes      wide table, one bit per U+0000..U+FFFF
 *   offset  8,192  8,192 bytes      presence table
 *   offset 16,384  8,192 rows x 256 glyph sheet, 0 bits as ink
 * so the bitmap bytes are inverted on the way. Choices that keep measuring and
 * drawing in agreement:
 *   - every listed code point gets its presence bit;
 *   - only listed 16-pixel glyphs get the wide bit, except the C0 controls
 *     U+0000..U+001F, which Unifont draws as wide boxes but which stay narrow
 *     (only their left half is stored);
 *   - every code point the .hex does not list shows U+FFFD's image, which must
 *     therefore be listed and narrow. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text_engine/charactron.h"

namespace {

const unsigned FONT_CODES = 0x10000;
const unsigned REPLACEMENT = 0xFFFD;

struct Font {
    std::vector<unsigned char> bytes;
};

void font_set_bit(Font &font, unsigned table, unsigned cp) {
    font.bytes[table + (cp >> 3)] |= (unsigned char)(1u << (cp & 7));
}

int font_get_bit(const Font &font, unsigned table, unsigned cp) {
    return (font.bytes[table + (cp >> 3)] >> (cp & 7)) & 1;
}

size_t font_cell_offset(unsigned glyph, unsigned row) {
    return CHARACTRON_SHEET +
           ((size_t)(glyph >> 8) * CHARACTRON_CELL_H + row) * CHARACTRON_SHEET_PITCH +
           (glyph & 0xFF);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* Reads n hex digits as bytes into out; 0, or -1 on a non-hex digit. */
int hex_bytes(const char *text, size_t n, unsigned char *out) {
    for (size_t i = 0; i < n; i += 2) {
        int hi = hex_digit(text[i]);
        int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        out[i / 2] = (unsigned char)(hi << 4 | lo);
    }
    return 0;
}

/* Stores one glyph line; 0, 1 for a code point beyond the font's range, -1 if malformed. */
int font_add_line(Font &font, const char *line) {
    const char *colon = std::strchr(line, ':');
    if (!colon || colon == line || colon - line > 6)
        return -1;
    unsigned cp = 0;
    for (const char *p = line; p < colon; p++) {
        int d = hex_digit(*p);
        if (d < 0)
            return -1;
        cp = cp << 4 | (unsigned)d;
    }
    const char *bits = colon + 1;
    size_t n = std::strcspn(bits, "\r\n");
    if (n != 32 && n != 64)
        return -1;
    unsigned char rows[32];
    if (hex_bytes(bits, n, rows) < 0)
        return -1;
    if (cp >= FONT_CODES)
        return 1;

    int wide = n == 64;
    int stored_wide = wide && cp >= 0x20;
    int per_row = wide ? 2 : 1;
    for (unsigned r = 0; r < CHARACTRON_CELL_H; r++) {
        font.bytes[font_cell_offset(cp, r)] = (unsigned char)~rows[r * per_row];
        if (stored_wide)
            font.bytes[font_cell_offset(cp ^ 0x10000, r)] = (unsigned char)~rows[r * 2 + 1];
    }
    font_set_bit(font, CHARACTRON_PRESENCE_TABLE, cp);
    if (stored_wide)
        font_set_bit(font, CHARACTRON_WIDE_TABLE, cp);
    return 0;
}

int font_read_hex(Font &font, const char *path) {
    FILE *in = std::fopen(path, "r");
    if (!in) {
        std::fprintf(stderr, "build_font: cannot open %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    char line[256];
    long number = 0;
    long skipped = 0;
    int result = 0;
    while (std::fgets(line, sizeof line, in)) {
        number++;
        if (line[0] == '\n' || line[0] == '\r' || line[0] == '#')
            continue;
        int added = font_add_line(font, line);
        if (added < 0) {
            std::fprintf(stderr, "build_font: %s:%ld: not a glyph line of 8x16 or 16x16\n", path,
                         number);
            result = -1;
            break;
        }
        skipped += added;
    }
    if (result == 0 && std::ferror(in)) {
        std::fprintf(stderr, "build_font: cannot read %s\n", path);
        result = -1;
    }
    std::fclose(in);
    if (skipped)
        std::fprintf(stderr, "build_font: %ld glyphs above U+FFFF left out\n", skipped);
    return result;
}

int font_fill_absent(Font &font) {
    if (!font_get_bit(font, CHARACTRON_PRESENCE_TABLE, REPLACEMENT) ||
        font_get_bit(font, CHARACTRON_WIDE_TABLE, REPLACEMENT)) {
        std::fprintf(stderr, "build_font: U+FFFD must be listed as a narrow glyph\n");
        return -1;
    }
    for (unsigned cp = 0; cp < FONT_CODES; cp++) {
        if (font_get_bit(font, CHARACTRON_PRESENCE_TABLE, cp))
            continue;
        for (unsigned r = 0; r < CHARACTRON_CELL_H; r++)
            font.bytes[font_cell_offset(cp, r)] = font.bytes[font_cell_offset(REPLACEMENT, r)];
    }
    return 0;
}

int font_write(const Font &font, const char *path) {
    FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "build_font: cannot create %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    size_t written = std::fwrite(font.bytes.data(), 1, font.bytes.size(), out);
    int closed = std::fclose(out);
    if (written != font.bytes.size() || closed != 0) {
        std::fprintf(stderr, "build_font: cannot write %s\n", path);
        std::remove(path);
        return -1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: build_font <unifont.hex> <unifont.bin>\n");
        return 2;
    }
    Font font;
    font.bytes.assign(CHARACTRON_FONT_SIZE, 0);
    std::memset(font.bytes.data() + CHARACTRON_SHEET, 0xFF,
                CHARACTRON_FONT_SIZE - CHARACTRON_SHEET);
    if (font_read_hex(font, argv[1]) < 0 || font_fill_absent(font) < 0 ||
        font_write(font, argv[2]) < 0)
        return 1;
    return 0;
}

// Writes the program's window icon as a PNG for the desktop's icon theme:
// the same 32 x 32 picture, with the colour-keyed background transparent.
//
//     icon_png out.png
//
// The image data is kept in stored (uncompressed) deflate blocks, which every
// PNG reader takes; the icon is small enough that compression is not worth a
// library.
#include <stdio.h>

#include <vector>

#include "app/window/window_icon.h"

namespace {

Uint32 crc32_of(const Uint8 *bytes, size_t size) {
    Uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

Uint32 adler32_of(const std::vector<Uint8> &bytes) {
    Uint32 a = 1, b = 0;
    for (Uint8 byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put32(std::vector<Uint8> &out, Uint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((Uint8)(value >> shift));
}

void chunk(std::vector<Uint8> &png, const char *type, const std::vector<Uint8> &data) {
    std::vector<Uint8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    put32(png, (Uint32)data.size());
    png.insert(png.end(), body.begin(), body.end());
    put32(png, crc32_of(body.data(), body.size()));
}

// Rows of RGBA, each after filter byte 0.
std::vector<Uint8> icon_rows(SDL_Surface *icon) {
    std::vector<Uint8> rows;
    Uint32 key = icon->format->colorkey;
    SDL_LockSurface(icon);
    for (int y = 0; y < icon->h; y++) {
        rows.push_back(0);
        const Uint8 *row = (const Uint8 *)icon->pixels + y * icon->pitch;
        for (int x = 0; x < icon->w; x++) {
            // 4 bits per pixel in the file; SDL gives them a byte each.
            Uint32 pixel = row[x];
            Uint8 r, g, b;
            SDL_GetRGB(pixel, icon->format, &r, &g, &b);
            bool clear = pixel == key;
            rows.insert(rows.end(), {clear ? (Uint8)0 : r, clear ? (Uint8)0 : g,
                                     clear ? (Uint8)0 : b, clear ? (Uint8)0 : (Uint8)255});
        }
    }
    SDL_UnlockSurface(icon);
    return rows;
}

std::vector<Uint8> stored_zlib(const std::vector<Uint8> &raw) {
    std::vector<Uint8> z = {0x78, 0x01};
    size_t at = 0;
    do {
        size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
        bool last = at + size == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back((Uint8)size);
        z.push_back((Uint8)(size >> 8));
        z.push_back((Uint8)~size);
        z.push_back((Uint8)(~size >> 8));
        z.insert(z.end(), raw.begin() + (long)at, raw.begin() + (long)(at + size));
        at += size;
    } while (at < raw.size());
    put32(z, adler32_of(raw));
    return z;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: icon_png out.png\n");
        return 2;
    }
    SDL_Surface *icon = load_window_icon();
    if (!icon || icon->format->BitsPerPixel != 8) {
        fprintf(stderr, "icon_png: the icon is not a paletted picture\n");
        return 1;
    }
    std::vector<Uint8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Uint8> header;
    put32(header, (Uint32)icon->w);
    put32(header, (Uint32)icon->h);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", stored_zlib(icon_rows(icon)));
    chunk(png, "IEND", {});
    SDL_FreeSurface(icon);
    FILE *out = fopen(argv[1], "wb");
    if (!out || fwrite(png.data(), 1, png.size(), out) != png.size() || fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}

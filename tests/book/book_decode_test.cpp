/* The decoders of our own (byte tables, pair tables, UTF-16) give exactly
 * what iconv gives, byte for byte, passed-through bytes included, over every
 * code of each encoding; a text sure to pass the bound stops at once. Where
 * the copy goes is in book_decode_posix_test.cpp. */
#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "book/byte_table.h"
#include "decode_support.h"
#include "platform/os.h"
#include "tests/support/system_test.h"

namespace {

/* "" when book_decode gives what book_decode_iconv gives, else where not. */
std::string differs_from_iconv(const std::string &bytes, const char *encoding, size_t skip = 0) {
    MappedBook book(bytes);
    Decoded ours = decode(book.span, encoding, false, skip);
    Decoded iconv = decode(book.span, encoding, true, skip);
    if (ours.result != 0 || iconv.result != 0)
        return "failed: ours " + std::to_string(ours.result) + " (" + std::to_string(ours.failure) +
               "), iconv " + std::to_string(iconv.result);
    if (ours.text == iconv.text)
        return "";
    size_t at = 0;
    while (at < ours.text.size() && at < iconv.text.size() && ours.text[at] == iconv.text[at])
        at++;
    char where[160];
    snprintf(where, sizeof where, "%zu bytes against iconv's %zu, first difference at %zu",
             ours.text.size(), iconv.text.size(), at);
    return where;
}

std::string byte(int b) {
    return std::string(1, (char)b);
}

/* Every pair of bytes led by a high byte, each between spaces, and then all
 * of them run together, where a refused pair leaves its second byte to
 * begin the next character; then longer codes. */
std::string every_pair(const std::string &longer) {
    std::string text = every_byte();
    for (int lead = 0x80; lead < 0x100; lead++)
        for (int trail = 0; trail < 0x100; trail++)
            text += " " + byte(lead) + byte(trail);
    for (int lead = 0x80; lead < 0x100; lead++)
        for (int trail = 0; trail < 0x100; trail++)
            text += byte(lead) + byte(trail);
    return text + longer + " the end, and a lead cut short: " + byte(0x81);
}

/* GB18030's four-byte codes, every one. */
std::string gb18030_fours() {
    std::string text;
    for (int a = 0x81; a <= 0xFE; a++)
        for (int b = 0x30; b <= 0x39; b++)
            for (int c = 0x81; c <= 0xFE; c++)
                for (int d = 0x30; d <= 0x39; d++)
                    text += byte(a) + byte(b) + byte(c) + byte(d);
    return text;
}

/* Leading bytes before every pair of bytes: EUC-JP's 0x8F, EUC-TW's 0x8E
 * with its plane. */
std::string led_pairs(const std::string &leading) {
    std::string text;
    for (int b = 0; b < 0x100; b++)
        for (int c = 0; c < 0x100; c++)
            text += leading + byte(b) + byte(c);
    return text;
}

std::string euc_tw_planes() {
    std::string text;
    for (int plane = 0xA1; plane <= 0xB0; plane++)
        text += led_pairs(byte(0x8E) + byte(plane));
    return text;
}

struct WayCase {
    const char *encoding;
    const char *way;
    std::string (*longer)();
};

const WayCase WAY_CASES[] = {
    {"WINDOWS-1252", "bytes", nullptr},
    {"ISO-8859-1", "bytes", nullptr},
    {"KOI8-R", "bytes", nullptr},
    {"WINDOWS-1251", "bytes", nullptr},
    {"ISO-8859-5", "bytes", nullptr},
    {"IBM866", "bytes", nullptr},
    {"MAC-CYRILLIC", "bytes", nullptr},
    {"ISO-8859-7", "bytes", nullptr},
    {"GB18030", "pairs", gb18030_fours},
    {"GBK", "pairs", nullptr},
    {"BIG5", "pairs", nullptr},
    {"SHIFT_JIS", "pairs", nullptr},
    {"EUC-JP", "pairs", [] { return led_pairs(byte(0x8F)); }},
    {"EUC-KR", "pairs", nullptr},
    {"UHC", "pairs", nullptr},
    {"EUC-TW", "pairs", euc_tw_planes},
    /* These compose a letter with the accents that follow it, or keep a
     * state between characters: iconv alone. */
    {"WINDOWS-1255", "iconv", nullptr},
    {"WINDOWS-1258", "iconv", nullptr},
    {"BIG5-HKSCS", "iconv", nullptr},
    {"ISO-2022-JP", "iconv", nullptr},
};

TEST(BookDecode, EveryCodeConvertsAsIconvConvertsIt) {
    for (const WayCase &c : WAY_CASES) {
        SCOPED_TRACE(c.encoding);
        /* An encoding the system cannot convert (Windows has no EUC-TW) has
         * no table of its own either: the iconv way, which refuses it. */
        OsConverter *system = os_converter_open(c.encoding);
        if (!system) {
            EXPECT_STREQ(book_decode_way(c.encoding), "iconv");
            continue;
        }
        os_converter_close(system);
        EXPECT_STREQ(book_decode_way(c.encoding), c.way);
        if (strcmp(c.way, "iconv") == 0)
            continue;
        std::string text =
            strcmp(c.way, "bytes") == 0 ? every_byte() : every_pair(c.longer ? c.longer() : "");
        EXPECT_EQ(differs_from_iconv(text, c.encoding), "");
    }
}

/* ---- UTF-16 ------------------------------------------------------------ */

std::string unit(Uint32 u, bool big) {
    return big ? byte((int)(u >> 8)) + byte((int)(u & 0xFF))
               : byte((int)(u & 0xFF)) + byte((int)(u >> 8));
}

/* Every unit between ASCII ones, every surrogate pair, halves of pairs
 * before every kind of unit, and runs of ASCII broken at every place of the
 * vectors' eight units. */
std::string every_unit(bool big) {
    std::string text;
    for (Uint32 u = 0; u < 0x10000; u++)
        text += unit('a', big) + unit(u, big);
    for (Uint32 high = 0xD800; high < 0xDC00; high++)
        for (Uint32 low = 0xDC00; low < 0xE000; low++)
            text += unit(high, big) + unit(low, big);
    for (Uint32 half : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu})
        for (Uint32 next : {0x41u, 0xE9u, 0x4E2Du, 0xD800u, 0xDC00u, 0xFFFFu})
            text += unit(half, big) + unit(next, big);
    /* Runs of ASCII and of three-byte characters, each broken by another
     * kind of unit at every place of the vectors' units. */
    for (Uint32 first : {(Uint32)'A', 0x4E00u, 0xE000u})
        for (int at = 0; at < 40; at++)
            for (Uint32 odd : {0xE9u, 0x4E2Du, 0xD83Du, 0xDC00u, 0x100u, 0x0u, 0x41u})
                for (int i = 0; i <= at; i++)
                    text += unit(i == at ? odd : first + (Uint32)(i % 26), big);
    return text;
}

struct Utf16Case {
    const char *name;
    const char *encoding;
    bool big;
    std::string end; /* what the book ends with */
};

const Utf16Case UTF16_CASES[] = {
    {"le", "UTF-16LE", false, ""},
    {"be", "UTF-16BE", true, ""},
    {"le_odd_byte", "UTF-16LE", false, "x"},
    {"be_high_half_at_the_end", "UTF-16BE", true, std::string("\xD8\x3D", 2)},
    {"le_high_half_and_a_byte", "UTF-16LE", false, std::string("\x3D\xD8Z", 3)},
};

TEST(BookDecode, EveryUtf16UnitConvertsAsIconvConvertsIt) {
    for (const Utf16Case &c : UTF16_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(book_decode_way(c.encoding), "utf16");
        EXPECT_EQ(differs_from_iconv(every_unit(c.big) + c.end, c.encoding), "");
    }
}

/* Random text of every kind of unit, cut at random: the 64 KiB steps of
 * the conversion meet halves of pairs and runs of ASCII anywhere. */
TEST(BookDecode, RandomUtf16ConvertsAsIconvConvertsIt) {
    std::mt19937 random(7);
    const Uint32 kinds[][2] = {{0x20, 0x7E},     {0x80, 0x7FF},    {0x4E00, 0x9FFF},
                               {0xD800, 0xDBFF}, {0xDC00, 0xDFFF}, {0xE000, 0xFFFF},
                               {0x0A, 0x0A}};
    for (bool big : {false, true}) {
        std::string text;
        while (text.size() < (600u << 10)) {
            const Uint32 *kind = kinds[random() % 8 < 4 ? 0 : random() % 7];
            int run = 1 + (int)(random() % 40);
            for (int i = 0; i < run; i++)
                text += unit(kind[0] + (Uint32)random() % (kind[1] - kind[0] + 1), big);
        }
        EXPECT_EQ(differs_from_iconv(text, big ? "UTF-16BE" : "UTF-16LE"), "") << big;
    }
}

/* ---- Bounds, polls and places -------------------------------------------- */

struct Reach {
    Sint32 furthest = -1;
    int calls = 0;
    int abandon_at = -1; /* the call that abandons, counting from 0 */
};

int reach_poll(void *arg, Sint32 offset, Sint32) {
    Reach *reach = (Reach *)arg;
    reach->furthest = offset > reach->furthest ? offset : reach->furthest;
    return reach->calls++ == reach->abandon_at;
}

const off_t GIB = 0x40000000;

/* 1 GiB on disk, of which the first letters grow in UTF-8: once they are
 * converted the text is sure to pass the bound, as every byte left becomes
 * at least one. The conversion stops there, not at the end. */
TEST(BookDecode, ATextSureToPassTheBoundStopsAtOnce) {
    TempDir dir;
    std::string path = dir.file("growing.txt", "");
    std::error_code error;
    std::filesystem::resize_file(path, GIB, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(write_file_at(path, 0, "Chapter 1\n\nIt begins h\xE9re, caf\xE9.\n"));
    SDL_MemSpan *book = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(book, nullptr);
    Reach reach;
    Decoded got = decode(book, "WINDOWS-1252", false, 0, reach_poll, &reach);
    EXPECT_EQ(got.result, -1);
    EXPECT_EQ(got.failure, BOOK_DECODE_TOO_LONG);
    EXPECT_GE(reach.calls, 1);
    EXPECT_LT(reach.furthest, 1 << 20);
    SDL_mmap_freefile(book);
}

/* The poll is asked from the start and then every quarter megabyte, with
 * the offset read so far; a non-zero answer stops the conversion. */
TEST(BookDecode, ThePollIsAskedAndCanStopIt) {
    std::string text;
    while (text.size() < (3u << 20))
        text += "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7 world.\n";
    MappedBook book(text);
    for (bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "iconv" : "ours");
        Reach reach;
        Decoded whole = decode(book.span, "GB18030", reference, 0, reach_poll, &reach);
        EXPECT_EQ(whole.result, 0);
        EXPECT_GE(reach.calls, 12);
        EXPECT_GE(reach.furthest, (Sint32)(text.size() - (512u << 10)));
        Reach stop;
        stop.abandon_at = 2;
        Decoded stopped = decode(book.span, "GB18030", reference, 0, reach_poll, &stop);
        EXPECT_EQ(stopped.result, -1);
        EXPECT_EQ(stopped.failure, BOOK_DECODE_ABANDONED);
        EXPECT_EQ(stop.calls, 3);
    }
}

TEST(BookDecode, AnEncodingTheSystemLacksIsSaidToBeMissing) {
    MappedBook book("~{<:Ky2;~} plain\n");
    for (const char *encoding : {"HZ-GB-2312", "NO-SUCH-ENCODING"}) {
        Decoded got = decode(book.span, encoding, false);
        EXPECT_EQ(got.result, -1) << encoding;
        EXPECT_EQ(got.failure, BOOK_DECODE_MISSING) << encoding;
    }
}

} // namespace

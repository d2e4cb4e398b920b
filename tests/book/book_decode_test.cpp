/* The byte-table conversion of single-byte encodings gives exactly what
 * iconv gives, byte for byte, passed-through bytes included; encodings a
 * table can't stand for are left to iconv. */
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "book/book_decode.h"
#include "book/byte_table.h"

namespace {

/* Every byte value, alone and in runs, between runs of ASCII long enough
 * for the word-at-a-time copy. */
std::string every_byte() {
    std::string text;
    for (int round = 0; round < 3; round++)
        for (int b = 0; b < 256; b++) {
            text += std::string((size_t)(b % 19), 'a' + (char)(b % 26));
            text += std::string((size_t)(1 + round), (char)b);
        }
    return text;
}

std::string decoded(const SDL_MemSpan *book, const char *encoding, bool reference) {
    SDL_MMap *file = nullptr;
    SDL_MemSpan *text = nullptr;
    BookDecodeFailure failure;
    int result = reference ? book_decode_iconv(book, 0, encoding, &file, &text, &failure)
                           : book_decode(book, 0, encoding, &file, &text, &failure);
    EXPECT_EQ(result, 0) << encoding << " failure " << failure;
    if (result != 0)
        return "";
    std::string bytes((const char *)text->data, (size_t)text->length);
    SDL_munmap(text);
    SDL_mmap_close(file);
    return bytes;
}

struct TableCase {
    const char *encoding;
    bool tabled;
};

const TableCase TABLE_CASES[] = {
    {"WINDOWS-1252", true},  {"ISO-8859-1", true},        {"KOI8-R", true},
    {"WINDOWS-1251", true},  {"ISO-8859-5", true},        {"IBM866", true},
    {"MAC-CYRILLIC", true},  {"ISO-8859-7", true},        {"WINDOWS-1255", false},
    {"WINDOWS-1258", false}, {"GB18030", false},          {"SHIFT_JIS", false},
    {"UTF-16LE", false},     {"NO-SUCH-ENCODING", false},
};

TEST(BookDecode, AByteTableConvertsAsIconvDoes) {
    TempDir dir;
    std::string path = dir.file("bytes.txt", every_byte());
    SDL_MemSpan *book = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(book, nullptr);
    for (const TableCase &c : TABLE_CASES) {
        SCOPED_TRACE(c.encoding);
        ByteTable table;
        EXPECT_EQ(byte_table_make(&table, c.encoding) == 0, c.tabled);
        if (!c.tabled)
            continue;
        std::string fast = decoded(book, c.encoding, false);
        EXPECT_GT(fast.size(), every_byte().size());
        EXPECT_TRUE(fast == decoded(book, c.encoding, true));
    }
    SDL_mmap_freefile(book);
}

} // namespace

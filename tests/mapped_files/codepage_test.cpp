// File names: every byte string survives the trip to UTF-16 and back.
#include "tests/mapped_files/mmap_fixture.h"

#include <errno.h>

#include <random>
#include <vector>

namespace {

// The source length of -1 makes the conversion include the terminator, so the result ends in 0.
// One unit per byte plus that terminator is enough room: a stray byte becomes one unit, and a
// four-byte sequence becomes two.
std::vector<WCHAR> to_wide(const std::string &bytes) {
    std::vector<WCHAR> wide(bytes.size() + 1, 0xFFFF);
    int units = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, wide.data(), (int)wide.size());
    EXPECT_GT(units, 0);
    wide.resize(units > 0 ? units : 0);
    return wide;
}

// Three bytes per unit is the worst case, as with 0x4E2D; a surrogate pair takes four bytes for
// its two units. The written count includes the terminator, which is dropped so that the result
// compares with a plain string.
std::string to_bytes(const std::vector<WCHAR> &wide) {
    std::string bytes(wide.size() * 3 + 1, '\x7f');
    int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, &bytes[0], (int)bytes.size(),
                                      nullptr, nullptr);
    EXPECT_GT(written, 0);
    bytes.resize(written > 0 ? written - 1 : 0);
    return bytes;
}

struct WideCase {
    const char *what;
    std::string bytes;
    std::vector<WCHAR> wide; // with the terminator
};

class CodePage : public testing::TestWithParam<WideCase> {};

// Each direction is compared with the table, not only with the other, so two matching mistakes
// cannot cancel out.
TEST_P(CodePage, ConvertsAndComesBack) {
    const WideCase &c = GetParam();
    EXPECT_EQ(to_wide(c.bytes), c.wide);
    EXPECT_EQ(to_bytes(c.wide), c.bytes);
}

// Well-formed UTF-8 decodes normally; any other byte b becomes the escape 0xDC00 + b, so 0xE9
// gives 0xDCE9. The bytes ED B3 A9 would decode to 0xDCE9 itself and come back as the single byte
// E9, so they are escaped one by one. F4 90 80 80 would be 0x110000, past the last code point. The
// split literal keeps 'a' from being read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Names, CodePage,
    testing::Values(WideCase{"ascii", "book.txt", {'b', 'o', 'o', 'k', '.', 't', 'x', 't', 0}},
                    WideCase{"empty", "", {0}}, WideCase{"two_bytes", "\xC3\xA9", {0x00E9, 0}},
                    WideCase{"three_bytes", "\xE4\xB8\xAD", {0x4E2D, 0}},
                    WideCase{"four_bytes", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}},
                    WideCase{"latin1_byte", "caf\xE9", {'c', 'a', 'f', 0xDCE9, 0}},
                    WideCase{"lone_continuation", "\x80", {0xDC80, 0}},
                    WideCase{"byte_ff", "\xFF", {0xDCFF, 0}},
                    WideCase{"overlong", "\xC0\xAF", {0xDCC0, 0xDCAF, 0}},
                    WideCase{"overlong_three", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF, 0}},
                    WideCase{"encoded_escape", "\xED\xB3\xA9", {0xDCED, 0xDCB3, 0xDCA9, 0}},
                    WideCase{
                        "above_10ffff", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80, 0}},
                    WideCase{"truncated", "\xE4\xB8", {0xDCE4, 0xDCB8, 0}},
                    WideCase{"truncated_then_ascii",
                             "\xF0\x9F"
                             "a",
                             {0xDCF0, 0xDC9F, 'a', 0}},
                    WideCase{"last_code_point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF, 0}}),
    [](const testing::TestParamInfo<WideCase> &info) { return std::string(info.param.what); });

// The fixed seed makes a failing case repeatable. Byte 0 is left out because the conversion stops
// at the first terminator.
TEST(CodePageRoundTrip, RandomByteStrings) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(1, 255), length(0, 40);
    for (int i = 0; i < 20000; i++) {
        std::string bytes(length(random), ' ');
        for (char &b : bytes)
            b = (char)byte(random);
        ASSERT_EQ(to_bytes(to_wide(bytes)), bytes) << "case " << i;
    }
}

// Three letters and the terminator need four units.
TEST(CodePageRefusal, BufferTooSmallForWide) {
    WCHAR wide[3];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ENOBUFS);
}

// 0x00E9 becomes C3 A9, so with the terminator three bytes are needed.
TEST(CodePageRefusal, BufferTooSmallForBytes) {
    const WCHAR wide[] = {0x00E9, 0};
    char bytes[2];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ENOBUFS);
}

// A high surrogate needs a low one after it. Escapes start at 0xDC80, since bytes below 0x80
// decode as themselves, so 0xDC7F stands for no byte.
TEST(CodePageRefusal, SurrogateThatIsNoEscape) {
    const WCHAR lone_high[] = {0xD800, 'a', 0};
    const WCHAR low_below_escapes[] = {0xDC7F, 0};
    char bytes[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone_high, -1, bytes, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)EILSEQ);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, low_below_escapes, -1, bytes, 16, nullptr, nullptr),
              0);
}

class CodePageFiles : public MmapTest {};

TEST_F(CodePageFiles, NameWithLatin1ByteOpens) {
    std::string name = write_file("livre-\xE9t\xE9.txt", "Bonjour");
    SDL_MemSpan *span = SDL_mmap_mapfile(name.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ(std::string((const char *)span->data, span->length), "Bonjour");
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
}

// FF and the C3 before '-' are stray bytes between two valid sequences. A missing file would give
// UINT64_MAX here, so size 0 also proves that the name exists.
TEST_F(CodePageFiles, NameWithUtf8AndStrayBytesIsCreated) {
    std::string name = path("\xE4\xB8\xAD-\xFF\xC3-\xF0\x9F\x98\x80");
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_NORMAL);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    SDL_mmap_close(mmap);
    EXPECT_EQ(file_size(name), 0u) << "the file must exist under its exact bytes";
}

} // namespace

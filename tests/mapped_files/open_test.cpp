// Open flags and access hints: what each combination sets up or refuses.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

namespace {

// Runs SDL_mmap_open over a table of flags and hints, then over missing, null and non-ASCII paths.
// A row with a message expects a null result and exactly that error text; a row without one
// expects the four Win32 arguments as the SDL_MMap keeps them, and an object that holds an open
// file but no mapping yet. The expected arguments are written as plain numbers, so a platform
// constant with a wrong value fails here too. Each successful open is paired with SDL_mmap_close.
struct OpenCase {
    const char *what;
    Uint16 flags;
    int hint;
    const char *message; // null when the open succeeds
    DWORD access = 0, disposition = 0, protect = 0, attributes = 0;
};

class OpenModes : public MmapTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenModes, SetsUpOrRefuses) {
    const OpenCase &c = GetParam();
    std::string name = write_file("book", "some text");
    // A marker text, so that a successful open that touches SDL's error string is noticed.
    SDL_SetError("untouched");
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), c.flags, c.hint);
    // Refused rows leave the four numbers at 0 and return before anything is read through the null
    // pointer.
    if (c.message != nullptr) {
        EXPECT_EQ(mmap, nullptr);
        EXPECT_EQ(sdl_error(), c.message);
        return;
    }
    ASSERT_NE(mmap, nullptr) << sdl_error();
    EXPECT_EQ(sdl_error(), "untouched");
    EXPECT_EQ(mmap->access, c.access);
    EXPECT_EQ(mmap->disposition, c.disposition);
    EXPECT_EQ(mmap->protect, c.protect);
    EXPECT_EQ(mmap->attributes, c.attributes);
    EXPECT_EQ(mmap->spans, 0);
    EXPECT_NE(mmap->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mmap->mapping, INVALID_HANDLE_VALUE);
    SDL_mmap_close(mmap);
}

const char *const WRITE_ONLY = "Win32 does not allow write-only pages";
const char *const NO_MODE = "Cannot open without read or write flags";

// Bits 0 and 1 alone decide the mode: 0x101 & 3 is 1, a plain read; 0xFFFF & 3 is 3, read and
// write; 0xFE & 3 is 2, write without read; 4 & 3 is 0, no mode. The random hint adds 0x10000000
// to the attributes, while the sequential hint gives the same values as the normal one. The row
// with flags 0 and hint 3 is wrong twice and fixes the order: the hint is reported first.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenModes,
    testing::Values(
        OpenCase{"read_normal", SDL_MMAP_READ, SDL_MMAP_NORMAL, nullptr, 0x80000000, 3, 2, 0x80},
        OpenCase{"read_sequential", SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL, nullptr, 0x80000000, 3, 2,
                 0x80},
        OpenCase{"read_random", SDL_MMAP_READ, SDL_MMAP_RANDOM, nullptr, 0x80000000, 3, 2,
                 0x10000080},
        OpenCase{"read_write", SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_NORMAL, nullptr, 0xC0000000,
                 4, 4, 0x80},
        OpenCase{"read_write_random", 3, SDL_MMAP_RANDOM, nullptr, 0xC0000000, 4, 4, 0x10000080},
        OpenCase{"high_bits_ignored", 0x101, SDL_MMAP_NORMAL, nullptr, 0x80000000, 3, 2, 0x80},
        OpenCase{"all_bits", 0xFFFF, SDL_MMAP_NORMAL, nullptr, 0xC0000000, 4, 4, 0x80},
        OpenCase{"write_only", SDL_MMAP_WRITE, SDL_MMAP_NORMAL, WRITE_ONLY},
        OpenCase{"write_only_high_bits", 0xFE, SDL_MMAP_RANDOM, WRITE_ONLY},
        OpenCase{"no_mode", 0, SDL_MMAP_NORMAL, NO_MODE},
        OpenCase{"only_bit_2", 4, SDL_MMAP_NORMAL, NO_MODE},
        OpenCase{"hint_3", SDL_MMAP_READ, 3, "Unknown access optimization flag 3\n"},
        OpenCase{"hint_before_flags", 0, 3, "Unknown access optimization flag 3\n"},
        OpenCase{"hint_negative", SDL_MMAP_READ, -1, "Unknown access optimization flag -1\n"}),
    [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.what); });

TEST_F(MmapTest, MissingFileReadOnlyFailsWithSystemError) {
    int before = open_descriptors();
    EXPECT_EQ(SDL_mmap_open(path("absent").c_str(), SDL_MMAP_READ, SDL_MMAP_NORMAL), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_NO_SUCH_FILE));
    // UINT64_MAX stands for no file here: opening for reading must not create one.
    EXPECT_EQ(file_size(path("absent")), UINT64_MAX);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(MmapTest, MissingFileReadWriteIsCreatedEmpty) {
    SDL_MMap *mmap =
        SDL_mmap_open(path("new").c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_NORMAL);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    // Starts away from 0, so the 0 below must have been written by the call.
    Uint64 size = 99;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0);
    EXPECT_EQ(size, 0u);
    SDL_mmap_close(mmap);
    EXPECT_EQ(file_size(path("new")), 0u);
}

TEST_F(MmapTest, NullPathFailsWithSystemError) {
    EXPECT_EQ(SDL_mmap_open(nullptr, SDL_MMAP_READ, SDL_MMAP_NORMAL), nullptr);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the system's text open.
    EXPECT_EQ(sdl_error().rfind("Windows error: ", 0), 0u) << sdl_error();
}

TEST_F(MmapTest, PathIsKeptInUtf16) {
    SDL_MMap *mmap = SDL_mmap_open(write_file("b\xC3\xA9", "x").c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    std::u16string kept;
    // The two UTF-8 bytes C3 A9 must arrive as the single unit 00E9. The directory prefix is
    // widened byte by byte for the comparison, which needs an ASCII path.
    for (const WCHAR *unit = mmap->path; *unit != 0; unit++)
        kept += (char16_t)*unit;
    std::string prefix = path("");
    EXPECT_EQ(kept, std::u16string(prefix.begin(), prefix.end()) + u"b\u00e9");
    SDL_mmap_close(mmap);
}

} // namespace

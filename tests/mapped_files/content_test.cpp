// Bytes through spans: reading, writing back, flushing bounds and truncation.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

#include <cstring>

namespace {

// The term i * 7 alone repeats every 256 bytes, which would make all pages alike. Adding i / 251
// tells them apart: byte 0 is 0, while byte 4096 is 16. A span mapped at the wrong page therefore
// shows up in a comparison.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = (char)(i * 7 + i / 251);
    return bytes;
}

// The 17 bytes past the third page check that the span's length is the file's exact size and not a
// whole number of pages.
TEST_F(MmapTest, SpanReadsTheFile) {
    std::string content = pattern(3 * SDL_mmap_pagesize() + 17);
    SDL_MemSpan *span =
        SDL_mmap_mapfile(write_file("book", content).c_str(), SDL_MMAP_READ, SDL_MMAP_NORMAL);
    ASSERT_NE(span, nullptr) << sdl_error();
    ASSERT_EQ((size_t)span->length, content.size());
    EXPECT_EQ(std::string((const char *)span->data, span->length), content);
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
}

// The books are optional: file_size gives UINT64_MAX for a missing one, and the test is then
// skipped instead of failed.
TEST_F(MmapTest, SpanReadsARealBook) {
    std::string book = std::string(LECTOV_SHARED_BOOKS) + "/hongloumeng.txt";
    if (file_size(book) == UINT64_MAX)
        GTEST_SKIP() << "no shared books at " << LECTOV_SHARED_BOOKS;
    SDL_MemSpan *span = SDL_mmap_mapfile(book.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ(std::string((const char *)span->data, span->length), read_file(book));
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
}

// Offsets are given in pages, but a view may only start at a multiple of the allocation
// granularity, which is step pages. With 4 KiB pages and a granularity of 64 KiB, step is 16 and
// the two-page span covers file pages 16 and 17. The text then lands at file byte 17 * 4096 + 5 =
// 69637.
TEST_F(MmapTest, WrittenAndFlushedIsInTheFile) {
    Uint32 page = SDL_mmap_pagesize();
    Uint32 step = view_step();
    std::string content = pattern((2 * step + 2) * page);
    std::string name = write_file("book", content);
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    SDL_MemSpan *span = SDL_mmap(mmap, 2 * page, SDL_MMAP_READ | SDL_MMAP_WRITE, step);
    ASSERT_NE(span, nullptr) << sdl_error();
    memcpy(span->data + page + 5, "written", 7);
    // The flush starts at page 1 of the span, not of the file. Its 12 bytes cover the 5 skipped
    // ones and the 7 written.
    EXPECT_EQ(SDL_mmap_flush(span, 1, 12), 0) << sdl_error();
    content.replace((step + 1) * page + 5, 7, "written");
    // Read through a descriptor of our own, not the mapping.
    EXPECT_EQ(read_file(name), content);
    EXPECT_EQ(SDL_munmap(span), 0);
    SDL_mmap_close(mmap);
    EXPECT_EQ(read_file(name), content);
}

// Opening a file for writing alone is refused, but a view asked for with the write flag alone
// works on a file opened for both. The second span comes from the first one's owner and is
// unmapped before freefile is called on the first.
TEST_F(MmapTest, WriteOnlyViewFlagsStillWrite) {
    std::string name = write_file("book", "........");
    SDL_MemSpan *span = SDL_mmap_mapfile(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(span, nullptr) << sdl_error();
    SDL_MMap *owner = span->owner;
    SDL_MemSpan *writer = SDL_mmap(owner, 8, SDL_MMAP_WRITE, 0);
    ASSERT_NE(writer, nullptr) << sdl_error();
    memcpy(writer->data, "ABCD", 4);
    // A count of 0 is accepted and is no error.
    EXPECT_EQ(SDL_mmap_flush(writer, 0, 0), 0) << sdl_error();
    EXPECT_EQ(SDL_munmap(writer), 0);
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
    EXPECT_EQ(read_file(name), "ABCD....");
}

// The page size is known only at run time, so the table holds these markers and the test turns
// them into real counts. They lie at the bottom of the int range to stay clear of literal counts
// such as -5.
const int WHOLE = INT32_MIN;    // count = the span's length
const int REST = INT32_MIN + 1; // count = from the start to the span's end
const int REST_AND_ONE = INT32_MIN + 2;

// The offset is in pages and the count in bytes, as SDL_mmap_flush takes them.
struct FlushCase {
    const char *what;
    int length; // of the span
    int offset, count;
    const char *message; // null: flushed
};

class FlushBounds : public MmapTest, public testing::WithParamInterface<FlushCase> {};

// The file is always four pages long, longer than any span in the table, so a refusal must come
// from the span's length and not from the end of the file.
TEST_P(FlushBounds, GoesByTheSpanLength) {
    const FlushCase &c = GetParam();
    Uint32 page = SDL_mmap_pagesize();
    SDL_MMap *mmap = SDL_mmap_open(write_file("book", pattern(4 * page)).c_str(),
                                   SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    // A length of -3 becomes 3 * 4096 = 12288 bytes with 4 KiB pages.
    int length = c.length < 0 ? -c.length * (int)page : c.length;
    SDL_MemSpan *span = SDL_mmap(mmap, length, SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(span, nullptr) << sdl_error();
    int count = c.count;
    if (count == WHOLE)
        count = length;
    else if (count == REST || count == REST_AND_ONE)
        count = length - c.offset * (int)page + (count == REST_AND_ONE);
    // For a three-page span and offset 1, REST has become 12288 - 4096 = 8192, the largest count
    // that fits, and REST_AND_ONE 8193, the first that does not.
    int result = SDL_mmap_flush(span, c.offset, count);
    if (c.message == nullptr) {
        EXPECT_EQ(result, 0) << sdl_error();
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(sdl_error(), c.message);
    }
    EXPECT_EQ(SDL_munmap(span), 0);
    SDL_mmap_close(mmap);
}

// The start is judged before the end: an empty span with count 5 breaks both bounds but reports
// the start. A start equal to the length is already beyond, even for a count of 0. A negative
// offset is reported as a bad start, a negative count as a bad end.
const char *const BEYOND_START = "Offset is beyond end of segment";
const char *const BEYOND_END = "End goes beyond end of segment";

// Lengths below 0 count pages.
INSTANTIATE_TEST_SUITE_P(
    Table, FlushBounds,
    testing::Values(FlushCase{"whole_span", 1000, 0, WHOLE, nullptr},
                    FlushCase{"one_more", 1000, 0, 1001, BEYOND_END},
                    FlushCase{"zero_count", 1000, 0, 0, nullptr},
                    FlushCase{"rest_from_page_1", -3, 1, REST, nullptr},
                    FlushCase{"rest_from_page_1_plus_one", -3, 1, REST_AND_ONE, BEYOND_END},
                    FlushCase{"start_at_length", -2, 2, 0, BEYOND_START},
                    FlushCase{"start_past_length", -2, 3, 1, BEYOND_START},
                    FlushCase{"empty_span", 0, 0, 0, BEYOND_START},
                    FlushCase{"empty_span_count", 0, 0, 5, BEYOND_START},
                    FlushCase{"negative_offset", 1000, -1, 10, BEYOND_START},
                    FlushCase{"negative_count", 1000, 0, -5, BEYOND_END},
                    // 2^20 pages of 4 KiB wrap a signed 32-bit start to 0.
                    FlushCase{"start_would_wrap", 1000, 1 << 20, 10, BEYOND_START},
                    FlushCase{"start_would_go_negative", 1000, 1 << 19, 10, BEYOND_START}),
    [](const testing::TestParamInfo<FlushCase> &info) { return std::string(info.param.what); });

// When mapped_first is set, a span is made and released before the truncation, so the mapping
// object exists when the size changes.
struct TruncateCase {
    const char *what;
    bool mapped_first;
    Uint64 new_size;
};

class Truncation : public MmapTest, public testing::WithParamInterface<TruncateCase> {};

TEST_P(Truncation, RoundTrip) {
    const TruncateCase &c = GetParam();
    std::string content = pattern(3 * SDL_mmap_pagesize() + 1);
    std::string name = write_file("book", content);
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    if (c.mapped_first) {
        // Unmapping the last span does not close the mapping object; it stays held, and the
        // truncation has to deal with it.
        ASSERT_EQ(SDL_munmap(SDL_mmap(mmap, -1, SDL_MMAP_READ, 0)), 0);
        ASSERT_NE(mmap->mapping, INVALID_HANDLE_VALUE);
    }
    // Whichever handle was held before, a successful truncation leaves the file handle open and no
    // mapping object, so the next span gets one made for the new size.
    ASSERT_EQ(SDL_mmap_truncate(mmap, c.new_size), 0) << sdl_error();
    EXPECT_NE(mmap->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mmap->mapping, INVALID_HANDLE_VALUE);
    Uint64 size = 0;
    ASSERT_EQ(SDL_mmap_len(mmap, &size), 0) << sdl_error();
    EXPECT_EQ(size, c.new_size);
    EXPECT_EQ(file_size(name), c.new_size);
    // The kept part must be unchanged and any growth must read as zeros. For 20000, the 12289
    // bytes of the pattern are followed by 7711 zeros.
    std::string expected = content.substr(0, c.new_size);
    expected.resize(c.new_size, '\0');
    // An empty file has no bytes to map, so size 0 is checked by length and content alone.
    if (c.new_size > 0) {
        SDL_MemSpan *span = SDL_mmap(mmap, -1, SDL_MMAP_READ, 0);
        ASSERT_NE(span, nullptr) << sdl_error();
        EXPECT_EQ((Uint64)span->length, c.new_size);
        EXPECT_EQ(std::string((const char *)span->data, span->length), expected);
        EXPECT_EQ(SDL_munmap(span), 0);
    }
    SDL_mmap_close(mmap);
    EXPECT_EQ(read_file(name), expected);
}

// With 4 KiB pages, 4097 ends one byte into the second page, which checks that the size is not
// rounded.
INSTANTIATE_TEST_SUITE_P(Table, Truncation,
                         testing::Values(TruncateCase{"shorter", false, 100},
                                         TruncateCase{"longer", false, 5 * 4096 + 3},
                                         TruncateCase{"to_zero", false, 0},
                                         TruncateCase{"mapped_shorter", true, 4097},
                                         TruncateCase{"mapped_longer", true, 20000}),
                         [](const testing::TestParamInfo<TruncateCase> &info) {
                             return std::string(info.param.what);
                         });

// The file does not exist yet: opening for reading and writing creates it with no bytes, and the
// truncation then gives it its size.
TEST_F(MmapTest, CreatedEmptyThenTruncated) {
    std::string name = path("new");
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    EXPECT_EQ(SDL_mmap_truncate(mmap, 4096), 0) << sdl_error();
    Uint64 size = 0;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0);
    EXPECT_EQ(size, 4096u);
    SDL_mmap_close(mmap);
    EXPECT_EQ(file_size(name), 4096u);
}

TEST_F(MmapTest, TruncateRefusedWhileSpanLive) {
    std::string name = write_file("book", pattern(5000));
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr);
    SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
    ASSERT_NE(span, nullptr);
    // Kept for comparison: a refused truncation must leave the mapping object, the span count and
    // the file size as they were.
    HANDLE mapping = mmap->mapping;
    EXPECT_EQ(SDL_mmap_truncate(mmap, 10), -1);
    EXPECT_EQ(sdl_error(), "Cannot truncate, mappings still exist\n");
    EXPECT_EQ(mmap->spans, 1);
    EXPECT_EQ(mmap->mapping, mapping);
    EXPECT_EQ(span->owner, mmap);
    EXPECT_EQ(file_size(name), 5000u);
    EXPECT_EQ(SDL_munmap(span), 0);
    SDL_mmap_close(mmap);
}

// The size of a file opened read-only cannot be set; that is not success.
TEST_F(MmapTest, TruncateOfReadOnlyFileFails) {
    std::string name = write_file("book", pattern(5000));
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(mmap, nullptr);
    EXPECT_EQ(SDL_mmap_truncate(mmap, 10), -1);
    EXPECT_EQ(sdl_error(), system_error(system_read_only_resize()));
    EXPECT_EQ(file_size(name), 5000u);
    Uint64 size = 0;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0);
    EXPECT_EQ(size, 5000u);
    SDL_mmap_close(mmap);
}

// The position moved to a low word of all ones is no failure.
TEST_F(MmapTest, TruncateToLowWordAllOnes) {
    std::string name = path("huge");
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr);
    // The size is 8 GiB - 1, whose low 32 bits equal the value SetFilePointer returns on failure.
    // Only the last error tells the two apart.
    int result = SDL_mmap_truncate(mmap, 0x1FFFFFFFFu);
    // Some file systems cannot hold a file of this size; that refusal skips the test, while any
    // other error fails it.
    if (result != 0 && sdl_error() == system_error(SYSTEM_FILE_TOO_LARGE))
        GTEST_SKIP() << "no sparse file of 8 GiB here";
    EXPECT_EQ(result, 0) << sdl_error();
    EXPECT_EQ(file_size(name), 0x1FFFFFFFFu);
    SDL_mmap_close(mmap);
}

TEST_F(MmapTest, TruncateToNegativeFilePositionFails) {
    std::string name = write_file("book", "abc");
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr);
    // Taken as a signed 64-bit position, UINT64_MAX is -1, which the system refuses before the
    // size changes.
    EXPECT_EQ(SDL_mmap_truncate(mmap, UINT64_MAX), -1);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_INVALID_ARGUMENT));
    EXPECT_EQ(file_size(name), 3u);
    SDL_mmap_close(mmap);
}

} // namespace

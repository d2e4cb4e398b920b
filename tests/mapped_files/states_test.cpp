// The file state and the mapped state, and what each operation does in them.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

#include <cstring>

namespace {

// Takes one open file through its two states and checks what measuring, mapping, flushing and
// closing do in them. The fixture opens a patterned file read-only, so it starts out holding a
// file handle; the first mapping trades that for a mapping object, which stays even after the last
// span is gone. A negative span length needs the file's size, so it works only before that trade,
// while explicit lengths work on both sides of it. The tests read the handles and span count of
// the shared SDL_MMap directly and compare mapped bytes with the content kept in memory.
const char *const FILE_OPS = "Cannot do file ops, mappings still exist";

class States : public MmapTest {
  protected:
    void SetUp() override {
        MmapTest::SetUp();
        page = SDL_mmap_pagesize();
        step = view_step();
        // Three whole view steps and a tail of 100 bytes: with 4 KiB pages and a step of 16 that
        // is 3 * 65536 + 100 = 196708 bytes, so the last valid view offset leaves a partly filled
        // page.
        content = std::string(3 * step * page + 100, 'a');
        // The alphabet's length does not divide a page, so neighbouring pages start with different
        // letters (byte 4096 is 'o', byte 65536 is 'q') and a view that is off by a page shows up
        // in the comparison.
        for (size_t i = 0; i < content.size(); i++)
            content[i] = (char)('a' + i % 26);
        name = write_file("book", content);
        mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
        ASSERT_NE(mmap, nullptr) << sdl_error();
    }
    void TearDown() override {
        // Closed before the base class removes the directory, since Windows does not delete a file
        // that is still held open. A test that closed the file itself leaves null here, which the
        // close accepts.
        SDL_mmap_close(mmap);
        MmapTest::TearDown();
    }
    // Exactly one of the two handles is valid in either state, so both are tested: holding both or
    // neither counts as neither state.
    bool in_file_state() const {
        return mmap->file != INVALID_HANDLE_VALUE && mmap->mapping == INVALID_HANDLE_VALUE;
    }
    bool in_mapped_state() const {
        return mmap->file == INVALID_HANDLE_VALUE && mmap->mapping != INVALID_HANDLE_VALUE;
    }

    Uint32 page = 0;
    Uint32 step = 0; // pages from one view offset to the next
    std::string content, name;
    SDL_MMap *mmap = nullptr;
};

TEST_F(States, FileStateGivesTheLength) {
    ASSERT_TRUE(in_file_state());
    Uint64 size = 0;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0);
    EXPECT_EQ(size, content.size());
}

TEST_F(States, LiveSpanRefusesFileOps) {
    SDL_MemSpan *span = SDL_mmap(mmap, 10, SDL_MMAP_READ, 0);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_TRUE(in_mapped_state());
    // A marker value: a failed length query must leave the caller's variable as it was.
    Uint64 size = 77;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), -1);
    EXPECT_EQ(sdl_error(), FILE_OPS);
    EXPECT_EQ(size, 77u);
    // The negative length has to ask for the file's size, so it meets the same refusal as the
    // query above, and the live span stays the only one counted.
    EXPECT_EQ(SDL_mmap(mmap, -1, SDL_MMAP_READ, 0), nullptr);
    EXPECT_EQ(sdl_error(), FILE_OPS);
    EXPECT_EQ(mmap->spans, 1);
    EXPECT_EQ(SDL_munmap(span), 0);
}

TEST_F(States, MappedStateLengthFailsWithSystemError) {
    // If the mapping failed, the unmap would get null and return -1, so this one assertion covers
    // both calls.
    ASSERT_EQ(SDL_munmap(SDL_mmap(mmap, 10, SDL_MMAP_READ, 0)), 0);
    ASSERT_TRUE(in_mapped_state());
    Uint64 size = 77;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), -1);
    // With no span left the refusal for live mappings no longer applies; the query goes through to
    // the system, which rejects the file handle that was given up.
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_BAD_HANDLE));
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(SDL_mmap(mmap, -1, SDL_MMAP_READ, 0), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_BAD_HANDLE));
    // A known length still maps through the mapping object that was kept.
    SDL_MemSpan *span = SDL_mmap(mmap, 5, SDL_MMAP_READ, step);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ(std::string((const char *)span->data, 5), content.substr(step * page, 5));
    EXPECT_EQ(SDL_munmap(span), 0);
}

TEST_F(States, SpansShareOneMappingObject) {
    // The negative length is possible here because nothing has been mapped yet; the second span
    // must state its length.
    SDL_MemSpan *first = SDL_mmap(mmap, -1, SDL_MMAP_READ, 0);
    ASSERT_NE(first, nullptr) << sdl_error();
    HANDLE mapping = mmap->mapping;
    SDL_MemSpan *second = SDL_mmap(mmap, 100, SDL_MMAP_READ, 2 * step);
    ASSERT_NE(second, nullptr) << sdl_error();
    EXPECT_EQ(mmap->mapping, mapping);
    EXPECT_EQ(mmap->spans, 2);
    EXPECT_EQ(first->owner, mmap);
    EXPECT_EQ(second->owner, mmap);
    EXPECT_EQ(std::string((const char *)second->data, 100), content.substr(2 * step * page, 100));
    EXPECT_EQ(SDL_munmap(first), 0);
    EXPECT_EQ(SDL_munmap(second), 0);
    // Dropping the last span brings the count to 0 but neither releases the mapping object nor
    // brings back the file handle.
    EXPECT_EQ(mmap->spans, 0);
    EXPECT_EQ(mmap->mapping, mapping);
    EXPECT_TRUE(in_mapped_state());
}

// Only the sign of length matters: the rows with 1 have their true length worked out from the
// content in the test.
struct RestCase {
    const char *what;
    Uint64 offset; // in view steps
    Sint64 length; // -1: "File too large to fit in address space"
};

class RestOfFile : public States, public testing::WithParamInterface<RestCase> {};

TEST_P(RestOfFile, NegativeLengthMapsToTheEnd) {
    const RestCase &c = GetParam();
    // From view steps to pages, the unit in which SDL_mmap takes its offset.
    Uint64 offset = c.offset * step;
    SDL_MemSpan *span = SDL_mmap(mmap, -1, SDL_MMAP_READ, offset);
    if (c.length < 0) {
        EXPECT_EQ(span, nullptr);
        EXPECT_EQ(sdl_error(), "File too large to fit in address space");
        // The refusal comes before a mapping object is made, so the file handle is still there.
        EXPECT_TRUE(in_file_state());
        return;
    }
    ASSERT_NE(span, nullptr) << sdl_error();
    // With 4 KiB pages, offset_1 leaves 196708 - 65536 = 131172 bytes and last_page leaves 196708
    // - 196608 = 100. beyond_end would start at 262144, past the end, and is refused.
    Sint64 expected = (Sint64)content.size() - (Sint64)(offset * page);
    EXPECT_EQ(span->length, expected);
    EXPECT_EQ(span->offset, offset);
    EXPECT_EQ(span->pagesize, page);
    EXPECT_EQ(std::string((const char *)span->data, span->length), content.substr(offset * page));
    EXPECT_EQ(SDL_munmap(span), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RestOfFile,
                         testing::Values(RestCase{"offset_0", 0, 1}, RestCase{"offset_1", 1, 1},
                                         RestCase{"last_page", 3, 1}, RestCase{"beyond_end", 4, -1},
                                         RestCase{"far_beyond", 1u << 20, -1}),
                         [](const testing::TestParamInfo<RestCase> &info) {
                             return std::string(info.param.what);
                         });

// Windows maps views only at multiples of its allocation granularity, and the
// stand-in does as Windows does: a view off it is the system's refusal.
TEST_F(States, SystemRefusesViewsOffTheGranularity) {
    // Were a step just one page, the offset tried below would be a valid one and nothing would be
    // refused.
    ASSERT_GT(step, 1u);
    // Makes the mapping object without a span, so that the system's own view call can be tried on
    // it directly.
    ASSERT_EQ(create_mapping(mmap), 0) << sdl_error();
    EXPECT_EQ(MapViewOfFile(mmap->mapping, FILE_MAP_READ, 0, page, 0), nullptr);
    EXPECT_EQ(GetLastError(), SYSTEM_MAP_ALIGNMENT);
    LPVOID view = MapViewOfFile(mmap->mapping, FILE_MAP_READ, 0, step * page, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(UnmapViewOfFile(view));
}

// A span starts at any page all the same: its view starts at the granule at or
// below it, and data points at the page asked for.
class AnyPage : public States, public testing::WithParamInterface<Uint64> {};

TEST_P(AnyPage, SpanStartsAtThePageAskedFor) {
    Uint64 offset = GetParam();
    // Keeps the 100 bytes compared below inside the file; page 17 needs 69632 + 100 = 69732 of the
    // 196708 bytes at 4 KiB pages.
    ASSERT_LT(offset * page + 100, content.size());
    SDL_MemSpan *whole = SDL_mmap(mmap, -1, SDL_MMAP_READ, 0);
    SDL_MemSpan *rest = SDL_mmap(mmap, -1, SDL_MMAP_READ, offset);
    ASSERT_NE(whole, nullptr) << sdl_error();
    EXPECT_EQ(rest, nullptr) << "a negative length while a span is live";
    SDL_MemSpan *span = SDL_mmap(mmap, 100, SDL_MMAP_READ, offset);
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ(span->offset, offset);
    // The data pointer is moved on from the view's start by whole pages, so it stays aligned to a
    // page.
    EXPECT_EQ((uintptr_t)span->data % page, 0u);
    EXPECT_EQ(std::string((const char *)span->data, 100), content.substr(offset * page, 100));
    EXPECT_EQ(mmap->spans, 2);
    EXPECT_EQ(SDL_munmap(span), 0) << "unmapped from its view's own start";
    EXPECT_EQ(SDL_munmap(whole), 0);
    EXPECT_EQ(mmap->spans, 0);
}

TEST_P(AnyPage, NegativeLengthReachesTheEnd) {
    Uint64 offset = GetParam();
    SDL_MemSpan *span = SDL_mmap(mmap, -1, SDL_MMAP_READ, offset);
    ASSERT_NE(span, nullptr) << sdl_error();
    ASSERT_EQ(span->length, (Sint32)(content.size() - offset * page));
    EXPECT_EQ(std::string((const char *)span->data, span->length), content.substr(offset * page));
    EXPECT_EQ(SDL_munmap(span), 0);
}

TEST_P(AnyPage, WrittenSpanFlushesItsOwnBytes) {
    Uint64 offset = GetParam();
    // The fixture's handle is read-only, so the file is opened again for writing in the same
    // field, where TearDown will find it if an assertion ends the test early.
    SDL_mmap_close(mmap);
    mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    SDL_MemSpan *span = SDL_mmap(mmap, 2 * page, SDL_MMAP_READ | SDL_MMAP_WRITE, offset);
    ASSERT_NE(span, nullptr) << sdl_error();
    memcpy(span->data, "HEAD", 4);
    memcpy(span->data + page, "NEXT", 4);
    EXPECT_EQ(SDL_mmap_flush(span, 0, 4), 0) << sdl_error();
    // This flush starts one page into the span, where NEXT was put, so the span's own start and
    // the page within it both have to be counted from the right place.
    EXPECT_EQ(SDL_mmap_flush(span, 1, 4), 0) << sdl_error();
    EXPECT_EQ(SDL_munmap(span), 0);
    SDL_mmap_close(mmap);
    // Already closed; null keeps TearDown from closing it a second time.
    mmap = nullptr;
    std::string expected = content;
    expected.replace(offset * page, 4, "HEAD");
    expected.replace((offset + 1) * page, 4, "NEXT");
    EXPECT_EQ(read_file(name), expected);
}

// With 16 pages to a step, pages 1 and 3 lie in the first granule and 17 is one page into the
// second, so the view's start is zero in some cases and not in the other.
INSTANTIATE_TEST_SUITE_P(Pages, AnyPage, testing::Values(1, 3, 17),
                         [](const testing::TestParamInfo<Uint64> &info) {
                             return "page_" + std::to_string(info.param);
                         });

TEST_F(States, ViewFlagsZeroIsRefusedBySystem) {
    if (system_grants_view_without_access())
        GTEST_SKIP() << "this system makes a view that was asked for no access";
    EXPECT_EQ(SDL_mmap(mmap, 10, 0, 0), nullptr);
    // Searching backwards from position 0 matches only at the very start, so this checks the
    // prefix and leaves the system's code open.
    EXPECT_EQ(sdl_error().rfind("Windows error: ", 0), 0u) << sdl_error();
    EXPECT_EQ(mmap->spans, 0);
}

TEST_F(States, WriteViewOfReadOnlyFileIsRefused) {
    // The fixture opened the file for reading only, so the view asks for more access than the
    // mapping object can give.
    EXPECT_EQ(SDL_mmap(mmap, 10, SDL_MMAP_READ | SDL_MMAP_WRITE, 0), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_ACCESS_DENIED));
    EXPECT_TRUE(in_mapped_state()) << "the mapping object made before the view stays";
    EXPECT_EQ(mmap->spans, 0);
}

TEST_F(States, EmptyFileIsRefusedAtTheMapping) {
    // Opening an empty file succeeds; the failure comes only when a mapping object is asked for,
    // and the file state is kept.
    SDL_MMap *empty = SDL_mmap_open(write_file("empty", "").c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(empty, nullptr) << sdl_error();
    EXPECT_EQ(SDL_mmap(empty, -1, SDL_MMAP_READ, 0), nullptr);
    EXPECT_EQ(sdl_error(), system_error(SYSTEM_EMPTY_FILE));
    EXPECT_NE(empty->file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(empty->mapping, INVALID_HANDLE_VALUE);
    SDL_mmap_close(empty);
    EXPECT_EQ(SDL_mmap_mapfile(path("empty").c_str(), SDL_MMAP_READ, 0), nullptr);
}

TEST_F(MmapTest, CloseReleasesTheOneHandleOfEitherState) {
    std::string name = write_file("book", "text");
    int before = open_descriptors();
    SDL_MMap *never_mapped = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    SDL_MMap *mapped = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(never_mapped, nullptr);
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(SDL_munmap(SDL_mmap(mapped, 4, SDL_MMAP_READ, 0)), 0);
    // Two open files in different states add two handles, not three: the mapped one gave up its
    // file handle when it got its mapping object.
    EXPECT_EQ(open_descriptors(), before + 2);
    SDL_mmap_close(never_mapped);
    EXPECT_EQ(open_descriptors(), before + 1);
    SDL_mmap_close(mapped);
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(MmapTest, NullArguments) {
    // A marker text that tells the calls which fail silently from those which set a message of
    // their own.
    SDL_SetError("untouched");
    SDL_mmap_close(nullptr);
    EXPECT_EQ(SDL_mmap_freefile(nullptr), -1);
    EXPECT_EQ(sdl_error(), "untouched");
    EXPECT_EQ(SDL_munmap(nullptr), -1);
    EXPECT_EQ(sdl_error(), "NULL memory span");
    // Unlike the -1 of the calls above, a null file is reported here as 1.
    EXPECT_EQ(SDL_mmap_truncate(nullptr, 0), 1);
    EXPECT_EQ(sdl_error(), "NULL mmap");
}

} // namespace

// The 1 GiB bound on spans whose length the library works out, on sparse files.
#include "tests/mapped_files/mmap_fixture.h"
#include "tests/support/system_test.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

const Uint64 GIB = 0x40000000u;

TEST(Bounds, MaxChunkIsOneGibWithHighWordZero) {
    Uint64 chunk = SDL_mmap_maxchunk();
    EXPECT_EQ(chunk, GIB);
    EXPECT_EQ(chunk >> 32, 0u);
}

struct BoundCase {
    const char *what;
    Uint64 size;
    bool maps;
};

class MapFileBound : public MmapTest, public testing::WithParamInterface<BoundCase> {};

TEST_P(MapFileBound, WholeFileShortcut) {
    const BoundCase &c = GetParam();
    std::string name = sparse_file("big", c.size);
    int before = open_descriptors();
    SDL_MemSpan *span = SDL_mmap_mapfile(name.c_str(), SDL_MMAP_READ, SDL_MMAP_RANDOM);
    if (!c.maps) {
        EXPECT_EQ(span, nullptr);
        EXPECT_EQ(sdl_error(), "File length greater than maximum mappable size");
        EXPECT_EQ(open_descriptors(), before) << "nothing may stay open";
        return;
    }
    ASSERT_NE(span, nullptr) << sdl_error();
    EXPECT_EQ((Uint64)span->length, c.size);
    EXPECT_EQ(span->offset, 0u);
    EXPECT_EQ(span->data[0], 0);
    EXPECT_EQ(span->data[c.size - 1], 0);
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
    EXPECT_EQ(open_descriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, MapFileBound,
                         testing::Values(BoundCase{"exactly_1_gib", GIB, true},
                                         BoundCase{"one_byte_over", GIB + 1, false},
                                         BoundCase{"one_byte_under", GIB - 1, true},
                                         BoundCase{"beyond_4_gib", (Uint64)1 << 33, false}),
                         [](const testing::TestParamInfo<BoundCase> &info) {
                             return std::string(info.param.what);
                         });

struct RestBoundCase {
    const char *what;
    Uint64 size;
    Uint64 offset; // in view steps
    bool maps;
};

class RestBound : public MmapTest, public testing::WithParamInterface<RestBoundCase> {};

TEST_P(RestBound, NegativeLength) {
    const RestBoundCase &c = GetParam();
    SDL_MMap *mmap = SDL_mmap_open(sparse_file("big", c.size).c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    Uint64 offset = c.offset * view_step();
    SDL_MemSpan *span = SDL_mmap(mmap, -1, SDL_MMAP_READ, offset);
    if (c.maps) {
        ASSERT_NE(span, nullptr) << sdl_error();
        EXPECT_EQ((Uint64)span->length, c.size - offset * SDL_mmap_pagesize());
        EXPECT_EQ(SDL_munmap(span), 0);
    } else {
        EXPECT_EQ(span, nullptr);
        EXPECT_EQ(sdl_error(), "File too large to fit in address space");
    }
    SDL_mmap_close(mmap);
}

INSTANTIATE_TEST_SUITE_P(Table, RestBound,
                         testing::Values(RestBoundCase{"rest_exactly_1_gib", GIB, 0, true},
                                         RestBoundCase{"rest_one_byte_over", GIB + 1, 0, false},
                                         RestBoundCase{"offset_brings_it_under", GIB + 1, 1, true}),
                         [](const testing::TestParamInfo<RestBoundCase> &info) {
                             return std::string(info.param.what);
                         });

// A size whose low word is all ones is a size, not a failure of the query.
TEST_F(MmapTest, LengthWithLowWordAllOnes) {
    std::string name = sparse_file("huge", 0xFFFFFFFFu);
    if (file_size(name) != 0xFFFFFFFFu)
        GTEST_SKIP() << "no sparse file of 4 GiB here";
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    Uint64 size = 0;
    EXPECT_EQ(SDL_mmap_len(mmap, &size), 0) << sdl_error();
    EXPECT_EQ(size, 0xFFFFFFFFu);
    SDL_mmap_close(mmap);
}

// Spans of a file beyond 4 GiB: past 4 GiB the view shows the bytes at its own
// 64-bit offset, and a view whose extent (from its offset to the end of the
// file) does not fit the address space is refused, not cut to the extent's
// low word.
struct FarSpanCase {
    const char *what;
    Uint64 offset; // bytes, a multiple of the allocation granularity
    bool maps;     // else refused for want of address space
};

class FarSpan : public MmapTest, public testing::WithParamInterface<FarSpanCase> {};

// Whether the system's own mmap shows the bytes at offset of the file: qemu's
// user-mode emulation (7.2 at least) cuts a 32-bit guest's offsets to 32 bits.
bool system_maps_at(const std::string &name, Uint64 offset) {
#ifdef _WIN32
    (void)name;
    (void)offset;
    return true;
#else
    int fd = open(name.c_str(), O_RDONLY);
    void *view = mmap(nullptr, 3, PROT_READ, MAP_SHARED, fd, (off_t)offset);
    bool right = view != MAP_FAILED && memcmp(view, "far", 3) == 0;
    if (view != MAP_FAILED)
        munmap(view, 3);
    close(fd);
    return right;
#endif
}

TEST_P(FarSpan, ShowsItsOwnBytesOrIsRefused) {
    const FarSpanCase &c = GetParam();
    const Uint64 size = ((Uint64)1 << 32) + 2 * SDL_mmap_pagesize();
    std::string name = sparse_file("far", size);
    if (file_size(name) != size)
        GTEST_SKIP() << "no sparse file beyond 4 GiB here";
    ASSERT_TRUE(write_file_at(name, c.offset, "far"));
    if (c.maps && !system_maps_at(name, c.offset))
        GTEST_SKIP() << "the system's mmap does not reach offset " << c.offset;
    SDL_MMap *mmap = SDL_mmap_open(name.c_str(), SDL_MMAP_READ, 0);
    ASSERT_NE(mmap, nullptr) << sdl_error();
    SDL_MemSpan *span = SDL_mmap(mmap, 3, SDL_MMAP_READ, c.offset / SDL_mmap_pagesize());
    if (c.maps) {
        ASSERT_NE(span, nullptr) << sdl_error();
        EXPECT_EQ(std::string((const char *)span->data, 3), "far");
        EXPECT_EQ(SDL_mmap_flush(span, 0, 3), 0) << sdl_error();
        EXPECT_EQ(SDL_munmap(span), 0);
    } else {
        EXPECT_EQ(span, nullptr);
        EXPECT_EQ(sdl_error(), system_error(SYSTEM_NO_ADDRESS_SPACE));
    }
    SDL_mmap_close(mmap);
}

const bool WIDE_ADDRESSES = sizeof(size_t) > 4;

INSTANTIATE_TEST_SUITE_P(
    Table, FarSpan,
    testing::Values(FarSpanCase{"past_4_gib", (Uint64)1 << 32, true},
                    FarSpanCase{"whole_file_from_the_start", 0, WIDE_ADDRESSES},
                    FarSpanCase{"across_4_gib", ((Uint64)1 << 32) - 65536, true}),
    [](const testing::TestParamInfo<FarSpanCase> &info) { return std::string(info.param.what); });

} // namespace

// Pagination's use of the heap, watched through the linker's --wrap of
// malloc, realloc and free: the table's growth, its final size, and what is
// left allocated when memory runs out.
#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

extern "C" {
// The linker's --wrap turns calls to malloc into calls to __wrap_malloc and gives the original
// allocator the name __real_malloc, and likewise for realloc and free. C linkage keeps these names
// unmangled, as the linker needs them.
void *__real_malloc(size_t size);
void *__real_realloc(void *block, size_t size);
void __real_free(void *block);
}

namespace {

// Only allocations made while a Watch is active are counted.
struct Watch {
    // The hooks turn this off while they work, so that memory the map takes for its own nodes is
    // neither counted nor recorded.
    bool active = false;
    int calls = 0;
    // With -1 no call fails, since calls starts at 0 and only rises.
    int fail_at = -1; // the call that gets null, counting from 0
    // Blocks not yet freed, each with the size last asked for.
    std::map<void *, size_t> live;
};
Watch watch;

void *watched(void *block, size_t size) {
    if (block != nullptr)
        watch.live[block] = size;
    return block;
}

} // namespace

extern "C" {
void *__wrap_malloc(size_t size) {
    if (!watch.active)
        return __real_malloc(size);
    watch.active = false;
    // The index is compared before it is raised: with fail_at 0 the first call gets null. A call
    // made to fail still counts.
    void *block = watch.calls++ == watch.fail_at ? nullptr : watched(__real_malloc(size), size);
    watch.active = true;
    return block;
}

void *__wrap_realloc(void *old, size_t size) {
    if (!watch.active)
        return __real_realloc(old, size);
    watch.active = false;
    void *block = nullptr;
    // A call made to fail leaves the old block allocated and in live, as realloc itself does, so
    // the caller still has to free it.
    if (watch.calls++ != watch.fail_at) {
        block = __real_realloc(old, size);
        // The old address goes before the new one is recorded. A block resized in place keeps its
        // address, and the other order would erase the entry just made.
        if (block != nullptr && old != nullptr)
            watch.live.erase(old);
        watched(block, size);
    }
    watch.active = true;
    return block;
}

void __wrap_free(void *block) {
    if (watch.active && block != nullptr) {
        watch.active = false;
        watch.live.erase(block);
        watch.active = true;
    }
    __real_free(block);
}
}

namespace {

// Pages of 20 bytes each on a 10 x 2 grid.
std::string pages_of_text(int pages) {
    // Each page is 19 characters and a form feed, so page i, counted from 0, starts at byte 20 *
    // i.
    std::string text;
    for (int i = 0; i < pages; ++i)
        text += "abcd efgh ijkl mnop\f";
    return text;
}

class PaginateHeap : public ::testing::Test {
  protected:
    void SetUp() override {
        grid = grid_open(readable_font().data(), 10, 2);
        ASSERT_NE(grid.ctx, nullptr);
    }
    void TearDown() override {
        grid_close(grid);
    }

    // Watches paginate alone and leaves watch readable afterwards. The caller frees the table;
    // that later free is not watched, so live still shows the table.
    Sint32 *watched_paginate(const std::string &text, int fail_at) {
        SDL_MemSpan span = span_over(text);
        watch = Watch();
        watch.fail_at = fail_at;
        watch.active = true;
        Sint32 *table = paginate(grid.ctx, &span);
        watch.active = false;
        return table;
    }

    Grid grid;
};

TEST_F(PaginateHeap, TableHasExactlyOneElementPerPageAndTheCount) {
    for (int pages : {1, 2, 63, 64, 65, 1000}) {
        SCOPED_TRACE(pages);
        Sint32 *table = watched_paginate(pages_of_text(pages), -1);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0], pages);
        ASSERT_EQ(watch.live.size(), 1u);
        EXPECT_EQ(watch.live.begin()->first, (void *)table);
        // One page takes two elements: the count and one start.
        EXPECT_EQ(watch.live.begin()->second, (size_t)(pages + 1) * sizeof(Sint32));
        free(table);
    }
}

TEST_F(PaginateHeap, GrowthIsGeometric) {
    Sint32 *table = watched_paginate(pages_of_text(100000), -1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 100000);
    EXPECT_LT(watch.calls, 20) << "the table grows once per page";
    free(table);
}

TEST_F(PaginateHeap, NoTableForAnEmptySpan) {
    EXPECT_EQ(watched_paginate("", -1), nullptr);
    // An empty span must not reach the allocator at all. A lone byte order mark may, but must
    // leave nothing behind.
    EXPECT_EQ(watch.calls, 0);
    EXPECT_EQ(watched_paginate("\xEF\xBB\xBF", -1), nullptr);
    EXPECT_TRUE(watch.live.empty());
}

// Every allocation in turn fails; whatever comes back, nothing is lost.
TEST_F(PaginateHeap, MemoryExhaustedAtEachAllocation) {
    std::string text = pages_of_text(300);
    // A run without failures tells how many calls there are to fail in turn.
    free(watched_paginate(text, -1));
    int calls = watch.calls;
    ASSERT_GT(calls, 2);
    for (int fail_at = 0; fail_at < calls; ++fail_at) {
        SCOPED_TRACE(fail_at);
        grid.ctx->flags = CHARACTRON_DRAW | 0x3;
        Sint32 *table = watched_paginate(text, fail_at);
        EXPECT_EQ(grid.ctx->flags, CHARACTRON_DRAW | 0x3);
        // The last call only trims the finished table. Any earlier failure must give null.
        if (fail_at < calls - 1) {
            EXPECT_EQ(table, nullptr);
            EXPECT_TRUE(watch.live.empty()) << "the table built so far was not freed";
        } else {
            // Giving memory back failed: the larger block is still the whole table.
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table[0], 300);
            EXPECT_EQ(table[300], 299 * 20);
            EXPECT_EQ(watch.live.size(), 1u);
        }
        free(table);
    }
}

} // namespace

// Inputs the layout fuzzer (tests/fuzz/fuzz_layout.cpp) found, kept as
// regression cases with the same checks: the page-table properties, and each
// page laid out again from its start ending where the next one begins.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

namespace {

struct Found {
    const char *name;
    int columns, rows;
    std::string text;
};

Sint32 page_end(Charactron *ctx, const SDL_MemSpan &span, Sint32 start, Uint32 flags) {
    ctx->flags = flags;
    Sint32 end = span.length;
    layout_page(ctx, &span, &start, &end);
    return end;
}

class FuzzFound : public ::testing::TestWithParam<Found> {};

TEST_P(FuzzFound, PagesChainFromStartToEnd) {
    const Found &found = GetParam();
    Grid grid = grid_open(readable_font().data(), found.columns, found.rows);
    ASSERT_NE(grid.ctx, nullptr);
    SDL_MemSpan span = span_over(found.text);
    Sint32 *pages = paginate(grid.ctx, &span);
    ASSERT_NE(pages, nullptr);
    Sint32 n = pages[0];
    ASSERT_GE(n, 1);
    EXPECT_EQ(pages[1], 0);
    for (Sint32 i = 1; i <= n; i++) {
        SCOPED_TRACE(i);
        if (i < n) {
            EXPECT_LT(pages[i], pages[i + 1]);
        }
        EXPECT_LT(pages[i], span.length);
        Sint32 drawn = page_end(grid.ctx, span, pages[i], CHARACTRON_DRAW);
        EXPECT_EQ(page_end(grid.ctx, span, pages[i], 0), drawn);
        if (i < n) {
            EXPECT_EQ(drawn, pages[i + 1]);
        } else {
            Uint32 pos = (Uint32)drawn;
            EXPECT_EQ(utf8_next(span.data, &pos, (Uint32)span.length), -1)
                << "the last page ends at " << drawn << " of " << span.length;
        }
    }
    free(pages);
    grid_close(grid);
}

const Found FOUND[] = {
    // A plain word of 64 bytes or more: the measuring fast path took the
    // trailing zeros of an all-zero mask (undefined; UBSan: "passing zero to
    // ctz()").
    {"plain_word_of_64_bytes_3x1", 3, 1,
     "ab cd " + std::string(120, 'W') + "\xE4\xB8\xAD\xE4\xB8\xAD\x01\f\f e\xC2\xA0\x80"},
    {"plain_word_of_64_bytes_45x24", 45, 24, std::string(64, 'x') + " y " + std::string(200, 'z')},
};

INSTANTIATE_TEST_SUITE_P(Layout, FuzzFound, ::testing::ValuesIn(FOUND),
                         [](const ::testing::TestParamInfo<Found> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

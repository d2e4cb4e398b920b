// Pagination over a real mapped file gives the pages behind it back to the
// system: the table must be the one of the same bytes in the heap, the bytes
// must still read back afterwards (from the file), a heap span must never be
// touched, and bytes written through a writable view must not be lost.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/text_engine/layout_grid.h"

namespace {

// Tens of MiB of words and separators, so that pagination passes over many
// release steps and pages do not repeat in step with them.
std::string book_text(size_t size) {
    static const char *const words[] = {
        "the", "prince",       "said",         "Natasha",           "and", "of",   "Moscow", "wide",
        "a",   "long-awaited", "\xE6\x96\x87", "\xC3\xA9t\xC3\xA9", "war", "peace"};
    std::string text;
    text.reserve(size + 64);
    unsigned seed = 12345;
    while (text.size() < size) {
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % (sizeof words / sizeof *words)];
        unsigned gap = (seed >> 8) % 64;
        text += gap == 0 ? "\n\n" : gap == 1 ? "\f" : gap < 6 ? "\n" : " ";
    }
    text.resize(size);
    return text;
}

class MappedPagination : public ::testing::Test {
  protected:
    static constexpr size_t BOOK_SIZE = 24u << 20;

    void SetUp() override {
        grid = grid_open(readable_font().data(), 45, 24);
        ASSERT_NE(grid.ctx, nullptr);
        text = book_text(BOOK_SIZE);
        char pattern[] = "/tmp/lectov-span-pages-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        path = pattern;
        ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
        ASSERT_EQ(close(fd), 0);
    }
    void TearDown() override {
        if (!path.empty())
            unlink(path.c_str());
        grid_close(grid);
    }

    std::vector<Sint32> table_of(const SDL_MemSpan &span) {
        Sint32 *table = paginate(grid.ctx, &span);
        if (table == nullptr)
            return {};
        std::vector<Sint32> starts(table, table + 1 + table[0]);
        free(table);
        return starts;
    }

    Grid grid;
    std::string text;
    std::string path;
};

TEST_F(MappedPagination, TableEqualsHeapCopyAndBytesStayIntact) {
    std::string copy = text;
    SDL_MemSpan heap = span_over(copy);
    std::vector<Sint32> expected = table_of(heap);
    ASSERT_GT(expected.size(), 1000u);
    // A heap span's pages are ordinary memory: dropping them would zero them.
    EXPECT_TRUE(copy == text) << "pagination changed a heap span";

    SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(span, nullptr) << SDL_GetError();
    ASSERT_EQ((size_t)span->length, text.size());
    EXPECT_EQ(table_of(*span), expected);
    EXPECT_EQ(memcmp(span->data, text.data(), text.size()), 0)
        << "bytes read through the span after pagination differ from the file";
    // A second pass reads released pages again.
    EXPECT_EQ(table_of(*span), expected);
    EXPECT_EQ(SDL_mmap_freefile(span), 0);
}

TEST_F(MappedPagination, WrittenBytesSurviveRelease) {
    SDL_MemSpan *span =
        SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ | SDL_MMAP_WRITE, SDL_MMAP_SEQUENTIAL);
    ASSERT_NE(span, nullptr) << SDL_GetError();
    // Bytes spread over the whole book, all behind some release step when
    // pagination ends; each letter becomes another letter of the same kind.
    for (size_t at = 4096; at < text.size(); at += 1 << 19)
        if (text[at] >= 'a' && text[at] <= 'z') {
            text[at] = text[at] == 'z' ? 'a' : text[at] + 1;
            span->data[at] = (Uint8)text[at];
        }
    std::string copy = text;
    std::vector<Sint32> expected = table_of(span_over(copy));
    EXPECT_EQ(table_of(*span), expected);
    EXPECT_EQ(memcmp(span->data, text.data(), text.size()), 0)
        << "bytes written through the view were lost when its pages were released";
    EXPECT_EQ(SDL_mmap_freefile(span), 0);

    FILE *file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string stored(text.size(), '\0');
    EXPECT_EQ(fread(&stored[0], 1, stored.size(), file), stored.size());
    fclose(file);
    EXPECT_TRUE(stored == text) << "the file lost bytes written through the view";
}

} // namespace

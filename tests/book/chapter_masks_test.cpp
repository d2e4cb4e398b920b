/* The fast paths of the search for headings held equal to their steps: the
 * masks of breaks in every variant the processor runs against the byte by
 * byte reference, and the quick look at a line against the steps of
 * chapter_line_may_start. */
#include <gtest/gtest.h>

#include <ctype.h>

#include <random>
#include <string>
#include <vector>

#include "app_support.h"
#include "book/chapter_lines.h"
#include "book/chapter_look.h"
#include "book/chapter_masks.h"

namespace {

/* Bytes that make breaks, blank lines and their neighbours likely. */
std::vector<Uint8> random_text(size_t size, unsigned seed) {
    static const Uint8 common[] = {'\n', '\r', ' ',  '\t', 0x00, 0x20,
                                   0x21, 0x7F, 0x80, 0xE3, 'a',  'Z'};
    std::mt19937 random(seed);
    std::vector<Uint8> bytes(size);
    for (Uint8 &b : bytes)
        b = random() % 3 ? common[random() % sizeof common] : (Uint8)random();
    return bytes;
}

TEST(ChapterMasks, EveryVariantEqualToTheReference) {
    ChapterMasks reference = chapter_masks_variant(CHAPTER_MASKS_REFERENCE);
    std::string book = hard_wrapped_book(60);
    std::vector<std::vector<Uint8>> texts = {std::vector<Uint8>(book.begin(), book.end())};
    for (unsigned seed = 1; seed <= 8; seed++)
        texts.push_back(random_text(64 * CHAPTER_MASKS_BLOCKS + 1, seed));
    int variants = 0;
    for (int which = 0; which < CHAPTER_MASKS_VARIANTS; which++) {
        ChapterMasks masks = chapter_masks_variant(which);
        if (!masks)
            continue;
        variants++;
        for (const std::vector<Uint8> &text : texts)
            for (Uint8 brk : {'\n', '\r'})
                for (int every = 0; every < 2; every++)
                    for (Uint32 blocks : {1u, 3u, 17u, (Uint32)CHAPTER_MASKS_BLOCKS}) {
                        if (64 * blocks + 1 > text.size())
                            continue;
                        Uint64 want[CHAPTER_MASKS_BLOCKS], got[CHAPTER_MASKS_BLOCKS];
                        Uint64 want_summary = reference(text.data(), blocks, brk, every, want);
                        Uint64 got_summary = masks(text.data(), blocks, brk, every, got);
                        EXPECT_EQ(got_summary, want_summary) << chapter_masks_name(which);
                        for (Uint32 k = 0; k < blocks; k++)
                            ASSERT_EQ(got[k], want[k]) << chapter_masks_name(which) << " block "
                                                       << k << " every " << every;
                    }
    }
    EXPECT_GE(variants, 2) << "the reference and the words run everywhere";
    EXPECT_NE(chapter_masks_chosen(), nullptr);
}

/* The look says 0 only where the steps do, and for a line that begins with
 * a letter exactly what they say. */
TEST(ChapterLook, EqualToItsSteps) {
    std::vector<std::string> lines = {"CHAPTER I",
                                      "Chapter 12 was long",
                                      "chapter.012",
                                      "The man said",
                                      "THE SEA",
                                      "A man came",
                                      "I think so",
                                      "I",
                                      "XII.",
                                      "Princess Mary",
                                      "Sonya",
                                      "SECOND EPILOGUE",
                                      "Second thoughts",
                                      "End of the Project",
                                      "Epilogue",
                                      "Prologue: The Storm",
                                      "Volume 3",
                                      "BOOK ONE: 1805",
                                      "\"Well, Prince",
                                      "12.",
                                      "* * *",
                                      "第一回",
                                      "序章 归来",
                                      "《红楼梦》",
                                      "话说天下",
                                      "ÉTÉ",
                                      "Été",
                                      "book one of",
                                      "Twentieth",
                                      "Thirteenth",
                                      "Hundredth day",
                                      "ab\ncd",
                                      "AB\ncd",
                                      "Ab",
                                      "- 1 -",
                                      "(note)",
                                      "zzzz yyy"};
    std::string book = hard_wrapped_book(30);
    for (size_t at = 0; at < book.size(); at = book.find('\n', at) + 1) {
        lines.push_back(book.substr(at, 20));
        if (book.find('\n', at) == std::string::npos)
            break;
    }
    for (const std::string &line : lines) {
        std::string padded = line + std::string(CHAPTER_LOOK, '\n');
        const Uint8 *bytes = (const Uint8 *)padded.data();
        int steps = chapter_line_may_start(bytes, (Sint32)padded.size());
        int look = chapter_look(bytes);
        if (!look) {
            EXPECT_EQ(steps, 0) << line;
        }
        if (isalpha((unsigned char)line[0])) {
            EXPECT_EQ(look, steps) << line;
        }
    }
}

/* Every keyword and ordinal the reading knows gets past the look. */
TEST(ChapterLook, LetsEveryHeadingWordThrough) {
    for (const char *heading :
         {"CHAPTER I", "Book 2", "part three", "VOLUME IV", "Prologue", "EPILOGUE",
          "Seventeenth Book", "Nineteenth Part", "Hundredth Book"}) {
        std::string padded = std::string(heading) + std::string(CHAPTER_LOOK, '\n');
        EXPECT_EQ(chapter_look((const Uint8 *)padded.data()), 1) << heading;
        EXPECT_NE(chapter_line_kind((const Uint8 *)heading, (Sint32)strlen(heading)),
                  CHAPTER_KIND_NONE)
            << heading;
    }
}

} // namespace

/* A book converted and paginated together, the conversion in a thread of its
 * own: the text is what book_decode gives and the page table what
 * paginate_polled gives over that text, for each way of converting and for
 * texts whose pages wait long for the text after them; a poll that leaves
 * and a text too long stop both. */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "book/book_decode.h"
#include "platform/os.h"
#include "text_engine/charactron.h"
#include "decode_support.h"
#include "tests/support/system_test.h"
#include "text_engine/display_profile.h"

namespace {

/* Paragraphs of CJK and of Latin with accents, ended by CR LF, with now and
 * then a character above U+FFFF, a run of line feeds or of spaces long
 * enough to hold a page open over many steps of the conversion, a word of
 * thousands of letters, form feeds. */
std::string paragraphs(unsigned seed, size_t size, bool astral) {
    static const char *const CJK[] = {"\xE7\xBA\xA2", "\xE6\xA5\xBC", "\xE6\xA2\xA6",
                                      "\xEF\xBC\x8C", "\xE3\x80\x82", "\xE2\x80\x9C",
                                      "\xE2\x80\x9D", "\xE3\x80\x80"};
    static const char *const LATIN[] = {"caf\xC3\xA9", "na\xC3\xAFve", "word", "of", "\xC3\xA0"};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        switch (random() % 12) {
        case 0:
            text.append(100000 + random() % 300000, random() % 2 ? '\n' : ' ');
            break;
        case 1:
            text.append(5000 + random() % 5000, 'x');
            break;
        case 2:
            text += "\f";
            break;
        default:
            for (int k = 10 + random() % 400; k > 0; --k) {
                if (random() % 2)
                    text += CJK[random() % 8];
                else
                    text += std::string(LATIN[random() % 5]) + " ";
                if (astral && random() % 50 == 0)
                    text += "\xF0\x9F\x98\x80";
            }
            text += "\r\n";
        }
    }
    return text;
}

struct PagedCase {
    const char *name;
    const char *encoding;
    bool astral; /* the encoding has characters above U+FFFF */
};

// One case for each way: our UTF-16, pair tables, byte tables, and iconv.
const PagedCase CASES[] = {{"utf16", "UTF-16LE", true},
                           {"pairs", "GB18030", true},
                           {"bytes", "WINDOWS-1252", false},
                           {"iconv", "UTF-32LE", true}};

class BookDecodePaged : public ::testing::TestWithParam<PagedCase> {
  protected:
    static SDL_Surface *display;
    static Charactron *ctx;

    static void SetUpTestSuite() {
        set_environment("SDL_VIDEODRIVER", "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        const DisplayProfile standard = display_profile_default();
        display = display_profile_surface(&standard);
        ASSERT_NE(display, nullptr);
        ctx = charactron_open(open_default_font(), display);
        ASSERT_NE(ctx, nullptr);
    }

    static void TearDownTestSuite() {
        charactron_free(ctx);
        SDL_FreeSurface(display);
        SDL_Quit();
    }
};

SDL_Surface *BookDecodePaged::display;
Charactron *BookDecodePaged::ctx;

/* Whether the system reserves a file's room on the disk, as the converted
 * text's file needs before it is mapped and written while it is
 * paginated; without that the text is converted whole first. */
bool system_reserves_room() {
    HANDLE file = os_temporary_file(0, NULL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool reserved = os_reserve_file(file, 1 << 20) == 0;
    CloseHandle(file);
    return reserved;
}

/* The book's bytes, or false when the system cannot write that text in the
 * encoding (Wine's GB18030 is GBK's two-byte part). */
bool book_in(const PagedCase &c, unsigned seed, std::string *out) {
    std::string utf8 = paragraphs(seed, 6u << 20, c.astral);
    if (!c.astral) {
        /* Latin only, for an encoding of one byte a character. */
        std::string latin;
        for (size_t at = 0; at < utf8.size(); ++at) {
            unsigned char lead = (unsigned char)utf8[at];
            if (lead >= 0xE0)
                at += 2;
            else
                latin += utf8[at];
        }
        utf8 = latin;
    }
    return encode_text(utf8, c.encoding, out);
}

#define SKIP_UNLESS_WRITTEN(c, seed, bytes)                                                        \
    do {                                                                                           \
        if (!book_in(c, seed, &bytes))                                                             \
            GTEST_SKIP() << "this system cannot write the book's characters in " << c.encoding;    \
    } while (0)

TEST_P(BookDecodePaged, GivesTheTextAndPagesOfOneAfterTheOther) {
    const PagedCase &c = GetParam();
    std::string bytes;
    SKIP_UNLESS_WRITTEN(c, 1, bytes);
    MappedBook book(bytes);
    ASSERT_NE(book.span, nullptr);
    Decoded text = decode(book.span, c.encoding, false);
    ASSERT_EQ(text.result, 0);
    SDL_MemSpan whole = {(Uint8 *)&text.text[0], 0, 0, (Sint32)text.text.size(), nullptr};
    ::testing::internal::CaptureStderr();
    Sint32 *expected = paginate_polled(ctx, &whole, nullptr, nullptr);

    SDL_MMap *file = nullptr;
    SDL_MemSpan *span = nullptr;
    Sint32 *pages = nullptr;
    BookDecodeFailure failure;
    int result = book_decode_paged(book.span, 0, c.encoding, ctx, nullptr, nullptr, &file, &span,
                                   &pages, &failure);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << failure;
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(std::string((const char *)span->data, (size_t)span->length), text.text);
    ASSERT_NE(expected, nullptr);
    bool reserves = system_reserves_room();
    EXPECT_EQ(pages != nullptr, reserves) << "paginated as it was converted";
    if (pages) {
        EXPECT_EQ(std::vector<Sint32>(pages, pages + pages[0] + 1),
                  std::vector<Sint32>(expected, expected + expected[0] + 1));
    }
    free(pages);
    free(expected);
    SDL_munmap(span);
    SDL_mmap_close(file);
    if (!reserves)
        GTEST_SKIP() << "this system cannot reserve a file's room on the disk (Wine has no "
                        "FileAllocationInfo): the text was converted whole, then left to be "
                        "paginated";
}

struct Asked {
    int calls = 0;
    int abandon_at = -1;
    Sint32 furthest = -1;
};

int ask(void *arg, Sint32 offset, Sint32) {
    Asked *asked = (Asked *)arg;
    asked->furthest = offset > asked->furthest ? offset : asked->furthest;
    return asked->calls++ == asked->abandon_at;
}

/* The poll is asked as the book is converted, with the offset converted so
 * far, and a non-zero answer leaves both the conversion and the pages. */
TEST_P(BookDecodePaged, ThePollIsAskedAndCanLeaveIt) {
    const PagedCase &c = GetParam();
    std::string bytes;
    SKIP_UNLESS_WRITTEN(c, 2, bytes);
    MappedBook book(bytes);
    ASSERT_NE(book.span, nullptr);
    for (int abandon_at : {-1, 0, 3}) {
        SCOPED_TRACE(abandon_at);
        Asked asked;
        asked.abandon_at = abandon_at;
        SDL_MMap *file = nullptr;
        SDL_MemSpan *span = nullptr;
        Sint32 *pages = nullptr;
        BookDecodeFailure failure;
        ::testing::internal::CaptureStderr();
        int result = book_decode_paged(book.span, 0, c.encoding, ctx, ask, &asked, &file, &span,
                                       &pages, &failure);
        ::testing::internal::GetCapturedStderr();
        if (abandon_at < 0) {
            ASSERT_EQ(result, 0);
            /* Where no room can be reserved, the text is converted whole
             * and the pages left to the caller. */
            EXPECT_EQ(pages != nullptr, system_reserves_room());
            EXPECT_GE(asked.calls, 8);
            EXPECT_GE(asked.furthest, book.span->length / 2);
            free(pages);
            SDL_munmap(span);
            SDL_mmap_close(file);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(failure, BOOK_DECODE_ABANDONED);
            EXPECT_EQ(asked.calls, abandon_at + 1);
            EXPECT_EQ(pages, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, BookDecodePaged, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<PagedCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

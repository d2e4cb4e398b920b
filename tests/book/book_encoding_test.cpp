/* Books in other encodings show exactly as their UTF-8 twins: the same page
 * table and the same frames; UTF-8 books are read as they are, as the flow
 * read them before there was a decoding step. The legacy bytes are made from
 * the UTF-8 text with iconv. */
#include <gtest/gtest.h>

#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "book/book_decode.h"
#include "book/book_open.h"
#include "book/read_fault.h"
#include "book/text_encoding.h"
#include "text_engine/display_profile.h"
#include "tests/support/program_command.h"

namespace {

const char WESTERN[] = "Amédée était déjà là, à l'hôtel du Lac, où l'on sert le café crème. « Ça, "
                       "c'est très naïf », dit Hélène. Übermäßig große Straßen führen über die "
                       "Brücke; süß und schön. ";
const char QUOTES[] = "“Don’t,” she said — and then, after a pause… ‘it’s over’ – finally. The "
                      "café’s crème brûlée cost 5 €, a naïve price; Amédée’s “reply” was a shrug. ";
const char SIMPLIFIED[] = "满纸荒唐言，一把辛酸泪。都云作者痴，谁解其中味？此开卷第一回也。作者"
                          "自云：因曾历过一番梦幻之后，故将真事隐去，而借通灵之说，撰此石头记一"
                          "书也。故曰甄士隐云云。但书中所记何事何人？自又云：今风尘碌碌，一事无"
                          "成，忽念及当日所有之女子，一一细考较去，觉其行止见识，皆出于我之上。";
const char TRADITIONAL[] = "滿紙荒唐言，一把辛酸淚。都云作者痴，誰解其中味？此開卷第一回也。作"
                           "者自云：因曾歷過一番夢幻之後，故將真事隱去，而借通靈之說，撰此石頭記"
                           "一書也。故曰甄士隱云云。但書中所記何事何人？自又云：今風塵碌碌，一事"
                           "無成，忽念及當日所有之女子，一一細考較去，覺其行止見識，皆出於我之上。";
const char JAPANESE[] = "いろはにほへと　ちりぬるを　わかよたれそ　つねならむ　うゐのおくやま　けふ"
                        "こえて　あさきゆめみし　ゑひもせす。吾輩は猫である。名前はまだ無い。どこ"
                        "で生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣"
                        "いていた事だけは記憶している。カタカナのテキストもあります。";
const char KOREAN[] = "모든 인간은 태어날 때부터 자유로우며 그 존엄과 권리에 있어 동등하다. 인간은 "
                      "천부적으로 이성과 양심을 부여받았으며 서로 형제애의 정신으로 행동하여야 "
                      "한다. 대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 "
                      "권력은 국민으로부터 나온다. ";
const char RUSSIAN[] = "Все счастливые семьи похожи друг на друга, каждая несчастливая семья "
                       "несчастлива по-своему. Всё смешалось в доме Облонских. Жена узнала, что "
                       "муж был в связи с бывшею в их доме француженкою-гувернанткой, и объявила "
                       "мужу, что не может жить с ним в одном доме. ";

std::string repeated(const std::string &piece, int times = 12) {
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece + (i % 3 == 2 ? "\n\n" : "");
    return text;
}

std::string converted(const std::string &utf8, const char *encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1) << encoding;
    std::string out(utf8.size() * 4 + 16, '\0');
    char *from = const_cast<char *>(utf8.data());
    size_t left = utf8.size();
    char *to = &out[0];
    size_t room = out.size();
    EXPECT_NE(iconv(cd, &from, &left, &to, &room), (size_t)-1) << encoding;
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

/* The profile's standard display, as the renderer has. */
class BookTest : public ::testing::Test {
  protected:
    static SDL_Surface *display;
    static Charactron *ctx;
    TempDir dir;

    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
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

    struct Opened {
        int result = -1;
        Book book;
        std::string errors;
    };

    Opened open(const std::string &path) {
        Opened opened;
        ::testing::internal::CaptureStderr();
        opened.result = book_open(&opened.book, ctx, path.c_str(), NULL, NULL);
        opened.errors = ::testing::internal::GetCapturedStderr();
        return opened;
    }

    static std::vector<Sint32> table(const Sint32 *pages) {
        return std::vector<Sint32>(pages, pages + pages[0] + 1);
    }

    std::vector<Uint8> frame(const SDL_MemSpan *text, Sint32 start) {
        layout_page(ctx, text, &start, NULL);
        charactron_present(ctx);
        const Uint8 *pixels = (const Uint8 *)display->pixels;
        return std::vector<Uint8>(pixels, pixels + (size_t)display->pitch * display->h);
    }

    /* The book at path and its twin: equal tables, equal first, middle and
     * last pages, and the message naming the encoding. */
    void expect_twins(const std::string &path, const std::string &twin, const char *encoding) {
        Opened book = open(path);
        Opened utf8 = open(twin);
        ASSERT_EQ(book.result, 0) << book.errors;
        ASSERT_EQ(utf8.result, 0) << utf8.errors;
        EXPECT_NE(book.book.decoded, nullptr);
        EXPECT_EQ(utf8.book.decoded, nullptr);
        std::vector<Sint32> pages = table(book.book.pages);
        EXPECT_EQ(pages, table(utf8.book.pages));
        EXPECT_EQ(book.errors, std::string("Book is in ") + encoding +
                                   ", shown as UTF-8\nBook has " + std::to_string(pages[0]) +
                                   " pages\n");
        for (Sint32 page : {1, (pages[0] + 1) / 2, pages[0]}) {
            if (page > utf8.book.pages[0])
                continue;
            EXPECT_TRUE(frame(book.book.text, book.book.pages[page]) ==
                        frame(utf8.book.text, utf8.book.pages[page]))
                << "page " << page;
        }
        book_close(&book.book);
        book_close(&utf8.book);
    }
};

SDL_Surface *BookTest::display;
Charactron *BookTest::ctx;

struct EncodingCase {
    const char *name;
    const char *text;
    const char *encoding; /* for iconv */
    const char *mark;     /* byte-order mark written first */
    const char *detected; /* the name the message gives */
};

const EncodingCase ENCODINGS[] = {
    {"latin1", WESTERN, "ISO-8859-1", "", "ISO-8859-1"},
    {"windows1252_quotes_and_dashes", QUOTES, "WINDOWS-1252", "", "WINDOWS-1252"},
    {"gbk", SIMPLIFIED, "GBK", "", "GB18030"},
    {"gb18030", SIMPLIFIED, "GB18030", "", "GB18030"},
    {"big5", TRADITIONAL, "BIG5", "", "BIG5"},
    {"shift_jis", JAPANESE, "SHIFT_JIS", "", "SHIFT_JIS"},
    {"euc_jp", JAPANESE, "EUC-JP", "", "EUC-JP"},
    {"euc_kr", KOREAN, "EUC-KR", "", "UHC"},
    {"koi8_r", RUSSIAN, "KOI8-R", "", "KOI8-R"},
    {"windows1251", RUSSIAN, "WINDOWS-1251", "", "WINDOWS-1251"},
    {"utf16le", SIMPLIFIED, "UTF-16LE", "\xFF\xFE", "UTF-16LE"},
    {"utf16be", RUSSIAN, "UTF-16BE", "\xFE\xFF", "UTF-16BE"},
};

TEST_F(BookTest, AnotherEncodingShowsAsItsUtf8Twin) {
    for (const EncodingCase &c : ENCODINGS) {
        SCOPED_TRACE(c.name);
        std::string text = repeated(c.text);
        std::string twin = dir.file(std::string(c.name) + ".utf8.txt", text);
        std::string path =
            dir.file(std::string(c.name) + ".txt", c.mark + converted(text, c.encoding));
        expect_twins(path, twin, c.detected);
    }
}

/* A conversion that meets bytes invalid in the encoding keeps going: those
 * bytes come through as they are, and the scanner passes over them as it
 * would in the book itself. */
struct MidwayCase {
    const char *name;
    const char *text;
    const char *encoding;
    const char *mark;
    const char *bad;
    const char *detected;
};

const MidwayCase MIDWAY[] = {
    {"gb18030_invalid_lead", SIMPLIFIED, "GB18030", "", "\xFF", "GB18030"},
    /* 0x81 is not in Windows-1252: the detector calls the book ISO-8859-1. */
    {"windows1252_undefined", QUOTES, "WINDOWS-1252", "", "\x81", "ISO-8859-1"},
    {"utf16_lone_surrogate", SIMPLIFIED, "UTF-16LE", "\xFF\xFE", "\x00\xDC", "UTF-16LE"},
};

TEST_F(BookTest, BytesInvalidInTheEncodingComeThroughAsTheyAre) {
    for (const MidwayCase &c : MIDWAY) {
        SCOPED_TRACE(c.name);
        std::string half = repeated(c.text, 6);
        std::string bad(c.bad, c.bad[0] ? strlen(c.bad) : 2);
        std::string legacy =
            c.mark + converted(half, c.encoding) + bad + converted(half, c.encoding);
        std::string twin = half + bad + half;
        expect_twins(dir.file(std::string(c.name) + ".txt", legacy),
                     dir.file(std::string(c.name) + ".utf8.txt", twin), c.detected);
    }
}

/* A UTF-16 book cut in the middle of a unit: the odd byte is kept. */
TEST_F(BookTest, AnOddByteAtTheEndOfUtf16IsKept) {
    std::string text = repeated(RUSSIAN, 3);
    expect_twins(dir.file("odd.txt", "\xFF\xFE" + converted(text, "UTF-16LE") + "A"),
                 dir.file("odd.utf8.txt", text + "A"), "UTF-16LE");
}

struct Utf8Case {
    const char *name;
    /* The book's bytes, or "" to skip. */
    std::string (*make)();
};

std::string shared_book(const char *name) {
    std::string path = std::string(LECTOV_SHARED_BOOKS) + "/" + name;
    if (!std::filesystem::exists(path))
        return "";
    FILE *in = fopen(path.c_str(), "rb");
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        bytes.append(buffer, n);
    fclose(in);
    return bytes;
}

const Utf8Case UTF8_BOOKS[] = {
    {"stress_file", [] { return shared_book("UTF-8-test.txt"); }},
    {"demo_file", [] { return shared_book("UTF-8-demo.txt"); }},
    {"chinese_with_stray_bytes",
     [] {
         std::string text = repeated(SIMPLIFIED);
         return text.substr(0, 300) + "\xFF" + text.substr(300, 900) + "\x80\xC3" +
                text.substr(1200);
     }},
    {"curly_quotes_with_two_latin1_letters",
     [] { return "Caf\xE9 " + repeated(QUOTES) + " na\xEFve"; }},
    {"ascii", [] { return repeated("Plain ASCII, as most books are.\n"); }},
};

/* The flow as it was: the book mapped whole and paginated, its warnings
 * and then "Book has". */
TEST_F(BookTest, Utf8BooksAreReadAsTheyAre) {
    for (const Utf8Case &c : UTF8_BOOKS) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.make();
        if (bytes.empty()) {
            printf("skipped %s: not in %s\n", c.name, LECTOV_SHARED_BOOKS);
            continue;
        }
        std::string path = dir.file(std::string(c.name) + ".txt", bytes);
        SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
        ASSERT_NE(span, nullptr);
        ::testing::internal::CaptureStderr();
        Sint32 *pages = paginate(ctx, span);
        std::string warnings = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(pages, nullptr);

        Opened book = open(path);
        ASSERT_EQ(book.result, 0) << book.errors;
        EXPECT_EQ(book.book.decoded, nullptr);
        EXPECT_EQ(book.book.text, book.book.span);
        EXPECT_EQ(table(book.book.pages), table(pages));
        EXPECT_EQ(book.errors, warnings + "Book has " + std::to_string(pages[0]) + " pages\n");
        book_close(&book.book);
        free(pages);
        SDL_mmap_freefile(span);
    }
}

/* The detector and the decoder read a book whose file was cut short after
 * it was mapped: the vanished pages read as zeros, and the fault is seen. */
TEST_F(BookTest, ABookCutShortWhileDecodedIsSeenChanged) {
    /* qemu-user raises the bus fault again after the handler has mapped zero
     * pages over the vanished ones. */
    if (program_emulated())
        GTEST_SKIP() << "under qemu-user a bus fault repaired by its handler is raised again";
    std::string path = dir.file("cut.txt", converted(repeated(SIMPLIFIED, 200), "GB18030"));
    for (int decode = 0; decode < 2; decode++) {
        SCOPED_TRACE(decode ? "decoding" : "detecting");
        SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
        ASSERT_NE(span, nullptr);
        ASSERT_EQ(read_fault_install(NULL, 0), 0);
        read_fault_forget();
        ASSERT_EQ(read_fault_watch(span->data, (size_t)span->length), 0);
        ASSERT_EQ(truncate(path.c_str(), 4096), 0);
        if (decode) {
            SDL_MMap *file = nullptr;
            SDL_MemSpan *text = nullptr;
            BookDecodeFailure failure = BOOK_DECODE_UNCONVERTIBLE;
            EXPECT_EQ(book_decode(span, 0, "GB18030", &file, &text, &failure), -1);
            EXPECT_EQ(failure, BOOK_DECODE_CHANGED);
        } else {
            size_t skip;
            char name[64];
            text_encoding_detect(span, &skip, name, sizeof name);
        }
        EXPECT_EQ(read_fault_seen(), 1);
        read_fault_unwatch();
        SDL_mmap_freefile(span);
        path = dir.file("cut.txt", converted(repeated(SIMPLIFIED, 200), "GB18030"));
    }
}

} // namespace

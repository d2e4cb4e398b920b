/* Books in other encodings show exactly as their UTF-8 twins: the same page
 * table and the same frames; UTF-8 books are read as they are, as the flow
 * read them before there was a decoding step. The legacy bytes are made from
 * the UTF-8 text by the system (encode_text: iconv on POSIX). */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "book/book_decode.h"
#include "book/book_open.h"
#include "platform/read_fault.h"
#include "book/text_encoding.h"
#include "text_engine/charactron.h"
#include "text_engine/display_profile.h"
#include "tests/support/program_command.h"
#include "tests/support/system_test.h"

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
    std::string out;
    EXPECT_TRUE(encode_text(utf8, encoding, &out)) << encoding;
    return out;
}

/* The profile's standard display, as the renderer has. */
class BookTest : public ::testing::Test {
  protected:
    static SDL_Surface *display;
    static Charactron *ctx;
    TempDir dir;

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
    std::string mark;     /* byte-order mark written first */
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
    {"utf32le", RUSSIAN, "UTF-32LE", std::string("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {"utf32be", SIMPLIFIED, "UTF-32BE", std::string("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    /* Without a mark, by the NUL bytes of their ASCII. */
    {"utf16le_english_unmarked", QUOTES, "UTF-16LE", "", "UTF-16LE"},
    {"utf16be_chinese_unmarked", SIMPLIFIED, "UTF-16BE", "", "UTF-16BE"},
    {"utf16le_japanese_unmarked", JAPANESE, "UTF-16LE", "", "UTF-16LE"},
    {"utf16be_russian_unmarked", RUSSIAN, "UTF-16BE", "", "UTF-16BE"},
    {"utf32le_russian_unmarked", RUSSIAN, "UTF-32LE", "", "UTF-32LE"},
    {"utf32le_chinese_unmarked", SIMPLIFIED, "UTF-32LE", "", "UTF-32LE"},
    {"utf32be_english_unmarked", QUOTES, "UTF-32BE", "", "UTF-32BE"},
    /* 7-bit, by their escapes. */
    {"iso2022jp", JAPANESE, "ISO-2022-JP", "", "ISO-2022-JP"},
    {"iso2022kr", KOREAN, "ISO-2022-KR", "", "ISO-2022-KR"},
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

/* What the detector makes of a book, told apart by what the book holds
 * and by the reader's locale. */
struct DetectCase {
    const char *name;
    std::string (*make)();
    const char *locale;
    const char *convert; /* "" to be read as it is */
    size_t skip;
};

/* Windows-1252 text with plenty of letters outside ASCII. */
std::string western_1252() {
    return converted(repeated(QUOTES, 6) + repeated(WESTERN, 6), "WINDOWS-1252");
}

/* A first block of ASCII, then what looks like a byte-order mark. */
std::string ascii_block_then(const char *mark) {
    std::string text;
    while (text.size() < 4096)
        text += "Plain ASCII comes first, a whole block of it. ";
    return text.substr(0, 4096) + mark + western_1252();
}

/* HZ: GB2312 with the high bits cleared between "~{" and "~}". */
std::string hz_text() {
    std::string gb = converted(repeated(SIMPLIFIED, 4), "GB2312"), hz;
    bool inside = false;
    for (size_t i = 0; i < gb.size(); i++) {
        bool high = (Uint8)gb[i] >= 0x80;
        if (high != inside)
            hz += high ? "~{" : "~}";
        inside = high;
        hz += high ? (char)(gb[i] & 0x7F) : gb[i];
    }
    return hz + (inside ? "~}" : "");
}

std::string sixteen_gbk() {
    return converted("满纸荒唐言一把辛酸泪都云作者痴谁解", "GBK");
}

std::string eight_cp1251() {
    return converted("Все счастливые", "WINDOWS-1251");
}

std::string sixteen_big5() {
    return converted("滿紙荒唐言一把辛酸淚都云作者痴誰解", "BIG5");
}

const DetectCase DETECT_CASES[] = {
    {"utf8", [] { return repeated(SIMPLIFIED); }, "UTF-8", "", 0},
    {"ascii", [] { return repeated("Plain text.\n"); }, "UTF-8", "", 0},
    {"gbk", [] { return converted(repeated(SIMPLIFIED), "GBK"); }, "UTF-8", "GB18030", 0},
    /* A mark counts only at the start of the book. */
    {"ff_fe_after_an_ascii_block", [] { return ascii_block_then("\xFF\xFE"); }, "UTF-8",
     "WINDOWS-1252", 0},
    {"fe_ff_after_an_ascii_block", [] { return ascii_block_then("\xFE\xFF"); }, "UTF-8",
     "WINDOWS-1252", 0},
    {"ef_bb_bf_after_an_ascii_block", [] { return ascii_block_then("\xEF\xBB\xBF"); }, "UTF-8",
     "WINDOWS-1252", 0},
    {"utf32le_before_utf16le",
     [] { return std::string("\xFF\xFE\0\0", 4) + converted(RUSSIAN, "UTF-32LE"); }, "UTF-8",
     "UTF-32LE", 4},
    {"utf32be", [] { return std::string("\0\0\xFE\xFF", 4) + converted(RUSSIAN, "UTF-32BE"); },
     "UTF-8", "UTF-32BE", 4},
    {"utf16le", [] { return "\xFF\xFE" + converted(RUSSIAN, "UTF-16LE"); }, "UTF-8", "UTF-16LE", 2},
    {"utf16be_unmarked", [] { return converted(repeated(QUOTES), "UTF-16BE"); }, "UTF-8",
     "UTF-16BE", 0},
    {"utf16le_chinese_unmarked", [] { return converted(repeated(SIMPLIFIED), "UTF-16LE"); },
     "UTF-8", "UTF-16LE", 0},
    {"utf16be_korean_unmarked", [] { return converted(repeated(KOREAN), "UTF-16BE"); }, "UTF-8",
     "UTF-16BE", 0},
    /* NUL bytes that are not UTF-16's. */
    {"a_hole_in_the_file",
     [] { return "Chapter 1\n\nIt begins here.\n" + std::string(65536, '\0') + "The end.\n"; },
     "UTF-8", "", 0},
    {"a_few_nuls_in_gbk",
     [] { return converted(repeated(SIMPLIFIED), "GBK") + std::string(8, '\0'); }, "UTF-8",
     "GB18030", 0},
    {"iso2022jp", [] { return converted(repeated(JAPANESE), "ISO-2022-JP"); }, "UTF-8",
     "ISO-2022-JP", 0},
    {"hz", hz_text, "UTF-8", "HZ-GB-2312", 0},
    {"escapes_in_plain_ascii", [] { return repeated("\x1B[1mbold\x1B[0m text ~ {x}\n"); }, "UTF-8",
     "", 0},
    /* UTF-32 without a mark, by the zero bytes of every unit. */
    {"utf32le_unmarked", [] { return converted(repeated(RUSSIAN), "UTF-32LE"); }, "UTF-8",
     "UTF-32LE", 0},
    {"utf32le_a_short_note", [] { return converted("Hello", "UTF-32LE"); }, "UTF-8", "UTF-32LE", 0},
    {"utf32be_unmarked", [] { return converted(repeated(KOREAN), "UTF-32BE"); }, "UTF-8",
     "UTF-32BE", 0},
    /* Too few letters outside ASCII for the detector's statistics alone: the
     * reader's locale when the book converts from it, else the detector's
     * answer when the book converts from that. */
    {"sixteen_gbk_in_a_gb18030_locale", sixteen_gbk, "GB18030", "GB18030", 0},
    {"sixteen_gbk_in_a_utf8_locale", sixteen_gbk, "UTF-8", "GB18030", 0},
    {"sixteen_gbk_in_the_c_locale", sixteen_gbk, "ANSI_X3.4-1968", "GB18030", 0},
    {"sixteen_big5_in_a_big5_locale", sixteen_big5, "BIG5", "BIG5", 0},
    {"sixteen_big5_in_a_utf8_locale", sixteen_big5, "UTF-8", "BIG5", 0},
    {"eight_cp1251_in_a_cp1251_locale", eight_cp1251, "CP1251", "CP1251", 0},
    {"eight_cp1251_in_a_utf8_locale", eight_cp1251, "UTF-8", "WINDOWS-1251", 0},
    /* A locale's encoding the book is not in is not taken; the detector's
     * is, its invalid byte copied through. 0xFD is neither a character nor
     * a second byte in Shift_JIS, nor in Windows' code page 932, which is
     * Shift_JIS there. */
    {"sixteen_gbk_in_a_shift_jis_locale", [] { return sixteen_gbk() + "\xFD"; }, "SHIFT_JIS",
     "GB18030", 0},
    /* Not UTF-8, and nothing the detector names: the Western code page. */
    {"no_answer_from_the_detector", [] { return converted("满纸荒唐言，一把辛酸泪", "GBK"); },
     "UTF-8", "WINDOWS-1252", 0},
    /* The detector's UTF-8 for a UTF-8 note with a byte cut off. */
    {"utf8_cut_short", [] { return std::string("Привет, как дела? Всё хорошо\xD1"); }, "UTF-8", "",
     0},
    /* Lone accented letters in English, as War and Peace has them. */
    {"lone_accents_in_english",
     [] { return repeated("They talked t\xEAte-\xE0-t\xEAte, said the vicomte.\n", 4); }, "UTF-8",
     "WINDOWS-1252", 0},
};

/* A short note or a poem in a legacy encoding, of 20, 40 or 64 bytes, in
 * the C.UTF-8 locale: its bytes are not UTF-8, and the encoding the
 * detector names converts them without a fault. */
struct ShortCase {
    const char *name;
    const char *text;
    const char *encoding; /* for iconv */
    const char *detected; /* what detection converts from */
};

const char POEM[] = "床前明月光，疑是地上霜。举头望明月，低头思故乡。春眠不觉晓，处处闻啼鸟。";
const char POEM_TRADITIONAL[] =
    "床前明月光，疑是地上霜。舉頭望明月，低頭思故鄉。春眠不覺曉，處處聞啼鳥。";
const char CAT[] = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";

const ShortCase SHORT_BOOKS[] = {
    {"gbk", POEM, "GBK", "GB18030"},
    {"big5", POEM_TRADITIONAL, "BIG5", "BIG5"},
    {"shift_jis", CAT, "SHIFT_JIS", "SHIFT_JIS"},
    {"euc_kr", KOREAN, "EUC-KR", "UHC"},
    {"koi8_r", RUSSIAN, "KOI8-R", "KOI8-R"},
    {"windows1251", RUSSIAN, "WINDOWS-1251", "WINDOWS-1251"},
};

/* The longest start of utf8 whose encoding takes at most bytes bytes. */
std::string encoded_start(const std::string &utf8, const char *encoding, size_t bytes) {
    std::string best, out;
    for (size_t end = 1; end <= utf8.size(); end++) {
        if (end < utf8.size() && ((Uint8)utf8[end] & 0xC0) == 0x80)
            continue;
        if (!encode_text(utf8.substr(0, end), encoding, &out) || out.size() > bytes)
            break;
        best = out;
    }
    return best;
}

TEST_F(BookTest, AShortBookInALegacyEncodingIsNotShownAsUtf8) {
    for (const ShortCase &c : SHORT_BOOKS) {
        for (size_t bytes : {20, 40, 64}) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(bytes) + " bytes");
            std::string legacy = encoded_start(c.text, c.encoding, bytes);
            ASSERT_GE(legacy.size(), bytes - 1);
            std::string path = dir.file(std::string(c.name) + ".txt", legacy);
            SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
            ASSERT_NE(span, nullptr);
            TextEncoding encoding;
            EXPECT_EQ(text_encoding_detect(span, "UTF-8", NULL, NULL, &encoding), 0);
            EXPECT_STREQ(encoding.convert, c.detected);
            SDL_mmap_freefile(span);
        }
    }
    /* Shown as its UTF-8 twin. */
    std::string poem = encoded_start(POEM, "GBK", 20);
    std::string utf8 = encoded_start(POEM, "UTF-8", 30);
    expect_twins(dir.file("poem.txt", poem), dir.file("poem.utf8.txt", utf8), "GB18030");
}

TEST_F(BookTest, TheEncodingIsToldByWhatTheBookHolds) {
    for (const DetectCase &c : DETECT_CASES) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(std::string(c.name) + ".txt", c.make());
        SDL_MemSpan *span = SDL_mmap_mapfile(path.c_str(), SDL_MMAP_READ, SDL_MMAP_SEQUENTIAL);
        ASSERT_NE(span, nullptr);
        TextEncoding encoding;
        EXPECT_EQ(text_encoding_detect(span, c.locale, NULL, NULL, &encoding), 0);
        EXPECT_STREQ(encoding.convert, c.convert);
        EXPECT_EQ(encoding.skip, c.skip);
        SDL_mmap_freefile(span);
    }
}

/* What the detector names but the system cannot convert is said in words,
 * and the book is shown as it is. */
TEST_F(BookTest, AnEncodingTheSystemLacksIsNamed) {
    std::string path = dir.file("hz.txt", hz_text());
    Opened book = open(path);
    ASSERT_EQ(book.result, 0) << book.errors;
    EXPECT_EQ(book.book.decoded, nullptr);
    EXPECT_EQ(book.errors, "Book " + path +
                               " is in HZ-GB-2312, which this system cannot convert; shown as "
                               "it is\nBook has " +
                               std::to_string(book.book.pages[0]) + " pages\n");
    book_close(&book.book);
}

/* The reader's own word for the encoding, over what detection would say. */
struct NamedCase {
    const char *name;
    std::string bytes;
    const char *encoding;
    std::string twin; /* "" when the book is read as it is */
    const char *message;
};

TEST_F(BookTest, TheReaderCanNameTheEncoding) {
    const NamedCase cases[] = {
        {"short_gbk_named", sixteen_gbk(), "GBK", "满纸荒唐言一把辛酸泪都云作者痴谁解",
         "Book is in GBK, shown as UTF-8\n"},
        {"utf16le_named_mark_left_out", "\xFF\xFE" + converted(repeated(RUSSIAN), "UTF-16LE"),
         "UTF-16LE", repeated(RUSSIAN), "Book is in UTF-16LE, shown as UTF-8\n"},
        {"latin1_named_utf8", converted(repeated(WESTERN), "ISO-8859-1"), "utf8", "", ""},
        {"named_wrongly", sixteen_gbk(), "NO-SUCH", "",
         " is in NO-SUCH, which this system cannot convert; shown as it is\n"},
    };
    for (const NamedCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(std::string(c.name) + ".txt", c.bytes);
        Opened book;
        ::testing::internal::CaptureStderr();
        book.result = book_open_as(&book.book, ctx, path.c_str(), c.encoding, NULL, NULL);
        book.errors = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(book.result, 0) << book.errors;
        EXPECT_EQ(book.book.decoded == nullptr, c.twin.empty());
        EXPECT_NE(book.errors.find(c.message), std::string::npos) << book.errors;
        if (!c.twin.empty()) {
            Opened twin = open(dir.file(std::string(c.name) + ".utf8.txt", c.twin));
            EXPECT_EQ(table(book.book.pages), table(twin.book.pages));
            EXPECT_TRUE(frame(book.book.text, 0) == frame(twin.book.text, 0));
            book_close(&twin.book);
        }
        book_close(&book.book);
    }
}

/* The census and the conversion ask the poll as pagination does, and the
 * stage names what is going on; an answer to stop leaves the book without a
 * word. */
struct Asked {
    std::vector<std::string> stages;
    int calls = 0;
    int census_calls = 0; /* before the first stage of conversion or pagination */
    int abandon_in_converting = 0;
    int abandon_at = -1;
};

int ask(void *arg, Sint32 offset, Sint32) {
    Asked *asked = (Asked *)arg;
    std::string stage = book_open_stage();
    if (asked->stages.empty() || asked->stages.back() != stage)
        asked->stages.push_back(stage);
    asked->census_calls += asked->stages.size() == 1 && offset == 0;
    if (asked->abandon_in_converting && stage == "converting")
        return 1;
    return asked->calls++ == asked->abandon_at;
}

TEST_F(BookTest, OpeningAsksThePollAllTheWay) {
    std::string gbk = dir.file("long-gbk.txt", converted(repeated(SIMPLIFIED, 2000), "GBK"));
    std::string utf8 = dir.file("long-utf8.txt", repeated(SIMPLIFIED, 6000));

    Asked whole;
    ::testing::internal::CaptureStderr();
    Book book;
    ASSERT_EQ(book_open(&book, ctx, gbk.c_str(), ask, &whole), 0);
    ::testing::internal::GetCapturedStderr();
    book_close(&book);
    EXPECT_EQ(whole.stages, (std::vector<std::string>{"paginating", "converting", "paginating"}));
    EXPECT_STREQ(book_open_stage(), "paginating");

    Asked converting;
    converting.abandon_in_converting = 1;
    Asked census;
    census.abandon_at = 0;
    for (auto [path, asked] : {std::pair{gbk, &converting}, std::pair{utf8, &census}}) {
        SCOPED_TRACE(path);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(book_open(&book, ctx, path.c_str(), ask, asked), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_STREQ(book_open_stage(), "paginating");
    }
    EXPECT_EQ(census.calls, 1);
}

/* The census reads a UTF-8 book to its end, a step of 2 MiB at a time, but
 * stops a book that is sure not to be UTF-8 after the first step. */
TEST_F(BookTest, TheCensusStopsOnceTheBookIsSureNotToBeUtf8) {
    std::string gbk = converted(repeated(SIMPLIFIED, 2), "GBK"), utf8 = repeated(SIMPLIFIED, 2);
    std::string big_gbk, big_utf8;
    while (big_gbk.size() < (10u << 20))
        big_gbk += gbk;
    while (big_utf8.size() < (10u << 20))
        big_utf8 += utf8;
    /* Polls at offset 0 before any other stage: the census's steps, and for
     * the UTF-8 book pagination's first too. */
    const struct {
        std::string path;
        int least, most;
    } cases[] = {{dir.file("gbk.txt", big_gbk), 1, 1}, {dir.file("utf8.txt", big_utf8), 5, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        Asked asked;
        asked.abandon_at = 1000000;
        Book book;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(book_open(&book, ctx, c.path.c_str(), ask, &asked), 0);
        ::testing::internal::GetCapturedStderr();
        book_close(&book);
        EXPECT_GE(asked.census_calls, c.least);
        EXPECT_LE(asked.census_calls, c.most);
    }
}

/* A book is stale once its file's size or time of writing is not what it
 * was when the book was opened. The times are set apart by a second, as a
 * rewrite comes later than the opening; one within the same tick of the
 * file system's clock, at the same size, is not seen. */
struct StaleCase {
    const char *name;
    void (*change)(const std::string &path, const std::string &dir);
    int stale;
};

void set_written_later(const std::string &path) {
    std::error_code error;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5), error);
    ASSERT_FALSE(error) << error.message();
}

void rewrite(const std::string &path, const std::string &bytes) {
    FILE *f = fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

const StaleCase STALE_CASES[] = {
    {"unchanged", [](const std::string &, const std::string &) {}, 0},
    {"rewritten_at_the_same_size",
     [](const std::string &path, const std::string &) {
         rewrite(path, "Other words");
         set_written_later(path);
     },
     1},
    {"grown",
     [](const std::string &path, const std::string &) {
         FILE *f = fopen(path.c_str(), "ab");
         fputs(" and more", f);
         fclose(f);
     },
     1},
    {"cut_short",
     [](const std::string &path, const std::string &) { cut_file_from_outside(path, 5); }, 1},
    {"replaced",
     [](const std::string &path, const std::string &dir) {
         std::string other = dir + "/other.txt";
         FILE *f = fopen(other.c_str(), "wb");
         fputs("Quite another book.\n", f);
         fclose(f);
         set_written_later(other);
         replace_file_from_outside(other, path);
     },
     1},
    /* The open file still holds what is shown. */
    {"removed", [](const std::string &path, const std::string &) { unlink(path.c_str()); }, 0},
};

TEST_F(BookTest, ABookIsStaleOnceItsFileChanges) {
    for (const StaleCase &c : STALE_CASES) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(std::string(c.name) + ".txt", "A book of a few words.\n");
        Opened book = open(path);
        ASSERT_EQ(book.result, 0) << book.errors;
        EXPECT_EQ(book_stale(&book.book), 0);
        c.change(path, dir.path);
        EXPECT_EQ(book_stale(&book.book), c.stale);
        book_close(&book.book);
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
        ASSERT_TRUE(cut_file_from_outside(path, 4096));
        if (decode) {
            SDL_MMap *file = nullptr;
            SDL_MemSpan *text = nullptr;
            BookDecodeFailure failure = BOOK_DECODE_UNCONVERTIBLE;
            EXPECT_EQ(book_decode(span, 0, "GB18030", NULL, NULL, &file, &text, &failure), -1);
            EXPECT_EQ(failure, BOOK_DECODE_CHANGED);
        } else {
            TextEncoding encoding;
            text_encoding_detect(span, NULL, NULL, NULL, &encoding);
        }
        EXPECT_EQ(read_fault_seen(), 1);
        read_fault_unwatch();
        SDL_mmap_freefile(span);
        path = dir.file("cut.txt", converted(repeated(SIMPLIFIED, 200), "GB18030"));
    }
}

} // namespace

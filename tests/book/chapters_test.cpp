/* A book's contents: the heading styles found and the lines that only look
 * like headings left out, in books made up here after those of every kind
 * (a Gutenberg novel with its contents and licence, a Ming novel, a web
 * novel of one paragraph a line), the reader's patterns, the tenths of a
 * book without headings, and each heading on the page that shows it. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "book/book_open.h"
#include "book/chapters.h"
#include "tests/support/system_test.h"
#include "tests/text_engine/layout_grid.h"
#include "text_engine/charactron_record.h"

namespace {

typedef std::vector<std::pair<int, std::string>> Contents;

std::string title_of(const Chapters &chapters, Sint32 i, const SDL_MemSpan *text) {
    char title[CHAPTER_TITLE_MOST + 1];
    Sint32 length = chapters_title(&chapters, i, text, title, sizeof title);
    EXPECT_EQ(length, (Sint32)strlen(title));
    return title;
}

/* The contents as chapters_find gives them, after checking what holds for
 * every list: offsets in order, each at its title in the text, and the same
 * list when the text is read a stretch at a time, as beside pagination. */
Contents contents_of(const std::string &text, const ChapterPatterns *patterns = nullptr) {
    SDL_MemSpan span = span_over(text);
    Chapters chapters;
    EXPECT_EQ(chapters_find(&span, patterns, &chapters), 0);
    Contents contents;
    for (Sint32 i = 0; i < chapters.count; i++) {
        std::string title = title_of(chapters, i, &span);
        Sint32 offset = chapters.list[i].offset;
        contents.push_back({chapters.list[i].level, title});
        if (i > 0) {
            EXPECT_LT(chapters.list[i - 1].offset, offset) << title;
        }
        if (!chapters.by_percent) {
            EXPECT_EQ(text.compare((size_t)offset, title.size(), title), 0) << title;
        }
    }
    for (Sint32 step : {1, 63, 64, 65, 1000, 4096}) {
        ChapterScan *scan = chapter_scan_begin(&span, patterns);
        EXPECT_NE(scan, nullptr);
        if (!scan)
            break;
        for (Sint32 to = step; to < span.length; to += step)
            chapter_scan_to(scan, to, to - step);
        Chapters stepped;
        EXPECT_EQ(chapter_scan_end(scan, &stepped), 0);
        EXPECT_EQ(stepped.count, chapters.count) << "in steps of " << step;
        for (Sint32 i = 0; i < stepped.count && i < chapters.count; i++) {
            EXPECT_EQ(stepped.list[i].offset, chapters.list[i].offset) << "in steps of " << step;
            EXPECT_EQ(title_of(stepped, i, &span), title_of(chapters, i, &span));
        }
        chapters_free(&stepped);
    }
    chapters_free(&chapters);
    return contents;
}

std::string paragraphs(int count) {
    return hard_wrapped_book(count);
}

/* Chinese prose, a paragraph a line or with blank lines between, indented
 * by two ideographic spaces. */
std::string cjk_paragraphs(int count, const char *end = "\n") {
    static const char *const sentences[] = {
        "话说天下大势，分久必合，合久必分。周末七国分争，并入于秦。",
        "且说那人来到庄前，只见四下里都是山，山前一条大路，路边一座酒店。",
        "众人听了，都吃了一惊，一齐看时，只见那汉子立在门首，面如土色。",
        "当下二人商议已定，各自去收拾行李，次日五更起来，吃了早饭便行。"};
    std::string text;
    for (int i = 0; i < count; i++)
        text += std::string("\xE3\x80\x80\xE3\x80\x80") + sentences[i % 4] +
                sentences[(i + 1) % 4] + end;
    return text;
}

/* Each heading after three blank lines with hard-wrapped text after it. */
std::string chaptered(const std::vector<std::string> &headings) {
    std::string text = "A made-up book\n\n";
    for (const std::string &heading : headings)
        text += "\n\n\n" + heading + "\n\n" + paragraphs(4);
    return text;
}

Contents level_one(const std::vector<std::string> &titles) {
    Contents contents;
    for (const std::string &title : titles)
        contents.push_back({1, title});
    return contents;
}

struct Style {
    const char *name;
    std::vector<std::string> headings;
};

class HeadingStyles : public testing::TestWithParam<Style> {};

TEST_P(HeadingStyles, FoundEachOnceAtLevelOne) {
    EXPECT_EQ(contents_of(chaptered(GetParam().headings)), level_one(GetParam().headings));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, HeadingStyles,
    testing::Values(
        Style{"numbers", {"Chapter 1", "Chapter 2", "Chapter 12"}},
        Style{"capitals_roman_titles",
              {"CHAPTER I. THE BEGINNING", "CHAPTER II. A MEETING", "CHAPTER III. THE LAST"}},
        Style{"small_letters_dotted", {"chapter.001", "chapter.002", "chapter.012"}},
        Style{"number_and_stop", {"1.", "2.", "12."}},
        Style{"roman_alone", {"I", "II", "III", "IV", "IX"}},
        Style{"roman_and_stop", {"XII.", "XIII.", "XIV."}},
        Style{"words", {"Chapter One", "Chapter Twenty-One", "Chapter One Hundred and Two"}},
        Style{"ordinals", {"PART THE FIRST", "PART THE SECOND", "PART THE THIRD"}},
        Style{"books", {"Book I", "Book II: The Return", "Book III"}},
        Style{"volumes", {"VOLUME 1", "VOLUME 2"}},
        Style{"prologue_and_epilogue", {"PROLOGUE", "Chapter 1", "Chapter 2", "EPILOGUE"}},
        Style{"titled_prologue", {"Prologue: The Storm", "Chapter 1: Arrival", "Epilogue"}},
        Style{"ordinal_epilogues", {"Chapter 1", "FIRST EPILOGUE", "SECOND EPILOGUE: 1820"}},
        Style{"chinese_chapters", {"第一章 开端", "第二章　发展", "第二十一章 结局"}},
        Style{"chinese_arabic", {"第1回", "第2回", "第10回 大结局"}},
        Style{"full_width_digits", {"第１章 开端", "第２章"}},
        Style{"sections_alone", {"第一节", "第二节"}},
        Style{"wedge", {"楔子", "第一回 甲", "第二回 乙"}},
        Style{"japanese_episodes", {"第一話 はじまり", "第二話"}},
        Style{"preface_and_afterword", {"序章", "第一章", "第二章", "后记"}}),
    [](const testing::TestParamInfo<Style> &info) { return std::string(info.param.name); });

TEST(Chapters, PartsAboveTheirChapters) {
    std::string text = "A made-up book\n\n\n\nPART ONE\n\n\n\nChapter 1\n\n" + paragraphs(3) +
                       "\n\nChapter 2\n\n" + paragraphs(3) + "\n\n\nPART TWO\n\n\nChapter 3\n\n" +
                       paragraphs(3) + "\n\n\n第一卷\n\n第四章 远行\n\n" +
                       cjk_paragraphs(5, "\n\n");
    EXPECT_EQ(contents_of(text), (Contents{{1, "PART ONE"},
                                           {2, "Chapter 1"},
                                           {2, "Chapter 2"},
                                           {1, "PART TWO"},
                                           {2, "Chapter 3"},
                                           {1, "第一卷"},
                                           {2, "第四章 远行"}}));
}

TEST(Chapters, TitlesInCapitalsAboveChaptersNotBelowNorSigning) {
    std::string text = "A made-up book\n\n\n\nTHE WINDOW\n\n\n\nChapter 1\n\n" + paragraphs(3) +
                       "\n\nYours ever,\n\nMARY\n\n\n\nChapter 2\n\nTHE LETTER\n\n" +
                       paragraphs(3) + "\n\n\n\nTIME PASSES\n\n\n\nChapter 3\n\n" + paragraphs(3);
    EXPECT_EQ(contents_of(text), (Contents{{1, "THE WINDOW"},
                                           {2, "Chapter 1"},
                                           {2, "Chapter 2"},
                                           {1, "TIME PASSES"},
                                           {2, "Chapter 3"}}));
}

struct Lookalike {
    const char *name;
    std::string text;
};

class NotHeadings : public testing::TestWithParam<Lookalike> {};

/* Each book has its two chapters, and lines that only look like headings. */
TEST_P(NotHeadings, LeftOut) {
    std::string text = "\n\n\nCHAPTER 1\n\n" + paragraphs(2) + GetParam().text + paragraphs(2) +
                       "\n\n\nCHAPTER 2\n\n" + paragraphs(2) + GetParam().text + paragraphs(2);
    EXPECT_EQ(contents_of(text), level_one({"CHAPTER 1", "CHAPTER 2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NotHeadings,
    testing::Values(
        Lookalike{"numbered_list", "1. Buy milk\n2. Eggs\n\n3. Bread\n\n4.2\n\n"},
        Lookalike{"dialogue_in_capitals", "\"STOP THERE!\"\n\nHELP! HELP!\n\n“RUN”\n\n"},
        Lookalike{"a_sign_in_capitals", "NO ENTRY\n\n"},
        Lookalike{"sentences_that_begin_as_headings",
                  "Chapter 12 was the longest of them all, she said.\n\nBook one of the "
                  "trilogy was lost.\n\nI think so.\n\nPart of it was true.\n\nFirst "
                  "things first.\n\n"},
        Lookalike{"chinese_prose", "第二天，他们又来了。\n\n第三回中所说之事，后文自有交代。\n\n"
                                   "后记得他说过的话。\n\n第一部分说的是他们的故事，第二部分\n\n"
                                   "第三回到家里，她才哭了\n\n"},
        Lookalike{"a_rule_and_a_date", "* * *\n\n1812\n\n"},
        Lookalike{"odd_casing", "cHAPTER 3\n\nChApTeR 4\n\n"},
        Lookalike{"a_keyword_s_length_and_first_letter",
                  "Chasten 3\n\nBolt 2\n\nPact 4\n\nVoyage 5\n\nPleasant\n\nEpitaphs\n\n"}),
    [](const testing::TestParamInfo<Lookalike> &info) { return std::string(info.param.name); });

TEST(Chapters, ContentsListedOnTheirOwnLinesLeftOut) {
    std::string text = "ALICE'S ADVENTURES\n\nby Lewis Carroll\n\n\nCONTENTS\n\n"
                       " CHAPTER I.     Down the Rabbit-Hole\n"
                       " CHAPTER II.    The Pool of Tears\n"
                       " CHAPTER III.   A Caucus-Race and a Long Tale\n\n\n\n"
                       "CHAPTER I.\nDown the Rabbit-Hole\n\n" +
                       paragraphs(3) + "\n\n\nCHAPTER II.\nThe Pool of Tears\n\n" + paragraphs(3) +
                       "\n\n\nCHAPTER III.\nA Caucus-Race and a Long Tale\n\n" + paragraphs(3);
    EXPECT_EQ(contents_of(text), level_one({"CHAPTER I.", "CHAPTER II.", "CHAPTER III."}));
}

/* A Project Gutenberg novel of four parts titled in capitals, its list of
 * contents, its header and its licence; with small_print, the licence of
 * the older files before the book, up to the mark that ends it. */
std::string gutenberg_novel(bool small_print = false) {
    std::string header =
        small_print
            ? "**The Project Gutenberg Etext of The Long Road, by A. N. Author**\r\n\r\n\r\n"
              "INFORMATION ABOUT THIS E-TEXT EDITION\r\n\r\n"
              "The following is the release information.\r\n\r\n\r\n"
              "LIMITED WARRANTY; DISCLAIMER OF DAMAGES\r\n\r\n"
              "But for the \"Right of Replacement or Refund\" described below,\r\n\r\n\r\n"
              "INDEMNITY\r\n\r\nYou will indemnify and hold the Project, its directors\r\n\r\n"
              "*END*THE SMALL PRINT! FOR PUBLIC DOMAIN ETEXTS*Ver.04.29.93*END*\r\n"
            : "The Project Gutenberg EBook of The Long Road, by A. N. Author\r\n\r\n"
              "This eBook is for the use of anyone anywhere at no cost and with\r\n"
              "almost no restrictions whatsoever.\r\n\r\nTitle: The Long Road\r\n\r\n\r\n"
              "RELEASE DATE\r\n\r\nAuthor: A. N. Author\r\n\r\n\r\n"
              "*** START OF THIS PROJECT GUTENBERG EBOOK THE LONG ROAD ***\r\n";
    std::string text = header + "\r\n\r\n\r\n\r\n"
                                "THE LONG ROAD\r\n\r\nby A. N. Author\r\n\r\n\r\nCONTENTS\r\n\r\n"
                                "THE SEA\r\n\r\nTHE TOWN\r\n\r\nTHE ROAD\r\n\r\nTHE RETURN\r\n";
    const char *const parts[] = {"THE SEA", "THE TOWN", "THE ROAD", "THE RETURN"};
    for (const char *part : parts) {
        text += std::string("\r\n\r\n\r\n\r\n") + part + "\r\n\r\n\r\n";
        std::string body = paragraphs(6);
        for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 2))
            body.replace(at, 1, "\r\n");
        text += body;
        if (part == parts[1])
            text += "\"STOP THERE!\"\r\n\r\nHELP! HELP!\r\n\r\nYour loving sister,\r\n\r\n"
                    "MARGARET\r\n\r\nNO ENTRY\r\n\r\n" +
                    body;
    }
    text += "\r\n\r\n\r\nTHE END\r\n\r\n\r\n\r\n"
            "End of the Project Gutenberg EBook of The Long Road, by A. N. Author\r\n\r\n"
            "*** END OF THIS PROJECT GUTENBERG EBOOK THE LONG ROAD ***\r\n\r\n"
            "***** This file should be named 99999.txt or 99999.zip *****\r\n\r\n"
            "START: FULL LICENSE\r\n\r\nTHE FULL PROJECT GUTENBERG LICENSE\r\n"
            "PLEASE READ THIS BEFORE YOU DISTRIBUTE OR USE THIS WORK\r\n\r\n"
            "Section 1.  General Terms of Use and Redistributing Project Gutenberg-tm\r\n"
            "electronic works\r\n\r\n1.F.\r\n\r\nINDEMNITY\r\n\r\nPART II\r\n\r\n"
            "Section 2.  Information about the Mission of Project Gutenberg-tm\r\n";
    return text;
}

TEST(Chapters, GutenbergPartsInCapitalsWithoutContentsOrLicence) {
    for (bool small_print : {false, true})
        EXPECT_EQ(contents_of(gutenberg_novel(small_print)),
                  level_one({"THE SEA", "THE TOWN", "THE ROAD", "THE RETURN"}))
            << (small_print ? "the licence before the book" : "the header before the book");
}

/* War and Peace's layout: its own contents first, two levels. */
std::string two_level_novel() {
    std::string text = "*** START OF THIS PROJECT GUTENBERG EBOOK THE GREAT WAR ***\n\n\n\n"
                       "THE GREAT WAR\n\nBy Some One\n\nCONTENTS\n\n";
    const std::vector<std::pair<std::string, int>> parts = {{"BOOK ONE: 1805", 2},
                                                            {"BOOK TWO: 1806", 3},
                                                            {"FIRST EPILOGUE: 1813 - 20", 1},
                                                            {"SECOND EPILOGUE", 2}};
    const char *const romans[] = {"I", "II", "III"};
    for (const auto &part : parts) {
        text += part.first + "\n\n";
        for (int i = 0; i < part.second; i++)
            text += std::string("CHAPTER ") + romans[i] + "\n\n";
    }
    for (const auto &part : parts) {
        text += part.first + "\n\n\n\n\n";
        for (int i = 0; i < part.second; i++) {
            text += std::string("CHAPTER ") + romans[i] + "\n\n" + paragraphs(3);
            text += i == 0 ? "I remain, your faithful servant,\n\nNAPOLEON\n\n\n\n\n" : "\n\n\n";
        }
    }
    return text + "*** END OF THIS PROJECT GUTENBERG EBOOK THE GREAT WAR ***\n\nBOOK THREE\n";
}

TEST(Chapters, BooksAndEpiloguesAboveChaptersWithoutTheirContents) {
    EXPECT_EQ(contents_of(two_level_novel()), (Contents{{1, "BOOK ONE: 1805"},
                                                        {2, "CHAPTER I"},
                                                        {2, "CHAPTER II"},
                                                        {1, "BOOK TWO: 1806"},
                                                        {2, "CHAPTER I"},
                                                        {2, "CHAPTER II"},
                                                        {2, "CHAPTER III"},
                                                        {1, "FIRST EPILOGUE: 1813 - 20"},
                                                        {2, "CHAPTER I"},
                                                        {1, "SECOND EPILOGUE"},
                                                        {2, "CHAPTER I"},
                                                        {2, "CHAPTER II"}}));
}

const char *const MING_CHAPTERS[] = {
    "第一回　张天师祈禳瘟疫　洪太尉误走妖魔",     "第二回　王教头私走延安府　九纹龙大闹史家村",
    "第三回　史大郎夜走华阴县　鲁提辖拳打镇关西", "第四回　赵员外重修文殊院　鲁智深大闹五台山",
    "第五回　小霸王醉入销金帐　花和尚大闹桃花村", "第十回　朱贵水亭施号箭　林冲雪夜上梁山",
    "第十一回　梁山泊林冲落草　汴京城杨志卖刀",   "第二十回　虔婆醉打唐牛儿　宋江怒杀阎婆惜"};

/* A Ming novel with line breaks of CR LF: a prologue, chapters of 第N回, and
 * lines of the text that begin as a chapter's title does. */
std::string ming_novel() {
    std::string text = "《水浒传》施耐庵\r\n\r\n\r\n引首\r\n\r\n" + cjk_paragraphs(4, "\r\n\r\n");
    for (const char *chapter : MING_CHAPTERS) {
        text += std::string("\r\n") + chapter + "\r\n\r\n" + cjk_paragraphs(3, "\r\n\r\n");
        if (chapter == MING_CHAPTERS[1])
            text += "    第二回中所说之事，后文自有交代。\r\n\r\n回目录\r\n\r\n"
                    "    第三回史大郎夜走华阴县——\r\n\r\n" +
                    cjk_paragraphs(2, "\r\n\r\n");
    }
    return text;
}

TEST(Chapters, MingNovelChaptersOnceInOrderWithItsPrologue) {
    std::vector<std::string> titles = {"引首"};
    titles.insert(titles.end(), std::begin(MING_CHAPTERS), std::end(MING_CHAPTERS));
    EXPECT_EQ(contents_of(ming_novel()), level_one(titles));
}

/* A web novel of one paragraph a line and no blank lines, with a byte-order
 * mark and its list of contents at the top. */
std::string web_novel() {
    std::string text = "\xEF\xBB\xBF重生之路\n作者：某某\n目录\n序章 归来\n第1章 开始\n"
                       "第2章 相遇\n第3章 风雨\n后记\n";
    for (const char *chapter : {"序章 归来", "第1章 开始", "第2章 相遇", "第3章 风雨", "后记"})
        text += std::string(chapter) + "\n" + cjk_paragraphs(8);
    return text;
}

TEST(Chapters, WebNovelOfOneParagraphALine) {
    EXPECT_EQ(contents_of(web_novel()),
              level_one({"序章 归来", "第1章 开始", "第2章 相遇", "第3章 风雨", "后记"}));
}

TEST(Chapters, WebNovelVolumesAboveChapters) {
    std::string text = "第一卷 少年\n第1章 开始\n" + cjk_paragraphs(8) + "第2章 相遇\n" +
                       cjk_paragraphs(8) + "第二卷 青年\n第3章 风雨\n" + cjk_paragraphs(8);
    EXPECT_EQ(contents_of(text), (Contents{{1, "第一卷 少年"},
                                           {2, "第1章 开始"},
                                           {2, "第2章 相遇"},
                                           {1, "第二卷 青年"},
                                           {2, "第3章 风雨"}}));
}

TEST(Chapters, LineBreaksOfCarriageReturnsAlone) {
    std::string text = "A book\r\r\rCHAPTER 1\r\rSome text of the first chapter.\rMore of it "
                       "here.\rAnd more.\r\r\rCHAPTER 2\r\rThe second one.\rAnd its end.\rDone.\r";
    EXPECT_EQ(contents_of(text), level_one({"CHAPTER 1", "CHAPTER 2"}));
}

TEST(Chapters, TenthsOfABookWithoutHeadings) {
    std::string text = paragraphs(40);
    SDL_MemSpan span = span_over(text);
    Chapters chapters;
    ASSERT_EQ(chapters_find(&span, nullptr, &chapters), 0);
    EXPECT_EQ(chapters.by_percent, 1);
    ASSERT_EQ(chapters.count, 10);
    for (Sint32 k = 0; k < 10; k++) {
        EXPECT_EQ(chapters.list[k].offset, (Sint32)((Sint64)text.size() * k / 10));
        EXPECT_EQ(chapters.list[k].level, 1);
        EXPECT_EQ(title_of(chapters, k, &span), std::to_string(10 * k) + "%");
    }
    chapters_free(&chapters);
}

TEST(Chapters, ChapterAtAPlace) {
    std::string text = chaptered({"Chapter 1", "Chapter 2", "Chapter 3"});
    SDL_MemSpan span = span_over(text);
    Chapters chapters;
    ASSERT_EQ(chapters_find(&span, nullptr, &chapters), 0);
    ASSERT_EQ(chapters.count, 3);
    EXPECT_EQ(chapters_at(&chapters, 0), -1);
    for (Sint32 i = 0; i < 3; i++) {
        EXPECT_EQ(chapters_at(&chapters, chapters.list[i].offset), i);
        EXPECT_EQ(chapters_at(&chapters, chapters.list[i].offset - 1), i - 1);
    }
    EXPECT_EQ(chapters_at(&chapters, span.length), 2);
    /* A title cut to the room given, and still ended. */
    char title[5];
    EXPECT_EQ(chapters_title(&chapters, 1, &span, title, sizeof title), 4);
    EXPECT_STREQ(title, "Chap");
    chapters_free(&chapters);
}

TEST(ChapterPatterns, TheReadersOwnHeadings) {
    std::string text = chaptered({"Kapitel 1", "Kapitel 2", "Kapitel 3"});
    EXPECT_EQ(contents_of(text).size(), 10u) << "no heading without the pattern: the tenths";
    ChapterPatterns *patterns = chapter_patterns_new();
    ASSERT_NE(patterns, nullptr);
    char error[200] = "";
    if (chapter_patterns_add(patterns, "^Kapitel [0-9]+$", error, sizeof error) < 0) {
        chapter_patterns_free(patterns);
        GTEST_SKIP() << "this system has no regular expressions: " << error;
    }
    EXPECT_EQ(chapter_patterns_count(patterns), 1);
    EXPECT_EQ(contents_of(text, patterns), level_one({"Kapitel 1", "Kapitel 2", "Kapitel 3"}));
    /* Beside the headings found without them. */
    EXPECT_EQ(contents_of(chaptered({"Chapter 1", "Kapitel 2"}), patterns),
              level_one({"Chapter 1", "Kapitel 2"}));
    chapter_patterns_free(patterns);
}

TEST(ChapterPatterns, ABadOneSaysWhatIsWrong) {
    ChapterPatterns *patterns = chapter_patterns_new();
    ASSERT_NE(patterns, nullptr);
    char error[200] = "";
    EXPECT_EQ(chapter_patterns_add(patterns, "^(Kapitel", error, sizeof error), -1);
    EXPECT_NE(error[0], '\0');
    EXPECT_EQ(chapter_patterns_count(patterns), 0);
    chapter_patterns_free(patterns);
}

/* The book opened as the viewer opens it, on a grid whose glyphs read back
 * as text. */
struct OpenedBook {
    TempDir dir;
    Grid grid;
    Book book = {};
    bool open = false;
    explicit OpenedBook(const std::string &bytes, const std::string &name = "book.txt") {
        grid = grid_open(readable_font().data(), 45, 24);
        std::string path = dir.file(name, bytes);
        testing::internal::CaptureStderr();
        open = grid.ctx && book_open(&book, grid.ctx, path.c_str(), NULL, NULL) == 0;
        testing::internal::GetCapturedStderr();
    }
    ~OpenedBook() {
        if (open)
            book_close(&book);
        grid_close(grid);
    }
};

/* The page's text as the grid shows it, wide glyphs' right halves left out. */
std::string page_text(Charactron *ctx, const SDL_MemSpan *text, Sint32 start,
                      const ReflowBreaks *breaks) {
    ctx->flags |= CHARACTRON_DRAW;
    layout_page_reflow(ctx, text, &start, NULL, breaks);
    std::string shown;
    for (const std::string &line : grid_lines(ctx))
        for (char c : line)
            if (c != '+')
                shown += c;
    return shown;
}

/* Every heading of the book lies on the page its lookup gives, in the
 * designed layout and reflowed, and that page shows its first word. */
void expect_on_their_pages(OpenedBook &opened) {
    ASSERT_TRUE(opened.open);
    Charactron *ctx = opened.grid.ctx;
    const Book &book = opened.book;
    ReflowBreaks *breaks = reflow_measure(ctx, book.text, NULL, NULL);
    ASSERT_NE(breaks, nullptr);
    Sint32 *reflowed = paginate_reflow(ctx, book.text, breaks, NULL, NULL);
    ASSERT_NE(reflowed, nullptr);
    for (int reflow = 0; reflow < 2; reflow++) {
        const Sint32 *pages = reflow ? reflowed : book.pages;
        for (Sint32 i = 0; i < book.chapters.count; i++) {
            std::string title = title_of(book.chapters, i, book.text);
            Sint32 offset = book.chapters.list[i].offset;
            Sint32 page = chapters_page(&book.chapters, i, pages);
            ASSERT_GE(page, 1);
            ASSERT_LE(page, pages[0]);
            EXPECT_LE(pages[page], offset) << title;
            if (page < pages[0]) {
                EXPECT_LT(offset, pages[page + 1]) << title;
            }
            std::string word = title.substr(0, title.find_first_of(" :\xE3"));
            EXPECT_NE(page_text(ctx, book.text, pages[page], reflow ? breaks : nullptr).find(word),
                      std::string::npos)
                << title << " on page " << page << (reflow ? " reflowed" : "");
        }
    }
    free(reflowed);
    reflow_free(breaks);
}

TEST(ChaptersOnPages, MadeUpBooks) {
    for (const std::string &text : {gutenberg_novel(), two_level_novel(), ming_novel(), web_novel(),
                                    chaptered({"Chapter 1", "Chapter 2", "Chapter 3"})}) {
        OpenedBook opened(text);
        ASSERT_TRUE(opened.open);
        EXPECT_GT(opened.book.chapters.count, 1);
        EXPECT_EQ(opened.book.chapters.by_percent, 0);
        expect_on_their_pages(opened);
    }
}

/* A book in a legacy encoding is searched as the UTF-8 it is shown as: the
 * offsets are the copy's, as its pages are. */
TEST(ChaptersOnPages, ConvertedBook) {
    std::string utf8 = ming_novel(), gbk;
    if (!encode_text(utf8, "GB18030", &gbk))
        GTEST_SKIP() << "this system cannot write GB18030";
    OpenedBook opened(gbk);
    ASSERT_TRUE(opened.open);
    ASSERT_NE(opened.book.decoded, nullptr);
    EXPECT_EQ(opened.book.chapters.count, 9);
    for (Sint32 i = 0; i < opened.book.chapters.count; i++) {
        std::string title = title_of(opened.book.chapters, i, opened.book.text);
        EXPECT_EQ(utf8.compare((size_t)opened.book.chapters.list[i].offset, title.size(), title), 0)
            << title;
    }
    expect_on_their_pages(opened);
}

std::string shared_book(const char *name) {
    std::string path = std::string(LECTOV_SHARED_BOOKS) + "/" + name;
    FILE *file = fopen(path.c_str(), "rb");
    std::string bytes;
    if (!file)
        return bytes;
    char block[65536];
    for (size_t n; (n = fread(block, 1, sizeof block, file)) > 0;)
        bytes.append(block, n);
    fclose(file);
    return bytes;
}

/* The value of a Roman numeral in capitals. */
int roman_value(const std::string &roman) {
    const std::string letters = "IVXLCDM";
    const int values[] = {1, 5, 10, 50, 100, 500, 1000};
    int total = 0;
    for (size_t i = 0; i < roman.size(); i++) {
        int value = values[letters.find(roman[i])];
        int next = i + 1 < roman.size() ? values[letters.find(roman[i + 1])] : 0;
        total += value < next ? -value : value;
    }
    return total;
}

TEST(ChaptersOfRealBooks, WarAndPeace) {
    std::string text = shared_book("war-and-peace.txt");
    if (text.empty())
        GTEST_SKIP() << "war-and-peace.txt is not among the shared books";
    OpenedBook opened(text);
    ASSERT_TRUE(opened.open);
    const Chapters &chapters = opened.book.chapters;
    const std::vector<std::string> parts = {"BOOK ONE: 1805",          "BOOK TWO: 1805",
                                            "BOOK THREE: 1805",        "BOOK FOUR: 1806",
                                            "BOOK FIVE: 1806 - 07",    "BOOK SIX: 1808 - 10",
                                            "BOOK SEVEN: 1810 - 11",   "BOOK EIGHT: 1811 - 12",
                                            "BOOK NINE: 1812",         "BOOK TEN: 1812",
                                            "BOOK ELEVEN: 1812",       "BOOK TWELVE: 1812",
                                            "BOOK THIRTEEN: 1812",     "BOOK FOURTEEN: 1812",
                                            "BOOK FIFTEEN: 1812 - 13", "FIRST EPILOGUE: 1813 - 20",
                                            "SECOND EPILOGUE"};
    std::vector<std::string> found_parts;
    int chapter_count = 0, expected_number = 0;
    for (Sint32 i = 0; i < chapters.count; i++) {
        std::string title = title_of(chapters, i, opened.book.text);
        if (chapters.list[i].level == 1) {
            found_parts.push_back(title);
            expected_number = 1;
            continue;
        }
        ASSERT_EQ(chapters.list[i].level, 2) << title;
        ASSERT_EQ(title.compare(0, 8, "CHAPTER "), 0) << title;
        /* Numbered from I in each part, one after another: nothing comes
         * twice, as a list of contents would make it. */
        EXPECT_EQ(roman_value(title.substr(8)), expected_number++) << title;
        chapter_count++;
    }
    EXPECT_EQ(found_parts, parts);
    EXPECT_EQ(chapter_count, 365);
    expect_on_their_pages(opened);
}

/* 第N回 as hongloumeng writes N: 一一四 digit by digit, 二十一 by tens. */
int chinese_number(const std::string &digits) {
    const std::vector<std::string> names = {"零", "一", "二", "三", "四",
                                            "五", "六", "七", "八", "九"};
    std::vector<int> seen;
    bool tens = false;
    for (size_t at = 0; at < digits.size(); at += 3) {
        std::string c = digits.substr(at, 3);
        if (c == "十") {
            tens = true;
            seen.push_back(-1);
            continue;
        }
        for (int d = 0; d < 10; d++)
            if (c == names[d])
                seen.push_back(d);
    }
    if (!tens) {
        int value = 0;
        for (int d : seen)
            value = value * 10 + d;
        return value;
    }
    int value = 0, digit = 1;
    for (int d : seen) {
        if (d < 0) {
            value += 10 * digit;
            digit = 0;
        } else {
            digit = d;
        }
    }
    return value + (seen.back() < 0 ? 0 : digit);
}

TEST(ChaptersOfRealBooks, Hongloumeng) {
    std::string text = shared_book("hongloumeng.txt");
    if (text.empty())
        GTEST_SKIP() << "hongloumeng.txt is not among the shared books";
    OpenedBook opened(text);
    ASSERT_TRUE(opened.open);
    const Chapters &chapters = opened.book.chapters;
    ASSERT_EQ(chapters.count, 120);
    for (Sint32 i = 0; i < chapters.count; i++) {
        std::string title = title_of(chapters, i, opened.book.text);
        ASSERT_EQ(title.compare(0, 3, "第"), 0) << title;
        size_t unit = title.find("回");
        ASSERT_NE(unit, std::string::npos) << title;
        EXPECT_EQ(chinese_number(title.substr(3, unit - 3)), i + 1) << title;
        EXPECT_EQ(chapters.list[i].level, 1);
    }
    expect_on_their_pages(opened);
}

} // namespace

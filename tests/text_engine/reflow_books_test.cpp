// Reflow of real and realistic books, read back from the pages drawn: a
// Chinese book hard-wrapped with its punctuation kept off the lines' starts
// shows as its twin of one paragraph a line; no reflowed line begins with
// closing punctuation, and next to none but a paragraph's last ends short
// of the grid, each such only where what the line-breaking rules keep
// together after it would not have fitted; and unevenly wrapped English
// keeps next to no break in mid-sentence.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <linebreak.h>

#include "tests/text_engine/font_support.h"
#include "tests/text_engine/layout_grid.h"
#include "tests/text_engine/wrapped_books.h"
#include "text_engine/reflow_breaks.h"

namespace {

std::string shared_book(const char *name) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    std::ifstream in(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name,
                     std::ios::binary);
    std::ostringstream bytes;
    if (in)
        bytes << in.rdbuf();
    if (!in)
        fprintf(stderr, "%s is not among the shared books: the made-up books only\n", name);
    return bytes.str();
}

struct Shown {
    std::vector<Sint32> table;
    std::vector<std::vector<std::string>> frames;
    std::vector<bool> at_line_end; // the page starts at a line end
};

Shown show(Charactron *ctx, const std::string &text) {
    Shown shown;
    SDL_MemSpan span = span_over(text);
    ReflowBreaks *breaks = reflow_measure(ctx, &span, nullptr, nullptr);
    EXPECT_NE(breaks, nullptr);
    Sint32 *table = paginate_reflow(ctx, &span, breaks, nullptr, nullptr);
    if (table != nullptr) {
        shown.table.assign(table, table + table[0] + 1);
        for (Sint32 page = 1; page <= table[0]; ++page) {
            Sint32 start = table[page];
            layout_page_reflow(ctx, &span, &start, nullptr, breaks);
            shown.frames.push_back(grid_lines(ctx));
            shown.at_line_end.push_back(text[start] == '\r' || text[start] == '\n');
        }
        free(table);
    }
    reflow_free(breaks);
    return shown;
}

// The rows of every page, in order. A page that starts at a line end shows
// nothing of it (a line feed with nothing drawn before it on the page makes
// no newline): an empty row stands for it, the blank line between two
// paragraphs that the page swallowed.
std::vector<std::string> rows_of(const Shown &shown) {
    std::vector<std::string> rows;
    for (size_t page = 0; page < shown.frames.size(); ++page) {
        if (shown.at_line_end[page])
            rows.push_back("");
        rows.insert(rows.end(), shown.frames[page].begin(), shown.frames[page].end());
    }
    return rows;
}

// The cells of a row as grid_lines reads them back: one code point each.
int cells_of_row(const std::string &row) {
    int cells = 0;
    for (unsigned char byte : row)
        cells += (byte & 0xC0) != 0x80;
    return cells;
}

std::string first_character(const std::string &row) {
    size_t size = 1;
    while (size < row.size() && ((unsigned char)row[size] & 0xC0) == 0x80)
        size++;
    return row.substr(0, size);
}

bool closing(const std::string &ch) {
    static const char *const MARKS[] = {"，", "。", "、", "；", "：", "？", "！", "）",
                                        "」", "』", "”",  "’",  "．", "》", ",",  ".",
                                        ";",  ":",  "?",  "!",  ")",  "]"};
    for (const char *mark : MARKS)
        if (ch == mark)
            return true;
    return false;
}

// A row that ends its paragraph: the next is blank or indented, or there is
// none.
bool ends_paragraph(const std::vector<std::string> &rows, size_t i) {
    return i + 1 == rows.size() || rows[i + 1].empty() || rows[i + 1][0] == ' ' ||
           rows[i + 1].compare(0, 3, "\xE3\x80\x80") == 0;
}

struct LineCounts {
    size_t rows = 0, opening_with_closing = 0, short_rows = 0;
    size_t unexplained = 0; // short rows after which what follows would have fitted
    // Rows that begin with a straight quotation mark '"' that closes, or end
    // (but a paragraph's last) with one that opens, each read as the book's
    // curly marks “ ” are: it opens at a paragraph's start and after a
    // closing mark, else closes.
    size_t quotes_misplaced = 0;
    std::string example;
};

// The code points of a row as grid_lines reads it back, the right halves of
// wide glyphs ("+") dropped, each with its cells.
std::vector<std::pair<Uint32, int>> row_characters(const std::string &row) {
    std::vector<std::pair<Uint32, int>> out;
    for (size_t i = 0; i < row.size();) {
        Uint32 cp = (Uint8)row[i];
        size_t size = cp < 0x80 ? 1 : cp < 0xE0 ? 2 : cp < 0xF0 ? 3 : 4;
        if (size > 1) {
            cp &= 0x3Fu >> (size - 1);
            for (size_t k = 1; k < size; ++k)
                cp = cp << 6 | ((Uint8)row[i + k] & 0x3Fu);
        }
        if (cp == '+' && !out.empty())
            out.back().second = 2;
        else
            out.push_back({cp, 1});
        i += size;
    }
    return out;
}

// Whether the row after a short one begins with more than the short row has
// room for that the line-breaking rules keep together (libunibreak's rules
// for Chinese, read over the two rows): why the short row ends there.
bool followed_by_what_would_not_fit(const std::string &row, const std::string &next, int columns) {
    std::vector<std::pair<Uint32, int>> first = row_characters(row), second = row_characters(next);
    std::vector<utf32_t> text;
    int room = columns;
    for (const auto &c : first) {
        text.push_back(c.first);
        room -= c.second;
    }
    for (const auto &c : second)
        text.push_back(c.first);
    std::vector<char> brks(text.size());
    set_linebreaks_utf32(text.data(), text.size(), "zh", brks.data());
    int unit = 0;
    for (size_t k = first.size(); k < text.size(); ++k) {
        unit += second[k - first.size()].second;
        if (brks[k] != LINEBREAK_NOBREAK)
            break;
    }
    return unit > room;
}

// Rows that begin with closing punctuation (but a paragraph's first, which
// begins as its text does), and rows other than a paragraph's last that end
// more than two wide characters short of the columns the grid's wide
// characters can fill: with room for three more.
LineCounts count_lines(const Shown &shown, int columns) {
    std::vector<std::string> rows = rows_of(shown);
    LineCounts counts;
    const int fillable = columns - columns % 2;
    bool quoting = false; // a quotation is open
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].empty())
            continue;
        counts.rows++;
        bool bad = false;
        if (i == 0 || rows[i - 1].empty() || ends_paragraph(rows, i - 1))
            quoting = false;
        const size_t last = rows[i].find_last_not_of(" +");
        for (size_t k = 0; k < rows[i].size(); ++k) {
            if (rows[i].compare(k, 3, "\xE2\x80\x9C") == 0 ||
                rows[i].compare(k, 3, "\xE2\x80\x9D") == 0) {
                quoting = rows[i][k + 2] == '\x9C';
            } else if (rows[i][k] == '"') {
                quoting = !quoting;
                if ((k == 0 && !quoting) || (k == last && quoting && !ends_paragraph(rows, i))) {
                    counts.quotes_misplaced++;
                    bad = true;
                }
            }
        }
        if (closing(first_character(rows[i])) && i > 0 && !rows[i - 1].empty()) {
            counts.opening_with_closing++;
            bad = true;
        }
        if (!ends_paragraph(rows, i) && cells_of_row(rows[i]) <= fillable - 6) {
            counts.short_rows++;
            bad = true;
            if (!followed_by_what_would_not_fit(rows[i], rows[i + 1], columns))
                counts.unexplained++;
        }
        if (bad && counts.example.empty())
            counts.example = (i > 0 ? rows[i - 1] : "") + " / " + rows[i];
    }
    return counts;
}

void expect_same_pages(const Shown &a, const Shown &b) {
    ASSERT_FALSE(b.table.empty());
    ASSERT_EQ(a.frames.size(), b.frames.size()) << "page count";
    for (size_t i = 0; i < b.frames.size(); ++i)
        ASSERT_EQ(a.frames[i], b.frames[i]) << "page " << i + 1;
}

std::vector<std::string> chinese_books_paragraphs() {
    std::vector<std::string> paragraphs = chinese_paragraphs(41, 150);
    std::string book = shared_book("hongloumeng.txt");
    if (!book.empty()) {
        std::vector<std::string> real = book_paragraphs(book);
        if (real.size() > 1200)
            real.resize(1200);
        paragraphs.insert(paragraphs.end(), real.begin(), real.end());
    }
    // Single spaces, as the wrapper's lines have them.
    for (std::string &p : paragraphs)
        for (size_t k; (k = p.find("  ")) != std::string::npos;)
            p.erase(k, 1);
    return paragraphs;
}

// A Chinese book wrapped at 36 characters, its lines ending a character or
// two short where a comma or a quotation mark would begin the next, shows
// with reflow as its twin of one paragraph a line shows with reflow.
TEST(ReflowChinese, WrappedAt36CharactersShowsAsItsTwin) {
    const std::vector<Uint8> &font = readable_font();
    std::vector<std::string> paragraphs = chinese_books_paragraphs();
    const BookShape shapes[] = {
        {"\xE3\x80\x80\xE3\x80\x80", "", "\r\n"}, {"    ", "\r\n", "\r\n"}, {"", "\r\n", "\r\n"}};
    for (const BookShape &shape : shapes) {
        std::string twin = paragraph_book(paragraphs, shape);
        std::string wrapped = kinsoku_wrapped_book(paragraphs, shape, 72, font.data());
        for (int columns : {45, 17}) {
            SCOPED_TRACE(testing::Message()
                         << "indent \"" << shape.indent << "\", " << columns << " columns");
            Grid grid = grid_open(font.data(), columns, 24);
            ASSERT_NE(grid.ctx, nullptr);
            Shown shown_twin = show(grid.ctx, twin), shown = show(grid.ctx, wrapped);
            expect_same_pages(shown, shown_twin);
            LineCounts counts = count_lines(shown, columns);
            EXPECT_EQ(counts.opening_with_closing, 0u) << counts.example;
            EXPECT_LT(counts.short_rows * 1000, counts.rows) << counts.example;
            EXPECT_EQ(counts.unexplained, 0u) << counts.example;
            EXPECT_EQ(counts.quotes_misplaced, 0u) << counts.example;
            grid_close(grid);
        }
    }
}

// The real novel of one paragraph a line: no row begins with closing
// punctuation, none ends short but a paragraph's last.
TEST(ReflowChinese, HongloumengReadsAsTypeset) {
    std::string book = shared_book("hongloumeng.txt");
    if (book.empty())
        GTEST_SKIP() << "hongloumeng.txt is not among the shared books";
    Grid grid = grid_open(readable_font().data(), 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    Shown shown = show(grid.ctx, book);
    LineCounts counts = count_lines(shown, 45);
    EXPECT_GT(counts.rows, 30000u);
    EXPECT_EQ(counts.opening_with_closing, 0u) << counts.example;
    // The book's straight quotation marks '"' open and close as its curly
    // ones do, so a line breaks before an opening one and after a closing
    // one ("个"好"字"): what stays together after a row is a character with
    // the punctuation beside it, which three characters' room always holds.
    EXPECT_EQ(counts.short_rows, 0u) << counts.example;
    EXPECT_EQ(counts.quotes_misplaced, 0u) << counts.example;
    fprintf(stderr, "hongloumeng: %zu rows, %zu short of the grid by three characters\n",
            counts.rows, counts.short_rows);
    grid_close(grid);
}

// The paragraphs of a book that blank lines separate, each joined into one
// line.
std::vector<std::string> paragraphs_between_blank_lines(const std::string &book) {
    std::vector<std::string> paragraphs;
    std::string paragraph;
    std::istringstream in(book);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) {
            if (!paragraph.empty())
                paragraphs.push_back(paragraph);
            paragraph.clear();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    if (!paragraph.empty())
        paragraphs.push_back(paragraph);
    return paragraphs;
}

struct Breaks {
    size_t rows = 0, mid_sentence = 0;
    std::string example;
};

// Rows followed by one that begins with a lower-case letter although its
// first word would have fitted on them: breaks in mid-sentence.
Breaks mid_sentence_breaks(const Shown &shown, int columns) {
    std::vector<std::string> rows = rows_of(shown);
    Breaks breaks;
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].empty())
            continue;
        breaks.rows++;
        const std::string &next = rows[i + 1];
        if (next.empty() || next[0] < 'a' || next[0] > 'z')
            continue;
        size_t word = next.find(' ');
        int first = (int)(word == std::string::npos ? next.size() : word);
        if (cells_of_row(rows[i]) + 1 + first <= columns) {
            breaks.mid_sentence++;
            if (breaks.example.empty())
                breaks.example = rows[i] + " / " + next;
        }
    }
    return breaks;
}

// War and Peace as it is, the same paragraphs wrapped by a typesetter's rule
// at 70 columns (many lines end short with room for the next word), and
// made-up English wrapped so: fewer than one reflowed row in a thousand is
// followed by a break in mid-sentence, and the typeset books show as their
// twins of one paragraph a line.
TEST(ReflowEnglish, UnevenlyWrappedBooksBreakInMidSentenceNextToNever) {
    const Uint8 *font = readable_font().data();
    std::vector<std::string> made_up = english_paragraphs(51, 400);
    // Paragraphs begin with a capital, and words go on in lower case.
    for (std::string &p : made_up) {
        for (size_t k = 0; k < p.size(); ++k)
            p[k] = k > 0 && p[k - 1] != ' ' ? (char)tolower(p[k]) : p[k];
        p[0] = (char)toupper(p[0]);
    }
    struct Book {
        std::string name, text, twin;
    };
    BookShape spaced = {"", "\n", "\n"}, indented = {"    ", "", "\n"};
    std::vector<Book> books = {
        {"made-up, typeset at 70", typeset_wrapped_book(made_up, spaced, 70, font),
         paragraph_book(made_up, spaced)},
        {"made-up, typeset at 66, indented", typeset_wrapped_book(made_up, indented, 66, font),
         paragraph_book(made_up, indented)},
    };
    std::string war = shared_book("war-and-peace.txt");
    if (!war.empty()) {
        std::vector<std::string> paragraphs = paragraphs_between_blank_lines(war);
        // Single spaces, as the typesetter's lines have them.
        for (std::string &p : paragraphs)
            for (size_t k; (k = p.find("  ")) != std::string::npos;)
                p.erase(k, 1);
        books.push_back({"War and Peace", war, ""});
        books.push_back({"War and Peace, typeset at 70",
                         typeset_wrapped_book(paragraphs, spaced, 70, font),
                         paragraph_book(paragraphs, spaced)});
    }
    Grid grid = grid_open(font, 45, 24);
    ASSERT_NE(grid.ctx, nullptr);
    for (const Book &book : books) {
        SCOPED_TRACE(book.name);
        Shown shown = show(grid.ctx, book.text);
        Breaks breaks = mid_sentence_breaks(shown, 45);
        fprintf(stderr, "%s: %zu rows, %zu breaks in mid-sentence\n", book.name.c_str(),
                breaks.rows, breaks.mid_sentence);
        EXPECT_LT(breaks.mid_sentence * 1000, breaks.rows) << breaks.example;
        if (!book.twin.empty())
            expect_same_pages(shown, show(grid.ctx, book.twin));
    }
    grid_close(grid);
}

} // namespace

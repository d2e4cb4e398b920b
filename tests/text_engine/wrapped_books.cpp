/*
 * Builds random English and Chinese paragraphs, joins them into book text with or without line
 * breaks inside paragraphs, and splits a book back into its non-blank lines. The three wrappers
 * cut a paragraph into units, measure them in cells with the font's wide table, and differ in how
 * they choose breaks: greedily, greedily with punctuation rules, or by least total cost. The
 * indent counts against the width of a paragraph's first line only. Nothing is kept between calls,
 * and a seed fixes the generated paragraphs.
 */
#include "tests/text_engine/wrapped_books.h"

#include <random>

#include "text_engine/charactron.h"

namespace {

std::string utf8(Uint32 cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | cp >> 18);
        s += (char)(0x80 | (cp >> 12 & 0x3F));
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// The code points of well-formed UTF-8.
std::vector<Uint32> code_points(const std::string &text) {
    // The lead byte alone decides how far to step and the following bytes are read unchecked, so
    // the text must end on a whole sequence. units_of passes only sequences that sequence_at has
    // accepted.
    std::vector<Uint32> out;
    for (size_t i = 0; i < text.size();) {
        Uint8 b = (Uint8)text[i];
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else if (b < 0xE0) {
            out.push_back((b & 0x1Fu) << 6 | ((Uint8)text[i + 1] & 0x3Fu));
            i += 2;
        } else if (b < 0xF0) {
            out.push_back((b & 0x0Fu) << 12 | ((Uint8)text[i + 1] & 0x3Fu) << 6 |
                          ((Uint8)text[i + 2] & 0x3Fu));
            i += 3;
        } else {
            out.push_back((b & 0x07u) << 18 | ((Uint8)text[i + 1] & 0x3Fu) << 12 |
                          ((Uint8)text[i + 2] & 0x3Fu) << 6 | ((Uint8)text[i + 3] & 0x3Fu));
            i += 4;
        }
    }
    return out;
}

// A plain threshold: full-width punctuation, the ideographic space U+3000 and everything above
// U+FFFF count too, and so stand as units of their own.
bool is_cjk(Uint32 cp) {
    return cp >= 0x3000 && cp != ' ';
}

// What a paragraph is wrapped by: its words and CJK characters, each with
// whether a space comes before it.
struct Unit {
    std::string text;
    // Width of the text alone; a wrapper adds one cell for the space when the unit isn't first on
    // its line.
    int cells;
    bool spaced;
};

// The length of the well-formed sequence at text[i], or 0 for a byte that
// begins none (a book's Latin-1 byte), which a word keeps as it is.
size_t sequence_at(const std::string &text, size_t i) {
    const Uint8 lead = (Uint8)text[i];
    const size_t size = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
    // Must come before the loop below, which would otherwise read past the end for a sequence cut
    // short.
    if (size == 0 || i + size > text.size())
        return 0;
    // A Latin-1 0xE9 followed by two ASCII letters has the lead of a three-byte sequence, but the
    // next byte isn't 10xxxxxx, so the result is 0.
    for (size_t k = 1; k < size; ++k)
        if (((Uint8)text[i + k] & 0xC0) != 0x80)
            return 0;
    return size;
}

// Two flags carry the state: spaced remembers a space not yet given to a unit, and in_word says
// whether the next character may extend the last unit. "ab 中c" gives "ab", then "中" with spaced
// set, then "c" without it.
std::vector<Unit> units_of(const std::string &paragraph, const Uint8 *font) {
    std::vector<Unit> units;
    bool spaced = false, in_word = false;
    for (size_t i = 0; i < paragraph.size();) {
        const size_t size = sequence_at(paragraph, i);
        const std::string bytes = paragraph.substr(i, size ? size : 1);
        i += bytes.size();
        const Uint32 cp = size ? code_points(bytes)[0] : 0xFFFD;
        if (cp == ' ') {
            spaced = true;
            in_word = false;
            continue;
        }
        if (is_cjk(cp) || !in_word) {
            // Runs of spaces shrink to one flag, and those at the paragraph's start are dropped
            // here; trailing ones are never attached to a unit.
            units.push_back({"", 0, spaced && !units.empty()});
            spaced = false;
        }
        units.back().text += bytes;
        // A byte that begins no sequence is kept in the text but adds no width.
        units.back().cells += size ? cells_of(font, cp) : 0;
        in_word = !is_cjk(cp);
    }
    return units;
}

} // namespace

// The table has one bit per code point up to 0xFFFF: for 0x4E00, bit 0 of byte 0x9C0. The range
// test comes first so that larger values never index it and count as one cell.
int cells_of(const Uint8 *font, Uint32 cp) {
    return cp <= 0xFFFF && (font[CHARACTRON_WIDE_TABLE + (cp >> 3)] >> (cp & 7) & 1) ? 2 : 1;
}

std::vector<std::string> english_paragraphs(unsigned seed, int count) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    static const char *const MARKS[] = {",", ".", ";", "!", "?", "'s", ":"};
    std::mt19937 random(seed);
    std::vector<std::string> paragraphs;
    for (int p = 0; p < count; ++p) {
        int words = 1 + (int)(random() % 120);
        std::string text;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += ' ';
            // Words have 1 to 10 letters, and about one in eight gets a mark joined to it without
            // a space, so the mark can't be wrapped apart from its word.
            int length = 1 + (int)(random() % 10);
            for (int k = 0; k < length; ++k)
                text += LETTERS[random() % (sizeof LETTERS - 1)];
            if (random() % 8 == 0)
                text += MARKS[random() % 7];
        }
        paragraphs.push_back(text);
    }
    return paragraphs;
}

std::vector<std::string> chinese_paragraphs(unsigned seed, int count) {
    static const Uint32 MARKS[] = {0x3002, 0xFF0C, 0xFF1A, 0xFF1F, 0x3001};
    std::mt19937 random(seed);
    std::vector<std::string> paragraphs;
    for (int p = 0; p < count; ++p) {
        int length = 1 + (int)(random() % 400);
        std::string text;
        // About one character in twelve is a mark, the rest run from U+4E00 to U+9DFF. There are
        // no spaces, so a line may break between any two characters.
        for (int k = 0; k < length; ++k)
            text += utf8(random() % 12 == 0 ? MARKS[random() % 5] : 0x4E00 + random() % 0x5000);
        paragraphs.push_back(text);
    }
    return paragraphs;
}

std::string paragraph_book(const std::vector<std::string> &paragraphs, const BookShape &shape) {
    std::string book;
    for (const std::string &paragraph : paragraphs)
        book += shape.indent + paragraph + shape.line_end + shape.between;
    return book;
}

std::string wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                         int width, const Uint8 *font) {
    int indent = 0;
    for (Uint32 cp : code_points(shape.indent))
        indent += cells_of(font, cp);
    std::string book;
    for (const std::string &paragraph : paragraphs) {
        std::string line = shape.indent;
        int cells = indent;
        bool empty = true;
        for (const Unit &unit : units_of(paragraph, font)) {
            int needed = (unit.spaced ? 1 : 0) + unit.cells;
            // The first unit is placed even when it is too wide, so no line is left with the
            // indent alone. With width 10, indent 2 and spaced words of 4, 4 and 3 cells, the
            // second would reach 2 + 4 + 1 + 4 = 11 and starts a new line, where the third fits at
            // 4 + 1 + 3 = 8.
            if (!empty && cells + needed > width) {
                book += line + shape.line_end;
                // The space before the unit is replaced by the line break, and the new line gets
                // no indent.
                line = unit.text;
                cells = unit.cells;
                continue;
            }
            if (!empty && unit.spaced)
                line += ' ';
            line += unit.text;
            cells += empty ? unit.cells : needed;
            empty = false;
        }
        book += line + shape.line_end + shape.between;
    }
    return book;
}

namespace {

// Punctuation that a wrapper of Chinese text keeps off a line's start, and
// off a line's end.
bool closing_mark(const std::string &unit) {
    // The whole unit must equal the mark. The curly quotes lie below U+3000, so they match only
    // when no neighbouring character has joined their unit.
    static const char *const MARKS[] = {"，", "。", "、", "；", "：", "？", "！",
                                        "）", "」", "』", "”",  "’",  "．", "》"};
    for (const char *mark : MARKS)
        if (unit == mark)
            return true;
    return false;
}

bool opening_mark(const std::string &unit) {
    return unit == "“" || unit == "‘" || unit == "（" || unit == "「" || unit == "『" ||
           unit == "《";
}

} // namespace

std::string kinsoku_wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                                 int width, const Uint8 *font) {
    int indent = 0;
    for (Uint32 cp : code_points(shape.indent))
        indent += cells_of(font, cp);
    std::string book;
    for (const std::string &paragraph : paragraphs) {
        std::vector<Unit> units = units_of(paragraph, font);
        size_t at = 0;
        bool first = true;
        // Each pass fills a line greedily, then may hand up to two units back to the next line,
        // always keeping at least two. For 中文字。 at width 6, three characters fit but 。 would start
        // the next line, so 字 moves down with it. A paragraph without units writes no line, only
        // the separator.
        while (at < units.size()) {
            int cells = first ? indent : 0;
            size_t end = at;
            while (end < units.size() &&
                   cells + units[end].cells + (end > at && units[end].spaced) <= width)
                cells += units[end].cells + (end > at && units[end].spaced), end++;
            // A unit wider than the line is taken alone; without this the loop would never
            // advance.
            if (end == at)
                end = at + 1;
            // Keep closing marks with the character before them, and an
            // opening mark with the character after it.
            for (int moved = 0;
                 moved < 2 && end < units.size() && end - at > 2 &&
                 (closing_mark(units[end].text) || opening_mark(units[end - 1].text));
                 moved++)
                end--;
            std::string line = first ? shape.indent : "";
            for (size_t k = at; k < end; ++k)
                line += (k > at && units[k].spaced ? " " : "") + units[k].text;
            book += line + shape.line_end;
            at = end;
            first = false;
        }
        book += shape.between;
    }
    return book;
}

std::string typeset_wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                                 int width, const Uint8 *font) {
    int indent = 0;
    for (Uint32 cp : code_points(shape.indent))
        indent += cells_of(font, cp);
    std::string book;
    for (const std::string &paragraph : paragraphs) {
        std::vector<Unit> units = units_of(paragraph, font);
        size_t n = units.size();
        // best[i]: the least cost of lines for units [i, n); next[i]: where
        // the line from i ends. A line's cost is the square of its shortfall,
        // the last line's nothing.
        std::vector<long> best(n + 1, 0);
        std::vector<size_t> next(n + 1, n);
        // Runs from the end because the cost at i needs best[j + 1] already settled. With width 6
        // and words of 3, 2, 2 and 5 cells, greedy lines cost 0 + 16, while breaking after the
        // first word costs 9 + 1 and wins.
        for (size_t i = n; i-- > 0;) {
            // Real costs are never negative, so -1 marks that no line has been tried yet.
            best[i] = -1;
            int cells = i == 0 ? indent : 0;
            for (size_t j = i; j < n; ++j) {
                cells += units[j].cells + (j > i && units[j].spaced);
                // A single unit is accepted even when too wide, so next[i] always moves forward.
                if (cells > width && j > i)
                    break;
                long shortfall = width - cells;
                long cost = (j + 1 == n ? 0 : shortfall * shortfall) + best[j + 1];
                // The strict comparison keeps the shorter line when two choices cost the same.
                if (best[i] < 0 || cost < best[i]) {
                    best[i] = cost;
                    next[i] = j + 1;
                }
            }
        }
        for (size_t at = 0; at < n; at = next[at]) {
            std::string line = at == 0 ? shape.indent : "";
            for (size_t k = at; k < next[at]; ++k)
                line += (k > at && units[k].spaced ? " " : "") + units[k].text;
            book += line + shape.line_end;
        }
        // The loop above writes nothing for an empty paragraph, so its indented blank line is
        // added here.
        if (n == 0)
            book += shape.indent + shape.line_end;
        book += shape.between;
    }
    return book;
}

std::vector<std::string> book_paragraphs(const std::string &book) {
    std::vector<std::string> paragraphs;
    std::string line;
    // Goes one step past the last byte so that a final line without a newline is stored too.
    for (size_t i = 0; i <= book.size(); ++i) {
        if (i == book.size() || book[i] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t first = 0;
            while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
                first++;
            // Ideographic spaces (U+3000) are removed after ASCII blanks, so an ASCII space
            // following one stays. When fewer than three bytes remain the comparison is unequal
            // and the loop ends.
            while (line.compare(first, 3, "\xE3\x80\x80") == 0)
                first += 3;
            line = line.substr(first);
            // Blank lines vanish, and every other line becomes an entry, so a wrapped book gives
            // its lines and not the paragraphs it was built from.
            if (!line.empty())
                paragraphs.push_back(line);
            line.clear();
        } else {
            line += book[i];
        }
    }
    return paragraphs;
}

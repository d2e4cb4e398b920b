/*
 * Builds random but repeatable books, either with one line to a paragraph or wrapped at a given
 * width, so that both forms can be made from the same text. The paragraph makers depend only on
 * their seed and count, and their output goes to paragraph_book or wrapped_book with a BookShape
 * that gives the indent, line end and separator. For wrapping, a paragraph is first cut into units
 * that must not be split, measured by the font's wide table, and the lines are then filled
 * greedily. No state is kept between calls.
 */
#include "tests/text_engine/wrapped_books.h"

#include <random>

#include "text_engine/charactron.h"

namespace {

// Writes three bytes at most, so cp must be below 0x10000.
std::string utf8(Uint32 cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | cp >> 6);
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xE0 | cp >> 12);
        s += (char)(0x80 | (cp >> 6 & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// The code points of well-formed UTF-8 of at most three bytes a character.
std::vector<Uint32> code_points(const std::string &text) {
    std::vector<Uint32> out;
    for (size_t i = 0; i < text.size();) {
        Uint8 b = (Uint8)text[i];
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else if (b < 0xE0) {
            out.push_back((b & 0x1Fu) << 6 | ((Uint8)text[i + 1] & 0x3Fu));
            i += 2;
        } else {
            out.push_back((b & 0x0Fu) << 12 | ((Uint8)text[i + 1] & 0x3Fu) << 6 |
                          ((Uint8)text[i + 2] & 0x3Fu));
            i += 3;
        }
    }
    return out;
}

// Everything from U+3000 up may be broken on either side, punctuation such as U+3002 and U+FF0C
// included. Code points below that join into words.
bool is_cjk(Uint32 cp) {
    return cp >= 0x3000 && cp != ' ';
}

// What a paragraph is wrapped by: its words and CJK characters, each with
// whether a space comes before it.
struct Unit {
    std::string text;
    // Width of the text alone; the space before it is added only when the unit stays on the same
    // line.
    int cells;
    bool spaced;
};

// Several spaces in a row count as one, and those at the start or end of the paragraph vanish.
// "ab", a space, U+4E00 and "c" give three units, of which only the second is spaced: a CJK
// character closes the word before it and lets the next letter open a new one.
std::vector<Unit> units_of(const std::string &paragraph, const Uint8 *font) {
    std::vector<Unit> units;
    bool spaced = false, in_word = false;
    for (Uint32 cp : code_points(paragraph)) {
        if (cp == ' ') {
            spaced = true;
            in_word = false;
            continue;
        }
        if (is_cjk(cp) || !in_word) {
            units.push_back({"", 0, spaced && !units.empty()});
            spaced = false;
        }
        units.back().text += utf8(cp);
        units.back().cells += cells_of(font, cp);
        in_word = !is_cjk(cp);
    }
    return units;
}

} // namespace

int cells_of(const Uint8 *font, Uint32 cp) {
    // The range test comes first because the table has one bit for each code point up to 0xFFFF;
    // anything above counts as one cell.
    return cp <= 0xFFFF && (font[CHARACTRON_WIDE_TABLE + (cp >> 3)] >> (cp & 7) & 1) ? 2 : 1;
}

std::vector<std::string> english_paragraphs(unsigned seed, int count) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    static const char *const MARKS[] = {",", ".", ";", "!", "?", "'s", ":"};
    // The engine's raw numbers are reduced with %, and the standard fixes its sequence, so a seed
    // gives the same text with any library.
    std::mt19937 random(seed);
    std::vector<std::string> paragraphs;
    for (int p = 0; p < count; ++p) {
        int words = 1 + (int)(random() % 120);
        std::string text;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += ' ';
            int length = 1 + (int)(random() % 10);
            for (int k = 0; k < length; ++k)
                text += LETTERS[random() % (sizeof LETTERS - 1)];
            // About one word in eight gets a mark. It is joined on without a space, so wrapping
            // keeps it with its word.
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
        // About one character in twelve is a mark; the others run from U+4E00 to U+9DFF.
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
        // True until the first unit follows the indent. That unit is placed even if it is wider
        // than the line, so no line holds the indent alone ahead of it.
        bool empty = true;
        for (const Unit &unit : units_of(paragraph, font)) {
            int needed = (unit.spaced ? 1 : 0) + unit.cells;
            // A line may be filled exactly. With width 10 and 6 cells used, a spaced word of 3
            // needs 4 and fits, while one of 4 needs 5 and starts a new line.
            if (!empty && cells + needed > width) {
                book += line + shape.line_end;
                // The space at the break is dropped and the new line has no indent, so its count
                // starts from the unit's own cells.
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
        // The last line is still pending here. A paragraph without units gives just the indent and
        // the line end.
        book += line + shape.line_end + shape.between;
    }
    return book;
}

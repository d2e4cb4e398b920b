// Books of paragraphs, one paragraph a line, and the same paragraphs
// hard-wrapped at a fixed width as a text converter wraps them: English
// broken at spaces (the space dropped), Chinese between any two characters.
#ifndef WRAPPED_BOOKS_H
#define WRAPPED_BOOKS_H

#include <string>
#include <vector>

#include <SDL.h>

// Paragraphs of made-up English: words of 1 to 10 letters and punctuation
// separated by single spaces, 1 to 120 words long.
std::vector<std::string> english_paragraphs(unsigned seed, int count);

// Paragraphs of CJK ideographs and full-width punctuation (all wide in
// readable_font), 1 to 400 characters long.
std::vector<std::string> chinese_paragraphs(unsigned seed, int count);

struct BookShape {
    std::string indent;   // put before each paragraph
    std::string between;  // put after each paragraph's last line end
    std::string line_end; // "\n", "\r\n" or "\r"
};

// The paragraphs with each on one line, as shape says.
std::string paragraph_book(const std::vector<std::string> &paragraphs, const BookShape &shape);

// The same, each paragraph (with its indent) wrapped greedily at width cells
// of font: no line wider than width, and the next word (or character) of a
// paragraph never fits on the line before it.
std::string wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                         int width, const Uint8 *font);

// The same, as a wrapper of Chinese text wraps it: a line that the next
// character would begin with closing punctuation (or that would end with
// opening punctuation) ends one or two characters short instead.
std::string kinsoku_wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                                 int width, const Uint8 *font);

// The same, wrapped as a typesetter spreads the room left over: the line
// ends that make the least sum of the squares of the lines' shortfalls (the
// last line's aside), so that many a line ends short although the next word
// would have fitted on it.
std::string typeset_wrapped_book(const std::vector<std::string> &paragraphs, const BookShape &shape,
                                 int width, const Uint8 *font);

// The paragraphs of a book of one paragraph a line (indents, blank lines and
// line ends dropped).
std::vector<std::string> book_paragraphs(const std::string &book);

// The cells of one code point as the layout counts them in font.
int cells_of(const Uint8 *font, Uint32 cp);

#endif

/* Reading a line as a heading. The Latin kinds are read word by word:
 *
 *   [ordinal] KEYWORD [separators] [number] [rest]
 *
 * where a keyword is CHAPTER, BOOK, PART, VOLUME, PROLOGUE or EPILOGUE, the
 * separators are up to three of space, tab, ".", "_", "-" and ":", the number
 * is digits, a Roman numeral, a numeral in words ("twenty-one", "the first")
 * and the rest is nothing, or punctuation or a capital after white space: a
 * title, not the rest of a sentence ("Chapter 12 was the longest" is prose).
 * Only PROLOGUE and EPILOGUE go without a number; an ordinal may stand
 * before any keyword instead ("FIRST EPILOGUE", "Second Book"). Every word
 * is in capitals, has a capital and then small letters, or is in
 * small letters. The Chinese kinds are read character by character. */
#include "book/chapter_lines.h"

#include <string.h>

#include "book/chapter_look.h"
#include "text_engine/utf8_lead.h"

/* A line in capitals is a title only when short; a CJK heading of more than
 * fifty characters is a paragraph that begins with one. */
#define CHAPTER_CAPITALS_MOST 60
#define CHAPTER_CJK_MOST 150
#define CHAPTER_CJK_DIGITS_MOST 12

int chapter_kind_strong(int kind) {
    return kind != CHAPTER_KIND_NONE && kind != CHAPTER_KIND_CAPITALS;
}

/* The code point at bytes[*at] (malformed bytes read as themselves). */
static Sint32 chapter_decode(const Uint8 *bytes, Sint32 length, Sint32 *at) {
    Uint8 lead = bytes[*at];
    int n = utf8_continuations(lead);
    if (n <= 0 || *at + n >= length) {
        *at += 1;
        return lead;
    }
    Sint32 cp = (Sint32)utf8_lead_bits(lead, n);
    for (int k = 1; k <= n; k++) {
        Uint8 next = bytes[*at + k];
        if ((next & 0xC0) != 0x80) {
            *at += 1;
            return lead;
        }
        cp = cp << 6 | (next & 0x3F);
    }
    *at += n + 1;
    return cp;
}

static int chapter_white_cp(Sint32 cp) {
    return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\f' || cp == '\v' || cp == 0xA0 ||
           cp == 0x3000 || cp == 0xFEFF;
}

Sint32 chapter_white_before(const Uint8 *bytes, Sint32 length) {
    Sint32 at = 0;
    while (at < length) {
        if (bytes[at] < 0x80) {
            if (!chapter_white_cp(bytes[at]))
                break;
            at++;
            continue;
        }
        Sint32 next = at;
        if (!chapter_white_cp(chapter_decode(bytes, length, &next)))
            break;
        at = next;
    }
    return at;
}

Sint32 chapter_white_after(const Uint8 *bytes, Sint32 length) {
    Sint32 end = length;
    while (end > 0) {
        if (bytes[end - 1] < 0x80) {
            if (!chapter_white_cp(bytes[end - 1]))
                break;
            end--;
            continue;
        }
        /* The sequence that ends the line: its lead is at most three back. */
        Sint32 lead = end - 1;
        while (lead > 0 && end - lead < 4 && (bytes[lead] & 0xC0) == 0x80)
            lead--;
        Sint32 next = lead;
        Sint32 cp = chapter_decode(bytes, length, &next);
        if (next != end || !chapter_white_cp(cp))
            break;
        end = lead;
    }
    return length - end;
}

/* Latin words */

static int chapter_upper(Uint8 c) {
    return c >= 'A' && c <= 'Z';
}

static int chapter_lower(Uint8 c) {
    return c >= 'a' && c <= 'z';
}

static int chapter_letter(Uint8 c) {
    return chapter_upper(c) || chapter_lower(c);
}

static int chapter_digit(Uint8 c) {
    return c >= '0' && c <= '9';
}

static Uint8 chapter_small(Uint8 c) {
    return chapter_upper(c) ? (Uint8)(c | 0x20) : c;
}

static Sint32 chapter_word_end(const Uint8 *s, Sint32 at, Sint32 n) {
    while (at < n && chapter_letter(s[at]))
        at++;
    return at;
}

/* In capitals, a capital then small letters, or in small letters. */
static int chapter_word_cased(const Uint8 *w, Sint32 length) {
    int capitals = 0;
    for (Sint32 i = 1; i < length; i++)
        capitals += chapter_upper(w[i]);
    return capitals == 0 || (capitals == length - 1 && chapter_upper(w[0]));
}

static int chapter_word_is(const Uint8 *w, Sint32 length, const char *word) {
    for (Sint32 i = 0; i < length; i++)
        if (word[i] == '\0' || chapter_small(w[i]) != (Uint8)word[i])
            return 0;
    return word[length] == '\0';
}

static int chapter_has_small(const Uint8 *w, Sint32 length) {
    for (Sint32 i = 0; i < length; i++)
        if (chapter_lower(w[i]))
            return 1;
    return 0;
}

static int chapter_word_in(const Uint8 *w, Sint32 length, const char *const *words) {
    for (int i = 0; words[i]; i++)
        if (chapter_word_is(w, length, words[i]))
            return 1;
    return 0;
}

static const char *const chapter_cardinals[] = {
    "one",       "two",      "three",    "four",    "five",     "six",      "seven",   "eight",
    "nine",      "ten",      "eleven",   "twelve",  "thirteen", "fourteen", "fifteen", "sixteen",
    "seventeen", "eighteen", "nineteen", "twenty",  "thirty",   "forty",    "fifty",   "sixty",
    "seventy",   "eighty",   "ninety",   "hundred", "thousand", NULL};

static const char *const chapter_ordinals[] = {
    "first",      "second",     "third",     "fourth",    "fifth",       "sixth",
    "seventh",    "eighth",     "ninth",     "tenth",     "eleventh",    "twelfth",
    "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth",
    "nineteenth", "twentieth",  "thirtieth", "fortieth",  "fiftieth",    "sixtieth",
    "seventieth", "eightieth",  "ninetieth", "hundredth", NULL};

typedef struct ChapterKeyword {
    const char *word;
    Sint32 length;
    ChapterKind kind;
    int alone; /* stands without a number */
} ChapterKeyword;

static const ChapterKeyword chapter_keywords[] = {
    {"chapter", 7, CHAPTER_KIND_CHAPTER, 0},  {"book", 4, CHAPTER_KIND_PART, 0},
    {"part", 4, CHAPTER_KIND_PART, 0},        {"volume", 6, CHAPTER_KIND_PART, 0},
    {"prologue", 8, CHAPTER_KIND_SPECIAL, 1}, {"epilogue", 8, CHAPTER_KIND_SPECIAL, 1},
};

/* No two keywords have the same length and first letter: those two pick the
 * one word to compare. */
static const ChapterKeyword *chapter_keyword(const Uint8 *w, Sint32 length) {
    for (size_t i = 0; i < sizeof chapter_keywords / sizeof chapter_keywords[0]; i++) {
        const ChapterKeyword *keyword = &chapter_keywords[i];
        if (keyword->length == length && chapter_small(w[0]) == (Uint8)keyword->word[0])
            return chapter_word_is(w, length, keyword->word) && chapter_word_cased(w, length)
                       ? keyword
                       : NULL;
    }
    return NULL;
}

/* A first word that may be a keyword, an ordinal or "End", by its first
 * letter and its length. */
static int chapter_may_be_keyword(const Uint8 *w, Sint32 length) {
    if (length < 3 || !chapter_letter(w[0]))
        return 0;
    Uint16 lengths = chapter_look_table.lengths[w[0]];
    int prefix = chapter_look_prefix(w[0], w[1], w[2]);
    return (length < 8 ? lengths >> length & 1 : lengths >> 8 != 0) &&
           (chapter_look_table.prefixes[prefix >> 6] >> (prefix & 63) & 1);
}

/* A numeral word (cardinal or ordinal) at s[at]: its end, or -1. */
static Sint32 chapter_numeral_word(const Uint8 *s, Sint32 at, Sint32 n, int ordinal_only) {
    Sint32 end = chapter_word_end(s, at, n);
    if (end == at || !chapter_word_cased(s + at, end - at))
        return -1;
    if (chapter_may_be_keyword(s + at, end - at) &&
        chapter_word_in(s + at, end - at, chapter_ordinals))
        return end;
    if (!ordinal_only && chapter_word_in(s + at, end - at, chapter_cardinals))
        return end;
    return -1;
}

/* Numeral words joined by "-", " " or " and ": "twenty-one", "one hundred
 * and two", "the first". Their end, or -1. */
static Sint32 chapter_numeral_words(const Uint8 *s, Sint32 at, Sint32 n) {
    Sint32 end = chapter_word_end(s, at, n);
    if (chapter_word_is(s + at, end - at, "the") && chapter_word_cased(s + at, end - at) &&
        end < n && s[end] == ' ')
        return chapter_numeral_word(s, end + 1, n, 1);
    end = chapter_numeral_word(s, at, n, 0);
    while (end > 0 && end < n && (s[end] == '-' || s[end] == ' ')) {
        Sint32 next = end + 1;
        Sint32 word = chapter_word_end(s, next, n);
        if (s[end] == ' ' && chapter_word_is(s + next, word - next, "and") && word < n &&
            s[word] == ' ')
            next = word + 1;
        Sint32 more = chapter_numeral_word(s, next, n, 0);
        if (more < 0)
            break;
        end = more;
    }
    return end;
}

/* One decimal place of a Roman numeral in one, five and ten: its letters
 * from s[at] (IX, IV, V, VI..VIII, I..III, or none). */
static Sint32 chapter_roman_place(const Uint8 *s, Sint32 at, Sint32 n, Uint8 one, Uint8 five,
                                  Uint8 ten) {
    if (at + 1 < n && s[at] == one && (s[at + 1] == ten || s[at + 1] == five))
        return at + 2;
    if (at < n && s[at] == five)
        at++;
    for (int k = 0; k < 3 && at < n && s[at] == one; k++)
        at++;
    return at;
}

/* A Roman numeral in capitals (or, with small, in small letters) that fills
 * the word at s[at]: its end, or -1. */
static Sint32 chapter_roman(const Uint8 *s, Sint32 at, Sint32 n, int small) {
    Uint8 c = small ? 0x20 : 0;
    Sint32 end = at;
    for (int k = 0; k < 3 && end < n && s[end] == ('M' | c); k++)
        end++;
    end = chapter_roman_place(s, end, n, 'C' | c, 'D' | c, 'M' | c);
    end = chapter_roman_place(s, end, n, 'X' | c, 'L' | c, 'C' | c);
    end = chapter_roman_place(s, end, n, 'I' | c, 'V' | c, 'X' | c);
    if (end == at || (end < n && (chapter_letter(s[end]) || chapter_digit(s[end]))))
        return -1;
    return end;
}

/* The number after a keyword: digits, a Roman numeral or numeral words. */
static Sint32 chapter_number(const Uint8 *s, Sint32 at, Sint32 n) {
    if (at < n && chapter_digit(s[at])) {
        Sint32 end = at;
        while (end < n && end - at < 5 && chapter_digit(s[end]))
            end++;
        return end < n && (chapter_digit(s[end]) || chapter_letter(s[end])) ? -1 : end;
    }
    Sint32 end = chapter_roman(s, at, n, 0);
    if (end < 0)
        end = chapter_roman(s, at, n, 1);
    if (end < 0)
        end = chapter_numeral_words(s, at, n);
    return end;
}

/* What may follow a heading's number on its line: nothing, punctuation, or
 * after white space a capital, a digit or a character outside ASCII. */
static int chapter_rest(const Uint8 *s, Sint32 at, Sint32 n) {
    if (at >= n)
        return 1;
    Sint32 after = at;
    while (after < n && (s[after] == ' ' || s[after] == '\t'))
        after++;
    Uint8 c = s[after];
    if (chapter_lower(c))
        return 0;
    if (chapter_upper(c) || chapter_digit(c))
        return after > at;
    return 1;
}

static int chapter_separator(Uint8 c) {
    return c == ' ' || c == '\t' || c == '.' || c == '_' || c == '-' || c == ':';
}

static ChapterKind chapter_latin(const Uint8 *s, Sint32 n) {
    Sint32 word = chapter_word_end(s, 0, n);
    if (word == 0)
        return CHAPTER_KIND_NONE;
    const ChapterKeyword *keyword = chapter_keyword(s, word);
    if (keyword) {
        Sint32 at = word;
        for (int k = 0; k < 3 && at < n && chapter_separator(s[at]); k++)
            at++;
        Sint32 number = at < n ? chapter_number(s, at, n) : -1;
        if (number > at)
            return chapter_rest(s, number, n) ? keyword->kind : CHAPTER_KIND_NONE;
        return keyword->alone && chapter_rest(s, word, n) ? keyword->kind : CHAPTER_KIND_NONE;
    }
    /* An ordinal before a keyword: "FIRST EPILOGUE", "Second Book". */
    if (chapter_numeral_word(s, 0, n, 1) == word && word < n && s[word] == ' ') {
        Sint32 next = word + 1;
        Sint32 end = chapter_word_end(s, next, n);
        keyword = chapter_keyword(s + next, end - next);
        if (keyword && end > next)
            return chapter_rest(s, end, n) ? keyword->kind : CHAPTER_KIND_NONE;
    }
    return CHAPTER_KIND_NONE;
}

/* A Roman numeral in capitals, or digits, alone: "XII", "XII.", "12.". */
static ChapterKind chapter_numeral_alone(const Uint8 *s, Sint32 n) {
    Sint32 end;
    if (chapter_digit(s[0])) {
        end = 0;
        while (end < n && end < 4 && chapter_digit(s[end]))
            end++;
        return end + 1 == n && s[end] == '.' ? CHAPTER_KIND_CHAPTER : CHAPTER_KIND_NONE;
    }
    end = chapter_roman(s, 0, n, 0);
    if (end == n || (end > 0 && end + 1 == n && s[end] == '.'))
        return CHAPTER_KIND_CHAPTER;
    return CHAPTER_KIND_NONE;
}

/* Chinese */

static int chapter_in(Sint32 cp, const Sint32 *set) {
    for (; *set; set++)
        if (*set == cp)
            return 1;
    return 0;
}

/* 零〇一二三四五六七八九十百千万萬两兩 and the capital numerals 壹贰貳叁參肆伍陆陸柒捌玖拾佰仟 */
static const Sint32 chapter_cjk_numerals[] = {
    0x96F6, 0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D, 0x5341,
    0x767E, 0x5343, 0x4E07, 0x842C, 0x4E24, 0x5169, 0x58F9, 0x8D30, 0x8CB3, 0x53C1, 0x53C3, 0x8086,
    0x4F0D, 0x9646, 0x9678, 0x67D2, 0x634C, 0x7396, 0x62FE, 0x4F70, 0x4EDF, 0};

static int chapter_cjk_digit(Sint32 cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 0xFF10 && cp <= 0xFF19) ||
           chapter_in(cp, chapter_cjk_numerals);
}

/* 第, then the units: 回章話话 chapters, 卷部篇集 parts, 节節 sections */
#define CHAPTER_CJK_ORDINAL 0x7B2C
static const Sint32 chapter_cjk_chapters[] = {0x56DE, 0x7AE0, 0x8A71, 0x8BDD, 0};
static const Sint32 chapter_cjk_parts[] = {0x5377, 0x90E8, 0x7BC7, 0x96C6, 0};
static const Sint32 chapter_cjk_sections[] = {0x8282, 0x7BC0, 0};
/* A unit that begins a word with the character after it is no heading's:
 * 第一部分 (the first part of something), 第二回来, 第三集中, 第四节目...
 *   分门队长下 来去家答头忆应到过 中团体合 目日奏省约 程 入 幅 题 */
static const Sint32 chapter_cjk_words[] = {0x5206, 0x95E8, 0x961F, 0x957F, 0x4E0B, 0x6765, 0x53BB,
                                           0x5BB6, 0x7B54, 0x5934, 0x5FC6, 0x5E94, 0x5230, 0x8FC7,
                                           0x4E2D, 0x56E2, 0x4F53, 0x5408, 0x76EE, 0x65E5, 0x594F,
                                           0x7701, 0x7EA6, 0x7A0B, 0x5165, 0x5E45, 0x9898, 0};

/* Headings of their own, two characters each: 楔子 序章 序言 序幕 序曲 引子
 * 引首 引言 尾声 尾聲 后记 後記 终章 終章 番外 前言 自序; and 序 alone. */
static const Sint32 chapter_cjk_specials[][2] = {
    {0x6954, 0x5B50}, {0x5E8F, 0x7AE0}, {0x5E8F, 0x8A00}, {0x5E8F, 0x5E55}, {0x5E8F, 0x66F2},
    {0x5F15, 0x5B50}, {0x5F15, 0x9996}, {0x5F15, 0x8A00}, {0x5C3E, 0x58F0}, {0x5C3E, 0x8072},
    {0x540E, 0x8BB0}, {0x5F8C, 0x8A18}, {0x7EC8, 0x7AE0}, {0x7D42, 0x7AE0}, {0x756A, 0x5916},
    {0x524D, 0x8A00}, {0x81EA, 0x5E8F}};
#define CHAPTER_CJK_PREFACE 0x5E8F

/* What may follow a special heading: white space, punctuation, a numeral
 * ("番外一"), or 篇 ("番外篇"); not another character of a sentence. */
static int chapter_cjk_after(Sint32 cp) {
    return chapter_white_cp(cp) || (cp < 0x80 && !chapter_letter((Uint8)cp)) ||
           chapter_cjk_digit(cp) || cp == 0x7BC7 || (cp >= 0x2000 && cp <= 0x206F) ||
           (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF01 && cp <= 0xFF0F) ||
           (cp >= 0xFF1A && cp <= 0xFF20) || cp == 0xB7;
}

/* A line that ends a sentence (。 or ．) is prose that begins like a heading. */
static int chapter_cjk_sentence(const Uint8 *s, Sint32 n) {
    static const Uint8 stops[2][3] = {{0xE3, 0x80, 0x82}, {0xEF, 0xBC, 0x8E}};
    return n >= 3 && (memcmp(s + n - 3, stops[0], 3) == 0 || memcmp(s + n - 3, stops[1], 3) == 0);
}

static ChapterKind chapter_cjk(const Uint8 *s, Sint32 n) {
    if (n > CHAPTER_CJK_MOST || chapter_cjk_sentence(s, n))
        return CHAPTER_KIND_NONE;
    Sint32 at = 0;
    Sint32 first = chapter_decode(s, n, &at);
    if (first == CHAPTER_CJK_ORDINAL) {
        int digits = 0;
        Sint32 cp = 0;
        while (at < n) {
            Sint32 next = at;
            cp = chapter_decode(s, n, &next);
            if (cp == ' ' || chapter_cjk_digit(cp)) {
                digits += cp != ' ';
                at = next;
                continue;
            }
            at = next;
            break;
        }
        if (digits == 0 || digits > CHAPTER_CJK_DIGITS_MOST)
            return CHAPTER_KIND_NONE;
        if (at < n) {
            Sint32 next = at;
            if (chapter_in(chapter_decode(s, n, &next), chapter_cjk_words))
                return CHAPTER_KIND_NONE;
        }
        if (chapter_in(cp, chapter_cjk_chapters))
            return CHAPTER_KIND_CHAPTER;
        if (chapter_in(cp, chapter_cjk_parts))
            return CHAPTER_KIND_PART;
        if (chapter_in(cp, chapter_cjk_sections))
            return CHAPTER_KIND_SECTION;
        return CHAPTER_KIND_NONE;
    }
    if (at >= n)
        return first == CHAPTER_CJK_PREFACE ? CHAPTER_KIND_SPECIAL : CHAPTER_KIND_NONE;
    Sint32 second = chapter_decode(s, n, &at);
    for (size_t i = 0; i < sizeof chapter_cjk_specials / sizeof chapter_cjk_specials[0]; i++) {
        if (chapter_cjk_specials[i][0] != first || chapter_cjk_specials[i][1] != second)
            continue;
        if (at >= n)
            return CHAPTER_KIND_SPECIAL;
        return chapter_cjk_after(chapter_decode(s, n, &at)) ? CHAPTER_KIND_SPECIAL
                                                            : CHAPTER_KIND_NONE;
    }
    return CHAPTER_KIND_NONE;
}

/* Capitals */

/* 1 a capital, -1 a small letter, 0 neither: ASCII, Latin-1, Latin
 * Extended-A (whose pairs are a capital at an even code point), Greek and
 * Cyrillic. */
static int chapter_case(Sint32 cp) {
    if (cp < 0x80)
        return chapter_upper((Uint8)cp) ? 1 : chapter_lower((Uint8)cp) ? -1 : 0;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return 1;
    if (cp >= 0xDF && cp <= 0xFF && cp != 0xF7)
        return -1;
    if (cp >= 0x100 && cp <= 0x17F)
        return cp & 1 ? -1 : 1;
    if ((cp >= 0x391 && cp <= 0x3AB) || (cp >= 0x400 && cp <= 0x42F))
        return 1;
    if ((cp >= 0x3AC && cp <= 0x3CE) || (cp >= 0x430 && cp <= 0x45F))
        return -1;
    return 0;
}

/* Quotation marks: a line in them is spoken. */
static int chapter_quote(Sint32 cp) {
    return cp == '"' || cp == 0xAB || cp == 0xBB || (cp >= 0x201C && cp <= 0x201F) ||
           (cp >= 0x300C && cp <= 0x300F);
}

/* A book's own list of contents is named, not a heading. */
static int chapter_names_contents(const Uint8 *s, Sint32 n) {
    /* 目录 目錄 */
    static const Uint8 cjk[2][6] = {{0xE7, 0x9B, 0xAE, 0xE5, 0xBD, 0x95},
                                    {0xE7, 0x9B, 0xAE, 0xE9, 0x8C, 0x84}};
    return chapter_word_is(s, n, "contents") || chapter_word_is(s, n, "table of contents") ||
           (n == 6 && (memcmp(s, cjk[0], 6) == 0 || memcmp(s, cjk[1], 6) == 0));
}

static int chapter_mentions(const Uint8 *s, Sint32 n, const char *word) {
    Sint32 size = (Sint32)strlen(word);
    for (Sint32 at = 0; at + size <= n; at++) {
        Sint32 k = 0;
        while (k < size && chapter_small(s[at + k]) == (Uint8)word[k])
            k++;
        if (k == size)
            return 1;
    }
    return 0;
}

static ChapterKind chapter_capitals(const Uint8 *s, Sint32 n) {
    if (n > CHAPTER_CAPITALS_MOST || s[n - 1] == '!')
        return CHAPTER_KIND_NONE;
    int capitals = 0;
    for (Sint32 at = 0; at < n;) {
        Sint32 cp = chapter_decode(s, n, &at);
        int c = chapter_case(cp);
        if (c < 0 || chapter_quote(cp))
            return CHAPTER_KIND_NONE;
        capitals += c;
    }
    if (capitals < 2 || chapter_mentions(s, n, "gutenberg"))
        return CHAPTER_KIND_NONE;
    return CHAPTER_KIND_CAPITALS;
}

/* A first word with small letters leaves only the keywords and ordinals,
 * which most first words of lines are not. */
ChapterKind chapter_line_kind(const Uint8 *line, Sint32 length) {
    if (length <= 0 || length > CHAPTER_LINE_MOST)
        return CHAPTER_KIND_NONE;
    ChapterKind kind = CHAPTER_KIND_NONE;
    if (line[0] >= 0x80) {
        kind = chapter_cjk(line, length);
    } else {
        Sint32 word = chapter_word_end(line, 0, length);
        int small = chapter_has_small(line, word);
        if (word > 0 && chapter_may_be_keyword(line, word))
            kind = chapter_latin(line, length);
        if (kind == CHAPTER_KIND_NONE && small)
            return CHAPTER_KIND_NONE;
        if (kind == CHAPTER_KIND_NONE && (chapter_digit(line[0]) || chapter_upper(line[0])))
            kind = chapter_numeral_alone(line, length);
    }
    if (kind != CHAPTER_KIND_NONE || chapter_names_contents(line, length))
        return kind;
    return chapter_capitals(line, length);
}

/* The first characters of Chinese headings: 第 and those of the specials. */
static int chapter_cjk_may_start(const Uint8 *bytes, Sint32 length) {
    Sint32 at = 0;
    Sint32 first = chapter_decode(bytes, length, &at);
    if (first == CHAPTER_CJK_ORDINAL)
        return 1;
    for (size_t i = 0; i < sizeof chapter_cjk_specials / sizeof chapter_cjk_specials[0]; i++)
        if (chapter_cjk_specials[i][0] == first)
            return 1;
    return 0;
}

/* First bytes: letters (keywords, ordinals, numerals, capitals), digits,
 * "*" (Gutenberg's marks), the leads of Latin-1, Latin Extended-A, Greek and
 * Cyrillic (capitals), and the first characters of Chinese headings. Only
 * the keywords and the ordinals (and "End" of a mark) have small letters:
 * a line whose first word is none of them and that has a small letter in
 * its first eight bytes is no heading. */
int chapter_line_may_start(const Uint8 *bytes, Sint32 length) {
    Uint8 first = bytes[0];
    if (first >= 0x80)
        return (first >= 0xC3 && first <= 0xD0) || chapter_cjk_may_start(bytes, length);
    if (!chapter_letter(first))
        return chapter_digit(first) || first == '*';
    Sint32 word = chapter_word_end(bytes, 0, length);
    if (chapter_may_be_keyword(bytes, word))
        return 1;
    for (Sint32 at = 0; at < length && at < CHAPTER_LOOK && bytes[at] >= 0x20; at++)
        if (chapter_lower(bytes[at]))
            return 0;
    return 1;
}

ChapterMark chapter_line_mark(const Uint8 *line, Sint32 length) {
    if (length >= 3 && line[0] == '*' && line[1] == '*' && line[2] == '*' &&
        chapter_mentions(line, length, "gutenberg")) {
        if (chapter_mentions(line, length, "start of"))
            return CHAPTER_MARK_START;
        if (chapter_mentions(line, length, "end of"))
            return CHAPTER_MARK_END;
    }
    if (length >= 1 && line[0] == '*' && chapter_mentions(line, length, "*end*the small print"))
        return CHAPTER_MARK_START;
    if (length > 7 && chapter_word_is(line, 7, "end of ") &&
        chapter_mentions(line, length, "project gutenberg"))
        return CHAPTER_MARK_END;
    return CHAPTER_MARK_NONE;
}

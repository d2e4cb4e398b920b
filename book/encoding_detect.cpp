/* Naming a book's encoding: byte-order marks, the zero bytes of UTF-32 and
 * the NUL bytes of UTF-16, the UTF-8 census, and for the rest uchardet, fed
 * the book's first block and the parts of the book that hold anything but
 * plain ASCII (plain ASCII tells it nothing and would only cost time). */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <uchardet.h>

#include "book/text_encoding.h"
#include "mapped_files/span_pages.h"
#include "platform/os.h"
#include "text_engine/utf8_lead.h"

#define DETECT_BLOCK 4096
/* Enough text for the detector's statistics on any real book. */
#define DETECT_SAMPLE (1 << 20)
/* As in pagination: the pages behind a pass are given back in such steps,
 * and the poll is asked as often. */
#define DETECT_RELEASE_STEP (2 << 20)
/* What the zero bytes of UTF-32 and UTF-16 are looked for in. */
#define DETECT_UTF16_SAMPLE (64 << 10)

static int detect_poll(PaginatePoll poll, void *arg, const SDL_MemSpan *span) {
    return poll && poll(arg, 0, span->length);
}

/* Sure not to be UTF-8 whatever the rest holds, with more high bytes than a
 * book with few of them: all that detection asks of the census is known. */
static int detect_settled(const Utf8Census *census, size_t left) {
    size_t most_sequences = census->sequences + left / 2;
    return census->stray > most_sequences / UTF8_STRAY_RATIO &&
           census->stray + 2 * census->sequences >= TEXT_ENCODING_FEW_HIGH;
}

/* Steps end before a byte that is not a continuation byte, where no
 * sequence can straddle them, nor a "~{": each step then counts as the
 * whole would. With settle, the count may stop once detect_settled. */
static int detect_census(const SDL_MemSpan *span, PaginatePoll poll, void *arg, int settle,
                         Utf8Census *census) {
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    Utf8Census total = {0, 0, 0};
    size_t at = 0;
    Sint32 released = 0;
    while (at < length && !(settle && detect_settled(&total, length - at))) {
        if (detect_poll(poll, arg, span))
            return -1;
        size_t end = length - at > DETECT_RELEASE_STEP ? at + DETECT_RELEASE_STEP : length;
        while (end < length && (utf8_is_continuation(bytes[end]) || bytes[end - 1] == '~'))
            end++;
        Utf8Census step = utf8_census(bytes + at, end - at);
        total.sequences += step.sequences;
        total.stray += step.stray;
        total.shifts += step.shifts;
        at = end;
        released = span_release_pages(span, released, (Sint32)at);
    }
    *census = total;
    return 0;
}

int utf8_census_span(const SDL_MemSpan *span, PaginatePoll poll, void *arg, Utf8Census *census) {
    return detect_census(span, poll, arg, 0, census);
}

static void detect_name(char *name, const char *text) {
    snprintf(name, TEXT_ENCODING_NAME, "%s", text);
}

static void detect_as_is(TextEncoding *encoding) {
    encoding->convert[0] = '\0';
    encoding->name[0] = '\0';
    encoding->skip = 0;
}

static void detect_found(TextEncoding *encoding, const char *convert, const char *name,
                         size_t skip) {
    detect_name(encoding->convert, convert);
    detect_name(encoding->name, name);
    encoding->skip = skip;
}

/* ---- Byte-order marks ------------------------------------------------ */

typedef struct DetectMark {
    const char *bytes;
    size_t size;
    const char *encoding;
} DetectMark;

/* UTF-32LE's mark begins with UTF-16LE's, so it is looked for first. */
static const DetectMark DETECT_MARKS[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE"},
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE"},
    {"\xFF\xFE", 2, "UTF-16LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
};

static const DetectMark *detect_mark(const SDL_MemSpan *span) {
    for (const DetectMark &mark : DETECT_MARKS)
        if ((size_t)span->length >= mark.size && memcmp(span->data, mark.bytes, mark.size) == 0)
            return &mark;
    return NULL;
}

/* ---- UTF-16 by its NUL bytes ------------------------------------------ */

/* Where the characters of real text lie: ASCII's controls and letters,
 * Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, the Indic scripts,
 * Thai, punctuation and symbols, CJK with kana and bopomofo, Hangul, and the
 * full-width forms. Surrogate pairs count apart. */
static const Uint16 DETECT_TEXT_RANGES[][2] = {
    {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x007E}, {0x00A0, 0x024F}, {0x0370, 0x06FF},
    {0x0900, 0x0EFF}, {0x1E00, 0x1FFF}, {0x2000, 0x27FF}, {0x3000, 0x31FF}, {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF},
};

static int detect_text_unit(Uint16 unit) {
    for (const auto &range : DETECT_TEXT_RANGES)
        if (unit >= range[0] && unit <= range[1])
            return 1;
    return 0;
}

static Uint16 detect_unit(const Uint8 *at, int big) {
    return big ? (Uint16)(at[0] << 8 | at[1]) : (Uint16)(at[1] << 8 | at[0]);
}

/* Units of text, and units that are a printable ASCII character, when
 * bytes[0, units * 2) are read in one byte order. */
typedef struct DetectReading {
    size_t text;
    size_t ascii;
} DetectReading;

static DetectReading detect_read_utf16(const Uint8 *bytes, size_t units, int big) {
    DetectReading reading = {0, 0};
    for (size_t i = 0; i < units; i++) {
        Uint16 unit = detect_unit(bytes + 2 * i, big);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            Uint16 next = detect_unit(bytes + 2 * i + 2, big);
            if (next >= 0xDC00 && next < 0xE000) {
                reading.text += 2;
                i++;
                continue;
            }
        }
        reading.text += (size_t)detect_text_unit(unit);
        reading.ascii += (size_t)(unit < 0x80 && detect_text_unit(unit));
    }
    return reading;
}

/* Text in UTF-16 has NUL bytes wherever it has ASCII or the CJK characters
 * that end in 00; other text has none. Read in its own byte order nearly
 * every unit is a character of text, while read the other way round CJK and
 * kana scatter over the whole plane (Latin letters, two to a unit, stay
 * plausible, but then the ASCII tells, being all on one side). */
const char *text_encoding_utf16_by_nuls(const Uint8 *bytes, size_t length) {
    size_t units = length / 2;
    size_t with_nul = 0;
    for (size_t i = 0; i < units; i++)
        with_nul += (size_t)((bytes[2 * i] == 0) != (bytes[2 * i + 1] == 0));
    if (with_nul == 0 || with_nul < units / 256)
        return NULL;
    DetectReading little = detect_read_utf16(bytes, units, 0);
    DetectReading big = detect_read_utf16(bytes, units, 1);
    size_t best = little.text > big.text ? little.text : big.text;
    /* At least 95% of units are text, and one reading is 3% ahead... */
    if (best * 20 < units * 19)
        return NULL;
    if (little.text * 100 >= big.text * 100 + units * 3)
        return "UTF-16LE";
    if (big.text * 100 >= little.text * 100 + units * 3)
        return "UTF-16BE";
    /* ...or an eighth of them ASCII on one side, twice what the other has. */
    if (little.ascii * 8 >= units && little.ascii >= 2 * big.ascii)
        return "UTF-16LE";
    if (big.ascii * 8 >= units && big.ascii >= 2 * little.ascii)
        return "UTF-16BE";
    return NULL;
}

/* ---- UTF-32 by its zero bytes ------------------------------------------ */

static Uint32 detect_unit32(const Uint8 *at, int big) {
    return big ? (Uint32)at[0] << 24 | (Uint32)at[1] << 16 | (Uint32)at[2] << 8 | at[3]
               : (Uint32)at[3] << 24 | (Uint32)at[2] << 16 | (Uint32)at[1] << 8 | at[0];
}

/* Units of text when bytes[0, units * 4) are read in one byte order: those
 * of the planes of text (detect_text_unit), and any of the planes above. */
static size_t detect_read_utf32(const Uint8 *bytes, size_t units, int big) {
    size_t text = 0;
    for (size_t i = 0; i < units; i++) {
        Uint32 unit = detect_unit32(bytes + 4 * i, big);
        text += (size_t)(unit < 0x10000 ? detect_text_unit((Uint16)unit) : unit <= 0x10FFFF);
    }
    return text;
}

/* Every unit of UTF-32 is below 0x110000: its top byte is zero, and so is
 * the one below it outside the rare planes above the first. Read in its
 * own byte order nearly every unit is a character of text; read the other
 * way round, or in any other encoding (UTF-16 included), next to none is
 * below 0x110000 at all. */
const char *text_encoding_utf32_by_zeros(const Uint8 *bytes, size_t length) {
    size_t units = length / 4;
    if (units == 0)
        return NULL;
    /* At least 95% of units are text, as for UTF-16. */
    if (detect_read_utf32(bytes, units, 0) * 20 >= units * 19)
        return "UTF-32LE";
    if (detect_read_utf32(bytes, units, 1) * 20 >= units * 19)
        return "UTF-32BE";
    return NULL;
}

/* ---- The detector ----------------------------------------------------- */

static const Uint64 DETECT_HIGH = 0x8080808080808080ull;

/* A block holding a high byte, an ESC or a '~' has something to say. */
static int detect_worth_feeding(const Uint8 *bytes, size_t n) {
    Uint64 any = 0;
    size_t i = 0;
    for (; n - i >= 8; i += 8) {
        Uint64 word;
        memcpy(&word, bytes + i, 8);
        any |= word;
    }
    for (; i < n; i++)
        any |= bytes[i];
    return (any & DETECT_HIGH) != 0 || memchr(bytes, 0x1B, n) || memchr(bytes, '~', n);
}

/* The detector reads copies: the book is mapped, and a page that vanishes
 * must fault in our own copy, not inside the detector's state. Its first
 * block is always the book's first, where alone a byte-order mark counts.
 * -1 when poll abandoned it. */
static int detect_feed(uchardet_t detector, const SDL_MemSpan *span, PaginatePoll poll, void *arg) {
    static char block[DETECT_BLOCK];
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    size_t fed = 0;
    Sint32 released = 0;
    for (size_t at = 0; at < length && fed < DETECT_SAMPLE; at += DETECT_BLOCK) {
        if ((Sint32)at - released >= DETECT_RELEASE_STEP) {
            released = span_release_pages(span, released, (Sint32)at);
            if (detect_poll(poll, arg, span))
                return -1;
        }
        size_t n = length - at < DETECT_BLOCK ? length - at : DETECT_BLOCK;
        if (at > 0 && !detect_worth_feeding(bytes + at, n))
            continue;
        memcpy(block, bytes + at, n);
        uchardet_handle_data(detector, block, n);
        fed += n;
    }
    uchardet_data_end(detector);
    return 0;
}

/* iconv's name for what the detector names. Books called ISO-8859-1 are
 * read as Windows-1252, its superset where 0x80..0x9F hold the quotes and
 * dashes that Windows editors write; in ISO-8859-1 they are unused controls. */
static const char *detect_iconv_name(const char *name) {
    if (strcmp(name, "ISO-8859-1") == 0)
        return "WINDOWS-1252";
    return name;
}

/* What the detector names, into name ("" for nothing); the encoding to
 * convert from when it is neither ASCII nor UTF-8. */
static int detect_ask_uchardet(const SDL_MemSpan *span, PaginatePoll poll, void *arg,
                               char name[TEXT_ENCODING_NAME], TextEncoding *encoding) {
    detect_as_is(encoding);
    name[0] = '\0';
    uchardet_t detector = uchardet_new();
    if (!detector)
        return 0;
    int result = detect_feed(detector, span, poll, arg);
    detect_name(name, uchardet_get_charset(detector));
    uchardet_delete(detector);
    if (result == 0 && name[0] != '\0' && strcmp(name, "ASCII") != 0 && strcmp(name, "UTF-8") != 0)
        detect_found(encoding, detect_iconv_name(name), name, 0);
    return result;
}

static int detect_with_uchardet(const SDL_MemSpan *span, PaginatePoll poll, void *arg,
                                TextEncoding *encoding) {
    char name[TEXT_ENCODING_NAME];
    return detect_ask_uchardet(span, poll, arg, name, encoding);
}

/* ---- Few high bytes: the reader's locale ------------------------------ */

static int detect_unicode_name(const char *name) {
    char bare[TEXT_ENCODING_NAME];
    size_t n = 0;
    for (const char *c = name; *c && n + 1 < sizeof bare; c++)
        if (*c != '-' && *c != '_')
            bare[n++] = *c;
    bare[n] = '\0';
    return strcasecmp(bare, "UTF8") == 0;
}

static int detect_ascii_name(const char *name) {
    return strcasecmp(name, "ANSI_X3.4-1968") == 0 || strcasecmp(name, "ASCII") == 0 ||
           strcasecmp(name, "US-ASCII") == 0 || strcasecmp(name, "646") == 0;
}

/* The first high byte at or after at, or length; whole words of ASCII are
 * passed over at once. */
static size_t detect_next_high(const Uint8 *bytes, size_t at, size_t length) {
    while (length - at >= 8) {
        Uint64 word;
        memcpy(&word, bytes + at, 8);
        if (word & DETECT_HIGH)
            break;
        at += 8;
    }
    while (at < length && bytes[at] < 0x80)
        at++;
    return at;
}

/* The longest run of high bytes looked at; a book with few of them has
 * none longer. */
#define DETECT_RUN (4 * TEXT_ENCODING_FEW_HIGH)

/* Calls visit(arg, span, at, end) for every run [at, end) of high bytes in
 * the book, asking poll between steps, until visit returns non-zero. What
 * visit returned, 0 when the runs ran out, -1 when poll abandoned them. */
typedef int (*DetectRunVisit)(void *arg, const SDL_MemSpan *span, size_t at, size_t end);

static int detect_runs(const SDL_MemSpan *span, PaginatePoll poll, void *poll_arg,
                       DetectRunVisit visit, void *arg) {
    const Uint8 *bytes = span->data;
    size_t length = (size_t)span->length;
    size_t polled = 0;
    for (size_t at = detect_next_high(bytes, 0, length); at < length;
         at = detect_next_high(bytes, at, length)) {
        if (at - polled >= DETECT_RELEASE_STEP) {
            polled = at;
            if (detect_poll(poll, poll_arg, span))
                return -1;
        }
        size_t end = at;
        while (end < length && bytes[end] >= 0x80)
            end++;
        int result = visit(arg, span, at, end);
        if (result)
            return result;
        at = end;
    }
    return 0;
}

/* A run with the three bytes after it that may end its last character,
 * converted on its own: 1 for a fault inside the run. A run begins a
 * character, as the byte before it is ASCII, which leads nothing. */
static int detect_run_faults(void *arg, const SDL_MemSpan *span, size_t at, size_t end) {
    OsConverter *converter = (OsConverter *)arg;
    size_t length = (size_t)span->length;
    size_t window = (length - end < 3 ? length : end + 3) - at;
    char in[DETECT_RUN + 3], out[4 * sizeof in];
    if (window > sizeof in)
        return 1;
    memcpy(in, span->data + at, window);
    const char *from = in;
    size_t left = window, room = sizeof out;
    char *to = out;
    os_convert(converter, NULL, NULL, NULL, NULL);
    return os_convert(converter, &from, &left, &to, &room) == (size_t)-1 && from < in + (end - at);
}

/* 1 when every run of high bytes converts from encoding without a fault
 * (0 for one that does not, or an encoding the system cannot convert); -1
 * when poll abandoned it. */
static int detect_converts(const SDL_MemSpan *span, const char *encoding, PaginatePoll poll,
                           void *arg) {
    OsConverter *converter = os_converter_open(encoding);
    int faults = converter ? detect_runs(span, poll, arg, detect_run_faults, converter) : 1;
    os_converter_close(converter);
    return faults < 0 ? -1 : !faults;
}

/* Few high bytes are little for the detector's statistics alone. The book
 * is not UTF-8 (the census said so), and is not shown as UTF-8 unless the
 * detector itself says it is (a UTF-8 note with a byte cut off). In this
 * order:
 *   1. the reader's locale, when the book converts from it without a fault;
 *   2. the detector's answer: when the book converts from it without a
 *      fault, that is its encoding as near as can be told (a short note in
 *      GBK, Big5, Shift_JIS, EUC-KR, KOI8-R or Windows-1251; the lone
 *      accents of an English book's "tête-à-tête", which it calls
 *      ISO-8859-1); when it does not, no other is known to convert it
 *      better, and its faults are copied through, as for a book of many
 *      high bytes;
 *   3. nothing named: Windows-1252, what an 8-bit text of no known encoding
 *      is most often in, and where nearly every byte is a character. */
static int detect_few(const SDL_MemSpan *span, const char *locale, PaginatePoll poll, void *arg,
                      TextEncoding *encoding) {
    detect_as_is(encoding);
    if (locale && locale[0] && !detect_unicode_name(locale) && !detect_ascii_name(locale)) {
        int clean = detect_converts(span, locale, poll, arg);
        if (clean < 0)
            return -1;
        if (clean) {
            detect_found(encoding, locale, locale, 0);
            return 0;
        }
    }
    char name[TEXT_ENCODING_NAME];
    if (detect_ask_uchardet(span, poll, arg, name, encoding) < 0)
        return -1;
    if (!encoding->convert[0] && strcmp(name, "UTF-8") != 0)
        detect_found(encoding, "WINDOWS-1252", "WINDOWS-1252", 0);
    return 0;
}

/* ---- The whole --------------------------------------------------------- */

/* UTF-32, then UTF-16, by the zero bytes of a sample from the start. */
static int detect_unmarked(const SDL_MemSpan *span, TextEncoding *encoding) {
    size_t sample =
        (size_t)span->length < DETECT_UTF16_SAMPLE ? (size_t)span->length : DETECT_UTF16_SAMPLE;
    const char *found = text_encoding_utf32_by_zeros(span->data, sample);
    if (!found)
        found = text_encoding_utf16_by_nuls(span->data, sample);
    if (found)
        detect_found(encoding, found, found, 0);
    return found != NULL;
}

int text_encoding_detect(const SDL_MemSpan *span, const char *locale, PaginatePoll poll, void *arg,
                         TextEncoding *encoding) {
    detect_as_is(encoding);
    const DetectMark *mark = detect_mark(span);
    if (mark) {
        detect_found(encoding, mark->encoding, mark->encoding, mark->size);
        return 0;
    }
    if (detect_unmarked(span, encoding))
        return 0;
    Utf8Census census;
    if (detect_census(span, poll, arg, 1, &census) < 0)
        return -1;
    if (utf8_verdict(census)) {
        int seven_bits = census.sequences == 0 && census.stray == 0;
        if (!seven_bits || census.shifts == 0)
            return 0;
        return detect_with_uchardet(span, poll, arg, encoding);
    }
    if (census.stray + 2 * census.sequences < TEXT_ENCODING_FEW_HIGH)
        return detect_few(span, locale, poll, arg, encoding);
    return detect_with_uchardet(span, poll, arg, encoding);
}

void text_encoding_named(const SDL_MemSpan *span, const char *name, TextEncoding *encoding) {
    detect_as_is(encoding);
    if (detect_unicode_name(name))
        return;
    detect_found(encoding, name, name, 0);
    const DetectMark *mark = detect_mark(span);
    if (mark && strcasecmp(mark->encoding, name) == 0)
        encoding->skip = mark->size;
}

/* Legacy text on Windows: the system's code pages through
 * MultiByteToWideChar, given whole characters only so that iconv's contract
 * holds (where an invalid or incomplete sequence stands, how far output
 * went); UTF-16 and UTF-32 are read here directly. */
#include "platform/windows_os.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* How a code page's characters are made of bytes. */
enum {
    OS_SINGLE,  /* one byte each */
    OS_LEAD,    /* one or two: IsDBCSLeadByteEx tells */
    OS_EUC_JP,  /* 8E xx, 8F xx xx, A1-FE xx */
    OS_GB18030, /* 81-FE 30-39 81-FE 30-39, or 81-FE xx */
    OS_UTF8,    /* by the lead byte */
    OS_UTF16LE,
    OS_UTF16BE,
    OS_UTF32LE,
    OS_UTF32BE,
    OS_ISO2022 /* 7-bit, shifted into the two-byte set of an EUC code page */
};

typedef struct OsCodePageName {
    const char *name;
    UINT code_page;
    int shape;
} OsCodePageName;

/* iconv's names for what the detector and the user name; the first name of a
 * code page is the one os_locale_encoding gives. */
static const OsCodePageName OS_CODE_PAGES[] = {
    {"UTF-8", CP_UTF8, OS_UTF8},
    {"GB18030", 54936, OS_GB18030},
    {"GBK", 936, OS_LEAD},
    {"CP936", 936, OS_LEAD},
    {"GB2312", 936, OS_LEAD},
    {"EUC-CN", 936, OS_LEAD},
    {"BIG5", 950, OS_LEAD},
    {"BIG-5", 950, OS_LEAD},
    {"CP950", 950, OS_LEAD},
    {"SHIFT_JIS", 932, OS_LEAD},
    {"SJIS", 932, OS_LEAD},
    {"CP932", 932, OS_LEAD},
    {"WINDOWS-31J", 932, OS_LEAD},
    {"EUC-JP", 20932, OS_EUC_JP},
    {"CP949", 949, OS_LEAD},
    {"EUC-KR", 949, OS_LEAD},
    {"UHC", 949, OS_LEAD},
    {"KOI8-R", 20866, OS_SINGLE},
    {"KOI8-U", 21866, OS_SINGLE},
    {"IBM866", 866, OS_SINGLE},
    {"CP866", 866, OS_SINGLE},
    {"IBM855", 855, OS_SINGLE},
    {"MAC-CYRILLIC", 10007, OS_SINGLE},
    {"TIS-620", 874, OS_SINGLE},
    {"WINDOWS-874", 874, OS_SINGLE},
    {"ISO-8859-11", 874, OS_SINGLE},
    {"ISO-8859-13", 28603, OS_SINGLE},
    {"ISO-8859-15", 28605, OS_SINGLE},
    {"US-ASCII", 20127, OS_SINGLE},
    {"ASCII", 20127, OS_SINGLE},
    {"UTF-16LE", 1200, OS_UTF16LE},
    {"UTF-16BE", 1201, OS_UTF16BE},
    {"UTF-32LE", 12000, OS_UTF32LE},
    {"UTF-32BE", 12001, OS_UTF32BE},
    /* Their two-byte sets are EUC-JP's and EUC-KR's with the high bits
     * off, read here through those code pages (Wine has neither 50220 nor
     * 50225). */
    {"ISO-2022-JP", 20932, OS_ISO2022},
    {"ISO-2022-KR", 949, OS_ISO2022},
};
#define OS_CODE_PAGE_COUNT (sizeof OS_CODE_PAGES / sizeof OS_CODE_PAGES[0])

/* The set an ISO-2022 text is in at the byte to be read next. */
enum { OS_SET_ASCII, OS_SET_ROMAN, OS_SET_DOUBLE };

struct OsConverter {
    UINT code_page;
    int shape;
    int set; /* OS_SET_*, for OS_ISO2022 */
};

/* "WINDOWS-1250".."WINDOWS-1258", "CP1252", "ISO-8859-N": code pages by
 * number. */
static UINT os_numbered_code_page(const char *name) {
    unsigned number = 0;
    char tail;
    if (sscanf(name, "WINDOWS-%u%c", &number, &tail) == 1 ||
        sscanf(name, "CP%u%c", &number, &tail) == 1)
        return number;
    if (sscanf(name, "ISO-8859-%u%c", &number, &tail) == 1 && number >= 1 && number <= 9)
        return 28590 + number;
    return 0;
}

static int os_find_code_page(const char *encoding, OsConverter *converter) {
    char name[32];
    size_t length = strlen(encoding);
    if (length >= sizeof name)
        return -1;
    for (size_t i = 0; i <= length; i++)
        name[i] = (char)toupper((unsigned char)encoding[i]);
    for (size_t i = 0; i < OS_CODE_PAGE_COUNT; i++)
        if (strcmp(name, OS_CODE_PAGES[i].name) == 0) {
            converter->code_page = OS_CODE_PAGES[i].code_page;
            converter->shape = OS_CODE_PAGES[i].shape;
            /* Where the system has no GB18030 (Wine), its two-byte part is
             * GBK's, and its four-byte sequences are refused as invalid. */
            if (converter->code_page == 54936 && !IsValidCodePage(54936))
                converter->code_page = 936;
            converter->set = OS_SET_ASCII;
            return (converter->shape >= OS_UTF16LE && converter->shape <= OS_UTF32BE) ||
                           IsValidCodePage(converter->code_page)
                       ? 0
                       : -1;
        }
    UINT number = os_numbered_code_page(name);
    CPINFO info;
    if (number == 0 || !IsValidCodePage(number) || !GetCPInfo(number, &info) ||
        info.MaxCharSize > 2)
        return -1;
    converter->code_page = number;
    converter->shape = info.MaxCharSize == 1 ? OS_SINGLE : OS_LEAD;
    converter->set = OS_SET_ASCII;
    return 0;
}

OsConverter *os_converter_open(const char *encoding) {
    OsConverter found;
    if (os_find_code_page(encoding, &found) != 0) {
        errno = EINVAL;
        return NULL;
    }
    OsConverter *converter = (OsConverter *)malloc(sizeof *converter);
    if (!converter) {
        errno = ENOMEM;
        return NULL;
    }
    *converter = found;
    return converter;
}

void os_converter_close(OsConverter *converter) {
    free(converter);
}

/* Bytes of the character at in (left > 0), or 0 when left holds only its
 * beginning. A byte that cannot begin a character counts as one. */
static size_t os_character_length(const OsConverter *c, const unsigned char *in, size_t left) {
    unsigned char b = in[0];
    size_t n = 1;
    switch (c->shape) {
    case OS_LEAD:
        n = IsDBCSLeadByteEx(c->code_page, b) ? 2 : 1;
        break;
    case OS_EUC_JP:
        n = b == 0x8F ? 3 : (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) ? 2 : 1;
        break;
    case OS_GB18030:
        if (b >= 0x81 && b <= 0xFE)
            n = left >= 2 && in[1] >= 0x30 && in[1] <= 0x39 ? 4 : 2;
        break;
    case OS_UTF8:
        n = b >= 0xF0 && b <= 0xF4   ? 4
            : b >= 0xE0 && b <= 0xEF ? 3
            : b >= 0xC2 && b <= 0xDF ? 2
                                     : 1;
        break;
    default:
        break;
    }
    return n <= left ? n : 0;
}

/* One UTF-16 unit or pair as UTF-8; 0 for a lone surrogate. */
static size_t os_utf8_of(DWORD code_point, unsigned char out[4]) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF)
        return 0;
    if (code_point < 0x80) {
        out[0] = (unsigned char)code_point;
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = (unsigned char)(0xC0 | (code_point >> 6));
        out[1] = (unsigned char)(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (code_point >> 12));
        out[1] = (unsigned char)(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (code_point & 0x3F));
        return 3;
    }
    if (code_point > 0x10FFFF)
        return 0;
    out[0] = (unsigned char)(0xF0 | (code_point >> 18));
    out[1] = (unsigned char)(0x80 | ((code_point >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((code_point >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (code_point & 0x3F));
    return 4;
}

static DWORD os_unit(const unsigned char *in, int big, int width) {
    if (width == 2)
        return big ? (DWORD)(in[0] << 8 | in[1]) : (DWORD)(in[1] << 8 | in[0]);
    return big ? (DWORD)in[0] << 24 | (DWORD)in[1] << 16 | (DWORD)in[2] << 8 | in[3]
               : (DWORD)in[3] << 24 | (DWORD)in[2] << 16 | (DWORD)in[1] << 8 | in[0];
}

/* UTF-16 and UTF-32, one character at a time. */
static size_t os_convert_unicode(const OsConverter *c, const char **in, size_t *in_left, char **out,
                                 size_t *out_left) {
    int big = c->shape == OS_UTF16BE || c->shape == OS_UTF32BE;
    int width = c->shape == OS_UTF16LE || c->shape == OS_UTF16BE ? 2 : 4;
    while (*in_left > 0) {
        const unsigned char *at = (const unsigned char *)*in;
        if (*in_left < (size_t)width) {
            errno = EINVAL;
            return (size_t)-1;
        }
        DWORD code_point = os_unit(at, big, width);
        size_t used = (size_t)width;
        if (width == 2 && code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (*in_left < 4) {
                errno = EINVAL;
                return (size_t)-1;
            }
            DWORD low = os_unit(at + 2, big, 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            }
        }
        unsigned char bytes[4];
        size_t n = os_utf8_of(code_point, bytes);
        if (n == 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        if (n > *out_left) {
            errno = E2BIG;
            return (size_t)-1;
        }
        memcpy(*out, bytes, n);
        *out += n;
        *out_left -= n;
        *in += used;
        *in_left -= used;
    }
    return 0;
}

#define OS_WIDE_UNITS 8192

/* count bytes of whole characters into UTF-8 at out; the bytes written, or
 * -1 when the system finds an invalid sequence among them or they do not
 * fit in room. */
static int os_convert_run(const OsConverter *c, const char *in, int count, char *out, size_t room) {
    wchar_t wide[OS_WIDE_UNITS];
    int units =
        MultiByteToWideChar(c->code_page, MB_ERR_INVALID_CHARS, in, count, wide, OS_WIDE_UNITS);
    if (units <= 0)
        return -1;
    /* The ANSI code pages of Windows (874, 932, 936, 949, 950, 1250-1258)
     * give the bytes they leave undefined (0x81 of 1252, 0x80 of 932, ...)
     * as the C1 control of the same number, where iconv's tables refuse
     * them: refused here too. */
    if (c->code_page == 874 || c->code_page == 932 || c->code_page == 936 || c->code_page == 949 ||
        c->code_page == 950 || (c->code_page >= 1250 && c->code_page <= 1258))
        for (int i = 0; i < units; i++)
            if (wide[i] >= 0x80 && wide[i] <= 0x9F)
                return -1;
    int limit = room > 0x7FFFFFFF ? 0x7FFFFFFF : (int)room;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, units, out, limit, NULL, NULL);
    return bytes > 0 ? bytes : -1;
}

/* A run of whole characters from in, at most limit bytes; its length. */
static size_t os_whole_characters(const OsConverter *c, const unsigned char *in, size_t left,
                                  size_t limit, int *incomplete) {
    size_t at = 0;
    *incomplete = 0;
    while (at < left && at < limit) {
        size_t n = os_character_length(c, in + at, left - at);
        if (n == 0) {
            *incomplete = 1;
            break;
        }
        if (at + n > limit)
            break;
        at += n;
    }
    return at;
}

/* One character at *in: its bytes, or -1 with errno as iconv sets it. */
static int os_convert_one(const OsConverter *c, const char *in, size_t in_left, char *bytes,
                          size_t *run) {
    *run = os_character_length(c, (const unsigned char *)in, in_left);
    if (*run == 0) {
        errno = EINVAL;
        return -1;
    }
    int written = os_convert_run(c, in, (int)*run, bytes, 16);
    if (written < 0)
        errno = EILSEQ;
    return written;
}

/* ISO-2022-JP and -KR, one character or shift at a time:
 *   ESC ( B  ASCII          ESC ( J  JIS-Roman (0x5C is U+00A5, 0x7E U+203E)
 *   ESC $ @, ESC $ B  JIS X 0208 pairs     ESC $ ) C  KS X 1001 for SO
 *   SO (0x0E) the two-byte set, SI (0x0F) ASCII again
 * A pair 21-7E 21-7E is the code page's A1-FE A1-FE. Controls and spaces
 * are themselves in any set. */
static size_t os_convert_iso2022(OsConverter *c, const char **in, size_t *in_left, char **out,
                                 size_t *out_left) {
    static const struct {
        const char *bytes;
        int set; /* -1: designates only */
    } ESCAPES[] = {{"\x1B(B", OS_SET_ASCII},
                   {"\x1B(J", OS_SET_ROMAN},
                   {"\x1B$@", OS_SET_DOUBLE},
                   {"\x1B$B", OS_SET_DOUBLE},
                   {"\x1B$)C", -1}};
    while (*in_left > 0) {
        const unsigned char *at = (const unsigned char *)*in;
        size_t used = 1;
        char bytes[8];
        int written = 1;
        bytes[0] = (char)at[0];
        if (at[0] == 0x1B) {
            int known = 0;
            for (const auto &escape : ESCAPES) {
                size_t length = strlen(escape.bytes);
                if (memcmp(at, escape.bytes, length < *in_left ? length : *in_left) != 0)
                    continue;
                if (*in_left < length) {
                    errno = EINVAL;
                    return (size_t)-1;
                }
                if (escape.set >= 0)
                    c->set = escape.set;
                used = length;
                known = 1;
                break;
            }
            if (!known) {
                errno = EILSEQ;
                return (size_t)-1;
            }
            written = 0;
        } else if (at[0] == 0x0E || at[0] == 0x0F) {
            c->set = at[0] == 0x0E ? OS_SET_DOUBLE : OS_SET_ASCII;
            written = 0;
        } else if (at[0] >= 0x80) {
            errno = EILSEQ;
            return (size_t)-1;
        } else if (c->set == OS_SET_DOUBLE && at[0] > 0x20 && at[0] < 0x7F) {
            if (*in_left < 2) {
                errno = EINVAL;
                return (size_t)-1;
            }
            char pair[2] = {(char)(at[0] | 0x80), (char)(at[1] | 0x80)};
            written =
                at[1] > 0x20 && at[1] < 0x7F ? os_convert_run(c, pair, 2, bytes, sizeof bytes) : -1;
            if (written < 0) {
                errno = EILSEQ;
                return (size_t)-1;
            }
            used = 2;
        } else if (c->set == OS_SET_ROMAN && (at[0] == 0x5C || at[0] == 0x7E)) {
            memcpy(bytes, at[0] == 0x5C ? "\xC2\xA5" : "\xE2\x80\xBE", 3);
            written = at[0] == 0x5C ? 2 : 3;
        }
        if ((size_t)written > *out_left) {
            errno = E2BIG;
            return (size_t)-1;
        }
        memcpy(*out, bytes, (size_t)written);
        *out += written;
        *out_left -= (size_t)written;
        *in += used;
        *in_left -= used;
    }
    return 0;
}

/* Runs of whole characters are given to the system while their UTF-8 (at
 * most 3 bytes for each byte read) surely fits; near the end of out, and over
 * a run the system refused, one character at a time, which tells the one that
 * is invalid or does not fit. */
size_t os_convert(OsConverter *c, const char **in, size_t *in_left, char **out, size_t *out_left) {
    if (in == NULL || *in == NULL) {
        c->set = OS_SET_ASCII;
        return 0;
    }
    if (c->shape == OS_ISO2022)
        return os_convert_iso2022(c, in, in_left, out, out_left);
    if (c->shape >= OS_UTF16LE)
        return os_convert_unicode(c, in, in_left, out, out_left);
    size_t careful = 0;
    while (*in_left > 0) {
        size_t run = 0;
        int written = -1;
        if (careful == 0) {
            size_t surely = *out_left / 3;
            if (surely > OS_WIDE_UNITS / 2)
                surely = OS_WIDE_UNITS / 2;
            int incomplete = 0;
            run = os_whole_characters(c, (const unsigned char *)*in, *in_left, surely, &incomplete);
            written = run > 0 ? os_convert_run(c, *in, (int)run, *out, *out_left) : -1;
            if (written < 0 && run > 0)
                careful = run;
        }
        if (written < 0) {
            char bytes[16];
            written = os_convert_one(c, *in, *in_left, bytes, &run);
            if (written < 0)
                return (size_t)-1;
            if ((size_t)written > *out_left) {
                errno = E2BIG;
                return (size_t)-1;
            }
            memcpy(*out, bytes, (size_t)written);
            careful = careful > run ? careful - run : 0;
        }
        *in += run;
        *in_left -= run;
        *out += written;
        *out_left -= (size_t)written;
    }
    return 0;
}

int os_locale_encoding(char *out, size_t size) {
    UINT code_page = GetACP();
    const char *name = NULL;
    for (size_t i = 0; i < OS_CODE_PAGE_COUNT && !name; i++)
        if (OS_CODE_PAGES[i].code_page == code_page)
            name = OS_CODE_PAGES[i].name;
    int written = name ? snprintf(out, size, "%s", name)
                  : code_page >= 28591 && code_page <= 28599
                      ? snprintf(out, size, "ISO-8859-%u", code_page - 28590)
                  : code_page >= 1250 && code_page <= 1258
                      ? snprintf(out, size, "WINDOWS-%u", code_page)
                      : snprintf(out, size, "CP%u", code_page);
    if (written < 0 || (size_t)written >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

void os_window_text_locale(void) {}

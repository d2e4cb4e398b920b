/*
 * Converts between UTF-8 bytes and UTF-16 units so that any byte string survives the trip there
 * and back. Two helpers decode or encode one character at a time; wince_utf8_to_utf16 and
 * wince_utf16_to_utf8 loop over them until the terminator has been copied and report errors
 * through a pointer. MultiByteToWideChar and WideCharToMultiByte wrap those loops with the fault
 * check, the argument checks and the last error. Input must end in a zero, as no loop is given its
 * length.
 */
#include "platform/wince_internal.h"

#include <errno.h>

/* UTF-8 with escapes. A valid sequence becomes its code point (a surrogate
 * pair above U+FFFF); any other byte b (0x80..0xFF) becomes the lone low
 * surrogate 0xDC00 + b. Encoded surrogates are not valid UTF-8, so an escape
 * never meets a real U+DC80..U+DCFF and the bytes come back unchanged. */

static bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

/* Length of the valid sequence at text, or 0 when its first byte is to be
 * escaped. */
static int sequence_length(const unsigned char *text, DWORD *code_point) {
    // The tests below run left to right and a terminator fails each of them, so a sequence cut
    // short by the end of the string is not read past its zero.
    unsigned char lead = text[0];
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms of ASCII. C2 A9 gives (2 << 6) | 0x29 =
    // U+00A9.
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (!is_continuation(text[1]))
            return 0;
        *code_point = ((DWORD)(lead & 0x1F) << 6) | (text[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 would be an overlong form of a value under 0x800; after
        // ED one above 9F would encode a surrogate.
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (text[1] < low || text[1] > high || !is_continuation(text[2]))
            return 0;
        *code_point =
            ((DWORD)(lead & 0x0F) << 12) | ((DWORD)(text[1] & 0x3F) << 6) | (text[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // These bounds keep the result within U+10000..U+10FFFF.
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (text[1] < low || text[1] > high || !is_continuation(text[2]) ||
            !is_continuation(text[3]))
            return 0;
        *code_point = ((DWORD)(lead & 0x07) << 18) | ((DWORD)(text[1] & 0x3F) << 12) |
                      ((DWORD)(text[2] & 0x3F) << 6) | (text[3] & 0x3F);
        return 4;
    }
    return 0;
}

int wince_utf8_to_utf16(const char *text, WCHAR *wide, int wide_length, DWORD *error) {
    const unsigned char *in = (const unsigned char *)text;
    int written = 0;
    for (;;) {
        DWORD code_point = 0;
        int length = sequence_length(in, &code_point);
        // Only the one byte is consumed, so decoding starts afresh at the next: a stray FF becomes
        // 0xDCFF and text after it is unaffected. The terminator does not come here, as it decodes
        // with length 1.
        if (length == 0) {
            code_point = 0xDC00u + *in;
            length = 1;
        }
        int units = code_point > 0xFFFF ? 2 : 1;
        if (written + units > wide_length) {
            *error = ENOBUFS;
            return 0;
        }
        // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and so becomes D83D DE00.
        if (units == 2) {
            wide[written++] = (WCHAR)(0xD800 + ((code_point - 0x10000) >> 10));
            wide[written++] = (WCHAR)(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        } else {
            wide[written++] = (WCHAR)code_point;
        }
        // Tested after the store, so the count includes the terminator and a success is at least
        // 1, which leaves 0 free to mean failure.
        if (code_point == 0)
            return written;
        in += length;
    }
}

/* Bytes for the unit(s) at wide, or 0 for a lone surrogate that is no escape. */
static int encode_units(const WCHAR *wide, unsigned char out[4], int *consumed) {
    DWORD unit = wide[0];
    *consumed = 1;
    if (unit < 0x80) {
        out[0] = (unsigned char)unit;
        return 1;
    }
    if (unit < 0x800) {
        out[0] = (unsigned char)(0xC0 | (unit >> 6));
        out[1] = (unsigned char)(0x80 | (unit & 0x3F));
        return 2;
    }
    // A high surrogate is not zero, so wide[1] is at worst the terminator. The pair must be tried
    // before the lone surrogates below.
    if (unit >= 0xD800 && unit <= 0xDBFF && wide[1] >= 0xDC00 && wide[1] <= 0xDFFF) {
        DWORD code_point = 0x10000 + ((unit - 0xD800) << 10) + (wide[1] - 0xDC00u);
        *consumed = 2;
        out[0] = (unsigned char)(0xF0 | (code_point >> 18));
        out[1] = (unsigned char)(0x80 | ((code_point >> 12) & 0x3F));
        out[2] = (unsigned char)(0x80 | ((code_point >> 6) & 0x3F));
        out[3] = (unsigned char)(0x80 | (code_point & 0x3F));
        return 4;
    }
    // Only bytes are sure to round-trip: the units DCC3 DCA9 come out as C3 A9, which reads back
    // as the single unit 00E9.
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
        out[0] = (unsigned char)(unit - 0xDC00);
        return 1;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return 0;
    out[0] = (unsigned char)(0xE0 | (unit >> 12));
    out[1] = (unsigned char)(0x80 | ((unit >> 6) & 0x3F));
    out[2] = (unsigned char)(0x80 | (unit & 0x3F));
    return 3;
}

int wince_utf16_to_utf8(const WCHAR *wide, char *text, int text_length, DWORD *error) {
    int written = 0;
    for (;;) {
        unsigned char bytes[4];
        int consumed = 0;
        int length = encode_units(wide, bytes, &consumed);
        if (length == 0) {
            *error = EILSEQ;
            return 0;
        }
        // Checked for the whole character, so the buffer never ends in part of one; on failure it
        // holds no terminator.
        if (written + length > text_length) {
            *error = ENOBUFS;
            return 0;
        }
        for (int i = 0; i < length; i++)
            text[written++] = (char)bytes[i];
        if (wide[0] == 0)
            return written;
        wide += consumed;
    }
}

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int text_length, LPWSTR wide,
                        int wide_length) {
    if (wince_fault_hit(WINCE_MULTI_BYTE_TO_WIDE))
        return 0;
    // A null buffer or a length of 0 is refused, so there is no asking for the needed size here.
    if (code_page != CP_ACP || flags != 0 || text == NULL || text_length != -1 || wide == NULL ||
        wide_length <= 0) {
        wince_set_last_error(EINVAL);
        return 0;
    }
    DWORD error = NO_ERROR;
    int written = wince_utf8_to_utf16(text, wide, wide_length, &error);
    if (written == 0)
        wince_set_last_error(error);
    return written;
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR wide, int wide_length, LPSTR text,
                        int text_length, LPCSTR default_char, BOOL *used_default) {
    if (wince_fault_hit(WINCE_WIDE_TO_MULTI_BYTE))
        return 0;
    if (code_page != CP_ACP || flags != 0 || wide == NULL || wide_length != -1 || text == NULL ||
        text_length <= 0 || default_char != NULL || used_default != NULL) {
        wince_set_last_error(EINVAL);
        return 0;
    }
    DWORD error = NO_ERROR;
    int written = wince_utf16_to_utf8(wide, text, text_length, &error);
    if (written == 0)
        wince_set_last_error(error);
    return written;
}

// Detection and conversion over arbitrary bytes: the census's ways count
// alike, detection names something sensible, the decoders of our own give
// what iconv gives (whole, and cut into pieces anywhere), and nothing is
// read at or past the end.
//
// The first byte picks an encoding to convert from and where to cut; the
// rest is the book.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book/book_decode.h"
#include "book/pair_table.h"
#include "book/text_encoding.h"
#include "book/utf16_decode.h"

namespace {

const char *const ENCODINGS[] = {"GB18030",      "BIG5",   "SHIFT_JIS", "EUC-JP",
                                 "EUC-KR",       "UHC",    "UTF-16LE",  "UTF-16BE",
                                 "WINDOWS-1252", "KOI8-R", "UTF-32LE",  "ISO-2022-JP",
                                 "WINDOWS-1255", "GBK",    "EUC-TW",    "ISO-2022-KR"};
const char *const LOCALES[] = {"UTF-8", "GB18030", "ANSI_X3.4-1968", "BIG5"};

void check(bool ok) {
    if (!ok)
        abort();
}

bool same(const Utf8Census &a, const Utf8Census &b) {
    return a.sequences == b.sequences && a.stray == b.stray && a.shifts == b.shifts;
}

/* The text, or "failure N". */
std::string decoded(const SDL_MemSpan *book, const char *encoding, bool reference) {
    SDL_MMap *file = nullptr;
    SDL_MemSpan *text = nullptr;
    BookDecodeFailure failure;
    int result = reference
                     ? book_decode_iconv(book, 0, encoding, NULL, NULL, &file, &text, &failure)
                     : book_decode(book, 0, encoding, NULL, NULL, &file, &text, &failure);
    if (result != 0)
        return "failure " + std::to_string((int)failure);
    std::string bytes((const char *)text->data, (size_t)text->length);
    SDL_munmap(text);
    SDL_mmap_close(file);
    return bytes;
}

typedef size_t (*Convert)(const void *state, const Uint8 *in, size_t n, int last, Uint8 *out,
                          size_t *written);

// The whole in one call, and the same cut at `cut` with the first piece not
// last: the first call may leave the end of a character to the second.
void check_pieces(Convert convert, const void *state, const std::vector<Uint8> &in, size_t cut) {
    std::vector<Uint8> whole(4 * in.size() + 8), pieces(4 * in.size() + 8);
    size_t made = 0;
    check(convert(state, in.data(), in.size(), 1, whole.data(), &made) == in.size());
    size_t first = 0, second = 0;
    cut = in.empty() ? 0 : cut % (in.size() + 1);
    size_t taken = convert(state, in.data(), cut, 0, pieces.data(), &first);
    check(taken <= cut && cut - taken < 16);
    std::vector<Uint8> rest(in.begin() + (long)taken, in.end());
    check(convert(state, rest.data(), rest.size(), 1, pieces.data() + first, &second) ==
          rest.size());
    check(first + second == made && memcmp(whole.data(), pieces.data(), made) == 0);
}

size_t utf16_little(const void *, const Uint8 *in, size_t n, int last, Uint8 *out, size_t *w) {
    return utf16_convert(in, n, 0, last, out, w);
}

size_t utf16_big(const void *, const Uint8 *in, size_t n, int last, Uint8 *out, size_t *w) {
    return utf16_convert(in, n, 1, last, out, w);
}

size_t pairs(const void *table, const Uint8 *in, size_t n, int last, Uint8 *out, size_t *w) {
    return pair_table_convert((const PairTable *)table, in, n, last, out, w);
}

PairTable *pair_table_of(const char *encoding) {
    static PairTable tables[sizeof ENCODINGS / sizeof *ENCODINGS];
    static int made[sizeof ENCODINGS / sizeof *ENCODINGS];
    for (size_t i = 0; i < sizeof ENCODINGS / sizeof *ENCODINGS; i++) {
        if (strcmp(ENCODINGS[i], encoding) != 0)
            continue;
        if (!made[i])
            made[i] = pair_table_make(&tables[i], encoding) == 0 ? 1 : -1;
        return made[i] > 0 ? &tables[i] : nullptr;
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const char *encoding = ENCODINGS[data[0] % (sizeof ENCODINGS / sizeof *ENCODINGS)];
    const char *locale = LOCALES[(data[0] >> 4) % (sizeof LOCALES / sizeof *LOCALES)];
    size_t cut = (size_t)data[0] * 131;
    // A copy of exactly the book's bytes, so that a read past them is caught.
    std::vector<Uint8> book(data + 1, data + size);
    SDL_MemSpan span = {};
    span.data = book.empty() ? (Uint8 *)data : book.data();
    span.length = (Sint32)book.size();

    Utf8Census reference = utf8_census_reference(span.data, book.size());
    check(same(utf8_census_words(span.data, book.size()), reference));
    check(same(utf8_census_vectors(span.data, book.size()), reference));

    TextEncoding detected;
    check(text_encoding_detect(&span, locale, NULL, NULL, &detected) == 0);
    check(detected.skip <= book.size());
    check((detected.convert[0] == '\0') == (detected.name[0] == '\0'));

    check_pieces(utf16_little, nullptr, book, cut);
    check_pieces(utf16_big, nullptr, book, cut);
    // The vectors stand for the units one at a time.
    for (int big = 0; big < 2; big++) {
        std::vector<Uint8> fast(2 * book.size() + 4), slow(2 * book.size() + 4);
        size_t fast_made = 0, slow_made = 0;
        check(utf16_convert(book.data(), book.size(), big, 1, fast.data(), &fast_made) ==
              utf16_convert_units(book.data(), book.size(), big, 1, slow.data(), &slow_made));
        check(fast_made == slow_made && memcmp(fast.data(), slow.data(), fast_made) == 0);
    }
    if (const PairTable *table = pair_table_of(encoding))
        check_pieces(pairs, table, book, cut);

    if (book.empty())
        return 0;
    check(decoded(&span, encoding, false) == decoded(&span, encoding, true));
    return 0;
}

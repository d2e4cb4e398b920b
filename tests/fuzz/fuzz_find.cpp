// The fast search against the plain reference, first and last match, on
// arbitrary needles, texts and ranges.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/find/book_search.h"
#include "app/find/find_classes.h"

namespace {

// Input layout:
//   byte  0    the needle's length, folded into 1..32 bytes
//   bytes 1-2  from and to, each folded into the text's length (plus 2)
//   byte  3    which way of testing blocks of bytes, folded into those there are
//   then       the needle, then the text
const size_t HEADER = 4;

void check(bool ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "fast search differs from the reference: %s\n", what);
        abort();
    }
}

bool same(int found, const FindMatch &a, int reference, const FindMatch &b) {
    return found == reference && (!found || (a.start == b.start && a.end == b.end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < HEADER)
        return 0;
    size_t needle_size = 1 + data[0] % 32;
    if (size < HEADER + needle_size)
        return 0;
    const Uint8 *needle_bytes = data + HEADER;
    const Uint8 *text = needle_bytes + needle_size;
    Sint32 length = (Sint32)(size - HEADER - needle_size);
    Sint32 from = (Sint32)(data[1] % (length + 3)) - 1;
    Sint32 to = (Sint32)(data[2] % (length + 3));
    FindBlock block = find_block_variant(data[3] % FIND_BLOCK_VARIANTS);
    find_block_choose(block ? block : find_block_variant(FIND_BLOCK_PORTABLE));

    FindNeedle needle;
    if (find_needle(&needle, needle_bytes, (Sint32)needle_size) < 0)
        return 0;
    FindMatch fast = {0, 0}, plain = {0, 0};
    int found = find_first(&needle, text, length, from, to, &fast);
    int reference = find_first_reference(&needle, text, length, from, to, &plain);
    check(same(found, fast, reference, plain), "first match");
    found = find_last(&needle, text, length, from, to, &fast);
    reference = find_last_reference(&needle, text, length, from, to, &plain);
    check(same(found, fast, reference, plain), "last match");
    return 0;
}

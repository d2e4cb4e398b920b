// Scanner over arbitrary bytes, checked against a decoder written from the
// scanner's rules: the same code points, the same positions, nothing read at
// or past the end, and -1 only where no sequence begins in the rest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text_engine/charactron.h"

namespace {

// Length of the well-formed sequence at s (1..4), or 0 when none begins there.
int sequence_at(const uint8_t *b, uint32_t s, uint32_t end, int32_t *value) {
    if (s >= end)
        return 0;
    uint8_t lead = b[s];
    int n;
    if (lead < 0x80)
        n = 0;
    else if ((lead & 0xE0) == 0xC0)
        n = 1;
    else if ((lead & 0xF0) == 0xE0)
        n = 2;
    else if ((lead & 0xF8) == 0xF0)
        n = 3;
    else
        return 0;
    if (end - s <= (uint32_t)n)
        return 0;
    int32_t v = n == 0 ? lead : lead & (0x3F >> n);
    for (int k = 1; k <= n; k++) {
        if ((b[s + k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b[s + k] & 0x3F);
    }
    *value = v;
    return n + 1;
}

bool dropped(int32_t cp) {
    return cp == 0xA0 || cp == 0x200B || cp == 0x200D || cp == 0xFEFF;
}

// What one call must do: the code point and the new position.
int32_t reference_next(const uint8_t *b, uint32_t *pos, uint32_t end) {
    uint32_t s = *pos;
    while (s < end) {
        int32_t v = 0;
        int len = sequence_at(b, s, end, &v);
        if (len == 0) {
            s++;
            continue;
        }
        s += len;
        *pos = s;
        if (!dropped(v))
            return v;
    }
    return -1;
}

void check(bool ok) {
    if (!ok)
        abort();
}

// Walks the whole range [start, end) with both decoders, side by side.
void walk(const uint8_t *text, uint32_t start, uint32_t end) {
    uint32_t pos = start, ref = start;
    for (;;) {
        uint32_t before = pos;
        int32_t cp = utf8_next(text, &pos, end);
        int32_t want = reference_next(text, &ref, end);
        check(cp == want);
        check(pos == ref);
        check(pos >= before);
        if (cp == -1) {
            // Nothing decodable is left in front of end.
            int32_t v;
            for (uint32_t s = pos; s < end; s++)
                check(sequence_at(text, s, end, &v) == 0);
            return;
        }
        check(pos > before && pos <= end);
        check(cp >= 0 && cp <= 0x1FFFFF && !dropped(cp));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes place the start and the end inside the rest, so
    // that ends cutting a sequence and starts inside one are both reached.
    const uint8_t *body = data + 2;
    uint32_t n = (uint32_t)(size - 2);
    uint32_t end = n == 0 ? 0 : n - (data[0] % (n + 1)) % 5;
    if (data[0] & 0x80)
        end = n;
    uint32_t start = end == 0 ? 0 : data[1] % (end + 1);
    // A copy of exactly end bytes, so that a read at end is caught.
    std::vector<uint8_t> copy(body, body + end);
    const uint8_t *text = copy.empty() ? body : copy.data();
    walk(text, start, end);

    // A position at or past end yields -1 and leaves the position alone.
    uint32_t past = end + (data[1] & 3);
    check(utf8_next(text, &past, end) == -1);
    check(past == end + (data[1] & 3));
    return 0;
}

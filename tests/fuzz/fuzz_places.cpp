// The saved places file's text: whatever it holds, the places read from it
// are well formed and one per book, and a save merged into it holds the new
// place first and every other place as it was read, within the file's bound,
// keeping the lines it cannot read unless the bound is near.
// The first six bytes choose the place saved: its offset, its reflow choice
// and which book (one already in the text, or a new one).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "app/places/saved_places.h"

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "saved places broken: %s\n", what);
        abort();
    }
}

void check_places(const Place *places, int count) {
    std::set<std::string> books;
    check(count >= 0 && count <= PLACES_KEPT, "count");
    for (int i = 0; i < count; i++) {
        size_t length = strlen(places[i].book);
        check(length > 0 && length < OS_PATH_MAX, "path length");
        check(places[i].offset >= 0, "offset");
        check(places[i].reflow >= PLACE_REFLOW_UNSET && places[i].reflow <= 1, "reflow");
        check(books.insert(places[i].book).second, "one place a book");
    }
}

bool same(const Place &a, const Place &b) {
    return strcmp(a.book, b.book) == 0 && a.offset == b.offset && a.reflow == b.reflow;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6)
        return 0;
    Place place;
    place.offset = (Sint32)((uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 |
                            (uint32_t)(data[3] & 0x7F) << 24);
    place.reflow = data[4] % 3 - 1;
    int chosen = data[5];
    const char *text = (const char *)data + 6;
    size -= 6;

    Place *before;
    int count = places_parse(text, size, &before);
    check_places(before, count);
    place.book = chosen < count ? before[chosen].book : "/fuzz/a new\nbook\\";

    size_t length;
    int dropped = -1;
    char *merged = places_merge(text, size, &place, &length, &dropped);
    check(merged != nullptr, "merge");
    check(length <= PLACES_FILE_MAX && merged[length] == '\0', "merged length");
    check(dropped == 0 || (dropped > 0 && size + PLACES_LINE_MAX + 32 > PLACES_FILE_MAX),
          "lines dropped only from a file near its bound");
    Place *after;
    int kept = places_parse(merged, length, &after);
    check_places(after, kept);
    check(kept >= 1, "the place saved is there");
    Place first = place;
    if (first.reflow == PLACE_REFLOW_UNSET && chosen < count)
        first.reflow = before[chosen].reflow;
    check(same(after[0], first), "the place saved comes first");
    int other = 1;
    for (int i = 0; i < count && other < PLACES_KEPT; i++) {
        if (strcmp(before[i].book, place.book) == 0)
            continue;
        check(other < kept && same(after[other], before[i]), "every other place as it was");
        other++;
    }
    check(other == kept, "no place added");

    // Saving the same place again changes nothing.
    size_t again_length;
    char *again = places_merge(merged, length, &place, &again_length, nullptr);
    check(again && again_length == length && memcmp(again, merged, length) == 0, "saved twice");
    free(again);
    free(after);
    free(merged);
    free(before);
    return 0;
}

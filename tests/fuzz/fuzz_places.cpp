// The saved places file's text: whatever it holds, the places read from it
// are well formed and one per book, and a save merged into it holds the new
// place first and every other place as it was read, within the file's bound,
// keeping the lines it cannot read unless the bound is near.
// The first six bytes choose the place saved: its offset, its reflow choice
// with what else it tells (progress, marks), and which book (one already in
// the text, or a new one); its marks and its chapter's title are taken from
// the start of the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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

bool same_told(const Place &a, const Place &b) {
    if ((a.known & PLACE_PROGRESS) != (b.known & PLACE_PROGRESS) ||
        (a.known & PLACE_MARKS) != (b.known & PLACE_MARKS))
        return false;
    if ((a.known & PLACE_PROGRESS) && a.percent != b.percent)
        return false;
    return a.marks_count == b.marks_count &&
           memcmp(a.marks, b.marks, (size_t)a.marks_count * sizeof(Sint32)) == 0;
}

bool same(const Place &a, const Place &b) {
    return strcmp(a.book, b.book) == 0 && a.offset == b.offset && a.reflow == b.reflow &&
           same_told(a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6)
        return 0;
    Place place = {};
    place.offset = (Sint32)((uint32_t)data[0] | (uint32_t)data[1] << 8 | (uint32_t)data[2] << 16 |
                            (uint32_t)(data[3] & 0x7F) << 24);
    place.reflow = data[4] % 3 - 1;
    place.known = data[4] / 3 % 4;
    int chosen = data[5];
    const char *text = (const char *)data + 6;
    size -= 6;
    // Marks in any order, some twice, from the text's first bytes; a title
    // of its first line, whatever it holds.
    Sint32 marks[PLACE_MARKS_MAX + 8];
    place.marks_count = (int)(size / 2 < PLACE_MARKS_MAX + 8 ? size / 2 : PLACE_MARKS_MAX + 8);
    for (int i = 0; i < place.marks_count; i++)
        marks[i] = (Sint32)((uint8_t)text[2 * i] * 37 + (uint8_t)text[2 * i + 1]);
    place.marks = marks;
    place.percent = place.offset % 102;
    std::string title(text, strnlen(text, size));
    title = title.substr(0, title.find('\n'));
    place.chapter = title.c_str();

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
    check(strcmp(after[0].book, place.book) == 0 && after[0].offset == place.offset,
          "the place saved comes first");
    int reflow =
        place.reflow == PLACE_REFLOW_UNSET && chosen < count ? before[chosen].reflow : place.reflow;
    check(after[0].reflow == reflow, "its reflow choice, or the one saved");
    if (place.known & PLACE_MARKS) {
        std::set<Sint32> want(marks, marks + place.marks_count);
        check(after[0].marks_count == (int)std::min<size_t>(want.size(), PLACE_MARKS_MAX),
              "its marks, each once, as many as are kept");
        for (int i = 0; i + 1 < after[0].marks_count; i++)
            check(after[0].marks[i] < after[0].marks[i + 1], "its marks in order");
    } else if (chosen < count) {
        check(after[0].marks_count == before[chosen].marks_count, "the marks saved before");
    }
    if (place.known & PLACE_PROGRESS)
        check(after[0].percent == (place.percent <= 100 ? place.percent : -1), "its progress");
    else if (chosen < count)
        check(after[0].percent == before[chosen].percent, "the progress saved before");
    check(strlen(after[0].chapter) <= PLACES_SETTING_MAX && !strchr(after[0].chapter, '\n'),
          "a title of one line");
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

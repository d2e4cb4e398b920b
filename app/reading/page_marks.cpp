/* A book's marks (page_marks.h): kept ascending, each offset once. */
#include "app/reading/page_marks.h"

#include <string.h>

/* The first mark at or after offset. */
static int marks_from(const PlaceMarks *marks, Sint32 offset) {
    // Gives count when every mark lies before offset, so callers compare the result with count
    // before they read that element.
    int at = 0;
    while (at < marks->count && marks->at[at] < offset)
        at++;
    return at;
}

/* A file written by hand may hold them in any order. */
void marks_begin(PlaceMarks *marks, const Sint32 *saved, int count, Sint32 length) {
    marks->count = 0;
    for (int i = 0; i < count && marks->count < PLACE_MARKS_MAX; i++) {
        if (saved[i] < 0 || saved[i] >= length)
            continue;
        // Inserting at the sorted place, duplicates skipped, turns saved 30, 10, 30 into 10, 30.
        int at = marks_from(marks, saved[i]);
        if (at < marks->count && marks->at[at] == saved[i])
            continue;
        memmove(&marks->at[at + 1], &marks->at[at], (size_t)(marks->count - at) * sizeof(Sint32));
        marks->at[at] = saved[i];
        marks->count++;
    }
}

int marks_within(const PlaceMarks *marks, Sint32 start, Sint32 end) {
    int at = marks_from(marks, start);
    // The marks ascend, so if the first one from start on is not before end, no later one is.
    return at < marks->count && marks->at[at] < end;
}

int marks_toggle(PlaceMarks *marks, Sint32 start, Sint32 end) {
    int at = marks_from(marks, start), past = at;
    // The page's marks are the run from at up to past: with marks 100, 250, 400 and page [200,
    // 450), at is 1 and past 3, and only 100 stays.
    while (past < marks->count && marks->at[past] < end)
        past++;
    if (past > at) {
        memmove(&marks->at[at], &marks->at[past], (size_t)(marks->count - past) * sizeof(Sint32));
        marks->count -= past - at;
        return MARKS_TAKEN;
    }
    // Tested only when a mark is to be added, so marks can still be taken away from a full list.
    if (marks->count == PLACE_MARKS_MAX)
        return MARKS_FULL;
    memmove(&marks->at[at + 1], &marks->at[at], (size_t)(marks->count - at) * sizeof(Sint32));
    marks->at[at] = start;
    marks->count++;
    return MARKS_MADE;
}

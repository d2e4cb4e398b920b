/* The place saved as the reader reads, on SDL's ticks (they wrap after 49
 * days; the differences taken here do not mind). A save waits for a place
 * that has stayed PLACE_KEEP_MS, and a place is shown only after the save
 * before it, so saves come at most once every PLACE_KEEP_MS. What a save
 * writes is keeper_place's: a book opened by name, or gone back to with r,
 * keeps the place it had until the reader moves. */
#include "app/places/saved_places.h"

#include <stdio.h>
#include <string.h>

static int keeper_same(KeptPlace a, KeptPlace b) {
    return a.offset == b.offset && a.reflow == b.reflow;
}

void keeper_begin(PlaceKeeper *keeper, const char *path, Sint32 offset, int reflow, Sint32 had,
                  Uint32 now) {
    keeper->path = path;
    keeper->had = had;
    keeper->moved = 0;
    keeper->kept.offset = offset;
    keeper->kept.reflow = reflow;
    keeper->shown = keeper->kept;
    keeper->shown_at = now;
    keeper->percent = -1;
    keeper->chapter[0] = '\0';
    keeper->marks.count = 0;
    keeper->marks_known = 0;
    keeper->marks_changed = 0;
    keeper->marked_at = now;
}

void keeper_use_marks(PlaceKeeper *keeper, const Sint32 *marks, int count) {
    keeper->marks.count = count < PLACE_MARKS_MAX ? count : PLACE_MARKS_MAX;
    memcpy(keeper->marks.at, marks, (size_t)keeper->marks.count * sizeof *marks);
    keeper->marks_known = 1;
}

void keeper_marked(PlaceKeeper *keeper, Uint32 now) {
    keeper->marks_known = 1;
    keeper->marks_changed = 1;
    keeper->marked_at = now;
}

void keeper_progress(PlaceKeeper *keeper, int percent, const char *chapter) {
    keeper->percent = percent;
    snprintf(keeper->chapter, sizeof keeper->chapter, "%s", chapter);
}

void keeper_show(PlaceKeeper *keeper, Sint32 offset, int reflow, Uint32 now) {
    KeptPlace shown = {offset, reflow};
    if (keeper_same(shown, keeper->shown))
        return;
    keeper->shown = shown;
    keeper->shown_at = now;
}

void keeper_moved(PlaceKeeper *keeper) {
    keeper->moved = 1;
}

void keeper_returned(PlaceKeeper *keeper, Sint32 had) {
    keeper->had = had;
    keeper->moved = 0;
}

KeptPlace keeper_place(const PlaceKeeper *keeper) {
    KeptPlace place = keeper->shown;
    if (!keeper->moved && keeper->had >= 0)
        place.offset = keeper->had;
    return place;
}

/* The progress goes with the page it was told for: the place the book had
 * keeps the progress saved with it. */
Place keeper_saved(const PlaceKeeper *keeper) {
    KeptPlace kept = keeper_place(keeper);
    Place place;
    memset(&place, 0, sizeof place);
    place.book = keeper->path;
    place.offset = kept.offset;
    place.reflow = kept.reflow;
    place.percent = -1;
    place.chapter = "";
    if ((keeper->moved || keeper->had < 0) && keeper->percent >= 0) {
        place.known |= PLACE_PROGRESS;
        place.percent = keeper->percent;
        place.chapter = keeper->chapter;
    }
    if (keeper->marks_known) {
        place.known |= PLACE_MARKS;
        place.marks = keeper->marks.at;
        place.marks_count = keeper->marks.count;
    }
    return place;
}

int keeper_due(const PlaceKeeper *keeper, Uint32 now) {
    return (!keeper_same(keeper->shown, keeper->kept) && now - keeper->shown_at >= PLACE_KEEP_MS) ||
           (keeper->marks_changed && now - keeper->marked_at >= PLACE_KEEP_MS);
}

static void keeper_store(PlaceKeeper *keeper) {
    Place place = keeper_saved(keeper);
    place_save(&place);
    keeper->kept = keeper->shown;
    keeper->marks_changed = 0;
}

/* A save that failed counts as made too (and was told), so that a file that
 * cannot be written is not tried again at every poll. */
void keeper_poll(PlaceKeeper *keeper, Uint32 now) {
    if (keeper_due(keeper, now))
        keeper_store(keeper);
}

void keeper_leave(PlaceKeeper *keeper, Sint32 offset, int reflow) {
    keeper->shown.offset = offset;
    keeper->shown.reflow = reflow;
    keeper_store(keeper);
}

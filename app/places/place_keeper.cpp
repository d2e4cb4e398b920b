/* The place saved as the reader reads, on SDL's ticks (they wrap after 49
 * days; the differences taken here do not mind). A save waits for a place
 * that has stayed PLACE_KEEP_MS, and a place is shown only after the save
 * before it, so saves come at most once every PLACE_KEEP_MS. What a save
 * writes is keeper_place's: a book opened by name, or gone back to with r,
 * keeps the place it had until the reader moves. */
#include "app/places/saved_places.h"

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

int keeper_due(const PlaceKeeper *keeper, Uint32 now) {
    return !keeper_same(keeper->shown, keeper->kept) && now - keeper->shown_at >= PLACE_KEEP_MS;
}

static void keeper_store(const PlaceKeeper *keeper) {
    KeptPlace place = keeper_place(keeper);
    place_store(keeper->path, place.offset, place.reflow);
}

/* A save that failed counts as made too (and was told), so that a file that
 * cannot be written is not tried again at every poll. */
void keeper_poll(PlaceKeeper *keeper, Uint32 now) {
    if (!keeper_due(keeper, now))
        return;
    keeper_store(keeper);
    keeper->kept = keeper->shown;
}

void keeper_leave(PlaceKeeper *keeper, Sint32 offset, int reflow) {
    keeper->shown.offset = offset;
    keeper->shown.reflow = reflow;
    keeper_store(keeper);
    keeper->kept = keeper->shown;
}

/* The place saved as the reader reads, on SDL's ticks (they wrap after 49
 * days; the differences taken here do not mind). A save waits for a page
 * that has stayed PLACE_KEEP_MS, and a page is shown only after the save
 * before it, so saves come at most once every PLACE_KEEP_MS. */
#include "app/saved_places.h"

void keeper_begin(PlaceKeeper *keeper, const char *path, Sint32 offset, Uint32 now) {
    keeper->path = path;
    keeper->kept = offset;
    keeper->shown = offset;
    keeper->shown_at = now;
}

void keeper_show(PlaceKeeper *keeper, Sint32 offset, Uint32 now) {
    if (offset == keeper->shown)
        return;
    keeper->shown = offset;
    keeper->shown_at = now;
}

int keeper_due(const PlaceKeeper *keeper, Uint32 now) {
    return keeper->shown != keeper->kept && now - keeper->shown_at >= PLACE_KEEP_MS;
}

/* A save that failed counts as made too (and was told), so that a file that
 * cannot be written is not tried again at every poll. */
void keeper_poll(PlaceKeeper *keeper, Uint32 now) {
    if (!keeper_due(keeper, now))
        return;
    place_remember(keeper->path, keeper->shown);
    keeper->kept = keeper->shown;
}

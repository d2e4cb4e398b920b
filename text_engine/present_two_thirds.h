/* Showing the canvas on the display scaled by 2/3 with smoothing: the way
 * through SDL_gfx and a shorter way to the same pixels. */
#ifndef TEXT_ENGINE_PRESENT_TWO_THIRDS_H
#define TEXT_ENGINE_PRESENT_TWO_THIRDS_H

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"

/* zoomSurface with smoothing at the double nearest 2/3, the scaled copy
 * blitted onto the display at (0, 0) and freed. */
void present_zoom_surface(Charactron *ctx);

/* The pixels present_zoom_surface draws, computed straight from the canvas
 * into the display. 0 when drawn; -1, with nothing drawn, for a display this
 * way does not cover (a palette, alpha, a hardware surface, a 1-pixel scale,
 * a format other than the canvas's). Its tables live in ctx->present_plan. */
int present_two_thirds(Charactron *ctx);

void present_plan_free(struct PresentPlan *plan);

/* The way charactron_present takes on the context's display, for the
 * benchmarks to say which served: "zoomSurface" where the direct way does
 * not cover it, else "direct", "direct in fours" (16-bit displays of the 3
 * to 2 scale) or "direct in fours, paper and ink" (those, with the page's
 * colours known). The plan is made for the display first if need be. */
const char *present_two_thirds_way(Charactron *ctx);

#endif

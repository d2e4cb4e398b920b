/* The plan of the direct 2/3 present: the tables of SDL's own conversions,
 * read off its blits, and zoomSurface's sample positions, for one display. */
#include <SDL.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "text_engine/charactron_record.h"
#include "text_engine/present_plan.h"
#include "text_engine/present_two_thirds.h"

#if SDL_BYTEORDER == SDL_LIL_ENDIAN
// Prepares what a canvas needs to be drawn at two thirds size straight onto one display.
// present_plan_for returns the plan held in the context, or has present_plan_make build one in
// stages: the display's key, the format check, the 16-bit tables probed from SDL blits, the sample
// positions and, for chunked plans, the buffers for ink. A stage that fails leaves covered at 0,
// and that plan is kept too, so the probing is not repeated on every present. present_plan_colours
// runs on a finished plan and fills its columns from the tables and weights made earlier.
static const Uint32 ZOOM_RMASK = 0x000000FF, ZOOM_GMASK = 0x0000FF00, ZOOM_BMASK = 0x00FF0000,
                    ZOOM_AMASK = 0xFF000000;
#else
// The masks are mirrored here so that red is still the first byte in memory and alpha the last,
// whatever the byte order.
static const Uint32 ZOOM_RMASK = 0xFF000000, ZOOM_GMASK = 0x00FF0000, ZOOM_BMASK = 0x0000FF00,
                    ZOOM_AMASK = 0x000000FF;
#endif

// Takes a plan abandoned at any stage: present_plan_make starts from zeroed memory, so arrays not
// reached yet are null and free ignores them. The display is only referred to and is not freed.
void present_plan_free(PresentPlan *plan) {
    if (!plan)
        return;
    free(plan->at);
    free(plan->weight_x);
    free(plan->row);
    free(plan->row1);
    free(plan->weight_y);
    free(plan->memo);
    free(plan->columns);
    free(plan->ink_known);
    free(plan->ink_rows);
    free(plan->colours.classes);
    free(plan);
}

/* zoomSurface's sample positions along one side: the canvas index, the one
 * after it (the same on the last) and the weight of that one, for display
 * indices 0..scaled - 1. */
static int present_side(int canvas, int scaled, Uint16 *first, Uint16 *second, Uint32 *weight) {
    // The arrays come straight from malloc in present_geometry, so a failed allocation is caught
    // here, before anything is written.
    if (!first || !second || !weight)
        return -1;
    // The step is 16.16 fixed point, cut off rather than rounded. Canvas 6 to scaled 4 gives 65536
    // * 5 / 3 = 109226, so the positions are 0, 109226, 218452 and 327678: columns 0, 1, 3 and 4
    // with weights 0, 43690, 21844 and 65534. scaled must be at least 2, which present_geometry
    // checks.
    const int step = (int)(65536.0 * (float)(canvas - 1) / (float)(scaled - 1));
    const Sint32 most = (canvas << 16) - 1;
    Sint32 at = 0;
    for (int i = 0; i < scaled; ++i) {
        first[i] = (Uint16)(at >> 16);
        // The comparison adds 1 except on the last index, so the second sample never lies past the
        // canvas.
        second[i] = (Uint16)((at >> 16) + ((at >> 16) < canvas - 1));
        weight[i] = (Uint32)(at & 0xFFFF);
        at += step;
        if (at > most)
            at = most;
    }
    return 0;
}

static int present_channel(Uint32 pixel, Uint32 mask, Uint8 shift) {
    return (int)((pixel & mask) >> shift);
}

// Formats of 2 bytes are read as 16 bits and any other as 32, so a 3-byte format must not be
// passed. memcpy avoids relying on the alignment of the pixel's address.
static Uint32 present_surface_pixel(const SDL_Surface *s, int x, int y) {
    const Uint8 *p = (const Uint8 *)s->pixels + y * s->pitch + x * s->format->BytesPerPixel;
    if (s->format->BytesPerPixel == 2) {
        Uint16 v;
        memcpy(&v, p, 2);
        return v;
    }
    Uint32 v;
    memcpy(&v, p, 4);
    return v;
}

// 256 by 256 gives exactly one pixel for each 16-bit value, or one row of 256 levels per test. The
// result may be null; the caller checks it and frees it.
static SDL_Surface *present_square(int bits, const Uint32 *masks) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, bits, masks[0], masks[1], masks[2],
                                masks[3]);
}

static const Uint32 ZOOM_MASKS[4] = {ZOOM_RMASK, ZOOM_GMASK, ZOOM_BMASK, ZOOM_AMASK};

/* The R, G and B that SDL's blit gives every 16-bit canvas pixel value in
 * zoomSurface's layout, as zoomSurface converts the canvas. -1 unless each is
 * the sum of those of the pixel's low and high byte. */
static int present_expansion(PresentPlan *plan, const Uint32 *canvas_masks, Uint8 (*rgb)[3]) {
    SDL_Surface *every = present_square(16, canvas_masks);
    SDL_Surface *wide = present_square(32, ZOOM_MASKS);
    int result = -1;
    if (every && wide) {
        for (int v = 0; v < 65536; ++v) {
            Uint16 pixel = (Uint16)v;
            // Value v sits at x = its low byte and y = its high byte, so 0x1234 is at x 0x34, y
            // 0x12. The read-back below uses the same placing.
            memcpy((Uint8 *)every->pixels + (v >> 8) * every->pitch + (v & 0xFF) * 2, &pixel, 2);
        }
        result = SDL_BlitSurface(every, NULL, wide, NULL) < 0 ? -1 : 0;
    }
    if (result == 0) {
        const SDL_PixelFormat *z = wide->format;
        for (int v = 0; v < 65536; ++v) {
            Uint32 e = present_surface_pixel(wide, v & 0xFF, v >> 8);
            rgb[v][0] = (Uint8)present_channel(e, z->Rmask, z->Rshift);
            rgb[v][1] = (Uint8)present_channel(e, z->Gmask, z->Gshift);
            rgb[v][2] = (Uint8)present_channel(e, z->Bmask, z->Bshift);
        }
        // The tone tables are looked up by byte, so the two halves must add up: the channels of
        // 0x1234 have to be those of 0x0034 plus those of 0x1200. The sum is an int, so one above
        // 255 counts as a mismatch instead of wrapping.
        for (int v = 0; v < 65536 && result == 0; ++v)
            for (int k = 0; k < 3; ++k)
                if (rgb[v][k] != rgb[v & 0xFF][k] + rgb[v & 0xFF00][k])
                    result = -1;
    }
    for (int i = 0; i < 256 && result == 0; ++i)
        present_tone_tables_set(&plan->tables, i, rgb[i], rgb[i << 8]);
    SDL_FreeSurface(every);
    SDL_FreeSurface(wide);
    return result;
}

/* Channel levels for the narrowing: row k (0..2) has channel k at x and the
 * others 0; the rows below mix all three and vary the alpha. */
static void present_levels(SDL_Surface *levels) {
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            Uint8 c[3] = {(Uint8)(y == 0 ? x : 0), (Uint8)(y == 1 ? x : 0),
                          (Uint8)(y == 2 ? x : 0)};
            Uint8 a = 255;
            if (y >= 3) {
                // The casts wrap the levels to a byte: x 200, y 100 gives levels 200, 100 and 2700
                // mod 256 = 140, with alpha 200 ^ 100 = 172.
                c[0] = (Uint8)x, c[1] = (Uint8)y, c[2] = (Uint8)(x * 7 + y * 13);
                a = (Uint8)(x ^ y);
            }
            Uint32 e = SDL_MapRGBA(levels->format, c[0], c[1], c[2], a);
            memcpy((Uint8 *)levels->pixels + y * levels->pitch + x * 4, &e, 4);
        }
}

/* The display pixel bits of each channel level, as SDL's blit writes the
 * scaled copy onto the display. -1 unless joining the three by OR gives the
 * blit's pixel for the mixed levels whatever their alpha. */
static int present_narrowing(PresentPlan *plan, const Uint32 *display_masks) {
    SDL_Surface *levels = present_square(32, ZOOM_MASKS);
    SDL_Surface *narrowed = present_square(16, display_masks);
    int result = -1;
    if (levels && narrowed) {
        present_levels(levels);
        // A surface with an alpha mask is blended by default. Turning that off makes the blit
        // convert the levels as they are; otherwise the varying alpha would mix them with the
        // destination.
        SDL_SetAlpha(levels, 0, SDL_ALPHA_OPAQUE);
        result = SDL_BlitSurface(levels, NULL, narrowed, NULL) < 0 ? -1 : 0;
    }
    if (result == 0) {
        // Pixel (v, k) holds level v of channel k alone, so narrow has red at 0..255, green at
        // 256..511 and blue at 512..767.
        for (int k = 0; k < 3; ++k)
            for (int v = 0; v < 256; ++v)
                plan->tables.narrow[256 * k + v] = present_surface_pixel(narrowed, v, k);
        const SDL_PixelFormat *z = levels->format;
        // Rows 0..2 are the ones the table was read from, so the check of joined channels begins
        // with the mixed rows.
        for (int y = 3; y < 256 && result == 0; ++y)
            for (int x = 0; x < 256; ++x) {
                Uint32 e = present_surface_pixel(levels, x, y);
                Uint32 joined = plan->tables.narrow[present_channel(e, z->Rmask, z->Rshift)] |
                                plan->tables.narrow[256 + present_channel(e, z->Gmask, z->Gshift)] |
                                plan->tables.narrow[512 + present_channel(e, z->Bmask, z->Bshift)];
                if (joined != present_surface_pixel(narrowed, x, y))
                    result = -1;
            }
    }
    SDL_FreeSurface(levels);
    SDL_FreeSurface(narrowed);
    return result;
}

/* The 16-bit tables; -1 unless SDL's conversions have the shapes they
 * assume and every canvas pixel comes back from them with just its unused
 * bits cleared, which the one-colour shortcut relies on. */
static int present_tables16(PresentPlan *plan, const Uint32 *canvas_masks) {
    Uint8(*rgb)[3] = (Uint8(*)[3])malloc(65536 * sizeof *rgb);
    int result = -1;
    const Uint32 used = canvas_masks[0] | canvas_masks[1] | canvas_masks[2];
    // The order matters: the expansion fills rgb, the narrowing fills narrow, and the loop below
    // needs both. plan->masks must already hold the display's masks, which present_key sets.
    if (rgb && present_expansion(plan, canvas_masks, rgb) == 0 &&
        present_narrowing(plan, plan->masks) == 0) {
        result = 0;
        for (int v = 0; v < 65536 && result == 0; ++v)
            if ((plan->tables.narrow[rgb[v][0]] | plan->tables.narrow[256 + rgb[v][1]] |
                 plan->tables.narrow[512 + rgb[v][2]]) != (v & used))
                result = -1;
    }
    // The multiplication copies the 16 used bits into each lane of the 64-bit word: 0x7FFF becomes
    // 0x7FFF7FFF7FFF7FFF, so four pixels can be masked at once.
    plan->keep = used * 0x0001000100010001ull;
    free(rgb);
    return result;
}

static void present_masks(const SDL_PixelFormat *f, Uint32 *masks) {
    masks[0] = f->Rmask, masks[1] = f->Gmask, masks[2] = f->Bmask, masks[3] = f->Amask;
}

static int present_byte_mask(Uint32 mask) {
    return mask == 0xFF || mask == 0xFF00 || mask == 0xFF0000;
}

/* Whether the canvas and display formats are ones the tables cover. */
static int present_formats_covered(const SDL_Surface *canvas, const SDL_Surface *display) {
    const SDL_PixelFormat *c = canvas->format, *d = display->format;
    if (c->BitsPerPixel != d->BitsPerPixel || c->Rmask != d->Rmask || c->Gmask != d->Gmask ||
        c->Bmask != d->Bmask || c->Amask != d->Amask || c->palette || d->palette)
        return 0;
    // A surface that must be locked has no dependable pixel pointer outside the lock, so such a
    // canvas is left uncovered, as is a display in video memory.
    if ((display->flags & SDL_HWSURFACE) || SDL_MUSTLOCK(canvas))
        return 0;
    switch (c->BitsPerPixel) {
    case 16:
        return c->Amask == 0;
    case 24:
        // At 24 bits each channel has to fill a whole byte, since the channels are weighed as the
        // pixel's bytes.
        return c->Amask == 0 && present_byte_mask(c->Rmask) && present_byte_mask(c->Gmask) &&
               present_byte_mask(c->Bmask);
    case 32:
        return 1;
    }
    return 0;
}

/* Whether every 4 display columns from x0 up to pair_end sample the canvas
 * columns present_four reads. */
static int present_chunked(const PresentPlan *plan) {
    // Offsets are in bytes at 2 per pixel, so + 2, + 6 and + 8 stand for canvas columns c + 1, c +
    // 3 and c + 4, and 4 display columns on means 12 bytes, or 6 canvas columns. Columns left over
    // after the last whole four are not checked, and a range shorter than four passes.
    for (int x = plan->x0; x + 4 <= plan->pair_end; x += 4) {
        const Uint32 first = plan->at[x];
        if (first != plan->at[plan->x0] + (x - plan->x0) * 3)
            return 0;
        if (plan->at[x + 1] != first + 2 || plan->at[x + 2] != first + 6 ||
            plan->at[x + 3] != first + 8)
            return 0;
    }
    return 1;
}

/* The display pixels the blit of the scaled copy reaches, and the sample
 * tables for them. -1 for a scale whose step divides by zero. */
static int present_geometry(PresentPlan *plan, const SDL_Surface *canvas,
                            const SDL_Surface *display) {
    const double two_thirds = 2.0 / 3.0;
    // Rounds to the nearest whole size: a width of 640 gives 426.67 and so 427, a height of 480
    // gives 320.
    int scaled_w = (int)floor(canvas->w * two_thirds + 0.5);
    int scaled_h = (int)floor(canvas->h * two_thirds + 0.5);
    if (scaled_w < 2 || scaled_h < 2)
        return -1;
    const SDL_Rect *clip = &display->clip_rect;
    plan->x0 = clip->x;
    plan->y0 = clip->y;
    // The right edge is the nearer of the clip's and the scaled copy's. With a clip lying wholly
    // beyond the copy, x1 is less than x0 and nothing is drawn.
    plan->x1 = clip->x + clip->w < scaled_w ? clip->x + clip->w : scaled_w;
    plan->y1 = clip->y + clip->h < scaled_h ? clip->y + clip->h : scaled_h;

    Uint16 *column = (Uint16 *)malloc(scaled_w * sizeof *column);
    Uint16 *column1 = (Uint16 *)malloc(scaled_w * sizeof *column1);
    // The plan's arrays are not freed here on failure; they stay in the plan until
    // present_plan_free. Only the two column arrays are temporary.
    plan->at = (Uint32 *)malloc(scaled_w * sizeof *plan->at);
    plan->weight_x = (Uint32 *)malloc(scaled_w * sizeof *plan->weight_x);
    plan->row = (Uint16 *)malloc(scaled_h * sizeof *plan->row);
    plan->row1 = (Uint16 *)malloc(scaled_h * sizeof *plan->row1);
    plan->weight_y = (Uint32 *)malloc(scaled_h * sizeof *plan->weight_y);
    int result = -1;
    if (plan->at && present_side(canvas->w, scaled_w, column, column1, plan->weight_x) == 0 &&
        present_side(canvas->h, scaled_h, plan->row, plan->row1, plan->weight_y) == 0) {
        for (int x = 0; x < scaled_w; ++x)
            plan->at[x] = (Uint32)column[x] * plan->bytes;
        // Starting from the larger of x0 and x1 keeps pair_end from falling below x0 when the
        // range is empty. Unclipped, canvas width 4 scales to 3 with positions 0, 98304 and
        // 196608; the last is exactly column 3, so pair_end is 2. Width 6 ends in column 4 and
        // pair_end stays at x1.
        plan->pair_end = plan->x0 > plan->x1 ? plan->x0 : plan->x1;
        for (int x = plan->x0; x < plan->x1; ++x)
            if (column1[x] == column[x]) {
                plan->pair_end = x;
                break;
            }
        // present_chunked reads at, x0 and pair_end, so it has to come after all three are set.
        plan->chunked = plan->bytes == 2 && present_chunked(plan);
        result = 0;
    }
    free(column);
    free(column1);
    return result;
}

static void present_key(PresentPlan *plan, const SDL_Surface *display) {
    plan->display = display;
    plan->display_w = display->w;
    plan->display_h = display->h;
    plan->display_pitch = display->pitch;
    plan->display_flags = display->flags;
    plan->clip = display->clip_rect;
    plan->bits = display->format->BitsPerPixel;
    present_masks(display->format, plan->masks);
}

// The address alone would not do, since a display surface can change its size, clip or format, or
// a new one can be given the same address.
static int present_key_matches(const PresentPlan *plan, const SDL_Surface *display) {
    const SDL_PixelFormat *f = display->format;
    const SDL_Rect *c = &display->clip_rect;
    return plan->display == display && plan->display_w == display->w &&
           plan->display_h == display->h && plan->display_pitch == display->pitch &&
           plan->display_flags == display->flags && plan->clip.x == c->x && plan->clip.y == c->y &&
           plan->clip.w == c->w && plan->clip.h == c->h && plan->bits == f->BitsPerPixel &&
           plan->masks[0] == f->Rmask && plan->masks[1] == f->Gmask && plan->masks[2] == f->Bmask &&
           plan->masks[3] == f->Amask;
}

/* A plan for the display, covered or not, or null when out of memory. */
static PresentPlan *present_plan_make(const SDL_Surface *canvas, const SDL_Surface *display) {
    // Zeroed memory makes every early return below a valid plan that is not covered.
    PresentPlan *plan = (PresentPlan *)calloc(1, sizeof *plan);
    if (!plan)
        return NULL;
    present_key(plan, display);
    plan->bytes = canvas->format->BytesPerPixel;
    // All bits are kept unless present_tables16 narrows this to the used bits of a 16-bit format.
    plan->keep = ~0ull;
    if (!present_formats_covered(canvas, display))
        return plan;
    Uint32 canvas_masks[4];
    present_masks(canvas->format, canvas_masks);
    if (plan->bytes == 2 && present_tables16(plan, canvas_masks) < 0)
        return plan;
    plan->memo = calloc(2 * (size_t)display->w + 2, sizeof(PresentMemo<4>));
    if (!plan->memo || present_geometry(plan, canvas, display) < 0)
        return plan;
    if (plan->chunked) {
        // Counts the whole fours that end before pair_end: x0 0 and pair_end 427 give (424 + 3) /
        // 4 = 106, covering columns 0..423 and leaving three. The test avoids a negative count for
        // a short or empty range.
        plan->fours = plan->pair_end - 3 > plan->x0 ? (plan->pair_end - 3 - plan->x0 + 3) / 4 : 0;
        plan->columns = (PresentColumn *)malloc(display->w * sizeof *plan->columns);
        plan->ink_known = (Uint8 *)malloc(canvas->h);
        // The ink of six columns fits one byte per four. The extra byte keeps the size above 0, as
        // malloc(0) may return null and would look like a failure.
        plan->ink_rows = (Uint8 *)malloc((size_t)canvas->h * plan->fours + 1);
        if (!plan->columns || !plan->ink_known || !plan->ink_rows)
            return plan;
    }
    // Set last, so covered means that every table and buffer the plan needs is there.
    plan->covered = 1;
    return plan;
}

PresentPlan *present_plan_for(Charactron *ctx) {
    PresentPlan *plan = ctx->present_plan;
    if (plan && present_key_matches(plan, ctx->display))
        return plan;
    // The old plan is freed before the new one exists, so a pointer from an earlier call must not
    // be used after this one. If the new plan is null, the next call tries again.
    present_plan_free(plan);
    ctx->present_plan = present_plan_make(ctx->canvas, ctx->display);
    return ctx->present_plan;
}

/* The probe of two different pixels, their lowest differing bit, and the
 * class table where the kind has one, its entries for the colours before
 * made others again. -1 when out of memory. */
static int present_colours_set(PresentColours *colours, Uint32 paper, Uint32 ink,
                               const PresentPlan *before) {
    // paper and ink must differ, or the search for a set bit would never end; present_plan_colours
    // makes sure of it. Paper 0x7FFF and ink 0x001F differ by 0x7FE0: shift 5, probe bit 0x20,
    // factor 0x3FF, and 0x20 * 0x3FF gives 0x7FE0 back.
    const Uint32 differ = paper ^ ink;
    Uint32 shift = 0;
    while (!(differ >> shift & 1))
        ++shift;
    colours->paper_lanes = paper * 0x0001000100010001ull;
    colours->probe_lanes = (Uint64)(1u << shift) * 0x0001000100010001ull;
    colours->probe_shift = shift;
    colours->probe_factor = differ >> shift;
    if (!PRESENT_CLASS_TABLE)
        return 0;
    if (!colours->classes) {
        colours->classes = (Uint16 *)malloc(65536 * sizeof *colours->classes);
        if (!colours->classes)
            return -1;
        for (int v = 0; v < 65536; ++v)
            colours->classes[v] = 0x1000;
    } else if (before->coloured) {
        colours->classes[before->paper] = 0x1000;
        colours->classes[before->ink] = 0x1000;
    }
    colours->classes[paper] = 0;
    colours->classes[ink] = 1;
    return 0;
}

void present_plan_colours(PresentPlan *plan, Uint32 paper, Uint32 ink, int known) {
    paper &= 0xFFFF, ink &= 0xFFFF;
    // Equal colours have no bit to tell them apart, and a plan that is not chunked has no columns;
    // both count as unknown. The result is 0 or 1, so it can be compared with coloured below.
    known = known && paper != ink && plan->columns;
    if (known == plan->coloured && (!known || (paper == plan->paper && ink == plan->ink)))
        return;
    // This call reads the plan's earlier colours, so paper and ink are stored only after it. When
    // it runs out of memory, the plan is left uncoloured.
    known = known && present_colours_set(&plan->colours, paper, ink, plan) == 0;
    plan->coloured = known;
    plan->paper = paper;
    plan->ink = ink;
    if (!known)
        return;
    const PresentToneTables *tables = &plan->tables;
    const PresentTone tones[2] = {present_tone<2>(tables, paper), present_tone<2>(tables, ink)};
    // A flat colour skips the tables: present_tables16 has checked that a round trip through them
    // only clears the unused bits.
    const Uint32 flat[2] = {paper & (Uint32)plan->keep, ink & (Uint32)plan->keep};
    // From pair_end on both samples are the last canvas column, so there is no pair to tabulate.
    for (int x = plan->x0; x < plan->pair_end; ++x) {
        PresentColumn *column = &plan->columns[x];
        for (int k = 0; k < 4; ++k) {
            // For k = 1 the left sample is ink and the right one paper; for k = 2 it is the
            // reverse. Only these two need blending, and weight_x is the share of the right
            // sample.
            const int left = k & 1, right = k >> 1;
            if (left == right) {
                column->tone[k] = tones[left];
                column->pixel[k] = flat[left];
            } else {
                column->tone[k] = present_lerp<2>(tones[left], tones[right], plan->weight_x[x]);
                column->pixel[k] = present_join<2>(tables, column->tone[k]);
            }
        }
    }
}

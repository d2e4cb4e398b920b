// Pagination of arbitrary text on a grid sized by the input, checked for the
// page-table properties, for each page drawn again from its start ending
// where the next page begins, and for each page ending, with the cursor in
// the same place, as it does step by step alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "text_engine/charactron.h"
#include "text_engine/charactron_record.h"
#include "text_engine/layout_steps.h"
#include "text_engine/reflow_breaks.h"

namespace {

// Input layout:
//   bytes 0-1  display width, folded into 6..682 pixels
//   byte  2    display height, folded into 11..266 pixels
//   byte  3    bit 0: paginate with drawing on (the flags word must come back)
//              bit 1: with reflow, the soft breaks as measured
//              bit 2: with reflow at a wrap width of 1 + byte 2
//   rest       the book
const size_t HEADER = 4;

const Uint8 *font;
Charactron *ctx;
int ctx_w, ctx_h;

void check(bool ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "layout property broken: %s\n", what);
        abort();
    }
}

Charactron *grid(int w, int h) {
    if (ctx && ctx_w == w && ctx_h == h)
        return ctx;
    if (ctx) {
        SDL_Surface *display = ctx->display;
        charactron_free(ctx);
        SDL_FreeSurface(display);
    }
    SDL_Surface *display = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    check(display != nullptr, "display surface");
    ctx = charactron_open(font, display);
    check(ctx != nullptr, "charactron_open");
    ctx_w = w;
    ctx_h = h;
    return ctx;
}

typedef int (*LayoutFunction)(Charactron *, const SDL_MemSpan *, const Sint32 *, Sint32 *,
                              const ReflowBreaks *);

const ReflowBreaks *reflow;

// The page end, and the cursor left in *cursor (row, column, cells left).
Sint32 page_end(Charactron *c, const SDL_MemSpan *span, Sint32 start, Uint32 flags,
                LayoutFunction layout = layout_page_reflow, int *cursor = nullptr) {
    Uint32 saved = c->flags;
    c->flags = flags;
    Sint32 end = span->length;
    layout(c, span, &start, &end, reflow);
    c->flags = saved;
    if (cursor) {
        cursor[0] = c->row;
        cursor[1] = c->column;
        cursor[2] = c->cells_left;
    }
    return end;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        abort();
    }
    font = open_default_font();
    if (!font) {
        fprintf(stderr, "no font next to the fuzzer (bin/../share/lectov/unifont.bin)\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < HEADER)
        return 0;
    int w = 6 + (data[0] | data[1] << 8) % 677;
    int h = 11 + data[2];
    Charactron *c = grid(w, h);
    Uint32 flags = (data[3] & 1) ? CHARACTRON_DRAW : 0;

    // The book in a block of its own exact size, so a read past it is caught.
    std::vector<Uint8> text(data + HEADER, data + size);
    SDL_MemSpan span = {};
    span.data = text.empty() ? nullptr : text.data();
    span.length = (Sint32)text.size();

    ReflowBreaks *measured = nullptr;
    ReflowBreaks made_up = {span.length, 1 + data[2]};
    reflow = nullptr;
    if (data[3] & 2) {
        measured = reflow_measure(c, &span, nullptr, nullptr);
        check(measured != nullptr, "soft breaks measured");
        reflow = measured;
    } else if (data[3] & 4) {
        reflow = &made_up;
    }

    c->flags = flags;
    Sint32 *pages = paginate_reflow(c, &span, reflow, nullptr, nullptr);
    check(c->flags == flags, "flags word restored");
    if (!pages) {
        // Only a book in which not even the first page consumes anything.
        check(span.length == 0 || page_end(c, &span, 0, 0) <= 0, "null table for a real book");
        reflow_free(measured);
        return 0;
    }
    Sint32 n = pages[0];
    check(n >= 1, "at least one page");
    check(pages[1] == 0, "first page at 0");
    for (Sint32 i = 1; i < n; i++)
        check(pages[i] < pages[i + 1], "starts strictly increase");
    check(pages[n] < span.length, "starts below the length");

    for (Sint32 i = 1; i <= n; i++) {
        int fast[3], steps[3];
        Sint32 drawn = page_end(c, &span, pages[i], CHARACTRON_DRAW, layout_page_reflow, fast);
        Sint32 by_steps =
            page_end(c, &span, pages[i], CHARACTRON_DRAW, layout_page_steps_reflow, steps);
        check(drawn == by_steps && fast[0] == steps[0] && fast[1] == steps[1] &&
                  fast[2] == steps[2],
              "drawing ends as step by step");
        Sint32 measured_end = page_end(c, &span, pages[i], 0, layout_page_reflow, fast);
        by_steps = page_end(c, &span, pages[i], 0, layout_page_steps_reflow, steps);
        check(measured_end == by_steps && fast[0] == steps[0] && fast[1] == steps[1] &&
                  fast[2] == steps[2],
              "measuring ends as step by step");
        check(drawn == measured_end, "drawing and measuring end alike");
        if (i < n) {
            check(drawn == pages[i + 1], "page ends at the next start");
            continue;
        }
        check(drawn > pages[n] && drawn <= span.length, "last page makes progress");
        // On a grid of two cells or more, the last page takes all the text:
        // what lies after it is only bytes the scanner passes over.
        if (c->columns >= 2) {
            Uint32 pos = (Uint32)drawn;
            check(utf8_next(span.data, &pos, (Uint32)span.length) == -1,
                  "last page ends at the end of the text");
        }
    }
    free(pages);
    reflow_free(measured);
    return 0;
}

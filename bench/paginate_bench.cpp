// Pagination of the shared real books on the standard 45 x 24 grid, in bytes
// of book per second. A book that is not there is skipped.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "text_engine/charactron.h"

namespace {

Charactron *standard_grid() {
    static Charactron *ctx = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            return (Charactron *)nullptr;
        }
        SDL_Surface *display =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 240, 264, 16, 0xF800, 0x07E0, 0x001F, 0);
        const Uint8 *font = open_default_font();
        return display && font ? charactron_open(font, display) : nullptr;
    }();
    return ctx;
}

bool read_book(const std::string &name, std::string &text) {
    const char *dir = getenv("LECTOV_SHARED_BOOKS");
    std::ifstream in(std::string(dir && *dir ? dir : LECTOV_SHARED_BOOKS) + "/" + name,
                     std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

void paginate_book(benchmark::State &state, const char *name) {
    std::string text;
    if (!read_book(name, text)) {
        state.SkipWithError((std::string("no ") + name + " among the shared books").c_str());
        return;
    }
    Charactron *ctx = standard_grid();
    if (ctx == nullptr) {
        state.SkipWithError("no 45 x 24 grid: SDL or the build's unifont.bin is missing");
        return;
    }
    SDL_MemSpan span = {};
    span.data = (Uint8 *)text.data();
    span.length = (Sint32)text.size();
    Sint32 pages = 0;
    for (auto _ : state) {
        Sint32 *table = paginate(ctx, &span);
        if (table == nullptr) {
            state.SkipWithError("paginate returned no table");
            return;
        }
        pages = table[0];
        free(table);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * span.length);
    state.counters["pages"] = pages;
}

BENCHMARK_CAPTURE(paginate_book, war_and_peace, "war-and-peace.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paginate_book, hongloumeng, "hongloumeng.txt")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

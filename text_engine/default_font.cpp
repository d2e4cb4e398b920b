/* The process-wide default font: unifont.bin, mapped once and kept.
 *
 * Candidates, in order:
 *   1. the font installed beside the running program (os_default_font_file:
 *      on Linux <program's folder>/../share/lectov/unifont.bin; programs
 *      built in <build>/bin find <build>/share/lectov/unifont.bin the same way);
 *   2. ../unifont.bin and 3. unifont.bin, relative to the working directory. */
#include <SDL.h>
#include <cstdio>
#include <cstring>

#include "mapped_files/SDL_mmap.h"
#include "platform/os.h"
#include "text_engine/charactron.h"

static SDL_MemSpan *default_font_slot;
static char default_font_installed[OS_PATH_MAX];

/* The first candidate's name, or null when the program's own path is unknown. */
static const char *default_font_installed_name(void) {
    if (os_default_font_file(default_font_installed, sizeof default_font_installed) != 0)
        return NULL;
    return default_font_installed;
}

const Uint8 *open_default_font(void) {
    if (default_font_slot)
        return default_font_slot->data;
    const char *names[3] = {default_font_installed_name(), "../unifont.bin", "unifont.bin"};
    for (int i = 0; i < 3; i++) {
        if (!names[i])
            continue;
        default_font_slot = SDL_mmap_mapfile(names[i], SDL_MMAP_READ, SDL_MMAP_RANDOM);
        if (!default_font_slot)
            continue;
        /* The engine reads the tables and the sheet at fixed offsets. */
        if (default_font_slot->length != CHARACTRON_FONT_SIZE) {
            fprintf(stderr, "Font file %s has %d bytes, expected %d; ignored\n", names[i],
                    (int)default_font_slot->length, CHARACTRON_FONT_SIZE);
            SDL_mmap_freefile(default_font_slot);
            default_font_slot = NULL;
            continue;
        }
        return default_font_slot->data;
    }
    fprintf(stderr, "Couldn't find or open unifont.bin\n");
    return NULL;
}

void close_default_font(void) {
    if (!default_font_slot)
        return;
    SDL_mmap_freefile(default_font_slot);
    default_font_slot = NULL;
}
